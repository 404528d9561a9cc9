// The summary lines and the summary document over definition files, with a session that has no
// database: the HTML around the fields, the load errors, the lines and fields the session lacks,
// the closing of an open table, saving and loading again, the definition-only save, and the
// filtered duration.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "IniFiles.h"
#include "SbaChartFactory.h"
#include "SbaContinuousDimension.h"
#include "SbaDiscreteDimension.h"
#include "SbaFilter.h"
#include "SbaFilteredDuration.h"
#include "SbaGraphSQLField.h"
#include "SbaGridField.h"
#include "SbaHeaderField.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SbaSavedSummary.h"
#include "SbaSummaryData.h"
#include "StringList.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {
namespace {

// A field section of a header.
std::string Header(const std::string& section, const std::string& name, const std::string& extra = "") {
    return "[" + section + "]\nFieldType=3\nFieldName=" + name + "\n" + extra;
}

// Gives each test its own folder, session manager and result, with helpers that turn definition
// text into a line or a whole document. Tests change the manager's fields freely, because the next
// test gets a new fixture.
class SummaryDataTest : public ::testing::Test {
protected:
    SummaryDataTest() {
        // The session file and the working path differ, which makes this a saved session. A test
        // that needs a new, unsaved one sets the two equal.
        mgr.SessionFile = dir.file("s.sba");
        mgr.WorkingPath = dir.file("work.sba");
        TMemIniFile ini;
        ini.WriteString("Result0", "ResultPath", dir.file("run/run.sbr"));
        result = std::make_unique<TSba_Result>(ini, "Result0", &mgr);
    }
    // A document over the definition text, written as name.
    std::unique_ptr<TSba_SummaryData> Load(const std::string& text, const std::string& name = "def.asc") {
        // Writing under the same name replaces the text, so a test can load several definitions in
        // turn. The document keeps a raw pointer's view of the fixture's result and must not
        // outlive the fixture.
        dir.write(name, text);
        return std::make_unique<TSba_SummaryData>(result.get(), dir.file(name));
    }
    static std::unique_ptr<TMemIniFile> Ini(const std::string& text) {
        auto ini = std::make_unique<TMemIniFile>();
        ini->SetText(text);
        return ini;
    }
    // The line of section L0 in the text, with the session's checks.
    std::unique_ptr<TSba_SummaryLine> Line(const std::string& text) {
        // The temporary ini object is gone when this statement ends, so a line can be used
        // afterwards only for what it read while being created.
        return TSba_SummaryLine::CreateFromIni(nullptr, *Ini(text), "L0", &mgr);
    }

