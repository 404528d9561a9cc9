// The workbook route: grid row 0 becomes the sheet's caption row, grid rows 1 on the rows below.
// A cell whose text reads as a number (with the regional decimal point and thousands separator) is a
// number cell, as the spreadsheet program makes of a number typed in; captions and every other text
// stay text cells.
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Grids.h"
#include "OutputFile.h"
#include "RegionalSettings.h"
#include "SbaGridToExcel.h"
#include "SysUtils.h"

namespace sba {

namespace {

// Frees a workbook that is not to be written.
struct TWorkbookDiscard {
    lxw_workbook* book;
    ~TWorkbookDiscard() {
        if (book) lxw_workbook_free(book);
    }
};

// The library's text for the error, with the system's reason when it left one.
std::string WorkbookFailure(lxw_error error, int systemError) {
    std::string reason = lxw_strerror(error);
    if (systemError != 0) reason += std::string(": ") + std::strerror(systemError);
    return reason;
}

// A text that reads as a number with the regional separators: a sign, digits (grouped in threes by
// the thousands separator, or not at all), the decimal point and digits, an exponent.
bool SpreadsheetNumber(const std::string& text, double& value) {
    const char point = RegionalSettings().DecimalSeparator(), thousands = RegionalSettings().ThousandSeparator();
    std::string plain = text;
    const size_t first = plain.find_first_not_of("+-");
    const size_t end = std::min(plain.find_first_of(std::string(1, point) + "eE"), plain.size());
    if (thousands != point && first != std::string::npos && plain.find(thousands, first) < end) {
        std::string digits;
        size_t group = 0;
        for (size_t i = first; i < end; ++i) {
            if (plain[i] == thousands) {
                if (group == 0 || group > 3 || (digits.size() > group && group != 3)) return false;
                group = 0;
                continue;
            }
            digits += plain[i];
            ++group;
        }
        if (group != 3) return false;
        plain = plain.substr(0, first) + digits + plain.substr(end);
    }
    return !plain.empty() && TryStrToFloat(plain, value, point);
}

}  // namespace

void TSba_GridToExcel::ExportViaGridControl(const std::string& fileName) {
    if (!Grid) throw Exception("No grid to export");
    TOutputFile out(fileName);
    lxw_workbook* book = workbook_new(out.TempName().c_str());
    if (!book) out.Fail("the workbook cannot be made");
    TWorkbookDiscard discard{book};
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    if (!sheet) out.Fail("the workbook takes no sheet");
    const int firstCol = SkipFirstColumn ? 1 : 0;
    for (int r = 0; r < Grid->RowCount(); ++r)
        for (int c = firstCol; c < Grid->ColCount(); ++c) {
            const std::string text = Grid->Cells(c, r);
            if (text.empty()) continue;
            const auto row = static_cast<lxw_row_t>(r);
            const auto col = static_cast<lxw_col_t>(c - firstCol);
            double number = 0;
            const lxw_error error = r > 0 && SpreadsheetNumber(text, number)
                                        ? worksheet_write_number(sheet, row, col, number, nullptr)
                                        : worksheet_write_string(sheet, row, col, text.c_str(), nullptr);
            if (error != LXW_NO_ERROR) out.Fail(WorkbookFailure(error, 0));
        }
    discard.book = nullptr;
    errno = 0;
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR) out.Fail(WorkbookFailure(error, errno));
    out.Commit();
}

}  // namespace sba
