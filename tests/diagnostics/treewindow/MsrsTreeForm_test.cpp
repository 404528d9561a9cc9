// The measurement tree window: the summary line, title and tree properties, the SQL page, the
// moved-range notice through the private message queue, the floating properties window and the
// page control's room.
#include <gtest/gtest.h>

#include <string>

#include "BreakdownMgr.h"
#include "BreakdownServices.h"
#include "DiagnosticsFixture.h"
#include "FormFloat.h"
#include "MsrsTreeItemProps.h"
#include "MsrsTreeItemPropsJ2EE.h"
#include "MsrsTreeProps.h"
#include "OrderedMaps.h"
#include "TreeWindowFixture.h"

namespace sba {
namespace {

// Adds helpers that open a window on a configuration and find nodes by item id. The message queue
// matters in these tests: notices and the freeing of closed windows happen only when
// ProcessMessages runs.
class MsrsTreeFormTest : public test::TreeWindowTest {
protected:
    // A null configuration leaves the window as constructed, with no tree loaded.
    TComponentPtr<TMsrsTreeFrm> Window(const TComPtr<IMsrInfosCfg>& cfg) {
        auto window = MakeComponent<TMsrsTreeFrm>(nullptr);
        if (cfg) window->OnlineMsrsTree->SetMsrInfosCfg(cfg);
        return window;
    }
    // Looks the id up in the window's own item list, not in the fixture's global tree. The id must
    // belong to an item of that tree.
    static TcxTreeListNode* NodeOf(TMsrsTreeFrm& window, int32_t id) {
        TOnlineMsrsTree& tree = *window.OnlineMsrsTree;
        return tree.InfoNode(tree.Infos->FindById(id).Get());
    }
    // The transaction configuration with its range moved from 0 to 10.
    TComPtr<IMsrInfosCfg> Moved() {
        TComPtr<IMsrInfosCfg> cfg = Cfg();
        // Only the requested point changes. Its difference from TimePoint is what makes the range
        // count as moved.
        cfg->GetTreeProps()->RequestedTimePoint = 0;
        return cfg;
    }
};

TEST_F(MsrsTreeFormTest, SummaryTitleAndTreeProperties) {
    // This start is 01:46:40 UTC. Adding the time point of 3600 seconds gives 02:46:40, and the
    // interval of 60 seconds ends the range at 02:47:40. The scenario time leaves the start out:
    // 01:00:00 to 01:01:00.
    session_.Data->SessionStartAbs = 1000000000;
    RegionalSettings().SetLongTimeFormat("hh:nn:ss");
    TComPtr<IMsrInfosCfg> cfg = Cfg();
    TTreeProps& props = *cfg->GetTreeProps();
    props.TimePoint = 3600;
    // Equal to TimePoint, so the range does not count as moved.
    props.RequestedTimePoint = 3600;
    props.Interval = 60;
    props.List1.Add("r1");
    props.List1.Add("r2");
    auto window = Window(cfg);
    EXPECT_EQ(window->Width, 713);
    EXPECT_EQ(window->Height, 548);
    const std::string range = "02:46:40 - 02:47:40 (Scenario time: 01:00:00 - 01:01:00 (hh:mm:ss))";
    EXPECT_EQ(window->edtTreeInfo->Text, "Transaction - T1, Time Range - " + range + ", Results - (r1, r2)");
    EXPECT_EQ(window->Caption, "Transaction chain of calls");
    TFrmMsrsTreeProps& treeProps = *window->FrmMsrsTreeProps;
    EXPECT_EQ(treeProps.edtTransactionName->Text, "T1");
    EXPECT_EQ(treeProps.edtTimeRange->Text, range);
    EXPECT_EQ(treeProps.EditResults->Text, "r1, r2");
    // List2 is still empty, which is shown as "All"; List1 fills the results.
    EXPECT_EQ(treeProps.EditServers->Text, "All");
    EXPECT_TRUE(treeProps.LabelJVMs->Visible);
    EXPECT_FALSE(treeProps.LabelSiebelServer->Visible);
    EXPECT_EQ(treeProps.Caption, "Transaction chain of calls - properties");

    // The properties are edited in place, so the same configuration is set again to make the
    // window read them. With List1 empty the summary drops its Results part altogether.
    props.List1.Clear();
    props.List2.Add("jvm1");
    props.List2.Add("jvm2");
    window->OnlineMsrsTree->SetMsrInfosCfg(cfg);
    EXPECT_EQ(window->edtTreeInfo->Text, "Transaction - T1, Time Range - " + range);
    EXPECT_EQ(treeProps.EditServers->Text, "jvm1, jvm2");

    // The regional long time format is the default; a SARM tree names Siebel servers.
    RegionalSettings().Reset();
    // The third argument selects the tree kind: 1 makes a SARM tree, and the default is a J2EE
    // one.
    TComPtr<IMsrInfosCfg> sarm = Cfg(-1, false, 1);
    sarm->GetTreeProps()->TimePoint = 3600;
    sarm->GetTreeProps()->Interval = 60;
    auto other = Window(sarm);
    EXPECT_EQ(other->OnlineMsrsTree->TimeFormat, "h:nn:ss AMPM");
    // Only the clock time follows the regional format. The scenario time keeps its fixed hh:mm:ss
    // form.
    EXPECT_EQ(other->FrmMsrsTreeProps->edtTimeRange->Text,
              "2:46:40 AM - 2:47:40 AM (Scenario time: 01:00:00 - 01:01:00 (hh:mm:ss))");
    EXPECT_FALSE(other->FrmMsrsTreeProps->LabelJVMs->Visible);
    EXPECT_TRUE(other->FrmMsrsTreeProps->LabelSiebelServer->Visible);

    // Without a configuration the edits and the summary are empty.
    treeProps.SetMsrInfosCfg(nullptr);
    EXPECT_EQ(treeProps.edtTimeRange->Text, "");
    EXPECT_EQ(treeProps.Summary, "");
}

TEST_F(MsrsTreeFormTest, TreeTitles) {
    struct Case {
        uint8_t kind;
        bool callStack;
        bool transactionView;
        const char* title;
    };
    // The transaction view decides first and ignores the other two arguments. Otherwise kind 0
    // gives "Method" and kind 1 "Sub-Area", and callStack picks the second half of the title. An
    // unknown kind such as 2 has an empty title.
    const Case cases[] = {{0, false, true, "Transaction chain of calls"}, {1, true, true, "Transaction chain of calls"},
                          {0, false, false, "Method chain of calls"},      {0, true, false, "Method call stack statistics"},
                          {1, false, false, "Sub-Area chain of calls"},    {1, true, false, "Sub-Area call stack statistics"},
                          {2, false, false, ""}};
    for (const Case& c : cases) EXPECT_EQ(GetTreeTitle(c.kind, c.callStack, c.transactionView), c.title);

    // A tree rooted at a method, here 20, in the call stack view. Percentages then refer to the
    // root method, and the label says so.
    auto window = Window(Cfg(20, true));
    EXPECT_EQ(window->Caption, "Method call stack statistics");
    EXPECT_EQ(window->FrameMsrsTreeItemProps->J2EEFrame->lblPctTrans->Caption, "Percent of root method time:");
}

TEST_F(MsrsTreeFormTest, TheSqlPageShowsAMethodsStatement) {
    TMapIdToVars names;
    // The second value stored under the id is the statement that the SQL page shows.
    test::SetMapValues(names, 7, {Variant("Deposit"), Variant("SELECT [x] FROM [t]")});
    test::ScopedActiveSession services(nullptr, &names);
    // Leaves item 3 as the only one with a statement; -1 stands for none. This is done before the
    // window is built from the global tree.
    for (int32_t id : {1, 2, 3, 4, 5, 6})
        dynamic_cast<TJ2EEMsrData*>(global_.FindById(id)->Data.Get())->SQLNameId = id == 3 ? 7 : -1;
    auto window = Window(Cfg());
    TPageControl& pages = *window->PagesProps;
    EXPECT_FALSE(window->PageSQL->TabVisible);
    EXPECT_EQ(window->PageSQL->Caption, "SQL Query");

    TcxTreeList& list = *window->OnlineMsrsTree->dxTreeList;
    list.SetFocusedNode(NodeOf(*window, 2));
    EXPECT_FALSE(window->PageSQL->TabVisible);
    EXPECT_EQ(pages.ActivePage(), window->PageProps);
    // An item with a statement makes the tab visible and, as no page has been picked yet, also
    // brings it to the front.
    list.SetFocusedNode(NodeOf(*window, 3));
    EXPECT_TRUE(window->PageSQL->TabVisible);
    EXPECT_EQ(pages.ActivePage(), window->PageSQL);
    EXPECT_EQ(window->EditSQL->Text, "SELECT [x] FROM [t]");
    EXPECT_FALSE(window->EditSQL->ReadOnly);
    EXPECT_EQ(window->FrameMsrsTreeItemProps->J2EEFrame->edtAvg->Text, "0.500 seconds");

    // Moving to an item without a statement hides the tab, clears its text and falls back to the
    // properties page.
    list.SetFocusedNode(NodeOf(*window, 4));
    EXPECT_FALSE(window->PageSQL->TabVisible);
    EXPECT_EQ(window->EditSQL->Text, "");
    EXPECT_EQ(pages.ActivePage(), window->PageProps);

    // Once the user has picked a page, it stays.
    list.SetFocusedNode(NodeOf(*window, 3));
    // SelectTab counts as a choice by the user and is remembered in LastPage, unlike the page
    // changes that followed the focus above.
    pages.SelectTab(window->PageProps->PageIndex());
    EXPECT_EQ(window->LastPage, window->PageProps);
    list.SetFocusedNode(NodeOf(*window, 2));
    list.SetFocusedNode(NodeOf(*window, 3));
    EXPECT_EQ(pages.ActivePage(), window->PageProps);
    // The remembered choice survives an item without a statement: item 4 hides the SQL tab, and
    // going back to item 3 brings that page forward again.
    pages.SelectTab(window->PageSQL->PageIndex());
    list.SetFocusedNode(NodeOf(*window, 4));
    list.SetFocusedNode(NodeOf(*window, 3));
    EXPECT_EQ(pages.ActivePage(), window->PageSQL);
}

TEST_F(MsrsTreeFormTest, TheMovedRangeNoticeComesOnceThroughTheMessageQueue) {
    std::string caption;
    bool panelShown = false;
    // The form is examined inside the answer because the notice panel sits on it only while the
    // dialog is open; afterwards the panel is back on the tree window.
    Answer = [&](const TDialogRequest& r) {
        caption = r.Form ? std::string(r.Form->Caption) : "";
        panelShown = r.Form && r.Form->ControlCount() == 1 && r.Form->Controls(0)->Visible;
        return mrOk;
    };
    auto window = Window(Moved());
    EXPECT_FALSE(window->OnlineMsrsTree->RangeNoticeShown);
    window->Show();
    EXPECT_TRUE(Asked.empty());  // posted, not yet handled
    ProcessMessages();
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Kind, TDialogKind::ModalForm);
    EXPECT_EQ(caption, "Transaction chain of calls");
    EXPECT_TRUE(panelShown);
    EXPECT_TRUE(window->OnlineMsrsTree->RangeNoticeShown);
    // The panel was lent to the dialog and has been returned to its window.
    EXPECT_EQ(window->PanelRangeMoved->Parent(), window.get());
    EXPECT_TRUE(ShowTimeRangeMovedMessage());
    // Showing the same window again posts nothing, since RangeNoticeShown is already set.
    window->Hide();
    window->Show();
    ProcessMessages();
    EXPECT_EQ(Asked.size(), 1u);

