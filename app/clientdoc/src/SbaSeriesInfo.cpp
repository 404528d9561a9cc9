/*
 * Manages the series drawn together in one chart: it copies, adds, filters and names them,
 * rescales their values and divides one set by another. Scaling rewrites the y values in place,
 * and the scale record of a series tells how to get back to the raw values, so values and record
 * have to change together. Names are taken as stored or built by installed routines, with a cache
 * that is emptied when the dimension names change. Division pairs value and count series through a
 * key made of ":"-separated name parts in the order of the count info's dimensions.
 */
#include "SbaSeriesInfo.h"

#include <cctype>
#include <cmath>

#include "HashTables.h"
#include "MsrsTree.h"
#include "SortStats.h"
#include "SysUtils.h"

namespace sba {

// Shared by all infos. While it is null, GetSeriesName falls back to the stored label or name.
TFormatSeriesNameProc FormatSeriesNameHook = nullptr;
// While it is null, GetSeriesNameEx leaves its target list as it was.
TFormatSeriesHintProc FormatSeriesHintHook = nullptr;

namespace {

// The ":"-separated parts of a name; the text after the last ":" is always a part.
TStringArray SplitNameParts(const std::string& name) {
    // Empty parts are kept so that a part's position equals its dimension's index: "a::b" gives
    // "a", "" and "b", and an empty name gives one empty part.
    TStringArray parts;
    size_t start = 0;
    for (;;) {
        const size_t p = name.find(':', start);
        if (p == std::string::npos) {
            parts.push_back(name.substr(start));
            return parts;
        }
        parts.push_back(name.substr(start, p - start));
        start = p + 1;
    }
}

// An empty array gives 0, which avoids a division by zero and keeps NaN out of the scale record.
double Average(const TDoubleArray& values) {
    if (values.empty()) return 0;
    double sum = 0;
    for (double v : values) sum += v;
    return sum / static_cast<double>(values.size());
}

// Returns a copy, so figures computed from it stay valid while the series' own values are
// rewritten. A series without y values gives an empty array.
TDoubleArray YValuesOf(const TSba_Series& series) {
    const double* y = series.YValues();
    if (!y) return {};
    return TDoubleArray(y, y + series.Count());
}

}  // namespace

TSba_SeriesInfo::TSba_SeriesInfo() : DisplayOptions(DefaultDisplayOptions) {}

TSba_SeriesInfo::~TSba_SeriesInfo() = default;

void TSba_SeriesInfo::Assign(const TPersistent& source) {
    // The pointer form of the cast gives null for a wrong type, so the error is raised before
    // anything in this info has changed.
    const auto* src = dynamic_cast<const TSba_SeriesInfo*>(&source);
    if (!src) throw EInvalidCast("Invalid class typecast");
    CopyFrom(*src);
}

void TSba_SeriesInfo::CopyFrom(const TSba_SeriesInfo& source) {
    // Copying onto itself would free the present series and put new objects in their place,
    // leaving pointers held elsewhere dangling.
    if (&source == this) return;
    // The series are copied first, so that a failing copy leaves this info as it was.
    std::vector<std::unique_ptr<TSba_Series>> copies;
    for (int32_t i = 0; i < source.SeriesCount(); ++i) {
        const TSba_Series* s = source.Series.GetItem(i);
        // Empty slots are dropped, so a series can have a lower index in the copy than in the
        // source.
        if (!s) continue;
        std::unique_ptr<TSba_Series> copy = CreateSeriesOfKind(s->DisplayKind);
        copy->Assign(*s);
        copies.push_back(std::move(copy));
    }
    ClearSeries();
    // Added straight to the list and not through AddSeries, which would overwrite the scale record
    // of each copy with a fresh one.
    for (auto& copy : copies) Series.Add(copy.release());

    for (int a = 0; a < 3; ++a) AxisTitles[a] = source.AxisTitles[a];
    DisplayOptions = source.DisplayOptions;
    SeriesDimensions.Assign(source.SeriesDimensions);
    PointDimensions.Assign(source.PointDimensions);
    SingleValueDimensions.Assign(source.SingleValueDimensions);
    AbsoluteTime = source.AbsoluteTime;
    HasTimeAxis = source.HasTimeAxis;
    DimensionNames.Assign(source.DimensionNames);
    // The cached objects run parallel to DimensionNames, which has just been replaced, so they no
    // longer match.
    NameCache.clear();
    Layout = source.Layout;
    TreePathIdIndex = source.TreePathIdIndex;
    DescriptionIndex = source.DescriptionIndex;
    TimeBasedX = source.TimeBasedX;
    MinX = source.MinX;
    MaxX = source.MaxX;
    NamePartCount = source.NamePartCount;
    GraphName = source.GraphName;
    MonitorType = source.MonitorType;
    MonitorTypeSet = source.MonitorTypeSet;
    StdMonitor = source.StdMonitor;

    // Both counts are needed below, where they give the size of the text matrix.
    LegendColumnCount = source.LegendColumnCount;
    LegendRowCount = source.LegendRowCount;
    LegendColumns.resize(source.LegendColumns.size());
    for (size_t c = 0; c < source.LegendColumns.size(); ++c) {
        if (!source.LegendColumns[c]) {
            LegendColumns[c].reset();
            continue;
        }
        // Each info holds column objects of its own. One already present at this position is
        // reused and overwritten, and an empty source column empties it.
        if (!LegendColumns[c]) LegendColumns[c] = std::make_unique<TLegendColumn>();
        LegendColumns[c]->CopyFrom(*source.LegendColumns[c]);
    }
    // The texts as a LegendRowCount × LegendColumnCount matrix; missing source cells are empty.
    LegendTexts.assign(static_cast<size_t>(std::max(0, LegendRowCount)), {});
    for (int32_t r = 0; r < LegendRowCount; ++r) {
        auto& row = LegendTexts[static_cast<size_t>(r)];
        row.assign(static_cast<size_t>(std::max(0, LegendColumnCount)), std::string());
        for (int32_t c = 0; c < LegendColumnCount; ++c) source.GetLegendText(r, c, row[static_cast<size_t>(c)]);
    }
    CorrelationValues = source.CorrelationValues;
}

// ---- Series

void TSba_SeriesInfo::AddSeriesFrom(const TSba_SeriesInfo& other) {
    for (int32_t i = 0; i < other.SeriesCount(); ++i) {
        const TSba_Series* s = other.Series.GetItem(i);
        if (!s) continue;
        std::unique_ptr<TSba_Series> copy = CreateSeriesOfKind(s->DisplayKind);
        copy->Assign(*s);
        AddSeries(copy.release());
    }
}

// Call this once the points are in the series, because the average and deviation are taken from
// its values at this moment. The values present count as raw from here on, since any earlier scale
// record is replaced by one with Scale 1.
void TSba_SeriesInfo::AddSeries(TSba_Series* series) {
    SBA_ASSERT(series);
    Series.Add(series);
    const TDoubleArray values = YValuesOf(*series);
    TScaleInfo r;
    r.Scale = 1;
    r.Standardized = false;
    r.ScaleBeforeStandardized = 1;
    r.AvgForScale1 = Average(values);
    r.StdForScale1 = StdDevOfDoubles(values);
    series->SetScaleInfo(r);
}

std::unique_ptr<TSba_Series> TSba_SeriesInfo::CreateSeriesOfKind(TDisplayType kind) const {
    auto series = std::make_unique<TSba_Series>();
    series->DisplayKind = kind;
    return series;
}

TSba_Series* TSba_SeriesInfo::GetSeries(int32_t i) const {
    if (SeriesCount() == 0) return nullptr;
    if (i < 0 || i >= SeriesCount()) throw Exception("No series");
    return Series.GetItem(i);
}

int32_t TSba_SeriesInfo::IndexOfSeries(const TSba_Series* series) const {
    // Compares addresses, not names, so a copy of a series is not found.
    for (int32_t i = 0; i < SeriesCount(); ++i)
        if (Series.GetItem(i) == series) return i;
    return -1;
}

void TSba_SeriesInfo::DeleteSeriesByName(const std::string& name) {
    for (int32_t i = 0; i < SeriesCount(); ++i) {
        const TSba_Series* s = Series.GetItem(i);
        if (s && s->Name == name) {
            Series.Delete(i);
            // Stops at once: the item has been freed and the later ones have moved down. A second
            // series with the same name stays.
            return;
        }
    }
}

void TSba_SeriesInfo::ClearSeries() { Series.Clear(); }

int32_t TSba_SeriesInfo::VisibleItemCount() const {
    int32_t n = 0;
    for (int32_t i = 0; i < SeriesCount(); ++i) {
        const TSba_Series* s = Series.GetItem(i);
        if (!s) continue;
        if (s->DisplayKind == sbPie) {
            // A pie shows one item per label, and without value flags all its points count. A pie
            // of 5 labels with 2 switched off plus 2 active line series gives 3 + 2 = 5.
            for (int32_t j = 0; j < s->Labels.Count(); ++j)
                if (!s->HasValueFlags || s->IsValueActive(j)) ++n;
        } else if (s->Active()) {
            ++n;
        }
    }
    return n;
}

bool TSba_SeriesInfo::IsGantt() const {
    // The first series alone decides for the whole info.
    return SeriesCount() > 0 && Series.GetItem(0) && Series.GetItem(0)->DisplayKind == sbGantt;
}

void TSba_SeriesInfo::AddAllSeriesTo(TSba_SeriesList& list) const {
    // Hands over the info's own pointers, empty slots included. The receiving list must not free
    // them, as this info still owns the series.
    for (int32_t i = 0; i < SeriesCount(); ++i) list.Add(Series.GetItem(i));
}

void TSba_SeriesInfo::KeepSeriesWithDimensionValue(const std::string& dimension, const std::string& value) {
    const int32_t p = IndexOfDimension(dimension);
    // Runs backwards because a deletion moves the later items down, which would make a forward
    // loop skip one.
    for (int32_t i = SeriesCount() - 1; i >= 0; --i) {
        const TSba_Series* s = Series.GetItem(i);
        bool keep = false;
        if (s && p >= 0) {
            const TStringArray parts = SplitNameParts(s->Name);
            // A name with too few parts counts as having an empty part here, so it is kept only
            // when the wanted value is empty. With the dimension at position 1, "cpu:web1" is kept
            // for the value "web1".
            const std::string part = p < static_cast<int32_t>(parts.size()) ? parts[static_cast<size_t>(p)] : std::string();
            keep = part == value;
        }
        if (!keep) Series.Delete(i);
    }
}

void TSba_SeriesInfo::SetSeriesColor(int32_t i, TColor color) {
    // A bad index or an empty slot is ignored here, whereas GetSeries throws for an index outside
    // a filled info.
    if (i < 0 || i >= SeriesCount() || !Series.GetItem(i)) return;
    Series.GetItem(i)->SetColor(color);
}

void TSba_SeriesInfo::SetSeriesVertAxis(int32_t i, uint8_t axis) {
    if (i < 0 || i >= SeriesCount() || !Series.GetItem(i)) return;
    Series.GetItem(i)->VertAxis = axis;
}

// ---- Axis titles and dimensions

std::string TSba_SeriesInfo::GetAxisTitle(int32_t axis) const {
    if (axis < 0 || axis > 2) return {};
    return AxisTitles[axis];
}

void TSba_SeriesInfo::SetAxisTitle(int32_t axis, const std::string& title) {
    if (axis < 0 || axis > 2) return;
    AxisTitles[axis] = title;
}

void TSba_SeriesInfo::AddDimensionName(const std::string& name) {
    DimensionNames.Add(name);
    NameCache.clear();
}

void TSba_SeriesInfo::DeleteDimensionName(int32_t i) {
    if (i < 0 || i >= DimensionNames.Count()) throw Exception("Index out of bounds");
    DimensionNames.Delete(i);
    NameCache.clear();
}

const std::string& TSba_SeriesInfo::GetDimensionName(int32_t i) const {
    if (i < 0 || i >= DimensionNames.Count()) throw Exception("Index out of bounds");
    return DimensionNames[i];
}

// ---- Names

void TSba_SeriesInfo::PickNameParts(const TSba_Series& series, int32_t i, TArrayOfVars& parts,
                                    std::string& extra) const {
    // An index that is not a label position, -1 among them, selects the parts of the whole series
    // instead of failing.
    if (i >= 0 && i < series.Labels.Count()) {
        parts = series.GetNameParts(i);
        extra = series.GetPointText(i);
    } else {
        parts = series.NameParts;
        extra = series.ValueColumnName;
    }
}

void TSba_SeriesInfo::GetSeriesName(const TSba_Series& series, int32_t i, std::string& name) const {
    const bool inLabels = i >= 0 && i < series.Labels.Count();
    // The naming routine is used only if the option is on, name parts exist and the routine is
    // installed. Otherwise the stored label or series name is given.
    if (DisplayOptions.BDMsrShow) {
        TArrayOfVars parts;
        std::string extra;
        PickNameParts(series, i, parts, extra);
        if (!parts.empty() && FormatSeriesNameHook) {
            name.clear();
            // NameCache is mutable so that the routine can change it even though this method is
            // const.
            FormatSeriesNameHook(parts, extra, DimensionNames, SingleValueDimensions, NameCache, name);
            return;
        }
    }
    name = inLabels ? series.Labels[i] : series.Name;
}

std::string TSba_SeriesInfo::GetSeriesName(const TSba_Series& series, int32_t i) const {
    std::string name;
    GetSeriesName(series, i, name);
    return name;
}

void TSba_SeriesInfo::GetSeriesNameEx(TStringList& target, const TSba_Series& series, const std::string& extra,
                                      int32_t i) const {
    TArrayOfVars parts;
    // Only filled because PickNameParts returns it; the hint uses the caller's extra text instead.
    // Unlike GetSeriesName, this method does not look at BDMsrShow.
    std::string pointExtra;
    PickNameParts(series, i, parts, pointExtra);
    if (parts.empty() || !FormatSeriesHintHook) return;
    FormatSeriesHintHook(target, parts, extra, SingleValueDimensions, NameCache, DimensionNames);
}

// Cuts NamePartCount - 1 parts off the end and returns the last one cut. With a NamePartCount of
// 3, "cpu:load:web1:x" loses "x", then "web1", and gives "Web1". A name that runs out of parts
// early gives an empty result, as does a NamePartCount below 2.
std::string TSba_SeriesInfo::GetMachineName(const TSba_Series& series) const {
    std::string name = series.Name;
    std::string last;
    for (int32_t k = 0; k < NamePartCount - 1; ++k) {
        const size_t p = name.rfind(':');
        if (p == std::string::npos) {
            last = name;
            name.clear();
        } else {
            last = name.substr(p + 1);
            name.erase(p);
        }
    }
    if (!last.empty() && last[0] >= 'a' && last[0] <= 'z')
        last[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(last[0])));
    return last;
}

