/*
 * Shows an id-to-values map as a checkable list and turns the ticks into a set of ids. Fill builds
 * one row per map entry and starts them all unchecked, so SetChecked has to come after it;
 * GetChecked then reads the ticks back. The id carried by each row links the three.
 */
#include "FrameKeyVals.h"

#include <cstdint>

namespace sba {

namespace {

constexpr int kMaxColumnWidth = 1000;
constexpr int kSingleValueRowHeight = 16;

// The node's Data holds the id itself, cast to a pointer in Fill, so it must not be dereferenced
// or freed.
int32_t RowId(const TcxTreeListNode* node) {
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(node->Data));
}

}  // namespace

TFrmKeyVals::TFrmKeyVals(TComponent* owner) : TFrame(owner) {
    Width = 354;
    Height = 185;
    dxTreeList = Create<TcxTreeList>(this);
    dxTreeList->SetParent(this);
    dxTreeList->Align = alClient;
    ColumnCheck = dxTreeList->CreateColumn();
    ColumnCheck->Name = "ColumnCheck";
    ColumnCheck->IsCheck = true;
    ColumnCheck->Width = 17;
    ColumnName = dxTreeList->CreateColumn();
    ColumnName->Name = "ColumnName";
    ColumnName->Caption = "Name";
    ColumnName->ReadOnly = true;
    ColumnText = dxTreeList->CreateColumn();
    ColumnText->Name = "ColumnText";
    ColumnText->Caption = "SQL";
    ColumnText->ReadOnly = true;
    ColumnText->Width = 190;
    for (TcxTreeListColumn* c : {ColumnCheck, ColumnName, ColumnText}) c->MaxWidth = kMaxColumnWidth;
    dxTreeList->FocusedColumn = ColumnCheck;
    OnResize = [this](TObject*) { FitColumns(); };
}

void TFrmKeyVals::Fill(const TMapIdToVars* map) {
    map_ = map;
    dxTreeList->CancelEdit();
    dxTreeList->Clear();
    if (!map || map->Count() == 0) return;
    const TSharedVars first = map->ValuesAtPos(map->FirstPos());
    // The first entry alone decides the layout: with one value there, the SQL column is hidden for
    // every row, even if a later entry has two. A null first entry gives the two-column layout.
    const bool single = first && first->size() == 1;
    ColumnText->Visible = !single;
    RowsSizable = !single;
    if (single) dxTreeList->RowHeight = kSingleValueRowHeight;
    dxTreeList->BeginUpdate();
    for (TBucketPos pos = map->FirstPos(); !map->IsEndPos(pos); pos = map->NextPos(pos)) {
        TcxTreeListNode* node = dxTreeList->Add();
        node->Data = reinterpret_cast<void*>(static_cast<intptr_t>(map->IdAtPos(pos)));
        node->SetChecked(ColumnCheck, false);
        const TSharedVars values = map->ValuesAtPos(pos);
        if (values && !values->empty()) node->SetValue(ColumnName, (*values)[0].AsString());
        if (values && values->size() > 1) node->SetValue(ColumnText, (*values)[1].AsString());
    }
    dxTreeList->EndUpdate();
    FitColumns();
}

void TFrmKeyVals::FitColumns() { dxTreeList->FitColumns(ClientWidth); }

void TFrmKeyVals::SetChecked(const TSetOfIds& ids) {
    // Rows whose id is not in the set are unchecked, and ids without a row are ignored, so
    // GetChecked will not return them.
    for (TcxTreeListNode* node : dxTreeList->AllNodes()) node->SetChecked(ColumnCheck, ids.Contains(RowId(node)));
}

void TFrmKeyVals::GetChecked(TSetOfIds& ids) {
    // Posts a tick still being edited, so that the loop below counts it.
    dxTreeList->PostEdit();
    ids.Clear();
    for (TcxTreeListNode* node : dxTreeList->AllNodes())
        if (node->Checked(ColumnCheck)) ids.SetMember(RowId(node), true);
}

}  // namespace sba
