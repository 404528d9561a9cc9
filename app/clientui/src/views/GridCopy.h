#pragma once
// What the table views share: the text of a block of grid cells (tab between cells, CR LF after
// each row) for the clipboard, and a grid filled from a table of rows in one step.
#include <string>
#include <vector>

#include "Grids.h"

namespace sba {

// Rows Top..Bottom, columns Left..Right. With ProcessEvery > 0 the application processes its
// messages before every ProcessEvery-th row.
std::string GridCellsText(const TStringGrid& grid, int left, int top, int bottom, int right, int processEvery = 0);
// Every cell of the grid.
std::string GridAllText(const TStringGrid& grid, int processEvery = 0);

// Every cell of Grid emptied; the size stays.
void ClearGridCells(TStringGrid& grid);

// Grid gets Cols columns and one row per entry of Rows (shorter rows leave their last cells
// empty; longer ones are cut). The texts are moved out of Rows.
void FillGrid(TStringGrid& grid, int cols, std::vector<std::vector<std::string>>& rows);

}  // namespace sba
