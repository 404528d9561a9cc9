// A graph's data source and its raw data on an analysis database made from the template: the
// query lists in their order, executions into result tables, the raw-data query and the rows it
// fetches. Every test runs on SQLite and on PostgreSQL.
#include "SbaData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "AnalysisDatabaseConfig.h"
#include "Apartment.h"
#include "Clock.h"
#include "Dialogs.h"
#include "PgAnalysisDatabase.h"
#include "PgTestServer.h"
#include "PrivateInstallation.h"
#include "RegionalSettings.h"
#include "SbaContinuousDimension.h"
#include "SbaDatabaseDataModule.h"
#include "SbaRawData.h"
#include "SbaSettings.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

using test::TBackend;

// "T" + digits + End, without regard to case.
bool IsUniqueTableName(const std::string& name, char end) {
    // The size test comes first: it keeps front() and back() off an empty string and leaves room
    // for at least one digit, so "TT" fails and "T1T" passes. Only the name's last letter is
    // raised to upper case, so end has to be given as a capital, such as 'T' or 'R'.
    if (name.size() < 3 || (name.front() != 'T' && name.front() != 't') || std::toupper(name.back()) != end) return false;
    // The range leaves out the first and last letter. For "T12R" it checks "1" and "2".
    return std::all_of(name.begin() + 1, name.end() - 1, [](char c) { return c >= '0' && c <= '9'; });
}

// Gives each test a fresh database with two named events and five facts, and a TSba_Data on top of
// it. GetParam().Server picks the backend. The order of the members matters, because some of them
// hold references or pointers to others.
class DataSourceTest : public ::testing::TestWithParam<TBackend> {
protected:
    void SetUp() override {
        SetMainThread();
        HideMessages = false;
        UseSettings("");
        // pgName_ is set only in this branch. On SQLite it stays empty, and TearDown takes an
        // empty name to mean that there is no server database to drop.
        if (GetParam().Server) {
            SBA_REQUIRE_PG_SERVER();
            // The counter is static because gtest builds a new fixture object for each test. The
            // server databases of one run thus get the numbers 1, 2, 3 and so on, and no two share
            // a name.
            static int counter = 0;
            pgName_ = test::PgTestDbName("data" + IntToStr(++counter));
        }
        database_ = std::make_unique<TSba_DatabaseDataModule>(test::FreshAnalysisDatabase(
            GetParam().Server, server_, pgName_, dir_.file("session.mdb"), dir_.file("session.sba")));
        if (GetParam().Server) database_->SetAttached(true);
        ASSERT_TRUE(database_->Connect(false));
        // Only the ids 0 and 1 get a name. The facts below also use -1 and 7, so the raw-data test
        // can see what is shown for ids without an entry here.
        Exec("INSERT INTO [Event_map] ([Event ID], [Event Type], [Event Name], [Describe ID]) VALUES (0, 'Transaction', 'A', -1);");
        Exec("INSERT INTO [Event_map] ([Event ID], [Event Type], [Event Name], [Describe ID]) VALUES (1, 'Transaction', 'B', -1);");
        // Event, end time, value, tree path.
        AddFact(0, 1.0, 2, 5);
        AddFact(1, 3.5, 4, 5);
        AddFact(-1, 4.9, 6, 6);
        AddFact(7, 12.0, 8, 6);
        // The one fact later than 20. A window from 0 to 20 therefore holds four facts, one from 0
        // to 50 holds all five, and one from 100 to 200 holds none; the raw-data tests count on
        // these numbers.
        AddFact(0, 40.0, 10, 5);
        // The data source gets a plain pointer, so database_ must outlive data_.
        data_ = std::make_unique<TSba_Data>(database_.get());
        data_->Metadata.MainFactTableName = "Event_meter";
    }

    // The order is fixed: data_ goes before the database module it points to, and the module goes
    // before the DROP, since PostgreSQL refuses to drop a database that still has open sessions.
    void TearDown() override {
        data_.reset();
        database_.reset();
        if (!pgName_.empty() && server_.Connected()) server_.Execute("DROP DATABASE IF EXISTS [" + pgName_ + "]");
        FreeSettingsIniFiles();
        // The regional settings are shared by the tests. RawDataQuery switches the decimal
        // separator to a comma, which would otherwise carry over into the tests after it.
        RegionalSettings().Reset();
    }

