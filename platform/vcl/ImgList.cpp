#include "ImgList.h"

#include <algorithm>

namespace sba {

void TImageList::SetSize(int width, int height) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    images_.clear();
}

int TImageList::Add(const TBitmap& image, const TBitmap&) {
    TBitmap b = image;
    b.SetSize(width_, height_);
    images_.push_back(std::move(b));
    return Count() - 1;
}

void TImageList::AddImages(const TImageList& other) {
    if (&other == this) {
        const std::vector<TBitmap> copy = images_;
        for (const TBitmap& b : copy) Add(b);
        return;
    }
    for (const TBitmap& b : other.images_) Add(b);
}

void TImageList::Delete(int i) {
    if (i >= 0 && i < Count()) images_.erase(images_.begin() + i);
}

}  // namespace sba
