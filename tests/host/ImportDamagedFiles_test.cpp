// sba import of runs with one damaged raw file: each kind of file of both generations, cut short,
// with a wrong magic, or empty; the ini-like text files (definitions, the result file, the summary
// ini) also zeroed, with a flipped byte, with garbage or with bytes that are no UTF-8. The import
// ends imported (exit 0), keeps what it read, makes up no row, and says which file it could not
// read whole and that the result is incomplete.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CommandRuns.h"
#include "TestSupport.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

const char* const Older = " seed=7 groups=2 vusers=3 hosts=2 rendezvous=2 duration=600 iterations=3 monitors=2 sum_graphs=3 "
                          "monitor_samples=20";
const char* const Current = " generation=7 seed=9 groups=1 vusers=4 hosts=2 eve_datapoints=0 eve_compressed=1 sqlbd=2";

enum class TDamage { Cut, WrongMagic, Empty, Zeroed, FlippedByte, Garbage, BadUtf8 };

const std::vector<TDamage> TokenDamages = {TDamage::Cut, TDamage::WrongMagic, TDamage::Empty};
const std::vector<TDamage> TextDamages = {TDamage::Zeroed, TDamage::Cut, TDamage::FlippedByte, TDamage::Garbage,
                                          TDamage::BadUtf8};

struct TKind {
    const char* name;
    const char* run;    // "old" (Older) or "cur" (Current)
    bool summary;       // a summary-mode import
    const char* file;   // the file in the run folder; "*.ext": the first such file of some size
    const char* table;  // a table the file's records feed ("" none to check)
    const std::vector<TDamage>& damages;
};

const TKind Kinds[] = {
    {"older controller", "old", false, "_t_rep.eve", "VuserEvent_meter", TokenDamages},
    {"older vuser events", "old", false, "group_1/1/_t_rep.eve", "Event_meter", TokenDamages},
    {"older monitor", "old", false, "*.dat", "Monitor_meter", TokenDamages},
    {"older summary data", "old", true, "sum_data/graph_1.dat", "", TokenDamages},
    {"current controller", "cur", false, "_t_rep.eve", "VuserEvent_meter", TokenDamages},
    {"current event file", "cur", false, "*.eve", "Event_meter", TokenDamages},
    {"current compressed event file", "cur", false, "*.gzl", "Event_meter", TokenDamages},
    {"older monitor definition", "old", false, "offl_mon1.def", "Monitor_meter", TextDamages},
    {"older network paths", "old", false, "net_delay/paths.def", "Monitor_meter", TextDamages},
    {"older summary ini", "old", true, "sum_data/sum_dat.ini", "Monitor_meter", TextDamages},
    // Without its start time the load fails (exit 3): only the cut one, which keeps it.
    {"older result file", "old", false, "old.sbr", "Event_meter", {TDamage::Cut}},
    {"current monitor definition", "cur", false, "offl_mon1.def", "Monitor_meter", TextDamages},
    {"current network paths", "cur", false, "net_delay/paths.def", "Event_meter", TextDamages},
    {"Siebel log", "cur", false, "sbl_bd/srv1/sccobjmgr_enu_3.log", "SQLBD_meter", TokenDamages},
};

const char* DamageName(TDamage d) {
    switch (d) {
        case TDamage::Cut: return "cut";
        case TDamage::WrongMagic: return "magic";
        case TDamage::Empty: return "empty";
        case TDamage::Zeroed: return "zeroed";
        case TDamage::FlippedByte: return "flipped byte";
        case TDamage::Garbage: return "garbage";
        case TDamage::BadUtf8: return "bad UTF-8";
    }
    return "";
}

class ImportDamagedFilesTest : public ::testing::Test {
protected:
    std::string Bin(const std::string& name) const { return test::BinaryDir() + "/bin/" + name; }
    // The file a kind names in a run folder.
    std::string FileOf(const std::string& run, const TKind& kind) {
        const std::string pattern = kind.file;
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
    static void Damage(const std::string& file, TDamage damage) {
        const auto modified = fs::last_write_time(file);
        DamageBytes(file, damage);
        fs::last_write_time(file, modified);
    }
    static void DamageBytes(const std::string& file, TDamage damage) {
        const auto size = fs::file_size(file);
        if (damage == TDamage::Cut) fs::resize_file(file, size / 2);
        if (damage == TDamage::Empty) fs::resize_file(file, 0);
        if (damage == TDamage::WrongMagic) {
            std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
            f.write("XXXX", 4);
        }
        if (damage == TDamage::Cut || damage == TDamage::Empty || damage == TDamage::WrongMagic) return;
        std::string bytes = test::ReadWholeFile(file);
        if (damage == TDamage::Zeroed) bytes.assign(bytes.size(), '\0');
        if (damage == TDamage::FlippedByte) bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0xFF);
        if (damage == TDamage::Garbage)
            for (size_t i = bytes.size() / 3; i < 2 * bytes.size() / 3; ++i)
                bytes[i] = static_cast<char>((i * 151 + 7) % 256);
        if (damage == TDamage::BadUtf8) bytes.insert(bytes.find('=', bytes.size() / 2) + 1, "\xC3\x28");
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
    // The rows of the undamaged runs, which are complete.
    std::map<std::string, TableRows> whole;
    for (const char* mode : {"old", "old --summary", "cur"}) {
        const RunResult r = Shell(Bin("sba") + " import " + mode + " --session '" + mode + "-session'", dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out.find("the result is incomplete"), std::string::npos) << r.out;
        whole[mode] = RowsIn(r.out);
    }
    // Every damaged run imports at the same time as the others.
    struct TCase {
        const TKind* kind;
        TDamage damage;
        std::string file;
        std::unique_ptr<TBackgroundRun> run;
    };
    std::vector<TCase> cases;
    for (const TKind& kind : Kinds) {
        for (const TDamage damage : kind.damages) {
            const std::string folder = std::string(kind.run) + std::to_string(cases.size());
            ASSERT_EQ(Shell("cp -rp " + std::string(kind.run) + " " + folder, dir.str()).status, 0);
            TCase c{&kind, damage, FileOf(folder, kind), nullptr};
            ASSERT_FALSE(c.file.empty()) << kind.name;
            Damage(c.file, damage);
            std::vector<std::string> argv = {Bin("sba"), "import", folder};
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
        EXPECT_NE(out.find("File :<" + c.file + ">: "), std::string::npos) << out;
        EXPECT_NE(out.find("the result is incomplete"), std::string::npos) << out;
        // The line about the raw file is the log's one error.
        EXPECT_NE(out.find("sba import: imported with 1 error"), std::string::npos) << out;
        // The log's name and the number of lines about raw files.
        EXPECT_NE(out.find("1 line about raw files that are missing, unreadable or damaged in the import error log " +
                           dir.file("Ana_")),
                  std::string::npos)
            << out;
        const TableRows rows = RowsIn(out);
        EXPECT_EQ(Rows(rows, "Result"), 1) << out;
        const TableRows& clean = whole[std::string(c.kind->run) + (c.kind->summary ? " --summary" : "")];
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
    }
}

}  // namespace
}  // namespace sba
