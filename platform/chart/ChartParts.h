#pragma once
// The titles, the legend and the walls of a chart.
#include <string>
#include <vector>

#include "ChartFields.h"

namespace sba {

struct TChartTitle {
    std::vector<std::string> Text;
    TFont Font;
    bool Visible = true;
    bool operator==(const TChartTitle&) const = default;
    void Fields(TChartFields& f);
};

enum class TLegendAlignment : uint8_t { laLeft = 0, laRight, laTop, laBottom };
// lsAuto: the series, or the points of the only series; lsSeries: one item per series; lsValues:
// one item per point of the first series.
enum class TLegendStyle : uint8_t { lsAuto = 0, lsSeries, lsValues, lsLastValues };

struct TChartLegend {
    bool Visible = true;
    TLegendAlignment Alignment = TLegendAlignment::laRight;
    TLegendStyle LegendStyle = TLegendStyle::lsAuto;
    int ColorWidth = 20;   // the colour box, percent of the widest item text
    int SymbolWidth = 0;   // pixels; above 0 it replaces the colour width
    int MaxNumRows = 10;   // rows at most at the top or bottom
    TFont Font;
    TChartPen Frame{clBlack};
    TColor Color = clWhite;
    bool operator==(const TChartLegend&) const = default;
    void Fields(TChartFields& f);
};

struct TChartWall {
    TColor Color = clWhite;
    bool Visible = true;
    bool Transparent = false;
    TChartPen Pen{clBlack};
    int Size = 0;  // thickness in 3D
    bool operator==(const TChartWall&) const = default;
    void Fields(TChartFields& f);
};

enum class TPanningMode : uint8_t { pmNone = 0, pmHorizontal, pmVertical, pmBoth };

struct TChartZoom {
    bool Allow = true;
    TChartPen Pen{clBlack};
    TMouseButton MouseButton = TMouseButton::mbLeft;
    TShiftState KeyShift = 0;  // keys that must be held
    int MinimumPixels = 16;
    bool operator==(const TChartZoom&) const = default;
    void Fields(TChartFields& f);
};

}  // namespace sba
