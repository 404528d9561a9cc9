/*
 * Gathers a page's lines in one string through AddIndented and encodes it only on saving, so
 * Text() gives the page unencoded.
 */
#include "HtmlReportLines.h"

#include "AnsiCodePage.h"
#include "HtmlText.h"
#include "OutputFile.h"

namespace sba {

void THtmlReportLines::Add(int tabs, const std::string& text) { AddIndented(0, tabs, text); }

void THtmlReportLines::AddIndented(int blanks, int tabs, const std::string& text) {
    // Both counts must be 0 or more: the cast turns -1 into a huge length.
    text_.append(static_cast<size_t>(blanks), ' ');
    text_.append(static_cast<size_t>(tabs), '\t');
    text_ += text;
    text_ += "\r\n";
}

void THtmlReportLines::SaveToFile(const std::string& fileName) const { WriteOutputFile(fileName, EncodeToAnsi(text_)); }

std::string HtmlAttribute(const std::string& name, const std::string& value) {
    return " " + name + "=\"" + HtmlEscape(value) + "\"";
}

}  // namespace sba
