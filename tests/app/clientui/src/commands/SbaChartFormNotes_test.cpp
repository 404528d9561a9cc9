// Comments, arrows and the cursor of a graph window, the comment editor, and the menu states
// set when a menu opens.
#include "SbaChartForm.h"

#include <gtest/gtest.h>

#include "Chart.h"
#include "ChartTools.h"
#include "Clock.h"
#include "CommandsFixture.h"
#include "FormAnnEdit.h"
#include "Screen.h"
#include "SilentMessages.h"

namespace sba {
namespace {

using test::CommandsTest;
using test::TFakeInfoSpec;
using test::TScriptedAnswers;

// Dialogs are answered by a script. A handler for "TFormAnnEdit" gets the open editor in its
// request and may press its buttons; it then returns a modal result, or mrNone when the pressed
// button is to decide.
class NotesTest : public CommandsTest {
protected:
    NotesTest() : clock_(1000), scoped_(clock_) {}
    static int Comments(const TChart& chart) {
        int n = 0;
        for (int i = 0; i < chart.ToolCount(); ++i) n += chart.Tool(i)->Kind() == TToolKind::Annotation;
        return n;
    }
    // New tools are added at the end, so the search runs backwards to find the newest comment. It
    // gives nullptr when the chart has none.
    static TAnnotationTool* LastComment(const TChart& chart) {
        for (int i = chart.ToolCount() - 1; i >= 0; --i)
            if (auto* c = dynamic_cast<TAnnotationTool*>(chart.Tool(i))) return c;
        return nullptr;
    }
    // Gives nullptr when the component of that name is not a menu item.
    static TMenuItem* Item(TSba_ChartForm& form, const char* name) {
        return dynamic_cast<TMenuItem*>(form.FindComponent(name));
    }
    // A comment of the given text boxed at Left, Top, Width, Height.
    static TAnnotationTool* AddBox(TChart& chart, const std::string& text, int left, int top) {
        auto* c = chart.AddTool<TAnnotationTool>();
        c->Text = text;
        c->Shape.Left = left;
        c->Shape.Top = top;
        c->Shape.Width = 60;
        c->Shape.Height = 30;
        return c;
    }

