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
#include "SbaImportSummary.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SessionGraphFile.h"
#include "SbaSummaryData.h"
#include "SbaUpdateVer.h"
#include "SessionMgr.h"
#include "SettingsLog.h"
#include "SysUtils.h"
#include "UIProgress.h"
#include "WideString.h"

namespace sba {

namespace {

constexpr const char* Workspace = "Workspace";
constexpr int32_t CurrentVersion = 7;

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
    if (!FileExists(sessionFile)) return "No sba file";
    {
        const TSessionUpdate update(SessionMgr());
        if (SessionData()->GetCount() > 0) CloseAll();
    }
    sessionFolder_ = folder;
    SessionData()->SessionFile = sessionFile;
    if (OpenWorkspace(sessionFile) == -1) return "Failed to convert session";
    newSession_ = false;
    WriteLogLine("TSba_KestrelCOMInterface.OpenSession - end", 3);
    return "";
}

int32_t TSba_KestrelCOMInterface::OpenWorkspace(const std::string& fileName) {
    WriteLogLine("TSba_KestrelCOMInterface.OpenWorkspace - begin", 3);
    const std::string dir = ExtractFilePath(fileName);
    TSba_ResultMgr& data = *SessionData();
    TMemIniFile ini(fileName);
    {
        const TSessionUpdate update(SessionMgr());
        data.LoadFromIni(ini);
        if (data.VerNo < CurrentVersion) {
            bool converted = false;
            {
                TSba_ConvertVersion converter(&data);
                converter.ChartFactory = &reportManager_->ViewFactory().ChartFactory();
                converted = converter.IsCurrentVersion() || converter.Run();
            }
            if (!converted || data.VerNo < CurrentVersion) return -1;
            // The conversion rewrote the session file and may have loaded its results already.
            ini.Rename(fileName, true);
        }
    }
    const int32_t count = ini.ReadInteger(Workspace, "NumResults", 0);
    const int32_t loaded = data.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        const std::string section = "Result" + IntToStr(i);
        const TSessionUpdate update(SessionMgr());
        TSba_Result* result = i < loaded ? data.GetResult(i) : data.LoadResult(ini, section);
        if (!result) throw Exception("The result " + section + " of the session " + fileName + " cannot be opened");
        resultManager_->AppendResult(result);
        const int32_t graphs = ini.ReadInteger(section, "NumGraphs", 0);
        for (int32_t j = 0; j < graphs; ++j) OpenGraph(dir + section + "_Graph" + IntToStr(j) + ".def", result);
    }
    // A session without results has no first result to make a summary of.
    if (data.GetCount() > 0) {
        SetSummaryData(std::make_unique<TSba_SummaryData>(data.GetFirstResult(), fileName));
        summary_->ChartFactory = &reportManager_->ViewFactory().ChartFactory();
        summary_->BuildData();
    }
    MarkChartsSaved();
    WriteLogLine("TSba_KestrelCOMInterface.OpenWorkspace - end", 3);
    return 0;
}

void TSba_KestrelCOMInterface::OpenGraph(const std::string& def, TSba_Result* result) {
    const std::string cfg = ChangeFileExt(def, ".cfg");
    if (FileExists(def)) {
        TMemIniFile ini(def);
        ini.WriteString("Graph Definitions", "ChartFile", cfg);
        ini.UpdateFile();
    }
    TComponentPtr<TSba_ChartView> window = reportManager_->ViewFactory().CreateViewFromFile(def, {result});
    if (!window) {
        WriteLogLine("TSba_KestrelCOMInterface.OpenWorkspace - no window for the graph " + def + "; it is skipped", 3);
        return;
    }
    if (auto* form = dynamic_cast<TSba_ChartForm*>(window.get())) {
        const TSba_Chart* chart = dynamic_cast<TSba_Chart*>(window->GetChart());
        try {
            form->LoadDisplaySettings(chart ? chart->ChartFile : cfg, true);
        } catch (const EChartStoreError& e) {
            // The graph stays as its definition builds it.
            WriteLogLine("TSba_KestrelCOMInterface.OpenWorkspace - " + cfg + ": " + e.what(), 3);
        }
    }
    reportManager_->AddReport(std::move(window));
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
    const int32_t reports = reportManager_->ReportCount();
    for (int32_t j = 0; j < reports; ++j)
        WriteSessionGraphFile(dir, j, reportManager_->GetView(j), true, j == 0, false);
    DeleteResultGraphFiles(dir, reports, INT_MAX);
    for (int32_t i = 0; i < data.GetCount(); ++i) {
        const std::string section = "Result" + IntToStr(i);
        data.GetResult(i)->SaveToIni(ini, section);
        ini.WriteInteger(section, "NumGraphs", i == 0 ? reports : 0);
    }
    ini.WriteInteger(Workspace, "NumResults", data.GetCount());
    ini.UpdateFile();
    // The file lists every result now: the last import's marker and lock go.
    data.ImportSaved();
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
                const TMemIniFile ini(sessionFile);
                answer = ini.ReadInteger(Workspace, "VerNo", 0) < CurrentVersion ? -1 : 0;
            }
        }
        if (iIsOK) *iIsOK = answer;
    });
}

}  // namespace sba
