// sba import over generated runs: rows per table, the session file, a second result, bad input,
// Ctrl-C and exit codes.
#include "ImportCommandFixture.h"

namespace sba {
namespace {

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
    // An import that met no problem says nothing of its error log.
    EXPECT_EQ(r.out.find("imported with"), std::string::npos) << r.out;
    // The session's folder: the result folder's name + "_session".
    const std::string stem = dir.file("run_session/run_session.");
    EXPECT_TRUE(std::filesystem::exists(stem + "mdb"));
    // The run's notes go beside the session file.
    EXPECT_EQ(ReadFile(stem + "unt"), ReadFile(dir.file("run/notes.txt")));
    EXPECT_EQ(ReadFile(stem + "unc"), ReadFile(dir.file("run/notes.ini")));
    EXPECT_FALSE(ReadFile(stem + "unc").empty());
    // The session file beside it: complete data, the result's section with the id of its Result row.
    std::string session = ReadFile(stem + "sba");
    for (const char* line : {"NumResults=1\n", "CollectionMode=2\n", "VerNo=7\n", "[Result0]\n", "ResultID=0\n",
                             "CurrPswd=\n", "DBType=1\n"})
        EXPECT_NE(session.find(line), std::string::npos) << line << session;
    // The same session gains a further result; a session file in the folder of its stem names that folder.
    ASSERT_EQ(Shell(Bin("gen_run") + " other" + knobs, dir.str()).status, 0);
    r = Shell(Bin("sba") + " import other --session run_session/run_session.sba", dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\nResult=2\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nVuserEvent_meter=140\n"), std::string::npos) << r.out;
    session = ReadFile(stem + "sba");
    for (const char* line : {"NumResults=2\n", "[Result1]\n", "ResultID=1\n", "other.sbr\n", "NumGraphs=0\n"})
        EXPECT_NE(session.find(line), std::string::npos) << line << session;
}

// An import that stands ends with what its error log holds: here the warning about the monitor
// counter that no definition names, and no error.
TEST_F(ImportCommandTest, AnImportEndsWithTheWarningsAndErrorsOfItsLog) {
    ASSERT_EQ(Shell(Bin("gen_run") + " run seed=7 groups=1 vusers=2 hosts=1 duration=120 monitor_samples=3", dir.str()).status, 0);
    const RunResult r = Shell(Bin("sba") + " import run", dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string mark = "sba import: imported with 1 warning, see ";
    const size_t at = r.out.find(mark);
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string log = r.out.substr(at + mark.size(), r.out.find('\n', at) - at - mark.size());
    EXPECT_EQ(log.rfind(dir.file("Ana_"), 0), 0u) << log;
    EXPECT_NE(ReadFile(log).find("75001 Monitor Data Point : undefined_counter."), std::string::npos) << ReadFile(log);
    EXPECT_EQ(r.out.find("error"), std::string::npos) << "the word is kept for errors: " << r.out;
}

// The rows of every table of a session database that holds any, counted there.
TableRows RowsHeldIn(const std::string& mdb) {
    TAdoConnection c;
    c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + mdb);
    c.Open();
    TableRows rows;
    for (const std::string& table : c.GetTableNames()) {
        const int64_t n = c.ExecuteQuery("SELECT Count(*) FROM [" + table + "]")->Fields(0).AsLargeInt();
        if (n > 0) rows[table] = std::to_string(n);
    }
    return rows;
}

TEST_F(ImportCommandTest, AFurtherImportPrintsTheRowsTheDatabaseHolds) {
    const std::string knobs = " groups=2 vusers=4 hosts=2 rendezvous=1 duration=300 iterations=6";
    for (const char* run : {"r1 seed=1", "r2 seed=2", "r3 seed=3"})
        ASSERT_EQ(Shell(Bin("gen_run") + " " + run + knobs, dir.str()).status, 0);
    const std::string mdb = dir.file("s/s.mdb");
    ASSERT_EQ(Shell(Bin("sba") + " import r1 --session s", dir.str()).status, 0);
    // Rows go from under the next import's: some fact tables have gaps in their row ids, the others none.
    // The counts the import recorded are forgotten, as the removal of a result's rows forgets them.
    TAdoConnection c;
    c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + mdb);
    c.Open();
    const auto recorded = [&c] {
        return c.ExecuteQuery("SELECT Count(*) FROM [TableRowCounts]")->Fields(0).AsLargeInt();
    };
    EXPECT_GT(recorded(), 0);
    for (const char* table : {"Event_meter", "VuserEvent_meter", "DataPoint_meter"})
        c.Execute(std::string("DELETE FROM [") + table + "] WHERE rowid % 3 = 0");
    c.Execute("DELETE FROM [TableRowCounts]");
    c.Close();
    const auto importAndCompare = [&](const char* run) {
        const RunResult r = Shell(Bin("sba") + " import " + run + " --session s", dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        const TableRows printed = RowsIn(r.out);
        for (const auto& [table, rows] : RowsHeldIn(mdb)) {
            // The graphs' result tables, the summary's kept parts, the kept distributions and the
            // recorded counts are not printed.
            if (table.size() > 2 && table.front() == 'T' && table.back() == 'T') continue;
            if (table.starts_with("SummaryPart") || table == "TableRowCounts" || table == "TransactionDistributions")
                continue;
            const auto found = printed.find(table);
            EXPECT_EQ(found == printed.end() ? "(not printed)" : found->second, rows) << run << " " << table;
        }
    };
    importAndCompare("r2");
    // The next import takes the counts recorded after the gaps.
    importAndCompare("r3");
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
    const std::string session = ReadFile(dir.file("summary/summary.sba"));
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
    } drop{TMemIniFile(dir.file("pg/pg.sba")).ReadString("Workspace", "DataBaseName", "")};
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_FALSE(drop.name.empty()) << ReadFile(dir.file("pg/pg.sba"));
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
        const bool databaseLeft = std::filesystem::exists(dir.file(folder + "/run/run.mdb"));
        if (r.status == 4) {
            EXPECT_NE(r.out.find("aborted by user"), std::string::npos) << r.out;
            // Neither the session nor its database, notes, metadata cache or work folder.
            EXPECT_EQ(Entries(dir.file(folder)), "") << r.out;
            cancelledOnce = true;
        } else {
            // Too late to cancel: the command ends as an import does.
            ASSERT_EQ(r.status, 0) << r.out;
            EXPECT_NE(r.out.find("\nResult=1\n"), std::string::npos) << r.out;
            EXPECT_NE(ReadFile(dir.file(folder + "/run/run.sba")).find("NumResults=1\n"), std::string::npos);
            EXPECT_TRUE(databaseLeft);
        }
    }
    EXPECT_TRUE(cancelledOnce);
}

