// Statistics engine: suggested time ranges of a 10^5-point series against one plain best-split
// search over the same series, and the correlation matrix of 100 series of 5000 points against a
// plain Pearson loop over the same values aligned by index.
//   sba_bench_stat_engine [rounds]
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "BenchHelp.h"
#include "PairedRounds.h"
#include "SbaStatEngine.h"

using namespace sba;
using namespace sba::bench;

namespace {

constexpr int kSegPoints = 100000;
constexpr double kStepDays = 5.0 / 86400;  // 5 s steps, times in days
constexpr int kCorrSeries = 100;
constexpr int kCorrPoints = 5000;
// Goals are the plain time divided by the engine's time: with a plain search of 0.01 s, 1/40
// allows the suggestions 0.4 s.
constexpr double kSegmentationGoal = 1.0 / 40;  // within 40 times the plain search
constexpr double kCorrelationGoal = 1.0 / 3;    // within 3 times the plain loop

// The shape of the benchmark's series at fraction f of its length.
double Shape(double f) {
    // The pieces meet at their ends, so the curve bends but does not jump: 100 at f = 0.2, 150 at
    // 0.55, 140 at 0.8. Callers pass i / n, which stays below 1, so the last fall ends just above
    // 10.
    if (f < 0.2) return 100 * f / 0.2;
    if (f < 0.5) return 100;
    if (f < 0.55) return 100 + 50 * (f - 0.5) / 0.05;
    if (f < 0.8) return 150 - 10 * (f - 0.55) / 0.25;
    return 140 - 130 * (f - 0.8) / 0.2;
}

// Adds n points with value 0 first, then fills the values in through YValues(); the caller owns
// the result. y receives the index and n. With noise 0 nothing is drawn from gen, so such a series
// does not shift the random values of later ones.
std::unique_ptr<TSba_ValuesData> Series(int n, double (*y)(int, int), std::mt19937& gen, double noise) {
    std::uniform_real_distribution<double> u(-noise, noise);
    auto s = std::make_unique<TSba_ValuesData>();
    for (int i = 0; i < n; ++i) s->AddValue(i * kStepDays, 0);
    for (int i = 0; i < n; ++i) s->YValues()[i] = y(i, n) + (noise > 0 ? u(gen) : 0);
    return s;
}

// One pass of running sums: the best single split of the series, both sides fitted at every point.
int PlainBestSplit(const TSba_ValuesData& s) {
    const int n = s.Count();
    const double* t = s.XValues();
    const double* y = s.YValues();
    // Totals of the whole series: the right side of a split is these minus the left side's running
    // sums, which keeps the search linear in n.
    double tt = 0, tt2 = 0, ty = 0, ty2 = 0, tty = 0;
    for (int i = 0; i < n; ++i) tt += t[i], tt2 += t[i] * t[i], ty += y[i], ty2 += y[i] * y[i], tty += t[i] * y[i];
    // Residual sum of squares of the least-squares line through m points, from their sums alone.
    // Fewer than two points leave no residual; without spread in time there is no slope, and the
    // spread of y about its mean is used.
    auto rss = [](double m, double st, double stt, double sy, double syy, double sty) {
        if (m < 2) return 0.0;
        const double ctt = stt - st * st / m, cyy = syy - sy * sy / m, cty = sty - st * sy / m;
        return ctt > 0 ? cyy - cty * cty / ctt : cyy;
    };
    double lt = 0, lt2 = 0, ly = 0, ly2 = 0, lty = 0, best = -1;
    int at = 0;
    // Stops before the last point so that the right side keeps at least one. With k + 1 points on
    // the left, the answer is also the index of the first point on the right.
    for (int k = 0; k < n - 1; ++k) {
        lt += t[k], lt2 += t[k] * t[k], ly += y[k], ly2 += y[k] * y[k], lty += t[k] * y[k];
        const double e = rss(k + 1, lt, lt2, ly, ly2, lty) +
                         rss(n - k - 1, tt - lt, tt2 - lt2, ty - ly, ty2 - ly2, tty - lty);
        if (best < 0 || e < best) best = e, at = k + 1;
    }
    return at;
}

// Pearson's r of every pair of series, aligned by index.
double PlainPearson(const std::vector<std::unique_ptr<TSba_ValuesData>>& series) {
    double checksum = 0;
    for (size_t i = 0; i < series.size(); ++i)
        for (size_t j = 0; j < i; ++j) {
            const double* a = series[i]->YValues();
            const double* b = series[j]->YValues();
            const int n = series[i]->Count();
            double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
            for (int k = 0; k < n; ++k) sa += a[k], sb += b[k], saa += a[k] * a[k], sbb += b[k] * b[k], sab += a[k] * b[k];
            // The division by n in covariance and variances cancels out in r, so the centred sums
            // are used undivided.
            const double caa = saa - sa * sa / n, cbb = sbb - sb * sb / n, cab = sab - sa * sb / n;
            checksum += cab / std::sqrt(caa * cbb);
        }
    return checksum;
}

}  // namespace

