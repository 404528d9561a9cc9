// The legend part of a series info: its columns, the texts of its cells and the statistics shown
// in them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Rounding.h"
#include "SbaSeriesInfo.h"
#include "SortStats.h"
#include "SysUtils.h"

namespace sba {

// Rounds to three decimals by adding a half before cutting: 1.2346 becomes 1234.6, then 1235.1, is
// cut to 1235 and shown as 1.235. NaN and infinity get the not-available text, so callers may pass
// on any result of a division.
std::string LegendNumberText(double v) {
    if (!std::isfinite(v)) return kNotAvailableText;
    const double cut = std::trunc(v * 1000 + 0.5) / 1000;
    // A huge finite value can overflow to infinity when multiplied by 1000; it is then shown
    // unrounded.
    return FloatToStr(std::isfinite(cut) ? cut : v);
}

namespace {

// The first test relies on the constants from lcRealMin to lcRealStd lying next to each other;
// count and sum are tested singly, so they may lie elsewhere.
bool IsRealStatType(uint8_t type) {
    return (type >= lcRealMin && type <= lcRealStd) || type == lcRealCount || type == lcRealSum;
}

// The real statistics return a number and a text together. An empty text means that the number
// counts; any other text is shown in its place.
std::string RealStatCell(double value, const std::string& text) { return text.empty() ? LegendNumberText(value) : text; }

}  // namespace

// A negative length is taken as 0, and a failed allocation is swallowed, leaving the columns as
// they were. New slots hold no column until one is put there, and LegendColumnCount is not
// touched, so readers must check both the size and the slot.
void TSba_SeriesInfo::SetLegendColumnsLength(int32_t n) {
    try {
        LegendColumns.resize(static_cast<size_t>(std::max(0, n)));
    } catch (const std::exception&) {
    }
}

// LegendTexts is left alone here. With a column count of 0, CalcSeriesLegend returns before it
// writes any row.
void TSba_SeriesInfo::ClearLegendColumns() {
    LegendColumnCount = 0;
    LegendRowCount = 0;
    LegendColumns.clear();
}

// The name is cleared first, so a bad index or an empty slot gives an empty name and not the
// caller's old one.
void TSba_SeriesInfo::GetLegendColumnName(int32_t i, std::string& name) const {
    name.clear();
    if (i >= 0 && i < static_cast<int32_t>(LegendColumns.size()) && LegendColumns[static_cast<size_t>(i)])
        name = LegendColumns[static_cast<size_t>(i)]->Name;
}

uint8_t TSba_SeriesInfo::GetLegendColumnType(int32_t i) const {
    if (i >= 0 && i < static_cast<int32_t>(LegendColumns.size()) && LegendColumns[static_cast<size_t>(i)])
        return LegendColumns[static_cast<size_t>(i)]->ColumnType;
    return lcNoType;
}

int32_t TSba_SeriesInfo::GetLegendColumnWidth(int32_t i) const {
    if (i >= 0 && i < static_cast<int32_t>(LegendColumns.size()) && LegendColumns[static_cast<size_t>(i)])
        return LegendColumns[static_cast<size_t>(i)]->Width;
    return 0;
}

// Returns the first column of the type, or -1. The search stops at the smaller of the count and
// the array size, since the two are set separately and a larger count would read past the end.
int32_t TSba_SeriesInfo::IndexOfLegendColumnType(uint8_t type) const {
    const int32_t n = std::min<int32_t>(LegendColumnCount, static_cast<int32_t>(LegendColumns.size()));
    for (int32_t i = 0; i < n; ++i)
        if (LegendColumns[static_cast<size_t>(i)] && LegendColumns[static_cast<size_t>(i)]->ColumnType == type) return i;
    return -1;
}

// Rows can differ in length, so the column is checked against its own row. Out of range gives an
// empty text.
void TSba_SeriesInfo::GetLegendText(int32_t row, int32_t column, std::string& text) const {
    text.clear();
    if (row < 0 || column < 0 || row >= static_cast<int32_t>(LegendTexts.size())) return;
    const auto& cells = LegendTexts[static_cast<size_t>(row)];
    if (column < static_cast<int32_t>(cells.size())) text = cells[static_cast<size_t>(column)];
}

// Where the legend has no such column, a colour still gets the default colour text, so that the
// caller has one to work with.
void TSba_SeriesInfo::GetLegendTextByType(int32_t row, uint8_t type, std::string& text) const {
    const int32_t column = IndexOfLegendColumnType(type);
    if (column < 0) {
        text = type == lcColor ? kDefaultColorText : "";
        return;
    }
    GetLegendText(row, column, text);
}

// The row count must go back to 0 first, because CalcSeriesLegend only ever adds to it. The old
// texts stay allocated and are overwritten row by row.
void TSba_SeriesInfo::CalcLegendValues() {
    LegendRowCount = 0;
    for (int32_t i = 0; i < SeriesCount(); ++i) CalcSeriesLegend(i);
}

// Writes one row per series, or for a pie one row per point of the first series. Series that are
// null or out of range add no row.
void TSba_SeriesInfo::CalcSeriesLegend(int32_t i) {
    if (LegendColumnCount <= 0 || i < 0 || i >= SeriesCount()) return;
    TSba_Series* series = Series.GetItem(i);
    if (!series) return;
    const auto columns = static_cast<size_t>(LegendColumnCount);
    if (DisplayOptions.DisplayType == sbPie) {
        // A pie's rows all come from series 0, so calls for the other series must not add any.
        if (i != 0) return;
        for (int32_t j = 0; j < series->Count(); ++j) {
            // The old count is the index of the new row: after the reset in CalcLegendValues,
            // point 0 gets row 0 and the count becomes 1.
            const auto r = static_cast<size_t>(LegendRowCount++);
            if (LegendTexts.size() <= r) LegendTexts.resize(r + 1);
            auto& row = LegendTexts[r];
            // Dropping the old cells matters because a column type without a branch below leaves
            // its cell as it is, which must then be empty.
            row.assign(columns, std::string());
            // A point beyond the labels has an empty label, and no real statistics.
            const bool labelled = j < series->Labels.Count();
            const std::string label = labelled ? series->Labels[j] : std::string();
            for (size_t c = 0; c < columns; ++c) {
                const uint8_t type = GetLegendColumnType(static_cast<int32_t>(c));
                std::string& cell = row[c];
                if (type == lcColor) {
                    // Colors may be shorter than the points; a point past its end gets colour 0.
                    const TColor color = j < static_cast<int32_t>(series->Colors.size()) ? series->Colors[static_cast<size_t>(j)] : 0;
                    cell = IntToStr(color);
                } else if (type == lcScale) {
                    cell = "1";
                } else if (type == lcMeasurement) {
                    // The point's index is passed here, where LegendCell passes -1 for the series
                    // as a whole.
                    cell = GetSeriesName(*series, j);
                } else if (type >= lcMin && type <= lcMed) {
                    // A slice is a single value, so its minimum, maximum, average and median are
                    // all that value, and its deviation below is 0. The range test relies on the
                    // order of the constants from lcMin to lcMed.
                    cell = LegendNumberText(series->YValues()[j]);
                } else if (type == lcStd) {
                    cell = "0";
                } else if (IsRealStatType(type)) {
                    // GetPointRealStat finds the point by its label, so without one there is
                    // nothing to look up.
                    if (!labelled) {
                        cell = kNotAvailableText;
                        continue;
                    }
                    std::string text;
                    const double v = series->GetPointRealStat(label, type, text);
                    cell = RealStatCell(v, text);
                } else if (type == lcCorrVal || type == lcCorrDir) {
                    cell = kNotAvailableText;
                } else if (type == lcGraphName) {
                    cell = GraphName;
                }
            }
        }
        return;
    }
    ++LegendRowCount;
    // Outside a pie the row is stored under the index of the series, not under the running count.
    if (LegendTexts.size() <= static_cast<size_t>(i)) LegendTexts.resize(static_cast<size_t>(i) + 1);
    auto& row = LegendTexts[static_cast<size_t>(i)];
    row.assign(columns, std::string());
    for (size_t c = 0; c < columns; ++c) {
        // A failure is caught per cell, so one statistic that throws costs its own cell and the
        // rest of the row is still filled.
        try {
            row[c] = LegendCell(*series, i, GetLegendColumnType(static_cast<int32_t>(c)));
        } catch (const std::exception&) {
            row[c] = kNotAvailableText;
        }
    }
}

// Gives the text of one cell for a whole series. Colour, scale, name and graph name need no
// points; the statistics, correlation and monitor columns show the not-available text when the
// series is empty.
std::string TSba_SeriesInfo::LegendCell(const TSba_Series& constSeries, int32_t i, uint8_t type) const {
    auto& series = const_cast<TSba_Series&>(constSeries);  // real statistics may freeze themselves
    const bool hasValues = series.Count() > 0;
    const bool standardized = series.ScaleInfo().Standardized;
    switch (type) {
    case lcColor:
        return IntToStr(series.Color());
    case lcScale:
        return standardized ? kStandardizedText : FloatToStr(series.ScaleInfo().Scale);
    case lcMeasurement:
        return GetSeriesName(series, -1);
    case lcMin:
    case lcMax:
    case lcAvg:
    case lcMed:
    case lcStd: {
        // This test comes before the one for standardized series, so an empty standardized series
        // shows the not-available text. It also keeps empty series away from GetSeriesMin and
        // GetSeriesMax, whose start values would otherwise be shown.
        if (series.DisplayKind == sbGantt || !hasValues) return kNotAvailableText;
        if (standardized) return kStandardizedText;
        double v = 0;
        switch (type) {
        case lcMin: v = GetSeriesMin(i); break;
        case lcMax: v = GetSeriesMax(i); break;
        case lcAvg: v = GetSeriesAverage(i); break;
        case lcMed: v = GetSeriesMedian(i); break;
        default: v = GetSeriesStdDev(i); break;
        }
        return LegendNumberText(v);
    }
    case lcRealMin:
    case lcRealMax:
    case lcRealAvg:
    case lcRealStd:
    case lcRealCount:
    case lcRealSum: {
        if (!hasValues) return kNotAvailableText;
        std::string text;
        const double v = series.GetRealStat(type, text);
        return RealStatCell(v, text);
    }
    case lcCorrVal:
    case lcCorrDir: {
        if (!hasValues) return kNotAvailableText;
        std::string text;
        if (type == lcCorrVal)
            GetCorrelationText(i, text);
        else
            GetCorrelationDirection(i, text);
        return text;
    }
    case lcMachineName:
        // Machine name and monitor type are shown only where StdMonitor is set.
        if (!hasValues || !StdMonitor) return kNotAvailableText;
        return GetMachineName(series);
    case lcMonitorType:
        if (!hasValues || !StdMonitor) return kNotAvailableText;
        return MonitorType;
    case lcGraphName:
        return GraphName;
    default:
        return kNotAvailableText;
    }
}

// ---- Statistics

TDoubleArray TSba_SeriesInfo::RawValues(int32_t i) const {
    // Undoes the display scale: a stored value of 50 at scale 10 gives 5. A missing series or one
    // without values gives an empty array, which the callers test for.
    const TSba_Series* s = GetSeries(i);
    if (!s || !s->YValues()) return {};
    const double scale = s->ScaleInfo().Scale;
    TDoubleArray values(static_cast<size_t>(s->Count()));
    for (int32_t k = 0; k < s->Count(); ++k) values[static_cast<size_t>(k)] = s->YValues()[k] / scale;
    return values;
}

double TSba_SeriesInfo::GetSeriesMin(int32_t i) const {
    const TSba_Series* s = GetSeries(i);
    if (!s) return 0;
    if (IsBarInfo()) {
        // The start value is also the result when there are no values. A NaN is passed over,
        // because std::min keeps its first argument when the comparison fails.
        double m = 1e11;
        for (double v : RawValues(i)) m = std::min(m, v);
        return m;
    }
    return s->MinY() / s->ScaleInfo().Scale;
}

double TSba_SeriesInfo::GetSeriesMax(int32_t i) const {
    const TSba_Series* s = GetSeries(i);
    if (!s) return 0;
    if (IsBarInfo()) {
        double m = -1e11;
        for (double v : RawValues(i)) m = std::max(m, v);
        return m;
    }
    return s->MaxY() / s->ScaleInfo().Scale;
}

namespace {

// The time each point of a series drawn as stairs holds its value: until the next point in time,
// the last one none. Empty where the series is not drawn as stairs or spans no time.
TDoubleArray StairDurations(const TSba_Series* s, const TDoubleArray& values) {
    // With times 0, 10 and 40 the points hold for 10, 30 and 0. An empty result tells the callers
    // to use the statistics of the points instead.
    if (!s || !s->Stairs || !s->XValues() || values.size() < 2) return {};
    std::vector<size_t> order(values.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    const double* x = s->XValues();
    // The points need not be in time order, so their indices are sorted and the arrays stay as
    // they are. The sort is stable: of two points at the same time the earlier one holds for 0 and
    // the later one until the next time.
    std::stable_sort(order.begin(), order.end(), [x](size_t a, size_t b) { return x[a] < x[b]; });
    TDoubleArray held(values.size(), 0.0);
    // Written under the original index, so that each duration lines up with its entry in the
    // values.
    for (size_t k = 0; k + 1 < order.size(); ++k) held[order[k]] = x[order[k + 1]] - x[order[k]];
    const double span = x[order.back()] - x[order.front()];
    // Written as a negation so that a NaN span is refused as well; a span of 0 would make the
    // weighted mean divide by 0.
    if (!(span > 0) || !std::isfinite(span)) return {};
    return held;
}

double Total(const TDoubleArray& values) {
    double sum = 0;
    for (double v : values) sum += v;
    return sum;
}

// The mean of the values, each counted for its weight; NaN where it is no number.
double WeightedMean(const TDoubleArray& values, const TDoubleArray& weights) {
    double sum = 0;
    for (size_t k = 0; k < values.size(); ++k) sum += values[k] * weights[k];
    return sum / Total(weights);
}

}  // namespace

// Drawn as stairs, a point's value holds until the next point: average, median and standard
// deviation are those over the time spanned. Otherwise those of the points.
double TSba_SeriesInfo::GetSeriesAverage(int32_t i) const {
    const TDoubleArray values = RawValues(i);
    if (values.empty()) return 0;
    const TDoubleArray held = StairDurations(GetSeries(i), values);
    if (!held.empty()) {
        const double mean = WeightedMean(values, held);
        // A NaN or an overflow in the weighted sum falls through to the plain average of the
        // points.
        if (std::isfinite(mean)) return mean;
    }
    return Total(values) / static_cast<double>(values.size());
}

double TSba_SeriesInfo::GetSeriesMedian(int32_t i) const {
    const TDoubleArray values = RawValues(i);
    TDoubleArray held = StairDurations(GetSeries(i), values);
    if (held.empty()) return MedianOfDoubles(values);
    // The value held, with those below it, for more than half of the time (the upper one at a tie, as
    // the points' median takes).
    TDoubleArray sorted = values;
    // The durations are moved along with the values, so held[k] still belongs to sorted[k]. The
    // last index is inclusive.
    MergeSortDoublesPaired(sorted, 0, static_cast<int32_t>(sorted.size()) - 1, held);
    const double half = Total(held) / 2;
    double below = 0;
    for (size_t k = 0; k < sorted.size(); ++k) {
        // Values 2, 4 and 9 held for 10, 30 and 0 have a half of 20: the sum is 10 after the 2 and
        // 40 after the 4, so the median is 4.
        below += held[k];
        if (below > half) return sorted[k];
    }
    // Reached when no running sum passes the half, as when a NaN among the times spoils the sums.
    // There are at least two values here, since StairDurations gives nothing for fewer.
    return sorted.back();
}

// The root of the weighted mean of the squared distances. For 2, 4 and 9 held for 10, 30 and 0 the
// mean is 3.5 and the squares 2.25, 0.25 and 30.25, so 30 / 40 = 0.75 and the deviation is about
// 0.866. A result that is not finite falls back to the points.
double TSba_SeriesInfo::GetSeriesStdDev(int32_t i) const {
    const TDoubleArray values = RawValues(i);
    const TDoubleArray held = StairDurations(GetSeries(i), values);
    if (!held.empty()) {
        const double mean = WeightedMean(values, held);
        TDoubleArray squares(values.size());
        for (size_t k = 0; k < values.size(); ++k) squares[k] = (values[k] - mean) * (values[k] - mean);
        const double deviation = std::sqrt(WeightedMean(squares, held));
        if (std::isfinite(deviation)) return deviation;
    }
    return StdDevOfDoubles(values);
}

namespace {

// The rounded percent of a correlation; false when the info has none for series I.
bool CorrelationPercent(const TSba_SeriesInfo& info, int32_t i, bool barInfo, int64_t& r) {
    // CorrelationValues can be shorter than the list of series, so both bounds are checked.
    if (barInfo || i < 0 || i >= info.SeriesCount() || i >= static_cast<int32_t>(info.CorrelationValues.size()))
        return false;
    const double v = info.CorrelationValues[static_cast<size_t>(i)] * 100;
    if (!std::isfinite(v)) return false;
    // Halves go to the even neighbour: 0.456 gives 46, and 0.125 gives 12.5 and so 12.
    r = RoundHalfEven(v);
    return true;
}

}  // namespace

void TSba_SeriesInfo::GetCorrelationText(int32_t i, std::string& text) const {
    int64_t r = 0;
    if (!CorrelationPercent(*this, i, IsBarInfo(), r)) {
        text = kNotAvailableText;
        return;
    }
    // Only the size is shown here, the sign being left to GetCorrelationDirection. The cap holds
    // back values just past one: -1.02 gives -102, then 102, and is shown as 100.
    text = FloatToStr(static_cast<double>(std::min<int64_t>(std::llabs(r), 100)));
}

void TSba_SeriesInfo::GetCorrelationDirection(int32_t i, std::string& text) const {
    int64_t r = 0;
    if (!CorrelationPercent(*this, i, IsBarInfo(), r)) {
        text = kNotAvailableText;
        return;
    }
    // The rounded percent decides, so the direction agrees with the number shown: 0.004 rounds to
    // 0 and counts as not related.
    text = r > 0 ? kDirectlyRelatedText : r < 0 ? kInverselyRelatedText : kNotRelatedText;
}

// Adds each statistic that at least one series can give, which is seen from an empty text. Entries
// already in the set are kept and not asked for again. The calls to GetRealStat may freeze a
// series.
void TSba_SeriesInfo::GetAvailableRealStats(TValueTypeSet& set) const {
    // The order must follow TValueType, because the index into this table is cast to that type.
    static constexpr uint8_t kTypes[ValueTypeCount] = {lcRealMin, lcRealMax, lcRealAvg, lcRealStd, lcRealCount, lcRealSum};
    for (int k = 0; k < ValueTypeCount; ++k) {
        const auto position = static_cast<TValueType>(k);
        for (int32_t i = 0; i < SeriesCount() && !set.Contains(position); ++i) {
            TSba_Series* s = Series.GetItem(i);
            if (!s) continue;
            std::string text;
            s->GetRealStat(kTypes[k], text);
            if (text.empty()) set.Include(position);
        }
    }
}

}  // namespace sba
