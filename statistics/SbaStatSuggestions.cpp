// Suggested time ranges: the pieces around the strongest boundaries of a segmented series, scored
// by the jump and bend of its lines and by how unlike a reference series they behave.
#include <algorithm>
#include <cmath>

#include "SbaStatEngine.h"

namespace sba {

namespace {

// Six segments mean at most five boundaries, and so at most ten feature ranges and five trends
// before pruning.
constexpr int32_t kSuggestSegments = 6;
constexpr int32_t kPointsPerMinSegPoint = 50;
constexpr int32_t kLeastMinSegPoints = 3;
constexpr double kSuggestMinSegFraction = 0.05;

// Time of point Index of the series, or Fallback when the segment has no such point.
double PointTime(const TSba_ValuesData& s, int32_t index, double fallback) {
    // The closing record's index equals the point count, so it falls back to the given time.
    return index >= 0 && index < s.Count() ? s.XValues()[index] : fallback;
}

double LineAt(const TSba_LinRegInfo& line, double t) { return line.Slope * t + line.Intercept; }

}  // namespace

// Uses the MinSegPoints and MinSegFraction in force, while MinSegDuration is recomputed from this
// series' own span. PrepareSeries must run before the segmentation, which needs its norms and end
// times.
void TSba_StatEngine::SegmentOne(const TSba_ValuesData& series, TSba_SegsSomeInfo& bounds, TSba_StdInfos& norms,
                                 int32_t& segCount) {
    TSba_ValuesDataList list;
    list.Add(const_cast<TSba_ValuesData*>(&series));  // read only
    InitBounds(list, bounds, kSuggestSegments);
    PrepareSeries(list, bounds, norms);
    segCount = 1;
    SegmentAndMerge(list, bounds, kSuggestSegments, norms, segCount);
}

// Leaves MinSegPoints and MinSegFraction changed on return. Both lists are cleared first, so an
// empty series leaves them empty.
bool TSba_StatEngine::SuggestSegments(const TSba_ValuesData& series, const TSba_ValuesData& reference,
                                      TSba_AllSuggests& suggests) {
    TSba_SegSuggests& features = suggests.Features();
    TSba_SegSuggests& trends = suggests.Trends();
    features.Clear();
    trends.Clear();
    if (series.Count() <= 0) return false;

    // 1000 points give 20; 100 points give 2, which is raised to 3. The reference is segmented
    // with the same value.
    MinSegPoints = std::max(series.Count() / kPointsPerMinSegPoint, kLeastMinSegPoints);
    MinSegFraction = kSuggestMinSegFraction;
    TSba_SegsSomeInfo bounds;
    TSba_StdInfos norms;
    int32_t segCount = 1;
    SegmentOne(series, bounds, norms, segCount);

    TDoubleArray weights;
    ReferenceWeights(reference, bounds, norms, segCount, weights);

    std::vector<double> jumps(static_cast<size_t>(segCount) + 1), bends(static_cast<size_t>(segCount) + 1);
    double maxJump = 0, maxBend = 0;
    for (int32_t k = 1; k < segCount; ++k) {
        const size_t kk = static_cast<size_t>(k);
        const TSba_LinRegInfo& before = bounds[kk - 1].Fits[0];
        const TSba_LinRegInfo& after = bounds[kk].Fits[0];
        const double t = bounds[kk].Time;
        jumps[kk] = std::fabs(LineAt(after, t) - LineAt(before, t));
        bends[kk] = std::fabs(after.Slope - before.Slope);
        maxJump = std::max(maxJump, jumps[kk]);
        maxBend = std::max(maxBend, bends[kk]);
    }

    double best = 0;
    for (int32_t k = 1; k < segCount; ++k) {
        const size_t kk = static_cast<size_t>(k);
        // Each share is at most 1, so scores lie in 0 .. 2. Half the largest jump, the largest
        // bend and weight 0.8 give (0.5 + 1) * 0.8 = 1.2.
        const double score = ((maxJump > 0 ? jumps[kk] / maxJump : 0) + (maxBend > 0 ? bends[kk] / maxBend : 0)) *
                             weights[kk];
        // A segment between two boundaries is added twice, once with each boundary's score.
        TSba_SegSuggest before{PointTime(series, bounds[kk - 1].Indexes[0], bounds[kk - 1].Time), bounds[kk].Time,
                               score};
        if (before.Start >= before.End) before.Start = bounds[kk - 1].Time;
        TSba_SegSuggest after{PointTime(series, bounds[kk].Indexes[0], bounds[kk].Time), bounds[kk + 1].Time, score};
        if (after.Start >= after.End) after.Start = bounds[kk].Time;
        features.Add(before);
        features.Add(after);
        trends.Add(TSba_SegSuggest{before.Start, after.End, score});
        best = std::max(best, score);
    }
    for (TSba_SegSuggests* list : {&features, &trends}) {
        // The threshold is on the scale of the raw scores, so pruning precedes Normalize.
        list->Prune(PruneFraction * best);
        list->Normalize();
        list->Reset();
    }
    return features.Count() > 0;
}

void TSba_StatEngine::ReferenceWeights(const TSba_ValuesData& reference, const TSba_SegsSomeInfo& bounds,
                                       const TSba_StdInfos& norms, int32_t segCount, TDoubleArray& weights) {
    weights.assign(static_cast<size_t>(std::max(segCount, 0)) + 1, 0.0);
    // An empty reference is not segmented: it is like no segment of the series.
    if (reference.Count() > 0) {
        TSba_SegsSomeInfo refBounds;
        TSba_StdInfos refNorms;
        int32_t refCount = 1;
        SegmentOne(reference, refBounds, refNorms, refCount);
        const double m = refNorms[0].Mean, s = refNorms[0].Std;
        const double mean = norms[0].Mean, std = norms[0].Std;
        // Both segmentations are in time order, so j only moves forward; a reference segment
        // reaching past this one is kept for the next.
        int32_t j = 0;
        for (int32_t k = 0; k < segCount; ++k) {
            const size_t kk = static_cast<size_t>(k);
            const TSba_LinRegInfo& f = bounds[kk].Fits[0];
            const double tk = bounds[kk].Time, tk1 = bounds[kk + 1].Time, d = tk1 - tk;
            const double s1 = f.Slope / std;
            const double l1 = (LineAt(f, tk) - mean) / std;
            double t = tk;
            while (j < refCount && t < tk1) {
                const size_t jj = static_cast<size_t>(j);
                const TSba_LinRegInfo& g = refBounds[jj].Fits[0];
                if (refBounds[jj].Time <= tk) {
                    const double l2 = (LineAt(g, tk) - m) / s;
                    const double levels = std::fabs(l1) + std::fabs(l2);
                    // Levels 1 and 3 give 2 / 4 = 0.5. Signs are ignored, and two levels near zero
                    // add nothing.
                    double dl = levels <= kZeroTolerance ? 1.0 : std::fabs(std::fabs(l1) - std::fabs(l2)) / levels;
                    if (dl > 1) dl = 1 / dl;
                    weights[kk] += 1 - dl;
                }
                const double s2 = g.Slope / s;
                // Folded to at most 1, so slopes 2 and 4 give 0.5 either way round; two flat lines
                // give 1.
                double q = std::fabs(s2) > kZeroTolerance ? std::fabs(s1 / s2) : (std::fabs(s1) <= kZeroTolerance ? 1.0 : 0.0);
                if (q > 1) q = 1 / q;
                const double next = refBounds[jj + 1].Time;
                const double e = next <= tk1 ? next : tk1;
                // Weighted by overlap: 4 of 10 at 1 and 6 of 10 at 0.5 add 0.7.
                if (d > 0) weights[kk] += (e - t) * q / d;
                t = e;
                if (next <= tk1) ++j;
            }
        }
    }
    for (int32_t k = 0; k < segCount; ++k) {
        double& w = weights[static_cast<size_t>(k)];
        // Level and slope each contribute up to 1, hence the halving.
        w /= 2;
        // A similarity stays within 0 .. 1; one within rounding of either end is that end.
        if (std::fabs(w) <= kZeroTolerance) w = 0;
        if (std::fabs(w - 1) <= kZeroTolerance) w = 1;
        w = std::clamp(w, 0.0, 1.0);
    }
    // Turns similarities into boundary weights in place, downwards so that weights[kk - 1] is
    // still a similarity when read. Similarities 0.9, 0.2, 0.6 give 0.8 at both boundaries; entry
    // 0 stays a similarity.
    for (int32_t k = segCount - 1; k >= 1; --k) {
        const size_t kk = static_cast<size_t>(k);
        weights[kk] = 1 - std::min(weights[kk - 1], weights[kk]);
    }
}

}  // namespace sba
