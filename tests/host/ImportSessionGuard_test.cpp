// sba import against a second import of the same session and against a killed import: the lock
// refuses the second one, the import marker lets the next run (an import, or any command that opens
// the session) take back a killed import's rows or a killed first import's files, and the session
// and its database agree afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "CommandRuns.h"
#include "IniFiles.h"
#include "TestSupport.h"

namespace sba {
namespace {

// A run that takes a while to import (the other import must find it running), and a small one.
const char* const BigRun = " seed=5 groups=2 vusers=25 hosts=2 rendezvous=3 duration=1200 iterations=20";
const char* const SmallRun = " seed=7 groups=2 vusers=5 hosts=2 rendezvous=3 duration=600 iterations=3";

class ImportSessionGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The command is a client of the automation server.
        ASSERT_EQ(Shell(Bin("sba") + " register", dir.str()).status, 0);
        ASSERT_EQ(Shell(Bin("gen_run") + " big" + BigRun, dir.str()).status, 0);
        ASSERT_EQ(Shell(Bin("gen_run") + " small" + SmallRun, dir.str()).status, 0);
    }
    std::string Bin(const std::string& name) const { return test::BinaryDir() + "/bin/" + name; }
    RunResult Import(const std::string& run, const std::string& session) {
        return Shell(Bin("sba") + " import " + run + " --session " + session, dir.str());
    }
    std::unique_ptr<TBackgroundRun> ImportInBackground(const std::string& run, const std::string& session) {
        // An output file of its own: what the test waits for in it is this run's.
        return std::make_unique<TBackgroundRun>(std::vector<std::string>{Bin("sba"), "import", run, "--session", session},
                                                dir.str(), dir.file("background" + std::to_string(runs_++) + ".out"));
    }
    // Waits (up to what tells a hang) until Seen holds or the run ended; answers Seen.
    static bool WaitFor(TBackgroundRun& run, const std::function<bool()>& seen) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (std::chrono::steady_clock::now() < end) {
            if (seen()) return true;
            if (!run.Running()) return seen();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // The last percentage an import showed, -1 before the first.
    static int Progress(const std::string& out) {
        const size_t p = out.rfind('%');
        return p == std::string::npos || p < 3 ? -1 : std::atoi(out.substr(p - 3, 3).c_str());
    }
    // A count from a session database, or -1 while it cannot be read.
    static int Count(const std::string& mdb, const std::string& sql) {
        try {
            TAdoConnection c;
            c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + mdb);
            c.Open();
            return c.ExecuteQuery(sql)->Fields(0).AsInteger();
        } catch (const std::exception&) {
            return -1;
        }
    }
    static int NumResults(const std::string& session) {
        return TMemIniFile(session).ReadInteger("Workspace", "NumResults", -1);
    }

    int runs_ = 0;
    test::TempDir dir;
    test::ScopedEnv reg{"SBA_REGISTRY_FILE", dir.file("registry.ini")};
    test::ScopedEnv win{"SBA_WINDOWS_DIR", dir.file("windows")};
    test::ScopedEnv tmp{"TMPDIR", dir.str()};
    test::ScopedEnv home{"SBA_HOME", std::nullopt};
};

