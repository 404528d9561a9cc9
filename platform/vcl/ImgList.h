#pragma once
// Image lists: images of one size, by index.
#include <string>
#include <vector>

#include "Classes.h"
#include "Graphics.h"

namespace sba {

class TImageList : public TComponent {
public:
    explicit TImageList(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    std::string ClassName() const override { return "TImageList"; }
    // Setting a size clears the list, as the class library does.
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetSize(int width, int height);
    int Count() const { return static_cast<int>(images_.size()); }
    // Adds the image (scaled by cropping or padding to the list's size) and answers its index.
    // A mask, when given, is kept beside it (white: transparent).
    int Add(const TBitmap& image, const TBitmap& mask = TBitmap());
    // Adds the image with every pixel of MaskColor transparent (black in the image, white in its
    // mask) and answers its index.
    int AddMasked(const TBitmap& image, TColor maskColor);
    // The mask of image I; an empty bitmap for an image added without one.
    const TBitmap& Mask(int i) const { return masks_.at(static_cast<size_t>(i)); }
    // Whether the pixel (x, y) of image I is transparent.
    bool Transparent(int i, int x, int y) const;
    // Appends copies of every image of other.
    void AddImages(const TImageList& other);
    const TBitmap& Image(int i) const { return images_.at(static_cast<size_t>(i)); }
    void Delete(int i);
    void Clear() {
        images_.clear();
        masks_.clear();
    }

private:
    int width_ = 16, height_ = 16;
    std::vector<TBitmap> images_;
    std::vector<TBitmap> masks_;
};

}  // namespace sba
