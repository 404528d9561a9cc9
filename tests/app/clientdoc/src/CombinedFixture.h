#pragma once
// Base graphs for the combined graphs and the chart factory: a test chart data whose build code,
// series info, granularities, template name and result the test sets, registered (when asked)
// under the single graph's class name with constructors that read a definition file's Title,
// TemplateName and Percentile, and a data directory in a temporary folder.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "IniFiles.h"
#include "Registry.h"
#include "SbaChartDataClasses.h"
#include "SbaChartDataInit.h"
#include "SbaChartTemplate.h"
#include "SbaGroupBy.h"
#include "SbaMultiChartData.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SbaSeriesInfo.h"
#include "SbaSettings.h"
#include "TestChartData.h"
#include "TestSupport.h"

namespace sba::test {

class TFakeGraph : public TTestChartData {
public:
    explicit TFakeGraph(std::string title = "", std::string className = "TTestChartData")
        : Class(std::move(className)) {
        Title = std::move(title);
    }

    std::string ClassName() const override { return Class; }
    void Assign(const TPersistent& source) override {
        TSba_ChartData::Assign(source);
        const auto* src = dynamic_cast<const TFakeGraph*>(&source);
        if (!src) return;
        Class = src->Class;
        TemplateName = src->TemplateName;
        BuildCode = src->BuildCode;
        Granularity = src->Granularity;
        MinGranularity = src->MinGranularity;
        Percentile = src->Percentile;
        Result = src->Result;
        Data = src->Data;
        Fill = src->Fill;
        ResultTable = src->ResultTable;
        ++Copies();
    }
    int32_t Build() override { return ++Builds, BuildCode; }
    // Nil while the test gives it none.
    TSba_Data* GetData() override { return Data; }
    TSba_GroupByData* GetAdditionalGroupBy() override { return &AdditionalGroupBy; }
    void AddGroupBy(const std::string& name, bool basic) override {
        if (!basic) AdditionalGroupBy.Add(name);
    }
    TSba_SeriesInfo* BuildSeriesInfo() override {
        ++InfoBuilds;
        auto info = std::make_unique<TSba_SeriesInfo>();
        if (Fill) Fill(*info);
        return info.release();
    }
    TSba_SeriesInfo* UpdateSeriesInfo(const TDisplayOptions& options) override {
        UsedTypes.push_back(options.DisplayType);
        SeriesInfos.Clear();
        SeriesInfos.SetCount(1);
        TSba_SeriesInfo* info = BuildSeriesInfo();
        info->DisplayOptions = options;
        SeriesInfos.SetItem(0, info);
        return info;
    }
    double GetGranularityValue() override {
        if (FailGranularity) throw Exception("no granularity");
        return Granularity;
    }
    void SetGranularityScale(double seconds) override { Granularity = seconds, ++Scaled; }
    double GetMinimumGranularity() override { return MinGranularity; }
    void ResetFilterToTemplate(bool) override { ++Resets; }
    void GetTemplateNames(TStringList& lines) override {
        lines.Clear();
        lines.Add(TemplateName);
    }
    bool AddResultNameGroupBy() override { return ++ResultNameGroupBys, ResultNameAnswer; }
    bool IsFilterApplicable(const TSba_FilterData&) override { return FilterApplies; }
    bool ApplyFilter(const TSba_FilterData&) override { return ++FiltersApplied, true; }
    void SetStandalone(bool flag) override { Standalone = flag; }
    void SaveToIni(TCustomIniFile& ini, bool) override {
        ini.WriteString("BasicInfo", "Title", Title);
        const TSba_SeriesInfo* info = GetSeriesInfo(0);
        ini.WriteString("BasicInfo", "SeriesInfo", info ? info->GraphName : "none");
    }
    bool GetValueRange(double& from, double& to) override {
        if (!HasRange) return false;
        from = RangeFrom, to = RangeTo;
        return true;
    }

    // Copies made through Assign, in this process.
    static int& Copies() {
        static int n = 0;
        return n;
    }
    // Graphs made by the registered CreateFromFile, in this process.
    static int& Loads() {
        static int n = 0;
        return n;
    }

