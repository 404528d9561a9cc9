/*
 * Holds a rectangle of fixed texts, stored in the ini file as one delimited text per row and
 * printed as a table of its own. Cells is the only record of the size, so SetSize has to run
 * before texts are put in, and the rows must stay equally long because ColCount looks at the first
 * one only. Nothing is computed.
 */
#include "SbaGridField.h"

#include <algorithm>

#include "ChartTextCap.h"
#include "IniFiles.h"
#include "SbaChartData.h"
#include "SbaSettings.h"
#include "StringList.h"
#include "SummaryCounts.h"
#include "TextUtils.h"

namespace sba {

constexpr int32_t kDefaultGridSize = 5;

TSba_GridField::TSba_GridField(TSba_SummaryLine* owner) : TSba_SummaryField(owner) {
    FieldType = sftGrid;
    SetSize(kDefaultGridSize, kDefaultGridSize);
}

// Defaulted here and not in the class because freeing ChartData needs the complete type from
// SbaChartData.h.
TSba_GridField::~TSba_GridField() = default;

void TSba_GridField::SetSize(int32_t rows, int32_t cols) {
    rows = std::max(rows, 1);
    cols = std::max(cols, 1);
    // Replaces the whole table, so texts set earlier are lost.
    Cells.assign(static_cast<size_t>(rows), std::vector<std::string>(static_cast<size_t>(cols)));
}

void TSba_GridField::LoadFromIni(const TCustomIniFile& ini, const std::string& s) {
    TSba_SummaryField::LoadFromIni(ini, s);
    TemplateName = ini.ReadString(s, "TemplateName", "");
    const int32_t rows = ReadEntryCount(ini, s, "RowCount", 0);
    if (rows == 0) return;
    const int32_t cols = ReadPageCount(ini, s, "ColCount", 0, kMaxSummaryColumns);
    // Both counts are checked together before SetSize allocates a string for each cell, since
    // their product can be large even when each count is moderate.
    CheckSummaryCells(ini, s, rows, cols);
    SetSize(rows, cols);
    // The loops ask for the actual size, not the counts read: a ColCount of 0 has become 1 in
    // SetSize.
    for (int32_t r = 0; r < RowCount(); ++r) {
        TStringList pieces;
        SplitDataDelimList(ini.ReadString(s, "RowNo" + std::to_string(r), ""), pieces, false);
        // With three columns, a row of two pieces leaves the third cell empty, and a row of five
        // loses its last two.
        for (int32_t c = 0; c < ColCount() && c < pieces.Count(); ++c) Cell(c, r) = pieces[c];
    }
}

void TSba_GridField::CapCellTexts(TChartTextCap& cap) {
    for (auto& row : Cells)
        for (std::string& cell : row) cell = cap(std::move(cell));
}

void TSba_GridField::SaveToIni(TCustomIniFile& ini, const std::string& s) {
    TSba_SummaryField::SaveToIni(ini, s);
    ini.WriteString(s, "TemplateName", TemplateName);
    ini.WriteInteger(s, "RowCount", RowCount());
    ini.WriteInteger(s, "ColCount", ColCount());
    if (DefinitionOnly) return;
    const char delimiter = ApplyAlternativeDelimiter();
    for (int32_t r = 0; r < RowCount(); ++r) {
        std::string text;
        for (int32_t c = 0; c < ColCount(); ++c) {
            // Stands between cells only, so empty cells keep their place: "a", "" and "c" are
            // written as a, two delimiters, c.
            if (c > 0) text += delimiter;
            text += Cell(c, r);
        }
        ini.WriteString(s, "RowNo" + std::to_string(r), text);
    }
}

std::string TSba_GridField::GetHTML(bool, const std::string&) {
    std::string html = "<table border=\"1\" width=\"50%\" height=\"50%\">";
    for (int32_t r = 0; r < RowCount(); ++r) {
        html += "<tr>";
        for (int32_t c = 0; c < ColCount(); ++c) {
            html += "<td width=\"150\" height=\"50%\" valign=\"top\">";
            if (r == 0) html += "<span size=\"4\" >";
            html += Cell(c, r) + "</td>\n";
        }
        html += "</tr>";
    }
    return html + "</table>" + GetSpaces(-1);
}

void TSba_GridField::SetChartData(std::unique_ptr<TSba_ChartData> chartData) { ChartData = std::move(chartData); }

void TSba_GridField::ReleaseData() { ChartData.reset(); }

void TSba_GridField::RebindDatabase() {
    if (ChartData) ChartData->RebindDatabase();
}

}  // namespace sba
