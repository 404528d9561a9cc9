#pragma once
// TSba_ConvertVersion: brings a session written by an older version up to the current one. Each
// step leads from version n to n + 1 and writes the version reached into the session file at once,
// so a conversion that fails resumes from there at the next opening. It changes the files it is
// given in place: the session object runs it on a copy (TSba_UpgradeCopy). A database of the
// current schema under an older session file is never upgraded. The steps run on this worker
// thread (at lower priority); the caller's Run waits in a loop that keeps the apartment queue
// flowing, which is where the progress window's synchronised calls run.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ConvertsionTemplate.h"
#include "SBTypes.h"
#include "Thread.h"

namespace sba {

class TCustomIniFile;
class TMemIniFile;
class TPRogressForm;
class TSba_ChartFactory;
class TSba_DatabaseDataModule;
class TSba_MetadataDataModule;
class TSba_ResultMgr;
class TSba_ConvertDimToIds;
class TStringList;

// The common base of the components the converter owns for its template methods.
class TSba_ConvertHelper {
public:
    virtual ~TSba_ConvertHelper() = default;
};

class TSba_ConvertVersion : public TThread {
public:
    static constexpr int32_t CurrentVersionNo = 7;

    explicit TSba_ConvertVersion(TSba_ResultMgr* resultMgr);
    ~TSba_ConvertVersion() override;

    int32_t GetVersion() const;
    bool IsCurrentVersion() const { return GetVersion() == CurrentVersionNo; }
    // Writes VerNo into the session file at once and into the result manager.
    void SetVersion(int32_t version);
    // Runs the conversion to its end on the worker; true when the current version was reached.
    bool Run();

    void SetProgress(int position);
    bool EnsureResultsLoaded();
    // The session database holds the tables of the current version already.
    bool HasCurrentSchema() const;
    bool ReloadResults();

    // ---- Coded steps
    bool ConvertFrom0To1();
    bool ConvertFrom1To2();
    bool ConvertFrom2To3();
    bool ConvertFrom3To4();
    bool ImportMetaDataRows();
    std::string GetWebEventCondition();
    bool SplitWebEvents();
    bool RefreshMetaDataTable();
    bool DeleteMtdFile();
    void UpdateSessionFile(int step);
    void RefreshMainWindowTree();

    // ---- Schema changes
    bool CreateNewTables(int step);
    bool AlterTables(int step, int progressFrom, int progressTo);
    bool FoldTpsEvents();

    // ---- Graph definitions
    void ConvertGraphDefs(int step);
    void BuildTemplateHelpMap(std::vector<std::string>& names, std::vector<int32_t>& helpIds);
    void ConvertGraphDefStep0(TCustomIniFile& tmpl, TCustomIniFile& graph);
    void ConvertGraphDefStep1(TCustomIniFile& tmpl, TCustomIniFile& graph);
    void ConvertGraphDefStep2(TCustomIniFile& tmpl, TCustomIniFile& graph);
    void ConvertGraphDefStep3(TCustomIniFile& tmpl, TCustomIniFile& graph);
    std::string ConvertName(const std::string& kind, const std::string& from, const std::string& to,
                            const std::string& group, const std::string& name);
    void ConvertGraphDefDimensions(const TConvertsionTemplate& tmpl);
    void ConvertJ2eeNetGraphDef(const TConvertsionTemplate& tmpl, TMemIniFile& graphDef);

    // ---- Template steps (versions 4 to 7 come from the conversion templates)
    // The policy of a session version from the process-wide table (2: no progress window).
    static uint8_t GetConvPolicy(int32_t version);
    // Appends a template for every ".cnv" file of the data directory, by name.
    void LoadConvertTemplates();
    // The step from the current version to Target; true (an empty step) when no template has it.
    bool ConvertByTemplate(int32_t target);
    // Runs the entries "SQL" + i or "Method" + i, i from 0, with progress from From towards To;
    // false at the first that fails.
    bool RunTemplateEntries(const TStringList& entries, int progressFrom, int progressTo);
    // Calls the published method Name with Params; false when there is no such method.
    bool CallTemplateMethod(const std::string& name, TStringList& params);
    void RegenerateSummary(int mode);

