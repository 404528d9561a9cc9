/*
 * Lets the user pick a time range on a chart, by dragging two bars, typing times or stepping
 * through computed suggestions. Init copies the caller's series onto the chart, then
 * SelectMeasurement shows one of them and Suggest may propose a range. Whichever way a range
 * arrives, it ends up in FromTime and ToTime in seconds, and the edits and bars are brought in
 * line with it, while the chart axis works in days. Ready and the attaching of the edit handlers
 * keep the form's own writes to the edits from being taken for typing. Init has to run before the
 * page is of use.
 */
#include "SmartCorrTimeRangeFrm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "ChildControls.h"
#include "MouseCursor.h"
#include "Rounding.h"
#include "SbaTimeConv.h"
#include "SilentMessages.h"
#include "SmartAnalysisDocument.h"
#include "SmartCorrInputFrm.h"
#include "ValuesPreProcess.h"
#include "WaitDialog.h"

namespace sba {

namespace {

constexpr double kSecondsPerDay = 86400;
// Seconds by which a typed start may fall below MinTime and still be accepted as MinTime.
constexpr double kMinTimeTolerance = 0.0001;
constexpr int kBarWidth = 5;
constexpr int kCapHeight = 6;
constexpr int kShadeOffset = 2;
// Mask syntax: 9 is an optional digit, 0 a required one, the 1 keeps the colons in Text, and the
// underscore marks an empty position. A full entry is nine characters, which MaxLength repeats.
constexpr char kTimeMask[] = "!900:90:00;1;_";
constexpr char kMinimumInvalidText[] = "The Minimum value is invalid";
constexpr char kMaximumInvalidText[] = "The Maximum value is invalid";
constexpr char kFromToText[] = "The \"From\" value must be smaller than the \"To\" value.";
constexpr char kDragHint[] = "Drag&Drop";

// Screen coordinates let controls with different parents be compared with the mouse position
// directly.
TRect ScreenRect(const TControl& c) {
    const TPoint p = c.ClientToScreen(TPoint{0, 0});
    return Bounds(p.X, p.Y, c.Width, c.Height);
}

// The raw value of a charted y under the series' scale record.
double Unscale(double y, const TScaleInfo& scale) {
    // Standardizing is undone as y * deviation + average: y = 1.5 with deviation 4 and average 10
    // gives 16. With a deviation of 0 the average itself is returned.
    if (scale.Standardized) return scale.StdForScale1 > 0 ? y * scale.StdForScale1 + scale.AvgForScale1 : scale.AvgForScale1;
    // A plain scale is a factor, so a charted 50 under scale 10 was 5. A scale of 0 or less yields
    // 0, which avoids the division.
    return scale.Scale > 0 ? y / scale.Scale : 0;
}

}  // namespace

TSmartCorrTimeRangeForm::TSmartCorrTimeRangeForm(TComponent* owner) : TForm(owner) {
    BorderStyle = TFormBorderStyle::bsNone;
    SetBounds(0, 0, 560, 330);

    Label5 = CreateChild<TLabel>(this, this, "Label5", 8, 4, 300, 13);
    Label5->Caption = "Select time range for correlation:";
    Label5->Font.Style |= fsBold;

    Chart1 = CreateChild<TChart>(this, this, "Chart1", 8, 22, 400, 226);
    Chart1->Legend.Alignment = TLegendAlignment::laTop;
    Chart1->Legend.LegendStyle = TLegendStyle::lsSeries;
    Chart1->View3D = false;
    Chart1->Zoom.Allow = false;
    Chart1->Title.Text = {"Measurement"};
    Chart1->Title.Visible = false;
    Chart1->BottomAxis.MinorTickCount = 4;
    Chart1->LeftAxis.MinorTickCount = 4;
    Chart1->RightAxis.Grid.Visible = false;
    Chart1->RightAxis.Visible = false;
    Chart1->OnAfterDraw = [this](TObject* s) { Chart1AfterDraw(s); };
    Chart1->OnMouseMove = [this](TObject* s, TShiftState shift, int x, int y) { Chart1MouseMove(s, shift, x, y); };

    // Each piece is a child of the chart, so its bounds are in the same pixels as the plot
    // rectangle and the axis positions. The bounds given here are placeholders until PlaceBar sets
    // them.
    const auto shape = [this](const char* name, TColor color) {
        TShape* s = CreateChild<TShape>(this, Chart1, name, 0, 0, kBarWidth, kCapHeight);
        s->Brush.Color = color;
        s->Pen.Color = color;
        s->Hint = kDragHint;
        s->ShowHint = true;
        return s;
    };
    // Shadows first: the bars lie above them.
    Shape1Shade = shape("Shape1Shade", clBlack);
    Shape1TopShade = shape("Shape1TopShade", clBlack);
    Shape1BottomShade = shape("Shape1BottomShade", clBlack);
    Shape2Shade = shape("Shape2Shade", clBlack);
    Shape2TopShade = shape("Shape2TopShade", clBlack);
    Shape2BottomShade = shape("Shape2BottomShade", clBlack);
    Shape1 = shape("Shape1", clLime);
    Shape1Top = shape("Shape1Top", clLime);
    Shape1Bottom = shape("Shape1Bottom", clLime);
    Shape2 = shape("Shape2", clRed);
    Shape2Top = shape("Shape2Top", clRed);
    Shape2Bottom = shape("Shape2Bottom", clRed);
    // The caps and shadows pass on Shape1, not themselves, so grabbing any of the six pieces drags
    // the whole bar.
    for (TShape* s : {Shape1, Shape1Top, Shape1Bottom, Shape1Shade, Shape1TopShade, Shape1BottomShade}) {
        s->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int, int) { ShapeMouseDown(Shape1, b); };
        s->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { ShapeMouseUp(Shape1); };
        s->OnMouseMove = [this](TObject*, TShiftState, int, int) { Chart1->Cursor = crHSplit; };
    }
    for (TShape* s : {Shape2, Shape2Top, Shape2Bottom, Shape2Shade, Shape2TopShade, Shape2BottomShade}) {
        s->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int, int) { ShapeMouseDown(Shape2, b); };
        s->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { ShapeMouseUp(Shape2); };
        s->OnMouseMove = [this](TObject*, TShiftState, int, int) { Chart1->Cursor = crHSplit; };
    }

    GroupBox2 = CreateChild<TGroupBox>(this, this, "GroupBox2", 416, 4, 136, 244);
    GroupBox2->Caption = "Hint";
    HintMemo = CreateChild<TMemo>(this, GroupBox2, "HintMemo", 6, 16, 124, 222);
    HintMemo->ReadOnly = true;
    HintMemo->Lines.Add("Set start time, by dragging the green bar. Omit any initial ramp-up time.");
    HintMemo->Lines.Add("Set end time, by dragging the red bar, to a point after the measurement peaked.");

    // One timer per bar follows the cursor while a drag is on. Polling keeps the bar moving even
    // when the mouse has left the narrow shape. Both timers stay off until ShapeMouseDown.
    Timer1 = Create<TTimer>(this);
    Timer1->Name = "Timer1";
    Timer1->Interval = 20;
    Timer1->Enabled = false;
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
    Timer2 = Create<TTimer>(this);
    Timer2->Name = "Timer2";
    Timer2->Interval = 20;
    Timer2->Enabled = false;
    Timer2->OnTimer = [this](TObject* s) { Timer2Timer(s); };

    Label1 = CreateChild<TLabel>(this, this, "Label1", 8, 258, 40, 13);
    Label1->Caption = "&From:";
    Label6 = CreateChild<TLabel>(this, this, "Label6", 44, 256, 3, 17);
    Label6->Color = clLime;
    FromEdit = CreateChild<TMaskEdit>(this, this, "FromEdit", 50, 254, 70, 21);
    Label2 = CreateChild<TLabel>(this, this, "Label2", 130, 258, 30, 13);
    Label2->Caption = "&To:";
    Label7 = CreateChild<TLabel>(this, this, "Label7", 156, 256, 3, 17);
    Label7->Color = clRed;
    ToEdit = CreateChild<TMaskEdit>(this, this, "ToEdit", 162, 254, 70, 21);
    for (TMaskEdit* e : {FromEdit, ToEdit}) {
        e->SetEditMask(kTimeMask);
        e->MaxLength = 9;
        e->HelpContext = 522;
    }
    Label4 = CreateChild<TLabel>(this, this, "Label4", 240, 258, 70, 13);
    Label4->Caption = "(hhh:mm:ss)";
    FromEdit->OnExit = [this](TObject* s) { FromEditExit(s); };
    ToEdit->OnExit = [this](TObject* s) { ToEditExit(s); };
    AttachEditHandlers(true);

    ShowFullRangeBtn = CreateChild<TButton>(this, this, "ShowFullRangeBtn", 8, 284, 75, 25);
    ShowFullRangeBtn->Caption = "&Display";
    ShowFullRangeBtn->Enabled = false;
    ShowFullRangeBtn->OnClick = [this](TObject* s) { ShowFullRangeBtnClick(s); };
    ShowFullRangeLabel = CreateChild<TLabel>(this, this, "ShowFullRangeLabel", 90, 290, 230, 13);
    ShowFullRangeLabel->Caption = "Display values over complete time range";
    ShowFullRangeLabel->Enabled = false;

    LabelSuggestBy = CreateChild<TLabel>(this, this, "LabelSuggestBy", 320, 254, 130, 13);
    LabelSuggestBy->Caption = "&Suggest Time Range by";
    ComboSuggestBy = CreateChild<TComboBox>(this, this, "ComboSuggestBy", 452, 252, 100, 21);
    ComboSuggestBy->Style = csDropDownList;
    ComboSuggestBy->Items.Add("Trend");
    ComboSuggestBy->Items.Add("Feature");
    ComboSuggestBy->OnChange = [this](TObject* s) { ComboSuggestByChange(s); };
    btnSuggestBest = CreateChild<TButton>(this, this, "btnSuggestBest", 320, 278, 72, 23);
    btnSuggestBest->Caption = "&Best";
    btnSuggestBest->OnClick = [this](TObject* s) { btnSuggestBestClick(s); };
    btnSuggestPrev = CreateChild<TButton>(this, this, "btnSuggestPrev", 400, 278, 72, 23);
    btnSuggestPrev->Caption = "&Previous";
    btnSuggestPrev->OnClick = [this](TObject* s) { btnSuggestPrevClick(s); };
    btnSuggestNext = CreateChild<TButton>(this, this, "btnSuggestNext", 480, 278, 72, 23);
    btnSuggestNext->Caption = "&Next";
    btnSuggestNext->OnClick = [this](TObject* s) { btnSuggestNextClick(s); };
    CheckboxAutoSuggest = CreateChild<TCheckBox>(this, this, "CheckboxAutoSuggest", 320, 306, 232, 17);
    CheckboxAutoSuggest->Caption = "&Automatically suggest for new measurement";
    CheckboxAutoSuggest->Checked.SetQuietly(true);

    TimerHint = Create<TTimer>(this);
    TimerHint->Name = "TimerHint";
    TimerHint->Interval = 250;
    TimerHint->Enabled = true;
    TimerHint->OnTimer = [this](TObject* s) { TimerHintTimer(s); };

    OnShow = [this](TObject* s) { FormShow(s); };
    OnPaint = [this](TObject* s) { FormPaint(s); };

    // What the form's creation does.
    Suggests = std::make_unique<TSba_AllSuggests>();
    if (ComboSuggestBy->ItemIndex() < 0) ComboSuggestBy->SetItemIndex(0);
    // The selector runs opposite to the combo's index: Trend, item 0, selects 1 and Feature, item
    // 1, selects 0. ComboSuggestByChange uses the same mapping, so keep the two in step.
    Suggests->Selector = ComboSuggestBy->ItemIndex() == 0 ? 1 : 0;
}

