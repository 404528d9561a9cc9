#pragma once
// The table of user-visible texts: every caption, message and report word the engine shows, looked up
// by its 16-bit identifier at each use. Texts keep their leading and trailing blanks.
#include <cstdint>
#include <string>

namespace sba {

struct SbaTextEntry {
    uint16_t id;
    const char* text;
};

// The entries in ascending identifier order (65104..65487 with two gaps).
extern const SbaTextEntry SbaTextTable[];
extern const int SbaTextTableCount;

// The text of an identifier; an empty text when the table has no such entry.
std::string LoadSbaText(uint16_t id);
bool SbaTextExists(uint16_t id);
// Number of entries in the table.
int SbaTextCount();

// The measurement-tree texts, a table of their own within 65110..65119: 65110 "%0:s (Client)" and
// 65111 "%0:s (Server)". An empty text for any other identifier.
std::string LoadMsrTreeText(uint16_t id);

// Identifier of the marker text whose English wording tells that the table is not translated.
constexpr uint16_t SbaTextUntranslatedMarker = 65206;

}  // namespace sba
