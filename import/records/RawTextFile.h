#pragma once
// Ini-like text files of a run (graph definitions, "sum_dat.ini", the result file, the installed
// "UserDefinedDP.ini"): read up to their first damage. A damage is a NUL or another control byte
// but tab, carriage return and line feed; a line that is neither empty, a comment (";" or "#"), a
// section header nor "key=value"; or a last line without its line end (the file was cut). Bytes
// that form no UTF-8 sequence are no damage: the controller writes its names in code page 1252,
// and the database takes them as that (DbText.h), as it does for the other files of a run. What comes after it is not trusted: a flipped or cut byte would make names
// and values of its own. A file that stands there and holds nothing but blanks and line ends is
// damaged too: the run's other files need what it defines.
#include <cstddef>
#include <string>

namespace sba {

// The offset of the first damage of Text, or npos; LineStart receives the offset of the line that
// holds it.
size_t FirstTextDamage(const std::string& text, size_t& lineStart);

struct TRawText {
    // The file's text before the line of its first damage.
    std::string Text;
    // "is damaged at byte N" or "is empty"; empty when the file is whole.
    std::string Damage;
    // Why a file that stands there could not be read (RegularFileRefusal); empty when it was
    // read or is missing.
    std::string Refusal;
    // The problem a line about the file tells, or empty.
    const std::string& Problem() const { return Refusal.empty() ? Damage : Refusal; }
};

TRawText ReadRawTextFile(const std::string& path);

}  // namespace sba
