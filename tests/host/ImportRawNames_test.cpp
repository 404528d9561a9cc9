// sba import of runs whose names hold bytes a path or a statement could take for something else: a
// vuser group with a backslash keeps every row of its users, and a record whose name holds a NUL
// byte is refused with a warning naming its file, never stored cut at the NUL.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "CommandRuns.h"
#include "TestSupport.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

const char* const OlderNames = " seed=7 groups=2 vusers=3 hosts=2";
const char* const CurrentNames = " generation=7 seed=9 groups=2 vusers=2 hosts=2";

class ImportRawNamesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(folder.Run("register").status, 0); }

    std::string GenRun(const std::string& args) const {
        return Shell(test::BinaryDir() + "/bin/gen_run " + args, folder.dir.str()).out;
    }
    // The import's output; the status must be 0.
    std::string Import(const std::string& run) {
        const RunResult r = folder.Run("import " + run + " --session " + run + "-session");
        EXPECT_EQ(r.status, 0) << r.out;
        return r.out;
    }
    // The text of the import error log the output names ("" none).
    static std::string ErrorLog(const std::string& out) {
        const std::string mark = ", see ";
        const size_t at = out.find(mark);
        if (at == std::string::npos) return std::string();
        const size_t end = out.find('\n', at);
        return ReadFile(out.substr(at + mark.size(), end == std::string::npos ? std::string::npos : end - at - mark.size()));
    }
    std::string Query(const std::string& run, const std::string& sql) {
        TAdoConnection db;
        db.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" +
                               folder.File(run + "-session/" + run + "-session.mdb"));
        db.Open();
        return db.ExecuteQuery(sql)->Fields(0).AsString();
    }

    TSbaFolder folder;
};

TEST_F(ImportRawNamesTest, AGroupWithABackslashKeepsEveryRowOfTheCleanRun) {
    for (const std::string knobs : {OlderNames, CurrentNames}) {
        SCOPED_TRACE(knobs);
        GenRun("clean" + knobs);
        GenRun("slash" + knobs + " 'first_group=a\\b'");
        ASSERT_TRUE(fs::is_directory(folder.File(knobs == OlderNames ? "slash/a\\b" : "slash"))) << knobs;
        const std::string clean = Import("clean"), slash = Import("slash");
        EXPECT_EQ(RowsIn(slash), RowsIn(clean)) << slash;
        EXPECT_EQ(Query("slash", "SELECT Count(*) FROM [VuserGroup] WHERE [Group Name] = 'a\\b'"), "1");
        EXPECT_EQ(ErrorLog(slash).find("a\\b"), std::string::npos) << ErrorLog(slash);
        for (const char* name : {"clean", "slash", "clean-session", "slash-session"}) fs::remove_all(folder.File(name));
    }
}

TEST_F(ImportRawNamesTest, ARecordWithANulInANameIsRefusedNamingItsFile) {
    GenRun("old" + std::string(OlderNames));
    GenRun("cur" + std::string(CurrentNames));
    const TableRows cleanOld = RowsIn(Import("old")), cleanCur = RowsIn(Import("cur"));
    struct TCase {
        const char* run;      // the clean run it is a copy of
        const char* file;     // in the run's folder
        std::string name;     // the name's first occurrence in the file gets the NUL
        std::string withNul;  // of the same length
        const char* table;    // where the name cut at the NUL would stand
        const char* column;
    };
    const std::vector<TCase> cases = {
        {"old", "_t_rep.eve", "host1", std::string("hos\0" "1", 5), "Host", "Host Name"},
        {"old", "_t_rep.eve", "group_2", std::string("gro\0" "p_2", 7), "VuserGroup", "Group Name"},
        {"old", "group_1/1/_t_rep.eve", "trans_1", std::string("tra\0" "s_1", 7), "Event_map", "Event Name"},
        {"cur", "_t_rep.eve", "host2", std::string("hos\0" "2", 5), "Host", "Host Name"},
        {"cur", "_t_rep.eve", "group_1", std::string("gro\0" "p_1", 7), "VuserGroup", "Group Name"},
    };
    int n = 0;
    for (const TCase& c : cases) {
        const std::string run = std::string(c.run) + "nul" + std::to_string(++n);
        SCOPED_TRACE(run + ": " + c.file + ", " + c.name);
        ASSERT_EQ(Shell("cp -r " + std::string(c.run) + " " + run, folder.dir.str()).status, 0);
        const std::string file = folder.File(run + "/" + c.file);
        std::string bytes;
        {
            std::ifstream in(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        const size_t at = bytes.find(c.name);
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at, c.name.size(), c.withNul);
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << bytes;
        }
        const std::string out = Import(run);
        const std::string log = ErrorLog(out);
        EXPECT_NE(log.find("75017 Text : 1 record of " + file + " holds a NUL byte in a text"), std::string::npos)
            << log;
        // Nothing stands cut at the NUL, nor with it.
        const std::string cut = c.withNul.substr(0, c.withNul.find('\0'));
        EXPECT_EQ(Query(run, "SELECT Count(*) FROM [" + std::string(c.table) + "] WHERE [" + c.column + "] = '" + cut +
                                 "' OR instr([" + c.column + "], char(0)) > 0"),
                  "0");
        // The other records stay; none is added.
        const TableRows rows = RowsIn(out);
        for (const auto& [table, count] : std::string(c.run) == "old" ? cleanOld : cleanCur) {
            const auto it = rows.find(table);
            if (it != rows.end()) {
                EXPECT_LE(std::stoll(it->second), std::stoll(count)) << table;
            }
        }
        EXPECT_EQ(rows.at("Result"), "1");
    }
}

}  // namespace
}  // namespace sba
