#pragma once
// Text as both kinds of database store it: UTF-8. Bytes of a text that form no UTF-8 sequence (a
// name written in the Windows code page 1252) are taken as that code page's characters, so that a
// file database and a server database hold the same text, and a server never refuses the row.
#include <string>
#include <string_view>

namespace sba {

// Whether the text is UTF-8 as it stands (ASCII always is).
bool IsDbText(std::string_view text);
// The text with each byte outside a UTF-8 sequence taken as code page 1252; itself when valid.
std::string DbText(std::string_view text);
// Appends DbText(text) to out.
void AppendDbText(std::string& out, std::string_view text);

}  // namespace sba
