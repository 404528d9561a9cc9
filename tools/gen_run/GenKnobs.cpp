#include "GenKnobs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "GenRandom.h"
#include "SysUtils.h"

namespace sba::gen {

TGenKnobs KnobsFromSeed(uint64_t seed) {
    TGenRandom r = TGenRandom(seed).Fork("knobs");
    TGenKnobs k;
    k.seed = seed;
    k.generation = 6;
    k.groups = static_cast<int>(r.Range(1, 3));
    k.vusers = static_cast<int>(r.Range(2, 6));
    k.hosts = static_cast<int>(r.Range(1, 3));
    k.scenarioStart = 1700000000 + r.Range(0, 30000000);
    k.duration = static_cast<int>(r.Range(300, 1800));
    k.transactions = static_cast<int>(r.Range(2, 5));
    k.iterations = static_cast<int>(r.Range(5, 20));
    k.rendezvous = static_cast<int>(r.Range(0, 2));
    k.monitors = static_cast<int>(r.Range(1, 3));
    k.networkPaths = static_cast<int>(r.Range(1, 3));
    k.timeouts = static_cast<int>(r.Range(1, 2));
    k.wan = r.Chance(0.3);
    k.eveDataPoints = static_cast<int>(r.Range(5, 50));
    k.eveTransactions = static_cast<int>(r.Range(5, 50));
    k.eveTraceRoutes = static_cast<int>(r.Range(0, 5));
    k.eveSegments = static_cast<int>(r.Range(0, 10));
    k.eveErrors = static_cast<int>(r.Range(0, 10));
    k.eveSqlInfo = static_cast<int>(r.Range(0, 5));
    k.eveWeb = static_cast<int>(r.Range(5, 50));
    k.vuserWeb = static_cast<int>(r.Range(0, 30));
    k.vuserDataPoints = static_cast<int>(r.Range(0, 12));
    k.monitorSamples = static_cast<int>(r.Range(0, 20));
    return k;
}

namespace {

int64_t Number(const std::string& key, const std::string& text, int64_t lo, int64_t hi) {
    int64_t v = 0;
    try {
        size_t used = 0;
        v = std::stoll(text, &used, 10);
        if (used != text.size()) throw EConvertError("");
    } catch (...) {
        throw EConvertError("gen_run: '" + text + "' is not a number for " + key);
    }
    if (v < lo || v > hi)
        throw EConvertError("gen_run: " + key + " must lie between " + std::to_string(lo) + " and " + std::to_string(hi));
    return v;
}

}  // namespace

TGenKnobs KnobsFromArgs(const std::vector<std::string>& args) {
    std::vector<std::pair<std::string, std::string>> pairs;
    uint64_t seed = 1;
    for (const std::string& a : args) {
        const size_t eq = a.find('=');
        if (eq == std::string::npos || eq == 0) throw EConvertError("gen_run: expected key=value, got '" + a + "'");
        std::string key = a.substr(0, eq);
        std::string value = a.substr(eq + 1);
        if (key == "seed") seed = static_cast<uint64_t>(Number(key, value, 0, INT64_MAX));
        else pairs.emplace_back(std::move(key), std::move(value));
    }
    TGenKnobs k = KnobsFromSeed(seed);
    for (const auto& [key, value] : pairs) {
        auto num = [&](int64_t lo, int64_t hi) { return Number(key, value, lo, hi); };
        if (key == "generation") {
            k.generation = static_cast<int>(num(6, 7));
        } else if (key == "groups") {
            k.groups = static_cast<int>(num(1, 1000));
        } else if (key == "vusers") {
            k.vusers = static_cast<int>(num(1, 100000));
        } else if (key == "hosts") {
            k.hosts = static_cast<int>(num(1, 1000));
        } else if (key == "start") {
            k.scenarioStart = num(0, INT32_MAX - 10000000);
        } else if (key == "duration") {
            k.duration = static_cast<int>(num(1, 10000000));
        } else if (key == "transactions") {
            k.transactions = static_cast<int>(num(1, 10000));
        } else if (key == "iterations") {
            k.iterations = static_cast<int>(num(0, 10000000));
        } else if (key == "rendezvous") {
            k.rendezvous = static_cast<int>(num(0, 1000));
        } else if (key == "monitors") {
            k.monitors = static_cast<int>(num(0, 1000));
        } else if (key == "network") {
            k.networkPaths = static_cast<int>(num(0, 1000));
        } else if (key == "timeouts") {
            k.timeouts = static_cast<int>(num(0, 1000));
        } else if (key == "wan") {
            k.wan = num(0, 1) != 0;
        } else if (key == "pauses") {
            k.pauses = num(0, 1) != 0;
        } else if (key == "eve_datapoints") {
            k.eveDataPoints = static_cast<int>(num(0, 100000000));
        } else if (key == "eve_transactions") {
            k.eveTransactions = static_cast<int>(num(0, 100000000));
        } else if (key == "eve_traceroutes") {
            k.eveTraceRoutes = static_cast<int>(num(0, 100000000));
        } else if (key == "eve_segments") {
            k.eveSegments = static_cast<int>(num(0, 100000000));
        } else if (key == "eve_errors") {
            k.eveErrors = static_cast<int>(num(0, 100000000));
        } else if (key == "eve_sqlinfo") {
            k.eveSqlInfo = static_cast<int>(num(0, 100000000));
        } else if (key == "eve_web") {
            k.eveWeb = static_cast<int>(num(0, 100000000));
        } else if (key == "vuser_web") {
            k.vuserWeb = static_cast<int>(num(0, 100000000));
        } else if (key == "monitor_samples") {
            k.monitorSamples = static_cast<int>(num(0, 100000000));
        } else if (key == "vuser_datapoints") {
            k.vuserDataPoints = static_cast<int>(num(0, 100000000));
        } else if (key == "eve_shortage") {
            k.eveShortage = static_cast<int>(num(0, 1000));
        } else if (key == "eve_compressed") {
            k.eveCompressed = static_cast<int>(num(0, 1000));
        } else if (key == "eve_truncated") {
            k.eveTruncated = static_cast<int>(num(0, 1000));
        } else if (key == "sum_graphs") {
            k.sumGraphs = static_cast<int>(num(0, 7));
        } else if (key == "sum_granularity") {
            k.sumGranularity = static_cast<int>(num(0, 10000000));
        } else if (key == "sum_monitors") {
            k.sumMonitors = static_cast<int>(num(0, 1));
        } else if (key == "sqlbd") {
            k.sqlbd = static_cast<int>(num(0, 1000));
        } else if (key == "sbl_servers") {
            k.sblServers = static_cast<int>(num(1, 100));
        } else if (key == "sqlbd_transactions") {
            k.sqlbdTransactions = static_cast<int>(num(0, 40));
        } else if (key == "sqlbd_statements") {
            k.sqlbdStatements = static_cast<int>(num(0, 4));
        } else if (key == "server_bd") {
            k.serverBd = static_cast<int>(num(0, 1));
        } else if (key == "outputs") {
            k.outputs = value;
        } else if (key == "script_types") {
            k.scriptTypes = value;
        } else if (key == "first_transaction") {
            k.firstTransaction = value;
        } else if (key == "first_group") {
            // The group names the folder of its vusers' event files.
            if (value.find('/') != std::string::npos || value == "." || value == "..")
                throw EConvertError("gen_run: first_group: '" + value + "' names no folder of the run");
            k.firstGroup = value;
        } else if (key == "odd") {
            k.odd = value;
        } else {
            throw EConvertError("gen_run: unknown knob '" + key + "'");
        }
    }
    OddRecord(k);
    ScriptTypes(k);
    return k;
}

std::vector<std::string> ScriptTypes(const TGenKnobs& k) {
    std::vector<std::string> types;
    size_t at = 0;
    while (true) {
        const size_t comma = k.scriptTypes.find(',', at);
        const std::string type = k.scriptTypes.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        const bool plain = !type.empty() && std::none_of(type.begin(), type.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == '=' || c == '[' || c == ']';
        });
        if (!plain) throw EConvertError("gen_run: script_types: '" + type + "' is no script type");
        types.push_back(type);
        if (comma == std::string::npos) return types;
        at = comma + 1;
    }
}

