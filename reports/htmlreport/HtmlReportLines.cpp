#include "HtmlReportLines.h"

#include <filesystem>
#include <fstream>

#include "AnsiCodePage.h"
#include "HtmlText.h"
#include "SysUtils.h"

namespace sba {

void THtmlReportLines::Add(int tabs, const std::string& text) { AddIndented(0, tabs, text); }

void THtmlReportLines::AddIndented(int blanks, int tabs, const std::string& text) {
    text_.append(static_cast<size_t>(blanks), ' ');
    text_.append(static_cast<size_t>(tabs), '\t');
    text_ += text;
    text_ += "\r\n";
}

void THtmlReportLines::SaveToFile(const std::string& fileName) const {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(fileName, ec);
    if (!ec && status.type() != std::filesystem::file_type::not_found &&
        status.type() != std::filesystem::file_type::regular)
        throw EInOutError("Cannot create file \"" + fileName + "\": it is no plain file");
    const std::string bytes = EncodeToAnsi(text_);
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out) throw EInOutError("Cannot create file \"" + fileName + "\"");
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw EInOutError("Cannot write file \"" + fileName + "\"");
}

std::string HtmlAttribute(const std::string& name, const std::string& value) {
    return " " + name + "=\"" + HtmlEscape(value) + "\"";
}

}  // namespace sba
