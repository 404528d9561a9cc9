// The session methods of the session object: a new session in a folder with a working database,
// opening a saved session, saving in place or into a folder, and the version check.
#include <climits>
#include <set>

#include "ChartStore.h"
#include "FileSystem.h"
#include "FileUtils.h"
#include "IniFiles.h"
#include "Sba_KestrelCOMInterface.h"
#include "SbaCOM_ReportManager.h"
#include "SbaCOM_ResultManager.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartForm.h"
#include "SbaData.h"
#include "SbaImportSummary.h"
#include "SbaMetadataDataModule.h"
#include "SbaMetadataInfo.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SbaSavedSummary.h"
#include "SbaSessionFile.h"
#include "SbaSessionLock.h"
#include "SbaUpgradeCopy.h"
#include "SessionGraphFile.h"
#include "SbaSummaryData.h"
#include "SbaUpdateVer.h"
#include "SessionMgr.h"
#include "SettingsLog.h"
#include "StringList.h"
#include "SysUtils.h"
#include "UIProgress.h"
#include "WideString.h"

namespace sba {

namespace {

constexpr const char* Workspace = "Workspace";
constexpr int32_t CurrentVersion = CurrentSessionVersion;
constexpr const char* FirstResult = "Result0";

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Deletes a database file with the write-ahead files SQLite keeps beside it.
void DeleteDatabaseFile(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm"})
        if (FileExists(path + suffix)) DeleteFile(path + suffix);
}

// Runs Body; an exception is logged as Name + its message and passed on.
template <class F>
auto Logged(const char* name, F&& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        WriteLogLine(std::string(name) + " " + e.what(), 3);
        throw;
    }
}

}  // namespace

std::string SessionFolderOf(const std::string& path) {
    if (!path.empty() && IsSeparator(path.back())) return path.substr(0, path.size() - 1);
    return path;
}

std::string SessionNameOf(const std::string& folder) {
    const size_t p = folder.find_last_of("/\\");
    return p == std::string::npos ? folder : folder.substr(p + 1);
}

namespace {

// The numbers N of the plain files "<Section>_Graph<N>.def" in Dir.
std::set<int32_t> GraphFileNumbers(const std::string& dir, const std::string& section) {
    const std::string stem = section + "_Graph";
    std::set<int32_t> numbers;
    for (const TSearchRec& rec : FindFiles(dir + stem + "*.def", faAnyFile & ~faDirectory)) {
        const std::string digits = rec.Name.substr(stem.size(), rec.Name.size() - stem.size() - 4);
        int32_t n = -1;
        if (!digits.empty() && digits.size() < 10 && digits.find_first_not_of("0123456789") == std::string::npos &&
            TryStrToInt(digits, n) && rec.Name.compare(rec.Name.size() - 4, 4, ".def") == 0)
            numbers.insert(n);
    }
    return numbers;
}

// The number N of a section "Result<N>" or "Result<N>_...", -1 for any other.
int32_t ResultNumberOf(const std::string& section) {
    const std::string prefix = "Result";
    if (section.size() <= prefix.size() || !SameText(section.substr(0, prefix.size()), prefix)) return -1;
    const size_t end = section.find('_', prefix.size());
    const std::string digits = section.substr(prefix.size(), end == std::string::npos ? std::string::npos : end - prefix.size());
    int32_t n = -1;
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos ||
        !TryStrToInt(digits, n))
        return -1;
    return n;
}

// Lines joined for one message, the copy's folder named as the session folder it stands for.
std::string FailuresOfCopy(const std::vector<std::string>& lines, const std::string& copyFolder,
                           const std::string& folder) {
    std::string text;
    for (std::string line : lines) {
        for (size_t p; (p = line.find(copyFolder)) != std::string::npos;) line.replace(p, copyFolder.size(), folder);
        text += (text.empty() ? "" : "; ") + line;
    }
    return text;
}

}  // namespace

HRESULT TSba_KestrelCOMInterface::NewSession(BSTR WorkSpacePath, BSTR* Value) {
    return Guard(ISba_KestrelCOMInterface::InterfaceID, [&] {
        const std::string text = Logged("NewSession", [&] { return DoNewSession(BstrToUtf8(WorkSpacePath)); });
        if (Value) *Value = BstrFromUtf8(text);
    }, Value);
}

