#pragma once
// The checker of what the system writes, reading each output the way its user's program does:
// HTML pages through libxml2's HTML parser (recovering, never validating: a page's unclosed tags
// are its own), every src and href of a page inside the checked folder followed and checked in
// turn, PNG (libpng), JPEG (libjpeg) and GIF (giflib) images decoded. Anchors ("#name") must name
// an element of their page; links with a scheme ("http:", "mailto:"...) and the placeholder target
// "NotCreated" of a graph without spreadsheet are left alone. Spreadsheets (".xls", ".xlsx") are
// read back through the spreadsheet reader beside the checker (read_xlsx.py: workbooks and the
// record format). A session's summary page (a report's "summary.html", the import's "FD.html", the
// page named after a session folder beside its session file) must show the summary: a "Period:" line
// in a table and a caption with its value; a report without summary has its welcome page there.
#include <string>
#include <vector>

namespace sba {

struct TOutputCheck {
    std::vector<std::string> Errors;   // one text per fault, naming the file
    std::vector<std::string> Checked;  // every file read, in order, each once
    bool Ok() const { return Errors.empty(); }
};

// Checks File and, for a page, everything it links within Root (the file's folder when empty).
// The kind follows the extension: ".html"/".htm" pages, ".png", ".jpg"/".jpeg", ".gif" images;
// ".xls"/".xlsx" spreadsheets; any other file must exist and be readable. Encoding: the page's own character-set line, else
// Encoding ("windows-1252" when empty).
TOutputCheck CheckOutputs(const std::string& file, const std::string& root = std::string(),
                          const std::string& encoding = std::string());

// The text of a page as a browser shows it (UTF-8, runs of whitespace and no-break spaces as one
// blank); Exception when
// the file cannot be parsed at all.
std::string PageText(const std::string& file, const std::string& encoding = std::string());
// The values of every attribute Name of the page's elements, in document order.
std::vector<std::string> PageAttributeValues(const std::string& file, const std::string& name,
                                             const std::string& encoding = std::string());

// The rows of the first sheet of a spreadsheet file, read back; false with Error set when the
// reader fails on it. With Kinds each cell is the letter of its kind ("n" number, "s" text, "b"
// Boolean, "d" date, "" empty) instead of its text.
bool ReadSpreadsheetFile(const std::string& file, std::vector<std::vector<std::string>>& rows, std::string& error,
                         bool kinds = false);

// The size of an image file (PNG, JPEG, GIF by its extension): false when it does not decode.
bool DecodeImageFile(const std::string& file, int& width, int& height);

// Image decoders: true when the whole image decodes; Width and Height are set then.
bool DecodePngFile(const std::string& file, int& width, int& height);
bool DecodeJpegFile(const std::string& file, int& width, int& height);
bool DecodeGifFile(const std::string& file, int& width, int& height);

}  // namespace sba
