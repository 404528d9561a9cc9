/*
 * Lets a tree configuration drive one owned chart data object: narrow its time range and filter,
 * build it, then read its series as plain points. The points come through a borrowed series info
 * that UpdateSeriesInfo fetches and Build drops, so the order is Build when NeedsBuild says so,
 * then UpdateSeriesInfo, then the counts and GetPoint. While no series info is held, the counts
 * are 0 and GetPoint gives a default point.
 */
#include "ChartDataForTree.h"

#include "SBTypes.h"
#include "SbaChartData.h"
#include "SbaChartDataClasses.h"
#include "SbaSeries.h"
#include "SbaSeriesInfo.h"

namespace sba {

namespace {

// Only the array may be missing; the caller has already checked the index against the series'
// count.
double At(const double* values, int32_t index) { return values ? values[index] : 0; }

// Nil outside the info's series.
const TSba_Series* SeriesAt(const TSba_SeriesInfo* info, int32_t index) {
    if (!info || index < 0 || index >= info->SeriesCount()) return nullptr;
    return info->GetSeries(index);
}

}  // namespace

TChartDataForTree::TChartDataForTree(std::unique_ptr<TSba_ChartData> chartData) : chartData_(std::move(chartData)) {
    if (!chartData_) throw Exception("A measurement tree needs chart data");
}

TChartDataForTree::~TChartDataForTree() = default;

// The copy starts without series info, so it has no points until its own UpdateSeriesInfo has run.
std::unique_ptr<ITreeChartData> TChartDataForTree::CreateCopy() const {
    const std::string name = chartData_->ClassName();
    const TChartDataClass* chartClass = FindChartDataClass(name);
    if (!chartClass || !chartClass->CreateCopy) throw Exception("No copy of the chart data class " + name);
    return std::make_unique<TChartDataForTree>(chartClass->CreateCopy(*chartData_));
}

bool TChartDataForTree::GetTimeFilterRange(double& from, double& to) { return chartData_->GetTimeFilterRange(from, to); }

void TChartDataForTree::SetTimeRange(double from, double to) {
    chartData_->SetTimeFilterRange(false, from, to);
    // NeedsBuild reads this mark; without it the caller would go on using series built for the old
    // range.
    chartData_->SetModified(true);
}

TSba_FilterData& TChartDataForTree::GetFilter() {
    TSba_FilterData* filter = chartData_->GetFilter();
    if (!filter) throw Exception("The chart data has no filter");
    return *filter;
}

void TChartDataForTree::SetModified(bool value) { chartData_->SetModified(value); }

bool TChartDataForTree::NeedsBuild() const { return chartData_->Modified; }

void TChartDataForTree::Build() {
    // Dropped before the build, so that a build that throws leaves no pointer to the earlier
    // series.
    seriesInfo_ = nullptr;
    chartData_->Build();
}

void TChartDataForTree::UpdateSeriesInfo() {
    // Cleared first, so that the counts fall to 0 if one of the calls below throws.
    seriesInfo_ = nullptr;
    TDisplayOptions options;
    chartData_->GetDefaultDisplayOptions(options);
    seriesInfo_ = chartData_->UpdateSeriesInfo(options);
}

int32_t TChartDataForTree::GetSeriesCount() const { return seriesInfo_ ? seriesInfo_->SeriesCount() : 0; }

int32_t TChartDataForTree::GetPointCount(int32_t series) const {
    const TSba_Series* s = SeriesAt(seriesInfo_, series);
    return s ? s->Count() : 0;
}

TTreeChartPoint TChartDataForTree::GetPoint(int32_t series, int32_t index) const {
    TTreeChartPoint point;
    const TSba_Series* s = SeriesAt(seriesInfo_, series);
    if (!s || index < 0 || index >= s->Count()) return point;
    point.Id = s->GetPointId(index);
    point.Value = At(s->YValues(), index);
    point.Count = At(s->YContValues(), index);
    point.Min = At(s->YMinValues(), index);
    point.Max = At(s->YMaxValues(), index);
    point.SumSquares = At(s->YSqrValues(), index);
    return point;
}

void TChartDataForTree::DropResultTable() { chartData_->DropResultTable(); }

}  // namespace sba
