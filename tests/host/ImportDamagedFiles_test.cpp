// sba import of runs with one damaged raw file: each kind of file of both generations, cut short,
// with a wrong magic, or empty; the ini-like text files (definitions, the installed user-defined
// points, the result file, the summary ini) also emptied, zeroed, with a control byte or with
// garbage; an event file with one flipped bit; records whose time or value is no measurement; names
// that no folder or name can hold. The import ends imported (exit 0), keeps what it read, makes up no
// row, and says which file it could not read whole and that the result is incomplete. Bytes of a text
// file that are no UTF-8 are no damage: they are code page 1252, and every row is kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CommandRuns.h"
#include "Registry.h"
#include "SbaSettings.h"
#include "TestSupport.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

const char* const Older = " seed=7 groups=2 vusers=3 hosts=2 rendezvous=2 duration=600 iterations=3 monitors=2 sum_graphs=3 "
                          "monitor_samples=20";
const char* const Current = " generation=7 seed=9 groups=1 vusers=4 hosts=2 eve_datapoints=12 eve_compressed=1 sqlbd=2";

// Odd: the run is generated with the kind's "odd" knob instead; Renamed: every occurrence of the
// kind's name in the file replaced by another of the same length.
enum class TDamage { Cut, WrongMagic, Empty, Zeroed, FlippedByte, Garbage, BadUtf8, FlippedBit, Odd, Renamed };

const std::vector<TDamage> TokenDamages = {TDamage::Cut, TDamage::WrongMagic, TDamage::Empty};
const std::vector<TDamage> EventDamages = {TDamage::Cut, TDamage::WrongMagic, TDamage::Empty, TDamage::FlippedBit};
const std::vector<TDamage> TextDamages = {TDamage::Empty,       TDamage::Zeroed,  TDamage::Cut,
                                          TDamage::FlippedByte, TDamage::Garbage, TDamage::BadUtf8};
const std::vector<TDamage> Emptied = {TDamage::Empty};
const std::vector<TDamage> OddValue = {TDamage::Odd};
const std::vector<TDamage> OddName = {TDamage::Renamed};

struct TKind {
    const char* name;
    const char* run;    // "old" (Older) or "cur" (Current)
    bool summary;       // a summary-mode import
    const char* file;   // the file in the run folder; "*.ext": the first such file of some size
    const char* table;  // a table the file's records feed ("" none to check)
    const std::vector<TDamage>& damages;
    // The run's file is installed in a data folder of the case's own, which holds it damaged.
    bool installed = false;
    const char* odd = "";  // Odd: the knob
    // Renamed: the name and the one that replaces it.
    std::string from = "", to = "";
    // What the line about the damage names, in the run folder ("" the file).
    const char* named = "";
    // The rows the table lacks (-1: some or none).
    int lost = -1;
};

