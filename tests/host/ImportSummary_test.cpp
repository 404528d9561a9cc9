// The summary that sba import ends with: "FD.asc" beside the session from the shipped definition or
// from the session folder's own "FD1.asc", and an "FD1.asc" that cannot be evaluated, which leaves
// the import standing with a line in the settings log.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "CommandRuns.h"
#include "IniFiles.h"
#include "OutputCheck.h"
#include "PgTestServer.h"
#include "TestSupport.h"

namespace sba {
namespace {

// Drives the sba command as a child process and judges it by what it leaves on disk. For each test
// the fixture makes fresh temporary folders, registers the automation server and generates a run;
// the test then imports that run and reads the resulting FD.asc, its HTML page, the settings log
// and the session database. Figures are checked against a second source, such as a query on the
// table the summary names. The knobs below are appended directly to a run's name, hence their
// leading space.
constexpr const char* kRunKnobs = " seed=5 groups=1 vusers=3 hosts=1 duration=300";

// Each test gets its own fixture object, so folders, log and registry file are never shared
// between tests. Fields are initialised in the order they are declared: the two folders must stay
// first, because the log path and the environment values are built from them. Destruction goes the
// other way round, so the environment objects go before the folders they point into.
class ImportSummaryTest : public ::testing::Test {
protected:
    // The ini file comes first because the commands after it run with SBA_WINDOWS_DIR set to that
    // folder, and the log it names is what the tests search for messages. A failed assertion here
    // is fatal, so the test body does not run without a registered server or a generated run.
    void SetUp() override {
        windows.write("RORudozaro80.ini", "[Log]\nEnabled=1\nFileName=" + log + "\n");
        // The command is a client of the automation server.
        ASSERT_EQ(Shell(Bin("sba") + " register", dir.str()).status, 0);
        ASSERT_EQ(Shell(Bin("gen_run") + " run" + kRunKnobs, dir.str()).status, 0);
    }
    std::string Bin(const std::string& name) const { return test::BinaryDir() + "/bin/" + name; }
    // The caption fields of the summary's lines, in order, joined by "|".
    static std::string Captions(const TMemIniFile& fd) {
        std::string text;
        // A definition without the count reads as 0 lines and gives an empty text. A line without
        // a FieldCount adds nothing in the same way.
        const int lines = fd.ReadInteger("SummaryData", "NumberOfLine", 0);
        for (int i = 0; i < lines; ++i) {
            const std::string line = "Line" + std::to_string(i);
            for (int j = 0; j < fd.ReadInteger(line, "FieldCount", 0); ++j) {
                const std::string name = fd.ReadString(line + "_Field" + std::to_string(j), "FieldName", "");
                // Fields without a name are left out, so positions in the result are not field
                // indexes. The bar follows every name, the last one too: a single field gives "Our
                // own line|".
                if (!name.empty()) text += name + "|";
            }
        }
        return text;
    }

