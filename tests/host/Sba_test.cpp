// Runs the host program as a user would.
#include <gtest/gtest.h>

#include <string>

#include "CommandRuns.h"
#include "SbaTexts.h"
#include "TestSupport.h"

namespace sba {

TEST(SbaHost, DemoPrintsDataDirectorySettingsAndTexts) {
    test::TempDir dir;
    test::ScopedEnv reg("SBA_REGISTRY_FILE", dir.file("registry.ini"));
    test::ScopedEnv win("SBA_WINDOWS_DIR", dir.file("windows"));
    test::ScopedEnv home("SBA_HOME", std::nullopt);
    RunResult r = RunSba("demo");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Data directory:      " + test::BinaryDir() + "/data/"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("DelStr             <#>"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ChartWidth         780"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Texts: " + std::to_string(SbaTextCount())), std::string::npos) << r.out;
}

TEST(SbaHost, HelpAndUnknownCommands) {
    RunResult help = RunSba("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: sba"), std::string::npos);
    RunResult bad = RunSba("frobnicate");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.out.find("usage: sba"), std::string::npos);
}

}  // namespace sba
