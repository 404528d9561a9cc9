/*
 * Runs the import's error log from opening to closing against real files in a temporary folder.
 * The fixture writes the on/off switch and the line limit to settings first, since a log must find
 * them when it opens. Single messages, warning lists and raw-file lines then go through the write
 * methods, which move one shared counter. CloseErrorLog appends the database errors held by the
 * data module and hands back the path, or an empty name when nothing was counted. The tests
 * compare the counter, that name and the lines on disk.
 */
#include "ImportErrorLog.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "ImportTestSession.h"
#include "SbaLoaderMetadataDataModule.h"
#include "SysUtils.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

// Splits at CR LF only, so a lone LF stays inside its line. The loop leaves from just past the
// last terminator: for "a\r\nb" that is 3 while the size is 4, and the check at the end fails.
std::vector<std::string> LogLines(const std::string& path) {
    const std::string text = test::ReadWholeFile(path);
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
        lines.push_back(text.substr(from, at - from));
    EXPECT_EQ(from, text.size()) << "every line ends with CR LF";
    return lines;
}

class ErrorLogTest : public ::testing::Test {
protected:
    void EnableLog(bool on, int maxErrors = 20000) {
        // The switch is written under [General] of the product ini, the limit to the general
        // settings, so the two can be varied apart.
        session_.WriteProductIni(std::string("[General]\nEnableLog=") + (on ? "1" : "0") + "\n");
        session_.WriteGeneralSettings("MaxErrInLog=" + std::to_string(maxErrors));
    }
    test::ImportSession session_;
    TSba_LoaderMetadataDataModule md_;  // not connected: only its error list is used
};

TEST_F(ErrorLogTest, OffWritesNothing) {
    EnableLog(false, 3);
    TSba_ImportErrorLog log;
    log.Open();
    EXPECT_FALSE(log.FLogEnabled);
    // The limit is read even though the log is off.
    EXPECT_EQ(log.FMaxErrInLog, 3);
    EXPECT_FALSE(log.WriteErrorLog("Fatal Error"));
    EXPECT_FALSE(log.WriteWarning({"75003 Transaction : <", "t", "> InstanceID: ", "1", ". Vuser not found"}));
    log.WriteWarningList({"75001 Monitor Data Point : m. DataPoint .def file is missing or empty."});
    EXPECT_EQ(log.FErrorCount, 0);
    std::string name = "unchanged";
    // Gives the close something it could write; with the log off even a database error leaves the
    // name and the folder untouched.
    md_.AddSqlError("SQL Error: x", nullptr);
    log.CloseErrorLog(name, &md_);
    EXPECT_EQ(name, "unchanged");
    EXPECT_TRUE(fs::is_empty(session_.TempFolder()));
}

TEST_F(ErrorLogTest, HeaderLimitAndLimitLine) {
    EnableLog(true, 3);
    TSba_ImportErrorLog log;
    log.Open();
    ASSERT_TRUE(log.FLogEnabled);
    const std::string prefix = session_.TempFolder() + "Ana_";
    ASSERT_TRUE(log.FLogFileName.starts_with(prefix) && log.FLogFileName.ends_with(".log")) << log.FLogFileName;
    // Cuts the prefix in front and the 4 characters of ".log" behind, which leaves the part that
    // tells one log from another.
    const std::string unique = log.FLogFileName.substr(prefix.size(), log.FLogFileName.size() - prefix.size() - 4);
    EXPECT_TRUE(!unique.empty() && unique.find_first_not_of("0123456789") == std::string::npos) << unique;
    // Opened while the first log is still open; with equal names the two would share one file.
    TSba_ImportErrorLog other;
    other.Open();
    EXPECT_NE(other.FLogFileName, log.FLogFileName);

    // Five warnings meet a limit of 3: t0 to t2 are written and counted, t3 and t4 are dropped.
    for (int i = 0; i < 5; ++i)
        log.WriteWarning({"75003 Transaction : <", "t" + std::to_string(i), "> InstanceID: ", std::to_string(i),
                          ". Vuser not found"});
    EXPECT_EQ(log.FErrorCount, 3);
    EXPECT_FALSE(log.WriteErrorLog("dropped"));
    std::string name;
    log.CloseErrorLog(name, &md_);
    EXPECT_EQ(name, log.FLogFileName);
    const std::vector<std::string> lines = LogLines(name);
    // Header, three warnings and the limit line: 1 + 3 + 1.
    ASSERT_EQ(lines.size(), 5u);
    // "Analysis Error log: <" + short date and long time + ">", such as "<12/15/2026 1:05:09 PM>".
    const std::string head = "Analysis Error log: <";
    ASSERT_TRUE(lines[0].starts_with(head) && lines[0].ends_with("M>")) << lines[0];
    // Removes the head and the closing ">". The sample above becomes "12/15/2026 1:05:09 PM", with
    // two slashes and two colons.
    const std::string stamp = lines[0].substr(head.size(), lines[0].size() - head.size() - 1);
    EXPECT_EQ(std::count(stamp.begin(), stamp.end(), '/'), 2) << stamp;
    EXPECT_EQ(std::count(stamp.begin(), stamp.end(), ':'), 2) << stamp;
    EXPECT_EQ(stamp.find_first_not_of("0123456789/: APM"), std::string::npos) << stamp;
    EXPECT_EQ(lines[1], "75003 Transaction : <t0> InstanceID: 0. Vuser not found");
    EXPECT_EQ(lines[3], "75003 Transaction : <t2> InstanceID: 2. Vuser not found");
    EXPECT_EQ(lines[4], "Max error number reached: <3>");
}

