// Series building over in-memory chart data: charting series with their tags, the axes for time,
// bars, pies and areas, remembered colours, appearance copied both ways, the legend layout after
// each draw, flat series and the check after the chart editor.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "DateTime.h"
#include "FakeChartData.h"
#include "FakeMainWindow.h"
#include "SbaChartForm.h"
#include "SbaContinuousDimension.h"
#include "SbaSettings.h"
#include "SbaTimeConv.h"
#include "SysUtils.h"
#include "TestChartForm.h"

namespace sba {
namespace {

using test::TFakeChartData;
using test::TFakeInfoSpec;
using test::TFakeSingleChartData;
using test::TTestChartForm;

// Holds a chart document over fake data and a test window, so that a test can shape the data
// before the window sees it. The usual path is to set fields and add series infos through Data,
// call Attach for the first build, then read the result from MainChart. Later changes to Data
// reach the chart through Form->Rebuild or, where only one step is wanted, PrepareRebuild and
// AddSeriesToChart. The parameter D lets the absolute time test use single-graph data.
template <class D = TFakeChartData>
class TWindow {
public:
    // The raw pointer is taken before the move, because the unique_ptr is empty once the chart has
    // been given the data. Nothing is attached yet, so a test can still set granularity, flags and
    // infos ahead of the first build.
    TWindow() {
        auto data = std::make_unique<D>();
        Data = data.get();
        Chart = TSba_Chart::CreateWithData(std::move(data), 0);
        Chart->Title = "Graph";
        Form = MakeComponent<TTestChartForm>(nullptr);
    }
    // Attaches the chart (which rebuilds).
    void Attach() { Form->AttachChart(Chart.get()); }
    TChart& MainChart() { return *Form->MainChart; }

    // Non-owning: the object was handed to Chart, so this pointer must not be used after Chart is
    // gone or deleted by a test.
    D* Data = nullptr;
    std::unique_ptr<TSba_Chart> Chart;
    // Declared after Chart so that it is destroyed first; the window is attached to that chart and
    // must not outlive it.
    TComponentPtr<TTestChartForm> Form;
};

TEST(ChartFormSeries, ThreeTimeBasedLinesWithGranularityOfMinutes) {
    TWindow<> w;
    // Value and unit belong together: 60 in unit 2 is 60 seconds, which the axis increment below
    // shows as 60 / 86400 of a day.
    w.Data->GranularityValue = 60;
    w.Data->GranularityUnit = 2;
    w.Data->TimeAxisFormat = "hh:nn";
    // Fields left out keep the spec's defaults, which this test relies on: a time-based line graph
    // with three points per series and the names Msr1, Msr2 and so on.
    w.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 3});
    w.Attach();
    TChart& chart = w.MainChart();
    ASSERT_EQ(chart.SeriesCount(), 3);
    EXPECT_EQ(w.Form->SeriesCount, 3);
    ASSERT_EQ(w.Form->SeriesTags.size(), 3u);
    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        const TChartSeriesTag* tag = GetChartSeriesTag(*chart.Series(j));
        ASSERT_NE(tag, nullptr);
        // The charting series carries a pointer to the very object in SeriesTags, not to a copy,
        // so the tags have to live as long as the series that refer to them.
        EXPECT_EQ(tag, w.Form->SeriesTags[static_cast<size_t>(j)].get());
        EXPECT_EQ(tag->SeriesInfoIndex, 0);
        EXPECT_EQ(tag->SeriesIndex, j);
        EXPECT_EQ(tag->SubIndex, -1);
        // ChartIndex is the position in the chart and ListIndex the position in SeriesTags. They
        // equal SeriesIndex here only because there is one info and each of its series is charted.
        EXPECT_EQ(tag->ChartIndex, j);
        EXPECT_EQ(tag->ListIndex, j);
        const auto* line = dynamic_cast<const TLineSeries*>(chart.Series(j));
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->Pointer.Visible);
        EXPECT_EQ(line->Title, "Msr" + std::to_string(j + 1));
        EXPECT_EQ(line->Count(), 3u);
        EXPECT_EQ(line->HorizAxis, THorizAxis::aBottomAxis);
    }
    // Time axes count in days, as TDateTime does, hence the division by the 86400 seconds of a
    // day.
    EXPECT_DOUBLE_EQ(chart.BottomAxis.Increment, 60.0 / 86400);
    EXPECT_EQ(chart.BottomAxis.DateTimeFormat, "hh:nn");
    EXPECT_EQ(chart.LeftAxis.DateTimeFormat, "hh:nn");
    EXPECT_EQ(chart.BottomAxis.Title.Caption, "Elapsed Time");
    EXPECT_EQ(chart.LeftAxis.Title.Caption, "Value");
    EXPECT_EQ(chart.LeftAxis.LabelsSize, 40);
    EXPECT_EQ(chart.BottomAxis.MinorTickCount, 4);
    // The automatic flag goes with the time axis; a graph whose x axis is not time has it false,
    // as the next test shows.
    EXPECT_TRUE(w.Form->HorizAxisAutomatic);
    EXPECT_TRUE(w.Form->ActionGranularity->Enabled());
    EXPECT_EQ(chart.Legend.LegendStyle, TLegendStyle::lsSeries);
    EXPECT_EQ(chart.Legend.SymbolWidth, 15);
    EXPECT_TRUE(chart.BackWall.Visible);
    EXPECT_TRUE(chart.LeftAxis.Visible);

    // Without the granularity flag the granularity command is off.
    w.Data->ClearSeriesInfos();
    w.Data->AddInfo(TFakeInfoSpec{.Granularity = false});
    w.Form->Rebuild();
    EXPECT_FALSE(w.Form->ActionGranularity->Enabled());
    // The tags of the former series went with them; new ones start again.
    ASSERT_EQ(w.Form->SeriesTags.size(), 1u);
    EXPECT_EQ(GetChartSeriesTag(*chart.Series(0))->ListIndex, 0);
}