const TKind Kinds[] = {
    {"older controller", "old", false, "_t_rep.eve", "VuserEvent_meter", TokenDamages},
    {"older vuser events", "old", false, "group_1/1/_t_rep.eve", "Event_meter", TokenDamages},
    {"older monitor", "old", false, "*.dat", "Monitor_meter", TokenDamages},
    {"older summary data", "old", true, "sum_data/graph_1.dat", "", TokenDamages},
    {"current controller", "cur", false, "_t_rep.eve", "VuserEvent_meter", TokenDamages},
    {"current event file", "cur", false, "*.eve", "Event_meter", EventDamages},
    {"current compressed event file", "cur", false, "*.gzl", "Event_meter", EventDamages},
    {"older monitor definition", "old", false, "offl_mon1.def", "Monitor_meter", TextDamages},
    {"older network paths", "old", false, "net_delay/paths.def", "Monitor_meter", TextDamages},
    {"older summary ini", "old", true, "sum_data/sum_dat.ini", "Monitor_meter", TextDamages},
    {"current summary ini", "cur", true, "sum_data/sum_dat.ini", "DataPoint_meter", Emptied},
    // Without its start time the load fails (exit 3): only the cut one, which keeps it.
    {"older result file", "old", false, "old.sbr", "Event_meter", {TDamage::Cut}},
    {"current monitor definition", "cur", false, "offl_mon1.def", "Monitor_meter", TextDamages},
    {"current network paths", "cur", false, "net_delay/paths.def", "Event_meter", TextDamages},
    {"current user-defined points", "cur", false, "UserDefinedDP.ini", "Event_meter", TextDamages, true},
    {"Siebel log", "cur", false, "sbl_bd/srv1/sccobjmgr_enu_3.log", "SQLBD_meter", TokenDamages},
    // Values that cannot be a measurement: the record is refused, the rest of its file stays.
    {"older point value 1e308", "old", false, "group_1/1/_t_rep.eve", "DataPoint_meter", OddValue, false,
     "odd=point.value:1e308", "", "", "", 1},
    {"older point value -inf", "old", false, "group_1/1/_t_rep.eve", "DataPoint_meter", OddValue, false,
     "odd=point.value:-inf", "", "", "", 1},
    {"current point value NaN", "cur", false, "*.gzl", "DataPoint_meter", OddValue, false, "odd=point.value:nan",
     "", "", "", 1},
    {"current point time inf", "cur", false, "*.gzl", "DataPoint_meter", OddValue, false, "odd=point.time:inf", "",
     "", "", 1},
    {"current point value -1e300", "cur", false, "*.gzl", "DataPoint_meter", OddValue, false,
     "odd=point.value:-1e300", "", "", "", 1},
    // Names that no folder or name can hold: a group with "/" (in this generation also the
    // folder of its vusers' files), and a NUL in a rendezvous and in a data point's name.
    {"older group with a slash", "old", false, "_t_rep.eve", "Event_meter", OddName, false, "", "group_2",
     "gro/p_2", "gro/p_2"},
    {"older rendezvous with a NUL", "old", false, "_t_rep.eve", "Event_meter", OddName, false, "", "meet_1",
     std::string("mee\0_1", 6), "", 1},
    {"older data point with a NUL", "old", false, "group_1/1/_t_rep.eve", "DataPoint_meter", OddName, false, "",
     "dp_plain", std::string("dp_p\0ain", 8), "", 2},
};

const char* DamageName(TDamage d) {
    switch (d) {
        case TDamage::Cut: return "cut";
        case TDamage::WrongMagic: return "magic";
        case TDamage::Empty: return "empty";
        case TDamage::Zeroed: return "zeroed";
        case TDamage::FlippedByte: return "control byte";
        case TDamage::Garbage: return "garbage";
        case TDamage::BadUtf8: return "bad UTF-8";
        case TDamage::FlippedBit: return "flipped bit";
        case TDamage::Odd: return "odd value";
        case TDamage::Renamed: return "renamed";
    }
    return "";
}

