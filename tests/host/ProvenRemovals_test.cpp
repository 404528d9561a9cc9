// What a command removes from a folder or drops from a database is what it or an earlier run of its
// kind made there, proven by the record the folder keeps: a user's file of a report's name, a
// hidden file shaped like a writer's new file, a link, a database table named in a graph's
// definition or a work table a killed run left stay as they were.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "IniFiles.h"
#include "RoadSetting.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

// Every entry of a folder with its bytes, a link by its target.
std::map<std::string, std::string> FolderState(const std::string& folder) {
    std::map<std::string, std::string> state;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        state[name] = e.is_symlink() ? "-> " + fs::read_symlink(e.path()).string() : ReadFile(e.path().string());
    }
    return state;
}

// The tables of a session database with their rows.
std::map<std::string, int64_t> TablesOf(const std::string& mdb) {
    TAdoConnection c;
    c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + mdb);
    c.Open();
    std::map<std::string, int64_t> tables;
    for (const std::string& table : c.GetTableNames())
        tables[table] = c.ExecuteQuery("SELECT Count(*) FROM [" + table + "]")->Fields(0).AsLargeInt();
    return tables;
}

void Execute(const std::string& mdb, const std::string& sql) {
    TAdoConnection c;
    c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + mdb);
    c.Open();
    c.Execute(sql);
}

std::string RecordIdentity(const std::string& folder) {
    TMemIniFile record(folder + "/.sbaoutput");
    return record.ReadString("Output", "Identity", "");
}

// A report into a folder of the user's removes none of the user's files, on its first run and on
// the next; what an earlier report wrote there goes when the next one does not write it again,
// unless the user changed it since.
TEST(ProvenRemovals, AReportRemovesOnlyTheFilesItsEarlierRunsWroteThere) {
    static RoadSetting road({"s", "none"});
    ASSERT_EQ(road.Run("graph s ResponseTime").status, 0);
    ASSERT_EQ(road.Run("graph s VuserStateGraph").status, 0);
    fs::create_directories(road.File("photos"));
    fs::create_directories(road.File("elsewhere"));
    road.dir.write("elsewhere/v.txt", "the user's text");
    const std::vector<std::pair<std::string, std::string>> users = {
        {"Report9.png", "pic"},
        {"Report7.xls", "x"},
        {".summary.html.abcdef", "hidden"},
        {".Report0.html.Ab12Cd", "hidden too"},
        {".summary.html.0123456789abcdef0123456789abcdef.Ab12Cd", "shaped like ours"},
        {".sbaoutputs", "near the record's name"}};
    for (const auto& [name, bytes] : users) road.dir.write("photos/" + name, bytes);
    fs::create_symlink("../elsewhere/v.txt", road.File("photos/Report5.xls"));
    const auto before = FolderState(road.File("photos"));

    const auto userFilesStand = [&] {
        const auto now = FolderState(road.File("photos"));
        for (const auto& [name, bytes] : before) {
            ASSERT_TRUE(now.count(name)) << name << " is gone";
            EXPECT_EQ(now.at(name), bytes) << name;
        }
        EXPECT_EQ(ReadFile(road.File("elsewhere/v.txt")), "the user's text");
    };
    RunResult r = road.Run("report s photos.html");
    ASSERT_EQ(r.status, 0) << r.out;
    userFilesStand();
    ASSERT_TRUE(fs::exists(road.File("photos/Report1.html")));
    ASSERT_TRUE(fs::exists(road.File("photos/Report1.png")));

    // The user takes one of the report's images for a picture of theirs.
    road.dir.write("photos/Report1.png", "the user's picture");
    r = road.Run("report none photos.html");
    ASSERT_EQ(r.status, 0) << r.out;
    userFilesStand();
    for (const char* gone : {"Report0.html", "Report0.png", "Report1.html"})
        EXPECT_FALSE(fs::exists(road.File(std::string("photos/") + gone))) << gone;
    EXPECT_EQ(ReadFile(road.File("photos/Report1.png")), "the user's picture");
}

