// The graph query driver runs its statements on a query thread and post-processes the graph table:
// kept tables reused, failures, queued work during a statement, rate correction, running sums,
// describe ids, percentiles and distributions. Every test runs on SQLite and on PostgreSQL.
#include "SbaDriverDataModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AnalysisDatabaseConfig.h"
#include "AdoDataSet.h"
#include "Apartment.h"
#include "Clock.h"
#include "Dialogs.h"
#include "PgAnalysisDatabase.h"
#include "PgTestServer.h"
#include "Profile.h"
#include "SbaDatabaseDataModule.h"
#include "SbaGroupsCount.h"
#include "SbaSettings.h"
#include "SbaTextFileTable.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

using test::TBackend;

using TRows = std::vector<std::vector<std::string>>;

// Runs a test body once per backend on a new analysis database with one driver. The database lives
// as long as the test, while Reset may replace the driver several times, so facts and tables pile
// up between the cases of a loop unless the test removes them.
class DriverExecute : public ::testing::TestWithParam<TBackend> {
protected:
    // The environment variables take their paths from dir_, so dir_ has to be declared before
    // them. The registry file, the Windows directory and the temporary files then end up in this
    // test's own directory.
    DriverExecute()
        : registry_("SBA_REGISTRY_FILE", dir_.file("registry.ini")),
          windows_("SBA_WINDOWS_DIR", dir_.file("windows")),
          tmp_("TMPDIR", dir_.str()) {}

    void SetUp() override {
        SetMainThread();
        HideMessages = false;
        if (GetParam().Server) {
            // Stands before the name is built, so pgName_ stays empty where no server database is
            // used; TearDown relies on that.
            SBA_REQUIRE_PG_SERVER();
            // The counter outlives the fixture objects, so two PostgreSQL tests of one run get
            // different database names.
            static int counter = 0;
            pgName_ = test::PgTestDbName("drv" + IntToStr(++counter));
        }
        database_ = std::make_unique<TSba_DatabaseDataModule>(test::FreshAnalysisDatabase(
            GetParam().Server, server_, pgName_, dir_.file("session.mdb"), dir_.file("session.sba")));
        if (GetParam().Server) database_->SetAttached(true);
        ASSERT_TRUE(database_->Connect(false));
        // These two rows are what the later expectations rest on: facts of event 1 group under the
        // name A and those of event 2 under B, and the describe ids 7 and 9 are the ones looked up
        // through a father id.
        Exec("INSERT INTO [Event_map] ([Event ID], [Event Type], [Event Name], [Describe ID]) VALUES (1, 'Transaction', 'A', 7);");
        Exec("INSERT INTO [Event_map] ([Event ID], [Event Type], [Event Name], [Describe ID]) VALUES (2, 'Transaction', 'B', 9);");
        Reset();
    }

    void TearDown() override {
        // The order matters: the driver holds a plain pointer to the database module, so it goes
        // first. The module must then close its connection, because PostgreSQL refuses to drop a
        // database that still has sessions.
        driver_.reset();
        database_.reset();
        if (!pgName_.empty() && server_.Connected()) server_.Execute("DROP DATABASE IF EXISTS [" + pgName_ + "]");
    }

    // A fresh driver on the graph table "T1T" of Event_meter.
    void Reset() {
        // Replacing the driver empties its select, group and where lists but leaves the database
        // alone. A T1T from the case before would be opened as a kept table by the next Execute,
        // which is why looping tests also call DropGraphTable.
        driver_ = std::make_unique<TSba_DriverDataModule>();
        driver_->SetDatabase(database_.get());
        driver_->SetGraphTableName("T1T");
        driver_->MainFactTable = "Event_meter";
    }

    void Exec(const std::string& sql) { database_->Connection().Execute(sql); }

