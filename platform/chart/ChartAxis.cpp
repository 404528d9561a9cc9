/*
 * Fixes, copies, compares and lists the settings of an axis, and converts between values and
 * pixels. SetMinMax and Assign mark the parent chart's own-size layout as stale, and the pixel
 * queries then ask the chart for that layout and read the entry at this axis' number. An axis
 * without a chart or without an entry answers 0.
 */
#include "ChartAxis.h"

#include "Chart.h"

namespace sba {

TChartAxis::TChartAxis(bool horizontal, bool otherSide) : Horizontal(horizontal), OtherSide(otherSide) {}

// The ends may come in either order: SetMinMax(10, 2) stores Minimum 2 and Maximum 10.
void TChartAxis::SetMinMax(double min, double max) {
    Automatic = AutomaticMinimum = AutomaticMaximum = false;
    Minimum = min < max ? min : max;
    Maximum = min < max ? max : min;
    if (chart_.chart) chart_.chart->InvalidateLayout();
}

void TChartAxis::Assign(const TChartAxis& s) {
    // The whole-object copy below also overwrites the link, so it is kept aside; otherwise this
    // axis would point at the source's chart and number.
    const TLink link = chart_;
    const bool horizontal = Horizontal, otherSide = OtherSide;
    *this = s;
    chart_ = link;
    // A standard axis inside a chart keeps its direction and side, so copying the bottom axis onto
    // the left one leaves it vertical. Custom and unattached axes take both from the source.
    if (link.chart && link.id < aidFirstCustom) {
        Horizontal = horizontal;
        OtherSide = otherSide;
    }
    if (chart_.chart) chart_.chart->InvalidateLayout();
}

// The chart link and the values read back after a layout are left out, so axes of two different
// charts can be equal.
bool TChartAxis::operator==(const TChartAxis& o) const {
    return Visible == o.Visible && Automatic == o.Automatic && AutomaticMinimum == o.AutomaticMinimum &&
           AutomaticMaximum == o.AutomaticMaximum && Minimum == o.Minimum && Maximum == o.Maximum &&
           Increment == o.Increment && DateTimeFormat == o.DateTimeFormat && LabelsVisible == o.LabelsVisible &&
           LabelsAngle == o.LabelsAngle && LabelsSize == o.LabelsSize && LabelsMultiLine == o.LabelsMultiLine &&
           LabelsFont == o.LabelsFont && Title == o.Title && AxisPen == o.AxisPen && Ticks == o.Ticks &&
           MinorTicks == o.MinorTicks && Grid == o.Grid && MinorTickCount == o.MinorTickCount &&
           TickLength == o.TickLength && StartPosition == o.StartPosition && EndPosition == o.EndPosition &&
           PositionPercent == o.PositionPercent && Horizontal == o.Horizontal && OtherSide == o.OtherSide &&
           Inverted == o.Inverted;
}

void TChartAxis::Fields(TChartFields& f) {
    f.Field("Visible", Visible);
    f.Field("Automatic", Automatic);
    f.Field("AutomaticMinimum", AutomaticMinimum);
    f.Field("AutomaticMaximum", AutomaticMaximum);
    f.Field("Minimum", Minimum);
    f.Field("Maximum", Maximum);
    f.Field("Increment", Increment);
    f.Field("DateTimeFormat", DateTimeFormat);
    f.Field("LabelsVisible", LabelsVisible);
    f.Field("LabelsAngle", LabelsAngle, kAngleSetting);
    f.Field("LabelsSize", LabelsSize, kPixelSetting);
    f.Field("LabelsMultiLine", LabelsMultiLine);
    f.Font("LabelsFont", LabelsFont);
    f.Field("Title.Caption", Title.Caption);
    f.Field("Title.Angle", Title.Angle, kAngleSetting);
    f.Font("Title.Font", Title.Font);
    f.Field("Title.Visible", Title.Visible);
    f.Pen("AxisPen", AxisPen);
    f.Pen("Ticks", Ticks);
    f.Pen("MinorTicks", MinorTicks);
    f.Pen("Grid", Grid);
    f.Field("MinorTickCount", MinorTickCount, kCountSetting);
    f.Field("TickLength", TickLength, kPixelSetting);
    f.Field("StartPosition", StartPosition, kPositionSetting);
    f.Field("EndPosition", EndPosition, kPositionSetting);
    f.Field("PositionPercent", PositionPercent, kPositionSetting);
    f.Field("Horizontal", Horizontal);
    f.Field("OtherSide", OtherSide);
    f.Field("Inverted", Inverted);
}

namespace {
// The pointer leads into the chart's own layout, which a later change replaces, so callers use it
// at once and do not keep it.
const TAxisLayout* OwnAxisLayout(const TChartAxis& a) {
    const TChart* c = a.ParentChart();
    if (!c) return nullptr;
    const int id = c->AxisId(&a);
    const TChartLayout& l = c->OwnLayout();
    return id >= 0 && id < static_cast<int>(l.Axes.size()) ? &l.Axes[id] : nullptr;
}
}  // namespace

int TChartAxis::CalcPosValue(double value) const {
    const TAxisLayout* l = OwnAxisLayout(*this);
    return l ? l->ValueToPixel(value) : 0;
}

// 0 is also a possible axis value, so a caller cannot tell from it that there was no layout entry.
double TChartAxis::CalcPosPoint(int pixel) const {
    const TAxisLayout* l = OwnAxisLayout(*this);
    return l ? l->PixelToValue(pixel) : 0;
}

int TChartAxis::IStartPos() const {
    const TAxisLayout* l = OwnAxisLayout(*this);
    return l ? l->StartPos : 0;
}

int TChartAxis::IEndPos() const {
    const TAxisLayout* l = OwnAxisLayout(*this);
    return l ? l->EndPos : 0;
}

}  // namespace sba
