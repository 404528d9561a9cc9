#pragma once
// The numerical core of the automatic correlation: piecewise-linear segmentation of measurement
// series at shared boundary times, the significance of each boundary, suggested time ranges, and
// the correlation matrix of a list of series. Series are read through their cached time and value
// addresses (sorted by time) and never changed. Nothing is reported: degenerate data give defined
// values.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "SBTypes.h"
#include "SbaCorrInfo.h"
#include "SbaValues.h"
#include "StatisticClasses.h"

namespace sba {

// The normalisation of one series.
struct TSba_StdInfo {
    double Mean = 0;
    double Std = 1;
};
using TSba_StdInfos = std::vector<TSba_StdInfo>;

// The least-squares line of one series over one segment.
struct TSba_LinRegInfo {
    double Intercept = 0;
    double Slope = 0;
    double RSquared = 0;
    double ResidualSS = 0;
    int32_t Dof = 0;  // n - 2; -1 marks a side without points
    double Stt = 0;   // centred sums of squares and cross products
    double Syy = 0;
    double Sty = 0;
};
using TSba_LinRegInfoArray = std::vector<TSba_LinRegInfo>;
using TSba_IndexesList = std::vector<int32_t>;

// One boundary: where the segment starting here begins in each series, its lines, its time, its
// error and the boundary's significance.
struct TSba_OneSegInfo {
    TSba_IndexesList Indexes;
    TSba_LinRegInfoArray Fits;
    double Time = 0;
    double Error = 0;
    double Weight = 0;
};
using TSba_SegsSomeInfo = std::vector<TSba_OneSegInfo>;
// A run of consecutive boundary records whose first and last are fixed.
using TSba_SegWindow = std::span<TSba_OneSegInfo>;

// The raw sums of a range of points.
struct TSba_RawSums {
    double St = 0, Stt = 0, Sy = 0, Syy = 0, Sty = 0;
};

// A value equal to this takes no part in a correlation.
constexpr double kMissingValue = -1e100;
// Stands for an infinite slope, and for the z of a series against itself.
constexpr double kInfiniteValue = 1e50;
// Standard errors, error sums, levels and slopes this close to zero count as zero.
constexpr double kZeroTolerance = 1e-10;

class TSba_StatEngine {
public:
    TSba_StatEngine();

    // Values not above 0 store 1.0.
    void SetMinCorrPoints(double value);

    // ---- Segmentation
    // Bounds gets MaxSegments + 1 records sized for the list; record 0 opens every series at point
    // 0 and record 1 closes it at its point count.
    void InitBounds(const TSba_ValuesDataList& list, TSba_SegsSomeInfo& bounds, int32_t maxSegments) const;
    // Norms of every series; the span from the smallest first time to the largest last time.
    void PrepareSeries(const TSba_ValuesDataList& list, TSba_SegsSomeInfo& bounds, TSba_StdInfos& norms) const;
    // The whole segmentation; SegCount is 1 on entry and the number of segments on return.
    void SegmentAndMerge(const TSba_ValuesDataList& list, TSba_SegsSomeInfo& bounds, int32_t maxSegments,
                         const TSba_StdInfos& norms, int32_t& segCount);

