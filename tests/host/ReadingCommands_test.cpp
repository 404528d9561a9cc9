// Commands that only read a session change nothing of it: sba stats leaves the database's tables
// and rows as they were, a session opened by another path keeps every file, on a read-only file
// system a command either gives its answer or fails naming what it cannot do there, and a graph
// without data is saved by no command.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <regex>
#include <string>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "RoadSetting.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

// Every file below Folder by its path there, with a digest of its bytes.
std::map<std::string, size_t> FileDigests(const std::string& folder) {
    std::map<std::string, size_t> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files[fs::relative(e.path(), folder).string()] = std::hash<std::string>{}(ReadFile(e.path().string()));
    return files;
}

// Every table of the database file with a digest of its rows.
std::map<std::string, size_t> TableDigests(const std::string& mdb) {
    TAdoConnection c;
    c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + mdb);
    c.Open();
    std::vector<std::string> tables;
    for (auto rows = c.ExecuteQuery("SELECT name FROM sqlite_master WHERE type = 'table'"); !rows->Eof(); rows->Next())
        tables.push_back(rows->Fields(0).AsString());
    std::map<std::string, size_t> digests;
    for (const std::string& table : tables) {
        std::string text;
        for (auto rows = c.ExecuteQuery("SELECT * FROM [" + table + "]"); !rows->Eof(); rows->Next()) {
            for (int i = 0; i < rows->FieldCount(); ++i) text += rows->Fields(i).AsString() + "|";
            text += "\n";
        }
        digests[table] = std::hash<std::string>{}(text);
    }
    return digests;
}

// The files of a session folder but its database, and the database's tables and rows.
struct TSessionState {
    std::map<std::string, size_t> Files, Tables;
    bool operator==(const TSessionState&) const = default;
};

// The files and tables of a state, each with its digest, for the failure messages.
void PrintTo(const TSessionState& state, std::ostream* out) {
    for (const auto& [name, digest] : state.Files) *out << "\nfile " << name << " " << digest;
    for (const auto& [name, digest] : state.Tables) *out << "\ntable " << name << " " << digest;
}

TSessionState StateOf(const std::string& folder, const std::string& name) {
    TSessionState state{FileDigests(folder), TableDigests(folder + "/" + name + ".mdb")};
    state.Files.erase(name + ".mdb");
    return state;
}

// A session "A/s" made from inside A, with three graphs.
RoadSetting& Reading() {
    static RoadSetting road({}, "");
    static const bool made = [] {
        fs::create_directories(road.File("A"));
        fs::create_directories(road.File("B"));
        for (const char* args : {"import ../run --session s", "graph s VuserStateGraph", "graph s ResponseTime",
                                 "graph s TransactionSummary"})
            if (Shell(road.Sba(args), road.File("A")).status != 0) return false;
        return true;
    }();
    EXPECT_TRUE(made);
    return road;
}

bool MountNamespaces(const RoadSetting& road) { return Shell("unshare -r -m true", road.dir.str()).status == 0; }

TEST(ReadingCommands, StatsLeavesTheDatabaseAsItWas) {
    RoadSetting& road = Reading();
    const TSessionState before = StateOf(road.File("A/s"), "s");
    ASSERT_TRUE(before.Tables.count("Result"));
    for (int run = 0; run < 3; ++run) {
        const RunResult r = Shell(road.Sba("stats s VuserStateGraph ResponseTime --names trans_1,trans_2 --values 1,3,5"),
                                  road.File("A"));
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(Says(r.out, "Running Vusers\t1\t3\t5\ntrans_1\t")) << r.out;
    }
    EXPECT_EQ(StateOf(road.File("A/s"), "s"), before);
}

// Whatever way a reading command reaches the session, and whichever spelling of the chart settings
// file its graph definitions store, no file of the session changes and the graphs are read alike.
TEST(ReadingCommands, ASessionOpenedByAnotherPathChangesNoFile) {
    RoadSetting& road = Reading();
    const std::string absolute = road.File("A/s");
    const struct Spelling {
        const char* name;
        std::string chartFile;  // "" as the import stored it
    } spellings[] = {
        {"as stored", ""},
        {"absolute elsewhere", "/nowhere/else/Result0_Graph0.cfg"},
        {"a Windows path", "C:\\Sessions\\s\\Result0_Graph0.cfg"},
    };
    for (const Spelling& spelling : spellings) {
        SCOPED_TRACE(spelling.name);
        if (!spelling.chartFile.empty()) {
            std::string def = ReadFile(absolute + "/Result0_Graph0.def");
            const size_t at = def.find("ChartFile=");
            ASSERT_NE(at, std::string::npos);
            def.replace(at, def.find('\n', at) - at, "ChartFile=" + spelling.chartFile);
            fs::remove(absolute + "/Result0_Graph0.def");
            std::ofstream(absolute + "/Result0_Graph0.def", std::ios::binary) << def;
        }
        const TSessionState before = StateOf(absolute, "s");
        // The commands make no folder above their outputs.
        fs::create_directories(road.File("B/rep"));
        for (const std::string& args :
             std::initializer_list<std::string>{"session " + absolute, "session ../A/s", "excel " + absolute + " xls",
                                                "report " + absolute + " rep/s.html",
                                                "stats " + absolute + " VuserStateGraph ResponseTime --names trans_1 --values 1"}) {
            const RunResult r = Shell(road.Sba(args), road.File("B"));
            EXPECT_EQ(r.status, 0) << args << "\n" << r.out;
            EXPECT_EQ(StateOf(absolute, "s"), before) << args;
        }
        EXPECT_TRUE(Says(Shell(road.Sba("session " + absolute), road.File("B")).out,
                         "graph 1: Running Vusers (1 measurements)"));
    }
}

