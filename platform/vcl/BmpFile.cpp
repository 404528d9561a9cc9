/*
 * Decodes a bitmap file, read wholly into memory, into 0x00RRGGBB pixels. LoadBmpFile checks the
 * signature, header, size, depth and compression, reads the colour table for depths up to 8 bits,
 * then copies the rows into a new picture. The file's bytes are read through TReader, which tests
 * each offset against the length and raises EInvalidGraphic on a short file. The caller's bitmap
 * is replaced as the last step, so a failure on the way leaves it unchanged.
 */
#include "BmpFile.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace sba {

namespace {

constexpr uint32_t kRgb = 0;        // no compression
constexpr uint32_t kBitFields = 3;  // 32 bits with channel masks
constexpr int32_t kMaxSide = 16384;
constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;

// Holds references only, so the bytes and the file name must outlive the reader.
class TReader {
public:
    TReader(const std::vector<uint8_t>& bytes, const std::string& fileName) : bytes_(bytes), name_(fileName) {}
    uint32_t U32(size_t at) const {
        Need(at, 4);
        // Little-endian. Each byte is widened before its shift, since 0x80 or more shifted by 24
        // would not fit a signed int.
        return static_cast<uint32_t>(bytes_[at]) | static_cast<uint32_t>(bytes_[at + 1]) << 8 |
               static_cast<uint32_t>(bytes_[at + 2]) << 16 | static_cast<uint32_t>(bytes_[at + 3]) << 24;
    }
    int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
    uint16_t U16(size_t at) const {
        Need(at, 2);
        return static_cast<uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
    }
    uint8_t U8(size_t at) const {
        Need(at, 1);
        return bytes_[at];
    }
    void Need(size_t at, size_t count) const {
        // Subtracting after the first test avoids the overflow that at + count could have.
        if (at > bytes_.size() || count > bytes_.size() - at) Fail("truncated");
    }
    [[noreturn]] void Fail(const std::string& why) const {
        throw EInvalidGraphic("Bitmap image is not valid (" + why + "): " + name_);
    }

private:
    const std::vector<uint8_t>& bytes_;
    const std::string& name_;
};

uint32_t Xrgb(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
}

}  // namespace

void LoadBmpFile(const std::string& fileName, TBitmap& bitmap) {
    // Folders and FIFOs are no bitmaps; a FIFO would block the read.
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileName, error)) throw EInvalidGraphic("Cannot open bitmap file " + fileName);
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EInvalidGraphic("Cannot open bitmap file " + fileName);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw EInvalidGraphic("Cannot read bitmap file " + fileName);
    const TReader r(bytes, fileName);
    if (r.U16(0) != 0x4D42) r.Fail("no bitmap signature");
    const uint32_t offset = r.U32(10);
    const uint32_t headerSize = r.U32(kFileHeaderSize);
    if (headerSize < kInfoHeaderSize) r.Fail("unsupported header");
    const int32_t width = r.I32(18);
    const int32_t rawHeight = r.I32(22);
    const uint16_t bits = r.U16(28);
    const uint32_t compression = r.U32(30);
    uint32_t colours = r.U32(46);
    // The lower bound on rawHeight also makes its negation below fit: the smallest int32_t has no
    // positive counterpart.
    if (width <= 0 || width > kMaxSide || rawHeight == 0 || rawHeight < -kMaxSide || rawHeight > kMaxSide)
        r.Fail("bad size");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) r.Fail("unsupported depth");
    if (compression == kBitFields && bits == 32) {
        // Only the plain channel layout, which reads like no compression.
        if (r.U32(54) != 0x00FF0000 || r.U32(58) != 0x0000FF00 || r.U32(62) != 0x000000FF) r.Fail("unsupported masks");
    } else if (compression != kRgb) {
        r.Fail("compressed");
    }
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;

    std::vector<uint32_t> palette;
    if (bits <= 8) {
        const uint32_t full = 1u << bits;
        // A count of 0 means the full table, such as 16 entries at 4 bits. A larger count is cut
        // to that, as no pixel can index beyond it.
        if (colours == 0 || colours > full) colours = full;
        const size_t at = kFileHeaderSize + headerSize;
        r.Need(at, static_cast<size_t>(colours) * 4);
        for (uint32_t i = 0; i < colours; ++i)
            palette.push_back(Xrgb(r.U8(at + i * 4 + 2), r.U8(at + i * 4 + 1), r.U8(at + i * 4)));
    }
    // Rows are padded to whole 4-byte units: 5 pixels at 24 bits are 120 bits, and (120 + 31) / 32
    // * 4 = 16 bytes, one of them padding.
    const size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    // Tested before the picture is made, so a short file that claims a large size fails before
    // that memory is taken.
    r.Need(offset, stride * static_cast<size_t>(height));

    TBitmap picture(width, height);
    for (int32_t row = 0; row < height; ++row) {
        const int32_t y = topDown ? row : height - 1 - row;
        const size_t line = offset + static_cast<size_t>(row) * stride;
        uint32_t* target = picture.ScanLine(y);
        for (int32_t x = 0; x < width; ++x) {
            const size_t px = static_cast<size_t>(x);
            if (bits == 24) {
                target[x] = Xrgb(r.U8(line + px * 3 + 2), r.U8(line + px * 3 + 1), r.U8(line + px * 3));
            } else if (bits == 32) {
                target[x] = Xrgb(r.U8(line + px * 4 + 2), r.U8(line + px * 4 + 1), r.U8(line + px * 4));
            } else {
                const size_t bit = px * bits;
                const uint8_t byte = r.U8(line + bit / 8);
                // The leftmost pixel sits in the highest bits. At 4 bits, pixel 1 starts at bit 4
                // and shifts by 8 - 4 - 4 = 0, the low half of byte 0; at 1 bit, pixel 10 is in
                // byte 1 with a shift of 8 - 1 - 2 = 5.
                const uint32_t index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                if (index >= palette.size()) r.Fail("colour index outside the table");
                target[x] = palette[index];
            }
        }
    }
    bitmap = std::move(picture);
}

}  // namespace sba
