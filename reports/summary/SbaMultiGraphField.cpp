/*
 * Builds a summary table out of several graphs: each template gets a chart with a result table,
 * and one joined SQL statement over those tables gives the rows. LoadFromIni restores the
 * definition and saved rows, PrepareValue attaches or creates the charts, SetGlobalFilter may mark
 * them for rebuilding, and Calculate rebuilds them, runs the temporary statements, then the joined
 * one, and fills Rows. Templates, Charts, TableNums and keptTables_ are matched by graph index. A
 * full save commits the result tables and records them as kept, which tells the destructor what
 * not to drop.
 */
#include "SbaMultiGraphField.h"

#include <algorithm>
#include <mutex>

#include "AdoDataSet.h"
#include "ChartTextCap.h"
#include "DbTypes.h"
#include "FileSystem.h"
#include "FileUtils.h"
#include "PathNames.h"
#include "IniFiles.h"
#include "NameOrder.h"
#include "SbaChartData.h"
#include "SbaChartFactory.h"
#include "SbaChartTemplate.h"
#include "SbaData.h"
#include "SbaDatabaseDataModule.h"
#include "SbaFilter.h"
#include "SbaFilteredDuration.h"
#include "SbaGlobalMetaDataInfo.h"
#include "SbaMetadataDataModule.h"
#include "SbaResult.h"
#include "SbaSettings.h"
#include "SbaSingleChartData.h"
#include "SbaSummaryStatement.h"
#include "SettingsLog.h"
#include "SummaryCounts.h"
#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {

namespace {

// The index of the temporary statement is appended, so the first one fills TempForSummaryRep0. The
// names do not depend on the field.
constexpr char kTempTablePrefix[] = "TempForSummaryRep";

// Guards the query returned by ComponentActiveQuery. As a local static it is built on first use,
// so code that runs during static initialisation can already lock it.
std::mutex& QueryMutex() {
    static std::mutex m;
    return m;
}
// The reference may be read or assigned only while QueryMutex is held.
TSba_ComponentActiveQuery& ComponentActiveQuery() {
    static TSba_ComponentActiveQuery query;
    return query;
}

std::vector<std::string> SplitAt(const std::string& text, const std::string& delim) {
    TStringList pieces;
    SplitString(text, pieces, delim, false);
    return std::vector<std::string>(pieces.begin(), pieces.end());
}

// SQL error messages of a database off for the scope.
class HiddenSqlErrors {
public:
    // A null database is accepted and makes the whole scope do nothing.
    explicit HiddenSqlErrors(TSba_DatabaseDataModule* db) : db_(db) {
        if (db_) db_->SetHideSqlErrors(true);
    }
    ~HiddenSqlErrors() {
        // Turns the messages on rather than restoring an earlier state, so two of these scopes
        // must not nest on one database.
        if (db_) db_->SetHideSqlErrors(false);
    }
    // A copy would turn the messages back on at its own end, while the first scope still runs.
    HiddenSqlErrors(const HiddenSqlErrors&) = delete;
    HiddenSqlErrors& operator=(const HiddenSqlErrors&) = delete;

private:
    TSba_DatabaseDataModule* db_;
};

// A definition written before the statistics of a value read from aggregate columns names their
// maximum "Maxsimum - <value>", the name the graphs without such columns still give: the statement
// reads "Maximum - <value>" where a table has that column and none the old name.
std::string WithMaximumColumns(std::string statement, const std::vector<std::string>& columns) {
    // Both names are lower case because they are compared with lower-cased text. Only the old one
    // has the opening bracket, so what follows it up to "]" is the value's name.
    static const std::string oldName = "[maxsimum - ", newName = "maximum - ";
    std::vector<std::string> lower;
    for (const std::string& c : columns) lower.push_back(LowerCase(c));
    auto has = [&lower](const std::string& name) { return std::find(lower.begin(), lower.end(), name) != lower.end(); };
    // The search runs on this lower-cased copy while the edits go to both texts at the same
    // offset, which keeps the positions in step and the case of the rest of the statement.
    std::string text = LowerCase(statement);
    for (size_t at = text.find(oldName); at != std::string::npos; at = text.find(oldName, at + 1)) {
        const size_t end = text.find(']', at);
        if (end == std::string::npos) break;
        const std::string value = text.substr(at + oldName.size(), end - at - oldName.size());
        // "[Maxsimum - Duration]" is changed only when a column "maximum - duration" exists and no
        // column "maxsimum - duration" does. A name left alone is passed over by searching on from
        // at + 1.
        if (!has(newName + value) || has("maxsimum - " + value)) continue;
        // "[Maxsimum" loses its fifth character.
        statement.erase(at + 4, 1);
        text.erase(at + 4, 1);
    }
    return statement;
}

}  // namespace

// The query is swapped under the lock. IsLinkConditionMet works on a copy, so a check already
// under way finishes with the query it started with.
void SetComponentActiveQuery(TSba_ComponentActiveQuery query) {
    std::lock_guard<std::mutex> lock(QueryMutex());
    ComponentActiveQuery() = std::move(query);
}

