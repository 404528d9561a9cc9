// sba import over generated runs: rows per table, the session file, a second result, bad input,
// Ctrl-C and exit codes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "CommandRuns.h"
#include "FreezableRelay.h"
#include "HashTables.h"
#include "IniFiles.h"
#include "PgTestServer.h"
#include "Registry.h"
#include "SbaSettings.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {
namespace {

// Every table the manifest's section names has its rows in the report; a table the report leaves out
// holds none.
void ExpectManifestRows(const std::string& manifest, const std::string& section, const std::string& report) {
    const TableRows want = RowsIn(manifest, section);
    const TableRows got = RowsIn(report);
    ASSERT_FALSE(want.empty()) << manifest;
    for (const auto& [table, rows] : want) {
        const auto it = got.find(table);
        EXPECT_EQ(it == got.end() ? "0" : it->second, rows) << table << "\n" << report;
    }
}

// Runs the program in Cwd and sends it SIGINT once Seen answers true for its output so far.
RunResult InterruptWhenSeen(const std::vector<std::string>& argv, const std::string& cwd,
                            const std::function<bool(const std::string&)>& seen) {
    RunResult r;
    int fds[2];
    if (::pipe(fds) != 0) return r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        if (::chdir(cwd.c_str()) != 0) ::_exit(127);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    bool sent = false;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) {
        r.out.append(buf, static_cast<size_t>(n));
        if (!sent && seen(r.out)) {
            ::kill(pid, SIGINT);
            sent = true;
        }
    }
    ::close(fds[0]);
    int st = 0;
    ::waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

class ImportCommandTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::ScopedEnv reg{"SBA_REGISTRY_FILE", dir.file("registry.ini")};
    test::ScopedEnv win{"SBA_WINDOWS_DIR", dir.file("windows")};
    test::ScopedEnv tmp{"TMPDIR", dir.str()};
    test::ScopedEnv home{"SBA_HOME", std::nullopt};
    std::string Bin(const std::string& name) const { return test::BinaryDir() + "/bin/" + name; }
};

