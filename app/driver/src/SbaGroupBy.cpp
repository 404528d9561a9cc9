/*
 * Keeps an ordered list of group-by names in a fixed array, of which only the first count_ entries
 * are valid. Add appends and throws when the array is full; the indexed getters check the index
 * first.
 */
#include "SbaGroupBy.h"

#include "SysUtils.h"

namespace sba {

void TSba_GroupByData::Add(const std::string& name) {
    if (count_ >= MaxGroupByEntries)
        throw Exception("Too many group-by names (at most " + IntToStr(MaxGroupByEntries) + ")");
    names_[count_++] = name;
}

bool TSba_GroupByData::Contains(const std::string& name) const {
    for (int i = 0; i < count_; ++i)
        if (names_[i] == name) return true;
    return false;
}

void TSba_GroupByData::Remove(const std::string& name) {
    int kept = 0;
    // Closes the gaps in place and drops every match: removing A from A, B, A leaves B and a count
    // of 1.
    for (int i = 0; i < count_; ++i)
        if (names_[i] != name) names_[kept++] = names_[i];
    count_ = kept;
}

void TSba_GroupByData::CheckIndex(int index) const {
    if (index < 0 || index >= count_) throw Exception("Index out of bounds for Group By Array");
}

void TSba_GroupByData::GetItem(int index, std::string& name) const {
    CheckIndex(index);
    name = names_[index];
}

void TSba_GroupByData::GetGroupByStructure(int index, TGroupByStructure& s) const {
    CheckIndex(index);
    s.Field = "@" + names_[index] + "@";
    s.Expression = s.Field;
    s.Alias.clear();
}

void TSba_GroupByData::GetText(std::string& text) const {
    // Appends to what text already holds, without clearing it.
    for (int i = 0; i < count_; ++i) {
        if (i > 0) text += ", ";
        text += names_[i];
    }
}

void TSba_GroupByData::Assign(const TSba_GroupByData& source) {
    // Self-assignment must stop here, as Clear would empty the source.
    if (&source == this) return;
    Clear();
    for (int i = 0; i < source.count_; ++i) Add(source.names_[i]);
}

}  // namespace sba
