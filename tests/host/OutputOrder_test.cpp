// What a graph's outputs list and when: names in the order a person reads them (trans_2 before
// trans_10) in spreadsheets, reports and summary rows, alike on both kinds of database, and time
// columns that say where each step lies.
#include <filesystem>
#include <regex>

#include "ImportCommandFixture.h"
#include "SpreadsheetReading.h"

namespace sba {
namespace {

using Sheet = std::vector<std::vector<std::string>>;

// The "trans_<n>" names of the texts, in their order.
std::vector<std::string> TransactionNames(const std::vector<std::string>& texts) {
    std::vector<std::string> names;
    for (const std::string& t : texts)
        if (std::regex_match(t, std::regex("trans_[0-9]+"))) names.push_back(t);
    return names;
}
std::vector<std::string> TransactionNames(const std::string& text) {
    std::vector<std::string> names;
    const std::regex name("trans_[0-9]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator(); ++it)
        names.push_back(it->str());
    return names;
}
// Ascending by their numbers.
bool ByNumber(const std::vector<std::string>& names) {
    for (size_t i = 1; i < names.size(); ++i)
        if (std::stoi(names[i - 1].substr(6)) >= std::stoi(names[i].substr(6))) return false;
    return names.size() > 1;
}
std::vector<std::string> FirstColumn(const Sheet& sheet) {
    std::vector<std::string> column;
    for (const auto& row : sheet) column.push_back(row.empty() ? "" : row[0]);
    return column;
}

class OutputOrder : public ImportCommandTest {
protected:
    // A session of twelve transactions with its graphs, spreadsheets and report; the spreadsheets
    // by file name.
    std::map<std::string, Sheet> MakeOutputs(const std::string& session, const std::string& server) {
        const RunResult i = Shell(Bin("sba") + " import run --session " + session + server, dir.str());
        EXPECT_EQ(i.status, 0) << i.out;
        for (const char* graph : {"ResponseTime", "TransactionSummary", "Percentile"}) {
            const RunResult g = Shell(Bin("sba") + " graph " + session + " " + graph, dir.str());
            EXPECT_EQ(g.status, 0) << g.out;
        }
        const RunResult x = Shell(Bin("sba") + " excel " + session + " " + session + "-xls", dir.str());
        EXPECT_EQ(x.status, 0) << x.out;
        std::filesystem::create_directories(dir.file(session + "-rep"));
        const RunResult r = Shell(Bin("sba") + " report " + session + " " + session + "-rep/r.html", dir.str());
        EXPECT_EQ(r.status, 0) << r.out;
        std::map<std::string, Sheet> sheets;
        for (const char* name : {"Report0.xls", "Report1.xls", "Report2.xls"})
            sheets[name] = test::ReadSpreadsheet(dir.file(session + "-xls/" + name));
        return sheets;
    }
    void SetUp() override {
        ImportCommandTest::SetUp();
        ASSERT_EQ(Shell(Bin("gen_run") + " run seed=7 groups=1 vusers=3 hosts=1 duration=600 transactions=12", dir.str()).status,
                  0);
    }
};

TEST_F(OutputOrder, NamesAreListedByTheNumbersWithinThemInEveryOutput) {
    const std::map<std::string, Sheet> sheets = MakeOutputs("s", "");
    // Response times and percentiles: one column a transaction; the summary graph: one row each.
    for (const char* name : {"Report0.xls", "Report2.xls"}) {
        ASSERT_FALSE(sheets.at(name).empty()) << name;
        EXPECT_TRUE(ByNumber(TransactionNames(sheets.at(name)[0]))) << name;
    }
    EXPECT_TRUE(ByNumber(TransactionNames(FirstColumn(sheets.at("Report1.xls")))));
    // The report's spreadsheets and the summary's tables (each table lists every transaction once).
    EXPECT_EQ(test::ReadSpreadsheet(dir.file("s-rep/r/Report0.xls"))[0], sheets.at("Report0.xls")[0]);
    const std::vector<std::string> summary = TransactionNames(ReadFile(dir.file("s-rep/r/summary.html")));
    ASSERT_EQ(summary.size() % 2, 0u);
    const size_t half = summary.size() / 2;
    EXPECT_TRUE(ByNumber({summary.begin(), summary.begin() + static_cast<std::ptrdiff_t>(half)}));
    EXPECT_TRUE(ByNumber({summary.begin() + static_cast<std::ptrdiff_t>(half), summary.end()}));
}

TEST_F(OutputOrder, BothKindsListTheNamesAlike) {
    SBA_REQUIRE_PG_SERVER();
    const std::map<std::string, Sheet> file = MakeOutputs("f", "");
    const std::map<std::string, Sheet> server = MakeOutputs("p", " --server " + test::PgServerSource());
    const std::string database = TMemIniFile(dir.file("p/p.sba")).ReadString("Workspace", "DataBaseName", "");
    if (!database.empty()) DropServerDatabase(database);
    for (const char* name : {"Report0.xls", "Report2.xls"}) {
        ASSERT_FALSE(file.at(name).empty() || server.at(name).empty()) << name;
        EXPECT_EQ(server.at(name)[0], file.at(name)[0]) << name;
    }
    EXPECT_EQ(FirstColumn(server.at("Report1.xls")), FirstColumn(file.at("Report1.xls")));
}

// Steps of 64 s in a run of more than an hour: every time of the spreadsheet says its seconds.
TEST_F(ImportCommandTest, TheTimeColumnOfASpreadsheetSaysWhereEachStepLies) {
    ASSERT_EQ(Shell(Bin("gen_run") + " run seed=7 groups=1 vusers=3 hosts=1 duration=3700", dir.str()).status, 0);
    ASSERT_EQ(Shell(Bin("sba") + " import run --session s", dir.str()).status, 0);
    const RunResult g = Shell(Bin("sba") + " graph s VuserStateGraph", dir.str());
    ASSERT_EQ(g.status, 0) << g.out;
    ASSERT_EQ(Shell(Bin("sba") + " excel s xls", dir.str()).status, 0);
    const Sheet sheet = test::ReadSpreadsheet(dir.file("xls/Report0.xls"));
    ASSERT_GT(sheet.size(), 3u);
    bool secondsShown = false;
    std::set<int> times;
    for (size_t r = 1; r < sheet.size(); ++r) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(sheet[r][0], m, std::regex("([0-9]{2}):([0-9]{2}):([0-9]{2})"))) << sheet[r][0];
        const int seconds = std::stoi(m[1]) * 3600 + std::stoi(m[2]) * 60 + std::stoi(m[3]);
        EXPECT_EQ(seconds % 64, 0) << sheet[r][0];
        EXPECT_TRUE(times.insert(seconds).second) << sheet[r][0];
        secondsShown |= seconds % 60 != 0;
    }
    EXPECT_TRUE(secondsShown);
}

}  // namespace
}  // namespace sba
