/*
 * Checks that bitmaps become correct PNG and JPEG data, by encoding small pictures and decoding
 * the bytes again with the test decoders. A picture with a different colour in two opposite
 * corners shows at once whether rows are upside down or colour channels exchanged. The same
 * bitmaps go through the direct file writer and through the image objects, whose saved file must
 * equal the data they hold. Failures differ by route: the file writer raises EInOutError,
 * BitmapToPng answers null, and the JPEG side raises EInvalidGraphic.
 */
#include "ImageEncoding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "ImageDecoding.h"
#include "TestSupport.h"

namespace sba {
namespace {

// A TColor keeps red in its lowest byte and blue in the third, so 0x0000FF is red. An encoder that
// copied the bytes in the wrong order would exchange the two.
constexpr TColor Red = 0x0000FF, Blue = 0xFF0000, Green = 0x00FF00;

// 3 by 2: red at the top left, blue at the bottom right, green elsewhere.
TBitmap Corners() {
    TBitmap b(3, 2);
    b.Fill(Green);
    b.SetPixels(0, 0, Red);
    b.SetPixels(2, 1, Blue);
    return b;
}

void ExpectRgb(const test::DecodedPng& d, int x, int y, int r, int g, int b) {
    EXPECT_EQ(d.R(x, y), r) << x << "," << y;
    EXPECT_EQ(d.G(x, y), g) << x << "," << y;
    EXPECT_EQ(d.B(x, y), b) << x << "," << y;
}

TEST(WriteBitmapToPngFileTest, WritesAnUprightRgbFileWithOneSoftwareChunk) {
    test::TempDir dir;
    const std::string path = dir.file("c.png");
    WriteBitmapToPngFile(path, Corners(), clNone);
    const test::DecodedPng d = test::DecodePng(test::ReadFileBytes(path));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 3);
    EXPECT_EQ(d.height, 2);
    EXPECT_EQ(d.bitDepth, 8);
    // In PNG, colour type 2 is plain RGB without a palette or an alpha channel.
    EXPECT_EQ(d.colorType, 2);
    EXPECT_EQ(d.interlace, 0);
    ASSERT_EQ(d.textKeys.size(), 1u);
    EXPECT_EQ(d.textKeys[0], "Software");
    ExpectRgb(d, 0, 0, 255, 0, 0);
    ExpectRgb(d, 1, 0, 0, 255, 0);
    ExpectRgb(d, 0, 1, 0, 255, 0);
    ExpectRgb(d, 2, 1, 0, 0, 255);

    // An existing file is replaced whole.
    TBitmap small(1, 1);
    // The new bitmap was never filled, yet reads back as 255, 255, 255: a fresh bitmap is white.
    WriteBitmapToPngFile(path, small);
    const test::DecodedPng again = test::DecodePng(test::ReadFileBytes(path));
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.width, 1);
    ExpectRgb(again, 0, 0, 255, 255, 255);

    // A link in the file's place is replaced by the file, never written through.
    const std::string victim = dir.write("victim.png", "keep");
    std::filesystem::create_symlink(victim, dir.file("link.png"));
    WriteBitmapToPngFile(dir.file("link.png"), small);
    // symlink_status looks at the link itself. Plain status would follow it and call a link to a
    // regular file regular too.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir.file("link.png"))));
    EXPECT_TRUE(test::DecodePng(test::ReadFileBytes(dir.file("link.png"))).ok);
    EXPECT_EQ(test::ReadWholeFile(victim), "keep");
}

