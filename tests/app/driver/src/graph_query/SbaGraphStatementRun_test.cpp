// The graph statements run on a small fixture database and fill their graph tables with the
// expected rows. Parametrised by backend: each backend opens a fresh empty database and names its
// dialect.
#include <cmath>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "DbBackend.h"
#include "PgTestServer.h"
#include "SbaGraphStatement.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {

namespace {

// Open hands back the connection and fills drop through its reference argument, so the caller must
// keep both: the connection for the test, drop for the cleanup after that connection is closed.
struct TFixtureBackend {
    // Becomes the suffix of the test names, so it must be unique among the backends and hold only
    // characters GoogleTest allows there.
    const char* Name;
    TSba_SqlDialect Dialect;
    // A connection to a fresh empty database; drop (when set) removes that database afterwards.
    std::function<std::unique_ptr<TAdoConnection>(const test::TempDir&, std::function<void()>& drop)> Open;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of TFixtureBackend. Without it a failing test would show the parameter as raw bytes.
void PrintTo(const TFixtureBackend& backend, std::ostream* os) { *os << backend.Name; }

// Building the list opens nothing; a database comes into being only when SetUp calls Open.
std::vector<TFixtureBackend> FixtureBackends() {
    return {
        {"Sqlite", TSba_SqlDialect::Jet,
         [](const test::TempDir& dir, std::function<void()>&) {
             const std::string path = dir.file("fixture.mdb");
             // The file is created as a SQLite database first and then opened through a Jet
             // connection string, so the tests use the same kind of string as for an .mdb file.
             CreateSqliteDatabaseFile(path);
             auto connection = std::make_unique<TAdoConnection>();
             connection->SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path);
             connection->Open();
             return connection;
         }},
        {"Postgres", TSba_SqlDialect::SqlServer,
         [](const test::TempDir&, std::function<void()>& drop) {
             static int counter = 0;
             // The counter gives each database opened in this process its own number, so two tests
             // never share a name.
             const std::string name = test::PgTestDbName("graph" + IntToStr(++counter));
             // A second connection, to the default database, does the administration, because
             // Postgres can't drop the database a session is connected to. It is a shared_ptr
             // since the lambda below keeps it alive and std::function needs captures that can be
             // copied.
             auto server = std::make_shared<TAdoConnection>();
             server->SetConnectionString(test::PgConnectionString(test::PgDefaultDatabase()));
             server->Open();
             // Clears what an aborted earlier run may have left under this name; CREATE DATABASE
             // would fail on it.
             server->Execute("DROP DATABASE IF EXISTS [" + name + "]");
             server->Execute("CREATE DATABASE [" + name + "]");
             // Set before the fixture's own connection opens. If that open throws, the new
             // database is still dropped in TearDown.
             drop = [server, name] { server->Execute("DROP DATABASE IF EXISTS [" + name + "]"); };
             auto connection = std::make_unique<TAdoConnection>();
             connection->SetConnectionString(test::PgConnectionString(name));
             connection->Open();
             return connection;
         }},
    };
}

// Event_meter rows: event id, end time, value, host id.
struct TFactRow {
    int eventId;
    double endTime;
    double value;
    int hostId;
};
// The values add up to 56 over seven rows. Time 5.0 lies exactly on the edge of a five second
// bucket and 14.999 just below the next one, so a rounding mistake moves a row and changes the
// expected counts.
const TFactRow kFacts[] = {
    {1, 1.0, 2, 1}, {1, 3.5, 4, 2}, {2, 4.9, 6, 1}, {1, 5.0, 8, 1}, {2, 7.2, 10, 2}, {1, 12.0, 12, 2}, {2, 14.999, 14, 1},
};

using TRows = std::vector<std::vector<std::string>>;

// A statement model writing into graph table "G" of the fixture's Event_meter.
class RunStatement : public TSba_GraphStatement {
public:
    using TSba_GraphStatement::SetGraphTableNameText;
    explicit RunStatement(TSba_SqlDialect dialect) {
        SetDialect(dialect);
        SetGraphTableNameText("G");
        MainFactTable = "Event_meter";
    }
    // The clauses and the From text have to be built before AssembleSql puts them together. Flags
    // 0 and an empty target make it write INTO the graph table name set last, so a test can change
    // the name between two builds.
    std::string Build(const std::vector<TSba_JoinTable>& joins, int32_t eventId = -1) {
        BuildClauses(eventId);
        BuildFromText(joins);
        return AssembleSql(0, "");
    }
};

// Each test runs once per backend, on a database of its own that holds the seven facts, two events
// and two hosts.
class GraphStatementRuns : public ::testing::TestWithParam<TFixtureBackend> {
protected:
    // The server check comes before Open, which would otherwise try to connect to a server that
    // may not be there. The tables are made with one set of statements; only the text type differs
    // by dialect.
    void SetUp() override {
        if (GetParam().Dialect == TSba_SqlDialect::SqlServer) SBA_REQUIRE_PG_SERVER();
        connection_ = GetParam().Open(dir_, drop_);
        const bool server = GetParam().Dialect == TSba_SqlDialect::SqlServer;
        const std::string text = server ? " nvarchar(50)" : " Text (50)";
        connection_->Execute(
            "CREATE TABLE [Event_meter] ([Event ID] Integer, [End Time] Float, [Value] Float, [Host ID] Integer);");
        connection_->Execute("CREATE TABLE [Event_map] ([Event ID] Integer, [Event Name]" + text + ");");
        connection_->Execute("CREATE TABLE [Host] ([Host ID] Integer, [Host Name]" + text + ");");
        // Id 1 is Login and id 2 is Logout. The event filter tests pass 1 as the id that belongs
        // to the name Login.
        connection_->Execute("INSERT INTO [Event_map] ([Event ID], [Event Name]) VALUES (1, 'Login');");
        connection_->Execute("INSERT INTO [Event_map] ([Event ID], [Event Name]) VALUES (2, 'Logout');");
        connection_->Execute("INSERT INTO [Host] ([Host ID], [Host Name]) VALUES (1, 'h1');");
        connection_->Execute("INSERT INTO [Host] ([Host ID], [Host Name]) VALUES (2, 'h2');");
        // Numbers go into the statement as text with a decimal dot; a decimal comma would split
        // one value into two.
        for (const auto& f : kFacts)
            connection_->Execute("INSERT INTO [Event_meter] ([Event ID], [End Time], [Value], [Host ID]) VALUES (" +
                                 IntToStr(f.eventId) + ", " + FloatToDotText(f.endTime) + ", " +
                                 FloatToDotText(f.value) + ", " + IntToStr(f.hostId) + ");");
    }

