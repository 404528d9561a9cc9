// Piecewise-linear segmentation: the best split of a window, windows of three and four segments,
// the growth of a segmentation up to its largest count, and the merging of weak boundaries.
#include <algorithm>
#include <array>
#include <cmath>

#include "SbaStatEngine.h"

namespace sba {

namespace {

// The sums of the points of one series on the left side of a candidate, and what remains right.
void AddPoint(TSba_RawSums& s, double t, double y) {
    s.St += t;
    s.Stt += t * t;
    s.Sy += y;
    s.Syy += y * y;
    s.Sty += t * y;
}

// Gives a candidate's right side as the window's total less its left side, so no point is read
// again per candidate. Both operands must be summed over points normalised with the same mean and
// deviation.
TSba_RawSums Minus(const TSba_RawSums& a, const TSba_RawSums& b) {
    return TSba_RawSums{a.St - b.St, a.Stt - b.Stt, a.Sy - b.Sy, a.Syy - b.Syy, a.Sty - b.Sty};
}

// The view aliases the array, so results written through it land in the caller's records. A
// smaller count lets a four-record array serve as a three-record window, with the last slot spare.
template <size_t N>
TSba_SegWindow Span(std::array<TSba_OneSegInfo, N>& records, size_t count = N) {
    return TSba_SegWindow(records.data(), count);
}

}  // namespace

// SplitWindow's walk for a list of one series, with its sums in locals: the same candidates, the
// same arithmetic and the same choice as the walk over several series.
int32_t TSba_StatEngine::SplitOneSeries(TSba_SegWindow window, const double* times, const double* values,
                                        const TSba_StdInfo& norm, int32_t from, int32_t to,
                                        const TSba_RawSums& total) const {
    const double mean = norm.Mean, std = norm.Std;
    const double start = window[0].Time, end = window[2].Time;
    TSba_RawSums left;
    // Error sums are not negative, so -1 marks that no candidate has been accepted yet.
    double best = -1;
    int32_t result = 0;
    int32_t cursor = from;
    while (cursor < to) {
        // Points sharing one time go left together, so a boundary does not separate them: times 1,
        // 2, 2, 3 give candidates after one, three and four points, not after two.
        double t = std::min(end, times[cursor]);
        const int32_t before = cursor;
        while (cursor < to && times[cursor] <= t) {
            AddPoint(left, times[cursor], (values[cursor] - mean) / std);
            ++cursor;
        }
        if (cursor == before) {
            // A time past the window's end (or not a number) would stop the walk: it moves alone.
            t = times[cursor];
            AddPoint(left, t, (values[cursor] - mean) / std);
            ++cursor;
        }
        // The last candidate has nothing on the right and stands for leaving the window whole. It
        // is judged even when the length limits rule out every real split, so a window with points
        // returns at least 1.
        const int32_t nl = cursor - from, nr = to - cursor;
        const bool noSplit = nr == 0;
        const bool admissible = nl >= MinSegPoints && nr >= MinSegPoints && t - start >= MinSegDuration &&
                                end - t >= MinSegDuration;
        if (!admissible && !noSplit) continue;

        const double invLeft = 1.0 / nl;
        // Dividing by the count and multiplying back repeats the steps of the walk over several
        // series, so that both round alike.
        const double leftError = FitResidual(invLeft, left) * invLeft * static_cast<double>(nl);
        double rightError = 0;
        if (nr > 0) {
            const double invRight = 1.0 / nr;
            rightError = FitResidual(invRight, Minus(total, left)) * invRight * static_cast<double>(nr);
        }
        double sum = leftError + rightError;
        if (sum <= kZeroTolerance) sum = 0;
        // The strict comparison keeps the earliest of equally good candidates. The undivided
        // window may win although its error is larger: with ImproveRatio at 0.9, a best split of
        // 9.5 against 10 gives 0.95, so the window stays whole.
        bool better = best < 0 || sum < best;
        if (noSplit && !better) better = sum > kZeroTolerance && best / sum > ImproveRatio;
        if (better) {
            window[0].Fits[0] = FitLine(nl, left);
            TSba_LinRegInfo& r = window[1].Fits[0];
            r = nr > 0 ? FitLine(nr, Minus(total, left)) : TSba_LinRegInfo{};
            if (nr <= 0) r.Dof = -1;
            window[0].Error = leftError;
            // The index names the first point on the right, while the time is that of the last
            // point taken left. Splitting times 0, 1, 2, 3 in the middle gives index 2 and time 1.
            window[1].Indexes.assign(1, cursor);
            window[1].Time = t;
            window[1].Error = rightError;
            result = noSplit ? 1 : 2;
            best = sum;
        }
    }
    return result;
}

// Reads the index and time of Window[0] and Window[2], sums all points between them once, then
// walks the candidate times moving points from right to left. Window[0] receives the left lines
// and error, Window[1] the boundary with the right lines, error and weight; Window[2] is not
// written. MinSegPoints and MinSegDuration must already suit the series. Errors stay in normalised
// units, lines come back in raw units.
int32_t TSba_StatEngine::SplitWindow(const TSba_ValuesDataList& list, TSba_SegWindow window,
                                     const TSba_StdInfos& norms) const {
    const size_t series = static_cast<size_t>(list.Count());
    std::vector<const double*> times(series), values(series);
    std::vector<int32_t> from(series), to(series), cursor(series);
    std::vector<TSba_RawSums> total(series), left(series);
    std::vector<double> windowPoints(series);
    double allPoints = 0;
    window[0].Fits.resize(series);
    window[1].Fits.resize(series);
    for (size_t i = 0; i < series; ++i) {
        const TSba_ValuesData& s = *list.GetItem(static_cast<int32_t>(i));
        times[i] = s.XValues();
        values[i] = s.YValues();
        // Indexes are forced into the series and the end is not allowed before the start, so
        // crossed or oversized indexes give an empty range rather than a negative count.
        from[i] = std::clamp(window[0].Indexes[i], 0, s.Count());
        to[i] = std::max(from[i], std::clamp(window[2].Indexes[i], 0, s.Count()));
        cursor[i] = from[i];
        const double mean = norms[i].Mean, std = norms[i].Std;
        for (int32_t p = from[i]; p < to[i]; ++p) AddPoint(total[i], times[i][p], (values[i][p] - mean) / std);
        windowPoints[i] = to[i] - from[i];
        allPoints += windowPoints[i];
    }

    int32_t result = 0;
    if (series == 1) {
        result = SplitOneSeries(window, times[0], values[0], norms[0], from[0], to[0], total[0]);
    } else {
        double best = -1;
        for (;;) {
            // The next candidate is the earliest unread time of any series, and every series then
            // advances to it. Times 1, 3 in one series and 2, 3 in another give candidates at 1, 2
            // and 3.
            double t = window[2].Time;
            bool pointsLeft = false;
            for (size_t i = 0; i < series; ++i)
                if (cursor[i] < to[i]) {
                    t = std::min(t, times[i][cursor[i]]);
                    pointsLeft = true;
                }
            if (!pointsLeft) break;
            bool moved = false;
            for (size_t i = 0; i < series; ++i) {
                const double mean = norms[i].Mean, std = norms[i].Std;
                while (cursor[i] < to[i] && times[i][cursor[i]] <= t) {
                    AddPoint(left[i], times[i][cursor[i]], (values[i][cursor[i]] - mean) / std);
                    ++cursor[i];
                    moved = true;
                }
            }
            if (!moved) {
                // A time past the window's end (or not a number) would stop the walk: it moves alone.
                for (size_t i = 0; i < series && !moved; ++i)
                    if (cursor[i] < to[i]) {
                        t = times[i][cursor[i]];
                        AddPoint(left[i], t, (values[i][cursor[i]] - norms[i].Mean) / norms[i].Std);
                        ++cursor[i];
                        moved = true;
                    }
            }

            // The length limit applies to the points of all series together, so a single series
            // may have none on one side. The 64-bit totals keep the sum over many series from
            // overflowing.
            int64_t leftPoints = 0, rightPoints = 0;
            for (size_t i = 0; i < series; ++i) {
                leftPoints += cursor[i] - from[i];
                rightPoints += to[i] - cursor[i];
            }
            const bool noSplit = rightPoints == 0;
            const bool admissible = leftPoints >= MinSegPoints && rightPoints >= MinSegPoints &&
                                    t - window[0].Time >= MinSegDuration && window[2].Time - t >= MinSegDuration;
            if (!admissible && !noSplit) continue;

            // Only the residuals decide; the lines are fitted for a candidate that is better.
            double leftError = 0, rightError = 0;
            // Each series counts by its error per point, so a dense one does not outweigh a sparse
            // one. Left residuals of 2 over 4 points and 3 over 6 give 0.5 + 0.5 = 1, and 10
            // points over 2 series turn that into 1 * 10 / 2 = 5.
            int32_t leftSeries = 0, rightSeries = 0;
            for (size_t i = 0; i < series; ++i) {
                const int32_t nl = cursor[i] - from[i], nr = to[i] - cursor[i];
                if (nl > 0) {
                    const double inv = 1.0 / nl;
                    leftError += FitResidual(inv, left[i]) * inv;
                    ++leftSeries;
                }
                if (nr > 0) {
                    const double inv = 1.0 / nr;
                    rightError += FitResidual(inv, Minus(total[i], left[i])) * inv;
                    ++rightSeries;
                }
            }
            // Mean error per point of a series, times the side's points (no division for one series).
            if (leftPoints > 0) leftError *= leftSeries == 1 ? static_cast<double>(leftPoints) : static_cast<double>(leftPoints) / leftSeries;
            if (rightPoints > 0) rightError *= rightSeries == 1 ? static_cast<double>(rightPoints) : static_cast<double>(rightPoints) / rightSeries;
            // A total within rounding of zero is zero: on an exact line the first admissible split stays.
            double sum = leftError + rightError;
            if (sum <= kZeroTolerance) sum = 0;
            bool better = best < 0 || sum < best;
            // No split wins too when the best split lowers the error by too little.
            if (noSplit && !better) better = sum > kZeroTolerance && best / sum > ImproveRatio;
            if (better) {
                for (size_t i = 0; i < series; ++i) {
                    const int32_t nl = cursor[i] - from[i], nr = to[i] - cursor[i];
                    TSba_LinRegInfo& l = window[0].Fits[i];
                    TSba_LinRegInfo& r = window[1].Fits[i];
                    l = nl > 0 ? FitLine(nl, left[i]) : TSba_LinRegInfo{};
                    // A series without points on this side keeps a zero line, and Dof -1 tells it
                    // apart from a fitted one.
                    if (nl <= 0) l.Dof = -1;
                    r = nr > 0 ? FitLine(nr, Minus(total[i], left[i])) : TSba_LinRegInfo{};
                    if (nr <= 0) r.Dof = -1;
                }
                window[0].Error = leftError;
                window[1].Indexes = cursor;
                window[1].Time = t;
                window[1].Error = rightError;
                result = noSplit ? 1 : 2;
                best = sum;
            }
        }
    }
    // Reached also when the window holds no points. The boundary record then keeps its old index,
    // time and weight.
    if (result == 0) return 0;
    // The weight only of the candidate kept.
    window[1].Weight = result == 2 ? BoundaryWeight(window[0].Fits, window[1].Fits, windowPoints, allPoints) : 0;
    // Turns the lines back to raw units, after the weight was taken from the normalised ones. With
    // mean 10 and deviation 2, intercept 1.5 and slope 0.5 become 13 and 1. ResidualSS and the
    // centred sums are not converted.
    for (size_t i = 0; i < series; ++i)
        for (TSba_LinRegInfo* line : {&window[0].Fits[i], &window[1].Fits[i]}) {
            line->Intercept = line->Intercept * norms[i].Std + norms[i].Mean;
            line->Slope = line->Slope * norms[i].Std;
        }
    return result;
}

// Takes Window[0] as start and Window[3] as end, and returns the number of segments found, 1 to 3.
// It splits the whole, then both halves, keeps the more significant of the two new boundaries and
// re-places the other, alternating until the error stops falling enough.
int32_t TSba_StatEngine::SegmentThree(const TSba_ValuesDataList& list, TSba_SegWindow window,
                                      const TSba_StdInfos& norms) const {
    std::array<TSba_OneSegInfo, 3> a{window[0], window[1], window[3]};
    const int32_t ra = SplitWindow(list, Span(a), norms);
    if (ra <= 1) {
        window[1] = a[1];
        window[0] = a[0];
        return 1;
    }
    double total = a[0].Error + a[1].Error;
    // b covers the part left of the first boundary and c the part right of it. Slot 1 of each is
    // where SplitWindow puts its result.
    std::array<TSba_OneSegInfo, 3> b{a[0], a[1], a[1]};
    std::array<TSba_OneSegInfo, 3> c{a[1], a[1], a[2]};
    int32_t rb = SplitWindow(list, Span(b), norms);
    int32_t rc = SplitWindow(list, Span(c), norms);
    // Side 1 holds c's boundary fixed and re-places the one in b; side 2 does the reverse. The
    // half with the weightier boundary is thus the one held first.
    int side = c[1].Weight >= b[1].Weight ? 1 : 2;
    if (rb <= 1 && rc <= 1) {
        window[0] = a[0];
        window[1] = a[1];
        window[2] = a[2];
        return 2;
    }
    bool again = total > 0;
    while (again) {
        // The window being re-split reaches up to the other window's boundary, not to the first
        // split, so that first boundary drops out and the free one can move across it.
        if (side == 1) {
            b[2] = c[1];
            rb = SplitWindow(list, Span(b), norms);
        } else {
            c[0] = b[1];
            rc = SplitWindow(list, Span(c), norms);
        }
        const double previous = total;
        // The three segments are b[0], the middle one and c[1]. The middle one belongs to
        // whichever window was split last, as only that window spans it.
        total = (b[0].Error + c[1].Error + (side == 1 ? b[1].Error : c[0].Error)) / 3.0;
        // With ImproveRatio below 1 every further round must shrink the error by a fixed share, so
        // the loop ends. The tolerance test comes first to avoid dividing by a value near zero.
        again = previous > kZeroTolerance && total / previous < ImproveRatio;
        side = 3 - side;
    }
    // The side was switched once more after the last round; switching back names the window split
    // last, which owns the middle record.
    side = 3 - side;
    window[0] = b[0];
    window[1] = side == 1 ? b[1] : c[0];
    window[2] = c[1];
    return 3;
}

// Window holds five records, with the end in Window[4]. Mode 0 starts from nothing but start and
// end; mode 1 starts from three segments whose inner boundaries are in Window[1] and Window[3].
// The middle boundary and the two outer ones are then re-placed in turn, each between its
// neighbours. The return value is the number of segments, which may be below 4.
int32_t TSba_StatEngine::SegmentFour(const TSba_ValuesDataList& list, TSba_SegWindow window, int32_t mode,
                                     const TSba_StdInfos& norms) const {
    // p spans start to middle, q runs between the two outer boundaries, and r spans middle to end.
    // Slot 1 receives each split, and slot 3 of p and r is needed only when SegmentThree takes
    // over.
    std::array<TSba_OneSegInfo, 4> p{window[0], window[1], window[1], window[1]};
    std::array<TSba_OneSegInfo, 4> q = p;
    std::array<TSba_OneSegInfo, 4> r{window[1], window[1], window[4], window[1]};
    if (mode == 0) {
        q[0] = window[0];
        q[2] = window[4];
        if (SplitWindow(list, Span(q, 3), norms) <= 1) {
            window[1] = window[4];
            return 1;
        }
        mode = 2;
    } else {
        p[1] = window[1];
        r[1] = window[3];
        mode = 1;
    }
    double total = -1;
    bool again = true;
    while (again) {
        if (mode == 1) {
            q[0] = p[1];
            q[2] = r[1];
            // No middle boundary is worth keeping between the outer ones, so three segments remain
            // and r[2] closes them.
            if (SplitWindow(list, Span(q, 3), norms) <= 1) {
                window[0] = p[0];
                window[1] = p[1];
                window[2] = r[1];
                window[3] = r[2];
                return 3;
            }
            // On the first pass the previous total is -1, so neither test applies and the outer
            // boundaries are re-placed at least once. A total of exactly 0 cannot improve and ends
            // the loop.
            const double previous = total;
            total = p[0].Error + q[0].Error + q[1].Error + r[1].Error;
            if (previous > 0)
                again = total / previous < ImproveRatio;
            else if (previous == 0)
                again = false;
            mode = 2;
        } else {
            p[2] = q[1];
            int32_t rp = SplitWindow(list, Span(p, 3), norms);
            r[0] = q[1];
            int32_t rr = SplitWindow(list, Span(r, 3), norms);
            if (rp > 1 && rr > 1) {
                mode = 1;
                continue;
            }
            // Only one half could be split, so that half is tried with three segments while the
            // other stays whole. SegmentThree expects the end in its fourth record, hence the
            // copy. The sum of both counts stays at 4 or less.
            if (rp == 2) {
                p[3] = p[2];
                rp = SegmentThree(list, Span(p), norms);
            } else if (rr == 2) {
                r[3] = r[2];
                rr = SegmentThree(list, Span(r), norms);
            }
            for (int32_t j = 0; j <= rp; ++j) window[static_cast<size_t>(j)] = p[static_cast<size_t>(j)];
            // Starts at the record shared by both halves, replacing p's closing record with r[0],
            // which opens the right half.
            for (int32_t j = 0; j <= rr; ++j) window[static_cast<size_t>(rp + j)] = r[static_cast<size_t>(j)];
            return rp + rr;
        }
    }
    window[0] = p[0];
    window[1] = q[0];
    window[2] = q[1];
    window[3] = r[1];
    return 4;
}

// Needs the closing record at index SegCount and at least MaxSegments + 1 records. Up to three
// segments are found directly; larger limits start from four and grow one segment at a time.
void TSba_StatEngine::Segment(const TSba_ValuesDataList& list, TSba_SegsSomeInfo& bounds, int32_t maxSegments,
                              const TSba_StdInfos& norms, int32_t& segCount) {
    // Sets the shortest segment that every later SplitWindow call accepts: a span of 200 with a
    // fraction of 0.05 gives 10. Segmenting another list replaces it.
    MinSegDuration = (bounds[static_cast<size_t>(segCount)].Time - bounds[0].Time) * MinSegFraction;
    // A limit of 1 passes although the count already matches, because its single line is still to
    // be fitted.
    if (maxSegments < 1 || (segCount == maxSegments && maxSegments >= 2)) return;
    if (static_cast<int32_t>(bounds.size()) <= maxSegments) return;  // no room for the records
    const auto slice = [&bounds](size_t n) { return TSba_SegWindow(bounds.data(), n); };
    if (maxSegments <= 3) {
        // Moves the closing record to the end of the window the split expects, leaving a spare
        // record in its old place.
        std::swap(bounds[static_cast<size_t>(segCount)], bounds[static_cast<size_t>(maxSegments)]);
        if (maxSegments == 1) {
            FitSegment(list, slice(2), norms);
            segCount = 1;
        } else if (maxSegments == 2) {
            SplitWindow(list, slice(3), norms);
            segCount = 2;
        } else {
            segCount = SegmentThree(list, slice(4), norms);
        }
        return;
    }
    if (segCount < 4) {
        std::swap(bounds[static_cast<size_t>(segCount)], bounds[4]);
        segCount = SegmentFour(list, slice(5), 0, norms);
    }
    while (segCount >= 4 && segCount < maxSegments) {
        // The segment whose best split is most significant, among splits that leave both parts long enough.
        int32_t chosen = -1;
        double bestWeight = 0;
        for (int32_t k = 0; k < segCount; ++k) {
            const size_t kk = static_cast<size_t>(k);
            // The record after the closing one serves as scratch for the split. It exists because
            // the count is still below MaxSegments.
            std::array<TSba_OneSegInfo, 3> w{bounds[kk], bounds[static_cast<size_t>(segCount) + 1], bounds[kk + 1]};
            SplitWindow(list, Span(w), norms);
            if (w[1].Weight > bestWeight && w[1].Time - bounds[kk].Time >= MinSegDuration &&
                bounds[kk + 1].Time - w[1].Time >= MinSegDuration) {
                bestWeight = w[1].Weight;
                chosen = k;
            }
        }
        if (chosen < 0) break;
        // The chosen segment is re-segmented with its neighbours so that their boundaries can
        // adapt. Segment 2 of 5 gives records 1 to 4, three segments to become four; the first or
        // last has one neighbour, two segments to become three.
        int32_t lo = chosen - 1, hi = chosen + 2;
        if (chosen == 0) lo = 0;
        if (chosen == segCount - 1) hi = chosen + 1;
        const bool five = hi - lo == 3;
        // Working on copies leaves the bounds untouched if no segment is gained. The doubled
        // record is the free slot for the new boundary.
        std::vector<TSba_OneSegInfo> work;
        work.push_back(bounds[static_cast<size_t>(lo)]);
        work.push_back(bounds[static_cast<size_t>(lo) + 1]);
        work.push_back(bounds[static_cast<size_t>(lo) + 1]);
        if (five) work.push_back(bounds[static_cast<size_t>(lo) + 2]);
        work.push_back(bounds[static_cast<size_t>(hi)]);
        const TSba_SegWindow span(work.data(), work.size());
        if (five ? SegmentFour(list, span, 1, norms) != 4 : SegmentThree(list, span, norms) != 3) break;
        // Runs from the top down so that no record is overwritten before it has moved. The end
        // record of the work window is not copied back, as the shift has already put it in place.
        for (int32_t idx = segCount; idx >= hi; --idx)
            bounds[static_cast<size_t>(idx) + 1] = bounds[static_cast<size_t>(idx)];
        for (int32_t j = 0; j <= hi - lo; ++j) bounds[static_cast<size_t>(lo + j)] = work[static_cast<size_t>(j)];
        ++segCount;
    }
}

void TSba_StatEngine::SegmentAndMerge(const TSba_ValuesDataList& list, TSba_SegsSomeInfo& bounds,
                                      int32_t maxSegments, const TSba_StdInfos& norms, int32_t& segCount) {
    Segment(list, bounds, maxSegments, norms, segCount);
    // Every record gets the line and error of exactly its own segment: the windows above can leave
    // lines fitted over other points, and lines turned back from normalised units.
    for (int32_t k = 0; k < segCount; ++k)
        FitSegment(list, TSba_SegWindow(bounds.data() + k, 2), norms);
    ScoreBoundaries(list, bounds, norms, segCount);

    // The error of one line through everything is the scale against which merges are measured.
    std::array<TSba_OneSegInfo, 2> whole{bounds[0], bounds[static_cast<size_t>(segCount)]};
    FitSegment(list, Span(whole), norms);
    const double e1 = whole[0].Error;

    while (segCount >= 2) {
        int32_t chosen = -1;
        double bestRatio = 1.0;
        for (int32_t k = 1; k < segCount; ++k) {
            const size_t kk = static_cast<size_t>(k);
            std::array<TSba_OneSegInfo, 2> merged{bounds[kk - 1], bounds[kk + 1]};
            FitSegment(list, Span(merged), norms);
            // The joined segment's error, less that of the segment starting at the boundary, as a
            // share of the whole: (12 - 9) / 100 = 0.03. When one line already fits exactly the
            // ratio is 1, nothing is chosen and merging ends.
            const double ratio = e1 > 0 ? (merged[0].Error - bounds[kk].Error) / e1 : 1.0;
            if (ratio < bestRatio) {
                bestRatio = ratio;
                chosen = k;
            }
        }
        if (chosen < 0 || !(bestRatio <= MergeRatio)) break;
        // The removed record becomes the last spare one.
        std::rotate(bounds.begin() + chosen, bounds.begin() + chosen + 1, bounds.end());
        --segCount;
        const size_t kk = static_cast<size_t>(chosen);
        // After the rotation bounds[kk] is the record that followed the removed one, so this
        // refits the widened segment.
        std::array<TSba_OneSegInfo, 2> refit{bounds[kk - 1], bounds[kk]};
        FitSegment(list, Span(refit), norms);
        bounds[kk - 1] = refit[0];
        bounds[kk] = refit[1];
        ScoreBoundaries(list, bounds, norms, segCount);
    }
}

}  // namespace sba