    // Event_meter rows (event id, end time, value, a weight in [Status1]) through one bulk write.
    struct TFact {
        int event;
        double time, value;
        int32_t count = 1;
    };
    // Adds to the rows already there and carries the instance id on in nextInstance_, so repeated
    // calls in one test give distinct ids. The indexes passed to SetValue follow the order of the
    // AddField calls.
    void AddFacts(const std::vector<TFact>& facts) {
        TSba_TextFileTable t(database_.get(), "Event_meter");
        t.AddField("Event Instance ID", TFieldType::ftInteger, 0);
        t.AddField("Event ID", TFieldType::ftInteger, 0);
        t.AddField("End Time", TFieldType::ftFloat, 0);
        t.AddField("Value", TFieldType::ftFloat, 0);
        t.AddField("Status1", TFieldType::ftInteger, 0);  // the text import fills columns by position
        int instance = nextInstance_;
        for (const TFact& f : facts) {
            t.Append();
            t.SetValue(0, Variant(int32_t{instance++}));
            t.SetValue(1, Variant(int32_t{f.event}));
            t.SetValue(2, Variant(f.time));
            t.SetValue(3, Variant(f.value));
            t.SetValue(4, Variant(f.count));
            t.Post();
        }
        t.Commit();
        nextInstance_ = instance;
    }

    // Turns a result into text so that whole tables can be compared at once. Numbers are rounded
    // to the given digits and written with a dot whatever the locale: 10 / 4.5 becomes "2.2222"
    // and 5.0 becomes "5". A null becomes the word "null".
    TRows Rows(const std::string& sql, int digits = 4) {
        auto rows = database_->Connection().ExecuteQuery(sql);
        TRows result;
        const double scale = std::pow(10.0, digits);
        for (; !rows->Eof(); rows->Next()) {
            std::vector<std::string> row;
            for (int i = 0; i < rows->FieldCount(); ++i) {
                const Variant v = rows->Fields(i).Value();
                row.push_back(v.IsNull() ? "null"
                              : v.IsNumeric() ? FloatToDotText(std::round(v.AsDouble() * scale) / scale)
                                              : v.AsString());
            }
            result.push_back(row);
        }
        return result;
    }
    // Asks the database itself and not the driver, so it notices a table left behind after the
    // driver has closed its data set. Case is ignored in the comparison.
    bool GraphTableExists() {
        for (const auto& t : database_->Connection().GetTableNames())
            if (SameText(t, "T1T")) return true;
        return false;
    }

    test::TempDir dir_;
    test::ScopedEnv registry_, windows_, tmp_;
    TScaledClock fast_{100};
    // Refers to fast_, so it must be declared after it; members are destroyed in reverse order,
    // which removes the scoped clock first.
    TScopedClock clock_{fast_};
    std::vector<std::string> dialogs_;
    // Records the text of a dialog and gives the default answer, so a test doesn't wait for a
    // user. Several assertions print the last text to show why a statement failed. dialogs_ is
    // declared earlier because the hook writes to it.
    TScopedModalAnswer answers_{[this](const TDialogRequest& r) {
        dialogs_.push_back(r.Text);
        return DefaultAnswer(r);
    }};
    TAdoConnection server_;
    std::string pgName_;
    std::unique_ptr<TSba_DatabaseDataModule> database_;
    std::unique_ptr<TSba_DriverDataModule> driver_;
    int nextInstance_ = 1;
};

