/*
 * Upgrades a saved session in place on a worker thread while the caller waits. The constructor
 * opens the session database and a temporary template database, and settles from the start version
 * whether there is a progress window. Run starts Execute, which takes the coded steps up to
 * version 4 and the template steps from there to 7, ending at the first failure. The outcome,
 * version and progress position are shared through atomics, the failure text and the trails under
 * trailMutex_. Window updates go through Synchronize, so they depend on the message loop in Run.
 */
#include "SbaUpdateVer.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Apartment.h"
#include "Clock.h"
#include "Controls.h"
#include "FileSystem.h"
#include "FileUtils.h"
#include "IniFiles.h"
#include "ProgressForm.h"
#include "SbaDatabaseDataModule.h"
#include "SbaKeptParts.h"
#include "SbaMetadataDataModule.h"
#include "SbaResultMgr.h"
#include "SbaSessionFile.h"
#include "SbaSettings.h"
#include "Screen.h"
#include "SettingsLog.h"
#include "SilentMessages.h"
#include "SysUtils.h"
#include "SystemDirs.h"

namespace sba {

namespace {

constexpr const char* Workspace = "Workspace";

// The calling thread one step below normal priority; a refusal is no error.
void LowerThreadPriority() {
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    // getpriority may rightly return -1, so errno, cleared first, is the one sign of an error. On
    // Linux a thread id limits the change to this thread, and a higher nice value means a lower
    // priority: 0 becomes 1.
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, tid);
    if (errno == 0) (void)setpriority(PRIO_PROCESS, tid, current + 1);
}

}  // namespace

TSba_ConvertVersion::TSba_ConvertVersion(TSba_ResultMgr* resultMgr) : resultMgr_(resultMgr) {
    DBConfigRec templateConfig;
    templateDatabaseFile_ = GetTempDir() + GetUniqueName() + "Sy.mdb";
    templateConfig.DBPath = templateDatabaseFile_;
    templateConfig.DBType = 0;
    templateDatabase_ = std::make_unique<TSba_DatabaseDataModule>(templateConfig);
    if (templateDatabase_->CreateDatabase()) templateDatabase_->Connect(false);

    // The path is set in the result manager's own configuration before the module is made from it,
    // so DatabaseOfSession later names the same file.
    resultMgr_->DBConfig.DBPath = TSba_ResultMgr::SessionStem(resultMgr_->SessionFile) + "mdb";
    sessionDatabase_ = std::make_unique<TSba_DatabaseDataModule>(resultMgr_->DBConfig);
    sessionDatabase_->SetAttached(true);
    sessionDatabase_->SetKeepDatabase(true);
    // A failed connection does not stop the construction; its reason is kept as the first failure,
    // which later ones do not replace.
    if (!sessionDatabase_->Connect(false)) NoteFailure(sessionDatabase_->LastError());

    isSummaryData_ = resultMgr_->IsSummaryData;
    metadataModule_ = std::make_unique<TSba_MetadataDataModule>();
    metadataModule_->SetDatabase(sessionDatabase_.get());
    startVersion_ = GetVersion();
    // This needs startVersion_, and it must be settled before the form is made below: with policy
    // 2 progressForm_ stays null.
    showProgress_ = GetConvPolicy(startVersion_) != 2;
    LoadConvertTemplates();
    if (showProgress_) {
        progressForm_ = std::make_unique<TPRogressForm>();
        progressForm_->SetCaption("Converting");
    }
}

TSba_ConvertVersion::~TSba_ConvertVersion() {
    // The worker uses the members released below, so it has to end first.
    TerminateAndWait();
    ownedComponents_.clear();
    dimToIds_ = nullptr;
    // The metadata module holds a plain pointer to the session database and so goes before it.
    // Left to the implicit destruction, which runs against the order of declaration, it would
    // outlive the database.
    metadataModule_.reset();
    if (templateDatabase_) {
        templateDatabase_->DropDatabase("");
        templateDatabase_.reset();
    }
    // The empty suffix is the database file itself; the others are the side files SQLite may leave
    // beside it. They are deleted once the module that had the database open is gone.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        if (FileExists(templateDatabaseFile_ + suffix)) DeleteFile(templateDatabaseFile_ + suffix);
    sessionDatabase_.reset();
    progressForm_.reset();
}

int32_t TSba_ConvertVersion::GetVersion() const { return resultMgr_->VerNo; }

