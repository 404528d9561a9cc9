// The filter and group-by, clear-filter, granularity and display-option commands, and the
// breakdown window's filter: what reaches the graphs, the way back when a filter gives no data,
// and what is recorded.
#include "SbaChartForm.h"

#include <gtest/gtest.h>

#include "ChartTools.h"
#include "CommandsFixture.h"
#include "FilterGridForm.h"
#include "MainWindowServices.h"
#include "SbGraphsSetting.h"
#include "SbaDiscreteDimension.h"
#include "SbaGraphSettings.h"
#include "SilentMessages.h"

namespace sba {
namespace {

using test::CommandsTest;
using test::TFakeChartData;
using test::TFakeMergedChartData;
using test::TScriptedAnswers;

constexpr char kPieText[] =
    "The current filter will result in an unreadable pie chart with too many slices. Please adjust the filter to "
    "reduce the amount of data.";

class FiltersTest : public CommandsTest {
protected:
    // The graph's metadata offers "Script Name" with the value "s1".
    static void OfferScriptName(TFakeChartData& g) {
        TSba_DiscreteDimension script("Script Name", "Script", nullptr);
        script.AddValue("s1");
        g.Metadata.AddDimensionCopy(script);
    }
    // A merged chart data of N graphs, each filtering "Vuser ID" and grouping by "Host".
    static std::unique_ptr<TFakeMergedChartData> Merged(int n) {
        auto data = std::make_unique<TFakeMergedChartData>(n);
        test::TFakeInfoSpec spec;
        data->AddInfo(spec);
        for (auto& g : data->Graphs) {
            g->FakeFilter.AddNewDimension(0, "Vuser ID", "Vuser ID", "", "");
            g->FakeGroupBy.Add("Host");
            OfferScriptName(*g);
        }
        return data;
    }
    static std::unique_ptr<TFakeChartData> ScriptLineData() {
        auto data = LineData();
        OfferScriptName(*data);
        return data;
    }
    // Valid only after Window was given a merged chart data; the cast is unchecked, and before
    // Window there is no chart to ask.
    TFakeMergedChartData& MergedData() { return *static_cast<TFakeMergedChartData*>(chart_->GetChartData()); }
    // The names of graph I's filter dimensions, joined by ",".
    static std::string FilterNames(TFakeChartData& g) {
        std::string s;
        for (int i = 0; i < g.FakeFilter.GetDimensionCount(); ++i)
            s += (i ? "," : "") + g.FakeFilter.GetDimension(i)->Dimension;
        return s;
    }
    // On every page the user checks "s1" for "Script Name" and removes the groups.
    static void EditPages(const TDialogRequest& r) {
        auto* dialog = static_cast<TGraphsSetting*>(r.Form);
        for (int i = 0; i < dialog->PageCount(); ++i) {
            TSba_GraphSettingsDlg* page = dialog->Page(i);
            TFilterGridFrm* grid = page->FilterGrid();
            // Column 2 holds the filter values; reading the same cell later gives "s1". The
            // current cell must be set first, since the drop button and the check list work on it.
            ASSERT_TRUE(grid->FilterGrid->SetCurrent(2, grid->RowOfName("Script Name")));
            grid->BtnDrop->Click();
            grid->DimValueChkLst->Toggle(0);
            // Index 0 is removed until the list is empty, because the remaining groups move up
            // after each removal.
            while (page->GroupByListBox->Items.Count() > 0) {
                page->GroupByListBox->Select(0);
                page->btnRemove->Click();
            }
        }
    }
};

TEST_F(FiltersTest, NoDataInTheSecondGraphGivesTheOldFiltersBackAndAsksAgain) {
    auto form = Window(Merged(3));
    // This makes the second graph's build report no data, while the first succeeds and the third
    // is still waiting. That is the case where a part of the filters has been applied and must be
    // undone.
    MergedData().Graph(1)->Statuses = {1};
    const int rebuilds = form->Rebuilds;
    TSilentMessageSpy spy;
    TScriptedAnswers answers;
    int asks = 0;
    std::string pageEntriesOnSecondAsk;
    // The first answer edits all pages and accepts them, the second cancels. The checks for the
    // second run inside the dialog, because the old filters have to be back before the user is
    // asked again.
    answers.On("TGraphsSetting", [&](const TDialogRequest& r) {
        auto* dialog = static_cast<TGraphsSetting*>(r.Form);
        if (++asks == 1) {
            EXPECT_EQ(dialog->PageCount(), 3);
            EXPECT_EQ(dialog->PageControlGraphs->Pages(1)->Caption, "Graph 2");
            EditPages(r);
            return mrOk;
        }
        for (TFakeChartData* g : {MergedData().Graph(0), MergedData().Graph(1), MergedData().Graph(2)})
            EXPECT_EQ(FilterNames(*g), "Vuser ID");
        TFilterGridFrm* grid = dialog->Page(0)->FilterGrid();
        pageEntriesOnSecondAsk = grid->FilterGrid->Cells(2, grid->RowOfName("Script Name"));
        return mrCancel;
    });
    const int modalBefore = ModalDialogCount;
    form->ActionFilterGroupBy->Execute();

    EXPECT_EQ(asks, 2);
    EXPECT_EQ(pageEntriesOnSecondAsk, "s1");  // the user's entries stay on the pages
    // Only the failed OK gives a message; the cancel adds none.
    ASSERT_EQ(spy.Count(), 1u);
    const TSilentMessageCall call = spy.Calls()[0];
    EXPECT_EQ(call.Text, "No data available for current settings");
    // Pages and messages count graphs from 1, so index 1 is "Graph 2".
    EXPECT_EQ(call.Caption, "In the graph Graph 2");
    EXPECT_EQ(call.Flags & MB_ICONMASK, MB_ICONINFORMATION);
    // Graph 1 was built with its new filter, graph 3 never applied.
    EXPECT_EQ(MergedData().Graph(0)->Builds, 1);
    EXPECT_EQ(MergedData().Graph(2)->Builds, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(FilterNames(*MergedData().Graph(i)), "Vuser ID") << i;
        EXPECT_EQ(MergedData().Graph(i)->FakeGroupBy.Count(), 1) << i;
    }
    EXPECT_GT(form->Rebuilds, rebuilds);
    // The single entry is the window's starting state; an attempt that ended in cancel must leave
    // no step to undo.
    EXPECT_EQ(form->HistoryCount(), 1);
    EXPECT_FALSE(form->CanUndo());
    EXPECT_EQ(ModalDialogCount, modalBefore);
    EXPECT_FALSE(form->IsBusy());
    EXPECT_EQ(WaitDialog(), nullptr);
    EXPECT_EQ(main_.BreakdownPanelUpdates, std::vector<bool>{true});
}

TEST_F(FiltersTest, TooManyPieSlicesHasItsOwnMessage) {
    auto form = Window(ScriptLineData());
    // Status 3 leads to the pie message, where 1 leads to the one for no data.
    Data().Statuses = {3};
    Data().Title = "Hits";
    TSilentMessageSpy spy;
    TScriptedAnswers answers;
    // A failed OK opens the dialog again and the last scripted answer repeats, so the cancel is
    // needed to end the command.
    answers.Sequence("TGraphsSetting", {mrOk, mrCancel});
    form->ActionFilterGroupBy->Execute();
    ASSERT_EQ(spy.Count(), 1u);
    EXPECT_EQ(spy.Calls()[0].Text, kPieText);
    EXPECT_EQ(spy.Calls()[0].Caption, "In the graph Hits");
}

TEST_F(FiltersTest, SetDefaultTwiceThenCancelKeepsEveryFilter) {
    auto form = Window(Merged(2));
    TScriptedAnswers answers;
    answers.Sequence("TGraphsSetting", {mrRetry, mrRetry, mrCancel});
    form->ActionFilterGroupBy->Execute();
    EXPECT_EQ(answers.Asked["TGraphsSetting"], 3);
    // A chart of another type than the combined ones resets the chart data itself, keeping
    // hidden dimensions, once per page and answer.
    EXPECT_EQ(MergedData().TemplateResets, 4);
    EXPECT_TRUE(MergedData().ResetKeptHidden);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(FilterNames(*MergedData().Graph(i)), "Vuser ID") << i;
        EXPECT_EQ(MergedData().Graph(i)->FakeGroupBy.Count(), 1) << i;
    }
}

TEST_F(FiltersTest, BreakdownAndMultiDisplayGraphsGetOnePage) {
    for (const char* kind : {"TSba_BreakdownData", "TSba_MultiDispData"}) {
        auto data = Merged(3);
        // The class name alone decides this: the data still has three graphs, yet the dialog shows
        // one page. It must be set before the data is moved into the window.
        data->ClassNameText = kind;
        auto form = Window(std::move(data));
        TScriptedAnswers answers;
        // -1 can be no page count, so the check also fails when the dialog is not shown.
        int pages = -1;
        answers.On("TGraphsSetting", [&](const TDialogRequest& r) {
            pages = static_cast<TGraphsSetting*>(r.Form)->PageCount();
            return mrCancel;
        });
        form->ActionFilterGroupBy->Execute();
        EXPECT_EQ(pages, 1) << kind;
    }
}

TEST_F(FiltersTest, BreakdownOkAppliesTheItemToTheComponentGraphs) {
    class TBreakdown : public TFakeMergedChartData {
    public:
        TBreakdown() : TFakeMergedChartData(3) { ClassNameText = "TSba_BreakdownData"; }
        void GetBreakdownSelection(int32_t& id, bool& flag) override { id = 17, flag = true; }
        void ApplyGroupByDialog() override { ++GroupByApplied; }
        // Each call is noted with the view state at that moment, which shows for which graph the
        // item was applied. The result 0 means there is data.
        int32_t SetBreakdownPage(int32_t id, bool) override {
            Pages.push_back({ViewState, id});
            return 0;
        }
        int GroupByApplied = 0;
        std::vector<std::pair<int32_t, int32_t>> Pages;
    };
    auto data = std::make_unique<TBreakdown>();
    data->AddInfo(test::TFakeInfoSpec{});
    for (auto& g : data->Graphs) OfferScriptName(*g);
    // Window takes over the data, so the pointer is fetched before the move; it stays valid as
    // long as the chart holds the data.
    auto* breakdown = data.get();
    auto form = Window(std::move(data));
    TScriptedAnswers answers;
    answers.On("TGraphsSetting", [](const TDialogRequest& r) {
        EditPages(r);
        return mrOk;
    });
    form->ActionFilterGroupBy->Execute();
    EXPECT_EQ(breakdown->GroupByApplied, 1);
    // The item 17 goes to view states 1 and 2 and not to 0, whose graph gets its filter from the
    // dialog's page instead.
    EXPECT_EQ(breakdown->Pages, (std::vector<std::pair<int32_t, int32_t>>{{1, 17}, {2, 17}}));
    EXPECT_EQ(FilterNames(*breakdown->Graph(0)), "Script Name");
    EXPECT_EQ(UndoCaption(*form), "Undo Set Filter/Group By");
}

TEST_F(FiltersTest, OkWithDataRecordsAndRestoresThe3DView) {
    auto form = Window(ScriptLineData());
    // The drawn line and the cursor are set up only to be lost: a new filter changes the data
    // under them, and both must be gone after OK.
    auto* arrows = form->MainChart->AddTool<TDrawLineTool>();
    arrows->Lines.push_back({{0, 0}, {1, 1}});
    form->ActionShowCursor->Execute();
    form->MainChart->View3D = true;
    form->MainChart->Chart3DPercent = 40;
    // The document now disagrees with the chart on screen. Without the command's saving and
    // restoring, the rebuild would turn the user's 3D view off.
    chart_->View3D = false;  // the rebuild applies the document's 3D view
    TScriptedAnswers answers;
    answers.On("TGraphsSetting", [](const TDialogRequest& r) {
        EditPages(r);
        return mrOk;
    });
    form->ActionFilterGroupBy->Execute();
    EXPECT_EQ(FilterNames(Data()), "Script Name");
    EXPECT_EQ(UndoCaption(*form), "Undo Set Filter/Group By");
    EXPECT_TRUE(form->ActionClearFilter->Enabled());
    // Entry 0 is the starting state, so entry 1 is the step just recorded, which also keeps
    // whether the clear command was enabled.
    EXPECT_TRUE(form->HistoryEntry(1)->ClearFilterEnabled);
    EXPECT_TRUE(form->MainChart->View3D);
    EXPECT_EQ(form->MainChart->Chart3DPercent, 40);
    EXPECT_TRUE(arrows->Lines.empty());
    EXPECT_FALSE(form->ActionShowCursor->Checked());
    EXPECT_FALSE(chart_->GetSaved());
    EXPECT_EQ(main_.Modified, std::vector<bool>{true});
    // No wait dialog was visible during any rebuild of this command, unlike with clearing filters
    // or changing the granularity.
    EXPECT_EQ(form->WaitTexts, std::vector<std::string>{});
}

TEST_F(FiltersTest, AnExceptionEndsTheBusyStateAndClosesTheWaitDialog) {
    auto form = Window(LineData());
    // Set only after Window, since attaching the chart rebuilds as well and would already throw
    // there.
    form->ThrowInRebuild = true;
    const int modalBefore = ModalDialogCount;
    TScriptedAnswers answers;
    answers.Sequence("TGraphsSetting", {mrOk});
    Data().Statuses = {1};  // the way back rebuilds the window
    // OK fails for lack of data, going back calls Rebuild, and that throws. The exception must
    // reach the caller, but the busy state, the wait dialog, the modal count and the disabled
    // graph all have to be put right on its way.
    EXPECT_THROW(form->ActionFilterGroupBy->Execute(), std::runtime_error);
    EXPECT_FALSE(form->IsBusy());
    EXPECT_EQ(WaitDialog(), nullptr);
    EXPECT_EQ(ModalDialogCount, modalBefore);
    EXPECT_TRUE(form->Graph1->Enabled);
}

TEST_F(FiltersTest, ClearFilter) {
    auto form = Window(Merged(2));
    MergedData().SmartCorrelation = true;
    MergedData().SmartCorrBaseTitle = "Msr1";
    // Enabled by hand, because no filter was set through the dialog in this test.
    form->ActionClearFilter->Enabled = true;
    form->ActionClearFilter->Execute();
    // One text means one rebuild under the wait dialog, although two graphs were cleared.
    EXPECT_EQ(form->WaitTexts, std::vector<std::string>{"Clearing Filters and Group by settings - Please wait. "});
    EXPECT_EQ(WaitDialog(), nullptr);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(MergedData().Graph(i)->FilterClears, 1);
        EXPECT_TRUE(MergedData().Graph(i)->ClearedKeepingHidden);
    }
    EXPECT_FALSE(form->ActionClearFilter->Enabled());
    EXPECT_FALSE(form->HistoryEntry(1)->ClearFilterEnabled);
    EXPECT_EQ(UndoCaption(*form), "Undo Set Filter/Group By");
    // With smart correlation on, the main window's legend is told the base title again after the
    // clearing.
    EXPECT_EQ(main_.LegendMeasurements, std::vector<std::string>{"Msr1"});
}

