#pragma once
// TBDURLHandler: the short names of page and resource URLs in the breakdown tables. A full name
// keeps the short name it got first; a short form in use by another URL is made longer, and past
// the longest allowed form a counter between "<" and ">" tells the URLs apart.
#include <cstdint>
#include <string>

#include "HashTables.h"

namespace sba {

class TBDURLInfo : public THashElement {
public:
    std::string Key;  // the full name
    std::string Short;
};

class TBDURLHandler : public TBaseStrHashTable {
public:
    TBDURLHandler() : TBaseStrHashTable(256) {}

    static constexpr const char* MainURLSuffix = " (main URL)";

    std::string ShortName(const std::string& fullName);
    // The longest short name becomes the column size less the main-URL suffix and the room for an
    // instance mark; the short-name length is lowered to it when larger.
    void SetNameLimit(int32_t columnSize);
    // A pair stored by an earlier import; its counter continues.
    void AddExisting(const std::string& shortName, const std::string& fullName);

    int32_t ShortLength = 25;    // SURLSize
    int32_t LongestShort = 39;
    int32_t InstanceRoom = 8;    // InstURLLen

private:
    void Store(const std::string& shortName, const std::string& fullName);
    TStrLoactionMap used_{256};
};

}  // namespace sba
