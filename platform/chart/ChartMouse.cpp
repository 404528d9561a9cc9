// Mouse input of the chart: tools first (colour-line drag, drawing and dragging lines), then
// series and background clicks, then the zoom rectangle; ZoomRect and UndoZoom.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Chart.h"

namespace sba {

namespace {
// The same reach is used for colour lines and for the ends of drawn lines.
constexpr int kGrip = 4;  // pixels around a line or a line's end that take the mouse

bool Inside(const TRect& r, int x, int y) { return x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom; }
}  // namespace

// Orders the two drag corners so that Left <= Right and Top <= Bottom whichever way the mouse
// went: from (200, 150) to (120, 90) gives Left 120, Top 90, Right 200, Bottom 150.
TRect TChart::ZoomRectangle() const {
    return {std::min(zoomFrom_.X, zoomTo_.X), std::min(zoomFrom_.Y, zoomTo_.Y), std::max(zoomFrom_.X, zoomTo_.X),
            std::max(zoomFrom_.Y, zoomTo_.Y)};
}

// Offers the press to the active tools in list order; the first to take it becomes dragTool_,
// which MouseMove and MouseUp cast back to its type to go on with the drag. True stops MouseDown
// before the clicks, the pan and the zoom.
bool TChart::DispatchToolsDown(TMouseButton button, int x, int y) {
    const TChartLayout& l = OwnLayout();
    for (const auto& t : tools_) {
        if (!t->Active) continue;
        if (auto* line = dynamic_cast<TColorLineTool*>(t.get())) {
            if (!line->AllowDrag || button != mbLeft || line->Axis >= static_cast<int>(l.Axes.size())) continue;
            const TAxisLayout& a = l.Axes[line->Axis];
            const int px = a.ValueToPixel(line->Value);
            const bool near = a.Horizontal ? std::abs(x - px) <= kGrip && y >= l.ChartRect.Top && y <= l.ChartRect.Bottom
                                           : std::abs(y - px) <= kGrip && x >= l.ChartRect.Left && x <= l.ChartRect.Right;
            if (!near) continue;
            dragTool_ = line;
            return true;
        }
        if (auto* draw = dynamic_cast<TDrawLineTool*>(t.get())) {
            if (button != draw->Button) continue;
            const TAxisLayout &h = l.Axes[aidBottom], &v = l.Axes[aidLeft];
            if (draw->EnableSelect)
                for (size_t i = 0; i < draw->Lines.size(); ++i) {
                    const TDrawLine& d = draw->Lines[i];
                    // The start is tried before the end, so on a line shorter than the grip the
                    // start is the one taken.
                    for (int end = 0; end < 2; ++end) {
                        const TFloatPoint& p = end ? d.EndPos : d.StartPos;
                        if (std::abs(h.ValueToPixel(p.X) - x) <= kGrip && std::abs(v.ValueToPixel(p.Y) - y) <= kGrip) {
                            dragTool_ = draw;
                            dragLine_ = static_cast<int>(i);
                            dragEnd_ = end;
                            return true;
                        }
                    }
                }
            if (draw->EnableDraw && Inside(l.ChartRect, x, y)) {
                const TFloatPoint p{h.PixelToValue(x), v.PixelToValue(y)};
                // A new line begins with both ends on the pressed spot. End 2 marks it as new:
                // MouseMove moves EndPos as it does for end 1, while MouseUp can tell it from an
                // existing line that was dragged.
                draw->Lines.push_back({p, p});
                dragTool_ = draw;
                dragLine_ = static_cast<int>(draw->Lines.size()) - 1;
                dragEnd_ = 2;
                return true;
            }
        }
    }
    return false;
}

void TChart::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // Cleared before the base call, so that only what is set during this press can stop it.
    CancelMouse = false;
    mouseKnown_ = true;
    mouse_ = {x, y};
    TCustomControl::MouseDown(button, shift, x, y);
    if (CancelMouse) return;
    if (DispatchToolsDown(button, x, y)) return;
    const TChartClickedPart part = CalcClickedPart(x, y);
    if (part.Part == TChartClickedPartStyle::cpSeries) {
        // A click on a series takes the press (no zoom), unless a handler gives it back.
        CancelMouse = true;
        if (OnClickSeries) OnClickSeries(this, part.ASeries, part.PointIndex, button, shift, x, y);
    } else if (part.Part == TChartClickedPartStyle::cpNone || part.Part == TChartClickedPartStyle::cpChartRect) {
        if (OnClickBackground) OnClickBackground(this, button, shift, x, y);
    }
    // A background handler can also set CancelMouse, which keeps the press from starting a pan or
    // a zoom.
    if (CancelMouse) return;
    // Panning is tested first, so when the zoom is set to the right button as well, an allowed pan
    // takes the press.
    if (button == mbRight && AllowPanning != TPanningMode::pmNone && Inside(OwnLayout().ChartRect, x, y)) {
        panDrag_ = true;
        panFrom_ = {x, y};
        return;
    }
    // All keys in KeyShift must be down, and further keys do no harm; a KeyShift of 0 asks for
    // none.
    if (Zoom.Allow && button == Zoom.MouseButton && (shift & Zoom.KeyShift) == Zoom.KeyShift &&
        Inside(OwnLayout().ChartRect, x, y)) {
        zoomDrag_ = true;
        zoomFrom_ = zoomTo_ = {x, y};
    }
}

