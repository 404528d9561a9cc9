/*
 * Finds graph definition files, checks the subfolder name they give and cuts leading bytes from
 * UTF-8 text.
 */
#include "DefinitionFiles.h"

#include <sys/stat.h>

#include "FileSystem.h"
#include "PathNames.h"
#include "SettingsLog.h"

namespace sba {

std::vector<std::string> ListDefinitionFiles(const std::string& folder) {
    std::vector<std::string> files;
    for (const TSearchRec& rec : FindFiles(folder + "*.def", faAnyFile & ~faDirectory)) {
        const std::string path = folder + rec.Name;
        // stat follows links, so a link to a plain file is kept and a dangling one is dropped.
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files.push_back(path);
    }
    return files;
}

bool IsDefinitionSubfolder(const std::string& definitionFile, const std::string& commonDirectory) {
    if (IsPlainFileName(commonDirectory)) return true;
    WriteLogLine("Data points: CommonDirectory \"" + commonDirectory + "\" of " + definitionFile +
                     " is not a plain folder name; nothing is read through it",
                 llWarning);
    return false;
}

// For "aéb" and n = 2 the cut falls inside the two-byte é, so n moves on to 3 and "b" is left.
std::string DropLeadingBytes(const std::string& text, size_t n) {
    if (n >= text.size()) return std::string();
    while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
    return text.substr(n);
}

}  // namespace sba
