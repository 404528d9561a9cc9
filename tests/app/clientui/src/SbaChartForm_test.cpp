// The base graph window after its creation (components, actions, menus, colours and sizes), its
// busy bracket with and without a main window, its commands and its no-data display.
#include "SbaChartForm.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeChartData.h"
#include "FakeMainWindow.h"
#include "Forms.h"
#include "SbaSettings.h"
#include "Screen.h"
#include "TestChartForm.h"

namespace sba {
namespace {

using test::TFakeChartData;
using test::TFakeMainWindow;
using test::TTestChartForm;

// Messages shown or hidden for one test; the general settings' DefBackColor removed.
class ChartFormTest : public ::testing::Test {
protected:
    // savedHide_ is set in the initialiser list, so it takes the global flag's value before the
    // body overwrites it. Moving the copy into the body below the assignment would save false
    // every time.
    ChartFormTest() : savedHide_(HideMessages) {
        HideMessages = false;
        // A back colour left in the settings would reach each window created afterwards. The
        // colour test expects clWindow from its first window, which holds only while this key is
        // absent.
        GetGeneralSettingsIni()->DeleteKey("Display", "DefBackColor");
    }
    // Several tests set HideMessages to true halfway and leave it so. They rely on this destructor
    // to put the global back, also when an assertion ends the test early.
    ~ChartFormTest() override { HideMessages = savedHide_; }

    // The form gets no owner component, so the returned pointer is what holds it. Tests keep it in
    // a local variable, which ends before the fixture's own members do.
    static TComponentPtr<TTestChartForm> NewForm() { return MakeComponent<TTestChartForm>(nullptr); }

    // A window attached to a chart of one line series info.
    TComponentPtr<TTestChartForm> AttachedForm() {
        // The order matters: the data gets its series info first, then moves into the chart, and
        // the finished chart goes to the form. After the move the local pointer is empty, so tests
        // that need the fake again fetch it through GetChartData() and cast it back.
        auto data = std::make_unique<TFakeChartData>();
        data->AddInfo(test::TFakeInfoSpec{});
        chart_ = TSba_Chart::CreateWithData(std::move(data), 0);
        chart_->Title = "Hits per Second";
        auto form = NewForm();
        form->AttachChart(chart_.get());
        return form;
    }

