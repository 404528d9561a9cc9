#pragma once
// TSba_SingleChartData: the chart data of one graph of one result. It owns the graph's data source
// and raw data, reads its settings from a graph definition file and its template, runs the graph
// query into a result table of the analysis database and keeps the committed table across rebuilds
// until the session is saved. The series layouts, the graph texts and the time and value ranges
// are methods of this class in source files of their own.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "Graphics.h"
#include "SbaChartData.h"
#include "StringList.h"

namespace sba {

class TCustomIniFile;
class TDataSource;
class TSba_DimeFunc;
class TSba_DimFuncPerCount;
class TSba_IdsDimension;
class TSba_RawData;
class TSba_SelectStringData;

// The display-type names as definition files write them; the index is the display type.
extern const char* const DisplayTypeNames[DisplayTypeCount];
// The display type whose name equals Name without regard to case; false when none does.
bool DisplayTypeFromName(const std::string& name, TDisplayType& type);

class TSba_SingleChartData : public TSba_ChartData {
public:
    TSba_SingleChartData();
    ~TSba_SingleChartData() override;
    // Create, then Assign(Source).
    static std::unique_ptr<TSba_SingleChartData> CreateCopy(const TSba_SingleChartData& source);
    // Create, SetResult(Result), LoadFromIni(DefFile), then ApplyGlobalFilter when asked.
    static std::unique_ptr<TSba_SingleChartData> CreateFromFile(TSba_Result* result, const std::string& defFile,
                                                                bool applyGlobalFilter);

    // Only from a single chart data; the rows of Source's result table are copied into a new
    // temporary table.
    void Assign(const TPersistent& source) override;
    std::string ClassName() const override { return "TSba_SingleChartData"; }
    std::string GetTypeName() const override { return "Simple Graph"; }
    TSba_Data* GetData() override { return Data.get(); }
    std::string GetDataColumnTitle() const override;
    void GetDefaultDisplayOptions(TDisplayOptions& options) const override { options = DefaultDisplayOptions; }
    // A new data source over the result's database and a new raw data over it.
    void SetResult(TSba_Result* result) override;
    bool IsAggregated() override;
    bool IsMemberStdMonitor() override { return StdMonitor && !Standalone; }
    void GetTemplateNames(TStringList& lines) override;
    bool GetRoundBarValues() override { return RoundBarValues; }

    // ---- Definition files (SbaSingleChartIni.cpp)
    void LoadFromIni(const std::string& defFile) override;
    void SaveToIni(TCustomIniFile& ini, bool flag) override;

    // ---- Queries and result tables (SbaSingleChartBuild.cpp)
    // 0 built, 1 no data, 3 more than 1000 pie values.
    int32_t Build() override;
    void DropData() override;
    void DropResultTable() override;
    void DropMadeResultTables() override;
    void CommitResultTable() override;
    void DropKeptResultTable() override;
    void SetResultTable(const std::string& name, bool temporary) override;
    void RebindDatabase() override;

    // ---- Series infos
    TSba_SeriesInfo* UpdateSeriesInfo(const TDisplayOptions& options) override;
    void UpdateSeriesInfoPair(TSba_SeriesInfo*& current, TSba_SeriesInfo*& saved,
                              const TDisplayOptions& options) override;

