// The graph query of a single chart data and the result tables its rows live in.
#include "SbaData.h"
#include "SbaResult.h"
#include "SbaSingleChartData.h"
#include "SysUtils.h"
#include "WiseQuery.h"

namespace sba {

namespace {

constexpr int32_t MaxPieRows = 1000;
constexpr char FatherIdField[] = "Father ID";

// Releases the record set the rows were inspected through and closes their table: an open cursor
// would hold the session connection's tables, so that another graph's DROP TABLE (a percentile's
// bucket table, a running sum's work table) on the file kind failed with "database table is
// locked". The series build opens the kept table again.
struct TRecordsetRelease {
    TDataSource*& recordset;
    TAdoTable& table;
    ~TRecordsetRelease() {
        recordset = nullptr;
        try {
            table.Close();
        } catch (...) {
            // A table that cannot be closed is left to the next open.
        }
    }
};

}  // namespace

int32_t TSba_SingleChartData::Build() {
    TAllowWiseQueryScope cache(UseQueryCache);
    NotReady = true;
    if (Result && Result->IsSummaryData() && !EnabledInSD) return 1;
    TSba_Data& data = DataSource();
    if (Modified && Built && Committed && KeptResultTable.empty()) {
        // The committed table must survive until the next commit.
        KeptResultTable = ResultTable;
        NewTemporaryTable();
    }
    Built = true;
    data.GroupBy.Basic.Assign(*Settings.BasicGroupBy);
    ApplyDimensionFunctions();
    if (DependentGraph)
        if (const int32_t code = DependentGraph->Build(); code != 0) return code;
    return BuildRows();
}

int32_t TSba_SingleChartData::BuildRows() {
    TSba_Data& data = DataSource();
    TDisplayOptions options;
    GetDefaultDisplayOptions(options);
    const bool pie = options.DisplayType == sbPie;
    data.Driver().SetForwardOnly(!pie);
    if (!data.Execute(0, 0, !Modified) || !data.Driver().GraphTable.Active()) {
        DropResultTable();
        return 1;
    }
    TAdoTable& table = data.Driver().GraphTable;
    Recordset = &data.Driver().MainResultSetDataSource;
    TRecordsetRelease release{Recordset, table};
    if (pie)
        if (const int32_t code = CheckPieRows(); code != 0) {
            DropResultTable();
            return code;
        }
    if (table.Bof() && table.Eof()) {
        DropResultTable();
        return 1;
    }
    FindFatherIdColumn();
    SetModified(false);
    NotReady = false;
    return 0;
}

int32_t TSba_SingleChartData::CheckPieRows() {
    TSba_Data& data = DataSource();
    TAdoTable& table = data.Driver().GraphTable;
    if (table.Bof() && table.Eof()) return 1;
    if (table.RecordCount() > MaxPieRows) return 3;
    const TSba_SelectStringData& select = data.SelectString.Data;
    bool sums = false;
    for (int32_t p = 0; p < select.OrderCount(); ++p) sums = sums || select.GetAggregateCode(p) == agSum;
    if (sums && data.GroupBy.Basic.Count() + data.GroupBy.Additional.Count() < 2) {
        try {
            table.First();
            if (table.FieldCount() > 0 && table.Fields(0).IsNull()) return 1;
        } catch (const std::exception&) {
            // A value that cannot be read leaves the graph as it is.
        }
    }
    return 0;
}

void TSba_SingleChartData::FindFatherIdColumn() {
    ParentIds.Clear();
    FatherIdColumn = -1;
    TAdoTable& table = DataSource().Driver().GraphTable;
    for (int32_t i = 0; i < table.FieldCount(); ++i) {
        // The server kind gives its column names in lower case.
        if (!SameText(table.Fields(i).FieldName(), FatherIdField)) continue;
        const bool breakdown = BreakdownTreeFlag && !TransactionBreakdownGraph;
        DataSource().GetEventNameIds(breakdown ? "Breakdown_map" : "Event_map", ParentIds, true);
        FatherIdColumn = i;
        return;
    }
}

void TSba_SingleChartData::DropData() { DataSource().DropResultTable(); }

void TSba_SingleChartData::DropResultTable() {
    if (Data) Data->DropResultTable();
    if (DependentGraph) DependentGraph->DropResultTable();
}

void TSba_SingleChartData::DropMadeResultTables() {
    if (Data) Data->DropMadeResultTable();
    if (DependentGraph) DependentGraph->DropMadeResultTables();
}

void TSba_SingleChartData::CommitResultTable() {
    Committed = true;
    if (KeptResultTable.empty()) return;
    TSba_Data& data = DataSource();
    std::string used;
    data.SetResultTableName(KeptResultTable, false, used);
    DropResultTable();
    data.SetResultTableName(ResultTable, false, used);
    KeptResultTable.clear();
}

void TSba_SingleChartData::DropKeptResultTable() {
    if (KeptResultTable.empty()) return;
    std::string used;
    DataSource().SetResultTableName(KeptResultTable, false, used);
    DropResultTable();
}

void TSba_SingleChartData::SetResultTable(const std::string& name, bool temporary) {
    if (!temporary) {
        ResultTable = name;
        std::string used;
        DataSource().SetResultTableName(name, false, used);
        return;
    }
    NewTemporaryTable();
    Built = false;
    SetModified(true);
    Build();
}

void TSba_SingleChartData::RebindDatabase() {
    if (Result) DataSource().Driver().SetDatabase(Result->GetDatabase());
}

}  // namespace sba
