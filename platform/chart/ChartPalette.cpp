#include "ChartPalette.h"

namespace sba {

namespace {
// 0x00BBGGRR.
constexpr TColor kPalette[kSeriesPaletteCount] = {
    0x0000FF,  // red
    0x008000,  // green
    0xFF0000,  // blue
    0x0080FF,  // orange
    0x800080,  // purple
    0x808000,  // teal
    0x000080,  // maroon
    0x800000,  // navy
    0x008080,  // olive
    0xFF00FF,  // fuchsia
    0x00C000,  // lime
    0xC0C000,  // aqua
    0x808080,  // gray
    0x004080,  // brown
    0x000000,  // black
    0xC0C0C0,  // silver
};
}  // namespace

TColor SeriesPaletteColor(int index) {
    if (index < 0) index = 0;
    return kPalette[index % kSeriesPaletteCount];
}

}  // namespace sba
