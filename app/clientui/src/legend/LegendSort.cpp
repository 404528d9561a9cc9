// Sorting the legend's rows by a column: numbers as numbers with "N/A" last in both directions,
// anything else as lower-cased trimmed text; checked rows first on request.
#include <algorithm>

#include "Legend.h"
#include "SbaSeries.h"
#include "SysUtils.h"

namespace sba {

namespace {

// Looks at the first character alone: "12.5" and "-3" pass, while ".5", "+3", " 7" and an empty
// text fail and turn the whole column into a text sort.
bool StartsLikeNumber(const std::string& text) {
    return !text.empty() && ((text[0] >= '0' && text[0] <= '9') || text[0] == '-');
}

}  // namespace

// Takes the first column of this type. Without a match, the order and CheckedFirstSort stay as
// they were.
void TLegendForm::SortByColumnType(uint8_t type, bool checkedFirst) {
    for (int32_t c = 0; c < static_cast<int32_t>(Columns.size()); ++c)
        if (Columns[static_cast<size_t>(c)]->ColumnType == type) {
            CheckedFirstSort = checkedFirst;
            SortByColumn(c);
            return;
        }
}

void TLegendForm::SortByColumn(int32_t column) {
    if (column < 0 || column >= static_cast<int32_t>(Columns.size())) return;
    // The mode is settled before the sort, so that every comparison of one sort agrees.
    NumericSort = true;
    // Column 0 is ordered by check state in CompareRows, so its text needs no scan.
    if (column >= 1)
        for (int32_t r = 0; r < Legend->Count() && NumericSort; ++r) {
            const std::string text = Legend->Items(r)->ColumnText(column);
            if (text == kNotAvailableText) continue;
            double value = 0;
            if (!StartsLikeNumber(text) || !TryStrToFloat(text, value)) NumericSort = false;
        }
    if (Legend->Count() == 0) return;
    // Sorting moves rows to new indices, so the current line is held by its item and its index is
    // read back afterwards.
    TListItem* current = CurrentLine >= 0 && CurrentLine < Legend->Count() ? Legend->Items(CurrentLine) : nullptr;
    Legend->CustomSort([this](const TListItem* a, const TListItem* b, intptr_t c) {
        return CompareRows(a, b, static_cast<int32_t>(c));
    }, column);
    SortColumnType = Columns[static_cast<size_t>(column)]->ColumnType;
    CurrentLine = current ? current->Index() : -1;
}

int TLegendForm::CompareRows(const TListItem* a, const TListItem* b, int32_t column) {
    const int d = LegendSortDirection;
    if (column == 0) {
        if (a->Checked() == b->Checked()) return 0;
        // With direction 1 checked rows come first, with -1 they come last.
        return b->Checked() ? d : -d;
    }
    // Not multiplied by the direction, so checked rows lead in both.
    if (CheckedFirstSort && a->Checked() != b->Checked()) return a->Checked() ? -1 : 1;
    const auto sub = static_cast<size_t>(column - 1);
    // SubItems starts at column 1, so column 3 reads SubItems[2]. A row too short for the column
    // compares as equal.
    if (sub >= a->SubItems.size() || sub >= b->SubItems.size()) return 0;
    const std::string& ta = a->SubItems[sub];
    const std::string& tb = b->SubItems[sub];
    if (NumericSort && !ta.empty() && !tb.empty()) {
        const bool naA = ta == kNotAvailableText, naB = tb == kNotAvailableText;
        if (naA && naB) return 0;
        if (naB) return -1;
        if (naA) return 1;
        double va = 0, vb = 0;
        // With direction 1, "10" against "9" gives 1 and 9 comes first; compared as text, "10"
        // would come first.
        if (TryStrToFloat(ta, va) && TryStrToFloat(tb, vb)) {
            if (va == vb) return 0;
            return va > vb ? d : -d;
        }
    }
    const int cmp = LowerCase(Trim(ta)).compare(LowerCase(Trim(tb)));
    return cmp == 0 ? 0 : (cmp > 0 ? d : -d);
}

void TLegendForm::LegendColumnClick(TObject*, TListColumn* column) {
    int32_t index = -1;
    for (int32_t c = 0; c < Legend->ColumnCount(); ++c)
        if (&Legend->Columns(c) == column) index = c;
    // The direction flips on a click on any column, not just on a repeated one.
    LegendSortDirection = -LegendSortDirection;
    CheckedFirstSort = false;
    SortByColumn(index);
}

void TLegendForm::LegendColumnRightClick(int32_t column) {
    RightClickedColumn = column;
    ColumnRightClicked = true;
}

// Uses the column stored by LegendColumnRightClick. The direction is set outright, so choosing
// this twice keeps the same order, unlike header clicks.
void TLegendForm::Asc1Click(TObject*) {
    LegendSortDirection = 1;
    SortByColumn(RightClickedColumn);
}

void TLegendForm::Desc1Click(TObject*) {
    LegendSortDirection = -1;
    SortByColumn(RightClickedColumn);
}

}  // namespace sba
