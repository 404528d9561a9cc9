/*
 * Turns "key=value" arguments into one complete set of run parameters, and describes the same
 * parameters as help and as text. The arguments are split first, so that the seed can fill in the
 * defaults before the remaining pairs overwrite single fields. A static table ties each key to a
 * struct member through a typed member pointer, and setting, printing and help all walk that table
 * instead of naming fields. The knobs that hold a small syntax of their own are parsed once more
 * at the end, when all other values are settled. Bad input ends in an EConvertError whose message
 * names the offending text or knob.
 */
#include "GenKnobs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <type_traits>
#include <variant>

#include "GenRandom.h"
#include "SysUtils.h"

namespace sba::gen {

// The draws come one after another from a single forked generator, so their order is part of the
// result: adding, removing or moving one changes what the later knobs get for the same seed. The
// ranges are repeated as SeedLo and SeedHi in kKnobs for the help, so change both together.
TGenKnobs KnobsFromSeed(uint64_t seed) {
    TGenRandom r = TGenRandom(seed).Fork("knobs");
    TGenKnobs k;
    k.seed = seed;
    // Not drawn. KnobHelp prints the default from a default-constructed TGenKnobs, so this
    // constant has to agree with the field's own initial value for the help to be true.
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

using TKnobField = std::variant<int TGenKnobs::*, int64_t TGenKnobs::*, uint64_t TGenKnobs::*, bool TGenKnobs::*,
                                std::string TGenKnobs::*>;

// One knob: its key, the field it sets, the numbers it takes (text knobs take any text), the
// numbers the seed draws it from (SeedLo > SeedHi: not from the seed, the field's own default),
// a default text where the field's own would mislead, and what it means.
struct TKnobSpec {
    // Must be unique in the table: FindKnob stops at the first match, while KnobValues would keep
    // the last one. The comparison is exact, including case.
    const char* Key;
    // The alternative held here decides how a value is parsed and printed. A field of a new type
    // needs its own alternative in TKnobField and has to suit the branches in SetKnob and
    // KnobText.
    TKnobField Field;
    // Both ends are allowed, and they must fit the field's type because SetKnob casts without a
    // further check. The upper limit of "start" leaves room for the longest duration: 2137483647 +
    // 10000000 = 2147483647, which is INT32_MAX.
    int64_t Lo, Hi;
    // Read by KnobHelp alone; the drawing itself uses the literals in KnobsFromSeed.
    int64_t SeedLo, SeedHi;
    // Shown in the help only, never assigned to the field. Null means the help prints the field's
    // own default.
    const char* DefaultText;
    // A line break in the text starts a new indented line in KnobHelpText.
    const char* Meaning;
};

// kFixed above kNotSeeded forms the empty range 1 to 0, which KnobHelp recognises as not seeded.
// Text knobs can carry kAny for both limits because SetKnob does not range-check strings.
constexpr int64_t kAny = 0, kFixed = 1, kNotSeeded = 0;  // the ranges of knobs that need none

// In the order of the help. KnobsFromSeed draws the seeded ones.
const TKnobSpec kKnobs[] = {
    {"seed", &TGenKnobs::seed, 0, INT64_MAX, kFixed, kNotSeeded, nullptr,
     "the seed of the other knobs' defaults and of every random choice; applied first"},
    {"generation", &TGenKnobs::generation, 6, 7, kFixed, kNotSeeded, nullptr,
     "result generation: 6 the older one, 7 the current one"},
    {"groups", &TGenKnobs::groups, 1, 1000, 1, 3, nullptr, "vuser groups"},
    {"vusers", &TGenKnobs::vusers, 1, 100000, 2, 6, nullptr,
     "vusers per group: the run has groups x vusers (groups=4 vusers=50: 200 vusers)"},
    {"hosts", &TGenKnobs::hosts, 1, 1000, 1, 3, nullptr, "load generator hosts"},
    {"start", &TGenKnobs::scenarioStart, 0, INT32_MAX - 10000000, 1700000000, 1730000000, nullptr,
     "scenario start, absolute seconds since 1970"},
    {"duration", &TGenKnobs::duration, 1, 10000000, 300, 1800, nullptr, "scenario length in seconds"},
    {"transactions", &TGenKnobs::transactions, 1, 10000, 2, 5, nullptr, "transaction names per script"},
    {"iterations", &TGenKnobs::iterations, 0, 10000000, 5, 20, nullptr, "transactions per vuser"},
    {"rendezvous", &TGenKnobs::rendezvous, 0, 1000, 0, 2, nullptr, "rendezvous points (one release each)"},
    {"monitors", &TGenKnobs::monitors, 0, 1000, 1, 3, nullptr, "monitor definition files"},
    {"network", &TGenKnobs::networkPaths, 0, 1000, 1, 3, nullptr, "network paths (and segments) defined"},
    {"timeouts", &TGenKnobs::timeouts, 0, 1000, 1, 2, nullptr, "timeout data points defined"},
    {"wan", &TGenKnobs::wan, 0, 1, 0, 1, nullptr, "1: WAN emulation start and end per host"},
    {"pauses", &TGenKnobs::pauses, 0, 1, kFixed, kNotSeeded, nullptr, "1: some vusers pause once"},
    {"eve_datapoints", &TGenKnobs::eveDataPoints, 0, 100000000, 5, 50, nullptr,
     "generation 7: data-point records per event file"},
    {"eve_transactions", &TGenKnobs::eveTransactions, 0, 100000000, 5, 50, nullptr,
     "generation 7: transaction trees per event file"},
    {"eve_traceroutes", &TGenKnobs::eveTraceRoutes, 0, 100000000, 0, 5, nullptr,
     "generation 7: network path records per event file"},
    {"eve_segments", &TGenKnobs::eveSegments, 0, 100000000, 0, 10, nullptr,
     "generation 7: network hop records per event file"},
    {"eve_errors", &TGenKnobs::eveErrors, 0, 100000000, 0, 10, nullptr, "generation 7: error records per event file"},
    {"eve_sqlinfo", &TGenKnobs::eveSqlInfo, 0, 100000000, 0, 5, nullptr,
     "generation 7: SQL breakdown information records per event file"},
    {"eve_web", &TGenKnobs::eveWeb, 0, 100000000, 5, 50, nullptr,
     "generation 7: downloads outside any transaction per event file"},
    {"vuser_web", &TGenKnobs::vuserWeb, 0, 100000000, 0, 30, nullptr,
     "generation 6: \"mic_conn\" samples per vuser file, once a second from the scenario start"},
    {"lengths", &TGenKnobs::lengths, 0, 1, kFixed, kNotSeeded, nullptr,
     "generation 6: transaction lengths, 0 uniform 0 to 4 s, 1 two modes and a tail (70 %\n"
     "0.2 to 0.6 s, 25 % 5 to 7 s, 5 % Pareto from 10 s up to 300 s)"},
    {"vuser_datapoints", &TGenKnobs::vuserDataPoints, 0, 100000000, 0, 12, nullptr,
     "generation 6: records of the other data points per vuser file"},
    {"monitor_samples", &TGenKnobs::monitorSamples, 0, 100000000, 0, 20, nullptr,
     "samples per monitor counter in the .dat files, once a second from the scenario start"},
    {"eve_shortage", &TGenKnobs::eveShortage, 0, 1000, kFixed, kNotSeeded, nullptr,
     "generation 7: the first that many event files are marked as written under disk shortage"},
    {"eve_compressed", &TGenKnobs::eveCompressed, 0, 1000, kFixed, kNotSeeded, nullptr,
     "generation 7: the first that many event files are written as \".gzl\""},
    {"eve_truncated", &TGenKnobs::eveTruncated, 0, 1000, kFixed, kNotSeeded, nullptr,
     "generation 7: the last that many event files lack their closing record"},
    {"sum_graphs", &TGenKnobs::sumGraphs, 0, 7, kFixed, kNotSeeded, nullptr,
     "summary-data graphs written, the first of their fixed order"},
    {"sum_granularity", &TGenKnobs::sumGranularity, 0, 10000000, kFixed, kNotSeeded, nullptr,
     "seconds between summary records (0: a twentieth of the duration)"},
    {"sum_monitors", &TGenKnobs::sumMonitors, 0, 1, kFixed, kNotSeeded, nullptr,
     "1: the two summary-data monitor graphs follow the plain ones"},
    {"sqlbd", &TGenKnobs::sqlbd, 0, 1000, kFixed, kNotSeeded, nullptr, "generation 7: SQL breakdown vusers (0: none)"},
    {"sbl_servers", &TGenKnobs::sblServers, 1, 100, kFixed, kNotSeeded, nullptr,
     "generation 7: Siebel server folders of the SQL breakdown"},
    {"sqlbd_transactions", &TGenKnobs::sqlbdTransactions, 0, 40, kFixed, kNotSeeded, nullptr,
     "generation 7: transactions per SQL breakdown vuser"},
    {"sqlbd_statements", &TGenKnobs::sqlbdStatements, 0, 4, kFixed, kNotSeeded, nullptr,
     "generation 7: statements per transaction in each SQL breakdown log and trace"},
    {"server_bd", &TGenKnobs::serverBd, 0, 1, kFixed, kNotSeeded, nullptr,
     "generation 7: 1 writes the server-side breakdown file \"j2ee_bd/j2ee.eve\""},
    {"outputs", &TGenKnobs::outputs, kAny, kAny, kFixed, kNotSeeded, nullptr,
     "\"all\" or a comma list of the output kinds below"},
    {"script_types", &TGenKnobs::scriptTypes, kAny, kAny, kFixed, kNotSeeded, nullptr,
     "comma list of script types, taken in turn by the scripts; none empty or holding a\n"
     "control character, \"=\", \"[\" or \"]\""},
    {"first_transaction", &TGenKnobs::firstTransaction, kAny, kAny, kFixed, kNotSeeded, "trans_1",
     "the name of the first transaction"},
    {"first_group", &TGenKnobs::firstGroup, kAny, kAny, kFixed, kNotSeeded, "group_1",
     "the name of the first vuser group, in generation 6 also its vusers' folder (no \"/\",\n"
     "not \".\" or \"..\")"},
    {"odd", &TGenKnobs::odd, kAny, kAny, kFixed, kNotSeeded, "none",
     "field:value: the first record holding the field is written with the value (nan, inf,\n"
     "-inf or a number); generation 6: transaction.end, transaction.wasted, point.time,\n"
     "point.value; generation 7: transaction.end, transaction.think, point.time, point.value,\n"
     "error.time, download.time, download.component"},
};

bool IsText(const TKnobSpec& spec) { return std::holds_alternative<std::string TGenKnobs::*>(spec.Field); }

// Accepts a decimal integer from lo to hi, both included. The key serves only the error messages.
int64_t Number(const std::string& key, const std::string& text, int64_t lo, int64_t hi) {
    int64_t v = 0;
    try {
        size_t used = 0;
        v = std::stoll(text, &used, 10);
        // stoll stops quietly at the first character it cannot use: for "12x" it returns 12 with
        // used = 2 against a size of 3. This exception only leads into the handler below, which
        // gives such text the same message as empty or overflowing input.
        if (used != text.size()) throw EConvertError("");
    } catch (...) {
        throw EConvertError("gen_run: '" + text + "' is not a number for " + key);
    }
    // Kept outside the try block, since the catch-all would replace this message with the one
    // about not being a number.
    if (v < lo || v > hi)
        throw EConvertError("gen_run: " + key + " must lie between " + std::to_string(lo) + " and " + std::to_string(hi));
    return v;
}

// The reference points into the static table, so callers may keep it.
const TKnobSpec& FindKnob(const std::string& key) {
    for (const TKnobSpec& spec : kKnobs)
        if (key == spec.Key) return spec;
    throw EConvertError("gen_run: unknown knob '" + key + "'");
}

// Changes the one field the spec points to, and leaves it as it was if the text is rejected.
void SetKnob(TGenKnobs& k, const TKnobSpec& spec, const std::string& value) {
    std::visit(
        [&](auto field) {
            using T = std::remove_cvref_t<decltype(k.*field)>;
            // The branch has to be chosen at compile time, because the lambda is instantiated for
            // each member type and a string could not be assigned to a number. The cast loses
            // nothing as long as the table's limits fit the field: a bool knob is held to 0 or 1,
            // and the seed to 0 or more.
            if constexpr (std::is_same_v<T, std::string>) k.*field = value;
            else k.*field = static_cast<T>(Number(spec.Key, value, spec.Lo, spec.Hi));
        },
        spec.Field);
}

// The counterpart of SetKnob: a value within its knob's limits is written in a form that SetKnob
// reads back.
std::string KnobText(const TGenKnobs& k, const TKnobSpec& spec) {
    return std::visit(
        [&](auto field) -> std::string {
            using T = std::remove_cvref_t<decltype(k.*field)>;
            if constexpr (std::is_same_v<T, std::string>) return k.*field;
            else if constexpr (std::is_same_v<T, bool>) return k.*field ? "1" : "0";
            else return std::to_string(k.*field);
        },
        spec.Field);
}

}  // namespace

// Arguments may come in any order, and a repeated key takes its last value. With "vusers=50
// seed=7" the defaults are those of seed 7 and vusers is still 50. With no arguments the result is
// that of seed 1.
TGenKnobs KnobsFromArgs(const std::vector<std::string>& args) {
    std::vector<std::pair<std::string, std::string>> pairs;
    uint64_t seed = 1;
    for (const std::string& a : args) {
        // The first "=" splits the argument, so a value may contain more of them or be empty; an
        // empty key is refused.
        const size_t eq = a.find('=');
        if (eq == std::string::npos || eq == 0) throw EConvertError("gen_run: expected key=value, got '" + a + "'");
        std::string key = a.substr(0, eq);
        std::string value = a.substr(eq + 1);
        // Held back from the pairs because KnobsFromSeed builds the whole set anew, which would
        // wipe out knobs applied before it. The limits repeat those of the seed's row in the
        // table.
        if (key == "seed") seed = static_cast<uint64_t>(Number(key, value, 0, INT64_MAX));
        else pairs.emplace_back(std::move(key), std::move(value));
    }
    TGenKnobs k = KnobsFromSeed(seed);
    for (const auto& [key, value] : pairs) {
        // The group names the folder of its vusers' event files.
        if (key == "first_group" && (value.find('/') != std::string::npos || value == "." || value == ".."))
            throw EConvertError("gen_run: first_group: '" + value + "' names no folder of the run");
        SetKnob(k, FindKnob(key), value);
    }
    // This and the next call are made for their checks alone, and their results are dropped.
    // OddRecord depends on the generation, so it has to wait until the loop is done: in
    // "odd=error.time:nan generation=7" the field would be refused under the default generation 6.
    OddRecord(k);
    ScriptTypes(k);
    return k;
}

std::vector<TKnobHelp> KnobHelp() {
    // Supplies the defaults of the knobs that the seed does not touch, without drawing anything.
    const TGenKnobs defaults;
    std::vector<TKnobHelp> help;
    for (const TKnobSpec& spec : kKnobs) {
        TKnobHelp h;
        h.Key = spec.Key;
        h.Meaning = spec.Meaning;
        h.Text = IsText(spec);
        h.Lo = spec.Lo;
        h.Hi = spec.Hi;
        // True for a range such as 0 to 1, false for the kFixed pair 1 to 0.
        h.Seeded = spec.SeedLo <= spec.SeedHi;
        h.SeedLo = spec.SeedLo;
        h.SeedHi = spec.SeedHi;
        if (h.Seeded) h.Default = "from the seed, " + std::to_string(spec.SeedLo) + " to " + std::to_string(spec.SeedHi);
        else if (spec.DefaultText) h.Default = spec.DefaultText;
        else h.Default = KnobText(defaults, spec);
        help.push_back(std::move(h));
    }
    return help;
}

std::string KnobHelpText() {
    std::string text;
    for (const TKnobHelp& h : KnobHelp()) {
        // Text knobs show a placeholder, as their limits are mere fillers.
        text += "  " + h.Key + "=" + (h.Text ? "<text>" : "<" + std::to_string(h.Lo) + " to " + std::to_string(h.Hi) + ">") + "\n";
        size_t at = 0;
        // Runs once per line of the meaning. For "a\nb" the first pass finds the break at 1 and
        // continues at 2; the second finds none, takes the rest and ends the loop.
        for (;;) {
            const size_t end = h.Meaning.find('\n', at);
            text += "      " + h.Meaning.substr(at, end == std::string::npos ? std::string::npos : end - at) + "\n";
            if (end == std::string::npos) break;
            at = end + 1;
        }
        text += "      default: " + h.Default + "\n";
    }
    return text;
}

// Splits at commas, keeping order, duplicates and blanks. An empty list is refused, since it
// yields one empty type.
std::vector<std::string> ScriptTypes(const TGenKnobs& k) {
    std::vector<std::string> types;
    size_t at = 0;
    while (true) {
        const size_t comma = k.scriptTypes.find(',', at);
        // After a trailing comma, at equals the string's length. substr allows that and returns an
        // empty piece, which is then refused.
        const std::string type = k.scriptTypes.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        const bool plain = !type.empty() && std::none_of(type.begin(), type.end(), [](char c) {
            // Without the cast, bytes from 0x80 up would be negative where char is signed, and
            // names in UTF-8 would be taken for control characters.
            return static_cast<unsigned char>(c) < 0x20 || c == '=' || c == '[' || c == ']';
        });
        if (!plain) throw EConvertError("gen_run: script_types: '" + type + "' is no script type");
        types.push_back(type);
        if (comma == std::string::npos) return types;
        at = comma + 1;
    }
}

// Parses "field:value" against the fields that the chosen generation knows. An empty knob yields a
// default-constructed TGenOdd. Without a colon the whole text is the field and the value is empty,
// which fails as a number.
TGenOdd OddRecord(const TGenKnobs& k) {
    TGenOdd odd;
    if (k.odd.empty()) return odd;
    const size_t colon = k.odd.find(':');
    const std::string field = k.odd.substr(0, colon), text = colon == std::string::npos ? "" : k.odd.substr(colon + 1);
    // Fields limited to 32-bit whole numbers in generation 6. "point.value" is absent, so it may
    // take fractions, nan and inf there too.
    static const std::set<std::string> wholeFields = {"transaction.end", "transaction.wasted", "point.time"};
    static const std::set<std::string> fields6 = {"transaction.end", "transaction.wasted", "point.time", "point.value"};
    static const std::set<std::string> fields7 = {"transaction.end", "transaction.think", "point.time", "point.value",
                                                  "error.time", "download.time", "download.component"};
    if (!(k.generation == 6 ? fields6 : fields7).count(field))
        throw EConvertError("gen_run: odd: no field '" + field + "' in generation " + std::to_string(k.generation));
    char* end = nullptr;
    odd.value = std::strtod(text.c_str(), &end);
    // The test for empty text is needed because strtod then consumes nothing and leaves end at the
    // terminator, which looks like success.
    if (text.empty() || *end != '\0') throw EConvertError("gen_run: odd: '" + text + "' is not a number");
    // Written as a negated condition so that nan, for which each comparison is false, is refused.
    // Infinity equals its own truncation but fails the limits, and 2.5 fails because it truncates
    // to 2.
    if (k.generation == 6 && wholeFields.count(field) &&
        !(std::trunc(odd.value) == odd.value && odd.value >= INT32_MIN && odd.value <= INT32_MAX))
        throw EConvertError("gen_run: odd: " + field + " holds whole numbers of 32 bits");
    odd.field = field;
    odd.pending = true;
    return odd;
}

// Gives the values in effect, drawn ones included, sorted by key rather than in the order of the
// help.
std::map<std::string, std::string> KnobValues(const TGenKnobs& k) {
    std::map<std::string, std::string> values;
    for (const TKnobSpec& spec : kKnobs) values[spec.Key] = KnobText(k, spec);
    return values;
}

}  // namespace sba::gen
