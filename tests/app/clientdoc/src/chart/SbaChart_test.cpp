// The chart document: creation, attaching chart data, building, copying, display options and the
// legend columns.
#include "PrivateInstallation.h"
#include "SbaChart.h"

#include <gtest/gtest.h>

#include "ChartFixture.h"
#include "IniFiles.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SbaSettings.h"
#include "TestSupport.h"

namespace sba {
namespace {

using test::ColumnTypes;
using test::TDocChartData;

// Makes chart data with the given number of series infos, each without series. The count matters:
// adding correlation columns, or inserting a column and applying it, does nothing without a series
// info.
std::unique_ptr<TDocChartData> NewData(int seriesInfos = 0) {
    auto data = std::make_unique<TDocChartData>();
    data->AddSeriesInfos(seriesInfos);
    return data;
}

using test::DataOf;

// An overlay chart has one column more than a simple one, the graph name (type 19), placed right
// after Color.
TEST(Chart, DefaultColumnsByChartType) {
    auto overlay = TSba_Chart::CreateWithData(NewData(), 2);
    EXPECT_EQ(ColumnTypes(*overlay), (std::vector<int>{0, 19, 1, 2, 3, 5, 4, 6, 7}));
    auto simple = TSba_Chart::CreateWithData(NewData(), 0);
    EXPECT_EQ(ColumnTypes(*simple), (std::vector<int>{0, 1, 2, 3, 5, 4, 6, 7}));
    // The index is the position in the legend and not the column type. Position 4, Graph's
    // Average, has type 5, because type 5 stands before type 4.
    const struct {
        int index;
        const char* name;
        int width;
    } columns[] = {{0, "Color", 38},           {1, "Scale", 80},           {2, "Measurement", 242},
                   {3, "Graph's Minimum", 80}, {4, "Graph's Average", 80}, {7, "Graph's Std. Deviation", 80}};
    for (const auto& c : columns) {
        EXPECT_EQ(simple->GetLegendColumn(c.index)->Name, c.name);
        EXPECT_EQ(simple->GetLegendColumn(c.index)->Width, c.width);
        EXPECT_TRUE(simple->GetLegendColumn(c.index)->Visible);
    }
    EXPECT_EQ(overlay->GetLegendColumn(1)->Name, "Graph");
    // Without chart data no column is made.
    auto empty = TSba_Chart::CreateWithData(nullptr, 0);
    EXPECT_EQ(empty->LegendColumnCount(), 0);
}

TEST(Chart, MachineColumnsOnlyForAMemberStandardMonitorGraph) {
    auto data = NewData();
    // Has to be set before the chart is made, because the default columns are chosen during
    // creation.
    data->MemberStdMonitor = true;
    auto member = TSba_Chart::CreateWithData(std::move(data), 0);
    // The two machine columns go after the eight defaults, at positions 8 and 9.
    EXPECT_EQ(ColumnTypes(*member), (std::vector<int>{0, 1, 2, 3, 5, 4, 6, 7, 15, 16}));
    EXPECT_EQ(member->GetLegendColumn(8)->Name, "Machine Name");
    EXPECT_EQ(member->GetLegendColumn(9)->Name, "Monitor Type");
    EXPECT_EQ(TSba_Chart::CreateWithData(NewData(), 0)->LegendColumnCount(), 8);
}

// Creating the chart hands a name to the chart data through SetTypeName. Type 4 ends with
// "(none)", the text a TDocChartData starts with.
TEST(Chart, TypeNamesByChartType) {
    const struct {
        uint8_t type;
        const char* name;
    } cases[] = {{0, "Simple Graph"}, {1, "Correlate"}, {2, "Overlay"}, {3, "Tile"}, {4, "(none)"},
                 {5, "Breakdown"},    {6, "MultiDisp"}, {7, "ExtDepend"}};
    for (const auto& c : cases) {
        auto chart = TSba_Chart::CreateWithData(NewData(), c.type);
        // The cast makes a failure print the type as a number; a uint8_t would print as a
        // character.
        EXPECT_EQ(DataOf(*chart).TypeName, c.name) << int(c.type);
        EXPECT_EQ(chart->GetChartType(), c.type);
    }
}

// Build passes on the answer of the chart data, or gives 2 when there is none. The saved flag
// outlives a build unless the chart data has a kept result table.
TEST(Chart, BuildCommitAndSaved) {
    auto none = TSba_Chart::CreateWithData(nullptr, 0);
    EXPECT_EQ(none->Build(), 2);
    none->CommitChartData();  // nothing to commit

    auto chart = TSba_Chart::CreateWithData(NewData(), 0);
    chart->SetSaved(true);
    EXPECT_EQ(chart->Build(), 0);
    EXPECT_TRUE(chart->GetSaved());  // no kept table waits
    DataOf(*chart).KeptResultTable = "T1T";
    DataOf(*chart).BuildAnswer = 1;
    EXPECT_EQ(chart->Build(), 1);
    EXPECT_FALSE(chart->GetSaved());
    // Both calls reached the chart data; nothing is skipped because an earlier build went well.
    EXPECT_EQ(DataOf(*chart).Builds, 2);
    chart->CommitChartData();
    EXPECT_EQ(DataOf(*chart).Commits, 1);
}

// Attaching swaps ownership: the chart takes the new chart data and returns the old, which lives
// as long as the caller keeps it. The swap also clears the saved flag and the custom data of the
// newcomer.
TEST(Chart, AttachingHandsTheFormerChartDataBack) {
    auto chart = TSba_Chart::CreateWithData(NewData(), 0);
    TSba_ChartData* first = chart->GetChartData();
    TDisplayOptions bar;
    bar.DisplayType = sbBar;
    chart->SetDisplayOptions(bar);
    chart->SetSaved(true);
    auto second = NewData();
    second->SetCustomData("client text");
    TSba_ChartData* secondPtr = second.get();
    std::unique_ptr<TSba_ChartData> former = chart->AttachChartData(std::move(second));
    EXPECT_EQ(former.get(), first);  // not freed: the caller has it
    EXPECT_EQ(chart->GetChartData(), secondPtr);
    EXPECT_FALSE(chart->GetSaved());
    EXPECT_EQ(secondPtr->GetCustomData(), "");
    EXPECT_EQ(chart->CurrentDisplayOptions.DisplayType, sbBar);  // kept unless asked
    // Puts the first chart data back and receives the second in its place. The extra argument
    // resets the current display options and the slot for each display type.
    former = chart->AttachChartData(std::move(former), true);
    EXPECT_EQ(chart->CurrentDisplayOptions.DisplayType, sbNone);
    EXPECT_EQ(chart->DisplayOptionsByType[sbBar].DisplayType, sbNone);
}

// The path to the notes runs from the chart data to its result, on to the manager and its session
// file. session.sba leads to session.unt in the same directory.
TEST(Chart, AVuserStateGraphReadsItsNotesFromTheSessionsUntFile) {
    test::TempDir dir;
    dir.write("session.unt", "first line\nsecond line\n");
    // The manager and the result are used through plain pointers, so they are declared before the
    // charts and outlive them.
    TSba_ResultMgr manager(true);
    manager.SessionFile = dir.file("session.sba");
    TMemIniFile ini;
    ini.WriteString("Result0", "ResultPath", dir.file("run.lrr"));
    TSba_Result result(ini, "Result0", &manager);

    TSba_Chart chart;
    // The name must be set before attaching, because that is when the notes are read.
    chart.TemplateName = "VuserStateGraph";
    auto data = NewData();
    data->Result = &result;
    (void)chart.AttachChartData(std::move(data));
    ASSERT_NE(chart.Notes(), nullptr);
    EXPECT_EQ(chart.Notes()->Text(), "first line\nsecond line\n");

    // Notes set already stay; other templates read nothing.
    TStringList own;
    own.Add("own");
    chart.SetNotes(own);
    auto again = NewData();
    again->Result = &result;
    (void)chart.AttachChartData(std::move(again));
    EXPECT_EQ(chart.Notes()->Text(), "own\n");
    TSba_Chart other;
    // The template name is compared with case, so this spelling reads no notes.
    other.TemplateName = "vuserstategraph";
    auto third = NewData();
    third->Result = &result;
    (void)other.AttachChartData(std::move(third));
    EXPECT_EQ(other.Notes(), nullptr);
}

// While no display type is current, GetDisplayOptions takes the defaults of the chart data and
// stores them. From then on the stored options answer, and later changes to the chart data go
// unnoticed.
TEST(Chart, DisplayOptions) {
    auto chart = TSba_Chart::CreateWithData(NewData(), 0);
    DataOf(*chart).DisplayType = sbArea;
    TDisplayOptions options;
    chart->GetDisplayOptions(options);
    EXPECT_EQ(options.DisplayType, sbArea);  // the chart data's defaults
    EXPECT_EQ(chart->CurrentDisplayOptions.DisplayType, sbArea);  // and kept as current
    // Has no effect on the next call, since Area is already stored as current.
    DataOf(*chart).DisplayType = sbPie;
    EXPECT_EQ(chart->GetDisplayOptions().DisplayType, sbArea);

    TDisplayOptions bar;
    bar.DisplayType = sbBar;
    bar.Values = {vtMin, vtMax};
    chart->SetDisplayOptions(bar);
    // Reads the slot of one display type and leaves the current options out of it.
    chart->GetDisplayOptionsFor(sbBar, options);
    EXPECT_EQ(options.Values, bar.Values);
    // Line was never set. The call overwrites what options held for bar with the defaults, sbNone
    // and Avg.
    chart->GetDisplayOptionsFor(sbLine, options);
    EXPECT_EQ(options.DisplayType, sbNone);
    EXPECT_EQ(options.Values, TValueTypeSet{vtAvg});
}

// An insert is refused without chart data, for a type the legend already has, or when it should be
// applied but no series info exists. A refusal leaves the legend as it was.
TEST(Chart, InsertingColumns) {
    auto chart = TSba_Chart::CreateWithData(NewData(), 0);
    TSba_Chart noData;
    EXPECT_FALSE(noData.InsertLegendColumn("X", lcCorrVal, 10, 0, false));
    // Apply asked while there is no series info.
    EXPECT_FALSE(chart->InsertLegendColumn("X", lcCorrVal, 10, 0, true));
    // A type that is there already.
    EXPECT_FALSE(chart->InsertLegendColumn("X", lcScale, 10, 0, false));

    // Hides Scale, so that the visible flag handed to the column inserted at its place can be told
    // from the default.
    chart->GetLegendColumn(1)->Visible = false;
    // Sum (type 18) takes position 1 and moves Scale and all after it one place on, which makes
    // nine columns.
    ASSERT_TRUE(chart->InsertLegendColumn("Sum", lcRealSum, 11, 1, false));
    EXPECT_EQ(ColumnTypes(*chart), (std::vector<int>{0, 18, 1, 2, 3, 5, 4, 6, 7}));
    EXPECT_FALSE(chart->GetLegendColumn(1)->Visible);  // the flag of the column it displaced
    // Index -1 appends, here at position 9, and such a column is visible.
    ASSERT_TRUE(chart->InsertLegendColumn("Count", lcRealCount, 12, -1, false));
    EXPECT_EQ(chart->GetLegendColumn(9)->Name, "Count");
    EXPECT_TRUE(chart->GetLegendColumn(9)->Visible);
    // Beyond the end appends.
    ASSERT_TRUE(chart->InsertLegendColumn("Graph", lcGraphName, 13, 50, false));
    EXPECT_EQ(chart->LegendColumnCount(), 11);
    EXPECT_EQ(chart->GetLegendColumn(10)->ColumnType, lcGraphName);

    // Growing the count adds an empty slot at position 11. An empty slot and an index out of range
    // both give null, so callers have to check for it.
    chart->SetLegendColumnCount(12);
    EXPECT_EQ(chart->GetLegendColumn(11), nullptr);
    EXPECT_EQ(chart->GetLegendColumn(-1), nullptr);
}

// The chart's columns are the master; each series info gets copies of its own. Changes to the
// master reach the infos when the columns are applied.
TEST(Chart, ApplyingColumnsGivesEverySeriesInfoItsOwnCopies) {
    auto chart = TSba_Chart::CreateWithData(NewData(2), 2);
    // With no columns left, applying first makes the nine defaults of an overlay chart.
    chart->LegendColumns.clear();
    chart->ApplyLegendColumns();  // the defaults first
    ASSERT_EQ(chart->LegendColumnCount(), 9);
    for (TSba_SeriesInfo* info : chart->GetChartData()->GetSeriesInfos()) {
        ASSERT_EQ(info->LegendColumnCount, 9);
        EXPECT_EQ(info->GetLegendColumnType(1), lcGraphName);
        EXPECT_NE(info->LegendColumns[1].get(), chart->GetLegendColumn(1));
    }
    chart->RemoveCorrelationColumns();
    // Cuts the master to three columns; the call after it brings the infos from nine to three as
    // well.
    chart->SetLegendColumnCount(3);
    chart->ApplyLegendColumns();
    EXPECT_EQ(chart->GetChartData()->GetSeriesInfo(1)->LegendColumnCount, 3);
}

// The pair of types 13 and 14 goes in right after Measurement, at positions 3 and 4. A second call
// finds them there and adds nothing.
TEST(Chart, CorrelationColumnsComeOnceAfterTheMeasurement) {
    auto without = TSba_Chart::CreateWithData(NewData(), 0);
    without->AddCorrelationColumns();  // no series info: nothing
    EXPECT_EQ(without->LegendColumnCount(), 8);

    auto chart = TSba_Chart::CreateWithData(NewData(1), 0);
    chart->AddCorrelationColumns();
    chart->AddCorrelationColumns();
    EXPECT_EQ(ColumnTypes(*chart), (std::vector<int>{0, 1, 2, 13, 14, 3, 5, 4, 6, 7}));
    EXPECT_EQ(chart->GetLegendColumn(3)->Name, "Correlation Match");
    EXPECT_EQ(chart->GetLegendColumn(3)->Width, 98);
    EXPECT_EQ(chart->GetLegendColumn(4)->Name, "Correlation");
    EXPECT_EQ(chart->GetLegendColumn(4)->Width, 94);
    // The new columns are applied to the series info at once, without a separate call: 8 + 2 = 10.
    EXPECT_EQ(chart->GetChartData()->GetSeriesInfo(0)->LegendColumnCount, 10);

    // The result tells whether anything was removed, so a repeated call gives false.
    EXPECT_TRUE(chart->RemoveCorrelationColumns());
    EXPECT_EQ(ColumnTypes(*chart), (std::vector<int>{0, 1, 2, 3, 5, 4, 6, 7}));
    EXPECT_FALSE(chart->RemoveCorrelationColumns());
}

// Keeps Color, Scale and Measurement and replaces the five graph statistics with four real ones,
// so eight columns become seven. The former columns are put aside until RestoreLegendColumns
// brings them back.
TEST(Chart, RealStatisticsColumnsAndBack) {
    auto chart = TSba_Chart::CreateWithData(NewData(1), 0);
    // A width that is not the default shows that the restored columns are the earlier ones and not
    // newly made defaults.
    chart->GetLegendColumn(2)->Width = 300;
    const std::vector<int> before = ColumnTypes(*chart);
    chart->UseRealStatisticsColumns();
    EXPECT_EQ(ColumnTypes(*chart), (std::vector<int>{0, 1, 2, 9, 11, 10, 12}));
    EXPECT_EQ(chart->GetLegendColumn(3)->Name, "Minimum");
    EXPECT_EQ(chart->GetChartData()->GetSeriesInfo(0)->LegendColumnCount, 7);
    chart->RestoreLegendColumns();
    EXPECT_EQ(ColumnTypes(*chart), before);
    EXPECT_EQ(chart->GetLegendColumn(2)->Width, 300);
    // Restoring uses up the saved columns, which is why the second call below changes nothing.
    EXPECT_TRUE(chart->SavedLegendColumns.empty());
    EXPECT_EQ(chart->GetChartData()->GetSeriesInfo(0)->LegendColumnCount, 8);
    chart->RestoreLegendColumns();  // nothing saved: nothing changes
    EXPECT_EQ(ColumnTypes(*chart), before);
}

// Series are counted through all infos in order: a is 0, b is 1 and c is 2. Each gets the cell at
// its own number from the base's row of the matrix.
TEST(Chart, CorrelationValuesReachTheSeriesAndTheLegend) {
    auto data = NewData(2);
    for (const char* name : {"a", "b"}) {
        auto* s = new TSba_Series;
        s->Name = name;
        data->GetSeriesInfo(0)->AddSeries(s);
    }
    auto* c = new TSba_Series;
    c->Name = "c";
    data->GetSeriesInfo(1)->AddSeries(c);
    // Names the base title: SetCorrelationValues looks up this series before it replaces the index
    // with its second argument. The title is therefore c, although the base is 1 afterwards.
    data->SmartCorrBase = 2;  // the caller's index, as it stands on entry
    auto chart = TSba_Chart::CreateWithData(std::move(data), 0);
    TSba_CorrMat matrix(3, TSba_CorrVec(3));
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) matrix[r][k].R = r * 0.1 + k;
    chart->SetCorrelationValues(matrix, 1);
    TSba_ChartData& d = *chart->GetChartData();
    EXPECT_TRUE(d.IsSmartCorrelation());
    EXPECT_FALSE(d.UseQueryCache);
    EXPECT_EQ(d.SmartCorrBaseTitle, "c");
    EXPECT_EQ(d.SmartCorrBase, 1);
    // Row 1 holds 0.1, 1.1 and 2.1. The first two go to a and b, the third to c in the other info.
    EXPECT_EQ(d.GetSeriesInfo(0)->CorrelationValues, (TDoubleArray{0.1, 1.1}));
    EXPECT_EQ(d.GetSeriesInfo(1)->CorrelationValues, (TDoubleArray{2.1}));
    EXPECT_EQ(ColumnTypes(*chart), (std::vector<int>{0, 1, 2, 13, 14, 3, 5, 4, 6, 7}));

