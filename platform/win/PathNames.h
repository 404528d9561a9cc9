#pragma once
// Path names as text. The project writes "/" separators; paths read from files of the other
// platform may hold "\", so every helper here accepts both as separators.
#include <string>

namespace sba {

inline bool IsPathDelimiter(char c) { return c == '/' || c == '\\'; }

// True when the text ends with a separator ("/" or "\"). A "\" can never be part of a
// multi-byte UTF-8 sequence, so the last byte decides.
bool EndsWithPathDelimiter(const std::string& path);
// Adds "/" when the path does not end with a separator; an empty path stays empty.
std::string IncludeTrailingPathDelimiter(const std::string& path);
// Removes separators at the end (a lone "/" stays).
std::string ExcludeTrailingPathDelimiter(const std::string& path);

// The text up to and including the last separator; empty when there is none.
std::string ExtractFilePath(const std::string& path);
// The text after the last separator.
std::string ExtractFileName(const std::string& path);
// The extension of the name part, from its last "." on (".mdb"); empty when the name has no ".".
std::string ExtractFileExt(const std::string& path);

// One plain path component: not empty, not "." or "..", no separator, no NUL byte.
// Names from files and callers that become parts of paths must pass this test.
bool IsPlainFileName(const std::string& name);

// "\" separators turned into "/".
std::string ToSlashes(const std::string& path);

}  // namespace sba
