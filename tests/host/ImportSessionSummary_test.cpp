// The session's own summary that sba import makes through the session object: its values against the
// run's manifest in the session page and in the report's summary page, kept by opening and saving the
// session again, a session of two results summed up as the import's own page sums it up, and the
// progress line of the import.
#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "CommandRuns.h"
#include "IniFiles.h"
#include "OutputCheck.h"
#include "TestSupport.h"

namespace sba {
namespace {

class SessionSummaryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Run("register").status, 0); }
    RunResult Run(const std::string& args) const { return Shell(test::BinaryDir() + "/bin/sba " + args, dir.str()); }
    void Generate(const std::string& run, const std::string& knobs) const {
        const RunResult r = Shell(test::BinaryDir() + "/bin/gen_run " + run + " " + knobs, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
    }
    std::string Text(const std::string& page) const { return PageText(dir.file(page)); }
    void ExpectChecked(const std::string& file) const {
        const TOutputCheck check = CheckOutputs(dir.file(file));
        for (const std::string& e : check.Errors) ADD_FAILURE() << e;
    }

    test::TempDir dir;
    test::ScopedEnv reg{"SBA_REGISTRY_FILE", dir.file("registry.ini")};
    test::ScopedEnv win{"SBA_WINDOWS_DIR", dir.file("windows")};
    test::ScopedEnv tmp{"TMPDIR", dir.str()};
    test::ScopedEnv home{"SBA_HOME", std::nullopt};
};

// "dd/mm/yyyy hh:nn:ss" of a time in seconds since 1970, in the time zone of the tests.
std::string ShownTime(long seconds) {
    const std::time_t t = seconds;
    std::tm parts{};
    localtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &parts);
    return text;
}

// The rows of the summary's table of transactions by end status: name and count, from the page text,
// where each bar shows the count of each end status ("Fail 2, Pass 95") before the row's total.
std::vector<std::pair<std::string, long>> TransactionCounts(const std::string& text) {
    std::vector<std::pair<std::string, long>> rows;
    const size_t at = text.find("Transaction Name End Status Transactions ");
    if (at == std::string::npos) return rows;
    static const std::regex row(R"(^(trans_\d+) ((?:\w+ \d+,? )*)(\d+) )");
    static const std::regex status(R"(\w+ (\d+))");
    std::string rest = text.substr(at + 41);
    for (std::smatch m; std::regex_search(rest, m, row); rest = m.suffix()) {
        long shown = 0;
        const std::string statuses = m[2];
        for (auto it = std::sregex_iterator(statuses.begin(), statuses.end(), status); it != std::sregex_iterator(); ++it)
            shown += std::stol((*it)[1]);
        EXPECT_EQ(shown, std::stol(m[3])) << "the bar's counts add up to the row's total: " << m[0];
        rows.emplace_back(m[1], std::stol(m[3]));
    }
    return rows;
}

// The percentages of the command's progress line, in order.
std::vector<int> ProgressShown(const std::string& out) {
    std::vector<int> shown;
    static const std::regex step(R"(importing [^\r\n]*: *(\d+)%)");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), step); it != std::sregex_iterator(); ++it)
        shown.push_back(std::stoi((*it)[1]));
    return shown;
}

