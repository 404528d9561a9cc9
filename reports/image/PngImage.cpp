/*
 * Encodes a bitmap as PNG in memory through libpng, for an image object to keep or for a direct
 * write to a file. Both ways go through PngBytes, which lends its vector to EncodePng by way of a
 * PngSink; the callbacks append the output there and leave an error text beside it. An error jumps
 * back into EncodePng, which answers false, and PngBytes turns that into an exception.
 */
#include "PngImage.h"

#include <bit>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <png.h>

#include "ImageEncoding.h"
#include "ImageRows.h"
#include "OutputFile.h"

namespace sba {
namespace {

// One sink serves as libpng's I/O pointer and its error pointer. The vector belongs to PngBytes,
// outside the frame that the long jump returns to.
struct PngSink {
    std::vector<uint8_t>* bytes;
    char message[200];
};

void OnPngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    // A C++ exception must not unwind through libpng's C frames, so a failed insert is reported as
    // a libpng error.
    try {
        sink->bytes->insert(sink->bytes->end(), data, data + length);
    } catch (...) {
        png_error(png, "out of memory");
    }
}

// Nothing is buffered here, but a null callback would make libpng use its stdio flush, which takes
// the I/O pointer for a FILE.
void OnPngFlush(png_structp) {}

void OnPngError(png_structp png, png_const_charp message) {
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    // strncpy adds no terminator when the text fills the space, so the last byte is set
    // separately; a message of 250 characters keeps its first 199.
    std::strncpy(sink->message, message ? message : "", sizeof sink->message - 1);
    sink->message[sizeof sink->message - 1] = 0;
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Encodes the bitmap's rows (top row first) as an 8-bit RGB PNG with one "Software" text chunk,
// straight from its 0x00RRGGBB pixels: libpng drops the unused byte and orders the other three. Its
// error handler jumps back here, so this frame holds no C++ objects with destructors.
bool EncodePng(const TBitmap& bitmap, PngSink* sink) {
    const int width = bitmap.Width(), height = bitmap.Height();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, OnPngError, OnPngWarning);
    if (!png) {
        std::strcpy(sink->message, "cannot create the PNG writer");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::strcpy(sink->message, "cannot create the PNG writer");
        return false;
    }
    // png and info get their values before setjmp and keep them until the cleanup, so both are
    // still defined after a jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, OnPngWrite, OnPngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_text text;
    std::memset(&text, 0, sizeof text);
    char key[] = "Software";
    char value[] = "sba chart image writer";
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = key;
    text.text = value;
    text.text_length = std::strlen(value);
    png_set_text(png, info, &text, 1);
    png_write_info(png, info);
    // The conversions are set after png_write_info, so the header still describes three-channel
    // RGB and only the rows are converted. On a little-endian machine the pixel 0x00112233 lies in
    // memory as 33 22 11 00.
    if constexpr (std::endian::native == std::endian::little) {
        png_set_filler(png, 0, PNG_FILLER_AFTER);  // bytes B, G, R, unused
        png_set_bgr(png);
    } else {
        png_set_filler(png, 0, PNG_FILLER_BEFORE);  // bytes unused, R, G, B
    }
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(reinterpret_cast<const png_byte*>(bitmap.ScanLine(y))));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::vector<uint8_t> PngBytes(const TBitmap& bitmap) {
    if (bitmap.Empty()) throw EInvalidGraphic("Cannot encode an empty bitmap as PNG");
    std::vector<uint8_t> bytes;
    PngSink sink{&bytes, {}};
    if (!EncodePng(bitmap, &sink))
        throw EInvalidGraphic(std::string("PNG error: ") + sink.message);
    return bytes;
}

}  // namespace

void TPngImage::Assign(const TBitmap& bitmap) {
    // Encoding comes first: if it throws, the earlier bytes and size stay together.
    data_ = PngBytes(bitmap);
    width_ = bitmap.Width();
    height_ = bitmap.Height();
}

void TPngImage::SaveToFile(const std::string& fileName) const { WriteOutputFile(fileName, data_.data(), data_.size()); }

void WriteBitmapToPngFile(const std::string& fileName, const TBitmap& bitmap, TColor) {
    // Opening and writing have separate try blocks because their error texts differ. Commit comes
    // after encoding and writing, so a failure in either never reaches it.
    std::unique_ptr<TOutputFile> out;
    try {
        out = std::make_unique<TOutputFile>(fileName);
    } catch (const EOutputError& e) {
        throw EInOutError("Error Opening File " + fileName + "! " + e.Reason());
    }
    try {
        const std::vector<uint8_t> bytes = PngBytes(bitmap);
        out->Write(bytes.data(), bytes.size());
        out->Commit();
    } catch (const Exception& e) {
        throw EInOutError(std::string("Error Writing PNG File! ") + e.what());
    }
}

}  // namespace sba
