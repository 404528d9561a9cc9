// Comments, arrows and the cursor drawn on the chart, and the menu states set when the popup
// menu or the View menu opens.
#include <algorithm>

#include "ChartTools.h"
#include "Clock.h"
#include "FormAnnEdit.h"
#include "MainWindowServices.h"
#include "SbaActionData.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartForm.h"
#include "SbaResult.h"
#include "SbaSeriesInfo.h"
#include "SbaSettings.h"
#include "Screen.h"

namespace sba {

namespace {

// This value in a cursor tool's Tag marks it as the window's own cursor. Removal and the menu
// check mark both rely on it, so cursor tools with other tags are left alone.
constexpr intptr_t WindowCursorTag = -333;
constexpr uint32_t BlinkWait = 250;

bool IsWindowCursor(const TChartTool& tool) {
    return tool.Kind() == TToolKind::Cursor && tool.Tag == WindowCursorTag;
}

// Searches from the end, so the matching tool added last is the one that goes. It returns straight
// after the removal, because the tool count and the indexes have changed by then.
void RemoveLastWindowCursor(TChart& chart) {
    for (int i = chart.ToolCount() - 1; i >= 0; --i)
        if (IsWindowCursor(*chart.Tool(i))) {
            chart.RemoveTool(chart.Tool(i));
            return;
        }
}

// Raises the modal dialog count for a scope.
class TModalScope {
public:
    TModalScope() { ++ModalDialogCount; }
    ~TModalScope() { --ModalDialogCount; }
    // Copying is deleted so that one increment is matched by exactly one decrement.
    TModalScope(const TModalScope&) = delete;
    TModalScope& operator=(const TModalScope&) = delete;
};

}  // namespace

// ---- Comments

void TSba_ChartForm::btnCrNoteClick(TObject*) {
    // The cross cursor is the sign that arrow drawing is on. It is switched off first, and this
    // has to come before crDrag is set below, because SetArrowMode puts the default cursor back.
    if (Screen().Cursor() == crCross) SetArrowMode(false);
    commentPlacement_ = true;
    Screen().SetCursor(crDrag);
}

// A click does one of two things: it drops a new comment when btnCrNoteClick has armed placement,
// or it opens the editor for the comment under the mouse. Either way the cursor returns to the
// default first.
void TSba_ChartForm::MainChartClick(TObject*) {
    Screen().SetCursor(crDefault);
    const TPoint mouse = MainChart->MousePosition();
    if (commentPlacement_) {
        // Placement is disarmed before the comment is added, so it lasts for a single click even
        // when the user cancels the editor.
        commentPlacement_ = false;
        PopupPosition = mouse;
        // The null sender tells AddNote1Click not to blink the comment; a call that passes a
        // sender does blink it.
        AddNote1Click(nullptr);
        return;
    }
    // Counts annotation tools alone, since that is the numbering handed to the editor. With the
    // tools cursor, comment, arrow, comment, a click on the second comment gives 1, not its tool
    // index 3.
    int32_t position = 0;
    for (int i = 0; i < MainChart->ToolCount(); ++i) {
        const auto* comment = dynamic_cast<const TAnnotationTool*>(MainChart->Tool(i));
        if (!comment) continue;
        const TRect r = comment->ShapeBounds();
        // The edges count as inside. Where comments overlap, the first in tool order is opened.
        if (r.Left <= mouse.X && mouse.X <= r.Right && r.Top <= mouse.Y && mouse.Y <= r.Bottom) {
            OpenCommentEditor(position);
            return;
        }
        ++position;
    }
}

// The editor receives the chart as an integer in its Tag and the comment by its position among the
// annotation tools. TModalScope is declared before the editor, so the dialog is destroyed while
// the modal count is still raised.
void TSba_ChartForm::OpenCommentEditor(int32_t commentIndex) {
    TModalScope modal;
    auto editor = MakeComponent<TFormAnnEdit>(this);
    editor->Tag = reinterpret_cast<intptr_t>(MainChart);
    editor->CommentIndex = commentIndex;
    editor->ShowModal();
    RecordAction(akEditComment);
    SetSessionModified(true);
}

void TSba_ChartForm::AddNote1Click(TObject* sender) { AddComment(PopupPosition, sender != nullptr); }

void TSba_ChartForm::mnuAddNote2Click(TObject*) {
    const TPoint mouse = MainChart->MousePosition();
    // The mouse can be left of or above the chart when the command runs, so negative coordinates
    // become 0: (-12, 40) places the comment at (0, 40).
    AddComment(TPoint{std::max(mouse.X, 0), std::max(mouse.Y, 0)}, false);
}

// No comment was clicked here, so -1 is passed in place of a position; MainChartClick passes 0 or
// more.
void TSba_ChartForm::pmnuNotesEditClick(TObject*) { OpenCommentEditor(-1); }

// The comment is put on the chart before its editor opens, with a placeholder text, and is taken
// off again if the editor is cancelled.
void TSba_ChartForm::AddComment(TPoint position, bool blink) {
    auto* comment = MainChart->AddTool<TAnnotationTool>();
    comment->Text = "Add your text here";
    comment->Shape.Color = clInfoBk;
    comment->Shape.Font.Color = clInfoText;
    comment->Shape.Left = position.X;
    comment->Shape.Top = position.Y;
    comment->Active = true;
    if (blink) {
        MainChart->Repaint();
        // Active goes off, on, off, on for i = 0 to 3, so the loop ends with the comment visible,
        // after four waits of 250 ms. The repaint in each round is needed because Sleep blocks
        // this thread and no paint message is handled meanwhile.
        for (int i = 0; i < 4; ++i) {
            Sleep(BlinkWait);
            comment->Active = i % 2 == 1;
            MainChart->Repaint();
        }
    }
    TModalScope modal;
    auto editor = MakeComponent<TFormAnnEdit>(this);
    editor->AddMode = true;
    editor->Tag = reinterpret_cast<intptr_t>(MainChart);
    if (editor->ShowModal() == mrCancel) {
        // The editor is destroyed before the comment it was opened for is removed from the chart.
        editor.reset();
        // Relies on the new comment still being the last tool, so nothing may append a tool to the
        // chart between AddTool above and this line.
        MainChart->RemoveTool(MainChart->Tool(MainChart->ToolCount() - 1));
    } else {
        RecordAction(akAddComment);
        SetSessionModified(true);
    }
}

// Runs backwards so that a removal does not shift the indexes still to be visited.
void TSba_ChartForm::RemoveComments() {
    for (int i = MainChart->ToolCount() - 1; i >= 0; --i)
        if (MainChart->Tool(i)->Kind() == TToolKind::Annotation) MainChart->RemoveTool(MainChart->Tool(i));
}

// ---- Arrows

void TSba_ChartForm::ConnectArrowTools() {
    // Handlers are assigned, not added, so calling this again for tools already connected changes
    // nothing. The lambdas hold this window's pointer, so the tools must not raise these events
    // once the window is gone.
    for (int i = 0; i < MainChart->ToolCount(); ++i)
        if (auto* arrows = dynamic_cast<TDrawLineTool*>(MainChart->Tool(i))) {
            arrows->OnNewLine = [this](TDrawLineTool& t) { ArrowDrawn(t); };
            arrows->OnDraggedLine = [this](TDrawLineTool& t) { ArrowMoved(t); };
        }
}

void TSba_ChartForm::btnArrowClick(TObject*) {
    bool found = false;
    for (int i = 0; i < MainChart->ToolCount(); ++i)
        if (auto* arrows = dynamic_cast<TDrawLineTool*>(MainChart->Tool(i))) {
            arrows->EnableDraw = true;
            found = true;
        }
    // A drawing tool is created just when the chart has none, so later arrows join the lines of
    // the existing one. ConnectArrowTools has to follow, as a new tool has no handlers yet.
    if (!found) MainChart->AddTool<TDrawLineTool>()->EnableDraw = true;
    ConnectArrowTools();
    Screen().SetCursor(crCross);
}

void TSba_ChartForm::ArrowDrawn(TDrawLineTool&) {
    RecordAction(akDrawArrow);
    SetSessionModified(true);
    // Drawing mode ends after one arrow; the button has to be pressed again for the next.
    SetArrowMode(false);
}

void TSba_ChartForm::ArrowMoved(TDrawLineTool&) { RecordAction(akEditArrow); }

void TSba_ChartForm::SetArrowMode(bool enable) {
    for (int i = 0; i < MainChart->ToolCount(); ++i)
        if (auto* arrows = dynamic_cast<TDrawLineTool*>(MainChart->Tool(i))) {
            // The cursor is reset only if a tool was really in drawing mode. Otherwise switching
            // off a mode that is not on would wipe a cursor set for something else, such as the
            // drag cursor of comment placement.
            if (arrows->EnableDraw && !enable) Screen().SetCursor(crDefault);
            arrows->EnableDraw = enable;
        }
}

// Leaves both modes, comment placement and arrow drawing, and restores the cursor only for a mode
// that was on.
void TSba_ChartForm::CancelDrawingModes() {
    if (commentPlacement_) Screen().SetCursor(crDefault);
    commentPlacement_ = false;
    SetArrowMode(false);
}

// Empties the drawing tools but keeps them on the chart with their handlers, unlike
// RemoveComments, which removes the tools themselves.
void TSba_ChartForm::RemoveArrows() {
    for (int i = 0; i < MainChart->ToolCount(); ++i)
        if (auto* arrows = dynamic_cast<TDrawLineTool*>(MainChart->Tool(i))) arrows->Lines.clear();
}

// ---- Cursor

void TSba_ChartForm::RemoveCursor() {
    // The action's check mark serves as the record that the window's cursor exists; without it
    // there is nothing to remove.
    if (!ActionShowCursor->Checked) return;
    ActionShowCursor->Checked = false;
    RemoveLastWindowCursor(*MainChart);
}

void TSba_ChartForm::ActionShowCursorExecute(TObject*) {
    if (ActionShowCursor->Checked) {
        ActionShowCursor->Checked = false;
        RemoveLastWindowCursor(*MainChart);
    } else {
        ActionShowCursor->Checked = true;
        auto* cursor = MainChart->AddTool<TCursorTool>();
        cursor->FollowMouse = true;
        // The system colour is turned into a fixed RGB value at the moment the cursor is made.
        cursor->Pen.Color = ColorToRGB(clWindowText);
        cursor->Tag = WindowCursorTag;
    }
    MainChart->Refresh();
}

// ---- Menus and neighbouring commands

void TSba_ChartForm::ChartPopupMenuPopup(TObject*) {
    // Stored when the menu opens, because the mouse has moved to a menu item by the time
    // AddNote1Click reads the position.
    PopupPosition = MainChart->MousePosition();
    UpdateMenuStates(pmMainNotes, pmnuNotesEdit, true);
}

void TSba_ChartForm::Graph1Click(TObject*) { UpdateMenuStates(mnuMainNotes, mnuNotesEdit, false); }

// Shared by the popup menu and the View menu, which pass their own items. The states are switched
// off first and then rebuilt from the chart's tools, so they follow what is on the chart and not
// what was last clicked.
void TSba_ChartForm::UpdateMenuStates(TMenuItem* notes, TMenuItem* notesEdit, bool popup) {
    notesEdit->Enabled = false;
    ActionShowCursor->Checked = false;
    if (IsNoData()) {
        ActionShowCursor->Enabled = false;
        notes->Enabled = false;
        ActionWANOverlay->Enabled = false;
        // The View menu leaves this action as it is.
        if (popup) ActionAppSight->Enabled = false;
        return;
    }
    // A graph that had the no-data display and has data again offers its comments again.
    notes->Enabled = true;
    const TDisplayType type = GetDisplayType();
    // For bar and pie graphs the cursor command is greyed but the overlay command disappears. For
    // other types the overlay is visible again and CanOverlayWithWAN decides whether it can be
    // chosen.
    if (type == sbBar || type == sbPie) {
        ActionShowCursor->Enabled = false;
        ActionWANOverlay->Visible = false;
    } else {
        ActionShowCursor->Enabled = true;
        ActionWANOverlay->Visible = true;
        ActionWANOverlay->Enabled = CanOverlayWithWAN();
    }
    for (int i = 0; i < MainChart->ToolCount(); ++i) {
        const TChartTool& tool = *MainChart->Tool(i);
        if (tool.Kind() == TToolKind::Annotation) notesEdit->Enabled = true;
        if (IsWindowCursor(tool)) ActionShowCursor->Checked = true;
    }
}

bool TSba_ChartForm::HasEventType(const std::string& eventType) {
    TSba_ChartData* data = ChartData();
    TSba_Result* result = data ? data->GetResult() : nullptr;
    return result && result->HasEventType(eventType);
}

// True when the result has WANEmulation events and no series info is null or a Gantt one. An empty
// list of series infos passes.
bool TSba_ChartForm::CanOverlayWithWAN() {
    try {
        TSba_ChartData* data = ChartData();
        if (!data || !HasEventType("WANEmulation")) return false;
        for (const TSba_SeriesInfo* info : data->GetSeriesInfos())
            if (!info || info->IsGantt()) return false;
        return true;
    } catch (...) {
        // A failure while the conditions are checked counts as a no, so the menu still opens with
        // the command disabled.
        return false;
    }
}

void TSba_ChartForm::ActionWANOverlayExecute(TObject*) { NotifyMainForm(16); }

void TSba_ChartForm::ActionShowMsrDescriptionExecute(TObject*) { NotifyMainForm(15); }

void TSba_ChartForm::ActionShowMsrDescriptionUpdate(TObject*) {
    ActionShowMsrDescription->Enabled = !HideMessages && CanDescribeMeasurement(this);
}

}  // namespace sba