std::string SummaryAlternativeDelimiter() {
    std::string value;
    const std::string file = GetDataPath() + GeneralSettingsFileName;
    // A missing file or key leaves the value empty, and the general data delimiter is used
    // instead.
    if (FileExists(file)) value = TMemIniFile(file).ReadString("IniFileSettings", "AlternativeDelimiter", "");
    if (value.empty()) value = std::string(1, DataDelimiter.load());
    // The quoted form of the saved rows stands on the double quote: a delimiter holding one would
    // give rows that do not read back.
    if (value.find('"') != std::string::npos) {
        WriteLogLine("The summary row delimiter '" + value + "' holds a double quote, which quotes the cells of saved "
                         "rows: ',' is used instead",
                     llWarning);
        value = ",";
    }
    return value;
}

// Reads a row of the unquoted form and returns exactly count cells whatever the line holds. It
// tries a plain split when the number of delimiters fits, then the data list splitter, and last
// puts surplus pieces back into the first cell.
std::vector<std::string> SplitSummaryRowText(const std::string& line, size_t count, const std::string& delimiter) {
    std::vector<std::string> cells(count);
    if (count == 0) return cells;
    // Only the first character of the delimiter splits here. A row that a longer delimiter makes
    // unreadable this way fails the round trip in SaveSummaryRows and is written in the quoted
    // form.
    const std::string d(1, delimiter.empty() ? ',' : delimiter[0]);
    std::vector<std::string> pieces;
    if (static_cast<size_t>(std::count(line.begin(), line.end(), d[0])) == count - 1) {
        pieces = SplitAt(line, d);
    } else {
        TStringList list;
        SplitDataDelimList(line, list, false);
        pieces.assign(list.begin(), list.end());
    }
    if (pieces.size() == count) return pieces;
    pieces = SplitAt(line, d);
    // Too few pieces cannot be assigned to columns, so the row comes back as empty cells. The test
    // also keeps the unsigned subtraction below from wrapping.
    if (pieces.size() <= count) return cells;
    // The surplus is taken as delimiters inside the leading name. With count 3, the pieces Smith,
    // John, 5 and 7 have one extra, so the cells become "Smith,John", "5" and "7".
    const size_t extra = pieces.size() - count;
    std::string first = pieces[0];
    for (size_t p = 1; p <= extra; ++p) first += delimiter + pieces[p];
    cells[0] = first;
    for (size_t c = 1; c < count; ++c) cells[c] = pieces[extra + c];
    return cells;
}

namespace {

// Set in a field section whose rows are written in the quoted form.
constexpr char kQuotedRowCellsKey[] = "RowCellsQuoted";

// A cell of the quoted form goes between double quotes when it holds a character of the delimiter
// or a double quote, or begins or ends with a blank or control character (the ini reader trims a
// row's ends).
bool NeedsQuotes(const std::string& cell, const std::string& delimiter) {
    // One character of a longer delimiter is enough to need quotes. With the delimiter "||", the
    // cells "a|" and "b" would join to "a|||b", which splits after "a" and gives "|b" as the
    // second cell.
    if (cell.find_first_of(delimiter + "\"") != std::string::npos) return true;
    // The cast keeps characters above 127, negative where char is signed, from counting as blanks.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    return !cell.empty() && (blank(cell.front()) || blank(cell.back()));
}

}  // namespace

// Without quoted the cells are joined as they stand, which may not read back. With it, a cell that
// needs quotes is enclosed and its own quotes are doubled, so a"b is written as "a""b";
// SplitQuotedSummaryRowText undoes this.
std::string JoinSummaryRowText(const std::vector<std::string>& cells, const std::string& delimiter, bool quoted) {
    std::string line;
    for (size_t c = 0; c < cells.size(); ++c) {
        if (c) line += delimiter;
        if (!quoted || !NeedsQuotes(cells[c], delimiter)) {
            line += cells[c];
            continue;
        }
        line += '"';
        for (char ch : cells[c]) line += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        line += '"';
    }
    return line;
}

// Reads back what JoinSummaryRowText writes with quoted set. On false the cells may hold the part
// read so far and must not be used. An empty line gives one empty cell, and a line ending in the
// delimiter gives an empty last cell.
bool SplitQuotedSummaryRowText(const std::string& line, const std::string& delimiter, std::vector<std::string>& cells) {
    cells.clear();
    // An empty delimiter would be found at p itself, so p would not advance and the loop would not
    // end.
    if (delimiter.empty()) return false;
    // At the top of each pass p stands on the first character of a cell, or on the end of the line
    // after a final delimiter.
    for (size_t p = 0;;) {
        if (p < line.size() && line[p] == '"') {
            std::string cell;
            for (++p;; ++p) {
                if (p >= line.size()) return false;  // no closing quote
                if (line[p] != '"') {
                    // Delimiters inside the quotes are taken as plain text, which is the point of
                    // the quoted form.
                    cell += line[p];
                } else if (p + 1 < line.size() && line[p + 1] == '"') {
                    // A doubled quote stands for one quote character, and the extra step of p
                    // skips the second of the pair; a single quote closes the cell.
                    cell += '"';
                    ++p;
                } else {
                    ++p;
                    break;
                }
            }
            cells.push_back(std::move(cell));
            if (p == line.size()) return true;
            // A closing quote must be followed by the end of the line or by the whole delimiter;
            // other text means the row was not written in this form.
            if (line.compare(p, delimiter.size(), delimiter) != 0) return false;
            p += delimiter.size();
            continue;
        }
        const size_t next = line.find(delimiter, p);
        cells.push_back(line.substr(p, next == std::string::npos ? std::string::npos : next - p));
        if (next == std::string::npos) return true;
        p = next + delimiter.size();
    }
}

