/*
 * Drives the session object as a COM client and turns each outcome into a bool or an exit code,
 * with the reason left in Error. CreateAndOpen sets the order of the steps: the session's lock,
 * the object with its managers, the opening, then the notices and failures the opening left
 * behind. Calls on the session use Session without testing it, so Create must have succeeded
 * first; PrintOpenNotices alone allows for a null one. Error can keep an older text after a
 * success, so read it after a failure only.
 */
#include "SessionClient.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <vector>

#include "CommandArgs.h"
#include "InprocServer.h"
#include "SessionOpenFailures.h"
#include "SafeCall.h"
#include "SysUtils.h"
#include "WideString.h"

namespace sba {

// The error info is taken right after the failed call, because COM keeps one per thread and a
// later call may replace it.
std::string CallFailure(const std::string& what, HRESULT hr) {
    std::string line = what + ": " + HResultToText(hr);
    const TErrorInfoTexts info = TakeErrorInfoTexts();
    if (info.present && !info.description.empty()) line += " " + info.description;
    return line;
}

bool TSessionClient::Create() {
    HRESULT hr = CreateComObject(kSessionProgID, ISba_KestrelCOMInterface::InterfaceID, Session.PutOutVoid());
    if (FAILED(hr)) {
        Error = CallFailure(std::string("the session object ") + kSessionProgID + " cannot be created", hr);
        if (hr == REGDB_E_CLASSNOTREG) Error += "; run \"sba register\" first";
        return false;
    }
    TComPtr<IDispatch> manager;
    hr = Session->GetSba_ResultManager(manager.PutOut());
    // The manager arrives as IDispatch and is asked for its typed interface. If the call succeeded
    // but that interface is lacking, hr holds a success code, so the message takes E_NOINTERFACE
    // instead.
    if (SUCCEEDED(hr)) Results = manager.As<ISba_ResultManager>();
    if (FAILED(hr) || !Results) {
        Error = CallFailure("GetSba_ResultManager", FAILED(hr) ? hr : E_NOINTERFACE);
        return false;
    }
    manager = nullptr;
    hr = Session->GetSba_ReportManager(manager.PutOut());
    if (SUCCEEDED(hr)) Reports = manager.As<ISba_ReportManager>();
    if (FAILED(hr) || !Reports) {
        Error = CallFailure("GetSba_ReportManager", FAILED(hr) ? hr : E_NOINTERFACE);
        return false;
    }
    return true;
}

// Runs one call that hands back a BSTR and converts it to UTF-8. The answer is written on success
// only; after a failure the caller's string keeps its old content.
template <class F>
bool TSessionClient::TextCall(const char* what, F&& call, std::string& answer) {
    WideString text;
    const HRESULT hr = call(text.PutOut());
    if (FAILED(hr)) {
        Error = CallFailure(what, hr);
        return false;
    }
    answer = text.ToUtf8();
    return true;
}

bool TSessionClient::NewSession(const std::string& folder, std::string& answer) {
    return TextCall("NewSession", [&](BSTR* t) { return Session->NewSession(WideString(folder).Get(), t); }, answer);
}

bool TSessionClient::OpenSession(const std::string& folder, std::string& answer) {
    return TextCall("OpenSession", [&](BSTR* t) { return Session->OpenSession(WideString(folder).Get(), t); }, answer);
}

bool TSessionClient::SaveSession(const std::string& folder, std::string& answer) {
    return TextCall("SaveSession", [&](BSTR* t) { return Session->SaveSession(WideString(folder).Get(), t); }, answer);
}

bool TSessionClient::CheckVersion(const std::string& sessionPath, int32_t& answer) {
    const HRESULT hr = Session->CheckVersion(WideString(sessionPath).Get(), &answer);
    if (FAILED(hr)) Error = CallFailure("CheckVersion", hr);
    return SUCCEEDED(hr);
}

namespace {

// "<folder>/<folder's name>.sba".
std::string SessionFileIn(const std::string& folder) {
    // For /data/run1 the last component is run1, which gives /data/run1/run1.sba. A trailing slash
    // would leave an empty name and give /data/run1/.sba, so the folder must come without one.
    const std::filesystem::path path(folder);
    return (path / (path.filename().string() + ".sba")).string();
}

}  // namespace

std::string RenamedFolderRefusal(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec) || fs::exists(SessionFileIn(AbsoluteFolder(folder)), ec)) return "";
    std::vector<std::string> held;
    // These overloads report through ec instead of throwing. A directory that cannot be read
    // further ends the loop, and the names found until then decide.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        if (SameText(path.extension().string(), ".sba") && it->is_regular_file(ec)) held.push_back(path.filename().string());
    }
    if (held.empty()) return "";
    // Directory order is unspecified; sorting makes the message name the same file each time.
    std::sort(held.begin(), held.end());
    return "the folder " + AbsoluteFolder(folder) + " holds " + held.front() +
           ": rename its files too (a session folder's files carry its name), or give the folder its name back";
}

