/*
 * Reports a session's version, opens it and prints its results and graphs on standard output, with
 * problems on standard error. SessionCommand runs the client's steps one by one instead of through
 * CreateAndOpen, because the version has to be read between creating the object and opening the
 * session. ListSession then walks both managers, which are set only once Create has succeeded.
 */
#include "SessionCommand.h"

#include <cstdio>

#include "CommandUsage.h"
#include "CommandArgs.h"
#include "SessionClient.h"
#include "WideString.h"

namespace sba {

namespace {

// LockSession's codes go out unchanged as exit codes, so these values must agree with its 0, 2 and
// 3.
constexpr int ExitOpened = 0, ExitBadInput = 2, ExitFailed = 3;

int Fail(int code, const std::string& text) {
    std::fprintf(stderr, "sba session: %s\n", text.c_str());
    return code;
}

// One plain call's text answer, or the failure.
template <class F>
bool Text(F&& call, std::string& text, std::string& error, const char* what) {
    WideString answer;
    const HRESULT hr = call(answer.PutOut());
    if (FAILED(hr)) {
        error = CallFailure(what, hr);
        return false;
    }
    text = answer.ToUtf8();
    return true;
}

// Lines are printed as they are read, so a call that fails midway leaves the earlier ones on
// standard output and still gives ExitFailed.
int ListSession(TSessionClient& client) {
    int32_t count = 0;
    HRESULT hr = client.Results->GetSba_ResultCount(&count);
    if (FAILED(hr)) return Fail(ExitFailed, CallFailure("GetSba_ResultCount", hr));
    for (int32_t i = 0; i < count; ++i) {
        TComPtr<IDispatch> item;
        hr = client.Results->GetSba_Result(i, item.PutOut());
        TComPtr<ISba_Result> result = item.As<ISba_Result>();
        if (FAILED(hr) || !result) return Fail(ExitFailed, CallFailure("GetSba_Result", FAILED(hr) ? hr : E_NOINTERFACE));
        std::string name, error;
        if (!Text([&](BSTR* t) { return result->GetResultName(t); }, name, error, "GetResultName"))
            return Fail(ExitFailed, error);
        std::printf("result %d: %s\n", i, name.c_str());
    }
    hr = client.Reports->GetSba_ReportCount(&count);
    if (FAILED(hr)) return Fail(ExitFailed, CallFailure("GetSba_ReportCount", hr));
    for (int32_t i = 0; i < count; ++i) {
        TComPtr<IDispatch> item;
        hr = client.Reports->GetSba_Report(i, item.PutOut());
        TComPtr<ISba_Report> report = item.As<ISba_Report>();
        if (FAILED(hr) || !report) return Fail(ExitFailed, CallFailure("GetSba_Report", FAILED(hr) ? hr : E_NOINTERFACE));
        std::string line;
        if (!client.DescribeReport(*report, line)) return Fail(ExitFailed, client.Error);
        std::printf("%s\n", line.c_str());
    }
    return ExitOpened;
}

}  // namespace

int SessionCommand(const std::vector<std::string>& args) {
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') return Fail(ExitBadInput, CommandUsage("session"));
    const std::string folder = SessionFolderArg(args[0]);
    // For /data/run1 the last separator is at index 5, so the name is run1 and CheckVersion below
    // gets /data/run1/run1, without an extension. With no separator the whole folder text is the
    // name.
    const size_t cut = folder.find_last_of("/\\");
    const std::string name = cut == std::string::npos ? folder : folder.substr(cut + 1);

    TSessionClient client;
    // An older session is upgraded by the opening: it is locked first like any session it may write.
    if (const int code = client.LockSession(folder); code != ExitOpened) return Fail(code, client.Error);
    if (!client.Create()) return Fail(ExitFailed, client.Error);
    // Asked before OpenSession, which would upgrade an older session and hide the difference. 0
    // prints as current and -1 as older; a different value, such as this starting one, prints as
    // none.
    int32_t version = -2;
    if (!client.CheckVersion(folder + "/" + name, version)) return Fail(ExitFailed, client.Error);
    std::printf("version: %s\n", version == 0 ? "current" : version == -1 ? "older" : "none");
    std::string answer;
    if (!client.OpenSession(folder, answer)) return Fail(ExitFailed, client.Error);
    client.PrintOpenNotices("session");
    if (answer == "No sba file") return Fail(ExitBadInput, answer + " in " + folder);
    if (!answer.empty()) return Fail(ExitFailed, answer + ": " + folder);
    if (!client.ReadOpenFailures()) return Fail(ExitFailed, client.Error);
    const int listed = ListSession(client);
    // A result or saved graph that did not open fails the command after the listing of the rest.
    client.PrintOpenFailures("session");
    // A failed listing keeps its own code; a complete one turns into ExitFailed if even one open
    // failure was recorded.
    return listed != ExitOpened || client.OpenFailures.empty() ? listed : ExitFailed;
}

}  // namespace sba