void SaveSummaryRows(TCustomIniFile& ini, const std::string& s, const TSba_TextRows& rows, size_t cells,
                     const std::string& delimiter) {
    bool quoted = false;
    // Each row is written and read back in memory just as a later load would do it, with Trim
    // standing in for the ini reader's trimming. The first row that comes back different switches
    // all rows of the section to the quoted form, because the flag is kept per section and not per
    // row.
    for (size_t r = 0; r < rows.size() && !quoted; ++r)
        quoted = SplitSummaryRowText(Trim(JoinSummaryRowText(rows[r], delimiter, false)), cells, delimiter) != rows[r];
    if (quoted)
        ini.WriteBool(s, kQuotedRowCellsKey, true);
    else
        ini.DeleteKey(s, kQuotedRowCellsKey);
    // The number of rows is not written here. The caller stores it as RowCount, and
    // LoadSummaryRows needs it to know how many keys to read.
    for (size_t r = 0; r < rows.size(); ++r)
        ini.WriteString(s, "RowNo" + std::to_string(r), JoinSummaryRowText(rows[r], delimiter, quoted));
}

// Returns rowCount rows of exactly the given number of cells, and none when rowCount is zero or
// negative.
TSba_TextRows LoadSummaryRows(const TCustomIniFile& ini, const std::string& s, int32_t rowCount, size_t cells,
                              const std::string& delimiter) {
    const bool quoted = ini.ReadBool(s, kQuotedRowCellsKey, false);
    TSba_TextRows rows;
    for (int32_t r = 0; r < rowCount; ++r) {
        const std::string line = ini.ReadString(s, "RowNo" + std::to_string(r), "");
        std::vector<std::string> row;
        // A row that does not parse as quoted, or has another number of cells, is read in the
        // plain form instead, so one damaged row does not stop the others from loading.
        if (!quoted || !SplitQuotedSummaryRowText(line, delimiter, row) || row.size() != cells)
            row = SplitSummaryRowText(line, cells, delimiter);
        rows.push_back(std::move(row));
    }
    return rows;
}

TSba_MultiGraphField::TSba_MultiGraphField(TSba_SummaryLine* owner) : TSba_SummaryField(owner) {
    FieldType = sftMultiGraph;
}

// Drops the result tables this object made, but leaves a table whose name was loaded from the ini
// or recorded by the last full save, since a saved summary still refers to it.
TSba_MultiGraphField::~TSba_MultiGraphField() {
    for (size_t i = 0; i < Charts.size(); ++i) {
        if (!Charts[i]) continue;
        // An exception leaving a destructor would end the program. Caught per chart, it also lets
        // the remaining tables be dropped.
        try {
            TSba_Data* data = Charts[i]->GetData();
            const std::string table = data ? data->GetResultTableName() : "";
            const std::string kept = i < keptTables_.size() ? keptTables_[i] : std::string();
            if (!table.empty() && !SameText(table, kept)) Charts[i]->DropResultTable();
        } catch (const std::exception& e) {
            WriteLogLine("The summary table graph " + Templates[i] + " kept its table: " + e.what(), llWarning);
        }
        Charts[i].reset();
    }
}

