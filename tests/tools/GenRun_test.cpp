/*
 * Runs the generator with small sets of knobs and compares what it writes: the manifest beside the
 * run folder, the ini files inside it, and the event records read back through the decoder.
 * KnobsFromArgs turns key=value strings into knobs, and GenerateRun then writes the folder and its
 * manifest. Nearly all counts are read with a default of -1, so an absent key fails the comparison
 * instead of passing as zero. WalkEventFile counts records through callbacks into the object the
 * global seen points to, so a test must set seen before walking.
 */
#include "GenRun.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "EveDecoder.h"
#include "EveFormat.h"

#include "IniFiles.h"
#include "SysUtils.h"
#include "TestSupport.h"

using namespace sba;
using namespace sba::gen;

TEST(GenRun, SameKnobsGiveTheSameBytesAndAManifestBesideTheFolder) {
    test::TempDir dir;
    const TGenKnobs knobs = KnobsFromArgs({"seed=42", "wan=1", "rendezvous=2"});
    GenerateRun(knobs, dir.file("a"));
    // The trailing slash must make no difference: the same files are expected below b as below a.
    GenerateRun(knobs, dir.file("b") + "/");
    for (const char* name : {"_t_rep.eve", "offl_mon1.def", "net_delay/paths.def", "anpt_timeout/timeouts.def"})
        EXPECT_EQ(test::ReadWholeFile(dir.file("a/") + name), test::ReadWholeFile(dir.file("b/") + name)) << name;

    // The manifest is named after the run folder and lies next to it, so listing the folder does
    // not meet it.
    TMemIniFile manifest(dir.file("a.manifest.ini"));
    EXPECT_EQ(manifest.ReadString("Knobs", "seed", ""), "42");
    const int vusers = knobs.groups * knobs.vusers;
    EXPECT_EQ(manifest.ReadInteger("ControllerEvents", "VuserLoad", -1), vusers);
    EXPECT_EQ(manifest.ReadInteger("ControllerEvents", "VuserEnd", -1), vusers);
    EXPECT_EQ(manifest.ReadInteger("ControllerEvents", "ScenarioStart", -1), 1);
    EXPECT_EQ(manifest.ReadInteger("ControllerEvents", "RendezvousRelease", -1), 2);
    // With wan=1 each host starts its emulation once, hence the number of hosts and not 1.
    EXPECT_EQ(manifest.ReadInteger("ControllerEvents", "WANEmulationStart", -1), knobs.hosts);
    EXPECT_EQ(manifest.ReadInteger("DataPointDefinitions", "Timeout", -1), knobs.timeouts);
    EXPECT_EQ(manifest.ReadString("Notes", "Ini", ""), "notes.ini");
    TMemIniFile notes(dir.file("a/notes.ini"));
    EXPECT_EQ(notes.ReadString("Notes", "Run", ""), "a");
    EXPECT_EQ(notes.ReadInteger("Notes", "Vusers", -1), vusers);
    // The two defaults differ, so the comparison also fails when both files lack the start time.
    EXPECT_EQ(notes.ReadString("Notes", "Start_time", ""), manifest.ReadString("Knobs", "start", "?"));
    EXPECT_NE(test::ReadWholeFile(dir.file("a/notes.txt")).find(std::to_string(vusers) + " vusers"), std::string::npos);
}

