#pragma once
// TSba_SessionMgr: the one process-wide object that knows the active session data and keeps the
// breakdown manager attached to its database. Changes to the session's results are bracketed by
// BeginUpdate and EndUpdate: every BeginUpdate detaches the breakdown manager and frees the
// registered windows, the outermost EndUpdate attaches it again. It installs itself as the entry
// of the subsystems below (SbaActiveSession.h), as the ids dimensions' catalogue callback, as the
// chart data's session metadata and as the diagnostics' active-session services. The session
// object's thread only.
#include <cstdint>
#include <memory>

#include "SbaActiveSession.h"

namespace sba {

class TBreakdownMgr;
class TComponent;
class TMapIdToVars;
class TSba_MetadataDataModule;
class TSba_ResultMgr;

class TSba_SessionMgr : public ISba_ActiveSession {
public:
    TSba_SessionMgr();
    virtual ~TSba_SessionMgr();
    TSba_SessionMgr(const TSba_SessionMgr&) = delete;
    TSba_SessionMgr& operator=(const TSba_SessionMgr&) = delete;

    // Outside an update the breakdown manager gets the session's database at once (its load
    // errors pass on); inside one it stays detached until the outermost EndUpdate.
    void SetActiveResult(TSba_ResultMgr* sessionData);
    void BeginUpdate();
    void EndUpdate();
    // The logical-name map again from the active session's metadata.
    void Recompute();

    TSba_ResultMgr* GetActiveResult() const override { return active_; }
    TMapIdToVars* GetLogicalNameMap() const override { return logicalNames_; }
    void RegisterSessionWindow(TComponent* window) override;

    TBreakdownMgr& BreakdownMgr() const { return *breakdown_; }
    int32_t UpdateCount() const { return updateCount_; }

private:
    class TWindowList;

    TSba_ResultMgr* active_ = nullptr;  // not owned
    std::unique_ptr<TBreakdownMgr> breakdown_;
    int32_t updateCount_ = 0;
    TWindowList* windows_ = nullptr;       // owned, freed through Free
    TMapIdToVars* logicalNames_ = nullptr;  // not owned
};

// The active session's metadata module, or nil without a session manager, active session data or
// its metadata.
TSba_MetadataDataModule* GetActiveMetadataModule();

// The process-wide session manager (nil when none was made). CreateSessionMgr makes and publishes
// it (an existing one stays); FreeSessionMgr clears and frees it.
TSba_SessionMgr* SessionMgr();
TSba_SessionMgr& CreateSessionMgr();
void FreeSessionMgr();

// BeginUpdate on construction, EndUpdate on destruction (also while an exception passes).
class TSessionUpdate {
public:
    explicit TSessionUpdate(TSba_SessionMgr* mgr);
    ~TSessionUpdate() noexcept(false);
    TSessionUpdate(const TSessionUpdate&) = delete;
    TSessionUpdate& operator=(const TSessionUpdate&) = delete;

private:
    TSba_SessionMgr* mgr_;
    int exceptions_;
};

}  // namespace sba