// Reads everything but the rows. It leaves one empty chart slot per graph, which PrepareValue
// fills.
void TSba_MultiGraphField::LoadDefinition(const TCustomIniFile& ini, const std::string& s) {
    TSba_SummaryField::LoadFromIni(ini, s);
    TableName = ini.ReadString(s, "TableName", "");
    CompleteValuesTo = ini.ReadString(s, "CompleteValuesTo", "");
    DivByDuration = ini.ReadBool(s, "DivByDuration", false);
    // A negative count is raised to zero, because it is later cast to size_t to size Charts and
    // would become a huge number there.
    const int32_t graphs = std::max(0, ReadPageCount(ini, s, "NumOfGraphs", 0, kMaxSummaryColumns));
    ElimOnEmpty = ini.ReadBool(s, "ElimOnEmpty", true);
    HeaderClassPerTD = ini.ReadBool(s, "HeaderClassPerTD", true);
    ColumnHeaders.clear();
    TStringList headers;
    const std::string allHeaders = ini.ReadString(s, "AllHeaders", "");
    if (!allHeaders.empty()) SplitDataDelimList(allHeaders, headers, true);
    // The header count is checked against the column limit because it also sets the number of
    // cells in each loaded row.
    CheckPageSize(ini, "[" + s + "] AllHeaders of " + std::to_string(headers.Count()) + " columns", headers.Count(),
                  kMaxSummaryColumns);
    ColumnHeaders.assign(headers.begin(), headers.end());
    Templates.clear();
    for (int32_t i = 0; i < graphs; ++i) Templates.push_back(ini.ReadString(s, "TemplateName" + std::to_string(i), ""));
    const int32_t temporary = std::max(0, ReadEntryCount(ini, s, "NumOfTemporarySelectString", 0));
    TemporarySelects.clear();
    for (int32_t k = 0; k < temporary; ++k)
        TemporarySelects.push_back(ini.ReadString(s, "TemporarySelectString" + std::to_string(k), ""));
    TableNums.clear();
    for (int32_t i = 0; i < graphs; ++i) TableNums.push_back(ini.ReadString(s, "TableNum" + std::to_string(i), ""));
    // Tables named in the ini belong to the saved summary, so the destructor must not drop them.
    keptTables_ = TableNums;
    JoinedSelectString = ini.ReadString(s, "JoinedSelectString", "");
    HeadrColor = ini.ReadString(s, "HeadrColor", "330066");
    EvenColor = ini.ReadString(s, "EvenColor", "CCCC99");
    UnEvenColor = ini.ReadString(s, "UnEvenColor", "EFEFDF");
    ColAsLink = ini.ReadInteger(s, "ColAsLink", -1);
    LinkCondCode = ini.ReadInteger(s, "LinkCondCode", -1);
    LinkStringHead = ini.ReadString(s, "LinkStringHead", "");
    LinkStringTail = ini.ReadString(s, "LinkStringTail", "");
    LinkFilterDim = ini.ReadString(s, "LinkFilterDim", "");
    LinkAddGroupByDim = ini.ReadString(s, "LinkAddGroupByDim", "");
    TEndingline = ini.ReadString(s, "TEndingline", "");
    Charts.clear();
    Charts.resize(static_cast<size_t>(graphs));
}

void TSba_MultiGraphField::LoadFromIni(const TCustomIniFile& ini, const std::string& s) {
    // The rows are split with the delimiter set now; the ini does not record the one they were
    // saved with.
    const std::string delimiter = SummaryAlternativeDelimiter();
    LoadDefinition(ini, s);
    const int32_t rowCount = ReadEntryCount(ini, s, "RowCount", 0);
    // The table's size is checked from RowCount and the columns before any row is read.
    CheckSummaryCells(ini, s, rowCount, static_cast<int64_t>(ColumnHeaders.size()));
    Rows = LoadSummaryRows(ini, s, rowCount, ColumnHeaders.size(), delimiter);
}

// Passes the displayed texts through the cap. Template names, table names and SQL statements are
// left out, because altering one would change which file, table or rows the field uses.
void TSba_MultiGraphField::CapCellTexts(TChartTextCap& cap) {
    for (std::string& header : ColumnHeaders) header = cap(std::move(header));
    for (auto& row : Rows)
        for (std::string& cell : row) cell = cap(std::move(cell));
    for (std::string* text : {&HeadrColor, &EvenColor, &UnEvenColor, &LinkStringHead, &LinkStringTail, &TEndingline})
        *text = cap(std::move(*text));
}

// Writes the definition, and for a full save also the rows. A definition-only save stops before
// the commit, so the result tables and the record of kept ones stay as they are.
void TSba_MultiGraphField::SaveToIni(TCustomIniFile& ini, const std::string& s) {
    TSba_SummaryField::SaveToIni(ini, s);
    const std::string delimiter = SummaryAlternativeDelimiter();
    ini.WriteString(s, "TableName", TableName);
    ini.WriteString(s, "CompleteValuesTo", CompleteValuesTo);
    ini.WriteBool(s, "DivByDuration", DivByDuration);
    ini.WriteBool(s, "ElimOnEmpty", ElimOnEmpty);
    ini.WriteBool(s, "HeaderClassPerTD", HeaderClassPerTD);
    ini.WriteInteger(s, "NumOfGraphs", static_cast<int32_t>(Templates.size()));
    ini.WriteInteger(s, "NumOfTemporarySelectString", static_cast<int32_t>(TemporarySelects.size()));
    for (size_t i = 0; i < Templates.size(); ++i) ini.WriteString(s, "TemplateName" + std::to_string(i), Templates[i]);
    for (size_t k = 0; k < TemporarySelects.size(); ++k)
        ini.WriteString(s, "TemporarySelectString" + std::to_string(k), TemporarySelects[k]);
    for (size_t i = 0; i < TableNums.size(); ++i) ini.WriteString(s, "TableNum" + std::to_string(i), TableNums[i]);
    ini.WriteString(s, "HeadrColor", HeadrColor);
    ini.WriteString(s, "EvenColor", EvenColor);
    ini.WriteString(s, "UnEvenColor", UnEvenColor);
    ini.WriteString(s, "JoinedSelectString", JoinedSelectString);
    ini.WriteInteger(s, "ColAsLink", ColAsLink);
    ini.WriteInteger(s, "LinkCondCode", LinkCondCode);
    ini.WriteString(s, "LinkStringHead", LinkStringHead);
    ini.WriteString(s, "LinkStringTail", LinkStringTail);
    ini.WriteString(s, "LinkFilterDim", LinkFilterDim);
    ini.WriteString(s, "LinkAddGroupByDim", LinkAddGroupByDim);
    ini.WriteString(s, "TEndingline", TEndingline);
    // A count of zero makes a later load skip the rows, which a definition does not write.
    ini.WriteInteger(s, "RowCount", DefinitionOnly ? 0 : static_cast<int32_t>(Rows.size()));
    std::string headers;
    for (size_t c = 0; c < ColumnHeaders.size(); ++c) headers += (c ? "," : "") + ColumnHeaders[c];
    ini.WriteString(s, "AllHeaders", headers);
    if (DefinitionOnly) return;
    SaveSummaryRows(ini, s, Rows, SavedRowCells(), delimiter);
    for (auto& chart : Charts)
        if (chart) chart->CommitResultTable();
    // Recorded only after the commits. If one of them throws, the old list stands and the
    // destructor still drops the tables this save did not finish keeping.
    keptTables_ = GraphTables();
}