// The chart frees its series with itself.
TSmartCorrTimeRangeForm::~TSmartCorrTimeRangeForm() = default;

// Covers just the OnChange handlers; the OnExit handlers stay in place, so leaving an edit is
// still checked.
void TSmartCorrTimeRangeForm::AttachEditHandlers(bool attach) {
    if (attach) {
        FromEdit->OnChange = [this](TObject* s) { FromEditChange(s); };
        ToEdit->OnChange = [this](TObject* s) { ToEditChange(s); };
    } else {
        FromEdit->OnChange = nullptr;
        ToEdit->OnChange = nullptr;
    }
}

// The scenario start as a date-time, with any fraction of a second cut off first. Subtracting it
// from a series' times makes them relative to the start.
double TSmartCorrTimeRangeForm::StartShift() const {
    return ScenarioSecondsToDateTime(static_cast<int32_t>(std::trunc(ScenarioStart)), false, 0);
}

TChartSeries* TSmartCorrTimeRangeForm::CopyOntoChart(const TChartSeries& source) {
    auto* line = Chart1->AddSeries<TLineSeries>();
    line->Title = source.Title;
    line->SeriesColor = source.SeriesColor;
    line->XValues.DateTime = source.XValues.DateTime;
    // Only date-time X values are shifted. A series with plain numeric X, or a ScenarioStart of 0,
    // is copied with its X values as they are.
    const double shift = source.XValues.DateTime && ScenarioStart != 0 ? StartShift() : 0;
    line->BeginUpdate();
    for (size_t i = 0; i < source.Count(); ++i) {
        // The label list may be shorter than the points; points beyond its end get an empty label.
        const std::string label = i < source.Labels.size() ? source.Labels[i] : std::string();
        // Null points are kept as nulls, so the copy has the same count and gaps as its source.
        // Suggest leaves them out later.
        if (source.IsNull(i))
            line->AddNullXY(source.XValues[i] - shift, source.YValues[i], label);
        else
            line->AddXY(source.XValues[i] - shift, source.YValues[i], label);
    }
    line->EndUpdate();
    return line;
}

