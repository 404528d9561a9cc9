/*
 * Keeps names and columns as two parallel lists, so a lookup in either direction searches one list
 * and reads the other at the same index. Macro expansion uses the name lookup and brackets what it
 * finds.
 */
#include "SbaNamesMap.h"

#include "SysUtils.h"

namespace sba {

namespace {

// Doubling each "]" keeps it from closing the bracket early: "a]b" becomes "[a]]b]".
std::string Bracketed(const std::string& name) {
    std::string text = "[";
    for (char c : name) {
        text += c;
        if (c == ']') text += ']';
    }
    return text + "]";
}

}  // namespace

void TSba_NamesMap::AddName(const std::string& name, const std::string& column) {
    // Checked before either list grows, so a refused pair leaves both equally long.
    if (Names.Count() >= MaxPairs)
        throw Exception("Too many names in the names map (at most " + IntToStr(MaxPairs) + ")");
    Names.Add(name);
    Columns.Add(column);
}

bool TSba_NamesMap::GetColumnName(const std::string& name, std::string& column) const {
    const int i = Names.IndexOf(name);
    if (i < 0) return false;
    column = Columns[i];
    return true;
}

bool TSba_NamesMap::GetDimensionName(const std::string& column, std::string& name) const {
    const int i = Columns.IndexOf(column);
    if (i < 0) return false;
    name = Names[i];
    return true;
}

void TSba_NamesMap::ExpandMacros(const std::string& text, std::string& result) const {
    // Cleared before the text is read, so text and result must be different strings.
    result.clear();
    bool inMacro = false;
    std::string name;
    for (char c : text) {
        if (c == '\0') break;
        if (c != '@') {
            if (inMacro)
                name += c;
            else
                result += c;
            continue;
        }
        if (!inMacro) {
            inMacro = true;
            name.clear();
            continue;
        }
        inMacro = false;
        std::string column;
        // The map is asked first, so a pair named "!" wins over the literal "@". With "Time"
        // mapped to "T", "a@Time@b" gives "a[T]b"; "@!!@" gives nothing.
        if (GetColumnName(name, column))
            result += Bracketed(column);
        else if (name == "!")
            result += '@';
        else if (name.size() >= 2 && name.front() == '!' && name.back() == '!')
            result += name.substr(1, name.size() - 2);
        else
            result += Bracketed(name);
    }
}

std::string TSba_NamesMap::ExpandMacros(const std::string& text) const {
    std::string result;
    ExpandMacros(text, result);
    return result;
}

void TSba_NamesMap::Assign(const TPersistent& source) {
    const auto* other = dynamic_cast<const TSba_NamesMap*>(&source);
    // Another type of source goes to the base class before any list changes.
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    Names.Assign(other->Names);
    Columns.Assign(other->Columns);
    HiddenNames.Assign(other->HiddenNames);
}

}  // namespace sba
