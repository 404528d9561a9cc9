#pragma once
// Shared by the encoders: a bitmap as rows of 8-bit red, green, blue, top row first.
#include <cstdint>
#include <vector>

#include "Graphics.h"

namespace sba {

std::vector<uint8_t> BitmapRgbRows(const TBitmap& bitmap);

}  // namespace sba