TEST(ChartFormSeries, GranularityUnitsBecomeTheTimeAxisIncrement) {
    struct Case {
        double value;
        int32_t unit;
        double seconds;
    };
    // Unit 1 counts milliseconds, 2 seconds, 3 minutes and 4 hours: 5000 in unit 1 gives 5 s, 2 in
    // unit 3 gives 120 s. The last case shows that fractions of a second are cut off, since 1500
    // ms gives 1 s and not 1.5 or 2.
    for (const Case& c : {Case{5000, 1, 5}, Case{2, 3, 120}, Case{1, 4, 3600}, Case{30, 2, 30}, Case{1500, 1, 1}}) {
        SCOPED_TRACE(c.unit);
        TWindow<> w;
        w.Data->GranularityValue = c.value;
        w.Data->GranularityUnit = c.unit;
        w.Data->AddInfo(TFakeInfoSpec{});
        w.Attach();
        EXPECT_DOUBLE_EQ(w.MainChart().BottomAxis.Increment, c.seconds / 86400);
    }
    // A graph whose x axis is not time takes the granularity in seconds.
    TWindow<> w;
    // No division by 86400 here: the axis is numeric, so 12.5 seconds must arrive as 12.5.
    w.Data->GranularitySeconds = 12.5;
    w.Data->AddInfo(TFakeInfoSpec{.TimeBased = false});
    w.Attach();
    EXPECT_DOUBLE_EQ(w.MainChart().BottomAxis.Increment, 12.5);
    EXPECT_FALSE(w.Form->HorizAxisAutomatic);
    EXPECT_EQ(w.MainChart().BottomAxis.DateTimeFormat, "");
}

