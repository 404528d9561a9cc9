// sba import over generated runs: rows per table, a second result, bad input and exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "TestSupport.h"

namespace sba {
namespace {

struct RunResult {
    int status = -1;
    std::string out;
};

RunResult Shell(const std::string& command, const std::string& cwd) {
    RunResult r;
    const std::string cmd = "cd '" + cwd + "' && " + command + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int st = ::pclose(p);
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
    const std::string knobs = " seed=7 groups=2 vusers=5 hosts=2 rendezvous=3 pauses=0 duration=600";
    ASSERT_EQ(Shell(Bin("gen_run") + " run" + knobs, dir.str()).status, 0);
    RunResult r = Shell(Bin("sba") + " import run", dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char* line : {"\nResult=1\n", "\nVuserEvent_meter=70\n", "\nEvent_meter=5\n", "\nEvent_map=3\n",
                             "\nVuserGroup=2\n", "\nVuserId=10\n", "\nScript=2\n", "\nHost=2\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir.file("run.mdb")));
    // The same session gains a further result.
    ASSERT_EQ(Shell(Bin("gen_run") + " other" + knobs, dir.str()).status, 0);
    r = Shell(Bin("sba") + " import other --session run.sba", dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\nResult=2\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nVuserEvent_meter=140\n"), std::string::npos) << r.out;
}

TEST_F(ImportCommandTest, BadInputGetsItsExitCodeAndOneLine) {
    dir.write("two/a.sbr", "[Scenario]\n");
    dir.write("two/b.sbr", "[Scenario]\n");
    dir.write("none/readme.txt", "x");
    dir.write("broken/broken.sbr", "[Scenario]\nStart_time=1700000000\nStop_time=1700000100\n");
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
        {"import broken", 3, "failed"},  // no controller event file
    };
    for (const Case& c : cases) {
        const RunResult r = Shell(Bin("sba") + " " + c.args, dir.str());
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.text), std::string::npos) << c.args << "\n" << r.out;
    }
}

}  // namespace
}  // namespace sba
