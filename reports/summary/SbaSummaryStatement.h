#pragma once
// The statements of summary definitions: tables written "Table" + i inside them, and the check that
// a statement from a definition file (outside input) is one SELECT before it runs.
#include <string>
#include <vector>

namespace sba {

// Every "Table" + i replaced by Names[i], from the highest index down, so that "Table1" never
// breaks "Table10" (case-sensitive, all occurrences).
std::string ReplaceTableNames(const std::string& statement, const std::vector<std::string>& names);

// True when Statement is one SELECT statement: it starts with SELECT, holds no ";" but at its
// end, no comment, and no word that changes the database (outside quoted texts and bracketed
// names). With IntoTable empty it has no INTO; otherwise exactly one INTO, naming IntoTable (bare
// or in brackets, any case). Why not, in Reason.
bool IsSingleSelect(const std::string& statement, const std::string& intoTable, std::string& reason);

}  // namespace sba
