#pragma once
// Path names as text, beside the runtime's ExtractFilePath and friends. The project writes "/"
// separators; paths read from files of the other platform may hold "\", and both count here.
#include <string>

namespace sba {

inline bool IsPathDelimiter(char c) { return c == '/' || c == '\\'; }

// One plain path component: not empty, not "." or "..", no separator, no NUL byte.
// Names from files and callers that become parts of paths must pass this test.
bool IsPlainFileName(const std::string& name);

// "\" separators turned into "/".
std::string ToSlashes(const std::string& path);

}  // namespace sba