// On a read-only file system sba stats fails naming it, and a marker of a killed later import that
// cannot be taken back there is named by every command that opens the session; nothing changes.
TEST(ReadingCommands, ASessionOnAReadOnlyFileSystemIsReadOrNamesWhatCannotBeDoneThere) {
    RoadSetting& road = Reading();
    if (!MountNamespaces(road)) GTEST_SKIP() << "no mount namespace here: the read-only case needs unshare -r -m";
    const std::string ro = road.CopySession("A/s", "m/s");
    const std::string marked = road.CopySession("A/s", "k/s");
    std::ofstream(marked + "/s.imp") << "[Import]\nResultID=1\nNewSession=0\nDBType=1\n";
    const struct Command {
        const char* name;
        const char* args;
        int status;
        const char* says;
    } commands[] = {
        {"stats", "stats m/s VuserStateGraph ResponseTime --names trans_1,trans_2 --values 1,3", 3,
         "sba stats: the session m/s/s.sba is on a read-only file system: sba stats makes its graphs' result tables in its database"},
        {"session", "session m/s", 0, "graph 1: Running Vusers"},
        {"marked-session", "session k/s", 3,
         "The import of result 1 into the session k/s/s.sba was interrupted before the session file listed it; its "
         "rows cannot be taken back on a read-only file system"},
        {"marked-report", "report k/s out/k.html", 3, "The import of result 1 into the session k/s/s.sba was interrupted"},
    };
    fs::create_directories(road.File("out"));
    const auto beforeRo = FileDigests(ro), beforeMarked = FileDigests(marked);
    const auto tablesRo = TableDigests(ro + "/s.mdb"), tablesMarked = TableDigests(marked + "/s.mdb");
    std::string script = "for f in m k; do mount --bind $f $f && mount -o remount,bind,ro $f || exit 9; done; ";
    for (const Command& c : commands)
        script += road.Sba(c.args) + " > " + c.name + ".out 2>&1; echo $? > " + c.name + ".rc; ";
    ASSERT_EQ(Shell("unshare -r -m sh -c '" + script + "'", road.dir.str()).status, 0);
    for (const Command& c : commands) {
        const std::string out = ReadFile(road.File(std::string(c.name) + ".out"));
        EXPECT_EQ(ReadFile(road.File(std::string(c.name) + ".rc")), std::to_string(c.status) + "\n") << c.name << "\n" << out;
        EXPECT_TRUE(Says(out, c.says)) << c.name << "\n" << out;
    }
    EXPECT_EQ(FileDigests(ro), beforeRo);
    EXPECT_EQ(FileDigests(marked), beforeMarked);
    EXPECT_EQ(TableDigests(ro + "/s.mdb"), tablesRo);
    EXPECT_EQ(TableDigests(marked + "/s.mdb"), tablesMarked);
}

int Matches(const std::string& text, const std::string& pattern) {
    const std::regex re(pattern);
    return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

// A graph without data is no graph of the session: sba graph says so and saves nothing, and what
// sba excel and sba report print counts the files they wrote.
TEST(ReadingCommands, AGraphWithoutDataIsNotSavedAndTheCountsPrintedAreTheFilesWritten) {
    // A run without downloads: its hits per second have no point.
    RoadSetting road({"n"}, "vuser_web=0");
    for (const char* graph : {"VuserStateGraph", "ResponseTime", "VusersAndHits"})
        ASSERT_EQ(road.Run(std::string("graph n ") + graph).status, 0);
    const TSessionState before = StateOf(road.File("n"), "n");
    const RunResult hits = road.Run("graph n \"Hits per Second\" --png hits.png");
    EXPECT_EQ(hits.status, 3) << hits.out;
    EXPECT_TRUE(Says(hits.out, "sba graph: no data for Hits per Second")) << hits.out;
    EXPECT_FALSE(fs::exists(road.File("hits.png")));
    EXPECT_EQ(StateOf(road.File("n"), "n"), before);

    const RunResult excel = road.Run("excel n xls");
    ASSERT_EQ(excel.status, 0) << excel.out;
    int spreadsheets = 0;
    for (const auto& [name, digest] : FileDigests(road.File("xls")))
        if (std::regex_match(name, std::regex("Report[0-9]+\\.xls"))) ++spreadsheets;
    EXPECT_EQ(Matches(excel.out, "wrote xls/Report[0-9]+\\.xls"), spreadsheets) << excel.out;
    fs::create_directories(road.File("rep"));
    const RunResult report = road.Run("report n rep/n.html");
    ASSERT_EQ(report.status, 0) << report.out;
    const auto pages = FileDigests(road.File("rep/n"));
    int graphPages = 0;
    for (const auto& [name, digest] : pages)
        if (std::regex_match(name, std::regex("Report[0-9]+\\.html"))) {
            ++graphPages;
            EXPECT_TRUE(pages.count(name.substr(0, name.size() - 5) + ".xls")) << name;
        }
    EXPECT_TRUE(Says(report.out, "report rep/n.html (" + std::to_string(graphPages) + " graphs)")) << report.out;
    EXPECT_EQ(graphPages, 3);
}

}  // namespace
}  // namespace sba
