// The graph definition files of a run's data-point sets (docs/formats/datapoint-definitions.md):
// "offl_" monitor files, the network definitions and their subfolder, the network segments and
// the "anpt_timeout" definitions.
#include <set>

#include "FileSystem.h"
#include "GenRun.h"
#include "IniFiles.h"
#include "SysUtils.h"

namespace sba::gen {

namespace {

const std::string Section = "Graph definition";

struct TMonitorKind {
    const char* graphType;
    const char* titlePrefix;
};

// Types that give each monitor kind of the reader: other, EJB, COM+, network monitor, J2EE bean as EJB.
const TMonitorKind MonitorKinds[] = {
    {"UnixResources1", "Unix Resources - "},
    {"cm_ejb2", "EJB - "},
    {"COMPlusMonitor", "COM+ - "},
    {"NetMonitor", "\\net\\"},
    {"cm_j2ee", "/EJB/SessionBean/"},
};

void WriteIni(TMemIniFile& ini) {
    ini.LineBreak = "\r\n";
    ini.UpdateFile();
}

void WriteSimpleDefinitions(const std::string& path, const std::string& prefix, int count, TGenManifest& manifest,
                            const std::string& kind) {
    TMemIniFile ini(path);
    for (int i = 1; i <= count; ++i) {
        ini.WriteString(Section, "DataPointLabel_" + std::to_string(i), prefix + std::to_string(i));
        ini.WriteString(Section, "LineTitle_" + std::to_string(i), prefix + " line " + std::to_string(i));
    }
    WriteIni(ini);
    manifest.Add("DataPointDefinitions", kind, count);
}

}  // namespace

void WriteDataPointDefinitions(TGenContext& ctx) {
    const TGenRunModel& m = ctx.model;
    TGenRandom r = ctx.Random("datapoints");
    const std::string& folder = ctx.folder;

    // Description rows an import writes: one per distinct text (the EJB kinds all read "N\A").
    std::set<std::string> descriptions;
    for (int f = 1; f <= m.knobs.monitors; ++f) {
        const TMonitorKind& kind = MonitorKinds[(f - 1) % std::size(MonitorKinds)];
        const std::string host = r.Pick(m.hosts);
        TMemIniFile ini(folder + "offl_mon" + std::to_string(f) + ".def");
        std::string title = std::string(kind.titlePrefix) + host;
        if (std::string(kind.graphType) == "NetMonitor") title += "\\eth0";  // three backslashes
        ini.WriteString(Section, "GraphTitle", title);
        ini.WriteString(Section, "GraphType", kind.graphType);
        ini.WriteString(Section, "GraphGroupMenuTitle", "Resources");
        ini.WriteString(Section, "HostName", host);
        const int points = static_cast<int>(r.Range(1, 4));
        for (int i = 1; i <= points; ++i) {
            const std::string n = std::to_string(i);
            ini.WriteString(Section, "DataPointLabel_" + n, "mon" + std::to_string(f) + "_counter" + n);
            ini.WriteString(Section, "LineTitle_" + n, "Counter " + n);
            const std::string description = "Counter " + n + " of monitor " + std::to_string(f);
            ini.WriteString(Section, "DataPointDescr_" + n, description);
            const std::string type = kind.graphType;
            descriptions.insert(type == "cm_ejb2" || type == "cm_j2ee" ? "N\\A" : description);
        }
        WriteIni(ini);
        ctx.manifest.Add("DataPointDefinitions", "Monitor", points);
    }

    if (m.knobs.networkPaths > 0) {
        TMemIniFile ini(folder + "net_delay.def");
        ini.WriteString(Section, "GraphGroupMenuTitle", "Network");
        ini.WriteString(Section, "CommonDirectory", "net_delay");
        WriteIni(ini);
        if (!ForceDirectories(folder + "net_delay")) throw EInOutError("gen_run: cannot create " + folder + "net_delay");
        WriteSimpleDefinitions(folder + "net_delay/paths.def", "net_path_", m.knobs.networkPaths, ctx.manifest,
                               "Network");
        // The loaders give each network data point its Event_map row before any measurement.
        ctx.manifest.Add("Tables", "Event_map", m.knobs.networkPaths);
        ctx.manifest.Add("DataPointDefinitions", "NetworkEventMap", m.knobs.networkPaths);

        TMemIniFile seg(folder + "net_segments.def");
        seg.WriteString(Section, "GraphGroupMenuTitle", "Network");
        seg.WriteString(Section, "GraphTitle", "Network Delay " + m.hosts.front() + " > server");
        for (int i = 1; i <= m.knobs.networkPaths; ++i) {
            seg.WriteString(Section, "DataPointLabel_" + std::to_string(i), "net_segment_" + std::to_string(i));
            seg.WriteString(Section, "LineTitle_" + std::to_string(i), "Segment " + std::to_string(i));
        }
        WriteIni(seg);
        ctx.manifest.Add("DataPointDefinitions", "Segment", m.knobs.networkPaths);
    }

    if (m.knobs.timeouts > 0) {
        TMemIniFile ini(folder + "timeouts.def");
        ini.WriteString(Section, "GraphGroupMenuTitle", "Timeouts");
        ini.WriteString(Section, "CommonDirectory", "anpt_timeout");
        WriteIni(ini);
        if (!ForceDirectories(folder + "anpt_timeout"))
            throw EInOutError("gen_run: cannot create " + folder + "anpt_timeout");
        WriteSimpleDefinitions(folder + "anpt_timeout/timeouts.def", "timeout_", m.knobs.timeouts, ctx.manifest,
                               "Timeout");
    }
    ctx.manifest.Add("Tables", "Description", static_cast<int64_t>(descriptions.size()));
}

}  // namespace sba::gen
