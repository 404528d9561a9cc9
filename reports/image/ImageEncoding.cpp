/*
 * Checks requested image sizes and turns bitmaps into JPEG or PNG objects held in memory. The
 * encoders report failure differently: a JPEG error reaches the caller as an exception, a PNG
 * error as a null result.
 */
#include "ImageEncoding.h"

#include <cstdint>

namespace sba {

void CheckImageSize(int width, int height) {
    constexpr int MaxSide = 16384;
    constexpr int64_t MaxPixels = int64_t{1} << 26;
    const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    if (width < 1 || height < 1) throw EInvalidGraphic("An image of " + size + " has no pixels");
    // The pixel limit also binds when both sides are in range: 16384 x 4096 is exactly 2^26 and
    // passes, 16384 x 4097 is refused.
    if (width > MaxSide || height > MaxSide || int64_t{width} * height > MaxPixels)
        throw EInvalidGraphic("An image of " + size + " is larger than the largest of " + std::to_string(MaxSide) +
                              " pixels a side and " + std::to_string(MaxPixels) + " pixels in all");
}

std::unique_ptr<TJpegImage> BitmapToJpeg(const TBitmap& bitmap) {
    auto jpeg = std::make_unique<TJpegImage>();
    jpeg->Grayscale = false;
    jpeg->ProgressiveEncoding = true;
    jpeg->CompressionQuality = 100;
    jpeg->Assign(bitmap);
    return jpeg;
}

std::unique_ptr<TPngImage> BitmapToPng(const TBitmap& bitmap) {
    try {
        auto png = std::make_unique<TPngImage>();
        png->Assign(bitmap);
        return png;
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace sba
