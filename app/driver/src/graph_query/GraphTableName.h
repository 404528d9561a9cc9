#pragma once
// The names the engine gives the tables it makes for a graph: only a table of such a name is ever
// dropped as a graph's (or a cached query's), never one of the database's own.
#include <string>

namespace sba {

// "T" + a unique number of at most 20 digits + "T", or + "R" for raw data.
bool IsGraphTableName(const std::string& name);

}  // namespace sba
