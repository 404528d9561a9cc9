/*
 * Breaks a pen, brush or font into single settings under the owner's name, so a pen named "Grid"
 * gives "Grid.Color", "Grid.Width" and so on. The parts go by reference, so the same walk writes
 * and reads.
 */
#include "ChartFields.h"

namespace sba {

void TChartFields::Pen(const std::string& name, TPen& pen) {
    Field(name + ".Color", pen.Color);
    Field(name + ".Width", pen.Width, kPixelSetting);
    Field(name + ".Style", pen.Style);
    Field(name + ".Visible", pen.Visible);
}

void TChartFields::Brush(const std::string& name, TBrush& brush) {
    Field(name + ".Color", brush.Color);
    Field(name + ".Style", brush.Style);
}

void TChartFields::Font(const std::string& name, TFont& font) {
    Field(name + ".Name", font.Name);
    Field(name + ".Height", font.Height, kFontHeightSetting);
    Field(name + ".Color", font.Color);
    Field(name + ".Style", font.Style);
    Field(name + ".Charset", font.Charset);
}

}  // namespace sba