TEST(ChartFormSeries, AxisTitlesAreOnlySetOnEmptyAxes) {
    TWindow<> w;
    w.Data->AddInfo(TFakeInfoSpec{.XTitle = "First X", .YTitle = "First Y"});
    w.Data->AddInfo(TFakeInfoSpec{.XTitle = "Second X", .YTitle = "Second Y", .NamePrefix = "Other"});
    // An info with a title but no series; it must not count as a series nor leave its title on an
    // axis.
    w.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 0, .XTitle = "Third X"});
    w.Attach();
    TChart& chart = w.MainChart();
    EXPECT_EQ(chart.SeriesCount(), 2);
    // The infos are added in order and share the axes, so the first one names them and the second
    // finds them already named.
    EXPECT_EQ(chart.BottomAxis.Title.Caption, "First X");
    EXPECT_EQ(chart.LeftAxis.Title.Caption, "First Y");
    EXPECT_EQ(GetChartSeriesTag(*chart.Series(1))->SeriesInfoIndex, 1);
    EXPECT_EQ(GetChartSeriesTag(*chart.Series(1))->ChartIndex, 1);

    // A series info without series changes nothing, not even empty titles.
    w.Form->PrepareRebuild();
    TSba_SeriesInfo& empty = *w.Data->GetSeriesInfo(2);
    w.Form->AddSeriesToChart(2, empty, 1, false);
    EXPECT_EQ(chart.SeriesCount(), 0);
    EXPECT_EQ(chart.BottomAxis.Title.Caption, "");

    // The right axis takes the title on request, the top axis as the horizontal one.
    w.Form->AddSeriesToChart(1, *w.Data->GetSeriesInfo(1), 0, true);
    EXPECT_EQ(chart.TopAxis.Title.Caption, "Second X");
    EXPECT_EQ(chart.RightAxis.Title.Caption, "Second Y");
    EXPECT_EQ(chart.LeftAxis.Title.Caption, "");
    EXPECT_EQ(chart.Series(0)->HorizAxis, THorizAxis::aTopAxis);
    EXPECT_EQ(chart.Series(0)->VertAxis, TVertAxis::aRightAxis);
}

TEST(ChartFormSeries, BarLabelsByPointCount) {
    struct Case {
        int points;
        int angle;
        int margin;
    };
    // The limit lies between 3 and 4 points: up to 3 the labels stay level with a bottom margin of
    // 4, from 4 on they are turned by 90 degrees and the margin shrinks to 1.
    for (const Case& c : {Case{4, 90, 1}, Case{3, 0, 4}, Case{7, 90, 1}}) {
        SCOPED_TRACE(c.points);
        TWindow<> w;
        // The round brackets matter: they make c.points values of 2.0, where braces would make a
        // list of two numbers.
        w.Data->AddInfo(TFakeInfoSpec{.DisplayType = sbBar, .Points = std::vector<double>(c.points, 2.0),
                                      .TimeBased = false});
        w.Attach();
        EXPECT_EQ(w.MainChart().BottomAxis.LabelsAngle, c.angle);
        EXPECT_EQ(w.MainChart().MarginBottom, c.margin);
        const auto* bar = dynamic_cast<const TBarSeries*>(w.MainChart().Series(0));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->MultiBar, TMultiBar::mbSide);
        EXPECT_TRUE(bar->Marks.Visible);
        EXPECT_EQ(bar->Marks.Style, TSeriesMarksStyle::smsValue);
    }
    // Bars over time are thin and unmarked; stacked bars are stacked.
    TWindow<> w;
    // Stacking is a property of the whole data and not of the info, and it must be set before
    // Attach because the bars take it over while they are built.
    w.Data->Stacked = true;
    w.Data->AddInfo(TFakeInfoSpec{.DisplayType = sbBar});
    w.Attach();
    const auto* bar = dynamic_cast<const TBarSeries*>(w.MainChart().Series(0));
    ASSERT_NE(bar, nullptr);
    // The time axis is the spec's default here, and that is what makes the bars thin; the loop
    // above had to switch it off to get marks.
    EXPECT_EQ(bar->BarWidthPercent, 2);
    EXPECT_FALSE(bar->Dark3D);
    EXPECT_FALSE(bar->BarPen.Visible);
    EXPECT_FALSE(bar->Marks.Visible);
    EXPECT_EQ(bar->MultiBar, TMultiBar::mbStacked);
}