    // Members are destroyed in reverse order: the result goes before the manager it was given a
    // pointer to, and the folder goes last. Keep this order when adding members.
    test::TempDir dir;
    TSba_ResultMgr mgr{true};
    std::unique_ptr<TSba_Result> result;
};

// ---- Lines

TEST_F(SummaryDataTest, TheHtmlAroundTheFields) {
    struct Case {
        const char* name;
        const char* line;  // keys of L0; one header field "A" follows
        const char* header;
        const char* footer;
    };
    // Each row pins one rule. EmptyLinesCount gives that many <br> after the row, and a last line
    // without the key gives one. LastLine closes the table unless CloseHTMLTable=0. With
    // TableClass set, fwidth is not written, since the class takes the place of the inline look.
    // NoHTML drops the row and table tags but keeps the blank lines, and a table line writes no
    // row tags of its own.
    const Case cases[] = {
        {"plain row", "", "      <tr>\r\n", "      </tr>\r\n"},
        {"last line closes by default", "LastLine=1\nEmptyLinesCount=2\n", "      <tr>\r\n",
         "      </tr>\r\n</table> \r\n  <br>\r\n<br><br>"},
        {"last line left open", "LastLine=1\nCloseHTMLTable=0\n", "      <tr>\r\n", "      </tr>\r\n<br>"},
        {"closing without blank lines", "LastLine=1\nEmptyLinesCount=0\n", "      <tr>\r\n",
         "      </tr>\r\n</table> \r\n  <br>\r\n"},
        {"closing only", "CloseHTMLTable=1\n", "      <tr>\r\n", "      </tr>\r\n</table> \r\n  <br>\r\n"},
        {"no HTML", "NoHTML=1\nFirstLine=1\nLastLine=1\nEmptyLinesCount=3\n", "", "<br><br><br>"},
        {"opening with style and attributes",
         "FirstLine=1\nTableLeft=17\nbgcolor=#fff\nfwidth=750\nBorder=0\nalign=center\nTableSummary=S\nTrHight=9\n"
         "NameAsTarget=top\nBackground=x.gif\n",
         "<a name=\"top\"></a>\r\n<table style = \"margin-left: 17; background-color: #fff;\" width=\"750\" "
         "border=\"0\" align=\"center\" summary=\"S\"  >\r\n      <tr height=\"9\" >\r\n",
         "      </tr>\r\n"},
        {"opening with a class", "FirstLine=1\nTableClass=t\nfwidth=750\nTableSummary=S\n",
         "<table  class=\"t\" summary=\"S\"  >\r\n      <tr>\r\n", "      </tr>\r\n"},
        {"opening with style only", "FirstLine=1\nbgcolor=#fff\nTableSummary=S\n",
         "<table style = \" background-color: #fff;\" summary=\"S\"  >\r\n      <tr>\r\n", "      </tr>\r\n"},
        {"opening without style", "FirstLine=1\n", "<table style = \"\"  >\r\n      <tr>\r\n", "      </tr>\r\n"},
        {"table line", "IsTable=1\nLastLine=1\nEmptyLinesCount=1\n", "", "</table> \r\n  <br>\r\n<br>"},
    };
    for (const Case& c : cases) {
        auto line = Line(std::string("[L0]\nFieldCount=1\n") + c.line + Header("L0_Field0", "A"));
        ASSERT_EQ(line->FieldCount(), 1) << c.name;
        EXPECT_EQ(line->GetHeaderHTML("IE"), c.header) << c.name;
        EXPECT_EQ(line->GetFooterHTML("NC"), c.footer) << c.name;
    }
}

TEST_F(SummaryDataTest, TheSessionPageLineHoldsEachFieldOnItsOwnLine) {
    // The line's HTML is its header, the cells in field order, then its footer. SpacesBefore=0 on
    // the first field gives the same cell as leaving the key out on the second.
    auto line = Line("[L0]\nFieldCount=2\n" + Header("L0_Field0", "A", "SpacesBefore=0\n") + Header("L0_Field1", "B"));
    EXPECT_EQ(line->GetHTML("/x/"),
              "      <tr>\r\n        <td align=\"left\" ><span class=\"\">A</td>\r\n"
              "        <td align=\"left\" ><span class=\"\">B</td>\r\n      </tr>\r\n");
}

TEST_F(SummaryDataTest, FieldsThatCannotBeMadeSetTheLoadError) {
    struct Case {
        const char* name;
        std::string text;
        int fields;
        bool error;
    };
    // All 41 fields have a sound section of their own, so nothing but the limit of 40 fields per
    // line can stop the reading.
    std::string many = "[L0]\nFieldCount=41\n";
    for (int j = 0; j < 41; ++j) many += Header("L0_Field" + std::to_string(j), "F");
    // Reading stops at the first field that cannot be made and keeps those before it: with type 8
    // in the middle, A stays and C is lost although its section is sound. In the last row substr
    // drops the header that counts 41 and puts one counting 40 before it; the 41st section is then
    // left over, which is no error.
    const Case cases[] = {
        {"a table line with two fields", "[L0]\nFieldCount=2\nIsTable=1\n" + Header("L0_Field0", "A") + Header("L0_Field1", "B"),
         1, true},
        {"type 8", "[L0]\nFieldCount=3\n" + Header("L0_Field0", "A") + "[L0_Field1]\nFieldType=8\n" + Header("L0_Field2", "C"), 1,
         true},
        {"no type", "[L0]\nFieldCount=1\n[L0_Field0]\nFieldName=A\n", 0, true},
        {"a 41st field", many, 40, true},
        {"fewer sections than counted", "[L0]\nFieldCount=1\n", 0, true},
        {"forty fields", "[L0]\nFieldCount=40\n" + many.substr(many.find("[L0_Field0]")), 40, false},
    };
    for (const Case& c : cases) {
        auto line = Line(c.text);
        EXPECT_EQ(line->FieldCount(), c.fields) << c.name;
        EXPECT_EQ(line->LoadError, c.error) << c.name;
    }
}

TEST_F(SummaryDataTest, AFieldWhoseGraphsTheSessionLacksIsLeftOutAndTheNextOneIsSavedAsFieldZero) {
    // The session has no Hits event, so the first field is left out. That is an expected outcome
    // and not a load error, unlike a field whose type cannot be made.
    auto line = Line("[L0]\nFieldCount=2\n" + Header("L0_Field0", "Hits", "EventName=Hits\n") + Header("L0_Field1", "Kept"));
    ASSERT_EQ(line->FieldCount(), 1);
    EXPECT_FALSE(line->LoadError);
    TMemIniFile ini;
    // The section names come from the name passed here and not from the L0 the line was read from.
    // Fields are numbered by their place in the line, so Kept, read from Field1, is written as
    // Line3_Field0 and the count is 1.
    line->SaveToIni(ini, "Line3");
    EXPECT_EQ(ini.ReadInteger("Line3", "FieldCount", 0), 1);
    EXPECT_EQ(ini.ReadString("Line3_Field0", "FieldName", ""), "Kept");
    EXPECT_FALSE(ini.SectionExists("Line3_Field1"));
    // The line's keys in their order, texts written when empty.
    TStringList keys;
    ini.ReadSection("Line3", keys);
    EXPECT_EQ(keys.CommaText(),
              "FieldCount,EmptyLinesCount,IsTable,EventType,FileResExt,FirstLine,LastLine,CloseHTMLTable,bgcolor,cols,"
              "fwidth,height,Background,Border,borderColorDark,cellPadding,cellSpacing,borderColor,align,"
              "borderColorLight,TrHight,TableLeft,NameAsTarget,TableSummary,TableClass,NoHTML");
}

TEST_F(SummaryDataTest, AGridFieldWithATemplateNameGetsNoChartData) {
    auto line = Line("[L0]\nFieldCount=1\n[L0_Field0]\nFieldType=6\nTemplateName=Hits per Second\n");
    ASSERT_EQ(line->FieldCount(), 1);
    TSba_ChartFactory factory;
    // A chart factory is passed on purpose: the chart data stays null because of the kind of
    // field, not because there was nothing to make it with.
    line->BuildData(result.get(), &factory);
    line->Calculate();
    auto* grid = dynamic_cast<TSba_GridField*>(line->GetField(0));
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->GetChartData(), nullptr);
    EXPECT_EQ(grid->GetTemplateName(), "Hits per Second");
    // An index outside the line gives null on both sides. The document's GetLine differs: it
    // throws for a negative index.
    EXPECT_EQ(line->GetField(-1), nullptr);
    EXPECT_EQ(line->GetField(1), nullptr);
}

