#pragma once
// TStringGrid: a grid of texts with objects, fixed rows and columns, column widths, row heights,
// a selection rectangle and in-place editing.
#include <functional>
#include <string>
#include <vector>

#include "Controls.h"

namespace sba {

struct TGridCoord {
    int X = 0, Y = 0;
    bool operator==(const TGridCoord&) const = default;
};

// Columns Left..Right and rows Top..Bottom, inclusive.
struct TGridRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TGridRect&) const = default;
};

using TGridOptions = uint32_t;
constexpr TGridOptions goFixedVertLine = 0x0001;
constexpr TGridOptions goFixedHorzLine = 0x0002;
constexpr TGridOptions goVertLine = 0x0004;
constexpr TGridOptions goHorzLine = 0x0008;
constexpr TGridOptions goRangeSelect = 0x0010;
constexpr TGridOptions goRowSelect = 0x0020;
constexpr TGridOptions goEditing = 0x0040;
constexpr TGridOptions goColSizing = 0x0080;
constexpr TGridOptions goAlwaysShowEditor = 0x0100;

using TSelectCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;
using TSetEditEvent = std::function<void(TObject* Sender, int ACol, int ARow, const std::string& Value)>;
using TGetEditEvent = std::function<void(TObject* Sender, int ACol, int ARow, std::string& Value)>;
using TDrawCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, TRect Rect, uint8_t State)>;

// Cell drawing states.
constexpr uint8_t gdSelected = 1;
constexpr uint8_t gdFocused = 2;
constexpr uint8_t gdFixed = 4;

class TStringGrid : public TCustomControl {
public:
    explicit TStringGrid(TComponent* AOwner = nullptr);
    std::string ClassName() const override { return "TStringGrid"; }

    int ColCount() const { return cols_; }
    int RowCount() const { return rows_; }
    // Resizing keeps the cells that stay (texts, objects, widths and heights).
    void SetColCount(int n);
    void SetRowCount(int n);
    int FixedCols() const { return fixedCols_; }
    int FixedRows() const { return fixedRows_; }
    void SetFixedCols(int n);
    void SetFixedRows(int n);

    // Out-of-range cells read empty and ignore writes.
    std::string Cells(int col, int row) const;
    void SetCell(int col, int row, const std::string& text);
    void SetCell(int col, int row, std::string&& text);
    void* Objects(int col, int row) const;
    void SetObject(int col, int row, void* object);
    // The texts of a row or a column.
    std::vector<std::string> Rows(int row) const;
    std::vector<std::string> Cols(int col) const;

    int DefaultColWidth = 64;
    int DefaultRowHeight = 24;
    int GridLineWidth = 1;
    TGridOptions Options = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
    int ColWidths(int col) const;
    void SetColWidth(int col, int width);
    int RowHeights(int row) const;
    void SetRowHeight(int row, int height);

    // The current cell and the selection.
    int Col() const { return cur_.X; }
    int Row() const { return cur_.Y; }
    TGridRect Selection() const { return sel_; }
    // Sets the selection (clipped to the non-fixed cells); runs nothing.
    void SetSelection(TGridRect r);
    // Moves the current cell in code; runs OnSelectCell, which may refuse. False when refused.
    bool SetCurrent(int col, int row);
    int TopRow = 1, LeftCol = 1;

    // The cell's rectangle in client coordinates (scrolled by TopRow and LeftCol); empty for
    // cells scrolled out of view or out of range.
    TRect CellRect(int col, int row) const;
    // The cell at a client point (-1, -1 when none).
    TGridCoord MouseCoord(int x, int y) const;

    TSelectCellEvent OnSelectCell;
    TSetEditEvent OnSetEditText;
    TGetEditEvent OnGetEditText;
    TDrawCellEvent OnDrawCell;

    // A person clicking a cell: OnSelectCell, then the current cell moves.
    void ClickCell(int col, int row, TShiftState shift = 0);
    // Editing (with goEditing): opens the editor on the current cell (OnGetEditText may change
    // the text shown), types text, and commits it with OnSetEditText.
    bool EditorMode() const { return editing_; }
    bool BeginEdit();
    void EditText(const std::string& text);
    void EndEdit(bool accept = true);
    std::string EditorText() const { return editText_; }
    void Paint() override;

protected:
    void DoKeyDown(uint16_t& key, TShiftState shift) override;

private:
    void ResizeCells(int cols, int rows);
    size_t At(int col, int row) const { return static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(col); }
    bool Valid(int col, int row) const { return col >= 0 && row >= 0 && col < cols_ && row < rows_; }
    void ClampSelection();

    int cols_ = 5, rows_ = 5, fixedCols_ = 1, fixedRows_ = 1;
    std::vector<std::string> cells_;
    std::vector<void*> objects_;
    std::vector<int> colWidths_, rowHeights_;
    TGridCoord cur_{1, 1};
    TGridRect sel_{1, 1, 1, 1};
    bool editing_ = false;
    std::string editText_;
};

}  // namespace sba
