// Spreadsheets read back through the reader script beside the checker (openpyxl for workbooks, a
// record reader for the own format), the way a spreadsheet program opens them.
#include <array>
#include <cstdio>
#include <filesystem>

#include "OutputCheck.h"

namespace sba {

namespace {

std::string ShellQuoted(const std::string& text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The system interpreter has openpyxl; a user's own may not.
std::string Python() { return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

// Cells come tab-separated with \t, \n, \r and \\ escaped; a line a row.
std::vector<std::vector<std::string>> ParseRows(const std::string& output) {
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

}  // namespace

bool ReadSpreadsheetFile(const std::string& file, std::vector<std::vector<std::string>>& rows, std::string& error,
                         bool kinds) {
    rows.clear();
    const std::string command = Python() + " " + ShellQuoted(SBA_SPREADSHEET_READER) + (kinds ? " --kinds " : " ") +
                                ShellQuoted(file) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        error = "cannot run " + command;
        return false;
    }
    std::string output;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
    if (pclose(pipe) != 0) {
        // The reader's last line says why.
        while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
        error = output.substr(output.rfind('\n') == std::string::npos ? 0 : output.rfind('\n') + 1);
        if (error.empty()) error = "the reader failed";
        return false;
    }
    rows = ParseRows(output);
    return true;
}

}  // namespace sba