TEST(ChartFormSeries, PieGraphs) {
    TWindow<> two;
    // Two series in one pie info break the rule that a pie shows a single series; the build stops
    // with an assertion.
    two.Data->AddInfo(TFakeInfoSpec{.DisplayType = sbPie, .SeriesCount = 2, .TimeBased = false});
    try {
        two.Attach();
        // Reached only if Attach returns normally, so a missing assertion fails the test instead
        // of passing unnoticed.
        FAIL() << "no assertion";
    } catch (const EAssertionFailed& e) {
        EXPECT_NE(std::string(e.Message()).find("Attempting to draw more than one series with a pie chart"),
                  std::string::npos);
        // The message also has to name the unit that raised it, so that a report leads to the
        // right source.
        EXPECT_NE(std::string(e.Message()).find("SbaChartFormSeries"), std::string::npos);
    }

    TWindow<> one;
    // Turns the marks from values into percentages; it is read while the series is built and so
    // precedes Attach.
    one.Data->PieToPercent = true;
    one.Data->AddInfo(TFakeInfoSpec{.DisplayType = sbPie, .TimeBased = false});
    one.Attach();
    TChart& chart = one.MainChart();
    const auto* pie = dynamic_cast<const TPieSeries*>(chart.Series(0));
    ASSERT_NE(pie, nullptr);
    EXPECT_EQ(pie->ExplodeBiggest, 15);
    EXPECT_EQ(pie->RotationAngle, 50);
    EXPECT_TRUE(pie->Marks.Visible);
    EXPECT_EQ(pie->Marks.Style, TSeriesMarksStyle::smsPercent);
    // A pie has no axes to read values from, so walls and axes are hidden together. They belong to
    // the chart and not to the series, which is why the build has to switch them.
    for (bool visible : {chart.BackWall.Visible, chart.LeftWall.Visible, chart.BottomWall.Visible,
                         chart.LeftAxis.Visible, chart.BottomAxis.Visible})
        EXPECT_FALSE(visible);
    EXPECT_EQ(chart.Legend.SymbolWidth, 0);

    // The pie's marks setting survives the next rebuild.
    chart.Series(0)->Marks.Visible = false;
    one.Form->Rebuild();
    EXPECT_FALSE(one.Form->PieMarksVisible);
    EXPECT_FALSE(one.MainChart().Series(0)->Marks.Visible);
    EXPECT_EQ(one.MainChart().Series(0)->Marks.Style, TSeriesMarksStyle::smsPercent);
}

TEST(ChartFormSeries, AreaAndGanttSeries) {
    TWindow<> area;
    area.Data->AddInfo(TFakeInfoSpec{.DisplayType = sbArea});
    area.Attach();
    const TChartAxis& left = area.MainChart().LeftAxis;
    // Automatic is false as soon as one end is fixed. Only the minimum is pinned to 0, so that the
    // filled areas start at the base line, while the maximum still follows the data.
    EXPECT_FALSE(left.Automatic);
    EXPECT_FALSE(left.AutomaticMinimum);
    EXPECT_EQ(left.Minimum, 0);
    EXPECT_TRUE(left.AutomaticMaximum);
    const auto* a = dynamic_cast<const TAreaSeries*>(area.MainChart().Series(0));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->MultiArea, TMultiArea::maStacked);

    TWindow<> gantt;
    gantt.Data->AddInfo(TFakeInfoSpec{.DisplayType = sbGantt, .Points = {1, 1, 0, 1}});
    gantt.Attach();
    const auto* g = dynamic_cast<const TGanttSeries*>(gantt.MainChart().Series(0));
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->ColorEachPoint);
    EXPECT_TRUE(g->Marks.Visible);
    // The marks take the chart's own background colour, so the expected value is read from the
    // chart and not written as a constant.
    EXPECT_EQ(g->Marks.BackColor, gantt.MainChart().BackColor());
    EXPECT_EQ(g->Marks.ArrowLength, 20);
    EXPECT_FALSE(g->Marks.Arrow.Visible);
    EXPECT_EQ(g->Pointer.Style, TSeriesPointerStyle::psRectangle);
}

TEST(ChartFormSeries, SeriesOfAKindWithoutChartingSeriesAddNothing) {
    TWindow<> w;
    auto info = test::MakeSeriesInfo(TFakeInfoSpec{.SeriesCount = 3});
    // The middle series becomes a kind the chart cannot draw, which leaves a gap between data and
    // chart positions.
    info->GetSeries(1)->DisplayKind = sbGrid;
    w.Data->AddInfo(std::move(info));
    w.Attach();
    ASSERT_EQ(w.MainChart().SeriesCount(), 2);
    EXPECT_EQ(w.Form->SeriesTags.size(), 2u);
    const TChartSeriesTag* last = GetChartSeriesTag(*w.MainChart().Series(1));
    // The tag keeps the data position 2 although the series is second in the chart. Code that goes
    // from chart to data must therefore use SeriesIndex from the tag and not the chart index.
    EXPECT_EQ(last->SeriesIndex, 2);
    EXPECT_EQ(last->ChartIndex, 1);
    EXPECT_EQ(last->ListIndex, 1);
}

