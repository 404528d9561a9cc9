/*
 * Turns an ini file into glossary tables, with an outer loop over its sections and an inner one
 * over the keys of each. Every value is read back by section and key name as its row is written.
 */
#include "RG_TerminologyIP.h"

#include "FileSystem.h"
#include "IniFiles.h"
#include "SbaSettings.h"
#include "StringList.h"

namespace sba {

namespace {
constexpr char kGlossaryStyle[] = "5";
constexpr int32_t kTuningResultMode = 2;
constexpr char kTitleKey[] = "Title";
}  // namespace

HRESULT TRG_TerminologyIP::Run() {
    const std::string file =
        GetDataPath() + (ResultMode.load() == kTuningResultMode ? "Terminology_kv.asc" : "Terminology.asc");
    if (!FileExists(file)) return E_UNEXPECTED;
    const TIniFile ini(file);
    TStringList sections;
    ini.ReadSections(sections);
    for (int32_t s = 0; s < sections.Count(); ++s) {
        TStringList keys;
        ini.ReadSection(sections[s], keys);
        // A section without a title key still gets its sub-section and table, under an empty
        // title.
        const TRG_Node sub = NewSubSection(FSectionNode, ini.ReadString(sections[s], kTitleKey, ""));
        const TRG_Node tgroup = BeginTable(sub, kGlossaryStyle, 2);
        const TRG_Node header = HeaderRow(tgroup);
        AddEntry(header, "Term");
        AddEntry(header, "Definition");
        for (int32_t k = 0; k < keys.Count(); ++k) {
            // The key serves as the heading and so is kept out of the rows.
            if (keys[k] == kTitleKey) continue;
            const TRG_Node row = BodyRow(tgroup);
            AddEntry(row, keys[k], "Left");
            AddEntry(row, ini.ReadString(sections[s], keys[k], ""), "Left");
        }
    }
    return S_OK;
}

}  // namespace sba