    // The form is handed a plain pointer to this chart. Keeping the chart in the fixture lets it
    // outlive the form, which is a local of the test body and is destroyed first.
    std::unique_ptr<TSba_Chart> chart_;

private:
    bool savedHide_;
};

// A window without a chart is enough here: the values come from creation alone. Later tests build
// on several of them, such as the selection line at tool index 0 and the client size of 708 by
// 517.
TEST_F(ChartFormTest, ComponentsAfterCreation) {
    auto form = NewForm();
    EXPECT_EQ(form->BorderStyle, TFormBorderStyle::bsNone);
    EXPECT_EQ(form->BorderIcons, 0);
    EXPECT_EQ(form->Color, clBtnFace);
    EXPECT_EQ(form->Font.Name, "MS Sans Serif");
    EXPECT_EQ(form->Font.Height, -11);
    EXPECT_EQ(form->Menu, form->GraphMainMenu);
    EXPECT_EQ(form->GetMainMenu(), form->GraphMainMenu);
    EXPECT_EQ(form->GetToolBar(), form->GraphToolBar);
    EXPECT_EQ(form->GetTeeChart(), form->MainChart);
    EXPECT_TRUE(form->HasTeeChart());

    // Headless sizes: the chart fills the client area while the breaking-measurement panel hides.
    EXPECT_EQ(form->ClientWidth(), 708);
    EXPECT_EQ(form->ClientHeight(), 517);
    EXPECT_EQ(form->MainChart->Width, 708);
    // The chart takes the full client height of 517. If the hidden panel still claimed its 25
    // pixels, the height would be 492.
    EXPECT_EQ(form->MainChart->Height, 517);
    EXPECT_FALSE(form->PanelBDMsr->Visible);
    EXPECT_EQ(form->PanelBDMsr->Height, 25);
    EXPECT_EQ(form->LabelBDMsr->Caption(), "Breaking Measurement:");
    EXPECT_TRUE(form->dxPopupEditBDMsr->ReadOnly);

    EXPECT_EQ(form->XSelectLineColor->Pen.Color, 33023u);
    EXPECT_EQ(form->XSelectLineColor->Pen.Width, 3);
    // Index 0 means the selection line is the chart's first tool. ShowNoData expects it at the
    // same index after the other tools have been cleared.
    EXPECT_EQ(form->MainChart->ToolIndex(form->XSelectLineColor), 0);
    // The next lines dereference the pointer, so a null value has to stop the test here instead of
    // crashing it.
    ASSERT_NE(form->SavedSelectionLine, nullptr);
    EXPECT_EQ(form->SavedSelectionLine->Pen, form->XSelectLineColor->Pen);
    // The cast only asks whether a handler is assigned. What the handler does when a drag ends is
    // not exercised here.
    EXPECT_TRUE(static_cast<bool>(form->SavedSelectionLine->OnEndDragLine));
    EXPECT_EQ(form->HintTimer->Interval, 1000u);
    // Both timers must start switched off; otherwise they would begin counting as soon as the
    // window exists, before anything asked for a delay.
    EXPECT_FALSE(form->HintTimer->Enabled);
    EXPECT_EQ(form->DelayTimer->Interval, 1500u);
    EXPECT_FALSE(form->DelayTimer->Enabled);

    const TChartLegend& legend = form->MainChart->Legend;
    EXPECT_EQ(legend.Alignment, TLegendAlignment::laBottom);
    EXPECT_FALSE(legend.Visible);
    EXPECT_EQ(legend.ColorWidth, 40);
    EXPECT_EQ(legend.MaxNumRows, 5);
    EXPECT_EQ(legend.SymbolWidth, 15);

    const TChart& chart = *form->MainChart;
    EXPECT_EQ(chart.AllowPanning, TPanningMode::pmNone);
    EXPECT_EQ(chart.MarginTop, 0);
    EXPECT_EQ(chart.Chart3DPercent, 30);
    EXPECT_EQ(chart.Title.Font.Height, -13);
    EXPECT_TRUE(chart.Title.Font.Bold());
    EXPECT_TRUE(chart.LeftAxis.LabelsMultiLine);
    EXPECT_EQ(chart.LeftAxis.LabelsSize, 30);
    EXPECT_EQ(chart.BottomAxis.Title.Font.Height, -13);
    EXPECT_EQ(chart.Zoom.Pen.Color, clRed);
    EXPECT_FALSE(chart.BackWall.Transparent);
    EXPECT_EQ(chart.LeftAxis.Grid.Style, psSolid);
    ASSERT_NE(form->DefaultAxes, nullptr);
    // The form file's axes, taken before the window's colours.
    EXPECT_EQ(form->DefaultAxes->LeftAxis.Grid.Style, psSolid);
    EXPECT_EQ(form->DefaultAxes->LeftAxis.LabelsSize, 30);
    EXPECT_TRUE(form->DefaultAxes->LeftAxis.LabelsMultiLine);
    EXPECT_EQ(form->DefaultAxes->BottomAxis.Title.Font.Height, -13);
    // This is the check that dates the copy. The live bottom axis has clBtnText labels after
    // creation, as the colour test shows, so finding that colour here would mean DefaultAxes was
    // taken after the recolouring and no longer holds the form file's state.
    EXPECT_NE(form->DefaultAxes->BottomAxis.LabelsFont.Color, clBtnText);
    EXPECT_TRUE(form->PieMarksVisible);
    EXPECT_EQ(form->HintSeries, -1);
    EXPECT_EQ(form->DataGeneration, 0);
    EXPECT_NE(form->ColorTable, nullptr);

    ASSERT_EQ(form->dxBarManager->BarCount(), 1);
    EXPECT_EQ(form->dxBarManager->Bars(0).Name, "FloatingBreakdown");
    EXPECT_EQ(form->dxBarManager->Bars(0).Caption, "Breakdown");
    EXPECT_FALSE(form->dxBarManager->AllowCustomizing);
    EXPECT_EQ(form->HorizontalScrollBar->LargeChange, 3000);
    EXPECT_EQ(form->HorizontalScrollBar->SmallChange, 300);
    // The hidden tabs are a bit mask compared as a whole. Hiding one more tab, or showing one of
    // these two, changes the number and fails the check.
    EXPECT_EQ(form->ChartOptionEditor->HiddenTabs, static_cast<uint32_t>(cetSeriesData | cetTools));
}

// The expected values are the state of a fresh window without a chart, so the enabled column
// describes the starting point and not what holds once a graph is attached.
TEST_F(ChartFormTest, ActionsAsTheFormGivesThem) {
    auto form = NewForm();
    // One expected action. The pointers refer to components of the form above, so the rows are
    // valid only as long as that form lives.
    struct Row {
        TAction* action;
        const char* caption;
        const char* hint;
        const char* shortCut;
        int help;
        bool enabled;
    };
    // The position of a row is also the action's index in ActionList1. A new action needs its row
    // at the matching place, and the count checked below has to rise with it.
    const std::vector<Row> rows = {
        {form->ActionFilterGroupBy, "Set &Filter/Group By...", "Set Filter/Group By...", "Ctrl+T", 524, true},
        {form->ActionGranularity, "Set &Granularity...", "Set Granularity", "Ctrl+G", 523, true},
        {form->actionOverlay, "&Merge Graphs...", "Merge Graphs", "Ctrl+M", 532, true},
        {form->ActionUndoZoom, "Clear &Zoom", "Zoom out", "", 0, false},
        {form->ActionClearFilter, "&Clear Filter/Group By", "Clear Filter and Group By", "Ctrl+E", 0, false},
        {form->ActionRawData, "View &Raw Data", "View Raw Data", "", 0, false},
        {form->ActionGraphOptions, "&Options", "Set Graph Display Options", "Ctrl+I", 521, true},
        {form->ActionConfigureMeasurements, "Configure Measurements...", "", "", 0, true},
        {form->ActionLegendColumns, "Legend Columns...", "", "", 0, true},
        {form->ActionFindCorr, "Auto &Correlate...", "Auto Correlate", "Ctrl+R", 1129, true},
        {form->ActionStandardize, "View Measurement Trends", "Standardize Values", "", 1122, true},
        {form->ActionShowMsrDescription, "Show Measurement &Description...", "", "", 1184, true},
        {form->ActionShowCursor, "View Cursor", "Display cursor", "Ctrl+U", 1175, true},
        {form->ActionWANOverlay, "Overlay with WAN Emulation", "", "", 1180, true},
        {form->ActionAppSight, "Launch Identify A&ppSight...", "", "Ctrl+P", 0, true},
    };
    // The count is asserted before the loop because each row is then used as an index into the
    // list. With fewer than 15 actions the later lookups would run past its end.
    ASSERT_EQ(form->ActionList1->ActionCount(), 15);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        // All rows share the same expectations, so the caption is added to a failure message to
        // tell which action broke.
        SCOPED_TRACE(r.caption);
        EXPECT_EQ(form->ActionList1->Actions(static_cast<int>(i)), r.action);
        EXPECT_EQ(r.action->Caption(), r.caption);
        EXPECT_EQ(r.action->Hint(), r.hint);
        // Short cuts are compared as text, so the table stays readable. An action without one
        // gives an empty string, as for ActionRawData.
        EXPECT_EQ(ShortCutToText(r.action->ShortCut), r.shortCut);
        EXPECT_EQ(r.action->HelpContext(), r.help);
        EXPECT_EQ(r.action->Enabled(), r.enabled);
    }
    // Visibility is separate from the enabled state: the table above expects this action enabled,
    // yet it starts hidden.
    EXPECT_FALSE(form->ActionAppSight->Visible());
    EXPECT_TRUE(form->ActionFindCorr->Visible());
}

// Lists the captions of one menu level in order. Submenus are not entered, so "Comments" counts as
// a single entry, separators appear as "-", and an empty menu gives an empty list.
std::vector<std::string> Captions(const TMenuItem& menu) {
    std::vector<std::string> out;
    for (int i = 0; i < menu.Count(); ++i) out.push_back(menu.Items(i).Caption);
    return out;
}

// Captions prove the order, while names, actions and addresses prove which component sits at a
// position. Inserting an entry into either menu therefore means updating the list and also the
// fixed indices used below it.
TEST_F(ChartFormTest, ViewMenuAndPopupMenuInOrder) {
    auto form = NewForm();
    ASSERT_EQ(form->GraphMainMenu->Items.Count(), 1);
    EXPECT_EQ(&form->GraphMainMenu->Items.Items(0), form->Graph1);
    EXPECT_EQ(form->Graph1->Caption, "&View");
    EXPECT_EQ(form->Graph1->GroupIndex, 3);
    // The list has 23 entries, at indices 0 to 22. The checks that follow count in it: 18 is the
    // display options entry, 20 the comments submenu and 22 the last entry.
    const std::vector<std::string> view = {"Set &Filter/Group By...", "Set &Granularity...", "View Measurement Trends",
                                           "View Cursor", "View &Raw Data", "Launch Identify A&ppSight...", "-", "-",
                                           "&Merge Graphs...", "Overlay with WAN Emulation", "-", "Auto &Correlate...",
                                           "-", "Configure Measurements...", "Show Measurement &Description...",
                                           "Legend Columns...", "-", "&Clear Filter/Group By",
                                           "Clear &Display Options ", "-", "Comments", "-", "Display &Options..."};
    EXPECT_EQ(Captions(*form->Graph1), view);
    // Entries 6 and 7 are both separators with the caption "-", so only their names can show that
    // they are the right two and in the right order.
    EXPECT_EQ(form->Graph1->Items(6).Name(), "MenuItemBeginBD2");
    EXPECT_EQ(form->Graph1->Items(7).Name(), "MenuItemEndBD2");
    // The menu entry keeps a caption of its own. It reads "Clear &Display Options " although the
    // action bound to it is captioned "Clear &Zoom", so the caption list alone would not reveal a
    // wrong binding.
    EXPECT_EQ(form->Graph1->Items(18).Action(), form->ActionUndoZoom);
    EXPECT_EQ(form->Graph1->Items(22).Action(), form->ActionGraphOptions);
    EXPECT_EQ(&form->Graph1->Items(20), form->mnuMainNotes);
    // The comments submenu sits at index 17 in the popup menu but at 20 in the main menu, since
    // the two menus differ in their entries and separators.
    EXPECT_EQ(&form->ChartPopupMenu->Items.Items(17), form->pmMainNotes);
    EXPECT_EQ(form->ChartPopupMenu->Items.Items(6).Name(), "MenuItemBeginBD1");
    EXPECT_EQ(form->ChartPopupMenu->Items.Items(7).Name(), "MenuItemEndBD1");
    EXPECT_EQ(&form->pmMainNotes->Items(1), form->pmnuNotesEdit);
    const TMenuItem& comments = *form->mnuMainNotes;
    // Both children are read by index below, so the test stops here if one of them is absent.
    ASSERT_EQ(comments.Count(), 2);
    EXPECT_EQ(comments.Items(0).Caption, "Add...");
    EXPECT_EQ(ShortCutToText(comments.Items(0).ShortCut), "Ctrl+D");
    EXPECT_EQ(&comments.Items(1), form->mnuNotesEdit);
    EXPECT_EQ(comments.Items(1).Caption, "Edit... ");
    // The same short cut as the filter command, as the form gives it.
    EXPECT_EQ(ShortCutToText(comments.Items(1).ShortCut), "Ctrl+T");

    const std::vector<std::string> popup = {"Set &Filter/Group By...", "Set &Granularity...", "View Measurement Trends",
                                            "View Cursor", "View &Raw Data", "Launch Identify A&ppSight...", "-", "-",
                                            "&Merge Graphs...", "Overlay with WAN Emulation", "Auto &Correlate...", "-",
                                            "&Clear Filter/Group By", "Undo", "Redo", "Clear &Display Options ", "-",
                                            "Comments", "Show Measurement &Description...", "-", "Display &Options..."};
    EXPECT_EQ(Captions(form->ChartPopupMenu->Items), popup);
    // A new window has no action to undo or redo yet, so both entries start disabled.
    EXPECT_FALSE(form->mnuUnDoAction->Enabled);
    EXPECT_EQ(form->mnuUnDoAction->HelpContext, 1024);
    EXPECT_FALSE(form->mnuReDoAction->Enabled);
    EXPECT_EQ(form->mnuReDoAction->HelpContext, 1025);
    EXPECT_EQ(form->ChartPopupMenu->Items.Items(17).Count(), 2);

    // The tool bar's buttons in order, bound to their actions.
    std::vector<std::string> names;
    // Buttons are collected by component name, since the numbers in the names say nothing about
    // position: ToolButton6 is the third button and ToolButton5 the last.
    for (int i = 0; i < form->GraphToolBar->ButtonCount(); ++i) names.push_back(form->GraphToolBar->Buttons(i)->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"SettingsToolBtn", "ClearToolBtn", "ToolButton6", "ToolButtonBeginBD",
                                               "ToolButtonEndBD", "btnMerge", "ToolButton3", "ToolButton1",
                                               "ToolButton4", "ToolButton2", "btnCrNote", "btnArrow", "ToolButton5"}));
    EXPECT_EQ(form->ToolButton6->Action(), form->ActionGranularity);
    EXPECT_EQ(form->btnCrNote->Hint, "Add comment");
    EXPECT_EQ(form->btnArrow->Hint, "Draw arrow");
    // The tool bar is filled and bound although it is not visible in the form itself.
    EXPECT_FALSE(form->GraphToolBar->Visible);
    EXPECT_EQ(form->GraphToolBar->ButtonWidth, 25);
}

