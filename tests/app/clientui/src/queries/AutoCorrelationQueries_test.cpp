// Automatic correlation over real graphs of a session database of either kind: the graph merged
// with the chosen monitor groups into a new overlay window with the correlation settings and only
// the best-correlated measurements shown, the failing roads, the low-data note, and the window
// over the whole time range that the correlation dialog shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ChartSessionTest.h"
#include "Dialogs.h"
#include "FakeMainWindow.h"
#include "MemoMsg.h"
#include "SbaChart.h"
#include "SbaChartForm.h"
#include "SbaChartViewFactory.h"
#include "SbaOverlayData.h"
#include "SbaOverlayForm.h"
#include "Screen.h"
#include "SilentMessages.h"
#include "SmartAnalysisHook.h"
#include "SmartCorrInputFrm.h"
#include "WaitDialog.h"

namespace sba {
namespace {

// The statistics stand-in: every measurement correlates with the first by the test's values, and
// the low-data names are the test's.
std::vector<double> correlations;
// Added to the matrix function's list on each call; SetUp empties it, so a test that wants the
// note fills it itself.
std::vector<std::string> lowDataNames;

// Builds a square matrix in which only the first row, the first column and the diagonal are set.
// With the values 1, 0.9 and 0.2, cells [0][1] and [1][0] get 0.9, [0][2] and [2][0] get 0.2, and
// the pair [1][2] keeps its default. It is installed as a plain function, so its input comes from
// the variables above.
void StandInMatrix(TSba_ChartData&, TStringList* littleData, TSba_CorrMat& matrix) {
    const size_t n = correlations.size();
    matrix.assign(n, TSba_CorrVec(n));
    for (size_t k = 0; k < n; ++k) {
        matrix[0][k].R = correlations[k];
        matrix[k][0].R = correlations[k];
        matrix[k][k].R = 1;
    }
    // The caller may pass no list when it does not want the names.
    if (littleData)
        for (const std::string& name : lowDataNames) littleData->Add(name);
}

// What the correlation dialog answers.
struct TDialogAnswer {
    std::string Measurement = "login";
    // The order is that of the rows in the dialog, so the default leaves out the current graph and
    // takes both monitor groups.
    std::vector<bool> Checked = {false, true, true};  // the current graph, then each group
    float From = 0, To = 49;
    int32_t Granularity = 5;
    // Counts the measurements shown besides the chosen one, so 1 leaves two active series.
    int32_t Top = 1;
    // Runs while the dialog is open, after its rows are counted and before the answer is filled
    // in, so a test can change files between the offer and the run.
    std::function<void()> WhileOpen;
};

// Opens one source window per test, runs its correlation command with a prepared dialog answer,
// and then looks at the windows, messages and busy state that the command leaves.
class AutoCorrelationQueries : public test::TChartSessionTest {
protected:
    void SetUp() override {
        TChartSessionTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so without
        // this check the lines below would run without a session.
        if (IsSkipped() || HasFatalFailure()) return;
        GetGeneralSettingsIni()->DeleteKey("Display", "DefBackColor");
        dir_.write("data/Mon.def", test::Definition("Mon"));
        dir_.write("data/Mon2.def", test::Definition("Mon2"));
        // Two groups here and the current graph make the three rows that the dialog offers.
        dir_.write("data/CorrMons.txt", "[Correlation Monitors]\nNumOfGraphs=2\nGraph0=Mon\nGraph1=Mon2\n");
        correlations = {1, 0.9, 0.2};
        lowDataNames.clear();
        // The function is set for the whole process, so TearDown must take it back or later tests
        // would get these made-up values.
        SetSmartAnalysisMatrixFunction(&StandInMatrix);
    }
    void TearDown() override {
        SetSmartAnalysisMatrixFunction(nullptr);
        CloseWaitDialog();  // the process-wide dialog goes before the screen's list of forms
        // The source window and the correlation windows it owns go first, then the cached
        // templates, and the session they draw from last.
        window_.reset();
        factory_.ClearCache();
        TChartSessionTest::TearDown();
    }
    // The fixture keeps the window, so the reference stays good until the next Open or the end of
    // the test.
    TSba_ChartForm& Open(const std::string& file) {
        window_ = factory_.CreateViewFromFile(file, {result_});
        EXPECT_NE(window_, nullptr);
        return dynamic_cast<TSba_ChartForm&>(*window_);
    }
    // Runs the command with Answer for the dialog; the low-data note's texts go to Note.
    void Run(TSba_ChartForm& form, const TDialogAnswer& answer) {
        // Answers modal dialogs by the type of their form, and only within this call. Dialogs
        // other than the two known here get the default answer.
        TScopedModalAnswer hook([&](const TDialogRequest& r) -> int32_t {
            if (auto* dialog = dynamic_cast<TSmartCorrInputForm*>(r.Form)) {
                Offered = dialog->OptionsPage->SelectGraphsListBox->Items.Count();
                if (answer.WhileOpen) answer.WhileOpen();
                dialog->SelectedName = answer.Measurement;
                dialog->CheckedCategories = answer.Checked;
                dialog->FromTime = answer.From;
                dialog->ToTime = answer.To;
                dialog->Granularity = answer.Granularity;
                dialog->TopCount = answer.Top;
                dialog->GoodCorr = -2147483647.0;
                return mrOk;
            }
            if (auto* note = dynamic_cast<TMemoMsgForm*>(r.Form)) {
                // Keeps the note in reading order: caption, text above the list, the list itself,
                // text below it. Tests index into these four.
                Note = {note->Caption, note->Label1->Caption, note->Memo1->Lines.Text(), note->Label2->Caption};
                return mrOk;
            }
            return DefaultAnswer(r);
        });
        form.ActionFindCorr->Execute();
    }
    // The correlation windows the command left with the window.
    std::vector<TSba_ChartForm*> NewWindows(TSba_ChartForm& form) {
        // The command gives no window back, but a new one is a component of the window it was
        // started from, so it is found among those.
        std::vector<TSba_ChartForm*> found;
        for (int i = 0; i < form.ComponentCount(); ++i)
            if (auto* view = dynamic_cast<TSba_ChartForm*>(form.Components(i))) found.push_back(view);
        return found;
    }
    // Holds after success and failure alike: a road that returns early must still clear the busy
    // state, the cursor and the wait dialog.
    void ExpectSettled(TSba_ChartForm& form) {
        EXPECT_FALSE(form.IsBusy());
        EXPECT_EQ(Screen().Cursor(), crDefault);
        EXPECT_TRUE(!WaitDialog() || !WaitDialog()->Visible);
    }