// Fills one chart per template, either attached to a kept table or newly made by the factory. A
// null chartFactory keeps the one given before. A slot left empty, for a refused template name or
// for want of a factory, makes Calculate give only the headers.
void TSba_MultiGraphField::PrepareValue(TSba_Result* result, TSba_ChartFactory* chartFactory) {
    if (chartFactory) ChartFactory = chartFactory;
    MetadataModule = std::make_unique<TSba_MetadataDataModule>();
    MetadataModule->SetDatabase(result ? result->GetDatabase() : nullptr);
    Charts.resize(Templates.size());
    TableNums.resize(Templates.size());
    // Last to first: a table's later graph tends to aggregate what an earlier one does over the same
    // rows (response times beside counts), so that the earlier one takes its kept rows from the later
    // one's part.
    for (size_t i = Templates.size(); i-- > 0;) {
        // The name is read from the ini and becomes a file path, so one that is not a plain file
        // name is logged and its graph skipped.
        if (!IsPlainFileName(Templates[i])) {
            WriteLogLine("The summary table " + FieldName + " names no plain graph template: " + Templates[i], llWarning);
            continue;
        }
        const std::string defFile = TSba_ChartFactory::TemplateDefFile(Templates[i]);
        std::unique_ptr<TSba_ChartTemplate> tmpl = TSba_ChartTemplate::CreateFromFile(defFile);
        const bool simple = tmpl->GetChartType() == ctSimple;
        // A table kept by a summary whose graphs had a row per result is made again over the union.
        if (!TableNums[i].empty() && simple) {
            // The kept table may be gone from the database by now, and the probe would then show
            // an SQL error.
            HiddenSqlErrors hidden(result ? result->GetDatabase() : nullptr);
            // Clearing the name sends this graph down the fresh path below.
            if (HoldsRowsPerResult(TableNums[i], defFile)) TableNums[i].clear();
        }
        // A kept table of a simple chart is attached instead of being computed again.
        if (!TableNums[i].empty() && simple) {
            Charts[i] = TSba_SingleChartData::CreateFromFile(result, defFile, true);
            Charts[i]->SetResultTable(TableNums[i], false);
            Charts[i]->Build();
        }
        // Charts of other types are made anew even when a table name was kept.
        const bool fresh = TableNums[i].empty() || !simple;
        // Asked before a fresh chart is made. While the last slot is still empty, the answer comes
        // from the chart groups in the template files; after that the charts themselves are asked.
        const bool filtered = UsesGlobalFilter(result);
        if (fresh && ChartFactory) {
            Charts[i] = ChartFactory->CreateUnionChartDataFromTemplate(*tmpl, result, true);
            TSba_Data* data = Charts[i] ? Charts[i]->GetData() : nullptr;
            TableNums[i] = data ? data->GetResultTableName() : std::string();
        }
        if (filtered) {
            if (Charts[i] && GlobalFilter) Charts[i]->ApplyFilter(*GlobalFilter);
            // Rows already present, such as saved ones, do not force a rebuild; without them the
            // filtered graphs have to be built first.
            if (Rows.empty()) NeedsBuild = true;
        }
    }
}

// Tells whether a kept table has a result name column that its template does not ask for. Such a
// table has separate rows for each result, where the union needs one row over all of them. A table
// that cannot be opened gives false. The condition 1 = 0 matches no row, so only the columns are
// fetched.
bool TSba_MultiGraphField::HoldsRowsPerResult(const std::string& table, const std::string& defFile) {
    if (!MetadataModule || !MetadataModule->OpenMetaDataQuery("SELECT * FROM " + QuoteName(table) + " WHERE 1 = 0"))
        return false;
    TAdoDataSet& query = MetadataModule->MetaDataQuery();
    bool perResult = false;
    for (int c = 0; c < query.FieldCount(); ++c)
        if (SameText(query.Fields(c).FieldName(), kResultNameDimension)) perResult = true;
    query.Close();
    if (!perResult) return false;
    // Unless the template itself groups by result.
    const TMemIniFile def(defFile);
    // Both keys hold comma-separated dimension names. If either lists the result name, the column
    // belongs there and the kept table stays in use.
    for (const char* key : {"BasicGroupBy", "AdditionalGroupBy"}) {
        TStringList names;
        SplitString(def.ReadString("Graph Definitions", key, ""), names, ",", false);
        for (const std::string& name : names)
            if (SameText(Trim(name), kResultNameDimension)) return false;
    }
    return true;
}

