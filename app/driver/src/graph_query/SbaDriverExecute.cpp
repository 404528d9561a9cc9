// The graph query driver's execution: the statement on a query thread, then the row processing of
// the filled graph table (running sums, rates at the edges of a filtered range, describe ids).
#include <algorithm>
#include <cmath>

#include "Apartment.h"
#include "Clock.h"
#include "DbTypes.h"
#include "Identity.h"
#include "MadeHere.h"
#include "PollInterval.h"
#include "Rounding.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDriverDataModule.h"
#include "SbaMetadataDataModule.h"
#include "SbaSettings.h"
#include "SbaTextFileTable.h"
#include "SqlErrorForm.h"
#include "SysUtils.h"

namespace sba {

namespace {

const char* const kRunningSumTable = "TempAcumulateSum";

// The key under which this process keeps a table it made in the database at Location.
std::string MadeTableKeyOf(const std::string& location, const std::string& name) {
    return "table:" + location + "/" + name;
}

bool IsRateCode(uint8_t code) { return code == agCountG || code == agSumG; }

// The part w of the bucket starting at x (of the given width) that the range of g covers, when the
// range covers it only in part: the first bucket, which starts before the range, or else the last,
// which ends past it.
bool PartlyCovered(double x, double width, const TGranularityStructure& g, double& w) {
    w = x + width - g.RangeMin;
    if (0 < w && w < width) return true;
    w = g.RangeMax - x;
    return 0 < w && w < width;
}

// The start of the bucket whose time column holds x: the rate correction moves the time of a partly
// covered first bucket to the range's start, which lies inside the bucket.
double BucketStart(double x, const TGranularityStructure& g) {
    const double origin = g.HasRange ? static_cast<double>(Trunc(static_cast<long double>(g.RangeMin))) : 0;
    const double width = StrToFloat(g.Granularity);
    return origin + std::floor((x - origin) / width + 1e-9) * width;
}

}  // namespace

// ---- The query thread's view

bool TSba_DriverQueryJob::PercentileMode() const { return driver_.PercentileMode; }
void TSba_DriverQueryJob::BuildPercentileTable() { driver_.BuildPercentileTable(); }
std::string TSba_DriverQueryJob::Sql() const { return driver_.ExecutedSql(); }
TSba_DatabaseDataModule* TSba_DriverQueryJob::Database() const { return driver_.Database(); }
void TSba_DriverQueryJob::RunStatement() { driver_.RunStatement(); }

// ---- Execute

bool TSba_DriverDataModule::Execute() {
    if (!database_) throw Exception("The graph query driver has no database");
    if (metadata_->TableExists(GraphTableName())) {
        // A kept graph table is reused as it is.
        OpenAndBind();
        return true;
    }
    std::string sql;
    BuildSql(0, "", sql);
    GraphTable.Close();

    bool succeeded = false;
    {
        TSba_ExecuteQueryThread thread;
        thread.SetDriverJob(&queryJob_);
        thread.Resume();
        ResetPollInterval();
        // The wait ends as soon as the thread has finished, not at the end of a poll interval.
        for (int polls = 1; !thread.Done(); ++polls) {
            Wait(NextPollInterval(), [&thread] { return thread.Done(); });
            if (polls % 10 == 0) ProcessMessages();
        }
        Sleep(5);
        succeeded = thread.Succeeded();
    }
    // The table did not stand before the statement: this process made it.
    if (metadata_->TableExists(GraphTableName())) RememberMade(MadeTableKey());
    if (DescFromFID) FillDescribeIds();
    return succeeded && OpenResult();
}

bool TSba_DriverDataModule::OpenResult() {
    for (size_t k = 0; k < SelectEntries().size(); ++k)
        if (SelectEntries()[k].ResultSetFunction == rsAggSum) RunningSum(static_cast<int>(k));
    const auto& select = SelectEntries();
    if (std::any_of(select.begin(), select.end(), [](const auto& s) { return IsRateCode(s.AggregateFunction); }))
        CorrectRates();
    OpenAndBind();
    return true;
}

void TSba_DriverDataModule::OpenAndBind() {
    GraphTable.Close();
    GraphTable.Open();
    MainResultSetDataSource.AutoEdit = false;
    MainResultSetDataSource.SetDataSet(&GraphTable);
}

void TSba_DriverDataModule::SetColumnIndexes() {
    RateUnit = 1;
    auto& granularity = MutableGranularityEntries();
    const int selectCount = static_cast<int>(SelectEntries().size());
    for (size_t i = 0; i < granularity.size(); ++i) {
        // Widths are kept written with "." (sub-second widths such as "0.25" included).
        RateUnit *= StrToFloat(granularity[i].Granularity);
        granularity[i].ColumnIndex = selectCount + static_cast<int>(i);
    }
}

// ---- Small table operations

void TSba_DriverDataModule::DropGraphTable() {
    if (!IsGraphTableName(GraphTableName()) || !metadata_->TableExists(GraphTableName())) return;
    GraphTable.Close();
    GetConnection()->Execute("DROP TABLE " + QuoteName(GraphTableName()) + ";");
    ForgetMade(MadeTableKey());
}

void TSba_DriverDataModule::DropGraphTableMadeHere() {
    if (MadeHere(MadeTableKey())) DropGraphTable();
}

std::string TSba_DriverDataModule::MadeTableKey() const {
    return MadeTableKeyOf(database_ ? database_->GetDatabaseLocation() : std::string(), GraphTableName());
}

void TSba_DriverDataModule::DropCorrelationTable() {
    const std::string name = GraphTableName() + "_corr";
    if (!IsGraphTableName(GraphTableName()) || !metadata_->TableExists(name)) return;
    GraphTable.Close();
    GetConnection()->Execute("DROP TABLE " + QuoteName(name) + ";");
}

void TSba_DriverDataModule::CopyGraphTable(const std::string& source) {
    metadata_->CopyTable(GraphTableName(), source);
}

void TSba_DriverDataModule::SetForwardOnly(bool value) {
    GraphTable.Close();
    GraphTable.CursorType = value ? TCursorType::ctOpenForwardOnly : TCursorType::ctStatic;
}

void TSba_DriverDataModule::ExecuteOrReport(const std::string& sql) {
    try {
        GetConnection()->Execute(sql);
    } catch (const std::exception&) {
        if (!database_->HideSqlErrors()) {
            TSQLErrorForm form;
            form.SqlMemo.SetText(sql);
            form.ShowModal();
        }
        throw;
    }
}

// ---- Rates at the edges of a filtered range

void TSba_DriverDataModule::CorrectRates() {
    SetColumnIndexes();
    const TCursorType cursorType = GraphTable.CursorType;
    auto restore = [&] {
        GraphTable.Close();
        GraphTable.CursorType = cursorType;
        GraphTable.LockType = TLockType::ltReadOnly;
    };
    GraphTable.Close();
    GraphTable.CursorType = TCursorType::ctStatic;
    GraphTable.LockType = TLockType::ltOptimistic;
    try {
        GraphTable.Open();
        std::vector<int> rateColumns;
        const auto& select = SelectEntries();
        for (size_t k = 0; k < select.size(); ++k)
            if (IsRateCode(select[k].AggregateFunction)) rateColumns.push_back(static_cast<int>(k));
        for (GraphTable.First(); !GraphTable.Eof(); GraphTable.Next()) CorrectRow(rateColumns);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TSba_DriverDataModule::CorrectRow(const std::vector<int>& rateColumns) {
    const auto& select = SelectEntries();
    const auto& granularity = GranularityEntries();
    // The bucket times as the row came: every rate column of the row is corrected for the same bucket,
    // also after an earlier column's update has moved the time to the range start.
    std::vector<double> times(granularity.size());
    for (size_t j = 0; j < granularity.size(); ++j)
        if (granularity[j].HasRange) times[j] = GraphTable.Fields(granularity[j].ColumnIndex).AsFloat();
    for (int k : rateColumns) {
        double v = GraphTable.Fields(k).AsFloat();
        const int interval =
            static_cast<size_t>(k) + 1 < select.size() && select[k + 1].AggregateFunction == agInterval ? k + 1 : -1;
        for (size_t j = 0; j < granularity.size(); ++j) {
            const TGranularityStructure& g = granularity[j];
            if (!g.HasRange) continue;
            const double x = times[j];
            double w = 0;
            if (!PartlyCovered(x, RateUnit, g, w)) continue;
            v = RateUnit / w * v;
            GraphTable.Edit();
            GraphTable.Fields(k).SetAsFloat(v);
            if (interval >= 0) GraphTable.Fields(interval).SetAsFloat(w);
            if (x < g.RangeMin) GraphTable.Fields(g.ColumnIndex).SetAsFloat(g.RangeMin);
            GraphTable.Post();
        }
    }
}

double TSba_DriverDataModule::GetGraphTableTotal(const std::string& field, const std::string& value, bool round) {
    try {
        GraphTable.Close();
        GraphTable.Open();
        const std::vector<std::string> columns = GraphTable.FieldNames();
        GraphTable.Close();
        if (columns.empty()) return 0;
        SetColumnIndexes();
        // A rate column was scaled up in the buckets the range covers in part: its values there are
        // taken back to the part covered.
        const auto& select = SelectEntries();
        std::vector<TGranularityStructure> ranged;
        std::string list = QuoteName(columns[0]);
        if (!select.empty() && IsRateCode(select[0].AggregateFunction))
            for (const auto& g : GranularityEntries())
                if (g.HasRange && g.ColumnIndex >= 0 && static_cast<size_t>(g.ColumnIndex) < columns.size()) {
                    ranged.push_back(g);
                    list += ", " + QuoteName(columns[static_cast<size_t>(g.ColumnIndex)]);
                }
        std::string sql = "SELECT " + list + " FROM " + QuoteName(GraphTableName());
        sql += value.empty() ? ";" : " WHERE " + QuoteName(field) + " = " + QuoteSqlString(value) + ";";
        TAdoDataSet* rows = metadata_->OpenQuery(sql, true);
        double total = 0;
        for (; rows && !rows->Eof(); rows->Next()) {
            if (rows->Fields(0).IsNull()) continue;
            double v = rows->Fields(0).AsFloat();
            if (round) v = static_cast<double>(RoundHalfEven(static_cast<long double>(v)));
            for (size_t j = 0; j < ranged.size(); ++j) {
                double w = 0;
                const double start = BucketStart(rows->Fields(static_cast<int>(j + 1)).AsFloat(), ranged[j]);
                if (PartlyCovered(start, RateUnit, ranged[j], w)) v *= w / RateUnit;
            }
            total += v;
        }
        metadata_->MetaDataQuery().Close();
        return total;
    } catch (const std::exception&) {
        GraphTable.Close();
        return 0;
    }
}

// ---- Running sums

void TSba_DriverDataModule::RunningSum(int k) {
    // Without a time column each group has one row, which is its own total.
    if (GranularityEntries().empty()) return;
    SetColumnIndexes();
    const std::string graph = GraphTableName();

    GraphTable.Close();
    GraphTable.Open();
    // A name of its own for each run: a work table a killed run left never meets this one's, and
    // only the table this process made is dropped.
    const std::string workName = kRunningSumTable + NewIdentity();
    const std::string workKey = MadeTableKeyOf(database_ ? database_->GetDatabaseLocation() : std::string(), workName);
    struct TDropWork {
        TSba_MetadataDataModule* metadata;
        const std::string& name;
        const std::string& key;
        ~TDropWork() {
            if (!MadeHere(key)) return;
            try {
                if (metadata->DropTable(name)) ForgetMade(key);
            } catch (...) {
            }
        }
    } dropWork{metadata_.get(), workName, workKey};
    TSba_TextFileTable work(database_, workName);
    work.AddFieldsFromDataSet(GraphTable);
    work.CreateTable();
    RememberMade(workKey);
    TScopedDecimalPoint decimalPoint;
    GraphTable.Close();

    const TGranularityStructure time = GranularityEntries()[0];
    const int timeColumn = time.ColumnIndex;
    int timeWhere = -1;
    for (size_t i = 0; i < WhereEntries().size() && timeWhere < 0; ++i)
        if (WhereEntries()[i].Field == time.Field) timeWhere = static_cast<int>(i);

    double start = 0, end = 0;
    for (const auto& g : GranularityEntries()) {
        if (!g.HasRange) continue;
        end = end == 0 && start == 0 ? g.RangeMax : std::min(end, g.RangeMax);
        start = std::max(start, g.RangeMin);
    }
    const std::string startText = FloatToDotText(start);

    const int columnCount = work.GetFieldCount();
    std::string columns;
    for (int i = 0; i < columnCount; ++i) columns += (i ? ", " : "") + QuoteName(work.GetFieldName(i));
    const std::string head = "INSERT INTO " + QuoteName(graph) + " (" + columns + ") ";

    // Statement 1: each group's total before the start, stamped at the start.
    if (timeWhere >= 0) {
        TFilterStructure& w = MutableWhereEntries()[static_cast<size_t>(timeWhere)];
        w.Condition = w.Field + " < " + startText;
    } else {
        AddWhere(time.Field, time.Field + " < " + startText);
        timeWhere = static_cast<int>(WhereEntries().size()) - 1;
    }
    const std::string timeField = WhereEntries()[static_cast<size_t>(timeWhere)].Field;
    AddSelect(startText, time.Alias.empty() ? "Granu" : time.Alias, "", agNone, rsYValue);
    ClearGranularity();
    const TBuildSqlFlags flags = bsNoTarget | bsNoOrderBy | bsBlankEnd;
    std::string sql;
    BuildSql(flags, "", sql);
    const std::string before = head + sql;

    // Statement 2: a 0 at the start for each group without rows before it.
    const TSelectStringStructure entry = SelectEntries()[static_cast<size_t>(k)];
    SetSelect(k, "0", entry.Alias, "", agNone, rsYValue);
    RemoveWhere(timeWhere);
    BuildSql(flags, "", sql);
    const std::string zeros = head + sql + "HAVING Min(" + timeField + ") >= " + startText;

    const int groupCount = static_cast<int>(GroupByEntries().size());
    std::string order = "SELECT * FROM " + QuoteName(graph) + " ORDER BY ";
    for (int i = columnCount - groupCount; i < columnCount; ++i) order += QuoteName(work.GetFieldName(i)) + ", ";
    order += QuoteName(work.GetFieldName(timeColumn));

    ExecuteOrReport(before);
    // Without group-by entries the first statement already gives the one group its row at the start.
    if (groupCount > 0) ExecuteOrReport(zeros);

    {
        std::unique_ptr<TAdoDataSet> rows = GetConnection()->ExecuteQuery(order);
        std::vector<Variant> pending(static_cast<size_t>(columnCount));
        auto sameGroup = [&] {
            for (int i = columnCount - groupCount; i < columnCount; ++i)
                if (!(rows->Fields(i).Value() == pending[static_cast<size_t>(i)])) return false;
            return true;
        };
        double sum = 0, t = end;
        auto write = [&](double at) {
            work.Append();
            for (int i = 0; i < columnCount; ++i) work.SetValue(i, pending[static_cast<size_t>(i)]);
            work.SetValue(timeColumn, Variant(at));
            work.SetValue(k, Variant(sum));
            work.Post();
        };
        bool continuing = false;
        while (!rows->Eof()) {
            if (continuing) {
                t = rows->Fields(timeColumn).AsFloat();
                sum += rows->Fields(k).AsFloat();
                rows->Next();
            } else if (t < end) {
                t = end;  // the previous group ends at End; the walk stays on this row
            } else {
                for (int i = 0; i < columnCount; ++i) pending[static_cast<size_t>(i)] = rows->Fields(i).Value();
                t = rows->Fields(timeColumn).AsFloat();
                sum = rows->Fields(k).AsFloat();
                rows->Next();
            }
            continuing = !rows->Eof() && sameGroup();
            if (!(continuing && rows->Fields(timeColumn).AsFloat() == t)) write(t);
        }
        if (t < end) write(end);
    }

    metadata_->DropTable(graph);
    work.Commit();
    decimalPoint.Restore();
    CopyGraphTable(workName);
}

// ---- Describe ids from the parent events

void TSba_DriverDataModule::FillDescribeIds() {
    const auto& groupBy = GroupByEntries();
    if (std::none_of(groupBy.begin(), groupBy.end(), [](const auto& g) { return g.Field == "[Father ID]"; })) return;
    const std::string g = QuoteName(GraphTableName());
    const bool server = Dialect() == TSba_SqlDialect::SqlServer;
    for (const auto& s : SelectEntries()) {
        if (s.Expression != "[Describe ID]") continue;
        std::string column = s.Alias;
        if (column.size() >= 2 && column.front() == '[' && column.back() == ']') column = column.substr(1, column.size() - 2);
        if (column.empty()) column = "Describe ID";
        const std::string c = QuoteName(column);
        const std::string sql =
            server ? "UPDATE " + g + " SET " + g + "." + c + " = (SELECT [Describe ID] from Event_map Where " + g +
                         ".[Father ID] = [Event_map].[Event ID]);"
                   : "UPDATE " + g + ",[Event_map] SET " + g + "." + c + " = [Event_map].[Describe ID] Where " + g +
                         ".[Father ID] = [Event_map].[Event ID];";
        try {
            GetConnection()->Execute(sql);
        } catch (const std::exception&) {
            // A graph without describe ids is still a graph.
        }
    }
}

}  // namespace sba
