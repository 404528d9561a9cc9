// Every single graph of the data directory, over a session of two generated results and also grouped
// by result name, fills the same graph table with the statement that aggregates the fact table first
// as with the statement as written: every row and column, in order, with the values' storage types
// on the file database and floats within 1e-12 relative. The server keeps the statement as written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AdoConnection.h"
#include "DbTypes.h"
#include "GeneratedRunSession.h"
#include "IniFiles.h"
#include "SbaData.h"
#include "SbaGraphStatement.h"
#include "SbaResultMgr.h"
#include "SbaSingleChartData.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WiseQuery.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

// One cell: its storage type (file database) and its value, a float kept as a number.
struct TCell {
    std::string Type;
    std::string Text;
    double Number = 0;
    bool IsFloat = false;
};
using TTableRows = std::vector<std::vector<TCell>>;

bool SameCell(const TCell& a, const TCell& b) {
    if (a.Type != b.Type || a.IsFloat != b.IsFloat) return false;
    if (!a.IsFloat) return a.Text == b.Text;
    return a.Number == b.Number || std::fabs(a.Number - b.Number) <= 1e-12 * std::max(std::fabs(a.Number), std::fabs(b.Number));
}

std::string CellText(const TCell& c) { return c.Type + ":" + (c.IsFloat ? FloatToStr(c.Number) : c.Text); }

// The graph of one definition built once with either statement.
struct TBuilt {
    std::string Sql;
    std::vector<std::string> Columns;
    TTableRows Rows;
    int32_t Code = -1;
};

class AggregateFirstTemplates : public test::TGeneratedRunSessionTest {
protected:
    AggregateFirstTemplates() : TGeneratedRunSessionTest("aggfirst") {}
    void TearDown() override {
        SetAggregateFirst(true);
        TGeneratedRunSessionTest::TearDown();
    }

    void ImportTwoRuns() {
        const std::vector<std::string> common = {"generation=7", "groups=1", "vusers=3", "hosts=2", "duration=240",
                                                 "start=1700000000", "eve_datapoints=20", "eve_transactions=6",
                                                 "eve_web=2", "eve_errors=3", "wan=1", "server_bd=1", "sqlbd=2",
                                                 "monitors=4"};
        for (int seed : {21, 22}) {
            std::vector<std::string> knobs = common;
            knobs.push_back("seed=" + IntToStr(seed));
            ASSERT_NE(test::AddGeneratedRun(session_, *mgr_, "run" + IntToStr(seed), knobs), nullptr)
                << mgr_->LastImportError;
        }
        ASSERT_EQ(mgr_->GetCount(), 2);
    }

    TTableRows Rows(const std::string& table, std::vector<std::string>& columns) {
        columns = Db().ExecuteQuery("SELECT * FROM " + QuoteName(table) + " WHERE 1 = 0")->FieldNames();
        std::string list;
        for (const std::string& c : columns)
            list += (list.empty() ? "" : ", ") + (Server() ? "'' AS t, " : "typeof(" + QuoteName(c) + "), ") + QuoteName(c);
        TTableRows rows;
        auto set = Db().ExecuteQuery("SELECT " + list + " FROM " + QuoteName(table));
        for (; !set->Eof(); set->Next()) {
            std::vector<TCell> row;
            for (size_t i = 0; i < columns.size(); ++i) {
                TCell cell;
                cell.Type = set->Fields(static_cast<int>(2 * i)).AsString();
                const Variant v = set->Fields(static_cast<int>(2 * i + 1)).Value();
                cell.IsFloat = v.Type() == VarType::Double;
                if (cell.IsFloat) cell.Number = v.AsDouble();
                else cell.Text = set->Fields(static_cast<int>(2 * i + 1)).AsString();
                row.push_back(cell);
            }
            rows.push_back(row);
        }
        return rows;
    }

    TBuilt Build(const std::string& def, bool first, bool byResult) {
        SetAggregateFirst(first);
        TBuilt built;
        auto chart = TSba_SingleChartData::CreateFromFile(mgr_->GetFirstResult(), def, false);
        chart->SetUseQueryCache(false);
        if (byResult) chart->AddResultNameGroupBy();
        built.Code = chart->Build();
        // The statement without its graph table's name, which is new at every build.
        const std::string sql = chart->Data->Driver().ExecutedSql();
        built.Sql = TWiseQuery::KeyOf(sql, TWiseQuery::TargetOf(sql));
        const std::string table = chart->Data->GetResultTableName();
        if (built.Code == 0) built.Rows = Rows(table, built.Columns);
        chart->DropResultTable();
        return built;
    }
};

TEST_P(AggregateFirstTemplates, EverySingleGraphFillsTheSameGraphTable) {
    ASSERT_NO_FATAL_FAILURE(ImportTwoRuns());
    // Each statement runs: none is answered from the query-result cache.
    TAllowWiseQueryScope noCache(false);
    std::vector<std::string> rewritten;
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(session_.DataDir())) {
        if (entry.path().extension() != ".def") continue;
        const std::string def = entry.path().string();
        if (TMemIniFile(def).ReadString("BasicInfo", "ChartType", "") != "Simple") continue;
        for (bool byResult : {false, true}) {
            const std::string name = entry.path().stem().string() + (byResult ? " by result" : "");
            SCOPED_TRACE(name);
            const TBuilt written = Build(def, false, byResult);
            const TBuilt first = Build(def, true, byResult);
            ASSERT_EQ(first.Code, written.Code) << first.Sql;
            if (first.Sql != written.Sql) rewritten.push_back(name);
            if (Server()) {
                EXPECT_EQ(first.Sql, written.Sql);
            }
            EXPECT_EQ(first.Columns, written.Columns) << first.Sql;
            ASSERT_EQ(first.Rows.size(), written.Rows.size()) << first.Sql;
            for (size_t r = 0; r < first.Rows.size(); ++r)
                for (size_t c = 0; c < first.Rows[r].size(); ++c)
                    EXPECT_TRUE(SameCell(first.Rows[r][c], written.Rows[r][c]))
                        << "row " << r << " column " << written.Columns[c] << ": " << CellText(first.Rows[r][c])
                        << " against " << CellText(written.Rows[r][c]) << "\n"
                        << first.Sql;
            ++compared;
        }
    }
    EXPECT_GT(compared, 20);
    if (Server()) return;
    // The summary's statements are of the star shape, with and without the result's name.
    for (const char* name : {"TransactionSummary", "ResponseTimeSummary", "TransactionSummary by result",
                             "ResponseTimeSummary by result"})
        EXPECT_NE(std::find(rewritten.begin(), rewritten.end(), name), rewritten.end()) << name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, AggregateFirstTemplates, ::testing::Values(0, 2), test::KindName);

}  // namespace
}  // namespace sba