TEST_F(FiltersTest, BreakdownFilterWithoutDataIsReset) {
    class TNoDataPage : public TFakeMergedChartData {
    public:
        TNoDataPage() : TFakeMergedChartData(2) {}
        // The dimension is added even when the page reports no data, as a filter half applied
        // would be. A reset that forgot a graph would therefore leave "Vuser ID,Component" there.
        int32_t SetBreakdownPage(int32_t, bool) override {
            for (auto& g : Graphs) g->FakeFilter.AddNewDimension(0, "Component", "Component", "", "");
            return Empty ? 1 : 0;
        }
        bool Empty = true;
    };
    auto data = std::make_unique<TNoDataPage>();
    data->AddInfo(test::TFakeInfoSpec{});
    for (auto& g : data->Graphs) g->FakeFilter.AddNewDimension(0, "Vuser ID", "Vuser ID", "", "");
    auto* page = data.get();
    auto form = Window(std::move(data));
    TSilentMessageSpy spy;
    const int builds = page->Builds;
    // True means that the filter was reset. The window then goes back to view state 0 and builds
    // the data once more.
    EXPECT_TRUE(form->ApplyBreakdownFilter(5, true));
    ASSERT_EQ(spy.Count(), 1u);
    EXPECT_EQ(spy.Calls()[0].Kind, TSilentMessageKind::ShowMessage);
    EXPECT_EQ(spy.Calls()[0].Text, "No data available for current settings. Resetting");
    for (int i = 0; i < 2; ++i) EXPECT_EQ(FilterNames(*page->Graph(i)), "Vuser ID");
    EXPECT_EQ(page->Builds, builds + 1);
    EXPECT_EQ(page->GetViewState(), 0);
    EXPECT_FALSE(form->IsBusy());

    page->Empty = false;
    // With data the same call gives false, and the added dimension stays behind the one that was
    // there.
    EXPECT_FALSE(form->ApplyBreakdownFilter(5, true));
    EXPECT_EQ(FilterNames(*page->Graph(0)), "Vuser ID,Component");
}

