#pragma once
// Merge sorts of value arrays that carry a companion array along, a permutation by index, and the
// median and standard deviation of a value array. Ranges are inclusive [Lo..Hi]. Of two equal keys
// the merge takes the one from the right half first: the order of equal keys is part of the result.
#include <cstdint>

#include "SBTypes.h"

namespace sba {

void MergeSortDoubles(TDoubleArray& keys, int32_t lo, int32_t hi);
void MergeSortDoublesPaired(TDoubleArray& keys, int32_t lo, int32_t hi, TDoubleArray& companion);
void MergeSortDoublesIndexed(TDoubleArray& keys, int32_t lo, int32_t hi, TIntegerArray& index);
// Byte-wise, case-sensitive order; a shorter text before a longer one that begins with it.
void MergeSortStringsIndexed(TStringArray& keys, int32_t lo, int32_t hi, TIntegerArray& index);

// Values[i] := old Values[Index[i]] for i in Lo..Hi; Temp is grown to Hi + 1 entries when shorter.
void PermuteByIndex(TDoubleArray& values, int32_t lo, int32_t hi, TDoubleArray& temp, const TIntegerArray& index);

// The element at Length div 2 of the sorted values (the upper middle for an even count); -1 when empty.
double MedianOfDoubles(const TDoubleArray& values);
// Population standard deviation; 0 when empty.
double StdDevOfDoubles(const TDoubleArray& values);

}  // namespace sba
