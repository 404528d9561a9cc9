#pragma once
// The key/values frame: the drop-down popup of the filter grid that checks ids of an ids dimension
// based on a table, one row per id with its name and, when the map holds two values per id, its
// SQL text.
#include <string>

#include "ExtCtrls.h"
#include "OrderedMaps.h"
#include "TreeList.h"

namespace sba {

class TFrmKeyVals : public TFrame {
public:
    explicit TFrmKeyVals(TComponent* owner = nullptr);
    std::string ClassName() const override { return "TFrmKeyVals"; }

    // One row per entry of the map (not owned), in map order; nil empties the list.
    void Fill(const TMapIdToVars* map);
    void SetChecked(const TSetOfIds& ids);
    // Posts a pending edit first; Ids becomes the checked rows' ids.
    void GetChecked(TSetOfIds& ids);
    // The columns kept within their width limit and fitted to the frame.
    void FitColumns();

    TcxTreeList* dxTreeList = nullptr;
    TcxTreeListColumn* ColumnCheck = nullptr;
    TcxTreeListColumn* ColumnName = nullptr;
    TcxTreeListColumn* ColumnText = nullptr;
    // Rows may change their height (false with one value per id).
    bool RowsSizable = true;

private:
    const TMapIdToVars* map_ = nullptr;
};

}  // namespace sba