    // ---- Series of the graph table (SbaSingleChartSeries.cpp)
    // The rows of the graph table become a new series info (the caller's): one series per key and
    // value column on a time axis, or the category layouts. ESba_NoDataException "No Data to be
    // displayed" without rows; the graph table is closed and the record set released in every case.
    TSba_SeriesInfo* BuildSeriesInfo() override;
    // The layouts without a time axis: one series, one series per value column, or a cross table.
    void BuildCategorySeries(TSba_SeriesInfo& info);
    // A new series for the value column Column: names, ids, x kind, granularity, aggregation mode
    // and the aggregate arrays the columns after it call for.
    void InitSeries(TSba_Series& series, int32_t descriptionId, int32_t id, int32_t selectCount, int32_t column,
                    const std::string& columnName, const TArrayOfVars& nameParts, const std::string& name);
    // The current row's point of Series (at x, or labelled X when not NumericX) with its aggregate
    // columns; Column advances past them. ESba_InvalidSelectOrder when Column is no value column.
    void AddRowValues(const Variant& x, const TArrayOfVars& nameParts, int32_t descriptionId, int32_t id,
                      TSba_Series& series, int32_t selectCount, int32_t& column, bool numericX, TColor colour,
                      const std::string& text);
    // The display text of a value of column Column: parent names, tree paths and table ids become
    // their texts ("No SQL" for an id without a row) while IdsToStrs is set.
    void ValueText(const Variant& value, int32_t column, std::string& text) const;
    void ColumnText(int32_t column, std::string& text) const;
    // Whether the graph table has the columns of the select list, granularity and group-by.
    bool ResultTableMatches();
    // Completes, sorts and adds the series of the time layout.
    void FinishTimeSeries(TSba_SeriesInfo& info, TSba_SeriesList& list, TDisplayType displayType);

    // ---- Completion and conversion (SbaSeriesCompletion.cpp)
    // One point per granularity step from From to To: the series' points where they are, zeroes
    // elsewhere, the counts of the steps (cut at To and RangeTo).
    void CompleteWithZeroes(TSba_Series& series, bool absoluteTime, double from, double to, double rangeFrom,
                            double rangeTo);
    // The same grid, missing points interpolated between their neighbours (0 outside the points).
    void CompleteByInterpolation(TSba_Series& series, bool absoluteTime, double from, double to);
    // Whether an info shown with Current can be shown with Options without a new query.
    virtual bool CanConvertSeriesInfo(const TDisplayOptions& current, const TDisplayOptions& options);
    // Line kinds change in place (nil); bars and pies of the statistics are a new info.
    virtual TSba_SeriesInfo* ConvertSeriesInfo(TSba_SeriesInfo& info, const TDisplayOptions& options);
    // The points with the largest x below T and the smallest x above it; -1 when none.
    static void FindNeighbours(const TSba_Series& series, double t, int32_t& before, int32_t& after);
    // The first point at T (within 1e-6) from 0, or from Index when Continue (stopping beyond T).
    static bool FindTimeIndex(const TSba_Series& series, bool continueFrom, int32_t& index, double t);

    // ---- Filters and group-by (SbaSingleChartFilters.cpp)
    TSba_SelectString* GetSelectString() override;
    TSba_FilterData* GetFilter() override;
    TSba_GroupByData* GetAdditionalGroupBy() override;
    TSba_GranularityData* GetGranularityList() override;
    TSba_GraphMetaDataInfo* GetMetaData() override;
    TSba_Dimension* AddFilterValue(const std::string& dimension, const std::string& value, bool basic,
                                   bool exclusive) override;
    // An integer Value for an ids dimension; Null clears the values when Exclusive.
    TSba_Dimension* AddFilterValue(const std::string& dimension, const Variant& value, bool basic, bool exclusive);
    void AddGroupBy(const std::string& name, bool basic) override;
    void ApplyGlobalFilter() override;
    void ApplyGlobalFilterIfEnabled() override;
    bool IsFilterApplicable(const TSba_FilterData& filter) override;
    bool ApplyFilter(const TSba_FilterData& filter) override;
    bool MergeFilterFunctions(const TSba_FilterData& filter) override;
    void AddResultNameFilter() override;
    bool AddResultNameGroupBy() override;
    bool HasDistinctResults() override;
    void ClearAdditionalFilter(bool keepHidden) override;
    void ResetFilterToTemplate(bool keepHidden) override;
    bool IsFilterAsTemplate() override;
    std::unique_ptr<TStringList> GetAvailableGroupBy() override;
    // The basic group-by then, with BasicToo, the additional one; else only the additional one.
    std::unique_ptr<TStringList> GetGroupByList(bool basicToo);
    // With the bridge path set: a time-based graph grouped by "Transaction Name".
    bool HasAppSightLink() override;
    bool HasAppSightLinkForSeries(const std::string& seriesName) override;
    // Index advances past the value column at Index and the statistics and description columns
    // after it. ESba_InvalidSelectOrder when Index is no value column.
    void NextValueColumn(int32_t& index);

