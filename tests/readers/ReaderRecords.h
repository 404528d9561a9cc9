#pragma once
// What the reader tests' recording callbacks saw: one line per delivered record, kind letter and
// fields, so that sequences compare as texts.
#include <string>
#include <vector>

namespace sba::test {

inline std::vector<std::string> delivered;

// A text field, quoted, or "nil".
inline std::string T(const char* s) { return s ? std::string("'") + s + "'" : "nil"; }
// A number field.
inline std::string N(double v) { return std::to_string(v); }

}  // namespace sba::test
