/*
 * Draws shapes, lines and text into a bitmap's pixels through Cairo, and paints a whole control
 * tree with those calls. Each drawing call opens its own short-lived context, sets the colour and
 * width from the canvas's pen or brush, and closes the context before it returns. PaintControls
 * sizes the bitmap and walks the tree through PaintTree, which has PaintOne draw a control before
 * its children, so that the children lie on top. Coordinates are whole pixels, and odd pen widths
 * are shifted by half a pixel to stay sharp.
 */
#include "Canvas.h"

#include <cairo.h>

#include <algorithm>

#include "ChartRenderer.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"

namespace sba {

namespace {

// A Cairo context on the bitmap for one drawing call.
class TContext {
public:
    // The surface works directly on the bitmap's memory, so the bitmap must not be resized or
    // destroyed while a context on it lives.
    explicit TContext(TBitmap& b)
        : surface_(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(b.Data()), CAIRO_FORMAT_RGB24,
                                                       b.Width(), b.Height(), b.Stride())),
          cr_(cairo_create(surface_)) {}
    ~TContext() {
        cairo_destroy(cr_);
        // Flushing finishes pending drawing before other code reads the pixels directly.
        cairo_surface_flush(surface_);
        cairo_surface_destroy(surface_);
    }
    TContext(const TContext&) = delete;
    TContext& operator=(const TContext&) = delete;
    cairo_t* operator*() const { return cr_; }

private:
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

void Source(cairo_t* cr, TColor c) {
    double r, g, b;
    ColorComponents(c, r, g, b);
    cairo_set_source_rgb(cr, r, g, b);
}

// Sets colour and width for a stroke. On false nothing was set, and the caller must not stroke the
// path. Widths below 1 count as 1.
bool Stroke(cairo_t* cr, const TPen& pen) {
    if (!pen.Visible || pen.Style == psClear || pen.Color == clNone) return false;
    Source(cr, pen.Color);
    cairo_set_line_width(cr, std::max(1, pen.Width));
    return true;
}

bool Fills(const TBrush& b) { return b.Style != bsClear && b.Color != clNone; }

// Odd pen widths sit on pixel centres.
double Half(const TPen& pen) { return std::max(1, pen.Width) % 2 ? 0.5 : 0; }

}  // namespace

void TCanvas::FillRect(const TRect& r) {
    if (!Fills(Brush) || bitmap_.Empty()) return;
    TContext cr(bitmap_);
    Source(*cr, Brush.Color);
    cairo_rectangle(*cr, r.Left, r.Top, r.Width(), r.Height());
    cairo_fill(*cr);
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
    if (bitmap_.Empty()) return;
    TContext cr(bitmap_);
    if (Fills(Brush)) {
        Source(*cr, Brush.Color);
        cairo_rectangle(*cr, left, top, right - left, bottom - top);
        cairo_fill(*cr);
    }
    if (Stroke(*cr, Pen)) {
        const double h = Half(Pen);
        // The frame stays inside the excluded right and bottom edges. With left 0, right 10 and a
        // pen of width 1 the path runs from 0.5 to 9.5 and covers pixels 0 to 9.
        cairo_rectangle(*cr, left + h, top + h, right - left - 1, bottom - top - 1);
        cairo_stroke(*cr);
    }
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
    // A side of zero would give Cairo a scale that cannot be inverted and put the context into an
    // error state.
    if (bitmap_.Empty() || right <= left || bottom <= top) return;
    TContext cr(bitmap_);
    cairo_save(*cr);
    cairo_translate(*cr, (left + right) / 2.0, (top + bottom) / 2.0);
    cairo_scale(*cr, (right - left) / 2.0, (bottom - top) / 2.0);
    cairo_arc(*cr, 0, 0, 1, 0, 2 * 3.14159265358979323846);
    // Restoring undoes the scale but keeps the path. Stroked under the scale, the pen would be
    // stretched along with the unit circle.
    cairo_restore(*cr);
    if (Fills(Brush)) {
        Source(*cr, Brush.Color);
        cairo_fill_preserve(*cr);
    }
    if (Stroke(*cr, Pen)) cairo_stroke(*cr);
    else cairo_new_path(*cr);
}

void TCanvas::LineTo(int x, int y) {
    if (!bitmap_.Empty()) {
        TContext cr(bitmap_);
        if (Stroke(*cr, Pen)) {
            const double h = Half(Pen);
            cairo_move_to(*cr, at_.X + h, at_.Y + h);
            cairo_line_to(*cr, x + h, y + h);
            cairo_stroke(*cr);
        }
    }
    // The position moves even when nothing was drawn, so a chain of LineTo calls keeps its shape
    // with a clear pen.
    at_ = {x, y};
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
    if (points.empty() || bitmap_.Empty()) return;
    TContext cr(bitmap_);
    if (!Stroke(*cr, Pen)) return;
    const double h = Half(Pen);
    cairo_move_to(*cr, points[0].X + h, points[0].Y + h);
    for (size_t i = 1; i < points.size(); ++i) cairo_line_to(*cr, points[i].X + h, points[i].Y + h);
    cairo_stroke(*cr);
    at_ = points.back();
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    if (bitmap_.Empty() || text.empty()) return;
    const TTextExtent e = TextExtent(text);
    // FillRect opens and closes its own context, so the background is in the pixels before the
    // text's context is created.
    if (Fills(Brush)) FillRect({x, y, x + e.Width, y + e.Height});
    TContext cr(bitmap_);
    DrawChartText(*cr, text, Font, x, y);
    at_ = {x + e.Width, y};
}

namespace {

// Draws one control without its children, with its top left at (x, y) in the bitmap. Shapes and
// labels return early; the rest get their background, and panels also a bevel and a caption.
void PaintOne(const TControl& c, TBitmap& bmp, int x, int y) {
    TCanvas canvas(bmp);
    const TRect r{x, y, x + c.Width, y + c.Height};
    if (const auto* shape = dynamic_cast<const TShape*>(&c)) {
        canvas.Pen = shape->Pen;
        canvas.Brush = shape->Brush;
        if (shape->Shape == stEllipse || shape->Shape == stCircle) canvas.Ellipse(r.Left, r.Top, r.Right, r.Bottom);
        else canvas.Rectangle(r.Left, r.Top, r.Right, r.Bottom);
        return;
    }
    if (const auto* label = dynamic_cast<const TLabel*>(&c)) {
        canvas.Brush.Color = c.Color;
        canvas.Brush.Style = label->Transparent || c.Color == clNone ? bsClear : bsSolid;
        canvas.FillRect(r);
        canvas.Font = c.Font;
        // The label's area is already filled, so the brush is cleared to keep TextOut from filling
        // behind the text again.
        canvas.Brush.Style = bsClear;
        canvas.TextOut(r.Left, r.Top, c.Caption);
        return;
    }
    if (c.Color != clNone) {
        canvas.Brush.Color = c.Color;
        canvas.FillRect(r);
    }
    if (const auto* panel = dynamic_cast<const TPanel*>(&c)) {
        if (panel->BevelOuter == bvRaised || panel->BevelOuter == bvLowered) {
            const bool raised = panel->BevelOuter == bvRaised;
            canvas.Pen.Color = raised ? clBtnHighlight : clBtnShadow;
            // The bevel is one chain of lines: up the left side and along the top in the first
            // colour, then, from the corner reached, down the right and back along the bottom in
            // the second. Right and bottom are excluded, hence the - 1.
            canvas.MoveTo(r.Left, r.Bottom - 1);
            canvas.LineTo(r.Left, r.Top);
            canvas.LineTo(r.Right - 1, r.Top);
            canvas.Pen.Color = raised ? clBtnShadow : clBtnHighlight;
            canvas.LineTo(r.Right - 1, r.Bottom - 1);
            canvas.LineTo(r.Left, r.Bottom - 1);
        }
        const std::string caption = c.Caption;
        if (!caption.empty()) {
            canvas.Font = c.Font;
            canvas.Brush.Style = bsClear;
            const TTextExtent e = canvas.TextExtent(caption);
            // Centres the caption: 40 pixels of text in a panel 100 wide start 30 from its left. A
            // caption wider than the panel sticks out on both sides.
            canvas.TextOut(r.Left + (r.Width() - e.Width) / 2, r.Top + (r.Height() - e.Height) / 2, caption);
        }
    }
}

// Child positions are relative to the parent, so offsets add up: a child at Left 10 in a parent
// drawn at x 20 lands at 30. A hidden child is skipped with its whole subtree; the root's own
// Visible is not looked at.
void PaintTree(const TControl& c, TBitmap& bmp, int x, int y) {
    PaintOne(c, bmp, x, y);
    if (const auto* parent = dynamic_cast<const TWinControl*>(&c))
        for (int i = 0; i < parent->ControlCount(); ++i) {
            const TControl& child = *parent->Controls(i);
            if (child.Visible) PaintTree(child, bmp, x + child.Left, y + child.Top);
        }
}

}  // namespace

void PaintControls(const TControl& root, TBitmap& bitmap) {
    // Cairo draws on no image surface of a side above 32767 pixels: a larger tree is drawn in
    // tiles, each copied to its place.
    constexpr int kMaxSurfaceSide = 32767;
    constexpr int kTileSide = 16384;
    bitmap.SetSize(root.Width, root.Height);
    if (bitmap.Empty()) return;
    if (bitmap.Width() <= kMaxSurfaceSide && bitmap.Height() <= kMaxSurfaceSide) {
        PaintTree(root, bitmap, 0, 0);
        return;
    }
    for (int top = 0; top < bitmap.Height(); top += kTileSide)
        for (int left = 0; left < bitmap.Width(); left += kTileSide) {
            TBitmap tile(std::min(kTileSide, bitmap.Width() - left), std::min(kTileSide, bitmap.Height() - top));
            // The negative offset brings the tile's part of the tree to the tile's origin, and
            // Cairo clips the rest. A width of 40000 gives tiles at 0, 16384 and 32768, the last
            // one 7232 wide.
            PaintTree(root, tile, -left, -top);
            for (int y = 0; y < tile.Height(); ++y)
                std::copy_n(tile.ScanLine(y), tile.Width(), bitmap.ScanLine(top + y) + left);
        }
}

}  // namespace sba
