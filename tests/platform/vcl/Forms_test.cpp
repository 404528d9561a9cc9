/*
 * Exercises forms, the screen that tracks them, and some simple controls, by changing state in
 * code and reading it back. Showing a form makes it the active one on the shared Screen and
 * deactivates the form before it; closing or destroying it clears that place. Screen and
 * Application outlive a single test, so what one test sets there can be seen by the next.
 */
#include "Forms.h"

#include <gtest/gtest.h>

#include "Menus.h"

using namespace sba;

namespace {

// Counts the calls of the protected event methods, so a test can tell a real change of state from
// a repeated request.
class TCountingForm : public TForm {
public:
    std::string ClassName() const override { return "TCountingForm"; }
    int shows = 0, closes = 0, deactivations = 0;

protected:
    void DoShow() override { ++shows; }
    void DoClose() override { ++closes; }
    void DoDeactivate() override { ++deactivations; }
};

}  // namespace

TEST(FormsTest, ShowHideCloseAndActivation) {
    TCountingForm a, b;
    EXPECT_FALSE(a.Visible);
    a.Show();
    a.Show();
    EXPECT_TRUE(a.Visible);
    // Two calls of Show give one DoShow, because the second finds the form already visible.
    EXPECT_EQ(a.shows, 1);
    EXPECT_TRUE(a.Active());
    b.Show();
    EXPECT_EQ(a.deactivations, 1);
    EXPECT_EQ(Screen().ActiveForm(), &b);
    b.Close();
    EXPECT_FALSE(b.Visible);
    EXPECT_EQ(b.closes, 1);
    // Form a is still visible here, but closing b does not hand activation back to it.
    EXPECT_EQ(Screen().ActiveForm(), nullptr);
    a.Hide();
    a.Show();
    EXPECT_EQ(a.shows, 2);
}

TEST(FormsTest, ScreenKnowsLivingForms) {
    const TForm* gone;
    {
        TForm f;
        f.Show();
        gone = &f;
        EXPECT_TRUE(Screen().HasForm(&f));
    }
    // The form is destroyed by now, so gone may serve only as an address to look up and must not
    // be dereferenced.
    EXPECT_FALSE(Screen().HasForm(gone));
    EXPECT_EQ(Screen().ActiveForm(), nullptr);
}

TEST(FormsTest, CursorAndTitle) {
    Screen().SetCursor(crHourGlass);
    EXPECT_EQ(Screen().Cursor(), crHourGlass);
    Screen().SetCursor(crDefault);
    EXPECT_FALSE(Application().Title().empty());  // the executable's name
    Application().SetTitle("Analysis");
    EXPECT_EQ(Application().Title(), "Analysis");
}

TEST(FormsTest, LabelAutoSizeFollowsCaption) {
    TLabel l;
    l.SetCaption("abcd");
    const int four = l.Width;
    EXPECT_GT(four, 0);
    l.SetCaption("abcdabcd");
    // The width grows with the number of characters, not bytes: the eight bytes assigned next
    // measure the same as "abcd".
    EXPECT_EQ(l.Width, 2 * four);
    l.SetCaption("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");  // four two-byte characters
    EXPECT_EQ(l.Width, four);
    l.Font.Size = 12;
    l.AdjustSize();
    EXPECT_GT(l.Width, four);
    l.AutoSize = false;
    l.Width = 300;
    l.SetCaption("x");
    EXPECT_EQ(l.Width, 300);
}

TEST(FormsTest, ButtonClickOnlyWhenEnabledAndVisible) {
    TButton b;
    int clicks = 0;
    b.OnClick = [&](TObject*) { ++clicks; };
    b.Click();
    b.Enabled = false;
    b.Click();
    b.Enabled = true;
    b.Visible = false;
    b.Click();
    // Only the first of the three clicks counts; the second meets a disabled button, the third an
    // invisible one.
    EXPECT_EQ(clicks, 1);
}

TEST(FormsTest, CentredOnDesktop) {
    TForm f;
    f.ClientWidth = 368;
    f.ClientHeight = 181;
    f.CenterOnDesktop();
    EXPECT_EQ(f.Left, (TScreen::DesktopWidth - 368) / 2);
    EXPECT_EQ(f.Top, (TScreen::DesktopHeight - 181) / 2);
}

TEST(MenusTest, ItemsAndSeparators) {
    TMenuItem m;
    m.Add("Open");
    m.Add("-");
    m.Add("Hidden", false);
    ASSERT_EQ(m.Count(), 3);
    EXPECT_FALSE(m.Items(0).IsLine());
    EXPECT_TRUE(m.Items(1).IsLine());
    EXPECT_FALSE(m.Items(2).Visible);
    EXPECT_THROW(m.Items(3), std::out_of_range);
}

TEST(FormsTest, GaugeKeepsProgressInRange) {
    TGauge g;
    EXPECT_EQ(g.MaxValue(), 100);
    g.SetProgress(40);
    EXPECT_EQ(g.Progress(), 40);
    g.SetProgress(-1);
    // Progress is clamped to 0..MaxValue: -1 becomes 0 and 250 becomes 100. Lowering the maximum
    // to 50 then pulls the stored 100 down to 50.
    EXPECT_EQ(g.Progress(), 0);
    g.SetProgress(250);
    EXPECT_EQ(g.Progress(), 100);
    g.SetMaxValue(50);
    EXPECT_EQ(g.Progress(), 50);
}
