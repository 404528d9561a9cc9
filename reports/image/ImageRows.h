#pragma once
// Shared by the encoders: a bitmap as rows of 8-bit red, green, blue, top row first, and the
// writing of encoded bytes to a file.
#include <cstdint>
#include <string>
#include <vector>

#include "Graphics.h"

namespace sba {

std::vector<uint8_t> BitmapRgbRows(const TBitmap& bitmap);

// Opens FileName for writing, creating or truncating a regular file (a FIFO or a folder is
// refused without blocking); answers the descriptor or -1 with errno set.
int OpenImageFileForWrite(const std::string& fileName);

// Writes Data to FileName; EInOutError with the system's reason when it cannot.
void WriteImageFile(const std::string& fileName, const std::vector<uint8_t>& data);

}  // namespace sba
