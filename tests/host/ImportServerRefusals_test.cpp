// Every refusal of the server kind says why: a log-in the server refuses, a session whose database is
// gone, a server name holding a line end; and each import names the error log of its own import.
#include "ImportCommandFixture.h"
#include "PgThrowAwayServer.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

class ImportServerRefusalsTest : public ImportCommandTest {
protected:
    test::ScopedEnv user{"PGUSER", std::string("sba")};
    test::ScopedEnv password{"PGPASSWORD", std::nullopt};
    // No password file of the machine's user answers for the test's servers.
    test::ScopedEnv passFile{"PGPASSFILE", dir.file("no-pgpass")};
};

// A server that asks for a password: the import's stderr line holds the server's reason, the
// password never; a session made with the right one and opened with a wrong one says why too.
TEST_F(ImportServerRefusalsTest, ARefusedLogInSaysTheServersReason) {
    test::TPgThrowAwayServer server("scram-sha-256", "right-pw");
    if (!server.Problem().empty()) GTEST_SKIP() << "No server of the test's own: " << server.Problem();
    ASSERT_EQ(Shell(Bin("gen_run") + " run seed=5 groups=1 vusers=4 hosts=1 duration=600", dir.str()).status, 0);
    struct TCase {
        const char* name;
        std::optional<std::string> user, password;
        const char* reason;
    } const cases[] = {{"wrong password", "sba", "wrong-pw", "password authentication failed for user \"sba\""},
                       {"no password", "sba", std::nullopt, "no password supplied"},
                       {"no such role", "nobody_here", "wrong-pw", "password authentication failed for user \"nobody_here\""}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const test::ScopedEnv u{"PGUSER", c.user}, p{"PGPASSWORD", c.password};
        const std::string session = std::string("s-") + c.name[0] + c.name[3];
        const RunResult r =
            Shell(Bin("sba") + " import run --session " + session + " --server " + server.Source(), dir.str());
        EXPECT_EQ(r.status, 3) << r.out;
        EXPECT_NE(r.out.find("no database was made on the server " + server.Source()), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.reason), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("wrong-pw"), std::string::npos) << "the password is printed";
        EXPECT_FALSE(fs::exists(dir.file(session)));
    }

    {
        const test::ScopedEnv p{"PGPASSWORD", std::string("right-pw")};
        const RunResult made = Shell(Bin("sba") + " import run --session ok --server " + server.Source(), dir.str());
        ASSERT_EQ(made.status, 0) << made.out;
    }
    const test::ScopedEnv p{"PGPASSWORD", std::string("wrong-pw")};
    const RunResult opened = Shell(Bin("sba") + " session ok", dir.str());
    EXPECT_EQ(opened.status, 3) << opened.out;
    EXPECT_NE(opened.out.find("password authentication failed"), std::string::npos) << opened.out;
    const std::string database = TMemIniFile(dir.file("ok/ok.sba")).ReadString("Workspace", "DataBaseName", "");
    EXPECT_NE(opened.out.find(database), std::string::npos) << opened.out;
}

