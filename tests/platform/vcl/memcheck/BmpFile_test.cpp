// Bitmap files read into a TBitmap at every supported depth and row order, the files refused as
// invalid, and the image list's masked images.
#include "BmpFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ImgList.h"
#include "TestSupport.h"

namespace sba {
namespace {

// Writes a value low byte first, as bitmap files store it. The string must already reach past the
// last byte written, since nothing is appended.
void Put16(std::string& s, size_t at, uint32_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A 3 x 2 picture: row 0 red, green, blue; row 1 white, black, silver (0x00RRGGBB).
const uint32_t kPicture[2][3] = {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0x000000, 0xC0C0C0}};
// Every colour of kPicture has to appear here, because BmpBytes searches this table for its index
// without checking for the end.
const uint32_t kPalette[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0xC0C0C0};

// The picture as a file of Bits bits per pixel (1 bit: palette black and white, pixels by
// luminance), rows bottom-up unless TopDown.
std::string BmpBytes(int bits, bool topDown, uint32_t compression = 0) {
    const int width = 3, height = 2;
    // Two entries for 1 bit, six for 4 and 8 bits, and none for 24 and 32, where pixels hold their
    // colour directly.
    const uint32_t paletteSize = bits == 1 ? 2 : bits <= 8 ? 6 : 0;
    // Rows are padded to whole groups of four bytes. At 24 bits, (72 + 31) / 32 * 4 = 12 bytes for
    // 9 bytes of colour; at 1 bit, 34 / 32 * 4 = 4.
    const size_t stride = (static_cast<size_t>(width) * static_cast<size_t>(bits) + 31) / 32 * 4;
    // A 14-byte file header, a 40-byte info header and four bytes for each palette entry come
    // before the pixels: 78 bytes at 8 bits.
    const size_t offset = 14 + 40 + paletteSize * 4;
    std::string s(offset + stride * height, '\0');
    s[0] = 'B', s[1] = 'M';
    Put32(s, 2, static_cast<uint32_t>(s.size()));
    Put32(s, 10, static_cast<uint32_t>(offset));
    Put32(s, 14, 40);
    Put32(s, 18, width);
    // A negative height marks rows stored from the top down; -2 is written as its unsigned 32-bit
    // pattern.
    Put32(s, 22, static_cast<uint32_t>(topDown ? -height : height));
    Put16(s, 26, 1);
    Put16(s, 28, static_cast<uint32_t>(bits));
    Put32(s, 30, compression);
    Put32(s, 46, paletteSize);
    const uint32_t mono[] = {0x000000, 0xFFFFFF};
    for (uint32_t i = 0; i < paletteSize; ++i) Put32(s, 54 + i * 4, bits == 1 ? mono[i] : kPalette[i]);
    for (int y = 0; y < height; ++y) {
        const size_t line = offset + static_cast<size_t>(topDown ? y : height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            const uint32_t c = kPicture[y][x];
            const size_t px = static_cast<size_t>(x);
            if (bits >= 24) {
                const size_t at = line + px * static_cast<size_t>(bits / 8);
                // Colour bytes run blue, green, red. At 32 bits the fourth byte keeps the zero the
                // string was filled with.
                s[at] = static_cast<char>(c & 0xFF), s[at + 1] = static_cast<char>((c >> 8) & 0xFF);
                s[at + 2] = static_cast<char>(c >> 16);
                continue;
            }
            uint32_t index = 0;
            if (bits == 1) {
                // Silver counts as white here, and Expected has to use the same rule.
                index = c == 0xFFFFFF || c == 0xC0C0C0 ? 1 : 0;
            } else {
                while (kPalette[index] != c) ++index;
            }
            // Pixels fill each byte from its high bits down. At 4 bits, pixel 0 is shifted by 4,
            // pixel 1 by 0, and pixel 2 starts the next byte, shifted by 4 again.
            const size_t bit = px * static_cast<size_t>(bits);
            s[line + bit / 8] = static_cast<char>(static_cast<uint8_t>(s[line + bit / 8]) |
                                                  index << (8 - bits - static_cast<int>(bit % 8)));
        }
    }
    return s;
}

// The colour a reader should return: the exact one, except at 1 bit, where the file can hold only
// black and white.
uint32_t Expected(int bits, int x, int y) {
    const uint32_t c = kPicture[y][x];
    return bits == 1 ? (c == 0xFFFFFF || c == 0xC0C0C0 ? 0xFFFFFF : 0) : c;
}

TEST(BmpFile, EveryDepthAndRowOrder) {
    test::TempDir dir;
    for (int bits : {1, 4, 8, 24, 32})
        for (bool topDown : {false, true}) {
            const std::string file = dir.write("p.bmp", BmpBytes(bits, topDown));
            TBitmap b;
            LoadBmpFile(file, b);
            ASSERT_EQ(b.Width(), 3) << bits;
            ASSERT_EQ(b.Height(), 2) << bits;
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x)
                    EXPECT_EQ(b.Pixel(x, y) & 0xFFFFFF, Expected(bits, x, y)) << bits << " " << topDown << " " << x << y;
        }
    // 32 bits with the plain channel masks read the same.
    std::string fields = BmpBytes(32, false, 3);
    // Compression 3 puts three channel masks between the info header and the pixels. The 12
    // inserted bytes move the pixels, so their offset has to become 66.
    fields.insert(54, 12, '\0');
    Put32(fields, 10, 54 + 12);
    Put32(fields, 54, 0x00FF0000), Put32(fields, 58, 0x0000FF00), Put32(fields, 62, 0x000000FF);
    TBitmap b;
    LoadBmpFile(dir.write("f.bmp", fields), b);
    EXPECT_EQ(b.Pixel(2, 0) & 0xFFFFFF, 0x0000FFu);
}

TEST(BmpFile, InvalidFilesLeaveTheBitmap) {
    test::TempDir dir;
    const std::string good = BmpBytes(8, false);
    std::string badIndex = BmpBytes(8, false);
    badIndex[14 + 40 + 6 * 4] = 9;  // the first pixel, past the six colours
    std::string negativeWidth = good;
    Put32(negativeWidth, 18, static_cast<uint32_t>(-3));
    std::string huge = good;
    // With four bytes a row, 2^30 rows need 2^32 bytes, which is 0 in 32-bit arithmetic. The size
    // must be checked in a wider type or the file would seem long enough.
    Put32(huge, 22, 1u << 30);
    std::string farOffset = good;
    // This offset lies far past the end of a file of only 86 bytes.
    Put32(farOffset, 10, 0xFFFFFFF0u);
    std::string depth = good;
    Put16(depth, 28, 16);
    std::string oldHeader = good;
    Put32(oldHeader, 14, 12);
    // Each entry breaks one thing in a file that would otherwise load. The palette starts at byte
    // 54, so 60 bytes end inside its second entry; "other masks" announces channel masks but has
    // pixel bytes where they belong.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"signature", "XY" + good.substr(2)},
        {"truncated header", good.substr(0, 30)},
        {"truncated pixels", good.substr(0, good.size() - 1)},
        {"truncated palette", good.substr(0, 60)},
        {"compressed", BmpBytes(8, false, 1)},
        {"other masks", BmpBytes(32, false, 3)},
        {"index", badIndex},
        {"negative width", negativeWidth},
        {"huge height", huge},
        {"offset", farOffset},
        {"16 bits", depth},
        {"old header", oldHeader},
    };
    for (const auto& [name, bytes] : cases) {
        // The bitmap starts at 5 x 5, unlike the 3 x 2 file, so a load that resized it before
        // failing would show in the width.
        TBitmap b(5, 5);
        EXPECT_THROW(LoadBmpFile(dir.write("bad.bmp", bytes), b), EInvalidGraphic) << name;
        EXPECT_EQ(b.Width(), 5) << name;
    }
    TBitmap b(5, 5);
    EXPECT_THROW(LoadBmpFile(dir.file("missing.bmp"), b), EInvalidGraphic);
    EXPECT_THROW(LoadBmpFile(dir.path().string(), b), EInvalidGraphic);  // a folder
    const std::string fifo = dir.file("fifo.bmp");
    // Nobody writes to this pipe, and a plain blocking open for reading would wait for a writer,
    // so the loader has to refuse it without waiting.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(LoadBmpFile(fifo, b), EInvalidGraphic);
}