TEST_P(DriverExecute, KeptTableIsOpenedAndFailuresLeaveItClosed) {
    // A kept graph table is opened as it is, whatever the lists say.
    Exec("CREATE TABLE [T1T] ([x] Float);");
    Exec("INSERT INTO [T1T] ([x]) VALUES (42);");
    // This column exists nowhere, so a statement built from the lists would fail. Execute can
    // succeed here just because it opens the table it finds.
    driver_->AddSelect("[No Such Column]", "", "", agSum, rsYValue);
    ASSERT_TRUE(driver_->Execute());
    EXPECT_TRUE(driver_->GraphTable.Active());
    EXPECT_EQ(driver_->MainResultSetDataSource.DataSet(), &driver_->GraphTable);
    EXPECT_FALSE(driver_->MainResultSetDataSource.AutoEdit);
    EXPECT_EQ(driver_->GraphTable.Fields(0).AsFloat(), 42);
    driver_->DropGraphTable();
    EXPECT_FALSE(driver_->GraphTable.Active());
    EXPECT_FALSE(GraphTableExists());

    // A failing statement: false, the table stays closed and is not made.
    EXPECT_FALSE(driver_->Execute());
    EXPECT_FALSE(driver_->GraphTable.Active());
    EXPECT_FALSE(GraphTableExists());

    // Copy, and the correlation table's drop.
    Exec("CREATE TABLE [Src] ([x] Float);");
    Exec("INSERT INTO [Src] ([x]) VALUES (1);");
    Exec("CREATE TABLE [T1T_corr] ([x] Float);");
    driver_->CopyGraphTable("Src");
    EXPECT_EQ(Rows("SELECT * FROM [T1T];"), (TRows{{"1"}}));
    // The graph table shares the prefix of its correlation table and must survive this drop with
    // its row.
    driver_->DropCorrelationTable();
    EXPECT_EQ(Rows("SELECT Count(*) FROM [T1T];"), (TRows{{"1"}}));
    for (const auto& t : database_->Connection().GetTableNames()) EXPECT_FALSE(SameText(t, "T1T_corr"));
    driver_->SetForwardOnly(false);
    EXPECT_EQ(driver_->GraphTable.CursorType, TCursorType::ctStatic);

    // Only tables of the names the engine gives a graph's are dropped as a graph's.
    Exec("CREATE TABLE [Event_meter_corr] ([x] Float);");
    Exec("CREATE TABLE [T12] ([x] Float);");
    Exec("CREATE TABLE [T1x2T] ([x] Float);");
    // Event_meter is the fact table, and dropping it as a graph table would lose the measured
    // data. T12 lacks the closing T and T1x2T has a letter between the digits, so neither passes
    // as a graph table's name.
    for (const char* name : {"Event_meter", "T12", "T1x2T", "t1t"}) {
        driver_->SetGraphTableName(name);
        driver_->DropGraphTable();
        driver_->DropCorrelationTable();
    }
    std::set<std::string> left;
    // Both sides of the look-up are upper-cased, so the check doesn't depend on the case in which
    // a backend reports its table names.
    for (const auto& t : database_->Connection().GetTableNames()) left.insert(UpperCase(t));
    for (const char* name : {"Event_meter", "Event_meter_corr", "T12", "T1x2T"})
        EXPECT_TRUE(left.count(UpperCase(name))) << name;
}

TEST_P(DriverExecute, QueuedWorkRunsWhileTheStatementRuns) {
    std::vector<TFact> facts;
    for (int i = 0; i < 180; ++i) facts.push_back({1, static_cast<double>(i), 1});
    AddFacts(facts);
    // A slow statement: a count over a three-way cross join.
    driver_->AddSelect("(SELECT Count(*) FROM Event_meter a, Event_meter b, Event_meter c)", "N", "", agNone, rsYValue);
    // The select has no aggregate, so it would give a row per fact; Top cuts that to the single
    // row read at the end.
    driver_->Top = 1;
    bool executing = false, ranDuringExecute = false;
    // The queued function runs on the main thread when that thread serves its queue. Both flags
    // are therefore touched by one thread and need no lock, and the function sees executing as
    // true just when it is served from inside Execute.
    std::thread worker([&] { Synchronize([&] { ranDuringExecute = executing; }); });
    executing = true;
    const bool ok = driver_->Execute();
    executing = false;
    // Serves the queue once more before the join: the worker waits in Synchronize until its
    // function has run, so joining with that function still queued would block both threads.
    ProcessMessages();
    worker.join();
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ranDuringExecute);
    // The cross join of 180 rows with themselves twice gives 180 * 180 * 180 = 5832000, a number a
    // float field of double precision holds exactly.
    EXPECT_EQ(driver_->GraphTable.Fields(0).AsFloat(), 180.0 * 180 * 180);
}