TEST_F(ImportSessionGuardTest, ASecondImportIntoTheSameSessionIsRefusedAtOnce) {
    // A new session, then the same one as an existing session.
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "existing session" : "new session");
        const std::string folder = existing ? "existing" : "new";
        std::filesystem::create_directories(dir.file(folder));
        // The session folder folder/s, its file folder/s/s.sba.
        const std::string session = folder + "/s.sba", stem = folder + "/s/s.";
        if (existing) {
            ASSERT_EQ(Import("small", session).status, 0);
        }
        const int before = existing ? 1 : 0;
        bool refused = false;
        for (int attempt = 0; attempt < 3 && !refused; ++attempt) {
            auto first = ImportInBackground("big", session);
            ASSERT_TRUE(WaitFor(*first, [&] { return first->Output().find("importing ") != std::string::npos; }))
                << first->Output();
            const RunResult second = Import("small", session);
            const bool firstWasRunning = first->Running();
            ASSERT_EQ(first->Wait(), 0) << first->Output();
            if (second.status == 0 && !firstWasRunning) {
                // The first had ended already: the second imported after it. Start over.
                std::filesystem::remove_all(dir.file(folder));
                std::filesystem::create_directories(dir.file(folder));
                if (existing) {
                    ASSERT_EQ(Import("small", session).status, 0);
                }
                continue;
            }
            EXPECT_EQ(second.status, 2) << second.out;
            EXPECT_NE(second.out.find("the session " + dir.file(stem + "sba") + " is in use by another command"),
                      std::string::npos)
                << second.out;
            refused = true;
        }
        ASSERT_TRUE(refused);
        // The session and its database agree: the first import's result and the ones before it.
        EXPECT_EQ(NumResults(dir.file(stem + "sba")), before + 1);
        EXPECT_EQ(Count(dir.file(stem + "mdb"), "SELECT Count(*) FROM [Result]"), before + 1);
        // Neither the lock nor the marker stays.
        EXPECT_FALSE(std::filesystem::exists(dir.file(stem + "lck")));
        EXPECT_FALSE(std::filesystem::exists(dir.file(stem + "imp")));
    }
}

TEST_F(ImportSessionGuardTest, AFurtherImportKilledAfterItsFirstRowsIsTakenBackWhenTheSessionIsOpened) {
    // The rows of a clean session of the two results.
    ASSERT_EQ(Import("small", "clean.sba").status, 0);
    const RunResult clean = Import("big", "clean.sba");
    ASSERT_EQ(clean.status, 0) << clean.out;

    bool killed = false;
    for (int attempt = 0; attempt < 3 && !killed; ++attempt) {
        const std::string folder = "k" + std::to_string(attempt);
        std::filesystem::create_directories(dir.file(folder));
        const std::string session = folder + "/s.sba", stem = folder + "/s/s.", mdb = dir.file(stem + "mdb");
        ASSERT_EQ(Import("small", session).status, 0);
        auto run = ImportInBackground("big", session);
        // Killed once the import shows the progress of its transfer into the database (the database
        // is not read meanwhile: only the import works on it).
        WaitFor(*run, [&] { return Progress(run->Output()) >= 75 - 10 * attempt; });
        run->Kill();
        if (run->Wait() != TBackgroundRun::Killed) continue;  // it ended before: once more
        if (Count(mdb, "SELECT Count(*) FROM [VuserEvent_meter] WHERE [Result ID] = 1") <= 0) continue;
        killed = true;
        // The session file lists one result, the database holds rows of two; the marker tells them.
        ASSERT_EQ(NumResults(dir.file(stem + "sba")), 1);
        ASSERT_TRUE(std::filesystem::exists(dir.file(stem + "imp")));
        // Opening the session takes the killed import back; the same import again gives the clean rows.
        const RunResult again = Import("big", session);
        ASSERT_EQ(again.status, 0) << again.out;
        EXPECT_NE(again.out.find("were removed"), std::string::npos) << again.out;
        EXPECT_EQ(RowsIn(again.out), RowsIn(clean.out)) << again.out << "\n" << clean.out;
        EXPECT_EQ(NumResults(dir.file(stem + "sba")), 2);
        EXPECT_FALSE(std::filesystem::exists(dir.file(stem + "imp")));
    }
    EXPECT_TRUE(killed);
}

