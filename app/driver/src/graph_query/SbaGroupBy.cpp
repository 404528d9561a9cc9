/*
 * Keeps group-by names in a fixed array where only the first count_ slots are valid, and renames
 * those names in a graph definition file. Additions go through the capacity check in Add,
 * including those made by Assign and by reading the ini text, so a comma list that is too long
 * raises an exception. The ini update runs in a fixed order: both keys are read through the name
 * map into the lists, then both lists are written back.
 */
#include "SbaGroupBy.h"

#include "HashTables.h"
#include "IniFiles.h"
#include "StringList.h"
#include "SysUtils.h"
#include "TextUtils.h"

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
    for (int i = 0; i < count_; ++i)
        if (names_[i] != name) names_[kept++] = names_[i];
    // Survivors were moved down in place; the strings past the new count stay in the array but no
    // longer belong to the list.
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
    for (int i = 0; i < count_; ++i) {
        if (i > 0) text += ", ";
        text += names_[i];
    }
}

void TSba_GroupByData::Assign(const TSba_GroupByData& source) {
    // Without this test, assigning a list to itself would clear the source before copying and
    // leave it empty.
    if (&source == this) return;
    Clear();
    for (int i = 0; i < source.count_; ++i) Add(source.names_[i]);
}

namespace {

const char* const kGraphDefinitions = "Graph Definitions";

// Adds the names of a comma list to list, each trimmed and renamed through the map.
bool ReadRenamedNames(const TStrToStrMap& namesMap, const std::string& text, TSba_GroupByData& list) {
    bool changed = false;
    if (text.empty()) return changed;
    TStringList items;
    SplitCommaList(text, items, false);
    for (const std::string& item : items) {
        std::string name = Trim(item);
        if (name.empty()) continue;  // "a,,b" or a trailing comma names no dimension
        // An empty answer from the map means no new name, so the old one stays. With b mapped to
        // c, "a, b" yields a and c and the result true.
        const std::string renamed = namesMap.GetValue(name);
        if (!renamed.empty()) {
            name = renamed;
            changed = true;
        }
        list.Add(name);
    }
    return changed;
}

void WriteNames(TCustomIniFile& ini, const char* key, const TSba_GroupByData& list) {
    // An empty list leaves its key in the file untouched.
    if (list.Count() == 0) return;
    std::string text;
    list.GetText(text);
    ini.WriteString(kGraphDefinitions, key, text);
}

}  // namespace

bool TSba_GroupBy::UpdateNamesInIni(const TStrToStrMap& namesMap, TCustomIniFile& ini) {
    bool changed = ReadRenamedNames(namesMap, ini.ReadString(kGraphDefinitions, "BasicGroupBy", ""), Basic);
    // Kept as a statement of its own: joined to the first call by ||, it would be skipped once a
    // basic name had changed, and Additional would stay unread.
    if (ReadRenamedNames(namesMap, ini.ReadString(kGraphDefinitions, "AdditionalGroupBy", ""), Additional))
        changed = true;
    WriteNames(ini, "BasicGroupBy", Basic);
    WriteNames(ini, "AdditionalGroupBy", Additional);
    return changed;
}

}  // namespace sba
