#pragma once
// One measurement of a graph (a line, a set of bars, a pie) with its points, labels, name parts,
// ids, scale record, display settings and real (unscaled) statistics, and lists of series.
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Forms.h"
#include "SBTypes.h"
#include "SbaUIInfo.h"
#include "SbaValues.h"
#include "StringList.h"
#include "Variant.h"

namespace sba {

class TChartSeries;
class TSba_Series;
class TSba_SeriesInfo;

// A list of series; whether it frees them is chosen when it is made. Entries may be nil.
class TSba_SeriesList {
public:
    explicit TSba_SeriesList(bool ownsObjects);
    ~TSba_SeriesList();
    TSba_SeriesList(const TSba_SeriesList&) = delete;
    TSba_SeriesList& operator=(const TSba_SeriesList&) = delete;

    int32_t Add(TSba_Series* series);
    TSba_Series* GetItem(int32_t i) const { return items_.at(static_cast<size_t>(i)); }
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    bool OwnsObjects() const { return owns_; }
    // Empties the list, freeing the series when the list owns them.
    void Clear();
    // Removes entry I, freeing it when the list owns its series; EAssertionFailed outside the list.
    void Delete(int32_t i);
    // Takes the same series objects as Other (a list that does not own them).
    void TakeItemsOf(const TSba_SeriesList& other);

private:
    std::vector<TSba_Series*> items_;
    bool owns_;
};

struct TSba_MeasureDescribe {
    int32_t Id = -1;      // description id, -1 none
    uint8_t Loaded = 0;   // the text was loaded
    std::string Text;
};
using TSba_MeasureDescribes = std::vector<TSba_MeasureDescribe>;

// The scale record of a series; the field names are those of the graph definition keys.
// A shown y value is the raw value × Scale while the series is not standardized.
struct TScaleInfo {
    double Scale = 1;
    bool Standardized = false;
    double ScaleBeforeStandardized = 1;
    double AvgForScale1 = 0;
    double StdForScale1 = 1;
};
using TScaleArray = std::vector<TScaleInfo>;
// A scale factor a series can take: values divided by 0 or by a factor that is not finite could
// never be recovered.
inline bool IsUsableScale(double scale) { return scale != 0 && std::isfinite(scale); }

using TSba_ColorArray = std::vector<TColor>;
using TPUIInfoArray = std::vector<TUIInfo*>;  // entries of a display-settings list, not owned

// Aggregation of the point values.
enum : uint8_t {
    aggNone = 0,
    aggAverage = 1,
    aggSum = 2,
    aggSumPerGranularity = 3,
    aggCountPerGranularity = 4,
    aggOther = 5
};

constexpr int32_t kNoMeasurementId = -2;
constexpr int32_t kNoDescriptionId = -1;
constexpr double kRealMinStart = 1e50;
constexpr double kRealMaxStart = -1e50;
inline constexpr char kNotAvailableText[] = "N/A";  // a statistic that is missing

class TSba_Series : public TSba_ValuesData {
public:
    TSba_Series();
    ~TSba_Series() override;

    std::unique_ptr<TSba_Values> Create() const override;
    // Source must be a TSba_Series (EInvalidCast otherwise). Ids and point-id lists are copied into
    // new lists, a linked series into a new copy that this series owns; UIInfo becomes nil and
    // PointUIInfos empty.
    void Assign(const TPersistent& source) override;
    // The values, the per-point lists and the real statistics; SubSeries takes the source's series.
    void AssignValues(const TSba_Values& source) override;

    // A point at x = its position with a label, a colour and ids.
    void AddLabeledPoint(const std::string& label, TColor color, double y, int32_t id, int32_t descriptionId);
    void AddLabel(const std::string& label, int32_t id, int32_t descriptionId);

    // The aggregate values of the last point, or the running real statistics when the series keeps
    // no array of that kind.
    void SetLastMin(double v);
    void SetLastMax(double v);
    void AddLastCount(double c);
    void AddLastSumSq(double v);
    void DropAggregateKinds();

    void SortByX() { SortBy(X_VALUES); }
    bool IsSortedByX() const { return SortedBy() == X_VALUES; }
    double MinY() const { return GetExtreme(Y_VALUES, 0); }
    double MaxY() const { return GetExtreme(Y_VALUES, 1); }
    double MinX() const { return GetExtreme(X_VALUES, 0); }
    int32_t IndexOfX(double x) const { return IndexOfValue(X_VALUES, x); }
    int32_t IndexOfY(double y) const { return IndexOfValue(Y_VALUES, y); }

