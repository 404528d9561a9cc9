#pragma once
// Colours, fonts, pens, brushes, bitmaps and text metrics.
//
// TColor is 0x00BBGGRR. A system colour is 0x80000000 | index; ColorToRGB maps it through the
// one palette below (the classic standard scheme), in which clBtnFace and clWindow differ:
//
//   index  name                     RGB          index  name                     RGB
//   0      clScrollBar              D4 D0 C8     16     clBtnShadow              80 80 80
//   1      clBackground             3A 6E A5     17     clGrayText               80 80 80
//   2      clActiveCaption          0A 24 6A     18     clBtnText                00 00 00
//   3      clInactiveCaption        80 80 80     19     clInactiveCaptionText    D4 D0 C8
//   4      clMenu                   D4 D0 C8     20     clBtnHighlight           FF FF FF
//   5      clWindow                 FF FF FF     21     cl3DDkShadow             40 40 40
//   6      clWindowFrame            00 00 00     22     cl3DLight                D4 D0 C8
//   7      clMenuText               00 00 00     23     clInfoText               00 00 00
//   8      clWindowText             00 00 00     24     clInfoBk                 FF FF E1
//   9      clCaptionText            FF FF FF     25     (unused)                 B5 B5 B5
//   10     clActiveBorder           D4 D0 C8     26     clHotLight               00 00 80
//   11     clInactiveBorder         D4 D0 C8     27     clGradientActiveCaption  A6 CA F0
//   12     clAppWorkSpace           80 80 80     28     clGradientInactiveCaption C0 C0 C0
//   13     clHighlight              0A 24 6A     29     clMenuHighlight          31 6A C5
//   14     clHighlightText          FF FF FF     30     clMenuBar                D4 D0 C8
//   15     clBtnFace                D4 D0 C8
//
// clNone and clDefault are markers, not colours: ColorToRGB answers them unchanged, as it does
// any other value that is not a system colour.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sba {

using TColor = uint32_t;

constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}
constexpr uint8_t GetRValue(TColor c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t GetGValue(TColor c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t GetBValue(TColor c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;

constexpr TColor clSystemColor = 0x80000000;
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;
constexpr TColor clHotLight = clSystemColor | 26;
constexpr TColor clGradientActiveCaption = clSystemColor | 27;
constexpr TColor clGradientInactiveCaption = clSystemColor | 28;
constexpr TColor clMenuHighlight = clSystemColor | 29;
constexpr TColor clMenuBar = clSystemColor | 30;

constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr bool IsSystemColor(TColor c) { return (c & clSystemColor) != 0; }
// The RGB value of a colour: system colours through the palette above, others unchanged.
TColor ColorToRGB(TColor color);

// ---- Fonts.
using TFontStyles = uint8_t;
constexpr TFontStyles fsBold = 0x01;
constexpr TFontStyles fsItalic = 0x02;
constexpr TFontStyles fsUnderline = 0x04;
constexpr TFontStyles fsStrikeOut = 0x08;

using TFontCharset = uint8_t;
constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset DEFAULT_CHARSET = 1;

// Pixels per inch of the (virtual) screen.
constexpr int ScreenPixelsPerInch = 96;

// a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c);

// Height is negative for the em height in pixels (positive: the cell height); Size is the same
// in points at 96 pixels per inch (setting one sets the other).
class TFont {
public:
    std::string Name = "MS Sans Serif";
    int Height = -11;
    TFontStyles Style = 0;
    TColor Color = clWindowText;
    TFontCharset Charset = DEFAULT_CHARSET;

    class TSize {
    public:
        explicit TSize(TFont* font) : font_(font) {}
        TSize(const TSize&) = delete;
        TSize& operator=(const TSize& other) { return *this = static_cast<int>(other); }
        TSize& operator=(int points) { font_->Height = -MulDiv(points, ScreenPixelsPerInch, 72); return *this; }
        operator int() const { return -MulDiv(font_->Height, 72, ScreenPixelsPerInch); }

    private:
        TFont* font_;
    };
    TSize Size{this};

    TFont() = default;
    TFont(const TFont& other) { *this = other; }
    TFont& operator=(const TFont& other);
    void Assign(const TFont& other) { *this = other; }
    bool Bold() const { return (Style & fsBold) != 0; }
    // The em height in pixels.
    int PixelHeight() const { return Height < 0 ? -Height : Height; }
    bool operator==(const TFont& other) const;
};

// ---- Pens and brushes.
enum TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = psSolid;
    bool Visible = true;
    bool operator==(const TPen&) const = default;
};

enum TBrushStyle : uint8_t { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
    bool operator==(const TBrush&) const = default;
};

// ---- Bitmaps: a raster of 32-bit words 0x00RRGGBB (Cairo's RGB24 layout: the high byte is
// unused), rows top first, Stride() bytes per row. New pixels are white.
class TBitmap {
public:
    TBitmap() = default;
    TBitmap(int width, int height) { SetSize(width, height); }

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }
    // Resizes (negative sizes count as 0); the kept area keeps its pixels.
    void SetSize(int width, int height);
    int Stride() const { return width_ * 4; }
    uint32_t* Data() { return pixels_.data(); }
    const uint32_t* Data() const { return pixels_.data(); }
    uint32_t* ScanLine(int y) { return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_); }
    const uint32_t* ScanLine(int y) const { return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_); }

    // The raw word at (x, y); out-of-range reads answer 0 and writes do nothing.
    uint32_t Pixel(int x, int y) const;
    void SetPixel(int x, int y, uint32_t xrgb);
    // The pixel as a TColor (0x00BBGGRR), and set from one (system colours through ColorToRGB).
    TColor Pixels(int x, int y) const;
    void SetPixels(int x, int y, TColor color);
    void Fill(TColor color);

    bool operator==(const TBitmap&) const = default;

    static constexpr uint32_t ToXrgb(TColor rgb) {
        return (static_cast<uint32_t>(GetRValue(rgb)) << 16) | (static_cast<uint32_t>(GetGValue(rgb)) << 8) | GetBValue(rgb);
    }
    static constexpr TColor FromXrgb(uint32_t xrgb) {
        return RGB(static_cast<uint8_t>(xrgb >> 16), static_cast<uint8_t>(xrgb >> 8), static_cast<uint8_t>(xrgb));
    }

private:
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    int width_ = 0, height_ = 0;
    std::vector<uint32_t> pixels_;
};

// ---- Text metrics: every TextWidth and TextHeight goes through the installed metrics.
class TTextMetrics {
public:
    virtual ~TTextMetrics() = default;
    virtual int TextWidth(const std::string& text, const TFont& font) const = 0;
    virtual int TextHeight(const std::string& text, const TFont& font) const = 0;
};

// The default approximation: per character (UTF-8 code point) about half the em height, bold
// adding one pixel; the height is the em height plus 3.
class TApproximateTextMetrics : public TTextMetrics {
public:
    int TextWidth(const std::string& text, const TFont& font) const override;
    int TextHeight(const std::string& text, const TFont& font) const override;
};

// Installs metrics (nullptr: the approximation again) and answers the previous ones.
std::shared_ptr<const TTextMetrics> SetTextMetrics(std::shared_ptr<const TTextMetrics> metrics);
std::shared_ptr<const TTextMetrics> CurrentTextMetrics();

int TextWidth(const std::string& text, const TFont& font);
int TextHeight(const std::string& text, const TFont& font);

}  // namespace sba