TEST_F(ChartFormTest, ChartColoursAndTheBackColourSetting) {
    auto form = NewForm();
    const TChart& chart = *form->MainChart;
    EXPECT_EQ(chart.Title.Font.Color, clBtnText);
    EXPECT_EQ(chart.Color, clBtnFace);
    EXPECT_EQ(chart.BackWall.Pen.Color, clWindowText);
    // The three axes must carry the same colours, and the loop keeps them in step. The grid line
    // is the one part that takes a different colour from the rest.
    for (const TChartAxis* axis : {&chart.LeftAxis, &chart.RightAxis, &chart.BottomAxis}) {
        EXPECT_EQ(axis->Title.Font.Color, clBtnText);
        EXPECT_EQ(axis->AxisPen.Color, clBtnText);
        EXPECT_EQ(axis->Ticks.Color, clBtnText);
        EXPECT_EQ(axis->MinorTicks.Color, clBtnText);
        EXPECT_EQ(axis->LabelsFont.Color, clBtnText);
        EXPECT_EQ(axis->Grid.Color, clGradientInactiveCaption);
    }
    EXPECT_EQ(chart.BackColor(), clWindow);

    // The setting is written after the first window exists and a second window is made to read it.
    // That shows the value is picked up when a window is created, with clWindow as the fallback
    // without the key.
    GetGeneralSettingsIni()->WriteInteger("Display", "DefBackColor", 0x00C0FFEE);
    auto other = NewForm();
    EXPECT_EQ(other->MainChart->BackColor(), 0x00C0FFEEu);
    // The constructor clears the key for the next test of this fixture, but tests elsewhere may
    // read the same settings, so the value is not left behind.
    GetGeneralSettingsIni()->DeleteKey("Display", "DefBackColor");
}

