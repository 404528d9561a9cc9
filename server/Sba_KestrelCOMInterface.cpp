/*
 * Sets up, runs and takes down one analysis session for an automation client. Initialize makes the
 * report and result managers, tries to get a report generator, and publishes the session's data,
 * view factory and generator through global references, which TearDown withdraws again. In
 * between, the client reaches the managers through this object, has the summary evaluated and
 * writes the HTML report from the open views. Graphs and summary rest on the results' data, so
 * they are released before the results.
 */
#include "Sba_KestrelCOMInterface.h"

#include <cstdlib>

#include "Apartment.h"
#include "Clock.h"
#include "AppSightBridge.h"
#include "FileSystem.h"
#include "GeneralSettings.h"
#include "ImportErrorLog.h"
#include "InprocServer.h"
#include "InstructionProcessors.h"
#include "RegionalSettings.h"
#include "ReportProcessorRefs.h"
#include "SbaChartFactory.h"
#include "SbaCOM_ReportManager.h"
#include "SbaCOM_ResultManager.h"
#include "SbaOS.h"
#include "Sba_UINamesMap.h"
#include "SbaReportGen.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartView.h"
#include "SbaImportSummary.h"
#include "SbaKeptParts.h"
#include "SbaResultMgr.h"
#include "SbaSettings.h"
#include "SbaSummaryData.h"
#include "SessionMgr.h"
#include "SettingsLog.h"
#include "UIProgress.h"
#include "WideString.h"

