// Two steps of AfterRebuild: stacked area series brought onto the same x values, and the
// "Breaking Measurement" panel that names the measurement a breakdown graph was made from.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "FrameMsrNameProps.h"
#include "SbaChartData.h"
#include "SbaChartForm.h"
#include "SbaData.h"
#include "SbaSeriesInfo.h"
#include "SbaSingleChartData.h"

namespace sba {

namespace {

// An absolute tolerance, in the units of the x axis: values no further apart than this count as
// the same x.
constexpr double kSameX = 1e-10;

// The points of Series ordered by x, ties keeping their order.
void SortByX(TChartSeries& series) {
    std::vector<size_t> order(series.Count());
    std::iota(order.begin(), order.end(), size_t{0});
    const std::vector<double>& x = series.XValues.Value;
    // Indexes are sorted instead of values so that x, y, labels and colours can all be moved by
    // the same order. For x = {3, 1, 2} the order is {1, 2, 0}.
    std::stable_sort(order.begin(), order.end(), [&x](size_t a, size_t b) { return x[a] < x[b]; });
    const auto permute = [&order](auto& values) {
        // Reads come from a copy because writing in place would overwrite values that are still to
        // be moved.
        auto copy = values;
        for (size_t i = 0; i < order.size(); ++i) values[i] = copy[order[i]];
    };
    permute(series.XValues.Value);
    permute(series.YValues.Value);
    permute(series.Labels);
    permute(series.Colors);
}

// Snaps each x within kSameX of a kept value onto it; other values join the kept ones.
void SnapToKept(TChartSeries& series, std::vector<double>& kept) {
    // kept stays sorted throughout, which lower_bound needs. Searching from x - kSameX finds a
    // kept value slightly below x as well. With kept {1, 2}, an x of 2 + 5e-11 becomes 2, while
    // 1.5 is inserted between them.
    for (double& x : series.XValues.Value) {
        auto at = std::lower_bound(kept.begin(), kept.end(), x - kSameX);
        if (at != kept.end() && std::fabs(*at - x) <= kSameX)
            x = *at;
        else
            kept.insert(at, x);
    }
}

}  // namespace

// Works in two passes: the first collects the x values of all area series in kept, and only then
// can the second see which of them each series lacks.
void TSba_ChartForm::AlignAreaSeries() {
    std::vector<TChartSeries*> areas;
    for (int i = 0; i < MainChart->SeriesCount(); ++i)
        if (auto* area = dynamic_cast<TAreaSeries*>(MainChart->Series(i))) areas.push_back(area);
    if (areas.empty()) return;
    std::vector<double> kept;
    for (TChartSeries* area : areas) SnapToKept(*area, kept);
    for (TChartSeries* area : areas) {
        SortByX(*area);
        // Collected first and added after the loop, since AddXY changes the x values being walked
        // here.
        std::vector<double> missing;
        size_t p = 0;
        const std::vector<double>& x = area->XValues.Value;
        for (double value : kept) {
            while (p < x.size() && x[p] < value - kSameX) ++p;
            // Both lists are sorted, so p only moves forward. With kept {1, 2, 3} and a series at
            // {1, 3}, the value 2 is missing and gets a point with y = 0.
            if (p == x.size() || x[p] > value + kSameX) missing.push_back(value);
        }
        for (double value : missing) area->AddXY(value, 0, "", clNone);
        // Sorted again so that the added points take their place by x.
        SortByX(*area);
    }
}

void TSba_ChartForm::UpdateBreakingMeasurementPanel() {
    TDisplayOptions options;
    GetDisplayOptions(options);
    auto* single = dynamic_cast<TSba_SingleChartData*>(ChartData());
    const TSba_SeriesInfo* first = single ? single->GetSeriesInfo(0) : nullptr;
    // The panel needs the option switched on, a single graph with source data, and a first series
    // with at least one single-value dimension. Otherwise it is cleared and hidden below.
    if (options.BDMsrShow && first && first->SingleValueDimensions.Count() > 0 && single->Data) {
        TSba_Data& source = *single->Data;
        TDimensionList metadata;
        source.Metadata.FillDimensionList(metadata);
        TStringList lines;
        source.Filter.Basic.GetDimensionTexts(first->SingleValueDimensions, &metadata, false, lines);
        if (lines.Count() > 0) {
            FrmBDMsrProps->ShowNameValuePairs(lines, {});
            std::string text;
            // Joins the values alone with colons, so the pairs a=1 and b=2 give "1:2".
            for (int i = 0; i < lines.Count(); ++i) text += (i ? ":" : "") + lines.ValueFromIndex(i);
            dxPopupEditBDMsr->Text = text;
            PanelBDMsr->Visible = true;
            return;
        }
        // Reached when the dimensions gave no text; control then falls through to the hiding
        // below.
        dxPopupEditBDMsr->Text = "";
    }
    FrmBDMsrProps->Clear();
    PanelBDMsr->Visible = false;
}

}  // namespace sba
