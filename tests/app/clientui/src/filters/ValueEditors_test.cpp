// The filter grid's value editors: the related-dimension grid, the tree-path dialog and the
// key/values frame.
#include <gtest/gtest.h>

#include "FrameKeyVals.h"
#include "MsrsTree.h"
#include "RelatedDimGridForm.h"
#include "SbaIdsDimension.h"
#include "SilentMessages.h"
#include "TreePathDim.h"

namespace sba {
namespace {

// ---- Related-dimension grid

class RelatedGridTest : public ::testing::Test {
protected:
    // The two ranges are the outer limits the grid is checked against: Login 0.5 to 10, Logout 1
    // to 5.12345. The fifth decimal of the last bound is deliberate input, since the grid can only
    // show it as 5.1234.
    RelatedGridTest() : meta_("Txn Time", "Main", nullptr) {
        meta_.SetBaseDimension("Transaction");
        meta_.AddRecord("Login", 0.5, 10);
        meta_.AddRecord("Logout", 1, 5.12345);
        form_ = MakeComponent<TRelatedDimForm>(nullptr);
    }
    // Row 0 holds the headings and column 0 the names, so row 1 is Login and row 2 is Logout. The
    // tests judge the entry only after a click on BtnOK.
    void Enter(int row, const std::string& min, const std::string& max) {
        form_->DimensionGrid->SetCell(1, row, min);
        form_->DimensionGrid->SetCell(2, row, max);
    }

    // Declared before form_, so it is destroyed after the form that was handed its address in
    // Setup.
    TSba_RelatedContinuousDimension meta_;
    TComponentPtr<TRelatedDimForm> form_;
};

TEST_F(RelatedGridTest, FourDecimalRounding) {
    const struct {
        double Value;
        int64_t Rounded;
        const char* Text;
    } cases[] = {{1.23456, 12345, "1.2345"}, {0.999999999999999, 10000, "1.0000"}, {-2.5, -25000, "-2.5000"},
                 {-0.00009999999999999, -1, "-0.0001"}, {5.12345, 51234, "5.1234"}};
    for (const auto& c : cases) {
        EXPECT_EQ(RoundToFourDecimals(c.Value), c.Rounded) << c.Value;
        EXPECT_EQ(FourDecimalsText(c.Value), c.Text) << c.Value;
    }
}

TEST_F(RelatedGridTest, OnlyNarrowedRowsAddRecords) {
    // Logout is already narrowed to 2 to 3, while Login has no record here and must show its
    // metadata range.
    TSba_RelatedContinuousDimension current("Txn Time", "Main", nullptr);
    current.AddRecord("Logout", 2, 3);
    form_->Setup(&meta_, &current);
    const TStringGrid& g = *form_->DimensionGrid;
    EXPECT_EQ(g.Cells(1, 0), "Minimum");
    EXPECT_EQ(g.Cells(2, 0), "Maximum");
    EXPECT_EQ(g.Cells(0, 1), "Login");
    EXPECT_EQ(g.Cells(1, 1), "0.5000");
    EXPECT_EQ(g.Cells(2, 2), "3.0000");  // the current record over the metadata's
    // The current dimension never gets a base dimension, so this one comes from the metadata, and
    // it is there before OK is clicked.
    EXPECT_EQ(form_->GetResult()->GetBaseDimension(), "Transaction");

    // A difference beyond the fourth decimal counts as unchanged.
    Enter(1, "0.50004", "10");
    // Both bounds equal the metadata at four decimals (5.12345 and 5.1234 both give 51234), so
    // Logout is back at its full range and its earlier 2 to 3 record must not survive in the
    // result.
    Enter(2, "1", "5.1234");
    form_->BtnOK->Click();
    EXPECT_EQ(form_->ModalResult, mrOk);
    EXPECT_EQ(form_->GetResult()->NumValues, 0);

    // Login still holds 0.50004, which gives 5000 just like 0.5, so Logout is the only row to
    // produce a record.
    Enter(2, "1.5", "4");
    form_->BtnOK->Click();
    ASSERT_EQ(form_->GetResult()->NumValues, 1);
    TRelatedContinuousDimensionValue record;
    form_->GetResult()->GetValueRecord(0, record);
    EXPECT_EQ(record.Name, "Logout");
    EXPECT_DOUBLE_EQ(record.Min, 1.5);
    EXPECT_DOUBLE_EQ(record.Max, 4);
}

TEST_F(RelatedGridTest, RefusedRowsKeepTheDialogOpen) {
    TSilentMessageSpy spy;
    // With no current dimension the grid starts from the metadata ranges, which are also the
    // values a refused row returns to.
    form_->Setup(&meta_, nullptr);
    // The first three rows break one rule each: 11 is above the limit 10, 0.4 is below 0.5, and 6
    // to 5 is reversed although both numbers lie within the range. Text that is no number gets its
    // own message, and for it the cells are not checked afterwards.
    const struct {
        const char* Min;
        const char* Max;
        std::string Message;
        bool Reset;
    } cases[] = {
        {"1", "11", "The Maximum or Minimum values for The dimension \"Login\" are out of bounds.", true},
        {"0.4", "10", "The Maximum or Minimum values for The dimension \"Login\" are out of bounds.", true},
        {"6", "5", "The Maximum or Minimum values for The dimension \"Login\" are out of bounds.", true},
        {"x", "5", "You entered an invalid number", false},
    };
    for (const auto& c : cases) {
        spy.Clear();
        Enter(1, c.Min, c.Max);
        // Cleared for each case, so that a result left by the one before cannot decide the check
        // after the click.
        form_->ModalResult = mrNone;
        form_->BtnOK->Click();
        EXPECT_EQ(form_->ModalResult, mrNone) << c.Min;
        ASSERT_EQ(spy.Count(), 1u) << c.Min;
        EXPECT_EQ(spy.Calls()[0].Text, c.Message);
        // The flags also carry the button style, so the mask leaves just the icon bits to compare.
        EXPECT_EQ(spy.Calls()[0].Flags & MB_ICONMASK, MB_ICONWARNING);
        if (c.Reset) {
            EXPECT_EQ(form_->DimensionGrid->Cells(1, 1), "0.5000") << c.Min;
            EXPECT_EQ(form_->DimensionGrid->Cells(2, 1), "10.0000") << c.Min;
        }
    }
}

// ---- Tree-path dialog

class TreePathTest : public ::testing::Test {
protected:
    //  root -> A(1) -> B(2) -> 3, 4
    //               -> C(5) -> 6
    TreePathTest() {
        // Setup takes no tree, so the global pointer has to lead to the test's tree before a
        // dialog is filled.
        saved_ = GlobalMsrsTree;
        GlobalMsrsTree = &tree_;
        TMsrTreeItem* a = Add(tree_.Root.get(), 1, "A");
        TMsrTreeItem* b = Add(a, 2, "B");
        Add(b, 3, "b3");
        Add(b, 4, "b4");
        TMsrTreeItem* c = Add(a, 5, "C");
        Add(c, 6, "c6");
        for (int id : {3, 4, 6, 99}) meta_.AddId(id);  // 99 is not in the tree
        dialog_ = MakeComponent<TTreePathDimDlg>(nullptr);
    }
    ~TreePathTest() override {
        // The dialog goes first, while the global still points to a living tree; tree_ itself is
        // destroyed after this body has run.
        dialog_.reset();
        GlobalMsrsTree = saved_;
    }
    // The order of the fields matters: the key goes in slot 0 and the name in slot 1, and the
    // dialog's tree column shows the name.
    static TMsrTreeItem* Add(TMsrTreeItem* parent, int32_t id, const std::string& name) {
        TMsrTreeItem* item = parent->AddChild();
        item->SetId(id);
        item->Fields.Add("key" + std::to_string(id));
        item->Fields.Add(name);
        return item;
    }
    TcxTreeListNode* Node(int32_t id) const { return dialog_->NodeOfId(id); }
    // The id must have a node. NodeOfId gives null for ids without one, such as the leaf 3, and
    // the result is dereferenced here.
    bool Checked(int32_t id) const { return Node(id)->Values(dialog_->VlauesColumn) == kTreeListTrue; }

