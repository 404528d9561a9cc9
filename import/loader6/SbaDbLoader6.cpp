/*
 * Takes one run from its raw files into the session database. Load reads the run information and
 * controller events, then the users' event files and the monitor files, while rows collect in the
 * tables' text files; these are then bulk-loaded in TransferOrder, directly or after a copy to a
 * server. Text files reported full along the way go to FPendingInserts, and the remote transfer
 * works that queue off before it imports the rest. CheckCancel stands between the stages, and
 * FStatus becomes 1 on a cancel and 2 on a failure. The end holds the removal of a result's rows
 * and the installation of the loader factory.
 */
#include "SbaDbLoader6.h"

#include <exception>
#include <iterator>

#include "Clock.h"
#include "CopyFilesThread.h"
#include "FileSystem.h"
#include "IdRanges.h"
#include "RawTextFile.h"
#include "Rounding.h"
#include "SbaDataPoints.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDirsCollection.h"
#include "SbaLogFile.h"
#include "SbaResultSeams.h"
#include "SbaSettings.h"
#include "SettingsLog.h"
#include "SysUtils.h"
#include "UIProgress.h"

namespace sba {
namespace {

// Longest single wait in the two loops of TransferRemote. Cancel is looked at after each wait, so
// larger values make a cancel slower to take effect.
constexpr uint32_t QueuePollMs = 2000;
constexpr uint32_t CopyPollMs = 1000;

// Halves go to the even neighbour: 5.5 gives 6 and 16.5 gives 16.
int32_t Round(long double v) { return static_cast<int32_t>(RoundHalfEven(v)); }

// The size test keeps a root folder: "/runs/a//" becomes "/runs/a", but "/" stays as it is.
std::string WithoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}

}  // namespace

// The position in this list is also the table index of FactTableName, ImportFactTable and the
// other index-based calls, and the transfers pick their progress values by it. Moving or inserting
// a name shifts all of these together.
const std::vector<std::string>& TSba_DbLoader6::TransferOrder() {
    // J2EETBD_meter receives the rows of the summary-data monitor graphs, which the full load reads
    // as well: without it they would be lost.
    static const std::vector<std::string> order = {"VuserEvent_meter", "WebEvent_meter", "Event_meter",
                                                   "DataPoint_meter", "J2EETBD_meter", "Monitor_meter"};
    return order;
}

TSba_DbLoader6::TSba_DbLoader6(TSba_DatabaseDataModule* database, TSba_DirsCollection* directories)
    : TSba_DbLoader(database, directories) {
    // The error log opens first, so that a failed construction can still be reported.
    ErrorLog.Open();
    if (TSba_DbLoader::Fatal) {
        // This early return leaves FPendingInserts null and the tables without their file-full
        // handler. CanLoad tests Fatal again, so Load does not go on with such an object.
        FStatus = 2;
        return;
    }
    // The order of the slots matters: SetWebGranularities gives slots 0 and 2 the hits granularity
    // and slot 1 the throughput granularity, and Outcome reports slot 0.
    FWebGranularities[0] = {"mic_conn", "", -1};
    FWebGranularities[1] = {"mic_recv", "", -1};
    FWebGranularities[2] = {"HTTP_200", "", -1};
    FPendingInserts = std::make_unique<TPendingInsertObject>(LoaderMetadata.get());
    for (const auto& table : FactTables) table->OnFileFull = [this](TSba_DbTable* t) { OnFileFull(t); };
    FStatus = 0;
}

TSba_DbLoader6::~TSba_DbLoader6() {
    // The pointer is null after a construction that ended early. Nothing may be thrown out of a
    // destructor, as that would end the program, so errors of the stop are dropped.
    try {
        if (FPendingInserts) FPendingInserts->StopAll();
    } catch (...) {
    }
}

void TSba_DbLoader6::OnFileFull(TSba_DbTable* table) {
    // A call without a table only gives the queue a chance to start its next import; nothing is
    // added.
    if (!table) {
        FPendingInserts->TryStartNext();
        return;
    }
    table->ResetTextFile();
    FPendingInserts->AddTable(*table);
}

