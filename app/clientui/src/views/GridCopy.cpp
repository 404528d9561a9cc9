/*
 * Turns blocks of grid cells into text for the clipboard and writes tables of rows into a grid.
 * GridAllText is GridCellsText over the full range, so a grid without rows yields an empty text.
 */
#include "GridCopy.h"

#include <algorithm>

#include "Apartment.h"

namespace sba {

std::string GridCellsText(const TStringGrid& grid, int left, int top, int bottom, int right, int processEvery) {
    std::string text;
    for (int row = top; row <= bottom; ++row) {
        // Rows count from Top: with ProcessEvery 100, messages run before rows Top, Top + 100 and
        // so on. Testing for 0 first guards the modulo.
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
    for (int r = 0; r < grid.RowCount(); ++r)
        for (int c = 0; c < grid.ColCount(); ++c) grid.SetCell(c, r, std::string());
}

void FillGrid(TStringGrid& grid, int cols, std::vector<std::vector<std::string>>& rows) {
    grid.SetColCount(cols);
    grid.SetRowCount(static_cast<int>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        std::vector<std::string>& row = rows[r];
        // Every column is written, padding included, so no earlier text survives in a short row.
        for (int c = 0; c < cols; ++c)
            grid.SetCell(c, static_cast<int>(r),
                         c < static_cast<int>(row.size()) ? std::move(row[static_cast<size_t>(c)]) : std::string());
    }
}

}  // namespace sba
