// The value ranges per base value from one pass over the fact rows, against the catalogue's
// statement over the same rows of an SQLite analysis database: the same names, order and doubles,
// or no answer where the pass would compare otherwise (the statement then gives the records).
#include "SbaValueRangeScan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PgAnalysisDatabase.h"
#include "PgTestServer.h"
#include "AnalysisDatabaseConfig.h"
#include "SbaDatabaseDataModule.h"
#include "SbaMetadataDataModule.h"
#include "SbaRelatedContinuousDimension.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {
namespace {

struct TScanCase {
    const char* Name;
    std::vector<const char*> MapRows;   // "[Event ID], [Event Name]"
    std::vector<const char*> FactRows;  // "[Event ID], [Value]", inserted in this order
    const char* Condition;              // on the fact rows ("" for every row)
    bool Scanned;                       // the pass answers (else the statement gives the records)
};

// Names that sort apart only by their bytes, ids without a map row or without fact rows, rows
// without an id, nulls among the values, several ids of one name and one id of two names.
const std::vector<const char*> kMap = {"1, 'b'", "2, 'a'", "3, 'b'", "4, 'B'", "5, '\xc3\xa4'", "6, 'ab'", "8, 'c'",
                                       "9, 'y'", "9, 'x'"};
const std::vector<const char*> kFacts = {"1, 2.5",  "1, NULL", "3, -7",   "3, 1e300", "2, 0.0",  "4, 5",
                                         "5, 1.5", "6, 3",    "7, 9.0",  "NULL, 100", "1, -1e-300", "9, 4.25",
                                         "3, 2.5", "6, -3"};

const TScanCase kCases[] = {
    {"every row", kMap, kFacts, "", true},
    {"rows above a mark", kMap, kFacts, "[Event_meter].rowid > 4", true},
    {"no row", kMap, {}, "", true},
    {"no row above the mark", kMap, kFacts, "[Event_meter].rowid > 100", true},
    // A text would be the largest value; here the join drops its row.
    {"a value that is text", kMap, {"1, 2.5", "NULL, 'high'"}, "", false},
    {"an id that is no integer", kMap, {"1, 2.5", "2.5, 1"}, "", false},
    {"a name without values", kMap, {"1, 2.5", "2, NULL"}, "", false},
    {"an id whose name is null", {"1, 'a'", "2, NULL"}, {"1, 2.5", "2, 3"}, "", false},
};

std::string RangesText(const std::vector<TRelatedContinuousDimensionValue>& ranges) {
    std::ostringstream out;
    out.precision(17);
    for (const auto& r : ranges) out << r.Name << ":" << r.Min << ".." << r.Max << " ";
    return out.str();
}

class ValueRangeScan : public ::testing::Test {
protected:
    void SetUp() override {
        TAdoConnection unused;
        db_ = std::make_unique<TSba_DatabaseDataModule>(
            test::FreshAnalysisDatabase(false, unused, "", dir_.file("run.mdb"), dir_.file("run.mdb")));
        ASSERT_TRUE(db_->Connect(false));
        db_->SetHideSqlErrors(true);
        md_.SetDatabase(db_.get());
    }
    void TearDown() override { md_.SetDatabase(nullptr); }

    void Fill(const TScanCase& c) {
        TAdoConnection& connection = db_->Connection();
        connection.Execute("DELETE FROM [Event_map]");
        connection.Execute("DELETE FROM [Event_meter]");
        for (const char* row : c.MapRows)
            connection.Execute(std::string("INSERT INTO [Event_map] ([Event ID], [Event Name]) VALUES (") + row + ")");
        for (const char* row : c.FactRows)
            connection.Execute(std::string("INSERT INTO [Event_meter] ([Event ID], [Value]) VALUES (") + row + ")");
    }

    // The records the catalogue's statement gives for the condition on the fact rows.
    std::vector<TRelatedContinuousDimensionValue> StatementRanges(const std::string& condition) {
        std::vector<TRelatedContinuousDimensionValue> ranges;
        EXPECT_TRUE(md_.OpenDimensionValues("Event_meter", "Event_meter", "Value", 6, condition, "Event Name", true));
        for (TAdoDataSet& rs = md_.MetaDataQuery(); rs.Active() && !rs.Eof(); rs.Next())
            ranges.push_back({rs.FieldByName("Group_By").AsString(), rs.FieldByName("Minimum").AsFloat(),
                              rs.FieldByName("Maximun").AsFloat()});
        md_.MetaDataQuery().Close();
        return ranges;
    }

    test::TempDir dir_;
    std::unique_ptr<TSba_DatabaseDataModule> db_;
    TSba_MetadataDataModule md_;
};

TEST_F(ValueRangeScan, GivesTheStatementsRangesOrLeavesThemToIt) {
    for (const TScanCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        Fill(c);
        const std::vector<TRelatedContinuousDimensionValue> want = StatementRanges(c.Condition);
        std::vector<TRelatedContinuousDimensionValue> scanned;
        EXPECT_EQ(md_.ScanDimensionRanges("Event_meter", "Value", c.Condition, "Event Name", scanned), c.Scanned);
        EXPECT_EQ(RangesText(scanned), c.Scanned ? RangesText(want) : "");
        // The dimension's records are the statement's either way.
        TSba_RelatedContinuousDimension value("Value", "Event_meter", &md_);
        value.BaseDimension = "Event Name";
        ASSERT_TRUE(value.LoadRecordsFromDB("Event_meter", c.Condition, true));
        std::vector<TRelatedContinuousDimensionValue> loaded(static_cast<size_t>(value.NumValues));
        for (int32_t i = 0; i < value.NumValues; ++i) value.GetValueRecord(i, loaded[static_cast<size_t>(i)]);
        EXPECT_EQ(RangesText(loaded), RangesText(want));
    }
    // A condition on a joined table's column leaves the rows to the statement's join.
    Fill(kCases[0]);
    std::vector<TRelatedContinuousDimensionValue> scanned;
    EXPECT_FALSE(md_.ScanDimensionRanges("Event_meter", "Value", "", "Event ID", scanned));
    EXPECT_FALSE(md_.ScanDimensionRanges("Event_meter", "Value", "", "", scanned));
}

TEST(ValueRangeScanServer, TheServerKindRunsTheStatement) {
    SBA_REQUIRE_PG_SERVER();
    TAdoConnection server;
    const std::string name = test::PgTestDbName("vrs");
    {
        TSba_DatabaseDataModule db(test::FreshAnalysisDatabase(true, server, name, "", ""));
        db.SetAttached(true);
        ASSERT_TRUE(db.Connect(false));
        db.Connection().Execute("INSERT INTO [Event_map] ([Event ID], [Event Name]) VALUES (1, 'a')");
        db.Connection().Execute("INSERT INTO [Event_meter] ([Event ID], [Value]) VALUES (1, 2.5)");
        TSba_MetadataDataModule md;
        md.SetDatabase(&db);
        std::vector<TRelatedContinuousDimensionValue> scanned;
        EXPECT_FALSE(md.ScanDimensionRanges("Event_meter", "Value", "", "Event Name", scanned));
        md.SetDatabase(nullptr);
    }
    server.Execute("DROP DATABASE IF EXISTS [" + name + "]");
}

}  // namespace
}  // namespace sba
