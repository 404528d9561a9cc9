// The fact tables' rows as the last import counted them: written whole in one transaction, read back
// by table name in any case, forgotten on request, and nothing on a database that never had them.
#include "SbaTableRowCounts.h"

#include <gtest/gtest.h>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "DbBackend.h"
#include "DbTypes.h"
#include "TestSupport.h"

namespace sba {
namespace {

TEST(TableRowCounts, WrittenWholeReadBackAndForgotten) {
    test::TempDir dir;
    const std::string path = dir.file("counts.mdb");
    CreateSqliteDatabaseFile(path);
    TAdoConnection c;
    c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path);
    c.Open();
    EXPECT_TRUE(ReadTableRowCounts(c).empty());
    ForgetTableRowCounts(c);
    EXPECT_FALSE(IsTableRowCountsTable("TableRowCount"));
    EXPECT_TRUE(IsTableRowCountsTable("tablerowcounts"));

    // Names that need quoting; counts past 32 bits.
    WriteTableRowCounts(c, {{"EVENT_METER", {9000000000, 9000000123}}, {"IT'S ]; --", {0, 0}}});
    auto counts = ReadTableRowCounts(c);
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts["EVENT_METER"].Rows, 9000000000);
    EXPECT_EQ(counts["EVENT_METER"].RowMark, 9000000123);
    EXPECT_EQ(counts["IT'S ]; --"].Rows, 0);
    // A later writing replaces every count; names are read in upper case.
    WriteTableRowCounts(c, {{"Error_meter", {3, 4}}});
    counts = ReadTableRowCounts(c);
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts["ERROR_METER"].RowMark, 4);
    ForgetTableRowCounts(c);
    EXPECT_TRUE(ReadTableRowCounts(c).empty());
    // A writing that fails changes nothing: here the table stands in the way as a view.
    WriteTableRowCounts(c, {{"A", {1, 1}}});
    c.Execute("DROP TABLE [TableRowCounts]");
    c.Execute("CREATE VIEW [TableRowCounts] AS SELECT 'A' AS [Table Name], 1 AS [Rows], 1 AS [Row Mark]");
    EXPECT_THROW(WriteTableRowCounts(c, {{"B", {2, 2}}}), EDatabaseError);
    EXPECT_FALSE(c.InTransaction());
}

}  // namespace
}  // namespace sba
