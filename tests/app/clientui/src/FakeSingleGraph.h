#pragma once
// A single graph in memory for the single chart window's tests: its series infos stay as the test
// made them, its group-by candidates, granularity entries, minimum granularity and builds are the
// test's; and the window that shows it, recording its undo steps.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FakeChartData.h"
#include "SbaChart.h"
#include "SbaData.h"
#include "SbaDiscreteDimension.h"
#include "SbaGranularity.h"
#include "SbaSingleChartFrm.h"

namespace sba::test {

template <class Base = TFakeSingleChartData>
class TSingleGraphDataOf : public Base {
public:
    TSingleGraphDataOf() { Granularity.AddEntry("Scenario Elapsed Time", "5", 2); }
    std::string ClassName() const override { return ClassText; }
    TSba_SeriesInfo* UpdateSeriesInfo(const TDisplayOptions& options) override {
        LastOptions = options;
        ++Updates;
        return this->GetSeriesInfo(0);
    }
    std::unique_ptr<TStringList> GetAvailableGroupBy() override {
        auto list = std::make_unique<TStringList>();
        for (const std::string& name : Groups) list->Add(name);
        return list;
    }
    TSba_GranularityData* GetGranularityList() override { return &Granularity; }
    // With a data source the graph's own filter, else the fake's.
    TSba_FilterData* GetFilter() override { return this->Data ? &this->Data->Filter.Additional : &this->FakeFilter; }
    TSba_GroupByData* GetAdditionalGroupBy() override {
        return this->Data ? &this->Data->GroupBy.Additional : &this->FakeGroupBy;
    }
    void ClearAdditionalFilter(bool keepHidden) override {
        if (this->Data)
            TSba_SingleChartData::ClearAdditionalFilter(keepHidden);
        else
            Base::ClearAdditionalFilter(keepHidden);
    }
    int32_t Build() override {
        ++this->Builds;
        if (OnBuild) OnBuild();
        return this->BuildStatus;
    }
    // A data source of its own (no database) with Dimensions in its metadata, ValueColumns value
    // columns in its select list and BasicGroupBy as its basic group-by.
    void UseDataSource(const std::vector<std::string>& dimensions, int valueColumns,
                       const std::vector<std::string>& basicGroupBy) {
        this->Data = std::make_unique<TSba_Data>();
        for (const std::string& name : dimensions) {
            TSba_DiscreteDimension dimension(name, "", nullptr);
            this->Data->Metadata.AddDimensionCopy(dimension);
        }
        for (int i = 0; i < valueColumns; ++i)
            this->Data->SelectString.Data.AddSelect("Value" + std::to_string(i), 0, "", 0, "", 0);
        for (const std::string& name : basicGroupBy) this->Data->GroupBy.Basic.Add(name);
    }
    bool CanStandardize() override { return Standardizable; }
    bool CanFindCorrelation() override { return Correlatable; }
    int32_t GetGraphCount() const override { return Second ? 2 : 1; }
    TSba_ChartData* GetGraph(int32_t i) override { return i == 1 && Second ? Second.get() : this; }

    std::string ClassText = "TSba_SingleChartData";
    TDisplayOptions LastOptions;
    int Updates = 0;
    std::vector<std::string> Groups;
    TSba_GranularityData Granularity;
    bool Standardizable = false;
    bool Correlatable = false;
    std::unique_ptr<TSba_ChartData> Second;  // a Correlate chart's second base graph
    std::function<void()> OnBuild;
};
using TSingleGraphData = TSingleGraphDataOf<>;

class TTestSingleChartForm : public TSba_SingleChartForm {
public:
    explicit TTestSingleChartForm(TComponent* owner = nullptr) : TSba_SingleChartForm(owner) {}
    std::vector<int32_t> UndoSteps;

    void RecordAction(int32_t kind) override { UndoSteps.push_back(kind); }
};

// The graph (chart type ChartType) and a window not yet attached to it.
class TSingleWindow {
public:
    explicit TSingleWindow(uint8_t chartType = 0) {
        auto data = std::make_unique<TSingleGraphData>();
        Data = data.get();
        Chart = TSba_Chart::CreateWithData(std::move(data), chartType);
        Chart->Title = "Graph";
        Form = MakeComponent<TTestSingleChartForm>(nullptr);
    }
    void Attach() { Form->AttachChart(Chart.get()); }
    TChart& MainChart() { return *Form->MainChart; }

    TSingleGraphData* Data = nullptr;
    std::unique_ptr<TSba_Chart> Chart;
    TComponentPtr<TTestSingleChartForm> Form;
};

}  // namespace sba::test
