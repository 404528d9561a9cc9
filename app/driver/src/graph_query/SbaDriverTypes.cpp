/*
 * Translates between the names and the numeric codes of aggregates and result-set functions. A
 * name's position in its array is its code, so the arrays must keep the order of the ag and rs
 * constants; "Std" at index 3 is agStd.
 */
#include "SbaDriverTypes.h"

#include <array>

namespace sba {

namespace {

constexpr std::array<const char*, 13> kAggregateNames = {
    "",      "Sum",    "Avg",      "Std", "Max",        "Min",     "Count",
    "CountG", "SumG", "Interval", "All", "SumSquares", "GroupBy",
};

constexpr std::array<const char*, 8> kResultSetNames = {
    "", "AggSum", "Y Value", "Min Value", "Max Value", "Sum Squares Value", "Count Value", "Describe ID",
};

template <size_t N>
uint8_t CodeOf(const std::array<const char*, N>& names, const std::string& name) {
    // Starts at 1 because entry 0 is the empty name; an unknown name falls through to 0, the code
    // for none.
    for (size_t i = 1; i < N; ++i)
        if (name == names[i]) return static_cast<uint8_t>(i);
    return 0;
}

}  // namespace

uint8_t AggregateFunctionFromName(const std::string& name) { return CodeOf(kAggregateNames, name); }

uint8_t ResultSetAggregateFunctionFromName(const std::string& name) { return CodeOf(kResultSetNames, name); }

std::string AggregateFunctionName(uint8_t code) { return code < kAggregateNames.size() ? kAggregateNames[code] : ""; }

std::string ResultSetAggregateFunctionName(uint8_t code) {
    return code < kResultSetNames.size() ? kResultSetNames[code] : "";
}

}  // namespace sba
