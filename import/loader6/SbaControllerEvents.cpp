// TSba_DbLoader6: the controller event file "_t_rep.eve" with the virtual users, their state
// changes, scenario start and end and the rendezvous releases.
#include "FileSystem.h"
#include "SbaDbLoader6.h"
#include "SbaEvents.h"
#include "SbaLogFile.h"
#include "SbaRCDimensionData.h"
#include "SysUtils.h"
#include "UIProgress.h"

namespace sba {
namespace {
// Users of this group are indexed like others but get no group, user or script ids, and
// ChangeState writes no rows for them.
constexpr const char* MonitorGroup = "sb_mon";
constexpr int32_t StateLoad = 0, StateReady = 1, StateRun = 2, StatePause = 3, StateEnd = 4;
}  // namespace

void TSba_DbLoader6::ReadControllerEvents(const std::string& eventFile) {
    if (!FileExists(eventFile)) throw Exception("Corrupted result directory: " + FResultDir + ".");
    // Comes before the events because AddLoadedVuser asks for the location of each user's host.
    ReadHostLocations();
    if (!FLogFile) FLogFile = std::make_unique<TSba_LogFile>();
    FLogFile->Open(eventFile);
    // A cancel only leaves the loop; the duration fallback and the closing of the tables below
    // still run.
    while (!FLogFile->Eof() && !ProgressCancelled()) {
        const TSba_Event* event = FLogFile->ReadEvent(ekAny);
        if (!event) continue;
        switch (event->Kind()) {
        case ekVuserLoad: HandleVuserLoad(*event); break;
        case ekVuserReady: HandleVuserState(*event, StateReady); break;
        case ekVuserRun: HandleVuserState(*event, StateRun); break;
        case ekVuserPause: HandleVuserState(*event, StatePause); break;
        case ekVuserEnd: HandleVuserState(*event, StateEnd); break;
        case ekScenarioStart:
            // Replaces a start time taken from an earlier user load. It is set before the row is
            // written because WriteScenarioRow and all later rows count their times from it.
            FScenarioStart = event->GetInteger(0);
            WriteScenarioRow(false, FScenarioStart);
            break;
        case ekScenarioEnd: WriteScenarioRow(true, event->GetInteger(0)); break;
        case ekRendezvousRelease: WriteRendezvousRow(*event); break;
        default: break;
        }
    }
    ReportCutTexts(eventFile, FLogFile->CutTexts());
    // The records before a damage stay; the line tells the result is incomplete.
    if (!ProgressCancelled()) ReportFileEnd(*FLogFile);
    // No scenario end was read, so the last state change stands in for it. FLastVuserTime is
    // relative: with a start of 1000 and a last change at 250, the end is 1250 and the duration
    // 250.
    if (FDuration == -1) {
        FScenarioEnd = FLastVuserTime + FScenarioStart;
        FDuration = FLastVuserTime;
    }
    for (const char* name : {"Host", "VuserGroup", "VuserId", "Script", "Event_map"}) CloseTable(name, true);
}

void TSba_DbLoader6::HandleVuserLoad(const TSba_Event& event) {
    const std::string group = event.GetString(0);
    const int32_t id = event.GetInteger(1);
    const int32_t time = event.GetInteger(2);
    TSba_VuserInfo* user = FindVuser(group, id);
    if (!user) {
        // A user may load before the scenario start event. Its time then serves as the start, so
        // that the rows hold relative and not absolute times.
        if (FScenarioStart == 0) FScenarioStart = time;
        user = AddLoadedVuser(std::make_unique<TSba_VuserInfo>(), event, group != MonitorGroup);
        if (!user) return;
    }
    ChangeState(*user, StateLoad, 0, time);
}

// Returns a pointer that stays valid while FVusers grows, since the vector owns the users through
// unique_ptr and moves only those. A user already known never gets here; a repeated load event
// only changes its state.
TSba_VuserInfo* TSba_DbLoader6::AddLoadedVuser(std::unique_ptr<TSba_VuserInfo> info, const TSba_Event& event,
                                               bool withIds) {
    const std::string group = event.GetString(0);
    const int32_t id = event.GetInteger(1);
    const std::string script = event.GetString(3);
    const std::string host = event.GetString(4);
    if (withIds) {
        info->GroupId = RowId("VuserGroup", group);
        info->VuserIdId = RowId("VuserId", "Vuser" + IntToStr(id));
        info->ScriptId = RowId("Script", script);
    }
    // The host row is written for monitor users too, so that their hosts are in the table.
    TSba_DbSecondaryTable* hosts = Secondary("Host");
    hosts->SetString(1, host);
    hosts->SetString(2, HostLocation(host));
    info->HostId = hosts->WriteRow(false);
    info->Group = group;
    info->Script = script;
    info->Host = host;
    info->Id = id;
    info->Status = 0;
    info->StateOpen = 0;
    // Ids the index refuses (negative or beyond its limit) come from damaged files: skipped.
    if (!FVuserIndex.SetIndex(group, id, static_cast<int32_t>(FVusers.size()))) return nullptr;
    FVusers.push_back(std::move(info));
    return FVusers.back().get();
}

// Events of users that were never loaded are ignored. Only the end event carries a status, in
// field 3; the other states pass 0.
void TSba_DbLoader6::HandleVuserState(const TSba_Event& event, int32_t state) {
    TSba_VuserInfo* user = FindVuser(event.GetString(0), event.GetInteger(1));
    if (!user) return;
    ChangeState(*user, state, state == StateEnd ? event.GetInteger(3) : 0, event.GetInteger(2));
}

// Each change writes a -1 row for the state left and a +1 row for the state entered, so summing
// column 5 up to a time gives the users in each state. Ready at 10 and Run at 15 give Ready +1 at
// 10, then Ready -1 and Run +1 at 15.
void TSba_DbLoader6::ChangeState(TSba_VuserInfo& user, int32_t state, int32_t status, int32_t time) {
    if (user.Group == MonitorGroup) return;
    const int32_t t = time - FScenarioStart;
    // Must run before CurState and Status are overwritten, or the -1 row would name the new state.
    // The cast restores the sign lost in SetStatus: -1 goes in as 65535 and comes out as -1,
    // matching its +1 row.
    if (user.StateOpen) WriteVuserEventRow(user, t, user.CurState, static_cast<int16_t>(user.Status), -1);
    user.CurState = state;
    user.SetStatus(static_cast<uint16_t>(status));
    WriteVuserEventRow(user, t, state, status, 1);
    user.StateOpen = 1;
    // Keeps the time of the latest change in file order, for the duration fallback in
    // ReadControllerEvents.
    FLastVuserTime = t;
}

void TSba_DbLoader6::WriteVuserEventRow(const TSba_VuserInfo& user, int32_t time, int32_t state, int32_t status,
                                        int32_t inOut) {
    TSba_DbFactTable* table = Fact("VuserEvent_meter");
    table->SetInt(0, time);
    table->SetInt(1, user.GroupId);
    table->SetInt(2, user.VuserIdId);
    table->SetInt(3, state);
    table->SetInt(4, status);
    table->SetInt(5, inOut);
    table->SetInt(6, FResultId);
    table->SetInt(7, user.HostId);
    table->SetInt(8, user.ScriptId);
    table->WriteRow(true);
}

void TSba_DbLoader6::WriteScenarioRow(bool end, int32_t time) {
    TSba_DbFactTable* table = Fact("Event_meter");
    // The last second counts as part of the run: a start of 1000 and an end of 1600 give 601, and
    // FScenarioEnd becomes 1601.
    const int32_t endColumn = time - FScenarioStart + 1;
    table->SetInt(0, NextEventInstance());
    // The scenario rows belong to no Event_map entry.
    table->SetInt(1, -1);
    table->SetFloat(2, end ? static_cast<double>(endColumn) : 0.0);
    table->SetFloat(3, -1.0);
    for (int c = 4; c <= 8; ++c) table->SetInt(c, -1);
    table->SetInt(9, FResultId);
    table->SetFloat(10, end ? -1.0 : 0.0);
    table->SetFloat(11, 0.0);
    table->SetInt(12, end ? 0 : -1);
    for (int c = 13; c <= 16; ++c) table->SetFloat(c, 0.0);
    table->WriteRow(true);
    if (end) {
        FScenarioEnd = time + 1;
        FDuration = endColumn;
    }
}

void TSba_DbLoader6::WriteRendezvousRow(const TSba_Event& event) {
    const std::string name = event.GetString(0);
    TSba_DbSecondaryTable* map = Secondary("Event_map");
    map->SetString(1, "Rendezvous");
    map->SetString(2, name);
    map->SetInt(3, -1);
    // The map row comes first because the fact row refers to its id.
    const int32_t eventId = map->WriteRow(false);
    const double value = static_cast<double>(event.GetInteger(4));
    TSba_DbFactTable* table = Fact("Event_meter");
    table->SetInt(0, NextEventInstance());
    table->SetInt(1, eventId);
    table->SetFloat(2, static_cast<double>(event.GetInteger(2) - FScenarioStart));
    table->SetFloat(3, value);
    for (int c = 4; c <= 8; ++c) table->SetInt(c, -1);
    table->SetInt(9, FResultId);
    table->SetFloat(10, 0.0);
    table->SetFloat(11, 0.0);
    table->SetInt(12, -1);
    // The release is one sample, so its aggregates come from the value itself, starting at column
    // 13 where the scenario rows hold zeros.
    SetSingleSample(*table, 13, value);
    table->WriteRow(true);
    if (FValueRanges) FValueRanges->UpdateRange(name, eventId, value);
}

}  // namespace sba