TEST_P(DriverExecute, RatesAtTheEdgesOfTheRange) {
    std::vector<TFact> facts;
    for (int i = 0; i < 10; ++i) facts.push_back({1, 13 + i * 0.3, 1});  // bucket 12: CountG 2
    for (int i = 0; i < 3; ++i) facts.push_back({1, 18, 1});              // bucket 17: inside
    facts.push_back({1, 98, 1});                                          // bucket 97: 3 s of it in the range
    AddFacts(facts);
    struct Case {
        bool hasRange;
        // With the range, buckets start at 12, 17 and so on. The first is cut to 12.5..17, so its
        // 10 facts give 10 / 4.5 = 2.2222 per second and its time becomes 12.5; the last is cut to
        // 97..100, giving 1 / 3. Without a range, buckets start at multiples of 5 and stay whole:
        // 7 facts in 10..15 give 7 / 5 = 1.4, and 6 in 15..20 give 1.2. Every value is 1, so sums
        // equal counts.
        TRows expected;  // CountG, Interval, SumG, time
    } cases[] = {
        {true, {{"2.2222", "4.5", "2.2222", "12.5"}, {"0.6", "5", "0.6", "17"}, {"0.3333", "3", "0.3333", "97"}}},
        {false, {{"1.4", "5", "1.4", "10"}, {"1.2", "5", "1.2", "15"}, {"0.2", "5", "0.2", "95"}}},
    };
    for (const Case& c : cases) {
        Reset();
        driver_->DropGraphTable();
        driver_->AddSelect("[Value]", "Rate", "", agCountG, rsYValue);
        driver_->AddSelect("", "", "", agInterval, rsNone);
        driver_->AddSelect("[Value]", "Sum", "", agSumG, rsYValue);
        driver_->AddGranularity("[End Time]", "5", "T", c.hasRange, 12.5, 100);
        ASSERT_TRUE(driver_->Execute()) << c.hasRange;
        EXPECT_EQ(driver_->RateUnit, 5);
        EXPECT_EQ(Rows("SELECT * FROM [T1T] ORDER BY [T];"), c.expected) << c.hasRange;
        // Forward-only and read-only is how a new driver opens its result; SetForwardOnly(false)
        // changes the cursor to a static one.
        EXPECT_EQ(driver_->GraphTable.CursorType, TCursorType::ctOpenForwardOnly);
        EXPECT_EQ(driver_->GraphTable.LockType, TLockType::ltReadOnly);
    }

    // A sub-second width corrects its rates: range 0.1..1 in buckets of 0.25 from 0.
    Reset();
    driver_->DropGraphTable();
    AddFacts({{2, 0.2, 1}, {2, 0.3, 1}});
    driver_->AddSelect("[Value]", "Rate", "", agCountG, rsYValue);
    driver_->AddGranularity("[End Time]", "0.25", "T", true, 0.1, 1);
    // The facts of the first part, from time 13 on, are still in the table and have to be kept out
    // of this result.
    driver_->AddWhere("[End Time]", "[End Time] < 1");
    ASSERT_TRUE(driver_->Execute());
    EXPECT_EQ(driver_->RateUnit, 0.25);
    // The first bucket is cut to 0.1..0.25, so its one fact gives 1 / 0.15 = 6.6667 per second.
    // The next one is whole and gives 1 / 0.25 = 4.
    EXPECT_EQ(Rows("SELECT * FROM [T1T] ORDER BY [T];"), (TRows{{"6.6667", "0.1"}, {"4", "0.25"}}));
}

TEST_P(DriverExecute, RunningSums) {
    // The fact at time 5 lies before the range and is there to show that a running sum starts from
    // what came earlier.
    AddFacts({{1, 5, 1}, {1, 12, 2}, {1, 14, 3}, {1, 25, 4}, {2, 15, 10}});
    struct Case {
        bool groupByEvent;
        std::string table;
        // For A the bucket at 10 holds 2 + 3, plus the 1 from time 5, which makes 6; the 4 at time
        // 25 raises it to 10 at 20. A closing row at the range end, 30, repeats the last sum. B
        // has no fact in the bucket at 20 and so has no row there. Ungrouped, the sums are 6 + 10
        // = 16 and then 20.
        TRows expected;
    } cases[] = {
        {true, "T1T", {{"6", "10", "A"}, {"10", "20", "A"}, {"10", "30", "A"}, {"10", "10", "B"}, {"10", "30", "B"}}},
        {false, "R]s; --'x", {{"16", "10"}, {"20", "20"}, {"20", "30"}}},
    };
    for (const Case& c : cases) {
        Reset();
        // The second name holds a bracket, a semicolon, a comment sign and a quote, so it works
        // just where the statements quote it as a name.
        driver_->SetGraphTableName(c.table);
        driver_->AddSelect("[Value]", "", "", agSum, rsAggSum);
        driver_->AddGranularity("[End Time]", "10", "", true, 10, 30);
        if (c.groupByEvent) driver_->AddGroupBy("[Event Name]", "[Event Name]", "");
        // Although this condition asks for times from 10 on, the expected sums still contain the
        // fact at time 5: the time condition must not cut off the history of a running sum.
        driver_->AddWhere("[End Time]", "[End Time] >= 10");
        ASSERT_TRUE(driver_->Execute()) << (dialogs_.empty() ? "" : dialogs_.back());
        const std::string order = c.groupByEvent ? "3, 2" : "2";
        EXPECT_EQ(Rows("SELECT * FROM " + QuoteName(c.table) + " ORDER BY " + order + ";"), c.expected) << c.table;
        // A running sum uses up the granularity entries, so a caller can't expect to find them
        // after Execute. The helper table checked next must be gone as well.
        EXPECT_TRUE(driver_->GranularityEntries().empty());
        for (const auto& t : database_->Connection().GetTableNames()) EXPECT_FALSE(SameText(t, "TempAcumulateSum"));
    }
}