    bool Active() const { return active_; }
    TColor Color() const { return color_; }
    const TScaleInfo& ScaleInfo() const { return scaleInfo_; }
    TUIInfo* UIInfo() const { return uiInfo_; }
    TSba_Series* LinkedSeries() const { return linked_; }
    // Set the field and, when an entry is linked, the entry's field too.
    void SetActive(bool flag);
    void SetColor(TColor color);
    // Links the entry and takes its Active flag and colour.
    void SetUIInfo(TUIInfo* entry);
    // Copies the record and, when an entry is linked, its Scale.
    void SetScaleInfo(const TScaleInfo& info);
    // Frees the previous linked series when owned, then links.
    void SetLinkedSeries(TSba_Series* series);

    int32_t GetPointId(int32_t i) const;
    int32_t GetPointDescriptionId(int32_t i) const;
    TArrayOfVars GetNameParts(int32_t i) const;
    void SetPointNameParts(int32_t i, const TArrayOfVars& parts);
    std::string GetPointText(int32_t i) const;
    void SetPointText(int32_t i, const std::string& text);
    bool IsValueActive(int32_t i) const;
    void SetValueActive(int32_t i, bool flag);
    TUIInfo* GetUIInfo(int32_t i) const;
    void SetUIInfoAt(int32_t i, TUIInfo* entry);

    // ---- Real statistics of the unaggregated values, by legend column type (9 Real Min, 10 Real Max,
    // 11 Real Avg, 12 Real Std, 17 Real Count, 18 Real Sum). Text comes back empty when the value
    // is valid, else it is the cell text ("N/A" or the text kept when the statistics were frozen).
    // A linked series answers for this one.
    double GetRealStat(uint8_t type, std::string& text);
    // The same for the point (or the sub-series) labelled Label.
    double GetPointRealStat(const std::string& label, uint8_t type, std::string& text);
    // With Flag, keeps the real statistics in the Real... fields and, with DropAggregates, removes
    // the aggregate arrays; later answers come from the fields. HasRealStats := Flag.
    void FreezeRealStats(bool flag);

    // ---- The charting series of this series (see SbaChartSeries.h).
    // Title, axis, stairs and pen, area lines, date-time x, colour and Active, then the points.
    void ApplyToChartSeries(const TSba_SeriesInfo& info, TChartSeries& chartSeries) const;
    // Replaces the charting series' points by this series' points.
    void FillChartSeries(const TSba_SeriesInfo& info, TChartSeries& chartSeries) const;

    TArrayOfVars NameParts;
    std::string ValueColumnName;
    int32_t Id = kNoMeasurementId;
    int32_t DescriptionId = kNoDescriptionId;
    std::optional<TIntegerArray> PointIds;             // made on first use
    std::optional<TIntegerArray> PointDescriptionIds;  // made on first use
    TSba_SeriesList SubSeries{false};                  // series standing for single points
    std::vector<TArrayOfVars> PointNameParts;
    TStringList PointTexts;
    TStringList Labels;
    TSba_ColorArray Colors;
    TBoolArray ValueActives;
    bool HasValueFlags = false;
    TPUIInfoArray PointUIInfos;

    double RealMin = kRealMinStart;
    std::string RealMinText = kNotAvailableText;
    double RealMax = kRealMaxStart;
    std::string RealMaxText = kNotAvailableText;
    double RealAvg = 0;
    double RealCount = 0;
    std::string RealAvgText = kNotAvailableText;
    double RealStd = 0;
    std::string RealStdText = kNotAvailableText;
    bool HasRealStats = false;
    double RealSum = 0;
    double RealSumSq = 0;
    bool HasRealSumSq = false;
    bool OwnsLinkedSeries = true;

    TDisplayType DisplayKind = sbNone;
    bool DateTimeX = false;
    bool Stairs = false;
    uint8_t VertAxis = 0;  // 0 left, 1 right, 2 both
    int32_t PenWidth = 1;
    bool AreaLinesVisible = true;
    uint8_t AggMode = aggAverage;
    double GranularityValue = -1;
    bool DropAggregates = false;
    TSba_MeasureDescribe Describe;
    TSba_MeasureDescribes Describes;

private:
    double ComputeRealStat(uint8_t type, std::string& text, double& count, bool fromRealCount) const;
    double ComputePointRealStat(int32_t p, uint8_t type, std::string& text) const;
    // The last point's index; a series without points has none (EAssertionFailed).
    int32_t LastIndex() const;

    TColor color_ = 0;
    TScaleInfo scaleInfo_;
    bool active_ = true;
    TUIInfo* uiInfo_ = nullptr;
    TSba_Series* linked_ = nullptr;
};

// Name with Prefix put before the part from its first ":" on ("a:b", "[c]" gives "a.[c]:b"), or
// after it when it has none; an empty Name gives Prefix.
std::string JoinName(const std::string& prefix, const std::string& name);

}  // namespace sba