// A bracket is one BeginBusy and one EndBusy. The test gives the commands a mixture of states
// first, because a restore that simply enabled everything, or returned to the creation defaults,
// would otherwise go unnoticed.
TEST_F(ChartFormTest, BusyBracketDoesNotNestAndRestoresWhatItSaved) {
    TFakeMainWindow main;
    auto form = NewForm();
    // These values differ from the ones after creation: raw data starts disabled and auto
    // correlate starts enabled. Getting exactly these back proves that EndBusy uses the saved
    // states.
    form->ActionRawData->Enabled = true;
    form->ActionAppSight->Visible = true;
    form->ActionAppSight->Enabled = true;
    form->ActionFindCorr->Enabled = false;

    form->BeginBusy();
    EXPECT_TRUE(form->IsBusy());
    // Entering the busy state sends notification 4 to the main window and leaving it sends 5.
    // Comparing the whole list also rules out an extra notification in between.
    EXPECT_EQ(main.Notifications, (std::vector<int32_t>{4}));
    for (TAction* a : {form->actionOverlay, form->ActionUndoZoom, form->ActionRawData, form->ActionGraphOptions,
                       form->ActionClearFilter, form->ActionStandardize, form->ActionFindCorr, form->ActionAppSight})
        EXPECT_FALSE(a->Enabled()) << a->Name();
    EXPECT_FALSE(form->Graph1->Enabled);
    EXPECT_FALSE(form->btnCrNote->Enabled);
    EXPECT_FALSE(form->btnArrow->Enabled);

    // The second call saves nothing over the first one's states.
    form->BeginBusy();
    // A second notification would show that the call had started a new bracket. Had it saved the
    // states again, it would have stored the disabled ones, and EndBusy would have left the
    // commands off.
    EXPECT_EQ(main.Notifications.size(), 1u);
    // A command changing a remembered state while busy changes the copy.
    form->SavedCommands[3] = true;  // ActionClearFilter

    form->EndBusy();
    // One EndBusy ends the state although BeginBusy ran twice, so the calls are not counted and an
    // inner pair would end the outer one.
    EXPECT_FALSE(form->IsBusy());
    EXPECT_EQ(main.Notifications, (std::vector<int32_t>{4, 5}));
    EXPECT_TRUE(form->ActionRawData->Enabled());
    EXPECT_TRUE(form->actionOverlay->Enabled());
    // It was disabled at creation and nobody touched it, so restoring means leaving it off.
    EXPECT_FALSE(form->ActionUndoZoom->Enabled());
    EXPECT_TRUE(form->ActionClearFilter->Enabled());
    EXPECT_TRUE(form->ActionStandardize->Enabled());
    EXPECT_FALSE(form->ActionFindCorr->Enabled());
    EXPECT_TRUE(form->ActionAppSight->Visible());
    // This command was enabled before the bracket and does not come back enabled, unlike the raw
    // data command. Only its visibility is unchanged.
    EXPECT_FALSE(form->ActionAppSight->Enabled());
    EXPECT_TRUE(form->Graph1->Enabled);
    EXPECT_TRUE(form->ActionGraphOptions->Enabled());
    EXPECT_TRUE(form->btnCrNote->Enabled);
    EXPECT_TRUE(form->btnArrow->Enabled);

    // An EndBusy without an open bracket does nothing, so the list stays at its two notifications,
    // 4 and 5.
    form->EndBusy();
    EXPECT_EQ(main.Notifications.size(), 2u);
}

