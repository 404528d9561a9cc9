#pragma once
// Titles, captions and legend texts read from a definition, settings or session file, cut to the
// length a chart needs (kMaxChartTextChars characters, never inside a UTF-8 sequence). A file whose
// texts were cut is logged once in the process.
#include <string>

#include "TextCap.h"

namespace sba {

class TCustomIniFile;

class TChartTextCap {
public:
    explicit TChartTextCap(std::string fileName) : fileName_(std::move(fileName)) {}

    // Text cut to the cap.
    std::string operator()(std::string text);
    // The ini's value cut to the cap; a long value is not copied whole.
    std::string Read(const TCustomIniFile& ini, const std::string& section, const std::string& key,
                     const std::string& def);
    bool Cut() const { return cut_; }

private:
    std::string fileName_;
    bool cut_ = false;
};

// The log line of a file whose texts were cut, the first time for that file.
void LogChartTextsCut(const std::string& fileName);

}  // namespace sba
