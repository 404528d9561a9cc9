// The workbook route: grid row 0 becomes the sheet's caption row, grid rows 1 on the rows below.
#include <xlsxwriter.h>

#include "Grids.h"
#include "SbaGridToExcel.h"
#include "SysUtils.h"

namespace sba {

namespace {

struct TWorkbookCloser {
    lxw_workbook* book;
    ~TWorkbookCloser() {
        if (book) workbook_close(book);
    }
};

void Check(lxw_error error, const std::string& fileName) {
    if (error != LXW_NO_ERROR)
        throw Exception("Cannot write the workbook \"" + fileName + "\": " + lxw_strerror(error));
}

}  // namespace

void TSba_GridToExcel::ExportViaGridControl(const std::string& fileName) {
    if (!Grid) throw Exception("No grid to export");
    CheckPlainTarget(fileName);
    lxw_workbook* book = workbook_new(fileName.c_str());
    if (!book) throw Exception("Cannot create the workbook \"" + fileName + "\"");
    TWorkbookCloser closer{book};
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    if (!sheet) throw Exception("Cannot add a sheet to the workbook \"" + fileName + "\"");
    const int firstCol = SkipFirstColumn ? 1 : 0;
    for (int r = 0; r < Grid->RowCount(); ++r)
        for (int c = firstCol; c < Grid->ColCount(); ++c) {
            const std::string text = Grid->Cells(c, r);
            if (text.empty()) continue;
            Check(worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c - firstCol),
                                         text.c_str(), nullptr),
                  fileName);
        }
    closer.book = nullptr;
    Check(workbook_close(book), fileName);
}

}  // namespace sba
