#pragma once
// Path names as text, beside the runtime's ExtractFilePath and friends. The project writes "/"
// separators; paths read from files of the other platform may hold "\", and both count here.
#include <string>

namespace sba {

inline bool IsPathDelimiter(char c) { return c == '/' || c == '\\'; }

// One plain path component: not empty, not "." or "..", no separator, no NUL byte.
// Names from files and callers that become parts of paths must pass this test.
bool IsPlainFileName(const std::string& name);

// One entry of a folder on this system, as a name read from a raw file names it: as
// IsPlainFileName, but a "\" is a character of the name (a vuser group "a\b" has its folder "a\b").
// Only for a path that is opened as it stands, never one whose "\" may later turn into "/".
bool IsFolderEntryName(const std::string& name);

// "\" separators turned into "/".
std::string ToSlashes(const std::string& path);

}  // namespace sba
