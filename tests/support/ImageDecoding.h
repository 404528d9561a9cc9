/*
 * Decodes JPEG and PNG bytes held in memory into plain structs of pixels and header facts that a
 * test can compare. Each decoder is a thin wrapper that passes non-empty input to a function in
 * detail, which drives the C library and fills the caller's struct. Library errors come back by
 * longjmp to the setjmp in that function, so a failure shows as ok being false and not as an
 * exception. Fields filled before the error keep their values, so check ok before reading pixels.
 */
#pragma once
// Test readers of the images the system writes: JPEG through libjpeg, PNG through libpng. Test
// programs including this link JPEG::JPEG and PNG::PNG.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <png.h>
#include <string>
#include <vector>

namespace sba::test {

struct DecodedJpeg {
    bool ok = false;
    int width = 0, height = 0, components = 0;
    bool progressive = false;
    bool allQuantOne = false;  // every value of every quantisation table in use is 1
    std::vector<uint8_t> rgb;  // decoded, 3 bytes per pixel, top row first
    // No bounds check: x and y must lie inside the image. With width 4, pixel (1, 2) starts at (2
    // * 4 + 1) * 3 = 27, so R, G and B are bytes 27, 28 and 29.
    uint8_t R(int x, int y) const { return rgb[(static_cast<size_t>(y) * width + x) * 3]; }
    uint8_t G(int x, int y) const { return rgb[(static_cast<size_t>(y) * width + x) * 3 + 1]; }
    uint8_t B(int x, int y) const { return rgb[(static_cast<size_t>(y) * width + x) * 3 + 2]; }
};

namespace detail {
// mgr must stay the first member: libjpeg only hands back a pointer to it, and OnJpegReadError
// casts that pointer to the whole struct to reach jump.
struct JpegReadError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};
// libjpeg requires that error_exit does not return; the jump ends the decoding in its place.
inline void OnJpegReadError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegReadError*>(info->err)->jump, 1); }

// No C++ objects with destructors live in this frame (libjpeg jumps back into it).
inline void DecodeJpegInto(const uint8_t* data, size_t size, DecodedJpeg* out) {
    jpeg_decompress_struct info;
    JpegReadError err;
    std::memset(&info, 0, sizeof info);
    // The error handler and the jump target are set before jpeg_create_decompress, because that
    // call can already report an error.
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnJpegReadError;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        out->ok = false;
        return;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    out->progressive = info.progressive_mode != 0;
    out->components = info.num_components;
    // Starts true and is cleared by a missing table or by a single value other than 1.
    out->allQuantOne = true;
    for (int c = 0; c < info.num_components; ++c) {
        const JQUANT_TBL* table = info.quant_tbl_ptrs[info.comp_info[c].quant_tbl_no];
        if (!table) { out->allQuantOne = false; continue; }
        for (int i = 0; i < DCTSIZE2; ++i)
            if (table->quantval[i] != 1) out->allQuantOne = false;
    }
    // Must come after jpeg_read_header, which sets the default, and before jpeg_start_decompress,
    // which acts on it. A greyscale file thus reports 1 component but still fills 3 bytes per
    // pixel.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out->width = static_cast<int>(info.output_width);
    out->height = static_cast<int>(info.output_height);
    out->rgb.resize(static_cast<size_t>(out->width) * out->height * 3);
    // jpeg_read_scanlines advances output_scanline, which ends the loop and places the next row:
    // at width 10, row 3 starts at byte 90.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out->rgb.data() + static_cast<size_t>(info.output_scanline) * out->width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    out->ok = true;
}
}  // namespace detail

inline DecodedJpeg DecodeJpeg(const std::vector<uint8_t>& bytes) {
    DecodedJpeg d;
    if (!bytes.empty()) detail::DecodeJpegInto(bytes.data(), bytes.size(), &d);
    return d;
}

// The numeric defaults of -1 mark colorType and interlace as not read, since 0 is a valid value
// for both. R, G and B only fit 8-bit samples of colour type 2.
struct DecodedPng {
    bool ok = false;
    int width = 0, height = 0, bitDepth = 0, colorType = -1, interlace = -1;
    std::vector<std::string> textKeys;
    std::vector<uint8_t> rgb;  // as stored, 3 bytes per pixel for colour type 2, top row first
    uint8_t R(int x, int y) const { return rgb[(static_cast<size_t>(y) * width + x) * 3]; }
    uint8_t G(int x, int y) const { return rgb[(static_cast<size_t>(y) * width + x) * 3 + 1]; }
    uint8_t B(int x, int y) const { return rgb[(static_cast<size_t>(y) * width + x) * 3 + 2]; }
};

namespace detail {
struct PngMemSource {
    const uint8_t* data;
    size_t size, pos;
};
inline void OnPngRead(png_structp png, png_bytep out, png_size_t length) {
    auto* src = static_cast<PngMemSource*>(png_get_io_ptr(png));
    // png_error does not return, so the copy never runs past the input: with size 100 and pos 96,
    // a request for 8 bytes ends the decoding.
    if (src->pos + length > src->size) png_error(png, "truncated");
    std::memcpy(out, src->data + src->pos, length);
    src->pos += length;
}
// Replaces libpng's default handler, which prints warnings to stderr.
inline void OnPngReadWarning(png_structp, png_const_charp) {}

// No C++ objects with destructors live in this frame (libpng jumps back into it).
inline void DecodePngInto(const uint8_t* data, size_t size, DecodedPng* out) {
    PngMemSource src{data, size, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, OnPngReadWarning);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        out->ok = false;
        return;
    }
    png_set_read_fn(png, &src, OnPngRead);
    png_read_info(png, info);
    out->width = static_cast<int>(png_get_image_width(png, info));
    out->height = static_cast<int>(png_get_image_height(png, info));
    out->bitDepth = png_get_bit_depth(png, info);
    out->colorType = png_get_color_type(png, info);
    out->interlace = png_get_interlace_type(png, info);
    // No transformations are requested, so this is the stored row size: 30 bytes for 10 pixels of
    // 8-bit RGB, 40 with alpha.
    const size_t rowBytes = png_get_rowbytes(png, info);
    out->rgb.resize(rowBytes * static_cast<size_t>(out->height));
    for (int y = 0; y < out->height; ++y) png_read_row(png, out->rgb.data() + rowBytes * static_cast<size_t>(y), nullptr);
    // Reads the chunks behind the pixels, so that text stored there is found by png_get_text as
    // well.
    png_read_end(png, info);
    png_textp texts = nullptr;
    const int count = png_get_text(png, info, &texts, nullptr);
    // The keys are copied because the text array belongs to info, which is destroyed next.
    for (int i = 0; i < count; ++i) out->textKeys.emplace_back(texts[i].key);
    png_destroy_read_struct(&png, &info, nullptr);
    out->ok = true;
}
}  // namespace detail

inline DecodedPng DecodePng(const std::vector<uint8_t>& bytes) {
    DecodedPng d;
    if (!bytes.empty()) detail::DecodePngInto(bytes.data(), bytes.size(), &d);
    return d;
}

// A file that cannot be opened gives an empty vector, just as an empty file does, and both
// decoders answer that with ok false.
inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

}  // namespace sba::test
