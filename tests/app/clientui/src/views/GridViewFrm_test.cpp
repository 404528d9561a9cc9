// The grid view: headers, the continuous, pairs and category layouts, the empty grids, copying and
// Save As through the spreadsheet seam.
#include "GridViewFrm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "Dialogs.h"
#include "FakeSingleGraph.h"
#include "GridCopy.h"
#include "PrivateInstallation.h"
#include "SbaGridToExcel.h"
#include "SbaMultiDispData.h"
#include "SbaOS.h"
#include "SbaTimeConv.h"
#include "Screen.h"
#include "SpreadsheetReading.h"
#include "TestSupport.h"
#include "ViewsFixture.h"

namespace sba {
namespace {

using test::GridEmpty;
using test::GridRows;
using test::MakeXYInfo;
using test::TGridChart;
using Rows = std::vector<std::vector<std::string>>;

// Stands for a missing value in a series, and in one case for a granularity that is not a number.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// The chart has to outlive the view. The tests declare the chart first, so the view is destroyed
// before it.
TComponentPtr<TGridViewForm> ViewOf(TGridChart& chart) {
    return TComponentPtr<TGridViewForm>(TGridViewForm::CreateWithChart(nullptr, chart.Chart.get()));
}

TEST(GridViewFrm, CreateWithChartBuildsTheTableAndNilWithoutChart) {
    // A null chart gives no form at all, not a form with an empty grid.
    EXPECT_EQ(TGridViewForm::CreateWithChart(nullptr, nullptr), nullptr);
    TGridChart chart;
    // The granularity is the step between rows: with 5, the points at 0 and 5 fall on the rows "0"
    // and "5".
    chart.Data->GranularitySeconds = 5;
    chart.Data->AddInfo(MakeXYInfo({0, 5}, {{1, 2}}));
    auto view = ViewOf(chart);
    ASSERT_TRUE(view);
    EXPECT_EQ(GridRows(*view->StringGridView), (Rows{{"Elapsed time", "Msr1"}, {"0", "1"}, {"5", "2"}}));
    EXPECT_EQ(view->StringGridView->FixedRows(), 1);
    // Only the header row is fixed; the time column scrolls and can be selected like the others.
    EXPECT_EQ(view->StringGridView->FixedCols(), 0);
    EXPECT_EQ(view->HelpContext, 530);
    EXPECT_EQ(view->SeriesList.Count(), 1);
}

// The cases fix an order of precedence. Absolute time wins even when the percentile flag is set,
// then percentile wins over the title. After that, a title with "mm:ss" gives "Relative Time", and
// any other title is used as it stands.
TEST(GridViewFrm, CornerHeaderByTimeKindAndAxisTitle) {
    struct Case {
        bool absolute, percentile;
        std::string xTitle, corner;
    } cases[] = {
        {true, true, "Elapsed scenario time mm:ss", "Absolute Time"},
        {false, true, "Elapsed scenario time mm:ss", "Percent of Transactions"},
        {false, false, "Elapsed scenario time mm:ss", "Relative Time"},
        {false, false, "Elapsed scenario time", "Elapsed scenario time"},
        {false, false, "Load", "Load"},
    };
    for (const Case& c : cases) {
        TGridChart chart;
        chart.Data->AbsoluteTime = c.absolute;
        chart.Data->Percentile = c.percentile;
        chart.Data->XTitle = c.xTitle;
        chart.Data->AddInfo(MakeXYInfo({0}, {{1}}));
        auto view = ViewOf(chart);
        EXPECT_EQ(view->StringGridView->Cells(0, 0), c.corner) << c.xTitle;
    }
}

// The rows are the union of both graphs' steps. G1 has points at 0 and 1 and G2 at 1 and 2, so
// only row "1" has both values and the others leave one cell empty.
TEST(GridViewFrm, OverlayPrefixesGraphNamesAndStandardizedSuffix) {
    for (bool standardized : {false, true}) {
        TGridChart chart(2);
        chart.Data->Standardized = standardized;
        chart.Data->GranularitySeconds = 1;
        chart.Data->AddInfo(MakeXYInfo({0, 1}, {{1, 2}}, "G1"));
        chart.Data->AddInfo(MakeXYInfo({1, 2}, {{3, 4}}, "G2"));
        auto view = ViewOf(chart);
        // The suffix comes after the measurement name in every value column; the time column never
        // gets it.
        const std::string suffix = standardized ? " (standardized values)" : "";
        EXPECT_EQ(GridRows(*view->StringGridView), (Rows{{"Elapsed time", "G1:G1Msr1" + suffix, "G2:G2Msr1" + suffix},
                                                          {"0", "1", ""},
                                                          {"1", "2", "3"},
                                                          {"2", "", "4"}}));
    }
}

TEST(GridViewFrm, ContinuousRowsByGranularity) {
    struct Case {
        // The granularity in seconds, which decides both the spacing of the rows and how their
        // times are written.
        double g;
        // The x values are shared by all series of a case, while ys holds one list per series with
        // an entry for each x.
        std::vector<double> xs;
        std::vector<std::vector<double>> ys;
        Rows rows;
    } cases[] = {
        // Two decimals below one second, plain numbers above.
        {0.5, {0, 0.5, 1}, {{1, 2, 3}}, {{"Elapsed time", "Msr1"}, {"0.00", "1"}, {"0.50", "2"}, {"1.00", "3"}}},
        {5, {0, 5, 10}, {{1.5, 2.25, 3}}, {{"Elapsed time", "Msr1"}, {"0", "1.5"}, {"5", "2.25"}, {"10", "3"}}},
        // A step without a value in any series has no row.
        {5, {0, 5, 10}, {{1, kNone, 3}, {4, kNone, kNone}},
         {{"Elapsed time", "Msr1", "Msr2"}, {"0", "1", "4"}, {"10", "3", ""}}},
        // Points between steps go to the next step; values trimmed.
        {5, {0, 3, 10}, {{1, 2.5, 1234.5678}}, {{"Elapsed time", "Msr1"}, {"0", "1"}, {"5", "2.5"}, {"10", "1234.5678"}}},
        // No usable granularity: one row per distinct x, ascending.
        {0, {0, 2, 7}, {{1, 2, 3}, {kNone, 5, kNone}},
         {{"Elapsed time", "Msr1", "Msr2"}, {"0.00", "1", ""}, {"2.00", "2", "5"}, {"7.00", "3", ""}}},
        {-1, {1, 3}, {{1, 2}}, {{"Elapsed time", "Msr1"}, {"1.00", "1"}, {"3.00", "2"}}},
        {kNone, {1, 3}, {{1, 2}}, {{"Elapsed time", "Msr1"}, {"1", "1"}, {"3", "2"}}},
        // Empty series and infos without points: the header alone.
        {5, {}, {{}}, {{"Elapsed time", "Msr1"}}},
        {0, {}, {{}, {}}, {{"Elapsed time", "Msr1", "Msr2"}}},
    };
    // The granularities 0, -1 and NaN all give a row per distinct x, but differ in format: 0 and
    // -1 write "1.00", NaN writes "1". That fits two decimals being used only when the granularity
    // compares below one, since NaN compares false with everything.
    for (const Case& c : cases) {
        TGridChart chart;
        chart.Data->GranularitySeconds = c.g;
        chart.Data->AddInfo(MakeXYInfo(c.xs, c.ys));
        auto view = ViewOf(chart);
        EXPECT_EQ(GridRows(*view->StringGridView), c.rows) << c.g;
    }
}

TEST(GridViewFrm, TimeBasedRowsFormatTheStepsTime) {
    TGridChart chart;
    chart.Data->GranularitySeconds = 60;
    chart.Data->TimeAxisFormat = "hh:nn:ss";
    auto info = MakeXYInfo({}, {{}});
    // With a time-based axis the points' x values are date-times, while the range below is given
    // in seconds.
    info->TimeBasedX = true;
    info->MinX = 0;
    info->MaxX = 180;
    TSba_Series* series = info->GetSeries(0);
    // Each value repeats its own time in seconds, so the table shows where a point ended up. 170
    // lies between the steps 120 and 180 and goes to 180, shown as "00:03:00"; step 120 stays
    // without a value and gets no row.
    for (double t : {0.0, 60.0, 170.0}) series->AddValue(ScenarioSecondsToDateTime(0, false, static_cast<float>(t)), t);
    chart.Data->AddInfo(std::move(info));
    auto view = ViewOf(chart);
    EXPECT_EQ(GridRows(*view->StringGridView),
              (Rows{{"Elapsed time", "Msr1"}, {"00:00:00", "0"}, {"00:01:00", "60"}, {"00:03:00", "170"}}));
}

TEST(GridViewFrm, CorrelatePutsEqualXOnOneRowInFirstSeenOrder) {
    TGridChart chart(1);
    auto info = MakeXYInfo({}, {{}, {}});
    // The second series uses only its first two pairs. The last {0, 0} just fills the array and is
    // skipped by the loop below.
    const double pairs[2][3][2] = {{{5, 1}, {2, 2}, {5.0001, 3}}, {{2, 7}, {9, 8}, {0, 0}}};
    for (int s = 0; s < 2; ++s)
        for (int p = 0; p < (s == 0 ? 3 : 2); ++p) info->GetSeries(s)->AddValue(pairs[s][p][0], pairs[s][p][1]);
    chart.Data->AddInfo(std::move(info));
    auto view = ViewOf(chart);
    // 5 and 5.0001 count as the same x, so they share the row "5" and the later value 3 replaces
    // 1. Rows keep the order 5, 2, 9 in which the x values first appear and are not sorted.
    EXPECT_EQ(GridRows(*view->StringGridView),
              (Rows{{"X title", "Msr1", "Msr2"}, {"5", "3", ""}, {"2", "2", "7"}, {"9", "", "8"}}));
}

TEST(GridViewFrm, CategoryRowsArePointLabels) {
    TGridChart chart;
    auto info = MakeXYInfo({}, {{}}, "", false);
    // The title of axis 1 becomes the heading of the value column, in place of the series name
    // that the other layouts show.
    info->SetAxisTitle(1, "Response Time");
    // The point's label fills the first column and its value, here 1.5, the second.
    info->GetSeries(0)->AddLabeledPoint("login", clRed, 1.5, 1, 1);
    info->GetSeries(0)->AddLabeledPoint("logout", clRed, 2, 2, 2);
    chart.Data->AddInfo(std::move(info));
    auto view = ViewOf(chart);
    EXPECT_EQ(GridRows(*view->StringGridView),
              (Rows{{"Measurement", "Response Time"}, {"login", "1.5"}, {"logout", "2"}}));
}

TEST(GridViewFrm, MeasurementTableSplitsLabelsByTheSecondGraphsGroupBy) {
    TChartDataList graphs;
    for (int i = 0; i < 2; ++i) {
        auto graph = std::make_unique<test::TSingleGraphData>();
        // Both graphs group by Host and Transaction. Those two names become the leading headings,
        // and a label such as "hostA:login" is split at the colon to fill them.
        graph->UseDataSource({"Host", "Transaction"}, 1, {"Host", "Transaction"});
        graphs.push_back(std::move(graph));
    }
    auto multi = std::make_unique<TSba_MultiDispData>(std::move(graphs));
    // Series info 1 holds the table: one series per measurement kind, one point per label.
    auto info = MakeXYInfo({}, {{}, {}}, "", false);
    for (int s = 0; s < 2; ++s) {
        // Adding s keeps the series apart: the row for hostA must read 1.5 and then 2.5.
        info->GetSeries(s)->AddLabeledPoint("hostA:login", clRed, 1.5 + s, 1, 1);
        info->GetSeries(s)->AddLabeledPoint("hostB:logout", clRed, 3 + s, 2, 2);
    }
    // The list needs two entries so that index 1 exists; entry 0 is left unset.
    multi->SeriesInfos.SetCount(2);
    // The list gets only the raw pointer, and the local unique_ptr goes on owning the info.
    multi->SeriesInfos.SetItem(1, info.get());
    // Data marked as not ready would leave the grid empty, as the next test shows.
    multi->NotReady = false;
    auto chart = TSba_Chart::CreateWithData(std::move(multi), 6);
    auto view = TComponentPtr<TGridViewForm>(TGridViewForm::CreateWithChart(nullptr, chart.get()));
    EXPECT_EQ(GridRows(*view->StringGridView), (Rows{{"Host", "Transaction", "Msr1", "Msr2"},
                                                      {"hostA", "login", "1.5", "2.5"},
                                                      {"hostB", "logout", "3", "4"}}));
    EXPECT_EQ(view->StringGridView->FixedRows(), 1);
    // The view goes first, while the series info it was filled from is still in place.
    view.reset();
    // Takes the locally owned info out of the chart's data, so that tearing down the chart does
    // not touch it.
    chart->GetChartData()->SeriesInfos.Clear();
}

// Four separate reasons for an empty grid: chart type 4, data that is not ready, no series info,
// and type 6 with a single info, although the measurement table for that type sits in info 1.
TEST(GridViewFrm, EmptyGridForSchemaNotReadyAndNoSeriesInfo) {
    struct Case {
        uint8_t type;
        bool notReady, withInfo;
    } cases[] = {{4, false, true}, {0, true, true}, {0, false, false}, {6, false, true}};
    for (const Case& c : cases) {
        TGridChart chart(c.type);
        if (c.withInfo) chart.Data->AddInfo(MakeXYInfo({0, 5}, {{1, 2}}));
        chart.Data->NotReady = c.notReady;
        auto view = ViewOf(chart);
        EXPECT_TRUE(GridEmpty(*view->StringGridView)) << int(c.type);
        EXPECT_TRUE(view->Infos.empty());
    }
    // A view that showed a table empties it when its chart goes away.
    TGridChart chart;
    chart.Data->AddInfo(MakeXYInfo({0, 5}, {{1, 2}}));
    auto view = ViewOf(chart);
    // The chart object still exists here; detaching alone must clear the table.
    view->DetachChart();
    EXPECT_TRUE(GridEmpty(*view->StringGridView));
}

TEST(GridViewFrm, CopyAllAndSelectionCopy) {
    // No chart is needed: copying works on the cells as they stand in the grid.
    auto view = MakeComponent<TGridViewForm>(nullptr);
    TStringGrid& grid = *view->StringGridView;
    grid.SetColCount(3);
    grid.SetRowCount(2);
    // The empty cell shows that a blank keeps its place in the copied text: the second row becomes
    // "d", two tabs and "f".
    const char* texts[2][3] = {{"a", "b", "c"}, {"d", "", "f"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) grid.SetCell(c, r, texts[r][c]);
    view->CopyMenuClick(nullptr);
    // Cells are parted by tabs, and every row ends in a carriage return and line feed, the last
    // one included.
    EXPECT_EQ(Clipboard().AsText(), "a\tb\tc\r\nd\t\tf\r\n");
    // The order is left, top, right, bottom: columns 1 to 2 of row 1. Those cells hold "" and "f",
    // hence the leading tab.
    grid.SetSelection({1, 1, 2, 1});
    view->pmnuCopyClick(nullptr);
    EXPECT_EQ(Clipboard().AsText(), "\tf\r\n");
}

TEST(GridViewFrm, MenuFollowsTheChart) {
    auto view = MakeComponent<TGridViewForm>(nullptr);
    // The items are checked after a popup each time, since opening the menu is the point at which
    // the test expects their state to follow the chart.
    view->GridPopupMenu->Popup(0, 0);
    EXPECT_FALSE(view->pmnuCopy->Enabled);
    EXPECT_FALSE(view->mnuSaveAs->Enabled);
    TGridChart chart;
    view->AttachChart(chart.Chart.get());
    view->GridPopupMenu->Popup(0, 0);
    EXPECT_TRUE(view->pmnuCopy->Enabled);
    EXPECT_TRUE(view->CopyMenu->Enabled);
    EXPECT_TRUE(view->mnuSaveAs->Enabled);
}

TEST(GridViewFrm, SaveAsAsksForTheFileAndWritesTheGrid) {
    test::TempDir dir;
    TGridChart chart;
    chart.Data->GranularitySeconds = 5;
    chart.Data->AddInfo(MakeXYInfo({0, 5}, {{1, 2.5}}));
    auto view = ViewOf(chart);
    std::vector<std::string> opened;
    TShellHooks hooks;
    // Records the file instead of starting a program. 33 follows the ShellExecute convention,
    // where a result above 32 means success.
    hooks.Open = [&](const std::string& file, const std::string&, const std::string&) {
        opened.push_back(file);
        return 33;
    };
    SetShellHooks(hooks);
    std::string fileName, ext, filter, title;
    bool accept = false;
    TScopedModalAnswer answer([&](const TDialogRequest& request) {
        auto* dialog = dynamic_cast<TSaveDialog*>(request.Dialog);
        // Any dialog other than the save dialog is cancelled and leaves the recorded values alone.
        if (!dialog) return int32_t{mrCancel};
        // The form's proposals are read before FileName is overwritten with the test's choice.
        // That choice has no extension, yet the result must be out.xls.
        fileName = dialog->FileName, ext = dialog->DefaultExt, filter = dialog->Filter, title = dialog->Title;
        dialog->FileName = dir.file("out");
        return accept ? int32_t{mrOk} : int32_t{mrCancel};
    });
    // The first click is cancelled and must not write anything; the second is accepted.
    view->mnuSaveAsClick(nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.xls")));
    accept = true;
    view->mnuSaveAsClick(nullptr);
    // The installed hook refers to the local list of opened files, so it is replaced before the
    // test ends.
    SetShellHooks(TShellHooks{});
    EXPECT_EQ(fileName, "Hits_ per_Second");
    EXPECT_EQ(ext, "xls");
    EXPECT_EQ(filter, "Excel files|*.xls");
    EXPECT_EQ(title, "Select Report Filename and path");
    EXPECT_EQ(test::ReadSpreadsheet(dir.file("out.xls")),
              (Rows{{"Elapsed time", "Msr1"}, {"0", "1"}, {"5", "2.5"}}));
    // A single entry shows that the accepted save opened its file once and the cancelled one
    // opened nothing.
    EXPECT_EQ(opened, std::vector<std::string>{dir.file("out.xls")});
}

// The workbook of a graph's grid: its value columns are number cells holding the values the grid
// shows, its captions and times text cells.
TEST(GridViewFrm, TheWorkbookHoldsTheValuesAsNumberCells) {
    test::TPrivateInstallation install;
    install.WriteGeneralSettings("[General]\nExportExcelUsingDevExp=1\n");
    TGridChart chart;
    chart.Data->GranularitySeconds = 5;
    // The whole values, also where six significant digits would round them.
    const std::vector<double> values = {1, 2.5, 1234.5678, -0.125, 1e6, 10806.8125, 3939.6875, 123456.78125};
    // Eight x values, five seconds apart, match the granularity, so each value gets its own row in
    // the same order.
    chart.Data->AddInfo(MakeXYInfo({0, 5, 10, 15, 20, 25, 30, 35}, {values}));
    auto view = ViewOf(chart);
    TSba_GridToExcel(view->StringGridView, false).ExportGrid(install.Dir.file("values.xls"), false);
    // The extra argument makes the reader return the kind of each cell, "s" for text and "n" for a
    // number, instead of its content.
    const Rows kinds = test::ReadSpreadsheet(install.Dir.file("values.xls"), true);
    const Rows cells = test::ReadSpreadsheet(install.Dir.file("values.xls"));
    GetGeneralSettingsIni(true);
    // One header row plus eight values. A fatal check, because the loop below indexes the rows by
    // this size.
    ASSERT_EQ(cells.size(), values.size() + 1);
    EXPECT_EQ(kinds[0], (std::vector<std::string>{"s", "s"}));
    for (size_t i = 0; i < values.size(); ++i) {
        // Both columns are number cells here, the plain elapsed times 0, 5, 10 included; only the
        // captions are text.
        EXPECT_EQ(kinds[i + 1], (std::vector<std::string>{"n", "n"})) << i;
        // An exact comparison, so any rounding shows: with six significant digits 123456.78125
        // would come back as 123457.
        EXPECT_EQ(std::stod(cells[i + 1][1]), values[i]) << cells[i + 1][1];
    }
}

}  // namespace
}  // namespace sba