    // The order matters: members are built as declared and destroyed in reverse, so the clock
    // exists before scoped_ takes it and outlives it.
    TScaledClock clock_;
    TScopedClock scoped_;
};

TEST_F(NotesTest, AddedCommentCancelledWithYesLeavesNothing) {
    auto form = Window(LineData());
    const int tools = form->MainChart->ToolCount();
    TScriptedAnswers answers;
    // The editor's close button is Cancel when a comment is being added, and it asks first. Yes
    // must take away the comment that was already put on the chart for editing.
    answers.Sequence("message", {mrYes});
    answers.On("TFormAnnEdit", [](const TDialogRequest& r) {
        static_cast<TFormAnnEdit*>(r.Form)->btnClose->Click();
        return mrNone;
    });
    form->mnuAddNote2Click(nullptr);
    EXPECT_EQ(form->MainChart->ToolCount(), tools);
    EXPECT_EQ(form->HistoryCount(), 1);
    EXPECT_EQ(answers.Asked["message"], 1);
    // Requests are kept in the order they were made: 0 is the editor, 1 the question.
    EXPECT_EQ(answers.Requests[1].Text, "Cancel comment?");
    EXPECT_TRUE(main_.Modified.empty());
}

TEST_F(NotesTest, AnsweringNoKeepsTheAddDialogOpen) {
    auto form = Window(LineData());
    TScriptedAnswers answers;
    // A No to "Cancel comment?" has to bring the same editor back, which the script sees as a
    // second request. That time it presses btnDelete, which is the OK button in add mode, and the
    // comment stays.
    answers.Sequence("message", {mrNo});
    int asks = 0;
    answers.On("TFormAnnEdit", [&](const TDialogRequest& r) {
        auto* editor = static_cast<TFormAnnEdit*>(r.Form);
        (++asks == 1 ? editor->btnClose : editor->btnDelete)->Click();  // then OK
        return mrNone;
    });
    form->mnuAddNote2Click(nullptr);
    EXPECT_EQ(asks, 2);
    EXPECT_EQ(Comments(*form->MainChart), 1);
    EXPECT_EQ(UndoCaption(*form), "Undo Add graph comment");
}

TEST_F(NotesTest, AddFromThePopupMenuAtThePopupPosition) {
    auto form = Window(LineData());
    form->MainChart->MouseMove(0, 120, 80);
    // The coordinates given to Popup are not the ones that count: the position kept is the last
    // mouse position on the chart, 120, 80.
    form->ChartPopupMenu->Popup(500, 400);
    EXPECT_EQ(form->PopupPosition, (TPoint{120, 80}));
    // The mouse moves on before the command is chosen, so a comment placed at the current position
    // would land at 300, 300 and fail.
    form->MainChart->MouseMove(0, 300, 300);
    TScriptedAnswers answers;
    std::string caption;
    answers.On("TFormAnnEdit", [&](const TDialogRequest& r) {
        // The caption is read while the dialog is open, and the checks are made after the command
        // has returned.
        caption = static_cast<TFormAnnEdit*>(r.Form)->Caption;
        return mrOk;
    });
    const int modal = ModalDialogCount;
    const int paints = form->MainChart->PaintCount();
    Item(*form, "AddNote1")->Click();
    EXPECT_EQ(caption, "Add Comment");
    TAnnotationTool* comment = LastComment(*form->MainChart);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->Text, "Add your text here");
    EXPECT_EQ(comment->Shape.Color, clInfoBk);
    EXPECT_EQ(comment->Shape.Font.Color, clInfoText);
    EXPECT_EQ(comment->Shape.Left, 120);
    EXPECT_EQ(comment->Shape.Top, 80);
    EXPECT_TRUE(comment->Active);  // it blinked and ends visible
    // The new comment blinks, and each change needs a repaint. The check sets a lower limit so
    // that extra paints do no harm.
    EXPECT_GE(form->MainChart->PaintCount() - paints, 5);
    EXPECT_EQ(UndoCaption(*form), "Undo Add graph comment");
    EXPECT_EQ(main_.Modified, std::vector<bool>{true});
    // The count of open modal dialogs must be back where it was, or the window would still seem to
    // be in a dialog.
    EXPECT_EQ(ModalDialogCount, modal);
}

TEST_F(NotesTest, EditorModes) {
    TChart chart;
    for (const char* text : {"A", "B", "C"}) chart.AddTool<TAnnotationTool>()->Text = text;
    {
        // The inner scope ends the first editor before the second one is opened on the same chart.
        auto editor = MakeComponent<TFormAnnEdit>(nullptr);
        editor->AddMode = true;
        // The editor gets its chart as an address stored in Tag. Tag, AddMode and CommentIndex are
        // all set before Show, which builds the captions, the list and the selection from them.
        editor->Tag = reinterpret_cast<intptr_t>(&chart);
        editor->Show();
        EXPECT_EQ(static_cast<std::string>(editor->Caption), "Add Comment");
        EXPECT_EQ(editor->HelpContext, 1165);
        EXPECT_EQ(static_cast<std::string>(editor->btnClose->Caption), "&Cancel");
        // The two buttons change their roles with the mode: when adding, btnDelete is OK and also
        // the default button, so that Enter accepts. When editing it deletes and must not be the
        // default.
        EXPECT_EQ(static_cast<std::string>(editor->btnDelete->Caption), "&OK");
        EXPECT_TRUE(editor->btnDelete->Default);
        EXPECT_FALSE(editor->LBTools->Visible);
        EXPECT_EQ(editor->ClientWidth, 352 - 88);
        ASSERT_NE(editor->Editor(), nullptr);
        EXPECT_EQ(editor->Editor()->Tool()->Text, "C");  // the new comment is the last
        EXPECT_EQ(editor->Editor()->HelpContext, 1165);
        // Changes go straight to the tool on the chart, without waiting for OK.
        editor->Editor()->SetText("changed");
        editor->Editor()->SetBoxColor(clYellow);
        EXPECT_EQ(editor->Editor()->Tool()->Text, "changed");
        EXPECT_EQ(editor->Editor()->Tool()->Shape.Color, clYellow);
        editor->btnHelp->Click();
        EXPECT_EQ(editor->HelpShown, 1165);
    }
    auto editor = MakeComponent<TFormAnnEdit>(nullptr);
    editor->Tag = reinterpret_cast<intptr_t>(&chart);
    // The index starts at 0 while the labels start at 1, so 1 selects "Comment 2", whose text is
    // B.
    editor->CommentIndex = 1;
    editor->Show();
    EXPECT_EQ(static_cast<std::string>(editor->Caption), "Edit Comments");
    EXPECT_EQ(editor->HelpContext, 1166);
    EXPECT_FALSE(editor->btnDelete->Default);
    // CommaText puts quotes around items that contain a space.
    EXPECT_EQ(editor->LBTools->Items.CommaText(), "\"Comment 1\",\"Comment 2\",\"Comment 3\"");
    EXPECT_EQ(editor->LBTools->ItemIndex(), 1);
    EXPECT_EQ(editor->Editor()->Tool()->Text, "B");
}

TEST_F(NotesTest, DeletingInTheEditorSelectsTheRightComment) {
    // Index 1 is selected after each deletion, but the comment behind it differs. Without A the
    // list is B, C and 1 is C; without C it is A, B and 1 is B, the new last one; without B it is
    // A, C and 1 is C.
    struct Case {
        int deleted;
        int selected;
        const char* selectedText;
        const char* firstText;
    } cases[] = {{0, 1, "C", "B"}, {2, 1, "B", "A"}, {1, 1, "C", "A"}};
    for (const Case& c : cases) {
        // The chart is declared before the editor, so it is destroyed after it and the address in
        // Tag stays valid for as long as the editor lives.
        TChart chart;
        for (const char* text : {"A", "B", "C"}) chart.AddTool<TAnnotationTool>()->Text = text;
        auto editor = MakeComponent<TFormAnnEdit>(nullptr);
        editor->Tag = reinterpret_cast<intptr_t>(&chart);
        editor->Show();
        editor->LBTools->Select(c.deleted);
        TScriptedAnswers answers;
        answers.Sequence("message", {mrYes});
        editor->btnDelete->Click();
        ASSERT_EQ(chart.ToolCount(), 2) << c.deleted;
        EXPECT_EQ(editor->LBTools->Items.Count(), 2);
        EXPECT_EQ(editor->LBTools->ItemIndex(), c.selected) << c.deleted;
        EXPECT_EQ(editor->Editor()->Tool()->Text, c.selectedText) << c.deleted;
        // The labels are numbered again after a deletion, so the first is "Comment 1" even when
        // the old first comment is gone.
        EXPECT_EQ(editor->LBTools->Items[0], "Comment 1");
        EXPECT_EQ(editor->ItemTool(0)->Text, c.firstText) << c.deleted;
        EXPECT_EQ(answers.Requests[0].DlgType, mtConfirmation);
        EXPECT_EQ(answers.Requests[0].Buttons, mbYesNo);
    }
    // Answered No: nothing is deleted.
    TChart chart;
    chart.AddTool<TAnnotationTool>();
    auto editor = MakeComponent<TFormAnnEdit>(nullptr);
    editor->Tag = reinterpret_cast<intptr_t>(&chart);
    editor->Show();
    TScriptedAnswers answers;
    answers.Sequence("message", {mrNo});
    editor->btnDelete->Click();
    EXPECT_EQ(chart.ToolCount(), 1);
}

TEST_F(NotesTest, ClickOnOverlappingCommentsEditsTheFirst) {
    auto form = Window(LineData());
    // The boxes are 60 by 30, so they span 100 to 160 by 100 to 130 and 120 to 180 by 110 to 140.
    // The point 125, 115 lies in both, and the comment added first is the one to open.
    TAnnotationTool* first = AddBox(*form->MainChart, "first", 100, 100);
    AddBox(*form->MainChart, "second", 120, 110);
    TScriptedAnswers answers;
    std::string edited;
    answers.On("TFormAnnEdit", [&](const TDialogRequest& r) {
        auto* editor = static_cast<TFormAnnEdit*>(r.Form);
        // The text is copied while the editor is open; an editor without a selected comment gives
        // an empty string.
        edited = editor->Editor() ? editor->Editor()->Tool()->Text : "";
        // Closing with mrCancel still records the edit and marks the window as modified, because
        // changes reach the tool as they are typed.
        return mrCancel;
    });
    // Click carries no coordinates, so the move before it decides where the chart is clicked.
    form->MainChart->MouseMove(0, 125, 115);
    form->MainChart->Click();
    EXPECT_EQ(edited, first->Text);
    EXPECT_EQ(UndoCaption(*form), "Undo Edit graph comment");
    EXPECT_EQ(main_.Modified, std::vector<bool>{true});

    // Outside every comment nothing opens.
    form->MainChart->MouseMove(0, 600, 400);
    form->MainChart->Click();
    EXPECT_EQ(answers.Asked["TFormAnnEdit"], 1);
}

TEST_F(NotesTest, CommentPlacementModePlacesAtTheClick) {
    auto form = Window(LineData());
    // The button only arms the mode and changes the cursor. The next click on the chart opens the
    // editor and ends the mode, so one press places one comment.
    form->btnCrNote->Click();
    EXPECT_TRUE(form->CommentPlacementMode());
    EXPECT_EQ(Screen().Cursor(), crDrag);
    TScriptedAnswers answers;
    answers.Sequence("TFormAnnEdit", {mrOk});
    form->MainChart->MouseMove(0, 200, 150);
    form->MainChart->Click();
    EXPECT_FALSE(form->CommentPlacementMode());
    EXPECT_EQ(Screen().Cursor(), crDefault);
    ASSERT_NE(LastComment(*form->MainChart), nullptr);
    EXPECT_EQ(LastComment(*form->MainChart)->Shape.Left, 200);
}

TEST_F(NotesTest, ArrowsAreDrawnOneAtATimeAndMovedWithoutModifying) {
    auto form = Window(LineData());
    form->btnArrow->Click();
    EXPECT_EQ(Screen().Cursor(), crCross);
    TDrawLineTool* arrows = nullptr;
    for (int i = 0; i < form->MainChart->ToolCount(); ++i)
        if (auto* t = dynamic_cast<TDrawLineTool*>(form->MainChart->Tool(i))) arrows = t;
    ASSERT_NE(arrows, nullptr);
    EXPECT_TRUE(arrows->EnableDraw);

    TChart& chart = *form->MainChart;
    // Press, drag and release make one arrow. Its completion records the action, switches drawing
    // off and restores the cursor.
    chart.MouseDown(mbLeft, ssLeft, 150, 150);
    chart.MouseMove(ssLeft, 300, 250);
    chart.MouseUp(mbLeft, 0, 300, 250);
    ASSERT_EQ(arrows->Lines.size(), 1u);
    EXPECT_EQ(UndoCaption(*form), "Undo Draw arrow");
    EXPECT_FALSE(arrows->EnableDraw);
    EXPECT_EQ(Screen().Cursor(), crDefault);
    EXPECT_EQ(main_.Modified, std::vector<bool>{true});

    // Pressing on the end of an existing arrow drags that end instead of drawing. The move goes
    // into the history, but Modified still holds the single true from the drawing.
    chart.MouseDown(mbLeft, ssLeft, 300, 250);  // the arrow's end
    chart.MouseMove(ssLeft, 320, 260);
    chart.MouseUp(mbLeft, 0, 320, 260);
    EXPECT_EQ(UndoCaption(*form), "Undo Edit arrow");
    EXPECT_EQ(main_.Modified, std::vector<bool>{true});
    EXPECT_EQ(arrows->Lines.size(), 1u);

    // A second click on the button enables the existing tool again; the comment button ends it.
    form->btnArrow->Click();
    EXPECT_TRUE(arrows->EnableDraw);
    form->btnCrNote->Click();
    EXPECT_FALSE(arrows->EnableDraw);
    // The comment button had armed its own mode when it ended the drawing, so this call has a mode
    // to leave and a cursor to restore.
    form->CancelDrawingModes();
    EXPECT_FALSE(form->CommentPlacementMode());
    EXPECT_EQ(Screen().Cursor(), crDefault);
}

TEST_F(NotesTest, ViewCursorTogglesTheWindowsCursor) {
    auto form = Window(LineData());
    form->ActionShowCursor->Execute();
    EXPECT_TRUE(form->ActionShowCursor->Checked());
    // The cursor tool was added last, so it is the last tool of the chart.
    const auto* cursor = dynamic_cast<const TCursorTool*>(form->MainChart->Tool(form->MainChart->ToolCount() - 1));
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->Tag, -333);
    EXPECT_TRUE(cursor->FollowMouse);
    // A system colour is turned into its plain RGB value first, since that is what the pen holds.
    EXPECT_EQ(cursor->Pen.Color, ColorToRGB(clWindowText));
    EXPECT_EQ(cursor->Style, TCursorToolStyle::cssBoth);
    form->ActionShowCursor->Execute();
    EXPECT_FALSE(form->ActionShowCursor->Checked());
    // Switching the command off removes the tool from the chart; it is not merely made inactive.
    for (int i = 0; i < form->MainChart->ToolCount(); ++i)
        EXPECT_NE(form->MainChart->Tool(i)->Kind(), TToolKind::Cursor);
}