    // SetUp writes an empty text. A test that needs a setting calls this again before it creates
    // the object that reads it, as RawDataLimit does.
    void UseSettings(const std::string& text) { install_.WriteGeneralSettings(text); }

    void Exec(const std::string& sql) { database_->Connection().Execute(sql); }
    // Adds one row under the next instance id. The second call in SetUp, AddFact(1, 3.5, 4, 5),
    // writes instance 2 with event 1 in both [Event ID] and [Wasted Time]. The numbers are put
    // into the SQL as text, so they need a dot as decimal separator whatever the regional settings
    // say.
    void AddFact(int event, double time, double value, int treePath) {
        // [Wasted Time] holds the event id too: a column without a joined table, so every row stays.
        Exec("INSERT INTO [Event_meter] ([Event Instance ID], [Event ID], [End Time], [Value], [Tree Path ID], [Wasted Time]) "
             "VALUES (" + IntToStr(nextInstance_++) + ", " + IntToStr(event) + ", " + FloatToDotText(time) + ", " +
             FloatToDotText(value) + ", " + IntToStr(treePath) + ", " + IntToStr(event) + ");");
    }
    // What a failed statement leaves: its text and the dialogs shown.
    std::string Why() const {
        std::string r = data_->Driver().Sql();
        for (const auto& d : dialogs_) r += "\n" + d;
        return r;
    }
    // Compares without regard to case, so the answer does not depend on the letter case in which a
    // backend reports its table names.
    bool TableExists(const std::string& name) {
        for (const auto& t : database_->Connection().GetTableNames())
            if (SameText(t, name)) return true;
        return false;
    }
    // Counts in whichever table data_ names at the moment of the call, so a later
    // SetResultTableName changes what is counted.
    int ResultRows() {
        auto rows = database_->Connection().ExecuteQuery("SELECT Count(*) FROM [" + data_->GetResultTableName() + "];");
        return static_cast<int>(rows->Fields(0).Value().AsInt64());
    }
    // The raw-data columns of these tests: "Father ID" stands for the event id, so it shows
    // event names.
    void UseRawDataColumns() {
        // Maps the shown name to a real column. RawDataQuery sees the effect: the third select
        // entry reads [Wasted Time] although "Father ID" was asked for.
        data_->NamesMap.AddName("Father ID", "Wasted Time");
        // The order here is the order of the select entries and of the fetched columns: index 2 is
        // "Father ID" and index 3 is "Tree Path ID" in the tests that read them.
        for (const char* name : {"End Time", "Value", "Father ID", "Tree Path ID"}) data_->Metadata.RawDataDimes.Add(name);
        // data_ keeps a pointer to a fixture member that is declared after it and so would be
        // destroyed before it. The reset of data_ in TearDown keeps the pointer valid for as long
        // as data_ lives.
        data_->RawDataDimension = &endTime_;
    }

    // Must stay the first member: dir_ refers to its Dir, and the session files lie in that
    // directory until the members below are gone.
    test::TPrivateInstallation install_;
    const test::TempDir& dir_ = install_.Dir;
    // clock_ is built over fast_, so fast_ has to be declared before it. Members are built in this
    // order and destroyed in reverse.
    TScaledClock fast_{100};
    TScopedClock clock_{fast_};
    std::vector<std::string> dialogs_;
    // Answers each dialog at once with its default, so that no test waits for a user, and keeps
    // the text for Why(). The lambda writes to dialogs_, which therefore has to be declared before
    // it.
    TScopedModalAnswer answers_{[this](const TDialogRequest& r) {
        dialogs_.push_back(r.Text);
        return DefaultAnswer(r);
    }};
    TAdoConnection server_;
    std::string pgName_;
    std::unique_ptr<TSba_DatabaseDataModule> database_;
    std::unique_ptr<TSba_Data> data_;
    TSba_ContinuousDimension endTime_{"End Time", "", nullptr};
    int nextInstance_ = 1;
};

