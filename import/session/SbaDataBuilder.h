#pragma once
// TSbaDataBuilder: runs the import of one load-test run on its worker thread while the caller's
// thread keeps the progress reporter and its message queue alive, so that progress queries and a
// cancel are served during the import.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "SBTypes.h"

namespace sba {

class TLoaderThread;
class TSba_RCDimensionData;

class TSbaDataBuilder {
public:
    // Creates the worker suspended and registers it as the process-wide worker.
    TSbaDataBuilder();
    virtual ~TSbaDataBuilder();
    TSbaDataBuilder(const TSbaDataBuilder&) = delete;
    TSbaDataBuilder& operator=(const TSbaDataBuilder&) = delete;

    void SetPaths(const std::string& workingPath, const std::string& dirsDefPath);
    void SetDataConfig(const DataCollectionCfgRec& config);
    void SetSummaryDataMode(bool value);
    // Handed to the worker at once (not owned).
    void SetRangeHolder(TSba_RCDimensionData* rangeHolder);
    // Runs one import and returns when it has ended; the outcome is in LoadInfo.
    void Build(const std::string& resultPath, bool summaryMode);
    // The worker reports the end of a run.
    virtual void Stop();

    std::string WorkingPath;
    std::string DirsDefPath;
    int32_t SessionResultCount = 0;
    int32_t HitsGranularity = 0;
    int32_t ThroughputGranularity = 0;
    bool FixedWebGranularity = true;
    int32_t TimeFormat = 0;
    DBConfigRec DBConfig;
    LoadInfoRec LoadInfo;
    bool RunEnded() const { return runEnded_.load(); }
    TLoaderThread& Thread() { return *thread_; }

private:
    std::unique_ptr<TLoaderThread> thread_;
    std::atomic<bool> runEnded_{false};
};

}  // namespace sba
