// The view base classes: attaching and detaching documents, the answers taken from them, the
// caption of tab chart views, the title of the chart component and the Japanese font rule.
#include "SbaChartView.h"

#include <gtest/gtest.h>

#include <memory>

#include "Chart.h"
#include "RegionalSettings.h"
#include "SbaChart.h"
#include "StdCtrls.h"
#include "TestChartData.h"

namespace sba {
namespace {

// Records the calls the base classes make on a concrete view.
template <class Base>
class TRecordingView : public Base {
public:
    using Base::Base;
    // Each call leaves one letter, B for Rebuild and R for ReleaseChart, so a test can check the
    // order as well as the number of calls. The answer is set by the test to see whether it is
    // passed on.
    uint8_t Rebuild() override {
        ++rebuilds;
        calls += "B";
        return rebuildAnswer;
    }
    void ReleaseChart() override {
        ++releases;
        calls += "R";
    }
    TChart* GetTeeChart() override { return teeChart; }

    int rebuilds = 0, releases = 0;
    std::string calls;
    uint8_t rebuildAnswer = 0;
    TChart* teeChart = nullptr;
};
using TTestChartView = TRecordingView<TSba_ChartView>;
using TTestTabChartView = TRecordingView<TSba_TabChartView>;

// The title goes into both the data and the chart, so it reads the same from either. The caller
// owns the chart; views get only a plain pointer.
std::unique_ptr<TSba_Chart> MakeChart(const std::string& title) {
    auto data = std::make_unique<test::TTestChartData>();
    data->Title = title;
    auto chart = TSba_Chart::CreateWithData(std::move(data), 0);
    chart->Title = title;
    chart->TemplateName = "HitsPerSecond";
    chart->Description = "Hits made per second";
    return chart;
}

TEST(ChartView, AttachAndDetachCallReleaseBeforeAndRebuildAfter) {
    TTestChartView view;
    auto chart = MakeChart("Hits per Second");
    // Attaching null answers 2 and calls neither ReleaseChart nor Rebuild, whether or not a chart
    // is attached.
    EXPECT_EQ(view.AttachChart(nullptr), 2);
    EXPECT_EQ(view.calls, "");
    EXPECT_EQ(view.GetAttachedChart(), nullptr);

    EXPECT_EQ(view.AttachChart(chart.get()), 0);
    EXPECT_EQ(view.AttachChart(chart.get()), 0);
    // Attaching the same chart again is no shortcut: it runs the full release and rebuild a second
    // time.
    EXPECT_EQ(view.calls, "RBRB");
    EXPECT_EQ(view.GetChart(), chart.get());
    EXPECT_EQ(view.AttachChart(nullptr), 2);  // keeps the chart
    EXPECT_EQ(view.GetChart(), chart.get());

    view.rebuildAnswer = 1;
    EXPECT_EQ(view.Refresh(), 1);
    EXPECT_EQ(view.DetachChart(), 1);
    // After the two attachments, Refresh adds a lone B and DetachChart adds RB. Both hand back the
    // 1 that Rebuild answered.
    EXPECT_EQ(view.calls, "RBRBBRB");
    EXPECT_EQ(view.GetAttachedChart(), nullptr);
    EXPECT_FALSE(view.HasChart());
}

TEST(ChartView, AnswersFromTheAttachedChart) {
    TTestChartView view;
    std::string text;
    TStringList lines;
    view.GetTitle(text);
    EXPECT_EQ(text, "");
    view.GetDataAsText(lines);
    EXPECT_EQ(lines.Count(), 0);
    EXPECT_EQ(view.GetNotes(), nullptr);
    view.SetNotes(lines);  // nothing without a chart
    EXPECT_FALSE(view.IsChartReady());

    auto chart = MakeChart("Hits per Second");
    view.AttachChart(chart.get());
    view.GetTitle(text);
    EXPECT_EQ(text, "Hits per Second");
    view.GetTemplateName(text);
    EXPECT_EQ(text, "HitsPerSecond");
    view.GetDescription(text);
    EXPECT_EQ(text, "Hits made per second");
    EXPECT_TRUE(view.HasChart());
    EXPECT_TRUE(view.SharesFirstBottomView());
    EXPECT_FALSE(view.HasTeeChart());
    EXPECT_FALSE(view.HasNotes());
    // The recording view has no chart component here, and the image getters answer null instead of
    // failing.
    EXPECT_EQ(view.GetGraphJpeg(10, 10), nullptr);
    EXPECT_EQ(view.GetGraphPng(10, 10), nullptr);
    EXPECT_EQ(view.GetGraphBitmap(nullptr, 10, 10), nullptr);

    EXPECT_FALSE(view.IsChartReady());  // NotReady until a build succeeds
    // Having a chart is not enough to be ready; the flag in its data must be cleared as well.
    chart->GetChartData()->NotReady = false;
    EXPECT_TRUE(view.IsChartReady());

    EXPECT_EQ(view.GetNotes(), nullptr);
    lines.Add("first note");
    view.SetNotes(lines);
    ASSERT_NE(view.GetNotes(), nullptr);
    EXPECT_EQ(view.GetNotes()->Text(), "first note\n");

    // The list still holds the note added above, so finding the title at index 0 shows that old
    // text does not stay in front.
    view.GetDataAsText(lines);
    ASSERT_GE(lines.Count(), 1);
    EXPECT_EQ(lines[0], "Title:\t\tHits per Second");
}

TEST(ChartView, APlainTemplateIsNoChartButStillDescribesItself) {
    TTestChartView view;
    TSba_ChartTemplate plain;
    plain.Title = "Plain";
    plain.Description = "Only a template";
    view.AttachChart(&plain);
    // AttachChart also takes the base class. GetChart answers null for it, while GetAttachedChart
    // still returns it and the title and description are read from it.
    EXPECT_EQ(view.GetChart(), nullptr);
    EXPECT_FALSE(view.HasChart());
    EXPECT_EQ(view.GetAttachedChart(), &plain);
    std::string text;
    view.GetDescription(text);
    EXPECT_EQ(text, "Only a template");
    view.GetTitle(text);
    EXPECT_EQ(text, "Plain");
    EXPECT_FALSE(view.IsChartReady());
    TStringList lines;
    view.GetDataAsText(lines);
    EXPECT_EQ(lines.Count(), 0);
}

TEST(ChartView, TheTabViewAnswersNeutrally) {
    TSba_TabView view;
    // Starts with some text so that the check proves GetTitle clears it.
    std::string text = "x";
    view.GetTitle(text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(view.Refresh(), 0);
    EXPECT_FALSE(view.IsChartReady());
    EXPECT_FALSE(view.HasChart());
    EXPECT_EQ(view.GetChart(), nullptr);
    EXPECT_FALSE(view.SharesFirstBottomView());
    EXPECT_FALSE(view.ReservedQuery());
    EXPECT_EQ(view.GetMainMenu(), nullptr);
    EXPECT_EQ(view.GetToolBar(), nullptr);
    view.SetTeeChartTitle("nothing to title");  // no chart component: nothing happens
}

TEST(ChartView, TabChartViewCaptionsWithTheTitleAndKeepsItAfterDetach) {
    TTestTabChartView view;
    auto chart = MakeChart("Hits per Second");
    view.AttachChart(chart.get());
    EXPECT_EQ(std::string(view.Caption), "Hits per Second");
    view.DetachChart();
    // Detaching rebuilds the view but must not empty the caption, and neither must the refused
    // null that follows.
    EXPECT_EQ(std::string(view.Caption), "Hits per Second");
    EXPECT_EQ(view.AttachChart(nullptr), 2);
    EXPECT_EQ(std::string(view.Caption), "Hits per Second");
}

TEST(ChartView, SetTeeChartTitleLeavesTheTextAsTheOnlyLine) {
    TTestChartView view;
    TChart chart;
    // Starts with two lines, so both adding a line and replacing only the first would show up.
    chart.Title.Text = {"one", "two"};
    view.teeChart = &chart;
    view.SetTeeChartTitle("Running Vusers");
    EXPECT_EQ(chart.Title.Text, std::vector<std::string>{"Running Vusers"});
}

TEST(ChartView, CreateWithChartWithoutChartLeavesTheFormToItsOwner) {
    auto chart = MakeChart("Hits per Second");
    // Declared after the chart, the owner is destroyed first, so its forms go while the chart
    // still exists.
    TComponent owner;
    // The form is created before the chart is found to be missing. The caller gets null, but the
    // form stays with its owner and still counts when the next call adds a second one.
    EXPECT_EQ(TSba_ChartView::CreateWithChart<TTestChartView>(&owner, nullptr), nullptr);
    EXPECT_EQ(owner.ComponentCount(), 1);  // freed with the owner
    TTestChartView* view = TSba_ChartView::CreateWithChart<TTestChartView>(&owner, chart.get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetChart(), chart.get());
    EXPECT_EQ(view->calls, "RB");
    EXPECT_EQ(owner.ComponentCount(), 2);
    EXPECT_EQ(TSba_ChartView::CreateWithChart<TTestChartView>(nullptr, nullptr), nullptr);  // freed at once
}

// A form with a panel holding a label, and a button beside it.
struct TFontForm {
    // The form owns all three controls, but the label's parent is the panel. This tells owner and
    // parent apart and puts one control a level deeper.
    TFontForm() {
        panel = new TPanel(&form);
        panel->SetParent(&form);
        label = new TLabel(&form);
        label->SetParent(panel);
        button = new TButton(&form);
        button->SetParent(&form);
    }
    TAForm form;
    TPanel* panel;
    TLabel* label;
    TButton* button;
};

TEST(AForm, OnAJapaneseSystemTheFirstShowGivesEveryControlTheGuiCharset) {
    // The language is state shared by the whole program, so it is set before the form is shown and
    // reset at the end. The checks are EXPECTs, which carry on after a failure, so the reset is
    // still reached.
    RegionalSettings().SetSystemLanguage("Japanese", 1041);
    TFontForm f;
    f.form.Show();
    EXPECT_EQ(f.form.FontsAdjusted, 1);
    EXPECT_EQ(f.panel->Font.Charset, 128);
    EXPECT_EQ(f.label->Font.Charset, 128);  // inside the panel
    EXPECT_EQ(f.button->Font.Charset, 128);
    // The second show leaves the fonts alone.
    f.label->Font.Charset = DEFAULT_CHARSET;
    // The label now differs from what the first show gave it, so a second adjustment would be
    // seen.
    f.form.Hide();
    f.form.Show();
    EXPECT_EQ(f.label->Font.Charset, DEFAULT_CHARSET);
    RegionalSettings().Reset();
}

TEST(AForm, OnOtherSystemsFontsAreNeverTouched) {
    RegionalSettings().SetSystemLanguage("English", 1033);
    TFontForm f;
    // A value that is neither the default nor 128, so a write of either would be noticed.
    f.label->Font.Charset = 77;
    f.form.Show();
    f.form.Hide();
    f.form.Show();
    // The mark is set here too: it says that the first show has been handled, not that any font
    // was changed.
    EXPECT_EQ(f.form.FontsAdjusted, 1);
    EXPECT_EQ(f.label->Font.Charset, 77);
    EXPECT_EQ(f.button->Font.Charset, DEFAULT_CHARSET);
    RegionalSettings().Reset();
}

}  // namespace
}  // namespace sba
