#pragma once
// The comment editor of a graph window: in add mode it edits the comment just added (OK keeps
// it, Cancel asks "Cancel comment?" and drops it); in list mode it lists the chart's comments as
// "Comment 1", "Comment 2", ... in tool order, edits the selected one and deletes comments after a
// confirmation. The caller puts the chart (its address) into the form's Tag.
#include <string>

#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

namespace sba {

class TAnnotationTool;
class TChart;

// Edits one comment in place: its text, box colour and font colour.
class TAnnotationToolEdit : public TPanel {
public:
    TAnnotationToolEdit(TComponent* owner, TAnnotationTool* tool);
    std::string ClassName() const override { return "TAnnotationToolEdit"; }
    TAnnotationTool* Tool() const { return tool_; }
    void SetText(const std::string& text);
    void SetBoxColor(TColor color);
    void SetFontColor(TColor color);

    TMemo* TextMemo = nullptr;
    int HelpContext = 0;

private:
    TAnnotationTool* tool_;
};

class TFormAnnEdit : public TForm {
public:
    explicit TFormAnnEdit(TComponent* owner = nullptr);
    std::string ClassName() const override { return "TFormAnnEdit"; }

    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void LBToolsClick(TObject* sender);
    void BDeleteClick(TObject* sender);
    void btnCloseClick(TObject* sender);
    void btnHelpClick(TObject* sender);
    // The editor shown for the selected comment, nil when none.
    TAnnotationToolEdit* Editor() const { return editor_; }
    // The comment listed at item I.
    TAnnotationTool* ItemTool(int i) const;

    TListBox* LBTools = nullptr;
    TSplitter* Splitter1 = nullptr;
    TPanel* Panel1 = nullptr;
    TPanel* PanelButtons = nullptr;
    TButton* btnAdd = nullptr;
    TButton* btnDelete = nullptr;
    TButton* btnClose = nullptr;
    TButton* btnHelp = nullptr;

    int HelpContext = 1165;
    TChart* ChartInUse = nullptr;
    bool AddMode = false;
    int CommentIndex = -1;
    // The help context the help button asked for last (0 before).
    int HelpShown = 0;

private:
    void FillList();
    void FreeEditor();

    TAnnotationToolEdit* editor_ = nullptr;
};

}  // namespace sba
