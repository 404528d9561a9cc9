// sba session opens a session through the automation server and lists what it holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "CommandRuns.h"
#include "ConnectionString.h"
#include "OutputCheck.h"
#include "PgTestServer.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {
namespace {

// Opens sessions with sba session, draws from them with sba graph, and checks the listing, the
// session file, the database and the image. Older sessions come from old_session, current ones
// from gen_run followed by import. The programs run with the temporary folder as current folder,
// so sessions are named relative to it, and the store and temporary files stay there too. Except
// where the missing server is the point, register comes first, because a session opens through the
// registered server. The member dir must stay first, as the variables after it take their paths
// from it.
class SessionCommandTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::ScopedEnv reg{"SBA_REGISTRY_FILE", dir.file("registry.ini")};
    test::ScopedEnv win{"SBA_WINDOWS_DIR", dir.file("windows")};
    test::ScopedEnv tmp{"TMPDIR", dir.str()};
    test::ScopedEnv home{"SBA_HOME", std::nullopt};
    std::string Sba(const std::string& args) const { return test::BinaryDir() + "/bin/sba " + args; }
    // "table.column" of every column of a file database, in lower case, without the graphs' result
    // tables ("T" + digits + "T") that opening the graphs makes.
    static std::set<std::string> Shape(const std::string& file) {
        TAdoConnection c;
        // The path is quoted because a semicolon in it would otherwise end the Data Source value.
        c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + QuoteConnectionValue(file));
        c.Open();
        // A set leaves the order of tables and columns out of the comparison: an upgraded database
        // may have gained its columns in another order than the template.
        std::set<std::string> shape;
        for (const std::string& t : c.GetTableNames()) {
            // In "T12T" the first character after the T that is no digit is at 3, the last
            // position, so the table is skipped; in "TestT" it is at 1, so the table is kept. The
            // size test keeps a table named "TT", which has no digits but would otherwise match.
            if (t.size() > 2 && t.front() == 'T' && t.back() == 'T' && t.find_first_not_of("0123456789", 1) == t.size() - 1)
                continue;
            for (auto rows = c.ExecuteQuery("SELECT name FROM pragma_table_info('" + t + "')"); !rows->Eof(); rows->Next())
                shape.insert(LowerCase(t + "." + rows->Fields(0).AsString()));
        }
        return shape;
    }
};

TEST_F(SessionCommandTest, ItNeedsTheRegisteredServer) {
    // The folder exists, so the failure comes from the missing registration and not from a missing
    // folder.
    std::filesystem::create_directories(dir.file("s"));
    const RunResult r = Shell(Sba("session s"), dir.str());
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.out.find("0x80040154"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("sba register"), std::string::npos) << r.out;
}