// Returns what GetMachineName leaves over: with a NamePartCount of 3, "cpu:load:web1:x" gives
// "cpu:load". The result is empty when the name has fewer than NamePartCount - 1 separators.
std::string TSba_SeriesInfo::GetMeasurementBaseName(const TSba_Series& series) const {
    std::string name = series.Name;
    for (int32_t k = 0; k < NamePartCount - 1; ++k) {
        const size_t p = name.rfind(':');
        if (p == std::string::npos) {
            name.clear();
            break;
        }
        name.erase(p);
    }
    return name;
}

// ---- Descriptions

int32_t TSba_SeriesInfo::GetDescriptionCount() const {
    // Counts only descriptions that have an id but are not loaded yet, so the result falls to 0
    // once all are loaded.
    int32_t n = 0;
    for (int32_t i = 0; i < SeriesCount(); ++i) {
        const TSba_Series* s = Series.GetItem(i);
        if (!s) continue;
        if (s->Describe.Id >= 0 && !s->Describe.Loaded) ++n;
        for (const TSba_MeasureDescribe& d : s->Describes)
            if (d.Id >= 0 && !d.Loaded) ++n;
    }
    return n;
}

bool TSba_SeriesInfo::HasDescriptions() const {
    for (int32_t i = 0; i < SeriesCount(); ++i) {
        const TSba_Series* s = Series.GetItem(i);
        if (!s) continue;
        // Wider than GetDescriptionCount: loaded descriptions count too, and so do the ids of the
        // series and of its points.
        if (s->Describe.Id >= 0 || s->DescriptionId >= 0) return true;
        for (const TSba_MeasureDescribe& d : s->Describes)
            if (d.Id >= 0) return true;
        if (s->PointDescriptionIds)
            for (int32_t id : *s->PointDescriptionIds)
                if (id >= 0) return true;
    }
    return DimensionNames.IndexOf(kSiebelRequestNameText) >= 0;
}

