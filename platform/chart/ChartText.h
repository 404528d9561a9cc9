#pragma once
// Text of the chart layer: Pango over a fontconfig configuration of the layer's own that holds
// only the DejaVu fonts, so that metrics never depend on the machine. Font names map to DejaVu:
// "Courier New" (and any name with "Mono" or "Courier") to DejaVu Sans Mono, serif names to DejaVu
// Serif, every other name ("MS Sans Serif", "Tahoma", "Arial", ...) to DejaVu Sans. A negative
// font height is the pixel em; a positive one is taken as the em too. Set up once per process;
// apartment thread only.
#include <cairo.h>

#include <string>

#include "Graphics.h"

namespace sba {

struct TTextExtent {
    int Width = 0, Height = 0;
};

// The pixel em of a font (a 14 pt font is 19 px).
int FontPixelHeight(const TFont& font);
// The DejaVu family a font name maps to.
std::string MappedFontFamily(const std::string& name);
// The family fontconfig really picks for the font.
std::string ResolvedFontFamily(const TFont& font);
// Size of a text (line breaks make lines) in a font.
TTextExtent ChartTextExtent(const std::string& text, const TFont& font);
// Draws a text with its top left corner at (x, y); angle 90 turns it to read bottom to top, its
// top left then being the corner at (x, y + width).
void DrawChartText(cairo_t* cr, const std::string& text, const TFont& font, double x, double y, int angle = 0);
// Installs these metrics as the UI kit's text metrics.
void InstallChartTextMetrics();

}  // namespace sba