TSba_DbSecondaryTable* TSba_DbLoader6::Secondary(const std::string& name) const {
    auto* table = dynamic_cast<TSba_DbSecondaryTable*>(FindTable(name));
    // The cast yields null both for a missing table and for one that is not a secondary table, so
    // callers can use the result unchecked.
    if (!table) throw Exception("The session database has no table " + name);
    return table;
}

TSba_DbFactTable* TSba_DbLoader6::Fact(const std::string& name) const {
    auto* table = dynamic_cast<TSba_DbFactTable*>(FindTable(name));
    if (!table) throw Exception("The session database has no table " + name);
    return table;
}

int32_t TSba_DbLoader6::RowId(const std::string& table, const std::string& column1) {
    TSba_DbSecondaryTable* t = Secondary(table);
    t->SetString(1, column1);
    return t->WriteRow(false);
}

void TSba_DbLoader6::CloseTable(const std::string& name, bool deleteFile) {
    // Unlike Secondary and Fact, a name that is not found is passed over in silence.
    if (TSba_DbTable* table = FindTable(name)) table->Close(deleteFile);
}

void TSba_DbLoader6::SetStatus(int32_t status) {
    // Status 2 sticks: a cancel that comes after a failure does not turn it into 1.
    if (FStatus != 2) FStatus = status;
}

void TSba_DbLoader6::SetWebGranularities(int32_t hitsGranularity, int32_t throughputGranularity) {
    FWebGranularities[0].Granularity = hitsGranularity;
    FWebGranularities[1].Granularity = throughputGranularity;
    FWebGranularities[2].Granularity = hitsGranularity;
}

LoadInfoRec TSba_DbLoader6::Outcome() const {
    LoadInfoRec info;
    info.ScenarioTimeZone = FTimeZone;
    info.ScenarioStartTime = FScenarioStart;
    info.ElapsedStart = FElapsedStart;
    info.ScenarioEndTime = FScenarioEnd;
    info.ElapsedEnd = FDuration;
    info.Aggregated = FAggregate;
    info.WebGran = FWebGranularities[0].Granularity;
    info.AggSecGran = FAutoAggGranularity;
    // Needs aggregation as a whole, aggregation of transactions and a positive granularity
    // together. With all three and a granularity of 5 the result is 5; with transactions left out
    // it is 0.
    info.TransactionSlotSeconds = FAggregate && FAggTransactions && FAggGranularity > 0 ? FAggGranularity : 0;
    info.FilterEdge = FFilterEdge;
    info.FSartTime = FFilterStart;
    info.FEndTime = FFilterEnd;
    info.ScenarioSummary = FScenarioSummary;
    // An id may already be set before its row exists, so it is handed out only once the row is
    // written.
    info.ResultID = FResultRowWritten ? FResultId : -1;
    info.WorkFilesMade = FWorkFilesMade;
    info.WorkDirKeysMade = FWorkDirKeysMade;
    info.FileProblems = ErrorLog.FFileProblems;
    info.FileProblemLines = ErrorLog.FFileProblemLines;
    // Just the first table with a failed file gives the reason; later ones are not looked at.
    for (const auto& table : FactTables)
        if (table->FileFailed()) {
            info.FailureReason = table->FileFailureText();
            break;
        }
    return info;
}

void TSba_DbLoader6::ReportFileProblem(const std::string& fileName, const std::string& problem) {
    // The key joins file and problem, so one file can get several lines for different problems.
    // The line break between them keeps different pairs from running together into one key.
    if (!FProblemFiles.insert(fileName + '\n' + problem).second) return;
    ErrorLog.WriteFileProblem("File :<" + fileName + ">: " + problem + ".");
}

void TSba_DbLoader6::ReportFileEnd(const TSba_LogFile& file) {
    ReportNulTexts(file.FileName(), file.NulTexts());
    const std::string problem = file.Problem();
    if (!problem.empty()) ReportFileProblem(file.FileName(), problem);
}

void TSba_DbLoader6::ReportDamagedDefinitions() {
    if (!FDataPointMap) return;
    for (const TDamagedFile& file : FDataPointMap->DamagedFiles()) ReportFileProblem(file.Path, file.Problem);
    // Set from the map's own answer, not from the loop above: a damaged file gets its line, but
    // undefined points are held back only when the map says that point definitions are affected.
    FDefinitionsDamaged = FDataPointMap->PointDefinitionsDamaged();
}

