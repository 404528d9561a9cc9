#pragma once
// The schema source of the analysis database: Jet DDL and rows, one statement per ";" at a line end,
// lines starting with "--" are comments.
#include <string>
#include <vector>

namespace sba {

class TAdoConnection;

// The statements of a schema text, in order, each with its final ";".
std::vector<std::string> SplitSchemaStatements(const std::string& text);
// Runs every statement of a schema text on an open connection in one transaction; raises
// EDatabaseError naming the failing statement (and rolls back).
void RunSchemaScript(TAdoConnection& connection, const std::string& text);

}  // namespace sba