// Fills each list of the data source, executes once and then reads the entries that arrived in the
// driver. The lists are partly filled in another order than the one expected, so the checks show
// the order that Execute imposes and not the order of the calls.
TEST_P(DataSourceTest, QueryListsFollowTheirOrder) {
    TSba_SelectStringData& select = data_->SelectString.Data;
    select.AddSelect("Value", agAvg, "", rsYValue, "Avg", 0);
    // The second field is wrapped as "Function:(...)". The driver is expected to receive the bare
    // column, [Value], just as for the first entry.
    select.AddSelect("Function:(Value)", agMax, "", rsMaxValue, "", 0);
    TSba_Dimension* ineffective = data_->Filter.Basic.AddNewDimension(0, "Host ID", "Host ID", "", "");
    ineffective->AddValue("1");
    // Has a value like the other dimensions, so only this flag can be the reason that [Host ID] is
    // missing from the where entries.
    ineffective->Effective = false;
    TSba_Dimension* basic = data_->Filter.Basic.AddNewDimension(0, "Wasted Time", "Wasted Time", "", "");
    basic->AddValue("0");
    basic->AddValue("1");
    TSba_Dimension* additional = data_->Filter.Additional.AddNewDimension(4, "End Time", "End Time", "", "");
    // This range is checked twice: as a where entry, and as the range of the granularity entry for
    // the same field, which itself names no limits.
    additional->AddRange(0.5, 30);
    // Additional is filled before Basic on purpose. The expected entries are [Tree Path ID] and
    // then [Wasted Time], so Basic comes first whatever the order of the calls.
    data_->GroupBy.Additional.Add("Wasted Time");
    data_->GroupBy.Basic.Add("Tree Path ID");
    data_->Granularity.Data.AddEntry("End Time", "5", 2);
    auto ranges = std::make_unique<TDimensionRanges>("Tree Path ID");
    ranges->AddRange("Wasted Time", 0, 10, 1);
    data_->DimensionRanges.Add(std::move(ranges));

    std::string used;
    // An empty name together with true asks for a generated one, which is handed back in used.
    // With false the given name is taken instead, as SecondExecutionDropsTheFirstTable shows.
    data_->SetResultTableName("", true, used);
    ASSERT_TRUE(data_->Execute(0, 0, false)) << Why();

    const TSba_DriverDataModule& driver = data_->Driver();
    EXPECT_EQ(driver.MainFactTable, "Event_meter");
    // The size is checked with ASSERT, here and for the lists below, because the lines after it
    // index into the list and must not run when it is too short.
    ASSERT_EQ(driver.SelectEntries().size(), 2u);
    EXPECT_EQ(driver.SelectEntries()[0].Expression, "[Value]");
    EXPECT_EQ(driver.SelectEntries()[0].Alias, "Avg");
    EXPECT_EQ(driver.SelectEntries()[0].Factor, "[]");
    EXPECT_EQ(driver.SelectEntries()[1].Expression, "[Value]");
    EXPECT_EQ(driver.SelectEntries()[1].Factor, "[]");
    EXPECT_EQ(driver.SelectEntries()[1].AggregateFunction, agMax);
    EXPECT_EQ(driver.SelectEntries()[1].ResultSetFunction, rsMaxValue);

    // The ineffective basic dimension adds nothing; the basic one comes before the additional one.
    ASSERT_EQ(driver.WhereEntries().size(), 2u);
    EXPECT_EQ(driver.WhereEntries()[0].Field, "[Wasted Time]");
    EXPECT_EQ(driver.WhereEntries()[1].Field, "[End Time]");
    EXPECT_NE(driver.WhereEntries()[0].Condition.find("[Wasted Time]"), std::string::npos);

    ASSERT_EQ(driver.GroupByEntries().size(), 2u);
    EXPECT_EQ(data_->GroupByCount, 2);
    EXPECT_NE(driver.GroupByEntries()[0].Field.find("Tree Path ID"), std::string::npos);
    EXPECT_NE(driver.GroupByEntries()[1].Field.find("Wasted Time"), std::string::npos);

    ASSERT_EQ(driver.GranularityEntries().size(), 1u);
    EXPECT_EQ(data_->GranularityCount, 1);
    const TGranularityStructure& g = driver.GranularityEntries()[0];
    EXPECT_EQ(g.Field, "[End Time]");
    // The limits 0.5 and 30 come from the additional filter on "End Time", found through the field
    // name.
    EXPECT_TRUE(g.HasRange);
    EXPECT_DOUBLE_EQ(g.RangeMin, 0.5);
    EXPECT_DOUBLE_EQ(g.RangeMax, 30);

    TDimensionRangesList* driverRanges = data_->Driver().GetRanges();
    ASSERT_EQ(driverRanges->GetCount(), 1);
    EXPECT_EQ(driverRanges->GetItem(0)->DimensionName, "Tree Path ID");
    EXPECT_FALSE(data_->Busy);
    // FirstRun turns false only after a successful execution; FailingExecutionChangesNothing
    // checks the opposite case.
    EXPECT_FALSE(data_->FirstRun);
    EXPECT_EQ(data_->ResultDataSource, &data_->Driver().MainResultSetDataSource);
}