void TChart::MouseMove(TShiftState shift, int x, int y) {
    mouseKnown_ = true;
    mouse_ = {x, y};
    const TChartLayout& l = OwnLayout();
    if (auto* line = dynamic_cast<TColorLineTool*>(dragTool_)) {
        const TAxisLayout& a = l.Axes[line->Axis];
        const TRect& p = l.ChartRect;
        // Holding the position to the plot keeps the line in view when the mouse leaves the chart
        // during the drag.
        const int at = a.Horizontal ? std::clamp(x, p.Left, p.Right) : std::clamp(y, p.Top, p.Bottom);
        line->Value = a.PixelToValue(at);
        line->OnDragLine(*line);
        InvalidateLayout();
    } else if (auto* draw = dynamic_cast<TDrawLineTool*>(dragTool_)) {
        if (dragLine_ >= 0 && dragLine_ < static_cast<int>(draw->Lines.size())) {
            const TFloatPoint p{l.Axes[aidBottom].PixelToValue(x), l.Axes[aidLeft].PixelToValue(y)};
            TDrawLine& d = draw->Lines[dragLine_];
            (dragEnd_ == 0 ? d.StartPos : d.EndPos) = p;
        }
    } else if (zoomDrag_) {
        zoomTo_ = {x, y};
    } else if (panDrag_) {
        // Each move pans only by the distance since the last one, because panFrom_ follows the
        // mouse: x going 100, 110, 115 pans by 10 and then by 5.
        PanBy(x - panFrom_.X, y - panFrom_.Y);
        panFrom_ = {x, y};
    }
    for (const auto& t : tools_)
        if (auto* cursor = dynamic_cast<TCursorTool*>(t.get()); cursor && cursor->Active && cursor->FollowMouse) {
            cursor->XValue = l.Axes[aidBottom].PixelToValue(x);
            cursor->YValue = l.Axes[aidLeft].PixelToValue(y);
        }
    TCustomControl::MouseMove(shift, x, y);
}

void TChart::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    mouseKnown_ = true;
    mouse_ = {x, y};
    if (auto* line = dynamic_cast<TColorLineTool*>(dragTool_)) {
        // Cleared before the handler runs, so the handler finds the drag already ended.
        dragTool_ = nullptr;
        line->OnEndDragLine(*line);
    } else if (auto* draw = dynamic_cast<TDrawLineTool*>(dragTool_)) {
        dragTool_ = nullptr;
        // Copied before the reset below, since the rest of the branch still needs them.
        const int which = dragLine_, end = dragEnd_;
        dragLine_ = -1;
        if (which >= 0 && which < static_cast<int>(draw->Lines.size())) {
            if (end == 2) {
                const TDrawLine& d = draw->Lines[which];
                const TChartLayout& l = OwnLayout();
                // The ends are compared as pixels, not as values: a press and release on one spot
                // leaves no line behind and raises no OnNewLine.
                const bool dot = l.Axes[aidBottom].ValueToPixel(d.StartPos.X) == l.Axes[aidBottom].ValueToPixel(d.EndPos.X) &&
                                 l.Axes[aidLeft].ValueToPixel(d.StartPos.Y) == l.Axes[aidLeft].ValueToPixel(d.EndPos.Y);
                if (dot) draw->Lines.erase(draw->Lines.begin() + which);
                else draw->OnNewLine(*draw);
            } else {
                draw->OnDraggedLine(*draw);
            }
        }
    } else if (panDrag_) {
        panDrag_ = false;
    } else if (zoomDrag_) {
        zoomDrag_ = false;
        Cursor = OriginalCursor;
        zoomTo_ = {x, y};
        const int dx = zoomTo_.X - zoomFrom_.X, dy = zoomTo_.Y - zoomFrom_.Y;
        // Dragging left or up undoes the zoom and needs the minimum in one direction only; zooming
        // in needs it in both. With a minimum of 16, (-20, 5) undoes, (30, 20) zooms and (30, 10)
        // does nothing.
        if (dx < 0 || dy < 0) {
            if (std::abs(dx) >= Zoom.MinimumPixels || std::abs(dy) >= Zoom.MinimumPixels) UndoZoom();
        } else if (dx >= Zoom.MinimumPixels && dy >= Zoom.MinimumPixels) {
            ZoomRect(ZoomRectangle());
        }
    }
    TCustomControl::MouseUp(button, shift, x, y);
}