TEST_F(SummaryDataTest, AGraphTemplateNamedByNoPlainNameOpensNoFile) {
    // FieldType=0 makes a graph field. Its template name climbs out of its folder with "..", and
    // the field must end up without chart data instead of taking that path as a template.
    auto line = Line("[L0]\nFieldCount=1\n[L0_Field0]\nFieldType=0\nTemplateName=../../etc/passwd\nFValue=3\n");
    line->BuildData(result.get(), nullptr);
    line->Calculate();
    auto* field = dynamic_cast<TSba_GraphSQLField*>(line->GetField(0));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->GetChartData(), nullptr);
    EXPECT_EQ(field->FValue, 3);  // never calculated: the stored value stays
}

// ---- The document

TEST_F(SummaryDataTest, AMissingDefinitionIsAnEmptyDocument) {
    // A definition that does not exist is no error: the document has no lines, an empty filter and
    // its default sizes, which are held as texts and not as numbers.
    TSba_SummaryData doc(result.get(), dir.file("none.asc"));
    EXPECT_EQ(doc.LineCount(), 0);
    EXPECT_EQ(doc.ErrorCode, kSummaryNoError);
    EXPECT_EQ(doc.TableLeft, "17");
    EXPECT_EQ(doc.height, "20");
    EXPECT_EQ(doc.VerNo, 0);
    EXPECT_EQ(doc.Notes()->Count(), 0);
    EXPECT_TRUE(doc.SDFilter->IsEmpty());
    // Asking past the last line gives null, so a caller must check the pointer; a negative index
    // is treated as an error and throws.
    EXPECT_EQ(doc.GetLine(0), nullptr);
    EXPECT_THROW(doc.GetLine(-1), Exception);
}

TEST_F(SummaryDataTest, TheDefinitionNameHasItsExtensionReplaced) {
    // Only the extension changes and the folder stays. A name without an extension gets one added,
    // and even an empty name gives ".asc".
    EXPECT_EQ(TSba_SummaryData::DefinitionFileName("a/b.sba"), "a/b.asc");
    EXPECT_EQ(TSba_SummaryData::DefinitionFileName("a/FD.html"), "a/FD.asc");
    EXPECT_EQ(TSba_SummaryData::DefinitionFileName("name"), "name.asc");
    EXPECT_EQ(TSba_SummaryData::DefinitionFileName(""), ".asc");
    dir.write("plain.asc", "[SummaryData]\nVerNo=3\n");
    // The constructor puts its name through the same replacement, so "plain" opens plain.asc. A
    // caller may therefore pass the name of the session or of a page and reach the definition
    // beside it.
    TSba_SummaryData doc(result.get(), dir.file("plain"));
    EXPECT_EQ(doc.VerNo, 3);
}

TEST_F(SummaryDataTest, ALineSkippedForItsFilesHandsTheClosingOfTheTableToTheLastKeptLine) {
    // Line2 goes because no file matches its mask, and with it goes the LastLine=1 that would have
    // closed the table opened by Line0. Line1 takes over both flags, as otherwise the table would
    // stay open in the page.
    auto doc = Load("[SummaryData]\nNumberOfLine=3\n"
                    "[Line0]\nFieldCount=1\nFirstLine=1\n" + Header("Line0_Field0", "A") +
                    "[Line1]\nFieldCount=1\n" + Header("Line1_Field0", "B") +
                    "[Line2]\nFieldCount=1\nLastLine=1\nFileResExt=*.qqq\n" + Header("Line2_Field0", "C"));
    ASSERT_EQ(doc->LineCount(), 2);
    EXPECT_TRUE(doc->GetLine(1)->LastLine);
    EXPECT_TRUE(doc->GetLine(1)->CloseHTMLTable);
    EXPECT_NE(doc->GetLine(1)->GetFooterHTML("IE").find("</table>"), std::string::npos);
    // Only the last kept line takes over the closing; setting it on an earlier line too would end
    // the table before its remaining rows.
    EXPECT_FALSE(doc->GetLine(0)->LastLine);
    EXPECT_EQ(doc->ErrorCode, kSummaryNoError);
}

