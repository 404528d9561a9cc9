#pragma once
// The series shown together in one chart (a series info) with axis titles, the dimensions behind
// the series names, the legend columns and their texts, the x range and the scaling of its series;
// and the group that holds a chart data's series infos in pairs (current and saved).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Persistent.h"
#include "SBTypes.h"
#include "SbaLegendColumns.h"
#include "SbaSeries.h"
#include "StringList.h"
#include "Variant.h"

namespace sba {

class TSba_Dimension;

// The naming routine's cache: the dimension objects of DimensionNames, parallel to it (borrowed).
using TSeriesNameCache = std::vector<TSba_Dimension*>;

// The two naming routines the chart data installs at start-up. While a slot is empty it is never
// called.
using TFormatSeriesNameProc = void (*)(const TArrayOfVars& nameParts, const std::string& extra,
                                       const TStringList& dimensionNames, const TStringList& singleValueDimensions,
                                       TSeriesNameCache& nameCache, std::string& name);
using TFormatSeriesHintProc = void (*)(TStringList& target, const TArrayOfVars& nameParts, const std::string& extra,
                                       const TStringList& singleValueDimensions, TSeriesNameCache& nameCache,
                                       const TStringList& dimensionNames);
extern TFormatSeriesNameProc FormatSeriesNameHook;
extern TFormatSeriesHintProc FormatSeriesHintHook;

// Series-name layouts of an info.
constexpr int32_t kTimeLayout = -1;
constexpr int32_t kCategoryLayout = -2;
constexpr int32_t kCrossTableLayout = 1;

inline constexpr char kStandardizedText[] = "Standardized";

// A value as the legend shows it: three decimals, the half added before the cut toward zero; a
// value that could not be computed is not available ("N/A").
std::string LegendNumberText(double v);
inline constexpr char kSiebelRequestNameText[] = "Siebel Request Name";
inline constexpr char kDirectlyRelatedText[] = "Directly Related";
inline constexpr char kInverselyRelatedText[] = "Inversely Related";
inline constexpr char kNotRelatedText[] = "Not Related";
// GetLegendTextByType of the colour type without a colour column.
inline constexpr char kDefaultColorText[] = "32768";

class TSba_SeriesInfo : public TPersistent {
public:
    TSba_SeriesInfo();
    ~TSba_SeriesInfo() override;

    // Every field; the series as copies of the source's; NameCache emptied.
    void CopyFrom(const TSba_SeriesInfo& source);
    // Source must be a TSba_SeriesInfo (EInvalidCast otherwise): CopyFrom.
    void Assign(const TPersistent& source) override;

    // ---- Series
    // A copy of every series of Other, added with AddSeries.
    void AddSeriesFrom(const TSba_SeriesInfo& other);
    // Appends Series (the info owns it) with a fresh scale record: Scale 1, not standardized, and
    // the average and deviation of its values.
    void AddSeries(TSba_Series* series);
    // A new series of display kind Kind (the caller owns it).
    std::unique_ptr<TSba_Series> CreateSeriesOfKind(TDisplayType kind) const;
    int32_t SeriesCount() const { return Series.Count(); }
    // Nil when the info has no series; "No series" for an index outside them.
    TSba_Series* GetSeries(int32_t i) const;
    // Position of Series in the info, -1 when it is none of its.
    int32_t IndexOfSeries(const TSba_Series* series) const;
    // Frees and removes the first series named Name.
    void DeleteSeriesByName(const std::string& name);
    void ClearSeries();
    // Pie series count their shown points, other series 1 when active.
    int32_t VisibleItemCount() const;
    bool IsGantt() const;
    void AddAllSeriesTo(TSba_SeriesList& list) const;
    // Keeps the series whose name part of Dimension is Value; without that dimension none is kept.
    void KeepSeriesWithDimensionValue(const std::string& dimension, const std::string& value);
    void SetSeriesColor(int32_t i, TColor color);
    void SetSeriesVertAxis(int32_t i, uint8_t axis);