TEST(ChartFormSeries, LineWithoutPointsGetsAVisiblePointerHere) {
    TWindow<> w;
    w.Data->AddInfo(TFakeInfoSpec{.DisplayType = sbNoPoints});
    w.Attach();
    const auto* line = dynamic_cast<const TLineSeries*>(w.MainChart().Series(0));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->Pointer.Visible);
}

TEST(ChartFormSeries, AbsoluteTimeFixesTheMinimumOfASingleGraph) {
    const int32_t start = 1700000000, end = 1700003600;
    // Declared outside the blocks so that it outlives the windows, whose data refer to it. The two
    // times are one hour apart.
    test::TFakeResult result(start, end);
    {
        TWindow<TFakeSingleChartData> w;
        w.Data->Result = result.Get();
        // Both the data and the info added below are marked as absolute time.
        w.Data->SetAbsoluteTime(true);
        w.Data->AddInfo(TFakeInfoSpec{.AbsoluteTime = true});
        w.Attach();
        const TChartAxis& bottom = w.MainChart().BottomAxis;
        EXPECT_FALSE(bottom.AutomaticMinimum);
        EXPECT_FALSE(bottom.Automatic);
        // The maximum is filled with the end time but stays automatic, so the chart may still move
        // it; only the start is fixed.
        EXPECT_TRUE(bottom.AutomaticMaximum);
        EXPECT_DOUBLE_EQ(bottom.Minimum, UnixToDateTime(start));
        EXPECT_DOUBLE_EQ(bottom.Maximum, UnixToDateTime(end));
    }
    {
        // Relative time: the minimum is fixed at 0.
        TWindow<TFakeSingleChartData> w;
        w.Data->Result = result.Get();
        w.Data->AddInfo(TFakeInfoSpec{});
        w.Attach();
        EXPECT_FALSE(w.MainChart().BottomAxis.AutomaticMinimum);
        EXPECT_EQ(w.MainChart().BottomAxis.Minimum, 0);
        // The next rebuild makes the axis automatic again before it fixes the minimum.
        w.Form->PrepareRebuild();
        EXPECT_TRUE(w.MainChart().BottomAxis.Automatic);
        EXPECT_TRUE(w.MainChart().BottomAxis.AutomaticMinimum);
    }
    {
        // A graph that is no single graph keeps the automatic minimum.
        TWindow<> w;
        w.Data->Result = result.Get();
        // Same times and flags as in the first block; only the data class differs, so the
        // automatic minimum comes from the graph not being single.
        w.Data->AbsoluteTime = true;
        w.Data->AddInfo(TFakeInfoSpec{.AbsoluteTime = true});
        w.Attach();
        EXPECT_TRUE(w.MainChart().BottomAxis.AutomaticMinimum);
    }
    {
        // The granularity dimension in the filter keeps it automatic too.
        TWindow<TFakeSingleChartData> w;
        w.Data->Result = result.Get();
        w.Data->SetAbsoluteTime(true);
        // The name is read from the data, so the filter entry matches the granularity dimension
        // whatever that is called.
        TSba_ContinuousDimension time(w.Data->GranularityName, "Event_meter", nullptr);
        w.Data->FakeFilter.AddDimension(time, false);
        w.Data->AddInfo(TFakeInfoSpec{.AbsoluteTime = true});
        w.Attach();
        EXPECT_TRUE(w.MainChart().BottomAxis.Automatic);
        EXPECT_TRUE(w.MainChart().BottomAxis.AutomaticMinimum);
    }
}