TEST_F(SummaryDataTest, ALineKeptForItsFilesStays) {
    dir.write("s.qqq", "x");  // beside the saved session file
    auto doc = Load("[SummaryData]\nNumberOfLine=2\n"
                    "[Line0]\nFieldCount=1\nFirstLine=1\n" + Header("Line0_Field0", "A") +
                    "[Line1]\nFieldCount=1\nLastLine=1\nFileResExt=*.qqq\n" + Header("Line1_Field0", "C"));
    ASSERT_EQ(doc->LineCount(), 2);
    EXPECT_EQ(doc->GetLine(1)->FileResExt, "*.qqq");
    EXPECT_FALSE(doc->GetLine(0)->LastLine);
    // A new session looks beside its results instead.
    mgr.SessionFile = mgr.WorkingPath;
    mgr.ResultPaths.Add(dir.file("run/run.sbr"));
    const std::string newSession =
        "[SummaryData]\nNumberOfLine=1\n[Line0]\nFieldCount=1\nFileResExt=*.qqq\n" + Header("Line0_Field0", "A");
    EXPECT_EQ(Load(newSession)->LineCount(), 0);
    dir.write("run/results.qqq", "x");
    EXPECT_EQ(Load(newSession)->LineCount(), 1);
    // A mask that leaves the folder finds nothing.
    dir.write("up.qqq", "x");
    // From run/ the mask would reach the parent folder, where both s.qqq and up.qqq match it. The
    // line is still dropped, so a mask works only inside the folder it is applied to.
    EXPECT_EQ(Load("[SummaryData]\nNumberOfLine=1\n[Line0]\nFieldCount=1\nFileResExt=../*.qqq\n" +
                   Header("Line0_Field0", "A"))
                  ->LineCount(),
              0);
}

TEST_F(SummaryDataTest, ALineWhoseFieldsAllGoIsDroppedWithoutError) {
    // Both fields of Line2 name events the session lacks. A line left without fields is dropped
    // like one skipped for its files, and it too hands on the closing of the table.
    auto doc = Load("[SummaryData]\nNumberOfLine=3\n"
                    "[Line0]\nFieldCount=1\nFirstLine=1\n" + Header("Line0_Field0", "A") +
                    "[Line1]\nFieldCount=1\n" + Header("Line1_Field0", "B") +
                    "[Line2]\nFieldCount=2\nLastLine=1\n" + Header("Line2_Field0", "C", "EventName=Hits\n") +
                    Header("Line2_Field1", "D", "EventName=Throughput\n"));
    EXPECT_EQ(doc->ErrorCode, kSummaryNoError);
    ASSERT_EQ(doc->LineCount(), 2);
    // The table it would have closed is closed by the line before it.
    EXPECT_TRUE(doc->GetLine(1)->CloseHTMLTable);
}

TEST_F(SummaryDataTest, ALineOfTypeEightEndsTheLoadKeepingTheLinesBeforeIt) {
    // A field that cannot be made is different from one the session has no data for: it ends the
    // whole load. Line2 is sound but is not read any more, and the document keeps Line0 alone.
    auto doc = Load("[SummaryData]\nNumberOfLine=3\n"
                    "[Line0]\nFieldCount=1\n" + Header("Line0_Field0", "A") +
                    "[Line1]\nFieldCount=1\n[Line1_Field0]\nFieldType=8\n"
                    "[Line2]\nFieldCount=1\n" + Header("Line2_Field0", "C"));
    // The failure is reported in ErrorCode and ErrorText, not thrown, so a caller must look at the
    // code before relying on the lines.
    EXPECT_EQ(doc->ErrorCode, kSummaryLoadFailed);
    EXPECT_EQ(doc->ErrorText, "Error reading the Summary Report file " + dir.file("def.asc"));
    ASSERT_EQ(doc->LineCount(), 1);
    EXPECT_EQ(doc->GetLine(0)->GetField(0)->FieldName, "A");
}

TEST_F(SummaryDataTest, LinesForAnEventTypeTheSessionLacksGo) {
    // Kept lines are numbered without gaps: Line0 goes for its event type, and Line1 of the file
    // becomes GetLine(0). An index in the document is therefore not the number in the file.
    auto doc = Load("[SummaryData]\nNumberOfLine=2\n[Line0]\nFieldCount=1\nEventType=Web\n" + Header("Line0_Field0", "A") +
                    "[Line1]\nFieldCount=1\n" + Header("Line1_Field0", "B"));
    ASSERT_EQ(doc->LineCount(), 1);
    EXPECT_EQ(doc->GetLine(0)->GetField(0)->FieldName, "B");
}

