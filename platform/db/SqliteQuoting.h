#pragma once
#include <string>

namespace sba {

// SQLite's own quoting of a name, for statements that reach SQLite without the dialect: "a""b" for a"b.
inline std::string SqliteQuotedName(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

}  // namespace sba
