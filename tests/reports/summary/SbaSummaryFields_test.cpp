// The summary fields without a session: the base keys and their defaults, the number formatting,
// the spaces, the cells of the header, image, link, grid and graph-template kinds, and what each
// kind saves.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "IniFiles.h"
#include "RegionalSettings.h"
#include "SbaGraphSQLField.h"
#include "SbaGridField.h"
#include "SbaHeaderField.h"
#include "SbaImageField.h"
#include "SbaLinkField.h"
#include "SbaSettings.h"
#include "SbaSummaryLine.h"
#include "SbaGranularity.h"
#include "StringList.h"
#include "TestChartData.h"

namespace sba {
namespace {

// Fixture for the field tests. The regional settings and ResultMode are shared by the whole
// process, so the fixture puts them back around each test. A separator or a mode changed in one
// test would otherwise alter the numbers and captions expected in the next.
class SummaryFieldsTest : public ::testing::Test {
protected:
    void SetUp() override { RegionalSettings().Reset(); }
    void TearDown() override {
        RegionalSettings().Reset();
        // The tuning test sets 2. Left at that, a header loaded later with the Id SbaScenarioName
        // would get its caption reworded.
        ResultMode = 1;
    }
    // An ini of the given text.
    static std::unique_ptr<TMemIniFile> Ini(const std::string& text) {
        // Callers write *Ini(...) inside the LoadFromIni call, so the ini lives until that
        // statement ends and is gone when the field is examined.
        auto ini = std::make_unique<TMemIniFile>();
        ini->SetText(text);
        return ini;
    }
    // The keys a field writes into an empty section, in order.
    static std::string SavedKeys(TSba_SummaryField& field) {
        // The ini starts empty, so the names listed come from this one save. Each name is followed
        // by a comma, which is why the expected strings end with one.
        TMemIniFile ini;
        field.SaveToIni(ini, "S");
        TStringList keys;
        ini.ReadSection("S", keys);
        std::string text;
        for (int i = 0; i < keys.Count(); ++i) text += keys[i] + ",";
        return text;
    }
};

TEST_F(SummaryFieldsTest, ASectionWithoutBaseKeysGivesTheDefaults) {
    TSba_HeaderField field(nullptr);
    // The section holds one key, and that one belongs to the header kind. The base values checked
    // below are therefore defaults, not values read.
    field.LoadFromIni(*Ini("[S]\nSpacesAfter=1\n"), "S");
    EXPECT_EQ(field.SpacesCount, 2);
    EXPECT_TRUE(field.SeeFraction);
    EXPECT_FALSE(field.BoldenName);
    EXPECT_FALSE(field.IsTableHeader);
    // The joined text is empty only if all five strings are. Note that align is still empty here,
    // after loading and before any HTML is made.
    EXPECT_EQ(field.FieldName + field.FontClass + field.align + field.TdClass + field.Id, "");
    EXPECT_EQ(field.SpacesAfter, 1);
    EXPECT_EQ(field.SpacesBefore, 0);
}

TEST_F(SummaryFieldsTest, SpacesCountStandsForMinusOne) {
    TSba_HeaderField field(nullptr);
    field.SpacesCount = 3;
    // -1 asks for the field's own SpacesCount, here 3. A positive argument is taken as the count
    // itself, and -2 gives no spaces at all.
    EXPECT_EQ(field.GetSpaces(-1), "&nbsp;&nbsp;&nbsp;");
    EXPECT_EQ(field.GetSpaces(1), "&nbsp;");
    EXPECT_EQ(field.GetSpaces(-2), "");
    field.SpacesCount = 0;
    EXPECT_EQ(field.GetSpaces(-1), "");
}

TEST_F(SummaryFieldsTest, NumbersAreFormattedWithTheRegionalSeparators) {
    struct Case {
        double value;
        bool fraction;
        const char* text;
    };
    // With fractions, up to three decimals and nine significant digits are kept: 0.0005 rounds to
    // 0.001, and 1234567.891 loses its last digit. Without fractions, halves round away from zero,
    // so -2.5 gives -3, and grouping follows rounding, so 999.5 gives 1,000. A whole part too long
    // for the digits switches to an exponent: beyond nine digits with fractions, beyond eleven
    // without, as 123456789012 shows.
    const Case cases[] = {
        {1234.5, true, "1,234.5"},       {2.0, true, "2"},
        {0.1234, true, "0.123"},         {100, true, "100"},
        {0, true, "0"},                  {1.5, true, "1.5"},
        {0.0005, true, "0.001"},         {0.0004, true, "0"},
        {-1234.5, true, "-1,234.5"},     {1234567.891, true, "1,234,567.89"},
        {1234.5, false, "1,235"},        {2.5, false, "3"},
        {-2.5, false, "-3"},             {999.5, false, "1,000"},
        {12345, false, "12,345"},        {-1, false, "-1"},
        {0.4, false, "0"},               {12345678901.0, false, "12,345,678,901"},
        {123456789012.0, false, "1.2345678901E11"}, {1234567890.5, true, "1.23456789E9"},
        {1e10, true, "1E10"},
    };
    TSba_GraphSQLField field(nullptr);
    for (const Case& c : cases) {
        // SeeFraction is read at each formatting call, so one field can serve all the rows.
        field.SeeFraction = c.fraction;
        EXPECT_EQ(field.FormatNumber(c.value), c.text) << c.value << " fraction " << c.fraction;
    }
}

TEST_F(SummaryFieldsTest, NumberTextsAreFormattedWhenTheyAreNumbers) {
    TSba_GraphSQLField field(nullptr);
    field.SeeFraction = false;
    // Text that does not parse as a number, the empty text included, comes back unchanged instead
    // of being turned into a zero.
    EXPECT_EQ(field.FormatNumberText("abc"), "abc");
    EXPECT_EQ(field.FormatNumberText("1234"), "1,234");
    EXPECT_EQ(field.FormatNumberText(""), "");
    field.SeeFraction = true;
    // The text is parsed and formatted anew, so the trailing zeros of the input are lost and a
    // thousand separator is added.
    EXPECT_EQ(field.FormatNumberText("1234.5000"), "1,234.5");
    // With "," as the decimal point the trailing "." test does not apply; the text's own cut does.
    RegionalSettings().SetDecimalSeparator(',');
    // Both separators are swapped, so that "." groups the digits and no longer marks the fraction.
    // TearDown restores them.
    RegionalSettings().SetThousandSeparator('.');
    EXPECT_EQ(field.FormatNumber(2.0), "2,");
    EXPECT_EQ(field.FormatNumberText("2"), "2");
    EXPECT_EQ(field.FormatNumberText("1234,5"), "1.234,5");
    EXPECT_EQ(field.FormatNumberText("1234.5"), "1234.5");  // no number with "," as the point
}

// The cell of each kind for a set of keys, as the session page writes it.
TEST_F(SummaryFieldsTest, CellsOfTheKinds) {
    struct Case {
        const char* name;
        // The number handed to CreateFieldOfType: 0 makes a graph value, 3 a header, 4 an image, 5
        // a link and 6 a grid.
        int type;
        const char* keys;  // the field section's lines
        const char* html;
    };
    // A TdClass puts the class on the cell and drops the inner span. For images any TdClass or
    // ImgClass, even NA, also suppresses the matching size attributes, while NA itself is not
    // written as a class. In the bold header SpacesBefore=-1 means SpacesCount, giving two spaces
    // before the T, and SpacesAfter=1 gives one after it. The grid has one column, so the c of
    // "b,c" is dropped.
    const Case cases[] = {
        {"graph value", 0, "SpacesCount=2\nFontClass=VerBl8\nSeeFraction=0\nFValue=12345\n",
         R"(        <td><span class="VerBl8">&nbsp;&nbsp;12,345</span></td>)"},
        {"graph value with TdClass", 0, "TdClass=VerBl8\nSeeFraction=0\nFValue=12345\n",
         R"(        <td class="VerBl8">12,345</td>)"},
        {"graph value never calculated", 0, "FontClass=VerBl8\nSpacesCount=0\n",
         R"(        <td><span class="VerBl8">-1</span></td>)"},
        {"graph value with caption, headers and width", 0,
         "FieldName=Hits:\nHeaders=h1\nfwidth=40\nalign=right\nSpacesCount=1\nFValue=2.5\n",
         R"(        <td headers="h1" width="40"><span class="">&nbsp;Hits: 2.5</span></td>)"},
        {"link", 5, "FieldName=Details\nFontClass=VerBl8\nSpacesCount=1\nUrl=Report1.html\n",
         R"(        <td>&nbsp;<a href="Report1.html" span class="VerBl8">Details</a></td>)"},
        {"link not created", 5, "FieldName=Details\nFontClass=VerBl8\nSpacesCount=0\nUrl=NotCreated\n",
         R"(        <td><span class="Verbl8">Details</span></td>)"},
        {"link bold header cell", 5,
         "FieldName=Top\nBoldenName=1\nIsTableHeader=1\nSpacesCount=0\nalign=left\nfwidth=9\nUrl=#top\n",
         R"(        <th id="" align="left" width="9" ><a href="#top" span class=""><b>Top</b></a></th>)"},
        {"link with TdClass", 5, "FieldName=Go\nTdClass=c\nSpacesCount=0\nUrl=NotCreated\n",
         R"(        <td class="c">Go</td>)"},
        {"header", 3, "FieldName=Duration:\nFontClass=VerBl8\n",
         R"(        <td align="left" ><span class="VerBl8">Duration:</td>)"},
        {"header bold with spaces", 3,
         "FieldName=T\nBoldenName=1\nSpacesCount=2\nSpacesBefore=-1\nSpacesAfter=1\nalign=right\nfwidth=5\n"
         "borderColor=red\n",
         R"(        <td align="right"  width="5"  bordercolor="red" ><span class=""><b>&nbsp;&nbsp;T&nbsp;</b></td>)"},
        {"header cell with id", 3, "FieldName=T\nIsTableHeader=1\nId=x\nTdClass=c\n", R"(        <th id="x"  class="c">T</th>)"},
        {"image", 4, "ImageLocation=a.gif\nalt=A\nfwidth=10\nImageWidth=3\nImageHight=4\n",
         R"(        <td width="10"><img src="a.gif" alt="A" WIDTH="3" HEIGHT="4"></td>)"},
        {"image NA classes", 4, "ImageLocation=a.gif\nTdClass=NA\nImgClass=NA\nfwidth=10\nImageWidth=3\n",
         R"(        <td><img src="a.gif" alt=""></td>)"},
        {"image classes", 4, "ImageLocation=a.gif\nTdClass=t\nImgClass=i\nImageWidth=3\n",
         R"(        <td class="t"><img src="a.gif" alt="" class="i"></td>)"},
        {"grid", 6, "RowCount=2\nColCount=1\nRowNo0=a\nRowNo1=b,c\nSpacesCount=1\n",
         "<table border=\"1\" width=\"50%\" height=\"50%\"><tr><td width=\"150\" height=\"50%\" valign=\"top\">"
         "<span size=\"4\" >a</td>\n</tr><tr><td width=\"150\" height=\"50%\" valign=\"top\">b</td>\n</tr>"
         "</table>&nbsp;"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TSba_SummaryField> field = CreateFieldOfType(c.type, nullptr);
        // A null field would be dereferenced on the next line, so a missing kind ends the whole
        // test here.
        ASSERT_TRUE(field) << c.name;
        field->LoadFromIni(*Ini(std::string("[S]\n") + c.keys), "S");
        // The whole cell is compared, so indentation, doubled blanks and the order of the
        // attributes are part of what is fixed.
        EXPECT_EQ(field->GetHTML(false, "/tmp/"), c.html) << c.name;
    }
}

TEST_F(SummaryFieldsTest, AHeaderWithoutAlignKeepsLeftAndSavesIt) {
    TSba_HeaderField field(nullptr);
    field.LoadFromIni(*Ini("[S]\nFieldName=A\n"), "S");
    // Making the HTML also stores "left" in the field. The save has to come after this call to
    // show it, because loading alone leaves align empty.
    EXPECT_NE(field.GetHTML(false, "").find(R"( align="left" )"), std::string::npos);
    TMemIniFile ini;
    field.SaveToIni(ini, "S");
    EXPECT_EQ(ini.ReadString("S", "align", ""), "left");
    // With a TdClass the alignment is neither written nor set.
    TSba_HeaderField classed(nullptr);
    classed.TdClass = "c";
    EXPECT_EQ(classed.GetHTML(false, "").find("align"), std::string::npos);
    EXPECT_EQ(classed.align, "");
}

TEST_F(SummaryFieldsTest, TheScenarioCaptionReadsAsStepInTuningResultMode) {
    // The caption names the scenario twice, in different letter case, so the expected text shows
    // that both places are reworded whatever their case.
    const char* text = "[S]\nFieldName=SCENARIO name, scenario\nId=SbaScenarioName\n";
    TSba_HeaderField normal(nullptr);
    normal.LoadFromIni(*Ini(text), "S");
    EXPECT_EQ(normal.FieldName, "SCENARIO name, scenario");
    // The mode is consulted while a field is loaded, so it must be set before the next
    // LoadFromIni. The field loaded above got its caption in the normal mode.
    ResultMode = 2;
    TSba_HeaderField tuning(nullptr);
    tuning.LoadFromIni(*Ini(text), "S");
    EXPECT_EQ(tuning.FieldName, "Step name, Step");
    TSba_HeaderField otherId(nullptr);
    // The caption would qualify, but the Id does not: the rewording depends on the Id
    // SbaScenarioName as well as on the mode.
    otherId.LoadFromIni(*Ini("[S]\nFieldName=Scenario\nId=Other\n"), "S");
    EXPECT_EQ(otherId.FieldName, "Scenario");
}

TEST_F(SummaryFieldsTest, AGridWithoutRowCountIsFiveByFiveAndSavesItsSize) {
    TSba_GridField grid(nullptr);
    // The section has a TemplateName but neither count, so the 5 by 5 size comes from the grid
    // itself.
    grid.LoadFromIni(*Ini("[S]\nTemplateName=X\n"), "S");
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(grid.ColCount(), 5);
    const std::string html = grid.GetHTML(false, "");
    size_t cells = 0;
    // Counts the opening cell tags by searching again one character after each hit. Five rows of
    // five cells make 25.
    for (size_t at = html.find("<td "); at != std::string::npos; at = html.find("<td ", at + 1)) ++cells;
    EXPECT_EQ(cells, 25u);
    TMemIniFile ini;
    grid.SaveToIni(ini, "S");
    EXPECT_EQ(ini.ReadInteger("S", "RowCount", 0), 5);
    EXPECT_EQ(ini.ReadInteger("S", "ColCount", 0), 5);
    // Five empty cells joined by commas give four commas. The default "?" would show up if the
    // last row had not been written.
    EXPECT_EQ(ini.ReadString("S", "RowNo4", "?"), ",,,,");
    EXPECT_EQ(grid.GetTemplateName(), "X");
    EXPECT_EQ(grid.ReservedInteger(), 0);
}

TEST_F(SummaryFieldsTest, GridRowsFillTheirCellsAndSaveWithoutThemWhenDefinitionOnly) {
    TSba_GridField grid(nullptr);
    // The first row has one value too many for three columns and the second has two too few.
    // Surplus values are dropped and missing ones become empty cells.
    grid.LoadFromIni(*Ini("[S]\nRowCount=2\nColCount=3\nRowNo0=a,b,c,d\nRowNo1=x\n"), "S");
    // Cell takes the column first and the row second, so this is the third value of RowNo0.
    EXPECT_EQ(grid.Cell(2, 0), "c");
    EXPECT_EQ(grid.Cell(0, 1), "x");
    EXPECT_EQ(grid.Cell(1, 1), "");
    TMemIniFile saved;
    grid.SaveToIni(saved, "S");
    // Rows are saved from the cells, not from the text that was read, so "a,b,c,d" returns as
    // "a,b,c" and "x" is padded to "x,,".
    EXPECT_EQ(saved.ReadString("S", "RowNo0", ""), "a,b,c");
    EXPECT_EQ(saved.ReadString("S", "RowNo1", ""), "x,,");
    // The flag leaves out the contents of the rows but keeps the counts. A new ini is needed
    // below, since the first one already holds RowNo0.
    grid.DefinitionOnly = true;
    TMemIniFile definition;
    grid.SaveToIni(definition, "S");
    EXPECT_FALSE(definition.ValueExists("S", "RowNo0"));
    EXPECT_EQ(definition.ReadInteger("S", "ColCount", 0), 3);
    // Counts below 1 are taken as 1.
    TSba_GridField small(nullptr);
    // The counts are raised to 1 before the row is filled, so "q" still finds its cell and "r" is
    // dropped.
    small.LoadFromIni(*Ini("[S]\nRowCount=-3\nColCount=0\nRowNo0=q,r\n"), "S");
    EXPECT_EQ(small.RowCount(), 1);
    EXPECT_EQ(small.ColCount(), 1);
    EXPECT_EQ(small.Cell(0, 0), "q");
}

TEST_F(SummaryFieldsTest, GraphTemplateKeysAreWrittenInTheirOrder) {
    TSba_GraphSQLField field(nullptr);
    // These keys stand in a different order from the saved ones, and several are absent. The lists
    // below thus show the order of SaveToIni, which also writes keys that were never read.
    field.LoadFromIni(*Ini("[S]\nFieldType=0\nTemplateName=Hits per Second\nAggFunc=Sum\nFValue=2.5\n"
                           "TableNum=T12T\nMultByGran=1\nFilterDimention=Event Name\nAdditionalFilter=a'b\n"),
                      "S");
    // The aggregate is held as a number and saved as its name: "Sum" is read as 1 and written as
    // "Sum" again.
    EXPECT_EQ(field.AggFunc, 1);
    EXPECT_EQ(field.CompleteValuesTo, "0");
    const std::string base =
        "FieldName,BoldenName,SpacesCount,FieldType,SeeFraction,fwidth,FontClass,borderColor,align,Headers,Id,"
        "IsTableHeader,alt,TdClass,ImgClass,LinkClass,HeaderRowClass,EvenRowClass,UnEvenRowClass,";
    const std::string own =
        "TemplateName,AggFunc,AdditionalFilter,CompleteValuesTo,ForcGran,MultByGran,DivByDuration,FilterDimention,";
    // FValue and TableNum belong to a calculated result, not to the template. They come last here
    // and vanish below once DefinitionOnly is set.
    EXPECT_EQ(SavedKeys(field), base + own + "FValue,TableNum,");
    TMemIniFile ini;
    field.SaveToIni(ini, "S");
    EXPECT_EQ(ini.ReadString("S", "AggFunc", ""), "Sum");
    EXPECT_EQ(ini.ReadString("S", "FValue", ""), "2.5");
    EXPECT_EQ(ini.ReadString("S", "TableNum", ""), "T12T");
    field.DefinitionOnly = true;
    EXPECT_EQ(SavedKeys(field), base + own);
    // An unknown aggregate reads as none and is written empty.
    TSba_GraphSQLField unknown(nullptr);
    unknown.LoadFromIni(*Ini("[S]\nAggFunc=Median\n"), "S");
    EXPECT_EQ(unknown.AggFunc, 0);
    EXPECT_EQ(unknown.FValue, -1);
}

TEST_F(SummaryFieldsTest, TheOtherKindsSaveTheirKeysAfterTheBase) {
    struct Case {
        int type;
        const char* own;
    };
    // Nothing is loaded into these fields, so the grid row lists the five RowNo keys of a grid of
    // default size.
    const Case cases[] = {
        {3, "SpacesAfter,SpacesBefore,"},
        {4, "ImageLocation,ImageHight,ImageWidth,"},
        {5, "Url,DefFontClass,DepOnGraphExist,"},
        {6, "TemplateName,RowCount,ColCount,RowNo0,RowNo1,RowNo2,RowNo3,RowNo4,"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TSba_SummaryField> field = CreateFieldOfType(c.type, nullptr);
        EXPECT_EQ(field->FieldType, c.type);
        const std::string keys = SavedKeys(*field);
        // UnEvenRowClass is the last base key. Its name and comma take 15 characters, so the rest
        // of the string is what the kind adds itself.
        EXPECT_EQ(keys.substr(keys.find("UnEvenRowClass,") + 15), c.own) << c.type;
    }
}

TEST_F(SummaryFieldsTest, ValuesOfTheKinds) {
    TStringList values;
    TSba_LinkField link(nullptr);
    link.FieldName = "Go";
    // GetValues returns whether the field has something to show as a value. A plain caption
    // counts, while a link to an anchor, a link that depends on a graph and an image do not.
    EXPECT_TRUE(link.GetValues(values));  // an empty Url is no anchor
    EXPECT_EQ(values.Count(), 1);
    link.Url = "#top";
    EXPECT_FALSE(link.GetValues(values));
    link.Url = "Report1.html";
    link.DepOnGraphExist = true;
    EXPECT_FALSE(link.GetValues(values));
    EXPECT_TRUE(link.IsGraphLink());
    TSba_ImageField image(nullptr);
    EXPECT_FALSE(image.GetValues(values));
    TSba_GraphSQLField graph(nullptr);
    graph.SeeFraction = false;
    graph.FValue = 1234;
    EXPECT_TRUE(graph.GetValues(values));
    // An empty caption adds no line of its own. The graph field also starts the list afresh: the
    // second call below gives two lines, not three.
    EXPECT_EQ(values.Text(), "1,234\n");
    graph.FieldName = "Hits";
    graph.GetValues(values);
    EXPECT_EQ(values.Text(), "Hits\n1,234\n");
}

// A chart data with a granularity list that counts the drops of its table.
class TGranularityChartData : public test::TTestChartData {
public:
    // Hands out the member itself, so the test can fill the list beforehand and read what
    // PrepareValue made of it.
    TSba_GranularityData* GetGranularityList() override { return &List; }
    // Only counts the call, so a case can tell whether the field asked for the table to be
    // dropped.
    void DropResultTable() override { ++Drops; }
    TSba_GranularityData List;
    int Drops = 0;
};

TEST_F(SummaryFieldsTest, TheGranularityFactor) {
    struct Case {
        int type;
        const char* text;
        double factor;
    };
    // The factor turns a granularity into seconds: type 1 divides by 1000, type 3 multiplies by 60
    // and type 4 by 3600. Halves go to the even number, so 2500 gives 2 and 3500 gives 4. A text
    // that is no whole number gives 1, as does type 5, while blanks around the digits are ignored.
    const Case cases[] = {{1, "5000", 5},  {1, "2500", 2}, {1, "3500", 4}, {3, "5", 300}, {4, "2", 7200},
                          {2, "60", 60},   {0, "7", 7},    {5, "9", 1},    {2, "1.5", 1}, {2, "", 1},
                          {3, "abc", 1},   {2, " 10 ", 10}};
    for (const Case& c : cases)
        EXPECT_EQ(TSba_GraphSQLField::GranularityFactor(c.type, c.text), c.factor) << c.type << " " << c.text;
}

TEST_F(SummaryFieldsTest, AForcedGranularityRebuildsOnlyAGraphOfAnotherOne) {
    struct Case {
        const char* name;
        const char* granularity;
        uint8_t type;
        const char* tableNum;
        int rebuilds;
    };
    // The forced "60" counts as type 2, seconds. Both text and type must agree to avoid a rebuild,
    // so "60" in minutes still causes one. With a TableNum already set nothing is rebuilt,
    // although the granularity differs.
    const Case cases[] = {
        {"the same seconds", "60", 2, "", 0},
        {"other seconds", "5", 2, "", 1},
        {"the same text in minutes", "60", 3, "", 1},
        {"restored from its kept table", "5", 2, "T1T", 0},
    };
    for (const Case& c : cases) {
        TSba_GraphSQLField field(nullptr);
        auto data = std::make_unique<TGranularityChartData>();
        // Ownership passes to the field below, so this plain pointer is taken first. It stays
        // valid as long as the field does, which is to the end of this round of the loop.
        TGranularityChartData* graph = data.get();
        graph->List.AddEntry("Scenario Elapsed Time", c.granularity, c.type);
        field.SetChartData(std::move(data));
        field.ForcGran = "60";
        field.TableNum = c.tableNum;
        field.PrepareValue(nullptr, nullptr);
        // A rebuild drops the old table once and builds once, hence the same expected number for
        // both counters.
        EXPECT_EQ(graph->Builds, c.rebuilds) << c.name;
        EXPECT_EQ(graph->Drops, c.rebuilds) << c.name;
        std::string dimension, text;
        uint8_t type = 0;
        graph->List.GetEntry(0, dimension, type, text);
        EXPECT_EQ(dimension, "Scenario Elapsed Time") << c.name;
        if (c.rebuilds) {
            EXPECT_EQ(text, "60") << c.name;
            EXPECT_EQ(type, 2) << c.name;
            // The forced granularity takes the place of the old entry under the same dimension. A
            // second entry beside it would be an error.
            EXPECT_EQ(graph->List.Count(), 1) << c.name;
        }
        field.TableNum.clear();  // the destructor compares the table with it
    }
}

TEST_F(SummaryFieldsTest, AGraphTemplateFieldWithoutChartDataKeepsItsValue) {
    TSba_GraphSQLField field(nullptr);
    // Every option that would need chart data to work out is switched on, yet without that data
    // the loaded FValue must come through unchanged.
    field.LoadFromIni(*Ini("[S]\nFValue=7.5\nTableNum=T3T\nMultByGran=1\nDivByDuration=1\nForcGran=60\n"), "S");
    EXPECT_FALSE(field.Calculate());
    field.PrepareValue(nullptr, nullptr);
    EXPECT_EQ(field.FValue, 7.5);
    EXPECT_EQ(field.TableNum, "T3T");
    EXPECT_FALSE(field.UsesGlobalFilter(nullptr));
    TMemIniFile ini;
    field.SaveToIni(ini, "S");
    EXPECT_EQ(ini.ReadString("S", "TableNum", ""), "T3T");
}

TEST_F(SummaryFieldsTest, TypesWithoutAKindMakeNoField) {
    for (int type : {-1, 8, 10, 100}) EXPECT_EQ(CreateFieldOfType(type, nullptr), nullptr) << type;
}

}  // namespace
}  // namespace sba