int TSessionClient::LockSession(const std::string& folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return 0;  // no session: the opening says so
    if (Error = RenamedFolderRefusal(folder); !Error.empty()) return 2;
    // The status taken below does not follow links, so a session file that is a dangling link
    // counts as present and goes on to the lock.
    const std::string sessionFile = SessionFileIn(folder);
    // No session: the opening says so, and nothing is made in the folder.
    if (!std::filesystem::is_directory(folder, ec) || std::filesystem::symlink_status(sessionFile, ec).type() ==
                                                          std::filesystem::file_type::not_found)
        return 0;
    // Three outcomes are kept apart: true gives 0, false means another holder and gives 2, an
    // exception gives 3. The lock belongs to the client object and outlives this call.
    try {
        if (Lock.TryLock(sessionFile)) return 0;
    } catch (const std::exception& e) {
        // Such as a full file system: the command failed, the command line was right.
        Error = "the session " + sessionFile + " cannot be locked: " + e.what();
        return 3;
    }
    Error = "the session " + sessionFile + " is in use by another command";
    return 2;
}

bool TSessionClient::ReadOpenFailures() {
    OpenFailures.clear();
    TComPtr<ISba_SessionOpenFailures> failures = Session.As<ISba_SessionOpenFailures>();
    // A session object without this interface has nothing to report, which is no error.
    if (!failures) return true;
    std::string text;
    if (!TextCall("GetOpenFailures", [&](BSTR* t) { return failures->GetOpenFailures(t); }, text)) return false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) OpenFailures.push_back(line);
    return true;
}

void TSessionClient::PrintOpenNotices(const char* command) {
    TComPtr<ISba_SessionOpenFailures> failures = Session ? Session.As<ISba_SessionOpenFailures>() : nullptr;
    WideString text;
    if (!failures || FAILED(failures->GetOpenNotices(text.PutOut()))) return;
    std::istringstream lines(text.ToUtf8());
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) std::fprintf(stderr, "sba %s: %s\n", command, line.c_str());
}

void TSessionClient::PrintOpenFailures(const char* command) const {
    for (const std::string& line : OpenFailures) std::fprintf(stderr, "sba %s: %s\n", command, line.c_str());
}

int TSessionClient::CreateAndOpen(const std::string& folder, const char* command, const char* writes) {
    if (const int code = LockSession(folder); code != 0) return code;
    // A null writes skips this test, so such a command goes on with a lock held for reading.
    // Otherwise the text of writes completes the sentence begun by the command's name.
    if (writes && Lock.ReadOnly()) {
        Error = "the session " + SessionFileIn(folder) + " is on a read-only file system: sba " + command + " " +
                writes;
        return 3;
    }
    if (!Create()) return 3;
    std::string answer;
    if (!OpenSession(folder, answer)) return 3;
    // Printed before the answer is judged, since the returns below would skip the notices of a
    // refused opening.
    PrintOpenNotices(command);
    // The call can succeed and still refuse the session through its text: empty means opened, this
    // text means no session file and gives 2, a different one gives 3.
    if (answer == "No sba file") {
        Error = answer + " in " + folder;
        return 2;
    }
    if (!answer.empty()) {
        Error = answer + ": " + folder;
        return 3;
    }
    if (!ReadOpenFailures()) return 3;
    // Parts that did not open are printed but leave the code at 0; OpenFailures stays filled for a
    // caller that judges otherwise.
    PrintOpenFailures(command);
    return 0;
}

bool TSessionClient::DescribeReport(ISba_Report& report, std::string& line) {
    int32_t id = 0, measurements = 0;
    std::string title;
    HRESULT hr = report.GetReportID(&id);
    if (FAILED(hr)) {
        Error = CallFailure("GetReportID", hr);
        return false;
    }
    if (!TextCall("GetGraphTitle", [&](BSTR* t) { return report.GetGraphTitle(t); }, title)) return false;
    if (FAILED(hr = report.GetMeasurementCount(&measurements))) {
        Error = CallFailure("GetMeasurementCount", hr);
        return false;
    }
    line = "graph " + std::to_string(id) + ": " + title + " (" + std::to_string(measurements) + " measurements)";
    return true;
}

// After a failure names may hold the ones read before it.
bool TSessionClient::MeasurementNames(ISba_Report& report, std::vector<std::string>& names) {
    names.clear();
    int32_t count = 0;
    if (const HRESULT hr = report.GetMeasurementCount(&count); FAILED(hr)) {
        Error = CallFailure("GetMeasurementCount", hr);
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        std::string name;
        if (!TextCall("GetMeasurementName", [&](BSTR* t) { return report.GetMeasurementName(i, t); }, name)) return false;
        names.push_back(name);
    }
    return true;
}

}  // namespace sba
