/*
 * Implements colour lookup, rounded scaling, font copying, the pixel raster and text measuring.
 * Colours pass through the palette before being turned into the raster's red-first words. Text
 * measuring goes through one replaceable metrics object shared by the process under a mutex, with
 * a built-in approximation used while none is installed.
 */
#include "Graphics.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace sba {

namespace {

// Indexed by the low byte of a system colour, so the order must match the constants: clBtnFace,
// 0x8000000F, reads entry 15.
constexpr TColor kPalette[31] = {
    RGB(0xD4, 0xD0, 0xC8), RGB(0x3A, 0x6E, 0xA5), RGB(0x0A, 0x24, 0x6A), RGB(0x80, 0x80, 0x80),
    RGB(0xD4, 0xD0, 0xC8), RGB(0xFF, 0xFF, 0xFF), RGB(0x00, 0x00, 0x00), RGB(0x00, 0x00, 0x00),
    RGB(0x00, 0x00, 0x00), RGB(0xFF, 0xFF, 0xFF), RGB(0xD4, 0xD0, 0xC8), RGB(0xD4, 0xD0, 0xC8),
    RGB(0x80, 0x80, 0x80), RGB(0x0A, 0x24, 0x6A), RGB(0xFF, 0xFF, 0xFF), RGB(0xD4, 0xD0, 0xC8),
    RGB(0x80, 0x80, 0x80), RGB(0x80, 0x80, 0x80), RGB(0x00, 0x00, 0x00), RGB(0xD4, 0xD0, 0xC8),
    RGB(0xFF, 0xFF, 0xFF), RGB(0x40, 0x40, 0x40), RGB(0xD4, 0xD0, 0xC8), RGB(0x00, 0x00, 0x00),
    RGB(0xFF, 0xFF, 0xE1), RGB(0xB5, 0xB5, 0xB5), RGB(0x00, 0x00, 0x80), RGB(0xA6, 0xCA, 0xF0),
    RGB(0xC0, 0xC0, 0xC0), RGB(0x31, 0x6A, 0xC5), RGB(0xD4, 0xD0, 0xC8),
};

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so the pair C3 A9 is one
// character.
int CodePoints(const std::string& text) {
    int n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::mutex metricsMutex;
std::shared_ptr<const TTextMetrics> installedMetrics;

const std::shared_ptr<const TTextMetrics>& Approximation() {
    static const std::shared_ptr<const TTextMetrics> approx = std::make_shared<TApproximateTextMetrics>();
    return approx;
}

}  // namespace

TColor ColorToRGB(TColor color) {
    if (!IsSystemColor(color)) return color;
    const uint32_t index = color & 0xFF;
    // An index past the table, such as 255, gives black.
    return index < std::size(kPalette) ? kPalette[index] : clBlack;
}

// The product is taken in 64 bits, and a zero divisor answers -1. MulDiv(-11, 72, 96) is -8.25 and
// gives -8; MulDiv(-1, 1, 2) gives -1.
int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const long long p = static_cast<long long>(a) * b;
    const long long q = (std::llabs(p) * 2 + std::llabs(c)) / (2 * std::llabs(static_cast<long long>(c)));
    return static_cast<int>(((p < 0) != (c < 0)) ? -q : q);
}

// Written by hand because Size points at its own font and must not be rebound; it follows from
// Height. A new field has to be added here and in operator==.
TFont& TFont::operator=(const TFont& other) {
    Name = other.Name;
    Height = other.Height;
    Style = other.Style;
    Color = other.Color;
    Charset = other.Charset;
    return *this;
}

bool TFont::operator==(const TFont& other) const {
    return Name == other.Name && Height == other.Height && Style == other.Style && Color == other.Color &&
           Charset == other.Charset;
}

void TBitmap::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_) return;
    std::vector<uint32_t> next(static_cast<size_t>(width) * static_cast<size_t>(height), 0x00FFFFFF);
    // Copies row by row, as the row length changes: going from 4x2 to 3x5 keeps 3 columns of 2
    // rows. ScanLine still needs the old width_, so the members change only afterwards.
    for (int y = 0; y < std::min(height, height_); ++y)
        std::copy_n(ScanLine(y), std::min(width, width_), next.data() + static_cast<size_t>(y) * static_cast<size_t>(width));
    pixels_.swap(next);
    width_ = width;
    height_ = height;
}

uint32_t TBitmap::Pixel(int x, int y) const { return Inside(x, y) ? ScanLine(y)[x] : 0; }

void TBitmap::SetPixel(int x, int y, uint32_t xrgb) {
    // Masks the unused high byte, because operator== compares whole words.
    if (Inside(x, y)) ScanLine(y)[x] = xrgb & 0x00FFFFFF;
}

TColor TBitmap::Pixels(int x, int y) const { return FromXrgb(Pixel(x, y)); }

void TBitmap::SetPixels(int x, int y, TColor color) { SetPixel(x, y, ToXrgb(ColorToRGB(color))); }

void TBitmap::Fill(TColor color) { std::fill(pixels_.begin(), pixels_.end(), ToXrgb(ColorToRGB(color))); }

int TApproximateTextMetrics::TextWidth(const std::string& text, const TFont& font) const {
    // An em height of 11 gives 6 pixels per character, 7 in bold, so "abc" is 18 or 21 wide.
    const int perChar = (font.PixelHeight() + 1) / 2 + (font.Bold() ? 1 : 0);
    return CodePoints(text) * perChar;
}

int TApproximateTextMetrics::TextHeight(const std::string&, const TFont& font) const { return font.PixelHeight() + 3; }

// The answer is never null, so a caller can hand it back later to restore what was in use.
std::shared_ptr<const TTextMetrics> SetTextMetrics(std::shared_ptr<const TTextMetrics> metrics) {
    std::lock_guard lock(metricsMutex);
    auto previous = installedMetrics ? installedMetrics : Approximation();
    installedMetrics = std::move(metrics);
    return previous;
}

// The returned pointer shares ownership, so a measurement under way outlives a replacement of the
// metrics.
std::shared_ptr<const TTextMetrics> CurrentTextMetrics() {
    std::lock_guard lock(metricsMutex);
    return installedMetrics ? installedMetrics : Approximation();
}

int TextWidth(const std::string& text, const TFont& font) { return CurrentTextMetrics()->TextWidth(text, font); }

int TextHeight(const std::string& text, const TFont& font) { return CurrentTextMetrics()->TextHeight(text, font); }

}  // namespace sba
