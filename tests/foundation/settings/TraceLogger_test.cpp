/*
 * Checks where trace lines go, depending on the environment variable that names the trace file.
 * InitTraceLogger reads the variable and sets up the logger shared by the process; TraceLogger and
 * LogTraceError then use it, and DoneTraceLogger lets go of the file. Problems with the file
 * silence tracing and do not reach the caller as exceptions.
 */
#include "TraceLogger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "TestSupport.h"
#include "Thread.h"

using namespace sba;
using sba::test::ReadWholeFile;
using sba::test::ScopedEnv;
using sba::test::TempDir;

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the line break and does not report an empty line after the last one, so a file
    // ending in "\n" gives just its real lines.
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

class TraceLoggerTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The variable is read when InitTraceLogger runs, so it has to be removed first. The new
        // start then replaces a logger that may still hold a file in this test's directory.
        ScopedEnv off(TraceLogFileVariable, std::nullopt);
        InitTraceLogger();
    }
    TempDir dir;
};

}  // namespace

TEST_F(TraceLoggerTest, LinesCarryTheThreadId) {
    const std::string file = dir.file("trace.log");
    ScopedEnv env(TraceLogFileVariable, file);
    InitTraceLogger();
    auto log = TraceLogger();
    log->Enter();
    log->Message("hello");
    log->Exit();
    LogTraceError("bad thing");
    const std::string tid = std::to_string(GetCurrentThreadId());
    // Error lines put "Error: " before the thread id, while the others begin with the id. Enter
    // and Exit write a fixed text.
    EXPECT_EQ(Lines(ReadWholeFile(file)),
              (std::vector<std::string>{tid + " Enter: NOT SUPPORTED YET.", tid + " hello",
                                        tid + " Exit: NOT SUPPORTED YET.", "Error: " + tid + " bad thing"}));
}

TEST_F(TraceLoggerTest, WithoutTheVariableNothingIsWritten) {
    ScopedEnv env(TraceLogFileVariable, std::nullopt);
    InitTraceLogger();
    // Even without tracing there is a logger object to call, just not one that writes to a file,
    // so callers need no null check.
    EXPECT_EQ(dynamic_cast<TSbFileLogger*>(TraceLogger().get()), nullptr);
    TraceLogger()->Message("x");
    LogTraceError("y");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    // An empty value counts the same as an unset variable.
    ScopedEnv empty(TraceLogFileVariable, "");
    InitTraceLogger();
    EXPECT_EQ(dynamic_cast<TSbFileLogger*>(TraceLogger().get()), nullptr);
}

TEST_F(TraceLoggerTest, ExistingFileIsAppendedTo) {
    const std::string file = dir.write("trace.log", "old line\n");
    ScopedEnv env(TraceLogFileVariable, file);
    InitTraceLogger();
    TraceLogger()->Message("new");
    EXPECT_EQ(ReadWholeFile(file), "old line\n" + std::to_string(GetCurrentThreadId()) + " new\n");
}

TEST_F(TraceLoggerTest, MissingFolderLeavesTracingSilent) {
    const std::string file = dir.file("no/such/folder/trace.log");
    ScopedEnv env(TraceLogFileVariable, file);
    InitTraceLogger();
    auto* fileLogger = dynamic_cast<TSbFileLogger*>(TraceLogger().get());
    // A file logger is still installed when its file cannot be opened. It reports itself as not
    // open and drops the messages.
    ASSERT_NE(fileLogger, nullptr);
    EXPECT_FALSE(fileLogger->IsOpen());
    EXPECT_NO_THROW(TraceLogger()->Message("x"));
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(TraceLoggerTest, FailedWriteClosesTheLogWithoutRaising) {
    // On Linux this device opens normally but fails each write as if the disk were full, which
    // separates a failed write from a failed open.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
    TSbFileLogger log("/dev/full");
    ASSERT_TRUE(log.IsOpen());
    EXPECT_NO_THROW(log.Message("disk is full"));
    // The first failed write closes the log, so later calls have nothing to write to and do not
    // raise either.
    EXPECT_FALSE(log.IsOpen());
    EXPECT_NO_THROW(log.Error("still nothing"));
}

TEST_F(TraceLoggerTest, DoneReleasesTheFile) {
    const std::string file = dir.file("trace.log");
    ScopedEnv env(TraceLogFileVariable, file);
    InitTraceLogger();
    DoneTraceLogger();
    TraceLogger()->Message("after unload");
    // The file exists but is empty: starting the logger created it, and the message after the
    // unload no longer reached it.
    EXPECT_EQ(ReadWholeFile(file), "");
}
