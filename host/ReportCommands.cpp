#include <cstdio>
#include <filesystem>

#include "CommandArgs.h"
#include "CommandUsage.h"
#include "OutputFile.h"
#include "OutputFolder.h"
#include "PathNames.h"
#include "RoadCommands.h"
#include "SessionClient.h"
#include "SysUtils.h"
#include "WideString.h"

namespace sba {

namespace {

constexpr int ExitDone = 0, ExitBadInput = 2, ExitFailed = 3;

int Fail(const char* command, int code, const std::string& text) {
    std::fprintf(stderr, "sba %s: %s\n", command, text.c_str());
    return code;
}

bool IsPlainFile(const std::string& file) {
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec);
}

// Why a report cannot be written at File as given ("" when it can be tried): the frameset page
// needs a name with an extension (its folder of pages is named after the name without it).
std::string ReportNameFault(const std::string& file) {
    const std::filesystem::path path(file);
    const std::string name = path.filename().string();
    if (name.empty() || name == "." || name == "..") return "it names no file";
    if (path.extension().empty()) return "its name needs an extension (such as " + name + ".html)";
    return "";
}

}  // namespace

int ReportCommand(const std::vector<std::string>& args) {
    const std::string kUsage = CommandUsage("report");
    const TCommandArgs a = ParseCommandArgs(args, 2, {"browser"});
    if (!a.Error.empty()) return Fail("report", ExitBadInput, a.Error + "\n" + kUsage);
    const std::string browser = a.Get("browser", "ie");
    if (browser != "ie" && browser != "nc") return Fail("report", ExitBadInput, "--browser takes ie or nc");
    const std::string folder = SessionFolderArg(a.Positional[0]);
    const std::string file = a.Positional[1];
    if (const std::string fault = ReportNameFault(file); !fault.empty())
        return Fail("report", ExitBadInput, "the report " + file + " cannot be written: " + fault);
    if (const TOutputFolderFault fault = OutputFolderFault(file); fault.Code != 0)
        return Fail("report", fault.Code, "the report " + file + " cannot be written: " + fault.Text);

    TSessionClient client;
    if (const int code = client.CreateAndOpen(folder, "report"); code != ExitDone) return Fail("report", code, client.Error);
    int32_t results = 0;
    HRESULT hr = client.Results->GetSba_ResultCount(&results);
    if (FAILED(hr)) return Fail("report", ExitFailed, CallFailure("GetSba_ResultCount", hr));
    if (results == 0) return Fail("report", ExitBadInput, "the session " + folder + " holds no result to report");
    // Without graphs the report is the session's summary alone.
    int32_t graphs = 0;
    hr = client.Reports->GetSba_ReportCount(&graphs);
    if (FAILED(hr)) return Fail("report", ExitFailed, CallFailure("GetSba_ReportCount", hr));
    hr = client.Session->CreateHtmlReport(WideString(file).Get(), browser == "nc" ? 1 : 0);
    if (FAILED(hr)) return Fail("report", ExitFailed, CallFailure("CreateHtmlReport", hr));
    if (!IsPlainFile(file)) return Fail("report", ExitFailed, "no report was written to " + file);
    // The graphs counted are the pages written (a graph without data has none); the report removed
    // every earlier page it did not write again.
    int32_t pages = 0;
    const std::string pagesFolder = std::filesystem::path(file).replace_extension().string();
    for (int32_t n = 0; n < graphs; ++n)
        if (IsPlainFile(pagesFolder + "/Report" + std::to_string(n) + ".html")) ++pages;
    std::printf("report %s (%d graphs)\n", file.c_str(), pages);
    return ExitDone;
}

// Spreadsheets are named as the HTML report names each graph's: "Report" + its place in the
// session's list of graphs from 0; what is printed names the graph by its ID and title.
int ExcelCommand(const std::vector<std::string>& args) {
    const std::string kUsage = CommandUsage("excel");
    const TCommandArgs a = ParseCommandArgs(args, 2, {"graph", "name"});
    if (!a.Error.empty()) return Fail("excel", ExitBadInput, a.Error + "\n" + kUsage);
    if (a.Has("name") && !a.Has("graph")) return Fail("excel", ExitBadInput, "--name needs --graph\n" + kUsage);
    int32_t id = 0;
    if (a.Has("graph") && (!TryStrToInt(a.Get("graph"), id) || id < 1))
        return Fail("excel", ExitBadInput, "--graph takes a graph ID from 1");
    if (a.Has("name") && !IsPlainFileName(a.Get("name")))
        return Fail("excel", ExitBadInput, "--name takes a plain file name, without folders");
    const std::string folder = SessionFolderArg(a.Positional[0]);
    const std::string target = a.Positional[1];
    if (const TOutputFolderFault fault = OutputFolderFault(target); fault.Code != 0)
        return Fail("excel", fault.Code, "the folder " + target + " cannot be made: " + fault.Text);

    TSessionClient client;
    if (const int code = client.CreateAndOpen(folder, "excel"); code != ExitDone) return Fail("excel", code, client.Error);
    int32_t graphs = 0;
    HRESULT hr = client.Reports->GetSba_ReportCount(&graphs);
    if (FAILED(hr)) return Fail("excel", ExitFailed, CallFailure("GetSba_ReportCount", hr));
    if (graphs == 0) return Fail("excel", ExitBadInput, "the session has no graphs (make one with sba graph)");
    // A run of every graph also takes away what killed runs left of numbered files no graph writes now.
    if (!a.Has("graph"))
        RemoveOutputLeftovers(target, [](const std::string& file) { return IsNumberedFileName(file, "Report", ".xls"); });
    bool found = false;
    for (int32_t n = 0; n < graphs; ++n) {
        TComPtr<IDispatch> item;
        hr = client.Reports->GetSba_Report(n, item.PutOut());
        TComPtr<ISba_Report> report = SUCCEEDED(hr) ? item.As<ISba_Report>() : nullptr;
        int32_t reportId = 0;
        if (!report || FAILED(hr = report->GetReportID(&reportId)))
            return Fail("excel", ExitFailed, CallFailure("GetSba_Report", FAILED(hr) ? hr : E_NOINTERFACE));
        if (a.Has("graph") && reportId != id) continue;
        found = true;
        const std::string name = a.Get("name", "Report" + std::to_string(n));
        WideString answer, title;
        hr = client.Reports->CreateOneExcel(WideString(target).Get(), WideString(name).Get(), report.Get(),
                                            answer.PutOut());
        if (FAILED(hr)) return Fail("excel", ExitFailed, CallFailure("CreateOneExcel", hr));
        if (FAILED(hr = report->GetGraphTitle(title.PutOut()))) return Fail("excel", ExitFailed, CallFailure("GetGraphTitle", hr));
        // A graph without data has no spreadsheet, as it has no page in the report.
        if (answer.ToUtf8() == kGraphWithoutData) {
            std::printf("no data for graph %d: %s: no spreadsheet\n", reportId, title.ToUtf8().c_str());
            continue;
        }
        if (!answer.ToUtf8().empty()) return Fail("excel", ExitFailed, answer.ToUtf8());
        // A correlation graph writes nothing.
        const std::string file = target + "/" + name + ".xls";
        if (IsPlainFile(file))
            std::printf("wrote %s (graph %d: %s)\n", file.c_str(), reportId, title.ToUtf8().c_str());
    }
    if (!found) return Fail("excel", ExitBadInput, "the session has no graph " + std::to_string(id));
    return ExitDone;
}

}  // namespace sba
