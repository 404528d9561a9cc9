/*
 * Keeps settings text in memory, leaving parsing and file access to data_ and the base class. The
 * constructor sets the parse rules before LoadContents so that they already hold for the first
 * load.
 */
#include "MyMemIniFile.h"

namespace sba {

TMyMemIniFile::TMyMemIniFile(const std::string& fileName) : TCustomIniFile(fileName) {
    CaseSensitive = false;
    KeyCaseSensitive = true;
    TrimWrittenValues = false;
    IniRules& rules = data_.rules;
    rules.KeepSemicolonLines = false;
    rules.KeepPreamble = false;
    rules.HeaderIsWholeLine = true;
    rules.BlankLineAfterEachSection = true;
    rules.AllLinesInSectionValues = true;
    LoadContents(true);
}

void TMyMemIniFile::Clear() { data_.Clear(); }

void TMyMemIniFile::GetStrings(TStringList& lines) const {
    lines.Clear();
    for (const auto& section : data_.sections) {
        lines.Add("[" + section.name + "]");
        for (const auto& entry : section.entries) lines.Add(IniData::LineOf(entry));
        // The last section gets its empty line too: one section with one key gives three lines.
        lines.Add("");
    }
}

void TMyMemIniFile::SetStrings(const TStringList& lines) { data_.Parse(lines.Text()); }

void TMyMemIniFile::UpdateFile() { WriteContents(); }

}  // namespace sba
