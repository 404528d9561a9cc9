/*
 * Fills a tool window with one column header per field the measurement tree lacks, and turns a
 * header dropped on the tree into a tree column. Fill builds the headers from two shared lists,
 * AddField puts a single one back, and DragHeader moves a field the other way, then has the frame
 * rebuild its column list, which leads back into Fill. A header's Tag holds its field id and ties
 * it to the lists. The frame must set its links after FormCreate has run, because that handler
 * clears Frame and both callbacks.
 */
#include "FieldChooserForm.h"

#include "MsrsTreeFrame.h"
#include "StdCtrls.h"

namespace sba {

namespace {

// A component that is neither a form nor a control gives null, so callers must check the result.
TForm* FormOf(TComponent* c) {
    if (auto* form = dynamic_cast<TForm*>(c)) return form;
    if (auto* control = dynamic_cast<TControl*>(c)) return dynamic_cast<TForm*>(TopParent(control));
    return nullptr;
}

}  // namespace

TFieldChooserFrm::TFieldChooserFrm(TComponent* owner) : TForm(owner) {
    Name = "FieldChooserFrm";
    Caption = "Available Fields";
    BorderStyle = TFormBorderStyle::bsSizeToolWin;
    Width = 220;
    Height = 260;
    dxTreeList = Create<TcxTreeList>(this);
    dxTreeList->Name = "dxTreeList";
    dxTreeList->Editing = false;
    dxTreeList->SetParent(this);
    dxTreeList->Align = alClient;
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
    OnDestroy = [this](TObject* sender) { FormDestroy(sender); };
}

void TFieldChooserFrm::CreateParams(TCreateParams& params) {
    TForm::CreateParams(params);
    if (dynamic_cast<TWinControl*>(Owner()))
        if (TForm* form = FormOf(Owner()); form && form != this) params.WndParent = form->Handle();
}

void TFieldChooserFrm::FormCreate(TObject*) {
    OnChooserClose = nullptr;
    OnChooserDestroy = nullptr;
    Frame = nullptr;
}

void TFieldChooserFrm::FormClose(TObject*, TCloseAction& action) {
    if (TForm* form = dynamic_cast<TForm*>(Owner())) form->SetFocus();
    if (OnChooserClose) OnChooserClose(this, action);
}

void TFieldChooserFrm::FormDestroy(TObject*) {
    if (OnChooserDestroy) OnChooserDestroy(this);
}

void TFieldChooserFrm::Fill(const TComPtr<IMsrProps>& all, const TComPtr<IMsrProps>& columns) {
    AllColumns = all;
    Columns = columns;
    dxTreeList->BeginUpdate();
    while (dxTreeList->ColumnCount() > 0) dxTreeList->DeleteColumn(dxTreeList->Columns(0));
    // The row map is keyed by the ids of the headers just deleted, so it is emptied along with
    // them.
    rows_.clear();
    if (AllColumns)
        for (int32_t i = 0; i < AllColumns->GetCount(); ++i) {
            const auto id = static_cast<int32_t>(AllColumns->GetItem(i));
            if (!Columns || Columns->IndexOf(id) < 0) AddField(id);
        }
    dxTreeList->EndUpdate();
}

void TFieldChooserFrm::AddField(int32_t id) {
    if (!AllColumns) return;
    const int32_t at = AllColumns->IndexOf(id);
    if (at < 0) return;
    TcxTreeListColumn* column = dxTreeList->CreateColumn();
    column->Name = "C" + std::to_string(id);
    column->Width = dxTreeList->ClientWidth;
    // With the minimum width equal to the full client width, two headers cannot share a row.
    column->MinWidth = column->Width;
    column->Caption = AllColumns->GetName(at);
    column->Tag = id;
    rows_[column->Id()] = dxTreeList->ColumnCount() - 1;
}

int TFieldChooserFrm::HeaderRow(const TcxTreeListColumn* column) const {
    if (!column || column->TreeList() != dxTreeList) return -1;
    auto it = rows_.find(column->Id());
    return it == rows_.end() ? -1 : it->second;
}

void TFieldChooserFrm::DragHeader(TcxTreeListColumn* column, TPoint p) {
    if (!column || column->TreeList() != dxTreeList || !Target || !AllColumns) return;
    if (!TOnlineMsrsTree::Over(*Target, p)) return;
    const auto id = static_cast<int32_t>(column->Tag);
    const int32_t at = AllColumns->IndexOf(id);
    if (at < 0) return;

    auto* frame = dynamic_cast<TOnlineMsrsTree*>(Frame);
    // The point is made relative to the tree: with the tree at screen x 300 and columns 100 and 80
    // wide, a drop at x 420 gives 120, so the field goes in before the second column.
    TcxTreeListColumn* under = frame ? frame->ColumnAt(p.X - TOnlineMsrsTree::ScreenOrigin(*Target).X) : nullptr;
    TcxTreeListColumn* added = under ? Target->InsertColumn(under->Index()) : Target->CreateColumn();
    added->Name = "C" + std::to_string(id);
    added->Caption = AllColumns->GetName(at);
    added->Tag = id;
    if (Columns) Columns->Add(id, AllColumns->GetName(at));
    // The row entry is found by the column's id, so it is erased before the column is deleted;
    // column must not be used after that.
    rows_.erase(column->Id());
    dxTreeList->DeleteColumn(column);
    if (frame) {
        // The shown list follows the tree's column order, so that each cell gets its own field.
        frame->RefreshColumnCaptions();
        frame->FillColumn(added->Index());
    }
}

}  // namespace sba
