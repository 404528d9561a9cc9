#pragma once
// TGraphic: an image object that encodes a bitmap in a file format (JPEG, PNG) and writes it to a
// file. Graphic constructors make one of their kind; the encoders implement it.
#include <string>

#include "Graphics.h"
#include "SysUtils.h"

namespace sba {

// An image object that cannot take a bitmap or cannot be encoded.
class EInvalidGraphic : public Exception { using Exception::Exception; };

class TGraphic {
public:
    virtual ~TGraphic() = default;
    // Encodes Bitmap; Width and Height become the bitmap's.
    virtual void Assign(const TBitmap& bitmap) = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Writes the encoded image to FileName; EInOutError when it cannot be written.
    virtual void SaveToFile(const std::string& fileName) const = 0;
};

}  // namespace sba
