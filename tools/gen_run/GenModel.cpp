#include "GenModel.h"

#include <algorithm>

#include "GenRandom.h"

namespace sba::gen {

TGenRunModel MakeRunModel(const TGenKnobs& knobs) {
    TGenRunModel m;
    m.knobs = knobs;
    TGenRandom r = TGenRandom(knobs.seed).Fork("model");
    m.scenarioStart = static_cast<int32_t>(knobs.scenarioStart);
    m.scenarioEnd = m.scenarioStart + knobs.duration;
    for (int g = 1; g <= knobs.groups; ++g) {
        m.groups.push_back("group_" + std::to_string(g));
        m.scripts.push_back("script_" + std::to_string(g));
    }
    for (int h = 1; h <= knobs.hosts; ++h) m.hosts.push_back("host" + std::to_string(h));
    for (int t = 1; t <= knobs.transactions; ++t) m.transactions.push_back("trans_" + std::to_string(t));

    const int32_t d = knobs.duration;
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
            u.endTime = std::max(u.runTime + 1, m.scenarioEnd - static_cast<int32_t>(r.Range(0, d / 10)));
            if (u.endTime - u.runTime > 4 && r.Chance(0.3) && knobs.pauses) {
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
    return m;
}

}  // namespace sba::gen