// Covers a header, a graph, a type 5 field and a grid, with one discrete and one continuous
// filter. The graph field has no EventName and is kept even though the session has no database.
// DimensionFunctions and Filter Data are there to show that loading passes them over.
const char* const kFullDefinition =
    "[SummaryData]\nVerNo=7\nTableLeft=30\nheight=44\nNumberOfLine=2\nNumFilters=2\nNotes=2\n"
    "[Line0]\nFieldCount=2\nFirstLine=1\nbgcolor=#eee\n"
    "[Line0_Field0]\nFieldType=3\nFieldName=Duration:\nBoldenName=1\nSpacesAfter=2\n"
    "[Line0_Field1]\nFieldType=0\nTemplateName=VuserStateGraph\nAggFunc=Max\nFValue=42\nTableNum=T7T\nSeeFraction=0\n"
    "[Line1]\nFieldCount=2\nLastLine=1\nEmptyLinesCount=2\n"
    "[Line1_Field0]\nFieldType=5\nFieldName=Top\nUrl=#top\nDefFontClass=x\n"
    "[Line1_Field1]\nFieldType=6\nRowCount=1\nColCount=2\nRowNo0=a,b\n"
    "[SDFilter0]\nDimensionType=Discrete\nDimension=Transaction Name\nInternalDimName=Event Name\n"
    "DimensionTableName=Event_map\nNumValues=1\nValues=login\n"
    "[SDFilter1]\nDimensionType=Continuous\nDimension=Scenario Elapsed Time\nInternalDimName=End Time\n"
    "DimensionTableName=Event_meter\nNumValues=1\nValues=10,20\n"
    "[DimensionFunctions]\nDimeFuncCount=1\nDimensionName_UI0=Transaction Name\nDimeFuncType0=0\n"
    "[Filter Data]\nSingleValue=x\n"
    "[Notes]\nNotes0=first note\nNotes1=second\n";

TEST_F(SummaryDataTest, SavedAndLoadedAgainTheDocumentIsTheSame) {
    auto doc = Load(kFullDefinition);
    ASSERT_EQ(doc->ErrorCode, kSummaryNoError) << doc->ErrorText;
    ASSERT_EQ(doc->LineCount(), 2);
    EXPECT_EQ(doc->SDFilter->GetDimensionCount(), 2);
    EXPECT_EQ(doc->SDFilter->DimeFuncs.GetCount(), 0);  // only the filter's own sections are read
    EXPECT_EQ(doc->SDFilter->SingleValue, "");
    // The graph field has no FieldName key; its name stays empty and is not filled from
    // TemplateName.
    EXPECT_EQ(doc->GetLine(0)->GetField(1)->FieldName, "");
    // The name goes through the same change of extension as in the constructor: FD.html is written
    // as FD.asc, which is the file opened next.
    doc->SaveToFile(dir.file("FD.html"), true);
    EXPECT_TRUE(doc->UseIds);
    TSba_SummaryData again(result.get(), dir.file("FD.asc"));
    ASSERT_EQ(again.ErrorCode, kSummaryNoError);
    EXPECT_EQ(again.VerNo, 7);
    EXPECT_EQ(again.TableLeft, "30");
    EXPECT_EQ(again.height, "44");
    EXPECT_EQ(again.Notes()->Text(), "first note\nsecond\n");
    ASSERT_EQ(again.SDFilter->GetDimensionCount(), 2);
    EXPECT_EQ(again.SDFilter->GetDimension(0)->Dimension, "Transaction Name");
    EXPECT_EQ(again.SDFilter->GetDimension(1)->Dimension, "Scenario Elapsed Time");
    // Every key of every line and field comes back as it was saved.
    TMemIniFile first(dir.file("FD.asc"));
    // The two saves are compared with each other and not with the definition, because a save also
    // writes keys the definition left out. The second comes from the reloaded document, so a key
    // that is written but not read back shows up as a difference.
    again.SaveToFile(dir.file("FD2.x"), true);
    TMemIniFile second(dir.file("FD2.asc"));
    for (const char* section : {"SummaryData", "Line0", "Line0_Field0", "Line0_Field1", "Line1", "Line1_Field0",
                                "Line1_Field1", "Notes"}) {
        TStringList a, b;
        first.ReadSectionValues(section, a);
        second.ReadSectionValues(section, b);
        EXPECT_EQ(a.Text(), b.Text()) << section;
        // Two missing sections would compare as equal, so each must also hold something.
        EXPECT_GT(a.Count(), 0) << section;
    }
    // A value lost before the first save would be missing from both files and pass the comparison,
    // so some values are checked against the definition itself.
    EXPECT_EQ(second.ReadString("Line0_Field1", "FValue", ""), "42");
    EXPECT_EQ(second.ReadString("Line0_Field1", "TableNum", ""), "T7T");
    EXPECT_EQ(second.ReadString("Line1_Field1", "RowNo0", ""), "a,b");
    EXPECT_EQ(second.ReadInteger("Line0", "FieldCount", 0), 2);
    EXPECT_EQ(second.ReadString("Line0", "bgcolor", ""), "#eee");
}

