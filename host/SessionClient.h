#pragma once
// The host as a client of the automation server: the session object created by its ProgID with
// its two managers, and the texts of failed calls.
#include <string>

#include "ComPtr.h"
#include "KestrelCOM_TLB.h"

namespace sba {

inline constexpr char kSessionProgID[] = "KestrelCOM.Sba_KestrelCOMInterface";

// "<what>: 0x<8 hex digits>" followed by the calling thread's error info text when there is one.
std::string CallFailure(const std::string& what, HRESULT hr);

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

    // Creates the session object and opens the session in Folder: 0 opened, 2 no session file,
    // 3 failed; Error set otherwise.
    int CreateAndOpen(const std::string& folder);
    // "graph <id>: <title> (<n> measurements)"; false with Error set when a call fails.
    bool DescribeReport(ISba_Report& report, std::string& line);
    // The report with that ID, nil when none (Error set when a call fails).
    TComPtr<ISba_Report> FindReport(int32_t id);

    TComPtr<ISba_KestrelCOMInterface> Session;
    TComPtr<ISba_ResultManager> Results;
    TComPtr<ISba_ReportManager> Reports;

private:
    template <class F>
    bool TextCall(const char* what, F&& call, std::string& answer);
};

}  // namespace sba