void TSba_ConvertVersion::SetVersion(int32_t version) {
    {
        TIniFile ini(SessionFile());
        ini.WriteInteger(Workspace, "VerNo", version);
        const std::lock_guard<std::mutex> lock(trailMutex_);
        // The trail takes the number read back from the file, not the one passed in; -1 would mean
        // that the file has no VerNo.
        versionTrail_.push_back(ini.ReadInteger(Workspace, "VerNo", -1));
    }
    // Set after the file, so a write that raises leaves the manager at the old version.
    resultMgr_->VerNo = version;
}

std::string TSba_ConvertVersion::SessionFile() const { return resultMgr_->SessionFile; }

std::string TSba_ConvertVersion::SessionFolder() const {
    const std::string file = SessionFile();
    const size_t p = file.find_last_of("/\\");
    // Without a separator the folder is empty; "a/b/s.x" gives "a/b".
    return p == std::string::npos ? std::string() : file.substr(0, p);
}

bool TSba_ConvertVersion::FileKind() const { return sessionDatabase_->DBType() != 2; }

std::string TSba_ConvertVersion::DatabaseOfSession() const {
    return FileKind() ? resultMgr_->DBConfig.DBPath
                      : "the server database " + resultMgr_->DBConfig.DataBaseName + " on " + resultMgr_->DBConfig.CurrServer;
}

void TSba_ConvertVersion::NoteFailure(const std::string& text) {
    const std::lock_guard<std::mutex> lock(trailMutex_);
    // Later failures often follow from the first, so the first text is the one kept.
    if (failure_.empty()) failure_ = text;
}

std::string TSba_ConvertVersion::Failure() const {
    const std::lock_guard<std::mutex> lock(trailMutex_);
    return failure_;
}

bool TSba_ConvertVersion::Run() {
    succeeded_ = true;
    Screen().SetCursor(crHourGlass);
    // Cleared before Resume; cleared after it, the flag could wipe out the end of a quick worker,
    // and the loop below would wait for ever.
    done_ = false;
    // The object must outlive its thread, as the result is read from it after the loop.
    FreeOnTerminate = false;
    OnTerminate = [this](TThread&) { ConvertTerminated(); };
    Resume();
    while (!done_) {
        // The pause keeps the wait from spinning. Without ProcessMessages a worker inside
        // Synchronize would wait for this thread while this thread waits for it.
        Sleep(200);
        ProcessMessages();
    }
    if (!succeeded_) Screen().SetCursor(crDefault);
    return succeeded_ && currentVersion_ == CurrentVersionNo;
}

void TSba_ConvertVersion::Execute() {
    LowerThreadPriority();
    try {
        currentVersion_ = GetVersion();
        // A session file that says "older" over a database of the current schema is damaged: the
        // steps would add their rows a second time.
        if (currentVersion_ < CurrentVersionNo && HasCurrentSchema()) {
            WriteLogLine("TSba_ConvertVersion.Execute - the database of " + SessionFile() +
                             " has the current schema already while the session file says version " +
                             IntToStr(currentVersion_) + ": nothing is upgraded", 1);
            succeeded_ = false;
            return;
        }
        // The steps change the fact rows that the summary's kept parts were taken from.
        DropKeptParts(sessionDatabase_->Connection());
        if (!HideMessages) Synchronize([this] { ShowProgressForm(); });
        struct Step {
            int32_t from;
            bool (TSba_ConvertVersion::*run)();
        };
        static constexpr Step steps[] = {{0, &TSba_ConvertVersion::ConvertFrom0To1},
                                         {1, &TSba_ConvertVersion::ConvertFrom1To2},
                                         {2, &TSba_ConvertVersion::ConvertFrom2To3},
                                         {3, &TSba_ConvertVersion::ConvertFrom3To4}};
        // One pass is enough, because each success raises currentVersion_ to the next row's from.
        // A session at 2 skips two rows, then runs 2 to 3 and 3 to 4; after a failure the number
        // stays, and no later row matches.
        for (const Step& step : steps) {
            if (currentVersion_ != step.from) continue;
            const bool ok = (this->*step.run)();
            succeeded_ = ok;
            if (ok) currentVersion_ = step.from + 1;
        }
        // A failed coded step ends the conversion: an empty template step must not carry the
        // session past the step that failed.
        while (succeeded_ && currentVersion_ < CurrentVersionNo) {
            // From version 4 this asks for 5, 6 and 7 in turn. A refusal leaves the number below
            // 7, which the test after the loop turns into a failure.
            if (!ConvertByTemplate(currentVersion_ + 1)) break;
            ++currentVersion_;
        }
        if (currentVersion_ < CurrentVersionNo) {
            succeeded_ = false;
        } else {
            // The version is written before the results are loaded, so loading finds the current
            // number in both the file and the manager.
            SetVersion(CurrentVersionNo);
            SetProgress(95);
            EnsureResultsLoaded();
            SetProgress(100);
        }
    } catch (const std::exception& e) {
        WriteLogLine("TSba_ConvertVersion.Execute - the conversion failed at version " +
                         IntToStr(currentVersion_) + ": " + e.what(), 1);
        // An exception must not leave the thread function. The text is kept for Failure, and the
        // log line gives the version at which the run stopped.
        NoteFailure(e.what());
        succeeded_ = false;
    } catch (...) {
        succeeded_ = false;
    }
}