TEST_F(SummaryDataTest, SavingTheDefinitionKeepsWhatItDoesNotWrite) {
    auto doc = Load(kFullDefinition);
    // The target already exists with values that clash with the document's: TableLeft is 5 here
    // and 30 there, and NumberOfLine is 9 here and 2 there. After the save the first must still be
    // 5 and the second must be 2, which shows which keys are written into the file and which are
    // left alone.
    dir.write("FD1.asc", "[SummaryData]\nTableLeft=5\nheight=6\nNotes=1\nNumberOfLine=9\n[Notes]\nNotes0=kept\n"
                         "[Own]\nKey=value\n[Line0_Field1]\nFValue=99\n");
    doc->SaveDefinitionToFile(dir.file("FD1.html"));
    EXPECT_FALSE(doc->UseIds);
    TMemIniFile saved(dir.file("FD1.asc"));
    EXPECT_EQ(saved.ReadString("SummaryData", "TableLeft", ""), "5");
    EXPECT_EQ(saved.ReadString("SummaryData", "height", ""), "6");
    EXPECT_EQ(saved.ReadString("Notes", "Notes0", ""), "kept");
    EXPECT_EQ(saved.ReadString("Own", "Key", ""), "value");
    EXPECT_EQ(saved.ReadInteger("SummaryData", "NumberOfLine", 0), 2);
    EXPECT_EQ(saved.ReadInteger("SummaryData", "VerNo", 0), 7);
    EXPECT_EQ(saved.ReadInteger("SummaryData", "NumFilters", 0), 2);
    EXPECT_EQ(saved.ReadString("Line0_Field1", "TemplateName", ""), "VuserStateGraph");
    EXPECT_EQ(saved.ReadString("Line0_Field1", "FValue", ""), "99");  // the file's, not the document's
    // TableNum and the grid's RowNo0 are in the document but were not in the file, so finding them
    // here would mean that this save had written stored results along with the definition.
    EXPECT_FALSE(saved.ValueExists("Line0_Field1", "TableNum"));
    EXPECT_FALSE(saved.ValueExists("Line1_Field1", "RowNo0"));
    // The fields save their values again afterwards.
    TMemIniFile full;
    doc->SaveToIni(full, false);
    EXPECT_EQ(full.ReadString("Line0_Field1", "TableNum", ""), "T7T");
}

TEST_F(SummaryDataTest, TheFilterReachesEveryFieldAndDescribesItself) {
    auto doc = Load(kFullDefinition);
    auto* graph = dynamic_cast<TSba_GraphSQLField*>(doc->GetLine(0)->GetField(1));
    ASSERT_TRUE(graph);
    // The field and the line point at the document's own filter object, not at copies. A change to
    // it is seen by all of them, and none may use it once the document is gone.
    EXPECT_EQ(graph->GlobalFilter, doc->SDFilter.get());
    EXPECT_EQ(doc->GetLine(1)->GlobalFilter, doc->SDFilter.get());
    std::string text;
    doc->GetDescription(text);
    // "Filters:" is 8 characters and the two tabs make 10.
    EXPECT_EQ(text.substr(0, 10), "Filters:\t\t");
    EXPECT_NE(text.find("Transaction Name"), std::string::npos) << text;
    TSba_SummaryData empty(result.get(), dir.file("none.asc"));
    // The text still holds the first document's description here, so the exact match below shows
    // that GetDescription replaces it and does not append.
    empty.GetDescription(text);
    EXPECT_EQ(text, "Filters:\t\tNone");
}

TEST_F(SummaryDataTest, ADamagedFilterSectionPassesItsErrorOn) {
    // A filter that cannot be read throws out of the constructor, so there is no document to ask
    // for an ErrorCode, unlike with a line that fails.
    EXPECT_THROW(Load("[SummaryData]\nNumFilters=1\n[SDFilter0]\nDimensionType=Nonsense\nDimension=X\n"), Exception);
}

// Counts that no file of their size can be true of, and sizes no page shows: refused at once with
// the file named, before anything is looped over or made.
TEST_F(SummaryDataTest, CountsBeyondTheFileAndSizesBeyondAPageAreRefusedNamingTheFile) {
    const std::string line = "[Line0]\nFieldCount=1\n";
    // The key is the text the message must quote, name and value together, so that the reader can
    // find the entry in the named file.
    const struct Case {
        const char* what;
        std::string text;
        const char* key;
    } cases[] = {
        {"lines", "[SummaryData]\nNumberOfLine=2000000000\n", "NumberOfLine=2000000000"},
        {"notes", "[SummaryData]\nNotes=2147483647\n", "Notes=2147483647"},
        {"filters", "[SummaryData]\nNumFilters=1000000\n", "NumFilters=1000000"},
        {"fields", "[SummaryData]\nNumberOfLine=1\n[Line0]\nFieldCount=100000000\n", "FieldCount=100000000"},
        {"empty lines", "[SummaryData]\nNumberOfLine=1\n[Line0]\nFieldCount=1\nEmptyLinesCount=2000000000\n" +
                            Header("Line0_Field0", "A"),
         "EmptyLinesCount=2000000000"},
        {"spaces", "[SummaryData]\nNumberOfLine=1\n" + line + Header("Line0_Field0", "A", "SpacesCount=2000000000\n"),
         "SpacesCount=2000000000"},
        {"grid rows", "[SummaryData]\nNumberOfLine=1\n" + line + "[Line0_Field0]\nFieldType=6\nRowCount=100000\nColCount=2\n",
         "RowCount=100000"},
        {"grid columns", "[SummaryData]\nNumberOfLine=1\n" + line + "[Line0_Field0]\nFieldType=6\nRowCount=2\nColCount=100000\n",
         "ColCount=100000"},
    };
    for (const Case& c : cases) {
        try {
            // These errors leave the constructor as EInOutError instead of going into ErrorCode.
            // An exception of another type would not be caught here and would fail the test.
            Load(c.text, "hostile.asc");
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EInOutError& e) {
            EXPECT_NE(e.Message().find(dir.file("hostile.asc")), std::string::npos) << c.what << ": " << e.Message();
            EXPECT_NE(e.Message().find(c.key), std::string::npos) << c.what << ": " << e.Message();
        }
    }
    // Within the bounds nothing changes: a count past the sections there are reads defaults.
    const auto doc = Load("[SummaryData]\nNumberOfLine=2\nNotes=1\n[Notes]\nNotes0=a note\n" + line +
                          Header("Line0_Field0", "A"));
    EXPECT_EQ(doc->LineCount(), 1);
    EXPECT_EQ(doc->Notes()->Count(), 1);
}