// Keeps the pointer without taking a copy, so the filter must outlive its use here. It only
// decides whether a rebuild is needed; the building is left to Calculate.
void TSba_MultiGraphField::SetGlobalFilter(TSba_FilterData* filter) {
    GlobalFilter = filter;
    // PrepareValue fills the last slot first, so an empty one means the charts are not ready. The
    // filter is then only remembered, and PrepareValue applies it.
    if (Charts.empty() || !Charts.back()) return;
    NeedsBuild = false;
    // Taking the filter away needs a rebuild, since the present tables may hold filtered rows.
    if (!filter || filter->IsEmpty()) {
        for (auto& chart : Charts)
            if (chart) chart->ClearAdditionalFilter(true);
        NeedsBuild = true;
        return;
    }
    for (auto& chart : Charts) {
        if (!chart) continue;
        // Must come before the clear on the next line, as it asks how the chart is filtered now. A
        // filter that does not apply still needs a rebuild when the chart carries something other
        // than its template's filter. One such chart is enough, because NeedsBuild is a single
        // flag for all graphs.
        if (chart->IsFilterApplicable(*filter) || !chart->IsFilterAsTemplate()) NeedsBuild = true;
        chart->ClearAdditionalFilter(true);
        chart->ApplyFilter(*filter);
    }
}

// Once the charts exist they are asked directly. Before that, the filter is matched against the
// ChartGroup of each template's definition file, so that PrepareValue can ask while still making
// the charts. Templates without a definition file are passed over.
bool TSba_MultiGraphField::UsesGlobalFilter(TSba_Result* result) {
    if (!GlobalFilter || GlobalFilter->IsEmpty()) return false;
    if (!Charts.empty() && Charts.back()) {
        for (auto& chart : Charts)
            if (chart && chart->IsFilterApplicable(*GlobalFilter)) return true;
        return false;
    }
    if (!result) return false;
    TSba_GlobalMetaDataInfo* global = result->GetGlobalMetaDataInfo();
    if (!global) return false;
    for (const std::string& name : Templates) {
        if (!IsPlainFileName(name)) continue;
        const std::string defFile = TSba_ChartFactory::TemplateDefFile(name);
        if (!FileExists(defFile)) continue;
        const std::string group = TMemIniFile(defFile).ReadString("BasicInfo", "ChartGroup", "");
        if (global->FilterUsesGroup(group, *GlobalFilter)) return true;
    }
    return false;
}

bool TSba_MultiGraphField::RebuildGraphs() {
    if (Templates.empty()) return false;
    // The joined statement reads the tables of all graphs, so nothing is built when one chart is
    // missing.
    for (auto& chart : Charts)
        if (!chart) return false;
    if (!NeedsBuild) return true;
    size_t built = 0;
    for (size_t i = 0; i < Charts.size(); ++i) {
        // Build gives 0 on success. A failed graph keeps its table name while the others go on.
        if (Charts[i]->Build() != 0) continue;
        TSba_Data* data = Charts[i]->GetData();
        TableNums[i] = data ? data->GetResultTableName() : std::string();
        ++built;
    }
    NeedsBuild = false;
    return built == Templates.size();
}

// Takes the first graph's database for the whole table. The null it gives without a chart or
// result is accepted by HiddenSqlErrors.
TSba_DatabaseDataModule* TSba_MultiGraphField::GraphDatabase() const {
    TSba_Result* result = Charts.empty() || !Charts[0] ? nullptr : Charts[0]->GetResult();
    return result ? result->GetDatabase() : nullptr;
}

// A missing chart gives an empty name instead of being left out, so that position i in the list
// still belongs to graph i.
std::vector<std::string> TSba_MultiGraphField::GraphTables() const {
    std::vector<std::string> names;
    for (const auto& chart : Charts) {
        TSba_Data* data = chart ? chart->GetData() : nullptr;
        names.push_back(data ? data->GetResultTableName() : std::string());
    }
    return names;
}

int32_t TSba_MultiGraphField::GetFilteredDuration(TSba_Result* result, TSba_FilterData* filter) {
    // The sba:: prefix selects the free function; an unqualified call would find this member again
    // and recurse without end.
    return sba::GetFilteredDuration(result, filter);
}

