// A session folder is never lost or changed without a word: damaged session files are refused
// with every file as it was, older sessions are upgraded on copies (a failure or a kill leaves the
// original or the upgraded session), one command at a time works on a session, saved graphs that
// cannot be re-created are named and kept, and counts of a billion are read as what the file holds.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CommandRuns.h"
#include "TestSupport.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

// Every file below a folder by its path inside it, with its bytes (a FIFO or a link by its kind).
using TFolderState = std::map<std::string, std::string>;

TFolderState StateOf(const std::string& folder) {
    TFolderState state;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(e.path(), folder).string();
        if (e.is_symlink()) state[name] = "<link " + fs::read_symlink(e.path()).string() + ">";
        else if (e.is_fifo()) state[name] = "<fifo>";
        else if (e.is_character_file()) state[name] = "<device>";
        else if (e.is_regular_file()) state[name] = ReadFile(e.path().string());
    }
    return state;
}


// A damage done to a file (or, for older sessions, to the files of a session stem).
struct TDamageCase {
    const char* name;
    std::function<void(const std::string& path)> damage;
};

// One registered server, one generated run and a one-graph session of it ("base"), made once.
class SessionSafetySetting : public TSbaFolder {
public:
    SessionSafetySetting() {
        Check(Run("register"));
        Check(Shell(test::BinaryDir() + "/bin/gen_run run seed=7 groups=1 vusers=2 hosts=1 duration=120", dir.str()));
        Check(Run("import run --session base"));
        Check(Run("graph base ResponseTime"));
    }
    // A copy of the one-graph session named Name (its files renamed after it).
    std::string CopyBase(const std::string& name) const {
        return CopySession("base", name);
    }
    // An older session of Version written by the fixture writer.
    std::string WriteOld(const std::string& name, int version) const {
        fs::remove_all(File(name));
        fs::remove(File(name + ".manifest"));
        const RunResult r = Shell(test::BinaryDir() + "/bin/old_session " + name + " version=" + std::to_string(version) +
                                      " kind=1",
                                  dir.str());
        EXPECT_EQ(r.status, 0) << r.out;
        return File(name);
    }

private:
    static void Check(const RunResult& r) { ASSERT_EQ(r.status, 0) << r.out; }
};

SessionSafetySetting& Setting() {
    static SessionSafetySetting setting;
    return setting;
}

