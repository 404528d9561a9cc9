// Kept parts on a small file database: a statement grouped by result (or over all results, its inner
// rows per result), evaluated after each result is added, fills the graph table of the statement as written (columns with their declared types,
// storage types, values, order) while the earlier results' part rows stay as they were; a result
// gone from the session loses its part rows, a part table gone is made anew, and dropping the kept
// parts leaves none.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "DbBackend.h"
#include "DbTypes.h"
#include "SbaGraphStatement.h"
#include "SbaKeptParts.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {

namespace {

// Event_meter rows: event id, host id (0 for NULL), value ("NULL" allowed), phase ("NULL" allowed).
struct TKeptFact {
    int eventId;
    int hostId;
    const char* value;
    const char* phase;
};
const std::vector<TKeptFact> kResultFacts[] = {
    {{1, 0, "2.5", "'ramp'"}, {1, 1, "4", "'ramp'"}, {2, 1, "NULL", "NULL"}, {1, 2, "8", "'steady'"}},
    {{2, 2, "1.25", "'steady'"}, {1, 1, "3", "'ramp'"}, {1, 1, "5", "'ramp'"}},
    {{1, 2, "7", "NULL"}, {2, 0, "6", "'steady'"}},
};

// A statement model grouped by event, result, phase and host over the fixture's Event_meter; over
// all results, the same without the result.
class TKeptStatement : public TSba_GraphStatement {
public:
    explicit TKeptStatement(bool overAll = false,
                            const std::vector<uint8_t>& aggregates = {agCount, agSum, agAvg, agMax, agMin})
        : overAll_(overAll) {
        SetDialect(TSba_SqlDialect::Jet);
        MainFactTable = "Event_meter";
        for (uint8_t aggregate : aggregates) AddSelect("[Value]", "", "", aggregate, rsNone);
        for (const char* term : {"[Event Name]", "[Result Name]", "[Phase]", "[Host ID]"})
            if (!overAll || std::string(term) != "[Result Name]") AddGroupBy(term, term, "");
    }
    // The statement as written into Table.
    std::string Written(const std::string& table) {
        SetGraphTableNameText(table);
        BuildClauses(-1);
        BuildFromText(Joins());
        return AssembleSql(0, "");
    }
    // Its aggregate-first form into Table.
    TSba_AggregateFirstForm Form(const std::string& table) {
        Written(table);
        TSba_AggregateFirstForm form;
        // Over all results, the inner rows are per result only when asked for.
        EXPECT_TRUE(AggregateFirstForm(Joins(), Columns(), form, overAll_));
        return form;
    }
    std::vector<TSba_JoinTable> Joins() const {
        if (overAll_) return {{"Event_map", "Event ID"}};
        return {{"Event_map", "Event ID"}, {"Result", "Result ID"}};
    }
    static std::vector<TSba_StarColumn> Columns() {
        return {{"Event_meter", "Event ID", true}, {"Event_meter", "Result ID", true}, {"Event_meter", "Host ID", true},
                {"Event_meter", "Value", false},   {"Event_meter", "Phase", false},    {"Event_map", "Event ID", true},
                {"Event_map", "Event Name", false}, {"Result", "Result ID", true},     {"Result", "Result Name", false}};
    }

private:
    bool overAll_;
};

class KeptPartsRuns : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = dir_.file("kept.mdb");
        CreateSqliteDatabaseFile(path);
        connection_.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path);
        connection_.Open();
        connection_.Execute("CREATE TABLE [Event_meter] ([Event ID] Integer, [Result ID] Integer, [Host ID] Integer, "
                            "[Value] Float, [Phase] Text (20));");
        connection_.Execute("CREATE TABLE [Event_map] ([Event ID] Integer, [Event Name] Text (50));");
        connection_.Execute("CREATE TABLE [Result] ([Result ID] Integer, [Result Name] Text (50));");
        connection_.Execute("INSERT INTO [Event_map] VALUES (1, 'Login');");
        connection_.Execute("INSERT INTO [Event_map] VALUES (2, 'Logout');");
    }
    void AddResult(int id) {
        connection_.Execute("INSERT INTO [Result] VALUES (" + IntToStr(id) + ", 'run" + IntToStr(id) + "');");
        for (const TKeptFact& f : kResultFacts[id])
            connection_.Execute("INSERT INTO [Event_meter] VALUES (" + IntToStr(f.eventId) + ", " + IntToStr(id) + ", " +
                                (f.hostId ? IntToStr(f.hostId) : std::string("NULL")) + ", " + f.value + ", " +
                                f.phase + ");");
    }
    // Columns with their declared types, then every row as typeof:quote cells, in the table's order.
    std::vector<std::string> Table(const std::string& table) {
        std::vector<std::string> lines;
        std::string list;
        auto shape = connection_.ExecuteQuery("SELECT * FROM [" + table + "] WHERE 1 = 0");
        for (int i = 0; i < shape->FieldCount(); ++i) {
            const std::string c = QuoteName(shape->Fields(i).FieldName());
            lines.push_back(shape->Fields(i).FieldName() + " " + shape->Fields(i).DeclaredType());
            list += (list.empty() ? "" : " || ' ' || ") + std::string("typeof(") + c + ") || ':' || quote(" + c + ")";
        }
        for (auto rows = connection_.ExecuteQuery("SELECT " + list + " FROM [" + table + "]"); !rows->Eof(); rows->Next())
            lines.push_back(rows->Fields(0).AsString());
        return lines;
    }
    // The rows of a part table kept for one result, with their row ids.
    std::vector<std::string> PartRows(const std::string& part, int result) {
        std::vector<std::string> rows;
        for (auto set = connection_.ExecuteQuery("SELECT rowid || ' ' || quote([Event ID]) || ' ' || quote([Phase]) || ' ' || "
                                                 "quote([sba_part0]) FROM [" + part + "] WHERE [Result ID] = " +
                                                 IntToStr(result));
             !set->Eof(); set->Next())
            rows.push_back(set->Fields(0).AsString());
        return rows;
    }
    std::vector<std::string> CatalogueRows() {
        std::vector<std::string> rows;
        for (auto set = connection_.ExecuteQuery("SELECT [Part ID] || ':' || [Result ID] FROM [SummaryParts] ORDER BY 1");
             !set->Eof(); set->Next())
            rows.push_back(set->Fields(0).AsString());
        return rows;
    }
    bool HasTable(const std::string& name) {
        for (const std::string& t : connection_.GetTableNames())
            if (SameText(t, name)) return true;
        return false;
    }
    // The kept statement into K<n> and the written one into W<n> give the same table.
    void ExpectKeptAsWritten(int n, bool overAll = false) {
        TKeptStatement st(overAll);
        connection_.Execute(st.Written("W" + IntToStr(n)));
        const TSba_AggregateFirstForm form = st.Form("K" + IntToStr(n));
        EXPECT_TRUE(form.PerResult);
        ASSERT_TRUE(RunWithKeptParts(connection_, {form, "Event_meter", n}));
        EXPECT_EQ(Table("K" + IntToStr(n)), Table("W" + IntToStr(n)));
    }
    std::vector<std::string> RowMarks() {
        std::vector<std::string> marks;
        for (auto set = connection_.ExecuteQuery("SELECT DISTINCT quote([Row Mark]) FROM [SummaryParts]"); !set->Eof();
             set->Next())
            marks.push_back(set->Fields(0).AsString());
        return marks;
    }
    std::string HighestFactRow() {
        return connection_.ExecuteQuery("SELECT Max(rowid) FROM [Event_meter]")->Fields(0).AsString();
    }

    test::TempDir dir_;
    TAdoConnection connection_;
};

}  // namespace