// Texts of a definition are cut to what a chart text may hold (never inside a UTF-8 sequence),
// so that a huge caption makes no huge page.
TEST_F(SummaryDataTest, TextsOfTheDefinitionAreCutToTheChartTextCap) {
    // One mebibyte, 256 times the cap of 4096 bytes.
    const std::string huge(1 << 20, 'C');
    // The first accented letter takes bytes 4096 and 4097, right across the cap. The cut keeps it
    // whole and drops the second, so the result is 4095 + 2 = 4097 bytes: a text may pass the cap
    // by the rest of one character, and code that sizes a buffer must allow for it.
    const std::string accented = std::string(4095, 'n') + "\xc3\xa9\xc3\xa9";
    const auto doc = Load("[SummaryData]\nNumberOfLine=2\nNotes=1\n[Notes]\nNotes0=" + huge + "\n" +
                          "[Line0]\nFieldCount=1\nbgcolor=" + huge + "\n" + Header("Line0_Field0", huge, "alt=" + huge + "\n") +
                          "[Line1]\nFieldCount=1\n[Line1_Field0]\nFieldType=6\nFieldName=" + accented +
                          "\nRowCount=1\nColCount=2\nRowNo0=" + huge + ",b\n");
    ASSERT_EQ(doc->LineCount(), 2);
    TSba_SummaryField* caption = doc->GetLine(0)->GetField(0);
    EXPECT_EQ(caption->FieldName, std::string(4096, 'C'));
    EXPECT_EQ(caption->alt.size(), 4096u);
    EXPECT_EQ(doc->GetLine(0)->bgcolor.size(), 4096u);
    EXPECT_EQ(doc->Notes()->Strings(0).size(), 4096u);
    auto* grid = dynamic_cast<TSba_GridField*>(doc->GetLine(1)->GetField(0));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->FieldName, std::string(4095, 'n') + "\xc3\xa9");
    // The column comes first in Cell. The row's text is split at the comma before it is cut, so
    // each cell has its own cap; cutting the whole row first would have lost the "b".
    EXPECT_EQ(grid->Cell(0, 0).size(), 4096u);
    EXPECT_EQ(grid->Cell(1, 0), "b");
    // With the texts cut, a few times 4096 bytes plus tags fit well below this bound, while a
    // single uncut caption would already pass a million.
    EXPECT_LT(doc->GetPageHTML(nullptr, dir.str() + "/", "IE").size(), 100000u);
}

