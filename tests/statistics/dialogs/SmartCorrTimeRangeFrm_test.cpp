// The time-range page through its state: the chart it copies, the suggested ranges, dragging the
// bars, typed times and the hints.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SbaSettings.h"
#include "SilentMessages.h"
#include "SmartCorrFixtures.h"
#include "SmartCorrTimeRangeFrm.h"

namespace sba {
namespace {

using test::TFakeSmartCorrWindow;

std::string Text(const TMaskEdit& e) { return e.Text; }

using test::Minute;

// "zig300" of the engine's tests: a rise over 0..100, a fall and a rise again, with a small wiggle.
double Zig(int i) {
    // The direction flips every 100 points: i = 50, 150 and 250 each give 50, the peak is at 100
    // and the low at 200.
    const int z = (i / 100) % 2 == 0 ? i % 100 : 100 - i % 100;
    // The wiggle stays within 0.5 either way and repeats every 11 points. For i = 150, 5550 % 11
    // is 6, which adds 0.1, so Zig(150) is 50.1.
    return z + ((37 * i) % 11 - 5) / 10.0;
}

// A page over a zigzag of 300 points, a minute apart, and a second measurement without points. The
// last point is at 299 * 60 = 17940 s, which reads 004:59:00 in the edits and is the largest time
// allowed. The page is declared last and so destroyed first, while the series it was given still
// exist.
struct TZigPage {
    TZigPage() {
        window.AddLine("Zig", 300, Minute, Zig);
        window.AddLine("Empty", 0, Minute, Zig);
        vuser = std::make_unique<TLineSeries>();
        vuser->Title = "All";
        vuser->XValues.DateTime = true;
        // X is in days here, as DateTime says, hence the division by 86400.
        for (int i = 0; i < 300; ++i) vuser->AddXY(Minute(i) / 86400, 10);
        vusers = {vuser.get()};
        page = MakeComponent<TSmartCorrTimeRangeForm>(nullptr);
    }
    void Init(int index = 0) {
        // The same two limits, 17940 and 0, serve as the initial range and as the allowed range,
        // so a range other than the whole one must come from a suggestion.
        page->Init(nullptr, &window.Chart, true, false, 17940, 0, 60, 17940, 0, 0, index, &vusers,
                   test::PlainScales(2));
    }
    std::pair<std::string, std::string> Range() const { return {Text(*page->FromEdit), Text(*page->ToEdit)}; }

