#pragma once
// Spreadsheet files read back through the output checker's reader (read_xlsx.py: openpyxl for
// workbooks, a record reader for the own format): the cells of the first sheet, row by row.
#include <stdexcept>
#include <string>
#include <vector>

#include "OutputCheck.h"

namespace sba::test {

// The rows of the first sheet (trailing empty cells left out); std::runtime_error when the reader
// fails (not a spreadsheet, unreadable).
// With Kinds each cell is the letter of its kind ("n" number, "s" text, "" empty ...).
inline std::vector<std::vector<std::string>> ReadSpreadsheet(const std::string& file, bool kinds = false) {
    std::vector<std::vector<std::string>> rows;
    std::string error;
    if (!ReadSpreadsheetFile(file, rows, error, kinds))
        throw std::runtime_error("read_xlsx.py failed on " + file + ": " + error);
    return rows;
}

}  // namespace sba::test