    TSba_ChartViewFactory factory_;
    TComponentPtr<TSba_ChartView> window_;
    int Offered = 0;
    std::vector<std::string> Note;
};

TEST_P(AutoCorrelationQueries, NewOverlayWindowShowsTheBestCorrelated) {
    test::TFakeMainWindow main;
    TSba_ChartForm& form = Open(dir_.file("data/Resp.def"));
    // Read before the run, because the new title carries the old value and the counter then stands
    // one higher.
    const int32_t counter = AutoCorrelationTitleCounter();
    TSilentMessageSpy spy;
    TDialogAnswer answer;
    // A group whose definition goes away is left out without a word.
    answer.WhileOpen = [this] { std::filesystem::remove(dir_.file("data/Mon2.def")); };
    Run(form, answer);
    // Still three, since Mon2 is deleted only after the rows are counted; the merge below then has
    // two graphs instead of three.
    EXPECT_EQ(Offered, 3);
    EXPECT_EQ(AutoCorrelationTitleCounter(), counter + 1);
    EXPECT_EQ(spy.Count(), 0u);
    ExpectSettled(form);
    EXPECT_TRUE(main.Tabs.empty());  // silent: no tab

    const std::vector<TSba_ChartForm*> views = NewWindows(form);
    ASSERT_EQ(views.size(), 1u);
    TSba_ChartForm& view = *views[0];
    EXPECT_NE(dynamic_cast<TSba_OverlayChartForm*>(&view), nullptr);
    EXPECT_EQ(view.GetChart()->Title, "Auto Correlated Graph [" + std::to_string(counter) + "]");
    TSba_ChartData& data = *view.GetChart()->GetChartData();
    EXPECT_EQ(data.GetGraphCount(), 2);  // the graph and Mon
    EXPECT_TRUE(data.IsSmartCorrelation());
    EXPECT_TRUE(data.CorrelationView);
    EXPECT_EQ(data.SmartCorrBase, 0);
    EXPECT_EQ(data.SmartCorrBaseTitle, "login");
    EXPECT_EQ(data.SmartCorrTopMeasurements, 1);
    EXPECT_EQ(data.SmartCorrSelectedGranularity, 5);
    ASSERT_EQ(view.MainChart->SeriesCount(), 2);
    EXPECT_TRUE(view.MainChart->Series(0)->Active);   // the chosen measurement
    EXPECT_TRUE(view.MainChart->Series(1)->Active);   // the best of the others
    // This number is written to the source window's own data, not to the merged data of the new
    // window.
    EXPECT_EQ(form.GetChart()->GetChartData()->NumOfSeriesInfosInSmartCorrBaseGraph, 1);
}

// Each road must end with exactly one message, no new window and a window that is ready for use
// again.
TEST_P(AutoCorrelationQueries, FailingRoadsEndSettled) {
    test::TFakeMainWindow main;
    TSba_ChartForm& form = Open(dir_.file("data/Resp.def"));
    struct Case {
        const char* name;
        std::string measurement;
        bool monitors;
        std::string message;
    };
    // The order matters: the second case deletes the list of monitors and nothing restores it, so
    // a case that needs monitors has to come before it.
    const std::vector<Case> cases = {
        {"missing measurement", "logout", true, "No data for measurement: logout .Please select another time range."},
        {"no monitors", "login", false, "No graphs to correlate with"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.monitors) std::filesystem::remove(dir_.file("data/CorrMons.txt"));
        // A fresh spy per case, so the count of one refers to this run alone.
        TSilentMessageSpy spy;
        TDialogAnswer answer;
        answer.Measurement = c.measurement;
        Run(form, answer);
        ASSERT_EQ(spy.Count(), 1u);
        EXPECT_EQ(spy.Calls()[0].Text, c.message);
        EXPECT_TRUE(NewWindows(form).empty());
        ExpectSettled(form);
    }
}

// With messages allowed, the same command adds a tab to the main window and shows the note about
// thin data.
TEST_P(AutoCorrelationQueries, ShownRunAddsATabAndTheLowDataNote) {
    test::TFakeMainWindow main;
    TSba_ChartForm& form = Open(dir_.file("data/Resp.def"));
    HideMessages = false;
    lowDataNames = {"Mon:login"};
    TDialogAnswer answer;
    answer.Checked = {false, true, false};
    Run(form, answer);
    // Put back before the first assertion, since a failing ASSERT leaves the test at once and
    // would let later tests show messages.
    HideMessages = true;
    ASSERT_EQ(main.Tabs.size(), 1u);
    auto* view = dynamic_cast<TSba_ChartForm*>(main.Tabs[0]);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->ActionStandardize->Checked());
    EXPECT_TRUE(view->SmartCorrPanel->Visible);
    EXPECT_EQ(main.LegendMeasurements.back(), "login");
    ASSERT_EQ(Note.size(), 4u);
    EXPECT_EQ(Note[1], "Note: The following measurements contain a small amount of data.");
    EXPECT_NE(Note[2].find("Mon:login"), std::string::npos);
    EXPECT_EQ(Note[3], "This may result in an inaccurate correlation value.");
    ExpectSettled(form);
}

// The source is narrowed to 10 to 20, and the new view must cover the whole session without
// changing that.
TEST_P(AutoCorrelationQueries, FullRangeViewOfAnOverlayGraph) {
    const std::string file =
        dir_.write("Over.def", "[BasicInfo]\nChartType=Overlay\nTitle=O\nTemplateGraphs=Resp,Resp\n");
    TSba_ChartForm& form = Open(file);
    TSba_ChartData& data = *form.GetChart()->GetChartData();
    data.SetTimeFilterRange(false, 10, 20);
    double before[2] = {-1, -1};
    // The range is recorded as the graph reports it, whether there is one or not, and compared
    // with the same call at the end.
    const bool hadRange = data.GetGraph(0)->GetTimeFilterRange(before[0], before[1]);
    TScaleArray scales;
    TSmartCorrWindowPtr view = static_cast<ISmartCorrWindow&>(form).CreateFullRangeView(scales);
    ASSERT_NE(view, nullptr);
    auto* overlay = dynamic_cast<TSba_OverlayChartForm*>(view.get());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->Owner(), &form);
    TSba_ChartData& full = *overlay->GetChart()->GetChartData();
    double from = -1, to = -1;
    for (int32_t g = 0; g < full.GetGraphCount(); ++g) EXPECT_FALSE(full.GetGraph(g)->GetTimeFilterRange(from, to));
    EXPECT_FALSE(full.IsSmartCorrelation());
    size_t series = 0;
    // A graph may have no info, which counts as no series.
    for (const TSba_SeriesInfo* info : full.GetSeriesInfos()) series += info ? info->SeriesCount() : 0;
    EXPECT_GT(series, 0u);
    // One scale for each series across all graphs, not one per graph.
    EXPECT_EQ(scales.size(), series);
    EXPECT_FALSE(form.IsBusy());
    // The window keeps its own range.
    EXPECT_EQ(data.GetGraph(0)->GetTimeFilterRange(from, to), hadRange);
    EXPECT_EQ(from, before[0]);
    EXPECT_EQ(to, before[1]);
}

// Each test runs twice, and the parameter gives the suffix of its name: false is Jet, true is
// Server.
INSTANTIATE_TEST_SUITE_P(Kinds, AutoCorrelationQueries, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Server" : "Jet"; });

}  // namespace
}  // namespace sba