    // ---- Select list (SbaSingleChartSelect.cpp)
    void DisableStatistics() override;
    void EnableStatistics() override;
    // The definition entries and the value columns, each followed by the statistics columns it
    // calls for, then the describe-id column when wanted.
    void RegenerateSelectString();
    // The dimension functions of the graph metadata rewrite the select list before a query.
    void ApplyDimensionFunctions();
    // ---- Dependent graph (SbaSingleChartDependent.cpp)
    // The per-count function of the additional filter (nil: none) names the template of the count
    // graph: the dependent graph is made (or kept while it names the same template), synchronized,
    // its group-by merged, and the select list regenerated. Nil or no option frees it. Nothing for
    // an external-dependency graph. A value that is no plain file name, like a missing template,
    // fails as a missing graph definition file.
    void ApplyPerCountFunction(const TSba_DimFuncPerCount* perCount);
    void FreeDependentGraph() { DependentGraph.reset(); }
    // The dependent graph queries the graph's slice: the additional filter and group-by entries
    // its metadata knows, the granularity, the absolute-time setting and the Modified flag.
    void SyncDependentGraph();
    // The dependent graph's basic group-by names the graph lacks, then the graph's own basic ones;
    // names past the list's capacity are not added.
    void MergeDependentGroupBy();
    // Info divided point by point by the dependent graph's counts, with Info's presentation (the
    // caller owns the result; Info stays the caller's).
    std::unique_ptr<TSba_SeriesInfo> BuildCountDividedSeriesInfo(const TSba_SeriesInfo& info);

    // ---- Granularity (entry 0 of the data source's granularity)
    void SetGranularityValue(const std::string& dimension, int32_t unit, double value) override;
    void SetGranularityScale(double seconds) override;
    // ESba_SingleChartDataException "No granularity set" without an entry.
    void GetGranularity(double& value, int32_t& unit) override;
    double GetGranularityValue() override;
    std::string GetGranularityName() override;
    double GetMinimumGranularity() override { return MinimumGranularity; }

    // ---- Other operations
    TSba_Result* GetResult() const override { return Result; }
    void SetStandalone(bool flag) override { Standalone = flag; }
    std::string GetTimeAxisFormat() override;
    bool IsAbsoluteTime() override { return AbsoluteTime; }
    void SetAbsoluteTime(bool flag) override;
    bool IsTimeBased() override { return TimeBasedXAxis; }
    bool GetSetPieToPercent() override { return SetPieToPercent; }
    std::string GetXAxisTitle() override { return XAxisTitle; }
    bool IsVuserEventMeter() override;
    void SaveAsBaseGraph(const std::string& name, TStringList& names) override { names.Add(name); }
    bool IsStackedCompleted() override { return Stacked && ForceCompleteValsOnArea; }

    // The additional filter shows the tree node PathId (tree based, AsParent) at the level Kind
    // (empty: the held tree's kind), then Build.
    int32_t ShowBreakdownLevel(int32_t pathId, bool treeBased, const std::string& kind) override;

    // ---- Texts (SbaSingleChartText.cpp)
    // "Current Results:" and the session's result paths.
    void GetDataAsText(TStringList& lines) override;
    // The breaking measurement, the additional filter and the additional group-by.
    std::unique_ptr<TStringList> GetSeriesAsText() override;