std::string TSba_KestrelCOMInterface::DoNewSession(const std::string& path) {
    WriteLogLine("TSba_KestrelCOMInterface.NewSession - begin", 3);
    WriteLogLine("Path: " + path, 4);
    CloseProgress();
    if (path.empty()) return "Session path is null";
    const std::string folder = SessionFolderOf(path);
    if (!DirectoryExists(folder) && !CreateDirPath(folder)) throw EInOutError("Cannot create the folder " + folder);
    if (SessionData()->GetCount() > 0) CloseAll();
    sessionFolder_ = folder;
    workingDatabasePath_ = folder + "/" + GetUniqueName() + "ATWS.mdb";
    DeleteDatabaseFile(workingDatabasePath_);
    SessionData()->WorkingPath = workingDatabasePath_;
    PrepareDatabase();
    newSession_ = true;
    WriteLogLine("TSba_KestrelCOMInterface.NewSession - end", 3);
    return "";
}

bool TSba_KestrelCOMInterface::PrepareDatabase() {
    const TSessionUpdate update(SessionMgr());
    SessionData()->SessionFile = workingDatabasePath_;
    return true;
}

HRESULT TSba_KestrelCOMInterface::OpenSession(BSTR WorkSpacePath, BSTR* Value) {
    return Guard(ISba_KestrelCOMInterface::InterfaceID, [&] {
        const std::string text = Logged("OpenSession", [&] { return DoOpenSession(BstrToUtf8(WorkSpacePath)); });
        if (Value) *Value = BstrFromUtf8(text);
    }, Value);
}

std::string TSba_KestrelCOMInterface::DoOpenSession(const std::string& path) {
    WriteLogLine("TSba_KestrelCOMInterface.OpenSession - begin", 3);
    WriteLogLine("Path: " + path, 4);
    if (path.empty()) return "Session path is null";
    const std::string folder = SessionFolderOf(path);
    const std::string sessionFile = folder + "/" + SessionNameOf(folder) + ".sba";
    openNotices_.clear();
    // Nothing of the folder is touched before it is known to hold a session.
    if (!FileExists(sessionFile)) return "No sba file";
    if (!RecoverInterruptedUpgrade(sessionFile)) return "The session " + sessionFile + " is in use by another command";
    // A damaged file is never taken for an older session: nothing is read further or changed.
    if (const std::string damage = SessionFileDamage(sessionFile); !damage.empty()) {
        WriteLogLine("TSba_KestrelCOMInterface.OpenSession - " + damage, 3);
        return damage;
    }
    openFailures_.clear();
    keptGraphs_.clear();
    summaryFailure_.clear();
    {
        const TSessionUpdate update(SessionMgr());
        if (SessionData()->GetCount() > 0) CloseAll();
    }
    sessionFolder_ = folder;
    SessionData()->SessionFile = sessionFile;
    if (OpenWorkspace(sessionFile) == -1)
        return "Failed to convert session" + (upgradeFailure_.empty() ? std::string() : ": " + upgradeFailure_);
    newSession_ = false;
    WriteLogLine("TSba_KestrelCOMInterface.OpenSession - end", 3);
    return "";
}

bool TSba_KestrelCOMInterface::RecoverInterruptedUpgrade(const std::string& sessionFile) {
    if (FileGetAttr(TSba_UpgradeCopy::FolderOf(sessionFile)) < 0) return true;
    // The copy may be the work of an upgrade that runs now in another process.
    TSba_SessionLock lock;
    if (!lock.TryLock(sessionFile)) return false;
    for (const std::string& line : TSba_UpgradeCopy::RecoverInterrupted(sessionFile)) openNotices_.push_back(line);
    return true;
}

