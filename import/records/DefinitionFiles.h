#pragma once
// Helpers of the data-point sets for the graph definition files of a definition folder.
#include <cstdint>
#include <string>
#include <unordered_map>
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

// One section of an ini file indexed once, for files with many numbered keys (keys without regard
// to case; the first of twin keys counts, as in the ini file itself).
class TIniSectionIndex {
public:
    TIniSectionIndex(const TCustomIniFile& ini, const std::string& section);
    std::string ReadString(const std::string& key, const std::string& def = std::string()) const;
    int32_t ReadInteger(const std::string& key, int32_t def) const;
    // The numbers i, ascending and below `limit`, for which the key prefix + i is present.
    std::vector<int32_t> NumberedKeys(const std::string& prefix, int32_t limit) const;

private:
    std::unordered_map<std::string, std::string> values_;
};

// A raw file a data-point set read only up to its first damage, and the problem.
struct TDamagedFile {
    std::string Path;
    std::string Problem;
};

// The section "Graph definition" of a definition file, read up to its first damage
// (RawTextFile.h); the damage is added to Damaged.
TIniSectionIndex ReadDefinitionSection(const std::string& path, std::vector<TDamagedFile>& damaged);

}  // namespace sba
