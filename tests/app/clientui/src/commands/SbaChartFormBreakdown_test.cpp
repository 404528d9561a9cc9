/*
 * Checks how a chart window makes, shows, runs and discards its breakdown and tree commands, and
 * how its panel names the breaking measurement. The services object holds the definitions, decides
 * through replaceable functions which of them apply, and records the calls that the commands make.
 * Definitions and tree items come before the window, since building it makes the commands; later
 * changes to the functions need a rebuild or a click to show. A click selects a series and updates
 * the commands, while a rebuild replaces them and parks the old ones in CommandBin. Later tests
 * cover the interval under the selection line, the alignment of area series and the panel's text.
 */
#include <stdexcept>

#include <utility>

#include "BreakdownCommandsFixture.h"
#include "FrameMsrNameProps.h"
#include "SbaData.h"
#include "SbaDiscreteDimension.h"
#include "SbaSeriesInfo.h"

namespace sba::test {

TEST_F(BreakdownCommandsTest, FiveRebuildsLeaveOneVisibleSetAndAnEmptyBin) {
    services.Def(services.Item("Break by Host", "Hosts"), services.Item("Remove Host", "Hosts"));
    services.Build("Show Measurements Tree");
    // Without this the remove command would not show: in the tests that leave the function alone,
    // a definition gives one visible button, not two.
    services.UpApplies = [](const TMsrBD&, TSba_Series*) { return true; };
    auto form = Form(Graph());
    int components = 0;
    for (int round = 0; round < 5; ++round) {
        form->Rebuild();
        // The count is taken after the second rebuild, when a full set has already been replaced
        // once. The final count follows three more rebuilds and the last click, so a component
        // left behind by either would make the two differ.
        if (round == 1) components = form->ComponentCount();
        Click(*form, 0);
    }
    EXPECT_EQ(form->ComponentCount(), components);
    EXPECT_TRUE(form->CommandBin.empty());
    EXPECT_EQ(form->BreakdownActions.size(), 6u);  // down, up and tree: menu and button actions
    EXPECT_EQ(VisiblePopupItems(*form), 3);
    EXPECT_EQ(VisibleToolButtons(*form), 3);
    EXPECT_EQ(BarLinks(*form), 3);
    EXPECT_EQ(CategoryMenus(form->ChartPopupMenu->Items, form->MenuItemBeginBD1, form->MenuItemEndBD1), 2);
    EXPECT_EQ(CategoryMenus(*form->Graph1, form->MenuItemBeginBD2, form->MenuItemEndBD2), 2);
    EXPECT_EQ(services.ToolsMade, 1);
}

TEST_F(BreakdownCommandsTest, ARebuildUnderItsHandlerKeepsTheCommandsUntilTheNextRebuild) {
    services.Def(services.Item("Break by Host", "Hosts"), services.Item("Remove Host", "Hosts"));
    auto form = Form(Graph());
    Click(*form, 0);
    TAction* action = services.Defs.at(0).DownAction;
    ASSERT_TRUE(action && action->Enabled);
    // The rebuild runs inside the command's own handler. Freeing the action there would destroy an
    // object whose Execute is still on the stack, so the window has to keep it alive until a later
    // rebuild.
    services.OnApply = [&] { form->Rebuild(); };
    EXPECT_TRUE(action->Execute());
    ASSERT_EQ(services.Calls.size(), 1u);
    EXPECT_FALSE(services.Calls[0].Remove);
    EXPECT_FALSE(services.Calls[0].InPlace);
    EXPECT_EQ(services.Calls[0].Series, Data().GetSeriesInfo(0)->GetSeries(0));
    EXPECT_FALSE(form->CommandBin.empty());  // the running command was parked, not freed
    // Reading the old action here is valid only because it is parked; after the next rebuild the
    // pointer must not be used.
    EXPECT_FALSE(action->Visible);
    services.OnApply = nullptr;
    form->Rebuild();
    EXPECT_TRUE(form->CommandBin.empty());
    EXPECT_EQ(VisibleToolButtons(*form), 1);
}

TEST_F(BreakdownCommandsTest, DefinitionsSharingAnItemShareOnePairOfActions) {
    // Both definitions get the same item pointer, and sharing goes by that. Their remove items
    // differ, but neither applies here, so two actions remain: one for the menu and one for the
    // button.
    TUIItem* down = services.Item("Break by Host", "Hosts", 1);
    services.Def(down, services.Item("Remove Host", "Hosts"));
    services.Def(down, services.Item("Remove Host again", "Hosts"));
    auto form = Form(Graph());
    EXPECT_EQ(form->BreakdownActions.size(), 2u);
    EXPECT_EQ(services.Defs[0].DownAction, services.Defs[1].DownAction);
    EXPECT_EQ(services.Defs[0].DownButtonAction, services.Defs[1].DownButtonAction);
    EXPECT_EQ(VisiblePopupItems(*form), 1);
    EXPECT_EQ(BarLinks(*form), 1);
    EXPECT_EQ(VisibleToolButtons(*form), 1);
    EXPECT_TRUE(form->ToolButtonBeginBD->Visible);
    TAction* action = services.Defs[0].DownAction;
    EXPECT_EQ(action->Caption(), "Break by Host");
    EXPECT_EQ(action->Category, "Hosts");
    // The item's image number 1 is counted from ImageOffset. The highest index is then ImageOffset
    // + 1, which makes the list ImageOffset + 2 long.
    EXPECT_EQ(action->ImageIndex(), form->ImageOffset + 1);
    EXPECT_EQ(form->TBarImageList->Count(), form->ImageOffset + 2);
}

TEST_F(BreakdownCommandsTest, NoApplicableDefinitionShowsNoBreakdownButton) {
    services.Def(services.Item("Break by Host", "Hosts"), services.Item("Remove Host", "Hosts"));
    // Set before the window is made, because a definition that does not apply gets no actions at
    // all, rather than hidden ones.
    services.DownApplies = [](const TMsrBD&, TSba_Series*) { return false; };
    services.TreeApplies = [](TSba_Series*) { return false; };
    auto form = Form(Graph());
    EXPECT_TRUE(form->BreakdownActions.empty());
    EXPECT_EQ(VisibleToolButtons(*form), 0);
    EXPECT_FALSE(form->ToolButtonBeginBD->Visible);
    EXPECT_EQ(BarLinks(*form), 0);
    // A later rebuild that finds one shows the divider again.
    services.DownApplies = [](const TMsrBD&, TSba_Series*) { return true; };
    form->Rebuild();
    EXPECT_TRUE(form->ToolButtonBeginBD->Visible);
    EXPECT_EQ(VisibleToolButtons(*form), 1);
}

TEST_F(BreakdownCommandsTest, CommandsNeedingASeriesWaitForAClick) {
    // The dimension name as third argument makes the command depend on a series. Such a command is
    // made at once but stays disabled and hidden while nothing is selected.
    services.Def(services.Item("Break by Host", "Hosts"), services.Item("Remove Host", "Hosts"), "Transaction Name");
    services.Build("Show Measurements Tree");
    services.TreeApplies = [](TSba_Series*) { return true; };
    auto form = Form(Graph());
    EXPECT_EQ(form->Selection().SeriesIndex, -1);
    EXPECT_EQ(form->Selection().PointIndex, -1);
    TAction* down = services.Defs[0].DownAction;
    ASSERT_NE(down, nullptr);
    EXPECT_FALSE(down->Enabled);
    EXPECT_FALSE(down->Visible);
    EXPECT_FALSE(services.Defs[0].DownButtonAction->Enabled);
    EXPECT_EQ(VisiblePopupItems(*form), 0);
    // The entry right after the begin marker is the first one inserted for the commands. It must
    // be hidden too, or the popup would offer a submenu with nothing visible in it.
    EXPECT_FALSE(form->ChartPopupMenu->Items.Items(form->ChartPopupMenu->Items.IndexOf(form->MenuItemBeginBD1) + 1).Visible);
    EXPECT_FALSE(form->TreeCommandAvailable);
    EXPECT_FALSE(form->XSelectLineColor->Active);
    EXPECT_EQ(Changes, (std::vector<bool>{true, false}));

    // Emptied so that the last check sees only what the click adds: a single false, where making
    // the window gave true and then false.
    Changes.clear();
    Click(*form, 1);
    EXPECT_TRUE(down->Enabled);
    EXPECT_TRUE(down->Visible);
    // The tag is the address of the definition itself, so it stays right only while Defs does not
    // move its elements.
    EXPECT_EQ(down->Tag, reinterpret_cast<intptr_t>(&services.Defs[0]));
    EXPECT_EQ(VisiblePopupItems(*form), 2);
    EXPECT_TRUE(form->TreeCommandAvailable);
    EXPECT_TRUE(form->BreakdownCommandAvailable());
    EXPECT_TRUE(form->XSelectLineColor->Active);
    EXPECT_EQ(Changes, (std::vector<bool>{false}));
}

TEST_F(BreakdownCommandsTest, UnequalNameListsGetNoBreakdownCommands) {
    TMsrBD* def = services.Def(services.Item("Break by Host", "Hosts"), services.Item("Remove Host", "Hosts"));
    auto data = Graph();
    // The extra name goes into this one list only, which makes the series info's name lists
    // unequal. The window then does not even ask the services for breakdowns.
    data->GetSeriesInfo(0)->SeriesDimensions.Add("Transaction Name");
    auto form = Form(std::move(data));
    EXPECT_TRUE(form->BreakdownActions.empty());
    EXPECT_EQ(services.BreakdownQueries, 0);
    // Direct calls get past the missing commands, so DoBreakdown needs its own guard, both for
    // this graph and for a null definition.
    form->DoBreakdown(def, false, false);
    EXPECT_TRUE(services.Calls.empty());
    form->DoBreakdown(nullptr, true, true);
    EXPECT_TRUE(services.Calls.empty());
}

TEST_F(BreakdownCommandsTest, AnXAxisThatIsNotTimeBasedHasNoTreeCommands) {
    services.Build("Show Measurements Tree");
    auto form = Form(Graph(2, false));
    // The click selects a series, so a missing selection cannot be the reason why there are no
    // tree commands.
    Click(*form, 0);
    EXPECT_TRUE(form->TreeCommands.empty());
    EXPECT_FALSE(form->TreeCommandAvailable);
    EXPECT_FALSE(form->XSelectLineColor->Active);
}

TEST_F(BreakdownCommandsTest, TheMainWindowsBarLockIsRestoredWhenTheUpdateRaises) {
    services.Def(services.Item("Break by Host", "Hosts"), services.Item("Remove Host", "Hosts"));
    auto form = Form(Graph());
    // Set only after the window is built, so the exception comes from the update that the click
    // starts. A lock left on would keep the main window's bars from updating afterwards.
    services.ThrowInBreakdowns = true;
    EXPECT_THROW(Click(*form, 0), std::runtime_error);
    EXPECT_FALSE(static_cast<bool>(main_.dxBarManager->LockUpdate));
}

TEST_F(BreakdownCommandsTest, TheBreakingMeasurementPanelIsUpdatedWhenRecreatingRaises) {
    services.Def(services.Item("Break by Host", "Hosts"), services.Item("Remove Host", "Hosts"));
    auto form = Form(Graph());
    // Shown by hand, so that finding it hidden proves the panel's update ran although recreating
    // the commands threw. The locks of both bar managers, the main window's and the chart's own,
    // must be released on the same way out.
    form->PanelBDMsr->Visible = true;
    services.ThrowInBreakdowns = true;
    EXPECT_THROW(form->Rebuild(), std::runtime_error);
    EXPECT_FALSE(form->PanelBDMsr->Visible);
    EXPECT_FALSE(static_cast<bool>(main_.dxBarManager->LockUpdate));
    EXPECT_FALSE(static_cast<bool>(form->dxBarManager->LockUpdate));
}

TEST_F(BreakdownCommandsTest, RemovingABreakdownWorksInPlace) {
    services.Def(services.Item("Break by Host", "Hosts"), services.Item("Remove Host", "Hosts"));
    services.DownApplies = [](const TMsrBD&, TSba_Series*) { return false; };
    services.UpApplies = [](const TMsrBD&, TSba_Series*) { return true; };
    auto form = Form(Graph());
    TAction* up = services.Defs[0].UpButtonAction;
    ASSERT_NE(up, nullptr);
    // Enabled without a click, since this definition names no dimension and so needs no series.
    EXPECT_TRUE(up->Enabled);
    EXPECT_TRUE(up->Execute());
    ASSERT_EQ(services.Calls.size(), 1u);
    EXPECT_TRUE(services.Calls[0].Remove);
    EXPECT_TRUE(services.Calls[0].InPlace);
    EXPECT_EQ(services.Calls[0].GraphIndex, 0);
    // Removing passes the graph index and no series, whereas breaking down after a click passes
    // the selected series and is not done in place.
    EXPECT_EQ(services.Calls[0].Series, nullptr);
}

TEST_F(BreakdownCommandsTest, TheActiveWindowsRemadeCommandsReachTheMainWindowsBars) {
    services.Def(services.Item("Break by Host", "Hosts"), services.Item("Remove Host", "Hosts"));
    services.Def(services.Item("Break by Script", "Scripts"), services.Item("Remove Script", "Scripts"));
    auto form = Form(Graph());
    ActivateView(&main_, form.get());
    // The window is active before this rebuild, and only the first definition still applies. The
    // bar must therefore lose the link of the second one, and the link that stays must carry the
    // remade menu action, not the button's.
    services.DownApplies = [](const TMsrBD& d, TSba_Series*) { return d.Id == 1; };
    form->Rebuild();
    TdxBar* bar = main_.dxBarManager->BarByName("FloatingBreakdown");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->LinkCount(), 1);
    EXPECT_EQ(bar->ItemLinks(0).Item->Action(), services.Defs[0].DownAction);
    EXPECT_FALSE(static_cast<bool>(main_.dxBarManager->LockUpdate));
}