bool TSba_KestrelCOMInterface::UpgradeSession(const std::string& fileName) {
    TSba_ResultMgr& data = *SessionData();
    upgradeFailure_.clear();
    TSba_SessionLock lock;  // nested when the client holds it
    if (!lock.TryLock(fileName)) {
        upgradeFailure_ = "the session " + fileName + " is in use by another command";
        WriteLogLine("TSba_KestrelCOMInterface.OpenWorkspace - " + fileName + " is in use: it is not upgraded", llError);
        return false;
    }
    TSba_UpgradeCopy copy(fileName);
    if (!copy.Begin(data.DBConfig)) {
        upgradeFailure_ = copy.Error;
        WriteLogLine("TSba_KestrelCOMInterface.OpenWorkspace - " + copy.Error, llError);
        return false;
    }
    data.SessionFile = copy.SessionFile();
    data.DBConfig = copy.DBConfig();
    if (data.DBConfig.DBType == 2) data.DataBaseId = copy.DataBaseId();
    bool upgraded = false;
    std::string reason;
    try {
        TSba_ConvertVersion converter(&data);
        converter.ChartFactory = &reportManager_->ViewFactory().ChartFactory();
        upgraded = converter.IsCurrentVersion() || converter.Run();
        // The copy's session file stands for the client's.
        if (!upgraded) {
            const std::string copyFolder = ExtractFilePath(copy.SessionFile());
            reason = FailuresOfCopy({converter.Failure()}, copyFolder, ExtractFilePath(ExcludeTrailingPathDelimiter(copyFolder)));
        }
    } catch (const std::exception& e) {
        reason = e.what();
        WriteLogLine("TSba_KestrelCOMInterface.OpenWorkspace - the upgrade failed: " + reason, llError);
    }
    // Everything the upgrade opened on the copy is let go before its files move.
    CloseAll();
    data.CloseDatabase();
    // The upgraded copy's file holds no password: the older file's, which the upgrade logged in with,
    // serves the check and this opening (no later command has it).
    const std::string password = data.DBConfig.CurrPswd;
    upgraded = upgraded && data.VerNo == CurrentVersion && CheckUpgradedCopy(copy, password, reason);
    data.SessionFile = fileName;
    if (upgraded && !copy.Commit()) {
        reason = copy.Error;
        WriteLogLine("TSba_KestrelCOMInterface.OpenWorkspace - " + copy.Error, llError);
        upgraded = false;
    }
    openNotices_.insert(openNotices_.end(), copy.Notices.begin(), copy.Notices.end());
    if (!upgraded) upgradeFailure_ = reason;
    // The session data as the session file says now: the original one, or the upgraded one.
    TMemIniFile ini(fileName);
    data.LoadFromIni(ini);
    if (data.DBConfig.CurrPswd.empty()) data.DBConfig.CurrPswd = password;
    return upgraded;
}

bool TSba_KestrelCOMInterface::CheckUpgradedCopy(TSba_UpgradeCopy& copy, const std::string& password,
                                                  std::string& reason) {
    const std::string file = copy.SessionFile();
    if (const std::string damage = SessionFileDamage(file); !damage.empty()) {
        reason = "the upgraded copy: " + damage;
        WriteLogLine("TSba_KestrelCOMInterface.OpenWorkspace - " + reason, llError);
        return false;
    }
    TSba_ResultMgr& data = *SessionData();
    TMemIniFile ini(file);
    data.SessionFile = file;
    data.LoadFromIni(ini);
    if (data.DBConfig.CurrPswd.empty()) data.DBConfig.CurrPswd = password;
    if (data.VerNo != CurrentVersion) {
        reason = "the upgraded copy " + file + " says version " + IntToStr(data.VerNo);
        return false;
    }
    // The failures of the opening itself stay apart.
    std::vector<std::string> failures = std::move(openFailures_);
    std::set<int32_t> kept = std::move(keptGraphs_);
    openFailures_.clear();
    keptGraphs_.clear();
    unopenedGraphFiles_.clear();
    const int32_t lastReportID = reportManager_->LastReportID();
    checkingUpgrade_ = true;
    bool opened = true;
    try {
        OpenResults(ini, file);
    } catch (const std::exception& e) {
        openFailures_.push_back(e.what());
        opened = false;
    }
    checkingUpgrade_ = false;
    CloseAll();
    data.CloseDatabase();
    reportManager_->SetLastReportID(lastReportID);
    std::swap(failures, openFailures_);
    keptGraphs_ = std::move(kept);
    const std::string copyFolder = ExtractFilePath(file);
    // A graph file the copy cannot re-create goes in as the original's bytes, with its settings; any
    // other failure keeps the original session.
    if (!opened || failures.size() > unopenedGraphFiles_.size()) {
        reason = "the upgraded copy does not open: " +
                 FailuresOfCopy(failures, copyFolder, ExtractFilePath(ExcludeTrailingPathDelimiter(copyFolder)));
        WriteLogLine("TSba_KestrelCOMInterface.OpenWorkspace - " + reason, llError);
        return false;
    }
    for (const std::string& name : unopenedGraphFiles_)
        for (const std::string& each : {name, ChangeFileExt(name, ".cfg")})
            if (!copy.KeepOriginal(each)) {
                reason = copy.Error;
                return false;
            }
    return true;
}

