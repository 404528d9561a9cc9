#include "ImageEncoding.h"

namespace sba {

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
