#pragma once
// TSbaCOM_ReportManager: makes and keeps the session's reports. It owns the chart-view factory
// (with the chart factory's cache of template graphs), numbers its reports 1, 2, 3, ... (never
// reused), finds them by number, merges two into one graph, deletes them, exports their data to
// spreadsheet files and creates statistics objects.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ComPtr.h"
#include "KestrelCOM_IMP.h"
#include "SbaCOM_Report.h"
#include "SbaChartViewFactory.h"

namespace sba {

// Writes the data of one graph window into a spreadsheet file (the grid export). Until one is
// installed the spreadsheet methods fail with E_NOTIMPL.
using TGraphExcelExporter = std::function<void(TSba_ChartView& window, const std::string& fileName)>;
// Installs the exporter (empty: none) and answers the previous one.
TGraphExcelExporter SetGraphExcelExporter(TGraphExcelExporter exporter);

class TSbaCOM_ReportManager : public TKestrelAutoObject<ISba_ReportManager> {
public:
    TSbaCOM_ReportManager() : TKestrelAutoObject("TSbaCOM_ReportManager") {}
    ~TSbaCOM_ReportManager() override;
    void Initialize() override;

    // The back reference the session object sets (not counted).
    void SetSession(TSba_KestrelCOMInterface* session) { session_ = session; }
    TSba_KestrelCOMInterface* Session() const { return session_; }

    TSba_ChartViewFactory& ViewFactory() { return *factory_; }
    // The ID of the next report.
    int32_t NextReportID() { return ++lastId_; }
    // The last ID given, and the count set back to it after an opening that is taken back.
    int32_t LastReportID() const { return lastId_; }
    void SetLastReportID(int32_t id) { lastId_ = id; }
    int32_t ReportCount() const { return static_cast<int32_t>(reports_.size()); }
    // EListError outside the list.
    TSbaCOM_Report& Report(int32_t index) const;
    // The window of report Index; nil outside the list.
    TSba_ChartView* GetView(int32_t index) const;
    // A new report for the window with the next ID, appended to the list.
    TSbaCOM_Report& AddReport(TComponentPtr<TSba_ChartView> window);
    // Releases every report. The windows of every report made here go now, also of those a client
    // still holds: they belong to the session that closes.
    void ReleaseReports();
    // Frees the windows of the reports made here for which Which answers true.
    void FreeViews(const std::function<bool(TSba_ChartView&)>& which);
    // A report made here is being destroyed.
    void ForgetReport(TSbaCOM_Report* report);

    HRESULT GetSba_ReportCount(int32_t* count) override;
    HRESULT GetSba_Report(int32_t index, IDispatch** Value) override;
    HRESULT CreateSba_Report(ISba_Result* ResultObj, BSTR DefFileName, IDispatch** Value) override;
    HRESULT SetGlobalFilter(int32_t StratTime, int32_t EndTime, BSTR TransactionsList, HRESULT* Value) override;
    HRESULT GetGlobalFilter(int32_t* StartTime, int32_t* EndTime, BSTR* ShownTransactionList, HRESULT* Value) override;
    HRESULT CreateMergedGraph(BSTR Name, int32_t MergeType, ISba_Report* ReportObj1, ISba_Report* ReportObj2,
                              IDispatch** Value) override;
    HRESULT DeleteGraph(ISba_Report* ReportObject, BSTR* Value) override;
    HRESULT GetTransactionsList(BSTR* TransactionsList, ISba_Result* ResultObj, HRESULT* Value) override;
    HRESULT CreateOneExcel(BSTR DirectoryPath, BSTR FileName, ISba_Report* ReportObject, BSTR* Result) override;
    HRESULT CreateAllExcels(BSTR DirectoryPath, BSTR* Result) override;
    HRESULT CreateStatistics(IDispatch** Statistics) override;

private:
    template <class F, class... Outs>
    HRESULT Run(F&& body, Outs*... outs) {
        return Guard(ISba_ReportManager::InterfaceID, std::forward<F>(body), outs...);
    }
    // The position of the first report with the ID of ReportObject, -1 for none.
    int32_t IndexOfReport(ISba_Report* reportObject) const;

    TSba_KestrelCOMInterface* session_ = nullptr;
    std::vector<TComPtr<TSbaCOM_Report>> reports_;
    std::vector<TSbaCOM_Report*> made_;  // every report made here that still lives (not counted)
    int32_t lastId_ = 0;
    std::unique_ptr<TSba_ChartViewFactory> factory_;
    bool initialized_ = false;
};

}  // namespace sba
