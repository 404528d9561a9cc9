#pragma once
// A legend over a graph window over in-memory chart data, with a main window whose active
// graph tab is that window; the window counts its appearance syncs and records the pen width of
// the first line at each.
#include <memory>
#include <string>
#include <vector>

#include "FakeChartData.h"
#include "FakeMainWindow.h"
#include "Legend.h"
#include "SbaChart.h"
#include "TestChartForm.h"

namespace sba::test {

using TLegendMainWindow = TFakeMainWindow;

class TCountingChartForm : public TTestChartForm {
public:
    using TTestChartForm::TTestChartForm;
    void SyncSeriesAppearance(bool fromChart, bool notify) override {
        ++Syncs;
        if (Watched) Widths.push_back(Watched->PenWidth);
        TTestChartForm::SyncSeriesAppearance(fromChart, notify);
    }
    int Syncs = 0;
    TSba_Series* Watched = nullptr;
    std::vector<int32_t> Widths;
};

// One series with the given y values (none: no points), named Name.
inline TSba_Series* MakeSeries(const std::string& name, const std::vector<double>& values, TDisplayType kind = sbLine) {
    auto* series = new TSba_Series();
    series->Name = name;
    series->DisplayKind = kind;
    for (size_t i = 0; i < values.size(); ++i) series->AddValue(static_cast<double>(i), values[i]);
    return series;
}

template <class D = TFakeChartData>
class TLegendFixture {
public:
    TLegendFixture() {
        auto data = std::make_unique<D>();
        Data = data.get();
        Chart = TSba_Chart::CreateWithData(std::move(data), 0);
        Chart->Title = "Graph";
        Window = MakeComponent<TCountingChartForm>(nullptr);
        Main.SetActiveView(Window.get());
        Legend = MakeComponent<TLegendForm>(nullptr);
        Legend->SetBounds(0, 0, 600, 400);
    }
    ~TLegendFixture() {
        Legend.reset();
        Window.reset();
    }
    // The window builds its chart series, then the legend attaches the chart.
    void Attach() {
        Data->NotReady = false;
        Window->AttachChart(Chart.get());
        Legend->AttachChart(Chart.get());
    }
    TSba_SeriesInfo& Info(int i) { return *Data->GetSeriesInfo(i); }
    TSba_Series& Series(int info, int j) { return *Info(info).GetSeries(j); }
    TListItem& Row(int i) { return *Legend->Row(i); }
    std::vector<std::string> RowNames() {
        std::vector<std::string> names;
        for (int i = 0; i < Legend->RowCount(); ++i) names.push_back(Legend->LineOf(Legend->Row(i))->Name);
        return names;
    }
    void Paint() { Legend->Legend->Paint(); }

    TLegendMainWindow Main;
    D* Data = nullptr;
    std::unique_ptr<TSba_Chart> Chart;
    TComponentPtr<TCountingChartForm> Window;
    TComponentPtr<TLegendForm> Legend;
};

}  // namespace sba::test
