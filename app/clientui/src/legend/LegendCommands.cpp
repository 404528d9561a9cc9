// The legend's pop-up menu and its commands: showing and hiding rows, animation, the breakdown
// commands, the full path of a row and the breakdown menu items the main window adds.
#include <algorithm>

#include "AppWindows.h"
#include "BreakdownServices.h"
#include "Legend.h"
#include "MainWindowServices.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartForm.h"
#include "SbaOS.h"
#include "SbaSettings.h"
#include "Screen.h"
#include "SeriesDescribeUI.h"
#include "SysUtils.h"

namespace sba {

namespace {

constexpr uint8_t kBreakdownChartType = 5;

// Without a colon, find returns npos and substr takes the whole name: "Login:DNS" gives "Login",
// and "Login" stays "Login".
std::string BeforeColon(const std::string& name) { return name.substr(0, name.find(':')); }

}  // namespace

void TLegendForm::PopupMenu1Popup(TObject*) {
    // These items start disabled and are enabled again below only where the state allows it, so
    // the early return for a legend that is not ready leaves them all off.
    for (TMenuItem* item : {Show1, Hide1, ShowOnlySelected1, ShowAll1, Configure1, Animate1, SortColumn1, Columns1,
                            menuShowMeasDesc})
        item->Enabled = false;
    for (TMenuItem* item : {BreakDown, WebPagesBreakdownForTransaction1}) {
        item->Enabled = false;
        item->Visible = false;
    }
    Animate1->Checked = Animate;
    // The right-click flag serves one popup only. It is copied here and cleared before the early
    // return, so a later popup cannot inherit it even when the legend was not ready this time.
    const bool armed = ColumnRightClicked;
    if (armed && RightClickedColumn >= 0 && RightClickedColumn < Legend->ColumnCount())
        SortColumn1->Caption = "Sort by " + Legend->Columns(RightClickedColumn).Caption + " column";
    ColumnRightClicked = false;

    // The range covers the items strictly between the two markers: with markers at 4 and 7 it is 5
    // to 6. With adjacent markers at 4 and 5, from is 5 and to is 4, which means an empty range.
    const int from = PopupMenu1->Items.IndexOf(MenuItemBeginBD1) + 1;
    const int to = PopupMenu1->Items.IndexOf(MenuItemEndBD1) - 1;
    if (!IsLegendReady()) {
        HideEmptySubMenus(PopupMenu1->Items, from, to);
        return;
    }
    TSba_ChartData* data = ChartData();
    menuShowMeasDesc->Enabled = HasDescriptions();
    // Drops the line name that an earlier popup may have put into the caption.
    WebPagesBreakdownForTransaction1->Caption = "Web page breakdown";

    std::vector<TListItem*> selected;
    int checkedCount = 0;
    for (int32_t r = 0; r < Legend->Count(); ++r) {
        TListItem* row = Legend->Items(r);
        if (row->Selected()) selected.push_back(row);
        if (row->Checked()) ++checkedCount;
    }
    Configure1->Enabled = true;
    Columns1->Enabled = true;
    SortColumn1->Enabled = armed;
    if (!selected.empty()) {
        if (Legend->Checkboxes) {
            const bool anyUnchecked = std::any_of(selected.begin(), selected.end(), [](TListItem* r) { return !r->Checked(); });
            const bool anyChecked = std::any_of(selected.begin(), selected.end(), [](TListItem* r) { return r->Checked(); });
            Show1->Enabled = anyUnchecked;
            // checkedCount covers the whole legend, not just the selection. If a single row is
            // checked and that row is selected, the count is 1 and Hide1 stays disabled.
            Hide1->Enabled = anyChecked && checkedCount > 1;
            ShowOnlySelected1->Enabled = true;
            ShowAll1->Enabled = true;
        }
        Animate1->Enabled = true;
    }
    // Both breakdown commands act on one line, so a multiple selection leaves them hidden. They
    // also exclude each other, as one needs chart type 5 and the other type 0.
    if (selected.size() == 1) {
        const uint8_t chartType = GetChart()->GetChartType();
        if (chartType == kBreakdownChartType) {
            BreakDown->Visible = true;
            BreakDown->Enabled = true;
        }
        const TLineInfo* line = LineOf(selected.front());
        IBreakdownServices* services = BreakdownServices();
        if (line && services && chartType == 0 && data->TransactionBreakdownGraph &&
            services->IsComponentActive(*data, line->Name)) {
            WebPagesBreakdownForTransaction1->Visible = true;
            WebPagesBreakdownForTransaction1->Enabled = true;
            WebPagesBreakdownForTransaction1->Caption = "Web page breakdown for \"" + line->Name + "\"";
        }
    }
    // This has to follow the code above, because it takes back what was enabled there. BreakDown
    // may remain visible, but greyed.
    if (RangeFixed && FirstInfo > 0) {
        Columns1->Enabled = false;
        BreakDown->Enabled = false;
    }
    HideEmptySubMenus(PopupMenu1->Items, from, to);
}

// The predicate sees each row before its mark is changed, so it may depend on the row's old state.
// Chart and legend are brought in line once, after the last row, instead of once per row.
void TLegendForm::SetChecks(const std::function<bool(TListItem&)>& checked) {
    Legend->BeginUpdate();
    for (int32_t r = 0; r < Legend->Count(); ++r) {
        TListItem& row = *Legend->Items(r);
        row.SetChecked(checked(row));
    }
    Legend->EndUpdate();
    ApplyCheckMarks();
    ApplyVisibility();
}

// Adds the selection to the checked rows; rows checked before stay checked.
void TLegendForm::Show1Click(TObject*) {
    SetChecks([](TListItem& row) { return row.Checked() || row.Selected(); });
}

void TLegendForm::Hide1Click(TObject*) {
    SetChecks([](TListItem& row) { return row.Checked() && !row.Selected(); });
}

// With nothing selected this would uncheck every row; the popup enables the command only when a
// row is selected.
void TLegendForm::ShowOnlySelected1Click(TObject*) {
    SetChecks([](TListItem& row) { return row.Selected(); });
}

void TLegendForm::ShowAll1Click(TObject*) {
    SetChecks([](TListItem&) { return true; });
}

// Only the flag flips here; the menu item's check mark follows at the next popup.
void TLegendForm::Animate1Click(TObject*) { Animate = !Animate; }

// Gives an empty string when the selection has no line behind it.
std::string TLegendForm::SelectedBaseName() const {
    const TLineInfo* line = LineOf(Legend->Selected());
    return line ? BeforeColon(line->Name) : std::string();
}

void TLegendForm::BreakDownClick(TObject*) {
    ILegendBreakdownWindow* window = BreakdownWindow();
    if (!window || Legend->SelCount() != 1) return;
    window->ChooseMeasurementStartingWith(SelectedBaseName());
}

void TLegendForm::WebPagesBreakdownForTransaction1Click(TObject*) {
    if (HideMessages) return;
    TSba_ChartData* data = ChartData();
    IBreakdownServices* services = BreakdownServices();
    if (!data || !services || !Legend->Selected()) return;
    // The id is filled in by the lookup and used only if the lookup succeeds; -1 is just its
    // starting value.
    int32_t pathId = -1;
    if (services->FindWebPageBreakdown(*data, SelectedBaseName(), pathId)) ShowBreakdownGraph(pathId);
}

// Keeps the breakdown window on the line picked in the legend, but only while RangeFixed is set.
// The full name is passed here, not the part before the colon as in BreakDownClick.
void TLegendForm::LegendClick(TObject*) {
    ILegendBreakdownWindow* window = BreakdownWindow();
    if (!window || !RangeFixed) return;
    if (const TLineInfo* line = LineOf(Legend->Selected())) window->SetSelectedMeasurementName(line->Name);
}

// The space bar acts on the selected row as a click does, so keyboard users get the same update.
void TLegendForm::LegendKeyUp(uint16_t key) {
    if (key == VK_SPACE) LegendClick(Legend);
}

void TLegendForm::LegendContextPopup(int x, int y) {
    // The old path is cleared first, so that a popup over empty space or without a handler cannot
    // offer the path of the row clicked before. The row is the one under the mouse, which need not
    // be the selected one.
    FullPathAvailable = false;
    FullPath.clear();
    if (fullPathHandler_)
        if (const TLineInfo* line = LineOf(Legend->GetItemAt(x, y)))
            fullPathHandler_(line->Name, FullPathAvailable, FullPath);
    menuViewPageInBrowser->Visible = FullPathAvailable;
    menuCopyFullPath->Visible = FullPathAvailable;
}

void TLegendForm::menuCopyFullPathClick(TObject*) {
    if (FullPathAvailable) Clipboard().SetAsText(FullPath);
}

void TLegendForm::menuViewPageInBrowserClick(TObject*) {
    // A full path need not be a web address: one that is not can still be copied, but is not
    // opened.
    if (FullPathAvailable && IsWebAddress(FullPath)) OpenURLInBrowser(FullPath);
}

void TLegendForm::ShowMeasurementDescription() {
    if (!graphWindow_) return;
    ShowSeriesDescription();
    // Tested after ShowSeriesDescription and not before, so a window which that call brings up is
    // used at once.
    if (!describeWindow_) return;
    describeWindow_->SetFocus();
    const TLineInfo* line = LineOf(Legend->Selected());
    if (line)
        describeWindow_->ShowSeries(line->SeriesInfoIndex, line->SeriesIndex, line->ValueIndex);
    else
        describeWindow_->ShowSeries(-1, -1, -1);
}

// Copies the item and one level of sub-items; anything nested deeper is not taken over. The caller
// keeps its own item, and later changes to it do not reach the copy.
void TLegendForm::AddBreakdownMenuItem(const TMenuItem& item) {
    auto* copy = Create<TMenuItem>();  // freed by its parent menu or here
    if (item.Action()) copy->SetAction(item.Action());
    // Set after the action, so the item's own caption, hint and image have the last word over what
    // the action supplies.
    copy->Caption = item.Caption;
    copy->Hint = item.Hint;
    copy->ImageIndex = item.ImageIndex;
    for (int i = 0; i < item.Count(); ++i) {
        const TMenuItem& sub = item.Items(i);
        auto* subCopy = Create<TMenuItem>();
        if (sub.Action())
            subCopy->SetAction(sub.Action());
        else
            subCopy->Caption = sub.Caption;
        subCopy->Visible = sub.Visible;
        copy->Add(subCopy);
    }
    // Inserting before the end marker keeps the copies in the order they were added and inside the
    // range that the popup passes to HideEmptySubMenus.
    InsertBeforeMarker(PopupMenu1->Items, MenuItemEndBD1, copy);
    breakdownItems_.push_back(copy);
}

void TLegendForm::ClearBreakdownMenuItems() {
    for (TMenuItem* item : breakdownItems_) {
        // The copy leaves its menu before it is freed, so the menu keeps no pointer to it.
        // Clearing the list afterwards makes a second call harmless.
        if (item->Parent()) item->Parent()->Remove(item);
        item->Free();
    }
    breakdownItems_.clear();
}

}  // namespace sba
