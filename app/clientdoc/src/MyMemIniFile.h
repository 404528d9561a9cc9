#pragma once
// An ini file held wholly in memory: the scratch copy of a chart window's settings text. Sections
// are found without regard to case, keys with case; values are stored as written; lines without
// "=" stay in their section but are never read as keys; comment lines, blank lines and lines
// before the first section are dropped on load. Written back in one piece by UpdateFile.
#include <string>

#include "IniFiles.h"
#include "StringList.h"

namespace sba {

class TMyMemIniFile : public TCustomIniFile {
public:
    // Loads FileName when it is not empty and exists; EInOutError when it exists but cannot be read.
    explicit TMyMemIniFile(const std::string& fileName = "");

    void Clear();
    // The whole content: per section its header, its lines, then one empty line.
    void GetStrings(TStringList& lines) const;
    // Replaces the whole content from Lines.
    void SetStrings(const TStringList& lines);
    // Replaces FileName with the content of GetStrings; EInOutError when it cannot be written.
    void UpdateFile() override;

protected:
    void Changed() override {}
};

}  // namespace sba
