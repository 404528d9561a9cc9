/*
 * Adds up the values of named points over successive time intervals. The map owns one accumulator
 * per configuration entry; callers find it by name, feed it through AddValue and read the running
 * interval with GetPointData. Values should arrive in time order, since the interval moves forward
 * until Reset.
 */
#include "SbaPointGranularity.h"

#include <algorithm>

namespace sba {

TSba_PointGranularity::TSba_PointGranularity(std::string name, int32_t granularity)
    : Granularity(std::max<int32_t>(granularity, 1)), Name(std::move(name)) {}

void TSba_PointGranularity::AddValue(const std::string& name, double time, double value) {
    if (name != Name) return;
    if (First) {
        First = false;
        IntervalStart = time;
        LastStart = time;
        IntervalEnd = time + Granularity;
    }
    // The end belongs to the interval: with start 100 and granularity 10, a value at 110 still
    // counts.
    if (time <= IntervalEnd) {
        CurSum += value;
        Closed = false;
        return;
    }
    LastSum = CurSum;
    // The next value inside the new interval clears this again, so the finished sum has to be read
    // right after the call that closed it.
    Closed = true;
    CurSum = value;
    LastStart = IntervalStart;
    IntervalStart = IntervalStart + Granularity * ((time - IntervalStart) / Granularity);
    IntervalEnd = IntervalStart + Granularity;
}

void TSba_PointGranularity::Reset() {
    LastSum = 0.0;
    CurSum = 0.0;
    IntervalStart = 0.0;
    IntervalEnd = 0.0;
    First = true;
    Closed = false;
}

TSba_PointGranularityMap::TSba_PointGranularityMap(const std::vector<GranularityConfigRec>& configs) {
    for (auto it = configs.rbegin(); it != configs.rend(); ++it)
        points_.push_back(std::make_unique<TSba_PointGranularity>(it->Name, it->Granularity));
}

TSba_PointGranularity* TSba_PointGranularityMap::FindByName(const std::string& name) const {
    // For a repeated name the later configuration entry wins, because points are stored in
    // reverse.
    for (const auto& p : points_)
        if (p->Name == name) return p.get();
    return nullptr;
}

void TSba_PointGranularityMap::ResetAll() {
    for (const auto& p : points_) p->Reset();
}

bool TSba_PointGranularityMap::GetPointData(int32_t index, double& sum, std::string& name, double& start,
                                            bool& positive) const {
    // On failure sum, name and start keep the caller's values.
    if (index < 0 || index >= Count()) {
        positive = false;
        return false;
    }
    const TSba_PointGranularity& p = *points_[static_cast<size_t>(index)];
    sum = p.CurSum;
    positive = p.CurSum > 0;
    start = p.IntervalStart;
    name = p.Name;
    return true;
}

}  // namespace sba