void TSmartCorrTimeRangeForm::Init(TSmartCorrInputForm* owner, const TChart* chart, bool firstTime,
                                   bool fullRangeAvailable, double toTime, double fromTime, int32_t step,
                                   double maxTime, double minTime, double scenarioStart, int32_t index,
                                   const std::vector<const TChartSeries*>* vuserSeries, const TScaleArray& scales) {
    // Held false while the edits and series are being rebuilt, so that change events are ignored.
    Ready = false;
    OwnerDialog = owner;
    Painted = false;
    // Has to be zeroed along with the series, because MeasurementCount subtracts it from the
    // number of series on the chart.
    VuserCount = 0;
    Chart1->FreeAllSeries();
    // Suggest recognizes a scored series by its address alone. A new series could be allocated
    // where a freed one lay and then be mistaken for it, so the pointer is cleared here.
    Suggests->Series = nullptr;  // the lists belonged to a series just freed
    ScenarioStart = scenarioStart;
    if (chart) Chart1->BottomAxis.DateTimeFormat = chart->BottomAxis.DateTimeFormat;

    const int count = chart ? chart->SeriesCount() : 0;
    // Measurements go on first, so a measurement's index on this chart equals its index in the
    // source chart and in the scales. Series past the end of the scales get a default record.
    for (int i = 0; i < count; ++i) {
        TChartSeries* copy = CopyOntoChart(*chart->Series(i));
        const TScaleInfo scale = static_cast<size_t>(i) < scales.size() ? scales[static_cast<size_t>(i)] : TScaleInfo{};
        for (double& y : copy->YValues.Value) y = Unscale(y, scale);
        // The cast holds because CopyOntoChart creates nothing but line series.
        auto* line = static_cast<TLineSeries*>(copy);
        line->VertAxis = TVertAxis::aLeftAxis;
        line->LinePen.Width = 4;
        line->Active = i == index;
    }
    Chart1->LeftAxis.Title.Caption = "Measurement";

    // Clones are kept rather than the caller's pointers, so a later call with firstTime false can
    // draw the curves again after FreeAllSeries. They keep their original times, and CopyOntoChart
    // applies the current ScenarioStart on each call.
    if (firstTime) {
        VuserSeries.clear();
        if (vuserSeries)
            for (const TChartSeries* s : *vuserSeries)
                if (s) VuserSeries.push_back(s->Clone());
    }
    if (!VuserSeries.empty()) {
        Chart1->RightAxis.Visible = true;
        for (const auto& s : VuserSeries) {
            auto* line = static_cast<TLineSeries*>(CopyOntoChart(*s));
            line->VertAxis = TVertAxis::aRightAxis;
            line->LinePen.Width = 2;
            line->Active = true;
            // A single curve gets the plain text; with several, each adds its own title in
            // parentheses to tell them apart.
            line->Title = VuserSeries.size() == 1 ? std::string(kRunningVusersText)
                                                  : std::string(kRunningVusersText) + "(" + s->Title + ")";
            ++VuserCount;
        }
        Chart1->RightAxis.Title.Caption = kRunningVusersText;
    } else {
        Chart1->RightAxis.Visible = false;
    }

    // The limits and the range must be set before SelectMeasurement, which scales the axis from
    // MinTime and MaxTime and places the bars from FromTime and ToTime.
    MinTime = minTime;
    MaxTime = maxTime;
    Step = step;
    FromTime = fromTime;
    ToTime = toTime;
    ShowTime(*FromEdit, FromTime);
    ShowTime(*ToEdit, ToTime);
    ShowFullRangeBtn->Enabled = fullRangeAvailable;
    ShowFullRangeLabel->Enabled = fullRangeAvailable;
    SelectedIndex = index;
    SelectMeasurement(index);
    HelpContext = kSmartCorrTimeRangeHelp;
    Ready = true;
    // With the box ticked, SelectMeasurement has already scored the series, so this call just goes
    // back to the first suggestion. With it cleared, the range passed in by the caller stays.
    Suggest(CheckboxAutoSuggest->Checked, saBest);
}