TGenOdd OddRecord(const TGenKnobs& k) {
    TGenOdd odd;
    if (k.odd.empty()) return odd;
    const size_t colon = k.odd.find(':');
    const std::string field = k.odd.substr(0, colon), text = colon == std::string::npos ? "" : k.odd.substr(colon + 1);
    static const std::set<std::string> wholeFields = {"transaction.end", "transaction.wasted", "point.time"};
    static const std::set<std::string> fields6 = {"transaction.end", "transaction.wasted", "point.time", "point.value"};
    static const std::set<std::string> fields7 = {"transaction.end", "transaction.think", "point.time", "point.value",
                                                  "error.time", "download.time", "download.component"};
    if (!(k.generation == 6 ? fields6 : fields7).count(field))
        throw EConvertError("gen_run: odd: no field '" + field + "' in generation " + std::to_string(k.generation));
    char* end = nullptr;
    odd.value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0') throw EConvertError("gen_run: odd: '" + text + "' is not a number");
    if (k.generation == 6 && wholeFields.count(field) &&
        !(std::trunc(odd.value) == odd.value && odd.value >= INT32_MIN && odd.value <= INT32_MAX))
        throw EConvertError("gen_run: odd: " + field + " holds whole numbers of 32 bits");
    odd.field = field;
    odd.pending = true;
    return odd;
}

