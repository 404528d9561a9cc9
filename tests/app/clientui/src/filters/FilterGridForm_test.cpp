// The filter grid: rows from the metadata and the filter, the value texts of each kind, the
// editor each cell gets, the drop list, the range, Vuser and related roads, and writing back.
#include "FilterGridForm.h"

#include <gtest/gtest.h>

#include "MsrsTree.h"

#include "RangeDlg.h"
#include "RelatedDimGridForm.h"
#include "SbaContinuousDimension.h"
#include "SbaDimeFunc.h"
#include "SbaDimensionMetaDataInfo.h"
#include "SbaDiscreteDimension.h"
#include "SbaFilter.h"
#include "SbaIdsDimension.h"
#include "SbaRelatedContinuousDimension.h"
#include "SeqDimDlg.h"
#include "SilentMessages.h"
#include "TreePathDim.h"

namespace sba {
namespace {

// Drives the filter grid from loading to writing back, over metadata with dimensions and functions
// of different kinds. Load builds the rows, Select and Check edit them through the cell editors,
// and GetFilter writes the result into the same filter_ that was loaded, where the tests inspect
// it. Kinds that need a dialog are answered by a TScopedModalAnswer, whose callback works the
// dialog's controls and returns its modal result. Column 0 holds the names, column 1 the
// comparison and column 2 the values, under a heading in row 0.
constexpr char kHostile[] = "it's ]x; --";

class FilterGridTest : public ::testing::Test {
protected:
    FilterGridTest() {
        TSba_DiscreteDimension host("Host", "Hosts", nullptr);
        // The third value has a quote, a bracket and a comment mark, to show that values are kept
        // as plain text. "-1" is an ordinary value here, while for "Parent ID" it is shown as
        // "NONE".
        for (const char* v : {"h1", "h2", kHostile, "-1"}) host.AddValue(v);
        meta_.AddDimensionCopy(host);
        TSba_DiscreteDimension vuser("Vuser ID", "Vusers", nullptr);
        vuser.Sequential = true;
        // Ids 1 to 3 and 5 in one text; the Vuser dialog shows them as "1 - 3,5".
        vuser.AddValue("1-3#5");
        meta_.AddDimensionCopy(vuser);
        TSba_ContinuousDimension elapsed("Elapsed", "Main", nullptr);
        elapsed.AddRange(0, 3600);
        meta_.AddDimensionCopy(elapsed);
        TSba_ContinuousDimension response("Response", "Main", nullptr);
        // Makes this a dimension of plain numbers, so its range dialog shows 0.5 and 10.25 without
        // a time mask.
        response.IsContinuous = false;
        response.AddRange(0.5, 10.25);
        meta_.AddDimensionCopy(response);
        TSba_RelatedContinuousDimension related("Txn Time", "Main", nullptr);
        related.SetBaseDimension("Transaction");
        related.AddRecord("A", 0, 10);
        // The related dialog test lowers the upper bound of this record from 5 to 4.
        related.AddRecord("B", 1, 5);
        meta_.AddDimensionCopy(related);
        TSba_DiscreteDimension parent("Parent ID", "Meter", nullptr);
        // The values are ids; the names shown for them come from ReadParentEvents below.
        parent.IsNumber = true;
        for (const char* v : {"7", "8", "9", "-1"}) parent.AddValue(v);
        meta_.AddDimensionCopy(parent);
        TSba_IdsDimension table("Script", "Main", nullptr);
        table.SetTableBased("Scripts");
        meta_.AddDimensionCopy(table);
        auto fragment = std::make_unique<TSba_DimeFuncFragment>();
        fragment->FunctionName = "Speed";
        // Names and conditions pair up by position: "Fast" goes with "<1" and "Slow" with ">=1".
        fragment->FunctionValues.Add("Fast");
        fragment->FunctionValues.Add("Slow");
        fragment->FragmentValues.Add("<1");
        fragment->FragmentValues.Add(">=1");
        meta_.Functions.Add(std::move(fragment));
        auto perCount = std::make_unique<TSba_DimFuncPerCount>();
        perCount->FunctionName = "Per";
        // The first text is shown in the cell and the second is stored: picking "Sum" writes "2".
        perCount->AddOption("Each", "1");
        perCount->AddOption("Sum", "2");
        meta_.Functions.Add(std::move(perCount));

        grid_ = MakeComponent<TFilterGridFrm>(nullptr);
        // Ids 7 and 8 have parents of type "T" (allowed for "Parent ID"); 9 has one of type "X".
        grid_->ReadParentEvents = [](const TSba_Dimension&, TMatrix& rows) {
            rows = {{"7", "Login", "T"}, {"8", "Logout", "T"}, {"9", "Other", "X"}};
        };
        // One group with two lists: the first names the dimension, the second the parent types it
        // accepts.
        grid_->ReadGroupLists = [](TStringListMatrix& lists) {
            lists.assign(1, std::vector<TStringList>(2));
            lists[0][0].Add("Parent ID");
            lists[0][1].Add("T");
        };
    }

