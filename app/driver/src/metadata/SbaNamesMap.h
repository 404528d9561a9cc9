#pragma once
// TSba_NamesMap: the names of a metadata group's dimensions and the database columns they stand
// for, the names the group hides, and the expansion of column macros ("@name@") into bracketed
// columns.
#include <cstdint>
#include <string>

#include "Persistent.h"
#include "StringList.h"

namespace sba {

class TSba_NamesMap : public TPersistent {
public:
    static constexpr int32_t MaxPairs = 100;

    // Appends the pair without a duplicate test; Exception when the map already holds MaxPairs.
    void AddName(const std::string& name, const std::string& column);
    // The column of the first pair named Name (without regard to case).
    bool GetColumnName(const std::string& name, std::string& column) const;
    // The name of the first pair whose column is Column (without regard to case).
    bool GetDimensionName(const std::string& column, std::string& name) const;
    bool IsColumnName(const std::string& text) const { return Columns.IndexOf(text) >= 0; }
    void AddHiddenName(const std::string& name) { HiddenNames.Add(name); }
    bool IsHiddenName(const std::string& name) const { return HiddenNames.IndexOf(name) >= 0; }
    int32_t Count() const { return Names.Count(); }

    // Each "@name@" of Text becomes "[column]" (or "[name]" when the map has no such name, with
    // "]" doubled inside the brackets); "@@" gives "[]", "@!@" a literal "@", and "@!raw!@" the
    // raw text between the exclamation marks. A macro left open at the end is dropped; a NUL
    // character ends the text.
    void ExpandMacros(const std::string& text, std::string& result) const;
    std::string ExpandMacros(const std::string& text) const;

    // From another names map: all pairs and hidden names.
    void Assign(const TPersistent& source) override;

    // Names[i] is the dimension name whose column is Columns[i].
    TStringList Names;
    TStringList Columns;
    TStringList HiddenNames;
};

}  // namespace sba
