// sba import against a PostgreSQL server that stops answering (a relay that freezes): Ctrl-C ends
// the import within seconds, and the next import removes what the cancelled one could not.
#include "ImportCommandFixture.h"

namespace sba {
namespace {

// A server that stops answering in the middle of a first import (the relay freezes): Ctrl-C ends the
// import within seconds with exit 4. Of the session only the import marker stays, as the database on
// the server cannot be dropped; the next import into the session, with the server back, removes it.
TEST_F(ImportCommandTest, CtrlCEndsAnImportWhoseServerStoppedAnswering) {
    SBA_REQUIRE_PG_SERVER();
    using Clock = std::chrono::steady_clock;
    ASSERT_EQ(Shell(Bin("gen_run") + " run seed=7 groups=4 vusers=40 hosts=2 duration=3600", dir.str()).status, 0);
    // The server's template database exists before the relay freezes.
    ASSERT_EQ(Shell(Bin("sba") + " import run --summary --session warm.sba --server '" + test::PgServerSource() + "'",
                    dir.str())
                  .status,
              0);
    const std::string warm = TMemIniFile(dir.file("warm/warm.sba")).ReadString("Workspace", "DataBaseName", "");
    DropServerDatabase(warm);

    test::TFreezableRelay relay;
    const std::string server = "127.0.0.1:" + std::to_string(relay.Port());
    std::filesystem::create_directories(dir.file("s"));
    TBackgroundRun run({Bin("sba"), "import", "run", "--session", "s/run.sba", "--server", server}, dir.str(),
                       dir.file("run.out"));
    // Once the session's database stands on the server the loader writes into it: the server stops.
    // The import marker names the database; other tests may make databases on the server meanwhile.
    std::string made;
    for (const Clock::time_point start = Clock::now(); made.empty() && Clock::now() - start < std::chrono::seconds(60);) {
        const std::string named =
            LowerCase(TMemIniFile(dir.file("s/run/run.imp")).ReadString("Import", "DataBaseName", ""));
        if (!named.empty() && ServerDatabases().count(named)) made = named;
        if (made.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(made.empty()) << run.Output();
    // Whatever the outcome, the database goes with the test.
    struct TDropAtEnd {
        std::string name;
        ~TDropAtEnd() {
            try {
                DropServerDatabase(name);
            } catch (const std::exception&) {
            }
        }
    } dropMade{made};
    relay.FreezeAfter(4096);
    for (const Clock::time_point start = Clock::now(); !relay.Frozen() && Clock::now() - start < std::chrono::seconds(30);)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(relay.Frozen()) << run.Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Clock::time_point interrupted = Clock::now();
    run.Interrupt();
    // A bound that tells a hang (the frozen server never answers) from a loaded machine.
    while (run.Running() && Clock::now() - interrupted < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double seconds = std::chrono::duration<double>(Clock::now() - interrupted).count();
    run.Kill();
    const std::string out = run.Output();
    ASSERT_EQ(run.Wait(), 4) << out;
    EXPECT_LT(seconds, 30.0) << out;
    EXPECT_NE(out.find("aborted by user"), std::string::npos) << out;
    // The server knows the database's name in lower case.
    EXPECT_NE(LowerCase(out).find("failed to drop database " + made), std::string::npos) << out;
    EXPECT_NE(out.find("the server " + server + " does not answer"), std::string::npos) << out;
    EXPECT_EQ(Entries(dir.file("s/run")), "run.imp\n") << out;

    relay.Thaw();
    const RunResult again = Shell(Bin("sba") + " import run --session s/run.sba --server " + server, dir.str());
    const std::string second = TMemIniFile(dir.file("s/run/run.sba")).ReadString("Workspace", "DataBaseName", "");
    if (!second.empty()) DropServerDatabase(second);
    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_NE(again.out.find("the leftovers of an interrupted first import"), std::string::npos) << again.out;
    EXPECT_EQ(ServerDatabases().count(made), 0u) << again.out;
}

// A server that stops answering before the loader runs, while the main thread connects, builds the
// server's template database or creates the session's database from it: Ctrl-C ends the import as
// it does during the load; one that never let a connection log in leaves nothing. Each case has a
// schema of its own, so that its template is built anew.
TEST_F(ImportCommandTest, CtrlCEndsAnImportWhoseServerStoppedAnsweringBeforeTheLoad) {
    SBA_REQUIRE_PG_SERVER();
    using Clock = std::chrono::steady_clock;
    ASSERT_EQ(Shell(Bin("gen_run") + " run seed=5 groups=1 vusers=4 hosts=1 duration=600", dir.str()).status, 0);
    const std::string schema = ReadFile(test::BinaryDir() + "/data/loader.sql");
    ASSERT_FALSE(schema.empty());
    struct {
        const char* name;
        const char* freezeAt;  // the text the relay freezes at; "" freezes it from the start
    } cases[] = {{"connect", ""}, {"template build", "CREATE TABLE"}, {"database creation", " TEMPLATE "}};
    std::vector<std::string> templates;
    // The templates of the cases and what their builds left go with the test.
    struct TDropTemplates {
        std::vector<std::string>& prefixes;
        ~TDropTemplates() {
            try {
                for (const std::string& name : ServerDatabases())
                    for (const std::string& prefix : prefixes)
                        if (name.rfind(prefix, 0) == 0) DropServerDatabase(name);
            } catch (const std::exception&) {
            }
        }
    } dropTemplates{templates};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = dir.file(std::string("data-") + c.name[0]) + "/";
        test::CopyDataFolder(data);
        const std::string own = schema + "\n-- " + c.name + " " + std::to_string(::getpid()) + "\n";
        dir.write(std::string("data-") + c.name[0] + "/loader.sql", own);
        char hash[16];
        std::snprintf(hash, sizeof hash, "%x", static_cast<unsigned>(ElfHash(own)));
        templates.push_back("sba_template_" + std::string(hash) + "_");
        {
            TRegistry reg(HKEY_LOCAL_MACHINE);
            ASSERT_TRUE(reg.OpenKey(SbaRegKey, true));
            reg.WriteString("DataPath", data);
        }

        test::TFreezableRelay relay;
        if (*c.freezeAt) relay.FreezeAtText(c.freezeAt);
        else relay.Freeze();
        const std::string server = "127.0.0.1:" + std::to_string(relay.Port());
        const std::string folder = std::string("s-") + c.name[0];
        std::filesystem::create_directories(dir.file(folder));
        TBackgroundRun run({Bin("sba"), "import", "run", "--session", folder + "/run.sba", "--server", server},
                           dir.str(), dir.file(folder + ".out"));
        // Frozen with a connection of the program's that waits for the server.
        const auto waiting = [&] { return relay.Frozen() && relay.Accepted() > 0; };
        for (const Clock::time_point start = Clock::now(); !waiting() && Clock::now() - start < std::chrono::seconds(60);)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(waiting()) << run.Output();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_TRUE(run.Running()) << run.Output();
        const Clock::time_point interrupted = Clock::now();
        run.Interrupt();
        // A bound that tells a hang (the frozen server never answers) from a loaded machine.
        while (run.Running() && Clock::now() - interrupted < std::chrono::seconds(60))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const double seconds = std::chrono::duration<double>(Clock::now() - interrupted).count();
        run.Kill();
        const std::string out = run.Output();
        ASSERT_EQ(run.Wait(), 4) << out;
        EXPECT_LT(seconds, 30.0) << out;
        EXPECT_NE(out.find("aborted by user"), std::string::npos) << out;
        // No connection logged in, or the session's database not made under its name (it bears it
        // only once it holds its owner's proof): none stands on the server, and nothing stays.
        if (!*c.freezeAt) {
            EXPECT_NE(out.find("no database was made on the server " + server), std::string::npos) << out;
        }
        EXPECT_FALSE(std::filesystem::exists(dir.file(folder + "/run"))) << Entries(dir.file(folder)) << out;

        relay.Thaw();
        const RunResult again =
            Shell(Bin("sba") + " import run --session " + folder + "/run.sba --server " + server, dir.str());
        const std::string second =
            TMemIniFile(dir.file(folder + "/run/run.sba")).ReadString("Workspace", "DataBaseName", "");
        if (!second.empty()) DropServerDatabase(second);
        ASSERT_EQ(again.status, 0) << again.out;
    }
}

}  // namespace
}  // namespace sba
