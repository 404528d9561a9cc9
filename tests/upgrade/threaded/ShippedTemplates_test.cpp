// The shipped conversion templates bring sessions of versions 4 to 6 to the tables, columns and
// catalogue of a fresh template database, with the paths as tree ids.
#include <algorithm>
#include <set>

#include "ConvertsionTemplate.h"
#include "FileSystem.h"
#include "OutputCheck.h"
#include "SbaChartDataInit.h"
#include "TestSupport.h"
#include "UpgradeFixture.h"

namespace sba::test {
namespace {

// Converts sessions of versions 4 to 6 with the real data directory in place and compares the
// result with loader.mdb, the fresh template database. SetUp copies the shipped data into the
// private installation and then loads the version information; TearDown removes the data and loads
// that information again. The two static helpers turn a database file into values that can be
// compared whole: Shape for its columns, Rows for the sorted result of a query. The server test
// builds the same set of columns by a query of its own, since Shape reads a database file.
class ShippedTemplatesTest : public UpgradeTest {
protected:
    // The base class comes first because it prepares the installation that the copies go into.
    // Files ending in -shm and -wal are left out: they are SQLite's side files for a database in
    // use and not part of the data.
    void SetUp() override {
        UpgradeTest::SetUp();
        // The rebuilt summary's graph fields make their graphs as the program does.
        ChartDataInitialize();
        // The whole data directory: the rebuilt summary reads the name maps and graph templates.
        for (const auto& e : std::filesystem::directory_iterator(BinaryDir() + "/data"))
            if (const std::string n = e.path().filename().string();
                e.is_regular_file() && !n.ends_with("-shm") && !n.ends_with("-wal"))
                std::filesystem::copy_file(e.path(), install_.DataDir() + n,
                                           std::filesystem::copy_options::overwrite_existing);
        // The summary page's support files beside the data directory.
        std::filesystem::copy(BinaryDir() + "/html", install_.Dir.file("html"), std::filesystem::copy_options::recursive);
        // Must follow the copying, so that the version information is loaded with the shipped
        // templates in place.
        LoadSesVersionInfo();
    }
    // Undoes SetUp from the inside out. The version information is shared beyond this object, so
    // it is loaded again once the directory is gone, and later tests do not go on with the shipped
    // templates. The base class comes last, as the installation is still needed until then.
    void TearDown() override {
        std::filesystem::remove_all(install_.DataDir());
        LoadSesVersionInfo();
        ChartDataFinalize();
        UpgradeTest::TearDown();
    }
    // "table.column" of every column, in lower case, of the database File.
    static std::set<std::string> Shape(const std::string& file) {
        TAdoConnection c;
        c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + QuoteConnectionValue(file));
        c.Open();
        // The names are collected before the columns are asked for, so the two queries do not run
        // inside one another.
        std::vector<std::string> tables;
        for (auto rows = c.ExecuteQuery("SELECT name FROM sqlite_master WHERE type = 'table'"); !rows->Eof(); rows->Next())
            tables.push_back(rows->Fields(0).AsString());
        // A set ignores the order of tables and columns. Types are not part of it, so two
        // databases of equal shape may still differ in them.
        std::set<std::string> shape;
        for (const std::string& t : tables)
            for (auto rows = c.ExecuteQuery("SELECT name FROM pragma_table_info('" + t + "')"); !rows->Eof(); rows->Next())
                shape.insert(LowerCase(t + "." + rows->Fields(0).AsString()));
        return shape;
    }
    // Hides the base class's Rows(table), which counts rows; that is why the tests write
    // UpgradeTest::Rows when they want the count.
    static std::vector<std::string> Rows(const std::string& file, const std::string& sql) {
        TAdoConnection c;
        c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + QuoteConnectionValue(file));
        c.Open();
        std::vector<std::string> rows;
        for (auto r = c.ExecuteQuery(sql); !r->Eof(); r->Next()) {
            std::string line;
            // Each field ends with a bar, so an empty field still leaves its mark: "a" and "" give
            // "a||".
            for (int i = 0; i < r->FieldCount(); ++i) line += r->Fields(i).AsString() + "|";
            rows.push_back(line);
        }
        // Sorted because a query without ORDER BY promises no order, and the two databases may
        // give their rows differently.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

TEST_F(ShippedTemplatesTest, OldSessionsReachTheTemplateDatabase) {
    const std::string loader = install_.DataDir() + "loader.mdb";
    for (int version : {4, 5, 6})
        for (int kind : {0, 1}) {
            const std::string name = "S" + std::to_string(version) + std::to_string(kind);
            SCOPED_TRACE(name);
            const std::string folder = Write(name, version, kind);
            // Asks for policy 0 before converting, so a problem with the loaded templates shows up
            // here and not as a difference in the tables.
            EXPECT_EQ(TSba_ConvertVersion::GetConvPolicy(version), 0);
            auto data = Load();
            ASSERT_TRUE(Convert(*data)) << Log();
            EXPECT_EQ(VerNo(), 7);
            EXPECT_EQ(Shape(database_), Shape(loader));
            // Compares the catalogue row by row and field by field, where the other tables are
            // compared by count.
            EXPECT_EQ(Rows(database_, "SELECT * FROM MetaData"), Rows(loader, "SELECT * FROM MetaData"));
            for (const auto& [table, rows] : manifest_) {
                // A negative number in the manifest means that no count is given for that table.
                if (rows < 0) continue;
                EXPECT_EQ(UpgradeTest::Rows(table), rows) << table;
            }
            // Every transaction row has a tree place but the rendezvous at the unknown path.
            EXPECT_EQ(Column("SELECT COUNT(*) FROM Event_meter WHERE [Tree Path ID] NOT IN (SELECT [Tree Path ID] FROM "
                             "MsrsTreePath)"),
                      (std::vector<std::string>{"1"}));
            // Follows each breakdown row to its tree place and asks that the place be of type 1
            // and carry the row's own event ID. Two rows must meet this.
            EXPECT_EQ(Column("SELECT COUNT(*) FROM Breakdown_meter, MsrsTreePath WHERE Breakdown_meter.[Tree Path ID] = "
                             "MsrsTreePath.[Tree Path ID] AND [Msr Type] = 1 AND [Msr ID] = [Event ID]"),
                      (std::vector<std::string>{"2"}));
            const TMemIniFile graph(folder + "/Result0_Graph3.def");
            // The old path dimension has its new name, and its type is now one of ids, so the
            // filter's value has to be a tree ID and no longer a path text.
            EXPECT_EQ(graph.ReadString("AdditionalFilter0", "Dimension", ""), "Transaction Hierarchical Path");
            EXPECT_EQ(graph.ReadString("AdditionalFilter0", "DimensionType", ""), "IdsDimension");
            // The path text of the first transaction is the root it became.
            EXPECT_EQ(std::vector<std::string>{graph.ReadString("AdditionalFilter0", "Values", "")},
                      Column("SELECT [Tree Path ID] FROM MsrsTreePath WHERE [Parent Path ID] = -1 AND [Msr Type] = 0"));
            EXPECT_EQ(graph.ReadString("AdditionalFilter1", "Dimension", ""), "Transaction End Status");
            EXPECT_EQ(graph.ReadString("Graph Definitions", "AdditionalGroupBy", ""), "Transaction Hierarchical Path");
            // The default "x" shows that the key is still there and was emptied.
            EXPECT_EQ(graph.ReadString("Graph Definitions", "TableName", "x"), "");
            // The summary is rebuilt from the current definition, with the old filter, and its page written.
            const TMemIniFile summary(folder + "/" + name + ".asc");
            const TMemIniFile current(install_.DataDir() + "AnalysisSummary.asc");
            // The defaults differ on purpose: a field name missing from both files would give ""
            // and "x" and fail, where equal defaults would let it pass.
            EXPECT_EQ(summary.ReadString("Line0_Field0", "FieldName", ""), current.ReadString("Line0_Field0", "FieldName", "x"));
            EXPECT_EQ(summary.ReadString("Line0_Field1", "TemplateName", ""), "");
            // The filter on Vuser ID 1 has to come over from the old summary, although the fields
            // are taken from the current definition.
            EXPECT_EQ(summary.ReadString("SDFilter0", "Dimension", ""), "Vuser ID");
            EXPECT_EQ(summary.ReadString("SDFilter0", "Values", ""), "1");
            const TOutputCheck page = CheckOutputs(folder + "/" + name + ".html");
            for (const std::string& e : page.Errors) ADD_FAILURE() << e;
            // Guards against an empty result: a check that looked at no more than one item would
            // report no errors either.
            EXPECT_GT(page.Checked.size(), 1u);
            EXPECT_FALSE(FileExists(folder + "/" + name + ".mtd"));
        }
}

// A version-4 session on the server reaches the tables and columns of the template database.
TEST_F(ShippedTemplatesTest, AServerSessionReachesTheTemplateDatabase) {
    SBA_REQUIRE_PG_SERVER();
    const std::string loader = install_.DataDir() + "loader.mdb";
    Write("S42", 4, 2);
    EXPECT_EQ(TSba_ConvertVersion::GetConvPolicy(4), 0);
    {
        // The block lets the loaded session go before the database is queried below.
        auto data = Load();
        ASSERT_TRUE(Convert(*data)) << Log();
    }
    EXPECT_EQ(VerNo(), 7);
    // Builds the same lower-case "table.column" entries as Shape, from the server's own catalogue.
    // Limiting it to the public schema keeps the server's system tables out.
    std::set<std::string> shape;
    for (const std::string& row : Column("SELECT table_name || '.' || column_name FROM information_schema.columns WHERE "
                                         "table_schema = 'public'"))
        shape.insert(LowerCase(row));
    EXPECT_EQ(shape, Shape(loader));
    // Here the number of catalogue rows is compared, not their contents.
    EXPECT_EQ(UpgradeTest::Rows("MetaData"), int64_t(Rows(loader, "SELECT * FROM MetaData").size()));
    for (const auto& [table, rows] : manifest_) {
        if (rows < 0) continue;
        EXPECT_EQ(UpgradeTest::Rows(table), rows) << table;
    }
    // The same single exception as for the file databases: one row of Event_meter whose path has
    // no place in the tree.
    EXPECT_EQ(Column("SELECT COUNT(*) FROM Event_meter WHERE [Tree Path ID] NOT IN (SELECT [Tree Path ID] FROM MsrsTreePath)"),
              (std::vector<std::string>{"1"}));
}

}  // namespace
}  // namespace sba::test
