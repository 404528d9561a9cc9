#pragma once
// TJpegImage: a bitmap encoded as JPEG (libjpeg). The settings apply to the next Assign.
#include <cstdint>
#include <string>
#include <vector>

#include "GraphicImage.h"

namespace sba {

class TJpegImage : public TGraphic {
public:
    bool Grayscale = false;
    bool ProgressiveEncoding = false;
    int CompressionQuality = 90;  // 1..100

    // Encodes Bitmap with the settings above; an empty bitmap or an encoder error raises EInvalidGraphic.
    void Assign(const TBitmap& bitmap) override;
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    // Writes the encoded bytes whole (a link in its place is replaced); EOutputError when they
    // cannot be written.
    void SaveToFile(const std::string& fileName) const override;
    const std::vector<uint8_t>& Data() const { return data_; }

private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> data_;
};

}  // namespace sba
