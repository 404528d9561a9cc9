/*
 * Reads counts from a definition and throws through Refuse instead of returning one past its
 * bound. ReadEntryCount measures against the file's line count; the other checks meet in
 * CheckPageSize.
 */
#include "SummaryCounts.h"

#include "IniFiles.h"
#include "SysUtils.h"

namespace sba {

namespace {

[[noreturn]] void Refuse(const TCustomIniFile& ini, const std::string& what, const std::string& bound) {
    throw EInOutError("The summary definition " + ini.FileName() + " is refused: " + what + " " + bound);
}

}  // namespace

int32_t ReadEntryCount(const TCustomIniFile& ini, const std::string& section, const std::string& key, int32_t def) {
    const int32_t count = ini.ReadInteger(section, key, def);
    const size_t lines = ini.LineCount();
    // The sign is tested first because a negative count cast to size_t would look huge. The
    // default is bounded too: 5 is refused in a file of 3 lines.
    if (count > 0 && static_cast<size_t>(count) > lines)
        Refuse(ini, "[" + section + "] " + key + "=" + std::to_string(count),
               "is more than the " + std::to_string(lines) + " lines the file holds");
    return count;
}

void CheckPageSize(const TCustomIniFile& ini, const std::string& what, int64_t size, int64_t limit) {
    // The limit itself is allowed: with 256, a size of 256 passes and 257 throws.
    if (size > limit) Refuse(ini, what, "is more than a page shows (" + std::to_string(limit) + ")");
}

int32_t ReadPageCount(const TCustomIniFile& ini, const std::string& section, const std::string& key, int32_t def,
                      int32_t limit) {
    const int32_t count = ini.ReadInteger(section, key, def);
    CheckPageSize(ini, "[" + section + "] " + key + "=" + std::to_string(count), count, limit);
    return count;
}

void CheckSummaryCells(const TCustomIniFile& ini, const std::string& section, int64_t rows, int64_t columns) {
    // Without this test two negative counts would multiply to a positive size.
    if (rows > 0 && columns > 0)
        CheckPageSize(ini, "[" + section + "] " + std::to_string(rows) + " rows of " + std::to_string(columns) + " cells",
                      rows * columns, kMaxSummaryCells);
}

}  // namespace sba
