#include "GridCopy.h"

#include <algorithm>

#include "Apartment.h"
#include "SysUtils.h"

namespace sba {

std::string GridCellsText(const TStringGrid& grid, int left, int top, int bottom, int right, int processEvery) {
    std::string text;
    for (int row = top; row <= bottom; ++row) {
        if (processEvery > 0 && (row - top) % processEvery == 0) ProcessMessages();
        for (int col = left; col <= right; ++col) {
            if (col > left) text += '\t';
            text += grid.Cells(col, row);
        }
        text += "\r\n";
    }
    return text;
}

std::string GridAllText(const TStringGrid& grid, int processEvery) {
    return GridCellsText(grid, 0, 0, grid.RowCount() - 1, grid.ColCount() - 1, processEvery);
}

void ClearGridCells(TStringGrid& grid) {
    const int cols = grid.ColCount();
    const int rows = grid.RowCount();
    grid.SetRowCount(0);
    grid.SetRowCount(rows);
    grid.SetColCount(cols);
}

void FillGrid(TStringGrid& grid, int cols, std::vector<std::vector<std::string>>& rows) {
    grid.SetRowCount(0);
    grid.SetColCount(cols);
    grid.SetRowCount(static_cast<int>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        const int n = std::min(cols, static_cast<int>(rows[r].size()));
        for (int c = 0; c < n; ++c)
            if (!rows[r][static_cast<size_t>(c)].empty())
                grid.SetCell(c, static_cast<int>(r), rows[r][static_cast<size_t>(c)]);
    }
}

namespace {
TGridExcelWriter& InstalledWriter() {
    static TGridExcelWriter writer;
    return writer;
}
}  // namespace

TGridExcelWriter SetGridExcelWriter(TGridExcelWriter writer) {
    TGridExcelWriter previous = std::move(InstalledWriter());
    InstalledWriter() = std::move(writer);
    return previous;
}

void WriteGridToExcel(TStringGrid& grid, bool skipFirstColumn, bool showProgress, const std::string& fileName,
                      bool openAfter) {
    const TGridExcelWriter& writer = InstalledWriter();
    if (!writer) throw Exception("No spreadsheet writer installed");
    writer(grid, skipFirstColumn, showProgress, fileName, openAfter);
}

}  // namespace sba
