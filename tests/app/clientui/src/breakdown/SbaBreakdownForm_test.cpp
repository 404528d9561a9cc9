// The breakdown window over a web page breakdown in memory: the rebuild of the main and detail
// charts, the page picker, keyword colours, the modes, a page without data, the web-resource
// commands, the main chart's JPEG and the window the factory makes.
#include "SbaBreakdownForm.h"

#include <gtest/gtest.h>

#include "BreakdownFixture.h"
#include "ImageDecoding.h"
#include "Rounding.h"
#include "SbaSettings.h"
#include "JpegImage.h"
#include "SbaChartViewFactory.h"
#include "SbaOS.h"
#include "Screen.h"
#include "SilentMessages.h"

namespace sba {
namespace {

using test::TBreakdownWindow;

// Detail indexes follow the fixture's graph order: 1 is the bar graph, 2 response time, 3 the line
// graph, 4 network and server. Checks the layout straight after Attach, before any mode is chosen
// by hand.
TEST(BreakdownForm, RebuildLaysOutTheMainAndDetailCharts) {
    TBreakdownWindow w;
    w.Attach();
    TSba_BreakdownForm& f = *w.Form;
    ASSERT_EQ(f.Charts.size(), 5u);
    EXPECT_EQ(f.Charts[0], f.MainChart);
    EXPECT_TRUE(w.Detail(1).View3D);
    EXPECT_FALSE(w.Detail(3).View3D);
    EXPECT_FALSE(w.Detail(2).Legend.Visible);
    EXPECT_TRUE(w.Detail(3).Legend.Visible);
    EXPECT_EQ(w.Detail(3).Legend.Alignment, TLegendAlignment::laBottom);
    EXPECT_FALSE(w.Detail(3).Title.Visible);
    EXPECT_EQ(f.MainChart->Title.Text, (std::vector<std::string>{"Web Page Breakdown"}));
    EXPECT_EQ(f.MainChart->BottomAxis.MinorTickCount, 4);
    EXPECT_EQ(f.MainChart->Legend.MaxNumRows, 2);  // Round(3 / 2 + 0.5) = Round(2)
    EXPECT_FALSE(f.MainChart->View3D);
    for (int s = 0; s < f.MainChart->SeriesCount(); ++s) {
        // The cast to a reference throws if a series is of another class, which fails the test
        // instead of skipping the pointer checks.
        auto& line = dynamic_cast<TCustomSeries&>(*f.MainChart->Series(s));
        EXPECT_TRUE(line.Pointer.Visible);
        EXPECT_EQ(line.Pointer.Style, TSeriesPointerStyle::psCircle);
        EXPECT_EQ(line.Pointer.HorizSize, 3);
    }
    // Only the response-time chart answers series clicks.
    EXPECT_TRUE(static_cast<bool>(w.Detail(2).OnClickSeries));
    EXPECT_FALSE(static_cast<bool>(w.Detail(3).OnClickSeries));
    // Asserted, not merely expected, because the next line dereferences the window.
    ASSERT_NE(f.LegendWindow, nullptr);
    EXPECT_EQ(f.LegendWindow->Parent(), f.LegendPanel);
    // The current component's page, its detail as the hint, mode 1.
    EXPECT_EQ(f.SelectedPage, 0);
    EXPECT_EQ(f.PageComboBox->ItemIndex(), 0);
    EXPECT_EQ(f.PageComboBox->Hint, "http://h/home");
    EXPECT_EQ(f.m_SecChart, &w.Detail(1));
    EXPECT_EQ(w.Data->DetailGraphIndex, 1);
    EXPECT_TRUE(f.ScrollBox1->Visible());
}

// With graph 0 alone there is no detail chart to show. Each mode must then leave m_SecChart a
// hidden chart parented to the panel, not a null pointer, and keep the bar table hidden.
TEST(BreakdownForm, OneSeriesInfoGivesOnlyTheMainChart) {
    TBreakdownWindow w(1);
    w.Attach();
    EXPECT_EQ(w.Form->Charts.size(), 1u);
    for (int mode = 1; mode <= 4; ++mode) {
        w.Form->ShowMode(mode);
        EXPECT_EQ(w.Form->m_SecChart->Parent(), w.Form->TChartPanel);
        EXPECT_FALSE(w.Form->m_SecChart->Visible());
        EXPECT_FALSE(w.Form->ScrollBox1->Visible());
    }
}

// "home" lies under the transaction "login" and shows it in brackets; "other" hangs directly under
// the top node, whose name is not shown.
TEST(BreakdownForm, PagesListTheirParentPath) {
    TBreakdownWindow w;
    w.Attach();
    EXPECT_EQ(w.Form->PageComboBox->Items.Text(), "home (login)\nother\n");
}

TEST(BreakdownForm, KeywordColoursOfDetailSeries) {
    // Matching ignores case and looks for a keyword anywhere in the title. "CONNECTION to the
    // SERVER" holds two keywords and gets the colour that "[Connection Time]" receives below, so
    // connection is tested ahead of server. A title without a keyword yields clNone.
    const struct {
        const char* Title;
        TColor Colour;
    } cases[] = {{"dns lookup", 0x0066FF}, {"CONNECTION to the SERVER", 0x003366}, {"first buffer", 0x990000},
                 {"Error Time", 0x6633CC}, {"Client", 0x660099},           {"nothing", clNone}};
    for (const auto& c : cases) EXPECT_EQ(BreakdownKeywordColour(c.Title), c.Colour) << c.Title;
    TBreakdownWindow w;
    w.Attach();
    EXPECT_EQ(w.Detail(1).Series(0)->SeriesColor, 0x0066FF);
    // The colour has to reach the data's series as well as the charting one, so both are compared.
    EXPECT_EQ(w.Graphs[1]->GetSeriesInfo(0)->GetSeries(0)->Color(), 0x0066FF);
    EXPECT_EQ(w.Detail(1).Series(1)->SeriesColor, 0x003366);
}

// Id 999 is in no page of the tree, so the picker has no selection and the mode buttons must
// return early.
TEST(BreakdownForm, WithoutAPageTheModesDoNothing) {
    TBreakdownWindow w(5, 999);  // a component outside the tree
    w.Attach();
    TSba_BreakdownForm& f = *w.Form;
    EXPECT_EQ(f.SelectedPage, -1);
    EXPECT_EQ(f.PageComboBox->ItemIndex(), -1);
    EXPECT_TRUE(f.PageComboBox->Hint.empty());
    // Starts at radio 1 and clicks the other three modes; had one of them taken effect,
    // DetailGraphIndex would have left 4.
    for (size_t r = 1; r < 4; ++r) f.Radios[r]->Click();
    EXPECT_EQ(w.Data->DetailGraphIndex, 4);  // left by the rebuild's last chart
    EXPECT_FALSE(f.ScrollBox1->Visible());
    EXPECT_TRUE(f.ValueLabels.empty());
}

// Widths 731 and 732 sit on either side of the limit, so an off-by-one in the comparison shows up.
// ClientWidth is set before Attach so that the layout sees it from the start.
TEST(BreakdownForm, TheFullViewButtonNeedsTheWholeWidth) {
    for (int width : {731, 732, 900}) {
        TBreakdownWindow w;
        w.Form->ClientWidth = width;
        w.Attach();
        w.Form->ShowMode(2);
        EXPECT_EQ(w.Form->AddAsTabBtn->Visible(), width >= 732) << width;
    }
}

// Rows are sorted by the sum of the time series, largest first. The size series stays out of that
// sum: logo.gif is 1 + 1 = 2, css 0.5 + 0.5 = 1 and big.js 3 + 1 = 4.
TEST(BreakdownForm, BarTableOrdersComponentsByTotal) {
    TBreakdownWindow w;
    w.Attach();
    TSba_BreakdownForm& f = *w.Form;
    ASSERT_EQ(f.RowLabels.size(), 3u);
    // Totals: logo.gif 2, css 1, big.js 4.
    EXPECT_EQ(f.RowLabels[0][0]->Caption(), "big.js");
    EXPECT_EQ(f.RowLabels[1][0]->Caption(), "logo.gif");
    EXPECT_EQ(f.RowLabels[2][0]->Caption(), "css");
    // Bars share 60 percent of the box width left after 180 pixels, and the largest total, 4,
    // fills that area. With an area of 300, the 3 seconds of big.js take 225 pixels and the 0.5 of
    // css take 37.5, rounded half to even to 38.
    const int area = static_cast<int>(RoundHalfEven((f.ScrollBox1->Width - 180) * 0.6));
    EXPECT_EQ(f.RowLabels[0][1]->Width(), static_cast<int>(RoundHalfEven(3.0 * area / 4)));
    EXPECT_EQ(f.RowLabels[2][2]->Width(), static_cast<int>(RoundHalfEven(0.5 * area / 4)));
    // The size 12.34567 is shown with three decimals.
    EXPECT_EQ(f.RowLabels[1][3]->Caption(), "12.346");
    // The word "Time" is dropped from the series name, while the brackets stay.
    EXPECT_EQ(f.RowLabels[0][1]->Hint, "big.js\nAverage [DNS Resolution] = 3 seconds");
    EXPECT_EQ(f.HeaderLabels[0]->Caption(), "Component");
    EXPECT_EQ(f.HeaderLabels[1]->Caption(), "Download Time (seconds)");
    EXPECT_EQ(f.HeaderLabels[2]->Caption(), "Component Size (KB)");
    // The legend holds two labels per time series, a colour patch at the even index and its name
    // at the odd one. Two time series give 4; the size series gets none.
    ASSERT_EQ(f.ValueLabels.size(), 4u);
    EXPECT_EQ(f.ValueLabels[1]->Caption(), "[DNS Resolution]");
    EXPECT_EQ(f.ValueLabels[0]->Color, 0x0066FF);
    // A click on a name selects it.
    f.RowLabels[2][0]->Click();
    EXPECT_EQ(f.SelectedName, "css");
    EXPECT_EQ(f.RowLabels[2][0]->Color, clHighlight);
    // 3 points: horizontal labels.
    EXPECT_EQ(w.Detail(1).BottomAxis.LabelsAngle, 0);
}

// Four components with nothing but zeros make the largest total 0, the divisor of the bar widths,
// so the widths must come out as 0 without a division. Equal totals also show that sorting keeps
// the order of the points.
TEST(BreakdownForm, BarTableEqualTotalsKeepTheirOrderAndZeroTotalsGiveNoBars) {
    TBreakdownWindow w;
    auto* info = w.Graphs[1]->GetSeriesInfo(0);
    // The series are replaced before Attach, so the first rebuild already works on the zeros.
    info->Series.Clear();
    for (const char* name : {"[DNS Resolution Time]", "[Component Size (KB)]"}) {
        auto* s = new TSba_Series();
        s->Name = name;
        s->DisplayKind = sbBar;
        // Four points are one more than in the fixture, which is where the axis labels change from
        // horizontal to vertical.
        for (size_t i = 0; i < 4; ++i) s->AddLabeledPoint("c" + std::to_string(i), clNone, 0, 0, -1);
        info->AddSeries(s);
    }
    w.Attach();
    ASSERT_EQ(w.Form->RowLabels.size(), 4u);
    for (size_t r = 0; r < 4; ++r) {
        EXPECT_EQ(w.Form->RowLabels[r][0]->Caption(), "c" + std::to_string(r));
        EXPECT_EQ(w.Form->RowLabels[r][1]->Width(), 0);
    }
    // 4 points: the labels turn.
    EXPECT_EQ(w.Detail(1).BottomAxis.LabelsAngle, 90);
    EXPECT_EQ(w.Detail(1).MarginBottom, 1);
}

// Series names are split at the dot before the bracket: the left part names the group, the right
// part the member. "logo.gif.[Server Time]" thus belongs to "logo.gif", whose own dot must not
// split it. Modes 3 and 4 run the same checks on graphs 3 and 4.
TEST(BreakdownForm, GroupedLegends) {
    const struct {
        int Mode;
        std::vector<std::string> Groups;
        std::vector<std::string> Names;  // the part names under the chart
    } cases[] = {
        {3, {"logo.gif", "css", "nodot"}, {"[DNS Resolution]", "[Connection]"}},
        {4, {"logo.gif", "css"}, {"Network Time", "Server Time"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Mode);
        TBreakdownWindow w;
        w.Attach();
        TSba_BreakdownForm& f = *w.Form;
        f.ShowMode(c.Mode);
        EXPECT_EQ(f.GroupNames, c.Groups);
        EXPECT_EQ(f.LegendPanel->Width(), 180);
        ASSERT_EQ(f.GroupSelectors.size(), c.Groups.size());
        EXPECT_EQ(f.GroupSelectors[0]->Hint, "http://h/logo.gif");
        EXPECT_EQ(f.GroupSelectors[1]->Hint, "css");  // no detail: the name
        std::vector<std::string> names;
        // Names sit at the odd indexes, after their colour patches, hence the step of 2.
        for (size_t i = 1; i < f.ValueLabels.size(); i += 2) names.push_back(f.ValueLabels[i]->Caption());
        // The two modes trim differently: mode 3 drops "Time" and keeps the brackets, mode 4 keeps
        // "Time" and drops the brackets.
        EXPECT_EQ(names, c.Names);
        // Group 0 is active at first.
        TChart& chart = w.Detail(static_cast<size_t>(c.Mode));
        EXPECT_EQ(f.SelectedName, "logo.gif");
        EXPECT_TRUE(chart.Series(0)->Active);
        EXPECT_FALSE(chart.Series(2)->Active);
        f.SelectGroup(1);
        EXPECT_EQ(f.SelectedName, "css");
        TSba_SeriesInfo& info = *w.Graphs[static_cast<size_t>(c.Mode)]->GetSeriesInfo(0);
        for (int s = 0; s < chart.SeriesCount(); ++s) {
            // In both graphs series 0 and 1 belong to "logo.gif" and 2 and 3 to "css". In mode 3
            // there is also series 4, "nodot", which must be inactive as well.
            const bool member = s == 2 || s == 3;
            EXPECT_EQ(chart.Series(s)->Active, member) << s;
            // The data's series must follow the chart's, or the two would disagree about what is
            // shown.
            EXPECT_EQ(info.GetSeries(s)->Active(), member) << s;
        }
        EXPECT_TRUE(f.GroupSelectors[1]->Checked());
        EXPECT_EQ(f.GroupSelectors[1]->Color, clHighlight);
        EXPECT_EQ(f.GroupSelectors[0]->Color, clWindow);
        // Member colours: from group 0 (network and server) or from the bar chart's series.
        const TColor expected = c.Mode == 4 ? chart.Series(1)->SeriesColor : w.Detail(1).Series(1)->SeriesColor;
        EXPECT_EQ(chart.Series(3)->SeriesColor, expected);
        EXPECT_EQ(info.GetSeries(3)->Color(), expected);
    }
}

// The handler is called directly with a chosen mouse button. Series 1 of graph 2 is "css", so a
// left click selects that name, whereas the right click before it has to leave the selection
// empty.
TEST(BreakdownForm, ResponseTimeClicksSelectTheComponent) {
    TBreakdownWindow w;
    w.Attach();
    TSba_BreakdownForm& f = *w.Form;
    f.ShowMode(2);
    EXPECT_EQ(f.LegendPanel->Width(), 240);
    EXPECT_TRUE(f.LegendWindow->Visible());
    TChart& chart = w.Detail(2);
    EXPECT_FALSE(chart.Legend.Visible);
    EXPECT_EQ(chart.LeftAxis.Title.Caption, f.MainChart->LeftAxis.Title.Caption);
    chart.OnClickSeries(&chart, chart.Series(1), 0, TMouseButton::mbRight, 0, 0, 0);
    EXPECT_TRUE(f.SelectedName.empty());
    chart.OnClickSeries(&chart, chart.Series(1), 0, TMouseButton::mbLeft, 0, 0, 0);
    EXPECT_EQ(f.SelectedName, "css");
    EXPECT_EQ(w.Data->DetailGraphIndex, 2);
}

// Value and unit of graph 0 set the axis step of a detail chart. Unit 2 counts as seconds, 3
// multiplies by 60 and 4 by 3600, so 2 with unit 3 gives 120; unit 1 gives 0. The axis counts in
// days, hence the division by 86400, which makes 120 seconds about 0.00139.
TEST(BreakdownForm, DetailTimeAxesTakeTheGranularityInSeconds) {
    const struct {
        double Value;
        int32_t Unit;
        double Seconds;
    } cases[] = {{2, 3, 120}, {1, 4, 3600}, {500, 1, 0}, {30, 2, 30}};
    for (const auto& c : cases) {
        TBreakdownWindow w;
        // Changed before Attach because the axes are set during the rebuild.
        auto* first = w.Graphs[0];
        first->GranularityValue = c.Value;
        first->GranularityUnit = c.Unit;
        w.Attach();
        EXPECT_DOUBLE_EQ(w.Detail(3).BottomAxis.Increment, c.Seconds / 86400.0) << c.Unit;
    }
}

// Graph 4 has four series; turned into a pie, the second one must raise an error that passes
// through the rebuild and out of Attach.
TEST(BreakdownForm, ASecondPieSeriesRaises) {
    TBreakdownWindow w;
    auto* info = w.Graphs[4]->GetSeriesInfo(0);
    info->DisplayOptions.DisplayType = sbPie;
    // The kind of each series is changed along with the info's type, since DetailInfo set both to
    // line.
    for (int i = 0; i < info->SeriesCount(); ++i) info->GetSeries(i)->DisplayKind = sbPie;
    try {
        w.Attach();
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Attempting to draw more than one series with a pie chart"),
                  std::string::npos);
    }
}

// A failed page change has to be undone completely: picker, selected page and path filter return
// to "home", and the window must not stay busy.
TEST(BreakdownForm, APageWithoutDataKeepsThePreviousPageAndFilters) {
    TBreakdownWindow w;
    w.Attach();
    TSba_BreakdownForm& f = *w.Form;
    // Copied as text, because the page change may replace the dimension object.
    const std::string before = w.Graphs[1]->FakeFilter.GetDimension(0)->Dimension;
    w.Graphs[0]->Statuses = {3, 3};  // the drill into the page and the build after it
    // Set after Attach, so the statuses meet the page change and not the first rebuild.
    HideMessages = true;
    f.SelectPage(1);
    HideMessages = false;
    EXPECT_EQ(f.SelectedPage, 0);
    EXPECT_EQ(f.PageComboBox->ItemIndex(), 0);
    ASSERT_EQ(w.Graphs[1]->FakeFilter.GetDimensionCount(), 1);
    EXPECT_EQ(w.Graphs[1]->FakeFilter.GetDimension(0)->Dimension, before);
    EXPECT_FALSE(f.IsBusy());
}

// A path is found just for a component of the selected page with a non-empty detail: "css" is on
// the page without one, and "nowhere" is not on it.
TEST(BreakdownForm, WebResourceCommands) {
    TBreakdownWindow w;
    w.Attach();
    TSba_BreakdownForm& f = *w.Form;
    std::string path;
    EXPECT_TRUE(f.ComponentFullPath("logo.gif", path));
    EXPECT_EQ(path, "http://h/logo.gif");
    EXPECT_FALSE(f.ComponentFullPath("css", path));
    EXPECT_FALSE(f.ComponentFullPath("nowhere", path));

    std::vector<std::string> opened;
    TShellHooks hooks;
    hooks.BrowserCommandLine = [](std::string& line) {
        line = "C:\\BROWSER.EXE %1";
        return true;
    };
    // Captures opened by reference, so the hooks must be removed before the vector goes out of
    // scope.
    hooks.Open = [&opened](const std::string& file, const std::string& parameters, const std::string&) {
        opened.push_back(file + " " + parameters);
        return 33;
    };
    SetShellHooks(hooks);
    TSilentMessageSpy spy;
    // The order matters: "css" comes first so that message 0 is its own, and "logo.gif" comes last
    // so that the clipboard ends up with its address.
    for (const char* name : {"css", "local", "logo.gif"}) {
        f.WebResourceName = name;
        f.menuViewPageInBrowserClick(nullptr);
        f.menuPathToClipboardClick(nullptr);
    }
    SetShellHooks({});
    ASSERT_EQ(spy.Calls().size(), 2u);
    EXPECT_EQ(spy.Calls()[0].Text, "Component has no URL");
    // A local path is copied but never opened.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("http://h/logo.gif"), std::string::npos);
    EXPECT_EQ(Clipboard().AsText(), "http://h/logo.gif");
    // Without a page no component has a path.
    f.SelectedPage = -1;
    EXPECT_FALSE(f.ComponentFullPath("logo.gif", path));
}

// A width of -1 asks for the chart's current size and overrides the height as well: -1 by 200
// gives 700 by 300, not a height of 200.
TEST(BreakdownForm, MainChartJpegOfLineCopies) {
    TBreakdownWindow w;
    w.Attach();
    // Alignment is switched off first, since an aligned control takes its bounds from its parent
    // and would not keep 700 by 300.
    w.Form->MainChart->Align = alNone;
    w.Form->MainChart->SetBounds(0, 0, 700, 300);
    const int series = w.Form->MainChart->SeriesCount();
    const int components = w.Form->ComponentCount();
    for (const auto& size : {std::pair{320, 200}, std::pair{-1, 200}}) {
        const std::unique_ptr<TGraphic> image = w.Form->MakeGraphJpeg(size.first, size.second);
        auto* jpeg = dynamic_cast<TJpegImage*>(image.get());
        ASSERT_NE(jpeg, nullptr);
        const test::DecodedJpeg decoded = test::DecodeJpeg(jpeg->Data());
        EXPECT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.width, size.first == -1 ? 700 : size.first);
        EXPECT_EQ(decoded.height, size.first == -1 ? 300 : size.second);
    }
    EXPECT_EQ(w.Form->MainChart->SeriesCount(), series);
    EXPECT_EQ(w.Form->ComponentCount(), components);  // the temporary chart is gone
}

// The fixture's own form is left unattached; the chart is moved into the factory, whose window
// must have rebuilt all five charts by the time it is returned. w.Chart is empty afterwards.
TEST(BreakdownForm, TheFactoryMakesItForBreakdownCharts) {
    TBreakdownWindow w;
    TSba_ChartViewFactory factory;
    auto window = factory.CreateViewForChart(std::move(w.Chart));
    auto* form = dynamic_cast<TSba_BreakdownForm*>(window.get());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Charts.size(), 5u);
}

}  // namespace
}  // namespace sba