bool TSba_DbLoader6::ReadRawIniFile(TMemIniFile& ini, const std::string& path) {
    const TRawText raw = ReadRawTextFile(path);
    // Done before the refusal is tested, so the ini object takes the raw text on that path too. A
    // damaged file, unlike a refused one, still counts as read.
    ini.SetText(raw.Text);
    if (!raw.Refusal.empty()) {
        WriteErrorLog("The file " + path + " " + raw.Refusal + ": it is read as empty");
        return false;
    }
    if (!raw.Damage.empty()) ReportFileProblem(path, raw.Damage);
    return true;
}

bool TSba_DbLoader6::HoldsBackUndefinedPoint(const std::string& name) {
    if (!FDefinitionsDamaged) return false;
    if (FHeldBackPoints.insert(name).second)
        WriteErrorLog("Data Point : " + name +
                      " has no definition while a definition file is damaged: its samples are not written");
    return true;
}

std::string TSba_DbLoader6::CloseErrorLog() {
    std::string name;
    ErrorLog.CloseErrorLog(name, LoaderMetadata.get());
    return name;
}

int32_t TSba_DbLoader6::VuserIndexOf(const std::string& groupName, int32_t vuserId) const {
    if (groupName.size() <= static_cast<size_t>(EveTextCapacity)) return FVuserIndex.GetIndex(groupName, vuserId);
    return FVuserIndex.GetIndex(TokenTextOf(groupName), vuserId);
}

TSba_VuserInfo* TSba_DbLoader6::FindVuser(const std::string& groupName, int32_t vuserId) const {
    const int32_t index = VuserIndexOf(groupName, vuserId);
    // ReleaseLoadState empties FVusers but not the index, so an index can be found that no longer
    // has an entry. The pointer returned belongs to FVusers and ends with it.
    if (index < 0 || static_cast<size_t>(index) >= FVusers.size()) return nullptr;
    return FVusers[static_cast<size_t>(index)].get();
}

// ---- Load

bool TSba_DbLoader6::CanLoad(const std::string& resultFile) {
    if (TSba_DbLoader::Fatal) {
        FStatus = 2;
        return false;
    }
    if (!FileExists(resultFile)) {
        WriteErrorLog("Error 75010: Can't find file " + resultFile);
        FStatus = 2;
        return false;
    }
    return true;
}

void TSba_DbLoader6::StartResult(const std::string& resultFile) {
    FLogFile = std::make_unique<TSba_LogFile>();
    FResultFile = resultFile;
    // Paths are built by appending "/" and a name, hence no separator at the end.
    FResultDir = WithoutTrailingSeparator(ExtractFilePath(resultFile));
    // Outcome reports these lists, so they must hold only what the current load creates.
    FWorkFilesMade.clear();
    FWorkDirKeysMade.clear();
}

bool TSba_DbLoader6::ReadRun() {
    ReadResultFile();
    if (TSba_DbLoader::Fatal) {
        FStatus = 2;
        return false;
    }
    FTimeDiff = ReadRunInfo();
    // A missing controller file raises to the loader manager.
    ReadControllerEvents(FResultDir + "/" + ControllerEventFileName);
    // Level 0 leaves the secondary tables unflushed; the fact tables are closed and the status is
    // set.
    if (CheckCancel(0, nullptr)) return false;
    CopyRunTimeSettings();
    // Must exist before ReportDamagedDefinitions, which returns at once without a map.
    FDataPointMap = std::make_unique<TSba_DataPointMap>(FResultDir + "/");
    ReportDamagedDefinitions();
    WriteDescriptions();
    return true;
}

