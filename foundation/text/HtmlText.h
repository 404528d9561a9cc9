#pragma once
// Texts from the data put into generated HTML.
#include <string>

namespace sba {

// Text with "&", "<", ">" and '"' written as character references, so that it shows as written
// inside an element or an attribute value.
std::string HtmlEscape(const std::string& text);

}  // namespace sba