// The outcome is in Rows, not in the returned value. When the graphs cannot be used Rows holds
// just the captions, and when the joined statement is refused or cannot be opened Rows stays as it
// was.
bool TSba_MultiGraphField::Calculate() {
    if (!RebuildGraphs() || !MetadataModule) {
        SetHeaderOnly();
        return false;
    }
    const std::vector<std::string> tables = GraphTables();
    {
        HiddenSqlErrors hidden(GraphDatabase());
        std::string reason;
        std::vector<std::string> columns;
        // Collects the column names of all graph tables, without reading rows, for the "Maxsimum"
        // check in WithMaximumColumns.
        for (const std::string& table : tables)
            if (!table.empty() && MetadataModule->OpenMetaDataQuery("SELECT * FROM " + QuoteName(table) + " WHERE 1 = 0")) {
                TAdoDataSet& query = MetadataModule->MetaDataQuery();
                for (int c = 0; c < query.FieldCount(); ++c) columns.push_back(query.Fields(c).FieldName());
                query.Close();
            }
        for (size_t k = 0; k < TemporarySelects.size(); ++k) {
            const std::string temp = kTempTablePrefix + std::to_string(k);
            // A table left over from an interrupted run would stand in the way of the new one.
            MetadataModule->DropTable(temp);
            const std::string statement = WithMaximumColumns(ReplaceTableNames(TemporarySelects[k], tables), columns);
            // The statement text comes from the ini, so it is run only if it passes as a single
            // select that writes to this temporary table. A refused one is logged and the
            // remaining statements still run.
            if (IsSingleSelect(statement, temp, reason))
                MetadataModule->CreateTableFromSql(statement, temp);
            else
                WriteLogLine("The summary table " + FieldName + " did not run its temporary statement " +
                                 std::to_string(k) + ": " + reason,
                             llWarning);
        }
        std::string statement = WithMaximumColumns(ReplaceTableNames(JoinedSelectString, tables), columns);
        TableNums = tables;
        // Param1 in the joined statement stands for the duration left by the filter. Charts[0] can
        // be used without a test here because RebuildGraphs has found every slot filled.
        if (DivByDuration)
            statement = ReplaceAll(statement, "Param1",
                                   std::to_string(GetFilteredDuration(Charts[0]->GetResult(), GlobalFilter)));
        if (!IsSingleSelect(statement, "", reason))
            WriteLogLine("The summary table " + FieldName + " did not run its statement: " + reason, llWarning);
        else if (MetadataModule->OpenMetaDataQuery(statement))
            FillRows();
    }
    // The temporary tables can go only now, after FillRows has read the joined result that may
    // draw on them.
    for (size_t k = 0; k < TemporarySelects.size(); ++k) MetadataModule->DropTable(kTempTablePrefix + std::to_string(k));
    return false;
}

namespace {

// Whether the statement ends ordering its rows by the column named Name alone ("ORDER BY
// Table1.[Event Name]").
bool OrderedByColumn(const std::string& statement, const std::string& name) {
    const std::string upper = UpperCase(statement);
    // The last ORDER BY counts, so one inside an earlier subquery is passed over. The offset is
    // found in the upper-cased copy and used in the original; the 9 below is the length of "ORDER
    // BY " with its blank.
    const size_t at = upper.rfind("ORDER BY ");
    if (at == std::string::npos || name.empty()) return false;
    std::string term = Trim(statement.substr(at + 9));
    if (!term.empty() && term.back() == ';') term = Trim(term.substr(0, term.size() - 1));
    const std::string bracketed = "[" + name + "]";
    // For the column Event Name this accepts "[Event Name]", "Event Name" and "Table1.[Event
    // Name]", in any case. A second column or a trailing DESC makes the term differ, and the
    // database's order is then kept.
    return SameText(term, bracketed) || SameText(term, name) ||
           (term.size() > bracketed.size() && term[term.size() - bracketed.size() - 1] == '.' &&
            SameText(term.substr(term.size() - bracketed.size()), bracketed));
}

}  // namespace

// Replaces Rows with the captions followed by the open query's rows. Each row has as many cells as
// the query has columns, so captions beyond that number are left out and columns without a caption
// get an empty one.
void TSba_MultiGraphField::FillRows() {
    TAdoDataSet& query = MetadataModule->MetaDataQuery();
    const size_t columns = static_cast<size_t>(query.FieldCount());
    // Rows ordered by their names come in the order a person reads names (NameOrder.h), whichever
    // database kind ordered them.
    const bool byName = columns > 0 && OrderedByColumn(JoinedSelectString, query.Fields(0).FieldName());
    TSba_TextRows rows;
    std::vector<std::string> captions(columns);
    for (size_t c = 0; c < columns && c < ColumnHeaders.size(); ++c) captions[c] = ColumnHeaders[c];
    rows.push_back(captions);
    while (!query.Eof()) {
        std::vector<std::string> row(columns);
        size_t empty = 0;
        for (size_t c = 0; c < columns; ++c) {
            TAdoField& field = query.Fields(static_cast<int>(c));
            const std::string text = field.AsString();
            if (text.empty()) {
                // Counted as empty even though the cell gets the CompleteValuesTo text, so the
                // filler does not save a row from being dropped below.
                ++empty;
                row[c] = CompleteValuesTo;
            } else if (FormatFloats && field.DataType() == TFieldType::ftFloat) {
                row[c] = FormatNumberText(text);
            } else {
                row[c] = text;
            }
        }
        // With ElimOnEmpty a row needs at least two filled cells, normally its name and one value.
        // Of four columns, two empty ones give 3 < 4 and the row stays; three give 4 < 4 and it is
        // dropped.
        if (!ElimOnEmpty || empty + 1 < columns) rows.push_back(std::move(row));
        query.Next();
    }
    query.Close();
    // Sorting starts after the caption row, which has to stay first. Names that compare equal keep
    // the order of the query. The first cell exists because byName requires at least one column.
    if (byName)
        std::stable_sort(rows.begin() + 1, rows.end(),
                         [](const std::vector<std::string>& a, const std::vector<std::string>& b) { return NameLess(a[0], b[0]); });
    // Assigned only after the whole query has been read, so an exception on the way leaves the
    // former rows in place.
    Rows = std::move(rows);
}