TEST_P(DriverExecute, FailingRunningSumRestoresTheDecimalPoint) {
    ASSERT_TRUE(WriteProfileString("Intl", "sLanguage", "DEU"));
    // A comma differs from the dot that SQL numbers need, so a decimal setting left changed by a
    // failed run shows up in the checks below.
    ASSERT_TRUE(WriteProfileString("Intl", "sDecimal", ","));
    AddFacts({{1, 12, 2}});
    // A second granularity column has no place in the running sum's rows: its statement fails.
    driver_->AddSelect("[Value]", "", "", agSum, rsAggSum);
    driver_->AddGranularity("[End Time]", "10", "", true, 10, 30);
    driver_->AddGranularity("[Value]", "100", "V", false, 0, 0);
    // A failure in the running sum's own statements leaves Execute as an exception, while a
    // failure on the query thread makes it return false. The setting has to be back on both ways
    // out.
    EXPECT_ANY_THROW(driver_->Execute());
    EXPECT_EQ(GetProfileString("Intl", "sDecimal", ""), ",");
    ASSERT_FALSE(dialogs_.empty());

    // The same for a percentile build whose statement fails on the query thread.
    Reset();
    driver_->DropGraphTable();
    driver_->SetPercentileMode("[No Such Column]", "[V]", "Divide", "[]");
    EXPECT_FALSE(driver_->Execute());
    EXPECT_EQ(GetProfileString("Intl", "sDecimal", ""), ",");
}

TEST_P(DriverExecute, DescribeIdsFromTheParentEvent) {
    Exec("CREATE TABLE [Fid_meter] ([Father ID] Integer, [Describe ID] Integer, [Value] Float);");
    Exec("INSERT INTO [Fid_meter] ([Father ID], [Describe ID], [Value]) VALUES (1, -1, 1);");
    Exec("INSERT INTO [Fid_meter] ([Father ID], [Describe ID], [Value]) VALUES (2, -1, 2);");
    struct Case {
        std::string alias;
        bool byFather;
        // Both facts carry -1 as their own describe id. Father 1 is event A with describe id 7 and
        // father 2 is event B with 9, so 7 and 9 appear only where the parents were looked up.
        TRows expected;
    } cases[] = {
        {"[Desc]", true, {{"7", "1"}, {"9", "2"}}},
        {"Desc", true, {{"7", "1"}, {"9", "2"}}},
        {"[Desc]", false, {{"-1", "1"}, {"-1", "2"}}},
        {"", true, {{"-1", "1"}, {"-1", "2"}}},  // the update names a missing column: ignored
    };
    for (const Case& c : cases) {
        Reset();
        driver_->DropGraphTable();
        driver_->MainFactTable = "Fid_meter";
        driver_->DescFromFID = true;
        driver_->AddSelect("[Describe ID]", c.alias, "", agMax, rsDescribeId);
        // Only the exact field text "[Father ID]" asks for the parents' describe ids.
        driver_->AddGroupBy(c.byFather ? "[Father ID]" : "[Father Id]", "[Father ID]", "");
        ASSERT_TRUE(driver_->Execute()) << c.alias;
        EXPECT_EQ(Rows("SELECT * FROM [T1T] ORDER BY 2;"), c.expected) << c.alias << c.byFather;
    }
}

