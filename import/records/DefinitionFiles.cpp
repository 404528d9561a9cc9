/*
 * Finds the definition files of a folder and turns their "Graph definition" section into an index
 * that the data-point sets query by key. A set lists the files, reads each one through
 * ReadDefinitionSection, and checks a CommonDirectory value with IsDefinitionSubfolder before it
 * builds a path from it. Keys are lowered both when stored and when looked up, which is what makes
 * lookups ignore case.
 */
#include "DefinitionFiles.h"

#include <sys/stat.h>

#include <algorithm>

#include "FileSystem.h"
#include "PathNames.h"
#include "RawTextFile.h"
#include "SettingsLog.h"
#include "SysUtils.h"

namespace sba {

std::vector<std::string> ListDefinitionFiles(const std::string& folder) {
    std::vector<std::string> files;
    for (const TSearchRec& rec : FindFiles(folder + "*.def", faAnyFile & ~faDirectory)) {
        const std::string path = folder + rec.Name;
        struct stat st {};
        // stat follows symbolic links, so a link to a plain file is listed too.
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

// Bytes of the form 10xxxxxx continue a UTF-8 character. For "aéb" (four bytes) and n = 2 the cut
// falls inside the "é", n moves on to 3 and the result is "b".
std::string DropLeadingBytes(const std::string& text, size_t n) {
    if (n >= text.size()) return std::string();
    while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
    return text.substr(n);
}

namespace {
std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}
}  // namespace

TIniSectionIndex::TIniSectionIndex(const TCustomIniFile& ini, const std::string& section) {
    TStringList pairs;
    ini.ReadSectionValues(section, pairs);
    for (int i = 0; i < pairs.Count(); ++i) {
        const std::string& pair = pairs[i];
        const size_t eq = pair.find('=');
        if (eq == std::string::npos) continue;
        // emplace leaves an existing key alone, so the first twin wins. The split is at the first
        // "=", so a value may itself contain one.
        values_.emplace(LowerAscii(pair.substr(0, eq)), pair.substr(eq + 1));
    }
}

std::string TIniSectionIndex::ReadString(const std::string& key, const std::string& def) const {
    auto it = values_.find(LowerAscii(key));
    return it == values_.end() ? def : it->second;
}

std::vector<int32_t> TIniSectionIndex::NumberedKeys(const std::string& prefix, int32_t limit) const {
    const std::string p = LowerAscii(prefix);
    std::vector<int32_t> numbers;
    for (const auto& [key, value] : values_) {
        if (key.size() <= p.size() || key.compare(0, p.size(), p) != 0) continue;
        // With the prefix "Label_", "label_7" gives 7, but "label_07" is dropped because 7 prints
        // as "7"; so no number can appear twice.
        const std::string digits = key.substr(p.size());
        int32_t i = 0;
        // Only the plain decimal form of a number names an entry.
        if (TryStrToInt(digits, i) && i >= 0 && i < limit && std::to_string(i) == digits) numbers.push_back(i);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Damage does not stop the reading: the entries before it are still indexed. A missing file
// reports no problem and gives an empty index.
TIniSectionIndex ReadDefinitionSection(const std::string& path, std::vector<TDamagedFile>& damaged) {
    const TRawText raw = ReadRawTextFile(path);
    TMemIniFile ini;
    ini.SetText(raw.Text);
    if (!raw.Problem().empty()) damaged.push_back({path, raw.Problem()});
    return TIniSectionIndex(ini, "Graph definition");
}

int32_t TIniSectionIndex::ReadInteger(const std::string& key, int32_t def) const {
    const std::string v = ReadString(key);
    return v.empty() ? def : StrToIntDef(v, def);
}

}  // namespace sba