TEST(ImageList, MaskedImages) {
    TImageList list;
    list.SetSize(3, 2);
    TBitmap picture(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) picture.SetPixel(x, y, kPicture[y][x]);
    EXPECT_EQ(list.Add(picture), 0);
    EXPECT_EQ(list.AddMasked(picture, clSilver), 1);
    // An image added without a mask colour keeps an empty mask, and no mask means that no pixel is
    // transparent, silver ones included.
    EXPECT_TRUE(list.Mask(0).Empty());
    EXPECT_FALSE(list.Transparent(0, 2, 1));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const bool silver = kPicture[y][x] == 0xC0C0C0;
            EXPECT_EQ(list.Transparent(1, x, y), silver) << x << y;
            // Transparent pixels are stored as black, so the mask is what tells them from real
            // black such as pixel (1, 1).
            EXPECT_EQ(list.Image(1).Pixel(x, y) & 0xFFFFFF, silver ? 0u : kPicture[y][x]);
        }
    // The list is its own source, so just the two images present at the start may be copied; image
    // 3 is then the copy of masked image 1.
    list.AddImages(list);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_TRUE(list.Transparent(3, 2, 1));
    list.Delete(1);
    // Deleting has to move masks along with images: the plain copy slides from 2 to 1 and the
    // masked one from 3 to 2.
    EXPECT_FALSE(list.Transparent(1, 2, 1));
    EXPECT_TRUE(list.Transparent(2, 2, 1));
}

}  // namespace
}  // namespace sba
