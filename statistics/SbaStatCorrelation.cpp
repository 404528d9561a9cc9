// The correlation matrix: Pearson's r over the points of two series at the same time, Fisher's z
// and its two-sided probability.
#include <cmath>

#include "SbaStatEngine.h"
#include "StatDistributions.h"

namespace sba {

namespace {

// Centred sums below this count as a flat series.
constexpr double kFlatTolerance = 1e-4;

struct TPairSums {
    int32_t N = 0;
    double A = 0, A2 = 0, B = 0, B2 = 0, AB = 0;
};

// One merge pass over both time arrays: points within the tolerance pair up, each at most once.
TPairSums PairSeries(const TSba_ValuesData& a, const TSba_ValuesData& b, double tolerance) {
    TPairSums s;
    const double* t = a.XValues();
    const double* u = b.XValues();
    const double* va = a.YValues();
    const double* vb = b.YValues();
    const int32_t na = a.Count(), nb = b.Count();
    int32_t k = 0, l = 0;
    // Both time arrays must ascend, since the side with the earlier time moves on. With times 1,
    // 2, 4 against 1.0005, 3, 4 and a tolerance of 0.001, 1 pairs with 1.0005, 2 and 3 are passed
    // over, and 4 pairs with 4. The test is strict, so a tolerance of 0 pairs nothing.
    while (k < na && l < nb) {
        if (std::fabs(t[k] - u[l]) < tolerance) {
            const double x = va[k], y = vb[l];
            // A missing value on either side keeps the pair out of the sums, yet both points are
            // used up.
            if (x != kMissingValue && y != kMissingValue) {
                s.A += x;
                s.B += y;
                s.A2 += x * x;
                s.B2 += y * y;
                s.AB += x * y;
                ++s.N;
            }
            ++k;
            ++l;
        } else if (t[k] >= u[l]) {
            ++l;
        } else {
            ++k;
        }
    }
    return s;
}

}  // namespace

void TSba_StatEngine::CorrelationFromSums(int32_t n, double sumA, double sumA2, double sumB, double sumB2,
                                          double sumAB, double& r, double& z, double& p) const {
    r = 0;
    z = 0;
    p = 1;
    if (n <= 0 || n < MinCorrPoints) return;
    // Sum of squares about the mean: for 1, 2, 3 it is 14 - 36 / 3 = 2. Rounding can push a flat
    // series just below 0, which the tolerance catches before the square root.
    double saa = sumA2 - sumA * sumA / n;
    double sbb = sumB2 - sumB * sumB / n;
    const double sab = sumAB - sumA * sumB / n;
    if (saa < kFlatTolerance) saa = 0;
    if (sbb < kFlatTolerance) sbb = 0;
    if (saa == 0 || sbb == 0) return;
    r = sab / std::sqrt(saa * sbb);
    // Fisher's logarithm has no finite value at r = 1 or r = -1, so z and p are set directly.
    if (r >= 1 || r <= -1) {
        z = 1.0;
        p = 0;
    } else if (n >= 3) {
        // For r = 0.5 and n = 28, z is ln(3) * 5 / 2, about 2.75, and p about 0.006. At n = 3 the
        // root is 0, so p is 1 whatever r is.
        z = std::log((1 + r) / (1 - r)) * std::sqrt(static_cast<double>(n - 3)) / 2;
        p = 2 * (1 - NormalCdf(std::fabs(z)));
    }
    // A line fits any two points, so r stays but is given no significance.
    if (n <= 2) {
        z = 0;
        p = 1;
    }
}

void TSba_StatEngine::CorrelateRow(const TSba_ValuesDataList& list, int32_t i, bool lowerOnly,
                                   TSba_CorrVec& row) const {
    const int32_t n = list.Count();
    row.assign(static_cast<size_t>(n), TSba_CorrInfo{});
    if (i < 0 || i >= n) return;
    const int32_t last = lowerOnly ? i : n;
    const TSba_ValuesData& a = *list.GetItem(i);
    for (int32_t j = 0; j < last; ++j) {
        const TPairSums s = PairSeries(a, *list.GetItem(j), TimeTolerance);
        TSba_CorrInfo& cell = row[static_cast<size_t>(j)];
        CorrelationFromSums(s.N, s.A, s.A2, s.B, s.B2, s.AB, cell.R, cell.Z, cell.P);
        cell.Count = s.N;
    }
}

void TSba_StatEngine::CorrelateAll(const TSba_ValuesDataList& list, TSba_CorrMat& matrix) const {
    const int32_t n = list.Count();
    matrix.assign(static_cast<size_t>(n), TSba_CorrVec{});
    for (int32_t i = 0; i < n; ++i) CorrelateRow(list, i, true, matrix[static_cast<size_t>(i)]);
    for (int32_t i = 0; i < n; ++i) {
        const size_t ii = static_cast<size_t>(i);
        // The diagonal is set, not computed, and its count includes missing values, unlike the
        // pairs. The copy below reads the lower triangle, so the first loop must have finished
        // every row.
        matrix[ii][ii] = TSba_CorrInfo{1.0, list.GetItem(i)->Count(), kInfiniteValue, 1.0};
        for (size_t j = ii + 1; j < static_cast<size_t>(n); ++j) matrix[ii][j] = matrix[j][ii];
    }
}

}  // namespace sba
