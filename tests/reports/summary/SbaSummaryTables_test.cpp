// The summary kinds that compute beyond one graph value, without a database: the session
// information field over a session's facts, the SQL field's definition keys, the multi-graph
// table's saved rows, HTML, links and percentile conversion, the statement checks, and the span
// table's pivot, sort, bar widths and legend.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "IniFiles.h"
#include "RegionalSettings.h"
#include "Registry.h"
#include "SbaSettings.h"
#include "SbaData.h"
#include "SbaMetaDataField.h"
#include "SbaMultiGraphField.h"
#include "SbaMultiGraphSpanField.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SbaSQLField.h"
#include "SbaSummaryStatement.h"
#include "SbaTimeConv.h"
#include "StringList.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {
namespace {

// Callers write *Ini(...) inside a call, so the ini file lives only until the end of that
// statement. A field loaded from it has to take over what it needs during LoadFromIni; a reference
// kept to the file would dangle afterwards.
std::unique_ptr<TMemIniFile> Ini(const std::string& text) {
    auto ini = std::make_unique<TMemIniFile>();
    ini->SetText(text);
    return ini;
}

// The regional settings are shared by the whole program. They are reset before and after each
// test, so a test neither inherits separators or date order from the one before nor leaves its own
// behind.
class SummaryTablesTest : public ::testing::Test {
protected:
    void SetUp() override { RegionalSettings().Reset(); }
    void TearDown() override { RegionalSettings().Reset(); }
};

// ---- Session information

TEST_F(SummaryTablesTest, TheDurationNamesTheCutsOfTheTimeFilter) {
    // DurationText gets 3600 below but names 3599 seconds: the last second of a session is its
    // length minus one. This text ends in a full stop, and the variant without it serves the cases
    // with a filter, whose expected texts have none.
    const std::string all = DurationToText(3599);
    const std::string words = all.substr(0, all.size() - 1);
    // Gives the text of a cut the way it stands inside the parentheses, without the closing full
    // stop.
    auto w = [](int32_t s) { std::string t = DurationToText(s); return t.substr(0, t.size() - 1); };
    struct Case {
        const char* name;
        bool filter;
        int32_t start, end;
        std::string expected;
    };
    // The end is measured against the last second: a filter up to 3000 leaves out 3599 - 3000 =
    // 599 seconds. An end of 3599, or one beyond the session such as 5000, cuts nothing and adds
    // no note, and the text still loses its full stop.
    const Case cases[] = {
        {"no filter", false, 300, 3000, all},
        {"both ends cut", true, 300, 3000, words + " ( first " + w(300) + " and last " + w(599) + " excluded )"},
        {"the end cut", true, 0, 3000, words + " ( last " + w(599) + " excluded )"},
        {"the start cut", true, 300, 3599, words + " ( first " + w(300) + " excluded )"},
        {"nothing cut", true, 0, 3599, words},
        {"nothing cut, end beyond", true, 0, 5000, words},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TSba_MetaDataField::DurationText(3600, c.filter, c.start, c.end), c.expected) << c.name;
    // The cases above build their expectations with DurationToText itself, so an error in that
    // function would go unseen there. This one is spelled out in full: 300 s are 5 minutes, 599 s
    // are 9 minutes and 59 seconds.
    EXPECT_EQ(TSba_MetaDataField::DurationText(3600, true, 300, 3000),
              "59 minutes and 59 seconds ( first 5 minutes and last 9 minutes and 59 seconds excluded )");
    // Cutting the last character of each text above rests on its being the full stop.
    EXPECT_EQ(all.back(), '.');
}

TEST_F(SummaryTablesTest, SessionFactsByRequest) {
    TSba_ResultMgr mgr(true);
    mgr.SessionStartAbs = 1090415109;  // 2004-07-21 13:05:09
    // The end stands 3600 s after the start, at 14:05:09, yet the expected texts show 14:05:08:
    // the end is shown as the last second that belongs to the session, in step with the duration
    // of 3599 s.
    mgr.SessionEndAbs = 1090415109 + 3600;
    mgr.SessionEndTime = 3600;
    mgr.TimeFormat = 1;
    TMemIniFile ini;
    ini.WriteString("Result0", "ResultPath", "a");
    TSba_Result result(ini, "Result0", &mgr);
    struct Case {
        int32_t request;
        int32_t timeFormat;
        std::string value;
    };
    // Time format 1 puts the month first and 0 the day. The requests -1 and 7 name no fact and
    // must give an empty text.
    const Case cases[] = {
        {0, 1, "07/21/2004     13:05:09"},
        {0, 0, "21/07/2004     13:05:09"},
        {1, 1, "07/21/2004     14:05:08"},
        {2, 1, ""},  // no result in the session (the paths are checked over an imported run)
        {3, 1, DurationToText(3599)},
        {4, 1, "Period: 07/21/2004   13:05:09 - 07/21/2004   14:05:08"},
        {-1, 1, ""},
        {7, 1, ""},
    };
    for (const Case& c : cases) {
        mgr.TimeFormat = c.timeFormat;
        TSba_MetaDataField field(nullptr);
        // The field starts with the value "old", so the cases that expect an empty text prove that
        // the value is replaced and not just left unset.
        field.LoadFromIni(*Ini("[S]\nFontClass=VerBl8\nFValue=old\nRequestId=" + std::to_string(c.request) + "\n"), "S");
        EXPECT_EQ(field.FValue, "old");
        field.PrepareValue(&result, nullptr);
        // Calculate returns false here even for the requests that yield a text, so its result says
        // nothing about whether a fact was found.
        EXPECT_FALSE(field.Calculate());
        EXPECT_EQ(field.FValue, c.value) << c.request;
    }
    TSba_MetaDataField field(nullptr);
    field.LoadFromIni(*Ini("[S]\nFontClass=VerBl8\nfwidth=100\nHeaders=h\nRequestId=2\n"), "S");
    // The value is set by hand to check the escaping of & and of the angle brackets. The comma
    // stays as it is.
    field.FValue = "a,b&<c>";
    EXPECT_EQ(field.GetHTML(false, ""),
              "        <td headers=\"h\" width=\"100\"><span class=\"VerBl8\">a,b&amp;&lt;c&gt;</td>");
    // A field that was never loaded has request -1, and its cell leaves out the headers and width
    // attributes, while the class attribute is still written, empty.
    TSba_MetaDataField empty(nullptr);
    EXPECT_EQ(empty.GetRequestId(), -1);
    EXPECT_EQ(empty.GetHTML(false, ""), "        <td><span class=\"\"></td>");

    TMemIniFile saved;
    // The definition-only save has to come first: both saves go to the same ini file, and a value
    // written by the full save would still be there when its absence is checked.
    field.DefinitionOnly = true;
    field.SaveToIni(saved, "S");
    EXPECT_FALSE(saved.ValueExists("S", "FValue"));
    field.DefinitionOnly = false;
    field.SaveToIni(saved, "S");
    EXPECT_EQ(saved.ReadString("S", "FValue", ""), "a,b&<c>");
    EXPECT_EQ(saved.ReadInteger("S", "RequestId", 0), 2);
}

// ---- SQL field

TEST_F(SummaryTablesTest, AnSqlFieldWithoutDefinitionsSelectsTheScenarioName) {
    // Without a definitions section the field makes up one select entry for the scenario name,
    // with no aggregate, filter, grouping or granularity.
    TSba_SQLField field(nullptr);
    field.LoadFromIni(*Ini("[Line2_Field0]\nFieldName=S\n"), "Line2_Field0");
    TSba_Data& data = *field.GetData();
    ASSERT_EQ(data.SelectString.Data.Count(), 1);
    EXPECT_EQ(data.SelectString.Data.GetExpression(0), "Scenario Name");
    EXPECT_EQ(data.SelectString.Data.GetAggregateCode(0), 0);
    EXPECT_EQ(data.Filter.Basic.GetDimensionCount(), 0);
    EXPECT_EQ(data.GroupBy.Basic.Count() + data.GroupBy.Additional.Count() + data.Granularity.Data.Count(), 0);
    EXPECT_FALSE(data.GetResultTableName().empty());
    EXPECT_TRUE(field.Calculate());  // not prepared: nothing runs, the value stays

    TMemIniFile saved;
    field.SaveToIni(saved, "Line2_Field0");
    // The definitions go into sections of their own, named by the field's section and a suffix.
    // The defaults passed to these reads differ from the expected values, so a key that was not
    // written fails the check.
    EXPECT_EQ(saved.ReadInteger("Line2_Field0 SQL Definitions", "NumSelectStrings", 0), 1);
    EXPECT_EQ(saved.ReadString("Line2_Field0 SelectString0", "Dimension", ""), "Scenario Name");
    EXPECT_TRUE(saved.ValueExists("Line2_Field0 SelectString0", "CountField"));
    EXPECT_FALSE(saved.ReadBool("Line2_Field0 SQL Definitions", "HasGranularity", true));
}

TEST_F(SummaryTablesTest, SqlFieldDefinitionsReadAndSaveBack) {
    // The blank in "A ,B" stands on the wrong side of the comma on purpose: the names have to come
    // out trimmed, and the save writes "A, B". The one basic filter is read from the section
    // BasicFilter0 together with the count NumAdditionalFilters=1, and that count is saved back.
    const std::string text =
        "[S]\nFieldName=N\nValueIsNumber=1\nFValue=7\nSeeFraction=1\n"
        "[S SQL Definitions]\nMainFactTableName=Event_meter\nChartGroup=Transactions\nNumSelectStrings=1\n"
        "NumAdditionalFilters=1\nBasicGroupBy=A ,B\nAdditionalGroupBy=None\nHasGranularity=1\n"
        "[S SelectString0]\nDimension=Value\nAggregateFunction=Max\nResultSetAggregateFunction=Y Value\nTitle=T\n"
        "[S BasicFilter0]\nDimensionType=Discrete\nDimension=Transaction Name\nInternalDimName=Event Name\n"
        "DimensionTableName=Event_map\nNumValues=1\nValues=login\n"
        "[S Granularity]\nDimension=End Time\nGranularity=5\nTimeScaleType=0\n";
    TSba_SQLField field(nullptr);
    field.LoadFromIni(*Ini(text), "S");
    TSba_Data& data = *field.GetData();
    std::string name;
    data.GroupBy.Basic.GetItem(1, name);
    EXPECT_EQ(data.GroupBy.Basic.Count(), 2);
    EXPECT_EQ(name, "B");
    // "None" stays an item of the additional grouping and is saved back as such. In the basic
    // grouping the same word means an empty list, as the field named none shows further down.
    data.GroupBy.Additional.GetItem(0, name);
    EXPECT_EQ(name, "None");
    EXPECT_EQ(data.Filter.Basic.GetDimensionCount(), 1);
    EXPECT_EQ(data.MainFactTableName, "Event_meter");
    EXPECT_EQ(field.GetHTML(false, ""), "        <td><span class=\"\">7</span></td>");  // the loaded value
    // A number is shown with thousands separators, so 1234.5 becomes 1,234.5. Once ValueIsNumber
    // is off, the cell shows TextValue instead, escaped but not regrouped.
    field.NumberValue = 1234.5;
    EXPECT_EQ(field.ValueText(), "1,234.5");
    field.ValueIsNumber = false;
    field.TextValue = "1234.5<b>";
    EXPECT_EQ(field.GetHTML(false, ""), "        <td><span class=\"\">1234.5&lt;b&gt;</span></td>");
    // The field has to be a number again before it is saved, since the reloaded field is checked
    // for the number 1234.5 and not for the text.
    field.ValueIsNumber = true;

    TMemIniFile saved;
    field.SaveToIni(saved, "S");
    EXPECT_EQ(saved.ReadString("S SQL Definitions", "BasicGroupBy", ""), "A, B");
    EXPECT_EQ(saved.ReadString("S SQL Definitions", "AdditionalGroupBy", ""), "None");
    EXPECT_EQ(saved.ReadInteger("S SQL Definitions", "NumAdditionalFilters", 0), 1);
    EXPECT_EQ(saved.ReadString("S SelectString0", "AggregateFunction", ""), "Max");
    EXPECT_EQ(saved.ReadString("S Granularity", "Granularity", ""), "5");
    TSba_SQLField again(nullptr);
    again.LoadFromIni(saved, "S");
    EXPECT_EQ(again.GetData()->Filter.Basic.GetDimensionCount(), 1);
    EXPECT_EQ(again.NumberValue, 1234.5);

    // A fresh ini file is needed here, because the one used above already holds the FValue of the
    // full save.
    TMemIniFile definition;
    field.DefinitionOnly = true;
    field.SaveToIni(definition, "S");
    EXPECT_FALSE(definition.ValueExists("S", "FValue"));

    TSba_SQLField none(nullptr);
    none.LoadFromIni(*Ini("[S SQL Definitions]\nBasicGroupBy=None\n"), "S");
    EXPECT_EQ(none.GetData()->GroupBy.Basic.Count(), 0);

    // The content comes from SetText; the file name is given so that the error message can quote
    // it. A granularity section with only a scale type is refused, whereas one with only a
    // dimension is enough, as byDimension shows.
    TMemIniFile broken("defs/FD1.asc");
    broken.SetText("[S SQL Definitions]\nHasGranularity=1\n[S Granularity]\nTimeScaleType=0\n");
    TSba_SQLField bad(nullptr);
    // The error is caught by hand because its text is compared too. The failure inside the block
    // is reached only when the load throws nothing.
    try {
        bad.LoadFromIni(broken, "S");
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Granularity not defined in defs/FD1.asc");
    }
    TSba_SQLField byDimension(nullptr);
    byDimension.LoadFromIni(*Ini("[S SQL Definitions]\nHasGranularity=1\n[S Granularity]\nDimension=End Time\n"), "S");
    EXPECT_EQ(byDimension.GranularityDimension, "End Time");
}

// ---- Statements

TEST_F(SummaryTablesTest, TableNamesAreReplacedFromTheHighestIndex) {
    std::vector<std::string> names;
    // Eleven names are the fewest that give an index of two digits. If Table1 were replaced before
    // Table10, the latter would turn into T101T0 instead of T110T. Placeholders are replaced
    // outside brackets as well, as in the WHERE part.
    for (int i = 0; i < 11; ++i) names.push_back("T" + std::to_string(100 + i) + "T");
    EXPECT_EQ(ReplaceTableNames("SELECT * FROM [Table1], [Table10], [Table0] WHERE Table1.x = 1", names),
              "SELECT * FROM [T101T], [T110T], [T100T] WHERE T101T.x = 1");
}

TEST_F(SummaryTablesTest, OnlyOneSelectRuns) {
    struct Case {
        const char* sql;
        const char* into;
        bool ok;
    };
    // The second text is the one INTO target the statement may have; when it is empty, an INTO is
    // refused, and when it is set, a statement without that target is refused. The target is
    // compared without regard to case. A semicolon inside quotes or brackets is plain text and one
    // at the very end is accepted, but a second statement, a comment or an unclosed quote is not.
    const Case cases[] = {
        {"SELECT a, b FROM [T1T] WHERE c = 'x;y' ORDER BY a", "", true},
        {"select a from t;  ", "", true},
        {"SELECT [Drop] FROM [it's; DROP TABLE x]", "", true},
        {"SELECT a INTO [TempForSummaryRep0] FROM [T1T]", "TempForSummaryRep0", true},
        {"SELECT a INTO tempforsummaryrep1 FROM t", "TempForSummaryRep1", true},
        {"SELECT a INTO [Result] FROM t", "TempForSummaryRep0", false},
        {"SELECT a FROM t", "TempForSummaryRep0", false},
        {"SELECT a INTO [TempForSummaryRep0] FROM t", "", false},
        {"SELECT a FROM t; DROP TABLE Result", "", false},
        {"DELETE FROM Result", "", false},
        {"SELECT a FROM t -- x", "", false},
        {"SELECT a FROM t /* x */", "", false},
        {"SELECT 'unclosed FROM t", "", false},
        {"SELECT a FROM t WHERE 1 = 1 UNION SELECT b FROM u", "", true},
        {"", "", false},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_EQ(IsSingleSelect(c.sql, c.into, reason), c.ok) << c.sql << ": " << reason;
    }
}

// ---- Multi-graph table

class MultiGraphTest : public SummaryTablesTest {
protected:
    // Only this override runs, so it has to call the base itself to reset the regional settings.
    // The registry variable is already set by then, as the members are built before SetUp.
    void SetUp() override {
        SummaryTablesTest::SetUp();
        // The alternative delimiter comes from the data directory's general settings.
        dir.write("data/GeneralSettings.txt", "[IniFileSettings]\nAlternativeDelimiter=;\n");
        TRegistry reg(HKEY_LOCAL_MACHINE);
        reg.OpenKey(SbaRegKey, true);
        reg.WriteString("DataPath", dir.file("data") + "/");
    }
    // A field of Kind over the keys of section S.
    template <class Kind>
    std::unique_ptr<Kind> Load(const std::string& keys) {
        auto field = std::make_unique<Kind>(nullptr);
        field->LoadFromIni(*Ini("[S]\n" + keys), "S");
        return field;
    }

