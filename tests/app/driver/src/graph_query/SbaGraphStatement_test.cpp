/*
 * Compares the SQL text that TSba_GraphStatement produces with expected strings, character by
 * character and without a database. A test adds select, where, group and granularity entries, then
 * Build turns them into clause texts, adds the From text and assembles the whole. Some tests stop
 * after BuildClauses or BuildFromText and look at a single clause. Entries stay in the object
 * between builds, so several tests build twice or edit the lists in between. The rest covers
 * limits, refused arguments, the reset and the lookup of codes by name.
 */
#include "SbaGraphStatement.h"

#include <gtest/gtest.h>

#include "SysUtils.h"

namespace sba {

namespace {

// A statement model with a graph table name (the driver sets it through SetGraphTableName).
class Statement : public TSba_GraphStatement {
public:
    // The graph table name and the fact table are set here because the assembled text needs both,
    // one after INTO and one after From.
    explicit Statement(TSba_SqlDialect dialect = TSba_SqlDialect::Jet, const std::string& graphTable = "G1") {
        SetDialect(dialect);
        SetGraphTableNameText(graphTable);
        MainFactTable = "Event_meter";
    }
    // Follows the order the class needs: clauses, From text, assembly. The clause texts are made
    // from the entries on each call, so a change to the lists shows only after another build.
    const std::string& Build(const std::vector<TSba_JoinTable>& joins = {}, int32_t eventId = -1,
                             TBuildSqlFlags flags = 0, const std::string& into = "") {
        BuildClauses(eventId);
        BuildFromText(joins);
        return AssembleSql(flags, into);
    }
};

// The expected bucket expression for width 5 from start 0: divide, round down, multiply back. Time
// 7.2 gives 1.44, then 1, then 5. The dialects differ only in the rounding function.
const char* const kJetRounding = "((( int( ([End Time]-0)/5))*5) + 0)";
const char* const kServerRounding = "((( FLOOR( ([End Time]-0)/5))*5) + 0)";

}  // namespace

// The range start counts only when hasRange is set, and its fraction is cut off: 12.7 becomes 12
// and -12.7 becomes -12. The width keeps its fraction, as 0.25 shows.
TEST(GraphStatement, GranularityRoundingBothDialects) {
    struct Case {
        TSba_SqlDialect dialect;
        const char* granularity;
        bool hasRange;
        double rangeMin;
        const char* expected;
    } cases[] = {
        {TSba_SqlDialect::Jet, "5", false, 0, kJetRounding},
        {TSba_SqlDialect::SqlServer, "5", false, 0, kServerRounding},
        {TSba_SqlDialect::Jet, "5", false, 12.7, kJetRounding},  // no range: from 0
        {TSba_SqlDialect::Jet, "5", true, 12.7, "((( int( ([End Time]-12)/5))*5) + 12)"},
        {TSba_SqlDialect::SqlServer, "5", true, 12.7, "((( FLOOR( ([End Time]-12)/5))*5) + 12)"},
        {TSba_SqlDialect::Jet, "0.25", true, 3.0, "((( int( ([End Time]-3)/0.25))*0.25) + 3)"},
        // A negative lower end must not turn the subtraction into a comment ("--").
        {TSba_SqlDialect::Jet, "5", true, -12.7, "((( int( ([End Time]-(-12))/5))*5) + -12)"},
    };
    for (const auto& c : cases) {
        Statement st(c.dialect);
        st.AddGranularity("[End Time]", c.granularity, "", c.hasRange, c.rangeMin, 100);
        EXPECT_EQ(st.GranularityExpression(st.GranularityEntries()[0]), c.expected);
    }
}

// The select list shows the usual columns first, then the bucket, then the group terms. Group by
// puts the bucket before the host while order by puts it last, so the rows of one host come out
// together in time order. The factor "[]" counts as no factor.
TEST(GraphStatement, FullStatementJetAndSqlServer) {
    auto fill = [](Statement& st) {
        st.AddSelect("[Value]", "", "[]", agSum, rsYValue);
        st.AddSelect("[Value]", "", "", agCountG, rsNone);
        st.AddSelect("", "", "", agInterval, rsNone);
        st.AddGranularity("[End Time]", "5", "", false, 0, 0);
        st.AddGroupBy("[Host Name]", "[Host Name]", "Host");
        st.AddWhere("[Host Name]", "[Host Name] <> 'h2'");
    };
    const std::vector<TSba_JoinTable> joins = {{"Host_map", "Host ID"}};
    Statement jet;
    fill(jet);
    EXPECT_EQ(jet.Build(joins),
              std::string("SELECT Sum([Value]) as [SumAll], Count(*)/5 as [CountGAll], 5 as [Inetrval], ") +
                  kJetRounding + " as [Granu], [Host Name] as [Host] INTO [G1] " +
                  "From (Event_meter inner join Host_map on (Event_meter.[Host ID] = Host_map.[Host ID])) " +
                  "where ([Host Name] <> 'h2') group by " + kJetRounding + ", [Host Name] order by [Host Name], " +
                  kJetRounding + ";");
    EXPECT_EQ(jet.Sql(), jet.Build(joins));  // rebuilding gives the same text
    // The host column is used by a condition and by a group term but is listed once. The columns
    // of select and granularity entries aren't listed.
    EXPECT_EQ(jet.ReferencedColumns(), std::vector<std::string>{"[Host Name]"});

    // The server text casts counts and the interval to FLOAT, because SQL Server divides integers
    // without a fraction: 3 / 5 would be 0 and not 0.6.
    Statement server(TSba_SqlDialect::SqlServer);
    fill(server);
    EXPECT_EQ(server.Build(joins),
              std::string("SELECT Sum([Value]) as [SumAll], CAST( COUNT(*) AS FLOAT)/5 as [CountGAll], ") +
                  "CAST( 5 AS FLOAT) as [Inetrval], " + kServerRounding + " as [Granu], [Host Name] as [Host] INTO [G1] " +
                  "From (Event_meter inner join Host_map on (Event_meter.[Host ID] = Host_map.[Host ID])) " +
                  "where ([Host Name] <> 'h2') group by " + kServerRounding + ", [Host Name] order by [Host Name], " +
                  kServerRounding + ";");
}

// Without select entries the SELECT word is missing too. Empty where, group and order texts still
// leave their separating blanks, hence the three before the semicolon. Top 0 is a real limit, and
// -1 means none.
TEST(GraphStatement, EmptyListsAndTop) {
    Statement st;
    EXPECT_EQ(st.Build(), " INTO [G1] From Event_meter   ;");
    st.AddSelect("[Value]", "", "", agMax, rsNone);
    st.Top = 0;
    EXPECT_EQ(st.Build(), "SELECT TOP 0 Max([Value]) as [MaxAll] INTO [G1] From Event_meter   ;");
    st.Top = 25;
    EXPECT_EQ(st.Build().substr(0, 14), "SELECT TOP 25 ");
    st.Top = -1;
    EXPECT_EQ(st.Build().substr(0, 18), "SELECT Max([Value]");
}

// With two granularities a rate is divided by both widths, and the interval is their product, 5 *
// 2 = 10. The factor of an average is a weight: values 2 and 8 with counts 3 and 1 give (6 + 8) /
// 4 = 3.5, where a plain average gives 5. Codes outside the known ones, such as 13 and 255, yield
// the bare expression.
TEST(GraphStatement, SelectItemsOfEveryCode) {
    Statement st(TSba_SqlDialect::SqlServer);
    st.AddGranularity("[End Time]", "5", "", false, 0, 0);
    st.AddGranularity("[Other]", "2", "", false, 0, 0);
    struct Case {
        uint8_t code;
        const char* factor;
        const char* expected;
    } cases[] = {
        {agNone, "", "[V]"},
        {agSum, "", "Sum([V]) as [SumAll]"},
        {agSum, "[]", "Sum([V]) as [SumAll]"},
        {agSum, "[F]", "Sum([V]*[F]) as [SumAll]"},
        {agAvg, "", "Avg([V]) as [AvgAll]"},
        {agAvg, "[Count]", "sum(([V])*([Count]))/sum([Count]) as [AvgAll]"},
        {agStd, "", "Std([V]) as [StdAll]"},
        {agMax, "", "Max([V]) as [MaxAll]"},
        {agMin, "", "Min([V]) as [MinAll]"},
        {agCount, "", "Count(*) as [CountAll]"},
        {agCountG, "", "CAST( COUNT(*) AS FLOAT)/5/2 as [CountGAll]"},
        {agSumG, "[F]", "Sum([V]*[F])/5/2 as [SumGAll]"},
        {agInterval, "", "CAST( 10 AS FLOAT) as [Inetrval]"},
        {agAll, "", " * "},
        {agSumSquares, "", "Sum(([V])*([V])) as [SumSquaresAll]"},
        {agSumSquares, "[F]", "Sum(([F])*([V])*([V])) as [SumSquaresAll]"},
        {agGroupBy, "", "[V]"},
        {13, "", "[V]"},
        {255, "", "[V]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(st.SelectItem("[V]", "", c.factor, c.code), c.expected) << int(c.code) << " " << c.factor;

    // Without a granularity there is nothing to divide by and the interval is 1. With 0.5 and 3 it
    // is 1.5.
    Statement jet;
    EXPECT_EQ(jet.SelectItem("[V]", "", "", agCountG), "Count(*) as [CountGAll]");
    EXPECT_EQ(jet.SelectItem("", "", "", agInterval), "1 as [Inetrval]");
    jet.AddGranularity("[End Time]", "0.5", "", false, 0, 0);
    jet.AddGranularity("[Other]", "3", "", false, 0, 0);
    EXPECT_EQ(jet.SelectItem("", "", "", agInterval), "1.5 as [Inetrval]");
}

// An alias may come with either outer bracket, both or none; the missing ones are added. A closing
// bracket inside the name is doubled, as it would otherwise end the name early.
TEST(GraphStatement, AliasBrackets) {
    Statement st;
    for (const char* alias : {"Min", "[Min", "Min]", "[Min]"})
        EXPECT_EQ(st.SelectItem("[V]", alias, "", agMin), "Min([V]) as [Min]") << alias;
    EXPECT_EQ(st.SelectItem("[V]", "a]b", "", agNone), "[V] as [a]]b]");
    EXPECT_EQ(st.SelectItem("[V]", "Total Count", "", agCount), "Count(*) as [Total Count]");
}

// A select entry with the group code also groups by its expression and lists it as a referenced
// column. Unlike AddGroupBy it adds no order term, so the text ends right after the group by
// clause.
TEST(GraphStatement, GroupByCodeAddsGroupTermAndColumn) {
    Statement st;
    st.AddSelect("[Host Name]", "", "", agGroupBy, rsNone);
    st.AddSelect("[Value]", "Avg", "", agAvg, rsYValue);
    EXPECT_EQ(st.Build(), "SELECT [Host Name], Avg([Value]) as [Avg] INTO [G1] From Event_meter  group by [Host Name] ;");
    EXPECT_EQ(st.ReferencedColumns(), std::vector<std::string>{"[Host Name]"});
}

// Each further join wraps the previous one in parentheses, the form Jet asks for when there is
// more than one join. The key column has the same name on both sides, and the left side is always
// the fact table. Each call replaces the From text of the call before.
TEST(GraphStatement, FromClauseJoins) {
    Statement st;
    st.AddSelect("[Value]", "", "", agSum, rsNone);
    st.BuildClauses(-1);
    st.BuildFromText({});
    EXPECT_EQ(st.FromText(), "From Event_meter");
    st.BuildFromText({{"Event_map", "Event ID"}, {"Host_map", "Host ID"}});
    EXPECT_EQ(st.FromText(),
              "From ((Event_meter inner join Event_map on (Event_meter.[Event ID] = Event_map.[Event ID]))"
              " inner join Host_map on (Event_meter.[Host ID] = Host_map.[Host ID]))");
    // Names that are not plain identifiers are bracketed.
    st.MainFactTable = "My meter";
    st.BuildFromText({{"x]y", "Id"}});
    EXPECT_EQ(st.FromText(), "From ([My meter] inner join [x]]y] on ([My meter].[Id] = [x]]y].[Id]))");
}

// Each condition gets its own parentheses, so an OR inside one can't reach into the next. A
// condition without a column name is still written but adds nothing to the referenced columns.
TEST(GraphStatement, WhereConditionsJoinWithAnd) {
    Statement st;
    st.AddSelect("[Value]", "", "", agSum, rsNone);
    st.AddWhere("[A]", "[A] > 1");
    st.AddWhere("", "[B] < 2");
    st.AddWhere("[A]", "[A] < 9");
    st.BuildClauses(-1);
    EXPECT_EQ(st.WhereText(), "where ([A] > 1) and ([B] < 2) and ([A] < 9)");
    EXPECT_EQ(st.ReferencedColumns(), std::vector<std::string>{"[A]"});
    // Removal changes the list only; the where text follows with the next BuildClauses.
    st.RemoveWhere(0);
    st.BuildClauses(-1);
    EXPECT_EQ(st.WhereText(), "where ([B] < 2) and ([A] < 9)");
}

// When an event is chosen, the comparison by id takes the place of conditions on [Event Name], and
// the group term on that column gives way to a constant column. The statement therefore needs no
// join to the event names.
TEST(GraphStatement, EventFilter) {
    auto fill = [](Statement& st) {
        st.AddSelect("[Value]", "", "", agSum, rsNone);
        st.AddWhere("[Event Name]", "[Event Name] = 'x'");
        st.AddWhere("[Host Name]", "[Host Name] = 'h1'");
        st.AddGroupBy("[Event Name]", "[Event Name]", "");
        st.AddGroupBy("[Host Name]", "[Host Name]", "");
    };
    Statement st;
    fill(st);
    st.EventName = "Login";
    st.ShownEventName = "Login";
    const std::string expected =
        "SELECT Sum([Value]) as [SumAll],'Login' As EventName , [Host Name] INTO [G1] From Event_meter "
        "where ([Event_meter].[Event ID] = 7) and ([Host Name] = 'h1') group by [Host Name] order by [Host Name];";
    EXPECT_EQ(st.Build({}, 7), expected);
    // The build removes the event entries from the lists and writes the id comparison straight
    // into the text. Were it stored as an entry, the second build below would contain it twice.
    EXPECT_EQ(st.WhereEntries().size(), 1u);
    EXPECT_EQ(st.GroupByEntries().size(), 1u);
    EXPECT_EQ(st.Build({}, 7), expected);  // a second build with the same filter is the same

    Statement other;
    fill(other);
    other.EventName = "Login";
    // The names differ, so the comparison becomes <>. The apostrophe in the shown name is doubled
    // to stay inside the SQL string.
    other.ShownEventName = "All but O'Brien";
    other.Build({}, 7);
    EXPECT_EQ(other.SelectText(), "SELECT Sum([Value]) as [SumAll],'All but O''Brien' As EventName , [Host Name]");
    EXPECT_EQ(other.WhereText(), "where ([Event_meter].[Event ID] <> 7) and ([Host Name] = 'h1')");

    Statement hidden;
    fill(hidden);
    hidden.EventName = "Login";
    hidden.ShownEventName = "Login";
    // Leaves out the constant column, while the group term on the event name is still removed.
    hidden.NoEventNameColumn = true;
    hidden.Build({}, 7);
    EXPECT_EQ(hidden.SelectText(), "SELECT Sum([Value]) as [SumAll], [Host Name]");
}

// The into argument has an effect only together with bsNoTarget; without that flag the graph table
// name is used. From, where and group by take their separating blank with them when a flag leaves
// them out, unlike a clause that is merely empty.
TEST(GraphStatement, FlagsLeaveOutParts) {
    Statement st;
    st.AddSelect("[Value]", "", "", agSum, rsNone);
    st.AddGranularity("[End Time]", "5", "T", false, 0, 0);
    st.AddWhere("[A]", "[A] > 1");
    const std::string select = std::string("SELECT Sum([Value]) as [SumAll], ") + kJetRounding + " as [T]";
    const std::string from = "From Event_meter";
    const std::string where = "where ([A] > 1)";
    const std::string group = std::string("group by ") + kJetRounding;
    const std::string order = std::string("order by ") + kJetRounding;
    struct Case {
        TBuildSqlFlags flags;
        const char* into;
        std::string expected;
    } cases[] = {
        {0, "", select + " INTO [G1] " + from + " " + where + " " + group + " " + order + ";"},
        {0, "Other", select + " INTO [G1] " + from + " " + where + " " + group + " " + order + ";"},
        {bsNoSelect, "", " INTO [G1] " + from + " " + where + " " + group + " " + order + ";"},
        {bsNoTarget | bsNoOrderBy | bsBlankEnd, "", select + from + " " + where + " " + group + "  "},
        {bsNoTarget, "Other", select + " INTO [Other] " + from + " " + where + " " + group + " " + order + ";"},
        {bsNoFrom | bsNoWhere, "", select + " INTO [G1] " + group + " " + order + ";"},
        {bsNoGroupBy, "", select + " INTO [G1] " + from + " " + where + " " + order + ";"},
    };
    for (const auto& c : cases) EXPECT_EQ(st.Build({}, -1, c.flags, c.into), c.expected) << int(c.flags);
}

// Grouping and ordering use the second argument of AddGroupBy, here [B], while the referenced
// columns list the first, [B field]. The bucket leads the group by clause and closes the order by
// clause.
TEST(GraphStatement, OrderByFirstFieldThenExpressions) {
    Statement st;
    st.AddSelect("[Value]", "", "", agSum, rsNone);
    st.AddGroupBy("[A]", "[A]", "");
    st.AddGroupBy("[B field]", "[B]", "B");
    st.AddGranularity("[End Time]", "5", "", false, 0, 0);
    st.BuildClauses(-1);
    EXPECT_EQ(st.OrderByText(), std::string("order by [A], [B], ") + kJetRounding);
    EXPECT_EQ(st.GroupByText(), std::string("group by ") + kJetRounding + ", [A], [B]");
    EXPECT_EQ(st.ReferencedColumns(), (std::vector<std::string>{"[A]", "[B field]"}));
}

// In this statement the alias of a select entry is used as the column type. Granularity columns
// are Float. A group column takes its alias as name, or the second argument when there is no
// alias, and a text type of 255 characters in the words of the dialect.
TEST(GraphStatement, CreateTableBothDialects) {
    auto fill = [](Statement& st) {
        st.AddSelect("[SumAll]", "Float", "", agNone, rsNone);
        st.AddSelect("[Name]", "Text (50)", "", agNone, rsNone);
        st.AddGranularity("[Granu]", "5", "", false, 0, 0);
        st.AddGroupBy("[Host]", "[Host Name]", "");
        st.AddGroupBy("[Host]", "[Host Name]", "[Host Alias]");
    };
    Statement jet(TSba_SqlDialect::Jet, "Graph 1");
    fill(jet);
    EXPECT_EQ(jet.BuildCreateTable(), "Create Table [Graph 1] (  [SumAll] Float, [Name] Text (50), [Granu] Float,"
                                      " [Host Name] Text (255), [Host Alias] Text (255))");
    Statement server(TSba_SqlDialect::SqlServer, "G]2");
    fill(server);
    EXPECT_EQ(server.BuildCreateTable(), "Create Table [G]]2] (  [SumAll] Float, [Name] Text (50), [Granu] Float,"
                                         " [Host Name] nvarchar(255), [Host Alias] nvarchar(255))");
}

// Each list accepts exactly its maximum. The next entry throws and leaves the list as it was;
// equal entries count separately.
TEST(GraphStatement, CapacitiesAreLimits) {
    Statement st;
    for (int i = 0; i < MaxSelectEntries; ++i) st.AddSelect("[V]", "", "", agNone, rsNone);
    EXPECT_THROW(st.AddSelect("[V]", "", "", agNone, rsNone), Exception);
    EXPECT_EQ(st.SelectEntries().size(), size_t(MaxSelectEntries));
    for (int i = 0; i < MaxWhereEntries; ++i) st.AddWhere("", "1=1");
    EXPECT_THROW(st.AddWhere("", "1=1"), Exception);
    EXPECT_EQ(st.WhereEntries().size(), size_t(MaxWhereEntries));
    for (int i = 0; i < MaxGroupByEntries; ++i) st.AddGroupBy("[G]", "[G]", "");
    EXPECT_THROW(st.AddGroupBy("[G]", "[G]", ""), Exception);
    EXPECT_EQ(st.GroupByEntries().size(), size_t(MaxGroupByEntries));
    for (int i = 0; i < MaxGranularityEntries; ++i) st.AddGranularity("[T]", "1", "", false, 0, 0);
    EXPECT_THROW(st.AddGranularity("[T]", "1", "", false, 0, 0), Exception);
    EXPECT_EQ(st.GranularityEntries().size(), size_t(MaxGranularityEntries));
    // The list is still empty here although group entries were added, because their columns are
    // collected only in BuildClauses. At the limit, a name already held or an empty one is ignored
    // and doesn't throw.
    for (int i = 0; i < MaxReferencedColumns; ++i) st.AddTable("[C" + IntToStr(i) + "]");
    st.AddTable("[C0]");  // already held
    st.AddTable("");      // empty
    EXPECT_THROW(st.AddTable("[C999]"), Exception);
    EXPECT_EQ(st.ReferencedColumns().size(), size_t(MaxReferencedColumns));
    try {
        st.AddSelect("[V]", "", "", agNone, rsNone);
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Too many select entries (at most 101)");
    }
}

// The width is pasted into the SQL text as a divisor, so it must be a finite number above zero:
// "1e400" is too large for a double, and text after the number is refused. What is accepted is
// stored in normal form, " 5.0 " as "5".
TEST(GraphStatement, BadArgumentsAreRefused) {
    Statement st;
    for (const char* bad : {"", "abc", "0", "-5", "5; DROP TABLE x", "1e400"})
        EXPECT_THROW(st.AddGranularity("[T]", bad, "", false, 0, 0), Exception) << bad;
    EXPECT_TRUE(st.GranularityEntries().empty());
    st.AddGranularity("[T]", " 5.0 ", "", false, 0, 0);
    EXPECT_EQ(st.GranularityEntries()[0].Granularity, "5");
    // An index must point at an existing entry; on an empty list even 0 is refused.
    EXPECT_THROW(st.SetSelect(0, "[V]", "", "", agNone, rsNone), Exception);
    EXPECT_THROW(st.RemoveWhere(0), Exception);
    EXPECT_THROW(st.RemoveGroupBy(-1), Exception);
}

// SetSelect replaces an entry in place, so HasSumSelect turns false once the only sum is gone.
// Removing the middle group entry moves the later one down.
TEST(GraphStatement, ListEditsAndReset) {
    Statement st;
    st.AddSelect("[A]", "", "", agSum, rsNone);
    st.AddSelect("[B]", "", "", agMax, rsNone);
    EXPECT_TRUE(st.HasSumSelect());
    st.SetSelect(0, "[C]", "X", "", agMin, rsMinValue);
    EXPECT_FALSE(st.HasSumSelect());
    EXPECT_EQ(st.SelectEntries()[0].Expression, "[C]");
    EXPECT_EQ(st.SelectEntries()[0].ResultSetFunction, rsMinValue);
    st.AddGroupBy("[G1]", "[G1]", "");
    st.AddGroupBy("[G2]", "[G2]", "");
    st.AddGroupBy("[G3]", "[G3]", "");
    st.RemoveGroupBy(1);
    ASSERT_EQ(st.GroupByEntries().size(), 2u);
    EXPECT_EQ(st.GroupByEntries()[1].Field, "[G3]");

    st.EventName = "E";
    st.ShownEventName = "S";
    st.NoEventNameColumn = true;
    st.Top = 3;
    st.AddGranularity("[T]", "1", "", false, 0, 0);
    // Fills the clause texts, so that the reset has something to clear.
    st.Build({}, 1);
    st.ResetStatement();
    EXPECT_TRUE(st.SelectEntries().empty());
    EXPECT_TRUE(st.GroupByEntries().empty());
    EXPECT_TRUE(st.GranularityEntries().empty());
    EXPECT_TRUE(st.ReferencedColumns().empty());
    EXPECT_TRUE(st.SelectText().empty());
    EXPECT_TRUE(st.MainFactTable.empty());
    EXPECT_EQ(st.Top, -1);
    EXPECT_FALSE(st.NoEventNameColumn);
    // The two event names survive the reset, while the fact table, Top and NoEventNameColumn
    // don't. Whoever reuses the object has to set the fact table again and change the event names
    // if another filter is wanted.
    EXPECT_EQ(st.EventName, "E");
    EXPECT_EQ(st.ShownEventName, "S");
}

// Names must match exactly, including case and blanks; anything else gives 0, the same code as the
// empty name. "Interval" is the name to look up, although the default column name written for that
// code is "Inetrval".
TEST(DriverTypes, CodesFromNames) {
    struct Case {
        const char* name;
        uint8_t code;
    } aggregates[] = {
        {"", 0},       {"Sum", 1},      {"Avg", 2},         {"Std", 3},      {"Max", 4},
        {"Min", 5},    {"Count", 6},    {"CountG", 7},      {"SumG", 8},     {"Interval", 9},
        {"All", 10},   {"SumSquares", 11}, {"GroupBy", 12}, {"sum", 0},      {"Inetrval", 0},
        {"Sum ", 0},
    };
    for (const auto& c : aggregates) EXPECT_EQ(AggregateFunctionFromName(c.name), c.code) << c.name;
    Case resultSets[] = {
        {"", 0},          {"AggSum", 1},           {"Y Value", 2},     {"Min Value", 3},
        {"Max Value", 4}, {"Sum Squares Value", 5}, {"Count Value", 6}, {"Describe ID", 7},
        {"y value", 0},   {"Describe Id", 0},
    };
    for (const auto& c : resultSets) EXPECT_EQ(ResultSetAggregateFunctionFromName(c.name), c.code) << c.name;
    // Of the kinds tried here only 2 selects the server dialect; 0 and 1 both give Jet.
    EXPECT_EQ(SqlDialectOfKind(2), TSba_SqlDialect::SqlServer);
    EXPECT_EQ(SqlDialectOfKind(0), TSba_SqlDialect::Jet);
    EXPECT_EQ(SqlDialectOfKind(1), TSba_SqlDialect::Jet);
}

}  // namespace sba