// The rows a killed further import left are taken back by whichever command opens the session
// next: a graph or a report of it equals that of the session as it was before the import.
TEST_F(ImportSessionGuardTest, AGraphOrAReportAfterAKilledFurtherImportReadsNoneOfItsRows) {
    bool killed = false;
    for (int attempt = 0; attempt < 3 && !killed; ++attempt) {
        const std::string folder = "g" + std::to_string(attempt), before = "before" + std::to_string(attempt);
        const std::string session = folder + "/s", mdb = dir.file(session + "/s.mdb");
        std::filesystem::create_directories(dir.file(folder));
        ASSERT_EQ(Import("small", folder + "/s.sba").status, 0);
        // The session as it was before the further import, under the same name.
        std::filesystem::create_directories(dir.file(before));
        std::filesystem::copy(dir.file(session), dir.file(before + "/s"), std::filesystem::copy_options::recursive);
        auto run = ImportInBackground("big", folder + "/s.sba");
        WaitFor(*run, [&] { return Progress(run->Output()) >= 75 - 10 * attempt; });
        run->Kill();
        if (run->Wait() != TBackgroundRun::Killed) continue;  // it ended before: once more
        if (Count(mdb, "SELECT Count(*) FROM [VuserEvent_meter] WHERE [Result ID] = 1") <= 0) continue;
        killed = true;
        ASSERT_TRUE(std::filesystem::exists(dir.file(session + "/s.imp")));
        for (const std::string& s : {session, before + "/s"}) {
            const RunResult graph = Shell(Bin("sba") + " graph " + s + " VuserStateGraph --png " + s + ".png", dir.str());
            ASSERT_EQ(graph.status, 0) << graph.out;
            std::filesystem::create_directories(dir.file(s + "-report"));
            const RunResult report = Shell(Bin("sba") + " report " + s + " " + s + "-report/r.html", dir.str());
            ASSERT_EQ(report.status, 0) << report.out;
        }
        // The same graph, image and summary page; the killed import's rows and marker are gone, and
        // the session lists its one result.
        EXPECT_EQ(ReadFile(dir.file(session + ".png")), ReadFile(dir.file(before + "/s.png")));
        EXPECT_FALSE(ReadFile(dir.file(session + ".png")).empty());
        for (const char* page : {"summary.html", "Report0.png"}) {
            SCOPED_TRACE(page);
            EXPECT_EQ(ReadFile(dir.file(session + "-report/r/" + page)), ReadFile(dir.file(before + "/s-report/r/" + page)));
        }
        EXPECT_NE(ReadFile(dir.file(session + "-report/r/summary.html")).find("Period:"), std::string::npos);
        EXPECT_EQ(Count(mdb, "SELECT Count(*) FROM [Result]"), 1);
        EXPECT_EQ(Count(mdb, "SELECT Count(*) FROM [VuserEvent_meter] WHERE [Result ID] = 1"), 0);
        EXPECT_EQ(NumResults(dir.file(session + "/s.sba")), 1);
        EXPECT_FALSE(std::filesystem::exists(dir.file(session + "/s.imp")));
    }
    EXPECT_TRUE(killed);
}

TEST_F(ImportSessionGuardTest, AKilledFirstImportLeavesWhatTheNextOneRemoves) {
    const RunResult clean = Import("small", "clean.sba");
    ASSERT_EQ(clean.status, 0) << clean.out;
    bool killed = false;
    for (int attempt = 0; attempt < 3 && !killed; ++attempt) {
        const std::string folder = "k" + std::to_string(attempt);
        std::filesystem::create_directories(dir.file(folder));
        const std::string session = folder + "/s.sba", stem = folder + "/s/s.";
        auto run = ImportInBackground("big", session);
        const bool marked = WaitFor(*run, [&] { return std::filesystem::exists(dir.file(stem + "imp")); });
        run->Kill();
        if (run->Wait() != TBackgroundRun::Killed || !marked) continue;
        killed = true;
        // The marker goes before the database: the database may be there or not yet. The session
        // file, written before the import, lists no result.
        ASSERT_EQ(NumResults(dir.file(stem + "sba")), 0);
        const RunResult next = Import("small", session);
        ASSERT_EQ(next.status, 0) << next.out;
        EXPECT_NE(next.out.find("leftovers of an interrupted first import"), std::string::npos) << next.out;
        EXPECT_EQ(RowsIn(next.out), RowsIn(clean.out)) << next.out;
        EXPECT_EQ(NumResults(dir.file(stem + "sba")), 1);
    }
    EXPECT_TRUE(killed);

    // A database without a session file or marker is no leftover of ours: it stays, and the refusal
    // names what to remove.
    dir.write("foreign/s/s.mdb", "kept");
    dir.write("foreign/s/s.mtd", "kept too");
    const RunResult r = Import("small", "foreign/s.sba");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("remove " + dir.file("foreign/s/s.mdb") + ", " + dir.file("foreign/s/s.mtd")), std::string::npos)
        << r.out;
    EXPECT_EQ(ReadFile(dir.file("foreign/s/s.mdb")), "kept");
}

}  // namespace
}  // namespace sba