void TSba_DbLoader6::Load(const std::string& resultFile) {
    if (!CanLoad(resultFile)) return;
    try {
        StartResult(resultFile);
        PostProgressCommand(pcHideBigText, false, "", 0, "");
        PostProgressCommand(pcResultPath, false, FResultDir, 0, "");
        PostProgressCommand(pcTitle, false, "Creating database", 0, "");

        if (!ReadRun()) return;
        WriteNetworkEventMap();
        // Open before the configuration: the aggregator serves the open tables with aggregate columns.
        for (const char* name : {"Event_map", "Event_meter", "Host", "WebEvent_meter", "DataPoint_meter", "Monitor_meter"})
            if (TSba_DbTable* table = FindTable(name)) table->Open();

        ReadDataConfig(false);
        if (NeedsAutoWebGranularity()) SetAutoWebGranularity();
        // The map gets a copy of the three records, so automatic granularities have to be settled
        // first; later changes to FWebGranularities do not reach it.
        FPointGranularities = std::make_unique<TSba_PointGranularityMap>(
            std::vector<GranularityConfigRec>(FWebGranularities.begin(), FWebGranularities.end()));
        // The cache holds raw pointers to interval points, so it starts empty together with the
        // new granularity map.
        FWebPoints.clear();
        PostProgressCommand(pcDetailsVisible, true, "", 0, "");
        if (FAggObject) {
            FAggObject->InitColumns();
            // Looked up once here, so that rows can later be handed over by index instead of by
            // name.
            FEventAgg = FAggObject->GetTableIndex("Event_meter");
            FDataPointAgg = FAggObject->GetTableIndex("DataPoint_meter");
            FWebAgg = FAggObject->GetTableIndex("WebEvent_meter");
            FMonitorAgg = FAggObject->GetTableIndex("Monitor_meter");
            FAggObject->SetScenarioDuration(FDuration);
            // Rows whose ignored fields are -1 join the "Aggregated Data" row of those tables.
            TStringList joined;
            // With nothing ignored the list stays empty and the loop below does nothing. Names
            // that are not secondary tables are skipped by the cast.
            if (FAggObject->IgnoreList.Count() > 0) LoaderMetadata->GetJoinTablesOfFields(FAggObject->IgnoreList, joined);
            for (int i = 0; i < joined.Count(); ++i)
                if (auto* table = dynamic_cast<TSba_DbSecondaryTable*>(FindTable(joined[i])))
                    AddAggregatedDataRow(*table);
        }

        if (Secondary("VuserId")->RowCount > 1) WriteVuserIdNotification();

        const size_t n = FVusers.size();
        for (size_t i = 0; i < n; ++i) {
            // Runs from 1 to at most 41, below the 45 that follows. With 4 users the values are 1,
            // 11, 21 and 31. Without users the loop is not entered, so there is no division by
            // zero.
            SetScaledProgress(Round(static_cast<long double>(i) * 40 / static_cast<long double>(n)) + 1);
            TSba_VuserInfo& user = *FVusers[i];
            PostProgressCommand(pcGroupVuser, false, user.Group, 0, IntToStr(user.Id));
            ReadVuserEventFile(VuserEventFileName(user), user);
            if (CheckCancel(1, nullptr)) return;
        }

        FPendingInserts->TryStartNext();
        ReadMonitorFiles();
        if (IsJ2EEEnabled()) ReadMonitorsSummaryData();
        // The aggregator's slots still in memory are written.
        if (FAggObject) FAggObject->FlushAll();
        // Level 2 also stops the pending imports; there is no copy thread yet to cancel.
        if (CheckCancel(2, nullptr)) return;

        SetScaledProgress(45);
        FPendingInserts->TryStartNext();
        CloseTable("Host", true);
        CloseTable("Event_map", true);

        const auto tableProgress = [](size_t j, size_t) {
            // Tables 0 to 3 move the bar to 71, 72, 73 and 78. Table 4 hits the -1 and table 5
            // lies past the array, so both leave it at 78.
            const int32_t progress[] = {71, 72, 73, 78, -1};
            return j < std::size(progress) ? progress[j] : -1;
        };
        // Either transfer answers false only after a cancel, which CheckCancel has by then
        // recorded and cleaned up; failures arrive as exceptions.
        if (!(LoaderMetadata->RemoteServer() ? TransferRemote(tableProgress) : TransferLocal())) return;

        PostProgressCommand(pcShowBigText, false, "    Processing results in database", 0, "");
        SetScaledProgress(80);
        CloseTable("Monitor_meter", true);
        // Within Load, only a run that got through its transfer comes here; the cancelled ones
        // have returned earlier.
        ReleaseLoadState();
    } catch (const std::exception& e) {
        // Standard exceptions from the steps above end here, so the caller learns of them through
        // the status and the error log.
        WriteErrorLog(std::string("Error: ") + e.what());
        FStatus = 2;
    }
}