// Sessions written by older versions are converted on opening and list their graphs with data.
TEST_F(SessionCommandTest, OlderSessionsAreConvertedAndOpened) {
    ASSERT_EQ(Shell(Sba("register"), dir.str()).status, 0);
    for (int version : {0, 4})
        for (int kind : {0, 1}) {
            // Version 4 with kind 1 gives "old41", which names the folder and the files in it:
            // old41/old41.sba and old41/old41.mdb.
            const std::string name = "old" + std::to_string(version) + std::to_string(kind);
            SCOPED_TRACE(name);
            ASSERT_EQ(Shell(test::BinaryDir() + "/bin/old_session " + name + " version=" + std::to_string(version) +
                                " kind=" + std::to_string(kind),
                            dir.str())
                          .status,
                      0);
            const RunResult r = Shell(Sba("session " + name), dir.str());
            EXPECT_EQ(r.status, 0) << r.out;
            // The version told is the one found on opening; by the time the command ends, the
            // session file already says VerNo=7.
            EXPECT_NE(r.out.find("version: older\n"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("result 0: "), std::string::npos) << r.out;
            // The ": " before and the " (" after tie the match to a whole title, so a longer title
            // that contains this one does not count.
            for (const char* title : {"Average Transaction Response Time", "Transaction Summary", "Hits per Second",
                                      "Transaction Response Time (Percentile)"})
                EXPECT_NE(r.out.find(std::string(": ") + title + " ("), std::string::npos) << title << "\n" << r.out;
            // The parenthesis belongs to the search: without it, "10 measurements" would match as
            // well.
            EXPECT_EQ(r.out.find(" (0 measurements)"), std::string::npos) << r.out;
            EXPECT_NE(test::ReadWholeFile(dir.file(name + "/" + name + ".sba")).find("VerNo=7"), std::string::npos);
            // The tables and columns of a fresh template database.
            EXPECT_EQ(Shape(dir.file(name + "/" + name + ".mdb")), Shape(test::BinaryDir() + "/data/loader.mdb"));
            // A new graph of the upgraded session has data and draws.
            const RunResult g = Shell(Sba("graph " + name + " ResponseTime --png " + name + ".png --size 400x300"), dir.str());
            EXPECT_EQ(g.status, 0) << g.out;
            EXPECT_NE(g.out.find(": Average Transaction Response Time ("), std::string::npos) << g.out;
            EXPECT_EQ(g.out.find(" (0 measurements)"), std::string::npos) << g.out;
            int width = 0, height = 0;
            EXPECT_TRUE(DecodePngFile(dir.file(name + ".png"), width, height));
            // The size asked for differs from the default chart width of 780, so a match shows
            // that --size was obeyed.
            EXPECT_EQ(width, 400);
            EXPECT_EQ(height, 300);
        }
}

// Server sessions from version 1 (step 0 to 1 has no server dialect) and from version 4.
TEST_F(SessionCommandTest, OlderServerSessionsAreConvertedAndOpened) {
    SBA_REQUIRE_PG_SERVER();
    ASSERT_EQ(Shell(Sba("register"), dir.str()).status, 0);
    for (int version : {1, 4}) {
        const std::string name = "server" + std::to_string(version);
        SCOPED_TRACE(name);
        ASSERT_EQ(Shell(test::BinaryDir() + "/bin/old_session " + name + " version=" + std::to_string(version) +
                            " kind=2 server=" + test::PgServerSource(),
                        dir.str())
                      .status,
                  0);
        const RunResult r = Shell(Sba("session " + name), dir.str());
        // The graph has to run before the database is dropped below, since it reads its data from
        // there.
        const RunResult g = Shell(Sba("graph " + name + " ResponseTime --png " + name + ".png --size 400x300"), dir.str());
        const std::string session = test::ReadWholeFile(dir.file(name + "/" + name + ".sba"));
        const size_t at = session.find("DataBaseName=");
        ASSERT_NE(at, std::string::npos) << session;
        // 13 is the length of "DataBaseName=". With the key at 100 and the line's end at 120, the
        // name starts at 113 and has 120 - 100 - 13 = 7 characters.
        const std::string database = session.substr(at + 13, session.find('\n', at) - at - 13);
        {
            TAdoConnection server;
            // The connection goes to the default database because PostgreSQL does not drop the
            // database a connection is using.
            server.SetConnectionString(test::PgConnectionString(test::PgDefaultDatabase()));
            server.Open();
            // The drop comes before the results of both commands are checked, and IF EXISTS lets
            // it pass when the database was never made.
            server.Execute("DROP DATABASE IF EXISTS [" + database + "]");
        }
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("version: older\n"), std::string::npos) << r.out;
        for (const char* title : {"Average Transaction Response Time", "Transaction Summary", "Hits per Second",
                                  "Transaction Response Time (Percentile)"})
            EXPECT_NE(r.out.find(std::string(": ") + title + " ("), std::string::npos) << title << "\n" << r.out;
        EXPECT_EQ(r.out.find(" (0 measurements)"), std::string::npos) << r.out;
        EXPECT_NE(session.find("VerNo=7"), std::string::npos);
        EXPECT_EQ(g.status, 0) << g.out;
        EXPECT_EQ(g.out.find(" (0 measurements)"), std::string::npos) << g.out;
        int width = 0, height = 0;
        EXPECT_TRUE(DecodePngFile(dir.file(name + ".png"), width, height));
    }
}

TEST_F(SessionCommandTest, ItListsTheResultsAndTellsTheVersion) {
    ASSERT_EQ(Shell(Sba("register"), dir.str()).status, 0);
    ASSERT_EQ(Shell(test::BinaryDir() + "/bin/gen_run run seed=7 groups=1 vusers=2 hosts=1 duration=120", dir.str()).status,
              0);
    std::filesystem::create_directories(dir.file("s"));
    ASSERT_EQ(Shell(Sba("import run --session s/s.sba"), dir.str()).status, 0);

    // import was given the session's file, while this command takes its folder; the trailing slash
    // must not keep it from finding s/s.sba.
    const RunResult r = Shell(Sba("session s/"), dir.str());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("version: current\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("result 0: " + dir.file("run/run.sbr") + "\n"), std::string::npos) << r.out;
    // One import makes one result, so the numbering must stop at 0.
    EXPECT_EQ(r.out.find("result 1:"), std::string::npos) << r.out;

    struct Case {
        const char* folder;
        const char* sessionFile;  // written into the folder; nullptr: none
        int status;
        const char* text;
    };
    // A folder without a session file ends with 2. "old" claims version 0 but has no database to
    // convert, so opening fails with 3. "empty" is current and holds no results, which is still a
    // session that opens.
    const Case cases[] = {{"none", nullptr, 2, "version: none"},
                          {"old", "[Workspace]\nVerNo=0\n", 3, "Failed to convert session"},
                          {"empty", "[Workspace]\nVerNo=7\nNumResults=0\n", 0, "version: current"}};
    for (const Case& c : cases) {
        std::filesystem::create_directories(dir.file(c.folder));
        // The session file bears its folder's name, as in old/old.sba.
        if (c.sessionFile) dir.write(std::string(c.folder) + "/" + c.folder + ".sba", c.sessionFile);
        const RunResult other = Shell(Sba(std::string("session ") + c.folder), dir.str());
        EXPECT_EQ(other.status, c.status) << c.folder << "\n" << other.out;
        EXPECT_NE(other.out.find(c.text), std::string::npos) << c.folder << "\n" << other.out;
    }
    // Leaving out the folder gives 2, the same status as a folder without a session, so the status
    // alone does not tell them apart.
    EXPECT_EQ(Shell(Sba("session"), dir.str()).status, 2);
}

}  // namespace
}  // namespace sba