    // ---- Axis titles (0 x, 1 y, 2 third axis); other axes are ignored, and read as empty.
    std::string GetAxisTitle(int32_t axis) const;
    void SetAxisTitle(int32_t axis, const std::string& title);

    // ---- Dimensions of the series names; every change empties NameCache.
    void AddDimensionName(const std::string& name);
    void DeleteDimensionName(int32_t i);
    // "Index out of bounds" outside the names.
    const std::string& GetDimensionName(int32_t i) const;
    int32_t DimensionCount() const { return DimensionNames.Count(); }
    int32_t IndexOfDimension(const std::string& name) const { return DimensionNames.IndexOf(name); }
    const TStringList& GetDimensionNames() const { return DimensionNames; }

    // ---- Names: I = -1 the whole series, else point I.
    void GetSeriesName(const TSba_Series& series, int32_t i, std::string& name) const;
    std::string GetSeriesName(const TSba_Series& series, int32_t i) const;
    // Fills Target with the hint of the series or point through the hint routine.
    void GetSeriesNameEx(TStringList& target, const TSba_Series& series, const std::string& extra, int32_t i) const;
    // Standard-monitor names: the machine part (first letter upper case) and the name without
    // its last NamePartCount - 1 parts.
    std::string GetMachineName(const TSba_Series& series) const;
    std::string GetMeasurementBaseName(const TSba_Series& series) const;

    // ---- Descriptions
    int32_t GetDescriptionCount() const;
    bool HasDescriptions() const;
    void ClearDescriptions();

    // ---- Scaling and standardization of series I (a shown value is raw × Scale).
    // A scale that is 0 or not finite is refused: the series keeps its scale and values.
    void SetSeriesScale(int32_t i, double scale);
    void StandardizeSeries(int32_t i);
    void UnstandardizeSeries(int32_t i);
    // The factor (a power of ten) that brings the maximum into 10 .. 100.
    double AutoScaleSeries(int32_t i);
    void AutoScaleAll();
    void StandardizeAll();
    void UnstandardizeAll();

    // The values of this info divided by the counts of the count series with the same base
    // measurement name, point by point at equal x. EZeroDivide for a count of 0.
    std::unique_ptr<TSba_SeriesInfo> DivideByCounts(const TSba_SeriesInfo& counts, const TStringList* columnNames,
                                                    const std::string& kindName, uint8_t kindFlag) const;

    // ---- Legend columns and texts
    void SetLegendColumnsLength(int32_t n);
    void ClearLegendColumns();
    void GetLegendColumnName(int32_t i, std::string& name) const;
    uint8_t GetLegendColumnType(int32_t i) const;
    int32_t GetLegendColumnWidth(int32_t i) const;
    int32_t IndexOfLegendColumnType(uint8_t type) const;
    void GetLegendText(int32_t row, int32_t column, std::string& text) const;
    void GetLegendTextByType(int32_t row, uint8_t type, std::string& text) const;
    void CalcLegendValues();
    void CalcSeriesLegend(int32_t i);

    // ---- Statistics of the raw values (y / Scale) of series I.
    double GetSeriesMin(int32_t i) const;
    double GetSeriesMax(int32_t i) const;
    double GetSeriesAverage(int32_t i) const;
    double GetSeriesMedian(int32_t i) const;
    double GetSeriesStdDev(int32_t i) const;
    void GetCorrelationText(int32_t i, std::string& text) const;
    void GetCorrelationDirection(int32_t i, std::string& text) const;
    // Adds position k (0 Real Min, 1 Real Max, 2 Real Avg, 3 Real Std, 4 Real Count, 5 Real Sum)
    // as soon as one series gives that statistic.
    void GetAvailableRealStats(TValueTypeSet& set) const;