    // "Don't Show This Message Again" silences every later window.
    Answer = [](const TDialogRequest& r) {
        // Looks for the check box by name first, then among the form's controls and one level
        // below, because the box may sit on the borrowed panel. The loops stop at the first one
        // found.
        auto* box = dynamic_cast<TCheckBox*>(r.Form->FindComponent("CheckBoxRangeMoved"));
        if (!box)
            for (int i = 0; i < r.Form->ControlCount() && !box; ++i)
                if (auto* panel = dynamic_cast<TWinControl*>(r.Form->Controls(i)))
                    for (int j = 0; j < panel->ControlCount() && !box; ++j)
                        box = dynamic_cast<TCheckBox*>(panel->Controls(j));
        if (box) box->Checked = true;
        return mrOk;
    };
    auto second = Window(Moved());
    second->Show();
    ProcessMessages();
    EXPECT_EQ(Asked.size(), 2u);
    // The setting belongs to the process and not to a window, which is why the third window below
    // stays silent.
    EXPECT_FALSE(ShowTimeRangeMovedMessage());
    auto third = Window(Moved());
    third->Show();
    ProcessMessages();
    EXPECT_EQ(Asked.size(), 2u);
    // The third window counts its notice as dealt with although no dialog appeared.
    EXPECT_TRUE(third->OnlineMsrsTree->RangeNoticeShown);