void TSba_SeriesInfo::ClearDescriptions() {
    for (int32_t i = 0; i < SeriesCount(); ++i) {
        TSba_Series* s = Series.GetItem(i);
        if (!s) continue;
        s->Describe.Text.clear();
        // The ids stay, so GetDescriptionCount reports these descriptions as still to be loaded.
        s->Describe.Loaded = 0;
        for (TSba_MeasureDescribe& d : s->Describes) {
            d.Text.clear();
            d.Loaded = 0;
        }
    }
}

// ---- Scaling

void TSba_SeriesInfo::SetUIScaleState(int32_t i, uint8_t state) {
    // Callers must have checked the index and the slot. The states set here are 0 after
    // unstandardizing, 1 after setting a scale, 2 after auto scaling and 3 after standardizing.
    if (TUIInfo* ui = Series.GetItem(i)->UIInfo()) ui->ScaleState = state;
}

void TSba_SeriesInfo::SetSeriesScale(int32_t i, double scale) {
    if (i < 0 || i >= SeriesCount() || !Series.GetItem(i) || !IsUsableScale(scale)) return;
    // Standardized values are not raw × Scale, so they have to be turned back before the old scale
    // can be divided out.
    UnstandardizeSeries(i);
    TSba_Series* s = Series.GetItem(i);
    TScaleInfo r = s->ScaleInfo();
    double* y = s->YValues();
    // Dividing by the old scale gives the raw value: a shown 50 at Scale 10 is raw 5, and becomes
    // 10 at Scale 2.
    for (int32_t k = 0; y && k < s->Count(); ++k) y[k] = y[k] / r.Scale * scale;
    r.Scale = scale;
    s->SetScaleInfo(r);
    SetUIScaleState(i, 1);
}