    // ---- Published template methods
    void PathStringsToPathIds(TStringList& params);
    void ConvertDimToIdsDim(TStringList& params);
    void ApplyConvertDimToIdsDim(TStringList& params);
    void CopyTableFromLoaderDB(TStringList& params);

    const std::vector<std::unique_ptr<TConvertsionTemplate>>& Templates() const { return templates_; }
    TSba_MetadataDataModule* MetadataModule() const { return metadataModule_.get(); }

    // Given by the caller after creation; used when summaries are regenerated.
    TSba_ChartFactory* ChartFactory = nullptr;

    bool Succeeded() const { return succeeded_.load(); }
    int32_t CurrentVersion() const { return currentVersion_.load(); }
    int32_t StartVersion() const { return startVersion_; }
    bool ShowProgress() const { return showProgress_; }
    TPRogressForm* ProgressForm() const { return progressForm_.get(); }
    TSba_DatabaseDataModule* SessionDatabase() const { return sessionDatabase_.get(); }
    TSba_DatabaseDataModule* TemplateDatabase() const { return templateDatabase_.get(); }
    const std::string& TemplateDatabaseFile() const { return templateDatabaseFile_; }
    // What each SetProgress gave, in order (the progress the steps report).
    std::vector<int> ProgressTrail() const;
    // The VerNo the session file held after each SetVersion, in order.
    std::vector<int32_t> VersionTrail() const;
    // How often the progress window was shown or updated (synchronised calls that reached it).
    int ProgressFormCalls() const { return progressFormCalls_.load(); }
    // Why the conversion failed, as its first failure said (the file or statement and the reason);
    // "" when it did not fail or said nothing.
    std::string Failure() const;

protected:
    void Execute() override;

private:
    void ShowProgressForm();
    void UpdateProgressForm();
    void ConvertTerminated();
    // Runs one statement on the session database's connection; raises on failure.
    void Exec(const std::string& sql);
    // Runs the statements in order; the first failure is logged and ends the set with false (and
    // is the conversion's failure unless the set MayFail).
    bool ExecSet(const std::vector<std::string>& statements, const char* what, bool mayFail = false);
    bool FileKind() const;
    // Keeps the first failure's text for Failure.
    void NoteFailure(const std::string& text);
    // The session database for a message: its file, or the server database.
    std::string DatabaseOfSession() const;
    std::string SessionFile() const;
    std::string SessionFolder() const;

    std::unique_ptr<TSba_MetadataDataModule> metadataModule_;
    TSba_ResultMgr* resultMgr_;
    std::vector<std::unique_ptr<TConvertsionTemplate>> templates_;
    std::vector<std::unique_ptr<TSba_ConvertHelper>> ownedComponents_;
    TSba_ConvertDimToIds* dimToIds_ = nullptr;
    std::unique_ptr<TSba_DatabaseDataModule> sessionDatabase_;
    std::unique_ptr<TSba_DatabaseDataModule> templateDatabase_;
    std::string templateDatabaseFile_;
    std::unique_ptr<TPRogressForm> progressForm_;
    bool isSummaryData_ = false;
    int32_t startVersion_ = 0;
    std::atomic<bool> succeeded_{true};
    std::atomic<int32_t> currentVersion_{0};
    std::atomic<bool> done_{false};
    std::atomic<int> progressPosition_{0};
    std::atomic<int> progressFormCalls_{0};
    bool showProgress_ = false;
    mutable std::mutex trailMutex_;
    std::vector<int> progressTrail_;
    std::vector<int32_t> versionTrail_;
    std::string failure_;
};

}  // namespace sba
