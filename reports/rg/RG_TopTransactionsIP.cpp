/*
 * Computes a table from an ini section through a multi-graph field and writes its last rows into
 * the report. Run creates the data object on the shared chart factory and calls Prepare first,
 * because IsEmpty and GetData only look at the rows held by the driver. RG_TopRows then picks the
 * row indexes.
 */
#include "RG_TopTransactionsIP.h"

#include "IniFiles.h"
#include "RegionalSettings.h"
#include "ReportProcessorRefs.h"
#include "SbaChartViewFactory.h"
#include "SbaResultMgr.h"
#include "SbaSettings.h"
#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {

namespace {
constexpr char kTopStyle[] = "1";
constexpr char kSection[] = "Transactions";
constexpr size_t kShownColumns[] = {0, 2, 5};
constexpr size_t kShownRows = 3;

}  // namespace

std::vector<size_t> RG_TopRows(size_t rowCount) {
    std::vector<size_t> rows;
    if (rowCount < 2) return rows;
    const size_t last = rowCount - 1;
    // With 10 rows, last is 9 and first is 7, which gives 9, 8, 7; with 3 rows, first is 1, which
    // gives 2, 1. As first is at least 1, the header stays out and the unsigned countdown cannot
    // wrap.
    const size_t first = last >= kShownRows ? rowCount - kShownRows : 1;
    for (size_t r = last; r >= first; --r) rows.push_back(r);
    return rows;
}

namespace {

std::string Cell(const std::vector<std::string>& row, size_t column) {
    return column < row.size() ? row[column] : std::string();
}
}  // namespace

TRG_DBDriver::TRG_DBDriver() : TSba_MultiGraphField(nullptr) {}

void TRG_DBDriver::LoadFromIni(const TCustomIniFile& ini, const std::string& section) {
    TSba_MultiGraphField::LoadFromIni(ini, section);
    // Cleared up front, so a section without the key does not keep the columns of an earlier load.
    FTableCols.Clear();
    const std::string columns = ini.ReadString(section, "TableCols", "");
    if (!columns.empty()) SplitDataDelimList(columns, FTableCols, RegionalSettings().DecimalSeparator() != ',');
}

TRG_TTData::TRG_TTData(TSba_ChartFactory* chartFactory)
    : driver_(std::make_unique<TRG_DBDriver>()),
      ini_(std::make_unique<TIniFile>(GetDataPath() + "RG_DWH.ini")),
      chartFactory_(chartFactory) {}

TRG_TTData::~TRG_TTData() = default;

void TRG_TTData::Prepare(const std::string& section) {
    if (!ResultManagerRef) throw Exception("No session");
    driver_->LoadFromIni(*ini_, section);
    // Set after the load, so these two hold whatever the load left in them.
    driver_->ChartFactory = chartFactory_;
    driver_->UseCache = false;
    driver_->PrepareValue(ResultManagerRef->GetResult(0), nullptr);
    driver_->Calculate();
}

HRESULT TRG_TopTransactionsIP::Run() {
    if (!ChartViewFactoryRef) throw Exception("No chart-view factory");
    const std::unique_ptr<IRG_TTData> data = std::make_unique<TRG_TTData>(&ChartViewFactoryRef->ChartFactory());
    data->Prepare(kSection);
    // Leaving here avoids an empty table in the report and guarantees that the header row read
    // below exists.
    if (data->IsEmpty()) return S_OK;
    const TSba_TextRows& table = data->GetData();
    const TRG_Node tgroup = BeginTable(FSectionNode, kTopStyle, 3);
    const TRG_Node header = HeaderRow(tgroup);
    for (size_t c : kShownColumns) AddEntry(header, Cell(table[0], c));
    for (size_t r : RG_TopRows(table.size())) {
        const TRG_Node row = BodyRow(tgroup);
        AddEntry(row, Cell(table[r], kShownColumns[0]), "Left");
        AddEntry(row, Cell(table[r], kShownColumns[1]));
        AddEntry(row, Cell(table[r], kShownColumns[2]));
    }
    return S_OK;
}

}  // namespace sba