TEST_F(ChartFormTest, BusyBracketDisablesTheApplicationUnlessSilent) {
    TFakeMainWindow main;
    // A second, unrelated window is shown so that the effect on the rest of the application can be
    // observed. The busy form's own commands could not show it.
    auto other = MakeComponent<TForm>(nullptr);
    other->Show();
    auto form = NewForm();

    form->BeginBusy();
    EXPECT_FALSE(other->Enabled);
    form->EndBusy();
    EXPECT_TRUE(other->Enabled);

    HideMessages = true;
    // The first bracket has already recorded its notifications. Emptying the list lets the check
    // at the end speak for the silent bracket alone.
    main.Notifications.clear();
    form->ActionRawData->Enabled = true;
    form->BeginBusy();
    // With HideMessages set, the bracket still switches the form's own commands off and on, but it
    // leaves other windows enabled and sends the main window nothing.
    EXPECT_TRUE(other->Enabled);
    EXPECT_FALSE(form->ActionRawData->Enabled());
    EXPECT_FALSE(form->Graph1->Enabled);
    form->EndBusy();
    EXPECT_TRUE(form->ActionRawData->Enabled());
    EXPECT_TRUE(form->Graph1->Enabled);
    EXPECT_TRUE(main.Notifications.empty());
}

TEST_F(ChartFormTest, BusyBracketWithoutMainWindow) {
    // The test means something only without a main window. One left registered by another test
    // would make the calls below succeed for the wrong reason.
    ASSERT_EQ(GetMainWindow(), nullptr);
    auto form = NewForm();
    form->BeginBusy();
    form->EndBusy();
    EXPECT_FALSE(form->IsBusy());
    EXPECT_TRUE(form->Graph1->Enabled);
}

