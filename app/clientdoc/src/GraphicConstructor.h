#pragma once
// Graphic constructors: the image kind a report writes its pictures in, and the colour swatch
// files a report shows beside a measurement.
#include <memory>
#include <string>

#include "Forms.h"
#include "GraphicImage.h"

namespace sba {

class TGraphicConstructor {
public:
    virtual ~TGraphicConstructor() = default;
    // A new, empty image object of the constructor's kind.
    virtual std::unique_ptr<TGraphic> CreateGraphic() const = 0;
    // The file extension of that kind, without the ".".
    virtual void GetExtension(std::string& ext) const = 0;
};

// JPEG images at quality 100, progressive, in colour; extension "jpeg".
class TJpegGraphicConstructor : public TGraphicConstructor {
public:
    std::unique_ptr<TGraphic> CreateGraphic() const override;
    void GetExtension(std::string& ext) const override;
};

// FileName := "Color" + Colour in decimal + "." + the constructor's extension. When Folder (empty:
// the current folder) holds no entry of that name, writes a Width x Height swatch filled with
// Colour there; an existing entry (also one of another size, or a link) is reused untouched. A width or height below 1, or more than 2^26
// pixels, raises EConvertError before anything is made.
void GetColorImageFile(const TGraphicConstructor& constructor, const std::string& folder, std::string& fileName,
                       int width, int height, TColor colour);

}  // namespace sba
