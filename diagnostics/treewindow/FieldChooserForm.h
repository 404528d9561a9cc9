#pragma once
// TFieldChooserFrm: the "Available Fields" tool window of a measurement tree frame. It lists, one
// header per row, the fields the tree does not show; a header dropped on the tree's header adds
// that column at the drop position. The frame creates it, owns it and sends removed columns back
// through AddField.
#include <cstdint>
#include <map>
#include <string>

#include "ComPtr.h"
#include "Forms.h"
#include "MsrInfo.h"
#include "TreeList.h"

namespace sba {

class TOnlineMsrsTree;

class TFieldChooserFrm : public TForm {
public:
    explicit TFieldChooserFrm(TComponent* owner = nullptr);
    std::string ClassName() const override { return "TFieldChooserFrm"; }

    // Stores both lists and lists every field of All that Columns lacks, in All's order.
    void Fill(const TComPtr<IMsrProps>& all, const TComPtr<IMsrProps>& columns);
    // A header for the field of that id on a row of its own; nothing for an id All lacks.
    void AddField(int32_t id);
    // The header row a field's column was put on; -1 for a column not listed here.
    int HeaderRow(const TcxTreeListColumn* column) const;
    // A person's drag of one of the chooser's headers ending at a screen point: over the target
    // tree list the field becomes a tree column before the column under the point (or last), its
    // cells are filled and the layout saved; anywhere else nothing changes.
    void DragHeader(TcxTreeListColumn* column, TPoint screenPoint);

    // ---- Handlers
    void FormCreate(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    void FormDestroy(TObject* sender);

    TcxTreeList* dxTreeList = nullptr;

    TComPtr<IMsrProps> AllColumns;
    TComPtr<IMsrProps> Columns;  // the frame's list, shared
    TcxTreeList* Target = nullptr;
    TCloseEvent OnChooserClose;
    TNotifyEvent OnChooserDestroy;
    TOnlineMsrsTree* Frame = nullptr;

protected:
    // The owner's window (the form the owning frame sits on) is the chooser's parent window.
    void CreateParams(TCreateParams& params) override;

private:
    std::map<int, int> rows_;  // column id in the list -> header row
};

}  // namespace sba
