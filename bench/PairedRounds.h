#pragma once
// Paired rounds: each round times a road and its reference back to back; the ratio of a round
// compares the two rates of that round (reference seconds / road seconds). A comparison reports
// the median of the per-round ratios with their minimum and maximum, the median figures, and its
// goal.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace sba::bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The process's processor seconds (every thread, user and system): the work of a side without the
// time it waits for a processor on a busy machine.
inline double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// A count argument: a positive whole number, or the default when absent.
inline long long CountArgument(int argc, char** argv, int index, long long fallback, const char* usage) {
    if (argc <= index) return fallback;
    char* end = nullptr;
    const long long v = std::strtoll(argv[index], &end, 10);
    if (end == argv[index] || *end != 0 || v < 1) {
        std::fprintf(stderr, "not a positive count: '%s'\n%s", argv[index], usage);
        std::exit(2);
    }
    return v;
}

// One import as a user waits for it and as the engine works: its wall time, the fixed waits in it
// (sleeps and the idle part of polls, as the counting clock counts them) and the import time, the
// wall time without them.
struct TImportTime {
    double Wall = 0;
    double FixedWaits = 0;
    double Import() const { return Wall - FixedWaits; }
    // The sleeping share of the wall time.
    double SleepShare() const { return Wall > 0 ? FixedWaits / Wall : 0; }
    // "import 1.234 s, wall 1.500 s, sleeping 17.7%".
    std::string Text() const {
        char b[96];
        std::snprintf(b, sizeof b, "import %.3f s, wall %.3f s, sleeping %.1f%%", Import(), Wall, 100 * SleepShare());
        return b;
    }
};

// The round of least import time.
inline TImportTime Fastest(const std::vector<TImportTime>& rounds) {
    TImportTime best;
    for (const TImportTime& t : rounds)
        if (best.Wall == 0 || t.Import() < best.Import()) best = t;
    return best;
}

class TComparison {
public:
    // goal: the least ratio the road must reach (0: none, reported only).
    TComparison(std::string road, std::string reference, double goal)
        : road_(std::move(road)), reference_(std::move(reference)), goal_(goal) {}

    void Add(double roadSec, double referenceSec) {
        roadSec_.push_back(roadSec);
        refSec_.push_back(referenceSec);
        ratios_.push_back(referenceSec / roadSec);
    }
    double MedianRatio() const { return Median(ratios_); }
    double MinRatio() const { return ratios_.empty() ? 0 : *std::min_element(ratios_.begin(), ratios_.end()); }
    double MaxRatio() const { return ratios_.empty() ? 0 : *std::max_element(ratios_.begin(), ratios_.end()); }
    double MedianRoadSeconds() const { return Median(roadSec_); }
    double MedianReferenceSeconds() const { return Median(refSec_); }
    bool Met() const { return goal_ <= 0 || MedianRatio() >= goal_; }

    static void PrintHeader() {
        std::printf("%-48s %12s  %-34s %12s  %-23s %s\n", "road", "rows/s", "reference", "rows/s",
                    "ratio median [min..max]", "goal");
    }
    // rows: the rows of one run of each side.
    void Print(double rows) const {
        const double road = Median(roadSec_), ref = Median(refSec_);
        const auto [lo, hi] = std::minmax_element(ratios_.begin(), ratios_.end());
        char goal[48];
        if (goal_ > 0) std::snprintf(goal, sizeof goal, ">= %.2f %s", goal_, Met() ? "met" : "MISSED");
        else std::snprintf(goal, sizeof goal, "(none)");
        std::printf("%-48s %12.0f  %-34s %12.0f  %6.2f [%.2f..%.2f]   %s\n", road_.c_str(), rows / road,
                    reference_.c_str(), rows / ref, MedianRatio(), *lo, *hi, goal);
    }

private:
    std::string road_, reference_;
    double goal_;
    std::vector<double> roadSec_, refSec_, ratios_;
};

}  // namespace sba::bench