    // Runs the statement and answers the graph table's rows (numbers through FloatToDotText).
    TRows Run(const std::string& sql, const std::string& orderBy, const std::string& table = "G") {
        // SELECT ... INTO creates its table, so a second statement in the same test needs another
        // graph table name.
        connection_->Execute(sql);
        // The order is asked for explicitly, because a table read without ORDER BY has no
        // guaranteed order on the server.
        auto rows = connection_->ExecuteQuery("SELECT * FROM [" + table + "] ORDER BY " + orderBy + ";");
        TRows result;
        for (; !rows->Eof(); rows->Next()) {
            std::vector<std::string> row;
            for (int i = 0; i < rows->FieldCount(); ++i) {
                const Variant v = rows->Fields(i).Value();
                // Rounding to nine decimals removes the last-digit differences of floating
                // division, so that 3 rows / 5 seconds compares as "0.6" on both backends. Values
                // that aren't numeric are taken as text.
                row.push_back(v.IsNumeric() ? FloatToDotText(std::round(v.AsDouble() * 1e9) / 1e9) : v.AsString());
            }
            result.push_back(row);
        }
        return result;
    }

    // The connection is closed first, since Postgres refuses to drop a database that is in use.
    // drop_ is tested because the Sqlite backend leaves it empty, as does a SetUp that ends early,
    // and calling an empty std::function throws.
    void TearDown() override {
        connection_.reset();
        if (drop_) drop_();
    }

    TSba_SqlDialect Dialect() const { return GetParam().Dialect; }

    // Declared first and so destroyed last, after the connection to the file inside it.
    test::TempDir dir_;
    std::unique_ptr<TAdoConnection> connection_;
    std::function<void()> drop_;
};

}  // namespace

