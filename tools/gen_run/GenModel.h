#pragma once
// The run a generator writes: its groups, scripts, hosts and vusers with their lives. Every output
// kind reads this one model, so the files of a run agree with each other.
#include <cstdint>
#include <string>
#include <vector>

#include "GenKnobs.h"

namespace sba::gen {

struct TGenVuser {
    std::string group;
    int32_t id = 0;          // unique within the run (1, 2, ...)
    std::string script;
    std::string host;
    int32_t loadTime = 0;    // absolute seconds
    int32_t readyTime = 0;
    int32_t runTime = 0;
    int32_t pauseTime = -1;  // -1: the vuser does not pause
    int32_t resumeTime = -1;
    int32_t endTime = 0;
    int32_t endStatus = 0;   // as written in the file: 0 to 3
};

struct TGenRendezvous {
    std::string name;
    int32_t time = 0;        // absolute seconds
    int32_t released = 0;    // vusers released
    int32_t timeout = 0;     // a number, or -1 when written as a text
};

// One monitor definition file "offl_mon<n>.def" and what it measures.
struct TGenMonitor {
    std::string file;        // the definition file's name
    std::string graphType;   // as written (GraphType)
    std::string title;       // GraphTitle: the title of every counter of the file
    std::string host;        // HostName
    std::string dataFile;    // the ".dat" file its samples go to (shared by a breakdown pair)
    std::string breakdown;   // "", "com", "dotnet" or "ejb"
    bool frequency = false;  // the breakdown counter counts calls (else it is a duration)
    bool plainRow = true;    // an import writes a plain Monitor_meter row per sample
    std::vector<std::string> labels;        // DataPointLabel_i
    std::vector<std::string> descriptions;  // DataPointDescr_i
};

struct TGenRunModel {
    TGenKnobs knobs;
    int32_t scenarioStart = 0;  // absolute seconds
    int32_t scenarioEnd = 0;
    std::vector<std::string> groups;
    std::vector<std::string> scripts;       // one per group
    std::vector<std::string> scriptTypes;   // one per script
    std::vector<std::string> hosts;
    std::vector<std::string> transactions;  // names shared by the scripts
    std::vector<TGenVuser> vusers;
    std::vector<TGenRendezvous> rendezvous;
    std::vector<TGenMonitor> monitors;
};

TGenRunModel MakeRunModel(const TGenKnobs& knobs);

}  // namespace sba::gen
