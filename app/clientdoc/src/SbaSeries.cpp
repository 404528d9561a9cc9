/*
 * Keeps one measurement's points, the lists that run beside them and the link to a
 * display-settings entry. Setters for the active flag, colour and scale write through to a linked
 * entry, while linking an entry takes its flag and colour over. Points are added first, then the
 * methods for the last point store its aggregates or fold them into running statistics. Per-point
 * lists may be shorter than the points, so their getters return defaults for missing entries.
 * Assign copies a linked series but shares sub-series by pointer.
 */
#include "SbaSeries.h"

#include <algorithm>

#include "SysUtils.h"

namespace sba {

// ---- TSba_SeriesList

TSba_SeriesList::TSba_SeriesList(bool ownsObjects) : owns_(ownsObjects) {}

TSba_SeriesList::~TSba_SeriesList() { Clear(); }

// An owning list takes over the pointer. The same series must not be added to it twice, or Clear
// would delete it twice.
int32_t TSba_SeriesList::Add(TSba_Series* series) {
    items_.push_back(series);
    return Count() - 1;
}

void TSba_SeriesList::Clear() {
    std::vector<TSba_Series*> items;
    // The list is emptied before anything is deleted, so code run by a series' destructor never
    // finds freed pointers in it.
    items.swap(items_);
    if (owns_)
        for (TSba_Series* s : items) delete s;
}

void TSba_SeriesList::Delete(int32_t i) {
    SBA_ASSERT(i >= 0 && i < Count());
    TSba_Series* s = items_[static_cast<size_t>(i)];
    // Removed before it is deleted, for the same reason as in Clear.
    items_.erase(items_.begin() + i);
    if (owns_) delete s;
}

void TSba_SeriesList::TakeItemsOf(const TSba_SeriesList& other) {
    // Two owning lists with the same pointers would free each series twice; a list that does not
    // own can also drop its old entries without deleting them.
    SBA_ASSERT(!owns_);
    if (&other == this) return;
    items_ = other.items_;
}

// ---- TSba_Series

TSba_Series::TSba_Series() {
    SetActive(true);
    SetUIInfo(nullptr);
}

// Unlinking frees an owned linked series, whose destructor does the same in turn, so a whole chain
// of owned links goes.
TSba_Series::~TSba_Series() { SetLinkedSeries(nullptr); }

std::unique_ptr<TSba_Values> TSba_Series::Create() const { return std::make_unique<TSba_Series>(); }

// Calls itself for the linked series and so copies the whole chain; the links must not form a
// ring.
void TSba_Series::Assign(const TPersistent& source) {
    const auto* src = dynamic_cast<const TSba_Series*>(&source);
    if (!src) throw EInvalidCast("Invalid class typecast");
    if (src == this) return;
    // The copy of the linked series is made first, so that a failure leaves this series as it was.
    std::unique_ptr<TSba_Series> linkedCopy;
    if (src->linked_) {
        // Create is virtual, so the linked series itself decides which class its copy has.
        std::unique_ptr<TSba_Values> made = src->linked_->Create();
        auto* series = dynamic_cast<TSba_Series*>(made.get());
        if (!series) throw EInvalidCast("Invalid class typecast");
        // Ownership moves only after the cast succeeded; until then the first pointer frees the
        // object if an exception leaves here.
        made.release();
        linkedCopy.reset(series);
        linkedCopy->Assign(*src->linked_);
    }

    Name = src->Name;
    AssignValues(*src);
    // Unlinked before the colour, scale and active setters below, which would otherwise write the
    // source's settings into the entry this series was linked to.
    SetUIInfo(nullptr);
    PointUIInfos.clear();
    NameParts = src->NameParts;
    ValueColumnName = src->ValueColumnName;
    Id = src->Id;
    DescriptionId = src->DescriptionId;
    PointIds = src->PointIds;
    PointDescriptionIds = src->PointDescriptionIds;
    DisplayKind = src->DisplayKind;
    DateTimeX = src->DateTimeX;
    Stairs = src->Stairs;
    SetColor(src->color_);
    SetScaleInfo(src->scaleInfo_);
    SetActive(src->active_);
    VertAxis = src->VertAxis;
    PenWidth = src->PenWidth;
    AreaLinesVisible = src->AreaLinesVisible;
    AggMode = src->AggMode;
    GranularityValue = src->GranularityValue;
    Describe = src->Describe;
    HasRealStats = src->HasRealStats;
    DropAggregates = src->DropAggregates;
    // Has to run while OwnsLinkedSeries still holds this series' old value, since that flag
    // decides whether the previous linked series is freed.
    SetLinkedSeries(linkedCopy.release());
    // A copy made here is this series' own, whatever the source's flag says.
    OwnsLinkedSeries = linked_ ? true : src->OwnsLinkedSeries;
}

// Replaces the points but not the identity: name, ids, point ids, display settings and
// HasRealStats stay as they are and are copied by Assign alone.
void TSba_Series::AssignValues(const TSba_Values& source) {
    const auto* src = dynamic_cast<const TSba_Series*>(&source);
    if (!src) throw EInvalidCast("Invalid class typecast");
    if (src == this) return;
    TSba_ValuesData::AssignValues(source);
    // Only pointers are taken, so the source's sub-series must live as long as this list uses
    // them.
    SubSeries.TakeItemsOf(src->SubSeries);
    PointNameParts = src->PointNameParts;
    PointTexts.Assign(src->PointTexts);
    Labels.Assign(src->Labels);
    Colors = src->Colors;
    Describes = src->Describes;
    ValueActives = src->ValueActives;
    HasValueFlags = src->HasValueFlags;
    RealMin = src->RealMin;
    RealMinText = src->RealMinText;
    RealMax = src->RealMax;
    RealMaxText = src->RealMaxText;
    RealAvg = src->RealAvg;
    RealCount = src->RealCount;
    RealAvgText = src->RealAvgText;
    RealStd = src->RealStd;
    RealStdText = src->RealStdText;
    RealSum = src->RealSum;
    RealSumSq = src->RealSumSq;
    HasRealSumSq = src->HasRealSumSq;
}

void TSba_Series::AddLabeledPoint(const std::string& label, TColor color, double y, int32_t id,
                                  int32_t descriptionId) {
    // Taken before the point is added, so it is both the new point's index and its x: the third
    // point gets x = 2.
    const int32_t i = Count();
    AddValue(i, y);
    // Labels run parallel to the points: a series that got points without labels gets empty ones.
    while (Labels.Count() < i) Labels.Add("");
    // Inserted at the point's index, so labels already at or after it move up by one.
    Labels.Insert(i, label);
    // Read after AddValue, which may have raised the capacity. Colors grows to the capacity, so it
    // can be longer than the number of points; Count gives the valid range.
    if (static_cast<int32_t>(Colors.size()) < Capacity()) Colors.resize(static_cast<size_t>(Capacity()), 0);
    Colors[static_cast<size_t>(i)] = color;
    if (!PointIds) PointIds.emplace();
    // Appended without padding, so an id's index equals its point's index when every point comes
    // through this method.
    PointIds->push_back(id);
    if (!PointDescriptionIds) PointDescriptionIds.emplace();
    PointDescriptionIds->push_back(descriptionId);
}

void TSba_Series::AddLabel(const std::string& label, int32_t id, int32_t descriptionId) {
    AddLabeledPoint(label, clNone, 0, id, descriptionId);
}

int32_t TSba_Series::LastIndex() const {
    SBA_ASSERT(Count() > 0);
    return Count() - 1;
}

// Without a minimum array the value is folded into RealMin, which starts at 1e50 so that the first
// ordinary value replaces it: 7 and then 9 leave 7.
void TSba_Series::SetLastMin(double v) {
    if (HasYMin())
        YMinValues()[LastIndex()] = v;
    else
        RealMin = std::min(RealMin, v);
}

// The counterpart of SetLastMin; RealMax starts at -1e50, so 7 and then 9 leave 9.
void TSba_Series::SetLastMax(double v) {
    if (HasYMax())
        YMaxValues()[LastIndex()] = v;
    else
        RealMax = std::max(RealMax, v);
}

void TSba_Series::AddLastCount(double c) {
    const int32_t last = LastIndex();
    if (HasYCont()) {
        YContValues()[last] = c;
        return;
    }
    // The point's y must already be stored, because the running sum is built from it.
    const double y = YValues()[last];
    RealCount += c;
    // In sum mode y is already the total for the point; otherwise it is weighted by the count.
    // With y = 5 and c = 3 the sum grows by 5 or by 15, and RealCount by 3 in both cases.
    RealSum += AggMode == aggSum ? y : y * c;
}

void TSba_Series::AddLastSumSq(double v) {
    if (HasYSqr()) {
        YSqrValues()[LastIndex()] = v;
        return;
    }
    RealSumSq += v;
    // Tells a collected total of 0 from one that was never supplied.
    HasRealSumSq = true;
}

void TSba_Series::DropAggregateKinds() {
    RemoveKind(YMIN_VALUES);
    RemoveKind(YMAX_VALUES);
    RemoveKind(YSQR_VALUES);
    RemoveKind(YCONT_VALUES);
}

void TSba_Series::SetActive(bool flag) {
    active_ = flag;
    if (uiInfo_) uiInfo_->Active = flag;
}

void TSba_Series::SetColor(TColor color) {
    color_ = color;
    if (uiInfo_) uiInfo_->Color = color;
}

// Here the entry wins: its flag and colour replace those of the series. Its scale is not taken,
// and unlinking with null keeps the current values.
void TSba_Series::SetUIInfo(TUIInfo* entry) {
    uiInfo_ = entry;
    if (entry) {
        active_ = entry->Active;
        color_ = entry->Color;
    }
}

void TSba_Series::SetScaleInfo(const TScaleInfo& info) {
    scaleInfo_ = info;
    if (uiInfo_) uiInfo_->Scale = info.Scale;
}

void TSba_Series::SetLinkedSeries(TSba_Series* series) {
    // The comparison keeps a repeated call with the same series from freeing the object that is
    // about to be linked again.
    if (linked_ && linked_ != series && OwnsLinkedSeries) delete linked_;
    linked_ = series;
}

int32_t TSba_Series::GetPointId(int32_t i) const {
    // A negative index means the series itself, here and in the other id, active-flag and
    // display-entry methods.
    if (i < 0) return Id;
    if (PointIds && i < static_cast<int32_t>(PointIds->size())) return (*PointIds)[static_cast<size_t>(i)];
    return kNoMeasurementId;
}

int32_t TSba_Series::GetPointDescriptionId(int32_t i) const {
    if (i < 0) return DescriptionId;
    if (PointDescriptionIds && i < static_cast<int32_t>(PointDescriptionIds->size()))
        return (*PointDescriptionIds)[static_cast<size_t>(i)];
    return kNoDescriptionId;
}

TArrayOfVars TSba_Series::GetNameParts(int32_t i) const {
    if (i < 0 || i >= static_cast<int32_t>(PointNameParts.size())) return {};
    return PointNameParts[static_cast<size_t>(i)];
}

void TSba_Series::SetPointNameParts(int32_t i, const TArrayOfVars& parts) {
    if (i < 0) return;
    // Setting index 4 in a list of two creates empty entries 2 and 3 as well.
    if (static_cast<int32_t>(PointNameParts.size()) <= i) PointNameParts.resize(static_cast<size_t>(i) + 1);
    PointNameParts[static_cast<size_t>(i)] = parts;
}

std::string TSba_Series::GetPointText(int32_t i) const {
    if (i < 0 || i >= PointTexts.Count()) return {};
    return PointTexts[i];
}

// Pads with empty texts up to the index: with one text present, index 3 adds three entries and
// then replaces the last.
void TSba_Series::SetPointText(int32_t i, const std::string& text) {
    if (i < 0) return;
    while (PointTexts.Count() <= i) PointTexts.Add("");
    PointTexts.SetString(i, text);
}

// Without value flags the series' own flag answers. Otherwise a stored flag comes first, then the
// sub-series at that index, and a point with neither counts as active.
bool TSba_Series::IsValueActive(int32_t i) const {
    if (!HasValueFlags || i < 0) return active_;
    if (i < static_cast<int32_t>(ValueActives.size())) return ValueActives[static_cast<size_t>(i)];
    if (i < SubSeries.Count()) {
        const TSba_Series* sub = SubSeries.GetItem(i);
        return sub ? sub->Active() : true;
    }
    return true;
}

// Looks for the flag's place in the same order as IsValueActive, so a change lands where the next
// read finds it.
void TSba_Series::SetValueActive(int32_t i, bool flag) {
    if (!HasValueFlags || i < 0) {
        SetActive(flag);
        return;
    }
    if (i < static_cast<int32_t>(ValueActives.size())) {
        ValueActives[static_cast<size_t>(i)] = flag;
        return;
    }
    if (i < SubSeries.Count() && SubSeries.GetItem(i)) {
        SubSeries.GetItem(i)->SetActive(flag);
        return;
    }
    // The flags grow only to the capacity, so an index beyond it would have no slot.
    if (i >= Capacity()) throw Exception("TSba_Series.SetValActives failed");
    ValueActives.resize(static_cast<size_t>(Capacity()), false);
    ValueActives[static_cast<size_t>(i)] = flag;
}

TUIInfo* TSba_Series::GetUIInfo(int32_t i) const {
    if (i < 0) return uiInfo_;
    if (i < static_cast<int32_t>(PointUIInfos.size())) return PointUIInfos[static_cast<size_t>(i)];
    return nullptr;
}

// A negative index changes only the pointer; unlike SetUIInfo it leaves the active flag and colour
// alone. An index at or beyond the capacity is ignored.
void TSba_Series::SetUIInfoAt(int32_t i, TUIInfo* entry) {
    if (i < 0) {
        uiInfo_ = entry;
        return;
    }
    if (i >= Capacity()) return;
    if (static_cast<int32_t>(PointUIInfos.size()) < Capacity())
        PointUIInfos.resize(static_cast<size_t>(Capacity()), nullptr);
    PointUIInfos[static_cast<size_t>(i)] = entry;
}

std::string JoinName(const std::string& prefix, const std::string& name) {
    if (name.empty()) return prefix;
    const size_t p = name.find(':');
    if (p == std::string::npos) return name + "." + prefix;
    // The rest is taken from the colon on, so the colon stays and only the first one counts:
    // "a:b:c" with prefix "p" gives "a.p:b:c".
    return name.substr(0, p) + "." + prefix + name.substr(p);
}

}  // namespace sba
