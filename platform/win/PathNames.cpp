#include "PathNames.h"

#include <algorithm>

namespace sba {

namespace {

size_t LastDelimiter(const std::string& path) {
    size_t pos = path.find_last_of("/\\");
    return pos;
}

}  // namespace

bool EndsWithPathDelimiter(const std::string& path) {
    return !path.empty() && IsPathDelimiter(path.back());
}

std::string IncludeTrailingPathDelimiter(const std::string& path) {
    if (path.empty() || EndsWithPathDelimiter(path)) return path;
    return path + "/";
}

std::string ExcludeTrailingPathDelimiter(const std::string& path) {
    std::string r = path;
    while (r.size() > 1 && IsPathDelimiter(r.back())) r.pop_back();
    return r;
}

std::string ExtractFilePath(const std::string& path) {
    size_t pos = LastDelimiter(path);
    return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

std::string ExtractFileName(const std::string& path) {
    size_t pos = LastDelimiter(path);
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string ExtractFileExt(const std::string& path) {
    std::string name = ExtractFileName(path);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string ToSlashes(const std::string& path) {
    std::string r = path;
    std::replace(r.begin(), r.end(), '\\', '/');
    return r;
}

}  // namespace sba
