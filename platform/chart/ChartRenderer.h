#pragma once
// Draws a laid-out chart with Cairo into a bitmap: panel, walls, grid, axes, series, marks,
// legend, titles and tools. Private to the chart layer; TChart::Draw drives it.
#include <cairo.h>

#include "Chart.h"

namespace sba {

class TChartRenderer {
public:
    TChartRenderer(const TChart& chart, const TChartLayout& layout) : c_(chart), l_(layout) {}
    void Draw(TBitmap& bitmap);

private:
    void Panel();
    void Walls();
    void Grid();
    void Axes();
    void AllSeries();
    void Series(const TChartSeries& s);
    void LineFamily(const TCustomSeries& s);
    void Bars(const TCustomBarSeries& s);
    void Area(const TAreaSeries& s);
    void Pie(const TPieSeries& s);
    void Gantt(const TGanttSeries& s);
    void Shape(const TChartShape& s);
    // The pointers of a series whose points lie in the plot, drawn without the plot's clip.
    void Pointers(const TChartSeries& s);
    void Marks(const TChartSeries& s);
    void Legend();
    void Titles();
    void Tools();
    void Pointer(const TSeriesPointer& p, double x, double y, TColor color);

    const TAxisLayout& H(const TChartSeries& s) const;
    const TAxisLayout& V(const TChartSeries& s) const;
    void SetColor(TColor c);
    bool SetPen(const TChartPen& p);
    void Rect(const TRect& r, TColor fill, const TChartPen* frame);
    void Line(double x0, double y0, double x1, double y1, const TChartPen& pen);

    const TChart& c_;
    const TChartLayout& l_;
    cairo_t* cr_ = nullptr;
};

// 0xRRGGBB of a colour (system colours through the palette).
inline void ColorComponents(TColor c, double& r, double& g, double& b) {
    const TColor rgb = ColorToRGB(c);
    r = (rgb & 0xFF) / 255.0;
    g = ((rgb >> 8) & 0xFF) / 255.0;
    b = ((rgb >> 16) & 0xFF) / 255.0;
}

}  // namespace sba
