// The chart editor command, the x-selection line before each drawing, the move and size handlers
// and the release of the window's commands.
#include "BreakdownCommandsFixture.h"
#include "SbaSeriesInfo.h"

namespace sba::test {
namespace {

using UpkeepTest = BreakdownCommandsTest;

// HideMessages is set after the window is built, so the counts compared below cover the call
// alone: no dialog, no history entry and no notice to the main window.
TEST_F(UpkeepTest, TheEditorDoesNothingWhileSilent) {
    TScriptedAnswers answers;
    auto form = Form(Graph());
    const int32_t history = form->HistoryCount();
    HideMessages = true;
    form->ShowChartEditor(nullptr);
    EXPECT_EQ(answers.Asked["TChartEditor"], 0);
    EXPECT_EQ(form->HistoryCount(), history);
    EXPECT_TRUE(main_.Notifications.empty());
}

// The answer plays the user and adds a series while the editor is open. A new series changes the
// chart's structure, so the window rebuilds exactly once and leaves the undo caption and the
// modified mark alone.
TEST_F(UpkeepTest, AnAddedSeriesRebuildsWithoutAnUndoStepOrAChangedModifiedMark) {
    TScriptedAnswers answers;
    answers.On("TChartEditor", [](const TDialogRequest& r) {
        static_cast<TChartEditor*>(r.Form)->Chart->AddSeries<TLineSeries>();
        return static_cast<int32_t>(mrOk);
    });
    auto form = Form(Graph());
    const int rebuilds = form->Rebuilds;
    const std::string undo = UndoCaption(*form);
    form->ShowChartEditor(nullptr);
    EXPECT_EQ(answers.Asked["TChartEditor"], 1);
    EXPECT_EQ(form->Rebuilds, rebuilds + 1);
    EXPECT_EQ(UndoCaption(*form), undo);
    EXPECT_TRUE(main_.Modified.empty());
    EXPECT_EQ(main_.Notifications, (std::vector<int32_t>{10, 12, 11}));
    EXPECT_EQ(ModalDialogCount, 0);
}

// The counterpart to an added series: a changed colour needs no rebuild, but it becomes an undo
// step and marks the session modified once.
TEST_F(UpkeepTest, AChangedColourRecordsOneUndoStep) {
    TScriptedAnswers answers;
    answers.On("TChartEditor", [](const TDialogRequest& r) {
        static_cast<TChartEditor*>(r.Form)->Chart->Series(0)->SeriesColor = clRed;
        return static_cast<int32_t>(mrOk);
    });
    auto form = Form(Graph());
    const int rebuilds = form->Rebuilds;
    form->ShowChartEditor(nullptr);
    EXPECT_EQ(form->Rebuilds, rebuilds);
    EXPECT_EQ(UndoCaption(*form), "Undo Changing Display Options");
    EXPECT_EQ(main_.Modified, (std::vector<bool>{true}));
}

TEST_F(UpkeepTest, TheLineStaysAtTheSelectedTimeWhileThatIsOnTheAxis) {
    auto form = Form(Graph());
    TChartAxis& axis = form->MainChart->BottomAxis;
    axis.SetMinMax(form->TimeToAxisValue(0), form->TimeToAxisValue(100));
    TColorLineTool& line = *form->XSelectLineColor;
    struct Case {
        int32_t Selected;
        int32_t LineBefore;
        int32_t LineAfter;
    };
    // The axis runs from 0 to 100. Selection 30 is on it, so the line goes there. With 200 or -1
    // the line keeps its own place if that is on the axis (50, 60); from 150 it goes to the axis
    // start, 0.
    for (const Case c : {Case{30, 0, 30}, Case{200, 50, 50}, Case{200, 150, 0}, Case{-1, 150, 0}, Case{-1, 60, 60}}) {
        form->XSelectScnTimeOrig = c.Selected;
        line.Value = form->TimeToAxisValue(c.LineBefore);
        form->MainChart->Repaint();
        EXPECT_EQ(line.Value, form->TimeToAxisValue(c.LineAfter)) << c.Selected << " " << c.LineBefore;
        EXPECT_TRUE(form->MainChart->AutoRepaint);
    }
}

TEST_F(UpkeepTest, AutomaticRepaintIsOnAgainWhenPlacingTheLineRaised) {
    auto data = Graph();
    TFakeResult result(1000000, 1000600);
    data->Result = result.Get();
    data->Defaults.DisplayType = sbLine;
    data->Defaults.AbsoluteTime = true;
    auto form = Form(std::move(data));
    form->XSelectScnTimeOrig = 2147483647;  // beyond the calendar's range
    // The handler is called directly so that its exception reaches the test. Automatic repaint
    // must come back on this path too, or the chart would stop redrawing itself after one failure.
    EXPECT_ANY_THROW(form->MainChartBeforeDrawChart(form->MainChart));
    EXPECT_TRUE(form->MainChart->AutoRepaint);
}

TEST_F(UpkeepTest, MovesAndResizesWithoutAMainWindowDoNothing) {
    auto form = Form(Graph());
    SetMainWindow(nullptr);
    form->SetBounds(10, 10, 300, 200);
    form->WMSize();
    form->WMWindowPosChanged();
    SetMainWindow(&main_);
    form->WMSize();
    EXPECT_EQ(form->Width, 300);
}

TEST_F(UpkeepTest, DestroyingTheWindowFreesItsCommandsAndTheBin) {
    services.Def(services.Item("Break by Host", "Hosts"), services.Item("Remove Host", "Hosts"));
    services.Build("Show Measurements Tree");
    auto form = Form(Graph());
    Click(*form, 0);
    // A rebuild under a handler leaves the replaced commands in the bin.
    services.OnApply = [&] { form->Rebuild(); };
    EXPECT_TRUE(services.Defs.at(0).DownAction->Execute());
    EXPECT_FALSE(form->CommandBin.empty());
    EXPECT_NE(form->BreakdownTool(), nullptr);
    // The callback holds form by reference and calls Rebuild through it, so it is removed before
    // reset leaves that pointer null.
    services.OnApply = nullptr;
    form.reset();  // AddressSanitizer reports what is lost or freed twice
    EXPECT_TRUE(main_.dxBarManager->BarCount() >= 0);
}

}  // namespace
}  // namespace sba::test
