/*
 * Keeps pictures and their masks in two parallel vectors, where one index addresses both, so a
 * change to one is matched in the other. Pictures are brought to the list's size in Add, which
 * AddMasked and AddImages also go through. An empty mask means that the picture has no transparent
 * pixels.
 */
#include "ImgList.h"

#include <algorithm>

namespace sba {

void TImageList::SetSize(int width, int height) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    images_.clear();
    masks_.clear();
}

int TImageList::Add(const TBitmap& image, const TBitmap& mask) {
    TBitmap b = image;
    b.SetSize(width_, height_);
    TBitmap m = mask;
    if (!m.Empty()) m.SetSize(width_, height_);
    images_.push_back(std::move(b));
    masks_.push_back(std::move(m));
    return Count() - 1;
}

int TImageList::AddMasked(const TBitmap& image, TColor maskColor) {
    const uint32_t key = TBitmap::ToXrgb(maskColor);
    TBitmap b = image;
    TBitmap mask(image.Width(), image.Height());
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            // The top byte is ignored, so a pixel of 0xFF00FF00 counts as 0x00FF00.
            const bool clear = (image.Pixel(x, y) & 0xFFFFFF) == key;
            mask.SetPixel(x, y, clear ? 0xFFFFFF : 0);
            if (clear) b.SetPixel(x, y, 0);
        }
    return Add(b, mask);
}

bool TImageList::Transparent(int i, int x, int y) const {
    const TBitmap& mask = Mask(i);
    return !mask.Empty() && (mask.Pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
}

void TImageList::AddImages(const TImageList& other) {
    // Add grows the vectors being read, so a loop over the list itself would never reach its end;
    // copies fix the count beforehand.
    if (&other == this) {
        const std::vector<TBitmap> images = images_;
        const std::vector<TBitmap> masks = masks_;
        for (size_t i = 0; i < images.size(); ++i) Add(images[i], masks[i]);
        return;
    }
    for (size_t i = 0; i < other.images_.size(); ++i) Add(other.images_[i], other.masks_[i]);
}

void TImageList::Delete(int i) {
    if (i < 0 || i >= Count()) return;
    images_.erase(images_.begin() + i);
    masks_.erase(masks_.begin() + i);
}

}  // namespace sba