int32_t TSba_KestrelCOMInterface::OpenWorkspace(const std::string& fileName) {
    WriteLogLine("TSba_KestrelCOMInterface.OpenWorkspace - begin", 3);
    TSba_ResultMgr& data = *SessionData();
    TMemIniFile ini(fileName);
    {
        const TSessionUpdate update(SessionMgr());
        data.LoadFromIni(ini);
        if (data.VerNo < CurrentVersion) {
            if (!UpgradeSession(fileName)) return -1;
            ini.Rename(fileName, true);
        }
    }
    OpenResults(ini, fileName);
    // A session without results has no first result to make a summary of. A saved summary that
    // cannot be read is named and left as it is: the session opens without it.
    if (data.GetCount() > 0) {
        std::string why;
        SetSummaryData(OpenSavedSummary(data.GetFirstResult(), fileName, &reportManager_->ViewFactory().ChartFactory(), why));
        if (!summary_) {
            summaryFailure_ = TSba_SummaryData::DefinitionFileName(fileName) + ": the summary cannot be read: " + why;
            NoteOpenFailure(summaryFailure_);
        } else if (summary_->BuiltUnsavedTables()) {
            // As a graph does: the summary names the tables this opening built, so the next one reuses them.
            try {
                summary_->SaveToFile(fileName, true);
            } catch (const std::exception& e) {
                WriteLogLine(std::string("The summary's new tables were not named in its file: ") + e.what(), llWarning);
            }
        }
    }
    MarkChartsSaved();
    WriteLogLine("TSba_KestrelCOMInterface.OpenWorkspace - end", 3);
    return 0;
}

void TSba_KestrelCOMInterface::OpenResults(TCustomIniFile& ini, const std::string& fileName) {
    TSba_ResultMgr& data = *SessionData();
    const std::string dir = ExtractFilePath(fileName);
    const int32_t sections = NumberedSections(ini, "Result");
    bool damaged = false;
    const int32_t count = ReadResultCount(ini, &damaged);
    if (damaged)
        NoteOpenFailure(fileName + ": [Workspace] NumResults=" + ini.ReadString(Workspace, "NumResults", "") +
                        " does not match the " + IntToStr(sections) + " result sections it holds");
    const int32_t loaded = data.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        const std::string section = "Result" + IntToStr(i);
        const TSessionUpdate update(SessionMgr());
        if (!(i < loaded ? data.GetResult(i) : data.LoadResult(ini, section)))
            throw Exception("The result " + section + " of the session " + fileName + " cannot be opened" +
                            (data.LoadFailure.empty() ? std::string() : ": " + data.LoadFailure));
    }
    // Rows of an import killed before the session file listed its result go before a graph reads them
    // (an upgraded copy under check has no import of its own).
    if (!checkingUpgrade_)
        if (const std::string recovered = data.TakeBackInterruptedImport(); !recovered.empty()) {
            WriteLogLine("TSba_KestrelCOMInterface.OpenWorkspace - " + recovered, llWarning);
            openNotices_.push_back(recovered);
        }
    for (int32_t i = 0; i < count; ++i) {
        const TSessionUpdate update(SessionMgr());
        TSba_Result* result = data.GetResult(i);
        resultManager_->AppendResult(result);
        OpenGraphs(ini, dir, "Result" + IntToStr(i), result);
    }
}