TEST_F(BreakdownCommandsTest, TheTreeIntervalStartsNearestToTheLine) {
    struct Case {
        int32_t Second;
        int32_t Start;
    };
    auto form = Form(Graph());
    // Intervals are 60 seconds long and start at multiples of 60. For 100 the start 120 is 20 away
    // and 60 is 40 away, so 120 wins; for 80 it is the other way round. At 90 both are 30 away and
    // the earlier start is taken.
    for (const Case c : {Case{100, 120}, Case{80, 60}, Case{90, 60}, Case{0, 0}, Case{119, 120}}) {
        // No valid start or length is -1, so an output that was not written fails the checks.
        int32_t start = -1, duration = -1;
        form->GetTreeInterval(c.Second, start, duration);
        EXPECT_EQ(start, c.Start) << c.Second;
        EXPECT_EQ(duration, 60) << c.Second;
    }
}

TEST_F(BreakdownCommandsTest, TheTreeCommandOpensATreeOfTheIntervalUnderTheLine) {
    services.Build("Show Measurements Tree");
    auto form = Form(Graph());
    Click(*form, 0);
    ASSERT_EQ(form->TreeCommands.size(), 1u);
    // The line stands at 100 seconds, and the tree opens at 120, the nearest start, not at the
    // time of the line.
    form->XSelectLineColor->Value = form->TimeToAxisValue(100);
    EXPECT_EQ(form->GetSelectedTime(), 100);
    EXPECT_TRUE(form->TreeCommands[0].ButtonAction->Execute());
    ASSERT_EQ(services.TreeProps.size(), 1u);
    EXPECT_EQ(services.TreeProps[0].TimePoint, 120);
    EXPECT_EQ(services.TreeProps[0].Interval, 60);
    EXPECT_EQ(services.TreeProps[0].RootId, -1);
    EXPECT_FALSE(services.TreeProps[0].RootBased);
    ASSERT_EQ(services.TreeWindowOwners.size(), 1u);
    EXPECT_EQ(services.TreeWindowOwners[0], main_.Form);
    // In the first run the main window's form owns the tree window; with HideMessages on, the
    // chart window owns it.
    HideMessages = true;
    EXPECT_TRUE(form->TreeCommands[0].Action->Execute());
    EXPECT_EQ(services.TreeWindowOwners.back(), form.get());
}