// Disabling and updating are checked one after the other on the same window, so the second half
// starts from commands that are known to be off.
TEST_F(ChartFormTest, UpdateAndDisableCommands) {
    auto form = NewForm();
    const std::vector<TMenuItem*> items = {form->FilterBy2,    form->mnuOverlay, form->mnuUndoZoom,
                                           form->N3dimensional1, form->Settings1, form->mnuZoomOut,
                                           form->mnuMergeGraphs, form->Options1};
    for (TMenuItem* item : items) {
        // These items hang in no menu, so the menu tests cannot reach them. They still belong to
        // the form as components, which is why FindComponent has to return the same object by
        // name.
        EXPECT_EQ(item->Parent(), nullptr) << item->Name();
        EXPECT_EQ(form->FindComponent(item->Name()), item);
    }
    form->DisableCommands();
    for (TMenuItem* item : items) EXPECT_FALSE(item->Enabled) << item->Name();
    for (TAction* a : {form->ActionRawData, form->ActionGranularity, form->ActionConfigureMeasurements,
                       form->ActionLegendColumns, form->ActionClearFilter, form->ActionStandardize,
                       form->ActionFindCorr, form->ActionAppSight})
        EXPECT_FALSE(a->Enabled()) << a->Name();

    // The action is checked beforehand so that clearing the mark is visible. Without this line the
    // later check would pass even if UpdateCommands left the mark alone.
    form->ActionStandardize->Checked = true;
    form->UpdateCommands();
    for (TMenuItem* item : items) EXPECT_TRUE(item->Enabled) << item->Name();
    EXPECT_TRUE(form->ActionConfigureMeasurements->Enabled());
    EXPECT_TRUE(form->ActionLegendColumns->Enabled());
    EXPECT_TRUE(form->ActionStandardize->Enabled());
    EXPECT_FALSE(form->ActionStandardize->Checked());
    // UpdateCommands does not enable everything that DisableCommands switched off. This window has
    // no chart attached, and the raw data command stays disabled.
    EXPECT_FALSE(form->ActionRawData->Enabled());
}

TEST_F(ChartFormTest, LegendCommandsNotifyTheMainWindow) {
    TFakeMainWindow main;
    auto form = NewForm();
    form->ActionConfigureMeasurements->Execute();
    form->ActionLegendColumns->Execute();
    EXPECT_EQ(main.Notifications, (std::vector<int32_t>{6, 7}));
    // The main window is still registered at this point, so the missing third notification is due
    // to the flag alone.
    HideMessages = true;
    form->ActionLegendColumns->Execute();
    EXPECT_EQ(main.Notifications.size(), 2u);
}

