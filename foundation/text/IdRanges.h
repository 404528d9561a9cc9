#pragma once
// Id-range texts: vuser ids in ascending order as runs separated by "#" ("1-3#5#7-8"). The markers
// "Dummy1" and ",Dummy2" carry no ids and are removed before reading.
#include <cstdint>
#include <string>
#include <vector>

namespace sba {

// The largest id an id-range text may hold; a larger one is unreadable (it would size the flags).
constexpr int32_t MaxRangeId = 10000000;

// The ids whose flags are set, as runs: a single id as its number, a longer run as first-last,
// separated by "#"; empty when no flag is set.
std::string FlagsToIdRanges(const std::vector<bool>& flags);

// The union of the ids of two id-range texts. When either is empty (after the markers are
// removed) the other comes back; when a part cannot be read (or names an id above MaxRangeId)
// the result is A with each "-" written as " - ".
std::string MergeIdRanges(const std::string& a, const std::string& b);

// Flags[i] is true for every id i of the text; as long as its largest id + 1; empty for an
// empty text. A part that cannot be read, or an id above MaxRangeId, raises EConvertError.
std::vector<bool> IdRangesToFlags(const std::string& text);

}  // namespace sba