// A Ctrl-C during a further import leaves the saved session as it was: its file and its rows.
TEST_F(ImportCommandTest, CtrlCDuringAFurtherImportLeavesTheSessionAsItWas) {
    ASSERT_EQ(Shell(Bin("gen_run") + " first seed=5 groups=1 vusers=2 hosts=1 duration=120", dir.str()).status, 0);
    ASSERT_EQ(Shell(Bin("gen_run") + " run seed=7 groups=2 vusers=5 hosts=2 rendezvous=3 duration=600", dir.str()).status,
              0);
    bool cancelledOnce = false;
    for (int attempt = 0; attempt < 4 && !cancelledOnce; ++attempt) {
        const std::string folder = "kept" + std::to_string(attempt);
        const RunResult first = Shell(Bin("sba") + " import first --session " + folder, dir.str());
        ASSERT_EQ(first.status, 0) << first.out;
        const std::string sessionFile = dir.file(folder + "/" + folder + ".sba");
        const std::string before = ReadFile(sessionFile);
        const RunResult r =
            InterruptWhenSeen({Bin("sba"), "import", "run", "--session", folder}, dir.str(),
                              [](const std::string& out) { return out.find("importing ") != std::string::npos; });
        if (r.status != 4) {
            // Too late to cancel: the second result stands.
            ASSERT_EQ(r.status, 0) << r.out;
            EXPECT_NE(ReadFile(sessionFile).find("NumResults=2\n"), std::string::npos);
            continue;
        }
        EXPECT_NE(r.out.find("aborted by user"), std::string::npos) << r.out;
        EXPECT_EQ(ReadFile(sessionFile), before);
        // The next import finds the session with its first result only.
        const RunResult again = Shell(Bin("sba") + " import run --session " + folder, dir.str());
        ASSERT_EQ(again.status, 0) << again.out;
        EXPECT_NE(again.out.find("\nResult=2\n"), std::string::npos) << again.out;
        cancelledOnce = true;
    }
    EXPECT_TRUE(cancelledOnce);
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
    std::filesystem::create_directories(dir.file("s/run/run.mtd"));
    const RunResult r = Shell(Bin("sba") + " import run --session s/run.sba", dir.str());
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("was not written"), std::string::npos) << r.out;
    // What the import made goes; the folder that was there stays.
    EXPECT_EQ(Entries(dir.file("s/run")), "run.mtd\n") << r.out;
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
                            " import " + c.Folder + " --session " + c.Folder + "-session > " + c.Folder +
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
    std::filesystem::create_directories(dir.file("s/run"));
    std::filesystem::create_directory_symlink(dir.file("elsewhere"), dir.file("s/run/RunTimeSettings0"));
    const RunResult r = Shell(Bin("sba") + " import run --session s/run.sba", dir.str());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Entries(dir.file("elsewhere")), "") << r.out;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("s/run/RunTimeSettings0")));
    EXPECT_EQ(ReadFile(dir.file("s/run/run.unt")).find("secret"), std::string::npos);
    const std::string logs = Logs(dir.str());
    EXPECT_NE(logs.find(dir.file("s/run/RunTimeSettings0") + ": it is a symbolic link"), std::string::npos) << logs;
    EXPECT_NE(logs.find("The notes file " + dir.file("run/notes.txt") + " is a symbolic link"), std::string::npos)
        << logs;
}

