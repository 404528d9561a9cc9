/*
 * Holds a grid's texts and object pointers in two parallel row-by-row vectors and moves a current
 * cell, a selection and an editor over them. Size and fixed-cell changes end in ClampSelection,
 * which pulls the current cell, selection and scroll position back into range. Clicks and arrow
 * keys go through SetCurrent, where OnSelectCell can refuse; only a Shift range click sets the
 * selection directly. The editor text lives apart from the cells until EndEdit accepts it.
 * CellRect defines the layout that both painting and hit testing use.
 */
#include "Grids.h"

#include <algorithm>

namespace sba {

TStringGrid::TStringGrid(TComponent* AOwner) : TCustomControl(AOwner) {
    Color = clWindow;
    TabStop = true;
    cells_.assign(static_cast<size_t>(cols_ * rows_), std::string());
    objects_.assign(cells_.size(), nullptr);
    // -1 means never set, so such a column follows DefaultColWidth even when that changes later.
    colWidths_.assign(static_cast<size_t>(cols_), -1);
    rowHeights_.assign(static_cast<size_t>(rows_), -1);
}

void TStringGrid::ResizeCells(int cols, int rows) {
    cols = std::max(cols, 0);
    rows = std::max(rows, 0);
    if (cols == cols_) {
        // Rows only: the cells stay where they are.
        cells_.resize(static_cast<size_t>(cols) * static_cast<size_t>(rows));
        objects_.resize(cells_.size(), nullptr);
        rows_ = rows;
        rowHeights_.resize(static_cast<size_t>(rows), -1);
        fixedRows_ = std::min(fixedRows_, std::max(rows - 1, 0));
        ClampSelection();
        return;
    }
    std::vector<std::string> cells(static_cast<size_t>(cols) * static_cast<size_t>(rows));
    std::vector<void*> objects(cells.size(), nullptr);
    for (int r = 0; r < std::min(rows, rows_); ++r)
        for (int c = 0; c < std::min(cols, cols_); ++c) {
            // The target index uses the new width while At still uses the old cols_, so cols_ may
            // change only after the copy. Going from 5 to 3 columns, cell (1, 2) moves from index
            // 11 to 7.
            const size_t to = static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c);
            cells[to] = std::move(cells_[At(c, r)]);
            objects[to] = objects_[At(c, r)];
        }
    cells_.swap(cells);
    objects_.swap(objects);
    cols_ = cols;
    rows_ = rows;
    colWidths_.resize(static_cast<size_t>(cols), -1);
    rowHeights_.resize(static_cast<size_t>(rows), -1);
    // At least one column stays non-fixed as long as the grid has any.
    fixedCols_ = std::min(fixedCols_, std::max(cols - 1, 0));
    fixedRows_ = std::min(fixedRows_, std::max(rows - 1, 0));
    ClampSelection();
}

void TStringGrid::SetColCount(int n) { ResizeCells(n, rows_); }
void TStringGrid::SetRowCount(int n) { ResizeCells(cols_, n); }

void TStringGrid::SetFixedCols(int n) {
    fixedCols_ = std::clamp(n, 0, std::max(cols_ - 1, 0));
    ClampSelection();
}

void TStringGrid::SetFixedRows(int n) {
    fixedRows_ = std::clamp(n, 0, std::max(rows_ - 1, 0));
    ClampSelection();
}

void TStringGrid::ClampSelection() {
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. With no columns the result is 0, which is not a valid cell.
    auto clampCol = [&](int c) { return std::clamp(c, fixedCols_, std::max(fixedCols_, cols_ - 1)); };
    auto clampRow = [&](int r) { return std::clamp(r, fixedRows_, std::max(fixedRows_, rows_ - 1)); };
    cur_ = {clampCol(cur_.X), clampRow(cur_.Y)};
    sel_ = {clampCol(sel_.Left), clampRow(sel_.Top), clampCol(sel_.Right), clampRow(sel_.Bottom)};
    TopRow = clampRow(TopRow);
    LeftCol = clampCol(LeftCol);
}

std::string TStringGrid::Cells(int col, int row) const { return Valid(col, row) ? cells_[At(col, row)] : std::string(); }

void TStringGrid::SetCell(int col, int row, const std::string& text) {
    if (Valid(col, row)) cells_[At(col, row)] = text;
}

void TStringGrid::SetCell(int col, int row, std::string&& text) {
    if (Valid(col, row)) cells_[At(col, row)] = std::move(text);
}

void* TStringGrid::Objects(int col, int row) const { return Valid(col, row) ? objects_[At(col, row)] : nullptr; }

void TStringGrid::SetObject(int col, int row, void* object) {
    // Only the pointer is stored; the grid never deletes the object, so its owner must.
    if (Valid(col, row)) objects_[At(col, row)] = object;
}

std::vector<std::string> TStringGrid::Rows(int row) const {
    std::vector<std::string> out;
    if (row >= 0 && row < rows_)
        for (int c = 0; c < cols_; ++c) out.push_back(cells_[At(c, row)]);
    return out;
}

std::vector<std::string> TStringGrid::Cols(int col) const {
    std::vector<std::string> out;
    if (col >= 0 && col < cols_)
        for (int r = 0; r < rows_; ++r) out.push_back(cells_[At(col, r)]);
    return out;
}

int TStringGrid::ColWidths(int col) const {
    if (col < 0 || col >= cols_) return 0;
    const int w = colWidths_[static_cast<size_t>(col)];
    return w < 0 ? DefaultColWidth : w;
}