TEST_F(FiltersTest, GranularityRecordsOnlyAfterOk) {
    auto form = Window(LineData());
    Data().FakeGranularity.AddEntry("Scenario Elapsed Time", "5", 2);
    {
        // The block ends the cancel script before the OK script is installed.
        TScriptedAnswers answers;
        answers.Sequence("TGranularityForm", {mrCancel});
        form->ActionGranularity->Execute();
        EXPECT_EQ(form->HistoryCount(), 1);
    }
    TScriptedAnswers answers;
    answers.Sequence("TGranularityForm", {mrOk});
    // Counted after the cancelled run, so the one extra build belongs to OK alone.
    const int builds = Data().Builds;
    form->ActionGranularity->Execute();
    EXPECT_EQ(UndoCaption(*form), "Undo Change Granularity");
    EXPECT_EQ(form->WaitTexts.back(), "Changing granularity in progress.");
    EXPECT_EQ(Data().Builds, builds + 1);
    EXPECT_FALSE(chart_->GetSaved());
    EXPECT_FALSE(form->IsBusy());
}

TEST_F(FiltersTest, DisplayOptionsAdvancedOpensTheChartEditor) {
    auto form = Window(LineData());
    TScriptedAnswers answers;
    answers.Sequence("TDisplayOptionsForm", {6});
    form->ActionGraphOptions->Execute();
    EXPECT_EQ(answers.Asked["TDisplayOptionsForm"], 1);
    // The editor has no scripted answer and gets the default one, but the request is counted all
    // the same.
    EXPECT_EQ(answers.Asked["TChartEditor"], 1);
    // The editor's own step: "Changing Display Options" (the series stayed).
    EXPECT_EQ(form->HistoryCount(), 2);
    EXPECT_EQ(main_.Notifications.back(), 11);
}

}  // namespace
}  // namespace sba