// Leaves the caption row alone at index 0, where FillRows also puts it.
void TSba_MultiGraphField::SetHeaderOnly() { Rows = {ColumnHeaders}; }

// Code 1 links each value and code 0 asks the registered query. Other codes, among them the
// default -1, give no link.
bool TSba_MultiGraphField::IsLinkConditionMet(const std::string& value) const {
    if (LinkCondCode == 1) return true;
    if (LinkCondCode != 0) return false;
    TSba_ComponentActiveQuery query;
    {
        std::lock_guard<std::mutex> lock(QueryMutex());
        // Copied under the lock and called after it is released, so a slow query blocks nobody and
        // one that calls SetComponentActiveQuery does not deadlock.
        query = ComponentActiveQuery();
    }
    bool active = false;
    for (const auto& chart : Charts)
        if (chart) active = query ? query(*chart, value) : false;
    return active;
}

void TSba_MultiGraphField::RebindDatabase() {
    for (auto& chart : Charts)
        if (chart) chart->RebindDatabase();
}

// Lets go of the charts without dropping their tables, and the destructor then finds no chart to
// drop one for. PrepareValue has to run again before Calculate can give rows; until then the
// missing MetadataModule makes it give only the captions.
void TSba_MultiGraphField::ReleaseData() {
    for (auto& chart : Charts) chart.reset();
    Charts.clear();
    MetadataModule.reset();
    ChartFactory = nullptr;
}

namespace {

bool IsPercentileTemplate(const std::vector<std::string>& templates) {
    for (const std::string& t : templates)
        if (SameText(t, "Percentile")) return true;
    return false;
}

// The first caption ending with "Percent", or nil.
const std::string* PercentCaption(const std::vector<std::string>& captions) {
    for (const std::string& c : captions)
        if (c.size() >= 7 && c.compare(c.size() - 7, 7, "Percent") == 0) return &c;
    return nullptr;
}

}  // namespace

// Reads the number before "Percent", so "90 Percent" gives 90. The argument keeps its value when
// no template is named Percentile or no caption ends that way.
void TSba_MultiGraphField::GetPercentile(int16_t& percentile) const {
    if (!IsPercentileTemplate(Templates)) return;
    const std::string* caption = PercentCaption(ColumnHeaders);
    if (!caption) return;
    percentile = static_cast<int16_t>(StrToInt(Trim(caption->substr(0, caption->size() - 7))));
}

// Changes the percentile in the first "Percent" caption and in the joined statement together,
// since the statement's text has to follow the caption. Going from 90 to 95 turns "90 Percent"
// into "95 Percent" and each 90 in the statement into 95.
void TSba_MultiGraphField::ConvertVersion(int16_t percentile) {
    if (percentile < 1 || !IsPercentileTemplate(Templates)) return;
    const std::string newText = std::to_string(percentile);
    std::string oldText;
    for (std::string& caption : ColumnHeaders) {
        if (caption.size() < 7 || caption.compare(caption.size() - 7, 7, "Percent") != 0) continue;
        oldText = Trim(caption.substr(0, caption.size() - 7));
        // The number is already right, so the statement is left untouched.
        if (oldText == newText) return;
        if (!oldText.empty()) caption = ReplaceAll(caption, oldText, newText);
        break;
    }
    // The names "Table" + i are protected while the old number is replaced: the highest index first,
    // so that "Table1" never breaks "Table10", and back from the lowest.
    std::string statement = JoinedSelectString;
    // Adding 17 turns the last digit into a letter, 0 to A up to 9 to J, so an old number 5 cannot
    // match inside Table5, by then TableF. With eleven graphs, Table10 becomes Table1A and, when
    // Table1 has its turn, TableBA.
    auto protectedName = [](size_t i) {
        std::string name = "Table" + std::to_string(i);
        name.back() = static_cast<char>(name.back() + 17);
        return name;
    };
    for (size_t i = Templates.size(); i-- > 0;)
        statement = ReplaceAll(statement, "Table" + std::to_string(i), protectedName(i));
    if (!oldText.empty()) statement = ReplaceAll(statement, oldText, newText);
    // Undoes the steps in reverse order: TableBA first becomes Table1A through index 1, then
    // Table10 through index 10.
    for (size_t i = 0; i < Templates.size(); ++i)
        statement = ReplaceAll(statement, protectedName(i), "Table" + std::to_string(i));
    JoinedSelectString = statement;
}

}  // namespace sba