TEST(GenRun, BadKnobsAndOutputKindsAreRefused) {
    // Each inner list is one complete argument list. Where it has two entries, the first only
    // selects the generation that makes the last one the sole reason for refusal.
    const std::vector<std::vector<std::string>> bad = {
        {"bogus=1"}, {"groups=0"}, {"generation=8"}, {"vusers=x"}, {"seed=-1"}, {"noequals"}, {"=5"},
        // A changed record: a field of the generation, a number it can hold.
        {"odd=error.time:1"}, {"odd=point.value"}, {"odd=point.value:1x"}, {"odd=point.time:nan"},
        {"odd=transaction.end:2147483648"}, {"odd=transaction.end:1.5"}, {"generation=7", "odd=transaction.wasted:1"},
        // Script types that the result file could not hold.
        {"script_types="}, {"script_types=QTWeb,"}, {"script_types=a=b"}, {"script_types=[x]"}, {"script_types=a\nb"}};
    for (const auto& args : bad) EXPECT_THROW(KnobsFromArgs(args), EConvertError) << args.back();
    // An infinite time is accepted although nan is refused above. The generation follows the knob
    // that depends on it, so the arguments must not be judged strictly from left to right.
    EXPECT_NO_THROW(KnobsFromArgs({"odd=error.time:-inf", "generation=7"}));
    // The lowest 32-bit signed number still fits; 2147483648 in the list above is one past the
    // highest.
    EXPECT_NO_THROW(KnobsFromArgs({"odd=transaction.end:-2147483648"}));
    test::TempDir dir;
    // An unknown output kind may be refused by either call, as both stand inside the checked
    // expression.
    EXPECT_THROW(GenerateRun(KnobsFromArgs({"outputs=controller,nothing"}), dir.file("r")), EConvertError);
    EXPECT_THROW(GenerateRun(KnobsFromArgs({}), ""), EInOutError);
}

// The help lists every knob the generator takes: each is taken at the ends of its range and refused
// beyond them, each default is what a run without the knob gets (drawn from the seed within the
// range the help gives), the manifest records each, and the format's documentation names each.
TEST(GenRun, TheHelpListsEveryKnobWithTheValuesItTakesAndItsDefault) {
    const std::vector<TKnobHelp> help = KnobHelp();
    std::map<std::string, std::string> listed;
    for (const TKnobHelp& h : help) listed[h.Key] = h.Default;
    std::map<std::string, std::string> recorded = KnobValues(KnobsFromArgs({}));
    // Emptying the values on both sides leaves a comparison of the keys alone, so a knob missing
    // from either the help or the manifest values shows up.
    for (auto& [key, value] : recorded) value.clear();
    for (auto& [key, value] : listed) value.clear();
    EXPECT_EQ(listed, recorded);

    const std::string doc = test::ReadWholeFile(test::SourceDir() + "/docs/formats/gen_run.md");
    const std::string text = KnobHelpText();
    for (const TKnobHelp& h : help) {
        EXPECT_NE(doc.find("`" + h.Key + "`"), std::string::npos) << h.Key << " is not in gen_run.md";
        // The two leading blanks and the equals sign pin the whole key, so a longer key that
        // merely ends in this one does not count.
        EXPECT_NE(text.find("  " + h.Key + "="), std::string::npos) << h.Key;
        EXPECT_FALSE(h.Meaning.empty() || h.Default.empty()) << h.Key;
        // A text knob has no numeric range to try.
        if (h.Text) continue;
        // generation 7 for the knobs of that generation; the seed goes first whatever the order.
        const std::string generation = "generation=7";
        // Both ends of the range belong to it: a knob from 1 to 50 must take 1 and 50, while the
        // checks below refuse 0 and 51.
        for (int64_t v : {h.Lo, h.Hi})
            EXPECT_NO_THROW(KnobsFromArgs({generation, h.Key + "=" + std::to_string(v)})) << h.Key << "=" << v;
        EXPECT_THROW(KnobsFromArgs({h.Key + "=" + std::to_string(h.Lo - 1)}), EConvertError) << h.Key;
        // A range that reaches the largest 64-bit number has nothing beyond it to try, and adding
        // one would overflow.
        if (h.Hi < INT64_MAX) {
            EXPECT_THROW(KnobsFromArgs({h.Key + "=" + std::to_string(h.Hi + 1)}), EConvertError) << h.Key;
        }
    }
    // A knob not from the seed has the same value for every seed; a seeded one stays in its range.
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        const std::map<std::string, std::string> values = KnobValues(KnobsFromArgs({"seed=" + std::to_string(seed)}));
        for (const TKnobHelp& h : help) {
            // The seed differs in every round by design, so it has no fixed value to compare.
            if (h.Key == "seed") continue;
            const std::string& value = values.at(h.Key);
            if (!h.Seeded) {
                // Text knobs are left out of the comparison with the help's default.
                if (!h.Text) {
                    EXPECT_EQ(value, h.Default) << h.Key << " with seed " << seed;
                }
                continue;
            }
            // A seeded knob must have a numeric value; stoll throws otherwise and fails the test.
            // Its range here is SeedLo to SeedHi, which is separate from the Lo to Hi range a user
            // may give.
            const int64_t v = std::stoll(value);
            EXPECT_TRUE(v >= h.SeedLo && v <= h.SeedHi) << h.Key << "=" << v << " with seed " << seed;
        }
    }
}

