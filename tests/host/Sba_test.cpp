// Runs the host program as a user would.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CommandRuns.h"
#include "SbaTexts.h"
#include "TestSupport.h"

namespace sba {

// Starts the built command-line programs in processes of their own and checks the exit status and
// the printed text: the demo's settings, the usage texts and the answer to an unknown command.
// Where a command could touch the store, scoped environment variables first point the registry
// file and the Windows folder into a temporary folder. With SBA_HOME unset, the demo must report
// the data folder of the build. The expected number of texts comes from SbaTextCount, so adding a
// text needs no change here.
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
    // An unknown command is named first, then the usage.
    for (const char* command : {"frobnicate", "--nosuch", "Graph"}) {
        RunResult bad = RunSba(command);
        EXPECT_EQ(bad.status, 2) << command;
        // rfind with position 0 can match at the start alone, so a result of 0 means that the
        // output begins with this text. "Graph" is in the list because command names are
        // case-sensitive: "graph" would be known.
        EXPECT_EQ(bad.out.rfind("sba: unknown command \"" + std::string(command) + "\"\nusage: sba", 0), 0u) << bad.out;
    }
    // A known command with arguments it does not take gets the usage alone.
    EXPECT_EQ(RunSba("demo extra").out.rfind("usage: sba", 0), 0u);
}

// Each program of the build a user may run answers --help with its usage on stdout, and makes nothing.
TEST(SbaHost, EveryProgramAnswersHelpWithItsUsage) {
    test::TempDir dir;
    for (const char* program : {"sba", "gen_run", "old_session", "check_outputs", "sba_make_templates"}) {
        for (const char* flag : {"--help", "-h"}) {
            // The third argument sends stderr to a file, which leaves r.out with stdout alone.
            const RunResult r = Shell(test::BinaryDir() + "/bin/" + program + " " + flag, dir.str(), dir.file("err"));
            EXPECT_EQ(r.status, 0) << program << " " << flag << "\n" << r.out;
            // The space after the name matters: without it, "usage: sba" would also accept the
            // usage of sba_make_templates.
            EXPECT_EQ(r.out.rfind("usage: " + std::string(program) + " ", 0), 0u) << program << " " << flag << "\n" << r.out;
            // The folder starts empty and is the current folder of the run, so the stderr file
            // must be its single entry afterwards.
            EXPECT_EQ(Entries(dir.str()), "err\n") << program << " " << flag;
        }
    }
}

TEST(SbaHost, HelpAfterACommandPrintsItsUsageOnStdout) {
    test::TempDir dir;
    test::ScopedEnv reg("SBA_REGISTRY_FILE", dir.file("registry.ini"));
    test::ScopedEnv win("SBA_WINDOWS_DIR", dir.file("windows"));
    // The row with "run --session s" before --help checks that the flag still wins after other
    // arguments. Some rows stop before the options, because the usage is compared as a prefix.
    struct Case {
        const char* args;
        const char* usage;
    } const cases[] = {
        {"demo --help", "usage: sba demo\n"},
        {"register --help", "usage: sba register [library]\n"},
        {"unregister -h", "usage: sba unregister [library]\n"},
        {"client --help", "usage: sba client [ProgID|{CLSID}]\n"},
        {"import --help", "usage: sba import <result folder> [--session <folder>] [--server <host>] [--summary]\n"},
        {"import run --session s --help", "usage: sba import <result folder>"},
        {"session --help", "usage: sba session <folder>\n"},
        {"graph --help", "usage: sba graph <session> <template> [--result <i>]"},
        {"report --help", "usage: sba report <session> <file> [--browser ie|nc]\n"},
        {"excel --help", "usage: sba excel <session> <folder> [--graph <id> [--name <file>]]\n"},
        {"stats --help", "usage: sba stats <session> <base template> <to template> --names <a,b,...>"},
    };
    for (const Case& c : cases) {
        // The usage alone on stdout.
        const RunResult r = RunSba(c.args, "", dir.file("stderr.txt"));
        EXPECT_EQ(r.status, 0) << c.args << "\n" << r.out;
        EXPECT_EQ(r.out.rfind(c.usage, 0), 0u) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find("\n\n"), std::string::npos) << c.args << ": what the command does follows\n" << r.out;
        EXPECT_EQ(test::ReadWholeFile(dir.file("stderr.txt")), "") << c.args;
    }
    // Nothing was registered, imported or made.
    EXPECT_FALSE(std::filesystem::exists(dir.file("registry.ini")));
}

}  // namespace sba