TEST_F(ImportCommandTest, AGeneratedRunImportsWithTheRowsOfItsManifest) {
    // No per-user records and no network data points: the controller's rows alone.
    const std::string knobs =
        " seed=7 groups=2 vusers=5 hosts=2 rendezvous=3 pauses=0 duration=600 iterations=0 vuser_web=0 "
        "vuser_datapoints=0 network=0";
    ASSERT_EQ(Shell(Bin("gen_run") + " run" + knobs, dir.str()).status, 0);
    RunResult r = Shell(Bin("sba") + " import run", dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char* line : {"\nResult=1\n", "\nVuserEvent_meter=70\n", "\nEvent_meter=5\n", "\nEvent_map=3\n",
                             "\nVuserGroup=2\n", "\nVuserId=10\n", "\nScript=2\n", "\nHost=2\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir.file("run.mdb")));
    // The run's notes go beside the session file.
    EXPECT_EQ(ReadFile(dir.file("run.unt")), ReadFile(dir.file("run/notes.txt")));
    EXPECT_EQ(ReadFile(dir.file("run.unc")), ReadFile(dir.file("run/notes.ini")));
    EXPECT_FALSE(ReadFile(dir.file("run.unc")).empty());
    // The session file beside it: complete data, the result's section with the id of its Result row.
    std::string session = ReadFile(dir.file("run.sba"));
    for (const char* line : {"NumResults=1\n", "CollectionMode=2\n", "VerNo=7\n", "[Result0]\n", "ResultID=0\n",
                             "CurrPswd=\n", "DBType=1\n"})
        EXPECT_NE(session.find(line), std::string::npos) << line << session;
    // The same session gains a further result; the graphs it lists stay listed.
    const size_t graphs = session.find("NumGraphs=0");
    ASSERT_NE(graphs, std::string::npos);
    dir.write("run.sba", session.replace(graphs, 11, "NumGraphs=2"));
    ASSERT_EQ(Shell(Bin("gen_run") + " other" + knobs, dir.str()).status, 0);
    r = Shell(Bin("sba") + " import other --session run.sba", dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\nResult=2\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nVuserEvent_meter=140\n"), std::string::npos) << r.out;
    session = ReadFile(dir.file("run.sba"));
    for (const char* line : {"NumResults=2\n", "[Result1]\n", "ResultID=1\n", "other.sbr\n", "NumGraphs=2\n"})
        EXPECT_NE(session.find(line), std::string::npos) << line << session;
}

TEST_F(ImportCommandTest, ARunWithSqlBreakdownImportsWithTheRowsOfItsManifest) {
    // No user-defined data points: their definitions would have to be installed first.
    ASSERT_EQ(Shell(Bin("gen_run") + " run generation=7 seed=9 groups=1 vusers=4 hosts=2 sqlbd=2 sqlbd_transactions=4 "
                                     "sqlbd_statements=3 eve_datapoints=0",
                    dir.str())
                  .status,
              0);
    const RunResult r = Shell(Bin("sba") + " import run", dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    // Every table of the manifest, the SQL breakdown's among them.
    const std::string manifest = ReadFile(dir.file("run.manifest.ini"));
    ExpectManifestRows(manifest, "Tables", r.out);
    EXPECT_NE(RowsIn(manifest, "Tables")["SQLBD_meter"], "0") << manifest;
    // Only tables that hold rows are reported.
    for (const auto& [table, rows] : RowsIn(r.out)) EXPECT_GT(std::stoll(rows), 0) << table << "\n" << r.out;
}

// For the import benchmark: the command's fixed waits summed into the file SBA_WAITS_FILE names.
TEST_F(ImportCommandTest, TheFixedWaitsAreReportedWhenAsked) {
    ASSERT_EQ(Shell(Bin("gen_run") + " run seed=3 groups=1 vusers=2 duration=600 iterations=2", dir.str()).status, 0);
    const std::string waits = dir.file("waits.txt");
    RunResult r = Shell("SBA_WAITS_FILE='" + waits + "' " + Bin("sba") + " import run", dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    std::istringstream in(ReadFile(waits));
    long long ms = -1, count = -1, pollMs = -1, polls = -1, idleMs = -1, pollLimitMs = -1;
    ASSERT_TRUE(in >> ms >> count >> pollMs >> polls >> idleMs >> pollLimitMs) << ReadFile(waits);
    EXPECT_GE(count, 0);
    EXPECT_GE(ms, 100 * count);
    // The builder's stop wait at least; a poll ends when its condition holds, within its interval.
    EXPECT_GE(polls, 1);
    EXPECT_GE(pollLimitMs, 100 * polls);
    EXPECT_LE(pollMs + idleMs, pollLimitMs);
    EXPECT_GE(pollMs, 0);
    EXPECT_GE(idleMs, 0);
    // Without the variable no file is written.
    std::filesystem::remove(waits);
    ASSERT_EQ(Shell(Bin("sba") + " import run --session again.sba", dir.str()).status, 0);
    EXPECT_FALSE(std::filesystem::exists(waits));
}

// A run with monitor files (breakdowns among them) and definitions with descriptions.
const char* const SummaryRunKnobs =
    " seed=7 groups=2 vusers=5 hosts=2 rendezvous=3 pauses=0 duration=600 monitors=8 monitor_samples=20";

// The report of a summary-mode import holds the manifest's [SummaryTables], the monitor files' and
// the descriptions' rows among them.
void ExpectSummaryRows(const std::string& manifest, const std::string& report) {
    ExpectManifestRows(manifest, "SummaryTables", report);
    TableRows rows = RowsIn(manifest, "SummaryTables");
    for (const char* table : {"Monitor_meter", "Description"}) EXPECT_GT(std::atoll(rows[table].c_str()), 0) << table;
}

TEST_F(ImportCommandTest, SummaryModeImportsTheSummaryDataOnly) {
    ASSERT_EQ(Shell(Bin("gen_run") + " run" + SummaryRunKnobs, dir.str()).status, 0);
    RunResult r = Shell(Bin("sba") + " import run --summary --session summary.sba", dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    ExpectSummaryRows(ReadFile(dir.file("run.manifest.ini")), r.out);
    const std::string session = ReadFile(dir.file("summary.sba"));
    for (const char* text : {"IsSummaryData=1\n", "CollectionMode=1\n", "ResInSD=1\n"})
        EXPECT_NE(session.find(text), std::string::npos) << text << session;
    // A session of complete data stays one.
    ASSERT_EQ(Shell(Bin("sba") + " import run --session full.sba", dir.str()).status, 0);
    r = Shell(Bin("sba") + " import run --summary --session full.sba", dir.str());
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("holds complete data; --summary does not apply"), std::string::npos) << r.out;
}

TEST_F(ImportCommandTest, SummaryModeOnAServerGivesTheRowsOfTheManifest) {
    SBA_REQUIRE_PG_SERVER();
    ASSERT_EQ(Shell(Bin("gen_run") + " run" + SummaryRunKnobs, dir.str()).status, 0);
    const RunResult r =
        Shell(Bin("sba") + " import run --summary --session pg.sba --server '" + test::PgServerSource() + "'", dir.str());
    // The database the import made on the server goes with the test.
    struct TDropDatabase {
        std::string name;
        ~TDropDatabase() {
            if (name.empty()) return;
            try {
                TAdoConnection server;
                server.SetConnectionString(test::PgConnectionString(test::PgDefaultDatabase()));
                server.Open();
                server.Execute("DROP DATABASE IF EXISTS [" + name + "]");
            } catch (const std::exception& e) {
                ADD_FAILURE() << "cannot drop " << name << ": " << e.what();
            }
        }
    } drop{TMemIniFile(dir.file("pg.sba")).ReadString("Workspace", "DataBaseName", "")};
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_FALSE(drop.name.empty()) << ReadFile(dir.file("pg.sba"));
    // The tables go by the names a file session gives them, though the server knows them in lower case.
    ExpectSummaryRows(ReadFile(dir.file("run.manifest.ini")), r.out);
}

TEST_F(ImportCommandTest, CtrlCCancelsTheImportAndLeavesNoSession) {
    ASSERT_EQ(Shell(Bin("gen_run") + " run seed=7 groups=2 vusers=5 hosts=2 rendezvous=3 duration=600", dir.str()).status,
              0);
    // The signal goes out as soon as the import shows its progress, but a busy machine may deliver it
    // only after the session is written. Either way the outcome is whole: cancelled with nothing left,
    // or imported with the session complete. A few tries make sure a cancel was among them.
    bool cancelledOnce = false;
    for (int attempt = 0; attempt < 4 && !cancelledOnce; ++attempt) {
        const std::string folder = "try" + std::to_string(attempt);
        std::filesystem::create_directories(dir.file(folder));
        const RunResult r =
            InterruptWhenSeen({Bin("sba"), "import", "run", "--session", folder + "/run.sba"}, dir.str(),
                              [](const std::string& out) { return out.find("importing ") != std::string::npos; });
        const bool databaseLeft = std::filesystem::exists(dir.file(folder + "/run.mdb"));
        if (r.status == 4) {
            EXPECT_NE(r.out.find("aborted by user"), std::string::npos) << r.out;
            // Neither the session nor its database, notes, metadata cache or work folder.
            EXPECT_EQ(Entries(dir.file(folder)), "") << r.out;
            cancelledOnce = true;
        } else {
            // Too late to cancel: the command ends as an import does.
            ASSERT_EQ(r.status, 0) << r.out;
            EXPECT_NE(r.out.find("\nResult=1\n"), std::string::npos) << r.out;
            EXPECT_NE(ReadFile(dir.file(folder + "/run.sba")).find("NumResults=1\n"), std::string::npos);
            EXPECT_TRUE(databaseLeft);
        }
    }
    EXPECT_TRUE(cancelledOnce);
}

// The databases on the test server.
std::set<std::string> ServerDatabases() {
    TAdoConnection server;
    server.SetConnectionString(test::PgConnectionString(test::PgDefaultDatabase()));
    server.Open();
    std::set<std::string> names;
    for (auto rows = server.ExecuteQuery("SELECT datname FROM pg_database"); !rows->Eof(); rows->Next())
        names.insert(rows->Fields(0).AsString());
    return names;
}

void DropServerDatabase(const std::string& name) {
    TAdoConnection server;
    server.SetConnectionString(test::PgConnectionString(test::PgDefaultDatabase()));
    server.Open();
    server.Execute("DROP DATABASE IF EXISTS [" + name + "]");
}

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
    const std::string warm = TMemIniFile(dir.file("warm.sba")).ReadString("Workspace", "DataBaseName", "");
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
            LowerCase(TMemIniFile(dir.file("s/run.imp")).ReadString("Import", "DataBaseName", ""));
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
    EXPECT_EQ(Entries(dir.file("s")), "run.imp\n") << out;

    relay.Thaw();
    const RunResult again = Shell(Bin("sba") + " import run --session s/run.sba --server " + server, dir.str());
    const std::string second = TMemIniFile(dir.file("s/run.sba")).ReadString("Workspace", "DataBaseName", "");
    if (!second.empty()) DropServerDatabase(second);
    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_NE(again.out.find("the leftovers of an interrupted first import"), std::string::npos) << again.out;
    EXPECT_EQ(ServerDatabases().count(made), 0u) << again.out;
}

// A server that stops answering before the loader runs, while the main thread connects, builds the
// server's template database or creates the session's database from it: Ctrl-C ends the import as
// it does during the load. Each case has a schema of its own, so that its template is built anew.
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
        std::filesystem::copy(test::BinaryDir() + "/data", data, std::filesystem::copy_options::recursive);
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
        EXPECT_NE(out.find("the server " + server + " does not answer"), std::string::npos) << out;
        // The database the import marker names may stand on the server: the marker stays for it.
        EXPECT_EQ(Entries(dir.file(folder)), "run.imp\n") << out;
        const std::string made =
            LowerCase(TMemIniFile(dir.file(folder + "/run.imp")).ReadString("Import", "DataBaseName", ""));
        ASSERT_FALSE(made.empty());
        struct TDropAtEnd {
            std::string name;
            ~TDropAtEnd() {
                try {
                    DropServerDatabase(name);
                } catch (const std::exception&) {
                }
            }
        } dropMade{made};

        relay.Thaw();
        const RunResult again =
            Shell(Bin("sba") + " import run --session " + folder + "/run.sba --server " + server, dir.str());
        const std::string second =
            TMemIniFile(dir.file(folder + "/run.sba")).ReadString("Workspace", "DataBaseName", "");
        if (!second.empty()) DropServerDatabase(second);
        ASSERT_EQ(again.status, 0) << again.out;
        EXPECT_NE(again.out.find("the leftovers of an interrupted first import"), std::string::npos) << again.out;
        EXPECT_EQ(ServerDatabases().count(made), 0u) << again.out;
    }
}

// Sessions in one folder share the work folder "RunTimeSettings0" of their first results. A first
// import that fails or is cancelled after it copied its scripts there takes away only its own copies;
// a work folder it made goes whole.
TEST_F(ImportCommandTest, AFirstImportTakenBackLeavesTheWorkFilesOfAnotherSession) {
    ASSERT_EQ(Shell(Bin("gen_run") + " run" + SummaryRunKnobs, dir.str()).status, 0);
    // A measurement without its id fails the summary load after the scripts were copied.
    ASSERT_EQ(Shell("cp -r run bad && printf '[General]\\nGraphsNumber=1\\n[graph_0]\\nGraphType=es_tr_runtime_vusers\\n"
                    "Measurement_num=1\\nMeasurement_0=Running\\n' > bad/sum_data/sum_dat.ini",
                    dir.str())
                  .status,
              0);
    // The copies of another session, one under the name of a script of the run.
    const std::string theirs = "other.usp\nscript_1.usp\n";
    // Their list of work folders, when they have one ("" for none).
    const auto otherSession = [&](const std::string& folder, const std::string& dirsDef) {
        dir.write(folder + "/other.sba", "[Workspace]\nVerNo=7\nNumResults=1\n");
        dir.write(folder + "/RunTimeSettings0/other.usp", "foreign");
        dir.write(folder + "/RunTimeSettings0/script_1.usp", "their copy");
        if (!dirsDef.empty()) dir.write(folder + "/DirsDef.def", dirsDef);
    };
    const auto expectTheirsIntact = [&](const std::string& folder, const std::string& dirsDef,
                                        const std::string& out) {
        EXPECT_EQ(Entries(dir.file(folder)),
                  std::string(dirsDef.empty() ? "" : "DirsDef.def\n") + "RunTimeSettings0\nother.sba\n")
            << out;
        if (!dirsDef.empty()) {
            EXPECT_EQ(ReadFile(dir.file(folder + "/DirsDef.def")), dirsDef) << out;
        }
        EXPECT_EQ(Entries(dir.file(folder + "/RunTimeSettings0")), theirs) << out;
        EXPECT_EQ(ReadFile(dir.file(folder + "/RunTimeSettings0/other.usp")), "foreign");
        EXPECT_EQ(ReadFile(dir.file(folder + "/RunTimeSettings0/script_1.usp")), "their copy");
    };

    // The key the import adds to their list goes again; one they listed stays.
    for (const std::string dirsDef :
         {"", "[Directories]\nTheirs=Theirs\n", "[Directories]\nRunTimeSettings0=RunTimeSettings0\n"}) {
        std::filesystem::remove_all(dir.file("failed"));
        otherSession("failed", dirsDef);
        const RunResult r = Shell(Bin("sba") + " import bad --summary --session failed/bad.sba", dir.str());
        EXPECT_EQ(r.status, 3) << r.out;
        expectTheirsIntact("failed", dirsDef, r.out);
    }
    RunResult r;

    // Without a work folder before, the failed import leaves none.
    std::filesystem::create_directories(dir.file("fresh"));
    r = Shell(Bin("sba") + " import bad --summary --session fresh/bad.sba", dir.str());
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_EQ(Entries(dir.file("fresh")), "") << r.out;

    // The signal goes once the progress is past the copies; it may come too late to cancel.
    const auto pastTheCopies = [](const std::string& out) {
        for (int p = 2; p < 100; ++p)
            if (out.find(": " + std::string(p < 10 ? "  " : " ") + std::to_string(p) + "%") != std::string::npos)
                return true;
        return false;
    };
    bool cancelledOnce = false;
    for (int attempt = 0; attempt < 4 && !cancelledOnce; ++attempt) {
        const std::string folder = "cancelled" + std::to_string(attempt);
        otherSession(folder, "");
        r = InterruptWhenSeen({Bin("sba"), "import", "run", "--summary", "--session", folder + "/run.sba"}, dir.str(),
                              pastTheCopies);
        if (r.status != 4) {
            ASSERT_EQ(r.status, 0) << r.out;
            continue;
        }
        EXPECT_NE(r.out.find("aborted by user"), std::string::npos) << r.out;
        expectTheirsIntact(folder, "", r.out);
        cancelledOnce = true;
    }
    EXPECT_TRUE(cancelledOnce);
}

TEST_F(ImportCommandTest, ASessionFileNotWrittenTakesTheNewSessionAway) {
    ASSERT_EQ(Shell(Bin("gen_run") + " run seed=3 groups=1 vusers=2 duration=600", dir.str()).status, 0);
    // A folder where the metadata cache goes: the import succeeds, saving the session fails.
    std::filesystem::create_directories(dir.file("s/run.mtd"));
    const RunResult r = Shell(Bin("sba") + " import run --session s/run.sba", dir.str());
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("was not written"), std::string::npos) << r.out;
    // What the import made goes; the folder that was there stays.
    EXPECT_EQ(Entries(dir.file("s")), "run.mtd\n") << r.out;
}

// The texts of the import error logs and the settings log the runs left in the folder.
std::string Logs(const std::string& folder) {
    std::string text;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if ((name.rfind("Ana_", 0) == 0 && e.path().extension() == ".log") || name == "settings.log")
            text += ReadFile(e.path().string());
    }
    return text;
}

