#pragma once
// The knobs of a generated run. Every knob has a value derived from the seed; "key=value" texts
// override single knobs.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sba::gen {

struct TGenKnobs {
    uint64_t seed = 1;
    int generation = 6;          // 6: older result generation, 7: current generation
    int groups = 2;              // vuser groups
    int vusers = 4;              // vusers per group
    int hosts = 2;               // load generator hosts
    int64_t scenarioStart = 0;   // absolute seconds
    int duration = 600;          // seconds
    int transactions = 3;        // transaction names per script
    std::string firstTransaction; // the name of the first transaction; empty: "trans_1"
    std::string firstGroup;       // the name of the first vuser group; empty: "group_1"
    int iterations = 10;         // transactions per vuser
    int rendezvous = 1;          // rendezvous points
    int monitors = 2;            // monitor definition files
    int networkPaths = 2;        // network and segment data points
    int timeouts = 1;            // timeout data points
    bool wan = false;            // WAN emulation start/end per host
    bool pauses = true;          // some vusers pause once
    // Event files of the current generation (one per host): records per reader callback and file.
    int eveDataPoints = 10, eveTransactions = 10, eveTraceRoutes = 2, eveSegments = 4, eveErrors = 2,
        eveSqlInfo = 1, eveWeb = 10;
    // Generation 6 per-user event files: "mic_conn" samples once a second from the scenario start,
    // and records of the other data points.
    int vuserWeb = 5, vuserDataPoints = 6;
    // Generation 6 transaction lengths: 0 uniform from 0 to 4 s; 1 two modes and a tail (70 % 0.2 to
    // 0.6 s, 25 % 5 to 7 s, 5 % Pareto from 10 s up to 300 s). Ends, names and statuses stay.
    int lengths = 0;
    // Generation 6 monitor ".dat" files: samples per counter, once a second from the scenario start.
    int monitorSamples = 5;
    int eveShortage = 0;         // the first files marked as written under disk shortage
    int eveCompressed = 0;       // the first files written as ".gzl"
    int eveTruncated = 0;        // the last files cut inside their last record (no closing record)
    int sumGraphs = 7;           // summary-data graphs written, in a fixed order of types
    int sumGranularity = 0;      // seconds between summary records; 0: a twentieth of the run
    int sumMonitors = 0;         // 1: the summary-data monitor graphs follow the plain graphs
    // SQL breakdown (generation 7): breakdown vusers (0: none), Siebel servers, transactions per
    // breakdown vuser, statements per transaction in each log.
    int sqlbd = 0, sblServers = 2, sqlbdTransactions = 3, sqlbdStatements = 2;
    int serverBd = 0;            // 1: the J2EE and SARM records of "j2ee_bd/j2ee.eve" (generation 7)
    std::string outputs = "all"; // comma list of output kinds, or "all"
    // Comma list of script types: script g (from 0) has the type at g modulo the list's length.
    std::string scriptTypes = "QTWeb";
    // "field:value" (see OddFields): the first record of the run holding the field is written with
    // that value instead ("nan", "inf", "-inf" or a number); every other record stays. The manifest
    // counts the run as it would be without the change. Empty: no record changed.
    std::string odd;
};

// The fields the "odd" knob can change, and whether a generation writes them as whole numbers.
// Generation 6: transaction.end and transaction.wasted (whole seconds and milliseconds of a vuser's
// transaction), point.time (whole seconds) and point.value of a vuser's "dp_plain" point.
// Generation 7: transaction.end and transaction.think of a failed transaction tree, point.time and
// point.value of a "dp_plain" point, error.time, download.time and download.component (its
// network time) of a download outside any transaction.
struct TGenOdd {
    std::string field;
    double value = 0.0;
    bool pending = false;  // not written yet
    // True once, for the first record of the field's kind (its name before the dot, "point.").
    bool Take(const std::string& kind) {
        if (!pending || field.compare(0, kind.size(), kind) != 0) return false;
        pending = false;
        return true;
    }
    // The value for the field of a record that Take gave, else the record's own.
    double Value(const char* name, double own) const { return field == name ? value : own; }
};
// The change the knob asks for in a generation; EConvertError for an unknown field or a value the
// field cannot hold.
TGenOdd OddRecord(const TGenKnobs& knobs);

// The script types of the "script_types" knob; EConvertError for an empty type or one that holds
// a control character, "=", "[" or "]".
std::vector<std::string> ScriptTypes(const TGenKnobs& knobs);

// The knobs a seed gives.
TGenKnobs KnobsFromSeed(uint64_t seed);
// Applies "key=value" overrides ("seed=" first, so that the other knobs follow the new seed).
// Raises EConvertError for an unknown key or a value out of range.
TGenKnobs KnobsFromArgs(const std::vector<std::string>& args);
// key -> value of every knob, as written into the manifest.
std::map<std::string, std::string> KnobValues(const TGenKnobs& knobs);

// What the help says of a knob: its meaning, the numbers it takes (Text: any text), and its default,
// which for a seeded knob is drawn from SeedLo to SeedHi.
struct TKnobHelp {
    std::string Key, Meaning, Default;
    bool Text = false;
    int64_t Lo = 0, Hi = 0;
    bool Seeded = false;
    int64_t SeedLo = 0, SeedHi = 0;
};
// Every knob KnobsFromArgs takes, in the order of the help.
std::vector<TKnobHelp> KnobHelp();
// The knobs' part of "gen_run --help": per knob its key with the values it takes, its meaning and
// its default.
std::string KnobHelpText();

}  // namespace sba::gen