void Rewrite(const std::string& file, const std::string& from, const std::string& to) {
    std::string text = ReadFile(file);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << file;
    text.replace(at, from.size(), to);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

void Replace(const std::string& file, const std::string& bytes) {
    fs::remove(file);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Garbage(size_t size) {
    std::string bytes(size, '\0');
    uint32_t x = 2463534242u;
    for (char& c : bytes) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = static_cast<char>(x);
    }
    return bytes;
}

std::string Utf16(const std::string& text) {
    std::string bytes = "\xff\xfe";
    for (char c : text) bytes += std::string{c, '\0'};
    return bytes;
}

TEST(SessionSafety, DamagedSessionFilesAreRefusedWithEveryFileAsItWas) {
    SessionSafetySetting& s = Setting();
    const TDamageCase cases[] = {
        {"empty", [](const std::string& f) { Replace(f, ""); }},
        {"garbage", [](const std::string& f) { Replace(f, Garbage(4096)); }},
        {"utf16", [](const std::string& f) { Replace(f, Utf16(ReadFile(f))); }},
        {"noworkspace", [](const std::string& f) { Rewrite(f, "[Workspace]", "[Workspaces]"); }},
        {"noversion", [](const std::string& f) { Rewrite(f, "VerNo=7", "Version=7"); }},
        {"versionword", [](const std::string& f) { Rewrite(f, "VerNo=7", "VerNo=seven"); }},
        {"versionhuge", [](const std::string& f) { Rewrite(f, "VerNo=7", "VerNo=2147483648"); }},
        {"versionnegative", [](const std::string& f) { Rewrite(f, "VerNo=7", "VerNo=-1"); }},
        {"versionnewer", [](const std::string& f) { Rewrite(f, "VerNo=7", "VerNo=8"); }},
        {"fifo", [](const std::string& f) { fs::remove(f); ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }},
        {"link", [](const std::string& f) { fs::rename(f, f + ".real"); fs::create_symlink(f + ".real", f); }},
        {"device",
         [](const std::string& f) {
             fs::remove(f);
             // A device node where one can be made (as root), else a link to one.
             if (::mknod(f.c_str(), S_IFCHR | 0644, makedev(1, 3)) != 0) fs::create_symlink("/dev/zero", f);
         }},
    };
    for (const TDamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = s.CopyBase(std::string("d") + c.name);
        c.damage(folder + "/d" + c.name + ".sba");
        const TFolderState before = StateOf(folder);
        for (const std::string command : {"session ", "graph ", "report "}) {
            const RunResult r = s.Run(command + "d" + c.name + (command == "session " ? "" : command == "graph " ? " VuserStateGraph" : " r.html"));
            EXPECT_EQ(r.status, 3) << command << r.out;
            EXPECT_TRUE(Holds(r.out, "is damaged")) << command << r.out;
        }
        EXPECT_EQ(StateOf(folder), before);
    }
}

// Older sessions whose upgrade cannot succeed: the command fails, and every file (the database's
// bytes too) is as it was, with no copy left beside it.
TEST(SessionSafety, AFailedUpgradeLeavesTheOlderSessionAsItWas) {
    SessionSafetySetting& s = Setting();
    const TDamageCase cases[] = {
        {"nodatabase", [](const std::string& stem) { fs::remove(stem + "mdb"); }},
        {"emptydatabase", [](const std::string& stem) { Replace(stem + "mdb", ""); }},
        {"garbagedatabase", [](const std::string& stem) { Replace(stem + "mdb", Garbage(8192)); }},
        {"notable",
         [](const std::string& stem) {
             ASSERT_EQ(Shell("sqlite3 '" + stem + "mdb' 'DROP TABLE Event_meter'", "/").status, 0);
         }},
        // A database of the current schema under a session file that says it is older.
        {"currentschema", [](const std::string& stem) {
             fs::copy_file(test::BinaryDir() + "/data/loader.mdb", stem + "mdb", fs::copy_options::overwrite_existing);
         }},
        {"cachefolder", [](const std::string& stem) { fs::remove(stem + "mtd"); fs::create_directories(stem + "mtd/x"); }},
    };
    for (int version : {0, 3, 6})
        for (const TDamageCase& c : cases) {
            const std::string name = std::string("o") + c.name + std::to_string(version);
            SCOPED_TRACE(name);
            const std::string folder = s.WriteOld(name, version);
            c.damage(folder + "/" + name + ".");
            const TFolderState before = StateOf(folder);
            const RunResult r = s.Run("session " + name);
            EXPECT_EQ(r.status, 3) << r.out;
            EXPECT_TRUE(Holds(r.out, "Failed to convert session")) << r.out;
            // The session file that is wrong is named with what is wrong in it.
            if (std::string(c.name) == "currentschema") {
                EXPECT_TRUE(Holds(r.out, "Failed to convert session: " + name + "/" + name + ".sba: [Workspace] VerNo=" +
                                             std::to_string(version) +
                                             " says the session is of an older version, but its database holds the "
                                             "tables of the current version 7 already"))
                    << r.out;
            }
            EXPECT_EQ(StateOf(folder), before);
        }
}

// The upgrade killed at moments of its own and at times: the folder holds the original session or
// the upgraded one, and the next opening gives the upgraded session with its graphs.
TEST(SessionSafety, AKilledUpgradeLeavesTheOriginalOrTheUpgradedSession) {
    SessionSafetySetting& s = Setting();
    const std::vector<std::string> moments = {"copied", "committing", "listed", "swapping", "swapped"};
    const std::vector<int> delaysMs = {0, 30, 100, 200, 400};
    for (size_t k = 0; k < moments.size() + delaysMs.size(); ++k) {
        const bool atMoment = k < moments.size();
        const std::string name = "kill" + std::to_string(k);
        SCOPED_TRACE(atMoment ? moments[k] : std::to_string(delaysMs[k - moments.size()]) + " ms");
        const std::string folder = s.WriteOld(name, 0);
        const TFolderState original = StateOf(folder);
        {
            const test::ScopedEnv at("SBA_UPGRADE_KILL_AT", atMoment ? moments[k] : std::string("never"));
            TBackgroundRun run({test::BinaryDir() + "/bin/sba", "session", name}, s.dir.str(), s.File(name + ".out"));
            if (!atMoment) {
                ::usleep(static_cast<useconds_t>(delaysMs[k - moments.size()]) * 1000);
                run.Kill();
            }
            const int status = run.Wait();
            if (atMoment) {
                EXPECT_EQ(status, TBackgroundRun::Killed) << run.Output();
            }
        }
        // Before the next opening: the session file is the original one, or says the current version.
        const std::string sessionFile = folder + "/" + name + ".sba";
        const std::string text = ReadFile(sessionFile);
        EXPECT_TRUE(text == original.at(name + ".sba") || Holds(text, "VerNo=7")) << text;
        const RunResult r = s.Run("session " + name);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(Holds(r.out, "graph 4: Transaction Response Time (Percentile)")) << r.out;
        EXPECT_TRUE(Holds(ReadFile(sessionFile), "VerNo=7"));
        EXPECT_FALSE(fs::exists(folder + "/" + name + ".upgrade"));
    }
    // A link in place of the copy's folder is left alone and named, and nothing is read or moved through it.
    const std::string elsewhere = s.File("elsewhere");
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere + "/swap.lst") << "R kill0.sba\n";
    std::ofstream(elsewhere + "/kill0.sba") << "[Workspace]\nVerNo=7\n";
    const std::string original = ReadFile(s.File("kill0/kill0.sba"));
    fs::create_directory_symlink(elsewhere, s.File("kill0/kill0.upgrade"));
    const RunResult r = s.Run("session kill0");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ReadFile(s.File("kill0/kill0.sba")), original);
    EXPECT_TRUE(fs::exists(elsewhere + "/kill0.sba"));
    EXPECT_TRUE(fs::is_symlink(s.File("kill0/kill0.upgrade")));
    EXPECT_TRUE(Holds(r.out, "kill0.upgrade was left alone: it is no folder")) << r.out;
}

