/*
 * Keeps integer-sized values and their names in two containers that share one index. Add, Delete
 * and Clear change both together, and the methods that take an index pass it through CheckIndex
 * first, so one test against the values covers the names too.
 */
#include <algorithm>
#include <string>

#include "MsrInfo.h"

namespace sba {

void TMsrProps::CheckIndex(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(items_.size()))
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

void TMsrProps::Add(intptr_t item, const std::string& name) {
    items_.push_back(item);
    names_.Add(name);
}

void TMsrProps::Delete(int32_t index) {
    CheckIndex(index);
    items_.erase(items_.begin() + index);
    names_.Delete(index);
}

void TMsrProps::Clear() {
    items_.clear();
    names_.Clear();
}

intptr_t TMsrProps::GetItem(int32_t index) {
    CheckIndex(index);
    return items_[static_cast<size_t>(index)];
}

std::string TMsrProps::GetName(int32_t index) {
    CheckIndex(index);
    return names_[index];
}

void TMsrProps::SetName(int32_t index, const std::string& name) {
    CheckIndex(index);
    names_.SetString(index, name);
}

// Compares from the front, so the first of several equal values is found; -1 means none.
int32_t TMsrProps::IndexOf(intptr_t item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int32_t>(it - items_.begin());
}

}  // namespace sba