TEST_F(NotesTest, MenuStates) {
    // A bar or a pie hides the WAN command, while missing data leaves it visible but disabled. Its
    // Enabled state is therefore checked only where it is visible.
    struct Case {
        const char* what;
        TDisplayType type;
        bool noData;
        bool cursorEnabled, wanVisible, notesEnabled;
    } cases[] = {
        {"line", sbLine, false, true, true, true},
        {"bar", sbBar, false, false, false, true},
        {"pie", sbPie, false, false, false, true},
        {"no data", sbLine, true, false, true, false},
    };
    for (const Case& c : cases) {
        auto data = std::make_unique<test::TFakeChartData>();
        TFakeInfoSpec spec;
        spec.DisplayType = c.type;
        data->AddInfo(spec);
        auto form = Window(std::move(data));
        // Events and the AppSight command are switched on beforehand, so a disabled state can only
        // come from the display type or the missing data.
        form->Events = true;
        form->ActionAppSight->Enabled = true;
        if (c.noData) {
            form->PrepareRebuild();
            form->ShowNoData();
        }
        // The states are computed when the menu opens, so nothing can be checked before this call.
        form->ChartPopupMenu->Popup(0, 0);
        EXPECT_EQ(form->ActionShowCursor->Enabled(), c.cursorEnabled) << c.what;
        EXPECT_EQ(form->ActionWANOverlay->Visible(), c.wanVisible) << c.what;
        if (c.wanVisible) {
            EXPECT_EQ(form->ActionWANOverlay->Enabled(), !c.noData) << c.what;
        }
        EXPECT_EQ(form->pmMainNotes->Enabled, c.notesEnabled) << c.what;
        EXPECT_EQ(form->ActionAppSight->Enabled(), !c.noData) << c.what;
        // None of these charts has a comment, so there is nothing to edit in any case.
        EXPECT_FALSE(form->pmnuNotesEdit->Enabled) << c.what;
    }
}

