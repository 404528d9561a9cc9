/*
 * Hands the settings of the title, legend, walls and zoom to a TChartFields, each under a fixed
 * text name and some integers with a kind such as kPixelSetting. A new member joins the defaulted
 * operator== by itself, but reaches TChartFields only through a line added here.
 */
#include "ChartParts.h"

namespace sba {

void TChartTitle::Fields(TChartFields& f) {
    f.Lines("Text", Text);
    f.Font("Font", Font);
    f.Field("Visible", Visible);
}

void TChartLegend::Fields(TChartFields& f) {
    f.Field("Visible", Visible);
    f.Field("Alignment", Alignment);
    f.Field("LegendStyle", LegendStyle);
    f.Field("ColorWidth", ColorWidth, kPercentSetting);
    f.Field("SymbolWidth", SymbolWidth, kPixelSetting);
    f.Field("MaxNumRows", MaxNumRows, kCountSetting);
    f.Font("Font", Font);
    f.Pen("Frame", Frame);
    f.Field("Color", Color);
}

void TChartWall::Fields(TChartFields& f) {
    f.Field("Color", Color);
    f.Field("Visible", Visible);
    f.Field("Transparent", Transparent);
    f.Pen("Pen", Pen);
    f.Field("Size", Size, kPixelSetting);
}

void TChartZoom::Fields(TChartFields& f) {
    f.Field("Allow", Allow);
    f.Pen("Pen", Pen);
    f.Field("MouseButton", MouseButton);
    f.Field("KeyShift", KeyShift);
    f.Field("MinimumPixels", MinimumPixels, kPixelSetting);
}

}  // namespace sba
