#pragma once
// TSba_GridToExcel: writes one string grid into one spreadsheet file (".xls" by the callers'
// names; readers take a workbook by its content) along one of three routes:
//   1. a workbook (.xlsx content) through libxlsxwriter, when [General] ExportExcelUsingDevExp of
//      the general settings is set: sheet row 1 holds the captions of grid row 0, the rows below
//      grid rows 1 on, all as text cells;
//   2. a spreadsheet program reached by automation as "Excel.Application", when one is
//      registered: the grid becomes a temporary CSV file that it opens and saves;
//   3. the own writer of the record-based format (BOF, DIMENSIONS, one LABEL per non-empty cell,
//      EOF), when neither serves or a route fails.
// Routes 1 and 3 write the file whole: a link in its place is replaced, a folder or a pipe refused.
// With OpenAfter the written file is handed to the shell (route 2: the program stays open).
#include <cstdint>
#include <string>

namespace sba {

class TStringGrid;

class TSba_GridToExcel {
public:
    TSba_GridToExcel(TStringGrid* grid, bool skipFirstColumn);

    TStringGrid* Grid = nullptr;  // not owned
    bool ShowProgress = false;    // only the automation route reports progress
    bool SkipFirstColumn = false; // leaves grid column 0 out (routes 1 and 2)

    // Routes 1 or 2 as the settings and the installation allow; any error there is dropped and
    // the own writer serves, whose errors reach the caller.
    void ExportGrid(const std::string& fileName, bool openAfter);
    // Whether "Excel.Application" can be created (the object is released at once).
    static bool IsExcelInstalled();

    // The three routes.
    void ExportViaGridControl(const std::string& fileName);
    void ExportViaExcel(const std::string& fileName, bool openAfter);
    // EOutputError when the file cannot be written, and for a folder or a pipe in its place.
    void ExportAsBiff(const std::string& fileName, bool openAfter);

    // One record each into the own writer's bytes. A text whose encoded form passes 255
    // bytes is cut to 255 bytes at a character boundary.
    void WriteBof();
    void WriteDimensions(uint16_t endRow, uint16_t endCol);
    void WriteLabel(uint16_t row, uint16_t col, const std::string& text);
    void WriteEof();

private:
    void WriteBytes(const void* data, size_t size);
    void WriteWord(uint16_t value);

    std::string bytes_;
};

// The text of the automation route's question for grids of more than 256 columns, and of its
// refusal of a target held open.
extern const char* const kExcelColumnsQuestion;
extern const char* const kExcelFileInUse;

}  // namespace sba
