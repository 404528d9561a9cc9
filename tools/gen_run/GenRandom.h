#pragma once
// The generator's random numbers: splitmix64, the same sequence for a seed on every machine.
#include <cstdint>
#include <string>
#include <vector>

namespace sba::gen {

class TGenRandom {
public:
    explicit TGenRandom(uint64_t seed) : state_(seed) {}

    uint64_t Next();
    // Uniform in [lo, hi] (hi >= lo).
    int64_t Range(int64_t lo, int64_t hi);
    // Uniform in [0, 1).
    double Unit();
    bool Chance(double p) { return Unit() < p; }
    template <class T>
    const T& Pick(const std::vector<T>& items) {
        return items[static_cast<size_t>(Range(0, static_cast<int64_t>(items.size()) - 1))];
    }
    // A generator of its own for one part of the output, so that adding a part changes no other.
    TGenRandom Fork(const std::string& part) const;

private:
    uint64_t state_;
};

}  // namespace sba::gen