TEST_F(ErrorLogTest, ListsAndDatabaseErrorsPassTheLimit) {
    EnableLog(true, 3);
    TSba_ImportErrorLog log;
    log.Open();
    for (int i = 0; i < 3; ++i) log.WriteErrorLog("Error: " + std::to_string(i));
    std::vector<std::string> missing;
    for (int i = 0; i < 10; ++i)
        missing.push_back("75001 Monitor Data Point : m" + std::to_string(i) + ". DataPoint .def file is missing or empty.");
    log.WriteWarningList(missing);
    // The three single errors have used up the limit, yet the list's ten lines are still written
    // and counted: 3 + 10.
    EXPECT_EQ(log.FErrorCount, 13);
    md_.AddSqlError("SQL Error: DELETE FROM x;", nullptr);
    md_.AddSqlError("The key : \"k\" already exists in table Host", nullptr);
    std::string name;
    log.CloseErrorLog(name, &md_);
    // Closing counts the two database errors but not the line that announces them: 13 + 2.
    EXPECT_EQ(log.FErrorCount, 15);
    const std::vector<std::string> lines = LogLines(name);
    // Header, single errors, list, announcing line, database errors and limit line make 18, so the
    // list takes indexes 4 to 13.
    ASSERT_EQ(lines.size(), 1u + 3 + 10 + 1 + 2 + 1);
    EXPECT_EQ(lines[4], missing[0]);
    EXPECT_EQ(lines[13], missing[9]);
    // The database errors follow their count, which says the result is incomplete.
    EXPECT_EQ(lines[14], "75018 Database : 2 statements of the import failed in the database (below): their rows are missing");
    EXPECT_EQ(lines[15], "SQL Error: DELETE FROM x;");
    EXPECT_EQ(lines[16], "The key : \"k\" already exists in table Host");
    EXPECT_EQ(lines[17], "Max error number reached: <3>");
}

TEST_F(ErrorLogTest, ALogWithoutCountedLinesIsDeleted) {
    EnableLog(true);
    {
        TSba_ImportErrorLog log;
        log.Open();
        // Copied now because the close clears FLogFileName.
        const std::string path = log.FLogFileName;
        ASSERT_TRUE(fs::exists(path));
        // Starts non-empty so that the check below sees the close clear it; a disabled log would
        // have left it alone.
        std::string name = "x";
        log.CloseErrorLog(name, &md_);
        EXPECT_EQ(name, "");
        EXPECT_EQ(log.FLogFileName, "");
        EXPECT_FALSE(fs::exists(path));
    }
    {
        // Database errors alone make the log worth showing.
        TSba_ImportErrorLog log;
        log.Open();
        // md_ serves the whole test, so this error has to come after the first block, which needs
        // an empty list.
        md_.AddSqlError("SQL Error: x", nullptr);
        std::string name;
        log.CloseErrorLog(name, &md_);
        // Header, announcing line and the error itself; the limit of 20000 is not reached, so no
        // limit line follows.
        EXPECT_EQ(LogLines(name).size(), 3u);
    }
    {
        // A log nobody closes (a successful import) is deleted with its loader when it holds nothing.
        std::string path;
        {
            TSba_ImportErrorLog log;
            log.Open();
            path = log.FLogFileName;
        }
        EXPECT_FALSE(fs::exists(path));
    }
}