// What stands in place of a side file of a result folder: the reader must answer at once.
struct HostileEntry {
    const char* Name;
    std::function<void(const std::string&)> Make;
};

const std::vector<HostileEntry>& HostileEntries() {
    static const std::vector<HostileEntry> entries = {
        {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"character device", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
    };
    return entries;
}

// Each ini-type side file of both generations as a FIFO, a device and a folder: the import ends
// (under a timeout that tells a hang) and the error log names the file. The imports of a
// generation run side by side.
TEST_F(ImportCommandTest, SideFilesThatAreNoRegularFilesNeverHangAnImport) {
    dir.write("windows/RORudozaro80.ini", "[General]\nEnableLog=1\n");
    const char* files[] = {"RunInfo.ini", "HostLocation.txt", "script_1.cfg", "sum_data/sum_dat.ini"};
    for (const char* generation : {"6", "7"}) {
        const std::string run = "gen" + std::string(generation);
        ASSERT_EQ(Shell(Bin("gen_run") + " " + run + " generation=" + generation +
                            " seed=5 groups=1 vusers=2 hosts=1 duration=300 eve_datapoints=0",
                        dir.str())
                      .status,
                  0);
        struct Case {
            std::string Trace, Folder, Path;
        };
        std::vector<Case> cases;
        std::string commands;
        for (const char* file : files) {
            for (const HostileEntry& entry : HostileEntries()) {
                Case c;
                c.Trace = std::string(generation) + " " + file + " as " + entry.Name;
                c.Folder = run + "-" + std::to_string(cases.size());
                ASSERT_EQ(Shell("cp -r " + run + " " + c.Folder + " && mkdir " + c.Folder + "-logs", dir.str()).status, 0);
                c.Path = dir.file(c.Folder + "/" + file);
                ASSERT_TRUE(std::filesystem::remove(c.Path)) << c.Path;
                entry.Make(c.Path);
                commands += "(TMPDIR='" + dir.file(c.Folder + "-logs") + "' timeout -s KILL 120 " + Bin("sba") +
                            " import " + c.Folder + " --session " + c.Folder + "/s.sba > " + c.Folder +
                            ".out 2>&1; echo $? > " + c.Folder + ".rc) & ";
                cases.push_back(c);
            }
        }
        ASSERT_EQ(Shell("{ " + commands + "wait; }", dir.str()).status, 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Trace);
            const std::string out = ReadFile(dir.file(c.Folder + ".out"));
            EXPECT_EQ(ReadFile(dir.file(c.Folder + ".rc")), "0\n") << out;
            const std::string logs = Logs(dir.file(c.Folder + "-logs"));
            EXPECT_NE(logs.find(c.Path), std::string::npos) << logs << out;
        }
    }
}