// The settings log on, at every level, in the folder's "settings.log".
void SettingsLogOn(test::TempDir& dir) {
    dir.write("windows/RORudozaro80.ini",
              "[Log]\nEnabled=1\nLevel=5\nFileName=" + dir.file("settings.log") + "\n");
}

// A session database that cannot be written: the command names the settings log, which holds the
// file and the system's reason.
TEST_F(ImportCommandTest, ASessionDatabaseThatCannotBeWrittenIsNamedWithTheReason) {
    ASSERT_EQ(Shell(Bin("gen_run") + " run seed=3 groups=1 vusers=1 duration=60", dir.str()).status, 0);
    std::filesystem::create_directories(dir.file("s"));
    SettingsLogOn(dir);
    // A file size limit stands for a full disk: writes past it fail with "File too large".
    const RunResult r =
        Shell("trap '' XFSZ; ulimit -f 64; " + Bin("sba") + " import run --session s/run.sba", dir.str());
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("the result " + dir.file("run/run.sbr") + " was not imported"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("settings log " + dir.file("settings.log")), std::string::npos) << r.out;
    const std::string log = ReadFile(dir.file("settings.log"));
    EXPECT_NE(log.find("AddSba_Result Analysis failed to analyze result directory " + dir.file("run/run.sbr") +
                       ": Could not copy file "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("File too large"), std::string::npos) << log;
    EXPECT_EQ(Entries(dir.file("s")), "") << r.out;
}

// A temporary folder that cannot take the import error log (a regular file stands in its place, as a
// full disk would refuse the log): the failure names the log and the system's reason.
TEST_F(ImportCommandTest, ATemporaryFolderThatCannotTakeTheErrorLogIsNamedWithTheReason) {
    ASSERT_EQ(Shell(Bin("gen_run") + " run seed=3 groups=1 vusers=1 duration=60", dir.str()).status, 0);
    std::filesystem::create_directories(dir.file("s"));
    dir.write("notafolder", "x");
    SettingsLogOn(dir);
    const RunResult r =
        Shell("TMPDIR='" + dir.file("notafolder") + "' " + Bin("sba") + " import run --session s/run.sba", dir.str());
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("settings log " + dir.file("settings.log")), std::string::npos) << r.out;
    const std::string log = ReadFile(dir.file("settings.log"));
    EXPECT_NE(log.find("Analysis failed to analyze result directory " + dir.file("run/run.sbr") + ": Cannot create " +
                       dir.file("notafolder/Ana_")),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(".log: Not a directory"), std::string::npos) << log;
    EXPECT_EQ(Entries(dir.file("s")), "") << r.out;
}

