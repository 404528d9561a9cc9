#pragma once
// The chart-image encoders: a bitmap drawn of a chart becomes a JPEG or PNG image object, owned
// by the caller, or a PNG file.
#include <memory>
#include <string>

#include "Graphics.h"
#include "JpegImage.h"
#include "PngImage.h"

namespace sba {

// The limits of an image asked for from outside: each side 1..16384, at most 2^26 pixels.
// EInvalidGraphic otherwise.
void CheckImageSize(int width, int height);

// A colour, progressive JPEG at quality 100 of Bitmap. Errors propagate.
std::unique_ptr<TJpegImage> BitmapToJpeg(const TBitmap& bitmap);

// A PNG image of Bitmap, or nil when it cannot be made (an empty bitmap, an encoder error).
std::unique_ptr<TPngImage> BitmapToPng(const TBitmap& bitmap);

// Writes Bitmap as an 8-bit RGB PNG without interlace, top row first, with one "Software" text
// chunk. The system passes clNone as TransparentColor only; the file never carries transparency.
// The file is written whole; a link in its place is replaced. Raises EInOutError "Error Opening
// File " + FileName + "!" and the reason when the file cannot be created, and "Error Writing PNG
// File!" followed by the reason when encoding or writing fails; nothing is created then.
void WriteBitmapToPngFile(const std::string& fileName, const TBitmap& bitmap, TColor transparentColor = clNone);

}  // namespace sba
