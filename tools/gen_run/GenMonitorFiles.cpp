// The monitors' ".dat" files (docs/formats/monitor-dat.md) beside their "offl_*.def" definitions,
// one of a counter no definition names, one too short to be read, and the rows an import makes of
// them. Both generations read them from the result folder.
#include <algorithm>
#include <map>
#include <set>

#include "EveTokenWriter.h"
#include "GenRun.h"
#include "SysUtils.h"

namespace sba::gen {
namespace {

// The monitor type an import gives a definition's GraphType: trailing digits cut, and a J2EE
// session bean shown as EJB.
std::string MonitorType(const TGenMonitor& mon) {
    if (mon.breakdown == "ejb") return "cm_ejb";
    std::string type = mon.graphType;
    while (!type.empty() && type.back() >= '0' && type.back() <= '9') type.pop_back();
    return type;
}

// The Event_map rows of a breakdown: the interface (or class) and the method of its title.
std::vector<std::string> BreakdownNames(const TGenMonitor& mon) {
    if (mon.breakdown == "com") return {"comp_interface/IOrder", "comp_method/Submit"};
    if (mon.breakdown == "dotnet") return {"dotnet_class/\\Orders", "dotnet_method/Checkout"};
    if (mon.breakdown == "ejb") return {"ejb_class/Cart", "ejb_method/addItem"};
    return {};
}

}  // namespace

void WriteMonitorFiles(TGenContext& ctx) {
    const TGenRunModel& m = ctx.model;
    TGenRandom r = ctx.Random("monitorfiles");
    const int samples = std::min(m.knobs.monitorSamples, m.knobs.duration);
    const std::string s = "Monitors";

    // The files in order of their first monitor, each with its monitors.
    std::vector<std::string> files;
    std::map<std::string, std::vector<const TGenMonitor*>> byFile;
    for (const TGenMonitor& mon : m.monitors) {
        if (byFile[mon.dataFile].empty()) files.push_back(mon.dataFile);
        byFile[mon.dataFile].push_back(&mon);
    }

    int64_t records = 0, plainRows = 0, breakdownRows = 0;
    std::set<std::string> eventNames, hosts;
    for (const std::string& file : files) {
        const auto& monitors = byFile[file];
        TEveTokenWriter w(ctx.folder + file);
        for (int t = 0; t < samples; ++t) {
            for (const TGenMonitor* mon : monitors) {
                for (const std::string& label : mon->labels) {
                    w.String(label);
                    w.Integer(m.scenarioStart + t);
                    // Call rates of at least 1 a second, so that every breakdown point has a count.
                    w.Double(mon->frequency ? static_cast<double>(r.Range(1, 20)) : 0.5 + r.Unit() * 100.0);
                    w.EndRecord();
                    ++records;
                    if (mon->plainRow) ++plainRows;
                }
            }
        }
        w.Close();
        if (samples == 0) continue;
        // A breakdown point is written when the next second's samples arrive or the file ends; the
        // point at the scenario start has no interval and no row. Without call rates no point counts.
        const bool rates = std::any_of(monitors.begin(), monitors.end(), [](const TGenMonitor* mon) {
            return !mon->breakdown.empty() && mon->frequency;
        });
        if (rates) breakdownRows += samples - 1;
        for (const TGenMonitor* mon : monitors) {
            hosts.insert(mon->host);
            if (mon->plainRow) eventNames.insert(MonitorType(*mon) + "/" + mon->title);
            for (const std::string& name : BreakdownNames(*mon)) eventNames.insert(name);
        }
        ctx.manifest.Add(s, "Files");
    }

    if (samples > 0) {
        // A counter that no definition names: no rows, one warning however many records carry it.
        TEveTokenWriter unknown(ctx.folder + "undefined_monitor.dat");
        for (int t = 0; t < samples; ++t) {
            unknown.String("undefined_counter");
            unknown.Integer(m.scenarioStart + t);
            unknown.Double(1.0);
            unknown.EndRecord();
        }
        unknown.Close();
        ctx.manifest.Add(s, "UndefinedNames");
    }
    // 29 bytes: skipped as too short (were it read, its empty name would be an undefined one).
    TEveTokenWriter tiny(ctx.folder + "a_short.dat");
    tiny.String("");
    tiny.Integer(m.scenarioStart);
    tiny.Double(1.0);
    tiny.EndRecord();
    tiny.Close();

    ctx.manifest.Add(s, "Records", records);
    ctx.manifest.Add(s, "PlainRows", plainRows);
    ctx.manifest.Add(s, "BreakdownRows", breakdownRows);
    ctx.manifest.Add(s, "Monitor_meter", plainRows + breakdownRows);
    ctx.manifest.Add(s, "Event_map", static_cast<int64_t>(eventNames.size()));
    ctx.manifest.Add(s, "Host", static_cast<int64_t>(hosts.size()));
    // A summary-mode import reads the monitor files too; its [SummaryTables] are written before.
    for (const char* table : {"Monitor_meter", "Event_map", "Host"})
        for (const char* import : {"Tables", "SummaryTables"})
            ctx.manifest.Add(import, table, ctx.manifest.Count(s, table));
}

}  // namespace sba::gen
