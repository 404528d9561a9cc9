#pragma once
// A canvas over a bitmap: fills, rectangles, lines, polylines and text with the chart layer's
// fonts, drawn with Cairo into the bitmap's pixels. The canvas holds no drawing state of its own
// between calls beyond its pen, brush, font and pen position, so the bitmap may be resized
// between calls.
#include <string>
#include <vector>

#include "ChartText.h"
#include "Controls.h"

namespace sba {

class TCanvas {
public:
    explicit TCanvas(TBitmap& bitmap) : bitmap_(bitmap) {}
    TPen Pen;
    TBrush Brush;
    TFont Font;

    // The brush fills the rectangle (right and bottom excluded).
    void FillRect(const TRect& r);
    // Filled with the brush, framed with the pen.
    void Rectangle(int left, int top, int right, int bottom);
    void Ellipse(int left, int top, int right, int bottom);
    void MoveTo(int x, int y) { at_ = {x, y}; }
    void LineTo(int x, int y);
    void Polyline(const std::vector<TPoint>& points);
    // Text with its top left at (x, y) in the font; the brush fills behind it unless clear.
    void TextOut(int x, int y, const std::string& text);
    TTextExtent TextExtent(const std::string& text) const { return ChartTextExtent(text, Font); }
    int TextWidth(const std::string& text) const { return TextExtent(text).Width; }
    int TextHeight(const std::string& text) const { return TextExtent(text).Height; }
    TBitmap& Bitmap() { return bitmap_; }

private:
    TBitmap& bitmap_;
    TPoint at_;
};

// Draws a control tree into a bitmap of the root's size: panels (colour and bevel), labels
// (colour unless transparent, font and caption), shapes (pen, brush, rectangle or ellipse),
// then their visible children at their places.
void PaintControls(const TControl& root, TBitmap& bitmap);

}  // namespace sba
