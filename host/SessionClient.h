#pragma once
// The host as a client of the automation server: the session object created by its ProgID with
// its two managers, and the texts of failed calls.
#include <string>
#include <vector>

#include "ComPtr.h"
#include "KestrelCOM_TLB.h"
#include "SbaSessionLock.h"

namespace sba {

inline constexpr char kSessionProgID[] = "KestrelCOM.Sba_KestrelCOMInterface";

// "<what>: 0x<8 hex digits>" followed by the calling thread's error info text when there is one.
std::string CallFailure(const std::string& what, HRESULT hr);

// Why a session folder is refused as renamed without its files ("" when it is not): it lacks
// "<folder's name>.sba" but holds another session file.
std::string RenamedFolderRefusal(const std::string& folder);

class TSessionClient {
public:
    // Creates the session object and reaches both managers; false with Error set (an unregistered
    // class says to run "sba register").
    bool Create();
    std::string Error;

    // The call's BSTR answer; false with Error set when it fails.
    bool NewSession(const std::string& folder, std::string& answer);
    bool OpenSession(const std::string& folder, std::string& answer);
    bool SaveSession(const std::string& folder, std::string& answer);
    bool CheckVersion(const std::string& sessionPath, int32_t& answer);

    // Takes the lock of the session in Folder for the rest of the command: every command that
    // opens a session may write to it (its graphs, its metadata cache, an upgrade); on a read-only
    // file system the session is held for reading (Lock.ReadOnly). 0 taken (or no session to lock),
    // 2 with Error naming the session when another command holds it, 3 when the lock cannot be
    // taken (a full file system).
    int LockSession(const std::string& folder);
    // Creates the session object and opens the session in Folder (locked first): 0 opened, 2 no
    // session file or the session in use, 3 failed (also a command that Writes, what it writes
    // into the session, on a read-only file system); Error set otherwise. What the opening could
    // not re-create goes to stderr as "sba <command>: <line>".
    int CreateAndOpen(const std::string& folder, const char* command, const char* writes = nullptr);
    // After an opening: what it could not re-create (results, graphs), one line each.
    bool ReadOpenFailures();
    std::vector<std::string> OpenFailures;
    // Each open failure on stderr as "sba <command>: <line>".
    void PrintOpenFailures(const char* command) const;
    // After an opening, whether it succeeded or not: what it did or left alone beside the session
    // (an interrupted upgrade, a staging folder that is no copy of ours), each on stderr as
    // "sba <command>: <line>". They fail nothing; a call that fails prints nothing.
    void PrintOpenNotices(const char* command);
    // "graph <id>: <title> (<n> measurements)"; false with Error set when a call fails.
    bool DescribeReport(ISba_Report& report, std::string& line);
    // The names of the report's measurements, in its order; false with Error set when a call fails.
    bool MeasurementNames(ISba_Report& report, std::vector<std::string>& names);

    // Released after the objects below: what they write at their end is covered.
    TSba_SessionLock Lock;
    TComPtr<ISba_KestrelCOMInterface> Session;
    TComPtr<ISba_ResultManager> Results;
    TComPtr<ISba_ReportManager> Reports;

private:
    template <class F>
    bool TextCall(const char* what, F&& call, std::string& answer);
};

}  // namespace sba
