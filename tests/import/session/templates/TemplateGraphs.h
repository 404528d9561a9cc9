#pragma once
// The shipped single graphs over generated results: a run with data for every template, the graph
// of a template built with or without the aggregate-first form, and a graph table read whole for
// comparison (every row and column in order, each value with its storage type on the file
// database, floats as numbers compared within 1e-12 relative).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "DbTypes.h"
#include "GeneratedRunSession.h"
#include "IniFiles.h"
#include "SbaData.h"
#include "SbaDriverDataModule.h"
#include "SbaGraphStatement.h"
#include "SbaResultMgr.h"
#include "SbaSingleChartData.h"
#include "SysUtils.h"
#include "WiseQuery.h"

namespace sba::test {

struct TCell {
    std::string Type;
    std::string Text;
    double Number = 0;
    bool IsFloat = false;
};
using TTableRows = std::vector<std::vector<TCell>>;

inline bool SameCell(const TCell& a, const TCell& b) {
    if (a.Type != b.Type || a.IsFloat != b.IsFloat) return false;
    if (!a.IsFloat) return a.Text == b.Text;
    return a.Number == b.Number ||
           std::fabs(a.Number - b.Number) <= 1e-12 * std::max(std::fabs(a.Number), std::fabs(b.Number));
}

inline std::string CellText(const TCell& c) { return c.Type + ":" + (c.IsFloat ? FloatToStr(c.Number) : c.Text); }

// The rows of Table and its columns (name and declared type); without storage types on the server kind.
inline TTableRows GraphTableRows(TAdoConnection& db, const std::string& table, bool server,
                                 std::vector<std::string>& columns) {
    std::vector<std::string> names;
    columns.clear();
    {
        auto shape = db.ExecuteQuery("SELECT * FROM " + QuoteName(table) + " WHERE 1 = 0");
        for (int i = 0; i < shape->FieldCount(); ++i) {
            names.push_back(shape->Fields(i).FieldName());
            // With its declared type: the graph documents read the fields' kinds.
            columns.push_back(names.back() + " " + shape->Fields(i).DeclaredType());
        }
    }
    std::string list;
    for (const std::string& c : names)
        list += (list.empty() ? "" : ", ") + (server ? "'' AS t, " : "typeof(" + QuoteName(c) + "), ") + QuoteName(c);
    TTableRows rows;
    auto set = db.ExecuteQuery("SELECT " + list + " FROM " + QuoteName(table));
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

// Expects the same columns and rows, naming the first cells that differ and the statement.
inline void ExpectSameRows(const std::vector<std::string>& columns, const TTableRows& rows,
                           const std::vector<std::string>& expectedColumns, const TTableRows& expected,
                           const std::string& sql) {
    EXPECT_EQ(columns, expectedColumns) << sql;
    ASSERT_EQ(rows.size(), expected.size()) << sql;
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size() && c < expected[r].size(); ++c)
            EXPECT_TRUE(SameCell(rows[r][c], expected[r][c]))
                << "row " << r << " column " << expectedColumns[c] << ": " << CellText(rows[r][c]) << " against "
                << CellText(expected[r][c]) << "\n"
                << sql;
}

// The single-graph definitions of the session's data directory, in the directory's order.
inline std::vector<std::string> SingleGraphDefinitions(const ImportSession& session) {
    std::vector<std::string> defs;
    for (const auto& entry : std::filesystem::directory_iterator(session.DataDir()))
        if (entry.path().extension() == ".def" &&
            TMemIniFile(entry.path().string()).ReadString("BasicInfo", "ChartType", "") == "Simple")
            defs.push_back(entry.path().string());
    return defs;
}

// The graph of one definition built once.
struct TBuilt {
    std::string Sql;  // the statement run, without its graph table's name
    std::vector<std::string> Columns;  // name and declared type
    TTableRows Rows;
    int32_t Code = -1;
    std::string KeptInner;  // the inner statement of a graph filled through kept parts, else empty
};

class TTemplateGraphsTest : public TGeneratedRunSessionTest {
protected:
    using TGeneratedRunSessionTest::TGeneratedRunSessionTest;
    void TearDown() override {
        SetAggregateFirst(true);
        TGeneratedRunSessionTest::TearDown();
    }

    // A run of seed Seed with data for every template, added to the session.
    void ImportRun(int seed) {
        const std::vector<std::string> knobs = {
            "generation=7", "groups=1", "vusers=3", "hosts=2", "duration=240", "start=1700000000",
            "eve_datapoints=20", "eve_transactions=6", "eve_web=2", "eve_errors=3", "wan=1", "server_bd=1",
            "sqlbd=2", "monitors=4", "seed=" + IntToStr(seed)};
        ASSERT_NE(AddGeneratedRun(session_, *mgr_, "run" + IntToStr(seed), knobs), nullptr) << mgr_->LastImportError;
    }

    // The graph of Def over the first result, with or without the aggregate-first form, grouped by the
    // result's name when ByResult; its graph table is dropped after it was read.
    TBuilt Build(const std::string& def, bool first, bool byResult) {
        SetAggregateFirst(first);
        TBuilt built;
        auto chart = TSba_SingleChartData::CreateFromFile(mgr_->GetFirstResult(), def, false);
        chart->SetUseQueryCache(false);
        if (byResult) chart->AddResultNameGroupBy();
        built.Code = chart->Build();
        const TSba_DriverDataModule& driver = chart->Data->Driver();
        const std::string sql = driver.ExecutedSql();
        built.Sql = TWiseQuery::KeyOf(sql, TWiseQuery::TargetOf(sql));
        if (driver.KeptParts()) built.KeptInner = driver.KeptParts()->Form.Inner();
        const std::string table = chart->Data->GetResultTableName();
        if (built.Code == 0) built.Rows = GraphTableRows(Db(), table, Server(), built.Columns);
        chart->DropResultTable();
        return built;
    }
};

}  // namespace sba::test
