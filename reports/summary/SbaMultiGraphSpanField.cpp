/*
 * Turns flat source rows into a cross table with a row per joined key, a column per span title and
 * a total at the end. Calculate fills Rows from the joined select or from the table of graph 0,
 * then PivotRows replaces them and sets SpanValues and SpanCount. Saving writes the pivoted rows
 * as text; loading works out their width from the source captions and SpanCount and parses the
 * span cells back into SpanValues. Code that changes the cell layout of Rows (keys, spans, total)
 * must therefore change the pivot, the loader and SavedRowCells together.
 */
#include "SbaMultiGraphSpanField.h"

#include <algorithm>

#include "AdoDataSet.h"
#include "ChartTextCap.h"
#include "FloatText.h"
#include "IniFiles.h"
#include "NameOrder.h"
#include "RegionalSettings.h"
#include "SbaChartData.h"
#include "SbaData.h"
#include "SbaDatabaseDataModule.h"
#include "SbaGlobalMetaDataInfo.h"
#include "SbaIdsDimension.h"
#include "SbaMetadataDataModule.h"
#include "SbaResult.h"
#include "SummaryCounts.h"
#include "SysUtils.h"

namespace sba {

TSba_MultiGraphSpanField::TSba_MultiGraphSpanField(TSba_SummaryLine* owner) : TSba_MultiGraphField(owner) {
    // Duplicates are dropped only in a sorted list, so dupIgnore depends on SetSorted. The
    // position of a title here is also its column in SpanValues.
    SpanTitles.SetCaseSensitive(false);
    SpanTitles.Duplicates = TDuplicates::dupIgnore;
    SpanTitles.SetSorted(true);
    FormatFloats = false;
}

TSba_MultiGraphSpanField::~TSba_MultiGraphSpanField() = default;

void TSba_MultiGraphSpanField::CapCellTexts(TChartTextCap& cap) {
    TSba_MultiGraphField::CapCellTexts(cap);
    // The titles are copied first because Clear empties the list being read. Adding the capped
    // texts anew lets the list sort them again.
    const std::vector<std::string> titles(SpanTitles.begin(), SpanTitles.end());
    SpanTitles.Clear();
    for (const std::string& title : titles) SpanTitles.Add(cap(title));
}

void TSba_MultiGraphSpanField::LoadFromIni(const TCustomIniFile& ini, const std::string& s) {
    // The rows cannot be read yet: their width depends on SpanCount, which is read below.
    LoadDefinition(ini, s);
    SQLSpanIndexes = ini.ReadString(s, "SQLSpanIndexes", "");
    SQLSpanColIdsDimName = ini.ReadString(s, "SQLSpanColIdsDimName", "");
    SpanCount = ReadPageCount(ini, s, "SpanCount", 0, kMaxSummaryColumns);
    SpanTitles.Clear();
    const std::string titles = ini.ReadString(s, "SpanTitles", "");
    if (!titles.empty()) {
        TStringList read;
        read.SetCommaText(titles);
        // Titles go in through Add, so the list's sorting and duplicate rules hold for saved
        // titles too.
        for (const std::string& t : read) SpanTitles.Add(t);
    }
    SpanValues.clear();
    const std::string delimiter = SummaryAlternativeDelimiter();
    const int32_t rowCount = ReadEntryCount(ini, s, "RowCount", 0);
    Rows.clear();
    // The source captions hold the keys, the span and the value; in the cross table the total
    // takes the value's place and the span column gives way to SpanCount columns. Captions A, B,
    // Span, Value with 3 spans give 4 - 1 + 3 = 6 cells. The signed type lets missing captions
    // give a width below zero, which ends the load, rather than wrap.
    const int64_t width = static_cast<int64_t>(ColumnHeaders.size()) - 1 + SpanCount;
    CheckSummaryCells(ini, s, rowCount, width);
    if (rowCount <= 0 || width <= 0) return;
    Rows = LoadSummaryRows(ini, s, rowCount, static_cast<size_t>(width), delimiter);
    const int64_t titleCount = SpanTitles.Count();
    const int64_t first = width - titleCount - 1;
    // More titles than the width can hold would make the first span column negative; the rows are
    // then kept without span values.
    if (Rows.size() < 2 || first < 0 || titleCount == 0) return;
    const char point = RegionalSettings().DecimalSeparator();
    for (size_t r = 1; r < Rows.size(); ++r) {
        std::vector<double> values(static_cast<size_t>(titleCount), 0);
        for (int64_t t = 0; t < titleCount; ++t) {
            double v = 0;
            // A cell that is no number counts as 0. The total is not read back, since it can be
            // summed from the values.
            if (TryStrToFloat(Rows[r][static_cast<size_t>(first + t)], v, point)) values[static_cast<size_t>(t)] = v;
        }
        SpanValues.push_back(std::move(values));
    }
}

size_t TSba_MultiGraphSpanField::SavedRowCells() const {
    // Must give the same width as LoadFromIni, because rows are saved to be split into this many
    // cells. Without captions and spans the sum is -1, hence the floor of 0.
    return static_cast<size_t>(std::max<int64_t>(0, static_cast<int64_t>(ColumnHeaders.size()) - 1 + SpanCount));
}

void TSba_MultiGraphSpanField::SaveToIni(TCustomIniFile& ini, const std::string& s) {
    TSba_MultiGraphField::SaveToIni(ini, s);
    ini.WriteString(s, "SQLSpanIndexes", SQLSpanIndexes);
    ini.WriteString(s, "SQLSpanColIdsDimName", SQLSpanColIdsDimName);
    ini.WriteInteger(s, "SpanCount", SpanCount);
    ini.WriteString(s, "SpanTitles", SpanTitles.CommaText());
}

void TSba_MultiGraphSpanField::FailToHeaderOnly() {
    SetHeaderOnly();
    // Values of an earlier run would otherwise stay behind without rows to belong to.
    SpanValues.clear();
}

bool TSba_MultiGraphSpanField::Calculate() {
    if (!JoinedSelectString.empty()) {
        // The answer is not needed: a failed run leaves the caption row alone, and PivotRows then
        // returns 0.
        TSba_MultiGraphField::Calculate();
    } else {
        if (!RebuildGraphs() || !MetadataModule) {
            FailToHeaderOnly();
            return false;
        }
        TSba_DatabaseDataModule* db = GraphDatabase();
        // SQL errors are hidden only around this query, and the setting is put back on the
        // exception path as well.
        if (db) db->SetHideSqlErrors(true);
        const std::string table = GraphTables()[0];
        bool opened = false;
        try {
            // The order matters: the query runs only for a named table that exists, and FillRows
            // only on a query that opened.
            opened = !table.empty() && MetadataModule->TableExists(table) &&
                     MetadataModule->OpenMetaDataQuery("SELECT * FROM [" + table + "]");
            if (opened) FillRows();
        } catch (...) {
            if (db) db->SetHideSqlErrors(false);
            throw;
        }
        if (db) db->SetHideSqlErrors(false);
        if (!opened) {
            FailToHeaderOnly();
            return false;
        }
    }
    // A failed pivot leaves the source rows in place, and these do not have the cross table's
    // layout, so they are cut down to the captions.
    if (PivotRows() == 0) FailToHeaderOnly();
    return false;
}

void TSba_MultiGraphSpanField::ResolveSpanIds(size_t spanCol) {
    TSba_Result* result = Charts.empty() || !Charts[0] ? nullptr : Charts[0]->GetResult();
    TSba_GlobalMetaDataInfo* global = result ? result->GetGlobalMetaDataInfo() : nullptr;
    auto* ids = global ? dynamic_cast<TSba_IdsDimension*>(global->FindDimension(SQLSpanColIdsDimName)) : nullptr;
    // Without a matching dimension, or with a tree, the ids themselves stay as span titles.
    if (!ids || ids->IsTree()) return;
    ids->CheckVals();
    for (size_t r = 1; r < Rows.size(); ++r) {
        std::string text;
        // An id without a text keeps its number. A cell that is no whole number makes StrToInt
        // raise an error, which passes on to the caller of PivotRows.
        if (ids->IdToValueText(StrToInt(Rows[r][spanCol]), text) && !text.empty()) Rows[r][spanCol] = text;
    }
}

int32_t TSba_MultiGraphSpanField::PivotRows() {
    SpanCount = 0;
    if (Rows.size() < 2) return 0;
    TStringList indexes;
    indexes.SetCommaText(SQLSpanIndexes);
    if (indexes.Count() != 4) return 0;
    // The four indexes are the first and last key column, the span column and the value column:
    // 0,1,2,3 joins columns 0 and 1 as key, spreads column 2 and takes the numbers from column 3.
    // They are checked against the caption row before any cell is read.
    const int32_t keyFirst = StrToInt(indexes[0]), keyLast = StrToInt(indexes[1]);
    const int32_t spanCol = StrToInt(indexes[2]), valueCol = StrToInt(indexes[3]);
    const int32_t cells = static_cast<int32_t>(Rows[0].size());
    for (int32_t c : {keyFirst, keyLast, spanCol, valueCol})
        if (c < 0 || c >= cells) return 0;
    if (keyFirst > keyLast) return 0;
    // Ids must become texts before the titles are gathered, or the columns would be named by id.
    if (!SQLSpanColIdsDimName.empty()) ResolveSpanIds(static_cast<size_t>(spanCol));

    TStringList keys;
    keys.SetCaseSensitive(false);
    keys.Duplicates = TDuplicates::dupIgnore;
    keys.SetSorted(true);
    std::vector<std::string> rowKeys;
    for (size_t r = 1; r < Rows.size(); ++r) {
        std::string key;
        // Key cells P1 and 7 give P1:7. Keys ignore case, so abc and ABC share one row.
        for (int32_t c = keyFirst; c <= keyLast; ++c) key += (c > keyFirst ? ":" : "") + Rows[r][static_cast<size_t>(c)];
        rowKeys.push_back(key);
        keys.Add(key);
        SpanTitles.Add(Rows[r][static_cast<size_t>(spanCol)]);
    }
    const size_t kw = static_cast<size_t>(keyLast - keyFirst + 1);
    const size_t ns = static_cast<size_t>(SpanTitles.Count());
    const size_t nk = static_cast<size_t>(keys.Count());
    // With 2 key columns and 3 spans each row has 2 + 3 + 1 cells; the extra row at the top holds
    // the captions.
    TSba_TextRows table(nk + 1, std::vector<std::string>(kw + ns + 1));
    for (size_t c = 0; c < kw; ++c) table[0][c] = Rows[0][static_cast<size_t>(keyFirst) + c];
    for (size_t t = 0; t < ns; ++t) table[0][kw + t] = SpanTitles[static_cast<int>(t)];
    table[0][kw + ns] = Rows[0][static_cast<size_t>(valueCol)];
    // The rows in the order of their names (NameOrder.h); RowOf: a key's place in the sorted list -> its row.
    std::vector<std::string> ordered(keys.begin(), keys.end());
    std::stable_sort(ordered.begin(), ordered.end(), [](const std::string& a, const std::string& b) { return NameLess(a, b); });
    std::vector<size_t> rowOf(nk);
    for (size_t k = 0; k < nk; ++k) {
        // The key list keeps its own order because IndexOf searches by it, so the display order
        // needs a map. If the list holds P1, P10, P2 and the names order as P1, P2, P10, rowOf
        // becomes 0, 2, 1.
        rowOf[static_cast<size_t>(keys.IndexOf(ordered[k]))] = k;
        // The joined key fills the first cell; with several key columns the other key cells stay
        // empty.
        table[k + 1][0] = ordered[k];
    }

    // Each value goes into the row of its own key, whatever the order of the source rows.
    SpanValues.assign(nk, std::vector<double>(ns, 0));
    const char point = RegionalSettings().DecimalSeparator();
    for (size_t r = 1; r < Rows.size(); ++r) {
        const int keyRow = keys.IndexOf(rowKeys[r - 1]);
        const std::string& span = Rows[r][static_cast<size_t>(spanCol)];
        int spanPos = -1;
        for (size_t t = 0; t < ns && spanPos < 0; ++t)
            if (SpanTitles[static_cast<int>(t)] == span) spanPos = static_cast<int>(t);
        if (keyRow < 0 || spanPos < 0) continue;
        const double value = StrToFloatDef(Rows[r][static_cast<size_t>(valueCol)], 0, point);
        // The value is set, not added: of two source rows with the same key and span the later one
        // counts. Pairs without a source row stay 0.
        SpanValues[rowOf[static_cast<size_t>(keyRow)]][static_cast<size_t>(spanPos)] = value;
    }
    for (size_t k = 0; k < nk; ++k) {
        double total = 0;
        for (size_t t = 0; t < ns; ++t) {
            // Span cells are written with the separator LoadFromIni parses them with; the total is
            // formatted for reading only.
            table[k + 1][kw + t] = FloatToStr(SpanValues[k][t], point);
            total += SpanValues[k][t];
        }
        table[k + 1][kw + ns] = FormatNumber(total);
    }
    Rows = std::move(table);
    SpanCount = static_cast<int32_t>(ns);
    return SpanCount;
}

}  // namespace sba
