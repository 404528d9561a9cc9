#pragma once
// Graph data for the configuration tests: series of points given by the test, a time range and a
// filter, a modified flag, and counters (shared with every copy) of builds, time-range changes and
// dropped result tables. A build may be made to raise.
#include <memory>
#include <stdexcept>
#include <vector>

#include "SbaFilter.h"
#include "TreeChartData.h"

namespace sba::test {

struct FakeCounters {
    int Builds = 0;
    int SeriesInfos = 0;
    int TimeRangeSets = 0;
    int Drops = 0;
    int Live = 0;
};

class FakeTreeChartData : public ITreeChartData {
public:
    using TSeries = std::vector<TTreeChartPoint>;

    FakeTreeChartData(std::shared_ptr<FakeCounters> counters, std::vector<TSeries> series)
        : counters_(std::move(counters)), series_(std::move(series)) {
        ++counters_->Live;
    }
    ~FakeTreeChartData() override { --counters_->Live; }

    std::unique_ptr<ITreeChartData> CreateCopy() const override {
        auto copy = std::make_unique<FakeTreeChartData>(counters_, series_);
        copy->filter_.Assign(filter_);
        copy->hasRange_ = hasRange_;
        copy->from_ = from_;
        copy->to_ = to_;
        copy->modified_ = modified_;
        copy->FailBuild = FailBuild;
        return copy;
    }
    bool GetTimeFilterRange(double& from, double& to) override {
        from = from_;
        to = to_;
        return hasRange_;
    }
    void SetTimeRange(double from, double to) override {
        ++counters_->TimeRangeSets;
        hasRange_ = true;
        from_ = from;
        to_ = to;
        modified_ = true;
    }
    TSba_FilterData& GetFilter() override { return filter_; }
    void SetModified(bool value) override { modified_ = value; }
    bool NeedsBuild() const override { return modified_; }
    void Build() override {
        ++counters_->Builds;
        if (FailBuild) throw std::runtime_error("no data");
        modified_ = false;
    }
    void UpdateSeriesInfo() override { ++counters_->SeriesInfos; }
    int32_t GetSeriesCount() const override { return static_cast<int32_t>(series_.size()); }
    int32_t GetPointCount(int32_t series) const override {
        return static_cast<int32_t>(series_.at(static_cast<size_t>(series)).size());
    }
    TTreeChartPoint GetPoint(int32_t series, int32_t index) const override {
        return series_.at(static_cast<size_t>(series)).at(static_cast<size_t>(index));
    }
    void DropResultTable() override { ++counters_->Drops; }

    // A range already set, so that the configuration need not set it.
    void SetRange(double from, double to) {
        hasRange_ = true;
        from_ = from;
        to_ = to;
    }
    bool Modified() const { return modified_; }

    bool FailBuild = false;

private:
    std::shared_ptr<FakeCounters> counters_;
    std::vector<TSeries> series_;
    TSba_FilterData filter_;
    bool hasRange_ = false;
    double from_ = 0;
    double to_ = 0;
    bool modified_ = true;
};

}  // namespace sba::test
