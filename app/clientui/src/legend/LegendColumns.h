#pragma once
// The legend columns dialog: which legend columns a graph shows, in which order and width, and
// by which column the legend is sorted. It only collects the choices; the legend writes them.
#include <cstdint>
#include <string>
#include <vector>

#include "ComCtrls.h"
#include "Forms.h"
#include "ListView.h"
#include "SbaLegendColumns.h"
#include "StdCtrls.h"

namespace sba {

class TLegendColumnsDlg : public TForm {
public:
    explicit TLegendColumnsDlg(TComponent* owner = nullptr);
    std::string ClassName() const override { return "TLegendColumnsDlg"; }

    // A column the graph shows now: a checked row.
    void AddCurrentColumn(const TLegendColumn& column);
    // A column offered by the settings: an unchecked row, unless a row of its type exists.
    void AddAvailableColumn(const TLegendColumn& column);
    // "Color", "Scale" and "Measurement" rows checked and captioned as mandatory.
    void MarkMandatory();
    void ShowSortChoice();
    bool IsColumnChecked(int32_t row) const;
    // Row I becomes current: its width and name shown, the row selected and focused.
    void MakeCurrent(int32_t row);

    // ---- Handlers
    void FormShow(TObject* sender);
    void ColumnsListClick(TObject* sender);
    void UpbtnClick(TObject* sender);
    void DownBtnClick(TObject* sender);
    void SortComboBoxChange(TObject* sender);
    void OkBtnClick(TObject* sender);

    TGroupBox* GroupBoxColumns = nullptr;
    TLabel* LabelArrows = nullptr;
    TListView* ColumnsList = nullptr;
    TButton* Upbtn = nullptr;
    TButton* DownBtn = nullptr;
    TGroupBox* GroupBoxSelected = nullptr;
    TLabel* SelectedLabel = nullptr;
    TEdit* WidthEdit = nullptr;
    TUpDown* UpDown1 = nullptr;
    TGroupBox* GroupBoxSort = nullptr;
    TComboBox* SortComboBox = nullptr;
    TRadioButton* AscBtn = nullptr;
    TRadioButton* DescBtn = nullptr;
    TButton* OkBtn = nullptr;
    TButton* CancelBtn = nullptr;
    TButton* btnHelp = nullptr;

    TLegendColumnsArray Columns;  // one per row, same order
    std::vector<uint8_t> CheckFlags;
    uint8_t DefaultSortType = lcMeasurement;
    uint8_t SortType = lcNoType;
    int32_t SortDirection = 1;
    int32_t CurrentRow = 0;

private:
    void AddRow(const TLegendColumn& column, bool checked);
    void RefreshFlags();
    // The width field into the current column; a text that is no integer raises EConvertError.
    void StoreWidth();
    void Swap(int32_t a, int32_t b);
    int32_t SingleSelected() const;
    int32_t RowOfName(const std::string& name) const;

    std::string colorCaption_, scaleCaption_, measurementCaption_;
};

}  // namespace sba