TEST_P(DriverExecute, PercentilesOfOneGroup) {
    struct Case {
        // "xDivide" behaves like "Divide" and "divide" does not: the word is searched for inside
        // the options, with its case. Finding it gives 101 rows for percents 0 to 100, otherwise
        // there are 100 rows for 1 to 100.
        std::string options;
        double value;
        size_t rows;
        int firstPercent;
        // All the facts of a case share one value, so each percent must give the same number. It
        // comes from a histogram and is therefore close to 5 but not equal to it, and the negative
        // cases mirror the positive ones.
        double expected;
    } cases[] = {
        {"Divide", 5, 101, 0, 4.99366},   {"xDivide", -5, 101, 0, -4.99366}, {"Divide", 0, 101, 0, 0},
        {"", 5, 100, 1, 4.99023},         {"divide", -5, 100, 1, -4.99023},  {"", 0, 100, 1, 0},
    };
    for (const Case& c : cases) {
        Reset();
        driver_->DropGraphTable();
        // Without this, the values of earlier cases would mix into the group and its percentiles
        // would no longer be one number.
        Exec("DELETE FROM [Event_meter];");
        AddFacts({{1, c.value, c.value}, {1, c.value + 1, c.value}, {1, 3, c.value}});
        driver_->SetPercentileMode("[Value]", "[V]", c.options, "[]");
        driver_->AddGroupBy("[Event Name]", "[Event Name]", "");
        ASSERT_TRUE(driver_->Execute()) << c.options << (dialogs_.empty() ? "" : dialogs_.back());
        const TRows rows = Rows("SELECT * FROM [T1T] ORDER BY [Percent];", 6);
        ASSERT_EQ(rows.size(), c.rows) << c.options;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_NEAR(StrToFloat(rows[i][0]), c.expected, 1e-4) << c.options << " " << i;
            EXPECT_EQ(rows[i][1], IntToStr(c.firstPercent + static_cast<int>(i)));
            EXPECT_EQ(rows[i][2], "A");
        }
    }

    // Weights: 1 three times as heavy as 10; without rows the bucket table is empty.
    Exec("DELETE FROM [Event_meter];");
    // The fourth number goes to [Status1], which serves as the weight. The total is 3 + 1 = 4 and
    // the value 1 holds 3 / 4 of it, so percents up to 75 give 1 and higher ones give 10.
    AddFacts({{1, 1, 1, 3}, {1, 2, 10, 1}});
    for (const char* options : {"", "Divide"}) {
        Reset();
        driver_->DropGraphTable();
        driver_->SetPercentileMode("[Value]", "[V]", options, "[Status1]");
        ASSERT_TRUE(driver_->Execute()) << options;
        const TRows rows = Rows("SELECT [Value], [Percent] FROM [T1T] ORDER BY [Percent];", 2);
        // The first character of an empty option text is the terminating zero, so this tests
        // whether there is any text at all.
        ASSERT_EQ(rows.size(), options[0] ? 101u : 100u);
        for (const auto& row : rows) {
            const int p = StrToInt(row[1]);
            EXPECT_NEAR(StrToFloat(row[0]), p <= 75 ? 1 : 10, 0.02) << options << " " << p;
        }
        Reset();
        driver_->DropGraphTable();
        driver_->SetPercentileMode("[Value]", "[V]", options, "[]");
        // No fact is above 1000, so the build has nothing to count. That must succeed with an
        // empty table, not fail.
        driver_->AddWhere("[Value]", "[Value] > 1000");
        ASSERT_TRUE(driver_->Execute());
        EXPECT_EQ(Rows("SELECT Count(*) FROM [T1T];"), (TRows{{"0"}})) << options;
    }
}

TEST_P(DriverExecute, GroupWithoutWeightGetsZeros) {
    // Group A weighs nothing and comes first: it gets its rows with 0, and B keeps its own.
    AddFacts({{1, 1, 3, 0}, {1, 2, 4, 0}, {2, 3, 5, 2}});
    for (const char* options : {"Divide", ""}) {
        Reset();
        driver_->DropGraphTable();
        driver_->SetPercentileMode("[Value]", "[V]", options, "[Status1]");
        driver_->AddGroupBy("[Event Name]", "[Event Name]", "");
        ASSERT_TRUE(driver_->Execute()) << options;
        const std::string perGroup = options[0] ? "101" : "100";
        EXPECT_EQ(Rows("SELECT [Event Name], Count(*), Max([Value]), Min([Value]) FROM [T1T] GROUP BY [Event Name] "
                       "ORDER BY 1;", 2),
                  (TRows{{"A", perGroup, "0", "0"}, {"B", perGroup, "4.99", "4.99"}}))
            << options;
    }
}

