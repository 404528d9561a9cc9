#pragma once
// TSba_KestrelCOMInterface: the session object a client creates first. It owns the result manager
// and the report manager, keeps the report generator, the session folder, the working database of
// a new session and the session's summary document, and sets up the process-wide state the other
// subsystems read while it lives (the process holds one session object: the one created last owns
// that state). Its creating thread becomes the apartment thread.
#include <memory>
#include <string>

#include "AutoObject.h"
#include "KestrelCOM_TLB.h"

namespace sba {

class TCustomIniFile;
class TSbaCOM_ReportManager;
class TSbaCOM_ResultManager;
class TSba_ChartViewFactory;
class TSba_Result;
class TSba_ResultMgr;
class TSba_SummaryData;

class TSba_KestrelCOMInterface : public TAutoImplements<ISba_KestrelCOMInterface> {
public:
    TSba_KestrelCOMInterface();
    ~TSba_KestrelCOMInterface() override;
    void Initialize() override;

    // Closes every report and result of the session.
    void CloseAll();
    // Keeps Summary (owned; nil: none) and publishes it to the report processors.
    void SetSummaryData(std::unique_ptr<TSba_SummaryData> summary);
    void FreeSummaryData();
    TSba_SummaryData* SummaryData() const { return summary_.get(); }
    // A result was added: the summary document sums up the session without it, and the next
    // CreateSummaryData makes it anew. Until then it stays as it is (and is saved so).
    void SummaryOutdated() { summaryOutdated_ = true; }

    // The session file: 0 opened, -1 its upgrade did not reach the current version.
    int32_t OpenWorkspace(const std::string& fileName);
    // Writes the session file and the graph files into the session folder.
    void SaveWorkspace();
    void MarkChartsSaved();
    bool PrepareDatabase();

    TSbaCOM_ResultManager* ResultManager() const { return resultManager_.Get(); }
    TSbaCOM_ReportManager* ReportManager() const { return reportManager_.Get(); }
    TSba_ResultMgr* SessionData() const;
    const std::string& SessionFolder() const { return sessionFolder_; }
    const std::string& WorkingDatabasePath() const { return workingDatabasePath_; }
    bool IsNewSession() const { return newSession_; }

    HRESULT GetSba_ResultManager(IDispatch** Value) override;
    HRESULT GetSba_ReportManager(IDispatch** Value) override;
    HRESULT SaveSession(BSTR WorkSpacePath, BSTR* Value) override;
    HRESULT OpenSession(BSTR WorkSpacePath, BSTR* Value) override;
    HRESULT NewSession(BSTR WorkSpacePath, BSTR* Value) override;
    HRESULT CreateHtmlReport(BSTR ReportPath, int32_t BrowserType) override;
    HRESULT CreateSummaryData() override;
    HRESULT CheckVersion(BSTR SessionPath, int32_t* iIsOK) override;
    HRESULT Get_ReportGenerator(IRG_Facade** Value) override;
    HRESULT Set_ReportGenerator(IRG_Facade* Value) override;
    HRESULT RegisterInstProcessors(IRG_Facade* ReportGenerator) override;

private:
    // Re-creates the saved graph Def of Result as a new report; a graph that gives no window is
    // skipped with a log line.
    void OpenGraph(const std::string& def, TSba_Result* result);
    // Undoes what Initialize set up (also after a failure half way).
    void TearDown();
    std::string DoSaveSession(const std::string& path);
    std::string DoOpenSession(const std::string& path);
    std::string DoNewSession(const std::string& path);
    void DoRegisterInstProcessors(IRG_Facade* generator);

    TComPtr<TSbaCOM_ReportManager> reportManager_;
    TComPtr<TSbaCOM_ResultManager> resultManager_;
    TComPtr<IRG_Facade> reportGenerator_;
    std::string sessionFolder_;
    std::string workingDatabasePath_;
    bool newSession_ = false;
    std::unique_ptr<TSba_SummaryData> summary_;
    bool summaryOutdated_ = false;
    bool initialized_ = false;
    // What Initialize published, so that teardown clears only what is still its own.
    TSba_ChartViewFactory* publishedFactory_ = nullptr;
    TSba_ResultMgr* publishedSession_ = nullptr;
    IRG_Facade* publishedGenerator_ = nullptr;
};

// Session paths: one trailing "\" or "/" of Path removed.
std::string SessionFolderOf(const std::string& path);
// The text after the last separator of a session folder.
std::string SessionNameOf(const std::string& folder);

}  // namespace sba