class ImportDamagedFilesTest : public ::testing::Test {
protected:
    std::string Bin(const std::string& name) const { return test::BinaryDir() + "/bin/" + name; }
    // The file a kind names in a run folder (in its installation's data folder when installed).
    std::string FileOf(const std::string& run, const TKind& kind) { return FileOf(run, kind.file, kind.installed); }
    std::string FileOf(const std::string& run, const std::string& pattern, bool installed = false) {
        if (installed) return dir.file(run + "-data/" + pattern);
        if (pattern[0] != '*') return dir.file(run + "/" + pattern);
        std::vector<std::string> found;
        const std::string ext = pattern.substr(1);
        for (const auto& e : fs::directory_iterator(dir.file(run))) {
            const std::string name = e.path().filename().string();
            if (name != "_t_rep.eve" && name.size() > ext.size() &&
                name.compare(name.size() - ext.size(), ext.size(), ext) == 0 && fs::file_size(e.path()) > 100)
                found.push_back(e.path().string());
        }
        std::sort(found.begin(), found.end());
        return found.empty() ? std::string() : found.front();
    }
    // The file keeps its modification time, by which the SQL breakdown chooses its logs.
    static void Damage(const std::string& file, TDamage damage, const TKind& kind) {
        const auto modified = fs::last_write_time(file);
        DamageBytes(file, damage, kind);
        fs::last_write_time(file, modified);
    }
    // Installs the file in a data folder of the run's own, named by a registry file of its own
    // (whose unique numbers name the import error logs: a temporary folder of the run's own too):
    // the command's arguments that use it.
    std::vector<std::string> Installed(const std::string& run, const std::string& file) {
        const std::string data = dir.file(run + "-data") + "/";
        test::CopyDataFolder(data);
        fs::copy_file(dir.file(run + "/" + file), data + file, fs::copy_options::overwrite_existing);
        const std::string registry = dir.file(run + "-registry.ini");
        fs::copy_file(dir.file("registry.ini"), registry, fs::copy_options::overwrite_existing);
        test::ScopedEnv own("SBA_REGISTRY_FILE", registry);
        TRegistry reg(HKEY_LOCAL_MACHINE);
        EXPECT_TRUE(reg.OpenKey(SbaRegKey, true));
        reg.WriteString("DataPath", data);
        fs::create_directories(TempOf(run, true));
        return {"/usr/bin/env", "SBA_REGISTRY_FILE=" + registry, "TMPDIR=" + TempOf(run, true)};
    }
    std::string TempOf(const std::string& run, bool installed) const {
        return installed ? dir.file(run + "-tmp") : dir.str();
    }
    static void DamageBytes(const std::string& file, TDamage damage, const TKind& kind) {
        const auto size = fs::file_size(file);
        if (damage == TDamage::Odd) return;
        if (damage == TDamage::Cut) fs::resize_file(file, size / 2);
        if (damage == TDamage::Empty) fs::resize_file(file, 0);
        if (damage == TDamage::WrongMagic) {
            std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
            f.write("XXXX", 4);
        }
        if (damage == TDamage::Cut || damage == TDamage::Empty || damage == TDamage::WrongMagic) return;
        std::string bytes = test::ReadWholeFile(file);
        if (damage == TDamage::Zeroed) bytes.assign(bytes.size(), '\0');
        if (damage == TDamage::FlippedByte) bytes[bytes.size() / 2] = '\x01';
        if (damage == TDamage::Garbage)
            for (size_t i = bytes.size() / 3; i < 2 * bytes.size() / 3; ++i)
                bytes[i] = static_cast<char>((i * 151 + 7) % 256);
        if (damage == TDamage::BadUtf8) bytes.insert(bytes.find('=', bytes.size() / 2) + 1, "\xC3\x28");
        if (damage == TDamage::FlippedBit) bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x10);
        if (damage == TDamage::Renamed)
            for (size_t at = bytes.find(kind.from); at != std::string::npos; at = bytes.find(kind.from, at + 1))
                bytes.replace(at, kind.to.size(), kind.to);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }
    static long long Rows(const TableRows& rows, const std::string& table) {
        const auto it = rows.find(table);
        return it == rows.end() ? 0 : std::stoll(it->second);
    }

    test::TempDir dir;
    test::ScopedEnv reg{"SBA_REGISTRY_FILE", dir.file("registry.ini")};
    test::ScopedEnv win{"SBA_WINDOWS_DIR", dir.file("windows")};
    test::ScopedEnv tmp{"TMPDIR", dir.str()};
    test::ScopedEnv home{"SBA_HOME", std::nullopt};
    // The command is a client of the automation server.
    void SetUp() override { ASSERT_EQ(Shell(Bin("sba") + " register", dir.str()).status, 0); }
};

