/*
 * Supplies the JPEG image kind and writes single-colour swatch files named after the colour value.
 * GetColorImageFile takes both the extension and the image object from the constructor it is
 * given, so a new image kind needs no change there. The name handed back leaves out the folder.
 */
#include "GraphicConstructor.h"

#include <cstdint>
#include <sys/stat.h>

#include "JpegImage.h"
#include "SysUtils.h"

namespace sba {

namespace {

constexpr int64_t MaxSwatchPixels = int64_t{1} << 26;

bool EntryExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;  // a link is an entry too; nothing is written through it
}

}  // namespace

std::unique_ptr<TGraphic> TJpegGraphicConstructor::CreateGraphic() const {
    auto jpeg = std::make_unique<TJpegImage>();
    jpeg->Grayscale = false;
    jpeg->ProgressiveEncoding = true;
    jpeg->CompressionQuality = 100;
    return jpeg;
}

void TJpegGraphicConstructor::GetExtension(std::string& ext) const { ext = "jpeg"; }

void GetColorImageFile(const TGraphicConstructor& constructor, const std::string& folder, std::string& fileName,
                       int width, int height, TColor colour) {
    // Widening to 64 bits before multiplying keeps the product from overflowing: 65536 x 65536 is
    // 2^32 and is rejected.
    if (width < 1 || height < 1 || int64_t{width} * height > MaxSwatchPixels)
        throw EConvertError("Invalid colour image size " + std::to_string(width) + " x " + std::to_string(height));
    std::string ext;
    constructor.GetExtension(ext);
    fileName = "Color" + std::to_string(colour) + "." + ext;
    const std::string path = folder.empty() ? fileName : IncludeTrailingPathDelimiter(folder) + fileName;
    if (EntryExists(path)) return;
    TBitmap bitmap(width, height);
    bitmap.Fill(colour);
    std::unique_ptr<TGraphic> graphic = constructor.CreateGraphic();
    graphic->Assign(bitmap);
    graphic->SaveToFile(path);
}

}  // namespace sba
