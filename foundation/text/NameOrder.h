#pragma once
// The order in which names are listed to a person (legends, spreadsheets, summary rows), the same
// whichever database kind gave them: runs of digits compare as numbers (trans_2 before trans_10),
// other bytes without regard to ASCII case; names equal so far compare by their bytes, so that
// only equal names are equal.
#include <string_view>

namespace sba {

// -1, 0 or 1.
int CompareNames(std::string_view a, std::string_view b);
inline bool NameLess(std::string_view a, std::string_view b) { return CompareNames(a, b) < 0; }

}  // namespace sba