// Links planted in and beside a result folder: nothing is written or read through them.
TEST_F(ImportCommandTest, PlantedLinksAreNeitherWrittenNorReadThrough) {
    dir.write("windows/RORudozaro80.ini",
              "[General]\nEnableLog=1\n[Log]\nEnabled=1\nFileName=" + dir.file("settings.log") + "\n");
    ASSERT_EQ(Shell(Bin("gen_run") + " run seed=5 groups=1 vusers=2 hosts=1 duration=300", dir.str()).status, 0);
    dir.write("secret.txt", "secret\n");
    std::filesystem::remove(dir.file("run/notes.txt"));
    std::filesystem::create_symlink(dir.file("secret.txt"), dir.file("run/notes.txt"));
    std::filesystem::create_directories(dir.file("elsewhere"));
    std::filesystem::create_directories(dir.file("s"));
    std::filesystem::create_directory_symlink(dir.file("elsewhere"), dir.file("s/RunTimeSettings0"));
    const RunResult r = Shell(Bin("sba") + " import run --session s/run.sba", dir.str());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Entries(dir.file("elsewhere")), "") << r.out;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("s/RunTimeSettings0")));
    EXPECT_EQ(ReadFile(dir.file("s/run.unt")).find("secret"), std::string::npos);
    const std::string logs = Logs(dir.str());
    EXPECT_NE(logs.find(dir.file("s/RunTimeSettings0") + ": it is a symbolic link"), std::string::npos) << logs;
    EXPECT_NE(logs.find("The notes file " + dir.file("run/notes.txt") + " is a symbolic link"), std::string::npos)
        << logs;
}