    std::string Class;
    std::string TemplateName;
    int32_t BuildCode = 0;
    double MinGranularity = 1;
    bool FailGranularity = false;
    bool FilterApplies = false;
    bool ResultNameAnswer = true;
    bool Standalone = true;
    bool HasRange = false;
    double RangeFrom = 0, RangeTo = 0;
    int InfoBuilds = 0, Scaled = 0, Resets = 0, ResultNameGroupBys = 0, FiltersApplied = 0;
    std::vector<TDisplayType> UsedTypes;
    std::function<void(TSba_SeriesInfo&)> Fill;
    TSba_GroupByData AdditionalGroupBy;
};

inline std::unique_ptr<TFakeGraph> Fake(const std::string& title, TSba_Result* result = nullptr,
                                        const std::string& className = kSingleChartDataClass) {
    auto g = std::make_unique<TFakeGraph>(title, className);
    g->Result = result;
    return g;
}

// The i-th base graph of a combined graph made of fake graphs.
inline TFakeGraph& FakeAt(TSba_MultiChartData& multi, size_t i) { return dynamic_cast<TFakeGraph&>(*multi.BaseGraphs[i]); }

// The registry entry of TFakeGraph under Name: CreateFromFile reads [BasicInfo] Title and
// TemplateName (default the file name) and [Graph Definitions] Percentile.
inline TChartDataClass FakeClass(const std::string& name) {
    TChartDataClass entry;
    entry.Name = name;
    entry.Create = [name] { return std::unique_ptr<TSba_ChartData>(std::make_unique<TFakeGraph>("", name)); };
    entry.CreateCopy = [name](const TSba_ChartData& source) {
        auto copy = std::make_unique<TFakeGraph>("", name);
        copy->Assign(source);
        return std::unique_ptr<TSba_ChartData>(std::move(copy));
    };
    entry.CreateFromFile = [name](TSba_Result* result, const std::string& file, bool) {
        const TMemIniFile ini(file);
        if (!ini.SectionExists("BasicInfo")) throw Exception("Missing graph definition file " + file);
        auto g = std::make_unique<TFakeGraph>(ini.ReadString("BasicInfo", "Title", ""), name);
        g->TemplateName = ini.ReadString("BasicInfo", "TemplateName", TemplateNameOfFile(file));
        g->Percentile = ini.ReadBool("Graph Definitions", "Percentile", false);
        g->Granularity = ini.ReadFloat("Graph Definitions", "Granularity", 5);
        g->ResultTable = ini.ReadString("Graph Definitions", "TableName", "T1T");
        g->Result = result;
        ++TFakeGraph::Loads();
        return std::unique_ptr<TSba_ChartData>(std::move(g));
    };
    return entry;
}

// The fake registered as the single and external-dependency graphs for the fixture's life.
class TFakeSingleClasses {
public:
    TFakeSingleClasses() {
        RegisterChartDataClass(FakeClass(kSingleChartDataClass));
        RegisterChartDataClass(FakeClass(kExtDependDataClass));
    }
    ~TFakeSingleClasses() {
        UnregisterChartDataClass(kSingleChartDataClass);
        UnregisterChartDataClass(kExtDependDataClass);
    }
};

// The chart data's start-up for the fixture's life.
class TChartDataStartup {
public:
    TChartDataStartup() { ChartDataInitialize(); }
    ~TChartDataStartup() { ChartDataFinalize(); }
};

// A data directory of the test's own, results of one session, the registered classes with the
// fake as the single graph.
class TCombinedFixture {
public:
    TCombinedFixture() : Mgr(true) {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        reg.OpenKey(SbaRegKey, true);
        reg.WriteString("DataPath", Dir.file("data"));
    }

    std::string WriteTemplate(const std::string& name, const std::string& text) const {
        return Dir.write("data/" + name + ".def", text);
    }

    TSba_Result* AddResult(const std::string& path) {
        TMemIniFile ini;
        ini.WriteString("Result", "ResultPath", path);
        Results.push_back(std::make_unique<TSba_Result>(ini, "Result", &Mgr));
        Mgr.ResultPaths.Add(path);
        return Results.back().get();
    }

    TempDir Dir;
    ScopedEnv Registry{"SBA_REGISTRY_FILE", Dir.file("registry.ini")};
    TSba_ResultMgr Mgr;
    std::vector<std::unique_ptr<TSba_Result>> Results;
    TChartDataStartup Startup;
    TFakeSingleClasses Classes;
};

// A series of points (x, y).
inline std::unique_ptr<TSba_Series> MakeSeries(const std::string& name, const std::vector<double>& x,
                                               const std::vector<double>& y) {
    auto s = std::make_unique<TSba_Series>();
    s->Name = name;
    for (size_t i = 0; i < x.size(); ++i) s->AddValue(x[i], y[i]);
    return s;
}

}  // namespace sba::test