    // ---- Time range, value range and measurement names (SbaSingleChartRanges.cpp)
    // The range (From, To) becomes the only range of the additional filter's time dimension, which
    // is taken from the graph metadata when the filter has none.
    void SetTimeFilterRange(bool exclusive, double from, double to) override;
    void ClearTimeFilterRange() override;
    // -1 keeps the time range (From or To) or the granularity; true when the build gave data.
    bool RebuildWithRange(bool applyStatistics, double granularity, double from, double to) override;
    // The value range of the metadata's dimension named like the raw-data dimension.
    bool GetValueRange(double& from, double& to) override;
    bool CanStandardize() override;
    bool CanFindCorrelation() override;
    // The select entries that are value columns.
    int32_t ValueColumnCount() const;
    // "dimension=value" per group-by entry (basic, then additional) of a measurement name: with
    // Append false in group-by order, with Append true in reverse order. Later entries take the
    // text after the last ":" left; with StripValueSuffix and two or more value columns the
    // ending ".[" + column title + "]" is dropped first.
    void SplitMeasurementName(const std::string& name, TStringList& strings, bool append, bool stripValueSuffix);
    // The value of Dimension in a measurement name; empty when the graph does not group by it.
    void GetDimensionValue(const std::string& name, const std::string& dimension, std::string& value,
                           bool stripValueSuffix);

    // ---- Fields
    bool TimeBasedXAxis = false;
    bool ZeroValue = false;
    std::unique_ptr<TSba_Data> Data;
    // The result table's record set, held only while Build inspects the rows.
    TDataSource* Recordset = nullptr;
    TDisplayOptions DefaultDisplayOptions;
    std::string ChartGroup;
    std::string TemplateName;
    std::string DataColumnTitle;
    std::string BaseGranularityUIName;
    int32_t MinimumGranularity = 1;
    std::unique_ptr<TSba_RawData> RawData;
    bool EnabledInSD = false;
    bool DisableFilter = false;
    std::string HiddenDimensions;
    bool UserGranularity = true;
    bool ProduceRealStatis = false;
    bool StatisticsDisabled = false;
    bool IsExtDependency = false;
    std::unique_ptr<TSba_SingleChartData> DependentGraph;
    std::unique_ptr<TSba_SingleChartData> DependentGraphCopy;
    TSba_ChartDataBaseSettings Settings;
    bool SetPieToPercent = false;
    bool RoundBarValues = false;
    TStringList ParentIds;
    int32_t FatherIdColumn = -1;
    int32_t TreePathIdColumn = -1;
    int32_t SqlIdColumn = -1;
    // Per result column, the table-based ids dimension whose ids it holds; sized by the series
    // layouts to the result's field count.
    std::vector<TSba_IdsDimension*> ColumnDimensions;
    float MinX = 0;
    float MaxX = 0;
    bool KeepStatistics = false;
    bool KeepCounts = false;
    bool StdMonitor = false;
    bool Standalone = true;
    bool ForceCompleteValsOnArea = false;
    bool IdsToStrs = true;
    bool LoadedFromTemplate = false;
    bool DisplayAsStairs = false;
    std::string XAxisTitle;
    std::string YAxisTitle;
    bool CompleteMissingValuesWithZeroes = false;
    bool CompleteMissingValues = false;

protected:
    // The data source; Exception "The graph has no result" before SetResult.
    TSba_Data& DataSource();
    const TSba_Data& DataSource() const;
    // The data source takes a new temporary table, which becomes ResultTable.
    void NewTemporaryTable();

private:
    // Build's steps after the query-cache switch is set.
    int32_t BuildRows();
    int32_t CheckPieRows();
    void FindFatherIdColumn();
    // The select entry list with its statistics columns (Source: the entries to keep).
    void AddStatisticsColumns(const TSba_SelectStringData& source, TSba_SelectStringData& target, int32_t position);
    void AddDescribeIdColumn(TSba_SelectStringData& target);
    // The statistics flag and the select list regenerated from it; EBadIniData "NumSelectStrings"
    // when the list would pass its capacity, with the flag and the list unchanged.
    void SetStatisticsDisabled(bool disabled);
    void BuildRelatedContinuousRanges();
    // Loads the template's additional filter into Filter; false when there is no template file.
    bool LoadTemplateAdditionalFilter(TSba_FilterData& filter, TSba_GroupByData* groupBy);
    // The template file of TemplateName in the data directory; empty when the name is no plain
    // file name.
    std::string TemplateFile() const;
};

}  // namespace sba