    // The grid gets pointers and writes into filter_ later, so both objects are members declared
    // before grid_ and outlive it.
    void Load(bool empty = false) { grid_->LoadFilter(&meta_, &filter_, empty); }
    int Row(const std::string& name) const { return grid_->RowOfName(name); }
    std::string Cell(int col, const std::string& name) const { return grid_->FilterGrid->Cells(col, Row(name)); }
    void Select(int col, const std::string& name) { ASSERT_TRUE(grid_->FilterGrid->SetCurrent(col, Row(name))); }
    // Opens the drop list of the row and checks the entries with those texts.
    void Check(const std::string& name, std::initializer_list<std::string> entries) {
        Select(2, name);
        grid_->BtnDrop->Click();
        ASSERT_TRUE(grid_->DimValueChkLst->Visible);
        for (const std::string& e : entries) {
            // Entries are found by their exact text, and a missing one stops the helper before
            // Toggle gets a negative index.
            const int i = grid_->DimValueChkLst->Items.IndexOf(e);
            ASSERT_GE(i, 0) << e;
            grid_->DimValueChkLst->Toggle(i);
        }
    }

    TSba_DimensionMetaDataInfo meta_;
    TSba_FilterData filter_;
    TComponentPtr<TFilterGridFrm> grid_;
};

TEST_F(FilterGridTest, RowsFollowTheMetadataAndTheFilter) {
    filter_.AddNewDimension(0, "Host", "Host", "Hosts", "")->AddValue("h2");
    filter_.GetDimension(0)->Negated = true;
    Load();
    const TStringGrid& g = *grid_->FilterGrid;
    EXPECT_EQ(g.Cells(1, 0), "Criteria");
    EXPECT_EQ(g.Cells(2, 0), "Values");
    // The heading, seven dimensions and two functions. The functions follow the dimensions, so
    // they are rows 8 and 9.
    ASSERT_EQ(g.RowCount(), 1 + 7 + 2);
    EXPECT_EQ(g.Cells(0, 1), "Host");
    EXPECT_EQ(g.Cells(0, 8), "Speed");
    EXPECT_EQ(g.Cells(0, 9), "Per");
    EXPECT_EQ(Cell(1, "Host"), "<>");
    EXPECT_EQ(Cell(2, "Host"), "h2");
    // A dimension the filter lacks: no comparison, no values, no object.
    EXPECT_EQ(Cell(1, "Elapsed"), "");
    EXPECT_EQ(Cell(2, "Elapsed"), "");
    EXPECT_EQ(grid_->RowDimension(Row("Elapsed")), nullptr);
    // Function rows carry an edited function, empty here.
    EXPECT_EQ(Cell(1, "Speed"), "=");
    EXPECT_EQ(Cell(2, "Speed"), "");

    // GetFilter returns the object it was loaded with, not a copy. Only "Host" has a value, so the
    // other six dimensions are not written.
    TSba_FilterData* written = grid_->GetFilter();
    ASSERT_EQ(written, &filter_);
    ASSERT_EQ(filter_.GetDimensionCount(), 1);
    EXPECT_EQ(filter_.GetDimension(0)->Dimension, "Host");
    EXPECT_TRUE(filter_.GetDimension(0)->Negated);
    EXPECT_EQ(filter_.DimeFuncs.GetCount(), 0);  // empty functions are left out

    // Empty shows every row without values.
    Load(true);
    EXPECT_EQ(Cell(2, "Host"), "");
    EXPECT_EQ(grid_->GetFilter()->GetDimensionCount(), 0);
}

TEST_F(FilterGridTest, ValueTextsOfEachKind) {
    // The first argument selects the kind: 0 takes values, 4 takes ranges and 6 takes records. The
    // casts below rely on 0 giving a discrete dimension.
    TSba_Dimension* discrete = filter_.AddNewDimension(0, "Host", "Host", "Hosts", "");
    discrete->AddValue("h1");
    discrete->AddValue("h2");
    auto* vusers = static_cast<TSba_DiscreteDimension*>(filter_.AddNewDimension(0, "Vuser ID", "", "Vusers", ""));
    for (int id = 3; id <= 7; ++id) vusers->AddValue("Vuser" + std::to_string(id));
    // With this flag the text names only the first and last of the five ids instead of listing
    // them all.
    vusers->InRange = true;
    auto* parents = static_cast<TSba_DiscreteDimension*>(filter_.AddNewDimension(0, "Parent ID", "", "Meter", ""));
    parents->IsNumber = true;
    // Id 8 reads as "Logout" through ReadParentEvents, and -1 as "NONE".
    parents->AddValue("8");
    parents->AddValue("-1");
    // 100 s are 1 minute 40 seconds, and 3600 s are a full hour.
    filter_.AddNewDimension(4, "Elapsed", "", "Main", "")->AddRange(100, 3600);
    filter_.AddNewDimension(4, "Response", "", "Main", "")->AddRange(90000, 90000);
    TSba_Dimension* related = filter_.AddNewDimension(6, "Txn Time", "", "Main", "Transaction");
    related->AddRecord("A", 1, 2);
    Load();
    const struct {
        const char* Row;
        std::string Text;
    } cases[] = {
        {"Host", "h1 or h2"},
        {"Vuser ID", "From VuserID: 3  to VuserID: 7"},
        {"Parent ID", "Logout or NONE"},
        {"Elapsed", "From: 00:01:40 To: 01:00:00"},
        {"Response", "From: 01:00:00 To: 01:00:00"},  // 25 hours as a time of day
        {"Txn Time", related->GetCondition(true, true).Condition},
    };
    for (const auto& c : cases) EXPECT_EQ(Cell(2, c.Row), c.Text) << c.Row;
    // The expected text above comes from the dimension itself, so this pins at least its opening
    // bracket independently.
    EXPECT_EQ(Cell(2, "Txn Time").front(), '(');

    // A kind the grid does not know.
    class TAlien : public TSba_Dimension {
    public:
        TAlien() : TSba_Dimension("Alien", "", nullptr) {}
        const char* ClassName() const override { return "TAlien"; }
        std::unique_ptr<TSba_Dimension> CreateCopy(bool) const override { return std::make_unique<TAlien>(); }
        void SaveValuesToIni(TCustomIniFile&, const std::string&, bool) override {}
        void SetValues(TStringList&, bool&) override {}

    protected:
        void Grow() override {}
    };
    TAlien alien;
    try {
        grid_->ValuesText(alien);
        FAIL() << "nothing raised";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Cannot Create filter statement for dimension TAlien");
    }
}

TEST_F(FilterGridTest, EachCellGetsTheEditorOfItsKind) {
    // A fixed width of 300 makes the clipping check at the end of the test predictable.
    grid_->FilterGrid->SetBounds(0, 20, 300, 200);
    Load();
    // A null editor means the cell cannot be edited: in these cases the comparison is open only
    // for "Host" and "Script". For values the kind decides, with a popup for the table-based one,
    // a pick list for options and the check list panel for the rest.
    const struct {
        int Col;
        const char* Row;
        TControl* Editor;
    } cases[] = {
        {1, "Host", grid_->CmbDimValues},
        {1, "Script", grid_->CmbDimValues},
        {1, "Elapsed", nullptr},
        {1, "Txn Time", nullptr},
        {1, "Speed", nullptr},
        {2, "Script", grid_->dxPopupEdit},
        {2, "Per", grid_->dxPickEditSelectOne},
        {2, "Speed", grid_->cmbCheckListPanel},
        {2, "Host", grid_->cmbCheckListPanel},
        {2, "Elapsed", grid_->cmbCheckListPanel},
    };
    for (const auto& c : cases) {
        Select(c.Col, c.Row);
        EXPECT_EQ(grid_->CurrentEditor, c.Editor) << c.Col << " " << c.Row;
        if (c.Editor) {
            EXPECT_TRUE(c.Editor->Visible) << c.Row;
        }
    }
    // The pick list: "NONE" first, then the options.
    Select(2, "Per");
    EXPECT_EQ(grid_->dxPickEditSelectOne->Items.Text(), "NONE\nEach\nSum\n");
    EXPECT_EQ(grid_->dxPickEditSelectOne->Text(), "NONE");
    // Grid children lie over the cell one pixel wider and two taller, clipped to the client width.
    const TRect cell = grid_->FilterGrid->CellRect(2, Row("Per"));
    const TRect bounds = grid_->dxPickEditSelectOne->BoundsRect();
    EXPECT_EQ(bounds.Left, cell.Left);
    EXPECT_EQ(bounds.Top, cell.Top);
    EXPECT_EQ(bounds.Bottom - bounds.Top, cell.Bottom - cell.Top + 2);
    // The clip to 300 comes first and the extra pixel after it, which gives 301.
    EXPECT_EQ(bounds.Right, 300 + 1);  // the values column reaches past the client width
}

TEST_F(FilterGridTest, TheComparisonEditorWritesTheCellAndNegates) {
    Load();
    Check("Host", {"h1"});
    Select(1, "Host");
    // Checking a value has set the comparison to its first entry, although the filter held no
    // "Host" before.
    EXPECT_EQ(grid_->CmbDimValues->ItemIndex(), 0);
    // Opening the list empties the cell until a choice is made; Select then writes "<>".
    grid_->CmbDimValues->DropDown();
    EXPECT_EQ(Cell(1, "Host"), "");
    grid_->CmbDimValues->Select(1);
    EXPECT_EQ(Cell(1, "Host"), "<>");
    // The comparison is only text in the cell until here, where "<>" becomes the Negated flag.
    grid_->GetFilter();
    ASSERT_NE(filter_.FindDimension("Host"), nullptr);
    EXPECT_TRUE(filter_.FindDimension("Host")->Negated);
}

TEST_F(FilterGridTest, CheckingTheDropListInListOrder) {
    Load();
    // Host allows -1, so it is listed.
    Check("Host", {kHostile, "h1"});
    EXPECT_EQ(grid_->DimValueChkLst->Items.Text(), std::string("h1\nh2\n") + kHostile + "\n-1\n");
    EXPECT_EQ(Cell(2, "Host"), std::string("h1 or ") + kHostile);
    EXPECT_EQ(grid_->DimValueEdit->Text(), Cell(2, "Host"));
    // The list lies under the panel, 23 pixels per entry for at most four entries.
    EXPECT_EQ(grid_->DimValueChkLst->Height, 4 * 23);
    EXPECT_EQ(grid_->DimValueChkLst->Top, grid_->cmbCheckListPanel->Top + grid_->cmbCheckListPanel->Height + 1);
    grid_->GetFilter();
    auto* host = dynamic_cast<TSba_DiscreteDimension*>(filter_.FindDimension("Host"));
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(host->NumValues, 2);
    EXPECT_TRUE(host->ContainsValue(kHostile));  // exactly the text, quotes and all
    // The stored value is the raw text; its quote is doubled only when the condition is built, so
    // "it's" becomes "it''s".
    EXPECT_NE(host->GetCondition(false, false).Condition.find("'it''s ]x; --'"), std::string::npos);
    EXPECT_FALSE(host->Negated);

    // Delete empties the row; an empty values cell is not written even though the row's object
    // is kept.
    grid_->DimValueEdit->KeyDown(VK_DELETE);
    EXPECT_EQ(Cell(2, "Host"), "");
    EXPECT_FALSE(grid_->DimValueChkLst->Checked(0));
    grid_->GetFilter();
    EXPECT_EQ(filter_.FindDimension("Host"), nullptr);
}

TEST_F(FilterGridTest, AnEmptyValuesCellIsNotWrittenEvenWithValues) {
    filter_.AddNewDimension(0, "Host", "Host", "Hosts", "")->AddValue("h1");
    Load();
    // Set directly in the grid, past the editor, so the row's object keeps "h1" while the text is
    // gone. The text decides whether the row is written.
    grid_->FilterGrid->SetCell(2, Row("Host"), "");
    ASSERT_NE(grid_->RowDimension(Row("Host")), nullptr);
    EXPECT_EQ(grid_->GetFilter()->GetDimensionCount(), 0);
}

TEST_F(FilterGridTest, ReferenceValuesShowNamesAndStoreIds) {
    Load();
    Check("Parent ID", {"Logout", "NONE"});
    // Only selectable values: 9's parent has a type the group does not allow.
    EXPECT_EQ(grid_->DimValueChkLst->Items.Text(), "Login\nLogout\nNONE\n");
    EXPECT_EQ(Cell(2, "Parent ID"), "Logout or NONE");
    grid_->GetFilter();
    auto* parent = dynamic_cast<TSba_DiscreteDimension*>(filter_.FindDimension("Parent ID"));
    ASSERT_NE(parent, nullptr);
    // The names are turned back into ids on writing, in list order: "Logout" is 8 and "NONE" is
    // -1.
    std::string a, b;
    parent->GetValueText(0, a);
    parent->GetValueText(1, b);
    EXPECT_EQ(a, "8");
    EXPECT_EQ(b, "-1");
}

TEST_F(FilterGridTest, FunctionRows) {
    Load();
    Check("Speed", {"Slow"});
    EXPECT_EQ(Cell(2, "Speed"), "Slow");
    Select(2, "Per");
    // "NONE" comes first in the pick list, so index 2 is "Sum". The stored "2" checked below is
    // that option's value, not this index.
    grid_->dxPickEditSelectOne->Pick(2);
    EXPECT_EQ(Cell(2, "Per"), "Sum");
    grid_->GetFilter();
    ASSERT_EQ(filter_.DimeFuncs.GetCount(), 2);
    // "Speed" is written first, as in the metadata, so "Per" is item 1.
    auto* per = dynamic_cast<TSba_DimFuncPerCount*>(filter_.DimeFuncs.GetItem(1));
    ASSERT_NE(per, nullptr);
    ASSERT_EQ(per->GetOptionCount(), 1);
    EXPECT_EQ(per->Options[0].Value, "2");
    // A reload shows the stored choices again; "NONE" empties the function.
    Load();
    Select(2, "Per");
    EXPECT_EQ(grid_->dxPickEditSelectOne->Text(), "Sum");
    grid_->dxPickEditSelectOne->Pick(0);
    EXPECT_EQ(Cell(2, "Per"), "");
    grid_->GetFilter();
    // Only "Speed" is left, because the emptied function is not written.
    EXPECT_EQ(filter_.DimeFuncs.GetCount(), 1);
}

TEST_F(FilterGridTest, RangeRoad) {
    TSilentMessageSpy spy;
    Load();
    // The limits of 60 to 1200 are narrower than the 0 to 3600 of "Elapsed", so the dialog must
    // show the limits.
    grid_->LimitsApply = true;
    grid_->LimitStart = 60;
    grid_->LimitEnd = 1200;
    std::string fromShown, toShown;
    float lower = 0, upper = 0;
    bool masked = true;
    // One callback serves both dialogs. It copies what the dialog offers before typing over it,
    // because the checks run after the dialog has been answered.
    TScopedModalAnswer answer([&](const TDialogRequest& r) {
        auto* d = static_cast<TRangeDialog*>(r.Form);
        lower = d->LowerLimit, upper = d->UpperLimit;
        fromShown = d->FromEdit->Text, toShown = d->ToEdit->Text;
        masked = d->FromEdit->HasMask();
        if (d->IsTime) {
            // The time texts have three digits for hours: 000:02:00 is 120 s and 000:10:00 is 600
            // s, the values found in the filter at the end.
            d->FromEdit->Text = "000:02:00";
            d->ToEdit->Text = "000:10:00";
        } else {
            d->FromEdit->Text = "1.5";
            d->ToEdit->Text = "2";
        }
        return mrOk;
    });
    // A time dimension: clamped to the scenario limits.
    Select(2, "Elapsed");
    grid_->BtnDrop->Click();
    EXPECT_EQ(lower, 60);
    EXPECT_EQ(upper, 1200);
    EXPECT_TRUE(masked);
    EXPECT_EQ(Cell(2, "Elapsed"), "From: 000:02:00 To: 000:10:00");
    // A number dimension: trimmed texts in unmasked edits, no clamping.
    Select(2, "Response");
    // LimitsApply is still set, but the upper limit stays 10.25 because the scenario limits
    // concern time dimensions only.
    grid_->BtnDrop->Click();
    EXPECT_EQ(fromShown, "0.5");
    EXPECT_EQ(toShown, "10.25");
    EXPECT_FALSE(masked);
    EXPECT_FLOAT_EQ(upper, 10.25f);
    EXPECT_EQ(Cell(2, "Response"), "From: 1.5 To: 2");
    grid_->GetFilter();
    for (const auto& [name, min, max] : {std::tuple{"Elapsed", 120.0, 600.0}, std::tuple{"Response", 1.5, 2.0}}) {
        TSba_Dimension* d = filter_.FindDimension(name);
        ASSERT_NE(d, nullptr) << name;
        ASSERT_EQ(d->NumValues, 1) << name;
        TContinuousDimensionValue range;
        d->GetValueRange(0, range);
        EXPECT_DOUBLE_EQ(range.Min, min) << name;
        EXPECT_DOUBLE_EQ(range.Max, max) << name;
    }
    // The flag has to survive writing back, or the range would be treated as a time from then on.
    EXPECT_FALSE(static_cast<TSba_ContinuousDimension*>(filter_.FindDimension("Response"))->IsContinuous);
}

TEST_F(FilterGridTest, VuserRoad) {
    Load();
    struct TSeen {
        std::string ExistingText, Value, From, To;
        size_t Flags = 0;
        bool Range = false;
    } seen;
    // Called through a reference, so each step can type something else while the same answer stays
    // installed. It must be set before the drop button is clicked.
    std::function<void(TSequentialDimDlg&)> enter;
    TScopedModalAnswer answer([&](const TDialogRequest& r) {
        auto* d = static_cast<TSequentialDimDlg*>(r.Form);
        // Recorded before enter changes the controls, so seen holds what the dialog opened with.
        seen = {d->ExistingIdsText, d->edValue->Text, d->edFrom->Text, d->edTo->Text, d->ExistingIds.size(),
                d->rbRange->Checked};
        enter(*d);
        return mrOk;
    });
    // Blanks around the ids are ignored, and each id gets the "Vuser" prefix on its way into the
    // cell.
    enter = [](TSequentialDimDlg& d) { d.edValue->Text = " 3, 5 "; };
    Select(2, "Vuser ID");
    grid_->BtnDrop->Click();
    EXPECT_EQ(seen.ExistingText, "1 - 3,5");
    EXPECT_EQ(seen.Flags, 6u);  // ids 0..5
    EXPECT_EQ(Cell(2, "Vuser ID"), "Vuser3,Vuser5");

    enter = [](TSequentialDimDlg& d) {
        d.rbRange->Checked = true;
        d.edFrom->Text = "3";
        d.edTo->Text = "7";
    };
    // The row is still current, so the button opens the dialog again with the values held from the
    // last answer.
    grid_->BtnDrop->Click();
    EXPECT_EQ(seen.Value, "3,5");  // the held values, without their prefix
    EXPECT_EQ(Cell(2, "Vuser ID"), "From VuserID: 3  to VuserID: 7");
    grid_->BtnDrop->Click();
    EXPECT_TRUE(seen.Range);
    EXPECT_EQ(seen.From, "3");
    EXPECT_EQ(seen.To, "7");
    grid_->GetFilter();
    auto* d = dynamic_cast<TSba_DiscreteDimension*>(filter_.FindDimension("Vuser ID"));
    ASSERT_NE(d, nullptr);
    // A range is stored as its single values: 3 to 7 gives five, including 6 and 7, which the
    // metadata does not list.
    ASSERT_EQ(d->NumValues, 5);
    std::string first, last;
    d->GetValueText(0, first);
    d->GetValueText(4, last);
    EXPECT_EQ(first, "Vuser3");
    EXPECT_EQ(last, "Vuser7");
    EXPECT_TRUE(d->Sequential);
    EXPECT_TRUE(d->InRange);
}

TEST_F(FilterGridTest, RelatedRoadTakesTheGridsResult) {
    Load();
    TScopedModalAnswer answer([](const TDialogRequest& r) {
        auto* d = static_cast<TRelatedDimForm*>(r.Form);
        // Row 2 is record "B" and column 2 its upper bound. "A" is left as it was, so only "B"
        // comes back in the result.
        d->DimensionGrid->SetCell(2, 2, "4");
        // Clicking the dialog's own OK lets it take over the grid's content and set the
        // ModalResult that the callback returns.
        d->BtnOK->Click();
        return d->ModalResult;
    });
    Select(2, "Txn Time");
    grid_->BtnDrop->Click();
    TSba_Dimension* d = grid_->RowDimension(Row("Txn Time"));
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->NumValues, 1);
    TRelatedContinuousDimensionValue record;
    d->GetValueRecord(0, record);
    EXPECT_EQ(record.Name, "B");
    EXPECT_DOUBLE_EQ(record.Max, 4);
    // The base dimension comes from the metadata, since the filter had no "Txn Time" before.
    EXPECT_EQ(d->GetBaseDimension(), "Transaction");
    EXPECT_EQ(Cell(2, "Txn Time"), d->GetCondition(true, true).Condition);
}

TEST_F(FilterGridTest, TreePathRoad) {
    TMsrsTree tree;
    TMsrsTree* const saved = GlobalMsrsTree;
    // The path texts come from this global tree, so the local one has to be in place before Load.
    GlobalMsrsTree = &tree;
    const auto add = [](TMsrTreeItem* parent, int32_t id, const std::string& name) {
        TMsrTreeItem* item = parent->AddChild();
        item->SetId(id);
        item->Fields.Add("k");
        // The name is the second field, after a filler.
        item->Fields.Add(name);
        return item;
    };
    // The inner call creates "Web" with id 1, and the outer one puts "Page" with id 2 under it.
    add(add(tree.Root.get(), 1, "Web"), 2, "Page");
    TSba_IdsDimension path("Path", "", nullptr);
    path.AddId(2);
    meta_.AddDimensionCopy(path);
    Load();
    std::string caption;
    TScopedModalAnswer answer([&](const TDialogRequest& r) {
        auto* d = static_cast<TTreePathDimDlg*>(r.Form);
        caption = d->Caption;
        EXPECT_TRUE(d->NodeOfId(1)->Expanded() || !d->NodeOfId(1)->HasChildren());
        // Checks the parent, although the metadata names only id 2. The parent alone is then
        // stored, as one id, without its child.
        d->TreePath->ToggleCheck(d->NodeOfId(1), d->VlauesColumn);
        return mrOk;
    });
    Select(2, "Path");
    grid_->BtnDrop->Click();
    EXPECT_EQ(caption, "Path");
    EXPECT_EQ(Cell(2, "Path"), tree.FindById(1)->GetPathText(true));
    grid_->GetFilter();
    auto* written = dynamic_cast<TSba_IdsDimension*>(filter_.FindDimension("Path"));
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->GetIdCount(), 1);
    EXPECT_TRUE(written->ContainsId(1));
    // After a reload the text is built from the stored id and must match the one shown after the
    // dialog.
    Load();
    EXPECT_EQ(Cell(2, "Path"), tree.FindById(1)->GetPathText(true));
    GlobalMsrsTree = saved;
}

TEST_F(FilterGridTest, ResetEmptiesEveryRow) {
    filter_.AddNewDimension(0, "Host", "Host", "Hosts", "")->AddValue("h1");
    Load();
    // Adds to the loaded "h1" and leaves the drop list open, so the reset has a cell, an edit and
    // a list to clear.
    Check("Host", {"h2"});
    grid_->ResetFilter();
    EXPECT_EQ(Cell(2, "Host"), "");
    EXPECT_EQ(grid_->DimValueEdit->Text(), "");
    EXPECT_FALSE(grid_->DropListOpen());
    // The stored "h1" goes only with this write.
    EXPECT_EQ(grid_->GetFilter()->GetDimensionCount(), 0);
}

}  // namespace
}  // namespace sba
