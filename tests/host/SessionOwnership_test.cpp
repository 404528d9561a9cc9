// The commands remove, truncate or take back only what the engine made and can prove it made: a
// user's file under the name of a lock, a staging folder or a marker stays byte for byte, a lock is
// never taken for this process's own by what a file says, a live import's rows and marker are its
// own whoever removed its lock file, an import whose lock was lost saves nothing, and the note of
// a staging folder proves an upgrade only while that upgrade is under way.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "CommandRuns.h"
#include "FolderEntries.h"
#include "TestSupport.h"

namespace sba::ownership {
namespace {

namespace fs = std::filesystem;

using test::Differing;
using test::EntriesWithBytes;

// The exit status of a command that timeout(1) ended.
constexpr int TimedOutStatus = 124;

void PutFile(const std::string& file, const std::string& bytes) {
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// One registered server, a small run and a large one (an import of it takes seconds), a one-graph
// session of the small run ("base").
class OwnershipSetting : public TSbaFolder {
public:
    OwnershipSetting() {
        Check(Run("register"));
        Check(Shell(test::BinaryDir() + "/bin/gen_run run seed=7 groups=1 vusers=2 hosts=1 duration=120", dir.str()));
        Check(Shell(test::BinaryDir() + "/bin/gen_run other seed=8 groups=1 vusers=2 hosts=1 duration=120", dir.str()));
        Check(Shell(test::BinaryDir() + "/bin/gen_run big groups=4 vusers=150 duration=3600 iterations=1000", dir.str()));
        Check(Run("import run --session base"));
        Check(Run("graph base ResponseTime"));
    }
    std::string CopyBase(const std::string& name) const { return CopySession("base", name); }
    std::string WriteOld(const std::string& name, int version) const {
        fs::remove_all(File(name));
        const RunResult r = Shell(test::BinaryDir() + "/bin/old_session " + name + " version=" + std::to_string(version) +
                                      " kind=1",
                                  dir.str());
        EXPECT_EQ(r.status, 0) << r.out;
        return File(name);
    }

private:
    static void Check(const RunResult& r) { ASSERT_EQ(r.status, 0) << r.out; }
};

OwnershipSetting& Setting() {
    static OwnershipSetting setting;
    return setting;
}

// Waits until Path stands (false after a minute).
bool AwaitFile(const std::string& path) {
    for (int i = 0; i < 6000; ++i) {
        if (fs::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The one child of process Pid (the program a wrapper such as unshare runs), else Pid itself.
pid_t ChildOf(pid_t pid) {
    for (int i = 0; i < 500; ++i) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
        pid_t child = 0;
        if (in >> child && child > 0) return child;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pid;
}

// Files of the user under the names of the engine's lock, staging place and session: every command
// leaves them byte for byte, and nothing is made beside them.
TEST(SessionOwnership, FilesOfTheUserUnderTheEnginesNamesStayByteForByte) {
    OwnershipSetting& s = Setting();
    fs::remove(s.File("mine.txt"));
    PutFile(s.File("mine.txt"), "1000 words\n");
    const struct Case {
        const char* name;
        const char* folder;
        std::function<void(const std::string& folder)> plant;
        std::vector<std::string> commands;
        int status;
        const char* said;
        std::vector<std::string> kept = {};  // the entries compared; none: the whole folder
    } cases[] = {
        {"a staging name in a folder without session", "Documents",
         [](const std::string& f) { PutFile(f + "/Documents.upgrade", "precious\n"); }, {"session Documents"}, 2,
         "No sba file"},
        {"a plain file in a session's staging place", "plainstaging",
         [&](const std::string& f) {
             s.CopyBase("plainstaging");
             PutFile(f + "/plainstaging.upgrade", "precious\n");
         },
         {"session plainstaging"}, 0, "plainstaging.upgrade was left alone: it is no folder",
         {"plainstaging.upgrade", "plainstaging.sba", "plainstaging.mdb"}},
        {"a lock name in a folder without session", "Notes",
         [](const std::string& f) { PutFile(f + "/Notes.lck", "notes\n"); },
         {"session Notes", "graph Notes VuserStateGraph", "report Notes Notes/r.html", "excel Notes Notes",
          "stats Notes VuserStateGraph ResponseTime --names a --values 1"},
         2, "Notes"},
        {"a session's lock file linked to a file of the user", "linked",
         [&](const std::string& f) {
             s.CopyBase("linked");
             fs::create_hard_link(s.File("mine.txt"), f + "/linked.lck");
         },
         {"session linked", "graph linked ResponseTime"}, 3, "linked.lck has other names (links)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = s.File(c.folder);
        fs::remove_all(folder);
        fs::create_directories(folder);
        c.plant(folder);
        const auto before = EntriesWithBytes(folder);
        const std::string mine = ReadFile(s.File("mine.txt"));
        for (const std::string& command : c.commands) {
            SCOPED_TRACE(command);
            const RunResult r = s.Run(command);
            EXPECT_EQ(r.status, c.status) << r.out;
            EXPECT_TRUE(Holds(r.out, c.said)) << r.out;
            const auto after = EntriesWithBytes(folder);
            if (c.kept.empty()) {
                EXPECT_EQ(after, before);
            }
            for (const std::string& name : c.kept)
                EXPECT_EQ(after.count(name) ? after.at(name) : "<none>", before.at(name)) << name;
            EXPECT_EQ(ReadFile(s.File("mine.txt")), "1000 words\n");
        }
        EXPECT_EQ(mine, "1000 words\n");
    }
}

// Markers that came with a folder name nothing to remove: a database file copied beside a planted
// marker stays, and a session whose file lists a result is no new one whatever its count says. A
// first import that was killed is cleaned up by the next (its database carries the marker's identity).
TEST(SessionOwnership, OnlyTheDatabaseAKilledFirstImportMadeIsRemoved) {
    OwnershipSetting& s = Setting();
    const std::string planted = "[Import]\r\nResultID=0\r\nNewSession=1\r\nDBType=1\r\n";
    {
        SCOPED_TRACE("a copied database beside a planted marker");
        const std::string folder = s.File("t");
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::copy_file(s.File("base/base.mdb"), folder + "/t.mdb");
        PutFile(folder + "/t.imp", planted);
        const auto before = EntriesWithBytes(folder);
        const RunResult r = s.Run("import run --session t");
        EXPECT_NE(r.status, 0) << r.out;
        EXPECT_FALSE(Holds(r.out, "were removed")) << r.out;
        EXPECT_FALSE(Holds(r.out, "Imported")) << r.out;
        EXPECT_EQ(Differing(before, EntriesWithBytes(folder)), "");
    }
    {
        SCOPED_TRACE("a session whose count says no result beside a planted marker");
        const std::string folder = s.CopyBase("counted");
        const std::string file = folder + "/counted.sba";
        std::string text = ReadFile(file);
        const size_t at = text.find("NumResults=1");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 12, "NumResults=0");
        PutFile(file, text);
        PutFile(folder + "/counted.imp", planted);
        const std::string graph = ReadFile(folder + "/Result0_Graph1.def");
        const RunResult r = s.Run("import other --session counted");
        EXPECT_FALSE(Holds(r.out, "leftovers of an interrupted first import")) << r.out;
        EXPECT_TRUE(fs::exists(folder + "/counted.mdb"));
        EXPECT_EQ(ReadFile(folder + "/Result0_Graph1.def"), graph);
        const RunResult opened = s.Run("session counted");
        EXPECT_TRUE(Holds(opened.out, "result 0: ")) << opened.out;
        EXPECT_TRUE(Holds(opened.out, "graph 1: Average Transaction Response Time")) << opened.out;
    }
    {
        SCOPED_TRACE("a first import killed while it ran");
        fs::remove_all(s.File("killed"));
        {
            TBackgroundRun run({test::BinaryDir() + "/bin/sba", "import", "big", "--session", "killed"}, s.dir.str(),
                               s.File("killed.out"));
            ASSERT_TRUE(AwaitFile(s.File("killed/killed.imp")));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            run.Kill();
            EXPECT_EQ(run.Wait(), TBackgroundRun::Killed) << run.Output();
        }
        const RunResult r = s.Run("import run --session killed");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(Holds(r.out, "the leftovers of an interrupted first import")) << r.out;
        EXPECT_TRUE(Holds(r.out, "Imported ")) << r.out;
    }
}

// A live import keeps its rows and its marker when a cleaning tool removed its lock file and another
// command opened the session meanwhile; the import then fails instead of saving over it.
TEST(SessionOwnership, AnImportWhoseLockFileWasRemovedKeepsItsRowsAndSavesNothing) {
    OwnershipSetting& s = Setting();
    const std::string folder = s.CopyBase("live");
    const std::string sessionFile = ReadFile(folder + "/live.sba");
    TBackgroundRun run({test::BinaryDir() + "/bin/sba", "import", "big", "--session", "live"}, s.dir.str(),
                       s.File("live.out"));
    ASSERT_TRUE(AwaitFile(folder + "/live.imp"));
    ASSERT_EQ(::kill(run.Pid(), SIGSTOP), 0);
    fs::remove(folder + "/live.lck");
    // Bounded: stopped inside a write of its database, the import holds the database's lock, and the
    // opening waits for it (it is ended then, having taken nothing back). Otherwise the opening names
    // the import at work and leaves its rows.
    const RunResult opened = Shell("timeout 20 " + s.Sba("session live"), s.dir.str());
    ::kill(run.Pid(), SIGCONT);
    EXPECT_FALSE(Holds(opened.out, "were removed")) << opened.out;
    if (opened.status != TimedOutStatus) {
        EXPECT_EQ(opened.status, 0) << opened.out;
        EXPECT_TRUE(Holds(opened.out, "is at work in another command: its rows were left in place")) << opened.out;
    }
    const int status = run.Wait();
    EXPECT_EQ(status, 3) << run.Output();
    EXPECT_TRUE(Holds(run.Output(), "live.lck was removed or replaced while the import ran")) << run.Output();
    EXPECT_FALSE(Holds(run.Output(), "Imported ")) << run.Output();
    EXPECT_EQ(ReadFile(folder + "/live.sba"), sessionFile);
    // The next opening takes the dead import's rows back; the session is the one-result session.
    const RunResult again = s.Run("session live");
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_TRUE(Holds(again.out, "whose import ended before the session file listed it, were removed")) << again.out;
    EXPECT_FALSE(Holds(again.out, "result 1: ")) << again.out;
}


// Two commands on one session from two PID namespaces (each sees itself as process 1): the second
// never takes the first's lock for its own.
TEST(SessionOwnership, CommandsOfTwoPidNamespacesNeverShareALock) {
    OwnershipSetting& s = Setting();
    if (Shell("unshare -rpf --mount-proc true", s.dir.str()).status != 0)
        GTEST_SKIP() << "no PID namespace here: the case needs unshare -rpf --mount-proc";
    const std::string folder = s.CopyBase("spaces");
    // A command that outlives its time is killed with its namespace, so that a fault fails the case
    // instead of holding the test's output open.
    const std::string inSpace = "timeout 60 unshare -rpf --mount-proc --kill-child " + test::BinaryDir() + "/bin/sba ";
    TBackgroundRun run({"/usr/bin/unshare", "-rpf", "--mount-proc", "--kill-child", test::BinaryDir() + "/bin/sba", "import", "big",
                        "--session", "spaces"},
                       s.dir.str(), s.File("spaces.out"));
    ASSERT_TRUE(AwaitFile(folder + "/spaces.imp"));
    const pid_t importer = ChildOf(run.Pid());
    ASSERT_EQ(::kill(importer, SIGSTOP), 0);
    for (const char* command : {"import other --session spaces", "session spaces"}) {
        SCOPED_TRACE(command);
        const RunResult r = Shell(inSpace + command, s.dir.str());
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_TRUE(Holds(r.out, "is in use by another command")) << r.out;
    }
    ::kill(importer, SIGCONT);
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    const RunResult opened = s.Run("session spaces");
    EXPECT_TRUE(Holds(opened.out, "result 1: ")) << opened.out;
    EXPECT_FALSE(Holds(opened.out, "result 2: ")) << opened.out;
}

// The staging folder of an upgrade: it takes its name with its note in it, and its note proves the
// upgrade only while that upgrade is under way: one restored from a backup after the upgrade ended,
// or one planted in a current session with the folders' very numbers, is left alone.
TEST(SessionOwnership, AStagingFolderProvesOnlyTheUpgradeUnderWay) {
    OwnershipSetting& s = Setting();
    const auto upgradeKilledAt = [&](const std::string& name, const std::string& moment) {
        s.WriteOld(name, 4);
        const test::ScopedEnv at("SBA_UPGRADE_KILL_AT", moment);
        TBackgroundRun run({test::BinaryDir() + "/bin/sba", "session", name}, s.dir.str(), s.File(name + ".out"));
        EXPECT_EQ(run.Wait(), TBackgroundRun::Killed) << run.Output();
    };
    {
        SCOPED_TRACE("killed before the staging folder took its name");
        upgradeKilledAt("early", "staging");
        EXPECT_FALSE(fs::exists(s.File("early/early.upgrade")));
        const RunResult r = s.Run("session early");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(Holds(r.out, "version: older")) << r.out;
    }
    for (const char* moment : {"copied", "listed", "swapping"}) {
        SCOPED_TRACE(std::string("restored after a kill at ") + moment);
        const std::string name = std::string("restored") + moment;
        upgradeKilledAt(name, moment);
        fs::remove_all(s.File(name + "-backup"));
        ASSERT_EQ(Shell("cp -a " + name + " " + name + "-backup", s.dir.str()).status, 0);
        RunResult r = s.Run("session " + name);
        ASSERT_EQ(r.status, 0) << r.out;
        ASSERT_EQ(Shell("cp -a " + name + "-backup/. " + name + "/", s.dir.str()).status, 0);
        const auto restored = EntriesWithBytes(s.File(name));
        r = s.Run("session " + name);
        EXPECT_TRUE(Holds(r.out, name + ".upgrade was left alone")) << r.out;
        EXPECT_FALSE(Holds(r.out, "the swap was finished")) << r.out;
        EXPECT_FALSE(Holds(r.out, "was removed")) << r.out;
        EXPECT_EQ(Differing(restored, EntriesWithBytes(s.File(name))), "");
    }
    {
        SCOPED_TRACE("planted in a current file session with the folders' numbers");
        const std::string folder = s.CopyBase("planted");
        const std::string staging = folder + "/planted.upgrade";
        fs::create_directories(staging);
        const auto node = [](const std::string& path) {
            struct stat st {};
            ::lstat(path.c_str(), &st);
            return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
        };
        PutFile(staging + "/upgrade.ini",
                "[Upgrade]\nId=0123456789abcdef0123456789abcdef\nSession=planted.sba\nFolder=" + node(folder) +
                    "\nStaging=" + node(staging) +
                    "\n[Server]\nCurrServer=127.0.0.1:9\nWinIntSec=1\nOriginal=someones_results\nOriginalOid=16384\n"
                    "OriginalId=00c0ffee00c0ffee00c0ffee00c0ffee\nCopy=someones_results\n"
                    "CopyId=00c0ffee00c0ffee00c0ffee00c0ffee\n");
        const auto before = EntriesWithBytes(folder);
        const RunResult r = s.Run("session planted");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(Holds(r.out, "planted.upgrade was left alone")) << r.out;
        EXPECT_FALSE(Holds(r.out, "was removed")) << r.out;
        EXPECT_FALSE(Holds(r.out, "someones_results")) << r.out;
        const auto after = EntriesWithBytes(folder);
        const std::vector<std::string> own = {"planted.upgrade", "planted.upgrade/upgrade.ini", "planted.sba", "planted.mdb"};
        for (const std::string& file : own) EXPECT_EQ(after.count(file) ? after.at(file) : "", before.at(file)) << file;
    }
}

}  // namespace
}  // namespace sba::ownership