// One row comes out, with the columns in the order of the AddSelect calls. An empty alias gives
// the default name, which is why the result can be ordered by [SumAll]; the average is 56 / 7 = 8.
TEST_P(GraphStatementRuns, AggregatesWithoutGroupBy) {
    RunStatement st(Dialect());
    st.AddSelect("[Value]", "", "", agSum, rsNone);
    st.AddSelect("[Value]", "", "", agCount, rsNone);
    st.AddSelect("[Value]", "", "", agMax, rsNone);
    st.AddSelect("[Value]", "Lowest", "", agMin, rsNone);
    st.AddSelect("[Value]", "", "", agAvg, rsNone);
    EXPECT_EQ(Run(st.Build({}), "[SumAll]"), (TRows{{"56", "7", "14", "2", "8"}}));
}

TEST_P(GraphStatementRuns, GroupByTwoDimensions) {
    RunStatement st(Dialect());
    st.AddSelect("[Value]", "", "", agCount, rsNone);
    st.AddSelect("[Value]", "", "", agSum, rsNone);
    st.AddGroupBy("[Event Name]", "[Event Name]", "");
    st.AddGroupBy("[Host Name]", "[Host Name]", "");
    const std::string sql = st.Build({{"Event_map", "Event ID"}, {"Host", "Host ID"}});
    // Both searches must give the same position, so the first From of the statement opens the
    // nested join.
    EXPECT_EQ(sql.find("From ((Event_meter inner join Event_map"), sql.find("From "));
    // The group columns follow the selected ones, so positions 3 and 4 are event and host. Login
    // on h1, for example, has the values 2 and 8: count 2, sum 10.
    EXPECT_EQ(Run(sql, "3, 4"), (TRows{{"2", "10", "Login", "h1"},
                                       {"2", "16", "Login", "h2"},
                                       {"2", "20", "Logout", "h1"},
                                       {"1", "10", "Logout", "h2"}}));
}

// Top 0 still creates the table, only without rows. Top 1 keeps Login with its maximum 12, because
// the statement orders by the group term and Login sorts before Logout, whose maximum is 14.
TEST_P(GraphStatementRuns, TopLimitsTheRows) {
    for (int top : {0, 1}) {
        RunStatement st(Dialect());
        st.SetGraphTableNameText("T" + IntToStr(top));
        st.Top = top;
        st.AddSelect("[Value]", "", "", agMax, rsNone);
        st.AddGroupBy("[Event Name]", "[Event Name]", "");
        const TRows rows = Run(st.Build({{"Event_map", "Event ID"}}), "2", st.GraphTableName());
        EXPECT_EQ(rows, top == 0 ? TRows{} : (TRows{{"12", "Login"}})) << top;
    }
}

TEST_P(GraphStatementRuns, GranularityFiveSeconds) {
    RunStatement st(Dialect());
    st.AddSelect("[Value]", "", "", agCountG, rsNone);
    st.AddSelect("", "", "", agInterval, rsNone);
    st.AddSelect("[Value]", "", "", agSumG, rsNone);
    st.AddGranularity("[End Time]", "5", "", false, 0, 0);
    EXPECT_EQ(Run(st.Build({}), "[Granu]"), (TRows{{"0.6", "5", "2.4", "0"},
                                                   {"0.4", "5", "3.6", "5"},
                                                   {"0.4", "5", "5.2", "10"}}));
}

// The range start moves the bucket edges but filters nothing: with 12.7 the earlier rows are still
// counted. The start is cut toward zero, to 12 and -2. Time 1.0 then gives (1 - 12) / 5 = -2.2,
// rounded down to -3, and so bucket -3 * 5 + 12 = -3. Cutting -2.2 to -2 would put it in bucket 2.
TEST_P(GraphStatementRuns, GranularityFromTheRangeStart) {
    struct Case {
        double rangeMin;
        TRows expected;
    } cases[] = {
        {12.7, {{"1", "-3"}, {"3", "2"}, {"1", "7"}, {"2", "12"}}},
        {-2.5, {{"1", "-2"}, {"4", "3"}, {"1", "8"}, {"1", "13"}}},
    };
    for (const auto& c : cases) {
        RunStatement st(Dialect());
        // Gives each case its own table name without a sign or a dot; -2.5, for example, becomes
        // G75.
        st.SetGraphTableNameText("G" + IntToStr(static_cast<int64_t>(c.rangeMin * 10 + 100)));
        st.AddSelect("[Value]", "", "", agCount, rsNone);
        st.AddGranularity("[End Time]", "5", "T", true, c.rangeMin, 100);
        EXPECT_EQ(Run(st.Build({}), "[T]", st.GraphTableName()), c.expected) << c.rangeMin;
    }
}