    // A base outside the matrix applies nothing; a short row leaves the last series without a value.
    d.SmartCorrBase = 7;
    // Emptied first, so that values left from the call above can't pass for newly applied ones.
    d.GetSeriesInfo(1)->CorrelationValues.clear();
    d.ApplyCorrelationValues();
    EXPECT_TRUE(d.GetSeriesInfo(1)->CorrelationValues.empty());
    // The index on entry is 7, beyond the three series, so the title becomes empty. The single row
    // has two cells, which serve a and b and leave c without one.
    chart->SetCorrelationValues(TSba_CorrMat(1, TSba_CorrVec(2)), 0);
    EXPECT_EQ(d.SmartCorrBaseTitle, "");
    EXPECT_EQ(d.GetSeriesInfo(0)->CorrelationValues.size(), 2u);
    EXPECT_TRUE(d.GetSeriesInfo(1)->CorrelationValues.empty());
}

TEST(Chart, AssignCopiesNotesChartDataColumnsAndOptions) {
    // Assign makes the copy of the chart data through the registered class, so the class has to be
    // known first.
    test::RegisterDocChartData();
    auto source = TSba_Chart::CreateWithData(NewData(), 2);
    source->Title = "Source";
    source->ChartFile = "/not/copied.cfg";
    TStringList notes;
    notes.Add("a note");
    source->SetNotes(notes);
    DataOf(*source).Title = "Source data";
    TDisplayOptions pie;
    pie.DisplayType = sbPie;
    source->SetDisplayOptions(pie);
    source->UseRealStatisticsColumns();

    TSba_Chart copy;
    // Assign makes a deep copy: notes, chart data and columns become separate objects, so either
    // chart can change or go away without the other. ChartFile is left out.
    copy.Assign(*source);
    EXPECT_EQ(copy.Title, "Source");
    EXPECT_EQ(copy.ChartType, 2);
    EXPECT_EQ(copy.ChartFile, "");
    ASSERT_NE(copy.Notes(), nullptr);
    EXPECT_NE(copy.Notes(), source->Notes());
    EXPECT_EQ(copy.Notes()->Text(), "a note\n");
    ASSERT_NE(copy.GetChartData(), nullptr);
    EXPECT_NE(copy.GetChartData(), source->GetChartData());
    EXPECT_EQ(copy.GetChartData()->ClassName(), "TDocChartData");
    EXPECT_EQ(copy.GetChartData()->Title, "Source data");
    EXPECT_EQ(ColumnTypes(copy), ColumnTypes(*source));
    EXPECT_NE(copy.GetLegendColumn(0), source->GetLegendColumn(0));
    EXPECT_EQ(copy.SavedLegendColumns.size(), source->SavedLegendColumns.size());
    EXPECT_EQ(copy.CurrentDisplayOptions.DisplayType, sbPie);
    EXPECT_EQ(copy.DisplayOptionsByType[sbPie].DisplayType, sbPie);

    // A plain template gives only its template part.
    TSba_ChartTemplate plain(5);
    plain.Title = "Plain";
    copy.AssignWithTemplate(plain);
    EXPECT_EQ(copy.Title, "Plain");
    EXPECT_EQ(copy.ChartType, 5);
    EXPECT_NE(copy.GetChartData(), nullptr);
    // The registry outlives the test, and AssignOfAnUnregisteredChartDataClassRaises needs the
    // class to be absent.
    UnregisterChartDataClass("TDocChartData");
}

TEST(Chart, AssignOfAnUnregisteredChartDataClassRaises) {
    auto source = TSba_Chart::CreateWithData(NewData(), 0);
    TSba_Chart copy;
    EXPECT_THROW(copy.Assign(*source), EConvertError);
}

// Sets up a private installation whose general settings each test can rewrite. The type of the
// second legend column tells which source a chart's legend came from.
class ChartLegendSources : public ::testing::Test {
protected:
    void SetUp() override {
        WriteGeneral("");
    }
    // TearDown runs before the members are destroyed, so the settings files are freed while the
    // installation's directory still exists.
    void TearDown() override { FreeSettingsIniFiles(); }
    void WriteGeneral(const std::string& text) {
        install.WriteGeneralSettings(text);
    }
    // Builds a legend of two columns in which the second type is the marker: Measurement reads as
    // 2, Real Max as 10 and an unknown name as 8.
    static std::string Legend(const std::string& type) {
        return "[Legend]\nNumColumns=2\nColumn0Name=Colour\nColumn0Type=Color\nColumn0Width=20\n"
               "Column1Name=Mine\nColumn1Type=" + type + "\nColumn1Width=50\n";
    }

