/*
 * Holds a chart's axes, series and tools, keeps its computed layout, and runs the passes that draw
 * it. The chart owns its series, tools and custom axes, and each axis carries a link back to the
 * chart with its id. Changes to these collections drop the cached layout, which OwnLayout rebuilds
 * when next asked. Draw and Paint both end in RunPass, which fires the events, lays out the chart,
 * writes the results back to the axes and draws if there is a bitmap.
 */
#include "Chart.h"

#include <algorithm>
#include <mutex>

#include "ChartRenderer.h"
#include "ChartText.h"

namespace sba {

TChart::TChart(TComponent* AOwner)
    : TCustomControl(AOwner), LeftAxis(false, false), TopAxis(true, true), RightAxis(false, true), BottomAxis(true, false) {
    // The link holds the chart's own address and the axis id; AxisId relies on it to tell this
    // chart's axes from those of another.
    LeftAxis.chart_ = {this, aidLeft};
    TopAxis.chart_ = {this, aidTop};
    RightAxis.chart_ = {this, aidRight};
    BottomAxis.chart_ = {this, aidBottom};
    Title.Font.Color = clBlue;
    SubTitle.Font.Color = clBlue;
    LeftWall.Color = 0x80FFFF;
    BottomWall.Color = clWhite;
    Zoom.Pen.Color = clWhite;
    LeftAxis.Title.Angle = RightAxis.Title.Angle = 90;
    static std::once_flag metrics;
    // Runs once per process, when the first chart is built, even if charts are built on several
    // threads.
    std::call_once(metrics, InstallChartTextMetrics);
    Width = 400;
    Height = 250;
}

TChart::~TChart() = default;

void TChart::Resize() {
    InvalidateLayout();
    TCustomControl::Resize();
}

// Ids follow the order of adding, starting at aidFirstCustom. The axes are held by pointer, so a
// returned reference stays valid when more are added, until Assign replaces them.
TChartAxis& TChart::AddCustomAxis() {
    customAxes_.push_back(std::make_unique<TChartAxis>(false, false));
    TChartAxis& a = *customAxes_.back();
    a.chart_ = {this, aidFirstCustom + static_cast<int>(customAxes_.size()) - 1};
    InvalidateLayout();
    return a;
}

TChartAxis* TChart::AxisById(int id) {
    return const_cast<TChartAxis*>(static_cast<const TChart*>(this)->AxisById(id));
}

const TChartAxis* TChart::AxisById(int id) const {
    switch (id) {
    case aidLeft: return &LeftAxis;
    case aidTop: return &TopAxis;
    case aidRight: return &RightAxis;
    case aidBottom: return &BottomAxis;
    default:
        if (id >= aidFirstCustom && id - aidFirstCustom < CustomAxisCount()) return customAxes_[id - aidFirstCustom].get();
        return nullptr;
    }
}

// Answers -1 for null and for an axis linked to another chart or to none.
int TChart::AxisId(const TChartAxis* axis) const {
    if (!axis || axis->chart_.chart != this) return -1;
    return axis->chart_.id;
}

int TChart::SeriesIndex(const TChartSeries* s) const {
    for (size_t i = 0; i < series_.size(); ++i)
        if (series_[i].get() == s) return static_cast<int>(i);
    return -1;
}

TChartSeries* TChart::AddSeries(std::unique_ptr<TChartSeries> s) {
    if (!s) return nullptr;
    Link(*s);
    series_.push_back(std::move(s));
    InvalidateLayout();
    return series_.back().get();
}

// Hands ownership back to the caller with the chart link cleared. A series that is not in this
// chart gives nullptr and changes nothing.
std::unique_ptr<TChartSeries> TChart::RemoveSeries(TChartSeries* s) {
    const int i = SeriesIndex(s);
    if (i < 0) return nullptr;
    std::unique_ptr<TChartSeries> out = std::move(series_[i]);
    series_.erase(series_.begin() + i);
    out->parent_.chart = nullptr;
    InvalidateLayout();
    return out;
}

void TChart::FreeAllSeries() {
    series_.clear();
    InvalidateLayout();
}

int TChart::ToolIndex(const TChartTool* t) const {
    for (size_t i = 0; i < tools_.size(); ++i)
        if (tools_[i].get() == t) return static_cast<int>(i);
    return -1;
}

TChartTool* TChart::AddTool(std::unique_ptr<TChartTool> t) {
    if (!t) return nullptr;
    t->parent_.chart = this;
    tools_.push_back(std::move(t));
    InvalidateLayout();
    return tools_.back().get();
}

std::unique_ptr<TChartTool> TChart::RemoveTool(TChartTool* t) {
    const int i = ToolIndex(t);
    if (i < 0) return nullptr;
    // The drag must let go of the tool here, since the caller may destroy it as soon as it is
    // returned.
    if (dragTool_ == t) dragTool_ = nullptr;
    std::unique_ptr<TChartTool> out = std::move(tools_[i]);
    tools_.erase(tools_.begin() + i);
    out->parent_.chart = nullptr;
    InvalidateLayout();
    return out;
}

void TChart::MoveTool(TChartTool* t, int newIndex) {
    const int i = ToolIndex(t);
    if (i < 0) return;
    newIndex = std::clamp(newIndex, 0, ToolCount() - 1);
    std::unique_ptr<TChartTool> held = std::move(tools_[i]);
    tools_.erase(tools_.begin() + i);
    // The index counts after the tool has been taken out: moving A in A, B, C to 2 gives B, C, A.
    // ToolCount is read for the clamp before the removal, so the last index is still reachable.
    tools_.insert(tools_.begin() + newIndex, std::move(held));
    InvalidateLayout();
}

void TChart::InvalidateLayout() { own_.reset(); }

// The reference lasts only until the next InvalidateLayout, which destroys the layout behind it.
const TChartLayout& TChart::OwnLayout() const {
    if (!own_) own_ = std::make_unique<TChartLayout>(LayOut(Width, Height));
    return *own_;
}

void TChart::Draw(TBitmap& bitmap, int width, int height) {
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    bitmap.SetSize(width, height);
    RunPass(&bitmap, width, height);
}

void TChart::Paint() {
    if (!AutoRepaint) return;
    if (painting_) {
        ++repaintRequests_;
        return;
    }
    // Without a bitmap the pass still fires the events and updates layout and axes, but draws
    // nothing.
    RunPass(nullptr, Width, Height);
}

// One pass: before-draw event, layout, drawing, after-draw event; a repaint asked for by a handler
// runs the pass again, at most twice more.
void TChart::RunPass(TBitmap* bitmap, int width, int height) {
    // A handler that asks for drawing during a pass is counted instead of recursing; the running
    // loop then repeats the pass.
    if (painting_) {
        ++repaintRequests_;
        return;
    }
    painting_ = true;
    // Clears the painting flag on the way out even if a handler throws; otherwise later calls
    // would only be counted and never run.
    struct TEnd {
        TChart& c;
        ~TEnd() { c.painting_ = false; c.repaintRequests_ = 0; }
    } end{*this};
    // A handler that asks for a repaint in every pass gets three passes, and the request left over
    // from the last is discarded.
    for (int pass = 0; pass < 3; ++pass) {
        repaintRequests_ = 0;
        if (OnBeforeDrawChart) OnBeforeDrawChart(this);
        // The before-draw handler may have changed the chart, so the layout is computed only after
        // it.
        InvalidateLayout();
        const TChartLayout own = LayOut(Width, Height);
        own_ = std::make_unique<TChartLayout>(own);
        for (int id = 0; id < static_cast<int>(own.Axes.size()); ++id)
            if (TChartAxis* a = AxisById(id)) {
                a->calcIncrement_ = own.Axes[id].Increment;
                a->dateTime_ = own.Axes[id].DateTime;
                // Only the automatic ends of an axis take the computed range; an end set by hand
                // keeps its value. The numbers come from the layout at the chart's own size, even
                // when the bitmap has another.
                if (a->Automatic || a->AutomaticMinimum) a->Minimum = own.Axes[id].RangeMin;
                if (a->Automatic || a->AutomaticMaximum) a->Maximum = own.Axes[id].RangeMax;
            }
        if (bitmap) {
            // The chart's own layout is reused when the bitmap has the same size; otherwise a
            // second one is made for this drawing only.
            const TChartLayout l = width == Width && height == Height ? own : LayOut(width, height);
            TChartRenderer(*this, l).Draw(*bitmap);
        }
        ++paintCount_;
        if (OnAfterDraw) OnAfterDraw(this);
        if (repaintRequests_ == 0) break;
    }
}

// Copies settings and clones series and tools, so the two charts share none of them. Size and
// event handlers are not copied. Assigning a chart to itself must return early, because the lists
// are cleared before they are refilled.
void TChart::Assign(const TChart& s) {
    if (&s == this) return;
    Title = s.Title;
    SubTitle = s.SubTitle;
    Legend = s.Legend;
    BackWall = s.BackWall;
    LeftWall = s.LeftWall;
    BottomWall = s.BottomWall;
    LeftAxis.Assign(s.LeftAxis);
    TopAxis.Assign(s.TopAxis);
    RightAxis.Assign(s.RightAxis);
    BottomAxis.Assign(s.BottomAxis);
    customAxes_.clear();
    for (int i = 0; i < s.CustomAxisCount(); ++i) AddCustomAxis().Assign(*s.customAxes_[i]);
    MarginLeft = s.MarginLeft;
    MarginTop = s.MarginTop;
    MarginRight = s.MarginRight;
    MarginBottom = s.MarginBottom;
    View3D = s.View3D;
    Chart3DPercent = s.Chart3DPercent;
    Orthogonal = s.Orthogonal;
    Zoom = s.Zoom;
    AllowPanning = s.AllowPanning;
    AutoRepaint = s.AutoRepaint;
    Color = s.Color;
    Cursor = s.Cursor;
    Tag = s.Tag;
    series_.clear();
    for (const auto& p : s.series_) AddSeries(p->Clone());
    tools_.clear();
    dragTool_ = nullptr;
    for (const auto& t : s.tools_) AddTool(t->Clone());
    InvalidateLayout();
}

bool TChart::operator==(const TChart& o) const {
    if (!(Title == o.Title && SubTitle == o.SubTitle && Legend == o.Legend && BackWall == o.BackWall &&
          LeftWall == o.LeftWall && BottomWall == o.BottomWall && LeftAxis == o.LeftAxis && TopAxis == o.TopAxis &&
          RightAxis == o.RightAxis && BottomAxis == o.BottomAxis && MarginLeft == o.MarginLeft &&
          MarginTop == o.MarginTop && MarginRight == o.MarginRight && MarginBottom == o.MarginBottom &&
          View3D == o.View3D && Chart3DPercent == o.Chart3DPercent && Orthogonal == o.Orthogonal && Zoom == o.Zoom &&
          AllowPanning == o.AllowPanning && AutoRepaint == o.AutoRepaint && Color == o.Color && Cursor == o.Cursor &&
          Tag == o.Tag))
        return false;
    // The counts must match before the loops below, which index both charts with this chart's
    // counts. Items are compared by position, so the same series in another order make the charts
    // unequal.
    if (CustomAxisCount() != o.CustomAxisCount() || SeriesCount() != o.SeriesCount() || ToolCount() != o.ToolCount())
        return false;
    for (int i = 0; i < CustomAxisCount(); ++i)
        if (!(*customAxes_[i] == *o.customAxes_[i])) return false;
    for (int i = 0; i < SeriesCount(); ++i)
        if (!series_[i]->Equals(*o.series_[i])) return false;
    for (int i = 0; i < ToolCount(); ++i)
        if (!tools_[i]->Equals(*o.tools_[i])) return false;
    return true;
}

}  // namespace sba