constexpr const char* Usage = "usage: sba_bench_stat_engine [rounds]\n";

int main(int argc, char** argv) {
    if (sba::bench::AnswersHelp(argc, argv, Usage)) return 0;
    const long long rounds = CountArgument(argc, argv, 1, 5, Usage);
    // The fixed seed repeats the data from run to run. Both data sets draw from this generator in
    // turn, so a change to the first also changes the second.
    std::mt19937 gen(20261216);

    auto series = Series(kSegPoints, [](int i, int n) { return Shape(static_cast<double>(i) / n); }, gen, 5);
    auto reference = Series(kSegPoints, [](int i, int n) { return std::min(100.0, 500.0 * i / n); }, gen, 0);
    TComparison seg("SuggestSegments, 10^5 points", "plain best single split", kSegmentationGoal);
    int split = 0;
    bool found = false;
    for (long long r = 0; r < rounds; ++r) {
        TSba_StatEngine engine;
        TSba_AllSuggests suggests;
        auto a = Clock::now();
        found = engine.SuggestSegments(*series, *reference, suggests);
        auto b = Clock::now();
        split = PlainBestSplit(*series);
        auto c = Clock::now();
        seg.Add(Seconds(a, b), Seconds(b, c));
    }

    // corr owns the series and list gets plain pointers to them, so corr is declared first and is
    // destroyed last.
    std::vector<std::unique_ptr<TSba_ValuesData>> corr;
    TSba_ValuesDataList list;
    for (int s = 0; s < kCorrSeries; ++s) {
        // Drift repeats every seven series: series 0 has none, series 6 climbs about 300 over its
        // 5000 points.
        const double phase = s * 0.37, drift = (s % 7) * 0.01;
        std::uniform_real_distribution<double> u(-1, 1);
        auto v = std::make_unique<TSba_ValuesData>();
        for (int i = 0; i < kCorrPoints; ++i) v->AddValue(i * kStepDays, 0);
        for (int i = 0; i < kCorrPoints; ++i) v->YValues()[i] = std::sin(i * 0.01 + phase) + drift * i + u(gen);
        list.Add(v.get());
        // Moving the unique_ptr leaves the series at its address, so the pointer in list stays
        // valid.
        corr.push_back(std::move(v));
    }
    TComparison cor("CorrelateAll, 100 series x 5000 points", "plain Pearson loop by index", kCorrelationGoal);
    double checksum = 0;
    TSba_CorrMat matrix;
    for (long long r = 0; r < rounds; ++r) {
        TSba_StatEngine engine;
        auto a = Clock::now();
        engine.CorrelateAll(list, matrix);
        auto b = Clock::now();
        checksum = PlainPearson(corr);
        auto c = Clock::now();
        cor.Add(Seconds(a, b), Seconds(b, c));
    }

    std::printf("segmentation: suggestions found %d, plain split at %d; correlation checksum %.6f, cell [1][0] r %.6f\n",
                found ? 1 : 0, split, checksum, matrix.size() > 1 ? matrix[1][0].R : 0.0);
    std::printf("median seconds: suggestions %.4f (plain %.4f), correlation %.4f (plain %.4f)\n",
                seg.MedianRoadSeconds(), seg.MedianReferenceSeconds(), cor.MedianRoadSeconds(),
                cor.MedianReferenceSeconds());
    TComparison::PrintHeader();
    seg.Print(kSegPoints);
    // 100 series give 4950 pairs, times 5000 points: 24,750,000 point pairs.
    const double pairPoints = static_cast<double>(kCorrSeries) * (kCorrSeries - 1) / 2 * kCorrPoints;
    cor.Print(pairPoints);
    return 0;
}