TEST_F(KeptPartsRuns, EachResultAddsItsRowsAndTheGraphTableIsTheStatementsAsWritten) {
    std::vector<std::vector<std::string>> kept;
    for (int result = 0; result < 3; ++result) {
        SCOPED_TRACE(result);
        AddResult(result);
        ASSERT_NO_FATAL_FAILURE(ExpectKeptAsWritten(result));
        for (int earlier = 0; earlier < result; ++earlier)
            EXPECT_EQ(PartRows("SummaryPart1", earlier), kept[static_cast<size_t>(earlier)]) << earlier;
        kept.push_back(PartRows("SummaryPart1", result));
        EXPECT_FALSE(kept.back().empty());
    }
    EXPECT_EQ(CatalogueRows(), (std::vector<std::string>{"1:0", "1:1", "1:2"}));
}

// Over all results the inner rows are per result all the same; each evaluation marks the fact rows
// it has read, and a catalogue kept before marks were gets its column and a mark.
TEST_F(KeptPartsRuns, AStatementOverAllResultsKeepsRowsPerResultAndMarksTheFactRowsRead) {
    TKeptStatement plain(true);
    plain.Written("P");
    TSba_AggregateFirstForm unsplit;
    ASSERT_TRUE(plain.AggregateFirstForm(plain.Joins(), plain.Columns(), unsplit));
    EXPECT_FALSE(unsplit.PerResult);
    EXPECT_EQ(unsplit.Inner().find("Result ID"), std::string::npos) << unsplit.Inner();

    std::vector<std::vector<std::string>> kept;
    for (int result = 0; result < 3; ++result) {
        SCOPED_TRACE(result);
        AddResult(result);
        if (result == 1) {
            connection_.Execute("CREATE TABLE [Old] AS SELECT [Part ID], [Result ID], [Last Use], [Statement] FROM [SummaryParts]");
            connection_.Execute("DROP TABLE [SummaryParts]");
            connection_.Execute("ALTER TABLE [Old] RENAME TO [SummaryParts]");
        }
        ASSERT_NO_FATAL_FAILURE(ExpectKeptAsWritten(result, true));
        EXPECT_EQ(RowMarks(), std::vector<std::string>{HighestFactRow()});
        for (int earlier = 0; earlier < result; ++earlier)
            EXPECT_EQ(PartRows("SummaryPart1", earlier), kept[static_cast<size_t>(earlier)]) << earlier;
        kept.push_back(PartRows("SummaryPart1", result));
        EXPECT_FALSE(kept.back().empty());
    }
    EXPECT_EQ(CatalogueRows(), (std::vector<std::string>{"1:0", "1:1", "1:2"}));
}

