// The graph query driver on an analysis database made from the template: the catalogue gives the
// joins and the event ids, the statements run and fill their graph tables. Parametrised by backend:
// each backend gives a connected database module with the template's tables and catalogue rows.
#include "SbaDriverDataModule.h"

#include <filesystem>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AdoDataSet.h"
#include "SbaDatabaseDataModule.h"
#include "SbaMetadataDataModule.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {

namespace {

namespace fs = std::filesystem;

// SetUp calls Open once per test, so the rows one test inserts or the tables it drops do not reach
// the next.
struct TDriverBackend {
    const char* Name;
    // A connected module on a fresh analysis database, or nullptr when the backend is not reachable.
    std::function<std::unique_ptr<TSba_DatabaseDataModule>(const test::TempDir&)> Open;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter; without
// it the struct would be dumped as raw bytes.
void PrintTo(const TDriverBackend& backend, std::ostream* os) { *os << backend.Name; }

// Further backends (the server kind) add an entry here.
std::vector<TDriverBackend> DriverBackends() {
    return {
        {"Sqlite",
         [](const test::TempDir& dir) {
             // A missing template or an already existing target makes copy_file throw, which fails
             // the test; only a false result from Connect leads to a skip.
             fs::copy_file(test::BinaryDir() + "/data/loader.mdb", dir.file("session.mdb"));
             DBConfigRec config;
             config.DBType = 0;
             config.DBPath = dir.file("session.sba");
             auto database = std::make_unique<TSba_DatabaseDataModule>(config);
             // The empty pointer is spelled out with its type because both returns must deduce the
             // same lambda return type, which a plain nullptr would break.
             if (!database->Connect(false)) return std::unique_ptr<TSba_DatabaseDataModule>();
             return database;
         }},
    };
}

using TRows = std::vector<std::vector<std::string>>;

// Fixture in which every test starts from the same two events, two hosts and seven fact rows, with
// the driver bound to the database, writing to graph table G and reading from Event_meter. A test
// adds its columns, filters and groupings, then calls Run, or BuildSql when only the text matters.
class DriverTest : public ::testing::TestWithParam<TDriverBackend> {
protected:
    DriverTest() : registry_("SBA_REGISTRY_FILE", dir_.file("registry.ini")) {}

    void SetUp() override {
        database_ = GetParam().Open(dir_);
        // GTEST_SKIP returns from SetUp at once, and GoogleTest then leaves out the test body, so
        // no test has to check database_ for null.
        if (!database_) GTEST_SKIP() << GetParam().Name << " is not reachable";
        Exec("INSERT INTO [Event_map] ([Event ID], [Event Type], [Event Name], [Describe ID]) VALUES (1, 'Transaction', 'Login', -1);");
        // The doubled quote stores O'Brien, a name that breaks any statement which inserts it
        // unescaped.
        Exec("INSERT INTO [Event_map] ([Event ID], [Event Type], [Event Name], [Describe ID]) VALUES (2, 'Transaction', 'O''Brien', -1);");
        Exec("INSERT INTO [Host] ([Host ID], [Host Name], [Host Location]) VALUES (1, 'h1', '');");
        Exec("INSERT INTO [Host] ([Host ID], [Host Name], [Host Location]) VALUES (2, 'h2', '');");
        // End times sit on and just beside the edges of 5 second intervals: 4.9 belongs to the
        // first, 5.0 opens the second and 14.999 still falls in the third. Values are distinct
        // even numbers, so a wrong join or filter changes the sums. Changing a row means
        // recalculating the expected rows below.
        struct {
            int eventId;
            double endTime, value;
            int hostId;
        } facts[] = {{1, 1.0, 2, 1}, {1, 3.5, 4, 2}, {2, 4.9, 6, 1}, {1, 5.0, 8, 1},
                     {2, 7.2, 10, 2}, {1, 12.0, 12, 2}, {2, 14.999, 14, 1}};
        int instance = 0;
        for (const auto& f : facts)
            Exec("INSERT INTO [Event_meter] ([Event Instance ID], [Event ID], [End Time], [Value], [Host ID]) VALUES (" +
                 IntToStr(instance++) + ", " + IntToStr(f.eventId) + ", " + FloatToDotText(f.endTime) + ", " +
                 FloatToDotText(f.value) + ", " + IntToStr(f.hostId) + ");");
        // The driver gets a bare pointer; database_ keeps the ownership and has to outlive the
        // driver's use of it.
        driver_.SetDatabase(database_.get());
        driver_.SetGraphTableName("G");
        driver_.MainFactTable = "Event_meter";
    }