    test::TempDir dir;
    test::TempDir windows;
    std::string log = dir.file("settings.log");
    test::ScopedEnv reg{"SBA_REGISTRY_FILE", dir.file("registry.ini")};
    test::ScopedEnv win{"SBA_WINDOWS_DIR", windows.str()};
    test::ScopedEnv tmp{"TMPDIR", dir.str()};
    test::ScopedEnv home{"SBA_HOME", std::nullopt};
};

TEST_F(ImportSummaryTest, AnImportWritesTheShippedSummaryBesideTheSession) {
    // Without --session the session folder takes the run's name with "_session" appended, here
    // run_session.
    const RunResult r = Shell(Bin("sba") + " import run", dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_TRUE(std::filesystem::exists(dir.file("run_session/FD.asc"))) << ReadFile(log);
    TMemIniFile fd(dir.file("run_session/FD.asc"));
    const std::string captions = Captions(fd);
    // Comparing the position with 0 demands that the captions start with this sequence; a match
    // further on fails as well.
    EXPECT_EQ(captions.find("Analysis Summary|Period|Scenario Name:|Scenario Name|Result files:|Result files|Duration:|"
                            "Duration|Statistics Summary|"),
              0u)
        << captions;
    EXPECT_NE(captions.find("Back to top|"), std::string::npos) << captions;
    EXPECT_EQ(fd.ReadInteger("SummaryData", "VerNo", 0), 7);
    // The page beside it reads as a browser reads it: the import copies its support files beside it.
    const TOutputCheck page = CheckOutputs(dir.file("run_session/FD.html"));
    for (const std::string& e : page.Errors) ADD_FAILURE() << e;
    EXPECT_EQ(page.Checked.size(), 3u);
    const std::string text = PageText(dir.file("run_session/FD.html"));
    EXPECT_EQ(text.find("Analysis Summary Report Analysis Summary Period: "), 0u) << text;
    // Both figures follow from the knobs of the run: duration=300 is shown as 5 minutes, and
    // vusers=3 is the most that can run at once.
    EXPECT_NE(text.find("Result files: " + dir.file("run/run.sbr") + " Duration: 5 minutes. Statistics Summary "
                        "Maximum Running Vusers: 3"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Transaction Name Minimum Average Maximum Passed trans_1 "), std::string::npos) << text;
    EXPECT_NE(text.find("Transaction Name End Status Transactions trans_1 "), std::string::npos) << text;
    // The maximum of running vusers is a plain maximum over the first column of the table it keeps.
    std::string table;
    // Starts below zero and is read with the same default, so a missing field or a missing FValue
    // fails the check for a positive value further down.
    double value = -1;
    for (int i = 0; i < fd.ReadInteger("SummaryData", "NumberOfLine", 0); ++i)
        for (int j = 0; j < 2; ++j) {
            const std::string s = "Line" + std::to_string(i) + "_Field" + std::to_string(j);
            if (fd.ReadString(s, "TemplateName", "") != "VuserStateGraph") continue;
            EXPECT_EQ(fd.ReadString(s, "AggFunc", ""), "Max");
            table = fd.ReadString(s, "TableNum", "");
            value = fd.ReadFloat(s, "FValue", -1);
        }
    // Fatal, because the name goes into the SQL below and an empty one would only give a confusing
    // query error.
    ASSERT_FALSE(table.empty()) << ReadFile(dir.file("run_session/FD.asc"));
    TAdoConnection db;
    db.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.file("run_session/run_session.mdb"));
    db.Open();
    // The condition is never true, so the query returns no rows but still describes its columns.
    // That yields the first column's name without fixing it in the test.
    const std::string column = db.ExecuteQuery("SELECT * FROM [" + table + "] WHERE 1 = 0")->Fields(0).FieldName();
    EXPECT_GT(value, 0);
    EXPECT_DOUBLE_EQ(value, db.ExecuteQuery("SELECT Max([" + column + "]) FROM [" + table + "]")->Fields(0).AsFloat());
    db.Close();
    // The table the statistics open is closed by the last line.
    const std::string last = "Line" + std::to_string(fd.ReadInteger("SummaryData", "NumberOfLine", 0) - 1);
    EXPECT_TRUE(fd.ReadBool(last, "CloseHTMLTable", false)) << ReadFile(dir.file("run_session/FD.asc"));
}

TEST_F(ImportSummaryTest, TheSessionFoldersOwnDefinitionReplacesTheShippedOne) {
    // The definition has to be in the session folder before the import starts. Its caption and its
    // TableLeft of 3 are the marks by which the written FD.asc is recognised as coming from it.
    dir.write("run_session/FD1.asc", "[SummaryData]\nNumberOfLine=1\nTableLeft=3\n[Line0]\nFieldCount=1\n"
                         "[Line0_Field0]\nFieldType=3\nFieldName=Our own line\n");
    const RunResult r = Shell(Bin("sba") + " import run", dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    TMemIniFile fd(dir.file("run_session/FD.asc"));
    EXPECT_EQ(Captions(fd), "Our own line|");
    EXPECT_EQ(fd.ReadString("SummaryData", "TableLeft", ""), "3");
    EXPECT_EQ(ReadFile(dir.file("run_session/FD1.asc")).find("TableNum"), std::string::npos);  // read, never written
}

TEST_F(ImportSummaryTest, ADefinitionThatCannotBeEvaluatedLeavesTheImportStanding) {
    // One faulty FD1.asc with the text the log must contain. The import is expected to exit with 0
    // and to record its result in every case; only the log line and the presence of FD.asc differ.
    struct Case {
        const char* name;
        const char* definition;
        const char* logged;
        bool written;  // FD.asc with the lines before the bad one
    };
    // In the first case the fault sits in Line1, after a good Line0, so FD.asc exists with that
    // one line; the others expect no FD.asc. The count of 2 in the fourth message is the number of
    // text lines in that definition: the section header and the NumberOfLine entry. The grid case
    // has both dimensions too large, and the message names RowCount.
    const Case cases[] = {
        {"a field of no kind",
         "[SummaryData]\nNumberOfLine=2\n[Line0]\nFieldCount=1\n[Line0_Field0]\nFieldType=3\nFieldName=Before\n"
         "[Line1]\nFieldCount=1\n[Line1_Field0]\nFieldType=8\n",
         "Error reading the Summary Report file ", true},
        {"a filter of no kind", "[SummaryData]\nNumFilters=1\n[SDFilter0]\nDimensionType=Nonsense\nDimension=X\n",
         "The session summary was not written: ", false},
        {"a missing graph template",
         "[SummaryData]\nNumberOfLine=1\n[Line0]\nFieldCount=1\n[Line0_Field0]\nFieldType=0\nTemplateName=NoSuchGraph\n",
         "The session summary was not written: Missing graph definition file ", false},
        {"more lines than the file holds", "[SummaryData]\nNumberOfLine=2000000000\n",
         "NumberOfLine=2000000000 is more than the 2 lines the file holds", false},
        {"a grid larger than a page",
         "[SummaryData]\nNumberOfLine=1\n[Line0]\nFieldCount=1\n[Line0_Field0]\nFieldType=6\nRowCount=100000\n"
         "ColCount=100000\n",
         "is refused: [Line0_Field0] RowCount=100000 is more than the ", false},
    };
    for (const Case& c : cases) {
        // Each case needs a new session: results of an earlier import would disturb the check for
        // NumResults=1. On the first pass the folder does not exist yet, which remove_all accepts
        // without an error.
        std::filesystem::remove_all(dir.file("run_session"));
        std::filesystem::remove_all(dir.file("run_session/FD.asc"));
        // Without this a message logged by an earlier case could satisfy the search of a later
        // one.
        std::filesystem::remove_all(log);
        dir.write("run_session/FD1.asc", c.definition);
        const RunResult r = Shell(Bin("sba") + " import run", dir.str());
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out;
        EXPECT_NE(ReadFile(dir.file("run_session/run_session.sba")).find("NumResults=1"), std::string::npos) << c.name;
        EXPECT_NE(ReadFile(log).find(c.logged), std::string::npos) << c.name << "\n" << ReadFile(log);
        EXPECT_EQ(std::filesystem::exists(dir.file("run_session/FD.asc")), c.written) << c.name;
        if (c.written) {
            EXPECT_EQ(Captions(TMemIniFile(dir.file("run_session/FD.asc"))), "Before|") << c.name;
        }
    }
}

TEST_F(ImportSummaryTest, AnImportIntoAServerDatabaseWritesTheSummaryToo) {
    SBA_REQUIRE_PG_SERVER();
    // The quotes keep the server source one argument when the shell splits the command line.
    const RunResult r = Shell(Bin("sba") + " import run --session pg.sba --server '" + test::PgServerSource() + "'", dir.str());
    // Drops the database when the test ends, by whichever way it leaves. It is created before the
    // import's status is asserted, so a failed import that already recorded a database name is
    // cleaned up too. An empty name means there is nothing to drop.
    struct TDropDatabase {
        std::string name;
        ~TDropDatabase() {
            if (name.empty()) return;
            // Destructors are noexcept by default, so an exception escaping from here would end
            // the whole test program. It is reported as a test failure instead.
            try {
                TAdoConnection server;
                // PostgreSQL does not drop the database a connection is using, so the statement is
                // sent through the default one.
                server.SetConnectionString(test::PgConnectionString(test::PgDefaultDatabase()));
                server.Open();
                server.Execute("DROP DATABASE IF EXISTS [" + name + "]");
            } catch (const std::exception& e) {
                ADD_FAILURE() << "cannot drop " << name << ": " << e.what();
            }
        }
    } drop{TMemIniFile(dir.file("pg/pg.sba")).ReadString("Workspace", "DataBaseName", "")};
    ASSERT_EQ(r.status, 0) << r.out;
    TMemIniFile fd(dir.file("pg/FD.asc"));
    EXPECT_EQ(Captions(fd).find("Analysis Summary|"), 0u) << ReadFile(dir.file("pg/FD.asc")) << ReadFile(log);
}

TEST_F(ImportSummaryTest, ThreeImportsIntoOneSessionKeepOnlyTheTablesTheLastSummaryNames) {
    // The fixture has already generated "run"; two more runs with the same knobs make three
    // imports into one session.
    for (const char* run : {"run2", "run3"})
        ASSERT_EQ(Shell(Bin("gen_run") + " " + run + kRunKnobs, dir.str()).status, 0) << run;
    for (const char* run : {"run", "run2", "run3"}) {
        const RunResult r = Shell(Bin("sba") + " import " + run + " --session s", dir.str());
        ASSERT_EQ(r.status, 0) << run << "\n" << r.out << ReadFile(log);
    }
    // The import's summary and the session's own, which the session object took over from it.
    std::set<std::string> named;
    // Gathers table names from both files into one set, so a table named in both counts once. A
    // section can name a single table in TableNum, or several in TableNum0, TableNum1 and so on,
    // as many as NumOfGraphs says.
    for (const char* file : {"s/FD.asc", "s/s.asc"}) {
        TMemIniFile summary(dir.file(file));
        TStringList sections;
        summary.ReadSections(sections);
        for (const std::string& section : sections) {
            if (const std::string t = summary.ReadString(section, "TableNum", ""); !t.empty()) named.insert(t);
            for (int i = 0; i < summary.ReadInteger(section, "NumOfGraphs", 0); ++i)
                if (const std::string t = summary.ReadString(section, "TableNum" + std::to_string(i), ""); !t.empty())
                    named.insert(t);
        }
    }
    // Keeps the comparison of the two sets below from passing on empty or nearly empty ones.
    EXPECT_GE(named.size(), 5u) << ReadFile(dir.file("s/FD.asc"));
    TAdoConnection db;
    db.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.file("s/s.mdb"));
    db.Open();
    std::set<std::string> graphTables;
    // Accepts a T, one or more digits and a closing T. In "T12T" the first non-digit after the
    // start is at 3, the last position, so it matches; in "T1xT" it is at 2, so it does not. The
    // size check excludes "TT".
    for (const std::string& t : db.GetTableNames())
        if (t.size() > 2 && t.front() == 'T' && t.back() == 'T' && t.find_first_not_of("0123456789", 1) == t.size() - 1)
            graphTables.insert(t);
    db.Close();
    // Equality works both ways: a table left over from an earlier import fails, and so does a
    // named table that is not in the database.
    EXPECT_EQ(graphTables, named);
    EXPECT_EQ(ReadFile(log).find("was not dropped"), std::string::npos) << ReadFile(log);
}

// The number the page shows after Caption (thousands separators dropped); NaN without it.
double PageNumber(const std::string& text, const std::string& caption) {
    const size_t at = text.find(caption);
    // NaN fails every comparison, so a caption missing from the page fails the caller's check
    // rather than passing as a zero.
    if (at == std::string::npos) return std::nan("");
    std::string number;
    // Reads up to the next space, so the caption passed in must include its own trailing space.
    // "1,234.5 " is collected as 1234.5.
    for (size_t i = at + caption.size(); i < text.size() && text[i] != ' '; ++i)
        if (text[i] != ',') number += text[i];
    return std::strtod(number.c_str(), nullptr);
}

TEST_F(ImportSummaryTest, TheAverageHitsPerSecondAreTheHitsOverTheDurationThePageShows) {
    struct Case {
        const char* name;
        const char* knobs;
    };
    const Case cases[] = {
        {"the README's demo run", "seed=7 groups=2 vusers=5 hosts=2 rendezvous=3 pauses=0 duration=600"},
        {"a run of the generator's defaults", "seed=3"},
    };
    // An empty text means a server answers. Otherwise the test goes on with the file database
    // alone instead of being skipped as a whole.
    const std::string problem = test::PgServerProblem();
    const bool server = problem.empty();
    if (!server) std::cout << "The server kind is left out: no PostgreSQL server answers: " << problem << "\n";
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        // The index keeps runs and sessions of the cases apart in the one folder: avg0, f0 and p0,
        // then avg1, f1 and p1.
        const std::string run = "avg" + std::to_string(i), file = "f" + std::to_string(i), pg = "p" + std::to_string(i);
        ASSERT_EQ(Shell(Bin("gen_run") + " " + run + " " + cases[i].knobs, dir.str()).status, 0);
        RunResult r = Shell(Bin("sba") + " import " + run + " --session " + file, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        // The result's stop less its start: the duration the page shows.
        TAdoConnection db;
        db.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.file(file + "/" + file + ".mdb"));
        db.Open();
        // Taken from the database rather than from the page, so the expected average does not rest
        // on the page's own text. The same duration serves for the server session, which imports
        // the same run.
        const double duration = db.ExecuteQuery("SELECT [Stop Time] - [Start Time] FROM [Result]")->Fields(0).AsFloat();
        db.Close();
        ASSERT_GT(duration, 0);
        std::vector<std::string> pages = {dir.file(file + "/FD.html")};
        if (server) {
            r = Shell(Bin("sba") + " import " + run + " --session " + pg + " --server '" + test::PgServerSource() + "'",
                      dir.str());
            // The database is dropped before the import's status is asserted, so a failure does
            // not leave it on the server. The page can still be read afterwards because it is a
            // file in the session folder.
            const std::string name = TMemIniFile(dir.file(pg + "/" + pg + ".sba")).ReadString("Workspace", "DataBaseName", "");
            if (!name.empty()) {
                TAdoConnection admin;
                admin.SetConnectionString(test::PgConnectionString(test::PgDefaultDatabase()));
                admin.Open();
                admin.Execute("DROP DATABASE IF EXISTS [" + name + "]");
            }
            ASSERT_EQ(r.status, 0) << r.out;
            pages.push_back(dir.file(pg + "/FD.html"));
        }
        for (const std::string& page : pages) {
            const std::string text = PageText(page);
            const double hits = PageNumber(text, "Total Hits: ");
            ASSERT_GT(hits, 0) << text;
            // Shown with three decimals.
            EXPECT_NEAR(PageNumber(text, "Average Hits per Second: "), hits / duration, 0.0005) << page << ": " << text;
        }
    }
}

}  // namespace
}  // namespace sba
