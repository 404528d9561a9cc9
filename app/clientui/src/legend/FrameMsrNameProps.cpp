/*
 * Fills a two-column, read-only list with names and values. ShowSeriesProperties pairs the
 * dimension names of a series info with the name parts of a series or point and turns integer
 * parts into text through IdText, which asks the session's metadata. ShowNameValuePairs takes
 * ready text instead. Both start with Clear, add their rows through AddRow, which applies the
 * exclusions, and end by fitting the columns.
 */
#include "FrameMsrNameProps.h"

#include <algorithm>

#include "SbaChartData.h"
#include "SbaDimensionMetaDataInfo.h"
#include "SbaIdsDimension.h"
#include "SbaSeries.h"
#include "SbaSeriesInfo.h"

namespace sba {

namespace {

// Decides which name parts are taken for ids; parts of other types are shown as their own text.
bool IsInteger(const Variant& value) { return value.Type() == VarType::Int32 || value.Type() == VarType::Int64; }

// The text of an id of the dimension Name of the active result; empty when it has none.
std::string IdText(const std::string& name, int32_t id) {
    // The accessor, its result or the dimension may be missing, or the dimension may be of another
    // kind. Each case ends in an empty text, so the row still appears with its name.
    const TSessionMetadataAccessor metadata = GetSessionMetadataAccessor();
    const TSba_DimensionMetaDataInfo* info = metadata ? metadata() : nullptr;
    auto* ids = info ? dynamic_cast<TSba_IdsDimension*>(info->FindDimension(name)) : nullptr;
    if (!ids) return {};
    std::string text;
    if (ids->IsTree()) {
        if (!ids->TreeIdToPath(id, text)) text.clear();
        return text;
    }
    try {
        // The values have to be checked before an id is looked up in them. An exception here costs
        // the text of this row and does not stop the frame from filling.
        ids->CheckVals();
    } catch (const Exception&) {
        return {};
    }
    // A failed lookup gives an empty text whatever the call left in the variable.
    if (!ids->IdToValueText(id, text)) text.clear();
    return text;
}

}  // namespace

TFrmMsrNameProps::TFrmMsrNameProps(TComponent* owner) : TFrame(owner) {
    Width = 354;
    Height = 185;
    TreeListMsrName = Create<TcxTreeList>(this);
    TreeListMsrName->Name = "TreeListMsrName";
    TreeListMsrName->SetParent(this);
    TreeListMsrName->Align = alClient;
    TreeListMsrName->Color = clBtnFace;
    TreeListMsrName->Editing = false;
    TreeListMsrName->RowHeight = 3 * 16;
    dxTreeList1ColumnPropName = TreeListMsrName->CreateColumn();
    dxTreeList1ColumnPropName->Name = "dxTreeList1ColumnPropName";
    dxTreeList1ColumnPropName->ReadOnly = true;
    dxTreeList1ColumnPropVal = TreeListMsrName->CreateColumn();
    dxTreeList1ColumnPropVal->Name = "dxTreeList1ColumnPropVal";
    dxTreeList1ColumnPropVal->ReadOnly = true;
}

void TFrmMsrNameProps::Clear() {
    SeriesInfo = nullptr;
    Series = nullptr;
    PointIndex = -1;
    TreeListMsrName->Clear();
}

void TFrmMsrNameProps::AddRow(const std::string& name, const std::string& value,
                              const std::vector<std::string>& excluded) {
    if (std::find(excluded.begin(), excluded.end(), name) != excluded.end()) return;
    TcxTreeListNode* node = TreeListMsrName->Add();
    node->SetValue(dxTreeList1ColumnPropName, name);
    node->SetValue(dxTreeList1ColumnPropVal, value);
}

void TFrmMsrNameProps::ShowSeriesProperties(TSba_SeriesInfo* seriesInfo, TSba_Series* series, int32_t pointIndex,
                                            const std::vector<std::string>& excluded) {
    // Clear resets the three fields too, so they are assigned after it.
    Clear();
    SeriesInfo = seriesInfo;
    Series = series;
    PointIndex = pointIndex;
    if (seriesInfo && series) {
        const TArrayOfVars parts = pointIndex < 0 ? series->NameParts : series->GetNameParts(pointIndex);
        // The shorter list sets the number of rows: three parts against two dimensions give two
        // rows.
        const auto n = std::min<int32_t>(static_cast<int32_t>(parts.size()), seriesInfo->DimensionCount());
        for (int32_t i = 0; i < n; ++i) {
            const std::string& name = seriesInfo->GetDimensionName(i);
            const Variant& part = parts[static_cast<size_t>(i)];
            const std::string text = IsInteger(part) ? IdText(name, static_cast<int32_t>(part.AsInt64())) : part.AsString();
            AddRow(name, text, excluded);
        }
    }
    TreeListMsrName->ApplyBestFit();
}

void TFrmMsrNameProps::ShowNameValuePairs(const TStringList& pairs, const std::vector<std::string>& excluded) {
    // Pairs belong to no series, so SeriesInfo and Series stay null and PointIndex stays -1 after
    // this call.
    Clear();
    for (int i = 0; i < pairs.Count(); ++i) {
        const std::string name = pairs.Names(i);
        // The value is looked up by name, not by position, so the entries a=1 and a=2 give two
        // rows that both show 1.
        AddRow(name, pairs.Values(name), excluded);
    }
    TreeListMsrName->ApplyBestFit();
}

}  // namespace sba
