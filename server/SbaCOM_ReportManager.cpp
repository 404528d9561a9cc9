/*
 * Keeps the session's graph reports and answers the client's calls on them. A report comes from a
 * stored template plus a result, or from merging the charts of two existing reports; either way
 * the factory makes a window and AddReport wraps, numbers and lists it. Two lists share the work:
 * reports_ holds counted references and is what clients index, while made_ holds bare pointers to
 * living reports, including those deleted from the list but still held by a client. Interface
 * bodies run inside Run, so they throw on errors, while the delete and spreadsheet calls return
 * expected refusals as text. Initialize must run first, because it creates the factory.
 */
#include "SbaCOM_ReportManager.h"

#include <cerrno>
#include <cstring>

#include "Collections.h"
#include "FileSystem.h"
#include "HandleRegistry.h"
#include "OutputFile.h"
#include "PathNames.h"
#include "SbaCOM_Statistics.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartView.h"
#include "SbaResult.h"
#include "SafeCall.h"
#include "SettingsLog.h"
#include "SysUtils.h"
#include "WideString.h"

namespace sba {

namespace {

// The delete and spreadsheet methods hand these texts back in their out string and return
// normally, so a client has to look at the string as well as the HRESULT.
constexpr char kReportNotFound[] = "The requested report can not be found in the list";
constexpr char kSavingPathNull[] = "Saving path is null";
constexpr char kExcelNameNull[] = "Input Excel file name is null";
constexpr char kReportListEmpty[] = "Report list is empty";
constexpr uint8_t kCorrelationChart = 1;

// The function-local static is built on first use, so an exporter can be installed during start-up
// whatever the initialization order. One exporter serves every manager in the process.
TGraphExcelExporter& InstalledExporter() {
    static TGraphExcelExporter exporter;
    return exporter;
}

void ExportToExcel(TSba_ChartView& window, const std::string& fileName) {
    const TGraphExcelExporter& exporter = InstalledExporter();
    if (!exporter) throw EOleSysError("The spreadsheet export is not available", E_NOTIMPL);
    exporter(window, fileName);
}

void NeedOutPointer(const void* out) {
    if (!out) throw EOleSysError("Invalid pointer", E_POINTER);
}

// The added reference belongs to the caller, who must release it. The cast names ISba_Report so
// that the pointer comes from that interface of the object.
IDispatch* DispatchOf(TSbaCOM_Report& report) {
    IDispatch* dispatch = static_cast<ISba_Report*>(&report);
    dispatch->AddRef();
    return dispatch;
}

// The folder without one trailing separator; "" for none.
std::string SavingFolder(BSTR path) {
    std::string folder = BstrToUtf8(path);
    // Callers append "/" and a file name, so "C:\out\" becomes "C:\out" and later
    // "C:\out/Report1.xls". Only one separator is cut.
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    return folder;
}

void MakeFolder(const std::string& folder) {
    if (!DirectoryExists(folder) && !ForceDirectories(folder))
        throw Exception("Unable to create directory " + folder + ": " + std::strerror(errno));
}

// HasChart is asked first so that GetChart is called only when there is a chart; a window without
// one counts as no correlation graph.
bool IsCorrelationGraph(TSba_ChartView& window) {
    TSba_Chart* chart = window.HasChart() ? window.GetChart() : nullptr;
    return chart && chart->GetChartType() == kCorrelationChart;
}

// The window a report object names; EOleSysError for a nil interface or an unknown handle.
TSba_ChartView& WindowOf(ISba_Report* report, const char* argument) {
    // The client passes an interface, not a class pointer, so the window is found by asking for
    // its handle and looking that up in the registry as a graph window. A handle of another kind
    // is refused like an unknown one.
    if (!report) throw EOleSysError(std::string("No report object given for ") + argument, E_INVALIDARG);
    int32_t handle = 0;
    SafeCallCheck(report->GetReportObject(&handle));
    TSba_ChartView* window = FindHandleAs<TSba_ChartView>(handle, THandleKind::GraphWindow);
    if (!window) throw EOleSysError(std::string("The report object of ") + argument + " names no graph", E_INVALIDARG);
    return *window;
}

}  // namespace

TGraphExcelExporter SetGraphExcelExporter(TGraphExcelExporter exporter) {
    // The moved-from function is left in an unspecified state, so it must be assigned before
    // anyone can call it again.
    TGraphExcelExporter previous = std::move(InstalledExporter());
    InstalledExporter() = std::move(exporter);
    return previous;
}

void TSbaCOM_ReportManager::Initialize() {
    // Cleared first and set last: if a step in between throws, the destructor sees a half-built
    // manager and skips its clean-up.
    initialized_ = false;
    TKestrelAutoObject::Initialize();
    WriteLogLine("TSbaCOM_ReportManager.Initialize - begin", 3);
    reports_.clear();
    factory_ = std::make_unique<TSba_ChartViewFactory>();
    lastId_ = 0;
    initialized_ = true;
    WriteLogLine("TSbaCOM_ReportManager.Initialize - end", 3);
}

TSbaCOM_ReportManager::~TSbaCOM_ReportManager() {
    WriteLogLine("TSbaCOM_ReportManager.Destroy - begin", 3);
    if (!initialized_) {
        WriteLogLine("TSbaCOM_ReportManager.Destroy - The object was not fully inited so - exiting.", 3);
        return;
    }
    // The order matters. This frees the windows and drops the list's references, and reports that
    // die here take themselves out of made_. What remains in made_ is held by clients and must
    // lose its pointer to this manager before the manager is gone.
    ReleaseReports();
    // A report a client still holds no longer tells this manager when it goes.
    for (TSbaCOM_Report* report : made_) report->SetManager(nullptr);
    made_.clear();
    // Reset by hand after the windows have gone.
    factory_.reset();
    WriteLogLine("TSbaCOM_ReportManager.Destroy - end", 3);
}

TSbaCOM_Report& TSbaCOM_ReportManager::Report(int32_t index) const {
    if (index < 0 || index >= ReportCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return *reports_[static_cast<size_t>(index)];
}

TSba_ChartView* TSbaCOM_ReportManager::GetView(int32_t index) const {
    // Unlike Report, a bad index gives nil instead of an exception. Nil also comes back for a
    // listed report whose window was already freed, so callers can't tell the two apart.
    if (index < 0 || index >= ReportCount()) return nullptr;
    return reports_[static_cast<size_t>(index)]->GetView();
}

TSbaCOM_Report& TSbaCOM_ReportManager::AddReport(TComponentPtr<TSba_ChartView> window) {
    TComPtr<TSbaCOM_Report> report = NewComObject<TSbaCOM_Report>();
    report->SetProgID("KestrelCOM.SbaCOM_Report");
    report->SetView(std::move(window));
    report->SetReportID(NextReportID());
    // Set before the bare pointer enters made_, so that the report's end is always announced and
    // made_ never keeps a dead pointer. The returned reference is good only while the list or a
    // client holds the report.
    report->SetManager(this);
    made_.push_back(report.Get());
    reports_.push_back(report);
    return *report;
}

void TSbaCOM_ReportManager::ReleaseReports() {
    // Windows go first, through made_, because clearing reports_ alone would miss reports a client
    // still holds. Clearing also can't happen inside that loop: dying reports erase themselves
    // from made_.
    FreeViews([](TSba_ChartView&) { return true; });
    reports_.clear();
}

// Only windows are freed here, not reports, so made_ stays unchanged during the loop. The filter
// is never called for a report without a window.
void TSbaCOM_ReportManager::FreeViews(const std::function<bool(TSba_ChartView&)>& which) {
    for (TSbaCOM_Report* report : made_)
        if (report->GetView() && which(*report->GetView())) report->FreeView();
}

void TSbaCOM_ReportManager::ForgetReport(TSbaCOM_Report* report) {
    std::erase(made_, report);
}

// Compares IDs rather than pointers, as the argument is a bare interface. A deleted report that a
// client still holds normally gives -1, since its ID has left the list.
int32_t TSbaCOM_ReportManager::IndexOfReport(ISba_Report* reportObject) const {
    if (!reportObject) throw EOleSysError("No report object given", E_INVALIDARG);
    int32_t id = 0;
    SafeCallCheck(reportObject->GetReportID(&id));
    for (size_t i = 0; i < reports_.size(); ++i)
        if (reports_[i]->ReportID() == id) return static_cast<int32_t>(i);
    return -1;
}

HRESULT TSbaCOM_ReportManager::GetSba_ReportCount(int32_t* count) {
    return Run([&] {
        NeedOutPointer(count);
        *count = ReportCount();
    });
}

HRESULT TSbaCOM_ReportManager::GetSba_Report(int32_t index, IDispatch** Value) {
    // Index is a position from 0, not a report ID, and positions shift on deletion: with reports
    // 1, 2 and 3, deleting 2 makes index 1 answer report 3.
    return Run([&] { *Value = DispatchOf(Report(index)); }, Value);
}

HRESULT TSbaCOM_ReportManager::CreateSba_Report(ISba_Result* ResultObj, BSTR DefFileName, IDispatch** Value) {
    return Run(
        [&] {
            const std::string name = BstrToUtf8(DefFileName);
            try {
                WriteLogLine("TSbaCOM_ReportManager.CreateSba_Report - begin", 3);
                WriteLogLine("File: " + name, 4);
                if (!ResultObj) throw EOleSysError("No result object given", E_INVALIDARG);
                int32_t handle = 0;
                SafeCallCheck(ResultObj->GetResultObject(&handle));
                TSba_Result* result = FindHandleAs<TSba_Result>(handle, THandleKind::Result);
                if (!result) throw EOleSysError("The result object names no result of the session", E_INVALIDARG);
                TComponentPtr<TSba_ChartView> window = factory_->CreateViewFromTemplateName(name, {result});
                // A graph without data is no graph of the session: it goes with what it made.
                if (window && !window->IsChartReady()) {
                    // The tables must be dropped while the window still exists, since the chart
                    // data is reached through it.
                    if (window->HasChart())
                        if (TSba_ChartData* data = window->GetChart()->GetChartData()) data->DropMadeResultTables();
                    window.reset();
                }
                // The ID is taken only here, so a graph without data uses up no number. Without a
                // window the call ends without an error and sets no report, so clients must check
                // Value.
                if (window) *Value = DispatchOf(AddReport(std::move(window)));
                WriteLogLine("TSbaCOM_ReportManager.CreateSba_Report - end", 3);
            } catch (const std::exception& e) {
                // Logged and thrown on, so that Run still turns the failure into the call's
                // result.
                WriteLogLine(std::string("CreateSba_Report ") + e.what(), 3);
                throw;
            }
        },
        Value);
}

HRESULT TSbaCOM_ReportManager::SetGlobalFilter(int32_t, int32_t, BSTR, HRESULT*) {
    return Run([] {});
}

HRESULT TSbaCOM_ReportManager::GetGlobalFilter(int32_t*, int32_t*, BSTR* ShownTransactionList, HRESULT*) {
    return Run([] {}, ShownTransactionList);
}

HRESULT TSbaCOM_ReportManager::GetTransactionsList(BSTR* TransactionsList, ISba_Result*, HRESULT*) {
    return Run([] {}, TransactionsList);
}

HRESULT TSbaCOM_ReportManager::CreateMergedGraph(BSTR Name, int32_t MergeType, ISba_Report* ReportObj1,
                                                 ISba_Report* ReportObj2, IDispatch** Value) {
    return Run(
        [&] {
            auto chartOf = [](TSba_ChartView& window, const char* argument) {
                auto* chart = dynamic_cast<TSba_Chart*>(window.GetAttachedChart());
                if (!chart) throw EOleSysError(std::string("The graph of ") + argument + " has no chart", E_INVALIDARG);
                return chart;
            };
            // Both charts are resolved before the factory is called, so a bad argument leaves no
            // new window and uses no ID. The two source reports stay in the list.
            TSba_Chart* first = chartOf(WindowOf(ReportObj1, "ReportObj1"), "ReportObj1");
            TSba_Chart* second = chartOf(WindowOf(ReportObj2, "ReportObj2"), "ReportObj2");
            // Any value other than 1 or 2 means kind 3, so 0, 7 and -1 all merge the same way.
            const uint8_t kind = MergeType == 1 ? 1 : MergeType == 2 ? 2 : 3;
            TComponentPtr<TSba_ChartView> window = factory_->CreateMergedView(kind, first, second, BstrToUtf8(Name));
            if (!window) throw Exception("The graphs could not be merged");
            *Value = DispatchOf(AddReport(std::move(window)));
        },
        Value);
}

HRESULT TSbaCOM_ReportManager::DeleteGraph(ISba_Report* ReportObject, BSTR* Value) {
    return Run(
        [&] {
            const int32_t index = IndexOfReport(ReportObject);
            if (index < 0) {
                *Value = BstrFromUtf8(kReportNotFound);
                return;
            }
            // This extra reference keeps the report alive until erase has finished; its
            // destructor, which calls back into this manager, then runs with the list already
            // consistent.
            TComPtr<TSbaCOM_Report> report = reports_[static_cast<size_t>(index)];
            reports_.erase(reports_.begin() + index);
        },
        Value);
}

HRESULT TSbaCOM_ReportManager::CreateOneExcel(BSTR DirectoryPath, BSTR FileName, ISba_Report* ReportObject,
                                              BSTR* Result) {
    return Run(
        [&] {
            const std::string folder = SavingFolder(DirectoryPath);
            if (BstrToUtf8(DirectoryPath).empty()) {
                *Result = BstrFromUtf8(kSavingPathNull);
                return;
            }
            const std::string name = BstrToUtf8(FileName);
            // A name with folders in it counts as none.
            const bool plain = IsPlainFileName(name);
            // An empty name and one with folders get the same answer, so the log line is the only
            // place where the second case can be recognized.
            if (!name.empty() && !plain)
                WriteLogLine("CreateOneExcel: the file name " + name + " is no plain file name", llWarning);
            if (!plain) {
                *Result = BstrFromUtf8(kExcelNameNull);
                return;
            }
            // The folder is made before the report is looked up, so it may exist afterwards even
            // when the answer is that the report was not found.
            MakeFolder(folder);
            // What a killed run writing this file left goes.
            RemoveOutputLeftovers(folder, [&name](const std::string& target) { return target == name + ".xls"; });
            const int32_t index = IndexOfReport(ReportObject);
            if (index < 0) {
                *Result = BstrFromUtf8(kReportNotFound);
                return;
            }
            TSba_ChartView* window = reports_[static_cast<size_t>(index)]->GetView();
            if (window && !window->IsChartReady()) {
                *Result = BstrFromUtf8(kGraphWithoutData);
                return;
            }
            // A correlation graph, or a report whose window was freed, writes no file and gets no
            // message in Result.
            if (window && !IsCorrelationGraph(*window)) ExportToExcel(*window, folder + "/" + name + ".xls");
        },
        Result);
}

HRESULT TSbaCOM_ReportManager::CreateAllExcels(BSTR DirectoryPath, BSTR* Result) {
    return Run(
        [&] {
            if (BstrToUtf8(DirectoryPath).empty()) {
                *Result = BstrFromUtf8(kSavingPathNull);
                return;
            }
            const std::string folder = SavingFolder(DirectoryPath);
            if (reports_.empty()) {
                *Result = BstrFromUtf8(kReportListEmpty);
                return;
            }
            MakeFolder(folder);
            // What killed runs writing the numbered files left goes.
            RemoveOutputLeftovers(folder,
                                  [](const std::string& target) { return IsNumberedFileName(target, "Report", ".xls"); });
            // Counts exported files, not reports: if the second of three reports is a correlation
            // graph, the first and third become Report1.xls and Report2.xls. Reports without data
            // are skipped silently, where CreateOneExcel answers with a text. An exporter error
            // ends the loop and leaves the files already written.
            int n = 1;
            for (const TComPtr<TSbaCOM_Report>& report : reports_) {
                TSba_ChartView* window = report->GetView();
                if (!window || !window->IsChartReady() || IsCorrelationGraph(*window)) continue;
                ExportToExcel(*window, folder + "/Report" + std::to_string(n) + ".xls");
                ++n;
            }
        },
        Result);
}

HRESULT TSbaCOM_ReportManager::CreateStatistics(IDispatch** Statistics) {
    return Run(
        [&] {
            // The local pointer gives up its reference at the end of the body, so the AddRef below
            // supplies the one the client receives. The manager keeps no list of statistics
            // objects.
            TComPtr<TSba_Statistics> statistics = NewComObject<TSba_Statistics>(this);
            statistics->SetProgID("KestrelCOM.SbaCOM_Statistics");
            IDispatch* dispatch = static_cast<ISba_Statistics*>(statistics.Get());
            dispatch->AddRef();
            *Statistics = dispatch;
        },
        Statistics);
}

}  // namespace sba