    // Has to come before dir, which is a reference into it.
    test::TPrivateInstallation install;
    const test::TempDir& dir = install.Dir;
};

// Takes the sources away one at a time, the template file first and then the general settings, so
// each step shows the next source in line.
TEST_F(ChartLegendSources, FromTheTemplateFileElseTheGeneralSettingsElseTheDefaults) {
    TSba_ChartTemplate source;
    source.TemplateName = "Hits";
    dir.write("data/Hits.def", "[BasicInfo]\nTitle=Hits\n" + Legend("Measurement"));
    WriteGeneral(Legend("Real Max"));
    auto fromTemplate = TSba_Chart::CreateFromTemplate(NewData(), source);
    EXPECT_EQ(ColumnTypes(*fromTemplate), (std::vector<int>{0, 2}));
    EXPECT_EQ(fromTemplate->GetLegendColumn(0)->Name, "Colour");
    EXPECT_EQ(fromTemplate->GetLegendColumn(1)->Width, 50);

    // A count of 0 is treated as no legend, so the file is passed over although it still exists.
    dir.write("data/Hits.def", "[BasicInfo]\nTitle=Hits\n[Legend]\nNumColumns=0\n");
    auto fromGeneral = TSba_Chart::CreateFromTemplate(NewData(), source);
    EXPECT_EQ(ColumnTypes(*fromGeneral), (std::vector<int>{0, 10}));

    WriteGeneral("[Legend]\n");
    auto defaults = TSba_Chart::CreateFromTemplate(NewData(), source);
    EXPECT_EQ(defaults->LegendColumnCount(), 8);
    EXPECT_EQ(defaults->TemplateName, "Hits");
}

// Files exist where sub/Hits and ../Hits would lead, so falling back to the general settings shows
// that the name was refused and not that a file was missing.
TEST_F(ChartLegendSources, ATemplateNameThatIsNoPlainFileNameOpensNoFile) {
    dir.write("data/sub/Hits.def", "[BasicInfo]\n" + Legend("Measurement"));
    dir.write("Hits.def", "[BasicInfo]\n" + Legend("Measurement"));
    // Gives type 8 for the second column, where either of the two files would give 2.
    WriteGeneral(Legend("Unknown Type"));
    for (const char* name : {"sub/Hits", "../Hits", "..", ""}) {
        TSba_ChartTemplate source;
        source.TemplateName = name;
        auto chart = TSba_Chart::CreateFromTemplate(NewData(), source);
        EXPECT_EQ(ColumnTypes(*chart), (std::vector<int>{0, 8})) << name;  // the general settings
    }
}

}  // namespace
}  // namespace sba