    static TSba_StdInfo MeanStd(const double* values, int32_t from, int32_t to);
    static TSba_RawSums SumRange(const TSba_ValuesData& series, int32_t from, int32_t to);
    static TSba_LinRegInfo FitLine(int32_t n, const TSba_RawSums& sums);
    // FitLine's ResidualSS alone, of n > 0 points given as InvN = 1 / n: the split search's
    // inner step, with multiplications where FitLine divides by n.
    static double FitResidual(double invN, const TSba_RawSums& sums) {
        double stt = sums.Stt - sums.St * sums.St * invN;
        double syy = sums.Syy - sums.Sy * sums.Sy * invN;
        const double sty = sums.Sty - sums.St * sums.Sy * invN;
        if (stt < 0) stt = 0;
        if (syy <= 0) return 0;
        if (stt == 0) return syy;
        return (1 - std::min(sty * sty / (stt * syy), 1.0)) * syy;
    }
    // The centred sums of squares and cross products; negative squares become 0.
    static void CentredSums(int32_t n, const TSba_RawSums& sums, double& stt, double& syy, double& sty) {
        if (n > 0) {
            stt = sums.Stt - sums.St * sums.St / n;
            syy = sums.Syy - sums.Sy * sums.Sy / n;
            sty = sums.Sty - sums.St * sums.Sy / n;
        }
        if (stt < 0) stt = 0;
        if (syy < 0) syy = 0;
    }
    // Lines of the raw values of [Window[0], Window[1]) into Window[0] with its error; weight 0.
    void FitSegment(const TSba_ValuesDataList& list, TSba_SegWindow window, const TSba_StdInfos& norms) const;
    double SegmentError(const TSba_ValuesDataList& list, const TSba_SegsSomeInfo& bounds, const TSba_StdInfos& norms,
                        int32_t k) const;
    double SlopeTestProbability(const TSba_LinRegInfo& a, const TSba_LinRegInfo& b) const;
    double WeightBySlopeTest(const TSba_LinRegInfo& a, const TSba_LinRegInfo& b, double w, double ni, double n) const;
    // 2 when Window[1] was placed between Window[0] and Window[2], 1 for no split, 0 for no series.
    int32_t SplitWindow(const TSba_ValuesDataList& list, TSba_SegWindow window, const TSba_StdInfos& norms) const;
    int32_t SegmentThree(const TSba_ValuesDataList& list, TSba_SegWindow window, const TSba_StdInfos& norms) const;
    int32_t SegmentFour(const TSba_ValuesDataList& list, TSba_SegWindow window, int32_t mode,
                        const TSba_StdInfos& norms) const;
    void Segment(const TSba_ValuesDataList& list, TSba_SegsSomeInfo& bounds, int32_t maxSegments,
                 const TSba_StdInfos& norms, int32_t& segCount);
    void ScoreBoundary(const TSba_ValuesDataList& list, TSba_SegsSomeInfo& bounds, const TSba_StdInfos& norms,
                       int32_t k) const;
    void ScoreBoundaries(const TSba_ValuesDataList& list, TSba_SegsSomeInfo& bounds, const TSba_StdInfos& norms,
                         int32_t segCount) const;

    // ---- Suggested time ranges
    // Fills the Feature and Trend lists of Suggests; true when a Feature range remains.
    bool SuggestSegments(const TSba_ValuesData& series, const TSba_ValuesData& reference, TSba_AllSuggests& suggests);
    // For each boundary of the analysed series, how unlike the reference its segments behave.
    void ReferenceWeights(const TSba_ValuesData& reference, const TSba_SegsSomeInfo& bounds,
                          const TSba_StdInfos& norms, int32_t segCount, TDoubleArray& weights);

    // ---- Correlation
    void CorrelateAll(const TSba_ValuesDataList& list, TSba_CorrMat& matrix) const;
    void CorrelateRow(const TSba_ValuesDataList& list, int32_t i, bool lowerOnly, TSba_CorrVec& row) const;
    void CorrelationFromSums(int32_t n, double sumA, double sumA2, double sumB, double sumB2, double sumAB,
                             double& r, double& z, double& p) const;

    double MinCorrPoints;
    int32_t MinSegPoints;
    double ImproveRatio;
    double MergeRatio;
    double MinSegFraction;
    double MinSegDuration;
    double TimeTolerance;
    double PruneFraction;

private:
    // SplitWindow's candidate walk over the points [From, To) of a single series.
    int32_t SplitOneSeries(TSba_SegWindow window, const double* times, const double* values,
                           const TSba_StdInfo& norm, int32_t from, int32_t to, const TSba_RawSums& total) const;
    // The product over the series of the slope tests of lines A against B.
    double BoundaryWeight(const TSba_LinRegInfoArray& a, const TSba_LinRegInfoArray& b,
                          const std::vector<double>& ni, double n) const;
    // Segments one series exactly as the suggestions do.
    void SegmentOne(const TSba_ValuesData& series, TSba_SegsSomeInfo& bounds, TSba_StdInfos& norms,
                    int32_t& segCount);
};

}  // namespace sba
