/*
 * Tests the base behaviour of controls: layout by alignment, painting, mouse events, posted
 * messages, cursors and the clipboard. Aligned children share out the parent's client area, the
 * client child takes what is left, and a change of size, visibility or parent lays out again.
 * Mouse input goes through Screen(), which remembers the control under the mouse. Screen(),
 * Application(), Clipboard() and the message queue outlive a single test, so some tests clear or
 * restore what they use.
 */
#include "Controls.h"

#include <gtest/gtest.h>

#include "Apartment.h"
#include "Forms.h"

using namespace sba;

TEST(AlignTest, ClientAreaSharedOutByAlignment) {
    TForm form;
    form.ClientWidth = 708;
    form.ClientHeight = 517;
    TPanel main, top, bottom;
    TControl chart;
    main.Align = alClient;
    main.SetParent(&form);
    top.Height = 25;
    // An invisible child takes no room, so the chart first gets the whole area.
    top.Visible = false;
    top.Align = alTop;
    top.SetParent(&main);
    chart.Align = alClient;
    chart.SetParent(&main);
    EXPECT_EQ(chart.BoundsRect(), Bounds(0, 0, 708, 517));
    top.Visible = true;
    EXPECT_EQ(top.BoundsRect(), Bounds(0, 0, 708, 25));
    EXPECT_EQ(chart.BoundsRect(), Bounds(0, 25, 708, 492));
    // At the bottom 517 - 40 = 477 is left, and the chart keeps 477 - 25 = 452.
    bottom.Height = 40;
    bottom.Align = alBottom;
    bottom.SetParent(&main);
    EXPECT_EQ(bottom.BoundsRect(), Bounds(0, 477, 708, 40));
    EXPECT_EQ(chart.BoundsRect(), Bounds(0, 25, 708, 452));
    // A resize of the form lays out again, down the tree.
    int resized = 0;
    // Set only now, so that the layouts above don't count. The form's new width passes through
    // main and reaches the chart as a single resize.
    chart.OnResize = [&](TObject*) { ++resized; };
    form.ClientWidth = 600;
    EXPECT_EQ(chart.Width, 600);
    EXPECT_EQ(bottom.Width, 600);
    EXPECT_EQ(resized, 1);
    top.Height = 30;
    // 517 - 30 - 40 = 447; without the bottom panel it is 487.
    EXPECT_EQ(chart.BoundsRect(), Bounds(0, 30, 600, 447));
    // Leaving the parent gives the room back.
    bottom.SetParent(nullptr);
    EXPECT_EQ(chart.Height, 487);
}

TEST(AlignTest, LeftRightAndOversizedChildren) {
    TPanel p;
    p.SetBounds(0, 0, 100, 50);
    TControl l, r, c;
    l.Width = 30;
    l.Align = alLeft;
    l.SetParent(&p);
    r.Width = 20;
    r.Align = alRight;
    r.SetParent(&p);
    c.Align = alClient;
    c.SetParent(&p);
    EXPECT_EQ(l.BoundsRect(), Bounds(0, 0, 30, 50));
    EXPECT_EQ(r.BoundsRect(), Bounds(80, 0, 20, 50));
    EXPECT_EQ(c.BoundsRect(), Bounds(30, 0, 50, 50));
    l.Width = 90;  // more than there is: the client child gets nothing, not a negative size
    EXPECT_EQ(c.Width, 0);
    // While alignment is off, the new width of l changes nothing for c. EnableAlign makes up for
    // it at once: 100 - 10 - 20 = 70.
    p.DisableAlign();
    l.Width = 10;
    EXPECT_EQ(c.Width, 0);
    p.EnableAlign();
    EXPECT_EQ(c.BoundsRect(), Bounds(10, 0, 70, 50));
}

TEST(ControlsTest, PaintRunsPaintEventsOfVisibleChildren) {
    TPanel p;
    TControl a, b;
    a.SetParent(&p);
    b.SetParent(&p);
    b.Visible = false;
    std::string order;
    p.OnPaint = [&](TObject*) { order += "p"; };
    a.OnPaint = [&](TObject*) { order += "a"; };
    b.OnPaint = [&](TObject*) { order += "b"; };
    p.Paint();
    // The parent paints before its children, so they appear on top of it; the invisible b is left
    // out.
    EXPECT_EQ(order, "pa");
}

