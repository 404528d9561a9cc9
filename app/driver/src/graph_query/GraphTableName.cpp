/*
 * Recognises graph table names by length and characters: "T12R" passes, while "TT" and "T1aT" do
 * not.
 */
#include "GraphTableName.h"

#include <algorithm>

namespace sba {

bool IsGraphTableName(const std::string& name) {
    if (name.size() < 3 || name.size() > 22 || name.front() != 'T' || (name.back() != 'T' && name.back() != 'R'))
        return false;
    return std::all_of(name.begin() + 1, name.end() - 1, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace sba
