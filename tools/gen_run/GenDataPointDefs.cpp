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

// The line break has to be set before UpdateFile, which writes the lines collected in memory to
// the disk.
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

// Writes the monitor files first, then the network and timeout definitions, each only when its
// knob is above zero. Each part adds its points to the manifest as it goes; the number of distinct
// descriptions can be added only at the end.
void WriteDataPointDefinitions(TGenContext& ctx) {
    const TGenRunModel& m = ctx.model;
    const std::string& folder = ctx.folder;

    // Description rows an import writes: one per distinct text (the EJB kinds all read "N\A").
    std::set<std::string> descriptions;
    for (const TGenMonitor& mon : m.monitors) {
        TMemIniFile ini(folder + mon.file);
        ini.WriteString(Section, "GraphTitle", mon.title);
        ini.WriteString(Section, "GraphType", mon.graphType);
        ini.WriteString(Section, "GraphGroupMenuTitle", "Resources");
        ini.WriteString(Section, "HostName", mon.host);
        const bool ejb = mon.graphType == "cm_ejb2" || mon.graphType == "cm_j2ee";
        // Labels and descriptions are read with the same index, so a monitor needs a description
        // for every label. The keys count from 1, the vectors from 0.
        for (size_t i = 0; i < mon.labels.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            ini.WriteString(Section, "DataPointLabel_" + n, mon.labels[i]);
            ini.WriteString(Section, "LineTitle_" + n, "Counter " + n);
            ini.WriteString(Section, "DataPointDescr_" + n, mon.descriptions[i]);
            // The file above keeps the monitor's own description; only the expected row count
            // treats the EJB kinds as one text. Two EJB counters and one other counter reading "x"
            // give 2 rows.
            descriptions.insert(ejb ? "N\\A" : mon.descriptions[i]);
        }
        WriteIni(ini);
        ctx.manifest.Add("DataPointDefinitions", "Monitor", static_cast<int64_t>(mon.labels.size()));
    }

    if (m.knobs.networkPaths > 0) {
        // This file holds no points itself: it names the subfolder whose definition file lists
        // them.
        TMemIniFile ini(folder + "net_delay.def");
        ini.WriteString(Section, "GraphGroupMenuTitle", "Network");
        ini.WriteString(Section, "CommonDirectory", "net_delay");
        WriteIni(ini);
        // The subfolder must exist before the definitions are written into it, so a failure to
        // create it ends the generation.
        if (!ForceDirectories(folder + "net_delay")) throw EInOutError("gen_run: cannot create " + folder + "net_delay");
        WriteSimpleDefinitions(folder + "net_delay/paths.def", "net_path_", m.knobs.networkPaths, ctx.manifest,
                               "Network");
        // The loaders give each network data point its Event_map row before any measurement.
        ctx.manifest.Add("Tables", "Event_map", m.knobs.networkPaths);
        ctx.manifest.Add("DataPointDefinitions", "NetworkEventMap", m.knobs.networkPaths);

        TMemIniFile seg(folder + "net_segments.def");
        seg.WriteString(Section, "GraphGroupMenuTitle", "Network");
        // Takes the first host, so a model with network paths needs at least one.
        seg.WriteString(Section, "GraphTitle", "Network Delay " + m.hosts.front() + " > server");
        for (int i = 1; i <= m.knobs.networkPaths; ++i) {
            seg.WriteString(Section, "DataPointLabel_" + std::to_string(i), "net_segment_" + std::to_string(i));
            seg.WriteString(Section, "LineTitle_" + std::to_string(i), "Segment " + std::to_string(i));
        }
        WriteIni(seg);
        ctx.manifest.Add("DataPointDefinitions", "Segment", m.knobs.networkPaths);
    }

    if (m.knobs.timeouts > 0) {
        // Laid out like the network delay: a file naming the subfolder, and the points in a
        // definition file inside it.
        TMemIniFile ini(folder + "timeouts.def");
        ini.WriteString(Section, "GraphGroupMenuTitle", "Timeouts");
        ini.WriteString(Section, "CommonDirectory", "anpt_timeout");
        WriteIni(ini);
        if (!ForceDirectories(folder + "anpt_timeout"))
            throw EInOutError("gen_run: cannot create " + folder + "anpt_timeout");
        WriteSimpleDefinitions(folder + "anpt_timeout/timeouts.def", "timeout_", m.knobs.timeouts, ctx.manifest,
                               "Timeout");
    }
    // The set spans all monitors, so a text shared by two of them counts once. Without monitors
    // the entry is still added, with 0.
    ctx.manifest.Add("Tables", "Description", static_cast<int64_t>(descriptions.size()));
}

}  // namespace sba::gen