TSba_SDConfigData& TSba_DbLoader6::GetSDConfig() {
    if (!FSDConfig) FSDConfig = std::make_unique<TSba_SDConfigData>();
    return *FSDConfig;
}

void TSba_DbLoader6::WriteVuserIdNotification() {
    std::string list;
    FVuserIndex.GetVuserIdRanges(list);
    // For result id 0 no stored notification is looked up. For other ids a stored value is merged
    // with this result's ranges, so the users of earlier results stay listed.
    if (FResultId != 0) {
        TDBNotificationRec existing;
        existing.PropertyName = "VuserID";
        if (LoaderMetadata->ReadNotification(existing)) {
            list = MergeIdRanges(existing.Value, list);
        } else {
            list = "Dummy1";
        }
    }
    LoaderMetadata->WriteNotification("VuserID", list + ",Dummy2", 0, 0, -1, "*");
}

// ---- Transfer of the text files

bool TSba_DbLoader6::TransferLocal() {
    PostProgressCommand(pcShowBigText, false, "Transferring results to session database", 0, "");
    const int32_t progress[] = {55, 64, 73, 78};
    const auto& order = TransferOrder();
    for (size_t j = 0; j < order.size(); ++j) {
        // Set before the import of table j: 55, 64, 73, 78, after which the last two tables keep
        // 78.
        if (j < std::size(progress)) SetScaledProgress(progress[j]);
        TSba_DbFactTable* table = Fact(order[j]);
        ImportTextFileOf(*table);
        table->Close(true);
        // Asked between tables, never during one. A cancel seen after the last table still makes
        // the transfer answer false.
        if (CheckCancel(0, nullptr)) return false;
    }
    return true;
}

bool TSba_DbLoader6::TransferRemote(const std::function<int32_t(size_t, size_t)>& tableProgress) {
    PostProgressCommand(pcShowBigText, false, "Transferring results to session database", 0, "");
    const auto& order = TransferOrder();
    // Closed before their names go to the copier, so that no more rows are written to a file while
    // it is copied.
    for (const std::string& name : order) Fact(name)->CloseTextFile();
    TCopyFilesThread copier;
    copier.Reset();
    // Imports started during reading are not part of this stage; the baseline keeps them out of
    // the progress.
    const int32_t startedBefore = FPendingInserts->Started;
    const int32_t first = QueueTextFilesForCopy(copier);
    const int32_t waiting = FPendingInserts->Count() - startedBefore;
    // Every entry is queued before the copier is let go, and its indexes are fixed by then.
    copier.Resume();
    SetScaledProgress(49);
    // Each wait ends early when the queue has work for the loop: a copy done, a bulk import ended.
    while (PendingInsertsBusy()) {
        Wait(QueuePollMs, [&] { return !PendingInsertsBusy() || PendingInsertReady(copier); });
        if (CheckCancel(3, &copier)) return false;
        // The loop can run with nothing waiting, just for an import still under way, and the
        // division must then be skipped. With 4 waiting, 1 started gives 49 + 6 = 55 and 4 started
        // give 71.
        if (waiting > 0)
            SetScaledProgress(49 + Round(static_cast<long double>(FPendingInserts->Started - startedBefore) * 22 / waiting));
        // Asked again because the wait may also have ended by its time limit. No import may be
        // running, so the queue is loaded one file at a time.
        if (PendingInsertReady(copier)) FPendingInserts->StartNext();
    }
    for (size_t j = 0; j < order.size(); ++j) {
        // The fact tables follow the pending files in the copier: with first = 3, table 2 is entry
        // 5.
        const int32_t entry = first + static_cast<int32_t>(j);
        // Finished ends the wait as well, otherwise a copier that stopped without completing this
        // entry would hold the loop forever.
        while (!copier.Done(entry) && !copier.Finished()) {
            Wait(CopyPollMs, [&] { return copier.Done(entry) || copier.Finished(); });
            if (CheckCancel(3, &copier)) return false;
        }
        TSba_DbFactTable* table = Fact(order[j]);
        ImportTextFileOf(*table);
        table->Close(true);
        const int32_t progress = tableProgress(j, order.size());
        if (progress >= 0) SetScaledProgress(progress);
    }
    // The copier is a local object, so its thread has to be through before this scope ends.
    copier.WaitFor();
    return true;
}

