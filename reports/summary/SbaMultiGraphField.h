#pragma once
// The multi-graph table field (FieldType 7): a whole HTML table whose rows come from a joined SELECT
// over the result tables of several graphs ("Table" + i in the statements), after temporary
// statements that build auxiliary tables "TempForSummaryRep" + k. The rows of the last run and the
// graphs' table names are kept in the saved summary, so the page can be written again without
// querying. Statements come from definition files (outside input): each runs only when it is one
// SELECT (a temporary one may create only its own table); any other counts as failing and is logged.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SbaSummaryField.h"

namespace sba {

class TSba_DatabaseDataModule;
class TSba_MetadataDataModule;
class TSba_ChartData;

using TSba_TextRows = std::vector<std::vector<std::string>>;  // [row][cell]

// The alternative delimiter of row texts: [IniFileSettings] AlternativeDelimiter of the data
// directory's "GeneralSettings.txt", read afresh; the data delimiter when missing or empty.
std::string SummaryAlternativeDelimiter();
// The cells of a saved row text for Count cells (empty cells when it cannot be split so).
std::vector<std::string> SplitSummaryRowText(const std::string& line, size_t count, const std::string& delimiter);
// Saved rows ("RowNo" + r) read back into the cells they were written from. A field's rows are the
// cells joined by the delimiter, as always, when each such text splits back into its own cells;
// otherwise (a cell holding the delimiter, such as a total with thousands separators) the field's
// key RowCellsQuoted is set and every row is written in the quoted form: cells that hold a
// character of the delimiter or a double quote, or begin or end with a blank, stand between double
// quotes with inner quotes doubled. Without the key (summaries saved before the form) a row reads
// as SplitSummaryRowText; so does a quoted row that does not give Cells cells.
void SaveSummaryRows(TCustomIniFile& ini, const std::string& section, const TSba_TextRows& rows, size_t cells,
                     const std::string& delimiter);
TSba_TextRows LoadSummaryRows(const TCustomIniFile& ini, const std::string& section, int32_t rowCount, size_t cells,
                              const std::string& delimiter);
// One row text: the cells joined by Delimiter, in the quoted form when Quoted.
std::string JoinSummaryRowText(const std::vector<std::string>& cells, const std::string& delimiter, bool quoted);
// The cells of a row text of the quoted form; false when it is not one (a quote left open, or text
// after a closing quote).
bool SplitQuotedSummaryRowText(const std::string& line, const std::string& delimiter, std::vector<std::string>& cells);

// Whether a breakdown graph shows the component named Value (the link condition 0). The breakdown
// chart data installs it; without it the answer is false.
using TSba_ComponentActiveQuery = std::function<bool(TSba_ChartData& graph, const std::string& value)>;
void SetComponentActiveQuery(TSba_ComponentActiveQuery query);

class TSba_MultiGraphField : public TSba_SummaryField {
public:
    explicit TSba_MultiGraphField(TSba_SummaryLine* owner);
    ~TSba_MultiGraphField() override;

    void LoadFromIni(const TCustomIniFile& ini, const std::string& section) override;
    // The column headers, the cells of Rows and the link and colour texts.
    void CapCellTexts(TChartTextCap& cap) override;
    void SaveToIni(TCustomIniFile& ini, const std::string& section) override;
    // Builds or restores one graph per template (nil ChartFactory keeps the one set before) and
    // binds the metadata module to the session's database. A built graph describes the union of the
    // session's results (one row per group over them all, never a copy of the factory's graphs by
    // result); a kept table that holds a row per result is built again. Errors of the graph
    // definitions pass on.
    void PrepareValue(TSba_Result* result, TSba_ChartFactory* chartFactory) override;
    void SetGlobalFilter(TSba_FilterData* filter) override;
    bool UsesGlobalFilter(TSba_Result* result) override;
    // Rebuilds the graphs when needed, runs the statements and fills Rows; the caption row alone
    // without templates or when a graph is missing or has no data. False.
    bool Calculate() override;
    std::string GetHTML(bool inReport, const std::string& dir) override;
    void RebindDatabase() override;
    void ReleaseData() override;
    void ConvertVersion(int16_t percentile) override;
    void GetPercentile(int16_t& percentile) const override;

    // The filtered duration of DivByDuration.
    static int32_t GetFilteredDuration(TSba_Result* result, TSba_FilterData* filter);

    void FillRows();
    void SetHeaderOnly();
    bool IsLinkConditionMet(const std::string& value) const;
    // The field's own table rows (without TEndingline).
    std::string GetRowsHTML(bool inReport) const;
    std::string OpenRowHTML(size_t row) const;
    std::string HeaderCellHTML(const std::string& caption) const;
    std::string EndingLineHTML() const;

    // Read by no build since the graphs hold the union of the results: the factory caches graphs by result.
    bool UseCache = true;
    std::vector<std::unique_ptr<TSba_ChartData>> Charts;
    TSba_ChartFactory* ChartFactory = nullptr;  // not owned
    std::vector<std::string> Templates;
    std::vector<std::string> TemporarySelects;
    std::vector<std::string> TableNums;
    std::vector<std::string> ColumnHeaders;
    std::unique_ptr<TSba_MetadataDataModule> MetadataModule;
    TSba_TextRows Rows;
    std::string JoinedSelectString;
    std::string TableName;
    std::string CompleteValuesTo;
    std::string HeadrColor = "330066";
    std::string EvenColor = "CCCC99";
    std::string UnEvenColor = "EFEFDF";
    int32_t ColAsLink = -1;
    int32_t LinkCondCode = -1;
    std::string LinkStringHead;
    std::string LinkStringTail;
    std::string LinkFilterDim;
    std::string LinkAddGroupByDim;
    bool DivByDuration = false;
    TSba_FilterData* GlobalFilter = nullptr;  // not owned
    bool NeedsBuild = false;
    bool ElimOnEmpty = true;
    bool HeaderClassPerTD = true;
    std::string TEndingline;
    bool FormatFloats = true;

protected:
    // The tables a saved summary keeps: those read with the definition, or those of the last save
    // with values. The destructor drops every other table of the graphs.
    std::vector<std::string> keptTables_;
    // Reads the keys but the rows.
    void LoadDefinition(const TCustomIniFile& ini, const std::string& section);
    // The number of cells the loader splits each saved row into.
    virtual size_t SavedRowCells() const { return ColumnHeaders.size(); }
    // Rebuilds the graphs when NeedsBuild; false when fewer graphs than templates have data.
    bool RebuildGraphs();
    // The database of graph 0's result; nil without one.
    TSba_DatabaseDataModule* GraphDatabase() const;
    // The result table names of the graphs (empty for a missing one).
    std::vector<std::string> GraphTables() const;
    // Whether the kept Table holds a row per result (a "Result Name" column) where the template's
    // graph holds one over the union (the template groups by no result); false when it cannot be read.
    bool HoldsRowsPerResult(const std::string& table, const std::string& defFile);
};

}  // namespace sba