// Relies on the Vuser series being added last; it is also the index of the first of them.
int32_t TSmartCorrTimeRangeForm::MeasurementCount() const { return Chart1->SeriesCount() - VuserCount; }

// A negative index changes nothing. An index past the last measurement hides them all, leaves the
// axis color alone and brings no suggestion.
void TSmartCorrTimeRangeForm::SelectMeasurement(int32_t index) {
    if (index < 0) return;
    const int32_t n = MeasurementCount();
    for (int32_t i = 0; i < n; ++i) Chart1->Series(i)->Active = i == index;
    // The axis is in days: a MinTime of 21600 seconds becomes 0.25. The layout is invalidated
    // next, ahead of PositionBars, because the pixel of a time depends on these limits.
    Chart1->BottomAxis.SetMinMax(MinTime / kSecondsPerDay, MaxTime / kSecondsPerDay);
    Chart1->InvalidateLayout();
    SelectedIndex = index;
    if (index < n) Chart1->LeftAxis.AxisPen.Color = Chart1->Series(index)->DrawColor();
    PositionBars();
    Suggest(CheckboxAutoSuggest->Checked, saBest);
}

int TSmartCorrTimeRangeForm::TimeToPixel(double seconds) const {
    return Chart1->BottomAxis.CalcPosValue(seconds / kSecondsPerDay);
}