namespace sba {

namespace {
constexpr const char* JetMessage =
    "Analysis cannot synchronize Microsoft Jet delimiter with the regional setting list-separator.";

template <class I>
void HandOut(I* object, IDispatch** out) {
    if (!out) return;
    *out = nullptr;
    if (!object) return;
    IDispatch* dispatch = object;
    dispatch->AddRef();
    *out = dispatch;
}
}  // namespace

TSba_KestrelCOMInterface::TSba_KestrelCOMInterface() { SetMainThread(); }

TSba_KestrelCOMInterface::~TSba_KestrelCOMInterface() {
    WriteLogLine("TSba_KestrelCOMInterface.Destroy - begin", 3);
    // A failed Initialize has already called TearDown in its catch block, so nothing is left to
    // close.
    if (!initialized_) {
        WriteLogLine("TSba_KestrelCOMInterface.Destroy - The object was not fully inited so - exiting.", 3);
        return;
    }
    try {
        CloseAll();
    } catch (const std::exception& e) {
        // An exception must not leave the destructor; the rest of the teardown still has to run.
        WriteLogLine(std::string("TSba_KestrelCOMInterface.Destroy ") + e.what(), 3);
    }
    // CloseAll has normally done this already, and then the call does nothing. It matters when
    // CloseAll threw before it got that far.
    FreeSummaryData();
    TearDown();
    // The import benchmark's count of this library's waits (the managers and their imports are gone).
    AddCountedWaits();
    WriteLogLine("TSba_KestrelCOMInterface.Destroy - end", 3);
}

TSba_ResultMgr* TSba_KestrelCOMInterface::SessionData() const {
    // The pointer is borrowed from the result manager. It is null before Initialize has made that
    // manager and after TearDown has let it go.
    return resultManager_ ? resultManager_->GetResultMgr() : nullptr;
}

namespace {

// The report manager's spreadsheet export of one graph: the report writer's graph entry exports it.
void ExportGraphData(TSba_ChartView& window, const std::string& fileName) {
    // The report exists for this one export, so the graph just added is entry 0.
    TSba_ReportGen report;
    report.AddGraph(std::make_unique<TSba_ReportGenObj>(&window));
    report.GetItem(0).ExportGraphToExcel(fileName);
}

}  // namespace

void TSba_KestrelCOMInterface::Initialize() {
    initialized_ = false;
    InstallWaitsClock();
    WriteLogLine("TSba_KestrelCOMInterface.Initialize - begin", 3);
    try {
        // The format is derived from the user's list separator, such as ";" or ",". If it cannot
        // be set, the whole initialisation fails.
        if (!SetJetTextFormat(JetTextFormatFor(std::string(1, RegionalSettings().ListSeparator())))) {
            WriteLogLine(std::string("***** Warning ***** TSba_KestrelCOMInterface.Initialize - ") + JetMessage, 3);
            throw Exception(JetMessage);
        }
        reportManager_ = NewComObject<TSbaCOM_ReportManager>();
        reportManager_->SetSession(this);
        SetGraphExcelExporter(ExportGraphData);
        resultManager_ = NewComObject<TSbaCOM_ResultManager>();
        // A plain back pointer that holds no reference, so the two objects do not keep each other
        // alive. TearDown has to clear it.
        resultManager_->SessionObject = this;

        reportGenerator_ = nullptr;
        const HRESULT hr = CreateComObject(CLASS_RG_Facade, IRG_Facade::InterfaceID, reportGenerator_.PutOutVoid());
        // The session works without a report generator: the failure is logged, the pointer stays
        // null and DoRegisterInstProcessors then has nothing to register with.
        if (FAILED(hr)) {
            reportGenerator_ = nullptr;
            WriteLogLine("TSba_KestrelCOMInterface.Initialize - no report generator: " + OleErrorText(hr), 3);
        }

        sessionFolder_.clear();
        workingDatabasePath_.clear();
        SessionData()->WorkingPath.clear();
        // SessionData reads through resultManager_, so this can only follow the creation of the
        // result manager above.
        SessionMgr()->SetActiveResult(SessionData());
        newSession_ = false;
        SetSummaryData(nullptr);

        const TGeneralSettings settings = ReadGeneralSettings();
        MonBaseGranularity = settings.MonBaseGran;
        HideMessages = settings.HideMessagesInCOMServerMode;
        SetAppSightBridgePath(settings.AppSightBridge);
        // A client that shows the user what each import could not read (the host's import) asks
        // for every import's error log whatever the product settings say.
        if (const char* log = std::getenv("SBA_IMPORT_ERROR_LOG")) SetImportErrorLogAlwaysOn(std::string(log) == "1");

        // The global references are remembered in the published members. TearDown compares against
        // these and so leaves alone a reference that another session has set since.
        ResultManagerRef = publishedSession_ = SessionData();
        ChartViewFactoryRef = publishedFactory_ = &reportManager_->ViewFactory();
        ReportGeneratorRef = reportGenerator_;
        publishedGenerator_ = reportGenerator_.Get();

        UINamesMapInitialize();
        UINamesMap()->Load(GetDataPath() + "RG_UINames.ini");
        // Null stands for this object's own generator.
        DoRegisterInstProcessors(nullptr);
    } catch (...) {
        // Withdraws whatever was published up to the failure. TearDown copes with a half-built
        // object because it tests each pointer before using it.
        TearDown();
        throw;
    }
    initialized_ = true;
    WriteLogLine("TSba_KestrelCOMInterface.Initialize - end", 3);
}

void TSba_KestrelCOMInterface::TearDown() {
    // Each global reference is reset only while it still points to this session's object. The
    // published members are cleared afterwards, so a second call finds nothing to withdraw.
    if (SummaryDataRef == summary_.get()) SummaryDataRef = nullptr;
    if (publishedSession_ && ResultManagerRef == publishedSession_) ResultManagerRef = nullptr;
    if (publishedFactory_ && ChartViewFactoryRef == publishedFactory_) ChartViewFactoryRef = nullptr;
    if (publishedGenerator_ && ReportGeneratorRef.Get() == publishedGenerator_) ReportGeneratorRef = nullptr;
    publishedSession_ = nullptr;
    publishedFactory_ = nullptr;
    publishedGenerator_ = nullptr;
    reportGenerator_ = nullptr;
    // A client may hold references to the managers beyond this object's life. Their way back to
    // the session is cut before the references here are dropped.
    if (resultManager_) resultManager_->SessionObject = nullptr;
    if (reportManager_) reportManager_->SetSession(nullptr);
    reportManager_ = nullptr;
    resultManager_ = nullptr;
}

void TSba_KestrelCOMInterface::CloseAll() {
    const TSessionUpdate update(SessionMgr());
    // Users go before what they use: reports, summary, cached graphs and the client's result
    // objects, and the results last.
    if (reportManager_) reportManager_->ReleaseReports();
    // The summary's graphs and the cached template graphs keep tables of the session's database.
    FreeSummaryData();
    if (reportManager_) reportManager_->ViewFactory().ClearCache();
    // The client's objects lose their pointers before the loop below deletes the results they
    // point to.
    if (resultManager_) resultManager_->ReleaseResultObjects();
    if (TSba_ResultMgr* data = SessionData())
        for (int32_t n = data->GetCount(); n > 0; --n) data->DeleteResult(0, false);
}

void TSba_KestrelCOMInterface::ReleaseGraphsOf(const TSba_Result* result, bool all) {
    if (!reportManager_) return;
    reportManager_->FreeViews([&](TSba_ChartView& view) {
        // A view without chart data cannot be matched to a result and is released too. With the
        // flag all set, the result is not compared.
        const TSba_ChartData* data = view.HasChart() ? view.GetChart()->GetChartData() : nullptr;
        return all || !data || data->GetResult() == result;
    });
    // Cached template graphs are not among the views, so they are cleared separately, whichever
    // result is leaving.
    reportManager_->ViewFactory().ClearCache();
}

void TSba_KestrelCOMInterface::RebuildGraphs() {
    if (!reportManager_) return;
    for (int32_t j = 0; j < reportManager_->ReportCount(); ++j) {
        TSba_ChartView* view = reportManager_->GetView(j);
        if (!view || !view->HasChart()) continue;
        // Each graph is handled on its own: one that fails is logged and the remaining ones are
        // still rebuilt.
        try {
            // Queried anew into a table of its own; the next save keeps that one.
            TSba_Chart* chart = view->GetChart();
            if (TSba_ChartData* data = chart->GetChartData()) data->Rebuild();
            chart->SetSaved(false);
            view->Refresh();
        } catch (const std::exception& e) {
            WriteLogLine("A graph was not built anew after a result left the session: " + std::string(e.what()), llError);
        }
    }
}

void TSba_KestrelCOMInterface::SetSummaryData(std::unique_ptr<TSba_SummaryData> summary) {
    // The global reference is withdrawn before the old summary is destroyed by the assignment, so
    // it does not point to a deleted object meanwhile. The failure text and the outdated mark
    // belong to the old summary and go with it.
    if (SummaryDataRef == summary_.get()) SummaryDataRef = nullptr;
    summary_ = std::move(summary);
    summaryFailure_.clear();
    summaryOutdated_ = false;
    SummaryDataRef = summary_.get();
}

void TSba_KestrelCOMInterface::FreeSummaryData() {
    if (!summary_) return;
    // The factory's cached graphs are cleared while the summary is still there;
    // SetSummaryData(nullptr) then deletes it.
    if (summary_->ChartFactory) summary_->ChartFactory->ClearCache();
    SetSummaryData(nullptr);
}

HRESULT TSba_KestrelCOMInterface::GetSba_ResultManager(IDispatch** Value) {
    return Guard(ISba_KestrelCOMInterface::InterfaceID, [&] {
        HandOut(static_cast<ISba_ResultManager*>(resultManager_.Get()), Value);
    }, Value);
}

HRESULT TSba_KestrelCOMInterface::GetSba_ReportManager(IDispatch** Value) {
    return Guard(ISba_KestrelCOMInterface::InterfaceID, [&] {
        HandOut(static_cast<ISba_ReportManager*>(reportManager_.Get()), Value);
    }, Value);
}

HRESULT TSba_KestrelCOMInterface::CreateHtmlReport(BSTR ReportPath, int32_t BrowserType) {
    return Guard(ISba_KestrelCOMInterface::InterfaceID, [&] {
        try {
            // An empty session leaves this block early and without an error, before any report is
            // written.
            WriteLogLine("TSba_KestrelCOMInterface.CreateHtmlReport - begin", 3);
            const std::string path = BstrToUtf8(ReportPath);
            WriteLogLine("Path: " + path, 4);
            // Without graphs the report is the summary alone: the writer lists no graph page then.
            if (SessionData()->GetCount() == 0) return;
            TSba_ReportGen report;
            for (int32_t i = 0; i < reportManager_->ReportCount(); ++i) {
                TSba_ChartView* window = reportManager_->GetView(i);
                if (!window) continue;
                if (window->HasChart()) {
                    TSba_Chart* chart = window->GetChart();
                    // Legend columns and values are brought up to date for each chart before its
                    // window is handed to the writer.
                    chart->ApplyLegendColumns();
                    if (TSba_ChartData* data = chart->GetChartData())
                        for (int32_t k = 0; k < data->SeriesInfoCount(); ++k)
                            if (TSba_SeriesInfo* info = data->GetSeriesInfo(k)) info->CalcLegendValues();
                }
                // A window without a chart is added as well; only null views are left out.
                report.AddGraph(std::make_unique<TSba_ReportGenObj>(window));
            }
            report.SetSummaryData(summary_.get());
            // The remembered failure counts only while there is no summary; an existing summary
            // clears it.
            report.SummaryFailure = summary_ ? std::string() : summaryFailure_;
            // A report cut short is a failure of the call, with the file and the reason; so is a
            // report whose summary page can only say that the summary could not be read.
            if (!report.WriteHtmlReport(path, false, BrowserType == 1 ? "NC" : "IE")) throw Exception(report.ErrorText);
            // The report has been written by this time. The call still fails, so the client learns
            // that the summary is absent from it.
            if (!report.SummaryFailure.empty())
                throw Exception("The report " + path + " has no summary: " + report.SummaryFailure);
            WriteLogLine("TSba_KestrelCOMInterface.CreateHtmlReport - end", 3);
        } catch (const std::exception& e) {
            WriteLogLine(std::string("CreateHtmlReport ") + e.what(), 3);
            // Logged here and passed on, so that Guard sees the failure.
            throw;
        }
    });
}

HRESULT TSba_KestrelCOMInterface::CreateSummaryData() {
    return Guard(ISba_KestrelCOMInterface::InterfaceID, [&] {
        try {
            WriteLogLine("TSba_KestrelCOMInterface.CreateSummaryData - begin", 3);
            SetScaledProgress(80);
            if (SessionData()->GetCount() == 0) return;
            EvaluateSummary();
            WriteLogLine("TSba_KestrelCOMInterface.CreateSummaryData - end", 3);
        } catch (const std::exception& e) {
            // The exception ends here: it is logged and not passed on to Guard, unlike in
            // CreateHtmlReport.
            WriteLogLine(std::string("CreateSummaryData ") + e.what(), 3);
        }
    });
}

void TSba_KestrelCOMInterface::EvaluateSummary() {
    TSba_ResultMgr* data = SessionData();
    // Its graphs would be built again from the tables of the results it summed up.
    if (summaryOutdated_) FreeSummaryData();
    // The import that added the last result has evaluated the shipped definition over the
    // session's results and saved it with its values: that evaluation is taken over, its
    // values shown as they stand, as when a saved summary is opened.
    const std::string& evaluated = data->ShippedSummaryOfResults;
    // All three conditions are needed: no summary held yet, a recorded path, and a file at that
    // path. A summary already held is kept, but calculated again below.
    const bool takenOver = !summary_ && !evaluated.empty() && FileExists(evaluated);
    if (!summary_)
        SetSummaryData(std::make_unique<TSba_SummaryData>(
            data->GetFirstResult(), takenOver ? evaluated : GetDataPath() + kShippedSummaryDefinition));
    // Set on each call, for a kept summary too. FreeSummaryData later clears the cache through
    // this pointer.
    summary_->ChartFactory = &reportManager_->ViewFactory().ChartFactory();
    // An evaluation anew keeps the rows of the results imported before, as the import's own does.
    TSba_KeptPartsScope keptParts(takenOver ? nullptr : data->GetDatabase());
    summary_->BuildData();
    // A summary taken over already carries its saved values, so only its data is built.
    if (!takenOver) summary_->Calculate();
    // After a cancelled evaluation Finish is not called, because not all parts were gone through.
    if (summary_->ErrorCode != kSummaryCancelled) keptParts.Finish();
}

HRESULT TSba_KestrelCOMInterface::Get_ReportGenerator(IRG_Facade** Value) {
    return Guard(ISba_KestrelCOMInterface::InterfaceID, [&] {
        if (!Value) return;
        *Value = reportGenerator_.Get();
        // By COM's rule for out parameters the client receives a reference of its own and has to
        // release it.
        if (*Value) (*Value)->AddRef();
    }, Value);
}

HRESULT TSba_KestrelCOMInterface::Set_ReportGenerator(IRG_Facade* Value) {
    // This only exchanges the reference. The instruction processors are not registered with the
    // new generator here; RegisterInstProcessors does that.
    return Guard(ISba_KestrelCOMInterface::InterfaceID, [&] { reportGenerator_ = TComPtr<IRG_Facade>(Value); });
}

HRESULT TSba_KestrelCOMInterface::RegisterInstProcessors(IRG_Facade* ReportGenerator) {
    return Guard(ISba_KestrelCOMInterface::InterfaceID, [&] { DoRegisterInstProcessors(ReportGenerator); });
}

void TSba_KestrelCOMInterface::DoRegisterInstProcessors(IRG_Facade* generator) {
    // A generator passed in goes before the session's own, and with neither there is nothing to
    // do. So RegisterInstProcessors(null) registers with the current one.
    IRG_Facade* target = generator ? generator : reportGenerator_.Get();
    if (!target) return;
    // The generator may be replaced by a call it makes back: keep it for the loop.
    const TComPtr<IRG_Facade> keep(target);
    for (const TInstructionProcessorEntry& entry : InstructionProcessorTable()) {
        // The processor and its name live for one turn of the loop, so a generator that goes on
        // using them needs its own reference and its own copy.
        TComPtr<IRG_InstructionProcessor> processor = entry.Make();
        const WideString name(entry.Name);
        SafeCallCheck(keep->RegisterInstructionProcessor(name.Get(), processor.Get()));
    }
}

}  // namespace sba
