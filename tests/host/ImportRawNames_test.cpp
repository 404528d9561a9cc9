// sba import of runs whose names hold bytes a path or a statement could take for something else: a
// vuser group with a backslash keeps every row of its users, and a record whose name holds a NUL
// byte is refused with a warning naming its file, never stored cut at the NUL. Group and script
// names of 5,000 bytes are stored cut to their columns and keep every row.
#include <gtest/gtest.h>

#include <cstring>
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

// The string tokens of a token file that equal From become To (a type byte 2, a u32 length and
// the bytes; integers 4 bytes and doubles 8 after their type byte).
std::string RenamedTokens(const std::string& bytes, const std::string& from, const std::string& to) {
    constexpr size_t Header = 8;
    std::string out = bytes.substr(0, Header);
    for (size_t at = Header; at < bytes.size();) {
        const char type = bytes[at++];
        out += type;
        if (type == 4) return out + bytes.substr(at);
        if (type == 0 || type == 1) {
            const size_t n = type == 0 ? 4 : 8;
            out += bytes.substr(at, n);
            at += n;
        } else if (type == 2) {
            uint32_t length = 0;
            std::memcpy(&length, bytes.data() + at, 4);
            std::string text = bytes.substr(at + 4, length);
            at += 4 + length;
            if (text == from) text = to;
            const uint32_t written = static_cast<uint32_t>(text.size());
            out.append(reinterpret_cast<const char*>(&written), 4);
            out += text;
        }
    }
    return out;
}

TEST_F(ImportRawNamesTest, LongGroupAndScriptNamesAreCutToTheirColumnsAndKeepTheirRows) {
    const std::string longName(5000, 'n');
    GenRun("old" + std::string(OlderNames));
    GenRun("cur" + std::string(CurrentNames));
    // A group of the current generation, whose event files name it whole; in the older one a
    // group is also its vusers' folder, which no name that long can be.
    GenRun("curgroup" + std::string(CurrentNames) + " first_group=" + longName);
    GenRun("oldgroup" + std::string(OlderNames) + " first_group=" + longName.substr(0, 200));
    const std::string controller = "oldgroup/_t_rep.eve";
    folder.dir.write(controller, RenamedTokens(ReadFile(folder.File(controller)), longName.substr(0, 200), longName));
    // Scripts: the controller file names them, the result file lists them.
    for (const char* run : {"old", "cur"}) {
        const std::string copy = std::string(run) + "script";
        ASSERT_EQ(Shell("cp -r " + std::string(run) + " " + copy, folder.dir.str()).status, 0);
        const std::string file = copy + "/_t_rep.eve";
        folder.dir.write(file, RenamedTokens(ReadFile(folder.File(file)), "script_1", longName));
        std::string result = ReadFile(folder.File(copy + "/" + run + ".sbr"));
        for (size_t at = result.find("\nscript_1="); at != std::string::npos; at = result.find("\nscript_1=", at))
            result.replace(at + 1, 8, longName);
        folder.dir.write(copy + "/" + copy + ".sbr", result);
        fs::remove(folder.File(copy + "/" + run + ".sbr"));
    }
    const TableRows cleanOld = RowsIn(Import("old")), cleanCur = RowsIn(Import("cur"));
    struct TCase {
        const char* run;
        const TableRows& clean;
        const char* column;  // the cut one: "<table> column <name>"
    };
    for (const TCase& c : {TCase{"curgroup", cleanCur, "<VuserGroup> column <Group Name>"},
                           TCase{"curscript", cleanCur, "<Script> column <Script Name>"},
                           TCase{"oldscript", cleanOld, "<Script> column <Script Name>"}}) {
        SCOPED_TRACE(c.run);
        const std::string out = Import(c.run);
        EXPECT_EQ(RowsIn(out), c.clean) << out;
        EXPECT_EQ(out.find("the result is incomplete"), std::string::npos) << out;
        const std::string log = ErrorLog(out);
        EXPECT_NE(log.find(std::string(" texts for table ") + c.column + " are longer than its 255 bytes and were cut"),
                  std::string::npos)
            << log.substr(0, 2000);
    }
    EXPECT_EQ(Query("curgroup", "SELECT Max(Length([Group Name])) FROM [VuserGroup]"), "255");
    // The older group names no folder: its users' files are not read, and the import says so.
    const std::string out = Import("oldgroup");
    EXPECT_NE(out.find("File :<" + folder.File("oldgroup/" + longName.substr(0, 2047)) +
                       ">: is not read: the group's name can name no folder."),
              std::string::npos)
        << out.substr(0, 3000);
    EXPECT_NE(out.find("the result is incomplete"), std::string::npos);
    for (const auto& [table, count] : RowsIn(out)) {
        EXPECT_LE(std::stoll(count), std::stoll(cleanOld.count(table) ? cleanOld.at(table) : "0")) << table;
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