// No filter names "End Time" here, so the range 2 to 9 can come only from the metadata. The
// dimension is spelled "end time" there and "End Time" in the granularity, so the match has to
// ignore case.
TEST_P(DataSourceTest, GranularityRangeComesFromTheMetadataWhenNoFilterHasIt) {
    data_->SelectString.Data.AddSelect("Value", agAvg, "", rsYValue, "", 0);
    auto metaTime = std::make_unique<TSba_ContinuousDimension>("end time", "", nullptr);
    metaTime->AddRange(2, 9);
    data_->Metadata.AddDimensionCopy(*metaTime);
    data_->Granularity.Data.AddEntry("End Time", "5", 2);
    std::string used;
    data_->SetResultTableName("", true, used);
    ASSERT_TRUE(data_->Execute(0, 0, false)) << Why();
    const TGranularityStructure& g = data_->Driver().GranularityEntries().at(0);
    EXPECT_TRUE(g.HasRange);
    EXPECT_DOUBLE_EQ(g.RangeMin, 2);
    EXPECT_DOUBLE_EQ(g.RangeMax, 9);
}

// Follows one result table through three executions: the first creates it, the second keeps it,
// and the third builds it anew under the same name. The count in column N tells which of these
// happened.
TEST_P(DataSourceTest, SecondExecutionDropsTheFirstTable) {
    data_->SelectString.Data.AddSelect("Value", agCount, "", rsYValue, "N", 0);
    std::string used;
    data_->SetResultTableName("", true, used);
    EXPECT_TRUE(IsUniqueTableName(used, 'T')) << used;
    EXPECT_TRUE(TSba_Data::IsResultTableName(used)) << used;
    std::string other;
    data_->SetResultTableName("", true, other);
    EXPECT_NE(other, used);
    // Goes back to the first name. With false nothing is generated, and other receives the name
    // now in use.
    data_->SetResultTableName(used, false, other);
    EXPECT_EQ(other, used);
    EXPECT_EQ(data_->GetResultTableName(), used);

    ASSERT_TRUE(data_->Execute(0, 0, false)) << Why();
    EXPECT_TRUE(TableExists(used));
    // A sixth fact, added after the table was filled. A kept table still says 5, while a rebuilt
    // one says 6.
    AddFact(0, 2.0, 1, 5);
    // With KeepTable the existing table is opened as it is.
    ASSERT_TRUE(data_->Execute(0, 0, true));
    // Without a group-by the aggregate gives a single row, however many facts there are.
    EXPECT_EQ(ResultRows(), 1);
    auto count = [&] {
        auto rows = database_->Connection().ExecuteQuery("SELECT [N] FROM [" + used + "];");
        return rows->Fields(0).Value().AsInt64();
    };
    EXPECT_EQ(count(), 5);
    ASSERT_TRUE(data_->Execute(0, 0, false)) << Why();
    EXPECT_EQ(count(), 6);
    // Only names of the generated form are counted, so the tables of the template do not disturb
    // the result. Exactly one may remain, although two executions built a table.
    int results = 0;
    for (const auto& t : database_->Connection().GetTableNames())
        if (IsUniqueTableName(t, 'T')) ++results;
    EXPECT_EQ(results, 1);
}

