#pragma once
// The abstract data of one graph: which result it reads, which table holds its rows, how they
// become series infos, and the per-graph settings a graph definition keeps. The concrete classes
// (single graph, combined graphs) override the virtual operations; the exceptions of the chart
// data live here too.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Graphics.h"
#include "Persistent.h"
#include "SBTypes.h"
#include "SbaCorrInfo.h"
#include "SbaSeries.h"
#include "SbaSeriesInfo.h"
#include "StringList.h"
#include "SysUtils.h"

namespace sba {

class TBreakdownTree;
class TCustomIniFile;
class TSba_Data;
class TSba_Dimension;
class TSba_DimensionMetaDataInfo;
class TSba_FilterData;
class TSba_GraphMetaDataInfo;
class TSba_GranularityData;
class TSba_GroupByData;
class TSba_Result;
class TSba_SelectString;

// Raised by base operations that a class does not implement.
class ESba_ChartDataException : public Exception { using Exception::Exception; };
// "No granularity set".
class ESba_SingleChartDataException : public Exception { using Exception::Exception; };
// Missing or bad graph-definition entries.
class EIniDataMissingException : public Exception { using Exception::Exception; };
class EBadIniData : public Exception { using Exception::Exception; };
// A series that does not start with a value column.
class ESba_InvalidSelectOrder : public Exception { using Exception::Exception; };
// A graph whose query gave no rows: "No Data to be displayed".
class ESba_NoDataException : public Exception { using Exception::Exception; };

inline constexpr char kNotImplementedInChild[] = "Function not implemented in child class";
inline constexpr char kNotImplementedForChild[] = "Function not Implemented for this child class";
inline constexpr char kResultNameDimension[] = "Result Name";

// The basic group-by of the graph's template file.
class TSba_ChartDataBaseSettings {
public:
    TSba_ChartDataBaseSettings();
    ~TSba_ChartDataBaseSettings();
    std::unique_ptr<TSba_GroupByData> BasicGroupBy;
};

// The session's metadata that the naming routines look dimensions up in; the session manager
// serves it. Nil while there is no session.
using TSessionMetadataAccessor = TSba_DimensionMetaDataInfo* (*)();
void SetSessionMetadataAccessor(TSessionMetadataAccessor accessor);
TSessionMetadataAccessor GetSessionMetadataAccessor();

class TSba_ChartData : public TPersistent {
public:
    TSba_ChartData();
    ~TSba_ChartData() override;

