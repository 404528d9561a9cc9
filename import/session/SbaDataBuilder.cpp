/*
 * Runs imports on one reusable worker thread while the calling thread waits and keeps serving
 * messages. Build waits until the worker is idle, copies the builder's public settings into it,
 * wakes it and polls until two flags are set: the worker's Done, then runEnded_, which the
 * OnRunEnded callback sets through Stop. Only then is the worker's LoadInfo copied back. A public
 * setting changed during a Build therefore takes effect at the next one.
 */
#include "SbaDataBuilder.h"

#include "Apartment.h"
#include "BaseSyncThread.h"
#include "Clock.h"
#include "PollInterval.h"
#include "SbaLoaderThread.h"
#include "SbaSettings.h"
#include "SbaTexts.h"
#include "UIProgress.h"

namespace sba {
namespace {
constexpr uint16_t txtExitingLoad = 65280;
constexpr uint16_t txtCreatingDatabaseSummary = 65424;
constexpr uint16_t txtCreatingDatabase = 65455;
constexpr uint32_t StopWaitMs = 1500;
constexpr uint32_t IdleCheckMs = 10;
}  // namespace

TSbaDataBuilder::TSbaDataBuilder() : thread_(std::make_unique<TLoaderThread>()) {
    CurrentThread = thread_.get();
    thread_->StopRequested = false;
    thread_->RunRequested = false;
    thread_->OnRunEnded = [this](TLoaderThread&) { Stop(); };
}

TSbaDataBuilder::~TSbaDataBuilder() {
    TLoaderThread& t = *thread_;
    t.StopRequested = true;
    t.Request();
    // The wait ends once the worker has ended, or is parked (never started, or suspended after a
    // run): freeing it wakes it then.
    Wait(StopWaitMs, [&t] { return t.Suspended() || t.Finished(); });
    TBaseSyncThread* self = thread_.get();
    // Clears the process-wide entry only when it still names this worker, so the registration of a
    // builder created later survives. It comes before the free, so that the entry is not left
    // pointing at a deleted thread.
    CurrentThread.compare_exchange_strong(self, nullptr);
    thread_.reset();
}

void TSbaDataBuilder::SetPaths(const std::string& workingPath, const std::string& dirsDefPath) {
    WorkingPath = workingPath;
    DirsDefPath = dirsDefPath;
}

void TSbaDataBuilder::SetDataConfig(const DataCollectionCfgRec& config) {
    HitsGranularity = config.WebGranularityValue;
    ThroughputGranularity = config.WebGranularityValue;
    FixedWebGranularity = config.FixedWebGranularity;
}

// Lasts only until the next Build, which sets the mode from its own argument.
void TSbaDataBuilder::SetSummaryDataMode(bool value) { thread_->SummaryMode = value; }

void TSbaDataBuilder::SetRangeHolder(TSba_RCDimensionData* rangeHolder) { thread_->RangeHolder = rangeHolder; }

// Interrupts nothing: it records that the run has ended, for the last wait loop in Build.
void TSbaDataBuilder::Stop() { runEnded_ = true; }

void TSbaDataBuilder::Build(const std::string& resultPath, bool summaryMode) {
    TLoaderThread& t = *thread_;
    // The next request waits until the worker is back in its idle state.
    while (t.Started() && !t.Suspended() && !t.Finished()) {
        ProcessMessages();
        Wait(IdleCheckMs, [&t] { return !t.Started() || t.Suspended() || t.Finished(); });
    }
    t.SummaryMode = summaryMode;
    t.RunRequested = true;
    t.ResultPath = resultPath;
    t.WorkingPath = WorkingPath;
    t.DirsDefPath = DirsDefPath;
    t.Done = false;
    t.SessionResultCount = SessionResultCount;
    SetScaledProgress(0);
    t.SetConnectionInfo(DBConfig);
    t.FixedWebGranularity = FixedWebGranularity;
    t.HitsGranularity = HitsGranularity;
    t.ThroughputGranularity = ThroughputGranularity;
    t.TimeFormat = TimeFormat;
    // Cleared before the worker is woken. Cleared later, it could wipe out the end of a very short
    // run and leave the second wait loop below without an end.
    runEnded_ = false;
    t.OnRunEnded = [this](TLoaderThread&) { Stop(); };

    if (HideMessages) SetProgressMode(-1);
    SetProgress(0);
    if (TUIProgress* p = GetUIProgress()) {
        p->HideBigText();
        p->SetResultPath(resultPath);
        p->SetTitle(LoadSbaText(summaryMode ? txtCreatingDatabaseSummary : txtCreatingDatabase));
        p->SetDetailsVisible(false);
    }
    ShowProgress();

    t.Request();
    t.Resume();
    ResetPollInterval();
    while (!t.Done) {
        Wait(NextPollInterval(), [&t] { return t.Done.load(); });
        ProcessProgressCommands();
        ProcessMessages();
        if (!t.Done && ProgressCancelled()) {
            if (!HideMessages) SyncStatusText(LoadSbaText(txtExitingLoad));
            // The loop still goes on until the worker sets Done, and repeats this request on each
            // pass while the progress stays cancelled.
            t.Cancel();
        }
    }
    // The thread marks the import done just before it ends the run; the builder is idle only after that.
    while (!runEnded_) {
        Sleep(1);
        ProcessMessages();
    }
    ProcessProgressCommands();
    ResetPollInterval();
    SetScaledProgress(0);
    LoadInfo = t.LoadInfo();
    // With status 0 the progress display stays open.
    if (LoadInfo.Status != 0) CloseProgress();
}

}  // namespace sba