    void Exec(const std::string& sql) {
        int32_t affected = 0;
        database_->Execute(sql, affected);
    }

    // Builds and runs the driver's statement; the graph table's rows in the given order.
    TRows Run(const std::string& orderBy) {
        std::string sql;
        // The statement itself fills the graph table, so it must be executed before the table can
        // be read back. BuildSql may have run earlier in the same test; it is built again from the
        // same settings.
        driver_.BuildSql(0, "", sql);
        Exec(sql);
        auto rows = database_->Connection().ExecuteQuery("SELECT * FROM [" + driver_.GraphTableName() +
                                                         "] ORDER BY " + orderBy + ";");
        TRows result;
        for (; !rows->Eof(); rows->Next()) {
            std::vector<std::string> row;
            for (int i = 0; i < rows->FieldCount(); ++i) {
                const Variant v = rows->Fields(i).Value();
                // Numbers pass through double to text, so an integer 10 and a floating 10.0 both
                // compare as "10" whatever type the backend gives the column.
                row.push_back(v.IsNumeric() ? FloatToDotText(v.AsDouble()) : v.AsString());
            }
            result.push_back(row);
        }
        return result;
    }

    // Declaration order matters: registry_ takes its path from dir_, so dir_ has to be constructed
    // first. Destruction runs backwards, so the driver goes before the database it points to, and
    // the database before the directory holding its file.
    test::TempDir dir_;
    test::ScopedEnv registry_;
    std::unique_ptr<TSba_DatabaseDataModule> database_;
    TSba_DriverDataModule driver_;
};

}  // namespace

TEST_P(DriverTest, JoinsComeFromTheCatalogue) {
    driver_.AddSelect("[Value]", "", "", agSum, rsYValue);
    driver_.AddGroupBy("[Host Name]", "[Host Name]", "");
    driver_.AddWhere("[Event Name]", "[Event Name] = 'Login'");
    std::string sql;
    driver_.BuildSql(0, "", sql);
    EXPECT_EQ(sql, driver_.Sql());
    const std::string from = driver_.FromText();
    // Two opening brackets mean two nested joins. The joined tables are then searched for
    // separately, so the test accepts them in either order.
    EXPECT_EQ(from.rfind("From ((Event_meter inner join ", 0), 0u) << from;
    EXPECT_NE(from.find(" inner join Host on (Event_meter.[Host ID] = Host.[Host ID]))"), std::string::npos) << from;
    EXPECT_NE(from.find(" inner join Event_map on (Event_meter.[Event ID] = Event_map.[Event ID]))"), std::string::npos)
        << from;
    // Login rows only: h1 gives 2 + 8 = 10 and h2 gives 4 + 12 = 16.
    EXPECT_EQ(Run("[Host Name]"), (TRows{{"10", "h1"}, {"16", "h2"}}));
}

TEST_P(DriverTest, ColumnsOfTheFactTableNeedNoJoin) {
    driver_.AddSelect("[Value]", "", "", agCountG, rsNone);
    driver_.AddSelect("", "", "", agInterval, rsNone);
    driver_.AddGranularity("[End Time]", "5", "", false, 0, 0);
    driver_.AddWhere("[Value]", "[Value] >= 4");
    // The filter drops the value 2 and leaves two rows per interval, starting at 0, 5 and 10. The
    // rate is 2 / 5 = 0.4, followed by the interval length and the interval start.
    EXPECT_EQ(Run("[Granu]"), (TRows{{"0.4", "5", "0"}, {"0.4", "5", "5"}, {"0.4", "5", "10"}}));
    EXPECT_EQ(driver_.FromText(), "From Event_meter");
    // The total behind the rate column: the sum of rate times interval.
    EXPECT_DOUBLE_EQ(driver_.GetGraphTableAggregate(agSum, "", "", false), 6);
    EXPECT_DOUBLE_EQ(driver_.GetGraphTableAggregate(agMax, "", "", false), 0.4);
    EXPECT_DOUBLE_EQ(driver_.GetGraphTableAggregate(agCount, "Granu", "5", false), 1);
    EXPECT_DOUBLE_EQ(driver_.GetGraphTableAggregate(agMax, "", "", true), 0);
}

TEST_P(DriverTest, EventFilterLooksUpTheEventId) {
    driver_.AddSelect("[Value]", "", "", agSum, rsNone);
    driver_.AddGroupBy("[Host Name]", "[Host Name]", "Host");
    driver_.EventName = "O'Brien";
    driver_.ShownEventName = "O'Brien";
    // The shown name becomes a constant column between the sum and the host. Event 2 gives 6 + 14
    // = 20 for h1 and 10 for h2.
    EXPECT_EQ(Run("[Host]"), (TRows{{"20", "O'Brien", "h1"}, {"10", "O'Brien", "h2"}}));
    // The name is resolved to its id while the statement is built, so the filter works on the fact
    // table's own column.
    EXPECT_EQ(driver_.WhereText(), "where ([Event_meter].[Event ID] = 2)");
    EXPECT_DOUBLE_EQ(driver_.GetGraphTableAggregate(agSum, "Host", "h2", false), 10);
    // A quote in the filter value must not break the query, and a sum over no matching rows comes
    // back as 0.
    EXPECT_DOUBLE_EQ(driver_.GetGraphTableAggregate(agSum, "Host", "it's none", false), 0);
}

TEST_P(DriverTest, CreateTableAndFailures) {
    driver_.AddSelect("[SumAll]", "Float", "", agNone, rsNone);
    driver_.AddGranularity("[Granu]", "5", "", false, 0, 0);
    driver_.AddGroupBy("[Host Name]", "[Host Name]", "");
    std::string sql;
    driver_.BuildCreateTable(sql);
    // The select entry brings its own type, the granularity column becomes Float and the grouping
    // column Text (255). A grouping without an alias keeps its field name.
    EXPECT_EQ(sql, "Create Table [G] (  [SumAll] Float, [Granu] Float, [Host Name] Text (255))");
    Exec(sql);
    EXPECT_TRUE(driver_.Metadata().TableExists("G"));
    // An empty graph table and a missing one both give 0.
    EXPECT_DOUBLE_EQ(driver_.GetGraphTableAggregate(agMax, "", "", false), 0);
    driver_.SetGraphTableName("Missing");
    EXPECT_DOUBLE_EQ(driver_.GetGraphTableAggregate(agMax, "", "", false), 0);
}

// Dropping the catalogue table after SetUp makes the join lookup fail inside BuildSql. The
// exception must come through even with SetHideSqlErrors on, and the caller's string must keep its
// old content.
TEST_P(DriverTest, FailingJoinQueryReachesTheCaller) {
    Exec("DROP TABLE [MetaData];");
    database_->SetHideSqlErrors(true);
    driver_.AddSelect("[Value]", "", "", agSum, rsNone);
    std::string sql = "unchanged";
    EXPECT_THROW(driver_.BuildSql(0, "", sql), EDatabaseError);
    EXPECT_EQ(sql, "unchanged");
}

TEST_P(DriverTest, ResetKeepsTheEventFilter) {
    driver_.EventName = "Login";
    driver_.ShownEventName = "Login";
    driver_.DescFromFID = true;
    driver_.PercentileMode = true;
    driver_.PercentileArgs.ValueAlias = "P";
    driver_.Top = 5;
    driver_.GetRanges()->Add(std::make_unique<TDimensionRanges>("Host Name"));
    driver_.AddSelect("[Value]", "", "", agSum, rsNone);
    driver_.Reset();
    // SetUp's fact table is gone too, so a caller has to set MainFactTable again before building
    // the next statement.
    EXPECT_TRUE(driver_.MainFactTable.empty());
    EXPECT_TRUE(driver_.SelectEntries().empty());
    EXPECT_EQ(driver_.Top, -1);
    EXPECT_FALSE(driver_.PercentileMode);
    EXPECT_EQ(driver_.GetRanges()->GetCount(), 0);
    // Event filter, description flag, percentile arguments and connection survive, although
    // PercentileMode itself is switched off.
    EXPECT_EQ(driver_.EventName, "Login");
    EXPECT_TRUE(driver_.DescFromFID);
    EXPECT_EQ(driver_.PercentileArgs.ValueAlias, "P");
    EXPECT_EQ(driver_.GetConnection(), &database_->Connection());
}

// The generator's result becomes part of the test name, so a backend's Name must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Backends, DriverTest, ::testing::ValuesIn(DriverBackends()),
                         [](const ::testing::TestParamInfo<TDriverBackend>& info) { return info.param.Name; });

}  // namespace sba
