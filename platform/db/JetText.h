#pragma once
// The Jet text driver's format: the list delimiter of the text files that
// "INSERT INTO T SELECT * FROM [Text; Database=dir].file" reads. Process-wide, "," at start.
namespace sba {

void SetJetTextDelimiter(char delimiter);
char JetTextDelimiter();

}  // namespace sba