TEST(WriteBitmapToPngFileTest, FilesThatCannotBeOpenedRaiseAndNothingIsCreated) {
    test::TempDir dir;
    const std::string missing = dir.file("missing") + "/c.png";
    try {
        WriteBitmapToPngFile(missing, Corners());
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        // The message is made of the path and the system's reason for the failed open.
        EXPECT_STREQ(e.what(), ("Error Opening File " + missing + "! No such file or directory").c_str());
    }
    // A folder and a FIFO of that name are refused without blocking.
    const std::string fifo = dir.file("fifo.png");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(WriteBitmapToPngFile(fifo, Corners()), EInOutError);
    EXPECT_THROW(WriteBitmapToPngFile(dir.str(), Corners()), EInOutError);
    // The missing parent folder is not created on the way to the error.
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

TEST(WriteBitmapToPngFileTest, AnEmptyBitmapIsAWriteError) {
    test::TempDir dir;
    try {
        WriteBitmapToPngFile(dir.file("e.png"), TBitmap());
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        // The file writer puts its own prefix before the encoder's reason.
        EXPECT_STREQ(e.what(), "Error Writing PNG File! Cannot encode an empty bitmap as PNG");
    }
}

TEST(BitmapToPngTest, HoldsThePngOfTheBitmapOrNil) {
    const auto png = BitmapToPng(Corners());
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->Width(), 3);
    EXPECT_EQ(png->Height(), 2);
    const test::DecodedPng d = test::DecodePng(png->Data());
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.colorType, 2);
    ExpectRgb(d, 0, 0, 255, 0, 0);
    ExpectRgb(d, 2, 1, 0, 0, 255);

    test::TempDir dir;
    png->SaveToFile(dir.file("p.png"));
    EXPECT_EQ(test::ReadFileBytes(dir.file("p.png")), png->Data());
    EXPECT_THROW(png->SaveToFile(dir.file("missing/p.png")), EInOutError);

    // An empty bitmap is no error here but gives null, so a caller must test the result. One side
    // of 0 is enough to count as empty.
    EXPECT_EQ(BitmapToPng(TBitmap()), nullptr);
    EXPECT_EQ(BitmapToPng(TBitmap(0, 5)), nullptr);
}

TEST(BitmapToJpegTest, IsAProgressiveColourJpegAtQuality100) {
    TBitmap b(40, 24);
    b.Fill(Blue);
    // The red block covers x 0 to 19 and y 0 to 11, the top left quarter. The pixels sampled below
    // lie well away from its edges, where JPEG blurs the colours.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) b.SetPixels(x, y, Red);
    const auto jpeg = BitmapToJpeg(b);
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->Width(), 40);
    EXPECT_EQ(jpeg->Height(), 24);
    const test::DecodedJpeg d = test::DecodeJpeg(jpeg->Data());
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 40);
    EXPECT_EQ(d.height, 24);
    EXPECT_TRUE(d.progressive);
    EXPECT_EQ(d.components, 3);
    // At quality 100 every quantiser step is 1, so this shows that the quality setting reached the
    // encoder.
    EXPECT_TRUE(d.allQuantOne);
    // Lossy, but at quality 100 the colours stay close, upright and not exchanged.
    EXPECT_GT(d.R(2, 2), 240);
    EXPECT_LT(d.B(2, 2), 16);
    EXPECT_GT(d.B(37, 21), 240);
    EXPECT_LT(d.R(37, 21), 16);

    test::TempDir dir;
    jpeg->SaveToFile(dir.file("j.jpeg"));
    EXPECT_EQ(test::ReadFileBytes(dir.file("j.jpeg")), jpeg->Data());
}

TEST(BitmapToJpegTest, ErrorsReachTheCaller) {
    EXPECT_THROW(BitmapToJpeg(TBitmap()), EInvalidGraphic);
    TJpegImage jpeg;
    // The setting itself is accepted, and the error comes only from Assign. The image then stays
    // empty, with a width of 0.
    jpeg.CompressionQuality = 0;
    EXPECT_THROW(jpeg.Assign(TBitmap(2, 2)), EInvalidGraphic);
    EXPECT_EQ(jpeg.Width(), 0);
}

TEST(JpegImageTest, SettingsApplyToTheNextAssign) {
    TJpegImage jpeg;
    jpeg.Assign(Corners());
    test::DecodedJpeg d = test::DecodeJpeg(jpeg.Data());
    ASSERT_TRUE(d.ok);
    // A fresh TJpegImage is neither progressive nor at full quality, so BitmapToJpeg must set both
    // itself.
    EXPECT_FALSE(d.progressive);
    EXPECT_FALSE(d.allQuantOne);
    jpeg.Grayscale = true;
    jpeg.Assign(Corners());
    d = test::DecodeJpeg(jpeg.Data());
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.components, 1);
}

}  // namespace
}  // namespace sba