TEST_F(ImportDamagedFilesTest, ADamagedRawFileIsNamedAndTheRowsBeforeItStay) {
    ASSERT_EQ(Shell(Bin("gen_run") + " old" + Older, dir.str()).status, 0);
    ASSERT_EQ(Shell(Bin("gen_run") + " cur" + Current, dir.str()).status, 0);
    // The rows of the undamaged runs, which are complete; the current one also with its
    // user-defined points installed.
    std::map<std::string, TableRows> whole;
    std::string installed;
    for (const std::string& argument : Installed("cur", "UserDefinedDP.ini")) installed += "'" + argument + "' ";
    for (const char* mode : {"old", "old --summary", "cur", "cur --summary", "cur installed"}) {
        const bool own = std::string(mode) == "cur installed";
        const RunResult r = Shell((own ? installed : "") + Bin("sba") + " import " + (own ? "cur" : mode) +
                                      " --session '" + mode + "-session'",
                                  dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out.find("the result is incomplete"), std::string::npos) << r.out;
        whole[mode] = RowsIn(r.out);
    }
    EXPECT_GT(Rows(whole["cur installed"], "Event_meter"), Rows(whole["cur"], "Event_meter"));
    // Every damaged run imports at the same time as the others.
    struct TCase {
        const TKind* kind;
        TDamage damage;
        std::string file;
        std::string temp;  // the folder of its import error log
        std::unique_ptr<TBackgroundRun> run;
    };
    std::vector<TCase> cases;
    for (const TKind& kind : Kinds) {
        for (const TDamage damage : kind.damages) {
            const std::string folder = std::string(kind.run) + std::to_string(cases.size());
            if (damage == TDamage::Odd) {
                const std::string knobs = std::string(kind.run) == "old" ? Older : Current;
                ASSERT_EQ(Shell(Bin("gen_run") + " " + folder + knobs + " " + kind.odd, dir.str()).status, 0);
            } else {
                ASSERT_EQ(Shell("cp -rp " + std::string(kind.run) + " " + folder, dir.str()).status, 0);
            }
            std::vector<std::string> argv = kind.installed ? Installed(folder, kind.file) : std::vector<std::string>{};
            TCase c{&kind, damage, FileOf(folder, kind), TempOf(folder, kind.installed), nullptr};
            ASSERT_FALSE(c.file.empty()) << kind.name;
            Damage(c.file, damage, kind);
            if (*kind.named) c.file = FileOf(folder, kind.named);
            argv.insert(argv.end(), {Bin("sba"), "import", folder});
            if (kind.summary) argv.push_back("--summary");
            c.run = std::make_unique<TBackgroundRun>(argv, dir.str(), dir.file(folder + ".out"));
            cases.push_back(std::move(c));
        }
    }
    for (TCase& c : cases) {
        SCOPED_TRACE(std::string(c.kind->name) + ", " + DamageName(c.damage));
        const int status = c.run->Wait();
        const std::string out = c.run->Output();
        ASSERT_EQ(status, 0) << out;
        if (c.damage == TDamage::BadUtf8) {
            // Code page 1252, as the controller writes its names: the file is whole.
            EXPECT_EQ(out.find("File :<" + c.file + ">: "), std::string::npos) << out;
            EXPECT_EQ(out.find("the result is incomplete"), std::string::npos) << out;
            continue;
        }
        EXPECT_NE(out.find("File :<" + c.file + ">: "), std::string::npos) << out;
        EXPECT_NE(out.find("the result is incomplete"), std::string::npos) << out;
        // The line about the raw file is the log's one error.
        EXPECT_NE(out.find("sba import: imported with 1 error"), std::string::npos) << out;
        // The log's name and the number of lines about raw files.
        EXPECT_NE(out.find("1 line about raw files that are missing, unreadable or damaged in the import error log " +
                           c.temp + "/Ana_"),
                  std::string::npos)
            << out;
        const TableRows rows = RowsIn(out);
        EXPECT_EQ(Rows(rows, "Result"), 1) << out;
        const TableRows& clean = whole[std::string(c.kind->run) + (c.kind->summary    ? " --summary"
                                                                  : c.kind->installed ? " installed"
                                                                                      : "")];
        // No table holds a row the clean run lacks.
        for (const auto& [table, count] : rows) {
            EXPECT_LE(std::stoll(count), Rows(clean, table)) << table << "\n" << out;
        }
        if (c.kind->table[0] == '\0') continue;
        EXPECT_LE(Rows(rows, c.kind->table), Rows(clean, c.kind->table)) << out;
        // What was read before the damage stays.
        if (c.damage == TDamage::Cut) {
            EXPECT_GT(Rows(rows, c.kind->table), 0) << out;
        }
        // A refused record takes no other row with it.
        if (c.kind->lost >= 0) {
            EXPECT_EQ(Rows(rows, c.kind->table), Rows(clean, c.kind->table) - c.kind->lost) << out;
        }
    }
}

}  // namespace
}  // namespace sba
