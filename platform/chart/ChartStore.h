#pragma once
// The chart settings store (".cfg"): a chart with its series, points and tools as UTF-8 text.
// The first line is the magic and the version ("SbaChartCfg 1"); then sections of "Key=Value"
// lines, the points of a series and the lines of a draw-line tool as compact lines, and an end
// marker. Doubles are written for an exact round trip, texts escaped so that each reads back as it
// was (a line break inside one line of a title too); unknown keys and sections
// are ignored, missing keys keep their defaults. Events, children and pointers are never written
// (a series Tag is written as the integer the caller set). Loading reads into a fresh model and
// assigns it only when the whole file was read. The format is described in docs/formats/chart-cfg.md.
#include <iosfwd>
#include <string>

#include "Chart.h"
#include "SysUtils.h"

namespace sba {

// A file that is not a chart settings file, of a newer major version, or damaged. Line is 0
// when the error is not of one line.
class EChartStoreError : public Exception {
public:
    EChartStoreError(const std::string& fileName, int line, const std::string& what);
    const std::string& FileName() const { return fileName_; }
    int Line() const { return line_; }

private:
    std::string fileName_;
    int line_;
};

constexpr int kChartStoreVersion = 1;

// The range of an integer setting read from a file (margins, sizes, font heights, counts): what a
// chart can use, so that the layout's sums and products of them stay in range. Colours and tags
// are read whole.
constexpr int32_t kMaxChartSetting = 32767;

void SaveChartToStream(const TChart& chart, std::ostream& out);
// Raises EChartStoreError when the file cannot be written.
void SaveChartToFile(const TChart& chart, const std::string& fileName);
// name: how errors name the stream. Texts are cut to kMaxChartTextChars characters (the lines of a
// title to that many in all, a line break counting as one); true when one was cut. Integers are
// read within the range the layout draws with (see kMaxChartSetting).
bool LoadChartFromStream(TChart& chart, std::istream& in, const std::string& name);
bool LoadChartFromFile(TChart& chart, const std::string& fileName);

}  // namespace sba