TEST(ControlsTest, MouseEnterLeaveAndHints) {
    TPanel a, b;
    a.Hint = "Add comment";
    a.ShowHint = true;
    std::string log;
    a.OnMouseEnter = [&](TObject*) { log += "+a"; };
    a.OnMouseLeave = [&](TObject*) { log += "-a"; };
    b.OnMouseEnter = [&](TObject*) { log += "+b"; };
    a.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) { log += "d" + std::to_string(x) + "," + std::to_string(y); };
    Screen().MouseMove(a, 1, 1);
    EXPECT_EQ(Application().Hint(), "Add comment");
    // A move within the same control must not report a second enter, and the log below has just
    // one +a.
    Screen().MouseMove(a, 2, 2);
    Screen().MouseDown(a, 3, 4);
    Screen().MouseMove(b, 1, 1);
    EXPECT_EQ(Application().Hint(), "");
    // The old control is left before the new one is entered. The hint is empty by then because b
    // has none.
    EXPECT_EQ(log, "+ad3,4-a+b");
    Screen().MouseOut();
    {
        TPanel gone;
        // The control is destroyed while the mouse is over it; Screen() must forget it, or it
        // would keep a dangling pointer.
        Screen().MouseMove(gone, 0, 0);
    }
    EXPECT_EQ(Screen().ControlUnderMouse(), nullptr);
}

TEST(MessagesTest, PostedMessageArrivesAtNextProcessMessagesAndNotForFreedForms) {
    // Delivers what earlier tests may have left in the queue, so that it can't mix with the
    // messages counted here.
    ProcessMessages();
    std::vector<uint32_t> got;
    TForm form;
    form.OnMessage = [&](TObject*, TMessage& m) { got.push_back(m.Msg + static_cast<uint32_t>(m.WParam)); };
    EXPECT_TRUE(PostMessage(&form, WM_USER + 1, 0, 0));
    EXPECT_EQ(form.ClassName(), "TForm");
    EXPECT_TRUE(got.empty());
    ProcessMessages();
    // WM_USER is 1024, so the message is 1025, and its WParam adds 0.
    EXPECT_EQ(got, std::vector<uint32_t>{1025});
    {
        TForm gone;
        gone.OnMessage = [&](TObject*, TMessage&) { got.push_back(0); };
        // The form is gone before the queue is processed. Its message is dropped, and got keeps
        // its single entry.
        PostMessage(&gone, 1025);
    }
    ProcessMessages();
    EXPECT_EQ(got.size(), 1u);
    EXPECT_FALSE(PostMessage(nullptr, 1025));
}

TEST(ScreenTest, CursorsDesktopAndClipboard) {
    struct Case { TCursor cursor; int value; } cases[] = {
        {crDefault, 0}, {crArrow, -2}, {crCross, -3}, {crHourGlass, -11}, {crDrag, -12}, {crHandPoint, -21}};
    for (const Case& c : cases) EXPECT_EQ(c.cursor, c.value);
    Screen().RegisterCursor(2020, "ZOOMCURSOR");
    EXPECT_TRUE(Screen().CursorRegistered(2020));
    EXPECT_FALSE(Screen().CursorRegistered(2021));
    Screen().SetCursor(2020);
    EXPECT_EQ(Screen().Cursor(), 2020);
    // The screen is shared, so the cursor is put back for the tests that follow.
    Screen().SetCursor(crDefault);
    EXPECT_EQ(Screen().DesktopRect(), Rect(0, 0, 1024, 768));
    EXPECT_LT(Screen().WorkAreaRect().Height(), Screen().DesktopRect().Height());

    Clipboard().SetAsText("a\tb");
    EXPECT_EQ(Clipboard().AsText(), "a\tb");
    EXPECT_FALSE(Clipboard().HasBitmap());
    TBitmap b(2, 2);
    b.SetPixels(1, 1, clRed);
    // The bitmap goes onto a clipboard that still holds text, to show that the two don't stay side
    // by side.
    Clipboard().Assign(b);
    EXPECT_TRUE(Clipboard().HasBitmap());
    EXPECT_FALSE(Clipboard().HasText());  // a new content replaces the old
    EXPECT_EQ(Clipboard().Bitmap().Pixels(1, 1), clRed);
    Clipboard().Clear();
    EXPECT_TRUE(Clipboard().Bitmap().Empty());
}