void TSba_SeriesInfo::StandardizeSeries(int32_t i) {
    if (i < 0 || i >= SeriesCount() || !Series.GetItem(i)) return;
    TSba_Series* s = Series.GetItem(i);
    if (s->ScaleInfo().Standardized) return;
    // Has to be read before the next call sets the scale to 1; UnstandardizeSeries restores it
    // later.
    const double before = s->ScaleInfo().Scale;
    // Brings the values back to raw, so that the average and deviation below belong to Scale 1.
    SetSeriesScale(i, 1);
    TScaleInfo r = s->ScaleInfo();
    r.ScaleBeforeStandardized = before;
    const TDoubleArray values = YValuesOf(*s);
    r.AvgForScale1 = Average(values);
    r.StdForScale1 = StdDevOfDoubles(values);
    double* y = s->YValues();
    for (int32_t k = 0; y && k < s->Count(); ++k) {
        // With average 10 and deviation 2, a raw 14 becomes 2. A deviation of 0 gives 0 for the
        // point, as does a result that is not finite.
        double v = r.StdForScale1 > 0 ? (y[k] - r.AvgForScale1) / r.StdForScale1 : 0;
        if (!std::isfinite(v)) v = 0;
        y[k] = v;
    }
    r.Standardized = true;
    s->SetScaleInfo(r);
    // Comes last because SetSeriesScale above has set the state to 1.
    SetUIScaleState(i, 3);
}

