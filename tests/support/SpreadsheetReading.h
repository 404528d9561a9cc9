#pragma once
// Spreadsheet files read back through tests/support/read_xlsx.py (openpyxl for workbooks, a record
// reader for the own format): the cells of the first sheet, row by row.
#include <array>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace sba::test {

// The Python that has openpyxl: the system one (a user's own interpreter may lack it).
inline std::string SpreadsheetPython() {
    return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

inline std::string ShellQuoted(const std::string& text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The rows of the first sheet (trailing empty cells left out); std::runtime_error when the reader
// fails (not a spreadsheet, unreadable).
inline std::vector<std::vector<std::string>> ReadSpreadsheet(const std::string& file) {
    const char* source = std::getenv("SBA_SOURCE_DIR");
    const std::string script = std::string(source ? source : ".") + "/tests/support/read_xlsx.py";
    const std::string command = SpreadsheetPython() + " " + ShellQuoted(script) + " " + ShellQuoted(file) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    std::string output;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
    const int status = pclose(pipe);
    if (status != 0) throw std::runtime_error("read_xlsx.py failed on " + file + ": " + output);
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row(1);
    for (size_t i = 0; i < output.size(); ++i) {
        const char c = output[i];
        if (c == '\n') {
            if (row.size() == 1 && row[0].empty()) row.clear();
            rows.push_back(row);
            row.assign(1, std::string());
        } else if (c == '\t') {
            row.emplace_back();
        } else if (c == '\\' && i + 1 < output.size()) {
            const char e = output[++i];
            row.back() += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
        } else {
            row.back() += c;
        }
    }
    return rows;
}

}  // namespace sba::test