TEST(ChartFormSeries, ColoursSurviveAFilterChangeAndNewMeasurementsGetOthers) {
    TWindow<> w;
    w.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 2});
    w.Attach();
    const TColor first = w.MainChart().Series(0)->SeriesColor;
    const TColor second = w.MainChart().Series(1)->SeriesColor;
    EXPECT_NE(first, second);
    // The window keeps one entry for each measurement in UIInfos, outside the series objects, and
    // so can hand the colours to series created later.
    EXPECT_EQ(w.Form->UIInfos.GetItem(0)->EntryCount(), 2);

    // Msr1 goes away ...
    w.Data->ClearSeriesInfos();
    auto info = test::MakeSeriesInfo(TFakeInfoSpec{.SeriesCount = 2});
    // Leaves Msr2 at index 0, so a colour remembered by position would now be the wrong one.
    info->DeleteSeriesByName("Msr1");
    w.Data->AddInfo(std::move(info));
    // Raised before the rebuild so that the window treats the infos as new data; entries are
    // stamped with this number.
    ++w.Form->DataGeneration;
    w.Form->Rebuild();
    ASSERT_EQ(w.MainChart().SeriesCount(), 1);
    // Msr2 is now the first series and still has its old colour: the match is made by title.
    EXPECT_EQ(w.MainChart().Series(0)->SeriesColor, second);

    // ... and comes back with two new measurements.
    w.Data->ClearSeriesInfos();
    auto more = test::MakeSeriesInfo(TFakeInfoSpec{.SeriesCount = 4});
    w.Data->AddInfo(std::move(more));
    ++w.Form->DataGeneration;
    w.Form->Rebuild();
    ASSERT_EQ(w.MainChart().SeriesCount(), 4);
    // Msr1 had no series in the build before, yet gets its first colour back, so an entry is kept
    // while its measurement is absent.
    EXPECT_EQ(w.MainChart().Series(0)->SeriesColor, first);
    EXPECT_EQ(w.MainChart().Series(1)->SeriesColor, second);
    const TColor third = w.MainChart().Series(2)->SeriesColor;
    const TColor fourth = w.MainChart().Series(3)->SeriesColor;
    EXPECT_NE(third, fourth);
    // New colours must differ from those remembered as well as from each other.
    for (TColor c : {third, fourth}) {
        EXPECT_NE(c, first);
        EXPECT_NE(c, second);
    }
    const TUIInfo* entry = w.Data->GetSeriesInfo(0)->GetSeries(3)->UIInfo();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Title, "Msr4");
    // DataGeneration was raised twice, and the entry of Msr4, first seen in the last rebuild,
    // carries that count.
    EXPECT_EQ(entry->Generation, 2);
    EXPECT_EQ(entry->Flag, 1);
    EXPECT_TRUE(entry->Active);
}

TEST(ChartFormSeries, SyncSeriesAppearanceBothWays) {
    test::TFakeMainWindow main;
    // HideMessages is shared beyond this test, so its value is kept here and put back in the last
    // line.
    const bool savedHide = HideMessages;
    HideMessages = false;
    TWindow<> w;
    w.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 2});
    w.Data->AddInfo(TFakeInfoSpec{.DisplayType = sbArea, .NamePrefix = "Area"});
    w.Attach();
    TChart& chart = w.MainChart();
    ASSERT_EQ(chart.SeriesCount(), 3);
    // The chart numbers run on across the infos: info 0 takes 0 and 1, info 1 takes 2. So this
    // series is chart series 1 and the area below is chart series 2.
    TSba_Series& line = *w.Data->GetSeriesInfo(0)->GetSeries(1);
    TSba_Series& area = *w.Data->GetSeriesInfo(1)->GetSeries(0);

    auto* chartLine = dynamic_cast<TLineSeries*>(chart.Series(1));
    auto* chartArea = dynamic_cast<TAreaSeries*>(chart.Series(2));
    ASSERT_NE(chartLine, nullptr);
    ASSERT_NE(chartArea, nullptr);
    chartLine->VertAxis = TVertAxis::aRightAxis;
    chartLine->Active = false;
    chartLine->SeriesColor = 0x123456;
    chartLine->LinePen.Width = 4;
    chartArea->AreaLinesPen.Visible = false;
    // With true first the chart is the source and the data series take over axis, visibility,
    // colour, pen width and area lines.
    w.Form->SyncSeriesAppearance(true, true);
    EXPECT_EQ(line.VertAxis, 1);
    EXPECT_FALSE(line.Active());
    EXPECT_EQ(line.Color(), 0x123456u);
    EXPECT_EQ(line.PenWidth, 4);
    EXPECT_FALSE(area.AreaLinesVisible);
    // The colour also goes to the remembered entry; otherwise the next rebuild would bring the old
    // one back.
    EXPECT_EQ(line.UIInfo()->Color, 0x123456u);
    EXPECT_EQ(main.Activated, (std::vector<TSba_TabView*>{w.Form.get()}));

    line.SetColor(0x654321);
    line.SetActive(true);
    line.VertAxis = 0;
    line.PenWidth = 2;
    area.AreaLinesVisible = true;
    // A fourth point, added to see that copying towards the chart refreshes the values too and not
    // only the looks.
    line.AddValue(3, 9);
    // With false first the data series are the source.
    w.Form->SyncSeriesAppearance(false, true);
    EXPECT_EQ(chartLine->SeriesColor, 0x654321u);
    EXPECT_TRUE(chartLine->Active);
    EXPECT_EQ(chartLine->VertAxis, TVertAxis::aLeftAxis);
    EXPECT_EQ(chartLine->LinePen.Width, 2);
    EXPECT_TRUE(chartArea->AreaLinesPen.Visible);
    EXPECT_EQ(chartLine->Count(), 4u);
    // Still the one entry from the first call: copying towards the chart does not activate the
    // window.
    EXPECT_EQ(main.Activated.size(), 1u);

    // While the no-data flag is set nothing moves.
    w.Data->NoData = true;
    chartLine->SeriesColor = 0x111111;
    w.Form->SyncSeriesAppearance(true, true);
    EXPECT_EQ(line.Color(), 0x654321u);
    HideMessages = savedHide;
}

