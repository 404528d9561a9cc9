/*
 * Lets the user choose which legend columns are shown, their order and widths, and the column and
 * direction to sort by. Columns and the rows of ColumnsList run in parallel: index r means the
 * same column in both, so whatever reorders one must reorder the other. The sort box keeps the
 * order of adding and is therefore matched by name. Current columns have to be added before the
 * available ones, since only the latter are tested for duplicates. Edits collect in the dialog's
 * own column copies, SortType and SortDirection, and OK settles the pending width and the sort
 * column.
 */
#include "LegendColumns.h"

#include "Screen.h"
#include "SysUtils.h"

namespace sba {

namespace {

constexpr int kHelpContext = 560;

std::string Mandatory(const std::string& caption, const char* mark) { return "[" + caption + "] " + mark; }

}  // namespace

TLegendColumnsDlg::TLegendColumnsDlg(TComponent* owner) : TForm(owner) {
    Caption = "Legend Columns Options";
    HelpContext = kHelpContext;
    BorderStyle = TFormBorderStyle::bsDialog;
    const auto group = [this](const char* name, const char* caption) {
        auto* g = Create<TGroupBox>(this);
        g->Name = name;
        g->Caption = caption;
        g->SetParent(this);
        return g;
    };
    const auto label = [this](TWinControl* parent, const char* caption) {
        auto* l = Create<TLabel>(this);
        l->Caption = caption;
        l->SetParent(parent);
        return l;
    };
    const auto button = [this](TWinControl* parent, const char* name, const char* caption) {
        auto* b = Create<TButton>(this);
        b->Name = name;
        b->Caption = caption;
        b->SetParent(parent);
        return b;
    };
    GroupBoxColumns = group("GroupBoxColumns", "Available Columns");
    LabelArrows = label(GroupBoxColumns, "Use Arrows to position columns:");
    ColumnsList = Create<TListView>(this);
    ColumnsList->Name = "ColumnsList";
    ColumnsList->SetParent(GroupBoxColumns);
    ColumnsList->ViewStyle = vsReport;
    ColumnsList->Checkboxes = true;
    ColumnsList->ShowColumnHeaders = false;
    ColumnsList->RowSelect = true;
    ColumnsList->ReadOnly = true;
    ColumnsList->AddColumn("", 180);
    ColumnsList->OnClick = [this](TObject* s) { ColumnsListClick(s); };
    // The second click of a quick pair arrives as a double click, so without this a check box
    // toggled by it would go unnoticed.
    ColumnsList->OnDblClick = [this](TObject* s) { ColumnsListClick(s); };
    Upbtn = button(GroupBoxColumns, "Upbtn", "Up");
    Upbtn->OnClick = [this](TObject* s) { UpbtnClick(s); };
    DownBtn = button(GroupBoxColumns, "DownBtn", "Down");
    DownBtn->OnClick = [this](TObject* s) { DownBtnClick(s); };
    GroupBoxSelected = group("GroupBoxSelected", "Selected Column");
    label(GroupBoxSelected, "Column Name:");
    SelectedLabel = label(GroupBoxSelected, "");
    SelectedLabel->Name = "SelectedLabel";
    label(GroupBoxSelected, "Width:");
    WidthEdit = Create<TEdit>(this);
    WidthEdit->Name = "WidthEdit";
    WidthEdit->SetParent(GroupBoxSelected);
    WidthEdit->Text = std::string("80");
    UpDown1 = Create<TUpDown>(this);
    UpDown1->Name = "UpDown1";
    UpDown1->SetParent(GroupBoxSelected);
    UpDown1->Min = 5;
    UpDown1->Max = 500;
    UpDown1->Position = 80;
    UpDown1->SetAssociate(WidthEdit);
    GroupBoxSort = group("GroupBoxSort", "Sort By");
    label(GroupBoxSort, "Column Name:");
    SortComboBox = Create<TComboBox>(this);
    SortComboBox->Name = "SortComboBox";
    SortComboBox->Style = csDropDownList;
    SortComboBox->SetParent(GroupBoxSort);
    SortComboBox->OnChange = [this](TObject* s) { SortComboBoxChange(s); };
    AscBtn = Create<TRadioButton>(this);
    AscBtn->Name = "AscBtn";
    AscBtn->Caption = "Ascending";
    AscBtn->SetParent(GroupBoxSort);
    // The radio buttons write the direction at once, so the OK handler has nothing to read from
    // them.
    AscBtn->OnClick = [this](TObject*) { SortDirection = 1; };
    DescBtn = Create<TRadioButton>(this);
    DescBtn->Name = "DescBtn";
    DescBtn->Caption = "Descending";
    DescBtn->SetParent(GroupBoxSort);
    DescBtn->OnClick = [this](TObject*) { SortDirection = -1; };
    OkBtn = button(this, "OkBtn", "&OK");
    OkBtn->Default = true;
    OkBtn->OnClick = [this](TObject* s) { OkBtnClick(s); };
    CancelBtn = button(this, "CancelBtn", "&Cancel");
    CancelBtn->Cancel = true;
    CancelBtn->ModalResult = mrCancel;
    btnHelp = button(this, "btnHelp", "&Help");
    btnHelp->OnClick = [](TObject*) { Application().HelpCommand(1, kHelpContext); };
    OnShow = [this](TObject* s) { FormShow(s); };
}

// The row, the column copy and the sort entry are appended together, which keeps the indexes
// parallel. Width edits go to the copy, so the caller's column stays as it was.
void TLegendColumnsDlg::AddRow(const TLegendColumn& column, bool checked) {
    auto copy = std::make_unique<TLegendColumn>();
    copy->CopyFrom(column);
    Columns.push_back(std::move(copy));
    TListItem* row = ColumnsList->Add();
    row->Caption = column.Name;
    row->SetChecked(checked);
    SortComboBox->Items.Add(column.Name);
}

void TLegendColumnsDlg::AddCurrentColumn(const TLegendColumn& column) {
    AddRow(column, true);
    RefreshFlags();
}

// Skips a column whose type is already listed; the names are not compared.
void TLegendColumnsDlg::AddAvailableColumn(const TLegendColumn& column) {
    bool shown = false;
    for (const auto& c : Columns) shown = shown || c->ColumnType == column.ColumnType;
    if (!shown) AddRow(column, false);
    RefreshFlags();
}

// Snapshot of the check boxes, against which ColumnsListClick finds the row the user toggled. It
// has to be retaken after each change made by code, or the next click would take that change for
// the user's.
void TLegendColumnsDlg::RefreshFlags() {
    CheckFlags.resize(static_cast<size_t>(ColumnsList->Count()));
    for (int r = 0; r < ColumnsList->Count(); ++r) CheckFlags[static_cast<size_t>(r)] = ColumnsList->Items(r)->Checked() ? 1 : 0;
}

// Checks the colour, scale and measurement rows again, so unchecking them has no lasting effect,
// and marks their captions.
void TLegendColumnsDlg::MarkMandatory() {
    for (int r = 0; r < ColumnsList->Count(); ++r) {
        TListItem* row = ColumnsList->Items(r);
        std::string* cached = nullptr;
        const char* mark = "(mandatory)";
        switch (Columns[static_cast<size_t>(r)]->ColumnType) {
        case lcColor:
            cached = &colorCaption_;
            mark = "(mandatory first)";
            break;
        case lcScale: cached = &scaleCaption_; break;
        case lcMeasurement: cached = &measurementCaption_; break;
        default: continue;
        }
        row->SetChecked(true);
        // The marked caption is built once, from the plain one: "Scale" becomes "[Scale]
        // (mandatory)". Building it again on a later call would wrap the marked text a second
        // time.
        if (cached->empty()) *cached = Mandatory(row->Caption, mark);
        row->Caption = *cached;
    }
}

void TLegendColumnsDlg::ShowSortChoice() {
    // The first entry stands in when no column has SortType; -1 leaves an empty box without a
    // choice.
    SortComboBox->SetItemIndex(SortComboBox->Items.Count() > 0 ? 0 : -1);
    for (const auto& c : Columns)
        if (c->ColumnType == SortType) {
            SortComboBox->SetItemIndex(SortComboBox->Items.IndexOf(c->Name));
            break;
        }
    if (SortDirection == 1)
        AscBtn->Checked = true;
    else
        DescBtn->Checked = true;
}

bool TLegendColumnsDlg::IsColumnChecked(int32_t row) const {
    return row >= 0 && row < ColumnsList->Count() && ColumnsList->Items(row)->Checked();
}

// Overwrites the width box with the row's stored width, so a pending edit must be saved by
// StoreWidth first. A row outside the list is ignored.
void TLegendColumnsDlg::MakeCurrent(int32_t row) {
    if (row < 0 || row >= ColumnsList->Count()) return;
    CurrentRow = row;
    const TLegendColumn& column = *Columns[static_cast<size_t>(row)];
    WidthEdit->Enabled = true;
    WidthEdit->Text = IntToStr(column.Width);
    SelectedLabel->Caption = column.Name;
    TListItem* item = ColumnsList->Items(row);
    for (int r = 0; r < ColumnsList->Count(); ++r) ColumnsList->Items(r)->SetSelected(r == row);
    ColumnsList->SetItemFocused(item);
    ColumnsList->SetFocus();
}

void TLegendColumnsDlg::StoreWidth() {
    // A disabled box holds empty text, which is no number to convert; CurrentRow may still point
    // at the row shown before.
    if (CurrentRow < 0 || CurrentRow >= static_cast<int32_t>(Columns.size()) || !WidthEdit->Enabled) return;
    Columns[static_cast<size_t>(CurrentRow)]->Width = StrToInt(WidthEdit->Text);
}

// The selected row, or -1 when none or several are selected.
int32_t TLegendColumnsDlg::SingleSelected() const {
    if (ColumnsList->SelCount() != 1) return -1;
    return ColumnsList->Selected()->Index();
}

// The rows are added after construction, and taking the focus needs a visible window, so the first
// row is chosen only here.
void TLegendColumnsDlg::FormShow(TObject*) { MakeCurrent(0); }

void TLegendColumnsDlg::ColumnsListClick(TObject*) {
    StoreWidth();
    const int32_t single = SingleSelected();
    if (single >= 0) MakeCurrent(single);
    // Clicking a check box need not select its row, so a row whose check differs from the snapshot
    // becomes current too. This runs before MarkMandatory, which would undo the difference on a
    // mandatory row.
    for (int r = 0; r < ColumnsList->Count(); ++r)
        if (r < static_cast<int>(CheckFlags.size()) && (ColumnsList->Items(r)->Checked() ? 1 : 0) != CheckFlags[static_cast<size_t>(r)])
            MakeCurrent(r);
    MarkMandatory();
    RefreshFlags();
    if (SingleSelected() < 0) {
        WidthEdit->Text = std::string();
        WidthEdit->Enabled = false;
        SelectedLabel->Caption = std::string();
    }
}

// The rows stay in place while their contents trade places. The width is stored before the swap
// because CurrentRow still refers to the old order. With a = 3 and b = 2, the column from row 3
// ends up in row 2 and stays current there.
void TLegendColumnsDlg::Swap(int32_t a, int32_t b) {
    StoreWidth();
    std::swap(Columns[static_cast<size_t>(a)], Columns[static_cast<size_t>(b)]);
    std::vector<bool> checks;
    for (int r = 0; r < ColumnsList->Count(); ++r) checks.push_back(ColumnsList->Items(r)->Checked());
    const bool ca = checks[static_cast<size_t>(a)];
    checks[static_cast<size_t>(a)] = checks[static_cast<size_t>(b)];
    checks[static_cast<size_t>(b)] = ca;
    for (int r = 0; r < ColumnsList->Count(); ++r) {
        TListItem* row = ColumnsList->Items(r);
        // Puts the plain name back, as the row may still carry the mark of the column that left
        // it; MarkMandatory then marks the right rows.
        row->Caption = Columns[static_cast<size_t>(r)]->Name;
        row->SetChecked(checks[static_cast<size_t>(r)]);
    }
    MarkMandatory();
    RefreshFlags();
    MakeCurrent(b);
}

void TLegendColumnsDlg::UpbtnClick(TObject*) {
    const int32_t i = SingleSelected();
    // Row 0 is fixed: row 1 cannot move up into it, and DownBtnClick refuses to move row 0 down.
    if (i >= 2) Swap(i, i - 1);
}

void TLegendColumnsDlg::DownBtnClick(TObject*) {
    const int32_t i = SingleSelected();
    if (i >= 1 && i < ColumnsList->Count() - 1) Swap(i, i + 1);
}

// Compares the columns' plain names, as the sort box holds those while row captions may carry the
// mandatory mark. -1 when there is no match.
int32_t TLegendColumnsDlg::RowOfName(const std::string& name) const {
    for (size_t r = 0; r < Columns.size(); ++r)
        if (Columns[r]->Name == name) return static_cast<int32_t>(r);
    return -1;
}

void TLegendColumnsDlg::SortComboBoxChange(TObject*) {
    const int32_t r = RowOfName(SortComboBox->Text());
    if (r < 0) return;
    SortType = Columns[static_cast<size_t>(r)]->ColumnType;
    // A column chosen for sorting is also shown.
    ColumnsList->Items(r)->SetChecked(true);
    RefreshFlags();
}

void TLegendColumnsDlg::OkBtnClick(TObject*) {
    StoreWidth();
    const int32_t r = RowOfName(SortComboBox->Text());
    // The sort column may have been unchecked after it was chosen; sorting then falls back to the
    // default type.
    if (r >= 0 && !IsColumnChecked(r)) SortType = DefaultSortType;
    ModalResult = mrOk;
}

}  // namespace sba
