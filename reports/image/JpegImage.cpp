/*
 * Encodes a bitmap as JPEG in memory through libjpeg and keeps the bytes until they are saved.
 * Assign checks its input, unpacks the pixels and passes them to EncodeJpeg, then copies the
 * malloc'ed result into the object. A libjpeg error leaves the library by a long jump and becomes
 * an exception only in Assign, outside the C frames.
 */
#include "JpegImage.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>

#include "ImageRows.h"
#include "OutputFile.h"

namespace sba {
namespace {

// mgr must stay the first member: libjpeg hands back only the jpeg_error_mgr pointer, which
// OnJpegError casts to the whole struct.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info) {
    auto* err = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, err->message);
    // libjpeg does not expect error_exit to return, so control has to leave by the jump.
    std::longjmp(err->jump, 1);
}

// Encodes the RGB rows into a malloc'ed buffer. libjpeg's error handler jumps back here, so this
// frame holds no C++ objects with destructors. Answers false with Message set on failure.
bool EncodeJpeg(const uint8_t* rgb, int width, int height, bool gray, bool progressive, int quality,
                unsigned char** out, unsigned long* outSize, char* message) {
    jpeg_compress_struct info;
    JpegError err;
    std::memset(&info, 0, sizeof info);
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnJpegError;
    err.message[0] = 0;
    *out = nullptr;
    *outSize = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        std::free(*out);
        *out = nullptr;
        std::memcpy(message, err.message, JMSG_LENGTH_MAX);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, outSize);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // The order counts: jpeg_set_defaults picks the colour space and would undo an earlier choice,
    // and jpeg_simple_progression builds its scans from the colour components set by then.
    if (gray) jpeg_set_colorspace(&info, JCS_GRAYSCALE);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = static_cast<size_t>(width) * 3;
    // jpeg_write_scanlines advances next_scanline itself, which ends the loop.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + info.next_scanline * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

void TJpegImage::Assign(const TBitmap& bitmap) {
    if (bitmap.Empty()) throw EInvalidGraphic("Cannot encode an empty bitmap as JPEG");
    if (CompressionQuality < 1 || CompressionQuality > 100)
        throw EInvalidGraphic("JPEG quality " + std::to_string(CompressionQuality) + " is outside 1..100");
    const std::vector<uint8_t> rgb = BitmapRgbRows(bitmap);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX];
    if (!EncodeJpeg(rgb.data(), bitmap.Width(), bitmap.Height(), Grayscale, ProgressiveEncoding, CompressionQuality,
                    &buffer, &size, message))
        throw EInvalidGraphic(std::string("JPEG error: ") + message);
    // The copy can run out of memory, and the malloc'ed buffer has no owner that would free it.
    try {
        data_.assign(buffer, buffer + size);
    } catch (...) {
        std::free(buffer);
        throw;
    }
    std::free(buffer);
    width_ = bitmap.Width();
    height_ = bitmap.Height();
}

void TJpegImage::SaveToFile(const std::string& fileName) const { WriteOutputFile(fileName, data_.data(), data_.size()); }

}  // namespace sba