// A saved summary that may come damaged with its folder: what is wrong with it, or nothing.
TEST_F(SummaryDataTest, ADamagedSavedSummaryIsNamedWithWhatIsWrong) {
    const std::string line = "[Line0]\nFieldCount=1\n";
    // The binary text needs its length given, because a plain C string would end at the zero byte:
    // 13 characters of section name, the two control bytes and the closing zero make 16. In the
    // rows with a gap a later section is there, such as Line2 without Line1, so the damage must be
    // found by name.
    const struct Case {
        const char* what;
        std::string text;
        const char* reason;  // "" sound
    } cases[] = {
        {"sound", "[SummaryData]\nNumberOfLine=1\nNumFilters=0\nNotes=1\n" + line + Header("Line0_Field0", "A") +
                      "[Notes]\nNotes0=x\n",
         ""},
        {"emptied", "", "it has no [SummaryData] section"},
        {"binary", std::string("[SummaryData]\0\x01", 16), "it is not a text file"},
        {"no line", "[SummaryData]\nNumberOfLine=2\n" + line + Header("Line0_Field0", "A") + "[Line2]\n", "[Line1] is missing"},
        {"no field", "[SummaryData]\nNumberOfLine=1\n[Line0]\nFieldCount=2\n" + Header("Line0_Field0", "A") + "[Line0_Field2]\n",
         "[Line0_Field1] is missing"},
        {"field of no kind", "[SummaryData]\nNumberOfLine=1\n" + line + "[Line0_Field0]\nFieldType=99\n",
         "[Line0_Field0] FieldType=99 is no field type"},
        {"no SQL definitions", "[SummaryData]\nNumberOfLine=1\n" + line + "[Line0_Field0]\nFieldType=1\n",
         "[Line0_Field0 SQL Definitions] is missing"},
        {"no filter", "[SummaryData]\nNumFilters=1\n[Filler]\na=b\n", "[SDFilter0] is missing"},
        {"no note", "[SummaryData]\nNotes=1\n[Notes]\nNote0=x\n", "[Notes] Notes0 is missing"},
        {"count past the file", "[SummaryData]\nNumberOfLine=2000000000\n", "NumberOfLine=2000000000 is more than the"},
    };
    for (const Case& c : cases) {
        const std::string file = dir.write("saved.asc", c.text);
        const std::string reason = SavedSummaryDamage(file);
        // Soundness needs an exact match, because find with an empty text succeeds in any string
        // and would let every reason pass.
        if (*c.reason == '\0') {
            EXPECT_EQ(reason, "") << c.what;
        } else {
            EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
        }
    }
    // A summary that is not there is not a damaged one. The answer is the same as for a sound
    // file, so a caller that needs the file must check for it separately.
    EXPECT_EQ(SavedSummaryDamage(dir.file("missing.asc")), "");
    // The link leads to the text of the last row above, which is itself damaged. The link is what
    // gets reported, so the kind of file is looked at before its content.
    std::filesystem::create_symlink(dir.file("saved.asc"), dir.file("link.asc"));
    EXPECT_EQ(SavedSummaryDamage(dir.file("link.asc")), "it is a symbolic link");
    // Opening a pipe for reading waits until someone writes to it, so the check must come before
    // the opening; otherwise this test would hang and not fail.
    ASSERT_EQ(::mkfifo(dir.file("fifo.asc").c_str(), 0600), 0);
    EXPECT_EQ(SavedSummaryDamage(dir.file("fifo.asc")), "it is not a regular file");
    // The opening names what its reading or evaluating raised, and gives no summary.
    dir.write("s.asc", "[SummaryData]\nNumberOfLine=1\n" + line + "[Line0_Field0]\nFieldType=0\nTemplateName=Nope\n");
    std::string why;
    // The session's name is passed, and the summary is the s.asc beside it. On failure the pointer
    // is null and the reason is in why, here with the name of the template that could not be used.
    EXPECT_EQ(OpenSavedSummary(result.get(), dir.file("s.sba"), nullptr, why), nullptr);
    EXPECT_NE(why.find("Nope"), std::string::npos) << why;
}

// ---- The filtered duration

TEST_F(SummaryDataTest, TheFilteredDuration) {
    struct Case {
        const char* name;
        bool timeFilter;
        double low, high;  // the elapsed-time range; low < 0: none
        int32_t span;
    };
    // The time filter set below runs from 100 to 700, which is 600 alone. With the elapsed range,
    // 200.4 rounds to 200 and 900 is held to 700, which gives 500. In the fourth row both ends
    // round to 7, and the span of 0 is raised to 1, so that the result can be divided by.
    const Case cases[] = {
        {"time filter narrowed by the elapsed range", true, 200.4, 900, 500},
        {"time filter alone", true, -1, 0, 600},
        {"elapsed range alone", false, 10.5, 30.5, 20},  // 10 to 30, halves to even
        {"an elapsed range of one integer", false, 7.4, 7.2, 1},
        {"neither: the duration shown", false, -1, 0, 3599},
    };
    // The duration shown is one less than the session's end time, hence 3599 in the row with no
    // filter at all.
    mgr.SessionEndTime = 3600;
    for (const Case& c : cases) {
        // The times are set in every case and only this switch differs, so the rows without a time
        // filter also show that 100 and 700 are then ignored.
        mgr.DataConfig.FilterEdge = c.timeFilter;
        mgr.DataConfig.FSartTime = 100;
        mgr.DataConfig.FEndTime = 700;
        // A new filter for each case keeps the ranges of earlier cases from adding up.
        TSba_FilterData filter;
        if (c.low >= 0) {
            TSba_Dimension* d = filter.AddNewDimension(4, kScenarioElapsedTime, "End Time", "Event_meter", "");
            d->AddRange(c.low, c.high);
        }
        EXPECT_EQ(GetFilteredDuration(result.get(), &filter), c.span) << c.name;
    }
    // A time filter past the session's end ends where the duration shown ends.
    mgr.DataConfig.FilterEdge = true;
    // The end is held to 3599, and with the start still at 100 the span is 3499.
    mgr.DataConfig.FEndTime = 84600;
    EXPECT_EQ(GetFilteredDuration(result.get(), nullptr), 3499);
    mgr.DataConfig.FilterEdge = false;
    // No filter object at all counts the same as an empty one.
    EXPECT_EQ(GetFilteredDuration(result.get(), nullptr), 3599);
    // Without a result the answer is the least span, 1, and not 0.
    EXPECT_EQ(GetFilteredDuration(nullptr, nullptr), 1);
    // An elapsed-time dimension that is not continuous counts only with a continuous one beside it.
    TSba_FilterData discrete;
    discrete.AddNewDimension(0, kScenarioElapsedTime, "End Time", "Event_meter", "")->AddValue("5");
    EXPECT_EQ(GetFilteredDuration(result.get(), &discrete), 3599);
}

}  // namespace
}  // namespace sba