int32_t TSba_DbLoader6::QueueTextFilesForCopy(TCopyFilesThread& copier) {
    // Entries below Started are already on their way and need no copy. The index stored in each
    // entry is what PendingCopyIndex later uses to ask whether its file has arrived.
    for (int32_t i = FPendingInserts->Started; i < FPendingInserts->Count(); ++i) {
        TClientCopyDataRec& entry = FPendingInserts->Entries[static_cast<size_t>(i)];
        entry.CopyIndex = copier.AddCopyRec(entry);
    }
    // Taken between the two groups, since TransferRemote adds the table's position to it. Two
    // waiting files on an empty copier make it 2, and the six tables take entries 2 to 7.
    const int32_t first = copier.Count();
    for (const std::string& name : TransferOrder()) {
        TSba_DbFactTable* table = Fact(name);
        copier.AddFile(name, table->TempDir + table->FileName, table->GetServerFileName());
    }
    return first;
}

bool TSba_DbLoader6::PendingInsertsBusy() {
    // Both parts are needed: after the last entry has started, its import may still be running.
    return !FPendingInserts->AllStarted() || FPendingInserts->IsImportRunning();
}

int32_t TSba_DbLoader6::PendingCopyIndex() {
    // Once everything is started, Started equals no valid entry, so the vector must not be read.
    if (FPendingInserts->AllStarted()) return -1;
    return FPendingInserts->Entries[static_cast<size_t>(FPendingInserts->Started)].CopyIndex;
}

bool TSba_DbLoader6::PendingInsertReady(const TCopyFilesThread& copier) {
    // The order of the tests matters: the copy index is asked for only while an entry is waiting,
    // so -1 does not reach the copier.
    return !FPendingInserts->AllStarted() && !FPendingInserts->IsImportRunning() && copier.Done(PendingCopyIndex());
}

void TSba_DbLoader6::StartNextPendingInsert() { FPendingInserts->StartNext(); }
void TSba_DbLoader6::StopPendingInserts() { FPendingInserts->StopAll(); }

std::string TSba_DbLoader6::FactTableName(int32_t index) const {
    const auto& order = TransferOrder();
    // An index out of range gives an empty name instead of an error. The methods that take an
    // index test the table they find and otherwise do nothing, or report 0 rows.
    return index >= 0 && static_cast<size_t>(index) < order.size() ? order[static_cast<size_t>(index)] : std::string();
}

int64_t TSba_DbLoader6::FactTableRows(int32_t index) const {
    const TSba_DbTable* table = FindTable(FactTableName(index));
    return table ? table->RowCount : 0;
}

void TSba_DbLoader6::ImportFactTable(int32_t index) {
    if (TSba_DbFactTable* table = dynamic_cast<TSba_DbFactTable*>(FindTable(FactTableName(index))))
        ImportTextFileOf(*table);
}

void TSba_DbLoader6::ImportTextFileOf(TSba_DbTable& table) {
    try {
        table.ImportTextFile(table.TempDir, false);
    } catch (const std::exception&) {
        // Only a table whose own file lost rows takes the other files with it; after other errors
        // they stay. The exception goes on to the caller in both cases.
        if (table.FileFailed()) CloseFactTables();
        throw;
    }
}

// The file name is ignored: the table imports its own text file from its TempDir.
void TSba_DbLoader6::ImportFactTableFrom(int32_t index, const std::string&) { ImportFactTable(index); }

void TSba_DbLoader6::FinishFactTableImport(int32_t index) { CloseTable(FactTableName(index), true); }

void TSba_DbLoader6::StopFactTableImport(int32_t index) {
    if (TSba_DbTable* table = FindTable(FactTableName(index))) table->StopImport();
}

void TSba_DbLoader6::CloseFactTableFiles() {
    for (const std::string& name : TransferOrder())
        if (TSba_DbTable* table = FindTable(name)) table->CloseTextFile();
}

// ---- Cancel and clean-up

