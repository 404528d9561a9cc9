#pragma once
// The Jet text driver's format: the list delimiter of the text files that
// "INSERT INTO T SELECT * FROM [Text; Database=dir].file" reads. Process-wide, "," at start.
#include <string>

namespace sba {

void SetJetTextDelimiter(char delimiter);
char JetTextDelimiter();

// The source clause "[Text; Database=folder]" for a folder as it is: the folder quoted where it
// holds ";", quotes or blanks at either end, and "]" doubled, so that the statement's reader gives
// back exactly this folder.
// Keyword: the spelling of "Database" the caller's statement text uses.
std::string JetTextSource(const std::string& folder, const std::string& keyword = "Database");

}  // namespace sba
