// The floating host window's creation parameters and close rules, and the breakdown command
// builder's category items.
#include "FormFloat.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "UIIControlForAction.h"

namespace sba {
namespace {

TEST(FrmFloat, CreationParameters) {
    TComponentPtr<TFrmFloat> f = MakeComponent<TFrmFloat>(nullptr);
    EXPECT_EQ(f->ClientWidth, 412);
    EXPECT_EQ(f->ClientHeight, 139);
    EXPECT_FALSE(f->Closable);
    const TCreateParams& first = f->Params();
    EXPECT_EQ(first.WndParent, 0u);
    EXPECT_EQ(first.Style & (WS_CAPTION | WS_SYSMENU), 0u);
    EXPECT_EQ(first.Style & (WS_CLIPCHILDREN | WS_CLIPSIBLINGS), WS_CLIPCHILDREN | WS_CLIPSIBLINGS);

    f->SetShowCaption(false);  // the same value: no new window
    EXPECT_EQ(f->RecreateCount, 0);
    f->SetShowCaption(true);
    EXPECT_EQ(f->RecreateCount, 1);
    EXPECT_EQ(f->Params().Style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
    f->SetParentWnd(0x4242);
    f->SetParentWnd(0x4242);  // always recreated
    EXPECT_EQ(f->RecreateCount, 3);
    EXPECT_EQ(f->Params().WndParent, 0x4242u);

    // A child window ignores the owner handle.
    TComponentPtr<TForm> host = MakeComponent<TForm>(nullptr);
    f->SetParent(host.get());
    f->RecreateWnd();
    EXPECT_NE(f->Params().Style & WS_CHILD, 0u);
    EXPECT_EQ(f->Params().WndParent, host->Handle());
    f->SetParent(nullptr);
}

TEST(FrmFloat, CloseRules) {
    TComponentPtr<TFrmFloat> f = MakeComponent<TFrmFloat>(nullptr);
    f->Show();
    f->Close();
    EXPECT_TRUE(f->Visible);  // not closable: refused
    TComponentPtr<TForm> other = MakeComponent<TForm>(nullptr);
    other->Show();
    EXPECT_TRUE(f->Visible);  // losing the focus keeps it too
    f->Closable = true;
    f->Show();
    other->Show();
    EXPECT_FALSE(f->Visible);
    f->Show();
    f->Close();
    EXPECT_FALSE(f->Visible);
}

TEST(UIIControlForAction, CategoryItems) {
    TComponentPtr<TComponent> owner = MakeComponent<TComponent>(nullptr);
    TMenuItem parent;
    TMenuItem& first = parent.Add("first");
    TMenuItem& end = parent.Add("-");
    TMenuItem foreign;  // not an item of Parent
    TUIIControlForAction placer(owner.get());
    placer.ImageBase = 10;

    struct Item {
        std::string Caption, Category;
        int32_t ImageIndex;
    };
    TAction* a = placer.CreateActionFromBreakdownDef(Item{"Pages", "Web", 2});
    EXPECT_EQ(a->Caption(), "Pages");
    EXPECT_EQ(a->Hint(), "Pages");
    EXPECT_EQ(a->Category, "Web");
    EXPECT_EQ(a->ImageIndex, 12);
    EXPECT_EQ(a->Owner(), owner.get());
    placer.AddMenuItem(parent, &end);
    placer.CreateAction("Components", "Web", 0);
    placer.Separator = true;
    placer.AddMenuItem(parent, &end);
    // Two actions of one category share the category item, placed before End.
    ASSERT_EQ(parent.Count(), 3);
    EXPECT_EQ(&parent.Items(0), &first);
    TMenuItem& web = parent.Items(1);
    EXPECT_EQ(web.Caption, "Web");
    ASSERT_EQ(web.Count(), 3);
    EXPECT_EQ(web.Items(0).Action(), a);
    EXPECT_TRUE(web.Items(1).IsLine());
    EXPECT_EQ(web.Items(2).Caption, "Components");
    EXPECT_EQ(placer.Created.size(), 4u);

    // A category item made elsewhere is not reused; Before outside Parent appends.
    TMenuItem& madeElsewhere = parent.Add("Db");
    placer.Separator = false;
    placer.CreateAction("Queries", "Db", 1);
    placer.AddMenuItem(parent, &foreign);
    ASSERT_EQ(parent.Count(), 5);
    EXPECT_EQ(madeElsewhere.Count(), 0);
    EXPECT_EQ(parent.Items(4).Caption, "Db");
    EXPECT_EQ(parent.Items(4).Count(), 1);

    TAction* copy = placer.CopyAction(*a);
    EXPECT_EQ(copy->Caption(), "Pages");
    EXPECT_EQ(copy->Category, "Web");
    EXPECT_EQ(copy->ImageIndex, 12);
    for (TMenuItem* item : placer.Created)
        if (item->Parent() == &parent) parent.Remove(item);
}

}  // namespace
}  // namespace sba