void TSba_KestrelCOMInterface::OpenGraphs(const TCustomIniFile& ini, const std::string& dir, const std::string& section,
                                          TSba_Result* result) {
    const std::set<int32_t> files = GraphFileNumbers(dir, section);
    const int32_t bound = files.empty() ? 0 : *files.rbegin() + 1;
    const std::string file = dir + section + "_Graph";
    const std::string listed = ini.ReadString(section, "NumGraphs", "");
    bool damaged = false;
    int32_t count = ReadSessionCount(ini, section, "NumGraphs", 0, bound, &damaged);
    int32_t raw = -1;
    if (damaged && TryStrToInt(listed, raw) && raw > bound) {
        // More graphs listed than the folder holds: the first that is not there is named.
        NoteOpenFailure(file + IntToStr(bound) + ".def: the graph cannot be re-created: the file is missing ([" +
                        section + "] NumGraphs=" + listed + ", " + IntToStr(static_cast<int32_t>(files.size())) +
                        " graph files in the folder)");
    } else if (damaged || (listed.empty() && !files.empty())) {
        // A count that cannot be right: every graph file of the section is tried.
        NoteOpenFailure(ini.FileName() + ": [" + section + "] NumGraphs=" + listed + " does not match the " +
                        IntToStr(static_cast<int32_t>(files.size())) + " graph files of the folder");
        count = bound;
    }
    for (int32_t j = 0; j < count; ++j) {
        const std::string def = file + IntToStr(j) + ".def";
        std::string why = "the file is missing";
        if (files.count(j) && OpenGraph(def, result, why)) continue;
        NoteOpenFailure(def + ": the graph cannot be re-created: " + why);
        if (files.count(j)) unopenedGraphFiles_.push_back(ExtractFileName(def));
        if (files.count(j) && section == FirstResult) keptGraphs_.insert(j);
    }
}

void TSba_KestrelCOMInterface::NoteOpenFailure(const std::string& text) {
    WriteLogLine("TSba_KestrelCOMInterface.OpenWorkspace - " + text, llWarning);
    openFailures_.push_back(text);
}

namespace {

// The result table that the opening of View built and keeps in the result's database, or "".
std::string BuiltResultTable(TSba_ChartView& view, TSba_Result* result) {
    const TSba_ChartData* data = view.HasChart() ? view.GetChart()->GetChartData() : nullptr;
    if (!data || data->NotReady || !TSba_Data::IsResultTableName(data->ResultTable)) return "";
    TSba_MetadataInfo* info = result ? result->GetMetadataInfo() : nullptr;
    TSba_MetadataDataModule* md = info ? info->MetadataModule() : nullptr;
    return md && md->TableExists(data->ResultTable) ? data->ResultTable : "";
}

}  // namespace

bool TSba_KestrelCOMInterface::OpenGraph(const std::string& def, TSba_Result* result, std::string& why) {
    const std::string cfg = ChangeFileExt(def, ".cfg");
    TComponentPtr<TSba_ChartView> window = reportManager_->ViewFactory().CreateViewFromFile(def, {result}, &why);
    if (!window) return false;
    // The graph opened: its definition names the settings beside it (a file it cannot open stays
    // as it was; an upgraded copy's settings are named once the copy is in place) and the result
    // table this opening built for it, so that the next opening reuses that table. The settings
    // file is looked up beside the definition by its name: a stored name that is the one beside
    // it, however its folder is spelled, stays as it is.
    TMemIniFile ini(def);
    bool changed = false;
    if (!checkingUpgrade_ &&
        ExtractFileName(ini.ReadString("Graph Definitions", "ChartFile", "")) != ExtractFileName(cfg)) {
        ini.WriteString("Graph Definitions", "ChartFile", cfg);
        changed = true;
    }
    if (const std::string built = BuiltResultTable(*window, result);
        !built.empty() && ini.ReadString("Graph Definitions", "TableName", "").empty()) {
        ini.WriteString("Graph Definitions", "TableName", built);
        changed = true;
    }
    if (changed) ini.UpdateFile();
    if (auto* form = dynamic_cast<TSba_ChartForm*>(window.get())) {
        TSba_Chart* chart = dynamic_cast<TSba_Chart*>(window->GetChart());
        if (chart && chart->ChartFile.empty()) chart->ChartFile = cfg;
        try {
            form->LoadDisplaySettings(chart ? chart->ChartFile : cfg, true);
        } catch (const EChartStoreError& e) {
            // The graph stays as its definition builds it.
            WriteLogLine("TSba_KestrelCOMInterface.OpenWorkspace - " + cfg + ": " + e.what(), 3);
        }
    }
    reportManager_->AddReport(std::move(window));
    return true;
}

