#pragma once
// A class and method breakdown in memory: a multi-display chart data over two single graphs whose
// names split by their group-by (with or without a result part), their series infos of average,
// call count and total made from the test's rows, and the multi-display window attached to it.
#include <memory>
#include <string>
#include <vector>

#include "FakeSingleGraph.h"
#include "SbaChart.h"
#include "SbaMultiDispData.h"
#include "SbaMultiDispFrm.h"
#include "SbaSeries.h"

namespace sba::test {

struct TBreakdownRow {
    std::string Name;  // as the graph names its point
    double Average = 0, Count = 0, Total = 0;
};

// A series info of three series (average, count, total) with one labelled point per row.
inline std::unique_ptr<TSba_SeriesInfo> RowsInfo(const std::vector<TBreakdownRow>& rows) {
    auto info = std::make_unique<TSba_SeriesInfo>();
    info->DisplayOptions.DisplayType = sbBar;
    for (int s = 0; s < 3; ++s) {
        auto* series = new TSba_Series();
        series->Name = s == 0 ? "Average" : s == 1 ? "Count" : "Total";
        for (const TBreakdownRow& row : rows)
            series->AddLabeledPoint(row.Name, clNone, s == 0 ? row.Average : s == 1 ? row.Count : row.Total, 0, -1);
        info->AddSeries(series);
    }
    return info;
}

struct TMultiDispWindow {
    // WithResult: the names carry a result part first ("Result:Class:Host").
    TMultiDispWindow(const std::vector<TBreakdownRow>& classes, const std::vector<TBreakdownRow>& methods,
                     bool withResult = false) {
        TChartDataList graphs;
        const std::vector<std::string> classGroups = withResult
                                                         ? std::vector<std::string>{"Class", "Host", "Result Name"}
                                                         : std::vector<std::string>{"Class", "Host"};
        std::vector<std::string> methodGroups = classGroups;
        methodGroups.insert(methodGroups.begin() + 1, "Method");
        for (int g = 0; g < 2; ++g) {
            auto graph = std::make_unique<TSingleGraphData>();
            graph->UseDataSource(g == 0 ? classGroups : methodGroups, 1, g == 0 ? classGroups : methodGroups);
            graph->AddInfo(RowsInfo(g == 0 ? classes : methods));
            Graphs.push_back(graph.get());
            graphs.push_back(std::move(graph));
        }
        auto data = std::make_unique<TSba_MultiDispData>(std::move(graphs));
        data->NotReady = false;
        Data = data.get();
        Chart = TSba_Chart::CreateWithData(std::move(data), 6);
        Chart->Title = "EJB";
        Chart->TemplateName = "EjbBreakdown";
        Form = MakeComponent<TSba_MultiDispForm>(nullptr);
    }
    void Attach() { Form->AttachChart(Chart.get()); }
    TEjbLine& Line(int page, size_t i) { return *Form->Lines(page).at(i); }
    std::vector<std::string> Keys(int page) {
        std::vector<std::string> keys;
        for (const auto& line : Form->Lines(page)) keys.push_back(line->Key);
        return keys;
    }
    // The drawn cells of line row Row of Page.
    TLabel* Cell(int page, int row, int cell) {
        return Form->Rows[static_cast<size_t>(page)].at(static_cast<size_t>(row * 7 + cell));
    }

    std::vector<TSingleGraphData*> Graphs;
    TSba_MultiDispData* Data = nullptr;
    std::unique_ptr<TSba_Chart> Chart;
    TComponentPtr<TSba_MultiDispForm> Form;
};

}  // namespace sba::test
