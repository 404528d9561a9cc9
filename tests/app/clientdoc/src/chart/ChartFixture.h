#pragma once
// A chart data for chart-document tests: it records its type name and commits, may claim to be a
// member standard-monitor graph, writes one key of its own on save and is registered for copies.
#include <memory>
#include <string>

#include "SbaChart.h"
#include "SbaChartDataClasses.h"
#include "SbaSeriesInfo.h"
#include "TestChartData.h"

namespace sba::test {

class TDocChartData : public TTestChartData {
public:
    std::string ClassName() const override { return "TDocChartData"; }
    void SetTypeName(const std::string& name) override { TypeName = name; }
    bool IsMemberStdMonitor() override { return MemberStdMonitor; }
    void SaveToIni(TCustomIniFile& ini, bool) override { ini.WriteString("ChartDataKeys", "Saved", "1"); }
    void CommitResultTable() override { ++Commits; }
    // Nil while the test gives no data source.
    TSba_Data* GetData() override { return Data; }
    int32_t Build() override {
        ++Builds;
        NotReady = false;
        return BuildAnswer;
    }

    // Gives the chart data Count empty series infos.
    void AddSeriesInfos(int count) {
        SeriesInfos.SetCount(count);
        for (int i = 0; i < count; ++i) SeriesInfos.SetItem(i, new TSba_SeriesInfo);
    }

    std::string TypeName = "(none)";
    bool MemberStdMonitor = false;
    int Commits = 0;
    int32_t BuildAnswer = 0;
};

inline void RegisterDocChartData() {
    TChartDataClass entry;
    entry.Name = "TDocChartData";
    entry.Create = [] { return std::make_unique<TDocChartData>(); };
    entry.CreateCopy = [](const TSba_ChartData& source) {
        auto copy = std::make_unique<TDocChartData>();
        copy->Assign(source);
        return copy;
    };
    RegisterChartDataClass(entry);
}

// The chart data of a chart made with a TDocChartData.
inline TDocChartData& DataOf(TSba_Chart& chart) { return static_cast<TDocChartData&>(*chart.GetChartData()); }

// The column types of a chart, in order.
inline std::vector<int> ColumnTypes(const TSba_Chart& chart) {
    std::vector<int> types;
    for (const auto& c : chart.LegendColumns) types.push_back(c ? c->ColumnType : -1);
    return types;
}

}  // namespace sba::test