std::map<std::string, std::string> KnobValues(const TGenKnobs& k) {
    return {
        {"seed", std::to_string(k.seed)},
        {"generation", std::to_string(k.generation)},
        {"groups", std::to_string(k.groups)},
        {"vusers", std::to_string(k.vusers)},
        {"hosts", std::to_string(k.hosts)},
        {"start", std::to_string(k.scenarioStart)},
        {"duration", std::to_string(k.duration)},
        {"transactions", std::to_string(k.transactions)},
        {"iterations", std::to_string(k.iterations)},
        {"rendezvous", std::to_string(k.rendezvous)},
        {"monitors", std::to_string(k.monitors)},
        {"network", std::to_string(k.networkPaths)},
        {"timeouts", std::to_string(k.timeouts)},
        {"wan", k.wan ? "1" : "0"},
        {"pauses", k.pauses ? "1" : "0"},
        {"eve_datapoints", std::to_string(k.eveDataPoints)},
        {"eve_transactions", std::to_string(k.eveTransactions)},
        {"eve_traceroutes", std::to_string(k.eveTraceRoutes)},
        {"eve_segments", std::to_string(k.eveSegments)},
        {"eve_errors", std::to_string(k.eveErrors)},
        {"eve_sqlinfo", std::to_string(k.eveSqlInfo)},
        {"eve_web", std::to_string(k.eveWeb)},
        {"vuser_web", std::to_string(k.vuserWeb)},
        {"vuser_datapoints", std::to_string(k.vuserDataPoints)},
        {"monitor_samples", std::to_string(k.monitorSamples)},
        {"eve_shortage", std::to_string(k.eveShortage)},
        {"eve_compressed", std::to_string(k.eveCompressed)},
        {"eve_truncated", std::to_string(k.eveTruncated)},
        {"sum_graphs", std::to_string(k.sumGraphs)},
        {"sqlbd", std::to_string(k.sqlbd)},
        {"sbl_servers", std::to_string(k.sblServers)},
        {"sqlbd_transactions", std::to_string(k.sqlbdTransactions)},
        {"sqlbd_statements", std::to_string(k.sqlbdStatements)},
        {"sum_granularity", std::to_string(k.sumGranularity)},
        {"sum_monitors", std::to_string(k.sumMonitors)},
        {"server_bd", std::to_string(k.serverBd)},
        {"outputs", k.outputs},
        {"script_types", k.scriptTypes},
        {"first_transaction", k.firstTransaction},
        {"first_group", k.firstGroup},
        {"odd", k.odd},
    };
}

}  // namespace sba::gen