// The filter keeps event 1 and the condition drops the fact with value 2, which leaves 8 for h1
// and 4 + 12 = 16 for h2.
TEST_P(GraphStatementRuns, EventFilterAndGroupBy) {
    RunStatement st(Dialect());
    st.AddSelect("[Value]", "", "", agSum, rsNone);
    st.AddGroupBy("[Host Name]", "[Host Name]", "Host");
    st.AddWhere("[Value]", "[Value] > 2");
    st.EventName = "Login";
    st.ShownEventName = "Login";
    EXPECT_EQ(Run(st.Build({{"Host", "Host ID"}}, 1), "[Host]"), (TRows{{"8", "Login", "h1"}, {"16", "Login", "h2"}}));
    // A shown name that differs from EventName turns the filter round to every event but id 1. The
    // Logout facts remain: 6 + 14 = 20 for h1 and 10 for h2.
    st.ShownEventName = "Other than Login";
    st.SetGraphTableNameText("G2");
    EXPECT_EQ(Run(st.Build({{"Host", "Host ID"}}, 1), "[Host]", "G2"),
              (TRows{{"20", "Other than Login", "h1"}, {"10", "Other than Login", "h2"}}));
}

// The aggregate-first statement of a star shape fills the same graph table as the statement as written:
// the same columns, rows in the same order, storage types and values; a statement of another shape
// has none; on the server no statement has one. Where the fact table's groups are its own columns
// or time buckets of one and none is read as it stands, they are held in a hash (sba_grouped), with
// the same rows as when SQLite groups them.
TEST_P(GraphStatementRuns, AggregateFirstGivesTheRowsOfTheStatementAsWritten) {
    // Only time 14.999 is later than 12, so one Logout value changes from 14 to 3.
    connection_->Execute("UPDATE [Event_meter] SET [Value] = 3 WHERE [End Time] > 12;");
    // A NULL value is counted by Count(*) but ignored by Sum, Min, Max and Avg, so partial results
    // that are merged later must keep the two apart.
    connection_->Execute("INSERT INTO [Event_meter] ([Event ID], [End Time], [Value], [Host ID]) VALUES (1, 2.5, NULL, 1);");
    // Event 3 has no row in Event_map. The inner join drops this fact, and grouping before the
    // join must not let it back in.
    connection_->Execute("INSERT INTO [Event_meter] ([Event ID], [End Time], [Value], [Host ID]) VALUES (3, 2.5, 7, 1);");
    const std::vector<TSba_StarColumn> columns = {
        {"Event_meter", "Event ID", true}, {"Event_meter", "End Time", false}, {"Event_meter", "Value", false},
        {"Event_meter", "Host ID", true},  {"Event_map", "Event ID", true},    {"Event_map", "Event Name", false},
        {"Host", "Host ID", true},         {"Host", "Host Name", false}};
    const std::vector<TSba_JoinTable> both = {{"Event_map", "Event ID"}, {"Host", "Host ID"}};
    const std::vector<TSba_JoinTable> events = {{"Event_map", "Event ID"}};
    // Rewritten says whether AggregateFirstSql is expected to give a statement at all, Hashed
    // whether that statement uses sba_grouped. Hashed is looked at only for rewritten shapes.
    struct TShape {
        const char* Name;
        std::function<void(RunStatement&)> Fill;
        std::vector<TSba_JoinTable> Joins;
        bool Rewritten;
        bool Hashed = false;
    };
    // Covers plain and weighted aggregates and an alias with a bracket inside. Two averages and
    // two sums of squares share a default name, so both tables must also settle duplicate column
    // names alike. The factors carry their table name because the joined tables have columns of
    // the same name.
    auto aggregates = [](RunStatement& st) {
        st.AddSelect("[Value]", "", "", agCount, rsNone);
        st.AddSelect("[Value]", "", "", agSum, rsNone);
        st.AddSelect("[Value]", "", "", agMin, rsNone);
        st.AddSelect("[Value]", "Top]Value", "", agMax, rsNone);
        st.AddSelect("[Value]", "", "", agAvg, rsNone);
        st.AddSelect("[Value]", "", "[Event_meter].[Host ID]", agAvg, rsNone);
        st.AddSelect("[Value]", "", "", agSumSquares, rsNone);
        st.AddSelect("[Value]", "", "[Event_meter].[Event ID]", agSumSquares, rsNone);
    };
    const TShape shapes[] = {
        {"map group terms and a map condition",
         [&](RunStatement& st) {
             aggregates(st);
             st.AddGroupBy("[Event Name]", "[Event Name]", "");
             st.AddGroupBy("[Host Name]", "[Host Name]", "Host");
             st.AddWhere("[Host Name]", "[Host Name] <> 'h3'");
         },
         both, true, true},
        {"map group terms, the event filter and a fact condition",
         [&](RunStatement& st) {
             aggregates(st);
             st.AddGroupBy("[Host Name]", "[Host Name]", "Host");
             // The dialect divides as floats in the scan too: only host 2 passes.
             st.AddWhere("[Event_meter].[Host ID]", "[Event_meter].[Host ID] / 4 > 0.3");
             st.EventName = "Login";
             st.ShownEventName = "Login";
         },
         both, true, true},
        {"time buckets, rates and a fact condition",
         [&](RunStatement& st) {
             st.AddSelect("[Value]", "", "", agCountG, rsNone);
             st.AddSelect("", "", "", agInterval, rsNone);
             st.AddSelect("[Value]", "", "", agSumG, rsNone);
             // Buckets start at 1 and are 2.5 wide: 1, 3.5, 6 and so on. The fact at 3.5 lies on
             // an edge.
             st.AddGranularity("[End Time]", "2.5", "", true, 1, 14);
             st.AddGroupBy("[Event Name]", "[Event Name]", "");
             st.AddWhere("[End Time]", "[End Time] >= 1");
         },
         events, true, true},
        {"a fact column as group term and the event filter",
         [&](RunStatement& st) {
             aggregates(st);
             // The bare name works because this shape joins only Event_map; with Host joined as
             // well, [Host ID] would be ambiguous.
             st.AddSelect("[Host ID]", "", "", agGroupBy, rsNone);
             st.AddGroupBy("[Event Name]", "[Event Name]", "");
             // The two names differ, so event 1 is left out. The fact of event 3 passes that
             // filter and is removed by the join alone.
             st.EventName = "Login";
             st.ShownEventName = "Other than Login";
         },
         events, true},
        {"a standard deviation", [&](RunStatement& st) {
             st.AddSelect("[Value]", "", "", agStd, rsNone);
             st.AddGroupBy("[Event Name]", "[Event Name]", "");
         }, events, false},
        {"a column without aggregate", [&](RunStatement& st) {
             st.AddSelect("[Value]", "", "", agCount, rsNone);
             // End Time is neither aggregated nor grouped, so SQLite takes it from some row of the
             // group, and grouping in another order could pick another row.
             st.AddSelect("[End Time]", "", "", agNone, rsNone);
             st.AddGroupBy("[Event Name]", "[Event Name]", "");
         }, events, false},
        {"an expression as argument", [&](RunStatement& st) {
             st.AddSelect("[Value]*2", "", "", agSum, rsNone);
             st.AddGroupBy("[Event Name]", "[Event Name]", "");
         }, events, false},
        {"a join key named with its table as the first group term", [&](RunStatement& st) {
             aggregates(st);
             st.AddGroupBy("[Event_meter].[Event ID]", "[Event_meter].[Event ID]", "");
             st.AddGroupBy("[Event Name]", "[Event Name]", "");
         }, events, true},
        {"no group term", [&](RunStatement& st) { st.AddSelect("[Value]", "", "", agCount, rsNone); }, events, false},
        {"no join", [&](RunStatement& st) {
             st.AddSelect("[Value]", "", "", agCount, rsNone);
             st.AddGroupBy("[Host ID]", "[Host ID]", "");
         }, {}, false},
    };
    // Reads a table as column names plus one "type:literal" text per value, so that the integer 3,
    // the real 3.0 and NULL all differ. The empty query supplies the names. The second one has no
    // ORDER BY on purpose: the order in which the rows were written is part of the comparison.
    auto typed = [&](const std::string& table) {
        auto rows = connection_->ExecuteQuery("SELECT * FROM [" + table + "] WHERE 1 = 0");
        std::string list;
        for (const std::string& c : rows->FieldNames())
            list += (list.empty() ? "" : ", ") + std::string("typeof(") + QuoteName(c) + ") || ':' || quote(" + QuoteName(c) + ")";
        TRows result;
        for (auto set = connection_->ExecuteQuery("SELECT " + list + " FROM [" + table + "]"); !set->Eof(); set->Next()) {
            std::vector<std::string> row;
            for (int i = 0; i < set->FieldCount(); ++i) row.push_back(set->Fields(i).AsString());
            result.push_back(row);
        }
        return std::make_pair(rows->FieldNames(), result);
    };
    // The server keeps every statement as written.
    if (Dialect() == TSba_SqlDialect::SqlServer) {
        for (const TShape& shape : shapes) {
            RunStatement st(Dialect());
            shape.Fill(st);
            st.Build(shape.Joins, 1);
            EXPECT_EQ(st.AggregateFirstSql(shape.Joins, columns), "") << shape.Name;
        }
        return;
    }
    int n = 0;
    for (const TShape& shape : shapes) {
        SCOPED_TRACE(shape.Name);
        RunStatement st(Dialect());
        shape.Fill(st);
        st.SetGraphTableNameText("W" + IntToStr(++n));
        // Shapes that aren't rewritten are still run as written.
        connection_->Execute(st.Build(shape.Joins, 1));
        const std::string first = st.AggregateFirstSql(shape.Joins, columns);
        ASSERT_EQ(!first.empty(), shape.Rewritten) << first;
        if (first.empty()) continue;
        st.SetGraphTableNameText("F" + IntToStr(n));
        // Asked for again after the name change, since the text contains the name of the table it
        // fills.
        connection_->Execute(st.AggregateFirstSql(shape.Joins, columns));
        const auto written = typed("W" + IntToStr(n));
        // Two empty tables would compare equal and prove nothing.
        EXPECT_FALSE(written.second.empty());
        EXPECT_EQ(typed("F" + IntToStr(n)), written) << first;
        EXPECT_EQ(first.find("sba_grouped(") != std::string::npos, shape.Hashed) << first;
        if (!shape.Hashed) continue;
        // The switch lies outside the statement object and is read when the text is made, so it
        // goes back on before the sorted variant is run.
        SetGroupedScan(false);
        st.SetGraphTableNameText("S" + IntToStr(n));
        const std::string sorted = st.AggregateFirstSql(shape.Joins, columns);
        SetGroupedScan(true);
        EXPECT_EQ(sorted.find("sba_grouped("), std::string::npos);
        connection_->Execute(sorted);
        EXPECT_EQ(typed("S" + IntToStr(n)), written) << sorted;
    }
    // Switched off, no statement is rewritten.
    SetAggregateFirst(false);
    RunStatement st(Dialect());
    // The first shape was rewritten in the loop above, so an empty result here comes from the
    // switch. It is turned on again afterwards for the tests that follow.
    shapes[0].Fill(st);
    st.Build(both);
    EXPECT_EQ(st.AggregateFirstSql(both, columns), "");
    SetAggregateFirst(true);
}

// Gives names such as Backends/GraphStatementRuns.TopLimitsTheRows/Sqlite, which a test filter can
// select by backend.
INSTANTIATE_TEST_SUITE_P(Backends, GraphStatementRuns, ::testing::ValuesIn(FixtureBackends()),
                         [](const ::testing::TestParamInfo<TFixtureBackend>& info) { return info.param.Name; });

}  // namespace sba
