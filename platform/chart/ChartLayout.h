#pragma once
// Where everything of a chart goes for one target size: titles, legend items, the plot rectangle,
// the axes with their drawn ranges, label positions and texts, the 3D depth and the annotation
// boxes. Made by TChart::LayOut; the renderer and the queries read it.
#include <string>
#include <utility>
#include <vector>

#include "Controls.h"

namespace sba {

struct TAxisLayout {
    bool Shown = false;       // drawn (visible, and used by a shown series or fixed by its settings)
    bool Used = false;        // some shown series is on it
    bool Horizontal = false;
    bool OtherSide = false;
    bool Inverted = false;
    bool DateTime = false;
    int StartPos = 0, EndPos = 0;  // pixels along the axis (left to right, top to bottom)
    int Position = 0;              // the axis line: x of a vertical axis, y of a horizontal one
    double RangeMin = 0, RangeMax = 0;  // the range the axis reads back
    bool Flat = false;                  // RangeMin = RangeMax
    double Min = 0, Max = 0;       // the range it was drawn with (widened when flat)
    double Increment = 0;          // the step between labels; 0 for a flat range
    std::vector<double> LabelValues;
    // Labels of the points of the first labelled series on the axis, which replace the numbers.
    std::vector<std::pair<double, std::string>> PointLabels;
    std::vector<std::string> LabelTexts;
    int LabelsExtent = 0;  // space the labels take across the axis
    int TitleExtent = 0;   // space the title takes across the axis
    TRect Bounds;          // the axis line, ticks, labels and title
    int ValueToPixel(double v) const;
    double PixelToValue(int p) const;
};

struct TLegendItem {
    TRect Bounds;   // the whole item
    TRect Symbol;   // the colour box
    int TextX = 0, TextY = 0;
    std::string Text;
    int SeriesIndex = -1;
    int PointIndex = -1;  // for items of points
    TColor Color = 0;
};

struct TChartLayout {
    int Width = 0, Height = 0;
    TRect TitleRect, SubTitleRect, LegendRect, ChartRect;
    bool TitleShown = false, SubTitleShown = false, LegendShown = false;
    std::vector<TLegendItem> LegendItems;
    std::vector<TAxisLayout> Axes;  // by axis id
    int Depth = 0;                  // 3D offset in pixels (right and up)
    std::vector<TRect> ToolBounds;  // annotation boxes by tool index
    bool PieShown = false;
    double PieCenterX = 0, PieCenterY = 0, PieRadius = 0;
};

}  // namespace sba