void TStringGrid::SetColWidth(int col, int width) {
    // Negative widths become 0, so they cannot be mistaken for the -1 that means never set.
    if (col >= 0 && col < cols_) colWidths_[static_cast<size_t>(col)] = std::max(width, 0);
}

int TStringGrid::RowHeights(int row) const {
    if (row < 0 || row >= rows_) return 0;
    const int h = rowHeights_[static_cast<size_t>(row)];
    return h < 0 ? DefaultRowHeight : h;
}

void TStringGrid::SetRowHeight(int row, int height) {
    if (row >= 0 && row < rows_) rowHeights_[static_cast<size_t>(row)] = std::max(height, 0);
}

void TStringGrid::SetSelection(TGridRect r) {
    // Corners may come in any order; after the swaps the current cell is the top left one.
    if (r.Left > r.Right) std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
    sel_ = r;
    cur_ = {r.Left, r.Top};
    ClampSelection();
}

bool TStringGrid::SetCurrent(int col, int row) {
    if (!Valid(col, row) || col < fixedCols_ || row < fixedRows_) return false;
    bool can = true;
    if (OnSelectCell) OnSelectCell(this, col, row, can);
    if (!can) return false;
    // Commits before cur_ moves, since EndEdit writes to the current cell. A refused move has
    // already returned, leaving the editor open.
    if (editing_) EndEdit(true);
    cur_ = {col, row};
    sel_ = (Options & goRowSelect) ? TGridRect{fixedCols_, row, cols_ - 1, row} : TGridRect{col, row, col, row};
    return true;
}

TRect TStringGrid::CellRect(int col, int row) const {
    if (!Valid(col, row)) return TRect{};
    // Non-fixed cells before LeftCol or TopRow are scrolled away and have no place.
    if ((col >= fixedCols_ && col < LeftCol) || (row >= fixedRows_ && row < TopRow)) return TRect{};
    int x = 0;
    for (int c = 0; c < col; ++c)
        if (c < fixedCols_ || c >= LeftCol) x += ColWidths(c) + GridLineWidth;
    int y = 0;
    for (int r = 0; r < row; ++r)
        if (r < fixedRows_ || r >= TopRow) y += RowHeights(r) + GridLineWidth;
    return Bounds(x, y, ColWidths(col), RowHeights(row));
}

TGridCoord TStringGrid::MouseCoord(int x, int y) const {
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c) {
            const TRect cell = CellRect(c, r);
            if (cell.Width() > 0 && cell.Contains(x, y)) return {c, r};
        }
    return {-1, -1};
}

void TStringGrid::ClickCell(int col, int row, TShiftState shift) {
    if (!Enabled) return;
    if ((shift & ssShift) && (Options & goRangeSelect) && Valid(col, row) && col >= fixedCols_ && row >= fixedRows_) {
        // The current cell stays as the anchor, so further Shift clicks stretch from the same
        // place. From (2, 2), a Shift click on (1, 4) selects columns 1 to 2 and rows 2 to 4.
        const TGridCoord anchor = cur_;
        sel_ = {std::min(anchor.X, col), std::min(anchor.Y, row), std::max(anchor.X, col), std::max(anchor.Y, row)};
        return;
    }
    // A refused move raises no click event.
    if (SetCurrent(col, row)) DoClickEvent();
}

bool TStringGrid::BeginEdit() {
    if (!(Options & goEditing) || !Enabled) return false;
    editText_ = Cells(cur_.X, cur_.Y);
    if (OnGetEditText) OnGetEditText(this, cur_.X, cur_.Y, editText_);
    editing_ = true;
    return true;
}

void TStringGrid::EditText(const std::string& text) {
    // Opens the editor if needed; the text is dropped when editing is not possible. Otherwise it
    // replaces the whole editor text.
    if (!editing_ && !BeginEdit()) return;
    editText_ = text;
}

void TStringGrid::EndEdit(bool accept) {
    if (!editing_) return;
    // Cleared before the handler runs, so a call to EndEdit from inside it returns at once.
    editing_ = false;
    if (!accept) return;
    // The cell is written first, so OnSetEditText already finds the new text in the grid.
    SetCell(cur_.X, cur_.Y, editText_);
    if (OnSetEditText) OnSetEditText(this, cur_.X, cur_.Y, editText_);
}

void TStringGrid::Paint() {
    TCustomControl::Paint();
    if (!OnDrawCell) return;
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c) {
            const TRect rect = CellRect(c, r);
            if (rect.Width() == 0 && rect.Height() == 0) continue;
            uint8_t state = 0;
            // A fixed cell is never marked selected, but the focus flag below is added
            // independently.
            if (c < fixedCols_ || r < fixedRows_) state |= gdFixed;
            else if (c >= sel_.Left && c <= sel_.Right && r >= sel_.Top && r <= sel_.Bottom) state |= gdSelected;
            if (c == cur_.X && r == cur_.Y) state |= gdFocused;
            OnDrawCell(this, c, r, rect, state);
        }
}

void TStringGrid::DoKeyDown(uint16_t& key, TShiftState) {
    switch (key) {
    // SetCurrent refuses fixed and out-of-range cells, so an arrow key at the edge changes
    // nothing.
    case VK_UP: SetCurrent(cur_.X, cur_.Y - 1); break;
    case VK_DOWN: SetCurrent(cur_.X, cur_.Y + 1); break;
    case VK_LEFT: SetCurrent(cur_.X - 1, cur_.Y); break;
    case VK_RIGHT: SetCurrent(cur_.X + 1, cur_.Y); break;
    case VK_RETURN: if (editing_) EndEdit(true); else BeginEdit(); break;
    case VK_ESCAPE: EndEdit(false); break;
    default: break;
    }
}

}  // namespace sba
