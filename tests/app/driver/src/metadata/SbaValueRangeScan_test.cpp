// The value ranges per base value from one pass over the fact rows, against the catalogue's
// statement over the same rows of an SQLite analysis database: the same names, order and doubles,
// or no answer where the pass would compare otherwise (the statement then gives the records).
#include "SbaValueRangeScan.h"

#include <string>
#include <vector>

#include "PgTestServer.h"
#include "SbaRelatedContinuousDimension.h"
#include "ValueRangeScanFixture.h"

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

using test::RangesText;
using ValueRangeScan = test::ValueRangeDb;

TEST_F(ValueRangeScan, GivesTheStatementsRangesOrLeavesThemToIt) {
    for (const TScanCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        Fill(c.MapRows, c.FactRows);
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
    Fill(kCases[0].MapRows, kCases[0].FactRows);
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