    TMsrsTree tree_;
    TMsrsTree* saved_ = nullptr;
    TSba_IdsDimension meta_{"Path", "", nullptr};
    TComponentPtr<TTreePathDimDlg> dialog_;
};

TEST_F(TreePathTest, ParentsAreSelectableAncestorsAreNot) {
    TSba_IdsDimension edited("Path", "", nullptr);
    // The edited set names the parent 5 itself, whereas the metadata lists leaves: 3 and 4 lead to
    // node 2, 6 leads to node 5, and 99 adds nothing.
    edited.AddId(5);
    dialog_->Setup(&meta_, &edited);
    dialog_->TreePath->FullExpand();
    EXPECT_EQ(dialog_->TreePath->AbsoluteCount(), 4);  // root, A, B, C: the ids' parents share nodes
    EXPECT_EQ(Node(-1)->Values(dialog_->TreeCol), tree_.Root->GetPathText(true));
    EXPECT_EQ(Node(2)->Values(dialog_->TreeCol), "B");
    EXPECT_EQ(Node(2)->Parent(), Node(1));
    EXPECT_EQ(Node(5)->Parent(), Node(1));
    EXPECT_EQ(Node(3), nullptr);
    const struct {
        int32_t Id;
        bool Selectable;
    } cases[] = {{-1, false}, {1, false}, {2, true}, {5, true}};
    for (const auto& c : cases) EXPECT_EQ(TTreePathDimDlg::DataOf(Node(c.Id))->Rec.Selectable, c.Selectable) << c.Id;
    EXPECT_TRUE(Checked(5));
    EXPECT_FALSE(Checked(2));

    // An ancestor cannot be toggled, neither by double click nor in the check cell.
    dialog_->TreePath->ClickNode(Node(1));
    dialog_->TreePath->DblClick();
    EXPECT_FALSE(Checked(1));
    EXPECT_FALSE(dialog_->TreePath->ToggleCheck(Node(1), dialog_->VlauesColumn));
    // The popup is opened first because the menu items are enabled for the focused node. Selecting
    // sub-levels stays possible on A, as it concerns the nodes below it.
    dialog_->pmnuTreePath->Popup(0, 0);
    EXPECT_FALSE(dialog_->mnuToggle->Enabled);
    EXPECT_TRUE(dialog_->mnuSelectAllSiblings->Enabled);
    dialog_->TreePath->ClickNode(Node(2));
    dialog_->TreePath->DblClick();
    EXPECT_TRUE(Checked(2));
    EXPECT_TRUE(dialog_->TreePath->ToggleCheck(Node(2), dialog_->VlauesColumn));
    EXPECT_FALSE(Checked(2));
}

TEST_F(TreePathTest, SelectAllSubLevelsAndTheResult) {
    dialog_->Setup(&meta_, nullptr);
    // Starting at the root shows that the command reaches more than one level down: B and C are
    // two levels below, and the ancestors passed on the way stay unchecked.
    dialog_->TreePath->ClickNode(Node(-1));
    dialog_->mnuSelectAllSiblings->Click();
    EXPECT_TRUE(Checked(2));
    EXPECT_TRUE(Checked(5));
    EXPECT_FALSE(Checked(1));
    EXPECT_FALSE(Checked(-1));

    TSba_IdsDimension result("Path", "", nullptr);
    std::string text;
    dialog_->GetResult(result, text);
    // The result holds the checked parents 2 and 5, not the leaf ids 3, 4 and 6 from the metadata.
    EXPECT_EQ(result.GetIdCount(), 2);
    EXPECT_TRUE(result.ContainsId(2));
    EXPECT_TRUE(result.ContainsId(5));
    EXPECT_EQ(text, tree_.FindById(2)->GetPathText(true) + " or " + tree_.FindById(5)->GetPathText(true));

    dialog_->TreePath->ClickNode(Node(1));
    dialog_->mnuUnSelectAllSiblings->Click();
    EXPECT_FALSE(Checked(2));
    EXPECT_FALSE(Checked(5));
}

// ---- Key/values frame

TEST(KeyValsFrame, OneValuePerIdHidesTheSqlColumnAndTheSetRoundTrips) {
    // The width is the number of values stored per id; a second value is what makes the text
    // column and sizable rows necessary.
    for (const size_t width : {1u, 2u}) {
        TMapIdToVars map;
        // Rows follow the ids in ascending order, so the item indexes 0, 1 and 2 below stand for
        // 4, 9 and 12.
        for (int32_t id : {4, 9, 12}) {
            auto values = std::make_shared<TArrayOfVars>();
            values->push_back(Variant("name" + std::to_string(id)));
            if (width == 2) values->push_back(Variant("SELECT " + std::to_string(id)));
            map.SetValues(id, values);
        }
        auto frame = MakeComponent<TFrmKeyVals>(nullptr);
        frame->Fill(&map);
        EXPECT_EQ(frame->ColumnText->Visible, width == 2);
        EXPECT_EQ(frame->RowsSizable, width == 2);
        if (width == 1) {
            EXPECT_EQ(frame->dxTreeList->RowHeight, 16);
        }
        ASSERT_EQ(frame->dxTreeList->Count(), 3);
        EXPECT_EQ(frame->dxTreeList->Items(1)->Values(frame->ColumnName), "name9");
        if (width == 2) {
            EXPECT_EQ(frame->dxTreeList->Items(2)->Values(frame->ColumnText), "SELECT 12");
        }
        for (int i = 0; i < frame->dxTreeList->ColumnCount(); ++i)
            EXPECT_LE(frame->dxTreeList->Columns(i)->Width, 1000);

        TSetOfIds ids;
        ids.SetMember(9, true);
        ids.SetMember(77, true);  // not a row
        frame->SetChecked(ids);
        EXPECT_TRUE(frame->dxTreeList->Items(1)->Checked(frame->ColumnCheck));
        // Space toggles the focused row; an edit still pending is posted before reading.
        frame->dxTreeList->ClickNode(frame->dxTreeList->Items(0));
        frame->dxTreeList->KeyDown(VK_SPACE);
        // The edit stays open, so the row still reads as unchecked until GetChecked posts it.
        frame->dxTreeList->BeginCellEdit(frame->dxTreeList->Items(2), frame->ColumnCheck, kTreeListTrue);
        EXPECT_FALSE(frame->dxTreeList->Items(2)->Checked(frame->ColumnCheck));
        EXPECT_FALSE(frame->dxTreeList->EditValue(frame->dxTreeList->Items(0), frame->ColumnName, "x"));
        TSetOfIds back;
        frame->GetChecked(back);
        // Each id arrives by another way: 9 from SetChecked, 4 from the Space key and 12 from the
        // posted edit. 77 has no row and is dropped.
        EXPECT_EQ(back.Count(), 3);
        for (int32_t id : {4, 9, 12}) EXPECT_TRUE(back.Contains(id)) << id;
    }
}

}  // namespace
}  // namespace sba