TEST(GenRun, ScriptTypesGoRoundTheScriptsAndTheManifestListsThemPerType) {
    test::TempDir dir;
    // Three groups share two types, so the third script wraps round to the first type. That is why
    // the manifest lists script_1 and script_3 under QTWeb.
    GenerateRun(KnobsFromArgs({"groups=3", "script_types=QTWeb,Java", "outputs=result"}), dir.file("r"));
    TMemIniFile result(dir.file("r/r.sbr"));
    EXPECT_EQ(result.ReadString("Scripts_Types", "script_1", ""), "QTWeb");
    EXPECT_EQ(result.ReadString("Scripts_Types", "script_2", ""), "Java");
    EXPECT_EQ(result.ReadString("Scripts_Types", "script_3", ""), "QTWeb");
    TMemIniFile manifest(dir.file("r.manifest.ini"));
    EXPECT_EQ(manifest.ReadString("ScriptTypes", "QTWeb", ""), "script_1,script_3");
    EXPECT_EQ(manifest.ReadString("ScriptTypes", "Java", ""), "script_2");
    EXPECT_EQ(manifest.ReadString("Knobs", "script_types", ""), "QTWeb,Java");
}

// Walks a plain event file through the record decoder; the callbacks count what an import sees.
namespace {

// The totals over all files walked while seen points here; WalkEventFile adds to them and does not
// reset them.
struct TSeen {
    std::map<std::string, int64_t> points;  // by name
    int64_t paths = 0, hops = 0, errors = 0, unidentified = 0;
    // Hop numbers in the order the records arrive, which lets a test check the sequence and not
    // just the count.
    std::vector<int32_t> hopIndexes;
};
// The callbacks are lambdas without captures, as plain function pointers require, so they can
// reach the counters only through a global. It must not be null while a file is walked.
TSeen* seen = nullptr;

// Returns void because the ASSERT macros leave the function with a plain return. A failed one ends
// the walk of this file but not the calling test, which goes on with the next file.
void WalkEventFile(const std::string& path) {
    const std::string bytes = test::ReadWholeFile(path);
    ASSERT_GE(bytes.size(), eve::HeaderSize);
    // Value initialisation leaves the callbacks that are not assigned below null instead of
    // indeterminate.
    TAnaLoadCBs cbs{};
    cbs.DataPoint = [](double, const char* name, double, int32_t, const char*) -> int32_t {
        ++seen->points[name];
        return 1;
    };
    cbs.TraceRoute = [](const char*, const char*, const char*, const char*, int32_t, int32_t, int32_t, double, double,
                          double, int32_t, int32_t) -> int32_t {
        ++seen->paths;
        return 1;
    };
    cbs.NetworkSegment = [](const char*, const char*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                              int32_t hop, double, const char*) -> int32_t {
        ++seen->hops;
        seen->hopIndexes.push_back(hop);
        return 1;
    };
    cbs.Error = [](const char* msg, int32_t id, int64_t, double, int32_t, const char*, int32_t, int32_t,
                     const char*, int32_t, int32_t) -> int32_t {
        ++seen->errors;
        // Errors with id 0 are counted a second time here, so unidentified is a part of errors.
        if (id == 0) ++seen->unidentified;
        // Every error message must contain a tab.
        EXPECT_NE(std::string(msg).find('\t'), std::string::npos);
        return 1;
    };
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    uint32_t flags = 0;
    bool checked = false;
    ASSERT_TRUE(eve::ParseHeader(p, flags, checked));
    // The loop below expects a check value behind each record, which holds only for files whose
    // header sets this flag.
    ASSERT_TRUE(checked);
    size_t at = eve::HeaderSize;
    // Continue only while a whole record header is left, since kind and length are read from it at
    // once.
    while (at + eve::RecordHeaderSize <= bytes.size()) {
        const uint32_t kind = eve::LoadU32(p + at), length = eve::LoadU32(p + at + 4);
        // The closing record is the one successful way out. Its own length and check value are not
        // examined, nor are bytes that follow it.
        if (kind == eve::KindClosing) return;
        // Bounds come first: the length is taken from the file, and the check value and the
        // payload are read at offsets derived from it.
        ASSERT_LE(at + eve::RecordHeaderSize + length + eve::CheckSize, bytes.size());
        // The check value covers the record header as well as the payload, so a changed kind or
        // length is noticed too.
        ASSERT_EQ(eve::LoadU32(p + at + eve::RecordHeaderSize + length),
                  eve::RecordCheck(p + at, eve::RecordHeaderSize + length));
        ASSERT_EQ(eve::DispatchRecord(kind, p + at + eve::RecordHeaderSize, length, cbs), 0);
        at += eve::RecordHeaderSize + length + eve::CheckSize;
    }
    // Reached when the bytes run out before a closing record, as in a file cut off at a record
    // boundary.
    ADD_FAILURE() << "no closing record in " << path;
}

}  // namespace

