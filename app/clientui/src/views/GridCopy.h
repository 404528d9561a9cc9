#pragma once
// What the table views share: the text of a block of grid cells (tab between cells, CR LF after
// each row) for the clipboard, a grid filled from a table of rows in one step, and the seam
// through which a grid is written as a spreadsheet file.
#include <functional>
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

// Writes Grid into FileName as a spreadsheet: SkipFirstColumn leaves grid column 0 out,
// ShowProgress shows the writer's progress, OpenAfter hands the file to the shell afterwards.
using TGridExcelWriter = std::function<void(TStringGrid& grid, bool skipFirstColumn, bool showProgress,
                                            const std::string& fileName, bool openAfter)>;
// Installs the writer (empty: none) and answers the previous one.
TGridExcelWriter SetGridExcelWriter(TGridExcelWriter writer);
// The installed writer's work; Exception "No spreadsheet writer installed" without one.
void WriteGridToExcel(TStringGrid& grid, bool skipFirstColumn, bool showProgress, const std::string& fileName,
                      bool openAfter);

}  // namespace sba
