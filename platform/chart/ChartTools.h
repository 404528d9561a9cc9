#pragma once
// The chart tools, kept in one ordered list of the chart: the colour line (a draggable line at a
// value of an axis), the draw-line tool (lines with both ends in axis values, drawn and dragged
// with the mouse), the annotation (a text box at a pixel position) and the cursor (cross lines at
// the mouse). Handlers are never copied with a tool.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ChartAxis.h"

namespace sba {

class TChart;

enum class TToolKind : uint8_t { ColorLine, DrawLine, Annotation, Cursor };

class TChartTool {
public:
    virtual ~TChartTool() = default;
    virtual TToolKind Kind() const = 0;
    virtual std::unique_ptr<TChartTool> Clone() const = 0;
    virtual bool Equals(const TChartTool& other) const = 0;
    virtual void Fields(TChartFields& f);

    std::string Name;
    intptr_t Tag = 0;
    bool Active = true;

    TChart* ParentChart() const { return parent_.chart; }
    bool SameBase(const TChartTool& o) const { return Name == o.Name && Tag == o.Tag && Active == o.Active; }

protected:
    TChartTool() = default;
    TChartTool(const TChartTool& o) : Name(o.Name), Tag(o.Tag), Active(o.Active) {}
    TChartTool& operator=(const TChartTool&) = delete;

private:
    friend class TChart;
    struct TLink {
        TChart* chart = nullptr;
    } parent_;
};

template <class Derived, TToolKind K>
class TToolOf : public TChartTool {
public:
    TToolKind Kind() const override { return K; }
    std::unique_ptr<TChartTool> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    bool Equals(const TChartTool& other) const override {
        const auto* o = dynamic_cast<const Derived*>(&other);
        return o && SameBase(*o) && static_cast<const Derived&>(*this).SameSettings(*o);
    }
};

class TColorLineTool : public TToolOf<TColorLineTool, TToolKind::ColorLine> {
public:
    int32_t Axis = aidBottom;
    double Value = 0;
    TChartPen Pen{clBlack};
    TBrush Brush;
    bool AllowDrag = true;
    TChartEvent<void(TColorLineTool&)> OnDragLine;
    TChartEvent<void(TColorLineTool&)> OnEndDragLine;
    void Fields(TChartFields& f) override;
    bool SameSettings(const TColorLineTool& o) const {
        return Axis == o.Axis && Value == o.Value && Pen == o.Pen && Brush == o.Brush && AllowDrag == o.AllowDrag;
    }
};

struct TFloatPoint {
    double X = 0, Y = 0;
    bool operator==(const TFloatPoint&) const = default;
};

// A line of the draw-line tool; both ends in values of the bottom and left axes.
struct TDrawLine {
    TFloatPoint StartPos, EndPos;
    bool operator==(const TDrawLine&) const = default;
};

class TDrawLineTool : public TToolOf<TDrawLineTool, TToolKind::DrawLine> {
public:
    TChartPen Pen{clBlack};
    bool EnableDraw = true;
    bool EnableSelect = true;
    TMouseButton Button = TMouseButton::mbLeft;
    std::vector<TDrawLine> Lines;
    TChartEvent<void(TDrawLineTool&)> OnNewLine;
    TChartEvent<void(TDrawLineTool&)> OnDraggedLine;
    void Fields(TChartFields& f) override;
    bool SameSettings(const TDrawLineTool& o) const {
        return Pen == o.Pen && EnableDraw == o.EnableDraw && EnableSelect == o.EnableSelect && Button == o.Button &&
               Lines == o.Lines;
    }
};

struct TAnnotationShape {
    TColor Color = clWhite;  // the box
    TFont Font;
    TChartPen Frame{clBlack};
    bool Transparent = false;
    int Left = 0, Top = 0;    // pixels
    int Width = 0, Height = 0;  // 0: fits the text
    bool operator==(const TAnnotationShape&) const = default;
};

class TAnnotationTool : public TToolOf<TAnnotationTool, TToolKind::Annotation> {
public:
    std::string Text;
    TAnnotationShape Shape;
    // The box after a layout at the chart's own size.
    TRect ShapeBounds() const;
    void Fields(TChartFields& f) override;
    bool SameSettings(const TAnnotationTool& o) const { return Text == o.Text && Shape == o.Shape; }
};

enum class TCursorToolStyle : uint8_t { cssHorizontal = 0, cssVertical, cssBoth };

class TCursorTool : public TToolOf<TCursorTool, TToolKind::Cursor> {
public:
    bool FollowMouse = false;
    TChartPen Pen{clBlack};
    TCursorToolStyle Style = TCursorToolStyle::cssBoth;
    // The values under the cross, set as the mouse moves.
    double XValue = 0, YValue = 0;
    void Fields(TChartFields& f) override;
    bool SameSettings(const TCursorTool& o) const {
        return FollowMouse == o.FollowMouse && Pen == o.Pen && Style == o.Style && XValue == o.XValue &&
               YValue == o.YValue;
    }
};

std::unique_ptr<TChartTool> NewTool(TToolKind kind);
const char* ToolKindName(TToolKind kind);
bool ToolKindFromName(const std::string& name, TToolKind& kind);

}  // namespace sba
