// Sessions on media that refuse writes (inside a mount namespace of the test's own; skipped where the
// system allows none): a session on a read-only file system opens for reading without a lock file
// and the commands that save it say so, and a full file system that stops the lock fails the
// command, naming the lock file and the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "OutputCheck.h"
#include "RoadSetting.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

// Maps each regular file below the folder, by its path relative to that folder, to its bytes.
// Comparing two such maps shows changed content as well as a file added or gone, so a lock file
// left behind would count as a difference.
std::map<std::string, std::string> SessionBytes(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = ReadFile(e.path().string());
    return files;
}

// Built at the first call and shared by both tests; each test works on its own session, so neither
// depends on the other having run.
RoadSetting& MediaRoad() {
    static RoadSetting road({"ro", "full"});
    return road;
}

// Tries the very namespaces the tests need by running a command that does nothing in them; a
// refusal, or no unshare at all, gives a nonzero status and the test is skipped.
bool MountNamespaces(const RoadSetting& road) { return Shell("unshare -r -m true", road.dir.str()).status == 0; }

TEST(SessionMedia, ASessionOnAReadOnlyFileSystemOpensForReadingAndSavingSaysSo) {
    RoadSetting& road = MediaRoad();
    if (!MountNamespaces(road)) GTEST_SKIP() << "no mount namespace here: the read-only case needs unshare -r -m";
    // Saved while the folder is still writable, and before the bytes are recorded.
    ASSERT_EQ(road.Run("graph ro ResponseTime").status, 0);
    const auto before = SessionBytes(road.File("ro"));
    fs::create_directories(road.File("out"));
    const struct Command {
        const char* name;
        const char* args;
        int status;
        const char* says;
    } commands[] = {
        {"session", "session ro", 0, "graph 1: Average Transaction Response Time"},
        {"report", "report ro out/ro.html", 0, "report out/ro.html (1 graphs)"},
        {"excel", "excel ro out/xls", 0, "wrote out/xls/Report0.xls"},
        {"graph", "graph ro VuserStateGraph", 3, "sba graph: the session ro/ro.sba is on a read-only file system: sba graph saves into it"},
        {"import", "import run --session ro", 3, "/ro/ro.sba is on a read-only file system: sba import saves into it"},
    };
    // Binding ro onto itself makes it a mount of its own, so the remount turns only that folder
    // read-only and out/ stays writable. Exit 9 keeps the commands from running on a writable
    // session if mounting fails.
    std::string script = "mount --bind ro ro && mount -o remount,bind,ro ro || exit 9; ";
    // Each status goes to its own file, because the script itself ends with the status of the last
    // echo.
    for (const Command& c : commands)
        script += road.Sba(c.args) + " > " + c.name + ".out 2>&1; echo $? > " + c.name + ".rc; ";
    ASSERT_EQ(Shell("unshare -r -m sh -c '" + script + "'", road.dir.str()).status, 0);
    for (const Command& c : commands) {
        const std::string out = ReadFile(road.File(std::string(c.name) + ".out"));
        EXPECT_EQ(ReadFile(road.File(std::string(c.name) + ".rc")), std::to_string(c.status) + "\n") << c.name << "\n" << out;
        EXPECT_TRUE(Says(out, c.says)) << c.name << "\n" << out;
    }
    const TOutputCheck check = CheckOutputs(road.File("out/ro.html"));
    EXPECT_TRUE(check.Ok()) << (check.Errors.empty() ? "" : check.Errors[0]);
    EXPECT_EQ(SessionBytes(road.File("ro")), before);
}

// The tmpfs runs out of inodes, not bytes: touch makes empty files until one fails, so no lock
// file can be created.
TEST(SessionMedia, AFullFileSystemThatStopsTheLockFailsTheCommand) {
    RoadSetting& road = MediaRoad();
    if (!MountNamespaces(road)) GTEST_SKIP() << "no mount namespace here: the full case needs unshare -r -m";
    // Only a mount point: the tmpfs is visible inside the namespace alone, so output and statuses
    // are written to its parent folder, where the test can read them and inodes remain.
    fs::create_directories(road.File("fs"));
    // The session copied in, then every inode of the file system taken.
    const std::string script =
        "mount -t tmpfs -o size=64m,nr_inodes=256 none fs || exit 9; cp -r full fs/ || exit 8; mkdir fs/fill; "
        "i=0; while touch fs/fill/$i 2>/dev/null; do i=$((i+1)); done; cd fs; " +
        road.Sba("session full") + " > ../full-session.out 2>&1; echo $? > ../full-session.rc; " +
        road.Sba("graph full VuserStateGraph") + " > ../full-graph.out 2>&1; echo $? > ../full-graph.rc";
    ASSERT_EQ(Shell("unshare -r -m sh -c '" + script + "'", road.dir.str()).status, 0);
    // Even session, which only opens, must fail here: a full file system is not treated like a
    // read-only one.
    for (const char* command : {"session", "graph"}) {
        const std::string out = ReadFile(road.File(std::string("full-") + command + ".out"));
        EXPECT_EQ(ReadFile(road.File(std::string("full-") + command + ".rc")), "3\n") << command << "\n" << out;
        EXPECT_TRUE(Says(out, "the session full/full.sba cannot be locked: Cannot open the lock file full/full.lck: No "
                              "space left on device"))
            << command << "\n"
            << out;
    }
}

}  // namespace
}  // namespace sba
