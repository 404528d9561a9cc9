/*
 * Checks and rewrites path names purely as text, without touching the disk.
 */
#include "PathNames.h"

#include <algorithm>

namespace sba {

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The count 3 keeps the NUL in the search set; built from the bare literal, the string would
    // end before it.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool IsFolderEntryName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

std::string ToSlashes(const std::string& path) {
    std::string r = path;
    std::replace(r.begin(), r.end(), '\\', '/');
    return r;
}

}  // namespace sba
