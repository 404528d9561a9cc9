#pragma once
// TSba_KestrelCOMInterface: the session object a client creates first. It owns the result manager
// and the report manager, keeps the report generator, the session folder, the working database of
// a new session and the session's summary document, and sets up the process-wide state the other
// subsystems read while it lives (the process holds one session object: the one created last owns
// that state). Its creating thread becomes the apartment thread.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AutoObject.h"
#include "KestrelCOM_TLB.h"
#include "SessionOpenFailures.h"

namespace sba {

class TCustomIniFile;
class TSbaCOM_ReportManager;
class TSbaCOM_ResultManager;
class TSba_ChartViewFactory;
class TSba_Result;
class TSba_ResultMgr;
class TSba_SummaryData;
class TSba_UpgradeCopy;

class TSba_KestrelCOMInterface
    : public TAutoImplements<ISba_KestrelCOMInterface, TComImplements<TAutoObject, ISba_SessionOpenFailures>> {
public:
    TSba_KestrelCOMInterface();
    ~TSba_KestrelCOMInterface() override;
    void Initialize() override;

    // Closes every report and result of the session.
    void CloseAll();
    // The windows of the reports of Result (of every report with All) and the cached template
    // graphs go: the result, or the whole database with All, is about to go.
    void ReleaseGraphsOf(const TSba_Result* result, bool all);
    // Every graph built anew from the rows the session holds now (a result and its rows left).
    void RebuildGraphs();
    // Keeps Summary (owned; nil: none) and publishes it to the report processors; a summary that
    // could not be read is forgotten.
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
    HRESULT GetOpenFailures(BSTR* Value) override;
    HRESULT GetOpenNotices(BSTR* Value) override;

    // What the last opening could not re-create, one line each (file and reason).
    const std::vector<std::string>& OpenFailures() const { return openFailures_; }
    // What the last opening did or left alone beside the session, one line each.
    const std::vector<std::string>& OpenNotices() const { return openNotices_; }
    // The numbers of the saved graphs ("Result0_Graph<n>") that the last opening could not
    // re-create: a save keeps their files and numbers no graph over them.
    const std::set<int32_t>& KeptGraphs() const { return keptGraphs_; }

private:
    // Re-creates the saved graph Def of Result as a new report; false with Why set when it gives
    // no window.
    bool OpenGraph(const std::string& def, TSba_Result* result, std::string& why);
    // Loads the results that the session file lists and re-creates their graphs.
    void OpenResults(TCustomIniFile& ini, const std::string& fileName);
    // Re-creates the graphs that Section of the session file lists; those that cannot be are
    // logged and noted as open failures (and, of the first result, kept).
    void OpenGraphs(const TCustomIniFile& ini, const std::string& dir, const std::string& section, TSba_Result* result);
    void NoteOpenFailure(const std::string& text);
    // Finishes or takes back what an upgrade killed half way left beside the session file; false
    // when another process holds the session (its upgrade may be running).
    bool RecoverInterruptedUpgrade(const std::string& sessionFile);
    // Upgrades an older session on a copy and swaps it in: false when it did not reach the
    // current version (the session's files as they were), with the reason in upgradeFailure_.
    bool UpgradeSession(const std::string& fileName);
    // Opens the upgraded copy as the next opening will: true when it opens but for saved graphs
    // that cannot be re-created, whose files then go in as the originals' bytes; else false with
    // the failures in Reason.
    bool CheckUpgradedCopy(TSba_UpgradeCopy& copy, const std::string& password, std::string& reason);
    // Undoes what Initialize set up (also after a failure half way).
    void TearDown();
    // The summary document of the session's results: the one the last import evaluated, taken
    // over, or the shipped definition evaluated anew (CreateSummaryData).
    void EvaluateSummary();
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
    std::vector<std::string> openFailures_;
    std::vector<std::string> openNotices_;
    // The saved graph files that the opening could not re-create (each also an open failure).
    std::vector<std::string> unopenedGraphFiles_;
    std::set<int32_t> keptGraphs_;
    std::string upgradeFailure_;
    bool checkingUpgrade_ = false;  // the opening is of an upgraded copy: its files stay as they are
    std::unique_ptr<TSba_SummaryData> summary_;
    // Why the opening found no summary it could read (the file and the reason); empty otherwise.
    std::string summaryFailure_;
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