// A session database that cannot be written: the message names the file and the system's reason.
TEST_F(ImportCommandTest, ASessionDatabaseThatCannotBeWrittenIsNamedWithTheReason) {
    ASSERT_EQ(Shell(Bin("gen_run") + " run seed=3 groups=1 vusers=1 duration=60", dir.str()).status, 0);
    std::filesystem::create_directories(dir.file("s"));
    // A file size limit stands for a full disk: writes past it fail with "File too large".
    const RunResult r =
        Shell("trap '' XFSZ; ulimit -f 64; " + Bin("sba") + " import run --session s/run.sba", dir.str());
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("cannot open the session database " + dir.file("s/run.mdb") + ": Could not copy file "),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("File too large"), std::string::npos) << r.out;
    EXPECT_EQ(Entries(dir.file("s")), "") << r.out;
}

// A temporary folder that cannot take the import error log (a regular file stands in its place, as a
// full disk would refuse the log): the failure names the log and the system's reason.
TEST_F(ImportCommandTest, ATemporaryFolderThatCannotTakeTheErrorLogIsNamedWithTheReason) {
    ASSERT_EQ(Shell(Bin("gen_run") + " run seed=3 groups=1 vusers=1 duration=60", dir.str()).status, 0);
    std::filesystem::create_directories(dir.file("s"));
    dir.write("notafolder", "x");
    const RunResult r =
        Shell("TMPDIR='" + dir.file("notafolder") + "' " + Bin("sba") + " import run --session s/run.sba", dir.str());
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("Analysis failed to analyze result directory " + dir.file("run/run.sbr") + ": Cannot create " +
                         dir.file("notafolder/Ana_")),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(".log: Not a directory"), std::string::npos) << r.out;
    EXPECT_EQ(Entries(dir.file("s")), "") << r.out;
}