// The form is stricter than in IsUniqueTableName above: a capital T at both ends, nothing before
// or after, and one to twenty digits between. The second case has twenty digits and passes, the
// third has twenty-one and fails. "t1t" is refused here, while the helper accepts it.
TEST(ResultTableName, OnlyTheGeneratedFormIsOne) {
    const struct {
        const char* name;
        bool is;
    } cases[] = {
        {"T1T", true}, {"T12345678901234567890T", true}, {"T123456789012345678901T", false},
        {"TT", false}, {"T", false}, {"", false}, {"t1t", false}, {"T1t", false}, {"T1T;", false},
        {"[T1T]", false}, {" T1T", false}, {"T-1T", false}, {"T1 T", false}, {"T1];DROP TABLE [Event_map];--T", false},
        {"Event_meter", false}, {"TEvent_meterT", false},
    };
    for (const auto& c : cases) EXPECT_EQ(TSba_Data::IsResultTableName(c.name), c.is) << c.name;
}

TEST_P(DataSourceTest, FailingExecutionChangesNothing) {
    data_->SelectString.Data.AddSelect("No Such Column", agSum, "", rsYValue, "", 0);
    std::string used;
    data_->SetResultTableName("", true, used);
    // A statement that the database refuses makes Execute return false and not throw. FirstRun and
    // ResultDataSource stay as they were before the call.
    EXPECT_FALSE(data_->Execute(0, 0, false));
    EXPECT_TRUE(data_->FirstRun);
    EXPECT_EQ(data_->ResultDataSource, nullptr);
    EXPECT_FALSE(data_->Busy);

    // Lists that cannot be built raise, and Busy is off again.
    TSba_SelectStringData& select = data_->SelectString.Data;
    while (select.Count() < TSba_SelectStringData::Capacity) select.AddSelect("Value", agSum, "", rsYValue, "", 0);
    // The loop above filled the list up to Capacity, which is still allowed; one entry more
    // throws.
    EXPECT_THROW(select.AddSelect("Value", agSum, "", rsYValue, "", 0), Exception);
    data_->Granularity.Data.AddEntry("End Time", "-5", 2);
    // This failure leaves Execute by an exception, unlike the refused statement above. Busy has to
    // be cleared on this path too, or the source would look occupied for good.
    EXPECT_THROW(data_->Execute(0, 0, false), Exception);
    EXPECT_FALSE(data_->Busy);
}

TEST_P(DataSourceTest, CopiesAndTheEventNameText) {
    // A source without database copies into an empty source.
    TSba_Data detached;
    detached.SelectString.Data.AddSelect("Value", agSum, "", rsYValue, "", 0);
    detached.Filter.Basic.AddNewDimension(0, "Event ID", "Event ID", "", "");
    // The source holds one select and one filter dimension, so the zeros below show that nothing
    // is copied when there is no database.
    auto empty = TSba_Data::CreateCopy(detached);
    EXPECT_EQ(empty->GetSelectCount(), 0);
    EXPECT_EQ(empty->Filter.Basic.GetDimensionCount(), 0);
    EXPECT_EQ(empty->Database(), nullptr);

    data_->SelectString.Data.AddSelect("Value", agSum, "", rsYValue, "S", 0);
    data_->SetPercentileArgs("Value", "P", "1", "Count");
    data_->SetSingleValue("one");
    data_->Top = 7;
    data_->SetMainFactTableName("Event_meter");
    auto copy = TSba_Data::CreateCopy(*data_);
    // The copy works on the same database module and does not own a second one.
    EXPECT_EQ(copy->Database(), database_.get());
    EXPECT_EQ(copy->GetSelectCount(), 1);
    EXPECT_TRUE(copy->PercentileSet);
    EXPECT_EQ(copy->CountField, "Count");
    EXPECT_EQ(copy->GetSingleValue(), "one");
    EXPECT_EQ(copy->Top, 7);
    EXPECT_EQ(copy->MainFactTableName, "Event_meter");
    EXPECT_TRUE(copy->FirstRun);

    // "Event Name" with one value names the event; with two it leaves the text.
    TSba_Dimension* name = data_->Filter.Basic.AddNewDimension(0, "Event Name", "Event Name", "", "");
    name->AddValue("Login");
    data_->BuildMetaData(nullptr, "");
    EXPECT_EQ(data_->GetEventNameText(), "Login");
    name->AddValue("Logout");
    // A marker text: if it is still there after BuildMetaData, two values have left the text alone
    // and have neither cleared it nor joined the names.
    data_->SetEventNameText("before");
    data_->BuildMetaData(nullptr, "");
    EXPECT_EQ(data_->GetEventNameText(), "before");
}

