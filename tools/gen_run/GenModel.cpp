/*
 * Turns the knobs into one run in memory: names first, then the vusers that copy those names, then
 * rendezvous points and monitors. Random values come from two forks of the seed, one for vusers
 * and rendezvous points and one for monitors, so changing the number of monitors leaves the vusers
 * as they were. Within a fork the order of the draws decides the values: a draw added or moved
 * shifts what is drawn after it.
 */
#include "GenModel.h"

#include <algorithm>

#include "GenRandom.h"

namespace sba::gen {

namespace {

// One row of the table below. An empty breakdown marks a plain monitor; frequency tells the
// call-rate half of a pair from its duration half.
struct TMonitorKind {
    const char* graphType;
    const char* title;  // "%h" stands for the host
    const char* breakdown;
    bool frequency;
};

// In turn: other, EJB (plain), the COM pair, the J2EE session bean pair shown as EJB, the .NET pair.
// A pair shares its host and its ".dat" file, so that durations and call rates meet.
const TMonitorKind MonitorKinds[] = {
    {"UnixResources1", "Unix Resources - %h", "", false},
    {"cm_ejb2", "EJB - %h", "", false},
    {"COMPlusMonitor", "IOrder\\Submit\\Method Duration", "com", false},
    {"COMPlusMonitor", "IOrder\\Submit\\Method Frequency", "com", true},
    {"cm_j2ee", "/EJB/SessionBean/Cart/addItem/Average Response Time", "ejb", false},
    {"cm_j2ee", "/EJB/SessionBean/Cart/addItem/Calls per Second", "ejb", true},
    {"NetMonitor", "\\Orders\\Checkout\\Duration", "dotnet", false},
    {"NetMonitor", "\\Orders\\Checkout\\Frequency", "dotnet", true},
};

std::vector<TGenMonitor> MakeMonitors(const TGenKnobs& knobs) {
    TGenRandom r = TGenRandom(knobs.seed).Fork("monitors");
    std::vector<TGenMonitor> monitors;
    for (int f = 1; f <= knobs.monitors; ++f) {
        // The table repeats after its eight rows, so file 9 gets the first row again.
        const TMonitorKind& kind = MonitorKinds[static_cast<size_t>(f - 1) % std::size(MonitorKinds)];
        TGenMonitor mon;
        mon.file = "offl_mon" + std::to_string(f) + ".def";
        mon.graphType = kind.graphType;
        // Hosts change every two files: 1 and 2 are on mon_server1, 3 and 4 on mon_server2, 5 and
        // 6 on mon_server1 again. The pairs in the table start at odd file numbers, so both halves
        // get the same host; a row inserted singly would split them.
        mon.host = "mon_server" + std::to_string(1 + ((f - 1) / 2) % 2);
        mon.title = kind.title;
        if (const size_t at = mon.title.find("%h"); at != std::string::npos) mon.title.replace(at, 2, mon.host);
        mon.breakdown = kind.breakdown;
        mon.frequency = kind.frequency;
        // WriteMonitorFiles counts plain rows by this flag: com and dotnet samples count there
        // besides their breakdown rows, ejb samples do not.
        mon.plainRow = mon.breakdown != "ejb";
        std::string type = mon.graphType;
        // Lowers ASCII letters only, whatever the locale. Files 3 and 4 both give
        // "complusmonitor_mon_server2.dat", which is how a pair comes to share its file.
        for (char& c : type) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        mon.dataFile = type + "_" + mon.host + ".dat";
        const int points = static_cast<int>(r.Range(1, 4));
        for (int i = 1; i <= points; ++i) {
            // The file number keeps labels apart where two monitors write to the same ".dat" file.
            mon.labels.push_back("mon" + std::to_string(f) + "_counter" + std::to_string(i));
            mon.descriptions.push_back("Counter " + std::to_string(i) + " of monitor " + std::to_string(f));
        }
        monitors.push_back(mon);
    }
    return monitors;
}

}  // namespace

TGenRunModel MakeRunModel(const TGenKnobs& knobs) {
    TGenRunModel m;
    m.knobs = knobs;
    TGenRandom r = TGenRandom(knobs.seed).Fork("model");
    m.scenarioStart = static_cast<int32_t>(knobs.scenarioStart);
    m.scenarioEnd = m.scenarioStart + knobs.duration;
    const std::vector<std::string> types = ScriptTypes(knobs);
    for (int g = 1; g <= knobs.groups; ++g) {
        m.groups.push_back("group_" + std::to_string(g));
        m.scripts.push_back("script_" + std::to_string(g));
        m.scriptTypes.push_back(types[static_cast<size_t>(g - 1) % types.size()]);
    }
    // Has to come before the vusers are built, since each copies its group's name from this list.
    if (!knobs.firstGroup.empty() && !m.groups.empty()) m.groups[0] = knobs.firstGroup;
    for (int h = 1; h <= knobs.hosts; ++h) m.hosts.push_back("host" + std::to_string(h));
    for (int t = 1; t <= knobs.transactions; ++t) m.transactions.push_back("trans_" + std::to_string(t));
    if (!knobs.firstTransaction.empty()) m.transactions[0] = knobs.firstTransaction;

    const int32_t d = knobs.duration;
    // Numbering runs on across groups: with 4 vusers per group, the second group starts at id 5.
    int32_t nextId = 1;
    for (size_t g = 0; g < m.groups.size(); ++g) {
        for (int v = 1; v <= knobs.vusers; ++v) {
            TGenVuser u;
            u.group = m.groups[g];
            u.id = nextId++;
            u.script = m.scripts[g];
            // Round robin, so that every host runs vusers when there are enough of them.
            u.host = m.hosts[m.vusers.size() % m.hosts.size()];
            // A life inside the scenario: load, ready, run, maybe a pause, end.
            u.loadTime = m.scenarioStart + static_cast<int32_t>(r.Range(0, d / 10));
            u.readyTime = u.loadTime + static_cast<int32_t>(r.Range(0, 2));
            u.runTime = u.readyTime + static_cast<int32_t>(r.Range(0, 2));
            // The end falls in the last tenth of the scenario: for 600 s, between 540 and 600 s
            // after the start. In a very short run the max still leaves one second between run and
            // end.
            u.endTime = std::max(u.runTime + 1, m.scenarioEnd - static_cast<int32_t>(r.Range(0, d / 10)));
            if (u.endTime - u.runTime > 4 && r.Chance(0.3) && knobs.pauses) {
                // The pause begins at most halfway through and lasts one second. A vuser running
                // for 5 s pauses 1 or 2 s in and resumes by second 3, so before its end.
                u.pauseTime = u.runTime + static_cast<int32_t>(r.Range(1, (u.endTime - u.runTime) / 2));
                u.resumeTime = u.pauseTime + 1;
            }
            u.endStatus = static_cast<int32_t>(r.Range(0, 3));
            m.vusers.push_back(u);
        }
    }
    for (int i = 1; i <= knobs.rendezvous; ++i) {
        TGenRendezvous rv;
        rv.name = "meet_" + std::to_string(i);
        rv.time = m.scenarioStart + static_cast<int32_t>(r.Range(1, std::max(1, d - 1)));
        rv.released = static_cast<int32_t>(r.Range(1, std::max<int64_t>(1, static_cast<int64_t>(m.vusers.size()))));
        rv.timeout = r.Chance(0.5) ? static_cast<int32_t>(r.Range(0, 60)) : -1;
        m.rendezvous.push_back(rv);
    }
    m.monitors = MakeMonitors(knobs);
    return m;
}

}  // namespace sba::gen