// A result the session already lists would count its run twice: a further import of it, however
// its folder is named or copied, is refused before anything of the session is written.
TEST_F(ImportCommandTest, AResultTheSessionAlreadyHoldsIsRefusedWithTheSessionUnchanged) {
    ASSERT_EQ(Shell(Bin("gen_run") + " run seed=7 groups=1 vusers=2 hosts=1 duration=120", dir.str()).status, 0);
    ASSERT_EQ(Shell(Bin("sba") + " import run --session s", dir.str()).status, 0);
    std::filesystem::create_symlink(dir.file("run"), dir.file("alias"));
    std::filesystem::copy(dir.file("run"), dir.file("copy"), std::filesystem::copy_options::recursive);
    const auto files = [&] {
        std::map<std::string, std::string> bytes;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.file("s")))
            if (e.is_regular_file() && e.path().extension() != ".lck") bytes[e.path().string()] = ReadFile(e.path().string());
        return bytes;
    };
    const auto before = files();
    for (const char* spelled : {"run", "./run/", "alias", "copy"}) {
        const RunResult r = Shell(Bin("sba") + " import " + spelled + " --session s", dir.str());
        EXPECT_EQ(r.status, 2) << spelled << "\n" << r.out;
        EXPECT_NE(r.out.find("the session " + dir.file("s/s.sba") + " already holds the result "), std::string::npos)
            << spelled << "\n" << r.out;
        EXPECT_NE(r.out.find("run.sbr (result 0)"), std::string::npos) << r.out;
        EXPECT_TRUE(files() == before) << spelled;
    }
}

TEST_F(ImportCommandTest, BadInputGetsItsExitCodeAndOneLine) {
    dir.write("two/a.sbr", "[Scenario]\n");
    dir.write("two/b.sbr", "[Scenario]\n");
    dir.write("none/readme.txt", "x");
    dir.write("broken/broken.sbr", "[Scenario]\nStart_time=1700000000\nStop_time=1700000100\n");
    dir.write("broken/notes.txt", "notes\n");
    dir.write("broken/notes.ini", "[Notes]\n");
    dir.write("orphan/orphan.sbr", "[Scenario]\n");
    dir.write("orphan_session/orphan_session.mdb", "kept");
    dir.write("notes/notes.sba", "just notes\n");
    dir.write("file/file.sba", "[Workspace]\nVerNo=7\nDBType=1\n");
    dir.write("old/old.sba", "[Workspace]\nVerNo=6\n");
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
        {"import broken", 3, "was not imported"},  // no controller event file
        {"import orphan", 2, "exists without its session file"},
        {"import orphan --session notes.sba", 2, "is not a session file"},
        {"import orphan --session old.sba", 2, "of an older version"},
        {"import orphan --session file.sba --server localhost", 2, "--server does not apply"},
        {"import orphan --session", 2, "usage: sba import"},
        {"import orphan --session orphan", 2, "is the result folder"},
        {"import orphan --session orphan/inner.sba", 2, "or lies inside it"},
        {"import orphan --session ./orphan/", 2, "is the result folder"},
    };
    for (const Case& c : cases) {
        const RunResult r = Shell(Bin("sba") + " " + c.args, dir.str());
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.text), std::string::npos) << c.args << "\n" << r.out;
    }
    // A failed first import leaves no session behind; files it did not make stay as they were.
    EXPECT_FALSE(std::filesystem::exists(dir.file("broken_session")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("orphan/inner")));
    EXPECT_EQ(ReadFile(dir.file("orphan_session/orphan_session.mdb")), "kept");
    EXPECT_EQ(ReadFile(dir.file("notes/notes.sba")), "just notes\n");
    // Without the server's registration the command says what to do.
    const RunResult r = Shell("SBA_REGISTRY_FILE='" + dir.file("none.ini") + "' " + Bin("sba") + " import broken", dir.str());
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("0x80040154"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("sba register"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace sba