void TSba_SeriesInfo::UnstandardizeSeries(int32_t i) {
    if (i < 0 || i >= SeriesCount() || !Series.GetItem(i)) return;
    TSba_Series* s = Series.GetItem(i);
    if (!s->ScaleInfo().Standardized || IsGantt()) return;
    TScaleInfo r = s->ScaleInfo();
    double* y = s->YValues();
    for (int32_t k = 0; y && k < s->Count(); ++k)
        y[k] = r.StdForScale1 > 0 ? y[k] * r.StdForScale1 + r.AvgForScale1 : r.AvgForScale1;
    // The flag must be cleared and stored before SetSeriesScale, which calls this method again;
    // the cleared flag ends that recursion.
    r.Standardized = false;
    s->SetScaleInfo(r);
    SetSeriesScale(i, r.ScaleBeforeStandardized);
    SetUIScaleState(i, 0);
}

// Multiplies the present scale by a power of ten and returns only that step, not the resulting
// Scale. It returns 1 for a bad index and when nothing changes, as with a maximum from 10 to 100,
// of 0 or below.
double TSba_SeriesInfo::AutoScaleSeries(int32_t i) {
    if (i < 0 || i >= SeriesCount() || !Series.GetItem(i)) return 1;
    UnstandardizeSeries(i);
    TSba_Series* s = Series.GetItem(i);
    const double m = s->MaxY();
    double factor = 1;
    double* y = s->YValues();
    if (std::isfinite(m) && m > 100) {
        // A maximum of 2500 is tried with 10, giving 250, then with 100, giving 25, so the factor
        // is 0.01.
        double d = 10;
        while (m / d > 100) d *= 10;
        for (int32_t k = 0; y && k < s->Count(); ++k) y[k] /= d;
        factor = 1 / d;
    } else if (m > 0 && m < 10) {
        // A maximum of 0.03 passes 0.3 and 3 and stops at 30 with f = 1000. The finite check ends
        // the loop for extremely small maxima, whose values then stay unchanged.
        double f = 10;
        while (f * m < 10 && std::isfinite(f * 10)) f *= 10;
        if (f * m >= 10) {
            for (int32_t k = 0; y && k < s->Count(); ++k) y[k] *= f;
            factor = f;
        }
    }
    TScaleInfo r = s->ScaleInfo();
    // Multiplied, not replaced, so that Scale still relates the shown values to the raw ones after
    // repeated calls.
    r.Scale *= factor;
    s->SetScaleInfo(r);
    SetUIScaleState(i, 2);
    return factor;
}

