#pragma once
// The frame that lists what a measurement's name is made of: one row per dimension, the
// dimension's name and the value the measurement (a series, or one point of it) has there, ids
// shown as their texts. It is the drop-down of the legend's and the description window's name
// buttons, and the chart window fills it from name=value pairs.
#include <cstdint>
#include <string>
#include <vector>

#include "ExtCtrls.h"
#include "StringList.h"
#include "TreeList.h"

namespace sba {

class TSba_Series;
class TSba_SeriesInfo;

class TFrmMsrNameProps : public TFrame {
public:
    explicit TFrmMsrNameProps(TComponent* owner = nullptr);
    std::string ClassName() const override { return "TFrmMsrNameProps"; }

    // No series info, series or point; no rows.
    void Clear();
    // A row per dimension of SeriesInfo while the name parts of the series (PointIndex -1) or of
    // the point last; an integer of an ids dimension of the active result shows as the tree path
    // or the table text of that id (empty when the id has none). Names in Excluded (compared with
    // case) give no row. The columns fit their contents.
    void ShowSeriesProperties(TSba_SeriesInfo* seriesInfo, TSba_Series* series, int32_t pointIndex,
                              const std::vector<std::string>& excluded);
    // A row per entry of Pairs: its name and the value of the first entry of that name.
    void ShowNameValuePairs(const TStringList& pairs, const std::vector<std::string>& excluded);

    int RowCount() const { return TreeListMsrName->Count(); }
    std::string RowName(int i) const { return TreeListMsrName->Items(i)->Values(dxTreeList1ColumnPropName); }
    std::string RowValue(int i) const { return TreeListMsrName->Items(i)->Values(dxTreeList1ColumnPropVal); }

    TcxTreeList* TreeListMsrName = nullptr;
    TcxTreeListColumn* dxTreeList1ColumnPropName = nullptr;
    TcxTreeListColumn* dxTreeList1ColumnPropVal = nullptr;

    TSba_SeriesInfo* SeriesInfo = nullptr;  // not owned
    TSba_Series* Series = nullptr;          // not owned
    int32_t PointIndex = -1;

private:
    void AddRow(const std::string& name, const std::string& value, const std::vector<std::string>& excluded);
};

}  // namespace sba
