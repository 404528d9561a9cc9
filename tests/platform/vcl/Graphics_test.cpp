/*
 * Checks the drawing basics: colours, fonts, bitmaps and text measuring. Two colour layouts meet
 * here, a TColor with red in the lowest byte and a bitmap pixel with red in the third, and the
 * bitmap converts between them. Text is measured through one replaceable metrics object shared by
 * all callers, so a test that swaps it has to put the old one back.
 */
#include "Graphics.h"

#include <gtest/gtest.h>

using namespace sba;

TEST(GraphicsTest, SystemColoursGoThroughThePalette) {
    // System colours carry the top bit and an index that is looked up in a palette. Ordinary
    // colours, clNone and clDefault pass unchanged, and an index without an entry, such as 200,
    // gives black.
    struct Case { TColor color; TColor rgb; } cases[] = {
        {clWindow, RGB(0xFF, 0xFF, 0xFF)},      {clWindowText, RGB(0, 0, 0)},
        {clBtnFace, RGB(0xD4, 0xD0, 0xC8)},     {clHighlight, RGB(0x0A, 0x24, 0x6A)},
        {clInfoBk, RGB(0xFF, 0xFF, 0xE1)},      {clGradientInactiveCaption, RGB(0xC0, 0xC0, 0xC0)},
        {clRed, clRed},                         {clNone, clNone},
        {clDefault, clDefault},                 {clSystemColor | 200, clBlack},
    };
    for (const Case& c : cases) EXPECT_EQ(ColorToRGB(c.color), c.rgb) << std::hex << c.color;
    EXPECT_NE(ColorToRGB(clBtnFace), ColorToRGB(clWindow));
    EXPECT_EQ(clWindow, 0x80000005u);
    EXPECT_EQ(clBtnFace, 0x8000000Fu);
    EXPECT_EQ(clInfoBk, 0x80000018u);
    EXPECT_EQ(GetRValue(0x00332211), 0x11);
    EXPECT_EQ(GetBValue(0x00332211), 0x33);
}

TEST(GraphicsTest, FontSizeAndHeight) {
    TFont f;
    EXPECT_EQ(f.Height, -11);
    // Size is in points and Height in negative pixels, matching 96 pixels to the inch: 8 * 96 / 72
    // = 10.67 rounds to 11, and 14 gives 18.67, so 19.
    EXPECT_EQ(f.Size, 8);
    f.Size = 10;
    EXPECT_EQ(f.Height, -13);
    f.Height = -13;
    EXPECT_EQ(f.Size, 10);
    f.Size = 14;
    EXPECT_EQ(f.Height, -19);
    TFont copy = f;
    copy.Size = 8;  // the copy's size writes the copy
    EXPECT_EQ(f.Height, -19);
    EXPECT_EQ(copy.Height, -11);
    f.Style = fsBold | fsItalic;
    EXPECT_TRUE(f.Bold());
}

TEST(GraphicsTest, BitmapIsRgb24TopRowFirst) {
    TBitmap b(3, 2);
    // Three pixels of four bytes make a row of 12 bytes, without further padding.
    EXPECT_EQ(b.Stride(), 12);
    EXPECT_EQ(b.Pixel(0, 0), 0x00FFFFFFu);  // new pixels are white
    b.SetPixels(2, 1, RGB(0x12, 0x34, 0x56));
    // Rows follow each other from the top, so pixel (2, 1) is element 1 * 3 + 2 = 5.
    EXPECT_EQ(b.Data()[5], 0x00123456u);
    EXPECT_EQ(b.ScanLine(1)[2], 0x00123456u);
    EXPECT_EQ(b.Pixels(2, 1), RGB(0x12, 0x34, 0x56));
    b.SetPixels(0, 0, clBtnFace);
    EXPECT_EQ(b.Pixel(0, 0), 0x00D4D0C8u);
    // Out of range: reads 0, writes nothing.
    EXPECT_EQ(b.Pixel(3, 0), 0u);
    EXPECT_EQ(b.Pixel(-1, 0), 0u);
    b.SetPixel(0, 2, 1);
    b.SetSize(4, 1);
    EXPECT_EQ(b.Pixel(0, 0), 0x00D4D0C8u);  // kept
    EXPECT_EQ(b.Pixel(3, 0), 0x00FFFFFFu);  // new
    // A negative width is accepted and leaves an empty bitmap.
    b.SetSize(-5, 2);
    EXPECT_TRUE(b.Empty());
}

namespace {
class TFixedMetrics : public TTextMetrics {
public:
    int TextWidth(const std::string& text, const TFont&) const override { return 100 + static_cast<int>(text.size()); }
    int TextHeight(const std::string&, const TFont&) const override { return 42; }
};
}  // namespace

TEST(GraphicsTest, TextMetricsCanBeReplaced) {
    TFont f;
    EXPECT_EQ(TextWidth("abcd", f), 24);  // 6 pixels a character at 11 pixels
    EXPECT_EQ(TextWidth("\xC3\xA9\xC3\xA9", f), 12);
    EXPECT_EQ(TextHeight("x", f), 14);
    f.Style = fsBold;
    // Bold adds one pixel a character: 4 * 7 = 28 instead of 4 * 6 = 24.
    EXPECT_EQ(TextWidth("abcd", f), 28);
    auto previous = SetTextMetrics(std::make_shared<TFixedMetrics>());
    EXPECT_EQ(TextWidth("ab", f), 102);
    EXPECT_EQ(TextHeight("ab", f), 42);
    SetTextMetrics(previous);
    EXPECT_EQ(TextWidth("abcd", f), 28);
    // A null pointer brings back the built-in metrics, so measuring always has an object to work
    // with.
    SetTextMetrics(nullptr);
    EXPECT_EQ(TextHeight("x", f), 14);
}
