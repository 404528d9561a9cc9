#pragma once
// The filter grid: one row per dimension of a graph's metadata and per dimension function, with
// a comparison ("=" or "<>") and the chosen values as text. Each row opens the editor of its kind
// (a check list, the range or Vuser dialog, the related-dimension grid, the tree-path dialog, the
// key/values popup or a pick list); GetFilter writes the rows back into the filter.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EditButtons.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Grids.h"
#include "SBTypes.h"
#include "SbaDimension.h"
#include "StdCtrls.h"

namespace sba {

class TFrmKeyVals;
class TSba_DimeFunc;
class TSba_DimensionMetaDataInfo;
class TSba_DiscreteDimension;
class TSba_FilterData;

inline constexpr char kEqualText[] = "=";
inline constexpr char kNotEqualText[] = "<>";
inline constexpr char kNoneName[] = "NONE";

class TFilterGridFrm : public TForm {
public:
    explicit TFilterGridFrm(TComponent* owner = nullptr);
    ~TFilterGridFrm() override;
    std::string ClassName() const override { return "TFilterGridFrm"; }

    // The grid and every editor.
    void SetHelpContextAll(int context);
    // Fills the grid from the filter; Empty shows every row without values. The first load keeps a
    // copy of the metadata for the form's life.
    void LoadFilter(const TSba_DimensionMetaDataInfo* metadata, TSba_FilterData* filter, bool empty);
    // The rows written into the loaded filter; nil when none was loaded.
    TSba_FilterData* GetFilter();
    // Every row empty again, the editors emptied and the drop list unchecked.
    void ResetFilter();
    void CloseDropList();
    bool DropListOpen() const { return DimValueChkLst->Visible; }

    // The scenario time limits of time dimensions (set from the result's time filter).
    bool LimitsApply = false;
    int32_t LimitStart = 0;
    int32_t LimitEnd = 0;

    // The parent events of a meter table (id, name, child type); the metadata module's by default.
    std::function<void(const TSba_Dimension& dimension, TMatrix& rows)> ReadParentEvents;
    // The metadata group lists (names-map keys, allowed dimension values); the global file's by default.
    std::function<void(TStringListMatrix& lists)> ReadGroupLists;

    // ---- Handlers
    void FilterGridSelectCell(TObject* sender, int col, int row, bool& canSelect);
    // Lays the current editor over the focused cell and shows it.
    void PlaceEditor(int col, int row);
    void BtnDropClick(TObject* sender);
    void DimValueChkLstClickCheck(TObject* sender);
    void DimValueEditKeyDown(TObject* sender, uint16_t& key, TShiftState shift);
    void PickEditChange(TObject* sender);
    void PopupEditPopup(TObject* sender);
    void PopupEditCloseUp(TObject* sender, bool& accept);

    TLabel* Label1 = nullptr;
    TStringGrid* FilterGrid = nullptr;
    TComboBox* CmbDimValues = nullptr;
    TPanel* cmbCheckListPanel = nullptr;
    TEdit* DimValueEdit = nullptr;
    TBitBtn* BtnDrop = nullptr;
    TPopupEdit* dxPopupEdit = nullptr;
    TPickEdit* dxPickEditSelectOne = nullptr;
    TFrmKeyVals* FrmKeyVals = nullptr;
    TCheckListBox* DimValueChkLst = nullptr;
    // The editor shown, nil when none.
    TControl* CurrentEditor = nullptr;

    // ---- Rows (for the editors and the tests)
    int RowOfName(const std::string& name) const;
    // The row's own dimension (nil until one is loaded or edited) and the edited function.
    TSba_Dimension* RowDimension(int row) const;
    TSba_DimeFunc* RowFunction(int row) const;
    const TSba_DimensionMetaDataInfo* Metadata() const { return metadata_.get(); }
    // The values text of a dimension row's dimension.
    std::string ValuesText(TSba_Dimension& dimension);
    // Reference names of ids of other items.
    std::string ReferenceName(const TSba_Dimension& dimension, const std::string& id);
    int32_t ReferenceId(const TSba_Dimension& dimension, const std::string& name);
    bool IsSelectableValue(const TSba_DiscreteDimension& dimension, const std::string& value);

private:
    struct TRow {
        TSba_Dimension* Meta = nullptr;         // the metadata's dimension (not owned)
        TSba_DimeFunc* MetaFunc = nullptr;      // the metadata's function (not owned)
        std::unique_ptr<TSba_Dimension> Dim;    // the row's own dimension
        std::unique_ptr<TSba_DimeFunc> Func;    // the edited function
    };
    struct TReferenceRows {
        std::string Table;
        TMatrix Rows;
    };

    TRow* RowAt(int row) const;
    void ShowValues(int row, const std::string& text);
    void SetComparison(int row, bool negated);
    void FreeRows();
    const TReferenceRows* ReferenceRows(const TSba_Dimension& dimension);
    void LoadReferenceRows(const TSba_Dimension& dimension);
    TSba_DiscreteDimension& EnsureDiscrete(TRow& row);
    void FillDropList(TRow& row);
    void ToggleDropList();
    void FillPickList(TRow& row);
    std::string FunctionText(const TRow& row) const;
    void RangeRoad(int row);
    void VuserRoad(int row);
    void RelatedRoad(int row);
    void TreePathRoad(int row);

    std::unique_ptr<TSba_DimensionMetaDataInfo> metadata_;
    TSba_FilterData* filter_ = nullptr;
    std::vector<std::unique_ptr<TRow>> rows_;  // by grid row; row 0 holds nothing
    std::vector<TReferenceRows> references_;
    TStringListMatrix groupLists_;
    bool firstDrop_ = true;
};

}  // namespace sba
