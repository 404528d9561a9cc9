#pragma once
// Uncompressed Windows bitmap files (".bmp") read into a TBitmap: 1, 4 and 8 bits through their
// colour table, 24 and 32 bits direct, rows stored bottom-up (positive height) or top-down.
#include <string>

#include "Graphics.h"
#include "GraphicImage.h"

namespace sba {

// Replaces Bitmap with the picture of the file. EInvalidGraphic (naming the file) for a file that
// cannot be read, is truncated, is compressed or has an unsupported depth or size; Bitmap is then
// left as it was.
void LoadBmpFile(const std::string& fileName, TBitmap& bitmap);

}  // namespace sba