TEST_P(DriverExecute, CountingManyGroupsInPasses) {
    // 1500 groups of two rows, every group's first row (1) read before any second row (1000): a
    // group refused while the first rows went by must not be counted from its second row alone.
    const int groups = 1500;
    TSba_TextFileTable map(database_.get(), "Event_map");
    map.AddField("Event ID", TFieldType::ftInteger, 0);
    map.AddField("Event Type", TFieldType::ftString, 50);
    map.AddField("Event Name", TFieldType::ftString, 255);
    map.AddField("Describe ID", TFieldType::ftInteger, 0);
    for (int g = 0; g < groups; ++g) {
        map.Append();
        // Ids from 100 on stay clear of events 1 and 2, which SetUp has already entered.
        map.SetValue(0, Variant(int32_t{100 + g}));
        map.SetValue(1, Variant("Transaction"));
        map.SetValue(2, Variant("e" + IntToStr(g)));
        map.SetValue(3, Variant(int32_t{-1}));
        map.Post();
    }
    map.Commit();
    std::vector<TFact> facts;
    // The value loop is the outer one, which puts the 1500 rows with 1 ahead of the 1500 rows with
    // 1000. With the loops swapped, a group's two rows would be neighbours and the case would not
    // arise.
    for (double value : {1.0, 1000.0})
        for (int g = 0; g < groups; ++g) facts.push_back({100 + g, 1, value});
    AddFacts(facts);

    driver_->SetPercentileMode("[Value]", "[V]", "", "[]");
    driver_->AddGroupBy("[Event Name]", "[Event Name]", "");
    ASSERT_TRUE(driver_->Execute());
    // At least two passes show that the groups did not fit into one, so the refusal of groups was
    // really exercised.
    EXPECT_GE(driver_->CountingPasses(), 2);
    EXPECT_EQ(Rows("SELECT Count(*), Count(DISTINCT [Event Name]) FROM [T1T];"), (TRows{{"150000", "1500"}}));
    // Two rows of equal weight split at 50 percent: up to there the value is near 1, above it near
    // 1000. A group counted without its first row would show 1000 in the lower half. The limits
    // 1.5 and 999 leave room for the histogram's rounding.
    EXPECT_EQ(Rows("SELECT Count(*) FROM [T1T] WHERE [Percent] <= 50 AND [Value] > 1.5;"), (TRows{{"0"}}));
    EXPECT_EQ(Rows("SELECT Count(*) FROM [T1T] WHERE [Percent] > 50 AND [Value] < 999;"), (TRows{{"0"}}));
}

TEST_P(DriverExecute, DistributionFromFilledHistograms) {
    driver_->AddGroupBy("[Event Name]", "[Event Name]", "");
    driver_->AddGroupBy("[Host Name]", "[Host Name]", "");
    TSba_GroupsCount groups(10);
    TSba_RangeValueCount a(0, 100, 100, 0.0001, 100), b(0, 100, 100, 0.0001, 100);
    for (int i = 1; i <= 100; ++i) a.Add(i);
    // The key joins the group values with DelStr in the order of the AddGroupBy calls, here event
    // name and then host name; WriteDistribution has to split it back into those columns.
    groups.AddGroup("A" + DelStr + "h1", &a, false);
    // The quote inside h'2 must arrive in the table unchanged, so the value can't be pasted into a
    // statement as it is.
    groups.AddGroup("B" + DelStr + "h'2", &b, false);  // no values: 0 everywhere
    driver_->WriteDistribution(groups);
    EXPECT_TRUE(driver_->GraphTable.Active());
    EXPECT_EQ(Rows("SELECT Count(*) FROM [T1T];"), (TRows{{"200"}}));
    const TRows rows = Rows("SELECT [Value], [Event Name], [Host Name] FROM [T1T] WHERE [Percent] = 50 ORDER BY 2;", 2);
    ASSERT_EQ(rows.size(), 2u);
    // The values 1 to 100 were added once each, so half of them are reached at 50.
    EXPECT_NEAR(StrToFloat(rows[0][0]), 50, 0.02);
    EXPECT_EQ(rows[0][1] + rows[0][2], "Ah1");
    EXPECT_EQ(rows[1], (std::vector<std::string>{"0", "B", "h'2"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, DriverExecute,
                         ::testing::Values(TBackend{"Sqlite", false}, TBackend{"Postgres", true}),
                         [](const ::testing::TestParamInfo<TBackend>& info) { return info.param.Name; });

}  // namespace
}  // namespace sba
