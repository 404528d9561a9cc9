#pragma once
// The counts of a summary definition (an ".asc" file that may come with a session folder), bounded
// before anything is looped over or made: a count of lines, fields, notes, filters, graphs or rows
// by the lines the file holds, a size on the page (columns, cells, spaces, empty lines) by what a
// page can show. A count past its bound is refused with EInOutError naming the file, the key and
// the count. Negative counts are left to their readers (they make nothing).
#include <cstdint>
#include <string>

namespace sba {

class TCustomIniFile;

inline constexpr int32_t kMaxSummaryColumns = 256;       // of a grid or a table
inline constexpr int64_t kMaxSummaryCells = 1000000;     // rows times columns of a grid or a table
inline constexpr int32_t kMaxSummaryBlanks = 1000;       // spaces and empty lines of a field or a line

// A count of entries of the file (lines, fields, notes, filters, rows, select strings): at most
// the lines the file holds.
int32_t ReadEntryCount(const TCustomIniFile& ini, const std::string& section, const std::string& key, int32_t def);
// A size on the page (columns, graphs of a table, spaces, empty lines): at most Limit.
int32_t ReadPageCount(const TCustomIniFile& ini, const std::string& section, const std::string& key, int32_t def,
                      int32_t limit);
// A size on the page read otherwise (What names it): refused past Limit.
void CheckPageSize(const TCustomIniFile& ini, const std::string& what, int64_t size, int64_t limit);
// Rows of Columns cells each: refused past kMaxSummaryCells.
void CheckSummaryCells(const TCustomIniFile& ini, const std::string& section, int64_t rows, int64_t columns);

}  // namespace sba