void TSba_SeriesInfo::AutoScaleAll() {
    for (int32_t i = 0; i < SeriesCount(); ++i) AutoScaleSeries(i);
}

void TSba_SeriesInfo::StandardizeAll() {
    if (IsGantt()) return;
    for (int32_t i = 0; i < SeriesCount(); ++i) StandardizeSeries(i);
}

void TSba_SeriesInfo::UnstandardizeAll() {
    for (int32_t i = 0; i < SeriesCount(); ++i) UnstandardizeSeries(i);
}

// ---- Division by counts

std::string TSba_SeriesInfo::BaseMeasurementName(const TSba_SeriesInfo& counts, const TSba_Series& series,
                                                 const std::string& kindName, uint8_t kindFlag) const {
    // Builds the key in the order of the dimensions of counts. A name "12:web1:avg" over Id, Host
    // and Kind gives "web1:12" if counts has Host and Id. Parts of dimensions that counts lacks
    // are left out, while a dimension missing in this info throws.
    TStringArray parts = SplitNameParts(series.Name);
    std::string key;
    for (int32_t d = 0; d < counts.DimensionCount(); ++d) {
        const int32_t p = IndexOfDimension(counts.DimensionNames[d]);
        if (p < 0) throw Exception("Dimension of base measurement does not exists");
        std::string part = p < static_cast<int32_t>(parts.size()) ? parts[static_cast<size_t>(p)] : std::string();
        if (p == TreePathIdIndex) {
            // The tree part is replaced by the id of the nearest item, starting with the series'
            // own and going up through its parents, that has the wanted kind or name. If none
            // matches, the series' own id is used. This lets a child measurement find the counts
            // of its parent.
            int32_t id = series.Id;
            const TMsrTreeItem* item = GlobalMsrsTree ? GlobalMsrsTree->FindById(series.Id) : nullptr;
            for (; item; item = item->Parent) {
                if (item->Kind == kindFlag || item->GetName() == kindName) {
                    id = item->Id;
                    break;
                }
            }
            part = IntToStr(id);
        }
        if (d > 0) key += ':';
        key += part;
    }
    return key;
}

