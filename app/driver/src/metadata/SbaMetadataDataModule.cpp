/*
 * Runs the SQL of the metadata layer on the database set last and hands the results out as open
 * queries, text matrices or single values. Statements that read mostly go through OpenStatement,
 * which closes and reopens the one shared metaDataQuery_, so a result must be used up or copied
 * before the next such call. Statements that change tables use a separate command object. Whole
 * tables read through the value cache have recordsets of their own and outlast later statements;
 * notifications are copied into a second cache that SetDatabase empties.
 */
#include "SbaMetadataDataModule.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <thread>

#include "DbTypes.h"
#include "Rounding.h"
#include "SbaDatabaseDataModule.h"
#include "SbaValueRangeScan.h"
#include "SqlErrorForm.h"
#include "SysUtils.h"

namespace sba {

namespace {

// A pass over the value ranges reads rows in parts at the same time when it reads this many rows
// per part or more, in no more parts than this.
constexpr int64_t RowsPerPart = 100000;
constexpr int64_t RowPartsAtMost = 4;

// A field name in square brackets: one bracketed name "[x]" stays as given, anything else is quoted.
std::string BracketField(const std::string& field) {
    if (IsOneBracketedName(field)) return field;
    return QuoteName(field);
}

// The name with the brackets of a "[...]" text removed ("]]" stands for "]").
std::string Unbracket(const std::string& name) {
    // The doubled bracket is undone after the outer pair is cut off: "[a]]b]" becomes "a]b". Text
    // without both outer brackets comes back unchanged.
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
        return StringReplace(name.substr(1, name.size() - 2), "]]", "]");
    return name;
}

// A name for the inside of "[...]" and "'...'" placeholders.
std::string InBrackets(const std::string& name) { return StringReplace(name, "]", "]]"); }
std::string InQuotes(const std::string& text) { return StringReplace(text, "'", "''"); }

}  // namespace

// The after-close handler puts the cursor options back to their usual values, so the ones
// OpenQuery sets for a forward-only read hold for a single opening.
TSba_MetadataDataModule::TSba_MetadataDataModule() {
    metaDataQuery_.CommandTimeout = 800;
    metaDataQuery_.AfterClose = [this](TAdoDataSet& dataSet) { MetaDataQueryOAfterClose(dataSet); };
}

TSba_MetadataDataModule::~TSba_MetadataDataModule() {
    ClearValueCache();
    // The handler captures this, so it is detached before the members go; a close during the
    // query's own destruction would otherwise call into an object already being torn down.
    metaDataQuery_.AfterClose = nullptr;
}

// ---- Setup and utilities

void TSba_MetadataDataModule::SetDatabase(TSba_DatabaseDataModule* database) {
    // The open result belongs to the old connection and is closed before that is replaced.
    metaDataQuery_.Close();
    database_ = database;
    metaDataQuery_.SetConnection(Connection());
    metaDataCommand_.SetConnection(Connection());
    // These rows came from the previous database; emptying the cache makes the next cached read
    // load them again.
    notificationCache_.clear();
}

TAdoConnection* TSba_MetadataDataModule::Connection() const {
    return database_ ? &database_->Connection() : nullptr;
}

// Without a database the answer is false, so errors are shown: ExecuteStatement then brings up the
// form with the text it could not run.
bool TSba_MetadataDataModule::GetHideSqlErrors() const { return database_ && database_->HideSqlErrors(); }

void TSba_MetadataDataModule::ReportSqlError(const std::string& sql) {
    if (GetHideSqlErrors()) return;
    TSQLErrorForm form;
    form.SqlMemo.SetText(sql);
    form.ShowModal();
}

std::string TSba_MetadataDataModule::ReplaceSqrt(const std::string& sql) const {
    // Statement texts carry "**sqrt**" so that one text serves both dialects: DBType 2 gets
    // "sqrt", while another type, or no database at all, gets "sqr".
    const bool server = database_ && database_->DBType() == 2;
    return StringReplace(sql, "**sqrt**", server ? "sqrt" : "sqr", true, true);
}

void TSba_MetadataDataModule::MetaDataQueryOAfterClose(TAdoDataSet& dataSet) {
    dataSet.CursorType = TCursorType::ctKeyset;
    dataSet.CursorLocation = TCursorLocation::clUseClient;
    dataSet.AsyncFetch = false;
}

// True means the statement ran, not that it gave rows, so callers still test Eof or IsEmpty. After
// a failure the query is closed, and with showError false nothing is reported.
bool TSba_MetadataDataModule::OpenStatement(const std::string& sql, bool showError) {
    metaDataQuery_.Close();
    metaDataQuery_.SetCommandText(sql);
    try {
        // Thrown inside the try so that a missing database ends the same way as a failed
        // statement.
        if (!Connection()) throw Exception("No database");
        metaDataQuery_.Open();
        return true;
    } catch (const std::exception&) {
        metaDataQuery_.Close();
        if (showError) ReportSqlError(sql);
        return false;
    }
}

// Works on metaDataCommand_ and does not close the result open in metaDataQuery_. Unlike
// OpenStatement it passes each failure to ReportSqlError.
bool TSba_MetadataDataModule::ExecuteStatement(const std::string& sql) {
    try {
        if (!Connection()) throw Exception("No database");
        metaDataCommand_.SetCommandText(sql);
        metaDataCommand_.Execute();
        return true;
    } catch (const std::exception&) {
        ReportSqlError(sql);
        return false;
    }
}

// Asks the connection for its table list instead of running a statement, so the shared query is
// not reopened. Names are compared without regard to case, and a list that cannot be read counts
// as the table not being there.
bool TSba_MetadataDataModule::TableExists(const std::string& name) {
    TAdoConnection* connection = Connection();
    if (!connection) return false;
    try {
        for (const std::string& table : connection->GetTableNames())
            if (SameText(table, name)) return true;
    } catch (const std::exception&) {
    }
    return false;
}

bool TSba_MetadataDataModule::DropTable(const std::string& name) {
    // A table that is not listed counts as dropped; the statement runs just for one that is.
    return !TableExists(name) || ExecuteStatement("DROP TABLE " + QuoteName(name) + ";");
}

void TSba_MetadataDataModule::CopyTable(const std::string& target, const std::string& source) {
    // SELECT INTO creates the target itself, so no table of that name may exist beforehand.
    if (TableExists(source))
        ExecuteStatement("SELECT * INTO " + QuoteName(target) + " from " + QuoteName(source) + ";");
}

void TSba_MetadataDataModule::CreateTableFromSql(const std::string& sql, const std::string& tableName) {
    // A table already there is kept as it is, whatever its columns; the text is not compared with
    // it.
    if (!TableExists(tableName)) ExecuteStatement(ReplaceSqrt(sql));
}

bool TSba_MetadataDataModule::OpenMetaDataQuery(const std::string& sql) { return OpenStatement(ReplaceSqrt(sql + ";")); }

// nullptr stands both for a failed statement and for one without rows. Otherwise the answer is the
// shared query itself, so its rows last only until the next statement opened on it.
TAdoDataSet* TSba_MetadataDataModule::OpenQuery(const std::string& sql, bool forwardOnly) {
    // Closing an open query runs the after-close handler, which resets the cursor options; it has
    // to come before they are set below, or they would be lost.
    metaDataQuery_.Close();
    if (forwardOnly) {
        metaDataQuery_.CursorType = TCursorType::ctOpenForwardOnly;
        metaDataQuery_.CursorLocation = TCursorLocation::clUseServer;
        metaDataQuery_.AsyncFetch = true;
        metaDataQuery_.CacheSize = 10000;
    }
    // OpenStatement closes the query again only when it is open, so the options above stay.
    if (!OpenStatement(sql) || metaDataQuery_.IsEmpty()) return nullptr;
    return &metaDataQuery_;
}

TAdoDataSet* TSba_MetadataDataModule::OpenQueryDataSet(const std::string& sql, bool forwardOnly) {
    return OpenQuery(sql, forwardOnly) ? &metaDataQuery_ : nullptr;
}

void TSba_MetadataDataModule::QueryToArray(const std::string& sql, TMatrix& rows) {
    rows.clear();
    // A failed statement and an empty result both leave rows empty, because OpenQuery answers
    // nullptr for either.
    RecordsetToArray(OpenQuery(sql, false), rows);
}

void TSba_MetadataDataModule::RecordsetToArray(TAdoDataSet* recordset, TMatrix& rows) {
    rows.clear();
    if (!recordset) return;
    // Reading starts at the first row wherever the recordset stood, and leaves it at the end.
    recordset->First();
    while (!recordset->Eof()) {
        std::vector<std::string> row;
        row.reserve(static_cast<size_t>(recordset->FieldCount()));
        for (int i = 0; i < recordset->FieldCount(); ++i) row.push_back(recordset->Fields(i).AsString());
        rows.push_back(std::move(row));
        recordset->Next();
    }
}

// ---- Catalogue questions

void TSba_MetadataDataModule::OpenMainFactTables() {
    OpenStatement("select Distinct [Table Name] from MetaData where [Main Fact Table Flag] = 'yes';");
}

std::string TSba_MetadataDataModule::BuildFactTableDimensionsSql(const std::string& mainFactTable) {
    // The name is used twice in the inner select, which collects the table itself and the tables
    // whose [Join Table Name] is that table. With Event_map joined to Event_meter, asking for
    // Event_meter gives the dimension rows of both.
    const std::string table = QuoteSqlString(mainFactTable);
    return std::string("SELECT [Table Name], [Field Name], [Dimension Type], [Related Dimension] ") + "FROM MetaData " +
           "WHERE [Dimension] = 'yes' and [Table Name] in " + "(select Distinct [Table Name] " + "from MetaData " +
           "where ([Join Table Name] = " + table + ") or ([Table Name] = " + table + ")) " + "ORDER BY [Table Name];";
}

bool TSba_MetadataDataModule::OpenFactTableDimensions(const std::string& mainFactTable, bool showError) {
    return OpenStatement(BuildFactTableDimensionsSql(mainFactTable), showError);
}

bool TSba_MetadataDataModule::GetElapsedTimeColumn(std::string& table, std::string& field) {
    // Cleared first, so both names are empty whenever the answer is false.
    table.clear();
    field.clear();
    if (!OpenStatement("select Distinct [Table Name],[Field Name] from MetaData where [Table Name] = 'Event_meter' "
                       "AND [Elapsed Time Flag] = 'yes';") ||
        metaDataQuery_.Eof())
        return false;
    table = metaDataQuery_.Fields(0).AsString();
    field = metaDataQuery_.Fields(1).AsString();
    return true;
}

// Each row of the result is a table joined to the main one and a column the catalogue lists with
// that join, limited to tables that own at least one of the given fields. The inner list starts
// with 'empty_name' so that each field can simply be added with "or", and the statement stays
// valid when no field is added.
void TSba_MetadataDataModule::OpenJoinedTables(const std::string& mainFactTable,
                                               const std::vector<std::string>& fields, int count) {
    // The placeholder is replaced in the fixed text only, before any field is added: a substituted
    // table or field name is never searched again.
    std::string sql = ReplacePlaceholders(
        "SELECT DISTINCT [Table Name], [Field Name] FROM MetaData WHERE ([Join Table Name] = :MainFactTable) and "
        "([Table Name] <> :MainFactTable) and [Table Name] in (SELECT DISTINCT [Table Name] FROM MetaData WHERE "
        "([Field Name] = 'empty_name') ",
        {{":MainFactTable", QuoteSqlString(mainFactTable)}});
    // A count beyond the vector's length is cut down to it, and a count of zero or less adds no
    // field.
    const int n = std::min<int>(count, static_cast<int>(fields.size()));
    for (int i = 0; i < n; ++i) {
        // Matched exactly and in its bracketed form, before the brackets come off. Other fields
        // are compared by their bare names: "[Event Name]" is looked up as 'Event Name'.
        if (fields[static_cast<size_t>(i)] == "[Tree Path ID]") continue;
        sql += "or ([Field Name] = " + QuoteSqlString(Unbracket(fields[static_cast<size_t>(i)])) + ") ";
    }
    sql += ");";
    OpenStatement(sql);
}

// ---- Events and names

std::string TSba_MetadataDataModule::GetMapTableOfMeter(const std::string& meterTable) {
    // A name other than Breakdown_meter gives Event_map, including one that is no meter table.
    return SameText(meterTable, "Breakdown_meter") ? "Breakdown_map" : "Event_map";
}

// The default covers a failed statement, no row, no column and a value that is no integer, so
// callers should choose one that cannot be a real result.
int32_t TSba_MetadataDataModule::FirstInt(const std::string& sql, int32_t def) {
    if (!OpenStatement(sql) || metaDataQuery_.Eof() || metaDataQuery_.FieldCount() == 0) return def;
    try {
        return metaDataQuery_.Fields(0).AsInteger();
    } catch (const std::exception&) {
        return def;
    }
}

int32_t TSba_MetadataDataModule::GetEventId(const std::string& eventName, const std::string& table) {
    // The argument may be a meter table or a map table. The known meters are translated to their
    // map, Monitor_meter to Event_map for instance, and another name is taken to be the map
    // itself.
    std::string map = table;
    for (const char* meter : {"Error_meter", "Event_meter", "Monitor_meter", "DataPoint_meter", "SQLBD_meter"})
        if (SameText(table, meter)) map = "Event_map";
    if (SameText(table, "Breakdown_meter")) map = "Breakdown_map";
    // Checked first so that a missing map table gives -1 without a statement being run.
    if (!TableExists(map)) return -1;
    return FirstInt("SELECT [Event ID] FROM " + QuoteName(map) + " WHERE [Event Name] = " + QuoteSqlString(eventName) +
                        ";",
                    -1);
}

int32_t TSba_MetadataDataModule::GetEventMapId(const std::string& eventName) {
    // Not found is -100 here but -1 in GetEventId, so a test for a missing event must fit the
    // function called.
    return FirstInt("SELECT [Event ID] FROM [Event_map] WHERE [Event Name] = " + QuoteSqlString(eventName) + ";", -100);
}

void TSba_MetadataDataModule::GetEventName(const std::string& mapTable, int32_t eventId, std::string& name) {
    // The name stays empty when there is no map table, no such event or an error.
    name.clear();
    if (mapTable.empty()) return;
    std::string sql = "SELECT [Event Name] FROM [%TABLE_NAME%] WHERE [Event ID] = %EVENT_ID%;";
    sql = ReplacePlaceholders(sql, {{"%TABLE_NAME%", InBrackets(mapTable)}, {"%EVENT_ID%", IntToStr(eventId)}});
    if (OpenStatement(sql) && !metaDataQuery_.Eof()) name = metaDataQuery_.Fields(0).AsString();
}

void TSba_MetadataDataModule::GetEventNameIds(const std::string& mapTable, TStringList& list, bool withIds) {
    if (!OpenStatement("Select [Event Name], [Event Id] From " + QuoteName(mapTable) + " Order By [Event ID];")) return;
    // Names are added to what the list already holds; it is not cleared. With withIds an entry
    // reads "12=Login", otherwise just "Login".
    for (; !metaDataQuery_.Eof(); metaDataQuery_.Next()) {
        const std::string name = metaDataQuery_.Fields(0).AsString();
        if (withIds)
            list.Add(metaDataQuery_.Fields(1).AsString() + "=" + name);
        else
            list.Add(name);
    }
}

void TSba_MetadataDataModule::GetParentEvents(const std::string& meterTable, TMatrix& rows) {
    rows.clear();
    // Copied into a matrix because the second statement reuses the shared query.
    TMatrix fathers;
    QueryToArray(StringReplace("SELECT DISTINCT [Father ID] FROM [%TABLE_NAME%];", "%TABLE_NAME%", InBrackets(meterTable)),
                 fathers);
    std::string list;
    for (const auto& row : fathers) {
        int64_t id;
        // Only numbers go into the IN list; a null or any other text is no parent.
        if (row.empty() || !TryStrToInt64(row[0], id)) continue;
        if (!list.empty()) list += ",";
        list += IntToStr(id);
    }
    // An IN list without entries is no valid SQL, so a meter table without parents ends here with
    // no rows.
    if (list.empty()) return;
    // MP1 is the parent and MP2 the child, so a row holds the parent's ID and name with the
    // child's event type. There is no DISTINCT: a parent of several meter rows can come back
    // several times.
    std::string sql =
        "SELECT MP1.[Event ID],MP1.[Event Name],MP2.[Event Type] FROM [%METER_TABLE%] AS MT1, [%MAP_TABLE%] AS MP1, "
        "[%MAP_TABLE%] AS MP2 WHERE MT1.[Father ID] = MP1.[Event ID] AND MT1.[Event ID] = MP2.[Event ID] AND "
        "MP1.[Event ID] IN (%EVENT_ID_LIST%);";
    sql = ReplacePlaceholders(sql, {{"%METER_TABLE%", InBrackets(meterTable)},
                                    {"%MAP_TABLE%", InBrackets(GetMapTableOfMeter(meterTable))},
                                    {"%EVENT_ID_LIST%", list}});
    QueryToArray(sql, rows);
}

TAdoDataSet* TSba_MetadataDataModule::OpenDescription() {
    return OpenQuery("SELECT * FROM [Description] ORDER BY [Describe ID]", true);
}

// ---- Values of columns

bool TSba_MetadataDataModule::OpenDimensionValues(const std::string& mainTable, const std::string& dimTable,
                                                  const std::string& field, int kind, const std::string& condition,
                                                  const std::string& groupByField, bool mainRowsOnly) {
    // Kinds 0 and 3 list the distinct values of a column of dimTable. Kind 4 gives the smallest
    // and largest value in mainTable, and kind 6 gives them for each value of groupByField in a
    // joined table. Another kind answers false without opening anything.
    std::string sql;
    // Kind 6 reduces the main table's rows by their join column first, when the condition allows it:
    // the join and the grouping by the base value then see one row per id, not one per fact row.
    const bool reduced = kind == 6 && (condition.empty() || mainRowsOnly);
    switch (kind) {
        case 0:
        case 3:
            sql = "select distinct " + BracketField(field) + " as DName" + " from " + QuoteName(dimTable);
            break;
        case 4:
            // Without a group field this gives one row even when no fact row matches, with both
            // values null, so callers must test for null and not for a missing row.
            sql = "select min(" + BracketField(field) + ") as Minimum, " + "max(" + BracketField(field) +
                  ") as Maximun" + " from " + QuoteName(mainTable);
            break;
        case 6: {
            std::string joined, column;
            // This runs a catalogue statement on the shared query, which the range statement then
            // replaces; both names come back already quoted.
            if (!FindGroupJoin(mainTable, groupByField, joined, column)) return false;
            const std::string main = QuoteName(mainTable);
            const std::string minMax = "min(" + BracketField(field) + ") as Minimum, max(" + BracketField(field) +
                                       ") as Maximun, ";
            if (!reduced) {
                sql = "select " + minMax + BracketField(groupByField) + " as Group_By from (" + main +
                      " inner join " + joined + " on (" + main + "." + column + " = " + joined + "." + column + "))";
                break;
            }
            // Taking the minimum of minimums loses nothing. If id 1 has 5 and 9, id 2 has 3, and
            // both share a base value, the inner rows are (1, 5, 9) and (2, 3, 3) and the outer
            // select gives 3 and 9. The condition can move inside only when it names nothing but
            // the main table.
            const std::string byId = "select " + column + ", min(" + BracketField(field) + ") as Lo, max(" +
                                     BracketField(field) + ") as Hi from " + main +
                                     (condition.empty() ? "" : " where " + condition) + " group by " + column;
            sql = "select min(A.Lo) as Minimum, max(A.Hi) as Maximun, " + BracketField(groupByField) +
                  " as Group_By from (" + byId + ") as A inner join " + joined + " on (A." + column + " = " + joined +
                  "." + column + ")";
            break;
        }
        default:
            return false;
    }
    // In the reduced form the condition already stands in the inner select; out here the main
    // table's name is no longer in scope.
    if (!condition.empty() && !reduced) sql += " where " + condition;
    if (!groupByField.empty())
        sql += " group by " + BracketField(groupByField) + " order by " + BracketField(groupByField);
    sql += ";";
    // The statement runs whether or not SQL errors are hidden: hiding them only hides the dialog.
    if (OpenStatement(sql, kind != 4 && kind != 6)) return true;
    // A failed range statement answers false without having been reported, which leaves the next
    // step to the caller. A failed value list has been passed to ReportSqlError and answers true
    // with the query closed.
    return kind != 4 && kind != 6;
}

bool TSba_MetadataDataModule::FindGroupJoin(const std::string& mainTable, const std::string& groupByField,
                                            std::string& joined, std::string& column) {
    // When several rows fit, the first one decides. The catalogue result is still open on return,
    // with both names copied out of it.
    if (groupByField.empty()) return false;
    OpenJoinedTables(mainTable, {groupByField}, 1);
    if (!metaDataQuery_.Active() || metaDataQuery_.Eof()) return false;
    joined = QuoteName(metaDataQuery_.Fields(0).AsString());
    column = QuoteName(metaDataQuery_.Fields(1).AsString());
    return true;
}

// Gives the where clauses that together cover the wanted rows, one per part. With aboveRowId set,
// a split replaces condition by row ranges, so condition must mean exactly the rows above that id.
// For 250000 rows, no condition and four cores there are two parts: rowid above 0 up to 125000,
// and rowid above 125000. The connection must be set; ScanDimensionRanges has checked that.
std::vector<std::string> TSba_MetadataDataModule::FactRowParts(const std::string& mainTable, const std::string& condition,
                                                               int64_t aboveRowId) {
    // Rows read by another connection must be those this one reads: none uncommitted.
    const bool split = (condition.empty() || aboveRowId >= 0) && !Connection()->InTransaction();
    const std::string main = QuoteName(mainTable);
    const int64_t from = std::max<int64_t>(aboveRowId, 0);
    // With no split, or no row mark to be had, this is -1, the part count falls below two and a
    // single clause is returned.
    const int64_t to = split ? GetRowMark(mainTable) : -1;
    // hardware_concurrency may answer 0 when the number is unknown; that counts as one core.
    const int64_t cores = std::max(1u, std::thread::hardware_concurrency());
    const int64_t parts = std::min({RowPartsAtMost, cores, (to - from) / RowsPerPart});
    if (!split || parts < 2) return {condition.empty() ? std::string() : " where " + condition};
    std::vector<std::string> conditions;
    // Integer division may leave a remainder, which the open-ended last part takes in.
    const int64_t size = (to - from) / parts;
    for (int64_t i = 0, above = from; i < parts; ++i, above += size) {
        // The last part has no end: it takes also a row that came meanwhile.
        const std::string end = i + 1 < parts ? " and " + main + ".rowid <= " + std::to_string(above + size) : "";
        conditions.push_back(" where " + main + ".rowid > " + std::to_string(above) + end);
    }
    return conditions;
}

// Another way to the ranges of kind 6, for SQLite only: the fact rows and the joined table's rows
// go to ScanValueRanges separately instead of through one grouped statement. False leaves ranges
// without a usable answer, and the caller then needs the statement.
bool TSba_MetadataDataModule::ScanDimensionRanges(const std::string& mainTable, const std::string& field,
                                                  const std::string& condition, const std::string& groupByField,
                                                  std::vector<TRelatedContinuousDimensionValue>& ranges,
                                                  int64_t aboveRowId) {
    ranges.clear();
    TAdoConnection* connection = Connection();
    if (!connection || BackendOfProvider(connection->Provider()) != TDbBackendKind::Sqlite) return false;
    std::string joined, column;
    const bool found = FindGroupJoin(mainTable, groupByField, joined, column);
    // The names are copied by now, so the catalogue result need not stay open during the scan.
    metaDataQuery_.Close();
    // A group named as a column of the statement's inner rows would not be the joined table's.
    const std::string group = BracketField(groupByField);
    if (!found || SameText(group, column) || SameText(group, "[Lo]") || SameText(group, "[Hi]")) return false;
    // Pairs of join column and base value, by which the ranges found per id can be assigned to
    // their groups.
    const std::string groupRows = "select " + joined + "." + column + ", " + group + " from " + joined + ";";
    try {
        const TSba_ValueRangeRows factRows{QuoteName(mainTable), column, BracketField(field),
                                           FactRowParts(mainTable, condition, aboveRowId)};
        return ScanValueRanges(*connection, factRows, groupRows, ranges);
    } catch (const std::exception&) {
        // The statement then runs as written and reports what fails.
        ranges.clear();
        return false;
    }
}

// Answers from the value cache, for kinds 0 and 3 only. The rows are whole table rows, repeats
// included, not the distinct values OpenDimensionValues selects. The recordset is shared with
// other users of the same table and field, so a later call changes the filter under an earlier
// caller.
TAdoDataSet* TSba_MetadataDataModule::GetCachedDimensionValues(const std::string& /*mainTable*/,
                                                               const std::string& dimTable, const std::string& field,
                                                               int kind, const std::string& condition,
                                                               const std::string& /*groupByField*/) {
    if (kind != 0 && kind != 3) return nullptr;
    TAdoDataSet* recordset = nullptr;
    GetRSForTableDim(dimTable, field, recordset);
    if (!recordset) return nullptr;
    recordset->SetFilter(condition);
    // Filter and switch are set on each call, so a condition left by the previous one does not
    // linger.
    recordset->SetFiltered(!condition.empty());
    return recordset;
}

// Answers true or throws, so index is valid whenever it returns. The recordset is separate from
// metaDataQuery_ and survives later statements.
bool TSba_MetadataDataModule::GetDimeValuesRSIndex(const std::string& table, const std::string& field, int& index) {
    // The bracketed form is the key, so a field given with or without brackets finds the same
    // entry. The table name must match exactly, case included.
    const std::string bracketed = field.empty() ? field : BracketField(field);
    index = -1;
    for (size_t i = 0; i < valueCache_.size(); ++i) {
        if (valueCache_[i].TableName == table && valueCache_[i].FieldName == bracketed) {
            index = static_cast<int>(i);
            break;
        }
    }
    // An entry whose recordset has been closed is queried again below and keeps its slot.
    if (index >= 0 && valueCache_[static_cast<size_t>(index)].Recordset &&
        valueCache_[static_cast<size_t>(index)].Recordset->Active())
        return true;
    TAdoConnection* connection = Connection();
    if (!connection) throw Exception("No database");
    std::string sql = "SELECT * FROM " + QuoteName(table);
    if (!bracketed.empty()) sql += " ORDER BY " + bracketed;
    // Run before an entry is added, so a failing query leaves no empty entry behind.
    std::unique_ptr<TAdoDataSet> recordset = connection->ExecuteQuery(sql);
    if (index < 0) {
        valueCache_.push_back(TDimeValuesRS{table, bracketed, nullptr, nullptr});
        index = static_cast<int>(valueCache_.size()) - 1;
    }
    valueCache_[static_cast<size_t>(index)].Recordset = std::move(recordset);
    return true;
}

bool TSba_MetadataDataModule::GetRSForTableDim(const std::string& table, const std::string& field,
                                               TAdoDataSet*& recordset) {
    int index;
    GetDimeValuesRSIndex(table, field, index);
    // The cache keeps ownership; the pointer ends with ClearValueCache or when the entry is
    // queried again.
    recordset = valueCache_[static_cast<size_t>(index)].Recordset.get();
    return true;
}

TMapIdToVars* TSba_MetadataDataModule::GetListOrVals(const std::string& table, const std::string& keyField) {
    // The temporary shared pointer ends here, so the raw one relies on the cache entry, or another
    // holder, keeping the map alive. Use GetSharedListOrVals to hold it past ClearValueCache.
    return GetSharedListOrVals(table, keyField).get();
}

std::shared_ptr<TMapIdToVars> TSba_MetadataDataModule::GetSharedListOrVals(const std::string& table,
                                                                           const std::string& keyField) {
    try {
        int index;
        GetDimeValuesRSIndex(table, keyField, index);
        TDimeValuesRS& entry = valueCache_[static_cast<size_t>(index)];
        if (entry.Values) return entry.Values;
        // Filled apart and put into the entry only when complete, so an exception halfway leaves
        // no partial map for the next caller.
        auto values = std::make_shared<TMapIdToVars>();
        TAdoDataSet& rs = *entry.Recordset;
        // GetCachedDimensionValues may have left a filter on this shared recordset; without
        // lifting it the map would miss rows.
        rs.SetFiltered(false);
        rs.SetFilter("");
        for (rs.First(); !rs.Eof(); rs.Next()) {
            auto rowValues = std::make_shared<TArrayOfVars>();
            // Column 0 is the key and is left out of the values: a row (7, "a", 3) is stored under
            // 7 as "a", 3.
            for (int i = 1; i < rs.FieldCount(); ++i) rowValues->push_back(rs.Fields(i).Value());
            values->SetValues(rs.Fields(0).AsInteger(), rowValues);
        }
        entry.Values = std::move(values);
        return entry.Values;
    } catch (const std::exception&) {
        // The first error's text is dropped; callers see only the table and field, also when no
        // database is set.
        throw Exception("GetListOrVals( " + table + ", " + keyField + ") failed");
    }
}

void TSba_MetadataDataModule::ClearValueCache() { valueCache_.clear(); }

void TSba_MetadataDataModule::GetBaseDimensionValues(const std::string& meterTable, const std::string& fieldName,
                                                     TMatrix& rows, bool ordered) {
    rows.clear();
    std::string sql =
        "SELECT DISTINCT [Table Name] FROM MetaData WHERE ([Join Table Name] = '%METER_TABLE%') and ([Table Name] in "
        "(SELECT DISTINCT [Table Name] from MetaData WHERE [Field Name] = '%FIELD_NAME%'));";
    // Here both names are text to compare with, so quotes are doubled; in the second statement
    // they are identifiers, so closing brackets are doubled instead.
    sql = ReplacePlaceholders(sql, {{"%METER_TABLE%", InQuotes(meterTable)}, {"%FIELD_NAME%", InQuotes(fieldName)}});
    if (!OpenStatement(sql) || metaDataQuery_.Eof()) return;
    const std::string table = metaDataQuery_.Fields(0).AsString();
    std::string values = ordered ? "SELECT [%FIELD_NAME%] FROM [%TABLE_NAME%] ORDER BY [%FIELD_NAME%];"
                                 : "SELECT [%FIELD_NAME%] FROM [%TABLE_NAME%];";
    values = ReplacePlaceholders(values, {{"%FIELD_NAME%", InBrackets(fieldName)}, {"%TABLE_NAME%", InBrackets(table)}});
    QueryToArray(values, rows);
}

// The highest rowid now, for telling later rows from present ones. -1 means there is no mark:
// another backend, no connection or a failed read. An empty table gives 0, which is a valid mark
// that all later rows exceed.
int64_t TSba_MetadataDataModule::GetRowMark(const std::string& table) {
    TAdoConnection* connection = Connection();
    if (!connection || BackendOfProvider(connection->Provider()) != TDbBackendKind::Sqlite) return -1;
    if (!OpenStatement("SELECT MAX(rowid) FROM " + QuoteName(table) + ";", false) || metaDataQuery_.Eof()) return -1;
    int64_t mark = -1;
    try {
        mark = metaDataQuery_.Fields(0).IsNull() ? 0 : metaDataQuery_.Fields(0).AsLargeInt();
    } catch (const std::exception&) {
        mark = -1;
    }
    metaDataQuery_.Close();
    return mark;
}

bool TSba_MetadataDataModule::HasRows(const std::string& table) {
    // A failed statement counts as no rows and is not reported.
    if (!OpenStatement("SELECT 1 FROM " + QuoteName(table) + " LIMIT 1;", false)) return false;
    const bool rows = metaDataQuery_.Active() && !metaDataQuery_.Eof();
    metaDataQuery_.Close();
    return rows;
}

bool TSba_MetadataDataModule::IndexResultRows(const std::string& table) {
    TAdoConnection* connection = Connection();
    // On SQLite added rows can be told by rowid, see AddedRowsCondition, so no index is made and
    // the answer is false.
    if (!connection || BackendOfProvider(connection->Provider()) == TDbBackendKind::Sqlite) return false;
    try {
        connection->Execute("CREATE INDEX IF NOT EXISTS " + QuoteName(LowerCase(table) + "_result_id") + " ON " +
                            QuoteName(table) + " ([Result ID])");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string TSba_MetadataDataModule::AddedRowsCondition(const std::string& table, int64_t mark, int32_t resultId) {
    // The mark goes first: a mark of 120 gives rowid > 120, and a mark of 0 is still a mark.
    // Without one the rows are picked by [Result ID]. When both are negative the text is empty,
    // which elsewhere here means no restriction, so callers must tell that case apart.
    if (mark >= 0) return QuoteName(table) + ".rowid > " + std::to_string(mark);
    if (resultId < 0) return "";
    return QuoteName(table) + ".[Result ID] = " + IntToStr(resultId);
}

double TSba_MetadataDataModule::GetScalar(const std::string& selectText, const std::string& table,
                                          const std::string& field, const std::string& value) {
    std::string sql = selectText + " From " + QuoteName(table);
    // An empty value means the whole table, so this cannot look for rows whose field is empty
    // text.
    if (value.empty())
        sql += ";";
    else
        sql += " where " + QuoteName(field) + " = " + QuoteSqlString(value) + ";";
    // -100.0 marks a failed statement, a missing row or, below, a value that is no number; a real
    // result of -100 looks the same.
    if (!OpenStatement(sql) || metaDataQuery_.Eof() || metaDataQuery_.FieldCount() == 0) return -100.0;
    try {
        return metaDataQuery_.Fields(0).AsFloat();
    } catch (const std::exception&) {
        return -100.0;
    }
}

bool TSba_MetadataDataModule::LoadPairMatrix(const std::string& table, TSba_CorrMat& matrix) {
    if (!TableExists(table)) return false;
    TMatrix rows;
    QueryToArray("SELECT * FROM " + QuoteName(table) + " ORDER BY [m1],[m2];", rows);
    // The cells are read by position, so exactly six columns are required. Until here matrix is
    // untouched.
    if (rows.empty() || rows[0].size() != 6) return false;
    // Solves n(n + 1) / 2 = rows for a triangle stored with its diagonal: 6 rows give (7 - 1) / 2
    // = 3. An incomplete triangle is rounded down, 5 rows to 2, and cells outside that size are
    // skipped below.
    const int n = static_cast<int>(std::trunc((std::sqrt(8.0 * static_cast<double>(rows.size()) + 1) - 1) / 2));
    matrix.assign(static_cast<size_t>(n), TSba_CorrVec(static_cast<size_t>(n)));
    for (const auto& row : rows) {
        int32_t m1, m2, count;
        TSba_CorrInfo cell;
        // A row that cannot be read leaves its cell at the default value instead of failing the
        // whole matrix.
        if (row.size() != 6 || !TryStrToInt(row[0], m1) || !TryStrToInt(row[1], m2)) continue;
        if (m1 < 0 || m2 < 0 || m1 >= n || m2 >= n) continue;
        if (!TryStrToFloat(row[2], cell.R) || !TryStrToInt(row[3], count) || !TryStrToFloat(row[4], cell.Z) ||
            !TryStrToFloat(row[5], cell.P))
            continue;
        cell.Count = count;
        matrix[static_cast<size_t>(m1)][static_cast<size_t>(m2)] = cell;
        // Only one half needs to be stored: the row for (0, 2) also fills (2, 0).
        if (m1 != m2) matrix[static_cast<size_t>(m2)][static_cast<size_t>(m1)] = cell;
    }
    return true;
}

// ---- Notifications and files

namespace {

TDBNotificationRec NotificationOfRow(TAdoDataSet& rs) {
    TDBNotificationRec rec;
    rec.PropertyName = rs.FieldByName("Property Name").AsString();
    // A long value is spread over two columns; they are joined before trimming, so blanks where
    // they meet survive.
    rec.Value = Trim(rs.FieldByName("Property Value1").AsString() + rs.FieldByName("Property Value2").AsString());
    rec.FVal1 = rs.FieldByName("FVal1").IsNull() ? 0 : rs.FieldByName("FVal1").AsFloat();
    rec.FVal2 = rs.FieldByName("FVal2").IsNull() ? 0 : rs.FieldByName("FVal2").AsFloat();
    // A null becomes -1 here but 0 in the two float fields above.
    rec.IntVal = rs.FieldByName("IntVal").IsNull() ? -1 : rs.FieldByName("IntVal").AsInteger();
    rec.AddInfo = rs.FieldByName("Add Info").AsString();
    return rec;
}

}  // namespace

bool TSba_MetadataDataModule::LoadNotifications() {
    notificationCache_.clear();
    if (!OpenStatement("SELECT * from [Notifications];")) return false;
    try {
        for (; !metaDataQuery_.Eof(); metaDataQuery_.Next()) notificationCache_.push_back(NotificationOfRow(metaDataQuery_));
    } catch (const std::exception&) {
        // All or nothing: a row that fails to read discards those before it, so the cache never
        // holds a partial table.
        notificationCache_.clear();
        return false;
    }
    return true;
}

// rec.PropertyName is the key on the way in, and the record is replaced on success. When the
// answer is false, rec is as the caller passed it.
bool TSba_MetadataDataModule::ReadNotification(TDBNotificationRec& rec, bool fromCache) {
    if (fromCache) {
        // An empty cache is taken as not loaded, so a table without rows is read again on each
        // call.
        if (notificationCache_.empty() && !LoadNotifications()) return false;
        for (const TDBNotificationRec& cached : notificationCache_) {
            if (cached.PropertyName == rec.PropertyName) {
                const std::string name = rec.PropertyName;
                rec = cached;
                rec.PropertyName = name;
                return true;
            }
        }
        return false;
    }
    if (!OpenStatement("SELECT * FROM [Notifications] WHERE [Property Name] = " + QuoteSqlString(rec.PropertyName) +
                       ";") ||
        metaDataQuery_.Eof())
        return false;
    try {
        // The database may match names without regard to case, so the caller's spelling is kept
        // and put back over the stored one.
        const std::string name = rec.PropertyName;
        rec = NotificationOfRow(metaDataQuery_);
        rec.PropertyName = name;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TSba_MetadataDataModule::WriteVuserRunFile(const std::string& resultPath, int64_t offset,
                                                const std::string& table) {
    const std::string folder = ExcludeTrailingPathDelimiter(ExtractFilePath(resultPath));
    if (folder.empty()) return;
    const std::string dataDir = folder + "/Data";
    const std::string file = dataDir + "/vurun.txt";
    // With an error code the file system calls report failure instead of throwing, so a folder
    // that cannot be made just ends the call.
    std::error_code ec;
    if (!std::filesystem::create_directory(dataDir, ec) || ec) return;
    if (std::filesystem::exists(file, ec) || !TableExists(table)) return;
    TStringList lines;
    try {
        TAdoTable rows;
        rows.SetConnection(Connection());
        rows.SetTableName(table);
        rows.Open();
        if (rows.IsEmpty()) return;
        std::vector<std::pair<int64_t, int64_t>> granuSum;  // (Granu, SumAll) per row
        for (rows.First(); !rows.Eof(); rows.Next())
            granuSum.emplace_back(static_cast<int64_t>(RoundHalfEven(rows.FieldByName("Granu").AsFloat())),
                                  static_cast<int64_t>(RoundHalfEven(rows.FieldByName("SumAll").AsFloat())));
        auto line = [&](int64_t a, int64_t b, int64_t c) {
            lines.Add(IntToStr(a) + "\t" + IntToStr(b) + "\t" + IntToStr(c));
        };
        // The opening line has a sum of 0 and runs from the offset to the first row.
        line(offset, 0, granuSum[0].first + offset);
        int64_t sum = 0;
        for (size_t i = 0; i < granuSum.size(); ++i) {
            sum += granuSum[i].second;
            // Each line holds a start, the running sum and the start of the next row; the last row
            // ends at itself. With offset 100 and rows (5, 2) and (10, 3) the lines are 100 0 105,
            // 105 2 110 and 110 5 110.
            const int64_t next = i + 1 < granuSum.size() ? granuSum[i + 1].first : granuSum[i].first;
            line(granuSum[i].first + offset, sum, next + offset);
        }
        lines.SaveToFile(file);
    } catch (const std::exception&) {
        // A failure to save the file ends here too, reported with the statement for the table's
        // rows.
        ReportSqlError("SELECT * FROM " + QuoteName(table));
    }
}

}  // namespace sba
