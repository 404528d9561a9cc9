// The measurements table of a graph drawn as a picture: a borderless silver panel of labels, one
// per cell, under a graph image of the HTML report. Text widths are those the drawing measures.
#include <algorithm>
#include <numeric>

#include "Canvas.h"
#include "ChartText.h"
#include "ExtCtrls.h"
#include "SbaChartData.h"
#include "SbaSettings.h"
#include "StdCtrls.h"
#include "SysUtils.h"

namespace sba {

namespace {

constexpr int RowPitch = 16;
constexpr int LabelHeight = 15;
constexpr TColor HeaderColor = 14866900;  // $E2D9D4
// The measurement column never shrinks to 38 pixels or less.
constexpr int MinimumMeasurementWidth = 38;
// Stored widths come from definition files: each is kept within this.
constexpr int MaxColumnWidth = 32767;

int TextWidthOf(const std::string& text, const TFont& font) { return ChartTextExtent(text, font).Width; }

int SumOfCells(const std::vector<int>& widths) {
    return std::accumulate(widths.begin(), widths.end(), 0, [](int sum, int w) { return sum + w + 1; });
}

}  // namespace

std::unique_ptr<TBitmap> TSba_ChartData::BuildLegendPanel(int32_t width) {
    TTwoDimStringArray rows;
    GetMeasurementsData(false, rows);
    const TSba_SeriesInfo* info = GetSeriesInfo(0);
    if (rows.empty() || !info) return nullptr;
    const int columns = info->LegendColumnCount;
    std::vector<std::string> captions(static_cast<size_t>(std::max(columns, 0)));
    for (int c = 0; c < columns; ++c) info->GetLegendColumnName(c, captions[static_cast<size_t>(c)]);
    const auto storedWidth = [&](int c) { return std::clamp(info->GetLegendColumnWidth(c), 0, MaxColumnWidth); };

    TPanel panel;
    panel.BevelOuter = bvNone;
    panel.Color = clSilver;
    panel.Height = (static_cast<int>(rows.size()) + 1) * RowPitch + 2;
    const TFont font;  // the labels keep the default font

    std::vector<int> widths(captions.size());
    const bool natural = width == -1;  // asked before the given width is reduced
    if (!natural) {
        width -= 1;
        for (int c = 0; c < columns; ++c) {
            int w = TextWidthOf(captions[static_cast<size_t>(c)], font);
            if (c == 0) {
                w = std::max(w, storedWidth(c));
            } else {
                for (const auto& row : rows) w = std::max(w, TextWidthOf(row[static_cast<size_t>(c)], font));
            }
            widths[static_cast<size_t>(c)] = w + 1;
        }
        const int m = info->IndexOfLegendColumnType(lcMeasurement);
        const int sum = SumOfCells(widths);
        if (m >= 0) {
            int& mw = widths[static_cast<size_t>(m)];
            if (sum > width && mw - (sum - width) > MinimumMeasurementWidth) mw -= sum - width;
            else if (sum < width) mw += width - sum;
        }
    } else {
        for (int c = 0; c < columns; ++c) widths[static_cast<size_t>(c)] = storedWidth(c);
    }
    panel.Width = SumOfCells(widths) + 1;
    if (natural && panel.Width < ChartWidth && !widths.empty()) {
        widths.back() += ChartWidth - panel.Width;
        panel.Width = ChartWidth.load();
    }

    // Owned by the panel, which frees them with itself.
    for (size_t r = 0; r <= rows.size(); ++r) {
        int left = 1;
        for (size_t c = 0; c < widths.size(); ++c) {
            auto* label = new TLabel(&panel);
            label->AutoSize = false;
            label->Transparent = false;
            label->SetParent(&panel);
            label->SetBounds(left, static_cast<int>(r) * RowPitch, widths[c], LabelHeight);
            label->Font.Color = clBlack;
            if (r == 0) {
                label->Color = HeaderColor;
                label->Caption = captions[c];
            } else if (c == 0) {
                label->Color = static_cast<TColor>(StrToIntDef(rows[r - 1][c], clWhite));
            } else {
                label->Color = clWhite;
                label->Caption = rows[r - 1][c];
            }
            left += widths[c] + 1;
        }
    }
    auto bitmap = std::make_unique<TBitmap>();
    PaintControls(panel, *bitmap);
    return bitmap;
}

}  // namespace sba
