#pragma once
// Merged graphs in memory: an overlay chart data over fake base graphs whose series infos the test
// makes, and the overlay window attached to it.
#include <memory>
#include <string>
#include <vector>

#include "FakeChartData.h"
#include "SbaChart.h"
#include "SbaOverlayData.h"
#include "SbaOverlayForm.h"

namespace sba::test {

// A base graph whose series info is the one the test gave it.
class TBaseGraph : public TFakeChartData {
public:
    TSba_SeriesInfo* UpdateSeriesInfo(const TDisplayOptions&) override { return NoInfo ? nullptr : GetSeriesInfo(0); }
    bool NoInfo = false;
};

struct TOverlayWindow {
    // One base graph per spec.
    TOverlayWindow(uint8_t chartType, const std::vector<TFakeInfoSpec>& specs) {
        TChartDataList graphs;
        for (size_t i = 0; i < specs.size(); ++i) {
            auto graph = std::make_unique<TBaseGraph>();
            graph->Title = "G" + std::to_string(i + 1);
            graph->AddInfo(specs[i]);
            graph->GetSeriesInfo(0)->GraphName = graph->Title;
            Graphs.push_back(graph.get());
            graphs.push_back(std::move(graph));
        }
        auto data = std::make_unique<TSba_OverlayData>(std::move(graphs));
        data->TypeName = chartType == 3 ? "Tile" : "Overlay";
        Data = data.get();
        Chart = TSba_Chart::CreateWithData(std::move(data), chartType);
        Chart->Title = "Merged";
        Form = MakeComponent<TSba_OverlayChartForm>(nullptr);
        Form->MainChart->Width = 600;
        Form->MainChart->Height = 400;
    }
    void Attach() { Form->AttachChart(Chart.get()); }
    TChart& MainChart() { return *Form->MainChart; }
    TSba_SeriesInfo& Info(int i) { return *Graphs.at(static_cast<size_t>(i))->GetSeriesInfo(0); }

    std::vector<TBaseGraph*> Graphs;
    TSba_OverlayData* Data = nullptr;
    std::unique_ptr<TSba_Chart> Chart;
    TComponentPtr<TSba_OverlayChartForm> Form;
};

}  // namespace sba::test