    // A range that was not moved posts nothing.
    ShowTimeRangeMovedMessage() = true;
    auto plain = Window(Cfg());
    EXPECT_TRUE(plain->OnlineMsrsTree->RangeNoticeShown);
    plain->Show();
    ProcessMessages();
    EXPECT_EQ(Asked.size(), 2u);
}

TEST_F(MsrsTreeFormTest, TheFloatingPropertiesWindowComesBack) {
    auto window = Window(Cfg());
    window->edtTreeInfo->ClickButton(0);
    // Owned by the tree window and kept in PropsWindow after it is hidden, so the pointer stays
    // valid for the whole test.
    TFrmFloat* props = window->PropsWindow;
    ASSERT_NE(props, nullptr);
    EXPECT_TRUE(props->Visible);
    EXPECT_TRUE(props->Closable);
    EXPECT_TRUE(props->ShowCaption());
    EXPECT_EQ(props->ParentWnd(), window->Handle());
    EXPECT_EQ(props->Owner(), window.get());
    EXPECT_EQ(props->Caption, "Transaction chain of calls - properties");
    // The panel itself is moved into the floating window, not copied, and the window takes its
    // width from it.
    EXPECT_EQ(window->PanelMsrsTreeProps->Parent(), props);
    EXPECT_TRUE(window->PanelMsrsTreeProps->Visible);
    EXPECT_EQ(props->ClientWidth, window->PanelMsrsTreeProps->Width);

    Screen().SetActiveForm(window.get());  // the floating window loses activation
    EXPECT_FALSE(props->Visible);
    EXPECT_TRUE(window->OnlineMsrsTree->Visible);
    EXPECT_EQ(window->OnlineMsrsTree->dxTreeList->Count(), 1);
    // A second click shows the existing window again instead of creating another.
    window->edtTreeInfo->ClickButton(0);
    EXPECT_EQ(window->PropsWindow, props);
    EXPECT_TRUE(props->Visible);
    // The panel's own close button hides the window too, and does not destroy it.
    window->BtnCloseMsrsTreeProps->Click();
    EXPECT_FALSE(props->Visible);
    EXPECT_EQ(window->PropsWindow, props);
}

TEST_F(MsrsTreeFormTest, ShowItemPropsGivesTheTreeThePagesRoom) {
    auto window = Window(Cfg());
    TControl& tree = *window->OnlineMsrsTree;
    TPageControl& pages = *window->PagesProps;
    EXPECT_TRUE(window->ActionShowItemProps->Checked);
    // The tree ends 3 pixels above the page control.
    EXPECT_EQ(tree.Top + tree.Height, pages.Top - 3);
    // The page control holds the whole properties frame.
    EXPECT_GE(window->PageProps->Height, window->FrameMsrsTreeItemProps->CurrentFrame()->Height);
    window->dxBarButtonShowItemProps->Click();
    EXPECT_FALSE(window->ActionShowItemProps->Checked);
    EXPECT_FALSE(pages.Visible);
    // The hidden page control keeps its bounds, so the tree can be measured against its bottom
    // edge.
    EXPECT_EQ(tree.Top + tree.Height, pages.Top + pages.Height);
    window->ShowItemProps(true);
    EXPECT_TRUE(pages.Visible);
    EXPECT_EQ(tree.Top + tree.Height, pages.Top - 3);
    // A later tree keeps the layout.
    const int top = pages.Top;
    window->OnlineMsrsTree->SwitchCallType();
    EXPECT_EQ(pages.Top, top);
}

TEST_F(MsrsTreeFormTest, TheBreakdownServicesOpenTheTreeWindow) {
    TComPtr<IMsrInfosCfg> cfg = Cfg();
    test::DiagnosticsEnv env;
    // Constructing the manager makes it the current breakdown service, so it has to exist before
    // the window is requested and stay alive during the calls.
    TBreakdownMgr mgr;
    ASSERT_EQ(BreakdownServices(), &mgr);
    auto owner = MakeComponent<TForm>(nullptr);
    // The first argument owns the window, while 77 is only a parent window handle passed on to the
    // creation parameters.
    auto* window = dynamic_cast<TMsrsTreeFrm*>(BreakdownServices()->ShowMsrsTreeWindow(owner.get(), 77, cfg));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Owner(), owner.get());
    EXPECT_EQ(window->ParentWnd, 77u);
    EXPECT_EQ(window->Params().WndParent, 77u);
    EXPECT_TRUE(window->Visible);
    EXPECT_EQ(window->OnlineMsrsTree->Cfg, cfg);
    // The tree opens with its worst path expanded: the top node is open, while its second child,
    // item 5, is off that path and stays closed.
    EXPECT_TRUE(window->OnlineMsrsTree->dxTreeList->Items(0)->Expanded());
    EXPECT_FALSE(window->OnlineMsrsTree->dxTreeList->Items(0)->Items(1)->Expanded());

    // Without a configuration the window still opens, with an empty tree.
    auto* empty = dynamic_cast<TMsrsTreeFrm*>(BreakdownServices()->ShowMsrsTreeWindow(owner.get(), 0, nullptr));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->OnlineMsrsTree->dxTreeList->Count(), 0);
    EXPECT_TRUE(empty->Visible);
    // Closing frees the window.
    empty->BtnClose->Click();
    ProcessMessages();
    EXPECT_EQ(owner->ComponentCount(), 1);
}

}  // namespace
}  // namespace sba
