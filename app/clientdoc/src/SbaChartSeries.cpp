/*
 * Turns a series of the chart data into a charting series. CreateChartSeries picks the charting
 * class for a display type, ApplyToChartSeries copies the settings onto it, and FillChartSeries
 * then replaces its points. The record in the charting series' Tag links back to the chart data,
 * and the index getters have a fallback for a charting series without one.
 */
#include "SbaChartSeries.h"

#include <algorithm>

#include "Chart.h"
#include "SbaSeriesInfo.h"

namespace sba {

std::unique_ptr<TChartSeries> CreateChartSeries(const TSba_SeriesInfo*, uint8_t displayType) {
    switch (displayType) {
    case sbLine:
    case sbNoPoints:
        return std::make_unique<TLineSeries>();
    case sbScatter:
        return std::make_unique<TPointSeries>();
    case sbBar:
        return std::make_unique<TBarSeries>();
    case sbPie:
        return std::make_unique<TPieSeries>();
    case sbArea:
        return std::make_unique<TAreaSeries>();
    case sbGantt:
        return std::make_unique<TGanttSeries>();
    default:
        return nullptr;
    }
}

TChartSeriesTag* GetChartSeriesTag(const TChartSeries& chartSeries) {
    // Tag holds the record's address as a number, so zero reads as nil. Any other value is
    // dereferenced by the callers and must be a live record.
    return reinterpret_cast<TChartSeriesTag*>(chartSeries.Tag);
}

int32_t GetChartSeriesIndex(const TChartSeries& chartSeries) {
    if (const TChartSeriesTag* tag = GetChartSeriesTag(chartSeries)) return tag->ChartIndex;
    const TChart* chart = chartSeries.ParentChart();
    return chart ? chart->SeriesIndex(&chartSeries) : -1;
}

int32_t GetChartSeriesListIndex(const TChartSeries& chartSeries) {
    const TChartSeriesTag* tag = GetChartSeriesTag(chartSeries);
    return tag ? tag->ListIndex : -1;
}

// ---- The chart-series operations of a series

void TSba_Series::ApplyToChartSeries(const TSba_SeriesInfo& info, TChartSeries& chartSeries) const {
    chartSeries.Title = info.GetSeriesName(*this, -1);
    // An axis value above 2 falls back to the left axis.
    chartSeries.VertAxis = VertAxis <= 2 ? static_cast<TVertAxis>(VertAxis) : TVertAxis::aLeftAxis;
    if (auto* line = dynamic_cast<TCustomSeries*>(&chartSeries)) {
        line->Stairs = Stairs;
        line->LinePen.Width = PenWidth;
    }
    if (auto* area = dynamic_cast<TAreaSeries*>(&chartSeries)) area->AreaLinesPen.Visible = AreaLinesVisible;
    chartSeries.XValues.DateTime = DateTimeX;
    // A Gantt series keeps its bar ends in a list of their own, which must be marked as date-time
    // or not together with the starts.
    if (auto* gantt = dynamic_cast<TGanttSeries*>(&chartSeries)) gantt->EndValues.DateTime = DateTimeX;
    chartSeries.SeriesColor = Color();
    chartSeries.Active = Active();
    FillChartSeries(info, chartSeries);
}

void TSba_Series::FillChartSeries(const TSba_SeriesInfo& info, TChartSeries& chartSeries) const {
    const int32_t n = Count();
    const double* x = XValues();
    const double* y = YValues();
    chartSeries.BeginUpdate();
    chartSeries.Clear();
    if (auto* gantt = dynamic_cast<TGanttSeries*>(&chartSeries)) {
        // Each run of non-zero values from index a is a bar from x[a] to x[b], b being the first
        // zero after a or the last index; a run never starts at the last index.
        const TChartSeriesTag* tag = GetChartSeriesTag(chartSeries);
        // The index sets the bar's height on the chart: series 0 is drawn at 9, series 1 at 10, so
        // the series of one info get separate rows.
        const int32_t seriesIndex = tag ? tag->SeriesIndex : std::max(0, info.IndexOfSeries(this));
        int32_t i = 0;
        while (x && y && i < n - 1) {
            if (y[i] == 0) {
                ++i;
                continue;
            }
            // With x = 0,1,2,3,4 and y = 0,5,5,0,3 the run starts at index 1 and b stops at 3,
            // giving one bar from 1 to 3. The value at index 4 starts no bar.
            int32_t b = i + 1;
            while (b < n - 1 && y[b] != 0) ++b;
            gantt->AddGantt(x[i], x[b], seriesIndex + 9, Name, clAutoColor);
            i = b;
        }
    } else if (Labels.Count() != n) {
        // Without exactly one label per point, the points go in unlabelled with automatic colours,
        // and the value flags are not consulted.
        for (int32_t i = 0; x && y && i < n; ++i) chartSeries.AddXY(x[i], y[i], "", clAutoColor);
    } else {
        for (int32_t i = 0; x && y && i < n; ++i) {
            // Skipped points leave the charting series with fewer points than Count(), while i
            // goes on indexing the source for name and colour.
            if (HasValueFlags && !IsValueActive(i)) continue;
            const TColor color = i < static_cast<int32_t>(Colors.size()) ? Colors[static_cast<size_t>(i)] : clAutoColor;
            chartSeries.AddXY(x[i], y[i], info.GetSeriesName(*this, i), color);
        }
    }
    chartSeries.EndUpdate();
}

}  // namespace sba