std::unique_ptr<TSba_SeriesInfo> TSba_SeriesInfo::DivideByCounts(const TSba_SeriesInfo& counts,
                                                                 const TStringList* columnNames,
                                                                 const std::string& kindName, uint8_t kindFlag) const {
    TStrHashTable keys(256);
    for (int32_t i = 0; i < counts.SeriesCount(); ++i) {
        const TSba_Series* c = counts.Series.GetItem(i);
        if (!c) continue;
        const std::string key = counts.BaseMeasurementName(counts, *c, kindName, kindFlag);
        keys.Add(key, i);
        // Also registers each count series under its key joined with each column name, so a value
        // series whose key carries such a name finds it too.
        if (columnNames)
            for (int32_t n = 0; n < columnNames->Count(); ++n) keys.Add(JoinName((*columnNames)[n], key), i);
    }

    auto result = std::make_unique<TSba_SeriesInfo>();
    for (int32_t i = 0; i < SeriesCount(); ++i) {
        const TSba_Series* v = Series.GetItem(i);
        if (!v) continue;
        const int32_t ci = keys.Find(BaseMeasurementName(counts, *v, kindName, kindFlag));
        // A series without a matching count series is left out of the result.
        if (ci < 0) continue;
        const TSba_Series& c = *counts.Series.GetItem(ci);
        std::unique_ptr<TSba_Series> n = CreateSeriesOfKind(v->DisplayKind);
        n->Name = v->Name;
        n->NameParts = v->NameParts;
        n->ValueColumnName = v->ValueColumnName;
        n->Id = v->Id;
        n->DescriptionId = v->DescriptionId;
        n->DateTimeX = v->DateTimeX;
        n->Describe = v->Describe;
        const double* vx = v->XValues();
        const double* vy = v->YValues();
        // Averages are turned back into sums with the point's own counts before the division: an
        // average of 4 over 3 values is 12, and divided by a count of 2 gives 6.
        const double* vc = v->AggMode == aggAverage ? v->YContValues() : nullptr;
        const double* cx = c.XValues();
        const double* cy = c.YValues();
        int32_t k = 0;
        // Walks both series in step and never moves k back, so both need ascending x values. With
        // values at 1, 2, 4 and counts at 1, 3, 4, only the points at 1 and 4 are produced.
        for (int32_t p = 0; vx && vy && cx && cy && p < v->Count(); ++p) {
            const double x = vx[p];
            while (k < c.Count() && cx[k] < x) ++k;
            if (k >= c.Count()) break;
            if (cx[k] != x) continue;
            const double count = cy[k];
            if (count == 0) throw EZeroDivide("Floating point division by zero");
            const double y = vc ? vy[p] * vc[p] : vy[p];
            n->AddValue(x, y / count);
            n->AddLastCount(count);
        }
        // Added only now that its points are complete, since AddSeries computes the average and
        // deviation. A series without a common x is dropped and freed.
        if (n->Count() > 0) result->AddSeries(n.release());
    }
    // Besides the series, only the x range is carried over; dimension names, axis titles and
    // display options of the result keep their initial state.
    result->MinX = MinX;
    result->MaxX = MaxX;
    return result;
}

}  // namespace sba
