// The files of a result folder beside its event files: the result file, the side files
// ("RunInfo.ini", "HostLocation.txt", the scripts' files) and the rows per table an import of the
// folder must give.
#include <fstream>
#include <set>

#include "FileSystem.h"
#include "GenRun.h"
#include "SysUtils.h"

namespace sba::gen {
namespace {

// Trailing slashes must go first, or ExtractFileName would find nothing after the last one:
// "runs/demo/" gives "demo".
std::string FolderName(const std::string& folder) {
    std::string f = folder;
    while (!f.empty() && f.back() == '/') f.pop_back();
    return ExtractFileName(f);
}

bool OlderGeneration(const TGenContext& ctx) { return ctx.model.knobs.generation == 6; }

}  // namespace

// Derived from the folder alone, so WriteResultFile and WriteNotes arrive at the same name without
// passing it along.
std::string ResultFileName(const std::string& folder) { return FolderName(folder) + ".sbr"; }

void WriteTextFile(const std::string& path, const std::string& text) {
    // Binary mode keeps the "\r\n" in the callers' texts from becoming "\r\r\n" on Windows.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closed before the check, because a failed write of buffered text may show only at the flush.
    // A failed open is caught by the same test, as the stream stays in its failed state.
    out.close();
    if (!out) throw EInOutError("gen_run: cannot write " + path);
}

void WriteResultFile(TGenContext& ctx) {
    const TGenRunModel& m = ctx.model;
    std::string text = std::string("[Scenario]\r\nVersion=") + (OlderGeneration(ctx) ? "6.5.0.0" : "8.0.0.0") +
                       "\r\nProduct=Stormbench Controller\r\n";
    text += "Path=C:\\Scenarios\\" + FolderName(ctx.folder) + ".lrs\r\n";
    text += "Time_Zone=0\r\nDaylight_Bias=0\r\n";
    text += "Start_time=" + std::to_string(m.scenarioStart) + "\r\n";
    text += "Stop_time=" + std::to_string(m.scenarioEnd) + "\r\n";
    text += "[Scenario_summary]\r\nScenario Type=Manual Scenario\r\nGoal Profile Name=Schedule 1\r\nMode=Basic\r\n";
    text += "Load Behavior=Start all Vusers simultaneously\r\nScenario Duration=" + std::to_string(m.knobs.duration) +
            "\r\n";
    text += "[Scripts_Types]\r\n";
    for (size_t i = 0; i < m.scripts.size(); ++i) {
        text += m.scripts[i] + "=" + m.scriptTypes[i] + "\r\n";
        // The manifest lists the scripts of each type, comma-separated.
        const std::string listed = ctx.manifest.Value("ScriptTypes", m.scriptTypes[i]);
        // Set replaces the entry, so the list is read back and extended: two scripts of type QTWeb
        // end as "script_1,script_2". A second call on the same manifest would list each script
        // again.
        ctx.manifest.Set("ScriptTypes", m.scriptTypes[i], listed.empty() ? m.scripts[i] : listed + "," + m.scripts[i]);
    }
    text += "[Scripts]\r\n";
    for (const std::string& s : m.scripts) text += s + "=C:\\Scripts\\" + s + "\r\n";
    // The folder and the file name are joined as they stand, so ctx.folder has to end in a
    // separator.
    WriteTextFile(ctx.folder + ResultFileName(ctx.folder), text);
    ctx.manifest.Set("Result", "File", ResultFileName(ctx.folder));
}

void WriteSideFiles(TGenContext& ctx) {
    const TGenRunModel& m = ctx.model;
    WriteTextFile(ctx.folder + "RunInfo.ini", "[TimeSync]\r\nTimeDiff=0\r\n");
    // The first half of the hosts in one location, the others in a second.
    std::string locations = "[Lab]\r\n";
    // Rounded up, so an odd host goes to the first location: 3 hosts give 2 and 1, and a single
    // host leaves the second section with a count of 0.
    const size_t half = (m.hosts.size() + 1) / 2;
    locations += "HostsCount=" + std::to_string(half) + "\r\n";
    for (size_t h = 0; h < half; ++h) locations += "Host" + std::to_string(h) + "=" + m.hosts[h] + "\r\n";
    locations += "[Cloud]\r\nHostsCount=" + std::to_string(m.hosts.size() - half) + "\r\n";
    // Keys start again at Host0 in the second section, hence the subtraction of half.
    for (size_t h = half; h < m.hosts.size(); ++h)
        locations += "Host" + std::to_string(h - half) + "=" + m.hosts[h] + "\r\n";
    WriteTextFile(ctx.folder + "HostLocation.txt", locations);
    for (const std::string& s : m.scripts) {
        // The ".cfg" file refers to the ".aed" file written below, so the two names must change
        // together.
        WriteTextFile(ctx.folder + s + ".cfg", "[General]\r\nAedFile=" + s + ".aed\r\n");
        WriteTextFile(ctx.folder + s + ".usp", "[Profile]\r\nIterations=" + std::to_string(m.knobs.iterations) + "\r\n");
        WriteTextFile(ctx.folder + s + ".aed", "recorded steps of " + s + "\r\n");
    }
}

// Works the rows out from the model instead of reading the written files. The counts under
// "EventTables" must be complete before the call, since they are read here once. Most tables are
// Set, which overwrites: an output kind that adds rows to one of those, as WriteMonitorFiles does
// for Host, has to run after this.
void WriteTableCounts(TGenContext& ctx) {
    const TGenRunModel& m = ctx.model;
    const std::string section = "Tables";
    int64_t vuserRows = 0;
    std::set<std::string> hosts, scripts, groups;
    std::set<int32_t> ids;
    for (const TGenVuser& u : m.vusers) {
        const int64_t changes = 4 + (u.pauseTime >= 0 ? 2 : 0);
        // A change of state gives one row for leaving the old state and one for entering the new.
        // Load, ready, run and end make 4 changes and 7 rows; a pause and its resume make 6
        // changes and 11 rows.
        vuserRows += 2 * changes - 1;  // the first load enters only
        hosts.insert(u.host);
        scripts.insert(u.script);
        groups.insert(u.group);
        ids.insert(u.id);
    }
    // Event_map takes one row per distinct name, while Event_meter below takes one per rendezvous.
    std::set<std::string> rendezvous;
    for (const TGenRendezvous& rv : m.rendezvous) rendezvous.insert(rv.name);
    // WAN emulation records: one Event_map row (their hosts are the vusers' hosts).
    const bool wan = m.knobs.wan && !OlderGeneration(ctx);
    // Each host has a start and an end record, so 2 hosts give 4 rows.
    const int64_t wanRows = wan ? 2 * static_cast<int64_t>(m.hosts.size()) : 0;
    // Generation 6 takes nothing from "EventTables", even if the section holds counts.
    const auto events = [&](const char* table) {
        return OlderGeneration(ctx) ? 0 : ctx.manifest.Count("EventTables", table);
    };
    ctx.manifest.Set(section, "Result", 1);
    ctx.manifest.Set(section, "VuserEvent_meter", vuserRows);
    // Other output kinds add their rows to these two.
    ctx.manifest.Add(section, "Event_meter", static_cast<int64_t>(2 + m.rendezvous.size()) + wanRows +
                                                 events("Event_meter"));
    ctx.manifest.Add(section, "Event_map", static_cast<int64_t>(rendezvous.size()) + (wan ? 1 : 0) +
                                               events("Event_map"));
    ctx.manifest.Set(section, "VuserGroup", static_cast<int64_t>(groups.size()));
    ctx.manifest.Set(section, "VuserId", static_cast<int64_t>(ids.size()));
    ctx.manifest.Set(section, "Script", static_cast<int64_t>(m.scripts.size()));
    // Counts the hosts that run a vuser, not the model's list: 3 vusers on 4 hosts give 3 rows.
    ctx.manifest.Set(section, "Host", static_cast<int64_t>(hosts.size()));
    ctx.manifest.Set(section, "RTSInfo", static_cast<int64_t>(m.scripts.size()));
    // A table with no entry under "EventTables" is still written, as 0, so the manifest states
    // that it must be empty.
    if (!OlderGeneration(ctx))
        for (const char* table : {"WebEvent_meter", "DataPoint_meter", "Monitor_meter", "Error_meter", "ErrorMessage",
                                  "ScriptActions", "Breakdown_meter", "Breakdown_map", "MsrsTreePath", "URL_map",
                                  "URL_meter", "AppHost", "J2EE_Methods", "J2EE_LayerNames", "J2EE_ClassNames",
                                  "J2EE_MethodNames", "J2EE_SQLs", "J2EETBD_meter", "J2EETBD_Net_meter",
                                  "SARM_Areas", "SARM_meter", "SARM_Net_meter", "Siebel_Servers", "Siebel_Scripts",
                                  "SQLBD_meter", "Elements_map"})
            ctx.manifest.Set(section, table, events(table));
    // The product-ini settings the counts assume: no aggregation.
    ctx.manifest.Set("ProductIni", "AutoLoadConfig", 0);
    ctx.manifest.Set("ProductIni", "UseAggregation", 0);
}

}  // namespace sba::gen