TEST_F(KeptPartsRuns, AResultGoneLosesItsRowsAndAPartTableGoneIsMadeAnew) {
    for (int result = 0; result < 3; ++result) AddResult(result);
    ASSERT_NO_FATAL_FAILURE(ExpectKeptAsWritten(1));
    connection_.Execute("DELETE FROM [Result] WHERE [Result ID] = 1;");
    connection_.Execute("DELETE FROM [Event_meter] WHERE [Result ID] = 1;");
    ASSERT_NO_FATAL_FAILURE(ExpectKeptAsWritten(2));
    EXPECT_TRUE(PartRows("SummaryPart1", 1).empty());
    EXPECT_EQ(CatalogueRows(), (std::vector<std::string>{"1:0", "1:2"}));
    connection_.Execute("DROP TABLE [SummaryPart1];");
    ASSERT_NO_FATAL_FAILURE(ExpectKeptAsWritten(3));
    EXPECT_EQ(CatalogueRows(), (std::vector<std::string>{"2:0", "2:2"}));
    // Inside a transaction of its caller, nothing is kept.
    connection_.BeginTrans();
    TKeptStatement st;
    EXPECT_FALSE(RunWithKeptParts(connection_, {st.Form("K4"), "Event_meter", 4}));
    connection_.RollbackTrans();
    EXPECT_FALSE(HasTable("K4"));
}

