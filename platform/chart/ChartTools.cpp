/*
 * Lists the settings of the chart's tools for saving and loading, and maps tool kinds to names and
 * objects. The Fields method of a kind calls the base one first, then passes its own members to a
 * visitor that reads or writes them. Keys and kind names are part of the stored text: a renamed
 * key is not found in older files, and its member keeps the default.
 */
#include "ChartTools.h"

#include "Chart.h"

namespace sba {

void TChartTool::Fields(TChartFields& f) {
    f.Field("Name", Name);
    int64_t tag = Tag;
    f.Field("Tag", tag);
    Tag = static_cast<intptr_t>(tag);
    f.Field("Active", Active);
}

void TColorLineTool::Fields(TChartFields& f) {
    TChartTool::Fields(f);
    f.Field("Axis", Axis);
    f.Field("Value", Value);
    f.Pen("Pen", Pen);
    f.Brush("Brush", Brush);
    f.Field("AllowDrag", AllowDrag);
}

void TDrawLineTool::Fields(TChartFields& f) {
    TChartTool::Fields(f);
    // The drawn lines are not listed here; the chart store writes them as rows of their own.
    f.Pen("Pen", Pen);
    f.Field("EnableDraw", EnableDraw);
    f.Field("EnableSelect", EnableSelect);
    f.Field("Button", Button);
}

void TAnnotationTool::Fields(TChartFields& f) {
    TChartTool::Fields(f);
    f.Field("Text", Text);
    f.Field("Shape.Color", Shape.Color);
    f.Font("Shape.Font", Shape.Font);
    f.Pen("Shape.Frame", Shape.Frame);
    f.Field("Shape.Transparent", Shape.Transparent);
    f.Field("Shape.Left", Shape.Left, kPixelSetting);
    f.Field("Shape.Top", Shape.Top, kPixelSetting);
    f.Field("Shape.Width", Shape.Width, kPixelSetting);
    f.Field("Shape.Height", Shape.Height, kPixelSetting);
}

void TCursorTool::Fields(TChartFields& f) {
    TChartTool::Fields(f);
    f.Field("FollowMouse", FollowMouse);
    f.Pen("Pen", Pen);
    f.Field("Style", Style);
    f.Field("XValue", XValue);
    f.Field("YValue", YValue);
}

TRect TAnnotationTool::ShapeBounds() const {
    const TChart* c = ParentChart();
    if (!c) return {};
    // The layout's bounds go by tool index; a tool that has no entry there gets a default
    // rectangle, as does one without a chart.
    const int i = c->ToolIndex(this);
    const TChartLayout& l = c->OwnLayout();
    return i >= 0 && i < static_cast<int>(l.ToolBounds.size()) ? l.ToolBounds[i] : TRect{};
}

namespace {
// In the order of TToolKind, whose values index it; the 4 in ToolKindFromName must grow with it.
const char* const kToolNames[] = {"TColorLineTool", "TDrawLineTool", "TAnnotationTool", "TCursorTool"};
}

const char* ToolKindName(TToolKind kind) { return kToolNames[static_cast<int>(kind)]; }

bool ToolKindFromName(const std::string& name, TToolKind& kind) {
    for (int i = 0; i < 4; ++i)
        if (name == kToolNames[i]) {
            kind = static_cast<TToolKind>(i);
            return true;
        }
    // kind keeps its earlier value when the name is unknown.
    return false;
}

std::unique_ptr<TChartTool> NewTool(TToolKind kind) {
    switch (kind) {
    case TToolKind::ColorLine: return std::make_unique<TColorLineTool>();
    case TToolKind::DrawLine: return std::make_unique<TDrawLineTool>();
    case TToolKind::Annotation: return std::make_unique<TAnnotationTool>();
    case TToolKind::Cursor: return std::make_unique<TCursorTool>();
    }
    // Reached only for a value outside the four kinds; the loader passes what ToolKindFromName
    // accepted.
    return nullptr;
}

}  // namespace sba