TEST_F(BreakdownCommandsTest, DraggingTheLineKeepsItsTime) {
    auto form = Form(Graph());
    form->XSelectLineColor->Value = form->TimeToAxisValue(75);
    form->XSelectLineColorEndDragLine(*form->XSelectLineColor);
    // 75 is kept as it is, although the nearest interval start would be 60; rounding belongs to
    // GetTreeInterval and not to the drag.
    EXPECT_EQ(form->XSelectScnTimeOrig, 75);
}

TEST_F(BreakdownCommandsTest, AreaSeriesGetTheSameXValues) {
    auto form = Form(Graph());
    // Drops the series the window built, so that just the two below take part.
    form->ClearChart();
    auto* a = form->MainChart->AddSeries<TAreaSeries>();
    auto* b = form->MainChart->AddSeries<TAreaSeries>();
    for (double x : {1.0, 2.0, 3.0}) a->AddXY(x, 5, "a");
    // 2 + 1e-12 must count as the same x as 2. The exact comparison below also shows that b's
    // value is replaced by 2, and that no fifth point appears.
    for (double x : {2.0 + 1e-12, 4.0}) b->AddXY(x, 7, "b");
    form->AlignAreaSeries();
    for (TChartSeries* s : {static_cast<TChartSeries*>(a), static_cast<TChartSeries*>(b)})
        EXPECT_EQ(s->XValues.Value, (std::vector<double>{1, 2, 3, 4}));
    struct Null {
        TChartSeries* Series;
        size_t Index;
    };
    // The joined x values are 1, 2, 3 and 4. Series a lacked 4, which is index 3, and b lacked 1
    // and 3, which are indexes 0 and 2. These filler points have height 0, no colour and no label.
    for (const Null n : {Null{a, 3}, Null{b, 0}, Null{b, 2}}) {
        EXPECT_EQ(n.Series->YValues[n.Index], 0);
        EXPECT_EQ(n.Series->Colors[n.Index], clNone);
        EXPECT_EQ(n.Series->Labels[n.Index], "");
    }
    // The points b had before move to indexes 1 and 3 and keep their height.
    EXPECT_EQ(b->YValues[1], 7);
    EXPECT_EQ(b->YValues[3], 7);
    EXPECT_EQ(a->Labels[2], "a");
}

}  // namespace sba::test

