/*
 * Ties one session manager to the hooks of the layers below and orders the steps when session data
 * changes. Instance() holds the published manager, while installedMgr is the one the hooks read.
 * BeginUpdate drops the breakdown data, the windows and the name map; the outermost EndUpdate
 * restores the first and the last from active_. TSessionUpdate ties both calls to a scope, so an
 * early return or an exception still closes the update.
 */
#include "SessionMgr.h"

#include <exception>
#include <vector>

#include "ActiveSessionServices.h"
#include "BreakdownMgr.h"
#include "Classes.h"
#include "SbaChartData.h"
#include "SbaDimension.h"
#include "SbaGlobalMetaDataInfo.h"
#include "SbaIdsDimension.h"
#include "SbaMetadataInfo.h"
#include "SbaResultMgr.h"
#include "SysUtils.h"
#include "TraceLogger.h"

namespace sba {

namespace {

constexpr char kLogicalNameDimension[] = "SQL Logical Name";

TSba_SessionMgr*& Instance() {
    static TSba_SessionMgr* instance = nullptr;
    return instance;
}

// The session manager the lower subsystems were handed, while it lives.
TSba_SessionMgr* installedMgr = nullptr;

TSba_DimensionMetaDataInfo* ActiveSessionMetadata() {
    TSba_ResultMgr* data = installedMgr ? installedMgr->GetActiveResult() : nullptr;
    return data ? data->GetGlobalMetaDataInfo() : nullptr;
}

}  // namespace

// The registered windows, owned: freed when the list is cleared, dropped when freed elsewhere.
class TSba_SessionMgr::TWindowList : public TComponent {
public:
    std::string ClassName() const override { return "TSessionWindowList"; }

    void Add(TComponent* window) {
        if (!window) return;
        for (TComponent* w : windows_)
            if (w == window) return;
        windows_.push_back(window);
        window->FreeNotification(this);
    }
    // Frees every window, the last registered first.
    void Clear() {
        // Each pass reads the back again, because freeing one window may destroy others, which
        // then leave the list through Notification. The entry is popped before Free, so the list
        // holds no pointer to a window being destroyed.
        while (!windows_.empty()) {
            TComponent* w = windows_.back();
            windows_.pop_back();
            w->RemoveFreeNotification(this);
            w->Free();
        }
    }

protected:
    void Notification(TComponent* component, TOperation operation) override {
        TComponent::Notification(component, operation);
        if (operation != TOperation::opRemove) return;
        for (auto it = windows_.begin(); it != windows_.end(); ++it)
            if (*it == component) {
                windows_.erase(it);
                break;
            }
    }
    void BeforeDestruction() override { Clear(); }

private:
    std::vector<TComponent*> windows_;
};

TSba_SessionMgr::TSba_SessionMgr()
    : breakdown_(std::make_unique<TBreakdownMgr>()), windows_(Create<TWindowList>()) {
    installedMgr = this;
    // The hooks look up installedMgr on each call instead of keeping this, so they give null once
    // it is cleared.
    SetDimensionCatalogueCallback(&GetActiveMetadataModule);
    SetSessionMetadataAccessor(&ActiveSessionMetadata);
    SetActiveSessionServices({[] { return GetActiveMetadataModule(); },
                              [] { return installedMgr ? installedMgr->GetLogicalNameMap() : nullptr; }});
    SetActiveSession(this);
}

// The windows go first, while the breakdown manager and the hooks are still in place. Each global
// is cleared only if it still refers to this object, so a manager made later keeps its own
// entries.
TSba_SessionMgr::~TSba_SessionMgr() {
    windows_->Free();
    windows_ = nullptr;
    breakdown_.reset();
    if (installedMgr == this) {
        installedMgr = nullptr;
        SetDimensionCatalogueCallback(nullptr);
        SetSessionMetadataAccessor(nullptr);
        SetActiveSessionServices({});
    }
    if (ActiveSession() == this) SetActiveSession(nullptr);
    if (Instance() == this) Instance() = nullptr;
}

void TSba_SessionMgr::SetActiveResult(TSba_ResultMgr* sessionData) {
    active_ = sessionData;
    if (updateCount_ == 0) breakdown_->SetData(active_ ? active_->GetDatabase() : nullptr);
}

void TSba_SessionMgr::BeginUpdate() {
    breakdown_->SetData(nullptr);
    // The count rises before the windows are freed, so a SetActiveResult call made while one is
    // destroyed does not attach the breakdown manager again.
    ++updateCount_;
    windows_->Clear();
    Recompute();
}

// Needs a matching BeginUpdate. After two of them the first EndUpdate goes from 2 to 1 and
// returns, the second reaches 0 and attaches. The count falls before SetData can throw, so a
// failed load still leaves the update closed.
void TSba_SessionMgr::EndUpdate() {
    --updateCount_;
    if (updateCount_ != 0) return;
    breakdown_->SetData(active_ ? active_->GetDatabase() : nullptr);
    Recompute();
}

void TSba_SessionMgr::Recompute() {
    // Cleared first, so every early return below leaves no map.
    logicalNames_ = nullptr;
    if (updateCount_ > 0 || !active_) return;
    TSba_GlobalMetaDataInfo* metadata = active_->GetGlobalMetaDataInfo();
    if (!metadata) return;
    auto* ids = dynamic_cast<TSba_IdsDimension*>(metadata->FindDimension(kLogicalNameDimension));
    if (!ids) return;
    // A session whose name table holds no rows has no map; that is no error of the update.
    try {
        ids->CheckVals();
    } catch (const std::exception& e) {
        LogTraceError(std::string("TSba_SessionMgr.Recompute ") + e.what());
        return;
    }
    logicalNames_ = ids->GetVals();
}

void TSba_SessionMgr::RegisterSessionWindow(TComponent* window) { windows_->Add(window); }

TSba_MetadataDataModule* GetActiveMetadataModule() {
    TSba_ResultMgr* data = installedMgr ? installedMgr->GetActiveResult() : nullptr;
    TSba_MetadataInfo* info = data ? data->GetMetadataInfo() : nullptr;
    return info ? info->MetadataModule() : nullptr;
}

TSba_SessionMgr* SessionMgr() { return Instance(); }

TSba_SessionMgr& CreateSessionMgr() {
    if (!Instance()) Instance() = new TSba_SessionMgr();
    return *Instance();
}

void FreeSessionMgr() {
    TSba_SessionMgr* mgr = Instance();
    // Unpublished before the delete, so SessionMgr() gives null to code that runs during
    // destruction.
    Instance() = nullptr;
    delete mgr;
}

TSessionUpdate::TSessionUpdate(TSba_SessionMgr* mgr) : mgr_(mgr), exceptions_(std::uncaught_exceptions()) {
    if (mgr_) mgr_->BeginUpdate();
}

TSessionUpdate::~TSessionUpdate() noexcept(false) {
    if (!mgr_) return;
    // Counts are compared so that a guard made during unwinding can still report its own error: 1
    // at construction and 1 now passes it on, 0 and then 1 swallows it.
    if (std::uncaught_exceptions() <= exceptions_) {
        mgr_->EndUpdate();
        return;
    }
    // Closing the bracket while an error passes: the first error is the one to report.
    try {
        mgr_->EndUpdate();
    } catch (...) {
    }
}

}  // namespace sba