    // ---- Virtual operations, in the order of the class.
    // Source must be a chart data; copies the common fields (see the .cpp).
    void Assign(const TPersistent& source) override;
    // The class's registered name.
    virtual std::string ClassName() const = 0;
    virtual std::string GetTypeName() const = 0;
    virtual void GetDataAsText(TStringList& lines);
    virtual std::unique_ptr<TStringList> GetSeriesAsText();
    virtual TSba_Data* GetData();
    virtual std::string GetDataColumnTitle() const;
    virtual void GetDefaultDisplayOptions(TDisplayOptions& options) const = 0;
    virtual void SetUseQueryCache(bool flag) { UseQueryCache = flag; }
    virtual void SetResult(TSba_Result* result) = 0;
    virtual bool IsAggregated() = 0;
    virtual bool IsMemberStdMonitor() = 0;
    virtual void GetTemplateNames(TStringList& lines) = 0;
    // The first id of the filter's hierarchical-path dimension of the tree's kind, and its AsParent
    // flag; PathId -2 and AsParent true without one (also while the graph holds no tree).
    virtual void GetBreakdownPathId(int32_t& pathId, bool& asParent);
    // The text of the first value of the filter's name dimension of the tree's kind; else empty.
    virtual void GetBreakdownName(std::string& name);
    virtual bool GetRoundBarValues() { return false; }
    virtual void LoadFromIni(const std::string& defFile) = 0;
    virtual void SaveToIni(TCustomIniFile& ini, bool flag) = 0;
    // 0 built, 1 no data, 3 too many pie values.
    virtual int32_t Build() = 0;
    virtual void DropData() = 0;
    virtual TSba_SeriesInfo* BuildSeriesInfo();
    virtual TSba_SeriesInfo* UpdateSeriesInfo(const TDisplayOptions& options);
    virtual void UpdateSeriesInfoPair(TSba_SeriesInfo*& current, TSba_SeriesInfo*& saved, const TDisplayOptions& options);
    virtual TSba_SelectString* GetSelectString();
    virtual TSba_FilterData* GetFilter();
    virtual TSba_GroupByData* GetAdditionalGroupBy();
    virtual TSba_GranularityData* GetGranularityList();
    virtual TSba_GraphMetaDataInfo* GetMetaData();
    virtual TSba_Dimension* AddFilterValue(const std::string& dimension, const std::string& value, bool basic,
                                           bool exclusive) = 0;
    virtual void AddGroupBy(const std::string& name, bool basic) = 0;
    virtual void SetGranularityValue(const std::string& dimension, int32_t unit, double value) = 0;
    virtual void SetGranularityScale(double seconds) = 0;
    virtual void GetGranularity(double& value, int32_t& unit) = 0;
    virtual double GetGranularityValue() = 0;
    virtual void DropResultTable() = 0;
    // Drops the result tables that this process made for the graph, and no other.
    virtual void DropMadeResultTables() {}
    virtual void CommitResultTable() = 0;
    virtual void RebindDatabase() = 0;
    virtual void SetResultTable(const std::string& name, bool temporary) = 0;
    virtual void DropKeptResultTable() = 0;
    virtual void ApplyGlobalFilter() = 0;
    virtual void ApplyGlobalFilterIfEnabled() = 0;
    virtual bool IsFilterApplicable(const TSba_FilterData& filter) = 0;
    virtual bool ApplyFilter(const TSba_FilterData& filter) = 0;
    virtual bool MergeFilterFunctions(const TSba_FilterData& filter) = 0;
    virtual void AddResultNameFilter();
    virtual bool AddResultNameGroupBy() { return false; }
    virtual bool HasDistinctResults() { return false; }
    virtual void ClearAdditionalFilter(bool keepHidden) = 0;
    virtual void DisableStatistics() = 0;
    virtual void EnableStatistics() = 0;
    virtual void ResetFilterToTemplate(bool keepHidden) = 0;
    virtual TSba_Result* GetResult() const = 0;
    virtual std::string GetGranularityName() = 0;
    virtual void SetStandalone(bool flag) = 0;
    virtual std::unique_ptr<TStringList> GetAvailableGroupBy();
    virtual std::string GetTimeAxisFormat() = 0;
    virtual double GetMinimumGranularity() = 0;
    virtual int32_t Rebuild();
    virtual bool IsAbsoluteTime() = 0;
    virtual bool IsFilterAsTemplate() = 0;
    virtual void SetAbsoluteTime(bool flag) { AbsoluteTime = flag; }
    virtual int32_t GetGraphCount() const { return 1; }
    virtual TSba_ChartData* GetCurrentGraph() { return this; }
    virtual TSba_ChartData* GetGraph(int32_t) { return this; }
    virtual void SetTypeName(const std::string&) {}
    virtual int32_t ShowBreakdownLevel(int32_t pathId, bool treeBased, const std::string& kind) = 0;
    virtual uint8_t ShowBreakdownComponent(int32_t) { return 2; }
    virtual bool IsTimeBased() = 0;
    virtual bool GetSetPieToPercent() = 0;
    virtual std::string GetXAxisTitle() = 0;
    virtual void SetTimeFilterRange(bool exclusive, double from, double to) = 0;
    virtual void ClearTimeFilterRange() = 0;
    virtual bool IsStandardized() const { return Standardized; }
    virtual void SetStandardized(bool flag) { Standardized = flag; }
    virtual bool CanStandardize() { return false; }
    virtual void Standardize();
    virtual void Unstandardize();
    virtual bool IsSmartCorrelation() const { return SmartCorrelation; }
    virtual void SetSmartCorrelation(bool flag) { SmartCorrelation = flag; }
    virtual bool CanFindCorrelation() { return false; }
    // Row SmartCorrBase of the matrix as the series infos' correlation values, in series order.
    virtual void ApplyCorrelationValues();
    virtual bool RebuildWithRange(bool applyStatistics, double granularity, double from, double to) = 0;
    virtual bool IsVuserEventMeter() = 0;
    virtual bool GetValueRange(double& from, double& to) = 0;
    virtual bool HasAppSightLink() { return false; }
    virtual bool HasAppSightLinkForSeries(const std::string&) { return false; }
    virtual void SaveAsBaseGraph(const std::string& name, TStringList& names) = 0;
    virtual bool IsStackedCompleted() { return false; }
    // The breakdown item a breakdown graph's filter holds; -2 and true for other graphs.
    virtual void GetBreakdownSelection(int32_t& itemId, bool& flag) {
        itemId = -2;
        flag = true;
    }
    // Shows breakdown item ItemId on the base graphs and answers the build status; a graph of
    // its own is marked modified and built.
    virtual int32_t SetBreakdownPage(int32_t, bool) {
        SetModified(true);
        return Build();
    }
    // The breakdown graphs' own steps around their filter page; nothing for other graphs.
    virtual void ResetBreakdownFilter() {}
    virtual void ApplyGroupByDialog() {}