namespace sba::test {

// A single graph whose first series info breaks by Host and Script, with the basic filter's values.
class BreakingMeasurementTest : public CommandsTest {
protected:
    // The flag show sets the display option and values fills the filter, so each reason for hiding
    // the panel can be tested alone.
    TComponentPtr<TBreakdownForm> Form(bool show, bool values) {
        auto data = std::make_unique<TFakeSingleChartData>();
        data->SetResult(nullptr);
        data->Defaults.DisplayType = sbLine;
        data->Defaults.BDMsrShow = show;
        if (values)
            for (const auto& [name, value] : {std::pair{"Host", "web1"}, std::pair{"Script", "login"}}) {
                TSba_DiscreteDimension dimension(name, std::string(name) + "_map", nullptr);
                dimension.AddValue(value);
                data->Data->Filter.Basic.AddDimension(dimension, true);
            }
        data->AddInfo(TFakeInfoSpec{});
        data->GetSeriesInfo(0)->SingleValueDimensions.Add("Host");
        data->GetSeriesInfo(0)->SingleValueDimensions.Add("Script");
        chart_ = TSba_Chart::CreateWithData(std::move(data), 0);
        auto form = MakeComponent<TBreakdownForm>(nullptr);
        // The visible panel and the text "old" are set before the chart is attached, so what the
        // tests read afterwards must come from attaching it.
        form->PanelBDMsr->Visible = true;
        form->dxPopupEditBDMsr->Text = "old";
        form->AttachChart(chart_.get());
        return form;
    }
};

TEST_F(BreakingMeasurementTest, ThePanelNamesTheFilterValuesJoinedByColons) {
    auto form = Form(true, true);
    EXPECT_TRUE(form->PanelBDMsr->Visible);
    EXPECT_EQ(form->dxPopupEditBDMsr->Text(), "web1:login");
    EXPECT_GT(form->FrmBDMsrProps->RowCount(), 0);
}

TEST_F(BreakingMeasurementTest, WithoutValuesOrWithTheOptionOffThePanelIsHidden) {
    // The first round has values with the option off, the second has the option on without values;
    // either one is enough to hide the panel and leave it without rows.
    for (const bool show : {false, true}) {
        auto form = Form(show, !show);
        EXPECT_FALSE(form->PanelBDMsr->Visible) << show;
        EXPECT_EQ(form->FrmBDMsrProps->RowCount(), 0) << show;
        if (show) {
            EXPECT_EQ(form->dxPopupEditBDMsr->Text(), "");
        }
    }
}

}  // namespace sba::test
