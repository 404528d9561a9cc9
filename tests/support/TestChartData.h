/*
 * Gives tests a chart data object whose answers come from public members or fixed constants. A
 * test sets the members, hands the object to the code under test, and afterwards reads back what a
 * few calls recorded, such as the number of builds. Most of the other operations do nothing or
 * return false, so calling them does not alter the filter, the granularity or the data.
 */
#pragma once
// A chart data whose abstract operations answer plainly; filter, metadata, granularity, display
// type and data source are the test's.
#include <string>

#include "SbaChartData.h"
#include "SbaFilter.h"
#include "SbaGraphMetaDataInfo.h"

namespace sba::test {

class TTestChartData : public TSba_ChartData {
public:
    std::string ClassName() const override { return "TTestChartData"; }
    std::string GetTypeName() const override { return "Test Graph"; }
    // The whole default set is copied first and the type set afterwards; in the other order the
    // copy would overwrite DisplayType.
    void GetDefaultDisplayOptions(TDisplayOptions& options) const override {
        options = DefaultDisplayOptions;
        options.DisplayType = DisplayType;
    }
    void SetResult(TSba_Result* result) override { Result = result; }
    bool IsAggregated() override { return Aggregated; }
    bool IsMemberStdMonitor() override { return false; }
    void GetTemplateNames(TStringList& lines) override { lines.Clear(); }
    void LoadFromIni(const std::string&) override {}
    void SaveToIni(TCustomIniFile&, bool) override {}
    // Counts the call and returns the 0 after the comma, so the result is 0 however often it runs.
    int32_t Build() override { return ++Builds, 0; }
    void DropData() override {}
    TSba_Data* GetData() override {
        if (!Data) return TSba_ChartData::GetData();
        return Data;
    }
    // Points into this object, as GetMetaData does: changes made through the pointer show in the
    // member, and the pointer is valid only while the object lives.
    TSba_FilterData* GetFilter() override { return &Filter; }
    TSba_GraphMetaDataInfo* GetMetaData() override { return &Metadata; }
    // Adds nothing to Filter and returns null; a test that needs filter values puts them into
    // Filter itself.
    TSba_Dimension* AddFilterValue(const std::string&, const std::string&, bool, bool) override { return nullptr; }
    void AddGroupBy(const std::string&, bool) override {}
    void SetGranularityValue(const std::string&, int32_t, double) override {}
    void SetGranularityScale(double) override {}
    // The unit is fixed at 2 and the value comes from the member. SetGranularityValue is ignored,
    // so passing it 10 still leaves 5 here unless the test assigns Granularity.
    void GetGranularity(double& value, int32_t& unit) override { value = Granularity, unit = 2; }
    double GetGranularityValue() override { return Granularity; }
    void DropResultTable() override {}
    void CommitResultTable() override {}
    void RebindDatabase() override {}
    // Keeps only the name; the drop and commit operations leave it as it is.
    void SetResultTable(const std::string& name, bool) override { ResultTable = name; }
    void DropKeptResultTable() override {}
    void ApplyGlobalFilter() override {}
    void ApplyGlobalFilterIfEnabled() override {}
    bool IsFilterApplicable(const TSba_FilterData&) override { return false; }
    bool ApplyFilter(const TSba_FilterData&) override { return false; }
    bool MergeFilterFunctions(const TSba_FilterData&) override { return false; }
    void ClearAdditionalFilter(bool) override {}
    void DisableStatistics() override {}
    void EnableStatistics() override {}
    // Leaves Filter unchanged. It counts the calls and keeps the flag of the last one, so a test
    // can check both that a reset was asked for and how.
    void ResetFilterToTemplate(bool keepHidden) override {
        ++TemplateResets;
        ResetKeptHidden = keepHidden;
    }
    TSba_Result* GetResult() const override { return Result; }
    // Fixed text that fits the default Granularity of 5 and does not follow the member when a test
    // changes it.
    std::string GetGranularityName() override { return "5 s"; }
    void SetStandalone(bool) override {}
    std::string GetTimeAxisFormat() override { return "hh:nn:ss"; }
    double GetMinimumGranularity() override { return MinimumGranularity; }

    bool IsAbsoluteTime() override { return AbsoluteTime; }
    bool IsFilterAsTemplate() override { return true; }
    int32_t ShowBreakdownLevel(int32_t, bool, const std::string&) override { return 0; }
    bool IsTimeBased() override { return true; }
    bool GetSetPieToPercent() override { return false; }
    std::string GetXAxisTitle() override { return "Elapsed time"; }
    void SetTimeFilterRange(bool, double, double) override {}
    void ClearTimeFilterRange() override {}
    // Reports false without building, and does not count in Builds.
    bool RebuildWithRange(bool, double, double, double) override { return false; }
    bool IsVuserEventMeter() override { return false; }
    // Returns false and leaves both arguments as the caller set them.
    bool GetValueRange(double&, double&) override { return false; }
    void SaveAsBaseGraph(const std::string& name, TStringList& names) override { names.Add(name); }

    TSba_FilterData Filter;
    TSba_GraphMetaDataInfo Metadata;
    double Granularity = 5;
    TDisplayType DisplayType = sbLine;
    int Builds = 0;
    // Not deleted here; the test that sets it keeps it alive while the chart data is in use.
    TSba_Data* Data = nullptr;  // nil: the base class answers
    bool Aggregated = false;
    double MinimumGranularity = 1;
    int TemplateResets = 0;
    bool ResetKeptHidden = false;
};

}  // namespace sba::test
