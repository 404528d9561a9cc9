// The graph-definition rewrites of the coded steps and the name and dimension conversion, on graph
// files of a session folder with templates and name tables of a private data directory.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "ConnectionString.h"
#include "FileSystem.h"
#include "IniFiles.h"
#include "OldSession.h"
#include "PrivateInstallation.h"
#include "SbaResultMgr.h"
#include "SbaUpdateVer.h"

namespace sba::test {
namespace {

// Runs the graph conversion directly on small graph files written into the session folder "G",
// then reads each file back to see what was rewritten. SetUp writes an old session, loads its
// session file into a result manager and builds the converter on that manager. A test first puts
// its templates and name tables into the private data directory, then writes a graph, then calls
// the converter, which finds both on disk. Expected values come from the graph text and the tables
// of the same test, so changing one means changing the other.
class GraphDefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        install_.CopyShippedData({"loader.mdb"});
        oldsession::TOldSessionSpec spec;
        spec.folder = install_.Dir.file("G");
        spec.version = 1;
        oldsession::WriteOldSession(spec);
        folder_ = spec.folder;
        data_ = std::make_unique<TSba_ResultMgr>(true);
        TMemIniFile ini(folder_ + "/G.sba");
        data_->LoadFromIni(ini);
        // The session path is set on the manager before the converter is built on it; the graph
        // files under test lie in the same folder.
        data_->SessionFile = folder_ + "/G.sba";
        converter_ = std::make_unique<TSba_ConvertVersion>(data_.get());
    }
    // Returns the path of the written file, which the tests open again after the conversion.
    // Writing the same name again replaces the text.
    std::string Graph(const std::string& name, const std::string& text) { return install_.Dir.write("G/" + name, text); }
    // Opens its own connection and lets it go on return, so no connection of the test is open
    // while the converter works on the database.
    void Sql(const std::string& sql) {
        TAdoConnection c;
        c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + QuoteConnectionValue(folder_ + "/G.mdb"));
        c.Open();
        c.Execute(sql);
    }
    // The name must match with case. A missing table gives false after the whole list has been
    // read.
    bool HasTable(const std::string& table) {
        TAdoConnection c;
        c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + QuoteConnectionValue(folder_ + "/G.mdb"));
        c.Open();
        for (const std::string& t : c.GetTableNames())
            if (t == table) return true;
        return false;
    }

    TPrivateInstallation install_;
    std::string folder_;
    std::unique_ptr<TSba_ResultMgr> data_;
    // Declared after data_ and so destroyed before it: the converter works through the raw pointer
    // it got from data_. The installation, declared first, outlives both.
    std::unique_ptr<TSba_ConvertVersion> converter_;
};

// "Hits" as title shows that this template was applied, 42 is the help context one case searches
// by, and the hidden "Vuser Status" is what makes step two drop a filter.
const char* const WebTemplate =
    "[BasicInfo]\nTemplateName=Web\nChartGroup=Web\nTitle=Hits\nHelpContext=42\n\n"
    "[Graph Definitions]\nMainFactTableName=WebEvent_meter\nHiddenDimensions=Vuser Status\nNumBasicFilters=0\n";

