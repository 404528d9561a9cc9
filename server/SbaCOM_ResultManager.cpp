/*
 * Imports result folders into the session, hands each result to the client as a counted object and
 * removes it again. The objects in results_ stand beside the results in resultMgr_, and deletion
 * uses one index for both, so additions and removals have to keep the two in step. An import runs
 * inside a session update and a progress run; its failure text and error log are kept for the
 * client to ask for afterwards. Progress and cancel calls go past Guard and touch neither list.
 */
#include "SbaCOM_ResultManager.h"

#include "BreakdownMgrDataModule.h"
#include "Collections.h"
#include "GeneralSettings.h"
#include "Sba_KestrelCOMInterface.h"
#include "SbaResult.h"
#include "SbaResultError.h"
#include "SbaResultMgr.h"
#include "SbaSettings.h"
#include "SessionMgr.h"
#include "SettingsLog.h"
#include "UIProgress.h"
#include "WideString.h"

namespace sba {

namespace {
constexpr const char* FailedPrefix = "Analysis failed to analyze result directory ";
// The result managers initialised and not yet destroyed: the last one frees the session manager
// and the breakdown data module.
int liveManagers = 0;
}

TSbaCOM_ResultManager::TSbaCOM_ResultManager() = default;

TSbaCOM_ResultManager::~TSbaCOM_ResultManager() {
    WriteLogLine("TSbaCOM_ResultManager.Destroy - begin", 3);
    // liveManagers is raised in Initialize alone, so an object that did not get through it must
    // not lower the count here.
    if (!initialized_) {
        WriteLogLine("TSbaCOM_ResultManager.Destroy - The object was not fully inited so - exiting.", 3);
        return;
    }
    // The client may still hold some of these objects after the manager is gone. They are detached
    // while the results still exist, before resultMgr_ is reset below.
    ReleaseResultObjects();
    // Another manager's data may be the active one by now; it is withdrawn only when it is this
    // manager's.
    if (TSba_SessionMgr* mgr = SessionMgr(); mgr && mgr->GetActiveResult() == resultMgr_.get()) {
        try {
            mgr->SetActiveResult(nullptr);
        } catch (const std::exception& e) {
            // An exception must not leave a destructor, so the failure is logged and the teardown
            // goes on.
            WriteLogLine(std::string("TSbaCOM_ResultManager.Destroy ") + e.what(), 3);
        }
    }
    // With two managers alive the first to go leaves 1 and frees nothing shared; the second
    // reaches 0. The session manager then goes before resultMgr_, and the breakdown data module
    // after it.
    const bool last = --liveManagers == 0;
    if (last) FreeSessionMgr();
    resultMgr_.reset();
    if (last) FreeBreakdownMgrDataModule();
    WriteLogLine("TSbaCOM_ResultManager.Destroy - end", 3);
}

void TSbaCOM_ResultManager::Initialize() {
    initialized_ = false;
    results_.clear();
    resultMgr_ = std::make_unique<TSba_ResultMgr>(false);
    resultMgr_->SetIsSummaryData(false);
    // A reference, so each assignment below writes straight into the result manager's own
    // configuration.
    DataCollectionCfgRec& c = resultMgr_->DataConfig;
    c.IngnoreFlds = "Vuser ID";
    c.IngnoreUIFlds = "VuserID";
    c.TransAgg = c.DataPointAgg = c.WebAgg = true;
    c.MonAgg = c.ErrAgg = false;
    c.AggSecGran = 1;
    c.FilterEdge = false;
    c.FSartTime = 0;
    c.FEndTime = 84600;
    c.WebGranularityValue = 1;
    c.FixedWebGranularity = c.ServerFlag1 = c.ServerFlag2 = true;
    CreateBreakdownMgrDataModule();
    CreateSessionMgr();
    ++liveManagers;
    c.CollectionMode = ReadGeneralSettings().ComServerDataCreationMode;
    initialized_ = true;
}

// The list keeps a counted reference; the returned pointer is borrowed and has no reference of its
// own for the caller.
TSbaCOM_Result* TSbaCOM_ResultManager::AppendResult(TSba_Result* result) {
    TComPtr<TSbaCOM_Result> object = NewComObject<TSbaCOM_Result>();
    object->SetResult(result);
    results_.push_back(object);
    return object.Get();
}

void TSbaCOM_ResultManager::ReleaseResultObjects() {
    // Clearing the list drops only this manager's references. Detaching first makes an object that
    // the client still holds answer as one without a result.
    for (auto& object : results_) object->SetResult(nullptr);
    results_.clear();
}

TSbaCOM_Result& TSbaCOM_ResultManager::ResultAt(int32_t index) const {
    // Valid indexes run from 0 to size - 1: with two results, 2 and -1 both raise. The negative
    // test comes first because the cast would turn -1 into a huge number.
    if (index < 0 || static_cast<size_t>(index) >= results_.size())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return *results_[static_cast<size_t>(index)];
}

HRESULT TSbaCOM_ResultManager::AddSba_Result(BSTR ResultPath, IDispatch** Value) {
    return Guard(ISba_ResultManager::InterfaceID, [&] {
        const std::string path = BstrToUtf8(ResultPath);
        WriteLogLine("TSbaCOM_ResultManager.AddSba_Result - begin", 3);
        WriteLogLine("Path: " + path, 4);
        // Both texts describe the latest import only, so they are emptied before anything can
        // fail.
        lastImportFailure_.clear();
        lastImportErrorLog_.clear();
        try {
            // Made before the import starts: if the object cannot be created, no result has been
            // added yet.
            TComPtr<TSbaCOM_Result> object = NewComObject<TSbaCOM_Result>();
            TSba_Result* result = nullptr;
            {
                const TSessionUpdate update(SessionMgr());
                // The import's reporter exists from the start, so that a cancel at any time marks it.
                if (HideMessages) SetProgressMode(-1);
                SetProgress(0);
                // From the 0 on: a position left by an earlier call is not this import's.
                const TImportProgress::TRun run(importProgress_);
                // Both ways out copy the import's error log and close the progress. The failing
                // one then rethrows to the outer catch, which records the message.
                try {
                    result = resultMgr_->AddResult(path);
                } catch (...) {
                    lastImportErrorLog_ = resultMgr_->LastImportError;
                    CloseProgress();
                    throw;
                }
                lastImportErrorLog_ = resultMgr_->LastImportError;
                CloseProgress();
            }
            // No database to import into is a failed import as well.
            if (!result)
                throw ESba_ResultError(FailedPrefix + path +
                                       (resultMgr_->LastDatabaseError.empty() ? "" : ": " + resultMgr_->LastDatabaseError));
            // Reached only with a result, so a failed import appends no object to the list.
            object->SetResult(result);
            results_.push_back(object);
            if (SessionObject) SessionObject->SummaryOutdated();
            if (Value) {
                IDispatch* dispatch = static_cast<ISba_Result*>(object.Get());
                // This reference belongs to the client and comes on top of the one in results_.
                dispatch->AddRef();
                *Value = dispatch;
            }
        } catch (const std::exception& e) {
            // The exception ends here and does not reach Guard. A client learns of the failed
            // import from GetLastImportFailure, whose text is empty after a successful one.
            lastImportFailure_ = e.what();
            WriteLogLine(std::string("AddSba_Result ") + e.what(), 3);
        }
        WriteLogLine("TSbaCOM_ResultManager.AddSba_Result - end", 3);
    }, Value);
}

HRESULT TSbaCOM_ResultManager::GetLastImportFailure(BSTR* Value) {
    return Guard(ISba_ImportOutcome::InterfaceID, [&] {
        if (Value) *Value = BstrFromUtf8(lastImportFailure_);
    }, Value);
}

HRESULT TSbaCOM_ResultManager::GetLastImportErrorLog(BSTR* Value) {
    return Guard(ISba_ImportOutcome::InterfaceID, [&] {
        if (Value) *Value = BstrFromUtf8(lastImportErrorLog_);
    }, Value);
}

HRESULT TSbaCOM_ResultManager::GetSba_ResultCount(int32_t* Param1) {
    return Guard(ISba_ResultManager::InterfaceID, [&] {
        if (Param1) *Param1 = static_cast<int32_t>(results_.size());
    });
}

HRESULT TSbaCOM_ResultManager::GetSba_Result(int32_t index, IDispatch** Value) {
    return Guard(ISba_ResultManager::InterfaceID, [&] {
        // Looked up before Value is tested, so a bad index raises even when the caller passes no
        // out pointer.
        TSbaCOM_Result& object = ResultAt(index);
        if (Value) {
            IDispatch* dispatch = static_cast<ISba_Result*>(&object);
            dispatch->AddRef();
            *Value = dispatch;
        }
    }, Value);
}

HRESULT TSbaCOM_ResultManager::DeleteSba_Result(int32_t index) {
    return Guard(ISba_ResultManager::InterfaceID, [&] {
        // Summary, graphs, result and client object go in this order, since the first two are
        // built on the result's data. The test on the index only protects GetResult; DeleteResult
        // below gets the index as it came.
        const TSessionUpdate update(SessionMgr());
        if (SessionObject) {
            SessionObject->FreeSummaryData();
            // The graphs of the result go before it (with the database, when it is the last one).
            if (index >= 0 && index < resultMgr_->GetCount())
                SessionObject->ReleaseGraphsOf(resultMgr_->GetResult(index), resultMgr_->GetCount() == 1);
        }
        resultMgr_->DeleteResult(index, false);
        if (index >= 0 && static_cast<size_t>(index) < results_.size()) {
            // A client may keep the object after the erase, so it loses its result first. Erasing
            // index 1 of three moves the last object down to index 1.
            results_[static_cast<size_t>(index)]->SetResult(nullptr);
            results_.erase(results_.begin() + index);
        }
    });
}

// Both touch only the progress state, which is safe on any thread: they are answered on the
// caller's thread, so that a watcher is served while this object's thread waits in a database call
// (a server that stopped answering), and the import's cancel watch sees the cancel at once.
HRESULT TSbaCOM_ResultManager::GetAnalysisProgress(int32_t* iProgress) {
    if (iProgress) *iProgress = importProgress_.Read();
    return S_OK;
}

HRESULT TSbaCOM_ResultManager::CancelDataImport() {
    CancelProgress();
    return S_OK;
}

}  // namespace sba
