#pragma once
// The filter and group-by page of one graph, as the graph window's filter command uses it: the
// graph it was made for (the chart data's current graph then), the page's entries (the filter
// and additional group-by it shows), and copies of the graph's own settings from its creation.
// The filter grid and value editors that fill the entries belong to the settings pages' own work.
#include <memory>
#include <string>

#include "Forms.h"
#include "SbaFilter.h"
#include "SbaGroupBy.h"

namespace sba {

class TSba_Chart;
class TSba_ChartData;

class TSba_GraphSettingsDlg : public TForm {
public:
    TSba_GraphSettingsDlg(TComponent* owner, TSba_Chart* chart);
    std::string ClassName() const override { return "TSba_GraphSettingsDlg"; }

    // The entries into the graph: its filter and additional group-by take them; marked modified.
    void Apply();
    // Clears the graph's filter and group-by, and the entries with them.
    void SetDefault();
    // The copies from the page's creation back into the graph, and into the entries.
    void RestoreSettings();

    TSba_ChartData* Graph() const { return graph_; }
    TSba_FilterData Filter;
    TSba_GroupByData GroupBy;

private:
    void LoadEntries();

    TSba_ChartData* graph_ = nullptr;
    std::unique_ptr<TSba_FilterData> savedFilter_;
    TSba_GroupByData savedGroupBy_;
};

}  // namespace sba
