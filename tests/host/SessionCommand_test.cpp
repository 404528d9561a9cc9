// sba session opens a session through the automation server and lists what it holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CommandRuns.h"
#include "TestSupport.h"

namespace sba {
namespace {

class SessionCommandTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::ScopedEnv reg{"SBA_REGISTRY_FILE", dir.file("registry.ini")};
    test::ScopedEnv win{"SBA_WINDOWS_DIR", dir.file("windows")};
    test::ScopedEnv tmp{"TMPDIR", dir.str()};
    test::ScopedEnv home{"SBA_HOME", std::nullopt};
    std::string Sba(const std::string& args) const { return test::BinaryDir() + "/bin/sba " + args; }
};

TEST_F(SessionCommandTest, ItNeedsTheRegisteredServer) {
    std::filesystem::create_directories(dir.file("s"));
    const RunResult r = Shell(Sba("session s"), dir.str());
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.out.find("0x80040154"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("sba register"), std::string::npos) << r.out;
}

// Sessions written by older versions are converted on opening and list their graphs with data.
TEST_F(SessionCommandTest, OlderSessionsAreConvertedAndOpened) {
    ASSERT_EQ(Shell(Sba("register"), dir.str()).status, 0);
    for (int version : {0, 4})
        for (int kind : {0, 1}) {
            const std::string name = "old" + std::to_string(version) + std::to_string(kind);
            SCOPED_TRACE(name);
            ASSERT_EQ(Shell(test::BinaryDir() + "/bin/old_session " + name + " version=" + std::to_string(version) +
                                " kind=" + std::to_string(kind),
                            dir.str())
                          .status,
                      0);
            const RunResult r = Shell(Sba("session " + name), dir.str());
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_NE(r.out.find("version: older\n"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("result 0: "), std::string::npos) << r.out;
            for (const char* title : {"Average Transaction Response Time", "Transaction Summary", "Hits per Second",
                                      "Transaction Response Time (Percentile)"})
                EXPECT_NE(r.out.find(std::string(": ") + title + " ("), std::string::npos) << title << "\n" << r.out;
            EXPECT_EQ(r.out.find(" (0 measurements)"), std::string::npos) << r.out;
            EXPECT_NE(test::ReadWholeFile(dir.file(name + "/" + name + ".sba")).find("VerNo=7"), std::string::npos);
        }
}

TEST_F(SessionCommandTest, ItListsTheResultsAndTellsTheVersion) {
    ASSERT_EQ(Shell(Sba("register"), dir.str()).status, 0);
    ASSERT_EQ(Shell(test::BinaryDir() + "/bin/gen_run run seed=7 groups=1 vusers=2 hosts=1 duration=120", dir.str()).status,
              0);
    std::filesystem::create_directories(dir.file("s"));
    ASSERT_EQ(Shell(Sba("import run --session s/s.sba"), dir.str()).status, 0);

    const RunResult r = Shell(Sba("session s/"), dir.str());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("version: current\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("result 0: " + dir.file("run/run.sbr") + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("result 1:"), std::string::npos) << r.out;

    struct Case {
        const char* folder;
        const char* sessionFile;  // written into the folder; nullptr: none
        int status;
        const char* text;
    };
    const Case cases[] = {{"none", nullptr, 2, "version: none"},
                          {"old", "[Workspace]\nVerNo=0\n", 3, "Failed to convert session"},
                          {"empty", "[Workspace]\nVerNo=7\nNumResults=0\n", 0, "version: current"}};
    for (const Case& c : cases) {
        std::filesystem::create_directories(dir.file(c.folder));
        if (c.sessionFile) dir.write(std::string(c.folder) + "/" + c.folder + ".sba", c.sessionFile);
        const RunResult other = Shell(Sba(std::string("session ") + c.folder), dir.str());
        EXPECT_EQ(other.status, c.status) << c.folder << "\n" << other.out;
        EXPECT_NE(other.out.find(c.text), std::string::npos) << c.folder << "\n" << other.out;
    }
    EXPECT_EQ(Shell(Sba("session"), dir.str()).status, 2);
}

}  // namespace
}  // namespace sba
