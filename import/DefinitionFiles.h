#pragma once
// Helpers of the data-point sets for the graph definition files of a definition folder.
#include <string>
#include <vector>

#include "IniFiles.h"

namespace sba {

// The plain files "*.def" of the folder (with a trailing "/"), in listing order; folders, FIFOs
// and other special files are left out.
std::vector<std::string> ListDefinitionFiles(const std::string& folder);
// Whether the CommonDirectory value of the definition file names one plain subfolder; otherwise
// the settings log says so and nothing is read through it.
bool IsDefinitionSubfolder(const std::string& definitionFile, const std::string& commonDirectory);
// The text without its first n bytes; a UTF-8 character cut by that loses its remaining bytes too.
std::string DropLeadingBytes(const std::string& text, size_t n);

}  // namespace sba