void TSba_ConvertVersion::ConvertTerminated() {
    done_ = true;
    if (showProgress_ && progressForm_) {
        progressForm_->Close();
        // Later calls of ShowProgressForm and UpdateProgressForm find a null form and return.
        progressForm_.reset();
    }
}

void TSba_ConvertVersion::ShowProgressForm() {
    if (!showProgress_ || !progressForm_) return;
    ++progressFormCalls_;
    progressForm_->CancelButton.Visible = false;
    progressForm_->ShowBigText("          Conversion in progress");
    progressForm_->SetMax(100);
    progressForm_->Show();
}

void TSba_ConvertVersion::SetProgress(int position) {
    {
        const std::lock_guard<std::mutex> lock(trailMutex_);
        // Recorded before the window is considered, so the trail is complete for silent
        // conversions too.
        progressTrail_.push_back(position);
    }
    if (!showProgress_) return;
    // The position travels through the atomic, as UpdateProgressForm takes no argument and reads
    // it when the synchronised call runs.
    progressPosition_ = position;
    if (!HideMessages) Synchronize([this] { UpdateProgressForm(); });
}

void TSba_ConvertVersion::UpdateProgressForm() {
    if (!showProgress_ || !progressForm_) return;
    ++progressFormCalls_;
    progressForm_->SetPosition(progressPosition_);
    progressForm_->Repaint();
}

std::vector<int32_t> TSba_ConvertVersion::VersionTrail() const {
    const std::lock_guard<std::mutex> lock(trailMutex_);
    return versionTrail_;
}

std::vector<int> TSba_ConvertVersion::ProgressTrail() const {
    const std::lock_guard<std::mutex> lock(trailMutex_);
    return progressTrail_;
}

bool TSba_ConvertVersion::HasCurrentSchema() const {
    // The table that the last step brings.
    return metadataModule_->TableExists("MsrsTreePath");
}

bool TSba_ConvertVersion::EnsureResultsLoaded() {
    if (resultMgr_->GetCount() == 0) return ReloadResults();
    return true;
}

bool TSba_ConvertVersion::ReloadResults() {
    if (!resultMgr_->IsSavedSession()) return true;
    TMemIniFile ini(SessionFile());
    // The count is taken once, and index 0 is deleted that many times, which empties the list from
    // the front.
    for (int32_t i = resultMgr_->GetCount(); i > 0; --i) resultMgr_->DeleteResult(0, false);
    const int32_t count = ReadSessionCount(ini, Workspace, "NumResults", 0, NumberedSections(ini, "Result"));
    // Sections are numbered from 0: a count of 3 loads Result0, Result1 and Result2. An exception
    // and a null result both end the reload with false, but only the exception leaves a text for
    // Failure.
    for (int32_t i = 0; i < count; ++i) {
        bool made = false;
        try {
            made = resultMgr_->LoadResult(ini, "Result" + IntToStr(i)) != nullptr;
        } catch (const std::exception& e) {
            WriteLogLine("TSba_ConvertVersion.ReloadResults - Result" + IntToStr(i) + ": " + e.what(), 1);
            NoteFailure(SessionFile() + ": [Result" + IntToStr(i) + "]: " + e.what());
        }
        if (!made) {
            SilentShowMessage("Failed to open session");
            return false;
        }
    }
    return true;
}

void TSba_ConvertVersion::Exec(const std::string& sql) {
    int32_t affected = 0;
    sessionDatabase_->Connection().Execute(sql, affected);
}

bool TSba_ConvertVersion::ExecSet(const std::vector<std::string>& statements, const char* what, bool mayFail) {
    for (const std::string& sql : statements) {
        try {
            Exec(sql);
        } catch (const std::exception& e) {
            WriteLogLine(std::string("TSba_ConvertVersion.") + what + " - " + sql + ": " + e.what(), 1);
            // mayFail only keeps the error out of Failure; the set still ends here with false, and
            // this method does not undo the statements already run. An empty set gives true.
            if (!mayFail) NoteFailure(DatabaseOfSession() + ": " + e.what() + " (" + sql + ")");
            return false;
        }
    }
    return true;
}


}  // namespace sba
