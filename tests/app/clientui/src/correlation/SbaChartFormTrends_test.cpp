// Measurement trends and the correlation panel of the graph window: the standardized display, its
// restore after a rebuild, the panel's layout, the reference measurement after a rebuild and the
// display filter of a correlation graph.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FakeChartData.h"
#include "FakeMainWindow.h"
#include "FakeSingleGraph.h"
#include "PrivateInstallation.h"
#include "SbaChart.h"
#include "SbaChartForm.h"
#include "SbaConstants.h"
#include "SbaSettings.h"
#include "Dialogs.h"
#include "SmartAnalysisHook.h"
#include "SmartCorrInputFrm.h"
#include "TestChartForm.h"

namespace sba {
namespace {

using test::TFakeChartData;
using test::TFakeInfoSpec;
using test::TSingleWindow;
using test::TTestChartForm;

constexpr char kTrendsTitle[] = "Measurement Trends (standardized values)";

// A window over a chart data with one series info per description, attached.
struct TTrendWindow {
    // Data keeps a plain pointer because ownership moves on to Chart. With no specs the chart is
    // never attached, which gives tests a window without any series info.
    explicit TTrendWindow(const std::vector<TFakeInfoSpec>& specs, TDisplayType defaults = sbLine) {
        InitSbaConstants();
        auto data = std::make_unique<TFakeChartData>();
        data->Defaults.DisplayType = defaults;
        for (const TFakeInfoSpec& spec : specs) data->AddInfo(spec);
        Data = data.get();
        Chart = TSba_Chart::CreateWithData(std::move(data), 0);
        Form = MakeComponent<TTestChartForm>(nullptr);
        Form->MainChart->Width = 600;
        Form->MainChart->Height = 400;
        if (!specs.empty()) Form->AttachChart(Chart.get());
    }
    // The order of these members matters. Destruction runs backwards, so the window goes before
    // the chart it is attached to, and the fake main window outlives both.
    test::TFakeMainWindow Main;
    TFakeChartData* Data = nullptr;
    std::unique_ptr<TSba_Chart> Chart;
    TComponentPtr<TTestChartForm> Form;
};

// The series names are the prefix and a number counted from 1, so "Msr" with a count of 2 gives
// Msr1 and Msr2.
TFakeInfoSpec Spec(const std::string& prefix, int count, TDisplayType type = sbLine) {
    TFakeInfoSpec spec;
    spec.NamePrefix = prefix;
    spec.SeriesCount = count;
    spec.DisplayType = type;
    spec.Points = {1, 5, 3, 8};
    return spec;
}

// One action does both directions: the first Execute standardizes and the second restores the
// title, the axis labels and the legend columns.
TEST(ChartFormTrends, StandardizeAndUnstandardize) {
    TTrendWindow w({Spec("Msr", 2)});
    TSba_ChartForm& f = *w.Form;
    f.ActionStandardize->Execute();
    EXPECT_TRUE(f.ActionStandardize->Checked());
    EXPECT_TRUE(w.Data->IsStandardized());
    EXPECT_TRUE(w.Data->GetSeriesInfo(0)->GetSeries(0)->ScaleInfo().Standardized);
    EXPECT_EQ(f.MainChart->LeftAxis.Title.Caption, kTrendsTitle);
    EXPECT_FALSE(f.MainChart->LeftAxis.LabelsVisible);
    EXPECT_FALSE(w.Chart->SavedLegendColumns.empty());  // the legend shows the real statistics
    // The whole list is compared, so an extra notification or a different order fails the test as
    // well.
    EXPECT_EQ(w.Main.Notifications, (std::vector<int32_t>{10, 3}));
    EXPECT_TRUE(w.Main.Modified.back());

    f.ActionStandardize->Execute();
    EXPECT_FALSE(f.ActionStandardize->Checked());
    EXPECT_FALSE(w.Data->IsStandardized());
    EXPECT_TRUE(w.Chart->SavedLegendColumns.empty());
    EXPECT_EQ(f.MainChart->LeftAxis.Title.Caption, "Value");
    EXPECT_TRUE(f.MainChart->LeftAxis.LabelsVisible);
}

// Two edge cases. For a Gantt graph the action ends up checked although the data stays as it was.
// A window without series infos has no title to restore, so the caption stays, yet the labels are
// switched on again.
TEST(ChartFormTrends, GanttIsNotStandardizedAndNoInfosKeepTheTitle) {
    TTrendWindow gantt({Spec("Vuser", 1, sbGantt)}, sbGantt);
    gantt.Form->Standardize();
    EXPECT_TRUE(gantt.Form->ActionStandardize->Checked());
    EXPECT_FALSE(gantt.Data->IsStandardized());

    TTrendWindow empty({});
    empty.Form->MainChart->LeftAxis.Title.Caption = "Kept";
    empty.Form->MainChart->LeftAxis.LabelsVisible = false;
    empty.Form->Unstandardize();
    EXPECT_EQ(empty.Form->MainChart->LeftAxis.Title.Caption, "Kept");
    EXPECT_TRUE(empty.Form->MainChart->LeftAxis.LabelsVisible);
}

// The data is standardized before the chart is attached, so the build has to take the display from
// the data's state and not from the action. The series start on axis 1 and must end on axis 0, in
// the chart and in the data alike.
TEST(ChartFormTrends, RebuildOfAStandardizedGraphPutsEverySeriesOnTheLeftAxis) {
    test::TFakeMainWindow main;
    TSingleWindow w;
    w.Data->AddInfo(Spec("Msr", 3));
    for (int i = 0; i < 3; ++i) w.Data->GetSeriesInfo(0)->GetSeries(i)->VertAxis = 1;
    w.Data->Standardize();
    // A left axis that starts halfway down is what a chart with divided axes would leave behind;
    // the rebuild has to set it back to 0.
    w.Form->MainChart->LeftAxis.StartPosition = 50;
    w.Attach();
    ASSERT_EQ(w.MainChart().SeriesCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(w.MainChart().Series(i)->VertAxis, TVertAxis::aLeftAxis);
        EXPECT_EQ(w.Data->GetSeriesInfo(0)->GetSeries(i)->VertAxis, 0);
    }
    EXPECT_EQ(w.MainChart().LeftAxis.Title.Caption, kTrendsTitle);
    EXPECT_FALSE(w.MainChart().LeftAxis.LabelsVisible);
    EXPECT_EQ(w.MainChart().LeftAxis.StartPosition, 0);
}

TEST(ChartFormTrends, PanelLayout) {
    struct Case {
        int chartHeight, panelHeight, marginBefore, margin;
    };
    // The margin is a percentage of the chart height. A 40 high panel on 400 is 10 percent and
    // gives 12; 37 on 300 is 12.33 percent and gives 15. Both are two more than the percentage
    // rounded up. With a height of 0 there is no percentage to work out, and the margin of 7
    // stays.
    for (const Case c : {Case{400, 40, 0, 12}, Case{300, 37, 0, 15}, Case{0, 40, 7, 7}}) {
        SCOPED_TRACE(c.chartHeight);
        TTrendWindow w({Spec("Msr", 1)});
        TSba_ChartForm& f = *w.Form;
        f.MainChart->Align = alNone;  // sized by the test, not by the window
        f.MainChart->Height = c.chartHeight;
        f.MainChart->Width = 500;
        f.MainChart->MarginTop = c.marginBefore;
        f.SmartCorrPanel->Height = c.panelHeight;
        f.LayoutCorrelationPanel();
        EXPECT_EQ(f.MainChart->MarginTop, c.margin);
        EXPECT_EQ(f.SmartCorrPanel->Left, 0);
        EXPECT_EQ(f.SmartCorrPanel->Top, 0);
        EXPECT_EQ(f.SmartCorrPanel->Width, 500);
        // The space to the right of the button equals the button's top, and the space between
        // combo and button equals the combo's top, so the gaps follow from how the controls sit in
        // the panel's height.
        EXPECT_EQ(500 - (f.SettingsBtn->Left + f.SettingsBtn->Width), f.SettingsBtn->Top);
        EXPECT_EQ(f.SettingsBtn->Left - (f.MeasurementCombo->Left + f.MeasurementCombo->Width), f.MeasurementCombo->Top);
    }
}

// A correlation graph over two series infos (Base1, Base2 from the starting graph; Mon1..Mon4 of
// a monitor group) correlated against measurement Index with the R values of Row.
struct TCorrelationWindow : TTrendWindow {
    // The base class attaches the chart first, so the window is built as a plain graph and becomes
    // a correlation graph afterwards. Only the matrix row of the reference gets values. Its
    // columns count through the series of both infos: 0 and 1 are Base1 and Base2, 2 to 5 are Mon1
    // to Mon4. The title fits an index of 0 or 1 only.
    TCorrelationWindow(std::vector<double> row, int32_t index = 0) : TTrendWindow({Spec("Base", 2), Spec("Mon", 4)}) {
        Data->SetSmartCorrelation(true);
        Data->CorrelationMatrix.assign(row.size(), TSba_CorrVec(row.size()));
        for (size_t k = 0; k < row.size(); ++k) Data->CorrelationMatrix[static_cast<size_t>(index)][k].R = row[k];
        Data->SmartCorrBase = index;
        Data->SmartCorrBaseTitle = "Base" + std::to_string(index + 1);
        Data->NumOfSeriesInfosInSmartCorrBaseGraph = 1;
    }
    // The flags come in chart series order, which the filter test compares position by position
    // with the columns of the matrix row.
    std::vector<bool> Visible() const {
        std::vector<bool> shown;
        for (int i = 0; i < Form->MainChart->SeriesCount(); ++i) shown.push_back(Form->MainChart->Series(i)->Active);
        return shown;
    }
};

TEST(ChartFormCorrelation, FilterKeepsTheBestCorrelated) {
    const double notSet = -2147483647.0;
    struct Case {
        const char* name;
        std::vector<double> row;
        double good;
        int32_t top;
        bool useBase;
        bool answer;
        std::vector<bool> visible;
    };
    // The reference in column 0 stays visible and does not count towards the top 3. Ranking goes
    // by absolute value, so -0.8 beats 0.5. Without the starting graph Base2 is hidden despite its
    // 0.95 and Mon3 moves up; with it Base2 takes a place and Mon3 drops out. The good value is
    // compared in whole percent: 0.796 rounds to 80 and passes 0.8, 0.794 rounds to 79 and fails.
    // With a top count of 0 and no usable good value nothing is filtered and the answer is false.
    const std::vector<Case> cases = {
        {"top 3 without the starting graph", {1, 0.95, 0.9, -0.8, 0.5, 0.1}, notSet, 3, false, true,
         {true, false, true, true, true, false}},
        {"top 3 with the starting graph", {1, 0.95, 0.9, -0.8, 0.5, 0.1}, notSet, 3, true, true,
         {true, true, true, true, false, false}},
        {"good value 0.8: 80 stays, 79 goes", {1, 0.99, 0.796, 0.794, -0.81, 0.2}, 0.8, 0, false, true,
         {true, false, true, false, true, false}},
        {"good value not set", {1, 0.99, 0.1, 0.1, 0.1, 0.1}, notSet, 0, false, false,
         {true, true, true, true, true, true}},
        {"good value above 1", {1, 0.99, 0.1, 0.1, 0.1, 0.1}, 1.5, 0, false, false, {true, true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCorrelationWindow w(c.row);
        w.Data->SmartCorrGoodValue = c.good;
        w.Data->SmartCorrTopMeasurements = c.top;
        w.Data->SmartCorrUseBaseGraph = c.useBase;
        EXPECT_EQ(w.Form->ShowTopCorrelated(nullptr), c.answer);
        EXPECT_EQ(w.Visible(), c.visible);
        // The filter must reach the data as well as the chart. The tag on a chart series leads
        // back to its series info and to its place in it.
        for (int i = 0; i < 6; ++i) {
            const TChartSeriesTag* tag = GetChartSeriesTag(*w.Form->MainChart->Series(i));
            EXPECT_EQ(w.Data->GetSeriesInfo(tag->SeriesInfoIndex)->GetSeries(tag->SeriesIndex)->Active(),
                      c.visible[static_cast<size_t>(i)]);
        }
        // The legend is expected to be sorted again only where the filter was applied.
        if (c.answer) {
            EXPECT_EQ(w.Main.LegendSorts.back(), (std::vector<int32_t>{13, -1}));
        }
    }
}

// The reference is index 1, so the combo has to show Base2 and not simply its first entry. The
// list holds six measurements, one for every series of both graphs.
TEST(ChartFormCorrelation, PanelListsTheMeasurementsAndSelectsTheReference) {
    TCorrelationWindow w({1, 0.5, 0.4, 0.3, 0.2, 0.1}, 1);
    w.Data->SmartCorrTopMeasurements = 5;
    ASSERT_TRUE(w.Form->ShowTopCorrelated(nullptr));
    TSba_ChartForm& f = *w.Form;
    EXPECT_TRUE(f.SmartCorrPanel->Visible);
    ASSERT_NE(f.CorrelationMeasurements, nullptr);
    EXPECT_EQ(f.CorrelationMeasurements->Count(), 6);
    EXPECT_EQ(f.MeasurementCombo->Text(), "Base2");
    EXPECT_GT(f.MainChart->MarginTop, 0);

    // Hiding takes back what showing set up: the margin returns to 0, and the measurement list and
    // the combo's entries are dropped.
    f.HideCorrelationPanel();
    EXPECT_FALSE(f.SmartCorrPanel->Visible);
    EXPECT_EQ(f.MainChart->MarginTop, 0);
    EXPECT_EQ(f.CorrelationMeasurements, nullptr);
    EXPECT_EQ(f.MeasurementCombo->Items.Count(), 0);
}

// A single graph of Base1, Base2 correlated against the measurement stored under Name.
struct TSingleCorrelation {
    // The chart is not attached here, so a test can still change the data or install a hook before
    // its own Attach call. The matrix has 1 on the diagonal, which makes the row of a chosen
    // reference easy to recognise.
    explicit TSingleCorrelation(const std::string& name, bool view = false) {
        InitSbaConstants();
        TFakeInfoSpec spec = Spec("Base", 3);
        W.Data->AddInfo(spec);
        W.Data->SetSmartCorrelation(true);
        W.Data->CorrelationMatrix.assign(3, TSba_CorrVec(3));
        for (size_t i = 0; i < 3; ++i) W.Data->CorrelationMatrix[i][i].R = 1;
        W.Data->SmartCorrBaseTitle = name;
        W.Data->SmartCorrTopMeasurements = 5;
        W.Data->CorrelationView = view;
        W.Data->SmartCorrSelectedGranularity = 60;  // the fake graph's granularity
    }
    test::TFakeMainWindow Main;
    TSingleWindow W;
};

TEST(ChartFormCorrelation, ReferenceAfterARebuild) {
    struct Case {
        const char* stored;
        int32_t index;
        const char* title;
    };
    // The stored name is looked up again after the rebuild. "Base2" matches as it is. "ase3" is
    // only part of a title, but it finds Base3, and the full title is written back. "gone" matches
    // nothing and falls back to the first measurement.
    for (const Case c : {Case{"Base2", 1, "Base2"}, Case{"ase3", 2, "Base3"}, Case{"gone", 0, "Base1"}}) {
        SCOPED_TRACE(c.stored);
        TSingleCorrelation s(c.stored);
        s.W.Attach();
        EXPECT_EQ(s.W.Data->SmartCorrBase, c.index);
        EXPECT_EQ(s.W.Data->SmartCorrBaseTitle, c.title);
        EXPECT_TRUE(s.W.Form->ActionStandardize->Checked());
        EXPECT_TRUE(s.W.Form->SmartCorrPanel->Visible);
        EXPECT_EQ(s.W.Form->MeasurementCombo->Text(), c.title);
        // The view flag started as false, so the rebuild itself has switched it on.
        EXPECT_TRUE(s.W.Data->CorrelationView);
    }
}

TEST(ChartFormCorrelation, ChoosingTheSelectedMeasurementDoesNothing) {
    TSingleCorrelation s("Base2");
    s.W.Attach();
    TSba_ChartForm& f = *s.W.Form;
    // Attaching has already sent notifications; they are cleared so that the checks below see just
    // what the combo causes.
    s.Main.Notifications.clear();
    f.MeasurementCombo->Select(f.MeasurementCombo->Items.IndexOf("Base2"));
    EXPECT_TRUE(s.Main.Notifications.empty());

    f.MeasurementCombo->Select(f.MeasurementCombo->Items.IndexOf("Base3"));
    EXPECT_EQ(s.Main.Notifications.front(), 10);
    EXPECT_EQ(s.W.Data->SmartCorrBase, 2);
    EXPECT_EQ(s.W.Data->SmartCorrBaseTitle, "Base3");
    EXPECT_EQ(s.Main.LegendMeasurements.back(), "Base3");
    // Base3 is measurement 2, so the values now shown are row 2 of the diagonal matrix.
    EXPECT_EQ(s.W.Data->GetSeriesInfo(0)->CorrelationValues, (TDoubleArray{0, 0, 1}));
}

TEST(ChartFormCorrelation, RestoreLeavesTheChartVisibleWhenAStepRaises) {
    TSingleCorrelation s("Base1", true);
    // The hook stands in for the statistics and fails in the middle of the restore. The chart is
    // hidden beforehand, so finding it visible afterwards proves that the failing path shows it
    // again.
    SetSmartAnalysisMatrixFunction(
        [](TSba_ChartData&, TStringList*, TSba_CorrMat&) { throw std::runtime_error("statistics failed"); });
    s.W.Form->MainChart->Visible = false;
    EXPECT_THROW(s.W.Attach(), std::runtime_error);
    // The hook is shared by the whole program and has to go before another test runs. EXPECT_THROW
    // catches whatever is raised, so this line is reached even if the expectation fails.
    SetSmartAnalysisMatrixFunction(nullptr);
    EXPECT_TRUE(s.W.Form->MainChart->Visible);
    EXPECT_TRUE(s.W.Data->CorrelationView);
}

TEST(ChartFormCorrelation, SeriesTitlesAndTheVuserStateSeries) {
    test::TPrivateInstallation installation;
    TTrendWindow w({Spec("Msr", 2)});
    // Titles are found by an index from 0. With two series, 2 is the first index past the end, and
    // both it and -1 give an empty title instead of an error.
    EXPECT_EQ(w.Form->GetSeriesTitle(1), "Msr2");
    EXPECT_EQ(w.Form->GetSeriesTitle(2), "");
    EXPECT_EQ(w.Form->GetSeriesTitle(-1), "");
    EXPECT_EQ(w.Form->GetVuserStateSeries(), nullptr);  // no VuserStateGraph.def
}

TEST(ChartFormCorrelation, SettingsGoOutAndBack) {
    TTrendWindow w({Spec("Base", 2), Spec("Mon", 1)});
    TCorrelationSettings in;
    in.Mode = true;
    in.Matrix.assign(3, TSba_CorrVec(3));
    // Index 2 selects row 2, which belongs to Mon1. The first info has two series and takes
    // columns 0 and 1 of that row, hence 0.25 and 0.
    in.Matrix[2][0].R = 0.25;
    in.BaseSeriesInfos = 1;
    in.Granularity = 15;
    in.GoodValue = 0.7;
    in.TopMeasurements = 0;
    in.UseBaseGraph = true;
    in.Index = 2;
    in.Name = "Mon1";
    w.Form->SetCorrelationSettings(in);
    EXPECT_TRUE(w.Data->IsSmartCorrelation());
    EXPECT_EQ(w.Data->GetSeriesInfo(0)->CorrelationValues, (TDoubleArray{0.25, 0}));
    TCorrelationSettings out;
    w.Form->GetCorrelationSettings(out);
    EXPECT_EQ(out.Mode, in.Mode);
    EXPECT_EQ(out.Matrix.size(), 3u);
    EXPECT_EQ(out.Matrix[2][0].R, 0.25);
    EXPECT_EQ(out.Granularity, 15);
    EXPECT_EQ(out.GoodValue, 0.7);
    EXPECT_EQ(out.TopMeasurements, 0);
    EXPECT_TRUE(out.UseBaseGraph);
    EXPECT_EQ(out.Index, 2);
    EXPECT_EQ(out.Name, "Mon1");
}

TEST(ChartFormAutoCorrelation, DialogDefaultsFromTheDataDirectoryAndTheTitleCounter) {
    struct Case {
        const char* name;
        std::string file;  // "" : no CorrMons.txt
        std::string granularity, top, good;
    };
    // The file stores the good value as a fraction and the dialog shows it in percent, so 0.75
    // appears as 75. Without the file the dialog opens with 5, 5 and 50.
    const std::vector<Case> cases = {
        {"no file", "", "5", "5", "50"},
        {"file", "[CorrGranularity]\nCorrGranularity=12\n[CorrTopMeasurements]\nCorrTopMeasurements=3\n"
                 "[CorrGoodValue]\nCorrGoodValue=0.75\n",
         "12", "3", "75"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TPrivateInstallation installation;
        if (!c.file.empty()) installation.WriteData("CorrMons.txt", c.file);
        TTrendWindow w({Spec("Msr", 2)});
        TStringList groups;
        groups.Add("Monitors");
        std::vector<std::string> seen;
        // The answer plays the user: it notes what the dialog offers, picks a measurement and
        // accepts. Any other dialog is cancelled.
        TScopedModalAnswer answers([&](const TDialogRequest& r) -> int32_t {
            auto* dialog = dynamic_cast<TSmartCorrInputForm*>(r.Form);
            if (!dialog) return mrCancel;
            seen = {dialog->OptionsPage->GranuEdit->Text, dialog->OptionsPage->TopEdit->Text,
                    dialog->OptionsPage->GoodCorrValueEdit->Text};
            dialog->SelectedName = "Msr2";
            dialog->CheckedCategories = {true, true};
            return mrOk;
        });
        // The counter lives on between cases and tests, so the expected titles are worked out from
        // its present value. Each accepted dialog uses up one number.
        const int32_t counter = AutoCorrelationTitleCounter();
        TSba_ChartForm::TCorrelationChoice first, second;
        ASSERT_TRUE(w.Form->EditCorrelationSettings(groups, 0, false, first));
        ASSERT_TRUE(w.Form->EditCorrelationSettings(groups, 0, false, second));
        // The answer overwrites seen at each opening, so these are the texts of the second dialog:
        // accepting the first one did not change the defaults.
        EXPECT_EQ(seen, (std::vector<std::string>{c.granularity, c.top, c.good}));
        EXPECT_EQ(first.Titles, (std::vector<std::string>{"Auto Correlated Graph [" + std::to_string(counter) + "]"}));
        EXPECT_EQ(second.Titles,
                  (std::vector<std::string>{"Auto Correlated Graph [" + std::to_string(counter + 1) + "]"}));
        EXPECT_EQ(first.MeasurementName, "Msr2");
        EXPECT_TRUE(first.UseBaseGraph);
        EXPECT_EQ(first.Groups, (std::vector<std::string>{"Monitors"}));
    }
}

TEST(ChartFormAutoCorrelation, CancelledOrNotTimeBasedDoesNothing) {
    test::TPrivateInstallation installation;
    TTrendWindow w({Spec("Msr", 2)});
    int asked = 0;
    TScopedModalAnswer answers([&](const TDialogRequest&) -> int32_t {
        ++asked;
        return mrCancel;
    });
    TStringList groups;
    TSba_ChartForm::TCorrelationChoice choice;
    EXPECT_FALSE(w.Form->EditCorrelationSettings(groups, 0, false, choice));
    EXPECT_EQ(asked, 1);

    // Without a time base the action stops before the dialog: the count of dialogs stays at 1, no
    // title number is used up and the window is not left busy.
    w.Data->TimeBased = false;
    const int32_t counter = AutoCorrelationTitleCounter();
    w.Form->ActionFindCorr->Execute();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(AutoCorrelationTitleCounter(), counter);
    EXPECT_FALSE(w.Form->IsBusy());
}

}  // namespace
}  // namespace sba
