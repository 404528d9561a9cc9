#pragma once
// Series shared by the statistics engine's tests.
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "SbaStatEngine.h"

namespace sba::test {

// A series of n points at times t(i) with values y(i), set as given (AddValue would cut them).
inline std::unique_ptr<TSba_ValuesData> MakeSeries(int n, const std::function<double(int)>& t,
                                                   const std::function<double(int)>& y) {
    auto s = std::make_unique<TSba_ValuesData>();
    for (int i = 0; i < n; ++i) s->AddValue(t(i), 0);
    for (int i = 0; i < n; ++i) s->YValues()[i] = y(i);
    return s;
}

inline double Index(int i) { return i; }

// The small deterministic noise of the fixtures: -0.5 .. 0.5 in steps of 0.1.
inline double Wiggle(int i) { return ((37 * i) % 11 - 5) / 10.0; }

// "zig300": a rise over 0..100, a fall to 199 and a rise again, with the wiggle.
inline double Zig(int i) {
    const int z = (i / 100) % 2 == 0 ? i % 100 : 100 - i % 100;
    return z + Wiggle(i);
}

inline std::unique_ptr<TSba_ValuesData> Zig300() { return MakeSeries(300, Index, Zig); }

// A list over borrowed series.
inline TSba_ValuesDataList ListOf(std::initializer_list<const TSba_ValuesData*> series) {
    TSba_ValuesDataList list;
    for (const TSba_ValuesData* s : series) list.Add(const_cast<TSba_ValuesData*>(s));
    return list;
}

// Uniform noise of a fixed seed, the same on every run of one build.
class TNoise {
public:
    explicit TNoise(unsigned seed) : gen_(seed) {}
    double operator()(double amplitude) { return (static_cast<double>(gen_()) / gen_.max() * 2 - 1) * amplitude; }

private:
    std::mt19937 gen_;
};

}  // namespace sba::test