TEST_F(NotesTest, MenusReadCommentsAndTheCursorFromTheTools) {
    auto form = Window(LineData());
    form->Graph1->Click();
    EXPECT_FALSE(form->mnuNotesEdit->Enabled);
    // Both tools are put on the chart directly and not through the window's commands. The menus
    // must find them by looking at the chart, as no command has set a flag for them.
    form->MainChart->AddTool<TAnnotationTool>();
    form->MainChart->AddTool<TCursorTool>()->Tag = -333;  // as a settings file restores it
    // The first opening found no comment, so the menu has to be opened again to show the new
    // state.
    form->Graph1->Click();
    EXPECT_TRUE(form->mnuNotesEdit->Enabled);
    EXPECT_TRUE(form->ActionShowCursor->Checked());
    form->ChartPopupMenu->Popup(0, 0);
    EXPECT_TRUE(form->pmnuNotesEdit->Enabled);
}

TEST_F(NotesTest, CanOverlayWithWAN) {
    struct Case {
        const char* what;
        bool events, raises, gantt;
        bool expected;
    } cases[] = {
        {"events", true, false, false, true},
        {"no events", false, false, false, false},
        {"gantt", true, false, true, false},
        {"raises", true, true, false, false},
    };
    for (const Case& c : cases) {
        // The Gantt measurement is added beside the line one, so a single Gantt is enough to rule
        // the overlay out.
        auto data = LineData();
        if (c.gantt) {
            TFakeInfoSpec spec;
            spec.DisplayType = sbGantt;
            data->AddInfo(spec);
        }
        auto form = Window(std::move(data));
        form->Events = c.events;
        // An exception while the events are read must end as a plain false and not leave the
        // function.
        form->ThrowOnEvents = c.raises;
        EXPECT_EQ(form->CanOverlayWithWAN(), c.expected) << c.what;
        // One question is asked in every case, also for the Gantt chart that is refused anyway.
        EXPECT_EQ(form->EventTypesAsked, std::vector<std::string>{"WANEmulation"}) << c.what;
    }
}

TEST_F(NotesTest, NeighbouringCommandsNotifyTheMainWindow) {
    auto form = Window(LineData());
    // The command is enabled by hand so that Execute is not stopped by its menu state.
    form->ActionWANOverlay->Enabled = true;
    form->ActionWANOverlay->Execute();
    form->ActionShowMsrDescription->Execute();  // the main window cannot describe: disabled
    EXPECT_EQ(main_.Notifications.back(), 16);
    EXPECT_FALSE(form->ActionShowMsrDescription->Enabled());
}

}  // namespace
}  // namespace sba
