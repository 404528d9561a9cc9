#pragma once
// The chart component: a model of titles, legend, walls, axes, series and tools; a layout for any
// target size; drawing into a bitmap; the queries behind hints, clicks and zoom; injected mouse
// input; clone, assign and comparison of the whole model. Queries answer from the layout at the
// chart's own size (Width by Height), which is made again after every change made through the
// chart's methods, a repaint or Invalidate.
// A repaint asked for inside a drawing pass (an event handler) is not run recursively: the pass
// repeats once per request, at most twice. Apartment thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ChartAxis.h"
#include "ChartLayout.h"
#include "ChartParts.h"
#include "ChartSeries.h"
#include "ChartTools.h"

namespace sba {

enum class TChartClickedPartStyle : uint8_t { cpNone = 0, cpLegend, cpAxis, cpSeries, cpTitle, cpSubTitle, cpChartRect };

struct TChartClickedPart {
    TChartClickedPartStyle Part = TChartClickedPartStyle::cpNone;
    int PointIndex = -1;     // series: the point; legend: the item
    TChartSeries* ASeries = nullptr;
    TChartAxis* AAxis = nullptr;
};

// Event signatures of the chart.
class TChart;
using TChartClickSeriesEvent =
    std::function<void(TChart* Sender, TChartSeries* Series, int ValueIndex, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TChartClickEvent = std::function<void(TChart* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TChartLegendRectEvent = std::function<void(TChart* Sender, TRect& Rect)>;
using TChartLegendPosEvent = std::function<void(TChart* Sender, int Index, int& X, int& Y, int& XColor)>;
using TChartLegendTextEvent = std::function<void(TChart* Sender, TLegendStyle Style, int Index, std::string& Text)>;

// A control of the UI kit: bounds, Align, Visible, Color, Cursor and Tag are the control's; its
// children (hint labels, panels) are never drawn with it.
class TChart : public TCustomControl {
public:
    explicit TChart(TComponent* AOwner = nullptr);
    ~TChart() override;
    std::string ClassName() const override { return "TChart"; }

    // ---- The model.
    TChartTitle Title, SubTitle;
    TChartLegend Legend;
    TChartWall BackWall, LeftWall, BottomWall;
    TChartAxis LeftAxis, TopAxis, RightAxis, BottomAxis;
    int MarginLeft = 3, MarginTop = 4, MarginRight = 3, MarginBottom = 4;  // percent of the size
    bool View3D = true;
    int Chart3DPercent = 15;
    bool Orthogonal = true;
    TChartZoom Zoom;
    TPanningMode AllowPanning = TPanningMode::pmBoth;
    bool AutoRepaint = true;
    // The back colour is the back wall's colour.
    TColor BackColor() const { return BackWall.Color; }
    void SetBackColor(TColor c) { BackWall.Color = c; }

    // Custom vertical axes, numbered from aidFirstCustom.
    TChartAxis& AddCustomAxis();
    int CustomAxisCount() const { return static_cast<int>(customAxes_.size()); }
    TChartAxis& CustomAxis(int i) { return *customAxes_.at(i); }
    // An axis by its number (aidLeft .. aidBottom, then the custom axes); nullptr for none.
    TChartAxis* AxisById(int id);
    const TChartAxis* AxisById(int id) const;
    int AxisId(const TChartAxis* axis) const;

    // ---- Series, in drawing order.
    const std::vector<std::unique_ptr<TChartSeries>>& SeriesList() const { return series_; }
    int SeriesCount() const { return static_cast<int>(series_.size()); }
    TChartSeries* Series(int i) const { return series_.at(i).get(); }
    int SeriesIndex(const TChartSeries* s) const;
    // Adds a series (the chart owns it) and returns it.
    TChartSeries* AddSeries(std::unique_ptr<TChartSeries> s);
    template <class T>
    T* AddSeries() {
        return static_cast<T*>(AddSeries(std::make_unique<T>()));
    }
    // Takes a series out of the chart and hands it back; nullptr when it is not in the chart.
    std::unique_ptr<TChartSeries> RemoveSeries(TChartSeries* s);
    void FreeAllSeries();

    // ---- Tools, in one ordered list.
    const std::vector<std::unique_ptr<TChartTool>>& Tools() const { return tools_; }
    int ToolCount() const { return static_cast<int>(tools_.size()); }
    TChartTool* Tool(int i) const { return tools_.at(i).get(); }
    int ToolIndex(const TChartTool* t) const;
    TChartTool* AddTool(std::unique_ptr<TChartTool> t);
    template <class T>
    T* AddTool() {
        return static_cast<T*>(AddTool(std::make_unique<T>()));
    }
    std::unique_ptr<TChartTool> RemoveTool(TChartTool* t);
    // Moves a tool to another position of the list.
    void MoveTool(TChartTool* t, int newIndex);

    // ---- Events (OnClick, OnMouseDown, OnMouseMove, OnMouseUp and OnResize are the control's).
    TNotifyEvent OnBeforeDrawChart, OnAfterDraw, OnZoom, OnUndoZoom;
    TChartClickSeriesEvent OnClickSeries;
    TChartClickEvent OnClickBackground;
    TChartLegendRectEvent OnGetLegendRect;
    TChartLegendPosEvent OnGetLegendPos;
    TChartLegendTextEvent OnGetLegendText;

    // ---- Painting.
    // Lays out for width by height, runs OnBeforeDrawChart, draws everything, runs OnAfterDraw.
    // The bitmap is sized to width by height.
    void Draw(TBitmap& bitmap, int width, int height);
    // Repaint and Refresh run the same pass at the chart's own size without pixels; nothing
    // while AutoRepaint is off.
    void Paint() override;
    void Refresh() { Repaint(); }
    // Marks the own-size layout as stale (queries make it again).
    void InvalidateLayout();
    int PaintCount() const { return paintCount_; }
    // The layout for a target size (no events).
    TChartLayout LayOut(int width, int height) const;
    // The layout at the chart's own size that the queries use.
    const TChartLayout& OwnLayout() const;

    // ---- Queries at the chart's own size.
    TChartClickedPart CalcClickedPart(int x, int y) const;
    TRect ChartRect() const { return OwnLayout().ChartRect; }
    TRect LegendRect() const { return OwnLayout().LegendRect; }
    // The point of a series under a pixel (see TChartSeries::Clicked).
    int SeriesClicked(const TChartSeries& s, int x, int y) const;
    int CalcXPos(const TChartSeries& s, int index) const;
    int CalcYPos(const TChartSeries& s, int index) const;

    // ---- Mouse input as the control gets it.
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    // Set by a handler during mouse dispatch: the rest of that press is ignored. A click on a
    // series sets it before OnClickSeries runs (a series click starts no zoom); the handler may
    // clear it to let the zoom rectangle start.
    bool CancelMouse = false;
    // The cursor shown again when a zoom drag ends.
    TCursor OriginalCursor = crDefault;
    // Panning: with AllowPanning the right button drags the axes' ranges along.
    // Zooms the axes to a pixel rectangle and runs OnZoom; UndoZoom gives the ranges back and runs
    // OnUndoZoom.
    void ZoomRect(const TRect& r);
    void UndoZoom();
    bool Zoomed() const { return zoomed_; }
    // The zoom rectangle being dragged, and whether a drag is on.
    bool Zooming() const { return zoomDrag_; }
    TRect ZoomRectangle() const;
    bool MousePositionKnown() const { return mouseKnown_; }
    TPoint MousePosition() const { return mouse_; }

    // ---- Clone and compare.
    // Copies the model, series with points and Tags, and tools; never events, owner or bounds.
    void Assign(const TChart& source);
    bool operator==(const TChart& o) const;

protected:
    void Resize() override;

private:
    friend class TChartRenderer;
    void RunPass(TBitmap* bitmap, int width, int height);
    void Link(TChartSeries& s) { s.parent_.chart = this; }
    void ApplyZoom(const TRect& r);
    bool DispatchToolsDown(TMouseButton button, int x, int y);
    TChartTool* dragTool_ = nullptr;
    int dragLine_ = -1, dragEnd_ = 0;  // draw-line: line and end (0 start, 1 end, 2 new line)

    std::vector<std::unique_ptr<TChartAxis>> customAxes_;
    std::vector<std::unique_ptr<TChartSeries>> series_;
    std::vector<std::unique_ptr<TChartTool>> tools_;
    mutable std::unique_ptr<TChartLayout> own_;
    int paintCount_ = 0;
    bool painting_ = false;
    int repaintRequests_ = 0;
    bool zoomed_ = false;
    struct TSavedRange {
        bool Automatic, AutomaticMinimum, AutomaticMaximum;
        double Minimum, Maximum;
    };
    std::vector<TSavedRange> zoomSaved_;
    bool zoomDrag_ = false;
    TPoint zoomFrom_, zoomTo_;
    bool panDrag_ = false;
    TPoint panFrom_;
    void PanBy(int dx, int dy);
    bool mouseKnown_ = false;
    TPoint mouse_;
};

}  // namespace sba