    // ---- Breakdown tree
    // The held tree (the caller becomes its owner); nil stays behind.
    std::unique_ptr<TBreakdownTree> ExtractBreakdownTree();
    // The held tree is freed and Tree taken over.
    void SetBreakdownTree(std::unique_ptr<TBreakdownTree> tree);
    // The root's kind; empty without a tree.
    void GetBreakdownKind(std::string& kind) const;

    // ---- Series infos
    void ClearSeriesInfos() { SeriesInfos.Clear(); }
    int32_t SeriesInfoCount() const { return SeriesInfos.Count(); }
    // Nil outside the graphs.
    TSba_SeriesInfo* GetSeriesInfo(int32_t index) const;
    // Info becomes the current info of graph 0 (the group gets an entry when it has none).
    void SetSeriesInfo(TSba_SeriesInfo* info);
    const TSba_SeriesInfoArray& GetSeriesInfos() const { return SeriesInfos.GetArray(); }
    // The real statistics the saved infos (else the current ones) can show.
    void GetAvailableRealStats(TValueTypeSet& set) const;
    // A new series of display kind Kind (the caller owns it).
    std::unique_ptr<TSba_Series> CreateSeries(TDisplayType kind) const;

    // ---- State
    // Modified := Flag; a true flag also makes the series infos stale.
    void SetModified(bool flag);
    int32_t GetViewState() const { return ViewState; }
    void SetViewState(int32_t value) { ViewState = value; }
    const std::string& GetCustomData() const { return CustomData; }
    void SetCustomData(const std::string& text) { CustomData = text; }

    // ---- Presentation (no chart component needed)
    // "Title:", the data text, an empty line, the series text and, for a time-based graph, the
    // granularity ("N/A" without one).
    void GetGraphText(TStringList& lines);
    // One row per shown measurement of the current graphs (one graph for breakdown and
    // multi-display data): series info 0's legend texts; row 0 the captions with WithHeader. Empty
    // while NotReady or without series info 0.
    void GetMeasurementsData(bool withHeader, TTwoDimStringArray& rows);
    // The measurements table drawn as labels on a borderless panel; Width -1 takes the columns'
    // stored widths. Nil without rows.
    std::unique_ptr<TBitmap> BuildLegendPanel(int32_t width);
    // The texts of the series' description records from the analysis database's "Description"
    // table; ids without a row stay as they were.
    void LoadDescriptions(const TSba_SeriesInfoArray& infos);
    void LoadDescriptions(const TSba_SeriesList& series);

