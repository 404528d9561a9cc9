/*
 * Runs imports one at a time on a worker thread. Execute waits for RunRequested and hands over to
 * RunImport, which opens the database, has the loader manager create a loader of the result's
 * generation, loads the result and gathers the outcome in loadInfo_. Status 1 stands for a cancel
 * and 2 for a failure. The database pointer is shared with Cancel and HoldsDatabase, so it is set
 * and taken away under databaseMutex_. Whatever a run needs from its loader has to be read before
 * AfterRun, which frees the loader and the database.
 */
#include "SbaLoaderThread.h"

#include <exception>
#include <utility>

#include "AdoConnection.h"
#include "Clock.h"
#include "FileSystem.h"
#include "FileUtils.h"
#include "IniFiles.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDirsCollection.h"
#include "SbaImportLoader.h"
#include "SbaLoaderDataHandler.h"
#include "SbaLoaderMgr.h"
#include "SbaSettings.h"
#include "SettingsLog.h"
#include "SysUtils.h"
#include "UIProgress.h"

namespace sba {
namespace {

constexpr const char* DefaultVersion = "6.5.0.0";
constexpr int32_t DefaultAccessLimit = 1050;
// The longest the idle worker waits between two looks for a request.
constexpr uint32_t IdleWaitMs = 1000;

// Restores the decimal point and the select provider however the load ends.
class TLoadScope {
public:
    // Sets the decimal point only. RunImport has already chosen the load provider, because
    // CreateLoader needs it earlier.
    explicit TLoadScope(TSba_DatabaseDataModule& db) : db_(db) { SetDecimalPoint(); }
    ~TLoadScope() {
        RestoreDecimalPoint();
        db_.UseSelectProvider();
    }
    TLoadScope(const TLoadScope&) = delete;
    TLoadScope& operator=(const TLoadScope&) = delete;

private:
    TSba_DatabaseDataModule& db_;
};

}  // namespace

TLoaderThread::TLoaderThread() = default;

// The worker uses this object's members, so it has to end here, before they are destroyed.
TLoaderThread::~TLoaderThread() {
    StopRequested = true;
    TerminateAndWait();
}

int32_t TLoaderThread::GenerationOfVersion(const std::string& version, bool present) {
    const std::string v = present ? version : DefaultVersion;
    if (v.empty()) return 6;
    return (v[0] == '5' || v[0] == '6') ? 6 : 7;
}

// The status comes from status_, which Cancel can change during a run. The other fields are
// complete only when the run has ended.
LoadInfoRec TLoaderThread::LoadInfo() const {
    LoadInfoRec info = loadInfo_;
    info.Status = status_.load();
    return info;
}

bool TLoaderThread::HoldsDatabase() const {
    std::lock_guard lock(databaseMutex_);
    return database_ != nullptr;
}

void TLoaderThread::Execute() {
    if (Terminated()) return;
    while (!StopRequested && !Terminated()) {
        if (RunRequested) {
            ProgressScale = 1.0;
            {
                const TClockWork work;  // the data builder polls for the import
                RunImport();
            }
            // RunImport leaves the request set when it returns early for a termination or for a
            // cancel found at the start, so it is cleared here as well.
            RunRequested = false;
            ProgressScale = 1.0;
            if (OnRunEnded) OnRunEnded(*this);
            Suspend();
        } else {
            Wait(IdleWaitMs, [this] { return RunRequested.load() || StopRequested.load() || Terminated(); });
        }
    }
}

// Runs on the worker at the first import. The manager is then kept for later runs, so its
// constructor sees SummaryMode as it was at that moment.
void TLoaderThread::CreateLoaderMgr() {
    if (!createLoaderMgrPending_) return;
    TMemIniFile settings(GetDataPath() + GeneralSettingsFileName);
    const int32_t accessLimit = settings.ReadInteger("General", "AccessLimit", DefaultAccessLimit);
    createLoaderMgrPending_ = false;
    loaderMgr_ = std::make_unique<TSba_LoaderMgr>(SummaryMode.load());
    loaderMgr_->AccessLimit = accessLimit;
}

TSba_LoaderDataHandler* TLoaderThread::GetLoaderDataHandler() {
    if (!loaderDataHandler_) loaderDataHandler_ = std::make_unique<TSba_LoaderDataHandler>();
    return loaderDataHandler_.get();
}

// May be called repeatedly during a run. The lock keeps FreeDatabase from taking the database away
// while it is used here. Before the database exists cancelRequested_ stays false, and a later call
// can still do this part.
void TLoaderThread::Cancel() {
    if (!cancelRequested_) CancelProgress();
    std::lock_guard lock(databaseMutex_);
    if (!cancelRequested_) {
        if (database_) {
            database_->SetHideSqlErrors(true);
            status_ = 1;
            cancelRequested_ = true;
        }
    }
    // A statement that waits for a server ends with the cancel, also one that began after an
    // earlier call: a server that answers nothing gives the import up within seconds.
    if (database_ && database_->DBType() == 2 &&
        std::chrono::steady_clock::now() - lastInterrupt_ >= std::chrono::seconds(1)) {
        // Interrupts are at least a second apart: of calls at 0, 0.4 and 1.1 seconds, the first
        // and the last interrupt.
        lastInterrupt_ = std::chrono::steady_clock::now();
        database_->Connection().Cancel();
        // The loader's other connections too, a log-in among them.
        CancelEnlistedConnections();
    }
}

// Gives an empty string when no loader exists, as when connecting failed.
std::string TLoaderThread::CloseErrorLog() {
    TSba_ImportLoader* loader = loaderMgr_ ? loaderMgr_->Loader() : nullptr;
    return loader ? loader->CloseErrorLog() : std::string();
}

// The message is logged before the log is closed, so that it is in the log when ErrorText is
// taken. An earlier FailureReason is kept. Nothing is released here; RunImport goes on to
// AfterRun.
void TLoaderThread::Failed(const std::string& message) {
    success_ = false;
    if (TSba_ImportLoader* loader = loaderMgr_ ? loaderMgr_->Loader() : nullptr) loader->LogError("Error: " + message);
    loadInfo_.ErrorText = CloseErrorLog();
    if (loadInfo_.FailureReason.empty()) loadInfo_.FailureReason = message;
    SetStatus(2);
    WriteLogLine("Import of " + ResultPath + " failed: " + message, llError);
}

// Only the move happens under the lock. Cancel and HoldsDatabase then find null at once and need
// not wait for a slow disconnect.
void TLoaderThread::FreeDatabase() {
    std::unique_ptr<TSba_DatabaseDataModule> db;
    {
        std::lock_guard lock(databaseMutex_);
        db = std::move(database_);
    }
    if (db) db->Disconnect();
}

// The data handler and the loader were given pointers to the database, and the loader also to the
// folder collection, so they go first. The manager stays for the next run.
void TLoaderThread::AfterRun() {
    loaderDataHandler_.reset();
    if (loaderMgr_) loaderMgr_->FreeLoader();
    FreeDatabase();
    dirsCollection_.reset();
}

void TLoaderThread::RunImport() {
    // A value left from an earlier run would make Cancel skip its first part and turn a failure of
    // this run into a cancel.
    cancelRequested_ = false;
    CreateLoaderMgr();
    SetStatus(0);
    loadInfo_ = LoadInfoRec{};  // no earlier run's outcome or log name survives into this one
    if (Terminated()) return;
    Done = false;
    if (ProgressCancelled()) {
        success_ = false;
        SetStatus(1);
        MarkDone();
        return;
    }
    success_ = true;
    const std::string resultDir = ExtractFilePath(ResultPath);
    {
        auto db = std::make_unique<TSba_DatabaseDataModule>(dbConfig_);
        std::lock_guard lock(databaseMutex_);
        database_ = std::move(db);
    }

    // The generation and the daylight bias from the result file.
    TMemIniFile resultFile(ResultPath);
    // A missing Version and an empty one both lead to generation 6, but only the empty one is
    // worth a warning.
    const bool versionPresent = resultFile.ValueExists("Scenario", "Version");
    const std::string version = resultFile.ReadString("Scenario", "Version", DefaultVersion);
    if (versionPresent && version.empty())
        WriteLogLine("The result file " + ResultPath + " has an empty Version: read as the older generation",
                     llWarning);
    const int32_t generation = GenerationOfVersion(version, versionPresent);
    const int32_t daylightBias = resultFile.ReadInteger("Scenario", "Daylight_Bias", 0);

    // Ends the run early with the status given.
    auto endRun = [this](int32_t status) {
        SetStatus(status);
        success_ = false;
        AfterRun();
        RunRequested = false;
        MarkDone();
    };

    try {
        database_->SetAttached(true);
        if (!database_->Connect(false)) throw Exception("Cannot connect to the session database");
        dirsCollection_ = std::make_unique<TSba_DirsCollection>(DirsDefPath, false, false);
        if (ProgressCancelled()) return endRun(1);
        // Until TLoadScope takes over, each early exit below has to switch back to the select
        // provider itself.
        database_->UseLoadProvider();
        if (!loaderMgr_->CreateLoader(generation, database_.get(), dirsCollection_.get())) {
            database_->UseSelectProvider();
            loadInfo_.FailureReason = loaderMgr_->CreateError();
            return endRun(2);
        }
        if (ProgressCancelled()) {
            database_->UseSelectProvider();
            return endRun(1);
        }
        TSba_ImportLoader& loader = *loaderMgr_->Loader();
        // A fatal loader does not end the run through endRun: control falls to the end, where its
        // result id and work files are still collected.
        if (loader.Fatal()) {
            database_->UseSelectProvider();
            SetStatus(2);
            loader.LogError("Fatal Error");
            success_ = false;
            loadInfo_.ErrorText = CloseErrorLog();
        } else {
            loader.SetRangeHolder(RangeHolder.load());
            if (TSba_LoaderDataHandler* handler = GetLoaderDataHandler()) {
                handler->SetDatabase(database_.get());
                handler->Prepare(&loader, SessionResultCount, SummaryMode);
            }
            // A result path without a folder names no place to copy to.
            for (const char* name : {"an_paths.def", "an_t_out.def"}) {
                // A failed copy only logs a warning, and the import goes on.
                if (resultDir.empty() ||
                    !CopyFileClearAttr(IncludeTrailingPathDelimiter(GetExtFolder()) + name, resultDir + name, false))
                    WriteLogLine(std::string("Could not copy ") + name + " into the result folder of " + ResultPath,
                                 llWarning);
            }
            {
                // The scope closes before the outcome is read, so the handler's Finish runs with
                // the select provider.
                TLoadScope scope(*database_);
                if (!FixedWebGranularity) loader.SetWebGranularities(HitsGranularity, ThroughputGranularity);
                if (SummaryMode)
                    loaderMgr_->LoadSummaryData(ResultPath);
                else
                    loaderMgr_->Load(ResultPath);
            }
            if (loader.Fatal()) {
                SetStatus(2);
                loader.LogError("Fatal Error");
                success_ = false;
                loadInfo_.ErrorText = CloseErrorLog();
            } else {
                const LoadInfoRec outcome = loader.Outcome();
                loadInfo_.ScenarioTimeZone = outcome.ScenarioTimeZone;
                // The bias is in minutes with the opposite sign: -60 gives +3600 seconds. It
                // shifts the start and end times but not the elapsed values.
                loadInfo_.DaylightSavingSecsAddition = -60 * daylightBias;
                loadInfo_.ScenarioStartTime = outcome.ScenarioStartTime + loadInfo_.DaylightSavingSecsAddition;
                loadInfo_.ElapsedStart = outcome.ElapsedStart;
                loadInfo_.ScenarioEndTime = outcome.ScenarioEndTime + loadInfo_.DaylightSavingSecsAddition;
                loadInfo_.ElapsedEnd = outcome.ElapsedEnd;
                loadInfo_.Aggregated = outcome.Aggregated;
                loadInfo_.WebGran = outcome.WebGran;
                loadInfo_.AggSecGran = outcome.AggSecGran;
                loadInfo_.FilterEdge = outcome.FilterEdge;
                loadInfo_.FSartTime = outcome.FSartTime;
                loadInfo_.FEndTime = outcome.FEndTime;
                loadInfo_.ScenarioSummary = outcome.ScenarioSummary;
                SetStatus(loader.Status());
                // Tests the loader's own status, because SetStatus may have stored 1 for a 2.
                if (loader.Status() != 0) {
                    success_ = false;
                    loadInfo_.ErrorText = CloseErrorLog();
                    if (loadInfo_.FailureReason.empty()) loadInfo_.FailureReason = outcome.FailureReason;
                }
            }
        }
    } catch (const std::exception& e) {
        Failed(e.what());
    }
    // An exception in Finish makes the run a failed one, which is why success_ is tested again
    // below.
    if (success_) {
        try {
            if (TSba_ImportLoader* loader = loaderMgr_ ? loaderMgr_->Loader() : nullptr; loaderDataHandler_ && loader)
                loaderDataHandler_->Finish(loader->Outcome());
        } catch (const std::exception& e) {
            Failed(e.what());
        }
    }
    // A successful run reports its log when the log holds lines.
    if (success_) loadInfo_.ErrorText = CloseErrorLog();
    // The id of the run's Result row and the work files it made, whatever the outcome: a failed run
    // is taken back by them.
    if (TSba_ImportLoader* loader = loaderMgr_ ? loaderMgr_->Loader() : nullptr) {
        // An exception here is dropped, so the status stands and the cleanup and MarkDone still
        // follow.
        try {
            LoadInfoRec outcome = loader->Outcome();
            loadInfo_.ResultID = outcome.ResultID;
            loadInfo_.WorkFilesMade = std::move(outcome.WorkFilesMade);
            loadInfo_.WorkDirKeysMade = std::move(outcome.WorkDirKeysMade);
            loadInfo_.FileProblems = outcome.FileProblems;
            loadInfo_.FileProblemLines = std::move(outcome.FileProblemLines);
        } catch (const std::exception&) {
        }
    }
    // The release comes before MarkDone, so a waiter that sees Done finds the database already
    // given up.
    AfterRun();
    RunRequested = false;
    MarkDone();
}

// Only 2 is changed: after a cancel it becomes 1, while a load that still ends with 0 keeps 0.
void TLoaderThread::SetStatus(int32_t status) {
    // A failure after a cancel (a statement the cancel ended, a server given up) is the cancel's.
    status_ = status == 2 && (cancelRequested_ || ProgressCancelled()) ? 1 : status;
}

// Done is set before the wake-up, so that woken waiters see it.
void TLoaderThread::MarkDone() {
    Done = true;
    NotifyWaiters();
}

// Only wakes the worker. RunRequested has to be set beforehand, or the worker goes back to
// waiting.
void TLoaderThread::Request() { NotifyWaiters(); }

}  // namespace sba