// Anything other than Shape1 yields the second bar's pieces, so callers must pass one of the two
// main shapes and not a cap or shadow.
TSmartCorrTimeRangeForm::TBar TSmartCorrTimeRangeForm::Bar(const TShape* shape) const {
    if (shape == Shape1) return {Shape1, Shape1Top, Shape1Bottom, Shape1Shade, Shape1TopShade, Shape1BottomShade};
    return {Shape2, Shape2Top, Shape2Bottom, Shape2Shade, Shape2TopShade, Shape2BottomShade};
}

// All six pieces move together. The caps sit just outside the plot, above and below it, and the
// shadows are the same shapes moved right by kShadeOffset. The height is at least 1, even when the
// plot has no room.
void TSmartCorrTimeRangeForm::PlaceBar(const TBar& bar, int left) {
    const TRect plot = Chart1->ChartRect();
    const int top = plot.Top, height = std::max(plot.Height(), 1);
    bar.Bar->SetBounds(left, top, kBarWidth, height);
    bar.Top->SetBounds(left, top - kCapHeight, kBarWidth, kCapHeight);
    bar.Bottom->SetBounds(left, top + height, kBarWidth, kCapHeight);
    bar.Shade->SetBounds(left + kShadeOffset, top, kBarWidth, height);
    bar.TopShade->SetBounds(left + kShadeOffset, top - kCapHeight, kBarWidth, kCapHeight);
    bar.BottomShade->SetBounds(left + kShadeOffset, top + height, kBarWidth, kCapHeight);
}

// The shadows are left out and stay black.
void TSmartCorrTimeRangeForm::ColorBar(const TBar& bar, TColor color) {
    for (TShape* s : {bar.Bar, bar.Top, bar.Bottom}) s->Brush.Color = s->Pen.Color = color;
}

// A bar's role follows from its position, not its name: the one further left takes FromTime, the
// other ToTime. Once the bars have been dragged past each other, Shape2 is the start bar and stays
// so. At equal positions Shape1 is the start.
void TSmartCorrTimeRangeForm::PositionBars() {
    const bool firstLeft = Shape1->Left <= Shape2->Left;
    const TBar left = Bar(firstLeft ? Shape1 : Shape2);
    const TBar right = Bar(firstLeft ? Shape2 : Shape1);
    // Half the width is taken off to center the bar on its time: for pixel 100 the left edge is 98
    // and the bar covers 98 to 102.
    PlaceBar(left, TimeToPixel(FromTime) - kBarWidth / 2);
    PlaceBar(right, TimeToPixel(ToTime) - kBarWidth / 2);
}

// A resize or a new axis range moves the pixel of a time, so the bars are placed again after each
// draw.
void TSmartCorrTimeRangeForm::Chart1AfterDraw(TObject*) { PositionBars(); }

// The shapes set the split cursor themselves; this handler is what puts the default one back when
// the mouse moves on over the bare chart.
void TSmartCorrTimeRangeForm::Chart1MouseMove(TObject*, TShiftState, int x, int y) {
    const bool over = Shape1->BoundsRect().Contains(x, y) || Shape2->BoundsRect().Contains(x, y);
    Chart1->Cursor = over ? crHSplit : crDefault;
}

// The change handlers come off for the whole drag, since each tick writes to the edits. Any mouse
// button starts a drag.
void TSmartCorrTimeRangeForm::ShapeMouseDown(TShape* bar, TMouseButton) {
    AttachEditHandlers(false);
    (bar == Shape1 ? Timer1 : Timer2)->Enabled = true;
}

void TSmartCorrTimeRangeForm::ShapeMouseUp(TShape* bar) {
    (bar == Shape1 ? Timer1 : Timer2)->Enabled = false;
    AttachEditHandlers(true);
}

void TSmartCorrTimeRangeForm::Timer1Timer(TObject*) { DragTick(Shape1); }

void TSmartCorrTimeRangeForm::Timer2Timer(TObject*) { DragTick(Shape2); }