// A writer killed before its commit leaves its new file; the next run writing that file removes it,
// and only it: hidden files of the same shape that no run of ours wrote stay byte for byte.
TEST(ProvenRemovals, AnImageRunRemovesTheLeftoversOfItsKilledRunsAndNoUserFile) {
    static RoadSetting road({"s"});
    fs::create_directories(road.File("out"));
    const std::vector<std::string> users = {".g.png.abcdef", ".g.png.Ab12Cd",
                                            ".g.png.0123456789abcdef0123456789abcdef.Ab12Cd"};
    for (const std::string& name : users) road.dir.write("out/" + name, "the user's");
    int killed = 0;
    for (int delayMs : {150, 300, 450, 600, 800, 1000, 1300, 1600}) {
        TBackgroundRun run({test::BinaryDir() + "/bin/sba", "graph", "s", "ResponseTime", "--png", "out/g.png",
                            "--size", "2000x1500"},
                           road.dir.str(), road.File("kill.out"));
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        run.Kill();
        killed += run.Wait() == TBackgroundRun::Killed;
    }
    ASSERT_GT(killed, 0);
    // What a run killed in the middle of its write leaves.
    const std::string identity = RecordIdentity(road.File("out"));
    ASSERT_EQ(identity.size(), 32u) << identity;
    const std::string left = ".g.png." + identity + ".Qw3rty";
    road.dir.write("out/" + left, "cut short");

    const RunResult r = road.Run("graph s ResponseTime --png out/g.png --size 2000x1500");
    ASSERT_EQ(r.status, 0) << r.out;
    for (const auto& e : fs::directory_iterator(road.File("out"))) {
        const std::string name = e.path().filename().string();
        EXPECT_EQ(name.find(identity), std::string::npos) << name << " is left";
    }
    for (const std::string& name : users) EXPECT_EQ(ReadFile(road.File("out/" + name)), "the user's") << name;
}

// A graph's definition naming one of the database's own tables, and a work table a killed run
// left, change nothing in the database and break no later command.
TEST(ProvenRemovals, TablesAreDroppedOnlyUnderTheNamesTheEngineGivesAGraphsTables) {
    static RoadSetting road({"s"});
    ASSERT_EQ(road.Run("graph s ResponseTime").status, 0);
    ASSERT_EQ(road.Run("graph s VuserStateGraph").status, 0);
    const std::string mdb = road.File("s/s.mdb");
    Execute(mdb, "CREATE TABLE TempAcumulateSum (x FLOAT)");
    Execute(mdb, "INSERT INTO TempAcumulateSum VALUES (1.5)");
    const std::string def = road.File("s/Result0_Graph1.def");
    std::string text = ReadFile(def);
    const size_t at = text.find("\nTableName=T");
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at + 11, text.find('\n', at + 1) - at - 11, "Event_meter");
    road.dir.write("s/Result0_Graph1.def", text);
    const auto before = TablesOf(mdb);
    ASSERT_GT(before.at("Event_meter"), 0);

    for (const char* command : {"session s", "graph s VuserStateGraph", "graph s VuserStateGraph", "report s r.html"}) {
        SCOPED_TRACE(command);
        const RunResult r = road.Run(command);
        EXPECT_EQ(r.status, 0) << r.out;
        const auto now = TablesOf(mdb);
        for (const auto& [table, rows] : before) {
            // The graphs' own tables are made anew.
            if (table.size() > 2 && table[0] == 'T' && std::isdigit(static_cast<unsigned char>(table[1]))) continue;
            ASSERT_TRUE(now.count(table)) << table << " is dropped";
            EXPECT_EQ(now.at(table), rows) << table;
        }
        for (const auto& [table, rows] : now)
            EXPECT_TRUE(table == "TempAcumulateSum" || table.rfind("TempAcumulateSum", 0) != 0) << table << " is left";
    }
}

}  // namespace
}  // namespace sba
