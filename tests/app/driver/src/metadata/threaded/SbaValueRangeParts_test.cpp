// The value-range pass over parts of the fact rows read at the same time, each on a connection of its
// own: by hand, and as the catalogue module parts a large table and the rows above a mark.
#include <string>
#include <utility>
#include <vector>

#include "SbaValueRangeScan.h"
#include "ValueRangeScanFixture.h"

namespace sba {
namespace {

using test::RangesText;
using ValueRangeParts = test::ValueRangeDb;

TEST_F(ValueRangeParts, ReadAtOnceTheyGiveTheRangesOfTheWhole) {
    // Parts by hand, each on a connection of its own.
    Fill({"1, 'b'", "2, 'a'", "3, 'b'", "9, 'y'", "9, 'x'"},
         {"1, 2.5", "1, NULL", "3, -7", "3, 1e300", "2, 0.0", "NULL, 100", "1, -1e-300", "9, 4.25", "3, 2.5", "2, -3"});
    const std::string groups = "select [Event_map].[Event ID], [Event Name] from [Event_map];";
    const auto rows = [](std::vector<std::string> conditions) {
        return TSba_ValueRangeRows{"[Event_meter]", "[Event ID]", "[Value]", std::move(conditions)};
    };
    const std::string where = " where [Event_meter].rowid ";
    std::vector<TRelatedContinuousDimensionValue> whole, parted;
    ASSERT_TRUE(ScanValueRanges(db_->Connection(), rows({""}), groups, whole));
    ASSERT_TRUE(ScanValueRanges(db_->Connection(),
                                rows({where + "<= 5", where + "> 5 and [Event_meter].rowid <= 8", where + "> 8"}), groups,
                                parted));
    EXPECT_EQ(RangesText(parted), RangesText(whole));
    EXPECT_EQ(RangesText(whole), RangesText(StatementRanges("")));
    // A part that refuses its rows refuses the whole.
    db_->Connection().Execute("INSERT INTO [Event_meter] ([Event ID], [Value]) VALUES (NULL, 'high')");
    EXPECT_FALSE(ScanValueRanges(db_->Connection(), rows({where + "<= 5", where + "> 5"}), groups, parted));
    EXPECT_TRUE(parted.empty());

    // Enough rows above a mark, and in the whole table, to be read in parts by the catalogue module.
    Fill({"1, 'a'", "2, 'b'", "3, 'c'"}, {"1, 1e9", "2, -1e9"});
    db_->Connection().Execute(
        "INSERT INTO [Event_meter] ([Event ID], [Value]) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
        "WHERE i < 250000) SELECT i % 3 + 1, (i * 7919) % 100003 * 0.5 FROM n");
    db_->Connection().Execute("INSERT INTO [Event_meter] ([Event ID], [Value]) VALUES (1, 3e9), (3, -3e9)");
    for (const auto& [condition, above] : {std::pair<std::string, int64_t>{"", -1}, {"[Event_meter].rowid > 2", 2}}) {
        SCOPED_TRACE(condition);
        std::vector<TRelatedContinuousDimensionValue> scanned;
        ASSERT_TRUE(md_.ScanDimensionRanges("Event_meter", "Value", condition, "Event Name", scanned, above));
        EXPECT_EQ(RangesText(scanned), RangesText(StatementRanges(condition)));
    }
}

}  // namespace
}  // namespace sba
