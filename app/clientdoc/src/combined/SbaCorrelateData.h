#pragma once
// The chart data of a correlation graph: how every measurement of the Y graph (base graph 1)
// depends on the value of the X graph's (base graph 0) single measurement at the same moment.
// Both are put on a common time grid, paired by time, and the Y values seen with each distinct X
// value are averaged into one series info whose x axis carries the X values.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SbaMultiChartData.h"

namespace sba {

inline constexpr char kCorrelateDataClass[] = "TSba_CorrelateData";

// Times closer than this are the same moment.
inline constexpr long double kCorrelateTimeTolerance = 1e-6L;

// Pairs of doubles, grown by 64 and from 64 on doubled.
class TSba_PointsArray {
public:
    void Add(double x, double y);
    // By X ascending; equal X keep their order, Y moves along.
    void Sort();
    int32_t Count = 0;
    std::vector<double> X;
    std::vector<double> Y;
};

class TSba_CorrelateData : public TSba_MultiChartData {
public:
    TSba_CorrelateData() = default;
    // CreateFromCharts: takes over Graphs (X graph first).
    explicit TSba_CorrelateData(TChartDataList graphs);
    static std::unique_ptr<TSba_CorrelateData> CreateCopy(const TSba_CorrelateData& source);
    static std::unique_ptr<TSba_CorrelateData> CreateFromFile(TSba_Result* result, const std::string& defFile,
                                                              bool applyGlobalFilter);

    std::string ClassName() const override { return kCorrelateDataClass; }
    std::string GetTypeName() const override { return kCorrelateTypeName; }
    // A new correlated series info (the caller owns it). Exceptions: "Correlate will not work
    // unless base object is one series", "Cannot Correlate these two graphs" and, per result,
    // "Base graph has more than one series per Result".
    TSba_SeriesInfo* BuildSeriesInfo() override;
    // The group's one entry becomes BuildSeriesInfo; Options are not used.
    TSba_SeriesInfo* UpdateSeriesInfo(const TDisplayOptions& options) override;
    // Both base graphs write their files with series info 0 of this graph as theirs.
    void SaveToIni(TCustomIniFile& ini, bool flag) override;
    bool AddResultNameGroupBy() override;
    bool HasDistinctResults() override;
    bool CanFindCorrelation() override { return false; }
    // The one series info takes the base row's values from its first cell on.
    void ApplyCorrelationValues() override;

    // The points of Series put on the grid Start, Start + G, ... End (G the granularity), when
    // Force is set or the series is drawn as stairs; its Stairs flag is false afterwards.
    void Resample(TSba_Series& series, bool force, double start, double end);
    // A new series like S whose points are the averages of the Y values of S paired by time with
    // the X values of XS.
    std::unique_ptr<TSba_Series> PairSeries(const TSba_Series& xs, const TSba_Series& s, TDisplayType kind) const;

    // The index of the point of Series at T (within the tolerance), searching from Index when the
    // series is sorted by time; -1 when none. Index is left where the search stopped.
    static int32_t FindTime(const TSba_Series& series, bool sorted, int32_t& index, double t);
    // Series := one point per distinct X of Pairs, with the average of its Y values.
    static void AverageInto(TSba_PointsArray& pairs, TSba_Series& series);
    // "Hits" -> "Hits (Average)", "Time (sec)" -> "Time (sec <Separator> Average)".
    static std::string AverageTitle(const std::string& title, const std::string& separator);

private:
    TSba_SeriesInfo* BuildPerResult();
    TDisplayType DefaultDisplayType() const;
    void FinishInfo(TSba_SeriesInfo& result, const TSba_SeriesInfo& xInfo, const TSba_SeriesInfo& yInfo,
                    const std::string& separator) const;
};

}  // namespace sba