TEST_F(ImportCommandTest, BadInputGetsItsExitCodeAndOneLine) {
    dir.write("two/a.sbr", "[Scenario]\n");
    dir.write("two/b.sbr", "[Scenario]\n");
    dir.write("none/readme.txt", "x");
    dir.write("broken/broken.sbr", "[Scenario]\nStart_time=1700000000\nStop_time=1700000100\n");
    dir.write("broken/notes.txt", "notes\n");
    dir.write("broken/notes.ini", "[Notes]\n");
    dir.write("orphan/orphan.sbr", "[Scenario]\n");
    dir.write("orphan.mdb", "kept");
    dir.write("notes.sba", "just notes\n");
    dir.write("file.sba", "[Workspace]\nVerNo=7\nDBType=1\n");
    dir.write("old.sba", "[Workspace]\nVerNo=6\n");
    struct Case {
        const char* args;
        int status;
        const char* text;
    };
    const Case cases[] = {
        {"import", 2, "usage: sba import"},
        {"import nowhere", 2, "no result folder nowhere"},
        {"import two", 2, "holds 2 result files"},
        {"import none", 2, "holds 0 result files"},
        {"import none --bogus", 2, "usage: sba import"},
        {"import broken", 3, "Analysis failed to analyze result directory"},  // no controller event file
        {"import orphan", 2, "exists without its session file"},
        {"import orphan --session notes.sba", 2, "is not a session file"},
        {"import orphan --session old.sba", 2, "of an older version"},
        {"import orphan --session file.sba --server localhost", 2, "--server does not apply"},
        {"import orphan --session", 2, "usage: sba import"},
    };
    for (const Case& c : cases) {
        const RunResult r = Shell(Bin("sba") + " " + c.args, dir.str());
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.text), std::string::npos) << c.args << "\n" << r.out;
    }
    // A failed first import leaves no session behind; files it did not make stay as they were.
    EXPECT_FALSE(std::filesystem::exists(dir.file("broken.sba")));
    for (const char* made : {"broken.mdb", "broken.unt", "broken.unc", "RunTimeSettings0"})
        EXPECT_FALSE(std::filesystem::exists(dir.file(made))) << made;
    EXPECT_EQ(ReadFile(dir.file("orphan.mdb")), "kept");
    EXPECT_EQ(ReadFile(dir.file("notes.sba")), "just notes\n");
}

}  // namespace
}  // namespace sba