TEST(GenRun, CurrentGenerationEventFilesHoldWhatTheManifestCounts) {
    test::TempDir dir;
    // The eve_ knobs count per file, and two hosts give two files, so the totals below are twice
    // these numbers.
    const TGenKnobs knobs = KnobsFromArgs({"seed=7", "generation=7", "hosts=2", "eve_datapoints=13",
                                           "eve_traceroutes=2", "eve_segments=6", "eve_errors=4", "outputs=events"});
    GenerateRun(knobs, dir.file("r"));
    TMemIniFile manifest(dir.file("r.manifest.ini"));
    TSeen all;
    seen = &all;
    // With outputs=events the folder has to hold nothing but event files, as every entry is walked
    // as one.
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("r"))) WalkEventFile(entry.path().string());
    // The counters are a local object, so the global must not keep pointing at them after the
    // test.
    seen = nullptr;

    auto count = [&](const char* key) { return manifest.ReadInt64("EventRecords", key, -1); };
    EXPECT_EQ(count("Files"), 2);
    // Every web name, "NON_HTTP" among them, a plain point and a user-defined point.
    for (const char* name : {"mic_conn", "NON_HTTP", "mic_recv", "HTTP_200", "dp_plain", "user_defined_point"})
        EXPECT_GT(all.points[name], 0) << name;
    // The manifest keeps one count for the four web names together, so they are added up before
    // comparing.
    EXPECT_EQ(all.points["mic_conn"] + all.points["NON_HTTP"] + all.points["mic_recv"] + all.points["HTTP_200"],
              count("DataPointWeb"));
    EXPECT_EQ(all.points["dp_plain"], count("DataPointPlain"));
    EXPECT_EQ(all.points["user_defined_point"], count("DataPointUserDefined"));
    // 13 points in each of two files.
    EXPECT_EQ(count("DataPoint"), 26);
    // Two paths per file with three hops each, numbered from 1 after their path.
    EXPECT_EQ(all.paths, 4);
    EXPECT_EQ(all.paths, count("NetworkPath"));
    // Six segments over two paths make three hops a path; two files with two paths each give 12.
    EXPECT_EQ(all.hops, 12);
    EXPECT_EQ(count("NetworkSubpath"), 12);
    EXPECT_EQ(count("NetworkSegmentRow"), 12);
    // Both files yield the same sequence, so the unspecified order of the directory iterator does
    // not matter.
    EXPECT_EQ(all.hopIndexes, (std::vector<int32_t>{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(all.errors, count("Error"));
    EXPECT_GT(all.unidentified, 0);
}

TEST(GenRun, SummaryDataFolderHoldsOneTokenFilePerGraphAndTheSummaryCounts) {
    test::TempDir dir;
    // 100 seconds in steps of 10 give the ten buckets expected further down.
    const TGenKnobs all = KnobsFromArgs({"seed=5", "duration=100", "sum_granularity=10", "transactions=2"});
    GenerateRun(all, dir.file("a"));
    TMemIniFile ini(dir.file("a/sum_data/sum_dat.ini"));
    TMemIniFile manifest(dir.file("a.manifest.ini"));
    EXPECT_EQ(ini.ReadInteger("General", "GraphsNumber", -1), 7);
    EXPECT_EQ(ini.ReadInteger("General", "Version", -1), 0);
    int64_t records = 0;
    for (int i = 0; i < 7; ++i) {
        const std::string section = "graph_" + std::to_string(i);
        EXPECT_TRUE(std::filesystem::exists(dir.file("a/sum_data/" + section + ".dat"))) << section;
        // A missing key would add -1 and so upset the total compared after the loop.
        records += manifest.ReadInt64("SummaryData", "Records " + section, -1);
    }
    EXPECT_EQ(manifest.ReadInt64("SummaryData", "Records", -1), records);
    // The response-time form: name, id and four "#" parts, the third and fourth the range.
    EXPECT_EQ(ini.ReadString("graph_1", "GraphType", ""), "es_tr_response_time");
    const std::string m0 = ini.ReadString("graph_1", "Measurement_0", "");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(m0.rfind("trans_1,1#", 0), 0u) << m0;
    EXPECT_EQ(std::count(m0.begin(), m0.end(), '#'), 4) << m0;
    // The rate of the total graph matches the passed transactions of the raw data.
    const int64_t passed = manifest.ReadInt64("SummaryData", "PassedTransactions", -1);
    // The transactions knob is 2 but is not a factor here: one passed transaction is counted per
    // iteration of each vuser.
    EXPECT_EQ(passed, static_cast<int64_t>(all.groups) * all.vusers * all.iterations);
    // The rate is the passed count over the 100 seconds of the run: 250 passed would read 2.5,
    // followed by the count itself.
    EXPECT_EQ(ini.ReadString("graph_0", "Measurement_0", ""),
              "Total Transactions per second,0#" + FloatToStr(passed / 100.0) + "#" + std::to_string(passed));
    // Ten buckets: one record per bucket for the running vusers.
    EXPECT_EQ(manifest.ReadInt64("SummaryData", "Records graph_2", -1), 10);
    EXPECT_EQ(manifest.ReadInt64("SummaryTables", "DataPoint_meter", -1), 10);

    // Fewer graphs: the first types in order; without "HTTP_RC" no web rows.
    GenerateRun(KnobsFromArgs({"seed=5", "sum_graphs=3"}), dir.file("b"));
    TMemIniFile three(dir.file("b/sum_data/sum_dat.ini"));
    TMemIniFile counts(dir.file("b.manifest.ini"));
    EXPECT_EQ(three.ReadInteger("General", "GraphsNumber", -1), 3);
    // Sections are numbered from 0, so with three graphs graph_3 is the first that must be absent.
    EXPECT_FALSE(three.SectionExists("graph_3"));
    EXPECT_EQ(three.ReadString("graph_2", "GraphType", ""), "es_tr_runtime_vusers");
    EXPECT_EQ(counts.ReadInt64("SummaryTables", "WebEvent_meter", -1), 0);
    // The rendezvous count defaults to 0 here, so a manifest without that key counts as a run
    // without releases. The records of graph_1 keep the default of -1 and must therefore be
    // present.
    EXPECT_EQ(counts.ReadInt64("SummaryTables", "Event_meter", -1),
              2 + counts.ReadInt64("ControllerEvents", "RendezvousRelease", 0) +
                  counts.ReadInt64("SummaryData", "Records graph_1", -1));
}
