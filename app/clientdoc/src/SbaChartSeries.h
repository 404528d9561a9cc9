#pragma once
// A series on the chart component: the charting series class of each display type, and the record
// a chart window keeps in each charting series' Tag to find the series info and series it shows.
#include <cstdint>
#include <memory>

#include "ChartSeries.h"
#include "SBTypes.h"

namespace sba {

class TSba_SeriesInfo;

// Allocated and freed by the chart window; its address is the charting series' Tag.
struct TChartSeriesTag {
    int32_t SeriesInfoIndex = 0;  // the series info in the chart data
    int32_t SeriesIndex = 0;      // the series in that info
    int32_t SubIndex = -1;        // -1: the whole series
    int32_t ChartIndex = -1;      // the charting series in the chart
    int32_t ListIndex = -1;       // the record in the window's list of records
};

// A new charting series in no chart: line for 1 and 8, point 2, bar 3, pie 4, area 6, Gantt 7;
// nil for 0, 5 and above 8. The info is not used.
std::unique_ptr<TChartSeries> CreateChartSeries(const TSba_SeriesInfo* info, uint8_t displayType);
// The record of the charting series, nil without one.
TChartSeriesTag* GetChartSeriesTag(const TChartSeries& chartSeries);
// The record's ChartIndex; without a record the series' position in its chart, -1 in none.
int32_t GetChartSeriesIndex(const TChartSeries& chartSeries);
// The record's ListIndex, -1 without a record.
int32_t GetChartSeriesListIndex(const TChartSeries& chartSeries);

}  // namespace sba