    TSba_SeriesList Series{true};
    std::string AxisTitles[3];
    TDisplayOptions DisplayOptions;
    TStringList SeriesDimensions;
    TStringList PointDimensions;
    TStringList SingleValueDimensions;
    bool AbsoluteTime = false;
    bool HasTimeAxis = false;
    mutable TSeriesNameCache NameCache;
    int32_t Layout = kTimeLayout;
    int32_t TreePathIdIndex = -1;
    int32_t DescriptionIndex = -1;
    bool TimeBasedX = false;
    float MinX = 0;
    float MaxX = 0;
    TLegendColumnsArray LegendColumns;
    TTwoDimStringArray LegendTexts;
    int32_t LegendColumnCount = 0;
    int32_t LegendRowCount = 0;
    int32_t NamePartCount = 0;
    std::string GraphName;
    // The monitor type's text and whether it was set; a text alone does not count as set.
    std::string MonitorType;
    bool MonitorTypeSet = false;
    void SetMonitorType(const std::string& text) {
        MonitorType = text;
        MonitorTypeSet = true;
    }
    bool StdMonitor = false;
    TDoubleArray CorrelationValues;

private:
    bool IsBarInfo() const { return DisplayOptions.DisplayType == sbBar; }
    // The raw values of series I.
    TDoubleArray RawValues(int32_t i) const;
    std::string LegendCell(const TSba_Series& series, int32_t i, uint8_t type) const;
    // The name parts and extra text GetSeriesName hands to the naming routine.
    void PickNameParts(const TSba_Series& series, int32_t i, TArrayOfVars& parts, std::string& extra) const;
    std::string BaseMeasurementName(const TSba_SeriesInfo& counts, const TSba_Series& series, const std::string& kindName,
                                    uint8_t kindFlag) const;
    void SetUIScaleState(int32_t i, uint8_t state);

    TStringList DimensionNames;
};

using TSba_SeriesInfoArray = std::vector<TSba_SeriesInfo*>;

// The series infos of a chart data in pairs of equal length: the current info of each graph and
// the saved one it was derived from. When the group owns its infos it frees each once; moving an
// info between the slots never frees it.
class TSba_SeriesInfosGroup {
public:
    explicit TSba_SeriesInfosGroup(bool ownsObjects);
    ~TSba_SeriesInfosGroup();
    TSba_SeriesInfosGroup(const TSba_SeriesInfosGroup&) = delete;
    TSba_SeriesInfosGroup& operator=(const TSba_SeriesInfosGroup&) = delete;

    void Clear();
    int32_t Count() const { return static_cast<int32_t>(primary_.size()); }
    // New entries are nil; entries cut off are freed when the group owns them.
    void SetCount(int32_t n);
    // The current info of pair I; nil outside the pairs.
    TSba_SeriesInfo* GetItem(int32_t i) const;
    // Replaces the current info of pair I ("List index out of bounds" outside the pairs).
    void SetItem(int32_t i, TSba_SeriesInfo* info);
    void GetPair(int32_t i, TSba_SeriesInfo*& primary, TSba_SeriesInfo*& secondary) const;
    void SetPair(int32_t i, TSba_SeriesInfo* primary, TSba_SeriesInfo* secondary);
    bool OwnsObjects() const { return owns_; }
    void SetOwnsObjects(bool flag) { owns_ = flag; }
    // A deep copy of every info of Source. The copies are this group's own, so it owns its
    // infos afterwards whatever Source's flag says.
    void Assign(const TSba_SeriesInfosGroup& source);
    // The current infos, in order.
    const TSba_SeriesInfoArray& GetArray() const { return primary_; }

private:
    void CheckIndex(int32_t i) const;
    // Frees Info when the group owns it and holds it nowhere else.
    void Release(TSba_SeriesInfo* info);
    bool Holds(const TSba_SeriesInfo* info) const;

    TSba_SeriesInfoArray primary_;  // also the array of the current infos
    TSba_SeriesInfoArray secondary_;
    bool owns_;
};

}  // namespace sba