// A part whose catalogue rows do not fit the fact rows (a mark too high, a result it lists but lacks
// the rows of, rows of a result it does not list) cannot stand for its results: it is dropped and
// the statement evaluated in full, so that the results added since are counted.
TEST_F(KeptPartsRuns, APartThatDoesNotFitTheFactRowsIsDroppedAndTheStatementEvaluatedInFull) {
    struct Case {
        const char* name;
        const char* damage;
        bool dropped;
    } const cases[] = {
        {"mark far above the rows", "UPDATE [SummaryParts] SET [Row Mark] = [Row Mark] + 1000000", true},
        {"mark into the next result's rows", "UPDATE [SummaryParts] SET [Row Mark] = [Row Mark] + 2", true},
        {"listing the next result instead", "UPDATE [SummaryParts] SET [Result ID] = 1", true},
        {"listing the next result too",
         "INSERT INTO [SummaryParts] SELECT [Part ID], 1, [Last Use], [Statement], [Row Mark] FROM [SummaryParts]", true},
        {"listing a later result too",
         "INSERT INTO [SummaryParts] SELECT [Part ID], 2, [Last Use], [Statement], [Row Mark] FROM [SummaryParts]", true},
        {"mark below the rows read", "UPDATE [SummaryParts] SET [Row Mark] = [Row Mark] - 1", true},
        {"as it was kept", "UPDATE [SummaryParts] SET [Last Use] = [Last Use]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connection_.Close();
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(dir_.file(std::string("kept.mdb") + suffix));
        SetUp();
        AddResult(0);
        ASSERT_NO_FATAL_FAILURE(ExpectKeptAsWritten(1));
        connection_.Execute(c.damage);
        AddResult(1);
        AddResult(2);
        ASSERT_NO_FATAL_FAILURE(ExpectKeptAsWritten(2));
        EXPECT_EQ(CatalogueRows(), c.dropped ? (std::vector<std::string>{"2:0", "2:1", "2:2"})
                                             : (std::vector<std::string>{"1:0", "1:1", "1:2"}));
        EXPECT_EQ(HasTable("SummaryPart1"), !c.dropped);
    }
}

// A statement whose inner columns a part of the same evaluation holds, over the same fact rows
// grouped alike, takes its rows from that part: fact rows changed since are not read again. One
// with a column of its own, or of another evaluation, reads the fact rows.
TEST_F(KeptPartsRuns, AStatementHeldByAnotherPartOfTheEvaluationTakesItsRowsFromIt) {
    AddResult(0);
    AddResult(1);
    struct Case {
        const char* name;
        std::vector<uint8_t> aggregates;
        int64_t evaluation;
        bool taken;
    } const cases[] = {
        {"counts and maxima", {agMax, agCount}, 1, true},
        {"the same columns", {agCount, agSum, agAvg, agMax, agMin}, 1, true},
        {"a sum of squares besides", {agCount, agSumSquares}, 1, false},
        {"another evaluation", {agMax, agCount}, 2, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string index = IntToStr(n++);
        TKeptStatement all, some(false, c.aggregates);
        connection_.Execute(some.Written("Before" + index));
        ASSERT_TRUE(RunWithKeptParts(connection_, {all.Form("All" + index), "Event_meter", 1}));
        connection_.Execute("UPDATE [Event_meter] SET [Value] = [Value] + 100");
        connection_.Execute(some.Written("After" + index));
        ASSERT_TRUE(RunWithKeptParts(connection_, {some.Form("Some" + index), "Event_meter", c.evaluation}));
        EXPECT_EQ(Table("Some" + index), Table((c.taken ? "Before" : "After") + index));
        EXPECT_NE(Table("Before" + index), Table("After" + index));
        DropKeptParts(connection_);
    }
}

TEST_F(KeptPartsRuns, DroppingTheKeptPartsLeavesNone) {
    AddResult(0);
    ASSERT_NO_FATAL_FAILURE(ExpectKeptAsWritten(1));
    connection_.Execute("CREATE TABLE [SummaryPart7] ([a] Integer);");
    DropKeptParts(connection_);
    EXPECT_TRUE(CatalogueRows().empty());
    EXPECT_FALSE(HasTable("SummaryPart1"));
    // A table of a part's name that the catalogue never listed is none of the kept parts.
    EXPECT_TRUE(HasTable("SummaryPart7"));
    EXPECT_TRUE(HasTable("Event_meter"));
    struct TName {
        const char* Name;
        bool Kept;
    };
    for (const TName& c : std::vector<TName>{{"SummaryParts", true}, {"summarypart12", true}, {"SummaryPart", false},
                                             {"SummaryPartX", false}, {"SummaryParts1", false}, {"T123T", false}})
        EXPECT_EQ(IsKeptPartsTable(c.Name), c.Kept) << c.Name;
}

}  // namespace sba