// One step of a drag: moves the bar to the cursor, turns the pixel into whole seconds, and swaps
// the roles and colors of the bars if they have crossed.
void TSmartCorrTimeRangeForm::DragTick(TShape* dragged) {
    TShape* other = dragged == Shape1 ? Shape2 : Shape1;
    // Must be read before PlaceBar moves the bar; comparing it with the new position is how a
    // crossing is noticed.
    const bool wasStart = dragged->Left <= other->Left;
    const int xMin = TimeToPixel(MinTime), xMax = TimeToPixel(MaxTime);
    // The cursor's screen position is converted to chart pixels and held between the pixels of
    // MinTime and MaxTime. The min and max give clamp its bounds in the order it requires.
    const int x = std::clamp(MouseCursorPos().X - Chart1->ClientToScreen(TPoint{0, 0}).X, std::min(xMin, xMax),
                             std::max(xMin, xMax));
    PlaceBar(Bar(dragged), x - kBarWidth / 2);
    // Linear interpolation: with a range of 0 to 600 seconds on pixels 50 to 350, x = 200 gives
    // 150 / 300 * 600 = 300 seconds. If both limits share one pixel, x equals xMin and the
    // division is never reached.
    const double t = x == xMin ? MinTime
                               : MinTime + static_cast<double>(x - xMin) / (xMax - xMin) * (MaxTime - MinTime);
    const double rounded = static_cast<double>(RoundHalfEven(t));
    if (dragged->Left > other->Left) {
        ColorBar(Bar(dragged), clRed);
        ColorBar(Bar(other), clLime);
        // For a range of 100 to 200, dragging the start bar to 250 makes the resting bar's 200 the
        // start and 250 the end. On the next tick the bar already counts as the end bar, so this
        // runs once per crossing.
        if (wasStart) {  // the other bar's time becomes the start
            FromTime = ToTime;
            ShowTime(*FromEdit, FromTime);
        }
        ToTime = rounded;
        ShowTime(*ToEdit, ToTime);
    } else {
        ColorBar(Bar(dragged), clLime);
        ColorBar(Bar(other), clRed);
        // The mirror case: the end bar was pulled past the start bar, so the resting bar's time
        // becomes the end.
        if (!wasStart) {
            ToTime = FromTime;
            ShowTime(*ToEdit, ToTime);
        }
        FromTime = rounded;
        ShowTime(*FromEdit, FromTime);
    }
    // The other bar keeps its horizontal place but is fitted to the current plot height.
    PlaceBar(Bar(other), other->Left);
}

void TSmartCorrTimeRangeForm::ShowTime(TMaskEdit& edit, double seconds) {
    // The earlier value is restored rather than true being set, so a call from Init or SetRange
    // doesn't switch Ready on too early.
    const bool ready = Ready;
    Ready = false;
    edit.Text = SecondsToClockText(seconds);
    Ready = ready;
}

// The output is written only on success. A blank anywhere means the mask isn't filled yet, and
// text that TimeTextToSeconds rejects by throwing is reported as false too.
bool TSmartCorrTimeRangeForm::EditSeconds(const TMaskEdit& edit, double& seconds) {
    const std::string text = edit.Text;
    if (text.empty() || text.find(' ') != std::string::npos) return false;
    try {
        seconds = TimeTextToSeconds(text);
    } catch (const Exception&) {
        return false;
    }
    return true;
}

// Takes the range without checking it against the limits. Ready ends up true whatever it was
// before, so the edits react to typing afterwards.
void TSmartCorrTimeRangeForm::SetRange(double fromTime, double toTime) {
    Ready = false;
    FromTime = fromTime;
    ToTime = toTime;
    ShowTime(*FromEdit, FromTime);
    ShowTime(*ToEdit, ToTime);
    PositionBars();
    Ready = true;
}

void TSmartCorrTimeRangeForm::NormalizeTimeText(TMaskEdit& edit) {
    const std::string text = edit.Text;
    // The search starts at the second character, so a blank in the first position alone doesn't
    // stop the text from being adjusted.
    if (text.empty() || text.find(' ', 1) != std::string::npos) return;
    edit.Text = LimitClockText(text);
}

// Checks the start, then the end, then their order, and stops at the first failure: the offending
// edit is reset to its limit, a warning appears and the focus goes back. Equal times pass.
// FromTime and ToTime are not touched here.
bool TSmartCorrTimeRangeForm::ValidateRange() {
    const auto refuse = [](const char* text, TMaskEdit& focus) {
        SilentMessageBox(text, Application().Title(), MB_ICONWARNING);
        focus.SetFocus();
        return false;
    };
    double from = 0, to = 0;
    const bool fromRead = EditSeconds(*FromEdit, from);
    const bool toRead = EditSeconds(*ToEdit, to);
    if (!fromRead || from < MinTime) {
        // For a MinTime of 10.00005, a typed 10 is 0.00005 too low, within the tolerance, so it
        // becomes MinTime without a warning.
        if (fromRead && MinTime - from <= kMinTimeTolerance) {
            ShowTime(*FromEdit, MinTime);
            from = MinTime;
        } else {
            ShowTime(*FromEdit, MinTime);
            return refuse(kMinimumInvalidText, *FromEdit);
        }
    }
    if (!toRead || to > MaxTime) {
        ShowTime(*ToEdit, MaxTime);
        return refuse(kMaximumInvalidText, *ToEdit);
    }
    // This also catches a start beyond MaxTime or an end before MinTime, since the other end has
    // already been checked against its own limit.
    if (to < from) {
        ShowTime(*FromEdit, MinTime);
        ShowTime(*ToEdit, MaxTime);
        return refuse(kFromToText, *FromEdit);
    }
    return true;
}