TEST_F(ChartFormTest, ShowNoData) {
    auto form = AttachedForm();
    // The cast is valid because AttachedForm built the chart over this fake. The reference is used
    // later to see what the form changed in the data.
    auto& data = *static_cast<TFakeChartData*>(chart_->GetChartData());
    ASSERT_EQ(form->MainChart->SeriesCount(), 1);
    form->MainChart->Legend.Visible = true;
    // The annotation, the arrow, the cursor and the visible panel are set up for one purpose: each
    // is something the no-data display has to clear, and without them the checks at the end would
    // prove nothing.
    form->MainChart->AddTool<TAnnotationTool>()->Text = "a comment";
    auto* arrows = form->MainChart->AddTool<TDrawLineTool>();
    arrows->Lines.push_back({{1, 1}, {2, 2}});
    form->ActionShowCursor->Execute();  // the window's cursor
    form->SmartCorrPanel->Visible = true;
    EXPECT_TRUE(form->HasNotes());

    // PrepareRebuild runs before ShowNoData here, so the checks below describe the result of the
    // two calls together.
    form->PrepareRebuild();
    form->ShowNoData();
    ASSERT_EQ(form->MainChart->SeriesCount(), 1);
    const auto* shape = dynamic_cast<const TChartShape*>(form->MainChart->Series(0));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->Text, (std::vector<std::string>{"No data available for current settings"}));
    // The size is read through a non-const font, so the cast drops the const. Nothing is written
    // to the font.
    EXPECT_EQ(static_cast<int>(const_cast<TFont&>(shape->Font).Size), 14);
    EXPECT_EQ(shape->Font.Color, clBlue);
    EXPECT_TRUE(shape->Font.Bold());
    // The shape spans 20 to 80 both ways on axes fixed at 0 to 100, so it covers the middle 60
    // percent and leaves 20 on each side. Automatic axes would change that placing.
    EXPECT_EQ(shape->X0, 20);
    EXPECT_EQ(shape->Y0, 20);
    EXPECT_EQ(shape->X1, 80);
    EXPECT_EQ(shape->Y1, 80);
    EXPECT_EQ(shape->Tag, 0);
    // The message shape stands for no series of the graph, so the lookup from a chart series to
    // its tag has to give null for it.
    EXPECT_EQ(GetChartSeriesTag(*shape), nullptr);
    for (const TChartAxis* axis : {&form->MainChart->BottomAxis, &form->MainChart->LeftAxis}) {
        EXPECT_FALSE(axis->Automatic);
        EXPECT_EQ(axis->Minimum, 0);
        EXPECT_EQ(axis->Maximum, 100);
    }
    EXPECT_FALSE(form->MainChart->Legend.Visible);
    EXPECT_FALSE(form->GraphToolBar->Enabled);
    EXPECT_FALSE(form->ActionGranularity->Enabled());
    EXPECT_FALSE(form->FilterBy2->Enabled);
    EXPECT_TRUE(data.NoData);
    EXPECT_TRUE(form->IsNoData());
    // The data loses its series infos as well as being flagged. A later rebuild therefore needs
    // new infos first, as the next test supplies.
    EXPECT_EQ(data.SeriesInfoCount(), 0);
    EXPECT_FALSE(form->HasNotes());
    EXPECT_FALSE(form->SmartCorrPanel->Visible);
    // The selection line stays, and the arrow tool without its arrows.
    EXPECT_EQ(form->MainChart->ToolCount(), 2);
    EXPECT_EQ(form->MainChart->ToolIndex(form->XSelectLineColor), 0);
    EXPECT_EQ(form->MainChart->ToolIndex(arrows), 1);
    EXPECT_TRUE(arrows->Lines.empty());
    EXPECT_FALSE(form->ActionShowCursor->Checked());
    // The layout of the no-data display at the chart's size.
    EXPECT_FALSE(form->MainChart->OwnLayout().LegendShown);
}

TEST_F(ChartFormTest, TheRebuildClearsTheNoDataFlagAndAGraphWithoutSeriesRaises) {
    auto form = AttachedForm();
    auto& data = *static_cast<TFakeChartData*>(chart_->GetChartData());
    form->ShowNoData();
    // ShowNoData emptied the series infos, so one is added before the rebuild. Without it the
    // rebuild would have nothing to draw and could not show the flag being cleared.
    data.AddInfo(test::TFakeInfoSpec{});
    form->Rebuild();
    EXPECT_FALSE(data.NoData);
    EXPECT_EQ(form->SeriesCount, 1);

    data.ClearSeriesInfos();
    // The data does hold an info here, but one with no series in it. The exception therefore
    // depends on there being no series to draw, not just on an empty list of infos.
    data.AddInfo(test::TFakeInfoSpec{.SeriesCount = 0});
    EXPECT_THROW(form->Rebuild(), ESba_NoDataException);
}

