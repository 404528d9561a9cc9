/*
 * Holds the points and settings of chart series, passes the settings to a field visitor, works out
 * colours and creates series by kind. A point is spread over parallel lists that share one index,
 * so adding, deleting and clearing touch all of them before calling Changed. Changed invalidates
 * the layout of the owning chart, unless there is none or a BeginUpdate is still open. Each Fields
 * override runs its base class first, so shared settings come before those of the kind.
 */
#include "ChartSeries.h"

#include "Chart.h"
#include "ChartPalette.h"

namespace sba {

// The parent link and the update depth are left at their defaults, so a copy belongs to no chart
// and is not suspended, even if its source is in the middle of an update. A new base member has to
// be added to this list or copies lose it.
TChartSeries::TChartSeries(const TChartSeries& o)
    : Title(o.Title), Tag(o.Tag), Active(o.Active), SeriesColor(o.SeriesColor), ColorEachPoint(o.ColorEachPoint),
      Cursor(o.Cursor),
      VertAxis(o.VertAxis), HorizAxis(o.HorizAxis), CustomVertAxis(o.CustomVertAxis), Marks(o.Marks),
      XValues(o.XValues), YValues(o.YValues), Labels(o.Labels), Colors(o.Colors) {}

bool TChartSeries::SameBase(const TChartSeries& o) const {
    return Title == o.Title && Tag == o.Tag && Active == o.Active && SeriesColor == o.SeriesColor &&
           ColorEachPoint == o.ColorEachPoint && VertAxis == o.VertAxis && HorizAxis == o.HorizAxis &&
           CustomVertAxis == o.CustomVertAxis && Marks == o.Marks && XValues == o.XValues && YValues == o.YValues &&
           Labels == o.Labels && Colors == o.Colors;
}

void TChartSeries::Fields(TChartFields& f) {
    f.Field("Title", Title);
    // Tag goes through a 64-bit local because the width of intptr_t depends on the platform;
    // assigning it back keeps a value the visitor may have changed.
    int64_t tag = Tag;
    f.Field("Tag", tag);
    Tag = static_cast<intptr_t>(tag);
    f.Field("Active", Active);
    f.Field("SeriesColor", SeriesColor);
    f.Field("ColorEachPoint", ColorEachPoint);
    f.Field("VertAxis", VertAxis);
    f.Field("HorizAxis", HorizAxis);
    f.Field("CustomVertAxis", CustomVertAxis);
    f.Field("Marks.Visible", Marks.Visible);
    f.Field("Marks.Style", Marks.Style);
    f.Field("Marks.BackColor", Marks.BackColor);
    f.Font("Marks.Font", Marks.Font);
    f.Field("Marks.ArrowLength", Marks.ArrowLength, kPixelSetting);
    f.Pen("Marks.Arrow", Marks.Arrow);
    // Of the value lists only the date flag is passed, not the points themselves.
    f.Field("XValues.DateTime", XValues.DateTime);
    f.Field("YValues.DateTime", YValues.DateTime);
}

void TCustomSeries::Fields(TChartFields& f) {
    TChartSeries::Fields(f);
    f.Pen("LinePen", LinePen);
    f.Field("Stairs", Stairs);
    f.Field("Pointer.Visible", Pointer.Visible);
    f.Field("Pointer.Style", Pointer.Style);
    f.Field("Pointer.HorizSize", Pointer.HorizSize, kPixelSetting);
    f.Field("Pointer.VertSize", Pointer.VertSize, kPixelSetting);
}

void TAreaSeries::Fields(TChartFields& f) {
    TCustomSeries::Fields(f);
    f.Field("MultiArea", MultiArea);
    f.Pen("AreaLinesPen", AreaLinesPen);
}

void TCustomBarSeries::Fields(TChartFields& f) {
    TChartSeries::Fields(f);
    f.Field("BarStyle", BarStyle);
    f.Field("MultiBar", MultiBar);
    f.Field("BarWidthPercent", BarWidthPercent, kPercentSetting);
    f.Field("Dark3D", Dark3D);
    f.Pen("BarPen", BarPen);
}

void TPieSeries::Fields(TChartFields& f) {
    TChartSeries::Fields(f);
    f.Field("ExplodeBiggest", ExplodeBiggest, kPercentSetting);
    f.Field("RotationAngle", RotationAngle, kAngleSetting);
    f.Pen("PiePen", PiePen);
}

void TGanttSeries::Fields(TChartFields& f) { TCustomSeries::Fields(f); }

void TChartShape::Fields(TChartFields& f) {
    TChartSeries::Fields(f);
    f.Lines("Text", Text);
    f.Font("Font", Font);
    f.Field("Style", Style);
    f.Pen("Pen", Pen);
    f.Field("Transparent", Transparent);
    f.Field("X0", X0);
    f.Field("Y0", Y0);
    f.Field("X1", X1);
    f.Field("Y1", Y1);
}

// Returns the index of the new point. Changed comes last, when the lists are equally long again.
int TChartSeries::AddXY(double x, double y, const std::string& label, TColor color) {
    XValues.Value.push_back(x);
    YValues.Value.push_back(y);
    Labels.push_back(label);
    Colors.push_back(color);
    Changed();
    return static_cast<int>(YValues.Count()) - 1;
}

// Count is read before the point goes in, so the third point gets x = 2. After deletions an x can
// repeat: with x 0, 1, 2, deleting index 0 leaves two points and the next Add uses 2 again.
int TChartSeries::Add(double y, const std::string& label, TColor color) {
    return AddXY(static_cast<double>(Count()), y, label, color);
}

int TChartSeries::AddNullXY(double x, double y, const std::string& label) { return AddXY(x, y, label, clNone); }

void TChartSeries::Delete(int index) {
    // An index out of range changes nothing and does not invalidate the layout.
    if (index < 0 || static_cast<size_t>(index) >= Count()) return;
    XValues.Value.erase(XValues.Value.begin() + index);
    YValues.Value.erase(YValues.Value.begin() + index);
    Labels.erase(Labels.begin() + index);
    Colors.erase(Colors.begin() + index);
    Changed();
}

void TChartSeries::Clear() {
    XValues.Value.clear();
    YValues.Value.clear();
    Labels.clear();
    Colors.clear();
    Changed();
}

// A colour of the point's own wins, then the palette by point index, then the series colour. A
// null point falls through like an automatic one, so test IsNull to tell them apart.
TColor TChartSeries::ValueColor(size_t index) const {
    const TColor own = index < Colors.size() ? Colors[index] : clAutoColor;
    if (own != clAutoColor && own != clNone) return own;
    if (ColorEachPoint) return SeriesPaletteColor(static_cast<int>(index));
    return DrawColor();
}

TColor TChartSeries::DrawColor() const {
    if (SeriesColor != clAutoColor) return SeriesColor;
    // Without a chart, or when the chart does not find the series, the first palette entry is
    // used.
    const int at = parent_.chart ? parent_.chart->SeriesIndex(this) : 0;
    return SeriesPaletteColor(at < 0 ? 0 : at);
}

void TChartSeries::EndUpdate() {
    // After two BeginUpdate calls the first EndUpdate only lowers the depth from 2 to 1; the
    // second reaches 0 and notifies. The depth must drop before the call, since Changed does
    // nothing while it is above 0. A surplus EndUpdate is ignored.
    if (updating_ > 0 && --updating_ == 0) Changed();
}

void TChartSeries::Changed() {
    if (updating_ == 0 && parent_.chart) parent_.chart->InvalidateLayout();
}

int TGanttSeries::AddGantt(double start, double end, double y, const std::string& label, TColor color) {
    // The end goes in first because AddXY notifies the chart, which should find the bar complete.
    EndValues.Value.push_back(end);
    return AddXY(start, y, label, color);
}

void TGanttSeries::Delete(int index) {
    if (index >= 0 && static_cast<size_t>(index) < EndValues.Count()) EndValues.Value.erase(EndValues.Value.begin() + index);
    TChartSeries::Delete(index);
}

void TGanttSeries::Clear() {
    EndValues.Value.clear();
    TChartSeries::Clear();
}

namespace {
// Indexed by the numeric value of TSeriesKind, so the order must match the enum.
const char* const kKindNames[] = {"TLineSeries", "TFastLineSeries", "TPointSeries", "TBarSeries", "THorizBarSeries",
                                  "TAreaSeries", "TPieSeries",      "TGanttSeries", "TChartShape"};
}

const char* SeriesKindName(TSeriesKind kind) { return kKindNames[static_cast<int>(kind)]; }

// Matches the exact spelling, case included; on failure kind keeps its old value. The loop bound
// must follow the length of the table.
bool SeriesKindFromName(const std::string& name, TSeriesKind& kind) {
    for (int i = 0; i < 9; ++i)
        if (name == kKindNames[i]) {
            kind = static_cast<TSeriesKind>(i);
            return true;
        }
    return false;
}

std::unique_ptr<TChartSeries> NewSeries(TSeriesKind kind) {
    switch (kind) {
    case TSeriesKind::Line: return std::make_unique<TLineSeries>();
    case TSeriesKind::FastLine: return std::make_unique<TFastLineSeries>();
    case TSeriesKind::Point: return std::make_unique<TPointSeries>();
    case TSeriesKind::Bar: return std::make_unique<TBarSeries>();
    case TSeriesKind::HorizBar: return std::make_unique<THorizBarSeries>();
    case TSeriesKind::Area: return std::make_unique<TAreaSeries>();
    case TSeriesKind::Pie: return std::make_unique<TPieSeries>();
    case TSeriesKind::Gantt: return std::make_unique<TGanttSeries>();
    case TSeriesKind::Shape: return std::make_unique<TChartShape>();
    }
    // Reached only by a value outside the enum's named kinds.
    return nullptr;
}

}  // namespace sba