HRESULT TSba_KestrelCOMInterface::SaveSession(BSTR WorkSpacePath, BSTR* Value) {
    return Guard(ISba_KestrelCOMInterface::InterfaceID, [&] {
        const std::string text = Logged("SaveSession", [&] { return DoSaveSession(BstrToUtf8(WorkSpacePath)); });
        if (Value) *Value = BstrFromUtf8(text);
    }, Value);
}

std::string TSba_KestrelCOMInterface::DoSaveSession(const std::string& path) {
    WriteLogLine("TSba_KestrelCOMInterface.SaveSession - begin", 3);
    WriteLogLine("Path: " + path, 4);
    if (path.empty()) return "Saving path is null";
    if (sessionFolder_.empty()) return "No current session to save";
    TSba_ResultMgr& data = *SessionData();
    // Saving needs a first result: its section and the graph folder come from it.
    if (data.GetCount() == 0) throw Exception("The session holds no result to save");
    const std::string folder = SessionFolderOf(path);
    if (!newSession_ && folder == sessionFolder_) {
        SaveWorkspace();
    } else {
        if (!DirectoryExists(folder) && !CreateDirPath(folder)) throw EInOutError("Cannot create the folder " + folder);
        const std::string name = SessionNameOf(folder);
        const std::string oldDatabase = TSba_ResultMgr::SessionStem(data.SessionFile) + "mdb";
        const bool fromWorkingDatabase = !workingDatabasePath_.empty() && oldDatabase == workingDatabasePath_;
        const std::string newDatabase = folder + "/" + name + ".mdb";
        if (!data.SaveDatabaseAs(newDatabase)) return "Can't copy mdb File.";
        const std::string newSessionFile = folder + "/" + name + ".sba";
        data.SaveDirsDefAs(newSessionFile, false);
        // The notes files go along; a saved session keeps its own.
        for (const char* ending : {"unt", "unc"}) {
            const std::string oldNotes = TSba_ResultMgr::SessionStem(oldDatabase) + ending;
            if (!FileExists(oldNotes)) continue;
            const std::string newNotes = TSba_ResultMgr::SessionStem(newDatabase) + ending;
            if (!CopyFileClearAttr(oldNotes, newNotes, false))
                throw EInOutError("Cannot copy " + oldNotes + " to " + newNotes);
            if (fromWorkingDatabase) DeleteFile(oldNotes);
        }
        // The graphs the opening could not re-create go along under their numbers.
        for (const int32_t j : keptGraphs_)
            for (const char* ending : {".def", ".cfg"}) {
                const std::string from = sessionFolder_ + "/Result0_Graph" + IntToStr(j) + ending;
                if (FileExists(from) && !CopyFile(from, folder + "/" + ExtractFileName(from), false))
                    throw EInOutError("Cannot copy " + from + " to " + folder);
            }
        data.SessionFile = newSessionFile;
        sessionFolder_ = folder;
        SaveWorkspace();
        data.ReconnectDatabase();
        for (int32_t j = reportManager_->ReportCount() - 1; j >= 0; --j) {
            TSba_ChartView* view = reportManager_->GetView(j);
            if (view && view->HasChart())
                if (TSba_ChartData* chartData = view->GetChart()->GetChartData()) chartData->RebindDatabase();
        }
        if (!workingDatabasePath_.empty() && FileExists(workingDatabasePath_)) DeleteDatabaseFile(workingDatabasePath_);
    }
    WriteLogLine("TSba_KestrelCOMInterface.SaveSession - end", 3);
    return "";
}