// Each case starts with the title "old" and ends with "Hits" if the template was found. "SDWeb"
// leads to the template "Web" once its "SD" is taken off, and help context 42 leads there without
// a name, while -1 matches nothing.
TEST_F(GraphDefsTest, TheTemplateIsFoundByItsSdNameOrItsHelpContext) {
    install_.WriteData("Web.def", WebTemplate);
    install_.WriteGeneralSettings("[UIGroups]\nGroupNames=Web\n[Web]\nNumGraphs=1\nGraph0=Web\n");
    struct Case {
        const char* basicInfo;
        const char* title;  // after step 1
    } cases[] = {
        {"TemplateName=SDWeb", "Hits"},
        {"HelpContext=42", "Hits"},
        {"HelpContext=-1", "old"},
        // A name that leaves the data directory is no template.
        {"TemplateName=../data/Web", "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.basicInfo);
        // The cases share one file name, so each starts from a fresh graph with the title "old"
        // and not from the result of the case before.
        const std::string file = Graph("Result0_Graph9.def", std::string("[BasicInfo]\n") + c.basicInfo +
                                                                 "\nTitle=old\n\n[Graph Definitions]\nMainFactTableName=Event_meter\n");
        converter_->ConvertGraphDefs(1);
        const TMemIniFile graph(file);
        EXPECT_EQ(graph.ReadString("BasicInfo", "Title", ""), c.title);
    }
}

// Three filters go in and two come out. The template hides "Vuser Status", so filter 1 goes and
// filter 2 moves down to index 1, leaving no gap in the numbering.
TEST_F(GraphDefsTest, StepTwoRenamesGroupByDropsVuserStatusFiltersAndRenamesEndStatuses) {
    install_.WriteData("Web.def", WebTemplate);
    // The section name is made of table, from-version, to-version and group. The call with 2 below
    // takes its names from the section for 1 to 2.
    install_.WriteData("UpdateVerDim.txt", "[DimNamesConv_1_2_Web]\nA=X\n");
    const std::string file = Graph(
        "Result0_Graph0.def",
        "[BasicInfo]\nTemplateName=SDWeb\n\n[Graph Definitions]\nNumAdditionalFilters=3\nAdditionalGroupBy=A,B\n\n"
        "[AdditionalFilter0]\nDimension=Host Name\nValues=h1\n\n[AdditionalFilter1]\nDimension=Vuser Status\nValues=Run\n\n"
        "[AdditionalFilter2]\nDimension=Vuser End Status\nValues=Pass,Fail,Passed\n");
    // A second run (a resumed conversion) changes nothing more.
    for (int run = 0; run < 2; ++run) {
        // On the second run "X" has no entry in the table, "Passed" is no longer an old value and
        // no hidden filter is left, so the same expectations hold.
        SCOPED_TRACE(run);
        converter_->ConvertGraphDefs(2);
        const TMemIniFile graph(file);
        // "A" has an entry and becomes "X"; "B" has none and stays, in its old place.
        EXPECT_EQ(graph.ReadString("Graph Definitions", "AdditionalGroupBy", ""), "X,B");
        EXPECT_EQ(graph.ReadInteger("Graph Definitions", "NumAdditionalFilters", -1), 2);
        EXPECT_EQ(graph.ReadString("AdditionalFilter0", "Dimension", ""), "Host Name");
        EXPECT_EQ(graph.ReadString("AdditionalFilter1", "Dimension", ""), "Vuser End Status");
        // Whole values are compared, not parts of them: "Pass" becomes "Passed", but the third
        // value, already "Passed", is not lengthened again.
        EXPECT_EQ(graph.ReadString("AdditionalFilter1", "Values", ""), "Passed,Failed,Passed");
        EXPECT_EQ(graph.ReadString("BasicInfo", "TemplateName", ""), "Web");
    }
}

// The filter on "Vuser Status" is the kind that step two dropped under the Web template. This
// template has no HiddenDimensions, so both filters stay: the template decides, not the dimension
// name.
TEST_F(GraphDefsTest, FiltersStayWhenTheTemplateHidesNothing) {
    install_.WriteData("Plain.def", "[BasicInfo]\nTemplateName=Plain\n");
    const std::string file = Graph("Result0_Graph0.def",
                                   "[BasicInfo]\nTemplateName=Plain\n\n[Graph Definitions]\nNumAdditionalFilters=2\n\n"
                                   "[AdditionalFilter0]\nDimension=Vuser Status\n\n[AdditionalFilter1]\nDimension=Host Name\n");
    converter_->ConvertGraphDefs(2);
    EXPECT_EQ(TMemIniFile(file).ReadInteger("Graph Definitions", "NumAdditionalFilters", -1), 2);
}

// The first four arguments form the section DimNamesConv_1_2_G. A name that differs in case, or a
// group without a section, gives the name back unchanged rather than an empty string.
TEST_F(GraphDefsTest, ConvertNameComparesWithCase) {
    install_.WriteData("UpdateVerDim.txt", "[DimNamesConv_1_2_G]\nOld Name=New Name\n");
    EXPECT_EQ(converter_->ConvertName("DimNamesConv", "1", "2", "G", "Old Name"), "New Name");
    EXPECT_EQ(converter_->ConvertName("DimNamesConv", "1", "2", "G", "old name"), "old name");
    EXPECT_EQ(converter_->ConvertName("DimNamesConv", "1", "2", "Other", "Old Name"), "Old Name");
}

TEST_F(GraphDefsTest, TemplateDimensionConversionRenamesAndDropsGraphTables) {
    // The last part of the section name is the graph's ChartGroup, "Web", and not its template
    // name.
    install_.WriteData("UpdateVerDim.txt", "[DimNamesConv_5_6_Web]\nHost=Host Name\n");
    // The table that the graph's TableName points to; without it, the check that it was dropped
    // would prove nothing.
    Sql("CREATE TABLE [GraphRows1] ([x] Long)");
    const std::string file = Graph(
        "Any.def",
        "[BasicInfo]\nChartGroup=Web\nTemplateName=J2EETBDPerTrx_Net\n\n[Graph Definitions]\nTableName=GraphRows1\n"
        "NumBasicFilters=0\nNumAdditionalFilters=1\nNumRawDataFilters=0\nBasicGroupBy=Host\nAdditionalGroupBy=Host\n\n"
        "[AdditionalFilter0]\nDimensionType=Discrete\nInternalDimName=Host\nDimension=Host\nDimensionTableName=Host\n"
        "NumValues=1\nValues=h1\n");
    TConvertsionTemplate t;
    t.FVersion = 5;
    t.TVersion = 6;
    t.UpdateDimentions = true;
    t.RemoveGraphTable = true;
    converter_->ConvertGraphDefDimensions(t);
    const TMemIniFile graph(file);
    EXPECT_EQ(graph.ReadString("Graph Definitions", "BasicGroupBy", ""), "Host Name");
    EXPECT_EQ(graph.ReadString("AdditionalFilter0", "Dimension", ""), "Host Name");
    // The default "x" would appear if the key had been deleted, so this asks for a key that is
    // present and empty.
    EXPECT_EQ(graph.ReadString("Graph Definitions", "TableName", "x"), "");
    EXPECT_FALSE(HasTable("GraphRows1"));
    // Only a step from 6 to 7 rewrites this graph.
    EXPECT_EQ(graph.ReadString("BasicInfo", "TemplateName", ""), "J2EETBDPerTrx_Net");
    // The same graph goes through a second conversion. The dimension update is off now, which
    // shows that the version pair 6 to 7 brings about the template rewrite.
    t.FVersion = 6;
    t.TVersion = 7;
    t.UpdateDimentions = false;
    converter_->ConvertGraphDefDimensions(t);
    // Read anew, because the first object still holds the text from before the second conversion.
    const TMemIniFile after(file);
    EXPECT_EQ(after.ReadString("BasicInfo", "TemplateName", ""), "J2EETBD_Net");
    // The graph had no HelpContext, and the default here is 0, so -1 must have been written by the
    // conversion.
    EXPECT_EQ(after.ReadInteger("BasicInfo", "HelpContext", 0), -1);
    EXPECT_EQ(after.ReadString("DimensionFunctions", "Options0", ""), "Transaction,J2EETBDPerTrx_OD");
}

}  // namespace
}  // namespace sba::test
