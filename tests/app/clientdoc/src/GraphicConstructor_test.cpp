/*
 * Checks GetColorImageFile, which puts a one-colour swatch image into a folder and hands back the
 * file's name. The constructor passed in supplies the extension and the image object, the object
 * receives the pixels as a bitmap and saves itself, and the tests decode the saved file to compare
 * size and colour. A small PNG graphic built on libpng makes exact pixel checks possible, while
 * the JPEG constructor is checked within tolerances. A save counter shared by the PNG graphics
 * shows whether a call wrote a file at all.
 */
#include "GraphicConstructor.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ImageDecoding.h"
#include "TestSupport.h"

namespace sba {
namespace {

// A PNG image object for the tests, written with libpng's simple interface.
class TTestPngGraphic : public TGraphic {
public:
    // Unpacks each pixel from 0xRRGGBB into three bytes, row by row and without padding, so a red
    // pixel 0xFF0000 becomes 255, 0, 0. The casts drop whatever sits above the low eight bits.
    // Clearing first makes a second Assign replace the picture instead of appending to it.
    void Assign(const TBitmap& bitmap) override {
        width_ = bitmap.Width();
        height_ = bitmap.Height();
        rgb_.clear();
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const uint32_t p = bitmap.Pixel(x, y);
                rgb_.insert(rgb_.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)});
            }
    }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void SaveToFile(const std::string& fileName) const override {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(width_);
        image.height = static_cast<png_uint_32>(height_);
        image.format = PNG_FORMAT_RGB;
        // A row stride of 0 tells libpng that the rows are tightly packed, which matches how
        // Assign fills the buffer. A failed write throws before the counter moves, so only
        // completed files are counted.
        if (!png_image_write_to_file(&image, fileName.c_str(), 0, rgb_.data(), 0, nullptr))
            throw EInOutError("Cannot write " + fileName);
        ++saves;
    }
    // Shared by all instances and not reset between tests, so a test must compare it with a value
    // taken beforehand.
    static int saves;

private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> rgb_;
};
int TTestPngGraphic::saves = 0;

class TTestPngConstructor : public TGraphicConstructor {
public:
    std::unique_ptr<TGraphic> CreateGraphic() const override { return std::make_unique<TTestPngGraphic>(); }
    void GetExtension(std::string& ext) const override { ext = "png"; }
};

struct Decoded {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// Decodes to packed RGB whatever the file's own pixel format. On failure the result is an empty
// Decoded, whose zero width makes the size assertions fail.
Decoded ReadPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Decoded d;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return d;
    // The format has to be set between the two read steps: the first fills in the file's own
    // format, and PNG_IMAGE_SIZE depends on this field. For a 7 by 3 picture it gives 7 * 3 * 3 =
    // 63 bytes.
    image.format = PNG_FORMAT_RGB;
    d.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, d.rgb.data(), 0, nullptr)) return {};
    d.width = static_cast<int>(image.width);
    d.height = static_cast<int>(image.height);
    return d;
}

class ColorImageFileTest : public ::testing::Test {
protected:
    test::TempDir dir;
    TTestPngConstructor png;
    std::string name;
};

// The colour appears in the file name as a decimal number, so 0x0000FF gives Color255 and 0xFF0000
// gives Color16711680.
TEST_F(ColorImageFileTest, WritesASwatchOfTheColourAndSize) {
    GetColorImageFile(png, dir.str(), name, 7, 3, 0x0000FF);
    EXPECT_EQ(name, "Color255.png");
    const Decoded d = ReadPng(dir.file(name));
    ASSERT_EQ(d.width, 7);
    ASSERT_EQ(d.height, 3);
    for (size_t i = 0; i < d.rgb.size(); i += 3) {
        EXPECT_EQ(d.rgb[i], 255);  // red, as 0x0000FF is in the BBGGRR layout
        EXPECT_EQ(d.rgb[i + 1], 0);
        EXPECT_EQ(d.rgb[i + 2], 0);
    }
    GetColorImageFile(png, dir.str() + "/", name, 2, 2, 0xFF0000);  // a trailing separator is fine
    EXPECT_EQ(name, "Color16711680.png");
    // Index 2 is the blue byte of the first pixel, since 0xFF0000 is blue in the BBGGRR layout.
    EXPECT_EQ(ReadPng(dir.file(name)).rgb[2], 255);
}

// An entry of the right name is enough: its content and size are not looked at, and the name is
// still handed back.
TEST_F(ColorImageFileTest, AnExistingEntryIsReusedUntouched) {
    const std::string path = dir.write("Color255.png", "not an image");
    const int saves = TTestPngGraphic::saves;
    GetColorImageFile(png, dir.str(), name, 10, 10, 255);
    EXPECT_EQ(name, "Color255.png");
    EXPECT_EQ(test::ReadWholeFile(path), "not an image");
    EXPECT_EQ(TTestPngGraphic::saves, saves);

    // A link of that name is not written through, even when it dangles.
    const std::string target = dir.file("elsewhere.png");
    ASSERT_EQ(::symlink(target.c_str(), dir.file("Color0.png").c_str()), 0);
    GetColorImageFile(png, dir.str(), name, 4, 4, 0);
    // The exists call follows links, so a false result means the link's target was not created.
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(ColorImageFileTest, SizesOutsideTheLimitsRaiseBeforeAnythingIsWritten) {
    // The last pair has two positive sides but 16384 * 8192 = 134217728 pixels, so size is also
    // limited from above.
    const struct { int w, h; } cases[] = {{0, 10}, {10, 0}, {-1, 5}, {1 << 14, 1 << 13}};
    for (const auto& c : cases) {
        name = "unchanged";
        EXPECT_THROW(GetColorImageFile(png, dir.str(), name, c.w, c.h, 255), EConvertError) << c.w << "x" << c.h;
        EXPECT_EQ(name, "unchanged");
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(ColorImageFileTest, TheJpegConstructorWritesAProgressiveColourJpeg) {
    TJpegGraphicConstructor jpeg;
    std::string ext;
    jpeg.GetExtension(ext);
    EXPECT_EQ(ext, "jpeg");
    GetColorImageFile(jpeg, dir.str(), name, 16, 8, 0x0000FF);
    EXPECT_EQ(name, "Color255.jpeg");
    const test::DecodedJpeg d = test::DecodeJpeg(test::ReadFileBytes(dir.file(name)));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 16);
    EXPECT_EQ(d.height, 8);
    EXPECT_TRUE(d.progressive);
    EXPECT_EQ(d.components, 3);
    EXPECT_TRUE(d.allQuantOne);
    // JPEG is lossy, so the colour is compared in ranges, at a pixel in the middle of the 16 by 8
    // picture.
    EXPECT_GT(d.R(8, 4), 240);
    EXPECT_LT(d.G(8, 4), 16);
    EXPECT_LT(d.B(8, 4), 16);
}

// The function does not create a missing folder; the failed save surfaces as EInOutError and
// leaves nothing behind.
TEST_F(ColorImageFileTest, AnUnwritableFolderRaises) {
    EXPECT_THROW(GetColorImageFile(png, dir.file("missing"), name, 2, 2, 255), EInOutError);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace sba