// A server shut down during a first import, at several moments after the session's database was
// made: the import fails, and of the session at most the import marker stays, never a session file
// that lists the result.
TEST_F(ImportServerRefusalsTest, AServerStoppedDuringAFirstImportLeavesNoListedSession) {
    using Clock = std::chrono::steady_clock;
    ASSERT_EQ(Shell(Bin("gen_run") + " run seed=7 groups=4 vusers=40 hosts=2 duration=3600", dir.str()).status, 0);
    for (const int afterMs : {0, 600, 1200}) {
        SCOPED_TRACE(afterMs);
        test::TPgThrowAwayServer server;
        if (!server.Problem().empty()) GTEST_SKIP() << "No server of the test's own: " << server.Problem();
        const std::string folder = "s" + std::to_string(afterMs);
        fs::create_directories(dir.file(folder));
        TBackgroundRun run({Bin("sba"), "import", "run", "--session", folder + "/run.sba", "--server", server.Source()},
                           dir.str(), dir.file(folder + ".out"));
        bool made = false;
        for (const Clock::time_point start = Clock::now();
             !made && run.Running() && Clock::now() - start < std::chrono::seconds(120);) {
            const std::string named =
                LowerCase(TMemIniFile(dir.file(folder + "/run/run.imp")).ReadString("Import", "DataBaseName", ""));
            TAdoConnection c;
            c.ConnectionTimeout = 5;
            c.SetConnectionString("Provider=SQLOLEDB.1;Integrated Security=SSPI;Initial Catalog=postgres;Data Source=" +
                                  server.Source());
            c.Open();
            made = !named.empty() && !c.ExecuteQuery("SELECT 1 FROM pg_database WHERE datname = '" + named + "'")->Eof();
            if (!made) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(made) << run.Output();
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        server.StopFast();
        const int status = run.Wait();
        const std::string out = run.Output();
        if (status == 0) continue;  // the import ended before the server went
        EXPECT_EQ(status, 3) << out;
        const std::string left = fs::exists(dir.file(folder + "/run")) ? Entries(dir.file(folder + "/run")) : "";
        EXPECT_TRUE(left.empty() || left == "run.imp\n") << left << out;
    }
}

// A session whose database was dropped on the server: its opening names the database and the
// server, and makes no database of that name.
TEST_F(ImportCommandTest, ASessionWhoseDatabaseIsGoneSaysSo) {
    SBA_REQUIRE_PG_SERVER();
    ASSERT_EQ(Shell(Bin("gen_run") + " run seed=5 groups=1 vusers=4 hosts=1 duration=600", dir.str()).status, 0);
    const RunResult made = Shell(Bin("sba") + " import run --session gone --server " + test::PgServerSource(), dir.str());
    ASSERT_EQ(made.status, 0) << made.out;
    const std::string database = TMemIniFile(dir.file("gone/gone.sba")).ReadString("Workspace", "DataBaseName", "");
    DropServerDatabase(database);
    const RunResult opened = Shell(Bin("sba") + " session gone", dir.str());
    EXPECT_EQ(opened.status, 3) << opened.out;
    EXPECT_NE(opened.out.find(database), std::string::npos) << opened.out;
    EXPECT_NE(opened.out.find(test::PgServerSource()), std::string::npos) << opened.out;
    EXPECT_EQ(ServerDatabases().count(LowerCase(database)), 0u);
}

// A server name with a line end or another control character is bad usage before anything is made.
TEST_F(ImportCommandTest, AServerNameWithAControlCharacterIsRefusedBeforeAnythingIsMade) {
    ASSERT_EQ(Shell(Bin("gen_run") + " run seed=5 groups=1 vusers=4 hosts=1 duration=600", dir.str()).status, 0);
    for (const std::string& name : {std::string("127.0.0.1:5432\nUser ID=x"), std::string("127.0.0.1\r"),
                                    std::string("host\tname")}) {
        SCOPED_TRACE(name);
        TBackgroundRun run({Bin("sba"), "import", "run", "--session", "s", "--server", name}, dir.str(), dir.file("run.out"));
        EXPECT_EQ(run.Wait(), 2) << run.Output();
        EXPECT_NE(run.Output().find("holds a control character"), std::string::npos) << run.Output();
        EXPECT_FALSE(fs::exists(dir.file("s")));
    }
}

// Four imports at once of a run with a damaged raw file: each names the error log of its own import.
TEST_F(ImportCommandTest, ImportsAtOnceNameTheirOwnErrorLogs) {
    ASSERT_EQ(Shell(Bin("gen_run") + " run seed=7 groups=2 vusers=3 hosts=2 duration=600", dir.str()).status, 0);
    const std::string eventFile = dir.file("run/group_1/1/_t_rep.eve");
    ASSERT_TRUE(fs::exists(eventFile));
    fs::resize_file(eventFile, fs::file_size(eventFile) / 2);
    std::vector<std::unique_ptr<TBackgroundRun>> runs;
    for (int i = 0; i < 4; ++i)
        runs.push_back(std::make_unique<TBackgroundRun>(
            std::vector<std::string>{Bin("sba"), "import", "run", "--session", "s" + std::to_string(i)}, dir.str(),
            dir.file("run" + std::to_string(i) + ".out")));
    std::set<std::string> logs;
    for (auto& run : runs) {
        EXPECT_EQ(run->Wait(), 0) << run->Output();
        const std::string out = run->Output();
        const size_t at = out.find("in the import error log ");
        ASSERT_NE(at, std::string::npos) << out;
        logs.insert(out.substr(at + 24, out.find('\n', at) - at - 24));
    }
    EXPECT_EQ(logs.size(), 4u);
}

}  // namespace
}  // namespace sba
