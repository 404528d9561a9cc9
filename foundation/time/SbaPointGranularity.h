#pragma once
// Sums of a web data point per fixed time interval while a virtual user's events are read.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SBTypes.h"

namespace sba {

class TSba_PointGranularity {
public:
    TSba_PointGranularity(std::string name, int32_t granularity);
    virtual ~TSba_PointGranularity() = default;

    // Adds a value of the point named Name at Time; a value after the current interval's end
    // closes it (Closed, LastSum and LastStart tell the finished interval) and starts a new one.
    void AddValue(const std::string& name, double time, double value);
    void Reset();

    double LastSum = 0.0;
    bool First = true;
    int32_t Granularity = 1;  // seconds, at least 1
    bool Closed = false;
    double CurSum = 0.0;
    double IntervalStart = 0.0;
    double LastStart = 0.0;
    double IntervalEnd = 0.0;
    std::string Name;
};

class TSba_PointGranularityMap {
public:
    // One point per entry, held in reverse order of the array.
    explicit TSba_PointGranularityMap(const std::vector<GranularityConfigRec>& configs);
    virtual ~TSba_PointGranularityMap() = default;

    // Exact, case-sensitive name; nullptr when none.
    TSba_PointGranularity* FindByName(const std::string& name) const;
    void ResetAll();
    // The current interval of point Index; false (Positive false) for an index out of range.
    bool GetPointData(int32_t index, double& sum, std::string& name, double& start, bool& positive) const;
    int32_t Count() const { return static_cast<int32_t>(points_.size()); }
    TSba_PointGranularity* Point(int32_t index) const { return points_.at(static_cast<size_t>(index)).get(); }

private:
    std::vector<std::unique_ptr<TSba_PointGranularity>> points_;
};

}  // namespace sba