bool TSba_DbLoader6::CheckCancel(int32_t level, TCopyFilesThread* copyThread) {
    // Levels add up. Level 0 sets the status, resets the progress and closes the fact tables; 1
    // also flushes the secondary tables; 2 also stops the pending imports; 3 also cancels the
    // copier, if one is given. Imports and copies are stopped before the fact tables' files are
    // deleted. True means that the caller must return without further work.
    if (!ProgressCancelled()) return false;
    SetStatus(1);
    if (level > 1) FPendingInserts->StopAll();
    if (level > 2 && copyThread) copyThread->Cancel();
    if (level > 0) FlushSecondaryTables();
    SetScaledProgress(0);
    CloseFactTables();
    return true;
}

void TSba_DbLoader6::FlushSecondaryTables() {
    // Tables that are neither open nor have a file started are left alone.
    for (const auto& table : SecondaryTables)
        if (table->IsOpen() || table->FileStarted) table->Close(true);
}

void TSba_DbLoader6::CloseFactTables() {
    for (const auto& table : FactTables) table->Close(true);
}

void TSba_DbLoader6::ReleaseLoadState() {
    // Pointers from FindVuser are invalid from here on. The web point cache goes before the
    // granularity map, so that no cached pointer outlasts it.
    FVusers.clear();
    FWebPoints.clear();
    FPointGranularities.reset();
    FDataPointMap.reset();
    FJ2eeCollector.reset();
    FComCollector.reset();
    FDotNetCollector.reset();
    for (const auto& table : FactTables) table->FileStarted = false;
}

// ---- Removal of a result's rows

void TSba_DbLoader6::DeleteResult(const std::string& resultFile, int32_t resultId, bool keepWorkFolder) {
    int32_t id = resultId;
    // Without an id, the file name is put in the Result row and its key looked up, which fills in
    // the id. If that fails, the work folder stays as well.
    if (id < 0) {
        TSba_DbSecondaryTable* results = Secondary("Result");
        results->SetString(2, ExtractFileName(resultFile));
        // An unknown name deletes nothing.
        if (!results->FindKey(results->KeyOfRow(), id)) return;
    }
    for (const auto& table : FactTables) {
        table->DeleteUnusedRows(id);
        table->Close(true);
    }
    for (const auto& table : SecondaryTables) {
        try {
            table->Open();
        } catch (const std::exception& e) {
            // A table that cannot be opened is logged and skipped, so that the remaining tables
            // still lose their rows.
            LoaderMetadata->AddSqlError(e.what(), nullptr);
            continue;
        }
        // The column can be looked up while the table is open, so the answer is kept and the table
        // closed before its rows are deleted. Tables without this column are not tied to a result
        // and keep their rows.
        const bool ofResults = table->FindColumn("Result ID") >= 0;
        table->Close(false);
        if (ofResults) LoaderMetadata->DeleteResultRows(table->TableName, id, false);
    }
    if (!keepWorkFolder) RemoveRunTimeSettingsFolder(id);
}

// ---- Factory

void InstallDbLoader6() {
    // Setting an empty factory is the way to get hold of the installed one. The shared pointer
    // lets the new factory keep it for as long as it is itself in use.
    auto previous = std::make_shared<TSba_ImportLoaderFactory>();
    *previous = SetImportLoaderFactory(nullptr);
    SetImportLoaderFactory([previous](int32_t generation, TSba_DatabaseDataModule* database,
                                      TSba_DirsCollection* dirs) -> std::unique_ptr<TSba_ImportLoader> {
        if (generation == 6) return std::make_unique<TSba_DbLoader6>(database, dirs);
        // With no factory installed before, other generations get a null loader.
        return *previous ? (*previous)(generation, database, dirs) : nullptr;
    });
    // A result's rows are removed by its stored id (or, without one, by its name).
    SetResultRowRemover([](TSba_DatabaseDataModule& database, TSba_DirsCollection& dirs, const std::string& resultPath,
                           int32_t resultId, bool keepWorkFolder) {
        TSba_DbLoader6 loader(&database, &dirs);
        // After a fatal construction the tables cannot be relied on, so the removal fails with an
        // exception before any row is touched.
        if (loader.Fatal()) throw Exception("Cannot read the catalogue of the session database");
        loader.DeleteResult(resultPath, resultId, keepWorkFolder);
    });
}

}  // namespace sba
