/*
 * Loads a generation 7 result on top of the generation 6 loader. Load prepares the tables,
 * granularities, aggregation and URL names and reads the monitor files. ReadControllerEvents turns
 * the controller's event file into vuser state, scenario, rendezvous and WAN rows, and sets the
 * run's start, end and duration. FinishEventFile closes each event file, with additional work
 * after the last one. Rows share one instance counter, and event names go through the cached
 * Event_map table.
 */
#include "SbaDbLoader7.h"

#include <exception>

#include "FileSystem.h"
#include "CopyFilesThread.h"
#include "SbaDataPoints.h"
#include "SbaEvents.h"
#include "SbaLogFile.h"
#include "SbaRCDimensionData.h"
#include "SbaSettings.h"
#include "SysUtils.h"
#include "UIProgress.h"

namespace sba {
namespace {

constexpr const char* MonitorGroup = "sb_mon";
// These numbers are written to the vuser event rows as the state, so changing one changes the
// meaning of stored data.
constexpr int32_t StateLoad = 0, StateReady = 1, StateRun = 2, StatePause = 3, StateEnd = 4;

// The tables the handlers write: a catalogue without one fails the load early.
const char* const HandlerTables[] = {"WebEvent_meter", "Event_meter", "Error_meter", "DataPoint_meter",
                                     "Monitor_meter",  "Host",        "Event_map",   "ErrorMessage",
                                     "ScriptActions"};
// Every table the loader and its breakdown handlers write, opened before the data configuration
// chooses the aggregated ones among them.
const char* const LoaderTables[] = {
    "WebEvent_meter", "Event_meter",      "Error_meter",      "DataPoint_meter",  "Monitor_meter",   "Breakdown_meter",
    "J2EETBD_meter",  "J2EETBD_Net_meter", "SARM_meter",      "SARM_Net_meter",   "URL_meter",       "Host",
    "Event_map",      "ErrorMessage",     "Breakdown_map",    "ScriptActions",    "MsrsTreePath",    "J2EE_Methods",
    "AppHost",        "J2EE_SQLs",        "J2EE_MethodNames", "J2EE_ClassNames",  "J2EE_LayerNames", "URL_map",
    "SARM_Areas",     "Siebel_Servers",   "Siebel_Scripts"};

}  // namespace

// ---- TSba_VuserInfo7

void TSba_VuserInfo7::CreatePointGranularities(const std::vector<GranularityConfigRec>& configs) {
    // An earlier map is destroyed here, so pointers obtained from it must not be kept across this
    // call.
    points_ = std::make_unique<TSba_PointGranularityMap>(configs);
}

// Null until the map exists; Load creates it only when aggregation is off, so callers must expect
// null.
TSba_PointGranularity* TSba_VuserInfo7::GetPointGranularity(const std::string& name) {
    return points_ ? points_->FindByName(name) : nullptr;
}

// ---- TSba_DbLoader7

TSba_DbLoader7::TSba_DbLoader7(TSba_DatabaseDataModule* database, TSba_DirsCollection* directories)
    : TSba_DbLoader6(database, directories) {}

TSba_DbLoader7::~TSba_DbLoader7() = default;

// The position is the index into FBreakdownRanges, and the text is the key of the stored
// notification. Reordering would mix up the ranges, and renaming would lose touch with those
// already stored.
const std::array<const char*, 11>& TSba_DbLoader7::BreakdownComponentNames() {
    static const std::array<const char*, 11> names = {"DNS Resolution", "Connection", "Network",  "Server",
                                                      "First Buffer",   "Receive",    "SSL Handshaking",
                                                      "FTP Authentication", "Size",   "Error",    "Client"};
    return names;
}

std::string TSba_DbLoader7::FactTableName(int32_t index) const {
    const TSba_DbFactTable* table = GetFactTable(index);
    return table ? table->TableName : std::string();
}

// Queues the pending inserts not yet started, then the text file of each fact table. Each insert
// remembers its own copy index; the fact files are found from the returned value, which is the
// copier's count just before the first of them.
int32_t TSba_DbLoader7::QueueTextFilesForCopy(TCopyFilesThread& copier) {
    for (int32_t i = FPendingInserts->Started; i < FPendingInserts->Count(); ++i) {
        TClientCopyDataRec& entry = FPendingInserts->Entries[static_cast<size_t>(i)];
        entry.CopyIndex = copier.AddCopyRec(entry);
    }
    const int32_t first = copier.Count();
    for (int32_t j = 0; j < FactCount; ++j) {
        TSba_DbFactTable* table = GetFactTable(j);
        copier.AddFile(table->TableName, table->TempDir + table->FileName, table->GetServerFileName());
    }
    return first;
}

void TSba_DbLoader7::CloseFactTableFiles() {
    for (int32_t j = 0; j < FactCount; ++j) GetFactTable(j)->CloseTextFile();
}

int32_t TSba_DbLoader7::GetNoneTransactionId() { return EventId("Transaction", "NONE", -1); }

// The table is looked up at the first call and kept, as this runs for many records. Type, name and
// value make up the row, and its id is returned.
int32_t TSba_DbLoader7::EventId(const std::string& type, const std::string& name, int32_t value) {
    if (!FEventMap) FEventMap = Secondary("Event_map");
    TSba_DbSecondaryTable* map = FEventMap;
    map->SetString(1, type);
    map->SetString(2, name);
    map->SetInt(3, value);
    return map->WriteRow(false);
}

// Sets the same three columns as EventId but finds the row through GetOrAddIdCleaned, so names
// differing in case can share an id.
int32_t TSba_DbLoader7::EventIdIgnoringCase(const std::string& type, const std::string& name, int32_t value) {
    if (!FEventMap) FEventMap = Secondary("Event_map");
    TSba_DbSecondaryTable* map = FEventMap;
    map->SetString(1, type);
    map->SetString(2, name);
    map->SetInt(3, value);
    return map->GetOrAddIdCleaned(-1, true);
}

void TSba_DbLoader7::UpdateRange(const std::string& name, int32_t eventId, double value) {
    UpdateValueRange(name, eventId, value);
}

// ---- Load

void TSba_DbLoader7::Load(const std::string& resultFile) {
    // Order matters throughout: the run gives the vusers and the duration, open tables are needed
    // by the data configuration, and aggregation must be set up before the first monitor row. A
    // refused result or a cancel returns quietly, while a missing handler table throws.
    if (!CanLoad(resultFile)) return;
    StartResult(resultFile);

    FBreakdownSettings = ReadBreakdownSettings();
    if (!ReadRun() || CheckCancel(0, nullptr)) return;
    WriteNetworkEventMap();

    for (const char* name : HandlerTables)
        if (!FindTable(name)) throw Exception(std::string("The session database has no table ") + name);
    // Unlike the tables checked above, one missing from this longer list is passed over. A table
    // that is already open is left as it is.
    for (const char* name : LoaderTables)
        if (TSba_DbTable* table = FindTable(name); table && !table->IsOpen()) table->Open();

    ReadDataConfig(false);
    if (NeedsAutoWebGranularity()) SetAutoWebGranularity();

    // The web points with their granularities, then the user-defined points that ask for one.
    FGranularities.assign(FWebGranularities.begin(), FWebGranularities.end());
    // User-defined points have no granularity of their own here and take that of the first web
    // entry.
    for (const std::string& name : GetGranularityDataPoints(GetDataPath()))
        FGranularities.push_back({name, "", FWebGranularities[0].Granularity});
    if (CheckCancel(1, nullptr)) return;

    if (FAggObject) {
        // The columns and the monitor index must be ready before ReadMonitorFiles. Until
        // FMonitorAgg is set, WriteMeasurementRow would not know where to aggregate monitor rows.
        FAggObject->InitColumns();
        // The monitor files' rows go through the inherited row writer.
        FMonitorAgg = FAggObject->GetTableIndex("Monitor_meter");
        FAggObject->SetScenarioDuration(FDuration);
        TStringList joined;
        // Ignoring a field leaves aggregated rows without a value for the table it joins to. Each
        // such secondary table therefore gets a row standing for the aggregated data; the cast
        // passes over tables of other kinds.
        if (FAggObject->IgnoreList.Count() > 0) LoaderMetadata->GetJoinTablesOfFields(FAggObject->IgnoreList, joined);
        for (int i = 0; i < joined.Count(); ++i)
            if (auto* table = dynamic_cast<TSba_DbSecondaryTable*>(FindTable(joined[i]))) AddAggregatedDataRow(*table);
    }

    if (Secondary("VuserId")->RowCount > 1) WriteVuserIdNotification();

    // Each vuser gets a map of its own, so the open intervals of different vusers do not mix.
    if (!FAggregate)
        for (const auto& user : FVusers) user->CreatePointGranularities(FGranularities);

    // The monitor files before the event files: Event_map, Monitor_meter and Host are open.
    if (CheckCancel(1, nullptr)) return;
    ReadMonitorFiles();
    if (IsJ2EEEnabled()) ReadMonitorsSummaryData();
    if (CheckCancel(1, nullptr)) return;
    // SetNameLimit computes with InstanceRoom and may lower ShortLength, so both settings have to
    // be in place first. A column of 60 and a room of 8 give a longest short name of 60 - 11 - 8 =
    // 41.
    FUrls.ShortLength = FBreakdownSettings.SURLSize;
    FUrls.InstanceRoom = FBreakdownSettings.InstURLLen;
    FUrls.SetNameLimit(Secondary("Breakdown_map")->GetColumnSize("Event Name"));
    // A nonzero result id means the session may already hold breakdown names, which must be known
    // before new ones are given.
    if (FResultId != 0) LoadExistingBreakdownNames();
    LoadExistingUrlNames();
}

// ---- Controller events

void TSba_DbLoader7::ReadControllerEvents(const std::string& eventFile) {
    // The run cannot be placed in time without this file, so its absence stops the load; a vuser's
    // missing file is accepted.
    if (!FileExists(eventFile)) throw Exception("Corrupted result directory: " + FResultDir + ".");
    ReadHostLocations();
    if (!FLogFile) FLogFile = std::make_unique<TSba_LogFile>();
    FLogFile->Open(eventFile);
    int64_t records = 0;
    while (!FLogFile->Eof() && !ProgressCancelled()) {
        const TSba_Event* event = FLogFile->ReadEvent(ekAny);
        // Such records are not counted, so a file holding nothing else is logged as empty below.
        if (!event) continue;
        ++records;
        switch (event->Kind()) {
        case ekVuserLoad: {
            const std::string group = event->GetString(0);
            const int32_t id = event->GetInteger(1);
            const int32_t time = event->GetInteger(2);
            TSba_VuserInfo* user = FindVuser(group, id);
            if (!user) {
                // Until a scenario start event sets it, the first vuser load serves as the zero
                // point; otherwise the times in the rows would be absolute.
                if (FScenarioStart == 0) FScenarioStart = time;
                user = AddLoadedVuser(std::make_unique<TSba_VuserInfo7>(), *event, true);
                // The vuser was not taken on, so there is nobody whose state could change.
                if (!user) break;
            }
            // A repeated load event finds the vuser already there and just changes its state.
            ChangeState7(*user, StateLoad, 0, time, true);
            break;
        }
        case ekVuserReady:
        case ekVuserRun:
        case ekVuserPause:
        case ekVuserEnd: {
            TSba_VuserInfo* user = FindVuser(event->GetString(0), event->GetInteger(1));
            // An event for a vuser that was never loaded has no ids to write. Those of the monitor
            // group are left out, so they do not count as load.
            if (!user || user->Group == MonitorGroup) break;
            const int32_t state = event->Kind() == ekVuserReady ? StateReady
                                  : event->Kind() == ekVuserRun ? StateRun
                                  : event->Kind() == ekVuserPause ? StatePause
                                                                  : StateEnd;
            // Slot 3 is read for an end event alone; the other states have status 0.
            ChangeState7(*user, state, state == StateEnd ? event->GetInteger(3) : 0, event->GetInteger(2), false);
            break;
        }
        case ekScenarioStart:
            FScenarioStart = event->GetInteger(0);
            WriteControllerScenarioRow(false, FScenarioStart);
            break;
        case ekScenarioEnd: WriteControllerScenarioRow(true, event->GetInteger(0)); break;
        case ekRendezvousRelease:
            WriteControllerRendezvousRow(event->GetString(0), event->GetInteger(2),
                                         static_cast<double>(event->GetInteger(4)));
            break;
        case ekWANEmulationStart:
        case ekWANEmulationEnd:
            HandleControllerWan(event->GetInteger(0), event->GetString(1), event->Kind() == ekWANEmulationStart);
            break;
        default: break;
        }
    }
    if (records == 0) WriteErrorLog("Controller .eve file is empty.");
    ReportCutTexts(eventFile, FLogFile->CutTexts());
    // The records before a damage stay; the line tells the result is incomplete.
    if (!ProgressCancelled()) ReportFileEnd(*FLogFile);
    // -1 means no scenario end event came. The last vuser state change then ends the run, and end
    // minus start still equals the duration.
    if (FDuration == -1) {
        FDuration = FLastVuserTime;
        FScenarioEnd = FScenarioStart + FLastVuserTime;
    }
    // Host and Event_map stay open for the event files.
    for (const char* name : {"VuserGroup", "VuserId", "Script"}) CloseTable(name, true);
}

// Each change writes two rows at the same time: -1 for the state left and +1 for the state
// entered. The running sum of these for one state is the number of vusers in it. With a start of
// 100, a ready event at 105 gives -1 for load and +1 for ready, both at 5.
void TSba_DbLoader7::ChangeState7(TSba_VuserInfo& user, int32_t state, int32_t status, int32_t time, bool load) {
    const int32_t t = time - FScenarioStart;
    // The first load has no earlier state to leave, so its -1 row is omitted. This must precede
    // the assignments below, which overwrite the old state and status.
    if (!load || user.StateOpen) WriteVuserEventRow(user, t, user.CurState, static_cast<int16_t>(user.Status), -1);
    user.CurState = state;
    user.SetStatus(static_cast<uint16_t>(status));
    WriteVuserEventRow(user, t, state, status, 1);
    user.StateOpen = 1;
    FLastVuserTime = t;
}

void TSba_DbLoader7::WriteControllerScenarioRow(bool end, int32_t time) {
    TSba_DbFactTable* table = Fact("Event_meter");
    // The last second counts as part of the run: start 1000 and end 1600 give 601.
    const int32_t endColumn = time - FScenarioStart + 1;
    table->SetInt(0, NextEventInstance());
    table->SetInt(1, -1);
    table->SetFloat(2, end ? static_cast<double>(endColumn) : 0.0);
    table->SetFloat(3, -1.0);
    // -1 stands for no vuser, host or script, since the row concerns the whole scenario.
    for (int c = 4; c <= 8; ++c) table->SetInt(c, -1);
    table->SetInt(9, FResultId);
    table->SetFloat(10, end ? -1.0 : 0.0);
    table->SetFloat(11, end ? -1.0 : 0.0);
    table->SetInt(12, -1);
    // A count of 0 keeps this marker row from weighing in averages over the table.
    for (int c = 13; c <= 16; ++c) table->SetFloat(c, 0.0);
    table->WriteRow(true);
    if (end) {
        // Both grow by the same second, 1601 and 601 in the example, so that end minus start stays
        // the duration.
        FScenarioEnd = time + 1;
        FDuration = endColumn;
    }
}

// Writes the row directly, past the aggregator, so each release stays visible on its own. The
// value is slot 4 of the record.
void TSba_DbLoader7::WriteControllerRendezvousRow(const std::string& name, int32_t time, double value) {
    const int32_t eventId = EventId("Rendezvous", name, -1);
    TSba_DbFactTable* table = Fact("Event_meter");
    table->SetInt(0, NextEventInstance());
    table->SetInt(1, eventId);
    table->SetFloat(2, static_cast<double>(time - FScenarioStart));
    table->SetFloat(3, value);
    for (int c = 4; c <= 8; ++c) table->SetInt(c, -1);
    table->SetInt(9, FResultId);
    table->SetFloat(10, -1.0);
    table->SetFloat(11, -1.0);
    table->SetInt(12, -1);
    SetSingleSample(*table, 13, value);
    table->WriteRow(true);
    UpdateRange(name, eventId, value);
}

// A start has value 1 and an end -1 in column 3. Of the id columns 4 to 8 only the host is set, as
// emulation acts on a machine and not on a vuser.
void TSba_DbLoader7::HandleControllerWan(int32_t time, const std::string& host, bool start) {
    const int32_t eventId = EventId("WANEmulation", "WAN Emulation", -1);
    TSba_DbSecondaryTable* hosts = Secondary("Host");
    // The host's id is needed before the row is filled; "N/A" completes the Host row, because the
    // event carries just the name.
    hosts->SetString(1, host);
    hosts->SetString(2, "N/A");
    const int32_t hostId = hosts->WriteRow(false);
    TSba_DbFactTable* table = Fact("Event_meter");
    table->SetInt(0, NextEventInstance());
    table->SetInt(1, eventId);
    table->SetFloat(2, static_cast<double>(time - FScenarioStart));
    table->SetFloat(3, start ? 1.0 : -1.0);
    for (int c = 4; c <= 6; ++c) table->SetInt(c, -1);
    table->SetInt(7, hostId);
    table->SetInt(8, -1);
    table->SetInt(9, FResultId);
    table->SetFloat(10, -1.0);
    table->SetFloat(11, 0.0);
    table->SetInt(12, 0);
    for (int c = 13; c <= 16; ++c) table->SetFloat(c, 1.0);
    table->WriteRow(true);
}

// ---- End of an event file

void TSba_DbLoader7::FinishEventFile(bool isLast) {
    // Errors and breakdown data are settled after each file, so nothing carries over into the
    // next.
    FlushAllErrors();
    ClearBreakdownTable();
    // Intervals and value ranges span all event files and are complete only after the last one.
    if (isLast) {
        FlushPointGranularities();
        WriteBreakdownNotifications();
    }
    // Comes last, because the flushes above can still hand rows to the aggregator.
    if (FAggObject) FAggObject->FlushAll();
}

void TSba_DbLoader7::WriteBreakdownNotifications() {
    const auto& names = BreakdownComponentNames();
    // With a nonzero result id, ranges from earlier results may be stored. They are merged in
    // first, since the writes at the end would otherwise narrow them to this result's values.
    if (FResultId != 0) {
        TDBNotificationRec first;
        first.PropertyName = names[0];
        // The first component stands for the whole set: if it has no notification, no merge is
        // attempted.
        if (LoaderMetadata->ReadNotification(first)) {
            TBreakdownValues mins{}, maxs{};
            for (size_t i = 0; i < names.size(); ++i) {
                TDBNotificationRec rec;
                rec.PropertyName = names[i];
                const bool found = LoaderMetadata->ReadNotification(rec);
                // A stored range of 0.2 to 5 and a current one of 0.5 to 7 become 0.2 to 7. A
                // component without a stored range keeps its current one.
                mins[i] = found ? std::min(rec.FVal1, FBreakdownRanges.Min(static_cast<int>(i)))
                                : FBreakdownRanges.Min(static_cast<int>(i));
                maxs[i] = found ? std::max(rec.FVal2, FBreakdownRanges.Max(static_cast<int>(i)))
                                : FBreakdownRanges.Max(static_cast<int>(i));
            }
            // Lowering and raising only: the holder's first-update rule must not replace a range.
            const bool first = FBreakdownRanges.FFirst;
            FBreakdownRanges.FFirst = false;
            FBreakdownRanges.UpdateMin(mins);
            FBreakdownRanges.UpdateMax(maxs);
            // The flag is restored, so a holder that has seen no value yet still treats its next
            // update as the first.
            FBreakdownRanges.FFirst = first;
        }
    }
    for (size_t i = 0; i < names.size(); ++i)
        LoaderMetadata->WriteNotification(names[i], "dummy", FBreakdownRanges.Min(static_cast<int>(i)),
                                          FBreakdownRanges.Max(static_cast<int>(i)), -1, "Breakdown_meter");
}

// ---- Factory

void InstallDbLoader7() {
    // Runs first, so that the factory in place afterwards is the one taken over as previous.
    InstallDbLoader6();
    auto previous = std::make_shared<TSba_ImportLoaderFactory>();
    *previous = SetImportLoaderFactory(nullptr);
    // Generation 7 is answered here and any other number goes to the previous factory, or gives
    // null if there was none. The lambda shares ownership of that factory, which keeps it alive
    // after this function returns.
    SetImportLoaderFactory([previous](int32_t generation, TSba_DatabaseDataModule* database,
                                      TSba_DirsCollection* dirs) -> std::unique_ptr<TSba_ImportLoader> {
        if (generation == 7) return std::make_unique<TSba_DbLoader7>(database, dirs);
        return *previous ? (*previous)(generation, database, dirs) : nullptr;
    });
}

}  // namespace sba
