/*
 * Unpacks a bitmap's 32-bit pixels into RGB bytes without row padding, so row y starts at y *
 * width * 3.
 */
#include "ImageRows.h"

namespace sba {

std::vector<uint8_t> BitmapRgbRows(const TBitmap& bitmap) {
    std::vector<uint8_t> rgb;
    if (bitmap.Empty()) return rgb;
    rgb.resize(static_cast<size_t>(bitmap.Width()) * static_cast<size_t>(bitmap.Height()) * 3);
    uint8_t* out = rgb.data();
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint32_t* row = bitmap.ScanLine(y);
        // The shifts work on the value, so 0x00112233 gives 11, 22, 33 under either byte order.
        for (int x = 0; x < bitmap.Width(); ++x) {
            *out++ = static_cast<uint8_t>(row[x] >> 16);
            *out++ = static_cast<uint8_t>(row[x] >> 8);
            *out++ = static_cast<uint8_t>(row[x]);
        }
    }
    return rgb;
}

}  // namespace sba