    // ---- Results and time ranges
    // Reads "<current graph's result table>_corr" into CorrelationMatrix; ViewState is 0 meanwhile.
    bool LoadCorrelationTable();
    // The correlation-matrix side file: little-endian row and column counts (32-bit signed), then
    // every row's 32-byte cells (R, Count, 4 reserved bytes written as zeros, Z, P). Save writes
    // only while smart correlation is on and the matrix is not empty. Load answers false for a
    // missing file; counts that are negative or need more cells than the file holds, rows or
    // columns past MaxSide (when not negative), cells past a side file's size cap and every other
    // read or write error raise EInOutError naming the file.
    void SaveCorrelationMatrix(const std::string& fileName) const;
    bool LoadCorrelationMatrix(const std::string& fileName, int64_t maxSide = -1);
    // The side file's counts checked as Load checks them, without reading its cells: false for a
    // missing file.
    static bool CorrelationMatrixFileExists(const std::string& fileName);
    // The side file of a saved graph, read once the graph is built: the matrix relates its series,
    // so its rows and columns are bounded by their count (the size cap alone while the graph has
    // none yet) before anything is allocated. Smart
    // correlation goes off when the file went meanwhile; EInOutError as Load.
    void LoadPendingCorrelationMatrix();
    // Drops "<graph table>_corr" from the analysis database.
    void DropCorrelationTable();
    // Smart correlation on with Values, the query cache off; SmartCorrBaseTitle := the name of the
    // series at position SmartCorrBase (counted over all series infos) as it stands on entry, then
    // SmartCorrBase := Index; ApplyCorrelationValues.
    void SetCorrelationValues(const TSba_CorrMat& values, int32_t index);
    // The first range of the filter's first continuous dimension with one; else the session's
    // start and end, and false.
    bool GetTimeFilterRange(double& from, double& to);
    // Time truncated onto the granularity grid that starts at the time filter's start (0 without
    // one); unchanged without a granularity, and when the time, the start or the result is outside
    // the whole seconds a run can have.
    void AlignToGranularity(int32_t& time);
    void AlignToGranularity(double& time);
    void ClipToResultsRange(double& from, double& to);
    void GetResultsTimeRange(int32_t& start, int32_t& end);
    void CollectDimensionValues(const std::string& name, TStringList& list);
    // The session's result whose file name (after the last "\" or "/") is Name; nil when none.
    TSba_Result* FindResultByName(const std::string& name);
    TSba_Result* GetSeriesResult(const TSba_SeriesInfo& info, const TSba_Series& series);
    bool HasDistinctResultNames(const TSba_SeriesInfo& info);
    static bool SameFilters(const TSba_FilterData& a, const TSba_FilterData& b);
    static bool SameDimensions(const TSba_Dimension& a, const TSba_Dimension& b);

    // ---- Fields
    TSba_SeriesInfosGroup SeriesInfos{true};
    bool SeriesInfosStale = true;
    TSba_Result* Result = nullptr;  // not owned
    bool NotReady = true;
    bool Modified = true;
    bool Scaling = false;
    bool CompleteValFromLast = false;
    TScaleArray Scales;
    std::string Title;
    std::string TemplateTitle;
    std::string ResultTable;
    std::string KeptResultTable;
    bool Built = false;
    bool Committed = false;
    bool AbsoluteTime = false;
    bool Percentile = false;
    std::string CustomData;
    bool Stacked = false;
    bool BreakdownTreeFlag = false;
    std::unique_ptr<TBreakdownTree> BreakdownTree;
    bool TransactionBreakdownGraph = false;
    std::string BreakdownChartType;
    bool Standardized = false;
    bool SmartCorrelation = false;
    TSba_CorrMat CorrelationMatrix;
    // The side file LoadPendingCorrelationMatrix reads; empty when none waits.
    std::string PendingCorrelationFile;
    int32_t SmartCorrBase = -1;
    std::string SmartCorrBaseTitle;
    double SmartCorrGoodValue = 0.5;
    int32_t SmartCorrTopMeasurements = 5;
    bool SmartCorrUseBaseGraph = false;
    int32_t NumOfSeriesInfosInSmartCorrBaseGraph = 1;
    int32_t SmartCorrSelectedGranularity = 5;
    bool SmartCorrReady = true;
    bool UseQueryCache = true;
    int32_t ViewState = 0;
    // Set by a window's no-data display, cleared by its rebuild.
    bool NoData = false;
    // The window shows the automatic-correlation view (not stored).
    bool CorrelationView = false;

protected:
    // The aligned form of Time (see AlignToGranularity).
    double AlignedTime(double time);
    // GetBreakdownPathId and GetBreakdownName over Filter (nil: nothing found).
    void ReadBreakdownPathId(TSba_FilterData* filter, int32_t& pathId, bool& asParent) const;
    void ReadBreakdownName(TSba_FilterData* filter, std::string& name) const;
};

// ---- The naming routines the series infos call through their hooks.
// The parts joined by ":", single-value dimensions skipped (see the .cpp), then ":" + Extra.
void FormatSeriesName(const TArrayOfVars& nameParts, const std::string& extra, const TStringList& dimensionNames,
                      const TStringList& singleValueDimensions, TSeriesNameCache& nameCache, std::string& name);
// One line "dimension=text" per part, then a line Extra.
void FormatSeriesHint(TStringList& target, const TArrayOfVars& nameParts, const std::string& extra,
                      const TStringList& singleValueDimensions, TSeriesNameCache& nameCache,
                      const TStringList& dimensionNames);

}  // namespace sba