TEST_F(SessionSummaryTest, TheSessionPageAndTheReportShowTheRunAsItsManifestKnowsIt) {
    Generate("run", "seed=5 groups=2 vusers=3 hosts=1 duration=300 transactions=3 pauses=0");
    RunResult r = Run("import run --session s");
    ASSERT_EQ(r.status, 0) << r.out;
    // One scale from the load to the saved session.
    const std::vector<int> shown = ProgressShown(r.out);
    ASSERT_FALSE(shown.empty()) << r.out;
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_GT(shown[i], shown[i - 1]) << r.out;
    EXPECT_EQ(shown.back(), 100) << r.out;

    const TMemIniFile manifest(dir.file("run.manifest.ini"));
    const long start = manifest.ReadInteger("Knobs", "start", 0), duration = manifest.ReadInteger("Knobs", "duration", 0);
    const std::string period = "Period: " + ShownTime(start) + " - " + ShownTime(start + duration) + " ";
    const std::string vusers = "Maximum Running Vusers: " + std::to_string(manifest.ReadInteger("Knobs", "groups", 0) *
                                                                            manifest.ReadInteger("Knobs", "vusers", 0)) + " ";
    const std::string lasted = "Duration: " + std::to_string(duration / 60) + " minutes. ";
    // The session page is the summary the import evaluated.
    ExpectChecked("s/s.html");
    const std::string page = Text("s/s.html");
    EXPECT_EQ(page, Text("s/FD.html"));
    for (const std::string& line : {period, lasted, vusers, std::string("Result files: ") + dir.file("run/run.sbr")})
        EXPECT_NE(page.find(line), std::string::npos) << line << "\n" << page;
    // The transactions by end status: each of the run's, with as many as the vusers' files hold.
    std::vector<std::string> names, expected;
    long total = 0;
    for (const auto& [name, count] : TransactionCounts(page)) {
        names.push_back(name);
        total += count;
    }
    for (int i = 1; i <= manifest.ReadInteger("Knobs", "transactions", 0); ++i) expected.push_back("trans_" + std::to_string(i));
    EXPECT_EQ(names, expected) << page;
    EXPECT_EQ(total, manifest.ReadInteger("VuserFiles", "Transactions", -1)) << page;

    // Opening the session and saving it again keeps the summary with its values.
    const std::string saved = ReadFile(dir.file("s/s.asc"));
    ASSERT_NE(saved.find("FValue="), std::string::npos) << saved;
    ASSERT_EQ((r = Run("graph s VuserStateGraph")).status, 0) << r.out;
    EXPECT_EQ(ReadFile(dir.file("s/s.asc")), saved);
    EXPECT_EQ(Text("s/s.html"), page);

    // The report opens on the summary page: the same lines, with the summary's filter below them.
    std::filesystem::create_directories(dir.file("out"));
    ASSERT_EQ((r = Run("report s out/s.html")).status, 0) << r.out;
    ExpectChecked("out/s.html");
    const std::vector<std::string> frames = PageAttributeValues(dir.file("out/s.html"), "src");
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[2], "s/summary.html");
    const std::string summary = Text("out/s/summary.html");
    EXPECT_EQ(summary.rfind(page + " Filters:", 0), 0u) << summary << "\n" << page;
}

TEST_F(SessionSummaryTest, ASessionOfTwoResultsIsSummedUpAsTheImportSumsItUp) {
    Generate("run", "seed=5 groups=1 vusers=3 hosts=1 duration=300 transactions=2 pauses=0");
    Generate("run2", "seed=6 groups=2 vusers=2 hosts=1 duration=240 transactions=3 pauses=0");
    for (const char* run : {"run", "run2"}) {
        const RunResult r = Run(std::string("import ") + run + " --session s");
        ASSERT_EQ(r.status, 0) << run << "\n" << r.out;
    }
    ExpectChecked("s/s.html");
    const std::string page = Text("s/s.html");
    EXPECT_EQ(page, Text("s/FD.html"));
    EXPECT_NE(page.find("Result files: " + dir.file("run/run.sbr") + "," + dir.file("run2/run2.sbr") + " "),
              std::string::npos)
        << page;
    EXPECT_NE(page.find(" trans_3 "), std::string::npos) << "the second result's own transaction\n" << page;
}

// The period of a session of two runs goes from the earlier start to the later end whichever run
// came first: here the earlier run is the longer one, so that neither the last run imported nor
// the longest one gives both ends.
TEST_F(SessionSummaryTest, ThePeriodRunsFromTheEarliestStartToTheLatestEndInEitherOrder) {
    Generate("early", "seed=1 groups=1 vusers=2 hosts=1 duration=600 start=1719195979 pauses=0");
    Generate("late", "seed=2 groups=1 vusers=2 hosts=1 duration=300 start=1723997824 pauses=0");
    const std::string period = "Period: " + ShownTime(1719195979) + " - " + ShownTime(1723997824 + 300) + " ";
    for (const std::string session : {"ab", "ba"}) {
        for (const char* run : session == "ab" ? std::vector<const char*>{"early", "late"} : std::vector<const char*>{"late", "early"}) {
            const RunResult r = Run(std::string("import ") + run + " --session " + session);
            ASSERT_EQ(r.status, 0) << run << "\n" << r.out;
        }
        const std::string page = Text(session + "/FD.html");
        EXPECT_NE(page.find(period), std::string::npos) << session << ": " << period << "\n" << page;
        EXPECT_EQ(Text(session + "/" + session + ".html"), page) << session;
    }
}

}  // namespace
}  // namespace sba
