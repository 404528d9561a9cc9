/*
 * The whole state is one 64-bit counter, which each draw advances by a constant and scrambles with
 * wrapping arithmetic.
 */
#include "GenRandom.h"

namespace sba::gen {

uint64_t TGenRandom::Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int64_t TGenRandom::Range(int64_t lo, int64_t hi) {
    // Returns without drawing, so a range of one value does not advance the sequence.
    if (hi <= lo) return lo;
    const uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
    return lo + static_cast<int64_t>(span == 0 ? Next() : Next() % span);
}

// The top 53 bits divided by 2^53 fit a double exactly and stay below 1.
double TGenRandom::Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

TGenRandom TGenRandom::Fork(const std::string& part) const {
    uint64_t h = 1469598103934665603ull;  // FNV-1a of the part's name, mixed with the state
    for (unsigned char c : part) h = (h ^ c) * 1099511628211ull;
    TGenRandom r(state_ ^ h);
    r.Next();
    return r;
}

}  // namespace sba::gen
