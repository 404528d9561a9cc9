// Runs the host program as a user would.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "SbaTexts.h"
#include "TestSupport.h"

namespace sba {

namespace {

struct RunResult {
    int status = -1;
    std::string out;
};

RunResult RunSba(const std::string& args) {
    RunResult r;
    std::string cmd = test::BinaryDir() + "/bin/sba " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

}  // namespace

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
