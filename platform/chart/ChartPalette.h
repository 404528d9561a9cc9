#pragma once
// The series palette: a series or point in the automatic colour takes entry (index mod count).
#include "Graphics.h"

namespace sba {

constexpr int kSeriesPaletteCount = 16;
TColor SeriesPaletteColor(int index);

}  // namespace sba
