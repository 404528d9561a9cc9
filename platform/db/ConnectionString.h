#pragma once
// Connection strings as the engine builds them ("Provider=...;Data Source=...;...").
#include <string>
#include <utility>
#include <vector>

#include "DbBackend.h"

namespace sba {

// The "name=value" parts in order; names keep their spelling, values are trimmed.
std::vector<std::pair<std::string, std::string>> SplitConnectionString(const std::string& text);
// The value of a part, found without regard to case ("" when missing).
std::string ConnectionStringValue(const std::string& text, const std::string& name);
// A value as a part of a connection string: as it is when the parser reads it back unchanged,
// otherwise in double quotes (inner quotes doubled): values holding ";", starting with a quote or
// with blanks at either end.
std::string QuoteConnectionValue(const std::string& value);
// The text with the value of the part Name (found without regard to case) replaced, or the part
// added at the end when missing; every other part stays as written.
std::string WithConnectionValue(const std::string& text, const std::string& name, const std::string& value);
// Provider, Data Source, Initial Catalog, User ID, Password, Integrated Security.
TDbOpenParams ParseConnectionString(const std::string& text);
// The text with the value of every Password / Pwd part replaced by "***": the only form that may
// reach a log or an exception text.
std::string MaskConnectionString(const std::string& text);

}  // namespace sba