TEST_F(ChartFormTest, HasNotesNeedsAnAnnotationOrAnArrow) {
    auto form = NewForm();
    EXPECT_FALSE(form->HasNotes());
    auto* arrows = form->MainChart->AddTool<TDrawLineTool>();
    // An arrow tool without lines does not count as a note. This matters because ShowNoData leaves
    // such an empty tool on the chart.
    EXPECT_FALSE(form->HasNotes());
    arrows->Lines.push_back({{0, 0}, {1, 1}});
    EXPECT_TRUE(form->HasNotes());
    // The arrow tool is removed first so that the annotation alone has to account for the result.
    // It counts even with no text.
    form->MainChart->RemoveTool(arrows);
    form->MainChart->AddTool<TAnnotationTool>();
    EXPECT_TRUE(form->HasNotes());
}

TEST_F(ChartFormTest, CopyToClipboardPutsTheChartThere) {
    auto form = AttachedForm();
    // Clearing first makes sure the bitmap found afterwards comes from this copy and not from an
    // earlier one.
    Clipboard().Clear();
    form->CopyToClipboard();
    ASSERT_TRUE(Clipboard().HasBitmap());
    const TBitmap bitmap = Clipboard().Bitmap();
    EXPECT_EQ(bitmap.Width(), 708);
    EXPECT_EQ(bitmap.Height(), 517);
    // The chart's panel colour fills the corner.
    EXPECT_EQ(bitmap.Pixels(0, 0), ColorToRGB(clBtnFace));
}

TEST_F(ChartFormTest, CreatedThroughTheViewConstructorWithItsChart) {
    auto data = std::make_unique<TFakeChartData>();
    data->AddInfo(test::TFakeInfoSpec{});
    chart_ = TSba_Chart::CreateWithData(std::move(data), 0);
    chart_->Title = "Running Vusers";
    // This time the window has an owner, which destroys it, and the plain pointer below must not
    // be deleted. The owner is a local, so the window goes before the chart held by the fixture.
    auto owner = MakeComponent<TComponent>(nullptr);
    auto* form = TSba_ChartView::CreateWithChart<TTestChartForm>(owner.get(), chart_.get());
    ASSERT_NE(form, nullptr);
    // Creating a window together with its chart rebuilds it exactly once. A second rebuild would
    // repeat the drawing work for the same result.
    EXPECT_EQ(form->Rebuilds, 1);
    EXPECT_EQ(form->Caption(), "Running Vusers");
    EXPECT_EQ(form->MainChart->Title.Text, (std::vector<std::string>{"Running Vusers"}));
    EXPECT_TRUE(form->ActionUndoZoom->Enabled());
    // A null chart gives no window at all, so callers have to check the result.
    EXPECT_EQ(TSba_ChartView::CreateWithChart<TTestChartForm>(owner.get(), nullptr), nullptr);
}

TEST_F(ChartFormTest, MainWindowServicesDoNothingWithoutAMainWindow) {
    ASSERT_EQ(GetMainWindow(), nullptr);
    // These calls have nobody to go to and must return quietly. They are not kept for later
    // either: the main window created below records a single notification 1, from its own scope.
    NotifyMainForm(1);
    RefreshAllViews();
    SetSessionModified(true);
    SelectLegendPoint(-1, -1, -1);
    {
        // The fake is the main window exactly as long as it lives. The inner scope ends it, and
        // the last check of the test confirms that the registration is gone with it.
        TFakeMainWindow main;
        EXPECT_EQ(GetMainWindow(), &main);
        NotifyMainForm(1);
        RefreshAllViews();
        SetSessionModified(true);
        SelectLegendMeasurement("Hits", true);
        SortLegendByColumn(13, 1, false);
        UpdateBreakdownPanel(true);
        UpdateMainCommands();
        AddGraphTab(nullptr, true, true, -1);
        // From here on a modification is not passed on. The recorded list holds only the earlier
        // true and not the false sent next.
        HideMessages = true;
        SetSessionModified(false);
        EXPECT_EQ(main.Notifications, (std::vector<int32_t>{1}));
        EXPECT_EQ(main.Refreshes, 1);
        EXPECT_EQ(main.Modified, (std::vector<bool>{true}));
        EXPECT_EQ(main.LegendMeasurements, (std::vector<std::string>{"Hits"}));
        // The record holds the first two arguments of the call, 13 and 1. The third one, false, is
        // not covered by this check.
        EXPECT_EQ(main.LegendSorts, (std::vector<std::vector<int32_t>>{{13, 1}}));
        EXPECT_EQ(main.BreakdownPanelUpdates, (std::vector<bool>{true}));
        EXPECT_EQ(main.CommandUpdates, 1);
        EXPECT_EQ(main.TabPositions, (std::vector<int32_t>{-1}));
    }
    EXPECT_EQ(GetMainWindow(), nullptr);
}

}  // namespace
}  // namespace sba