TEST_P(DataSourceTest, RawDataQuery) {
    UseRawDataColumns();
    TSba_Dimension* ineffective = data_->Filter.Basic.AddNewDimension(0, "Host ID", "Host ID", "", "");
    ineffective->AddValue("1");
    ineffective->Effective = false;
    data_->Filter.RawData.AddNewDimension(0, "Wasted Time", "Wasted Time", "", "")->AddValue("0");
    std::string used;
    data_->SetResultTableName("", true, used);
    data_->Top = 3;
    // The SQL needs a dot whatever the user's separator is. With a comma set, the condition below
    // must still read 0.5.
    RegionalSettings().SetDecimalSeparator(',');
    // The last two arguments are the window on the raw-data dimension; they come back as the
    // condition on [End Time].
    ASSERT_TRUE(data_->ExecuteRawData(1, 0, 0.5, 30)) << Why();
    const TSba_DriverDataModule& driver = data_->Driver();
    EXPECT_EQ(driver.Top, 3);
    EXPECT_FALSE(driver.RawDataOption);
    ASSERT_EQ(driver.SelectEntries().size(), 4u);
    EXPECT_EQ(driver.SelectEntries()[2].Expression, "[Wasted Time]");
    EXPECT_EQ(driver.SelectEntries()[2].ResultSetFunction, rsYValue);
    // Two entries remain: the raw-data filter on [Wasted Time] and then the window. The
    // ineffective "Host ID" is left out, as in Execute.
    ASSERT_EQ(driver.WhereEntries().size(), 2u);
    EXPECT_EQ(driver.WhereEntries()[0].Field, "[Wasted Time]");
    EXPECT_EQ(driver.WhereEntries()[1].Field, "[End Time]");
    EXPECT_EQ(driver.WhereEntries()[1].Condition, "([End Time] >= 0.5) and ([End Time] <= 30)");
    EXPECT_EQ(data_->ResultDataSource, &data_->Driver().MainResultSetDataSource);
}

// The second call must change nothing: the map stays at four names, and the list holds "End Time"
// and the four added columns once each.
TEST_P(DataSourceTest, AggregateColumnsAreAddedOnce) {
    data_->Metadata.RawDataDimes.Add("End Time");
    data_->AddAggregateColumns();
    data_->AddAggregateColumns();
    EXPECT_EQ(data_->NamesMap.Count(), 4);
    EXPECT_EQ(data_->ExpandMacros("@Aggregated Sum of Squares@"), "[AsumSq]");
    EXPECT_EQ(data_->Metadata.RawDataDimes.Items(),
              (std::vector<std::string>{"End Time", "Aggregated Maximum", "Aggregated Minimum",
                                        "Aggregated Sum of Squares", "Count"}));
}

