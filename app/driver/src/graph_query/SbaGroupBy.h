#pragma once
// The group-by dimensions of a graph: an ordered list of up to eleven dimension names, and the pair
// of lists (basic from the graph's template, additional from the user) that a graph holds.
#include <array>
#include <string>

#include "SbaDriverTypes.h"

namespace sba {

class TCustomIniFile;
class TStrToStrMap;

class TSba_GroupByData {
public:
    TSba_GroupByData() = default;
    // CreateCopy: a new list with the names of source.
    TSba_GroupByData(const TSba_GroupByData& source) { Assign(source); }
    TSba_GroupByData& operator=(const TSba_GroupByData& source) {
        Assign(source);
        return *this;
    }

    void Clear() { count_ = 0; }
    // Appends name (duplicates are kept); a twelfth name is refused with Exception.
    void Add(const std::string& name);
    bool Contains(const std::string& name) const;
    // Removes every name equal to name; the others keep their order.
    void Remove(const std::string& name);
    void GetItem(int index, std::string& name) const;
    int Count() const { return count_; }
    // Field and Expression: the dimension's field macro "@name@"; Alias empty.
    void GetGroupByStructure(int index, TGroupByStructure& s) const;
    // Appends the names joined by ", ".
    void GetText(std::string& text) const;
    void Assign(const TSba_GroupByData& source);

private:
    void CheckIndex(int index) const;

    std::array<std::string, MaxGroupByEntries> names_;
    int count_ = 0;
};

class TSba_GroupBy {
public:
    TSba_GroupByData Basic;
    TSba_GroupByData Additional;

    void Assign(const TSba_GroupBy& source) {
        Basic.Assign(source.Basic);
        Additional.Assign(source.Additional);
    }

    // Renames the group-by names of a graph definition file through namesMap: reads BasicGroupBy
    // and AdditionalGroupBy of [Graph Definitions] into Basic and Additional (added to, so used on a
    // fresh object), writes both lists back joined by ", " and answers whether a name changed.
    bool UpdateNamesInIni(const TStrToStrMap& namesMap, TCustomIniFile& ini);
};

}  // namespace sba