void TChart::PanBy(int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    // A copy, so every axis is worked out from the layout before the pan, whatever SetMinMax does
    // to the stored one.
    const TChartLayout l = OwnLayout();
    const bool horizontal = AllowPanning == TPanningMode::pmHorizontal || AllowPanning == TPanningMode::pmBoth;
    const bool vertical = AllowPanning == TPanningMode::pmVertical || AllowPanning == TPanningMode::pmBoth;
    for (int id = 0; id < static_cast<int>(l.Axes.size()); ++id) {
        const TAxisLayout& a = l.Axes[id];
        // A flat axis is left out because its Min and Max are the widened drawing range, which a
        // pan would turn into its settings.
        if ((!a.Used && !a.Shown) || a.Flat || (a.Horizontal ? !horizontal : !vertical)) continue;
        const int d = a.Horizontal ? dx : dy;
        // The value at one end of the axis less the value d pixels on, so the content follows the
        // mouse. If 200 pixels show 0 to 100, a drag of 20 to the right gives -10 and the range
        // becomes -10 to 90.
        const double shift = a.PixelToValue(a.Horizontal ? a.StartPos : a.EndPos) - a.PixelToValue((a.Horizontal ? a.StartPos : a.EndPos) + d);
        AxisById(id)->SetMinMax(a.Min + shift, a.Max + shift);
    }
    InvalidateLayout();
}

void TChart::ZoomRect(const TRect& r) {
    const TChartLayout l = OwnLayout();
    const int count = static_cast<int>(l.Axes.size());
    // Only the first zoom saves the ranges, so UndoZoom goes back to the state before it however
    // many zooms followed. Every axis is saved, used or not, because UndoZoom takes the position
    // in zoomSaved_ as the axis id.
    if (!zoomed_) {
        zoomSaved_.clear();
        for (int id = 0; id < count; ++id) {
            const TChartAxis& a = *AxisById(id);
            zoomSaved_.push_back({a.Automatic, a.AutomaticMinimum, a.AutomaticMaximum, a.Minimum, a.Maximum});
        }
    }
    for (int id = 0; id < count; ++id) {
        const TAxisLayout& al = l.Axes[id];
        if (!al.Used && !al.Shown) continue;
        // Pixels grow downwards, so the bottom edge gives a vertical axis its first value and the
        // top edge its second.
        double a = al.Horizontal ? al.PixelToValue(r.Left) : al.PixelToValue(r.Bottom);
        double b = al.Horizontal ? al.PixelToValue(r.Right) : al.PixelToValue(r.Top);
        AxisById(id)->SetMinMax(a, b);
    }
    zoomed_ = true;
    InvalidateLayout();
    if (OnZoom) OnZoom(this);
    Repaint();
}

// Puts back the saved flags and limits of each axis. With nothing saved the ranges stay as they
// are, but OnUndoZoom is still raised and the chart repainted.
void TChart::UndoZoom() {
    for (size_t id = 0; id < zoomSaved_.size(); ++id)
        if (TChartAxis* a = AxisById(static_cast<int>(id))) {
            const TSavedRange& s = zoomSaved_[id];
            a->Automatic = s.Automatic;
            a->AutomaticMinimum = s.AutomaticMinimum;
            a->AutomaticMaximum = s.AutomaticMaximum;
            a->Minimum = s.Minimum;
            a->Maximum = s.Maximum;
        }
    zoomSaved_.clear();
    zoomed_ = false;
    InvalidateLayout();
    if (OnUndoZoom) OnUndoZoom(this);
    Repaint();
}

}  // namespace sba