// Another command holding the session (a lock of another process): a saving command is refused at
// once, naming the session. Two commands at once: each graph a command reported is in the session.
TEST(SessionSafety, OneCommandAtATimeWorksOnASession) {
    SessionSafetySetting& s = Setting();
    const std::string folder = s.CopyBase("busy");
    {
        const int fd = ::open((folder + "/busy.lck").c_str(), O_RDWR | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        // The lock is another process's only when its holder is another: a child holds it.
        const pid_t child = ::fork();
        if (child == 0) {
            for (;;) ::pause();
        }
        ::close(fd);
        const TFolderState before = StateOf(folder);
        for (const char* args : {"graph busy VuserStateGraph", "session busy", "report busy r.html", "excel busy xls"}) {
            const RunResult r = s.Run(args);
            EXPECT_EQ(r.status, 2) << args << "\n" << r.out;
            EXPECT_TRUE(Holds(r.out, "the session busy/busy.sba is in use by another command")) << r.out;
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        EXPECT_EQ(StateOf(folder), before);
    }
    int graphs = 1;
    for (int round = 0; round < 3; ++round) {
        TBackgroundRun a({test::BinaryDir() + "/bin/sba", "graph", "busy", "VuserStateGraph"}, s.dir.str(), s.File("a.out"));
        TBackgroundRun b({test::BinaryDir() + "/bin/sba", "graph", "busy", "TransactionSummary"}, s.dir.str(), s.File("b.out"));
        for (TBackgroundRun* run : {&a, &b}) {
            const int status = run->Wait();
            EXPECT_TRUE(status == 0 || (status == 2 && Holds(run->Output(), "is in use by another command"))) << run->Output();
            graphs += status == 0;
        }
    }
    const RunResult r = s.Run("session busy");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(Holds(r.out, "graph " + std::to_string(graphs) + ": ")) << r.out;
    EXPECT_FALSE(Holds(r.out, "graph " + std::to_string(graphs + 1) + ": ")) << r.out;
}

// A saved graph that cannot be re-created is named on stderr and fails sba session; a later save
// keeps its files under their own names and lists the new graph beside it.
TEST(SessionSafety, ASavedGraphThatCannotBeReCreatedIsNamedAndKept) {
    SessionSafetySetting& s = Setting();
    const TDamageCase cases[] = {
        {"garbage", [](const std::string& def) { Replace(def, Garbage(2048)); }},
        {"empty", [](const std::string& def) { Replace(def, ""); }},
        {"cut", [](const std::string& def) { Replace(def, ReadFile(def).substr(0, ReadFile(def).size() / 3)); }},
        {"charttype", [](const std::string& def) { Rewrite(def, "ChartType=", "ChartType=Nonsense\nX="); }},
        {"missing", [](const std::string& def) { fs::remove(def); }},
    };
    for (const TDamageCase& c : cases) {
        const std::string name = std::string("g") + c.name;
        SCOPED_TRACE(name);
        const std::string folder = s.CopyBase(name);
        const std::string def = folder + "/Result0_Graph0.def";
        c.damage(def);
        const TFolderState damaged = StateOf(folder);
        RunResult r = s.Run("session " + name);
        EXPECT_EQ(r.status, 3) << r.out;
        EXPECT_TRUE(Holds(r.out, "sba session: " + name + "/Result0_Graph0.def: the graph cannot be re-created")) << r.out;
        r = s.Run("graph " + name + " VuserStateGraph");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(Holds(r.out, "sba graph: " + name + "/Result0_Graph0.def: the graph cannot be re-created")) << r.out;
        const TFolderState after = StateOf(folder);
        const bool present = damaged.count("Result0_Graph0.def") > 0;
        if (present) {
            EXPECT_EQ(after.at("Result0_Graph0.def"), damaged.at("Result0_Graph0.def"));
            EXPECT_TRUE(Holds(after.at(name + ".sba"), "NumGraphs=2")) << after.at(name + ".sba");
            EXPECT_TRUE(Holds(after.at("Result0_Graph1.def"), "TemplateName=VuserStateGraph"));
        }
        r = s.Run("session " + name);
        EXPECT_EQ(r.status, present ? 3 : 0) << r.out;
        EXPECT_TRUE(Holds(r.out, ": Running Vusers (")) << r.out;
    }
    // An import into such a session (of a run it does not hold yet) names the graph too, and keeps its file.
    const std::string folder = s.CopyBase("gimport");
    Replace(folder + "/Result0_Graph0.def", Garbage(2048));
    ASSERT_EQ(Shell(test::BinaryDir() + "/bin/gen_run run2 seed=8 groups=1 vusers=2 hosts=1 duration=120", s.dir.str()).status, 0);
    const RunResult r = s.Run("import run2 --session gimport");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(Holds(r.out, "sba import: ")) << r.out;
    EXPECT_TRUE(Holds(r.out, "Result0_Graph0.def: the graph cannot be re-created")) << r.out;
    EXPECT_EQ(ReadFile(folder + "/Result0_Graph0.def"), Garbage(2048));
}

// Counts out of bounds in the session file are read as what the file and its folder hold, and
// named: sba session ends at once.
TEST(SessionSafety, CountsAreBoundedByWhatTheSessionFileHolds) {
    SessionSafetySetting& s = Setting();
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        int status;
        const char* text;  // on stderr
    } const cases[] = {
        {"results", "NumResults=1", "NumResults=1000000000", 3, "NumResults=1000000000 does not match the 1 result sections"},
        {"noresults", "NumResults=1", "NumResults=0", 3, "NumResults=0 does not match the 1 result sections"},
        {"graphs", "NumGraphs=1", "NumGraphs=1000000000", 3, "Result0_Graph1.def: the graph cannot be re-created: the file is missing"},
        {"negative", "NumGraphs=1", "NumGraphs=-1", 3, "NumGraphs=-1 does not match the 1 graph files"},
        {"workfiles", "NumWorkFiles=", "NumWorkFiles=1000000000\nX=", 0, ""},
        {"filters", "NumFilters=0", "NumFilters=1000000000", 0, ""},
    };
    for (const Case& c : cases) {
        const std::string name = std::string("c") + c.name;
        SCOPED_TRACE(name);
        const std::string folder = s.CopyBase(name);
        Rewrite(folder + "/" + name + ".sba", c.from, c.to);
        const RunResult r = s.Run("session " + name);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_TRUE(Holds(r.out, c.text)) << r.out;
        EXPECT_TRUE(Holds(r.out, "graph 1: Average Transaction Response Time")) << r.out;
    }
    // A session file cut in half lost the sections that list the result and its graph: said so.
    const std::string folder = s.CopyBase("ccut");
    const std::string text = ReadFile(folder + "/ccut.sba");
    Replace(folder + "/ccut.sba", text.substr(0, text.size() / 2));
    const RunResult r = s.Run("session ccut");
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_TRUE(Holds(r.out, "does not match")) << r.out;
}

}  // namespace
}  // namespace sba
