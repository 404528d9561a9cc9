#pragma once
// The lines of a generated report page: each written after its tab characters and ended with
// CR LF, then the whole page encoded into the system's ANSI code page and written to its file.
#include <string>

namespace sba {

class THtmlReportLines {
public:
    void Add(int tabs, const std::string& text);
    // Blanks in place of tabs (the frameset page indents two lines so).
    void AddIndented(int blanks, int tabs, const std::string& text);
    const std::string& Text() const { return text_; }
    // Writes the page whole (a link in its place is replaced); EOutputError when it cannot be
    // written and for a target that is a folder or a pipe.
    void SaveToFile(const std::string& fileName) const;

private:
    std::string text_;
};

// ` name="value"`, the value escaped.
std::string HtmlAttribute(const std::string& name, const std::string& value);

}  // namespace sba
