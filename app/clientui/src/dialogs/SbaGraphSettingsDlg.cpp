/*
 * Keeps an editable copy of one graph's filter and additional group-by, which reaches the graph
 * when Apply runs. The constructor takes a second copy that later edits leave alone, and
 * RestoreSettings uses it to undo Apply and SetDefault.
 */
#include "SbaGraphSettingsDlg.h"

#include "SbaChart.h"
#include "SbaChartData.h"

namespace sba {

TSba_GraphSettingsDlg::TSba_GraphSettingsDlg(TComponent* owner, TSba_Chart* chart) : TForm(owner) {
    TSba_ChartData* data = chart ? chart->GetChartData() : nullptr;
    // The graph is fixed at creation and does not follow the chart afterwards. If it is null, the
    // public operations do nothing.
    graph_ = data ? data->GetCurrentGraph() : nullptr;
    if (!graph_) return;
    if (TSba_FilterData* filter = graph_->GetFilter()) savedFilter_ = TSba_FilterData::CreateCopy(*filter);
    if (TSba_GroupByData* groupBy = graph_->GetAdditionalGroupBy()) savedGroupBy_.Assign(*groupBy);
    LoadEntries();
}

void TSba_GraphSettingsDlg::LoadEntries() {
    if (TSba_FilterData* filter = graph_->GetFilter()) Filter.Assign(*filter);
    if (TSba_GroupByData* groupBy = graph_->GetAdditionalGroupBy()) GroupBy.Assign(*groupBy);
}

void TSba_GraphSettingsDlg::Apply() {
    if (!graph_) return;
    if (TSba_FilterData* filter = graph_->GetFilter()) filter->Assign(Filter);
    if (TSba_GroupByData* groupBy = graph_->GetAdditionalGroupBy()) groupBy->Assign(GroupBy);
    graph_->SetModified(true);
}

void TSba_GraphSettingsDlg::SetDefault() {
    if (!graph_) return;
    // Changes the graph at once, without Apply; the entries are then read back from it.
    graph_->ClearAdditionalFilter(false);
    LoadEntries();
}

void TSba_GraphSettingsDlg::RestoreSettings() {
    if (!graph_) return;
    if (TSba_FilterData* filter = graph_->GetFilter(); filter && savedFilter_) filter->Assign(*savedFilter_);
    if (TSba_GroupByData* groupBy = graph_->GetAdditionalGroupBy()) groupBy->Assign(savedGroupBy_);
    LoadEntries();
}

}  // namespace sba
