#include "RawTextFile.h"

#include <cerrno>
#include <string_view>

#include "RegularFile.h"

namespace sba {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether a line (without its line end) is one an ini file holds.
bool IsIniLine(std::string_view line) {
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    if (line.empty() || line.front() == ';' || line.front() == '#') return true;
    if (line.front() == '[') return line.find(']') != std::string_view::npos;
    return line.find('=') != std::string_view::npos;
}

// Whether the text holds nothing but blanks and line ends.
bool HoldsNothing(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

size_t FirstTextDamage(const std::string& text, size_t& lineStart) {
    lineStart = 0;
    size_t at = 0;
    while (at < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c == '\n') {
            size_t end = at;
            if (end > lineStart && text[end - 1] == '\r') --end;
            if (!IsIniLine(std::string_view(text).substr(lineStart, end - lineStart))) return lineStart;
            lineStart = ++at;
            continue;
        }
        if (c < 0x20 && c != '\t' && c != '\r') return at;
        if (c == 0x7F) return at;
        ++at;
    }
    // A last line without its line end: the file stops inside it.
    return lineStart < text.size() ? text.size() : std::string::npos;
}

TRawText ReadRawTextFile(const std::string& path) {
    TRawText raw;
    if (!ReadRegularFile(path, raw.Text, MaxSideFileBytes)) {
        if (errno != ENOENT) raw.Refusal = RegularFileRefusal(errno);
        return raw;
    }
    size_t lineStart = 0;
    const size_t damage = FirstTextDamage(raw.Text, lineStart);
    if (damage == std::string::npos) {
        if (HoldsNothing(raw.Text)) raw.Damage = "is empty";
        return raw;
    }
    raw.Damage = "is damaged at byte " + std::to_string(damage);
    raw.Text.resize(lineStart);
    return raw;
}

}  // namespace sba