// A numbered warning whose write fails raises; an ordinary message is only not counted.
TEST_F(ErrorLogTest, FailedWrites) {
    EnableLog(true);
    TSba_ImportErrorLog log;
    log.Open();
    ASSERT_TRUE(log.WriteErrorLog("first"));
    const auto size = fs::file_size(log.FLogFileName);
    struct sigaction ignore {}, previous {};
    // A write past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with EFBIG instead.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Set to the size the file already has, so the next byte fails. Only the soft limit moves,
    // which lets the old value be restored without privileges.
    small.rlim_cur = size;
    setrlimit(RLIMIT_FSIZE, &small);
    // The outcomes are kept in flags and checked after the limit is lifted, because it applies to
    // any regular file the process writes, not just the log.
    const bool written = log.WriteErrorLog("beyond the file size limit");
    bool raised = false;
    try {
        log.WriteWarning({"75013 - Web Page Breakdown - resources without a page. Transaction Instance Id - ", "7"});
    } catch (const EInOutError&) {
        raised = true;
    }
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_FALSE(written);
    EXPECT_TRUE(raised);
    // Only "first" is counted; neither failed write moves the counter.
    EXPECT_EQ(log.FErrorCount, 1);
}

TEST_F(ErrorLogTest, ALogThatCannotBeCreatedRaises) {
    EnableLog(true);
    // Names a folder that does not exist, so the log file cannot be created there.
    test::ScopedEnv temp("TMPDIR", session_.Dir().file("no/such/folder"));
    TSba_ImportErrorLog log;
    EXPECT_THROW(log.Open(), EInOutError);
}

// Lines about raw files are counted, and the first kept, with the log off, on, or full; the process
// switch turns the log on whatever the product ini says.
TEST_F(ErrorLogTest, RawFileProblemsAreCountedWhateverTheLog) {
    struct Case {
        bool on;
        int limit;
        bool forced;
        int written;  // counted lines in the file
    };
    // Of 12 lines, the file gets none when off, 2 when on with a limit of 2, and all 12 when the
    // switch overrules an ini that says off.
    for (const Case c : {Case{false, 20000, false, 0}, Case{true, 2, false, 2}, Case{false, 20000, true, 12}}) {
        SCOPED_TRACE(std::to_string(c.on) + "/" + std::to_string(c.limit) + "/" + std::to_string(c.forced));
        EnableLog(c.on, c.limit);
        SetImportErrorLogAlwaysOn(c.forced);
        TSba_ImportErrorLog log;
        log.Open();
        // The switch belongs to the process. Open has already acted on it, and left on it would
        // leak into the next case and later tests.
        SetImportErrorLogAlwaysOn(false);
        EXPECT_EQ(log.FLogEnabled, c.on || c.forced);
        for (int i = 0; i < 12; ++i) log.WriteFileProblem("File :<f" + std::to_string(i) + ">: is damaged.");
        EXPECT_EQ(log.FFileProblems, 12);
        // The counter runs on to 12 while the kept texts stop at a fixed number.
        ASSERT_EQ(log.FFileProblemLines.size(), TSba_ImportErrorLog::KeptFileProblemLines);
        EXPECT_EQ(log.FFileProblemLines[0], "File :<f0>: is damaged.");
        EXPECT_EQ(log.FErrorCount, c.written);
        std::string name;
        // A null data module is accepted: there are simply no database errors to append.
        log.CloseErrorLog(name, nullptr);
        if (c.written == 0) continue;
        const std::vector<std::string> lines = LogLines(name);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[1], "File :<f0>: is damaged.");
        fs::remove(name);
    }
}

}  // namespace
}  // namespace sba
