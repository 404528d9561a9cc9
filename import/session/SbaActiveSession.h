#pragma once
// The process-wide entry through which the subsystems below the automation server reach its
// session manager: the active session data, the id-to-values map of its "SQL Logical Name" ids
// dimension, and the windows that must go when the session's results change. The session manager
// installs itself; without it the entry is nil.
namespace sba {

class TComponent;
class TMapIdToVars;
class TSba_ResultMgr;

class ISba_ActiveSession {
public:
    // Nil without a session.
    virtual TSba_ResultMgr* GetActiveResult() const = 0;
    // Borrowed; nil while the session's results change or when the session has none.
    virtual TMapIdToVars* GetLogicalNameMap() const = 0;
    // The window becomes the session's: it is freed when the session's results next change.
    virtual void RegisterSessionWindow(TComponent* window) = 0;

protected:
    ~ISba_ActiveSession() = default;
};

ISba_ActiveSession* ActiveSession();
void SetActiveSession(ISba_ActiveSession* session);

}  // namespace sba