TEST_P(DataSourceTest, RawDataRowsWithNamesForIds) {
    UseRawDataColumns();
    std::string before;
    data_->SetResultTableName("", true, before);
    TSba_RawData raw(data_.get());
    EXPECT_EQ(raw.Limit, 100000);
    EXPECT_TRUE(IsUniqueTableName(raw.TableName, 'R')) << raw.TableName;
    EXPECT_TRUE(raw.IsAvailable());
    // Load borrows data_ for its query with a Top and a table of its own, and puts both back. The
    // two checks below hold it to that.
    raw.Load(0, 20);
    EXPECT_EQ(data_->Top, -1);
    EXPECT_EQ(data_->GetResultTableName(), before);
    EXPECT_EQ(raw.From, 0);
    EXPECT_EQ(raw.To, 20);
    const TRawDataRows& rows = raw.GetRows();
    // The outer index is the column and not the row. Each of the four columns starts with its
    // title, followed by one text per fact, which makes 1 + 4 = 5 entries.
    ASSERT_EQ(rows.size(), 4u);
    ASSERT_EQ(rows[0].size(), 5u);
    EXPECT_EQ(rows[0][0], "End Time");
    EXPECT_EQ(rows[2][0], "Father ID");
    // Rows come in the table's order; sort by time through the value column.
    std::vector<std::string> events(rows[2].begin() + 1, rows[2].end());
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<std::string>{"??", "A", "B", "NONE"}));
    // Starts at 1 to pass over the title.
    for (size_t r = 1; r < rows[3].size(); ++r) EXPECT_EQ(rows[3][r], "N\\A");
    EXPECT_TRUE(TableExists(raw.TableName));

    // An empty window.
    try {
        // Reaching the next line means that Load did not throw, so it reports a failure itself.
        raw.Load(100, 200);
        ADD_FAILURE();
    } catch (const ERawDataException& e) {
        EXPECT_EQ(e.Message(), "No raw data available for this graph");
    }
    // Top and the table name have to be restored when Load throws as well, not only when it
    // succeeds.
    EXPECT_EQ(data_->Top, -1);
    EXPECT_EQ(data_->GetResultTableName(), before);

    // Copies use tables of their own; the object's end drops its table.
    auto copy = std::make_unique<TSba_RawData>(data_.get());
    copy->Assign(raw);
    EXPECT_NE(copy->TableName, raw.TableName);
    // The failed Load has already moved the window of raw to 100, and Assign copies that window
    // along with the rows.
    EXPECT_EQ(copy->From, 100);
    EXPECT_EQ(copy->GetRows(), raw.GetRows());
    copy->Load(0, 20);
    // The name is kept in a variable because copy is gone when the table is looked for.
    const std::string table = copy->TableName;
    EXPECT_TRUE(TableExists(table));
    copy.reset();
    EXPECT_FALSE(TableExists(table));
    EXPECT_TRUE(TableExists(raw.TableName));
    EXPECT_EQ(data_->GetResultTableName(), before);
}

// The limit is taken from the settings when the object is created, so they are written first. Four
// rows with a limit of 4 are accepted and five are refused: the limit itself is still allowed.
TEST_P(DataSourceTest, RawDataLimit) {
    UseRawDataColumns();
    UseSettings("[General]\nRawDataLimit=4\n");
    TSba_RawData raw(data_.get());
    EXPECT_EQ(raw.Limit, 4);
    raw.Load(0, 20);  // four rows
    EXPECT_EQ(raw.GetRows()[0].size(), 5u);
    try {
        raw.Load(0, 50);  // five rows
        ADD_FAILURE();
    } catch (const ERawDataException& e) {
        EXPECT_EQ(e.Message(), "The raw data fetched contains too many rows. The maximum allowed number of rows is - 4. "
                               "Please set the range to a shorter interval.");
    }
    EXPECT_EQ(data_->Top, -1);
}

// Raw data is available only when a raw-data dimension is set and Disabled is false. The steps go
// through the four combinations, and only the last one gives true.
TEST_P(DataSourceTest, RawDataNeedsItsDimension) {
    TSba_RawData raw(data_.get());
    raw.Disabled = false;
    EXPECT_FALSE(raw.IsAvailable());
    raw.Disabled = true;
    EXPECT_FALSE(raw.IsAvailable());
    try {
        raw.Load(0, 10);
        ADD_FAILURE();
    } catch (const ERawDataException& e) {
        EXPECT_EQ(e.Message(), "No Raw Data Available for this graph");
    }
    UseRawDataColumns();
    EXPECT_FALSE(raw.IsAvailable());
    raw.Disabled = false;
    EXPECT_TRUE(raw.IsAvailable());
    EXPECT_EQ(raw.GetRawDataDimension(), &endTime_);
}

// The name function supplies the suffix of each test, "Sqlite" or "Postgres". gtest accepts only
// unique suffixes made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Backends, DataSourceTest,
                         ::testing::Values(TBackend{"Sqlite", false}, TBackend{"Postgres", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace sba
