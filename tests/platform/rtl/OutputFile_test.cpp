// Output files written whole: what may stand in the target's place, and that a failing write
// leaves the old file and no half-written one beside it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "OutputFile.h"
#include "TestSupport.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

// The names in the folder, sorted.
std::vector<std::string> Names(const test::TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OutputFileTest, WhatStandsInTheTargetsPlaceIsReplacedOrRefused) {
    struct Case {
        const char* what;
        std::function<void(const test::TempDir&, const std::string&)> make;
        const char* reason;  // nullptr: written
    } const cases[] = {
        {"nothing", [](const test::TempDir&, const std::string&) {}, nullptr},
        {"a file", [](const test::TempDir& d, const std::string&) { d.write("out.html", "old and longer"); }, nullptr},
        {"a link to a file",
         [](const test::TempDir& d, const std::string& t) { fs::create_symlink(d.write("victim", "keep"), t); }, nullptr},
        {"a link to a folder",
         [](const test::TempDir& d, const std::string& t) {
             fs::create_directory(d.file("victim"));
             fs::create_symlink(d.file("victim"), t);
         },
         nullptr},
        {"a dangling link", [](const test::TempDir& d, const std::string& t) { fs::create_symlink(d.file("gone"), t); },
         nullptr},
        {"a folder", [](const test::TempDir&, const std::string& t) { fs::create_directory(t); }, "It is a folder"},
        {"a FIFO", [](const test::TempDir&, const std::string& t) { ASSERT_EQ(::mkfifo(t.c_str(), 0600), 0); },
         "It is no plain file"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const std::string target = dir.file("out.html");
        c.make(dir, target);
        const std::vector<std::string> before = Names(dir);
        try {
            WriteOutputFile(target, "<html></html>");
            EXPECT_EQ(c.reason, nullptr) << c.what;
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target))) << c.what;
            EXPECT_EQ(test::ReadWholeFile(target), "<html></html>") << c.what;
            if (fs::is_regular_file(dir.file("victim"))) {
                EXPECT_EQ(test::ReadWholeFile(dir.file("victim")), "keep") << c.what;
            }
        } catch (const EOutputError& e) {
            ASSERT_NE(c.reason, nullptr) << c.what << ": " << e.what();
            EXPECT_EQ(e.Message(), "Cannot write file \"" + target + "\": " + c.reason) << c.what;
            EXPECT_EQ(Names(dir), before) << c.what;
        }
    }
}

TEST(OutputFileTest, FailuresNameTheTargetAndLeaveTheOldFileWithoutTraces) {
    test::TempDir dir;
    const std::string target = dir.write("page.html", "old");
    try {
        WriteOutputFile(dir.file("missing/page.html"), "x");
        ADD_FAILURE() << "no error";
    } catch (const EOutputError& e) {
        EXPECT_EQ(e.Reason(), "No such file or directory");
    }
    {  // A writer that gives up, and one that never commits.
        TOutputFile out(target);
        out.Write("new");
        EXPECT_THROW(out.Fail("the encoder stopped"), EOutputError);
    }
    {
        TOutputFile out(target);
        out.Write("new");
    }
    EXPECT_EQ(test::ReadWholeFile(target), "old");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"page.html"});

    // A write the system refuses half-way (here the file size limit, as a full disk would).
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            WriteOutputFile(target, std::string(100000, 'x'));
        } catch (const EOutputError& e) {
            ::_exit(e.Message() == "Cannot write file \"" + target + "\": File too large" ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(test::ReadWholeFile(target), "old");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"page.html"});
}

// A killed writer's new file is removed by a later run for the targets it writes; the new file of a
// writer at work (here in this process), files of other targets and files of other names stay.
TEST(OutputFileTest, LeftoversOfKilledWritersGoAndTheFileOfAWriterAtWorkStays) {
    test::TempDir dir;
    const pid_t child = ::fork();
    if (child == 0) {
        TOutputFile out(dir.file("page.html"));
        out.Write("cut short");
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::vector<std::string> killed = Names(dir);
    ASSERT_EQ(killed.size(), 1u);
    ASSERT_EQ(killed[0].rfind(".page.html.", 0), 0u) << killed[0];
    for (const char* other : {".page.html.bak", ".page.html.ab", ".other.html.Ab12Cd", "page.html.Ab12Cd", ".page.html.Ab-2Cd"})
        dir.write(other, "kept");
    TOutputFile atWork(dir.file("page.html"));
    atWork.Write("new");
    const auto pages = [](const std::string& target) { return target == "page.html"; };
    RemoveOutputLeftovers(dir.str(), pages);
    std::vector<std::string> left = Names(dir);
    EXPECT_EQ(std::count(left.begin(), left.end(), killed[0]), 0);
    EXPECT_EQ(left.size(), 6u);
    atWork.Commit();
    EXPECT_EQ(test::ReadWholeFile(dir.file("page.html")), "new");
    RemoveOutputLeftovers(dir.str(), [](const std::string&) { return false; });
    EXPECT_EQ(Names(dir).size(), 6u);
}

}  // namespace
}  // namespace sba
