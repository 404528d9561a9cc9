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
#include <fstream>
#include <functional>

#include "Identity.h"
#include "OutputFile.h"
#include "TestSupport.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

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

// A killed writer's new file is removed by a later run for the targets it writes, as its name carries
// the identity of the folder's record; the new file of a writer at work (here in this process), files
// of other targets and files of the same shape that carry no identity of the record stay.
TEST(OutputFileTest, LeftoversOfKilledWritersGoAndTheFileOfAWriterAtWorkStays) {
    test::TempDir dir;
    const auto pages = [](const std::string& target) { return target == "page.html"; };
    const pid_t child = ::fork();
    if (child == 0) {
        RemoveOutputLeftovers(dir.str(), pages);
        TOutputFile out(dir.file("page.html"));
        out.Write("cut short");
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::vector<std::string> killed = Names(dir);
    ASSERT_EQ(killed.size(), 2u);
    ASSERT_EQ(killed[1], OutputRecordName);
    ASSERT_EQ(killed[0].rfind(".page.html.", 0), 0u) << killed[0];
    const std::string identity = killed[0].substr(11, 32);
    ASSERT_TRUE(IsIdentity(identity)) << killed[0];
    const std::vector<std::string> others = {".page.html.bak",
                                             ".page.html.ab",
                                             ".page.html.Ab12Cd",
                                             ".page.html.0123456789abcdef0123456789abcdef.Ab12Cd",
                                             ".page.html." + identity + ".Ab-2Cd",
                                             ".page.html." + identity.substr(1) + "0.Ab12Cd",
                                             ".other.html." + identity + ".Ab12Cd",
                                             "page.html." + identity + ".Ab12Cd"};
    for (const std::string& other : others) dir.write(other, "kept");
    // What a writer of the record itself killed before its commit left.
    const std::string recordLeft = "." + std::string(OutputRecordName) + "." + identity + ".Zz12Yy";
    dir.write(recordLeft, "[Output]");
    TOutputFile atWork(dir.file("page.html"));
    atWork.Write("new");
    RemoveOutputLeftovers(dir.str(), pages);
    std::vector<std::string> left = Names(dir);
    EXPECT_EQ(std::count(left.begin(), left.end(), killed[0]), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), recordLeft), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), fs::path(atWork.TempName()).filename().string()), 1);
    atWork.Commit();
    EXPECT_EQ(test::ReadWholeFile(dir.file("page.html")), "new");
    RemoveOutputLeftovers(dir.str(), pages);
    for (const std::string& other : others) EXPECT_EQ(test::ReadWholeFile(dir.file(other)), "kept") << other;
}

// The files an earlier run recorded go when the next one does not write them again and they are
// still as written; nothing else the folder holds goes, and a record that is not ours is left.
TEST(OutputFileTest, EarlierOutputsGoOnlyAsTheRecordVouchesForThem) {
    test::TempDir dir, outside;
    for (const char* name : {"a.html", "b.png", "c.xls", "d.html", "e.html"}) WriteOutputFile(dir.file(name), name);
    dir.write("mine.txt", "mine");
    RemoveEarlierOutputs(dir.str(), {"a.html", "b.png", "c.xls", "d.html", "e.html", "gone.html"});
    // The user changes one file, puts a link in place of another and a file of theirs in a third's.
    dir.write("b.png", "the user's picture");
    fs::remove(dir.file("c.xls"));
    fs::create_symlink(outside.write("c.xls", "c.xls"), dir.file("c.xls"));
    fs::remove(dir.file("e.html"));
    dir.write("e.html", "e.html");  // the same bytes: the file the record names
    RemoveEarlierOutputs(dir.str(), {"a.html"});
    EXPECT_EQ(Names(dir), (std::vector<std::string>{OutputRecordName, "a.html", "b.png", "c.xls", "mine.txt"}));
    EXPECT_EQ(test::ReadWholeFile(dir.file("b.png")), "the user's picture");
    EXPECT_EQ(test::ReadWholeFile(outside.file("c.xls")), "c.xls");

    // A record naming files outside the folder, or one that is not ours, removes nothing and is left.
    test::TempDir source;
    WriteOutputFile(source.file("mine.txt"), "mine");
    RemoveEarlierOutputs(source.str(), {"mine.txt"});
    const std::string kept = test::ReadWholeFile(source.file(OutputRecordName));
    const size_t at = kept.find("mine.txt=");
    ASSERT_NE(at, std::string::npos) << kept;
    const std::string proof = kept.substr(at + 9, kept.find('\n', at) - at - 9);
    struct Case {
        const char* what;
        std::string record;  // empty: a link to the source's record
        bool ours;
    } const cases[] = {
        {"names outside the folder", "[Output]\nIdentity=" + NewIdentity() + "\n[Files]\n../mine.txt=" + proof + "\n", true},
        {"no identity", "[Output]\nIdentity=12345\n[Files]\nmine.txt=" + proof + "\n", false},
        {"a link", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir parent;
        parent.write("mine.txt", "mine");
        fs::create_directories(parent.file("sub"));
        const std::string folder = parent.file("sub");
        const std::string record = folder + "/" + OutputRecordName;
        Put(folder + "/mine.txt", "mine");
        if (c.record.empty()) fs::create_symlink(source.file(OutputRecordName), record);
        else Put(record, c.record);
        RemoveEarlierOutputs(folder, {});
        EXPECT_EQ(test::ReadWholeFile(folder + "/mine.txt"), "mine");
        EXPECT_EQ(test::ReadWholeFile(parent.file("mine.txt")), "mine");
        if (!c.ours && !c.record.empty()) {
            EXPECT_EQ(test::ReadWholeFile(record), c.record);
        }
    }
    EXPECT_EQ(test::ReadWholeFile(source.file(OutputRecordName)), kept);
}

}  // namespace
}  // namespace sba
