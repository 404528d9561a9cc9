/*
 * Exercises the main window services against in-memory windows: adding, moving and activating
 * graph tabs, notification codes, command states, help contexts, refreshing, the breakdown pane
 * and raw data confirmation. Most tests build a TMainWindowFixture, call a service on its Main and
 * then check the pages, tree nodes, commands and recorded calls. Tests that need a single graph
 * pair a TFakeMainWindow with a TSingleWindow instead. Dialogs are answered by a
 * TScopedModalAnswer, which either records what was asked or fails the test.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Dialogs.h"
#include "FakeSingleGraph.h"
#include "SbaRawData.h"
#include "MainWindowFixture.h"
#include "MainWindowGraphs.h"
#include "MainWindowServices.h"
#include "SbaSettings.h"

namespace sba {
namespace {

using test::TMainWindowFixture;

// With no main window, a service must return a neutral answer: false, null or an empty list.
// ShowBreakdownGraph is the exception and returns true in both of its forms. The test only means
// something if no earlier test left a main window installed, hence the assertion at the start.
TEST(MainWindowServices, EveryServiceDoesNothingWithoutAMainWindow) {
    ASSERT_EQ(GetMainWindow(), nullptr);
    // Any dialog fails the test, since a service without a main window has nothing to ask about.
    TScopedModalAnswer refuse([](const TDialogRequest&) -> int32_t {
        ADD_FAILURE() << "a dialog was shown";
        return mrCancel;
    });
    TMainWindowParts* none = nullptr;
    // The first group passes a null main window explicitly. The second group takes no such
    // argument and works on the installed main window, which is also null here.
    const std::function<void()> services[] = {
        [&] { NotifyMainForm(none, 4); },
        [&] { for (int code = -1; code <= 18; ++code) NotifyMainForm(none, code); },
        [&] { EXPECT_EQ(AddGraphTab(none, nullptr, true, -1, true), nullptr); },
        [&] { MoveGraphTab(none, 0, 1); },
        [&] { RemoveGraphTab(none, nullptr); },
        [&] { ActivateView(none, nullptr); },
        [&] { ActivateSummaryView(none); },
        [&] { ActivateCurrentTab(none, nullptr); },
        [&] { GraphsTreeChange(none); },
        [&] { SetGraphsTreeChangeHandler(none, true); },
        [&] { UpdateBreakdownPane(none, true); },
        [&] { UpdateMainCommands(none); },
        [&] { SetSessionModified(none, true); },
        [&] { EXPECT_TRUE(GetCurrentResults(none).empty()); },
        [&] { EXPECT_EQ(CurrentChartForm(none), nullptr); },
        [&] { EXPECT_FALSE(IsGraphWindow(none, nullptr)); },
        [&] { EXPECT_FALSE(IsSummaryTab(none, -1)); },
        [&] { EXPECT_FALSE(ConfirmRawDataViewing(none)); },
        [&] { ShowSeriesDescription(none); },
        [&] { EXPECT_FALSE(HasSeriesDescription(none)); },
        [&] { SelectLegendMeasurement(none, "Hits", true); },
        [&] { SortLegend(none, 1, 1, false); },
        [&] { SelectLegendPoint(none, 0, 0, 0); },
        [&] { RecalcLegendValues(none); },
        [&] { HookHtmlHelp(none); },
        [&] { UnhookHtmlHelp(none); },
        [&] { RefreshAllViews(none); },
        [&] { ShowRawDataTab(none); },
        [&] { StopChartDrawing(none); },
        [&] { MoveFloatingBars(none); },
        [&] { MergeBars(none, nullptr); },
        [&] { UpdateTreeHelpContext(none); },
        [&] { UpdateViewsHelpContext(none, nullptr); },
        [&] { UpdateScenarioCaptions(none); },
        [&] { MergeGraphs(none); },
        [&] { CreateWanOverlay(none); },
        [&] { EXPECT_FALSE(SelectGraphByTemplate(none, "Graph")); },
        [&] { EXPECT_FALSE(NewGraphFromSummaryLink(none, "Graph", "", "", "")); },
        [&] { EXPECT_TRUE(ShowBreakdownGraph(none, 3)); },
        // The entry points of the graph windows.
        [&] { NotifyMainForm(4); },
        [&] { ActivateGraphWindow(nullptr); },
        [&] { RefreshAllViews(); },
        [&] { SetSessionModified(true); },
        [&] { UpdateMainCommands(); },
        [&] { AddGraphTab(nullptr, true, true, -1); },
        [&] { EXPECT_TRUE(ShowBreakdownGraph(1)); },
        [&] { EXPECT_TRUE(GetCurrentResults().empty()); },
        [&] { EXPECT_FALSE(ShowEjbPathDialog(nullptr)); },
        [&] { EXPECT_EQ(ActiveGraphView(), nullptr); },
        [&] { EXPECT_FALSE(CanDescribeMeasurement(nullptr)); },
    };
    for (size_t i = 0; i < std::size(services); ++i) {
        // The lambdas have no names, so the index in the trace is what identifies the failing
        // service.
        SCOPED_TRACE(i);
        EXPECT_NO_THROW(services[i]());
    }
}

// Pages and tree nodes must stay in the same order, because a graph is found by its index in
// either. D is appended at index 3 behind A, B and C, and position 3 then puts it at index 2,
// ahead of C.
TEST(MainWindowServices, AddGraphTabPlacesSheetAndNode) {
    TMainWindowFixture f;
    f.AddGraph("A");
    f.AddGraph("B");
    EXPECT_EQ(f.Main.GraphsTreeView->Selected(), f.Node(1));
    EXPECT_TRUE(f.Main.GraphsChanged);
    f.AddGraph("C", true, 3);
    f.AddGraph("D", true, 3);
    // Position 3 moves the new tab to index 2.
    EXPECT_EQ(f.PageCaptions(), (std::vector<std::string>{"A", "B", "D", "C"}));
    EXPECT_EQ(f.NodeTexts(), f.PageCaptions());
    EXPECT_EQ(f.Main.GraphViews.size(), 4u);
}

// A graph added with show off gets a tree node but no page. Its page appears once the node is
// selected.
TEST(MainWindowServices, HiddenGraphJoinsThePagesWhenItsNodeIsSelected) {
    TMainWindowFixture f;
    f.AddGraph("A");
    test::TTestChartForm* hidden = f.AddGraph("Hidden", false);
    EXPECT_EQ(f.PageCaptions(), std::vector<std::string>{"A"});
    // Without the change handler, selecting a node in the tree would not reach the services.
    SetGraphsTreeChangeHandler(&f.Main, true);
    // Selecting the first node beforehand guarantees that choosing the hidden one is a real change
    // of selection.
    f.Main.GraphsTreeView->SetSelected(f.Node(0));
    f.Main.GraphsTreeView->SetSelected(f.Node(1));
    EXPECT_EQ(f.PageCaptions(), (std::vector<std::string>{"A", "Hidden"}));
    EXPECT_EQ(ActiveTabView(&f.Main), hidden);
    EXPECT_EQ(CurrentChartForm(&f.Main), hidden);
}

// Two breakdown templates have images of their own; another name, an empty name and a null window
// all give 48.
TEST(MainWindowServices, GraphImageIndexFollowsTheTemplateName) {
    TMainWindowFixture f;
    const std::pair<const char*, int32_t> cases[] = {{"EjbBreakdown", 45}, {"COMplusBreakdown", 46}, {"Hits", 48}, {"", 48}};
    for (const auto& [name, image] : cases) {
        SCOPED_TRACE(name);
        auto* window = f.MakeWindow("G", name);
        EXPECT_EQ(GraphImageIndex(&f.Main, window), image);
        // These windows never become tabs, so CloseTabs would not remove them and the test frees
        // them itself. Their charts stay in the fixture's list.
        window->Free();
    }
    EXPECT_EQ(GraphImageIndex(&f.Main, nullptr), 48);
}

// The target is the index the tab has after the move, not a gap between tabs. Moving 1 to 3 turns
// A, B, C, D into A, C, D, B, and moving 3 to 0 then gives B, A, C, D.
TEST(MainWindowServices, MoveGraphTabShiftsPagesAndNodes) {
    TMainWindowFixture f;
    for (const char* name : {"A", "B", "C", "D"}) f.AddGraph(name);
    MoveGraphTab(&f.Main, 1, 3);
    EXPECT_EQ(f.PageCaptions(), (std::vector<std::string>{"A", "C", "D", "B"}));
    EXPECT_EQ(f.NodeTexts(), f.PageCaptions());
    // Each page still holds its own window.
    for (int i = 0; i < 4; ++i) {
        TTabSheet* sheet = f.Main.GraphsPages->Pages(i);
        // The view is read back from the sheet's Tag and must also be a child of that sheet; a
        // move that shifted captions alone would break this pairing.
        auto* view = reinterpret_cast<TSba_TabView*>(sheet->Tag);
        EXPECT_EQ(view->GetChart()->Title, static_cast<std::string>(sheet->Caption));
        EXPECT_EQ(view->Parent(), sheet);
    }
    // Index 3 now holds B, so the moved tab is the active one.
    EXPECT_EQ(f.Main.GraphsPages->ActivePageIndex(), 3);
    MoveGraphTab(&f.Main, 3, 0);
    EXPECT_EQ(f.PageCaptions(), (std::vector<std::string>{"B", "A", "C", "D"}));
    // With four tabs the valid indices are 0 to 3. A move with either end outside that range must
    // leave the order as it was.
    for (const auto& [from, to] : {std::pair{-1, 2}, {0, 4}, {4, 0}, {1, -1}}) {
        MoveGraphTab(&f.Main, from, to);
        EXPECT_EQ(f.PageCaptions(), (std::vector<std::string>{"B", "A", "C", "D"}));
    }
}

// Activating a view hands its chart to the bottom views and its tool bar to the main window's
// panel. A window whose SharesFirstBottomView is false leaves the legend, the first bottom view,
// detached, while the grid still gets the chart.
TEST(MainWindowServices, ActivateViewAttachesTheBottomViews) {
    TMainWindowFixture f;
    test::TTestChartForm* single = f.AddGraph("Single");
    auto* multi = f.AddGraph<test::TOwnLegendChartForm>("Multi");
    ActivateView(&f.Main, single);
    ASSERT_EQ(f.Main.WindowList.front(), f.Legend);
    EXPECT_EQ(f.Legend->GetAttachedChart(), single->GetChart());
    EXPECT_EQ(f.Grid->Attached.back(), single->GetChart());
    EXPECT_EQ(f.Main.ToolBarOwner, single);
    EXPECT_EQ(f.Main.ShownToolBar, single->GetToolBar());
    EXPECT_EQ(single->GetToolBar()->Parent(), f.Main.ViewPanel);
    ActivateView(&f.Main, multi);
    EXPECT_EQ(f.Legend->GetAttachedChart(), nullptr);
    EXPECT_EQ(f.Grid->Attached.back(), multi->GetChart());
    // The former tool bar went back to its window.
    EXPECT_EQ(single->GetToolBar()->Parent(), single);
    EXPECT_FALSE(single->GetToolBar()->Visible);
    // The bottom views join the list after the first round of notifications.
    EXPECT_EQ(f.Grid->Notifies, 1);
}

// Freeing the active window must clear both tool bar pointers, or the next activation would try to
// give a tool bar back to a window that is gone.
TEST(MainWindowServices, AFreedWindowIsForgotten) {
    TMainWindowFixture f;
    auto* window = f.MakeWindow("Loose");
    ActivateView(&f.Main, window);
    ASSERT_EQ(f.Main.ToolBarOwner, window);
    window->Free();
    EXPECT_EQ(f.Main.ToolBarOwner, nullptr);
    EXPECT_EQ(f.Main.ShownToolBar, nullptr);
    EXPECT_NO_THROW(ActivateView(&f.Main, nullptr));
}

// Codes 4 and 5 are a pair: the first marks the main window busy and locks it, the second releases
// it. The remaining codes checked here mark the graphs as changed, open legend dialogs, ask for
// the series description or clear the legend's selection.
TEST(MainWindowServices, NotificationCodes) {
    TMainWindowFixture f;
    test::TTestChartForm* window = f.AddGraph("A");
    // The legend must hold the graph's chart first, as the legend codes below work on its rows.
    ActivateCurrentTab(&f.Main, nullptr);
    ASSERT_EQ(f.Legend->GetAttachedChart(), window->GetChart());
    std::vector<std::string> asked;
    TScopedModalAnswer answer([&](const TDialogRequest& r) -> int32_t {
        // Modal forms are recorded by class and message boxes, which have no class, by their text,
        // so one list covers both.
        asked.push_back(r.FormClass.empty() ? r.Text : r.FormClass);
        return mrCancel;
    });

    NotifyMainForm(4);
    EXPECT_TRUE(f.Main.Busy);
    EXPECT_FALSE(f.Main.Commands.SaveSession->Enabled);
    EXPECT_FALSE(f.Main.Commands.NewSession->Enabled);
    EXPECT_TRUE(f.Main.GraphsTreeView->ReadOnly);
    EXPECT_FALSE(f.Main.Form->Enabled);
    NotifyMainForm(5);
    EXPECT_FALSE(f.Main.Busy);
    EXPECT_TRUE(f.Main.Commands.NewSession->Enabled);
    EXPECT_FALSE(f.Main.GraphsTreeView->ReadOnly);

    f.Main.GraphsChanged = false;
    NotifyMainForm(13);
    EXPECT_TRUE(f.Main.GraphsChanged);

    NotifyMainForm(6);
    NotifyMainForm(7);
    EXPECT_EQ(asked, (std::vector<std::string>{"TLegendLineDlg", "TLegendColumnsDlg"}));
    NotifyMainForm(15);
    EXPECT_EQ(f.Main.DescriptionRequests, 1);
    // Row 0 exists because the fixture's charts get one line by default. The selection is asserted
    // first so that code 10 has something to clear.
    f.Legend->Row(0)->SetSelected(true);
    ASSERT_NE(f.Legend->Legend->Selected(), nullptr);
    NotifyMainForm(10);
    EXPECT_EQ(f.Legend->Legend->Selected(), nullptr);

    // An unknown code changes nothing.
    f.Main.GraphsChanged = false;
    // The count of dialogs so far is kept, since an unknown code must not open one either.
    const size_t before = asked.size();
    for (int32_t code : {-1, 18, 99}) NotifyMainForm(code);
    EXPECT_FALSE(f.Main.GraphsChanged);
    EXPECT_FALSE(f.Main.Busy);
    EXPECT_EQ(asked.size(), before);
}

// Command states are recomputed on each call from the current session, so every change below is
// followed by another UpdateMainCommands.
TEST(MainWindowServices, UpdateMainCommandsFollowsTheSession) {
    TMainWindowFixture f;
    UpdateMainCommands(&f.Main);
    const TMainWindowCommands& c = f.Main.Commands;
    // Without a result the result commands are off.
    EXPECT_FALSE(c.CrossResult->Enabled);
    EXPECT_FALSE(c.AddGraph->Enabled);
    EXPECT_FALSE(c.EjbOptions->Visible);
    EXPECT_FALSE(c.EjbOptions->Enabled);
    EXPECT_FALSE(c.SaveSession->Enabled);
    EXPECT_FALSE(c.HtmlReport->Enabled);
    EXPECT_TRUE(f.Main.NotesReadOnly);
    f.Main.SessionModified = true;
    f.AddGraph("A");
    UpdateMainCommands(&f.Main);
    EXPECT_TRUE(c.SaveSession->Enabled);
    EXPECT_TRUE(c.HtmlReport->Enabled);
    EXPECT_FALSE(c.Undo->Enabled);
    EXPECT_FALSE(f.Main.NotesReadOnly);
    // Only the node's text differs between the two rename checks, so the text of the selected node
    // decides whether it can be renamed.
    f.Node(0)->Text = "Summary Report";
    f.Main.GraphsTreeView->SetSelected(f.Node(0));
    UpdateMainCommands(&f.Main);
    EXPECT_FALSE(c.RenameGraph->Enabled);
    f.Node(0)->Text = "<New Graph>";
    UpdateMainCommands(&f.Main);
    EXPECT_TRUE(c.RenameGraph->Enabled);
    EXPECT_FALSE(c.OpenGraphButton->Enabled);
}

// The tree has context 526 while there are no graphs and 570 on the summary node. For a selected
// graph, the pages take the context of its chart.
TEST(MainWindowServices, HelpContexts) {
    TMainWindowFixture f;
    UpdateTreeHelpContext(&f.Main);
    EXPECT_EQ(f.Main.GraphsTreeView->HelpContext, 526);
    test::TTestChartForm* window = f.AddGraph("A");
    window->GetChart()->HelpContext = 612;
    f.Main.GraphsTreeView->SetSelected(f.Node(0));
    UpdateTreeHelpContext(&f.Main);
    EXPECT_EQ(f.Main.GraphsPages->HelpContext, 612);
    // The summary node.
    f.Main.SummaryMarker = 7;
    auto* summarySheet = Create<TTabSheet>(f.Main.Form);
    // The sheet's Tag equals SummaryMarker, where a graph's sheet would hold its view pointer.
    summarySheet->Tag = 7;
    f.Main.GraphsTreeView->SetSelected(f.Main.GraphsTreeView->AddChild(f.Main.GraphsRoot(), "Summary Report", summarySheet));
    UpdateTreeHelpContext(&f.Main);
    EXPECT_EQ(f.Main.GraphsTreeView->HelpContext, 570);
    // The summary node goes before the fixture ends, because CloseTabs hands the sheet of each
    // node still under the root to RemoveGraphTab.
    f.Main.GraphsRoot()->Item(1)->Delete();

    const std::pair<const char*, int> bottom[] = {
        {"User Notes", 529}, {"Graph Data", 530}, {"Graph Details", 528}, {"Raw Data", 531}, {"Legend", 558}};
    for (const auto& [caption, context] : bottom) {
        SCOPED_TRACE(caption);
        // Only the caption of the active page changes from one round to the next, so the caption
        // picks the context. The fixture's own Legend and Graph Data pages merely gain a namesake.
        f.Main.ViewsPages->SetActivePage(f.Main.AddViewsPage(caption));
        UpdateViewsHelpContext(&f.Main, f.Main.GraphsPages);
        EXPECT_EQ(f.Main.ViewsPages->HelpContext, context);
    }
}

// An exception from one view must not escape RefreshAllViews. The user sees a single general
// message, not the exception's own text.
TEST(MainWindowServices, RefreshAllViewsReportsAFailingView) {
    class TFailingView : public test::TRecordingView {
    public:
        using TRecordingView::TRecordingView;
        uint8_t Refresh() override { throw Exception("broken"); }
    };
    TMainWindowFixture f;
    auto* failing = Create<TFailingView>(nullptr);
    // The grid comes first, so its rebuild shows that views ahead of the failing one are
    // refreshed.
    f.Main.WindowList = {f.Grid, failing};
    std::vector<std::string> shown;
    TScopedModalAnswer answer([&](const TDialogRequest& r) -> int32_t { return shown.push_back(r.Text), IDOK; });
    RefreshAllViews(&f.Main);
    EXPECT_EQ(f.Grid->Rebuilds, 1);
    EXPECT_EQ(shown, std::vector<std::string>{"No data in tabs"});
    // The list must let go of the view before it is freed.
    f.Main.WindowList.clear();
    failing->Free();
}

// The upper panel gets two fifths of the left panel's height when the graph has the breakdown flag
// and is ready: 610 gives 244, and 101 gives 40.4, kept as 40. If either condition is missing, it
// takes the full height.
TEST(MainWindowServices, BreakdownPaneHeight) {
    struct Case {
        int Height;
        bool BreakdownFlag;
        bool Ready;
        int Upper;
    } cases[] = {{610, true, true, 244}, {101, true, true, 40}, {610, false, true, 610}, {610, true, false, 610}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Height);
        test::TFakeMainWindow main;
        test::TSingleWindow w;
        w.Data->AddInfo(test::TFakeInfoSpec{});
        w.Attach();
        w.Data->BreakdownTreeFlag = c.BreakdownFlag;
        w.Data->NotReady = !c.Ready;
        main.SetActiveView(w.Form.get());
        main.Left_Panel->Height = c.Height;
        // A stale entry is planted so that the empty tree at the end proves it was cleared.
        main.BreakdownUITree->Add("left over");
        UpdateBreakdownPane(&main, true);
        EXPECT_EQ(main.Left_Up_Panel->Height, c.Upper);
        // The graph has no breakdown tree: the web-page tree stays empty either way.
        EXPECT_EQ(main.BreakdownUITree->Count(), 0);
    }
}

// For a single graph, the user is asked while the raw data has no rows, and cancelling returns
// false. Once rows are set, the answer is true without a question.
TEST(MainWindowServices, ConfirmRawDataViewingAsksWhileRawDataIsOff) {
    test::TFakeMainWindow main;
    test::TSingleWindow w;
    w.Data->UseDataSource({}, 1, {});
    // UseDataSource must come first, as it creates the data object that the raw data is given
    // here.
    w.Data->RawData = std::make_unique<TSba_RawData>(w.Data->Data.get());
    w.Data->AddInfo(test::TFakeInfoSpec{});
    w.Attach();
    main.SetActiveView(w.Form.get());
    std::vector<std::string> asked;
    TScopedModalAnswer answer([&](const TDialogRequest& r) -> int32_t {
        // Modal forms are cancelled without being recorded, so the list holds message texts only.
        if (r.Kind == TDialogKind::ModalForm) return mrCancel;
        asked.push_back(r.Text);
        return mrCancel;
    });
    EXPECT_FALSE(ConfirmRawDataViewing(&main));
    EXPECT_EQ(asked, std::vector<std::string>{
                         "You have not enabled raw data viewing. Click OK to enable raw data and set its range."});
    // Raw data on: nothing is asked.
    w.Data->RawData->SetRows({{"Value", "1"}});
    EXPECT_TRUE(ConfirmRawDataViewing(&main));
    EXPECT_EQ(asked.size(), 1u);
    // Frees the sheet while the window its Tag points to is still alive; w is declared after main
    // and so is destroyed before it.
    main.SetActiveView(nullptr);
}

// The fixture's window is not a single chart window, so there is nothing to enable and viewing is
// allowed without a question.
TEST(MainWindowServices, ConfirmRawDataViewingIsSilentOutsideSingleGraphs) {
    TMainWindowFixture f;
    f.AddGraph("A");
    TScopedModalAnswer refuse([](const TDialogRequest&) -> int32_t {
        ADD_FAILURE() << "asked";
        return mrCancel;
    });
    EXPECT_TRUE(ConfirmRawDataViewing(&f.Main));
}

// While HideMessages is set, a request to mark the session modified is dropped, not postponed: the
// flag stays false until a new call is made with messages shown.
TEST(MainWindowServices, SessionModifiedIsKeptWhileMessagesAreHidden) {
    TMainWindowFixture f;
    // HideMessages is global, so its former value is put back at the end. The checks in between
    // use EXPECT, which does not leave the test early and skip that step.
    const bool hidden = HideMessages;
    HideMessages = true;
    SetSessionModified(&f.Main, true);
    EXPECT_FALSE(f.Main.SessionModified);
    HideMessages = false;
    SetSessionModified(&f.Main, true);
    EXPECT_TRUE(f.Main.SessionModified);
    HideMessages = hidden;
}

}  // namespace
}  // namespace sba