void TSmartCorrTimeRangeForm::TakeEditTimes() {
    if (!ValidateRange()) return;
    // The edits are read again because ValidateRange may have replaced the start text with
    // MinTime.
    EditSeconds(*FromEdit, FromTime);
    EditSeconds(*ToEdit, ToTime);
    PositionBars();
}

void TSmartCorrTimeRangeForm::FromEditChange(TObject*) {
    if (!Ready) return;
    double from = 0, to = 0;
    // Incomplete text is passed over quietly here, so no warning interrupts typing. Leaving the
    // edit runs the full check, which does refuse it.
    if (!EditSeconds(*FromEdit, from) || !EditSeconds(*ToEdit, to)) return;  // still being typed
    TakeEditTimes();
}

void TSmartCorrTimeRangeForm::ToEditChange(TObject*) {
    if (!Ready) return;
    double from = 0, to = 0;
    if (!EditSeconds(*FromEdit, from) || !EditSeconds(*ToEdit, to)) return;
    TakeEditTimes();
}

void TSmartCorrTimeRangeForm::FromEditExit(TObject*) {
    // Comes before the check, so that excess minutes or seconds are cut before the range is
    // judged.
    NormalizeTimeText(*FromEdit);
    TakeEditTimes();
}

void TSmartCorrTimeRangeForm::ToEditExit(TObject*) {
    NormalizeTimeText(*ToEdit);
    TakeEditTimes();
}

// Applies a suggested range for the selected measurement. With recompute, a series not yet scored
// is scored first; without it, only lists already belonging to this series are used. The action
// then picks a record, and the Previous and Next buttons follow the list's position.
void TSmartCorrTimeRangeForm::Suggest(bool recompute, int32_t action) {
    if (SelectedIndex < 0 || SelectedIndex >= MeasurementCount()) return;
    TChartSeries* s = Chart1->Series(SelectedIndex);
    // Scoring is done once per series: stepping through the suggestions of the same one goes
    // straight to the lists.
    if (Suggests->Series != s) {
        if (recompute) {
            TSba_Series measurement;
            for (size_t i = 0; i < s->Count(); ++i)
                if (!s->IsNull(i)) measurement.AddValue(s->XValues[i], s->YValues[i]);
            TSba_Series vusers, reference;
            if (VuserCount > 0) {
                // The Vuser curve as shown: in days since the scenario start, like the measurement.
                const TChartSeries* v = Chart1->Series(MeasurementCount());
                for (size_t i = 0; i < v->Count(); ++i)
                    if (!v->IsNull(i)) vusers.AddValue(v->XValues[i], v->YValues[i]);
                // The limits and the step are converted to days to match the X values of the
                // curves.
                TSba_ValuesPreProcess().Resample(vusers, reference, MinTime / kSecondsPerDay, MaxTime / kSecondsPerDay,
                                                 Step / kSecondsPerDay, 2);
            }
            if (measurement.Count() > 0) {
                TSmartAnalysisDoc doc;
                doc.ScoreRange(measurement, reference, *Suggests);
            } else {
                Suggests->Features().Clear();
                Suggests->Trends().Clear();
            }
            // Set for a series without points as well, so that its emptied lists count as up to
            // date.
            Suggests->Series = s;
        } else {
            // The list holds suggestions for a different series. Clearing it turns off the step
            // buttons below, and the null Series keeps a record from being picked.
            if (TSba_SegSuggests* list = Suggests->CurrentList()) list->Clear();
            Suggests->Series = nullptr;
        }
    }
    TSba_SegSuggests* list = Suggests->CurrentList();
    bool found = false;
    TSba_SegSuggest rec;
    if (Suggests->Series && list) {
        switch (action) {
            case saCurrent: found = list->Current(rec); break;
            // Going back to the front and taking one step gives the first record; later Next calls
            // go on from there.
            case saBest: list->Reset(); found = list->Next(rec); break;
            case saNext: found = list->Next(rec); break;
            case saPrev: found = list->Prev(rec); break;
            default: break;
        }
    }
    // Records are in days: 0.25 to 0.5 becomes 21600 to 43200 seconds. If none is found, a
    // recompute falls back to the full range, while a plain step leaves the present range alone.
    if (found)
        SetRange(rec.Start * kSecondsPerDay, rec.End * kSecondsPerDay);
    else if (recompute)
        SetRange(MinTime, MaxTime);
    btnSuggestNext->Enabled = list && list->HasNext();
    btnSuggestPrev->Enabled = list && list->HasPrev();
}

// Scores the series if that hasn't happened yet, so the button works even with automatic
// suggestion switched off.
void TSmartCorrTimeRangeForm::btnSuggestBestClick(TObject*) { Suggest(true, saBest); }

void TSmartCorrTimeRangeForm::btnSuggestPrevClick(TObject*) { Suggest(false, saPrev); }

void TSmartCorrTimeRangeForm::btnSuggestNextClick(TObject*) { Suggest(false, saNext); }

