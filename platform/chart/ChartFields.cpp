#include "ChartFields.h"

namespace sba {

void TChartFields::Lines(const std::string& name, std::vector<std::string>& lines) {
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
    const std::string before = joined;
    Field(name, joined);
    if (joined == before) return;
    lines.clear();
    size_t start = 0;
    for (size_t i = 0; i <= joined.size(); ++i)
        if (i == joined.size() || joined[i] == '\n') {
            lines.push_back(joined.substr(start, i - start));
            start = i + 1;
        }
    if (joined.empty()) lines.clear();
}

void TChartFields::Pen(const std::string& name, TPen& pen) {
    Field(name + ".Color", pen.Color);
    Field(name + ".Width", pen.Width);
    Field(name + ".Style", pen.Style);
    Field(name + ".Visible", pen.Visible);
}

void TChartFields::Brush(const std::string& name, TBrush& brush) {
    Field(name + ".Color", brush.Color);
    Field(name + ".Style", brush.Style);
}

void TChartFields::Font(const std::string& name, TFont& font) {
    Field(name + ".Name", font.Name);
    Field(name + ".Height", font.Height);
    Field(name + ".Color", font.Color);
    Field(name + ".Style", font.Style);
    Field(name + ".Charset", font.Charset);
}

}  // namespace sba
