#pragma once
// TLoaderThread: the import worker of a data builder. Created suspended, woken for each import and
// suspended again afterwards. Each run opens its own connection to the session database, chooses
// the loader generation from the result file, lets the loader manager read the run and leaves the
// outcome in LoadInfo.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "BaseSyncThread.h"
#include "SBTypes.h"

namespace sba {

class TSba_DatabaseDataModule;
class TSba_DirsCollection;
class TSba_LoaderDataHandler;
class TSba_LoaderMgr;
class TSba_RCDimensionData;

class TLoaderThread : public TBaseSyncThread {
public:
    TLoaderThread();
    ~TLoaderThread() override;

    // The generation of a result file's [Scenario] Version: 6 for a first character "5" or "6" (and
    // for a missing or empty value), else 7.
    static int32_t GenerationOfVersion(const std::string& version, bool present);

    // On the caller's thread: marks the progress reporter cancelled and, while the worker holds a
    // database, hides its SQL error dialogs and sets Status 1. Acts once per run.
    void Cancel();
    void SetConnectionInfo(const DBConfigRec& config) { dbConfig_ = config; }
    // On the caller's thread, after RunRequested or StopRequested is set: the idle worker looks at
    // once.
    void Request();
    TSba_LoaderDataHandler* GetLoaderDataHandler();

    // The request, written by the builder before the worker is resumed.
    std::string WorkingPath;
    std::string ResultPath;
    std::string DirsDefPath;
    int32_t SessionResultCount = 0;
    int32_t HitsGranularity = 0;
    int32_t ThroughputGranularity = 0;
    int32_t TimeFormat = 0;
    bool FixedWebGranularity = true;
    std::atomic<bool> SummaryMode{false};
    std::atomic<TSba_RCDimensionData*> RangeHolder{nullptr};  // the new result's, not owned
    std::atomic<bool> StopRequested{false};
    std::atomic<bool> RunRequested{false};
    std::atomic<bool> Done{false};
    std::function<void(TLoaderThread&)> OnRunEnded;

    // The outcome of the last run (read after Done).
    LoadInfoRec LoadInfo() const;
    bool Success() const { return success_.load(); }
    bool CancelRequested() const { return cancelRequested_.load(); }
    // Between runs: the manager and its libraries stay; database, loader and folders are gone.
    TSba_LoaderMgr* LoaderMgr() const { return loaderMgr_.get(); }
    bool HoldsDatabase() const;
    bool HoldsDirsCollection() const { return dirsCollection_ != nullptr; }

protected:
    void Execute() override;

private:
    void RunImport();
    // Done := true; the caller waiting for it looks at once.
    void MarkDone();
    void CreateLoaderMgr();
    void AfterRun();
    void FreeDatabase();
    // Status 2 and the error log's name after an exception.
    void Failed(const std::string& message);
    void SetStatus(int32_t status);
    std::string CloseErrorLog();

    std::unique_ptr<TSba_LoaderMgr> loaderMgr_;
    mutable std::mutex databaseMutex_;  // the database pointer, read by Cancel
    std::unique_ptr<TSba_DatabaseDataModule> database_;
    std::unique_ptr<TSba_DirsCollection> dirsCollection_;
    std::unique_ptr<TSba_LoaderDataHandler> loaderDataHandler_;
    DBConfigRec dbConfig_;
    LoadInfoRec loadInfo_;
    std::atomic<int32_t> status_{0};
    std::atomic<bool> cancelRequested_{false};
    std::chrono::steady_clock::time_point lastInterrupt_{};  // the server statement's last cancel, under the lock
    std::atomic<bool> success_{false};
    bool createLoaderMgrPending_ = true;
};

}  // namespace sba