TEST(ChartFormSeries, LegendLayoutFollowsTheSeriesCount) {
    TWindow<> w;
    w.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 21});
    w.Attach();
    const TChartLegend& legend = w.MainChart().Legend;
    struct Step {
        int series;
        int colorWidth;
        TLegendAlignment alignment;
    };
    // The order matters, because some counts keep what the step before left. Above 20 series the
    // colour width drops to 10 and below 20 it returns to 40, so 20 gives 10 after 30 but 40 after
    // 19. The legend moves right above 40 and stays there at 40, then is back at the bottom at 30.
    const std::vector<Step> steps = {
        {21, 10, TLegendAlignment::laBottom}, {41, 10, TLegendAlignment::laRight},
        {40, 10, TLegendAlignment::laRight},  {30, 10, TLegendAlignment::laBottom},
        {20, 10, TLegendAlignment::laBottom}, {19, 40, TLegendAlignment::laBottom},
        {20, 40, TLegendAlignment::laBottom}, {45, 10, TLegendAlignment::laRight},
        {10, 40, TLegendAlignment::laBottom},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.series);
        w.Data->ClearSeriesInfos();
        w.Data->AddInfo(TFakeInfoSpec{.SeriesCount = s.series, .Points = {1, 2}});
        w.Form->Rebuild();
        // The layout is adjusted after drawing, so without this repaint the legend would still
        // show the state of the step before.
        w.MainChart().Repaint();
        EXPECT_EQ(legend.ColorWidth, s.colorWidth);
        EXPECT_EQ(legend.Alignment, s.alignment);
    }
}

TEST(ChartFormSeries, FlatSeriesGetAnIncrement) {
    // With equal values the axis has no range to divide. The increment is then the absolute value,
    // so -3 gives 3 and 7.5 gives 7.5, and 0 falls back to 1 because an increment of 0 would not
    // help.
    for (double value : {-3.0, 0.0, 7.5}) {
        SCOPED_TRACE(value);
        TWindow<> w;
        w.Data->AddInfo(TFakeInfoSpec{.Points = {value, value, value}, .Granularity = false, .TimeBased = false});
        w.Attach();
        w.MainChart().Repaint();
        EXPECT_DOUBLE_EQ(w.MainChart().LeftAxis.Increment, value == 0 ? 1 : std::fabs(value));
    }
    // A bottom range below its increment gets one too.
    TWindow<> w;
    // The build sets the increment to 100, more than the three points span, and the draw then
    // replaces it with 1.
    w.Data->GranularitySeconds = 100;
    w.Data->AddInfo(TFakeInfoSpec{.Points = {1, 2, 3}, .TimeBased = false});
    w.Attach();
    w.MainChart().Repaint();
    EXPECT_EQ(w.MainChart().BottomAxis.Increment, 1);
    // An axis whose range is not flat keeps its automatic increment.
    EXPECT_EQ(w.MainChart().LeftAxis.Increment, 0);
}