    // The order matters: the registry variable takes its path from dir, so dir must be built
    // first. Being destroyed in reverse, the variable goes before the directory object does.
    test::TempDir dir;
    test::ScopedEnv registry{"SBA_REGISTRY_FILE", dir.file("registry.ini")};
};

TEST_F(MultiGraphTest, SavedRowTextsSplitIntoTheirCells) {
    struct Case {
        const char* line;
        std::vector<std::string> cells;
    };
    // Four parts for three columns put the surplus into the first cell, so x;y;b;c gives "x;y".
    // Too few parts leave every cell empty. A text without the delimiter is split at commas
    // instead.
    const Case cases[] = {
        {"a;b;c", {"a", "b", "c"}},
        {"x;y;b;c", {"x;y", "b", "c"}},
        {"a;b", {"", "", ""}},
        {"a,b,c", {"a", "b", "c"}},
        {"", {"", "", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitSummaryRowText(c.line, 3, ";"), c.cells) << c.line;
    // With a delimiter of two characters the text is still split at each single semicolon. The
    // three surplus parts are then joined with the whole delimiter, so p;q;r comes back as
    // p;;q;;r.
    EXPECT_EQ(SplitSummaryRowText("p;q;r;s", 2, ";;"), (std::vector<std::string>{"p;;q;;r", "s"}));

    auto field = Load<TSba_MultiGraphField>("AllHeaders=A,B,C\nRowCount=3\nRowNo0=A;B;C\nRowNo1=x;y;b;c\nRowNo2=a;b\n");
    ASSERT_EQ(field->Rows.size(), 3u);
    EXPECT_EQ(field->Rows[1], (std::vector<std::string>{"x;y", "b", "c"}));
    TMemIniFile saved;
    field->SaveToIni(saved, "S");
    // The cell "x;y" holds the delimiter and is still saved without quotes, because the plain text
    // already reads back into the same cells.
    EXPECT_EQ(saved.ReadString("S", "RowNo1", ""), "x;y;b;c");
    EXPECT_EQ(saved.ReadString("S", "AllHeaders", ""), "A,B,C");
}

// A saved row reads back into the cells it was written from, also when a cell holds the delimiter
// (a total of 1,000 or more instances, a name); a row saved before reads as it always did.
TEST_F(MultiGraphTest, SavedRowsReadBackIntoTheCellsTheyWereWrittenFrom) {
    // Replaces the semicolon written by SetUp, so that the delimiter is the same character that
    // groups the thousands in the totals.
    dir.write("data/GeneralSettings.txt", "[IniFileSettings]\nAlternativeDelimiter=,\n");
    struct Totals {
        const char* fail;
        const char* pass;
        const char* total;
    } const totals[] = {{"104", "895", "999"}, {"104", "896", "1,000"}, {"1234000", "567", "1,234,567"}};
    // The total 999 holds no comma, 1,000 is the first that does and 1,234,567 holds two. Each
    // total is the sum of its fail and pass counts, such as 104 + 896 = 1000, and only the total
    // column is grouped.
    for (const Totals& t : totals) {
        // Of the span indexes, the first two both point at the transaction name, which becomes the
        // row key; the third, 2, at the status, whose values become columns; and the last, 0, at
        // the counts that fill the cells.
        auto field = Load<TSba_MultiGraphSpanBarsField>(
            "AllHeaders=Transactions,Transaction Name,End Status\nSQLSpanIndexes=1,1,2,0\n");
        field->Rows = {{"Transactions", "Transaction Name", "End Status"},
                       {t.fail, "trans_1", "Fail"},
                       {t.pass, "trans_1", "Pass"}};
        // PivotRows returns the number of columns made from the statuses, not of rows: here Fail
        // and Pass give 2 although only one data row results.
        ASSERT_EQ(field->PivotRows(), 2);
        ASSERT_EQ(field->Rows[1], (std::vector<std::string>{"trans_1", t.fail, t.pass, t.total}));
        TMemIniFile saved;
        field->SaveToIni(saved, "S");
        TSba_MultiGraphSpanBarsField back(nullptr);
        back.LoadFromIni(saved, "S");
        EXPECT_EQ(back.Rows, field->Rows) << t.total;
        EXPECT_EQ(back.SpanValues, field->SpanValues) << t.total;
        EXPECT_EQ(back.GetHTML(false, ""), field->GetHTML(false, "")) << t.total;
        // Rows that read back as plain texts are written as before.
        EXPECT_EQ(saved.ReadString("S", "RowNo1", ""), std::string("trans_1,") + t.fail + "," + t.pass + "," +
                                                           (std::string(t.total).find(',') == std::string::npos
                                                                ? t.total
                                                                : "\"" + std::string(t.total) + "\""));
    }

    // The cells cover what a plain join would lose: the delimiter inside a cell, quotes, a lone
    // quote, empty cells, and blanks at either end, which the ini reader would trim.
    const TSba_TextRows rows = {{"Name", "Average", "Note", "Blank", "Count"},
                                {"trans_1", "1,234.5", "a \"b\"", "", "1,000"},
                                {"a,b", " lead", "trail ", "\"", ",,"},
                                {"\"x\",y", "", "", "", ""}};
    // A delimiter holding the double quote that quotes the cells is not taken.
    for (const char* delimiter : {",", ";;", "|", "\"", "a\"b"}) {
        dir.write("data/GeneralSettings.txt", std::string("[IniFileSettings]\nAlternativeDelimiter=") + delimiter + "\n");
        auto field = Load<TSba_MultiGraphField>("AllHeaders=Name,Average,Note,Blank,Count\n");
        field->Rows = rows;
        TMemIniFile saved;
        field->SaveToIni(saved, "S");
        TMemIniFile reread;  // through the text, whose values the reader trims
        reread.SetText(saved.GetText());
        TSba_MultiGraphField back(nullptr);
        back.LoadFromIni(reread, "S");
        EXPECT_EQ(back.Rows, rows) << delimiter << "\n" << saved.GetText();
    }

    // Saved before the quoted form: the surplus goes into the first cell, as it always did.
    dir.write("data/GeneralSettings.txt", "[IniFileSettings]\nAlternativeDelimiter=,\n");
    auto old = Load<TSba_MultiGraphSpanBarsField>(
        "AllHeaders=Transactions,Transaction Name,End Status\nSQLSpanIndexes=1,1,2,0\nSpanCount=2\nSpanTitles=Fail,Pass\n"
        "RowCount=2\nRowNo0=Transaction Name,Fail,Pass,Transactions\nRowNo1=trans_1,104,896,1,000\n");
    // The row has five parts for four columns. The first two join into "trans_1,104", and the
    // total 1,000 stays torn into "1" and "000".
    EXPECT_EQ(old->Rows[1], (std::vector<std::string>{"trans_1,104", "896", "1", "000"}));
    // Quotes alone do not make a row of the quoted form: this one splits into exactly two cells as
    // it stands, so they remain part of the first.
    auto quotesBefore = Load<TSba_MultiGraphField>("AllHeaders=A,B\nRowCount=1\nRowNo0=\"a\",b\n");
    EXPECT_EQ(quotesBefore->Rows[0], (std::vector<std::string>{"\"a\"", "b"}));
}

TEST_F(MultiGraphTest, TheTableRowsOfTheExample) {
    auto field = Load<TSba_MultiGraphField>("AllHeaders=Name,Count\nRowCount=2\nRowNo0=Name;Count\nRowNo1=Login;12\n");
    const std::string html = field->GetHTML(false, "");
    EXPECT_EQ(html,
              "      <tr bgcolor=\"330066\">\r\n"
              "        <td id=\"SbaName\" vAlign=\"top\" width=\"150\"><span class=\"Verdana2\">Name</span></td>\r\n"
              "        <td id=\"SbaCount\" vAlign=\"top\" width=\"150\"><span class=\"Verdana2\">Count</span></td>\r\n"
              "      </tr>\r\n"
              "      <tr bgcolor=\"EFEFDF\">\r\n"
              "        <td headers=\"SbaName\">        <span class=\"VerBl8\">Login</td>\r\n"
              "        <td headers=\"SbaCount\">        <span class=\"VerBl8\">12</td>\r\n"
              "      </tr>\r\n");
    // The class for even rows applies to the second data row and takes the place of its background
    // colour, while the first, having no class, keeps the default colour. The ending line gets a
    // table row of its own after the data.
    auto classes = Load<TSba_MultiGraphField>(
        "AllHeaders=N\nRowCount=3\nRowNo0=N\nRowNo1=a\nRowNo2=b\nHeaderRowClass=h\nEvenRowClass=e\nHeaderClassPerTD=0\n"
        "TEndingline=<td>end</td>\n");
    EXPECT_EQ(classes->GetHTML(false, ""),
              "      <tr bgcolor=\"330066\">\r\n"
              "        <td id=\"SbaN\" class=\"h\" vAlign=\"top\" width=\"150\"><span class=\"Verdana2\">N</span></td>\r\n"
              "      </tr>\r\n      <tr bgcolor=\"EFEFDF\">\r\n"
              "        <td headers=\"SbaN\">        <span class=\"VerBl8\">a</td>\r\n      </tr>\r\n"
              "      <tr class=\"e\">\r\n        <td headers=\"SbaN\">        <span class=\"VerBl8\">b</td>\r\n      </tr>\r\n"
              "      <tr>\r\n<td>end</td>\r\n      </tr>\r\n");
}

TEST_F(MultiGraphTest, LinkCellsAndEscapedTexts) {
    auto field = Load<TSba_MultiGraphField>(
        "AllHeaders=Name,N\nRowCount=3\nRowNo0=Name;N\nRowNo1=a//b?c;1\nRowNo2=a<b&c;2\nColAsLink=0\nLinkCondCode=1\n"
        "LinkStringHead=javascript:go('\nLinkStringTail=')\n");
    // In the address // becomes ###@### and ? becomes @*$*@, while the visible text keeps the name
    // as it is. Angle brackets and ampersands are escaped in both places.
    const std::string html = field->GetHTML(false, "");
    EXPECT_NE(html.find("        <td headers=\"SbaName\">        <a href=\"javascript:go('a###@###b@*$*@c')\" span "
                        "class=\"VerBluUnd7\">a//b?c</td>\r\n"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<a href=\"javascript:go('a&lt;b&amp;c')\" span class=\"VerBluUnd7\">a&lt;b&amp;c</td>"),
              std::string::npos);
    EXPECT_EQ(field->GetHTML(true, "").find("<a "), std::string::npos);
    field->LinkCondCode = 0;  // no breakdown graph shows a component
    EXPECT_EQ(field->GetHTML(false, "").find("<a "), std::string::npos);
    field->LinkCondCode = 5;
    EXPECT_FALSE(field->IsLinkConditionMet("a"));
}

TEST_F(MultiGraphTest, APercentileTableTakesTheNewPercentileButNotTheTableNames) {
    const std::string keys =
        "NumOfGraphs=11\nTemplateName0=Percentile\nAllHeaders=Name,90 Percent\n"
        "JoinedSelectString=SELECT Table1.a, Table10.p90 FROM Table0, Table1, Table10 WHERE Table0.q = 90\n";
    // The percentile 90 is found in the table and swapped for 95 in the caption, the column p90
    // and the condition, while Table0, Table1 and Table10 stay. Converting to the percentile
    // already in use changes nothing.
    auto field = Load<TSba_MultiGraphField>(keys);
    int16_t percentile = 0;
    field->GetPercentile(percentile);
    EXPECT_EQ(percentile, 90);
    field->ConvertVersion(90);
    EXPECT_EQ(field->ColumnHeaders[1], "90 Percent");
    field->ConvertVersion(95);
    EXPECT_EQ(field->ColumnHeaders[1], "95 Percent");
    EXPECT_EQ(field->JoinedSelectString, "SELECT Table1.a, Table10.p95 FROM Table0, Table1, Table10 WHERE Table0.q = 95");
    // The caption is the same, but the table comes from another template, so its 90 is no
    // percentile to convert.
    auto other = Load<TSba_MultiGraphField>("NumOfGraphs=1\nTemplateName0=Other\nAllHeaders=90 Percent\n");
    other->ConvertVersion(95);
    EXPECT_EQ(other->ColumnHeaders[0], "90 Percent");
}

TEST_F(MultiGraphTest, ADefinitionOnlySaveKeepsTheTableNamesButNoRows) {
    auto field = Load<TSba_MultiGraphField>(
        "NumOfGraphs=2\nTemplateName0=A\nTemplateName1=B\nTableNum0=T1T\nTableNum1=T2T\nAllHeaders=X\nRowCount=2\n"
        "RowNo0=X\nRowNo1=v\n");
    field->DefinitionOnly = true;
    TMemIniFile saved;
    field->SaveToIni(saved, "S");
    // The default -1 tells a row count written as 0 from one that is missing.
    EXPECT_EQ(saved.ReadInteger("S", "RowCount", -1), 0);
    EXPECT_FALSE(saved.ValueExists("S", "RowNo0"));
    EXPECT_EQ(saved.ReadString("S", "TableNum1", ""), "T2T");
    // Without graphs the table falls back to its caption row.
    field->Calculate();
    EXPECT_EQ(field->Rows, (TSba_TextRows{{"X"}}));
    auto none = Load<TSba_MultiGraphField>("AllHeaders=X,Y\n");
    none->Calculate();
    EXPECT_EQ(none->Rows, (TSba_TextRows{{"X", "Y"}}));
}

// ---- Span table and bars

TEST_F(MultiGraphTest, RowsPivotIntoTheCrossTable) {
    auto field = Load<TSba_MultiGraphSpanBarsField>("AllHeaders=Name,Status,Count\nSQLSpanIndexes=0,0,1,2\n");
    field->Rows = {{"Name", "Status", "Count"}, {"Login", "Fast", "3"}, {"Login", "Slow", "1"}, {"Logout", "Fast", "2"}};
    EXPECT_EQ(field->PivotRows(), 2);
    // Login has 3 Fast and 1 Slow, which gives the total 4. Logout has no Slow row, so that cell
    // is filled with 0.
    EXPECT_EQ(field->Rows, (TSba_TextRows{{"Name", "Fast", "Slow", "Count"}, {"Login", "3", "1", "4"}, {"Logout", "2", "0", "2"}}));
    EXPECT_EQ(field->SpanValues, (std::vector<std::vector<double>>{{3, 1}, {2, 0}}));

    // Rows out of key order still land in the row of their key.
    field->SpanTitles.Clear();
    field->Rows = {{"Name", "Status", "Count"}, {"b", "Fast", "1"}, {"a", "Fast", "2"}, {"b", "Slow", "5"}};
    EXPECT_EQ(field->PivotRows(), 2);
    EXPECT_EQ(field->Rows, (TSba_TextRows{{"Name", "Fast", "Slow", "Count"}, {"a", "2", "0", "2"}, {"b", "1", "5", "6"}}));

    // Numbers within the names count as numbers.
    field->SpanTitles.Clear();
    // A plain text comparison would put trans_10 before trans_2. The two rows of trans_10 are also
    // kept apart here, and must still be merged into 10 + 4 = 14.
    field->Rows = {{"Name", "Status", "Count"}, {"trans_1", "Fast", "1"}, {"trans_10", "Fast", "10"},
                   {"trans_2", "Fast", "2"},   {"trans_10", "Slow", "4"}};
    EXPECT_EQ(field->PivotRows(), 2);
    EXPECT_EQ(field->Rows, (TSba_TextRows{{"Name", "Fast", "Slow", "Count"},
                                          {"trans_1", "1", "0", "1"},
                                          {"trans_2", "2", "0", "2"},
                                          {"trans_10", "10", "4", "14"}}));
    EXPECT_EQ(field->SpanValues, (std::vector<std::vector<double>>{{1, 0}, {2, 0}, {10, 4}}));

    struct Bad {
        const char* indexes;
        TSba_TextRows rows;
    };
    // Three indexes instead of four, an index beyond the last column, and a table with only its
    // caption row: each gives 0 and leaves the rows as they were. An index that is not a number
    // throws instead, as checked after the loop.
    const Bad bad[] = {
        {"0,0,1", {{"N", "S", "C"}, {"a", "f", "1"}}},
        {"0,0,1,7", {{"N", "S", "C"}, {"a", "f", "1"}}},
        {"0,0,1,2", {{"N", "S", "C"}}},
    };
    for (const Bad& b : bad) {
        field->SQLSpanIndexes = b.indexes;
        field->Rows = b.rows;
        EXPECT_EQ(field->PivotRows(), 0) << b.indexes;
        EXPECT_EQ(field->Rows, b.rows);
    }
    field->SQLSpanIndexes = "0,x,1,2";
    field->Rows = {{"N", "S", "C"}, {"a", "f", "1"}};
    EXPECT_THROW(field->PivotRows(), EConvertError);
}

TEST_F(MultiGraphTest, BarsSortByTotalAndScaleToTheLargest) {
    // The largest total fills 300 pixels: 3 of 4 gives 225, and 0.5 of 4 gives 37.5, rounded to
    // 38. A value above zero keeps at least one pixel, so 0.001 is still drawn. With a largest
    // total of 0 the width is 0, with no division by zero.
    const std::pair<double, int32_t> widths[] = {{3, 225}, {0.001, 1}, {4, 300}, {0.5, 38}, {2.5, 188}};
    for (const auto& [value, width] : widths) EXPECT_EQ(TSba_MultiGraphSpanBarsField::SegmentWidth(value, 4), width) << value;
    EXPECT_EQ(TSba_MultiGraphSpanBarsField::SegmentWidth(3, 0), 0);
    EXPECT_EQ(TSba_MultiGraphSpanBarsField::SegmentWidth(0.5, 300), 1);  // 0.5 rounds to the even 0, at least 1

    auto field = Load<TSba_MultiGraphSpanBarsField>(
        "AllHeaders=Name,Status,Count\nSQLSpanIndexes=0,0,1,2\nSpanCount=1\nSpanTitles=Fast\nRowCount=5\n"
        "RowNo0=Name;Fast;Count\nRowNo1=a;5;5\nRowNo2=b;9;9\nRowNo3=c;9;9\nRowNo4=d;1;1\n");
    ASSERT_EQ(field->SpanValues.size(), 4u);
    field->SortRowsByTotal();
    std::string order;
    for (size_t r = 1; r < field->Rows.size(); ++r) order += field->Rows[r][0];
    // The totals are 9, 9, 5 and 1. The rows b and c are equal and keep the order in which they
    // were loaded.
    EXPECT_EQ(order, "bcad");
    // The span values have to move along with the rows. They have no entry for the caption row, so
    // index 2 belongs to the fourth row of the table, a with 5.
    EXPECT_EQ(field->SpanValues[2], std::vector<double>{5});
}

TEST_F(MultiGraphTest, TheBarsTheirLinksAndTheLegend) {
    auto field = Load<TSba_MultiGraphSpanBarsField>(
        "AllHeaders=Name,Status,Count\nSQLSpanIndexes=0,0,1,2\nSpanCount=3\nSpanTitles=Fast,Slow,\"Very slow\"\n"
        "RowCount=3\nRowNo0=Name;Fast;Slow;Very slow;Count\nRowNo1=Lo?gin;3;1;0;4\nRowNo2=Idle;0;0;0;0\n"
        "ColAsLink=0\nLinkStringHead=h:\nLinkStringTail=:t\n");
    ASSERT_EQ(field->SpanValues, (std::vector<std::vector<double>>{{3, 1, 0}, {0, 0, 0}}));
    const std::string html = field->GetHTML(false, "");
    // The header shows the captions of the definition, Name, Status and Count, and not the pivoted
    // caption row with its status names.
    EXPECT_NE(html.find("        <td id=\"SbaName\" vAlign=\"top\" width=\"150\"><span class=\"Verdana2\">Name</span></td>\r\n"
                        "        <td id=\"SbaStatus\" vAlign=\"top\" width=\"150\"><span class=\"Verdana2\">Status</span></td>\r\n"
                        "        <td id=\"SbaCount\""),
              std::string::npos)
        << html;
    // Lo?gin has the largest total, 4, so its bar fills the 300 pixels: 225 for the 3 Fast and 75
    // for the 1 Slow.
    EXPECT_NE(html.find("<td width=\"225\" bgcolor=\"#"), std::string::npos);
    EXPECT_NE(html.find("<a href=\"h:Lo@*$*@gin:t\" span class=\"Verdana2\"><img src=\"dot_trans.gif\" width=\"75\" "
                        "height=\"10\" border=\"0\"></a></td>\r\n"),
              std::string::npos);
    EXPECT_NE(html.find("<tr height=\"10\"><td></td>\r\n</tr>\r\n</table>\r\n"), std::string::npos);  // the idle row
    EXPECT_NE(html.find("<span class=\"VerBl8\">Very slow</span></td>"), std::string::npos);  // kept from the definition
    // Each bar shows its values (the idle row none).
    EXPECT_NE(html.find("<td nowrap=\"nowrap\"><span class=\"VerBl8\">&nbsp;Fast 3, Slow 1</span></td>\r\n</tr>\r\n</table>"),
              std::string::npos)
        << html;
    EXPECT_EQ(field->GetHTML(true, "").find("<a "), std::string::npos);
    EXPECT_NE(html.find("        <table style=\"margin-left: 17; background-color: ffffff;\" border=\"0\""), std::string::npos);

    // The shipped style sheet writes the legend's texts in a colour of their own, not the white of
    // the table they stand in.
    const std::string css = test::ReadWholeFile(test::SourceDir() + "/reports/support/Properties.css");
    const size_t legend = html.find("background-color: ffffff;");
    ASSERT_NE(legend, std::string::npos);
    // Goes through the spans from the legend onwards and looks up the rule of each class. The 13
    // added below is the length of the text searched for, which leads to the first character of
    // the class name.
    for (size_t at = html.find("<span class=\"", legend); at != std::string::npos; at = html.find("<span class=\"", at + 1)) {
        const size_t from = at + 13;
        const std::string cls = html.substr(from, html.find('"', from) - from);
        const size_t rule = css.find("." + cls + " {");
        // A class without a rule has to stop the test here, since substr would throw on a position
        // that was not found.
        ASSERT_NE(rule, std::string::npos) << cls;
        const std::string body = css.substr(rule, css.find('}', rule) - rule);
        EXPECT_NE(body.find("color: #"), std::string::npos) << body;
        EXPECT_EQ(body.find("color: #ffffff"), std::string::npos) << "white on the legend's white: " << body;
    }

    // Without rows the table gives no HTML at all. With SetHeaderOnly the header row is written
    // even so, and the missing span indexes must not keep it from appearing.
    auto empty = Load<TSba_MultiGraphSpanBarsField>("AllHeaders=N,S,C\n");
    EXPECT_EQ(empty->GetHTML(false, ""), "");
    empty->SetHeaderOnly();
    EXPECT_NE(empty->GetHTML(false, "").find("Sba" "N"), std::string::npos);  // no third index: no span caption
}

}  // namespace
}  // namespace sba
