// Whole-image decoders of the checker.
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <vector>

#include "OutputCheck.h"

namespace sba {

// Decodes a PNG, JPEG or GIF file to its end and gives its size, so that a good header followed by
// broken data still counts as a failure. DecodeImageFile picks the decoder by the file's
// extension, and the pixels are thrown away. The JPEG path is split: DecodeJpegFile owns the file
// and the row buffer, while DecodeJpegStream is the frame that libjpeg's errors jump back to.
// Width and height mean something only when the answer is true.
bool DecodePngFile(const std::string& file, int& width, int& height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    // The size depends on the format set just above: RGBA takes 4 bytes a pixel, so 10 by 5 pixels
    // need 200 bytes.
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return width > 0 && height > 0;
}

namespace {

struct JpegError {
    // Must stay the first member, because OnJpegError casts libjpeg's pointer to it back to the
    // whole struct.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void OnJpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void QuietJpegMessage(j_common_ptr) {}

// No object with a destructor lives in this frame: libjpeg jumps back into it.
bool DecodeJpegStream(std::FILE* in, JSAMPLE* row, size_t rowSize, int* width, int* height) {
    jpeg_decompress_struct info;
    JpegError err;
    std::memset(&info, 0, sizeof info);
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnJpegError;
    err.mgr.output_message = QuietJpegMessage;
    // Set before the first libjpeg call that can fail; the zeroed info lets the cleanup run even
    // if creation itself fails.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, in);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (static_cast<size_t>(info.output_width) * 3 > rowSize) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row};
        jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    *width = static_cast<int>(info.output_width);
    *height = static_cast<int>(info.output_height);
    const bool clean = err.mgr.num_warnings == 0;  // a truncated file only warns
    jpeg_destroy_decompress(&info);
    return clean;
}

}  // namespace

bool DecodeJpegFile(const std::string& file, int& width, int& height) {
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return false;
    // Holds 65536 RGB pixels, more than the 65535 a JPEG header can state.
    std::vector<JSAMPLE> row(3 * 65536);
    const bool ok = DecodeJpegStream(in, row.data(), row.size(), &width, &height);
    std::fclose(in);
    return ok && width > 0 && height > 0;
}

bool DecodeGifFile(const std::string& file, int& width, int& height) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
    if (!gif) return false;
    const bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0 && gif->SWidth > 0 && gif->SHeight > 0;
    // Copied before the close, which frees gif.
    width = gif->SWidth;
    height = gif->SHeight;
    DGifCloseFile(gif, &error);
    return ok;
}

bool DecodeImageFile(const std::string& file, int& width, int& height) {
    std::string ext = std::filesystem::path(file).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".png") return DecodePngFile(file, width, height);
    if (ext == ".jpg" || ext == ".jpeg") return DecodeJpegFile(file, width, height);
    if (ext == ".gif") return DecodeGifFile(file, width, height);
    return false;
}

}  // namespace sba