    TFakeSmartCorrWindow window;
    std::unique_ptr<TLineSeries> vuser;
    std::vector<const TChartSeries*> vusers;
    TComponentPtr<TSmartCorrTimeRangeForm> page;
};

using TRange = std::pair<std::string, std::string>;

TEST(SmartCorrTimeRange, InitCopiesTheChartInDaysAndRawValues) {
    TFakeSmartCorrWindow window;
    // 1000000000 / 86400 is 11574.074 days; adding 25569, the day number of 1 January 1970 in this
    // date format, gives 37143.074.
    const double start = 37143.0740740741;  // 1000000000 s after 1970
    const auto y = [](int i) { return i == 0 ? 2.0 : 4.0; };
    window.AddLine("Std", 2, [](int i) { return i * 43200.0; }, y, start);
    window.AddLine("StdFlat", 2, [](int i) { return i * 43200.0; }, y, start);
    window.AddLine("Scaled", 2, [](int i) { return i * 43200.0; }, y, start);
    window.AddLine("Unscaled", 2, [](int i) { return i * 43200.0; }, y, start);
    TScaleArray scales(4);
    // The four scales cover one way each of getting back to raw values: standardised, standardised
    // with no spread, plainly scaled, and a scale of 0.
    scales[0].Standardized = true, scales[0].StdForScale1 = 3, scales[0].AvgForScale1 = 10;
    scales[1].Standardized = true, scales[1].StdForScale1 = 0, scales[1].AvgForScale1 = 7;
    scales[2].Scale = 0.5;
    scales[3].Scale = 0;
    TLineSeries vuser;
    vuser.XValues.DateTime = true;
    vuser.AddXY(start, 5);
    TLineSeries vuser2;
    vuser2.Title = "Group";
    const std::vector<const TChartSeries*> one = {&vuser}, two = {&vuser, &vuser2};

    auto page = MakeComponent<TSmartCorrTimeRangeForm>(nullptr);
    // The start goes in twice, as seconds since 1970 here and as a day number inside the series.
    // The two must name the same moment for the copies to begin at 0.
    page->Init(nullptr, &window.Chart, true, true, 86400, 0, 60, 86400, 0, 1000000000, 2, &one, scales);
    TChart& c = *page->Chart1;
    ASSERT_EQ(c.SeriesCount(), 5);
    // The copied times count from the start of the run: 43200 s is half a day.
    EXPECT_NEAR(c.Series(0)->XValues[1], 0.5, 1e-9);
    // Raw values from the plotted 2 and 4: 2 * 3 + 10 = 16 and 4 * 3 + 10 = 22; with a spread of 0
    // just the average, 7; divided by 0.5, 4 and 8; and 0 for a scale of 0, by which one cannot
    // divide.
    const double expectedY[4][2] = {{16, 22}, {7, 7}, {4, 8}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        auto* s = static_cast<TLineSeries*>(c.Series(i));
        EXPECT_EQ(s->YValues[0], expectedY[i][0]) << i;
        EXPECT_EQ(s->YValues[1], expectedY[i][1]) << i;
        EXPECT_EQ(s->Active, i == 2) << i;
        EXPECT_EQ(s->LinePen.Width, 4);
        EXPECT_EQ(s->VertAxis, TVertAxis::aLeftAxis);
    }
    // The Vuser copies follow the measurements, so the first one has index 4. It uses the right
    // axis because its counts have nothing to do with the measurement's range.
    auto* v = static_cast<TLineSeries*>(c.Series(4));
    EXPECT_EQ(v->Title, "Running Vusers");
    EXPECT_EQ(v->LinePen.Width, 2);
    EXPECT_EQ(v->VertAxis, TVertAxis::aRightAxis);
    EXPECT_NEAR(v->XValues[0], 0, 1e-9);
    EXPECT_EQ(v->YValues[0], 5);
    EXPECT_TRUE(c.RightAxis.Visible);
    EXPECT_EQ(c.RightAxis.Title.Caption, "Running Vusers");
    EXPECT_EQ(c.LeftAxis.Title.Caption, "Measurement");
    EXPECT_EQ(page->VuserCount, 1);
    EXPECT_TRUE(page->ShowFullRangeBtn->Enabled);
    EXPECT_EQ(page->HelpContext, 605);

    // Switching the measurement exchanges the visible one among the first four series and leaves
    // the Vuser line showing.
    page->SelectMeasurement(0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.Series(i)->Active, i == 0) << i;
    EXPECT_TRUE(c.Series(4)->Active);

    // Several Vuser series carry their own titles; a later Init reuses the first copies.
    page->Init(nullptr, &window.Chart, true, false, 86400, 0, 60, 86400, 0, 1000000000, 0, &two, scales);
    // The number of series decides the title: a single one is plain "Running Vusers", several get
    // their own title in brackets, even an empty one.
    EXPECT_EQ(c.Series(4)->Title, "Running Vusers()");
    EXPECT_EQ(c.Series(5)->Title, "Running Vusers(Group)");
    page->Init(nullptr, &window.Chart, false, false, 86400, 0, 60, 86400, 0, 1000000000, 0, nullptr, scales);
    // Passing no Vuser list does not reset the count; the two copies made before remain.
    EXPECT_EQ(page->VuserCount, 2);
    EXPECT_FALSE(page->ShowFullRangeBtn->Enabled);
}

TEST(SmartCorrTimeRange, SuggestionsWalkTrendsAndFeatures) {
    TZigPage z;
    z.Init();
    // The zigzag turns at 100 and 200 minutes, 001:40:00 and 003:20:00. The best trend covers the
    // last two legs, minutes 101 to 299.
    EXPECT_EQ(z.Range(), TRange("001:41:00", "004:59:00"));

    TComboBox& by = *z.page->ComboSuggestBy;
    by.Select(1);  // Feature
    // A feature is a single leg here: the fall comes first, then the second rise, then the first
    // one. The list ends after three, which disables Next.
    EXPECT_EQ(z.Range(), TRange("001:41:00", "003:19:00"));
    z.page->btnSuggestNext->Click();
    EXPECT_EQ(z.Range(), TRange("003:20:00", "004:59:00"));
    z.page->btnSuggestNext->Click();
    EXPECT_EQ(z.Range(), TRange("000:00:00", "001:40:00"));
    EXPECT_FALSE(z.page->btnSuggestNext->Enabled);

    by.Select(0);  // back to Trend: the first range overlapping the Feature shown
    // The feature on show is 0 to 100 minutes. The best trend starts at minute 101 and misses it,
    // so the second trend, 0 to 199, is taken. It is the last in its list: Prev works and Next
    // does not.
    EXPECT_EQ(z.Range(), TRange("000:00:00", "003:19:00"));
    EXPECT_TRUE(z.page->btnSuggestPrev->Enabled);
    EXPECT_FALSE(z.page->btnSuggestNext->Enabled);

    // Best jumps to the head of the list for the kind chosen, here Trend.
    z.page->btnSuggestBest->Click();
    EXPECT_EQ(z.Range(), TRange("001:41:00", "004:59:00"));
}

TEST(SmartCorrTimeRange, WithoutAutoSuggestOrPoints) {
    TZigPage z;
    z.Init();
    z.page->CheckboxAutoSuggest->Checked = false;
    // Series 1 has no points. The list on show is emptied and both buttons go off, but with
    // automatic suggestion unticked the range of the previous measurement stays.
    z.page->SelectMeasurement(1);
    EXPECT_EQ(z.page->Suggests->CurrentList()->Count(), 0);
    EXPECT_FALSE(z.page->btnSuggestPrev->Enabled);
    EXPECT_FALSE(z.page->btnSuggestNext->Enabled);
    EXPECT_EQ(z.Range(), TRange("001:41:00", "004:59:00"));

    // Best on the measurement without points: the whole allowed range, and no stale lists.
    z.page->SetRange(600, 1200);
    // An explicit Best computes even with automatic suggestion off. It finds nothing in an empty
    // series and falls back to the whole range in place of 600 to 1200.
    z.page->btnSuggestBest->Click();
    EXPECT_EQ(z.Range(), TRange("000:00:00", "004:59:00"));
    EXPECT_EQ(z.page->Suggests->Features().Count(), 0);
    EXPECT_EQ(z.page->Suggests->Trends().Count(), 0);
}

TEST(SmartCorrTimeRange, SuggestionsWithoutVuserSeries) {
    TZigPage z;
    z.page->Init(nullptr, &z.window.Chart, true, false, 17940, 0, 60, 17940, 0, 0, 0, nullptr, test::PlainScales(2));
    EXPECT_EQ(z.page->VuserCount, 0);
    EXPECT_GT(z.page->Suggests->Trends().Count(), 0);
    // Anything but the whole range shows that a real suggestion was applied, not the fallback used
    // when there is none.
    EXPECT_NE(z.Range(), TRange("000:00:00", "004:59:00"));
}

// A drag: mouse down on a bar, one move to Chart1's X, one timer tick.
void DragTo(TSmartCorrTimeRangeForm& page, TShape& bar, int x, bool release = true) {
    // The bar takes its new place on the tick of its own timer, Timer1 for Shape1 and Timer2 for
    // Shape2, so a move without the tick would change nothing. The button events use the bar's
    // coordinates, the move uses the chart's.
    Screen().MouseDown(bar, 1, 1);
    Screen().MouseMove(*page.Chart1, x, 100);
    (&bar == page.Shape1 ? page.Timer1 : page.Timer2)->Fire();
    // With `release` false the drag stays open, so a test can look at the state in mid-drag.
    if (release) Screen().MouseUp(bar, 1, 1);
}

TEST(SmartCorrTimeRange, DraggingTheBars) {
    TZigPage z;
    z.Init();
    TSmartCorrTimeRangeForm& p = *z.page;
    p.SetRange(6060, 11940);
    ASSERT_LT(p.Shape1->Left, p.Shape2->Left);
    // A bar is centred on the pixel of its time, hence half its width to the left.
    EXPECT_EQ(p.Shape1->Left, p.TimeToPixel(6060) - p.Shape1->Width / 2);
    EXPECT_EQ(p.Shape1Shade->Left, p.Shape1->Left + 2);
    EXPECT_EQ(p.Shape2Top->Left, p.Shape2->Left);

    // Beyond the right end: MaxTime. The edit handlers stay off until mouse-up.
    DragTo(p, *p.Shape2, p.Chart1->Width + 50, false);
    // The handlers are taken off during the drag because the drag itself writes the edits;
    // otherwise each write would come back as typed input.
    EXPECT_FALSE(p.FromEdit->OnChange);
    EXPECT_FALSE(p.ToEdit->OnChange);
    EXPECT_EQ(p.ToTime, 17940);
    EXPECT_EQ(Text(*p.ToEdit), "004:59:00");
    Screen().MouseUp(*p.Shape2, 1, 1);
    EXPECT_TRUE(p.FromEdit->OnChange);
    EXPECT_FALSE(p.Timer2->Enabled);
    // Beyond the left end: MinTime.
    DragTo(p, *p.Shape1, -40);
    EXPECT_EQ(p.FromTime, 0);

    // The green bar taken past the red one in one tick: it turns red and ends the range, the
    // red bar's time starts it.
    p.SetRange(6060, 11940);
    // 15000 s lies to the right of the red bar at 11940 s, so this single tick crosses it.
    const int x = p.TimeToPixel(15000);
    DragTo(p, *p.Shape1, x);
    EXPECT_EQ(p.Shape1->Brush.Color, clRed);
    EXPECT_EQ(p.Shape1Top->Brush.Color, clRed);
    EXPECT_EQ(p.Shape2->Brush.Color, clLime);
    EXPECT_EQ(p.FromTime, 11940);
    const double xMin = p.TimeToPixel(0), xMax = p.TimeToPixel(17940);
    // The bar stands on a whole pixel, so the time read back need not be exactly 15000. The
    // expected value repeats the way back: the pixel's share of the axis times 17940, rounded.
    EXPECT_EQ(p.ToTime, std::nearbyint((x - xMin) / (xMax - xMin) * 17940));
    EXPECT_EQ(Text(*p.FromEdit), "003:19:00");
    // Positioning keeps the left bar as the start.
    p.PositionBars();
    // Shape2 is the left bar after the crossing, so it must be placed at the start time rather
    // than being treated as the end.
    EXPECT_EQ(p.Shape2->Left, p.TimeToPixel(11940) - p.Shape2->Width / 2);
}

TEST(SmartCorrTimeRange, TypedTimes) {
    HideMessages = false;
    TZigPage z;
    z.Init();
    TSmartCorrTimeRangeForm& p = *z.page;
    TScopedModalAnswer answer([](const TDialogRequest&) { return IDOK; });

    p.Ready = false;
    // Minutes and seconds are cut to 59 each, with no carry: 75 minutes do not become an hour.
    p.FromEdit->Text = "012:75:99";
    p.NormalizeTimeText(*p.FromEdit);
    EXPECT_EQ(Text(*p.FromEdit), "012:59:59");
    // A field still holding a blank is unfinished, so the whole text is left alone, the 99 seconds
    // included.
    p.FromEdit->Text = "012:7_:99";
    const std::string partial = p.FromEdit->Text;
    p.NormalizeTimeText(*p.FromEdit);
    EXPECT_EQ(Text(*p.FromEdit), partial);
    p.Ready = true;

    struct TCase {
        const char* what;
        // 60.00005 lies just above the 60 s typed as the start. So small a shortfall is the
        // rounding of a time shown in whole seconds and must pass, while a minimum of 120 must
        // not.
        double minTime;
        std::string from, to;
        bool valid;
        std::string message, fromAfter, toAfter;
    };
    // One refused range gives one message. An inverted range resets both ends to the limits; an
    // end outside its limit is replaced by that limit, 18000 s becoming 17940, and the other end
    // is kept. Equal ends are valid.
    const TCase cases[] = {
        {"from after to", 0, "000:20:00", "000:10:00", false,
         "The \"From\" value must be smaller than the \"To\" value.", "000:00:00", "004:59:00"},
        {"from equals to", 0, "000:20:00", "000:20:00", true, "", "000:20:00", "000:20:00"},
        {"to above max", 0, "000:20:00", "005:00:00", false, "The Maximum value is invalid", "000:20:00",
         "004:59:00"},
        {"from just below min, to above max", 60.00005, "000:01:00", "005:00:00", false,
         "The Maximum value is invalid", "000:01:00", "004:59:00"},
        {"from just below min", 60.00005, "000:01:00", "000:02:00", true, "", "000:01:00", "000:02:00"},
        {"from below min", 120, "000:01:00", "000:02:00", false, "The Minimum value is invalid", "000:02:00",
         "000:02:00"},
    };
    for (const TCase& c : cases) {
        p.MinTime = c.minTime;
        // Both texts are in place before the page may react, so ValidateRange meets the exact pair
        // of the row.
        p.Ready = false;
        p.FromEdit->Text = c.from;
        p.ToEdit->Text = c.to;
        p.Ready = true;
        TSilentMessageSpy spy;
        EXPECT_EQ(p.ValidateRange(), c.valid) << c.what;
        ASSERT_EQ(spy.Count(), c.message.empty() ? 0u : 1u) << c.what;
        if (!c.message.empty()) {
            EXPECT_EQ(spy.Calls()[0].Text, c.message) << c.what;
        }
        EXPECT_EQ(Text(*p.FromEdit), c.fromAfter) << c.what;
        EXPECT_EQ(Text(*p.ToEdit), c.toAfter) << c.what;
    }
    // The rows changed the minimum on the shared page; the part below starts at 600 s and expects
    // the limit of 0 again.
    p.MinTime = 0;

    // Typing a valid time moves the bar; leaving the edit cuts the fields first.
    p.SetRange(600, 1200);
    // Ready is on here, so the assignment acts like typing: 30 minutes give 1800 s and move the
    // bar at once.
    p.ToEdit->Text = "000:30:00";
    EXPECT_EQ(p.ToTime, 1800);
    EXPECT_EQ(p.Shape2->Left, p.TimeToPixel(1800) - p.Shape2->Width / 2);
    p.Ready = false;
    // Set with Ready off, so the text is still unread when the edit is left. The exit then cuts 99
    // to 59 and reads 5 * 60 + 59 = 359 s.
    p.FromEdit->Text = "000:05:99";
    p.Ready = true;
    p.FromEditExit(p.FromEdit);
    EXPECT_EQ(Text(*p.FromEdit), "000:05:59");
    EXPECT_EQ(p.FromTime, 359);
}

TEST(SmartCorrTimeRange, HintsFollowTheMouse) {
    TZigPage z;
    z.Init();
    TSmartCorrTimeRangeForm& p = *z.page;
    p.FormShow(&p);
    // Moving the mouse changes no text by itself; the hint is looked up on the timer's tick, from
    // the control under the pointer.
    Screen().MouseMove(*p.btnSuggestBest, 5, 5);
    p.TimerHint->Fire();
    ASSERT_EQ(p.HintMemo->Lines.Count(), 1);
    EXPECT_EQ(p.HintMemo->Lines[0],
              "Selects the most significant trend or feature. Each suggestion analyses the trends of the measurement "
              "in the graph and proposes a significant time period to correlate with another measurement");
    // A marker text: if the tick rewrote the memo without a movement, "kept" would be gone.
    p.HintMemo->Lines.Clear();
    p.HintMemo->Lines.Add("kept");
    p.TimerHint->Fire();  // no movement
    EXPECT_EQ(p.HintMemo->Lines[0], "kept");

    Screen().MouseMove(*p.ToEdit, 3, 3);
    p.TimerHint->Fire();
    EXPECT_EQ(p.HintMemo->Lines[0],
              "Manually specify start and end values of a time period to correlate (in hhh:mm:ss format)");
    Screen().MouseMove(p, p.Width - 2, p.Height - 2);  // over no control
    p.TimerHint->Fire();
    EXPECT_EQ(p.HintMemo->Lines.Count(), 0);
    // The simulated pointer is shared through Screen(), so it is taken off the page before the
    // page is destroyed.
    Screen().MouseOut();
}

}  // namespace
}  // namespace sba