void TSba_KestrelCOMInterface::SaveWorkspace() {
    TSba_ResultMgr& data = *SessionData();
    const std::string dir = data.GetFirstResult()->GetSessionDir() + "/";
    const std::string name = SessionNameOf(sessionFolder_);
    const std::string sessionFile = sessionFolder_ + "/" + name + ".sba";
    data.SaveMetadataCache();
    TMemIniFile ini(sessionFile);
    data.SaveToIni(ini);
    // The graphs that the opening could not re-create keep their files and numbers: the others
    // take the numbers around them.
    int32_t number = 0;
    for (int32_t j = 0; j < reportManager_->ReportCount(); ++j, ++number) {
        while (keptGraphs_.count(number)) ++number;
        WriteSessionGraphFile(dir, number, reportManager_->GetView(j), true, j == 0, false);
    }
    const int32_t graphs = std::max(number, keptGraphs_.empty() ? 0 : *keptGraphs_.rbegin() + 1);
    DeleteResultGraphFiles(dir, graphs, INT_MAX);
    for (int32_t i = 0; i < data.GetCount(); ++i) {
        const std::string section = "Result" + IntToStr(i);
        data.GetResult(i)->SaveToIni(ini, section);
        ini.WriteInteger(section, "NumGraphs", i == 0 ? graphs : 0);
    }
    // The sections of results the session no longer holds go: the file lists what it holds.
    TStringList sections;
    ini.ReadSections(sections);
    for (int32_t k = 0; k < sections.Count(); ++k)
        if (ResultNumberOf(sections[k]) >= data.GetCount()) ini.EraseSection(sections[k]);
    ini.WriteInteger(Workspace, "NumResults", data.GetCount());
    ini.UpdateFile();
    data.RecordSave();
    // The file lists every result now: the last import's marker and lock go.
    data.ImportSaved();
    // A result left since the summary was saved (the document went with it): the saved summary
    // would still show it, so the session's results are summed up anew. A saved summary that could
    // not be read is left as it is.
    if (!summary_ && summaryFailure_.empty() && FileExists(TSba_SummaryData::DefinitionFileName(sessionFile))) {
        try {
            EvaluateSummary();
        } catch (const std::exception& e) {
            WriteLogLine(std::string("The session summary was not made anew: ") + e.what(), llError);
        }
    }
    if (summary_) {
        // The tables of the summary saved last that the new one no longer names go once it is saved.
        const std::string saved = TSba_SummaryData::DefinitionFileName(sessionFile);
        const std::set<std::string> previous = SummaryTablesOf(saved);
        summary_->WriteHTML(sessionFolder_ + "/" + name + ".html", nullptr, "IE");
        summary_->SaveToFile(sessionFile, true);
        DropReplacedSummaryTables(data, previous, saved, sessionFolder_ + "/" + kImportSummaryFile);
        summary_->CopyHtmlSupportFiles(sessionFolder_ + "/");
    }
    MarkChartsSaved();
    newSession_ = false;
}

void TSba_KestrelCOMInterface::MarkChartsSaved() {
    for (int32_t j = reportManager_->ReportCount() - 1; j >= 0; --j) {
        TSba_ChartView* view = reportManager_->GetView(j);
        auto* chart = view ? dynamic_cast<TSba_Chart*>(view->GetChart()) : nullptr;
        if (!chart || chart->GetSaved()) continue;
        chart->SetSaved(true);
        chart->CommitChartData();
    }
}

HRESULT TSba_KestrelCOMInterface::CheckVersion(BSTR SessionPath, int32_t* iIsOK) {
    return Guard(ISba_KestrelCOMInterface::InterfaceID, [&] {
        int32_t answer = -2;
        const std::string path = BstrToUtf8(SessionPath);
        if (!path.empty()) {
            const std::string sessionFile = TSba_ResultMgr::SessionStem(path) + "sba";
            if (FileExists(sessionFile)) {
                // A FIFO or a device is read as an empty file (never waited on): version 0.
                const TMemIniFile ini(sessionFile);
                answer = ini.ReadInteger(Workspace, "VerNo", 0) < CurrentVersion ? -1 : 0;
            }
        }
        if (iIsOK) *iIsOK = answer;
    });
}

HRESULT TSba_KestrelCOMInterface::GetOpenFailures(BSTR* Value) {
    return Guard(ISba_SessionOpenFailures::InterfaceID, [&] {
        std::string text;
        for (const std::string& line : openFailures_) text += (text.empty() ? "" : "\n") + line;
        if (Value) *Value = BstrFromUtf8(text);
    }, Value);
}

HRESULT TSba_KestrelCOMInterface::GetOpenNotices(BSTR* Value) {
    return Guard(ISba_SessionOpenFailures::InterfaceID, [&] {
        std::string text;
        for (const std::string& line : openNotices_) text += (text.empty() ? "" : "\n") + line;
        if (Value) *Value = BstrFromUtf8(text);
    }, Value);
}

}  // namespace sba