TEST(ChartFormSeries, LegendItemWidthAndNoSeries) {
    TWindow<> w;
    w.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 3});
    w.Attach();
    TRect rect{0, 0, 100, 20};
    w.Form->MainChartGetLegendRect(&w.MainChart(), rect);
    // 100 / 3 = 33.33 gives 33; together with the 17 below this shows rounding to the nearest
    // number and not cutting off.
    EXPECT_EQ(w.Form->LegendItemWidth, 33);
    rect.Right = 50;  // 50 / 3 = 16.67
    w.Form->MainChartGetLegendRect(&w.MainChart(), rect);
    EXPECT_EQ(w.Form->LegendItemWidth, 17);
    // The window's own count is the divisor. At zero the handler leaves the last width alone
    // instead of dividing.
    w.Form->SeriesCount = 0;
    w.Form->MainChartGetLegendRect(&w.MainChart(), rect);
    EXPECT_EQ(w.Form->LegendItemWidth, 17);
}

TEST(ChartFormSeries, CheckSeriesAfterEdit) {
    TWindow<> w;
    w.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 2});
    w.Attach();
    TChart& chart = w.MainChart();
    // The list taken before the editor opens; comparing it with the chart afterwards tells whether
    // series were added or removed.
    std::vector<TChartSeries*> before = {chart.Series(0), chart.Series(1)};
    chart.Series(0)->YValues.DateTime = true;
    chart.Series(0)->SeriesColor = 0x00AA00;
    const int rebuilds = w.Form->Rebuilds;
    // The same series as before, so no rebuild is needed: the date flag on the values is taken
    // back and the new colour is copied to the data series.
    EXPECT_FALSE(w.Form->CheckSeriesAfterEdit(chart, before));
    EXPECT_EQ(w.Form->Rebuilds, rebuilds);
    EXPECT_FALSE(chart.Series(0)->YValues.DateTime);
    EXPECT_EQ(w.Data->GetSeriesInfo(0)->GetSeries(0)->Color(), 0x00AA00u);

    // A series without a counterpart in the data. The check answers true and rebuilds once, which
    // leaves just the two series of the data.
    chart.AddSeries<TLineSeries>();
    EXPECT_TRUE(w.Form->CheckSeriesAfterEdit(chart, before));
    EXPECT_EQ(w.Form->Rebuilds, rebuilds + 1);
    EXPECT_EQ(chart.SeriesCount(), 2);
}

TEST(ChartFormSeries, SelectionThroughTheSeriesTag) {
    TWindow<> w;
    w.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 2});
    w.Attach();
    // The numbers start at 0 so that the -1 results below can only come from the call.
    int32_t graph = 0, series = 0, sub = 0;
    TSba_Series* s = nullptr;
    TSba_SeriesInfo* info = nullptr;
    // The arguments are chart series and point. GetSelection turns the chart series into info,
    // series and sub index through its tag.
    w.Form->SetSelection(1, 2);
    w.Form->GetSelection(graph, series, sub, s, info);
    EXPECT_EQ(graph, 0);
    EXPECT_EQ(series, 1);
    EXPECT_EQ(sub, -1);
    EXPECT_EQ(info, w.Data->GetSeriesInfo(0));
    EXPECT_EQ(s, info->GetSeries(1));
    EXPECT_EQ(w.Form->Selection().PointIndex, 2);

    // Nothing selected: the only series info, no series.
    w.Form->SetSelection(-1, -1);
    w.Form->GetSelection(graph, series, sub, s, info);
    EXPECT_EQ(graph, 0);
    EXPECT_EQ(info, w.Data->GetSeriesInfo(0));
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(series, -1);

    // With a second info there is no longer a single one to fall back on, and 7 is no series of
    // the chart, so the answer is -1 and null. The chart itself is not rebuilt; the infos are
    // counted in the data.
    w.Data->AddInfo(TFakeInfoSpec{});
    w.Form->SetSelection(7, 0);
    w.Form->GetSelection(graph, series, sub, s, info);
    EXPECT_EQ(graph, -1);
    EXPECT_EQ(info, nullptr);
}

}  // namespace
}  // namespace sba
