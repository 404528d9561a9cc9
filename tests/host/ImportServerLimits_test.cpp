// sba import and sba session against servers of the test's own: one frozen (every process stopped)
// ends the import by itself within the settings' limits; a session database is known by its
// identity; credentials reach the server byte for byte.
#include "ImportCommandFixture.h"
#include "PgThrowAwayServer.h"
#include "Scramble.h"

namespace sba {
namespace {

using LimitsClock = std::chrono::steady_clock;

// A connection to the throw-away server's database as the user sba.
std::unique_ptr<TAdoConnection> OwnServerConnection(const test::TPgThrowAwayServer& server, const std::string& database) {
    auto c = std::make_unique<TAdoConnection>();
    c->ConnectionTimeout = 5;
    c->SetConnectionString("Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=" +
                           database + ";Data Source=" + server.Source() + ";OLE DB Services = -2");
    c->Open();
    return c;
}

class ImportServerLimitsTest : public ImportCommandTest {
protected:
    test::ScopedEnv user{"PGUSER", std::string("sba")};
    test::ScopedEnv password{"PGPASSWORD", std::nullopt};
    // A data folder of the test's own whose general settings set the server limits (seconds).
    void UseServerLimits(int connectSec, int answerSec, const std::string& folder = "data") {
        const std::string data = dir.file(folder) + "/";
        test::CopyDataFolder(data);
        std::ofstream(data + "GeneralSettings.txt", std::ios::app)
            << "\n[DataBase]\nServerConnectTimeout=" << connectSec << "\nServerAnswerTimeout=" << answerSec << "\n";
        TRegistry reg(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(SbaRegKey, true));
        reg.WriteString("DataPath", data);
    }
    // Waits (bounded) for the run to end by itself; the seconds it took from Since.
    static double EndOf(TBackgroundRun& run, LimitsClock::time_point since) {
        while (run.Running() && LimitsClock::now() - since < std::chrono::seconds(90))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const double seconds = std::chrono::duration<double>(LimitsClock::now() - since).count();
        run.Kill();
        return seconds;
    }
};

#define SBA_REQUIRE_OWN_SERVER(server)                                                         \
    do {                                                                                       \
        if (!(server).Problem().empty()) GTEST_SKIP() << "No server of the test's own: " << (server).Problem(); \
    } while (0)

// Frozen from the start: the connection waits its limit, the import fails with exit 3 naming the
// server, and nothing of the new session stays (no database could be made, so no marker either).
TEST_F(ImportServerLimitsTest, AServerFrozenBeforeTheImportEndsItByItself) {
    test::TPgThrowAwayServer server;
    SBA_REQUIRE_OWN_SERVER(server);
    UseServerLimits(3, 3);
    ASSERT_EQ(Shell(Bin("gen_run") + " run seed=5 groups=1 vusers=4 hosts=1 duration=600", dir.str()).status, 0);
    std::filesystem::create_directories(dir.file("s"));
    server.Freeze();
    const LimitsClock::time_point start = LimitsClock::now();
    TBackgroundRun run({Bin("sba"), "import", "run", "--session", "s/run.sba", "--server", server.Source()}, dir.str(),
                       dir.file("run.out"));
    const double seconds = EndOf(run, start);
    const std::string out = run.Output();
    ASSERT_EQ(run.Wait(), 3) << out;
    // The connect limit, and a margin for a loaded machine.
    EXPECT_LT(seconds, 3 + 15.0) << out;
    EXPECT_NE(out.find("no database was made on the server " + server.Source()), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("s/run"))) << Entries(dir.file("s")) << out;
}

// Frozen while the import writes into the session's new database, the import ends with the
// database standing on the frozen server: the marker stays for it, and the next import, with the
// server back, removes it.
// - By itself: the statement that waits gets nothing back within the answer limit and is cancelled;
//   the cancel is not answered either, so the import ends with exit 3 naming the server.
// - By Ctrl-C: the import ends with exit 4 within a few seconds of the signal, as against a live
//   server; the clean-up does not wait for the server the import's connections gave up.
TEST_F(ImportServerLimitsTest, AServerFrozenDuringTheLoadEndsTheImport) {
    test::TPgThrowAwayServer server;
    SBA_REQUIRE_OWN_SERVER(server);
    ASSERT_EQ(Shell(Bin("gen_run") + " run seed=7 groups=4 vusers=40 hosts=2 duration=3600", dir.str()).status, 0);
    const struct {
        const char* name;
        const char* tag;  // of the case's data and session folders
        int connectSec, answerSec;  // the settings' limits
        bool interrupt;
        int exitCode;
        double bound;  // seconds from the freeze, or from the Ctrl-C
    } cases[] = {
        // The longest silence a statement may wait (the answer limit, or a statement's own time limit
        // where it is longer: the layer's default of 30 s), the cancel's grace (5 s), the clean-up's
        // connect limit and a margin.
        {"by itself", "itself", 4, 4, false, 3, 30 + 5 + 4 + 15.0},
        // The cancel's grace (5 s) and a margin for a loaded machine; both limits are far off, so a
        // clean-up that waits for the server again (its log-in, then its cancel) ends past the bound.
        {"by Ctrl-C", "ctrl-c", 30, 300, true, 4, 8.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseServerLimits(c.connectSec, c.answerSec, std::string("data-") + c.tag);
        const std::string folder = std::string("s-") + c.tag;
        std::filesystem::create_directories(dir.file(folder));
        TBackgroundRun run({Bin("sba"), "import", "run", "--session", folder + "/run.sba", "--server", server.Source()},
                           dir.str(), dir.file(folder + ".out"));
        std::string made;
        for (const LimitsClock::time_point start = LimitsClock::now();
             made.empty() && run.Running() && LimitsClock::now() - start < std::chrono::seconds(120);) {
            const std::string named =
                LowerCase(TMemIniFile(dir.file(folder + "/run/run.imp")).ReadString("Import", "DataBaseName", ""));
            if (!named.empty() &&
                !OwnServerConnection(server, "postgres")
                     ->ExecuteQuery("SELECT 1 FROM pg_database WHERE datname = '" + named + "'")
                     ->Eof())
                made = named;
            else std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_FALSE(made.empty()) << run.Output();
        server.Freeze();
        LimitsClock::time_point since = LimitsClock::now();
        if (c.interrupt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            ASSERT_TRUE(run.Running()) << run.Output();
            since = LimitsClock::now();
            run.Interrupt();
        }
        const double seconds = EndOf(run, since);
        const std::string out = run.Output();
        ASSERT_EQ(run.Wait(), c.exitCode) << out;
        EXPECT_LT(seconds, c.bound) << out;
        EXPECT_NE(out.find("the server " + server.Source()), std::string::npos) << out;
        if (c.interrupt) {
            EXPECT_NE(out.find("aborted by user"), std::string::npos) << out;
        }
        EXPECT_EQ(Entries(dir.file(folder + "/run")), "run.imp\n") << out;

        server.Thaw();
        const RunResult again =
            Shell(Bin("sba") + " import run --session " + folder + "/run.sba --server " + server.Source(), dir.str());
        ASSERT_EQ(again.status, 0) << again.out;
        EXPECT_NE(again.out.find("the leftovers of an interrupted first import"), std::string::npos) << again.out;
        EXPECT_TRUE(OwnServerConnection(server, "postgres")
                        ->ExecuteQuery("SELECT 1 FROM pg_database WHERE datname = '" + made + "'")
                        ->Eof());
    }
}

// The rows of every table of a database, as one text.
std::string RowsOfDatabase(TAdoConnection& c) {
    std::string rows;
    for (const std::string& table : c.GetTableNames())
        rows += table + "=" + c.ExecuteQuery("SELECT Count(*) FROM [" + table + "]")->Fields(0).AsString() + "\n";
    return rows;
}

// A session file edited to name another session's database on the same server: the import into it
// and its opening are refused, and the other database keeps every row. A session file from before
// identities (none in it nor in its database) still opens and imports, and its database is left
// without one.
TEST_F(ImportServerLimitsTest, ASessionOpensOnlyItsOwnDatabase) {
    test::TPgThrowAwayServer server;
    SBA_REQUIRE_OWN_SERVER(server);
    ASSERT_EQ(Shell(Bin("gen_run") + " run seed=5 groups=1 vusers=4 hosts=1 duration=600", dir.str()).status, 0);
    for (const char* name : {"a", "b"}) {
        const RunResult r = Shell(Bin("sba") + " import run --session " + name + " --server " + server.Source(), dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
    }
    const std::string aFile = dir.file("a/a.sba"), bFile = dir.file("b/b.sba");
    const std::string bDatabase = TMemIniFile(bFile).ReadString("Workspace", "DataBaseName", "");
    const std::string bId = TMemIniFile(bFile).ReadString("Workspace", "DataBaseId", "");
    ASSERT_FALSE(bId.empty());
    EXPECT_NE(TMemIniFile(aFile).ReadString("Workspace", "DataBaseId", ""), bId);
    const std::string bRows = RowsOfDatabase(*OwnServerConnection(server, bDatabase));
    {
        TMemIniFile a(aFile);
        a.WriteString("Workspace", "DataBaseName", bDatabase);
        a.UpdateFile();
    }
    const std::string edited = ReadFile(aFile);
    // A further run for the further imports (the sessions hold "run" already).
    ASSERT_EQ(Shell(Bin("gen_run") + " more seed=6 groups=1 vusers=2 hosts=1 duration=120", dir.str()).status, 0);
    const RunResult imported = Shell(Bin("sba") + " import more --session a", dir.str());
    EXPECT_EQ(imported.status, 3) << imported.out;
    EXPECT_NE(imported.out.find("belongs to another session"), std::string::npos) << imported.out;
    const RunResult opened = Shell(Bin("sba") + " session a", dir.str());
    EXPECT_EQ(opened.status, 3) << opened.out;
    EXPECT_NE(opened.out.find("belongs to another session"), std::string::npos) << opened.out;
    EXPECT_EQ(ReadFile(aFile), edited);
    EXPECT_EQ(RowsOfDatabase(*OwnServerConnection(server, bDatabase)), bRows);

    // B as a session made before identities: the import into it stands.
    OwnServerConnection(server, "postgres")->Execute("COMMENT ON DATABASE [" + bDatabase + "] IS NULL");
    OwnServerConnection(server, bDatabase)->Execute("DROP SCHEMA sba_session CASCADE");
    {
        TMemIniFile b(bFile);
        b.DeleteKey("Workspace", "DataBaseId");
        b.UpdateFile();
    }
    const RunResult legacy = Shell(Bin("sba") + " import more --session b", dir.str());
    ASSERT_EQ(legacy.status, 0) << legacy.out;
    const RunResult reopened = Shell(Bin("sba") + " session b", dir.str());
    EXPECT_EQ(reopened.status, 0) << reopened.out;
    EXPECT_FALSE(TMemIniFile(bFile).ValueExists("Workspace", "DataBaseId"));
    auto comment = OwnServerConnection(server, "postgres")
                       ->ExecuteQuery("SELECT shobj_description(oid, 'pg_database') FROM pg_database WHERE datname = '" +
                                      LowerCase(bDatabase) + "'");
    EXPECT_TRUE(comment->Fields(0).IsNull());
}

// A role the server lets hold one connection only: no further connection opens for the bulk
// loads, and they run on the import's own connection: the import stands whole, with the rows of an import without that limit.
TEST_F(ImportServerLimitsTest, BulkLoadsWithoutASecondConnectionRunOnTheImportsOwn) {
    test::TPgThrowAwayServer server;
    SBA_REQUIRE_OWN_SERVER(server);
    ASSERT_EQ(Shell(Bin("gen_run") + " run seed=5 groups=1 vusers=4 hosts=1 duration=600", dir.str()).status, 0);
    OwnServerConnection(server, "postgres")->Execute("CREATE ROLE lim LOGIN CREATEDB");
    const auto importAsLim = [&](const std::string& session) {
        const test::ScopedEnv limited{"PGUSER", std::string("lim")};
        return Shell(Bin("sba") + " import run --session " + session + " --server " + server.Source(), dir.str());
    };
    const RunResult free = importAsLim("free");
    ASSERT_EQ(free.status, 0) << free.out;
    OwnServerConnection(server, "postgres")->Execute("ALTER ROLE lim CONNECTION LIMIT 1");
    const RunResult r = importAsLim("lim");
    // Whole, or failed and taken back (a slot the server frees a moment late refuses the count of
    // the rows at the end): never a result without its measurements.
    EXPECT_EQ(r.out.find("incomplete"), std::string::npos) << r.out;
    if (r.status == 0) {
        EXPECT_EQ(RowsIn(r.out), RowsIn(free.out)) << r.out << "\n" << free.out;
        return;
    }
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("taken back"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("lim/lim.sba"))) << r.out;
    OwnServerConnection(server, "postgres")->Execute("ALTER ROLE lim CONNECTION LIMIT -1");
    const RunResult again = importAsLim("lim");
    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(RowsIn(again.out), RowsIn(free.out)) << again.out << "\n" << free.out;
}

// An older server session with the engine's own log-in (a user and a scrambled password), no
// password from libpq: its upgrade gives up the older database with the log-in it copied with.
TEST_F(ImportServerLimitsTest, AnUpgradeDropsTheOlderDatabaseWithItsOwnLogIn) {
    test::TPgThrowAwayServer server("scram-sha-256", "own-pw");
    SBA_REQUIRE_OWN_SERVER(server);
    const auto databases = [&] {
        const test::ScopedEnv given{"PGPASSWORD", std::string("own-pw")};
        std::string names;
        for (auto rows = OwnServerConnection(server, "postgres")->ExecuteQuery("SELECT datname FROM pg_database ORDER BY 1");
             !rows->Eof(); rows->Next())
            names += rows->Fields(0).AsString() + "\n";
        return names;
    };
    {
        const test::ScopedEnv given{"PGPASSWORD", std::string("own-pw")};
        const RunResult made = Shell(Bin("old_session") + " os version=6 kind=2 server=" + server.Source(), dir.str());
        ASSERT_EQ(made.status, 0) << made.out;
    }
    const std::string file = dir.file("os/os.sba");
    const std::string original = TMemIniFile(file).ReadString("Workspace", "DataBaseName", "");
    ASSERT_NE(databases().find(LowerCase(original) + "\n"), std::string::npos);
    {
        TMemIniFile ini(file);
        ini.WriteBool("Workspace", "WinIntSec", false);
        ini.WriteQuotedString("Workspace", "CurrUser", "sba");
        ini.WriteQuotedString("Workspace", "CurrPswd", ScrambleText("own-pw"));
        ini.UpdateFile();
    }
    const RunResult upgraded = Shell(Bin("sba") + " session os", dir.str());
    ASSERT_EQ(upgraded.status, 0) << upgraded.out;
    EXPECT_EQ(upgraded.out.find("was left"), std::string::npos) << upgraded.out;
    const std::string copy = TMemIniFile(file).ReadString("Workspace", "DataBaseName", "");
    EXPECT_NE(copy, original);
    const std::string after = databases();
    EXPECT_EQ(after.find(LowerCase(original) + "\n"), std::string::npos) << after;
    EXPECT_NE(after.find(LowerCase(copy) + "\n"), std::string::npos) << after;
}

// A password with blanks at both ends (and quotes, a backslash and a ";" inside) logs in, from
// libpq's environment as from an older session file's own credentials.
TEST_F(ImportServerLimitsTest, APasswordWithBlanksAtItsEndsLogsIn) {
    for (const std::string& secret : {std::string(" x y "), std::string(" a'b\\c;\"d ")}) {
        SCOPED_TRACE("[" + secret + "]");
        test::TPgThrowAwayServer server("scram-sha-256", secret);
        SBA_REQUIRE_OWN_SERVER(server);
        if (!std::filesystem::exists(dir.file("run"))) {
            ASSERT_EQ(Shell(Bin("gen_run") + " run seed=5 groups=1 vusers=4 hosts=1 duration=600", dir.str()).status, 0);
        }
        const std::string session = "p" + std::to_string(server.Port());
        {
            const test::ScopedEnv given{"PGPASSWORD", secret};
            const RunResult r =
                Shell(Bin("sba") + " import run --session " + session + " --server " + server.Source(), dir.str());
            ASSERT_EQ(r.status, 0) << r.out;
        }
        // The session's own login (an older session's scrambled password), libpq's means left empty.
        const std::string file = dir.file(session + "/" + session + ".sba");
        {
            TMemIniFile ini(file);
            ini.WriteBool("Workspace", "WinIntSec", false);
            ini.WriteQuotedString("Workspace", "CurrUser", "sba");
            ini.WriteQuotedString("Workspace", "CurrPswd", ScrambleText(secret));
            ini.UpdateFile();
        }
        const RunResult opened = Shell(Bin("sba") + " session " + session, dir.str());
        EXPECT_EQ(opened.status, 0) << opened.out;
        EXPECT_EQ(opened.out.find(secret), std::string::npos) << "the password is printed";
    }
}

}  // namespace
}  // namespace sba