void TSmartCorrTimeRangeForm::ComboSuggestByChange(TObject*) {
    if (ComboSuggestBy->ItemIndex() < 0) ComboSuggestBy->SetItemIndex(0);
    // The current record must be noted before the selector changes, because CurrentList returns
    // the other list afterwards.
    TSba_SegSuggest noted;
    const TSba_SegSuggests* before = Suggests->CurrentList();
    const bool hasNoted = before && before->Current(noted);
    Suggests->Selector = ComboSuggestBy->ItemIndex() == 0 ? 1 : 0;
    TSba_SegSuggests* list = Suggests->CurrentList();
    if (hasNoted && list) {
        TSba_SegSuggest found;
        // The point of this call is the new list's position, not the record it returns: saCurrent
        // then shows the entry the list stands on, so the user stays near the same period when
        // switching.
        list->FindOverlapping(noted.Start, noted.End, found);
        Suggest(false, saCurrent);
    } else {
        Suggest(false, saBest);
    }
}

// Without an owner dialog the click does nothing. If loading throws, the wait dialog and cursor
// are restored before the exception goes on.
void TSmartCorrTimeRangeForm::ShowFullRangeBtnClick(TObject*) {
    if (!OwnerDialog) return;
    Screen().SetCursor(crHourGlass);
    ShowWaitDialog("Please wait", "", "");
    try {
        OwnerDialog->LoadFullRange();
        // Lets FormPaint draw the chart again.
        Painted = false;
        Repaint();
    } catch (...) {
        CloseWaitDialog();
        Screen().SetCursor(crDefault);
        throw;
    }
    CloseWaitDialog();
    Screen().SetCursor(crDefault);
    Suggest(CheckboxAutoSuggest->Checked, saBest);
}

// Forgets the last position, so a mouse resting over a control still brings up its hint when the
// page is shown again.
void TSmartCorrTimeRangeForm::FormShow(TObject*) { LastMouse = TPoint{0, 0}; }

void TSmartCorrTimeRangeForm::FormPaint(TObject*) {
    if (Painted) return;
    // Set before the chart is repainted, so a paint that arrives meanwhile returns at once. Init
    // and the full-range load clear it again.
    Painted = true;
    Screen().SetCursor(crHourGlass);
    Chart1->Repaint();
    Screen().SetCursor(crDefault);
}

// The point is in screen pixels, as ScreenRect returns them. The first visible control containing
// it decides the text.
std::string TSmartCorrTimeRangeForm::HintAt(TPoint p) const {
    static const char kRangeEdits[] =
        "Manually specify start and end values of a time period to correlate (in hhh:mm:ss format)";
    static const char kSuggestBy[] =
        "Automatically demarcates significant time periods of the test's results. Each suggestion analyses the "
        "trends of the measurement in the graph and proposes a significant time period to be correlated with "
        "another measurement. Select \"Trend\" for an extended time segment which contains the most significant "
        "changes. Select \"Feature\" for individual segments that make up the trend.";
    const std::pair<const TControl*, const char*> table[] = {
        {ShowFullRangeBtn,
         "Displays values of the entire scenario, in contrast to the limited time period specified by the graph's "
         "filter."},
        {Chart1,
         "Shows the selected measurement from \"Measurement to Correlate\" as well as the number of running Vusers"},
        {ComboSuggestBy, kSuggestBy},
        {LabelSuggestBy, kSuggestBy},
        {FromEdit, kRangeEdits},
        {ToEdit, kRangeEdits},
        {btnSuggestBest,
         "Selects the most significant trend or feature. Each suggestion analyses the trends of the measurement in "
         "the graph and proposes a significant time period to correlate with another measurement"},
        {btnSuggestPrev,
         "Select the previous suggestion generated by Auto Correlation. Each suggestion analyses the trends of the "
         "measurement in the graph and proposes a significant time period to correlate with another measurement"},
        {btnSuggestNext,
         "Select the next suggestion in the series of suggestions generated by Auto Correlation. Each suggestion "
         "analyses the trends of the measurement in the graph and proposes a significant time period to correlate "
         "with another measurement"},
        {CheckboxAutoSuggest,
         "Suggestions are automatically invoked whenever the \"Measurement to Correlate\" item changes"},
    };
    for (const auto& [control, text] : table)
        if (control->Visible && ScreenRect(*control).Contains(p.X, p.Y)) return text;
    return {};
}

void TSmartCorrTimeRangeForm::TimerHintTimer(TObject*) {
    const TPoint p = MouseCursorPos();
    // Nothing happens while the mouse is still or outside the form, so the introductory text stays
    // until the first move. Over a spot with no hint the memo is left empty.
    if (!ScreenRect(*this).Contains(p.X, p.Y) || p == LastMouse) return;
    LastMouse = p;
    HintMemo->Lines.Clear();
    const std::string text = HintAt(p);
    if (!text.empty()) HintMemo->Lines.Add(text);
}

}  // namespace sba
