/*
 * Serves the loader of an analysis database: it reads the table catalogue, reads and inserts rows,
 * stores notifications and imports text files in bulk. Catalogue work uses the main connection
 * shared with the database module, while imports use a second one, alternative_, in a thread or in
 * the caller. GetKeyFields and GetJoinTables also remember what they find, and DeleteResultRows
 * relies on that to find orphans. A threaded import shares a TSba_ImportState with the module,
 * whose mutex and Done flag govern waiting, stopping and release. SQL failures are collected in
 * one locked list by AddSqlError.
 */
#include "SbaLoaderMetadataDataModule.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>

#include "Apartment.h"
#include "Clock.h"
#include "DbText.h"
#include "DbTypes.h"
#include "FileSystem.h"
#include "JetText.h"
#include "RegularFile.h"
#include "SbaDatabaseDataModule.h"
#include "SbaMetadataDataModule.h"
#include "SbaSettings.h"
#include "SettingsLog.h"
#include "SqlErrorForm.h"
#include "SysUtils.h"

namespace sba {

namespace {

constexpr int LoaderMDQueryTimeoutSec = 800;
// Pause before an import on a remote server is tried again: three attempts mean up to two pauses,
// 14 seconds.
constexpr uint32_t RetryWaitMs = 7000;
constexpr uint32_t StopWaitMs = 100;
constexpr uint32_t ReleasePollMs = 5;
constexpr size_t NotificationPart = 250;
constexpr size_t NotificationMax = 500;

// The length of a cut of s to at most n bytes that splits no UTF-8 sequence.
size_t Utf8CutLength(const std::string& s, size_t n) {
    // Steps back while the first byte left out is a continuation byte (10xxxxxx). For the bytes 61
    // C3 A9 and n = 2, byte 2 is A9, so the cut moves to 1 and the two-byte character is dropped
    // whole.
    if (n >= s.size()) return s.size();
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return n;
}

// A text longer than a positive size keeps size minus the id's digits of its characters, followed
// by the id, so that truncated names stay distinct and still fit their column.
std::string TruncatedText(const std::string& text, int32_t size, int32_t id) {
    if (size <= 0 || text.size() <= static_cast<size_t>(size)) return text;
    const std::string digits = IntToStr(id);
    // With size 10 and id 123 the first 7 bytes stay and "123" follows. When the id has as many
    // digits as the size, nothing of the text is kept.
    const size_t keep = digits.size() >= static_cast<size_t>(size) ? 0 : static_cast<size_t>(size) - digits.size();
    return text.substr(0, Utf8CutLength(text, keep)) + digits;
}

void CleanText(std::string& text, int32_t dontTouchColumn) {
    // The negative values select a set of replacements, not a column. "a:b,c@d" becomes "a|b c_d"
    // for -3, "a|b_c_d" for -2 and "a:b_c_d" otherwise.
    if (dontTouchColumn == -3) {
        text = StringReplace(text, ":", "|");
        // Runs of six spaces are shortened before commas turn into spaces, so spaces made from
        // commas do not count towards a run.
        text = StringReplace(text, "      ", " ");
        text = StringReplace(text, ",", " ");
        text = StringReplace(text, "@", "_");
    } else if (dontTouchColumn == -2) {
        text = StringReplace(text, ":", "|");
        text = StringReplace(text, ",", "_");
        text = StringReplace(text, "@", "_");
    } else {
        text = StringReplace(text, ",", "_");
        text = StringReplace(text, "@", "_");
    }
}

// The query thread of one bulk import. It marks the shared state done itself when its statement has
// ended (waking the loader's waits), and leaves the state when it frees itself.
class TSba_LoaderImportThread : public TSba_ExecuteQueryThread {
public:
    // The thread holds a share of the state, so the state outlives a module that releases it
    // first.
    explicit TSba_LoaderImportThread(std::shared_ptr<TSba_ImportState> state) : state_(std::move(state)) {}
    ~TSba_LoaderImportThread() override {
        // StopImport uses the thread pointer under this mutex, so the thread cannot disappear
        // while it is being cancelled.
        std::lock_guard lock(state_->Mutex);
        state_->Thread = nullptr;
    }

protected:
    void Execute() override {
        // The end is told only after the thread's work on the clock ended: a waiter may replace the
        // clock as soon as it sees the end.
        struct TDoneGuard {
            TSba_ImportState& State;
            ~TDoneGuard() {
                // Done is set before the waiters are woken, because they test it on waking. Being
                // in a destructor, this also happens when the statement throws; otherwise the
                // loader would wait forever.
                State.Done.store(true);
                NotifyWaiters();
            }
        } guard{*state_};
        // Declared after the guard and therefore destroyed before it, which gives the order
        // described above. Exchanging the two would announce the end while the clock work is still
        // counted.
        const TClockWork work;  // the loader polls for this import
        TSba_ExecuteQueryThread::Execute();
    }

private:
    std::shared_ptr<TSba_ImportState> state_;
};

}  // namespace

// ---- End notification

void TSba_LoaderEndQueryNotification::ThreadEnded(TSba_ImportState& import) {
    // The module's import thread is none from now on.
    import.Thread = nullptr;
}

// ---- Life cycle

TSba_LoaderMetadataDataModule::TSba_LoaderMetadataDataModule()
    : endNotification_(std::make_unique<TSba_LoaderEndQueryNotification>(this)) {
    alternatative_.CommandTimeout = 0;
    alternatative_.LoginPrompt = false;
    // A placeholder with the provider alone; Connect replaces it with the database's own string
    // for loading.
    alternatative_.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;");
    loaderMDQuery_.CommandTimeout = LoaderMDQueryTimeoutSec;
}

TSba_LoaderMetadataDataModule::~TSba_LoaderMetadataDataModule() {
    // A running import uses the second connection and this module's error list: wait for its end.
    ReleaseImportState(true);
    try {
        alternatative_.Close();
    } catch (...) {
    }
}

void TSba_LoaderMetadataDataModule::Connect(TSba_DatabaseDataModule* database) {
    database_ = database;
    // A share of the connection, so it stays valid here even if the database module is destroyed
    // first. Passing nullptr detaches the queries and the command from it.
    mainConnection_ = database ? database->SharedConnection() : nullptr;
    TAdoConnection* connection = mainConnection_.get();
    loaderMetaDataQuery_.SetConnection(connection);
    importTextFileCommand_.SetConnection(connection);
    loaderMDQuery_.SetConnection(connection);
    remoteServer_ = database && database->IsRemoteServer();
    if (!database) return;
    alternatative_.ConnectionTimeout = database->ConnectionTimeout();
    // The second connection uses the load provider for a file database, whatever the main
    // connection is using at the time.
    alternatative_.SetConnectionString(database->GetConnectionString(true));
    try {
        alternatative_.Open();
    } catch (const std::exception&) {
        // The bulk imports open it again before they run, or run on the main connection.
        alternatative_.ClearErrors();
    }
}

TAdoConnection* TSba_LoaderMetadataDataModule::MainConnection() const { return mainConnection_.get(); }

bool TSba_LoaderMetadataDataModule::HideSqlErrors() const { return database_ && database_->HideSqlErrors(); }

// ---- SQL errors

bool TSba_LoaderMetadataDataModule::AddSqlError(const std::string& text, TAdoConnection* connection) {
    try {
        // A threaded import reports into the same list, so it is locked here. CutToColumn uses the
        // same mutex for its counts.
        std::lock_guard lock(sqlErrorsMutex_);
        // False means that the list is full and the entry was dropped; the connection's own errors
        // then stay uncleared. A failure while adding is swallowed and still gives true.
        if (sqlErrors_.Count() >= MaxSqlErrors) return false;
        std::string entry = text;
        if (connection) {
            const std::vector<TDbError> errors = connection->Errors();
            if (!errors.empty()) {
                // The last database error is added to the text, as in "SQL Error: ... ADO
                // :(reason)". The errors are then cleared so that a later entry does not repeat
                // this reason.
                entry += " ADO :(" + errors.back().Description + ")";
                connection->ClearErrors();
            }
        }
        sqlErrors_.Add(entry);
    } catch (...) {
    }
    return true;
}

void TSba_LoaderMetadataDataModule::ShowSqlError(const std::string& sql) const {
    if (HideSqlErrors()) return;
    TSQLErrorForm form;
    form.SqlMemo.SetText(sql);
    form.ShowModal();
}

bool TSba_LoaderMetadataDataModule::OpenStatement(const std::string& sql, const std::string& table, bool showDialog) {
    // The table name goes in as a quoted text literal in place of the marker. Without a table the
    // statement runs as given.
    const std::string text = table.empty() ? sql : StringReplace(sql, ":Table_Name", QuoteSqlString(table));
    // One query object serves the catalogue methods, so opening a statement ends the previous
    // result. Read the rows you need before calling another method that comes through here.
    loaderMetaDataQuery_.Close();
    TAdoConnection* connection = MainConnection();
    if (connection) connection->ClearErrors();
    loaderMetaDataQuery_.SetSQL(text);
    try {
        // Thrown so that a missing connection takes the same path as a failed statement: dialog,
        // error entry and false.
        if (!connection) throw Exception("No database");
        loaderMetaDataQuery_.Open();
        return true;
    } catch (const std::exception&) {
        loaderMetaDataQuery_.Close();
        if (showDialog) ShowSqlError(text);
        AddSqlError("SQL Error: " + text, connection);
        return false;
    }
}

// ---- Catalogue

void TSba_LoaderMetadataDataModule::GetFieldTypes(const std::string& table, TSba_FieldTypes& types) {
    // Reset before the query, so a failed one leaves a count of 0 and not the types of an earlier
    // table.
    types = TSba_FieldTypes{};
    if (!OpenStatement("SELECT DISTINCT [Field Number] ,[Field Type]   FROM MetaData WHERE [Table Name] = "
                       ":Table_Name order by [Field Number];",
                       table))
        return;
    for (; !loaderMetaDataQuery_.Eof(); loaderMetaDataQuery_.Next()) {
        // Types are stored in row order, not by field number. Count goes on past MaxFieldTypes, so
        // a reader must limit its index to the array and not trust Count alone.
        if (types.Count < MaxFieldTypes) {
            const std::string kind = loaderMetaDataQuery_.Fields(1).AsString();
            // Type names other than "double" and "string" are treated as integers.
            uint8_t code = CellKindInteger;
            if (kind == "double") code = CellKindFloat;
            else if (kind == "string") code = CellKindText;
            types.Types[static_cast<size_t>(types.Count)] = code;
        }
        ++types.Count;
    }
}

void TSba_LoaderMetadataDataModule::GetKeyFields(const std::string& table, int32_t& idField,
                                                 std::span<int32_t> indexFields, int32_t& indexCount,
                                                 int32_t& shortNameField, TStringList& joinTables) {
    // These outputs get their defaults here, but idField is written only when an id row is found,
    // so the caller has to initialise it.
    shortNameField = -1;
    indexCount = 0;
    if (OpenStatement(std::string("SELECT DISTINCT [Field Name],[Key],[Field Number] FROM MetaData ") +
                          "WHERE ([Table Name] = :Table_Name ) and (([Key] = 'id') or ([Key] = 'name') or ([Key] = "
                          "'index') or ([Key] = 'short_name')) order by [Field Number];",
                      table)) {
        for (; !loaderMetaDataQuery_.Eof(); loaderMetaDataQuery_.Next()) {
            const std::string key = loaderMetaDataQuery_.Fields(1).AsString();
            const int32_t number = loaderMetaDataQuery_.Fields(2).AsInteger();
            if (key == "id") {
                idField = number;
                // The two lists run in parallel: the same index gives a table and its id column.
                // DeleteResultRows looks them up, so entries must be added to both together.
                if (idColumnTables_.IndexOf(table) < 0) {
                    idColumnTables_.Add(table);
                    idColumnNames_.Add(loaderMetaDataQuery_.Fields(0).AsString());
                }
            } else if (key == "name" || key == "index") {
                // Name and index columns share one array in field order; those beyond its size are
                // dropped and not counted.
                if (static_cast<size_t>(indexCount) < indexFields.size())
                    indexFields[static_cast<size_t>(indexCount++)] = number;
            } else if (key == "short_name") {
                shortNameField = number;
            }
        }
    }
    if (!OpenStatement(std::string("SELECT DISTINCT [Field Name], [Key], [Field Number], [Join Table Name] FROM "
                                   "MetaData ") +
                           "WHERE ([Table Name] = :Table_Name ) and ([Key] = 'index') order by [Field Number];",
                       table))
        return;
    for (; !loaderMetaDataQuery_.Eof(); loaderMetaDataQuery_.Next()) {
        const int32_t number = loaderMetaDataQuery_.Fields(2).AsInteger();
        // The list is indexed by field number and padded with empty strings: number 3 on an empty
        // list creates entries 0 to 3 and fills the last. A negative number has no place in it and
        // is skipped.
        if (number < 0) continue;
        while (joinTables.Count() <= number) joinTables.Add("");
        joinTables.SetString(number, loaderMetaDataQuery_.Fields(3).AsString());
    }
}

// Returns 0 both when no such result exists and when the query failed, so the two cannot be told
// apart here; the failure is in the error list.
int32_t TSba_LoaderMetadataDataModule::GetResultId(const std::string& resultName) {
    if (!OpenStatement("SELECT [Result ID] FROM Result WHERE [Result Name] = " + QuoteSqlString(resultName) + ";") ||
        loaderMetaDataQuery_.Eof() || loaderMetaDataQuery_.Fields(0).IsNull())
        return 0;
    return loaderMetaDataQuery_.Fields(0).AsInteger();
}

int32_t TSba_LoaderMetadataDataModule::GetMaxResultId() {
    // MAX over an empty table still returns one row, holding NULL, so testing Eof alone would not
    // be enough.
    if (!OpenStatement("SELECT MAX([Result ID]) FROM Result;") || loaderMetaDataQuery_.Eof() ||
        loaderMetaDataQuery_.Fields(0).IsNull())
        return 0;
    return loaderMetaDataQuery_.Fields(0).AsInteger();
}

namespace {
int32_t NamesOfRows(TAdoDataSet& query, std::span<std::string> names) {
    int32_t count = 0;
    for (; !query.Eof(); query.Next()) {
        // Rows beyond the span are still counted, so a result larger than the span tells the
        // caller that names are missing.
        if (static_cast<size_t>(count) < names.size()) names[static_cast<size_t>(count)] = query.Fields(0).AsString();
        ++count;
    }
    return count;
}
}  // namespace

// A failed query gives -1, which keeps it apart from 0 for a catalogue without such tables.
int32_t TSba_LoaderMetadataDataModule::GetSecondaryTables(std::span<std::string> names) {
    if (!OpenStatement("SELECT DISTINCT [Table Name] FROM MetaData WHERE [Main Fact Table Flag] = 'no'")) return -1;
    return NamesOfRows(loaderMetaDataQuery_, names);
}

int32_t TSba_LoaderMetadataDataModule::GetMainFactTables(std::span<std::string> names) {
    if (!OpenStatement("SELECT DISTINCT [Table Name] FROM MetaData WHERE [Main Fact Table Flag] = 'yes'")) return -1;
    return NamesOfRows(loaderMetaDataQuery_, names);
}

int32_t TSba_LoaderMetadataDataModule::GetJoinTables(const std::string& table, std::span<std::string> joinTableNames,
                                                     std::span<int32_t> fieldNumbers) {
    if (!OpenStatement("SELECT [Join Table Name], [Field Number] FROM MetaData WHERE ([Table Name]= :Table_Name) and "
                       "([Join Table Name] <> 'nil' );",
                       table))
        return 0;
    TJoinLogEntry* log = nullptr;
    // The log of tables and their join tables feeds IsJoinTableOf and the orphan search in
    // DeleteResultRows. When it is full the names are still returned but not remembered. A second
    // call for the same table takes another entry.
    if (joinLogCount_ < JoinLogCapacity) {
        log = &joinLog_[static_cast<size_t>(joinLogCount_++)];
        log->TableName = table;
        log->JoinTables.Clear();
    }
    int32_t count = 0;
    for (; !loaderMetaDataQuery_.Eof(); loaderMetaDataQuery_.Next()) {
        const std::string joined = loaderMetaDataQuery_.Fields(0).AsString();
        const auto i = static_cast<size_t>(count);
        // Name and number of a join belong together, so a pair is stored only when both spans have
        // room. The count covers the remaining rows as well.
        if (i < joinTableNames.size() && i < fieldNumbers.size()) {
            joinTableNames[i] = joined;
            fieldNumbers[i] = loaderMetaDataQuery_.Fields(1).AsInteger();
        }
        if (log) log->JoinTables.Add(joined);
        ++count;
    }
    return count;
}

bool TSba_LoaderMetadataDataModule::IsJoinTableOf(const std::string& table, const std::string& joinTable) const {
    // Knows only the tables for which GetJoinTables has already run; for others the answer is
    // false whatever the catalogue says.
    for (int32_t i = 0; i < joinLogCount_; ++i) {
        const TJoinLogEntry& entry = joinLog_[static_cast<size_t>(i)];
        if (entry.TableName == table && entry.JoinTables.IndexOf(joinTable) >= 0) return true;
    }
    return false;
}

void TSba_LoaderMetadataDataModule::GetJoinFieldNumbers(const std::string& table, const TStringList& names,
                                                        TSba_FieldNumbers& other, TSba_FieldNumbers& named) {
    if (!OpenStatement("SELECT [Field Name],[Field Number] from [MetaData] where [Table Name] = " +
                       QuoteSqlString(table) + " and [Join Table Name] <> 'nil'"))
        return;
    for (; !loaderMetaDataQuery_.Eof(); loaderMetaDataQuery_.Next()) {
        const int32_t number = loaderMetaDataQuery_.Fields(1).AsInteger();
        // Splits the joined fields by whether the caller listed their name. The numbers are
        // appended, so both targets must start empty for a fresh result.
        TSba_FieldNumbers& target = names.IndexOf(loaderMetaDataQuery_.Fields(0).AsString()) >= 0 ? named : other;
        target.Numbers.push_back(number);
        ++target.Count;
    }
}

bool TSba_LoaderMetadataDataModule::GetJoinTablesOfFields(const TStringList& fields, TStringList& tables) {
    // Without fields the statement would contain an empty condition, so it is not sent.
    if (fields.Count() == 0) return false;
    std::string sql = "SELECT Distinct([Join Table Name]) from [MetaData] where ([Field Name] = " +
                      QuoteSqlString(fields[0]);
    for (int i = 1; i < fields.Count(); ++i) sql += " or [Field Name] = " + QuoteSqlString(fields[i]);
    sql += ") and [Main Fact Table Flag] = 'yes';";
    // No dialog is shown for a failure here, but it still enters the error list. Names found are
    // appended to tables.
    if (!OpenStatement(sql, std::string(), false)) return false;
    for (; !loaderMetaDataQuery_.Eof(); loaderMetaDataQuery_.Next()) tables.Add(loaderMetaDataQuery_.Fields(0).AsString());
    return true;
}

// ---- Rows

std::unique_ptr<TAdoTable> TSba_LoaderMetadataDataModule::OpenTable(const std::string& name, bool withRows) {
    auto table = std::make_unique<TAdoTable>();
    table->SetConnection(MainConnection());
    table->SetTableName(name);
    // The impossible condition opens the table with its columns but without rows, which is enough
    // for inserting and avoids reading a large table.
    if (!withRows) table->SetFilter("1 = 0");
    table->Open();
    table->First();
    return table;
}

void TSba_LoaderMetadataDataModule::CloseTable(std::unique_ptr<TAdoTable>& table) {
    try {
        if (table) table->Close();
    } catch (...) {
    }
    // The object is freed even if closing it failed, so the caller's pointer is null afterwards in
    // either case.
    table.reset();
}

int TSba_LoaderMetadataDataModule::GetRecordCount(TAdoDataSet& dataSet) { return dataSet.RecordCount(); }

void TSba_LoaderMetadataDataModule::ReadRecord(TAdoDataSet& table, std::span<TSba_DbCell> cells, int count) {
    // Cells and fields are matched by position, and the shortest of the three limits decides, so
    // neither a short buffer nor a narrow table is overrun.
    const int n = std::min({count, table.FieldCount(), static_cast<int>(cells.size())});
    for (int i = 0; i < n; ++i) {
        TSba_DbCell& cell = cells[static_cast<size_t>(i)];
        TAdoField& field = table.Fields(i);
        // The declared kind selects which value is filled; the cell's other values and its Kind
        // keep what they held before.
        switch (cell.DeclaredKind) {
        case CellKindInteger: cell.IntValue = field.AsInteger(); break;
        case CellKindFloat: cell.FloatValue = field.AsFloat(); break;
        case CellKindText: cell.TextValue = field.AsString(); break;
        default: break;
        }
    }
    // Moves on to the next row, so a loop needs no Next of its own but has to test Eof before each
    // call.
    table.Next();
}

void TSba_LoaderMetadataDataModule::InsertCells(TAdoDataSet& table, std::span<TSba_DbCell> cells) {
    try {
        // Kept apart from the block below: if no new row could be started, there is none to
        // cancel.
        table.Append();
    } catch (const std::exception& e) {
        AddSqlError(e.what(), table.Connection());
        return;
    }
    try {
        const int n = std::min(table.FieldCount(), static_cast<int>(cells.size()));
        // The first cell is taken as the row's id, which CutToColumn puts at the end of shortened
        // texts. This relies on the id being the first column.
        const int32_t id = cells.empty() ? 0 : cells[0].IntValue;
        for (int i = 0; i < n; ++i) {
            const TSba_DbCell& cell = cells[static_cast<size_t>(i)];
            TAdoField& field = table.Fields(i);
            switch (cell.DeclaredKind) {
            case CellKindInteger: field.SetAsInteger(cell.IntValue); break;
            case CellKindFloat: field.SetAsFloat(cell.FloatValue); break;
            case CellKindText: field.SetAsString(CutToColumn(table, i, cell.TextValue, cell.Size, id)); break;
            default: break;
            }
        }
        table.Post();
    } catch (const std::exception& e) {
        AddSqlError(e.what(), table.Connection());
        try {
            // A row that failed halfway is withdrawn so that the next Append starts clean. The
            // caller learns of the failure from the error list alone.
            if (table.State() == TDataSetState::dsInsert) table.Cancel();
        } catch (...) {
        }
    }
}

void TSba_LoaderMetadataDataModule::InsertRecord(TAdoDataSet& table, std::span<TSba_DbCell> cells) {
    InsertCells(table, cells);
}

void TSba_LoaderMetadataDataModule::InsertCleanedRecord(TAdoDataSet& table, std::span<TSba_DbCell> cells,
                                                        int32_t dontTouchColumn) {
    const int32_t id = cells.empty() ? 0 : cells[0].IntValue;
    for (size_t i = 0; i < cells.size(); ++i) {
        TSba_DbCell& cell = cells[i];
        if (cell.DeclaredKind != CellKindText) continue;
        // The column named by dontTouchColumn keeps its characters. A negative value matches no
        // column, so every text is then cleaned, by the rules of that value.
        if (static_cast<int32_t>(i) != dontTouchColumn) CleanText(cell.TextValue, dontTouchColumn);
        // Cut after cleaning, since cleaning can shorten a text. The result goes back into the
        // caller's cell, so InsertCells finds a text that already fits and does not count the cut
        // twice.
        cell.TextValue = CutToColumn(table, static_cast<int>(i), cell.TextValue, cell.Size, id);
    }
    InsertCells(table, cells);
}

namespace {

// The schema's spelling of a column by "<table>.<column>" in lower case: a server names its columns in
// lower case, and the warnings name them as the file kind does.
std::string SchemaColumnSpelling(const std::string& table, const std::string& column) {
    // Built once, on first use, and kept for the life of the process. If the schema file cannot be
    // read the map stays empty and names come back as they were passed in.
    static const std::map<std::string, std::string> spellings = [] {
        std::map<std::string, std::string> names;
        std::string schema;
        if (!ReadRegularFile(GetDataPath() + "loader.sql", schema)) return names;
        const std::string create = "CREATE TABLE [";
        for (size_t at = schema.find(create); at != std::string::npos; at = schema.find(create, at)) {
            at += create.size();
            // A definition reaches from the "]" after the table name to the next ");", and each
            // bracketed name in between is entered. "CREATE TABLE [Result] ([Result ID] int);"
            // gives the key "result.result id" with the spelling "Result ID".
            const size_t nameEnd = schema.find(']', at), end = schema.find(");", at);
            if (nameEnd == std::string::npos || end == std::string::npos) break;
            const std::string tableName = LowerCase(schema.substr(at, nameEnd - at));
            for (size_t open = schema.find('[', nameEnd); open != std::string::npos && open < end;
                 open = schema.find('[', open + 1)) {
                const size_t close = schema.find(']', open);
                if (close == std::string::npos || close > end) break;
                const std::string name = schema.substr(open + 1, close - open - 1);
                names.emplace(tableName + "." + LowerCase(name), name);
                // The search goes on after the closing bracket, so the text inside a name is not
                // scanned again.
                open = close;
            }
        }
        return names;
    }();
    const auto it = spellings.find(LowerCase(table) + "." + LowerCase(column));
    return it == spellings.end() ? column : it->second;
}

}  // namespace

std::string TSba_LoaderMetadataDataModule::CutToColumn(TAdoDataSet& table, int column, const std::string& raw,
                                                       int32_t size, int32_t id) {
    // No size means no limit, and the text is returned without conversion.
    if (size <= 0) return raw;
    // The size is of what the database stores: the text as UTF-8.
    const std::string text = DbText(raw);
    if (text.size() <= static_cast<size_t>(size)) return text;
    // The table's name is known only when the data set is a TAdoTable; for another data set the
    // warning has an empty name in that place.
    const auto* named = dynamic_cast<const TAdoTable*>(&table);
    const std::string tableName = named ? named->TableName() : std::string();
    const std::string key =
        "<" + tableName + "> column <" +
        (column < table.FieldCount() ? SchemaColumnSpelling(tableName, table.Fields(column).FieldName()) : std::string()) +
        ">";
    {
        // Counts per column instead of storing a line for each text, so a large load with many
        // cuts yields one warning per column.
        std::lock_guard lock(sqlErrorsMutex_);
        TCutColumn& cut = cutTexts_[key];
        ++cut.Count;
        cut.Size = size;
    }
    return TruncatedText(text, size, id);
}

std::vector<std::string> TSba_LoaderMetadataDataModule::CutTextWarnings() const {
    // Reads under the lock because another thread may be counting a cut. The counts are not reset,
    // so a second call reports the earlier cuts again.
    std::lock_guard lock(sqlErrorsMutex_);
    std::vector<std::string> lines;
    for (const auto& [column, cut] : cutTexts_)
        lines.push_back("75016 Text : " + IntToStr(cut.Count) + " texts for table " + column + " are longer than its " +
                        IntToStr(cut.Size) + " bytes and were cut to them, the row id at their end");
    return lines;
}

void TSba_LoaderMetadataDataModule::DeleteResultRows(const std::string& table, int32_t resultId, bool orphansOnly) {
    // Tables with "Status" in their name are exempt and keep their rows.
    if (table.find("Status") != std::string::npos) return;
    std::string sql = "DELETE FROM " + TableRef(table) + " WHERE [Result ID] =" + IntToStr(resultId) + ";";
    if (orphansOnly) {
        // Finding orphans needs the id column noted by GetKeyFields and the joins logged by
        // GetJoinTables. If either is absent for this table, the statement above stands and
        // deletes by result id.
        const int at = idColumnTables_.IndexOf(table);
        const std::string key = at >= 0 ? idColumnNames_[at] : std::string();
        std::string conditions;
        for (int32_t i = 0; i < joinLogCount_ && !key.empty(); ++i) {
            const TJoinLogEntry& entry = joinLog_[static_cast<size_t>(i)];
            if (entry.JoinTables.IndexOf(table) < 0) continue;
            // The first condition starts without its "([", which the final statement supplies;
            // later ones bring " AND ([" themselves. For key K and tables A and B this reads: K
            // not in A's K values AND K not in B's. A row goes only when no logged table refers to
            // it, and resultId plays no part.
            conditions += (conditions.empty() ? "" : " AND ([") + StringReplace(key, "]", "]]") +
                          "] NOT IN (SELECT DISTINCT " + QuoteName(key) + " FROM " + TableRef(entry.TableName) + " ))";
        }
        if (!conditions.empty()) sql = "DELETE FROM " + TableRef(table) + " WHERE (([" + conditions + ");";
    }
    try {
        if (!MainConnection()) throw Exception("No database");
        importTextFileCommand_.SetCommandText(sql);
        importTextFileCommand_.Execute();
    } catch (const std::exception&) {
        ShowSqlError(sql);
        AddSqlError("SQL Error: " + sql, MainConnection());
    }
}

bool TSba_LoaderMetadataDataModule::InsertValues(const std::string& table, const TStringList& values) {
    std::string sql = "INSERT INTO " + TableRef(table) + " VALUES (";
    // The values are joined as they are, so texts must arrive already quoted. No columns are named
    // either, so the list must follow the table's column order and be complete.
    for (int i = 0; i < values.Count(); ++i) sql += (i ? "," : "") + values[i];
    sql += ");";
    TAdoConnection* connection = MainConnection();
    try {
        if (!connection) throw Exception("No database");
        connection->Execute(sql);
        return true;
    } catch (const std::exception&) {
        AddSqlError("SQL Error: " + sql, connection);
        return false;
    }
}

// ---- Notifications

bool TSba_LoaderMetadataDataModule::WriteNotification(const std::string& propertyName, const std::string& value,
                                                      double fVal1, double fVal2, int32_t intVal,
                                                      const std::string& addInfo) {
    std::string value1;
    std::string value2;
    // Up to 250 bytes go into the first part, with two spaces as the second, which
    // ReadNotification trims off. From 251 to 499 bytes the value is split between the parts, and
    // from 500 on a fixed placeholder is stored in its place.
    if (value.size() <= NotificationPart) {
        value1 = value;
        value2 = "  ";
    } else if (value.size() < NotificationMax) {
        // The cut falls at byte 250, or a little earlier when a UTF-8 character would be split
        // there; the rest, with that character, goes into the second part.
        const size_t cut = Utf8CutLength(value, NotificationPart);
        value1 = value.substr(0, cut);
        value2 = value.substr(cut);
    } else {
        value1 = "Dummy1";
        value2 = ",Dummy2";
    }
    TAdoConnection* connection = MainConnection();
    // The old row is removed first so that a property has one row. If that fails it is recorded
    // and the insert is tried all the same.
    const std::string del = "Delete from [Notifications] where [Property Name] =" + QuoteSqlString(propertyName) + ";";
    try {
        if (!connection) throw Exception("No database");
        connection->Execute(del);
    } catch (const std::exception&) {
        AddSqlError("SQL Error: " + del, connection);
    }
    TStringList values;
    values.Add(QuoteSqlString(propertyName));
    values.Add(QuoteSqlString(value1));
    values.Add(QuoteSqlString(value2));
    // The number must have a decimal point whatever the locale: a decimal comma would read as one
    // more value in the list.
    values.Add(FloatToDotText(fVal1));
    values.Add(FloatToDotText(fVal2));
    values.Add(IntToStr(intVal));
    values.Add(QuoteSqlString(addInfo));
    return InsertValues("Notifications", values);
}

bool TSba_LoaderMetadataDataModule::ReadNotification(TDBNotificationRec& rec) {
    // PropertyName is the input and the other members are the output. When no row is found they
    // are left as they were.
    if (!OpenStatement("SELECT * FROM [Notifications] WHERE [Property Name] = " + QuoteSqlString(rec.PropertyName) +
                       ";") ||
        loaderMetaDataQuery_.Eof())
        return false;
    try {
        TAdoDataSet& q = loaderMetaDataQuery_;
        // The parts are joined before trimming, so spaces at the split survive and only the outer
        // ones go, including the two written for a short value.
        rec.Value = Trim(q.FieldByName("Property Value1").AsString() + q.FieldByName("Property Value2").AsString());
        rec.FVal1 = q.FieldByName("FVal1").IsNull() ? 0 : q.FieldByName("FVal1").AsFloat();
        rec.FVal2 = q.FieldByName("FVal2").IsNull() ? 0 : q.FieldByName("FVal2").AsFloat();
        rec.IntVal = q.FieldByName("IntVal").IsNull() ? 0 : q.FieldByName("IntVal").AsInteger();
        rec.AddInfo = q.FieldByName("Add Info").AsString();
        return true;
    } catch (const std::exception& e) {
        AddSqlError(e.what(), MainConnection());
        return false;
    }
}

// ---- Bulk import

std::string TSba_LoaderMetadataDataModule::JetImportSql(const std::string& tableName, const std::string& dir,
                                                         const std::string& fileName) const {
    // The text driver presents the file as a table. There is no column list on either side, so the
    // file's columns must be in the order of the target table.
    return "Insert into " + TableRef(tableName) + " select * FROM " + JetTextSource(dir, "database") + "." + fileName + ";";
}

std::string TSba_LoaderMetadataDataModule::BulkInsertSql(const std::string& tableName, const std::string& path) const {
    const std::string databaseName = database_ ? database_->DataBaseName() : std::string();
    const std::string delimiter(1, GetListDelimiter());
    // The server opens the path itself, so it must be valid on the server's machine. The row
    // terminator is sent as a backslash and an "n", which the server interprets, and the field
    // terminator has to match the one the file was written with.
    return "BULK INSERT " + databaseName + ".dbo." + QuoteName(tableName) + " FROM " + QuoteSqlString(path) +
           " WITH (FIELDTERMINATOR =" + QuoteSqlString(delimiter) + ",ROWTERMINATOR = '\\n')";
}

void TSba_LoaderMetadataDataModule::ReleaseImportState(bool wait) {
    // A local share keeps the state alive through the loop, where ProcessMessages may run code
    // that releases the member.
    std::shared_ptr<TSba_ImportState> state = importState_;
    if (!state) return;
    if (!state->Done.load()) {
        // Without wait a running import is left untouched and stays registered, so the call then
        // has no effect.
        if (!wait) return;
        while (!state->Done.load()) {
            ProcessMessages();
            Wait(ReleasePollMs, [&state] { return state->Done.load(); });
        }
    }
    {
        // The thread's end notification no longer reaches this module.
        std::lock_guard lock(state->Mutex);
        state->Notification = nullptr;
    }
    importState_.reset();
}

// The second connection logs in enlisted, so that a cancel of the import ends a log-in the server
// keeps waiting.
void TSba_LoaderMetadataDataModule::OpenAlternative() {
    const TEnlistedConnection enlisted(alternatative_);
    alternatative_.Open();
}

void TSba_LoaderMetadataDataModule::StartImportThread(const std::string& sql, bool copyFirst,
                                                      const std::string& sourcePath, const std::string& targetPath) {
    // One import at a time on the second connection.
    ReleaseImportState(true);
    try {
        OpenAlternative();
    } catch (const EDatabaseError& e) {
        // A refusal because of the connection limit moves the import to the main connection, where
        // it runs before this method returns. Other failures are recorded and the import does not
        // take place.
        if (!IsConnectionLimitRefusal(e)) {
            AddSqlError("SQL Error: " + sql, &alternatative_);
            return;
        }
        // The refusal has been dealt with, so it must not appear as the reason in a later error
        // entry.
        alternatative_.ClearErrors();
        RunOnOwnConnection(sql, copyFirst, sourcePath, targetPath);
        return;
    } catch (const std::exception&) {
        AddSqlError("SQL Error: " + sql, &alternatative_);
        return;
    }
    auto state = std::make_shared<TSba_ImportState>();
    // The thread frees itself when it ends, so nothing here may delete it; after Resume the
    // pointer is reached through the state and its mutex.
    auto* thread = new TSba_LoaderImportThread(state);
    thread->SetLoaderJob(this);
    thread->SQL = sql;
    thread->CopyFirst = copyFirst;
    thread->SourcePath = sourcePath;
    thread->TargetPath = targetPath;
    // The handler captures the state and not the module. Once ReleaseImportState has cleared
    // Notification, a late end no longer touches a module that may be gone.
    thread->OnTerminate = [state](TThread&) {
        std::lock_guard lock(state->Mutex);
        if (state->Notification) state->Notification->ThreadEnded(*state);
        state->Thread = nullptr;
    };
    {
        std::lock_guard lock(state->Mutex);
        state->Thread = thread;
        state->Notification = endNotification_.get();
    }
    // The state is complete and registered before the thread is resumed, so even an import that
    // ends at once finds it, and IsImportRunning is right from the start.
    importState_ = state;
    thread->Resume();
}

void TSba_LoaderMetadataDataModule::ImportDataFromFile(TAdoDataSet* table, const std::string& tableName,
                                                       const std::string& dir, const std::string& fileName) {
    // Closed so that the loader's own open table does not stand in the way of the import into it.
    if (table) table->Close();
    const std::string sql = database_ && database_->DBType() == 2 ? BulkInsertSql(tableName, dir + fileName)
                                                                   : JetImportSql(tableName, dir, fileName);
    WriteLogLine("ImportDataFromFile " + sql, 3);
    // Usually returns while the import is still running; IsImportRunning tells when it is over,
    // and failures arrive in the error list.
    StartImportThread(sql, false, std::string(), std::string());
}

void TSba_LoaderMetadataDataModule::ImportDataFromRemoteFile(const std::string& tableName, const std::string& fileName,
                                                             const std::string& sourcePath,
                                                             const std::string& targetPath, bool copyFirst) {
    const std::string storage = database_ ? database_->PhStorageLoc() : std::string();
    // The statement names the file in the server's storage folder, while sourcePath and targetPath
    // describe how the thread gets it there when copyFirst is set.
    const std::string sql = BulkInsertSql(tableName, storage + fileName);
    WriteLogLine("ImportDataFromRemoteFile " + sql, 3);
    StartImportThread(sql, copyFirst, sourcePath, targetPath);
}

void TSba_LoaderMetadataDataModule::ImportDataFromFileNoThread(TAdoDataSet* table, const std::string& tableName,
                                                               const std::string& dir, const std::string& fileName) {
    int attempts = remoteServer_ ? 3 : 1;
    if (table) table->Close();
    std::string sql;
    if (database_ && database_->DBType() == 2) {
        // A remote server cannot read this computer's folder, so it is given its own storage
        // folder; the file must already be there, since this method copies nothing.
        const std::string folder = remoteServer_ ? database_->PhStorageLoc() : dir;
        sql = BulkInsertSql(tableName, folder + fileName);
    } else {
        sql = JetImportSql(tableName, dir, fileName);
    }
    WriteLogLine("ImportDataFromFileNoThread " + sql, 3);
    // Never beside a running import on the same connection.
    ReleaseImportState(true);
    while (attempts > 0) {
        --attempts;
        alternatative_.ClearErrors();
        try {
            OpenAlternative();
        } catch (const EDatabaseError& e) {
            // A refused extra connection is not worth retrying: the import runs on the main
            // connection instead. After other open failures the loop goes on to Execute, whose
            // outcome decides whether the attempt counts.
            if (IsConnectionLimitRefusal(e)) {
                alternatative_.ClearErrors();
                RunOnOwnConnection(sql, false, std::string(), std::string());
                return;
            }
        } catch (const std::exception&) {
        }
        try {
            alternatative_.Execute(sql);
            // Rows the import left out, one line each.
            for (const TDbError& warning : alternatative_.Errors()) AddSqlError(warning.Description, nullptr);
            alternatative_.ClearErrors();
            break;
        } catch (const std::exception&) {
            // An error is recorded for the last attempt only, so an import that succeeds on a
            // retry leaves no entry for the earlier failures.
            if (attempts > 0) Sleep(RetryWaitMs);
            else AddSqlError("SQL Error: " + sql, &alternatative_);
        }
    }
    try {
        alternatative_.Close();
    } catch (...) {
    }
}

void TSba_LoaderMetadataDataModule::RunOnOwnConnection(const std::string& sql, bool copyFirst,
                                                       const std::string& sourcePath, const std::string& targetPath) {
    TAdoConnection* connection = MainConnection();
    std::string copyError;
    try {
        if (!connection) throw Exception("No database");
        std::error_code same;
        // When both paths lead to the same file there is nothing to copy. The error code overload
        // does not throw for a missing target but returns false, and the copy goes ahead.
        if (copyFirst && !std::filesystem::equivalent(sourcePath, targetPath, same) &&
            !CopyFile(sourcePath, targetPath, false)) {
            // The reason is kept in copyError because the handler below does not read the
            // exception's text; it is added to the recorded statement.
            copyError = " (cannot copy \"" + sourcePath + "\" to \"" + targetPath + "\": " + SysErrorMessage(errno) + ")";
            throw Exception("copy failed");
        }
        // Cleared so that what is left after the statement is its own warnings.
        connection->ClearErrors();
        connection->Execute(sql);
        // Rows the import left out, one line each.
        for (const TDbError& warning : connection->Errors()) AddSqlError(warning.Description, nullptr);
        connection->ClearErrors();
    } catch (const std::exception&) {
        AddSqlError("SQL Error: " + sql + copyError, connection);
    }
}

bool TSba_LoaderMetadataDataModule::IsImportRunning() const { return importState_ && !importState_->Done.load(); }

void TSba_LoaderMetadataDataModule::StopImport() {
    std::shared_ptr<TSba_ImportState> state = importState_;
    if (!state) return;
    try {
        // Held while the thread is cancelled: its destructor needs the same mutex, so the object
        // stays valid up to Terminate. A null Thread means that the import has ended already.
        std::lock_guard lock(state->Mutex);
        if (!state->Thread) return;
        loaderMetaDataQuery_.Close();
        importTextFileCommand_.Cancel();
        if (TAdoConnection* connection = importTextFileCommand_.Connection()) connection->Cancel();
        // The import may be inside a statement on this connection, where Terminate alone would not
        // reach it until the statement returns.
        alternatative_.Cancel();
        state->Thread->Terminate();
    } catch (...) {
        AddSqlError("Failed to stop Import.", nullptr);
        return;
    }
    // Outside the locked block, because the ending thread needs the mutex too. The wait is at most
    // 100 ms, so the import may still be running when this method returns.
    Wait(StopWaitMs, [&state] { return state->Done.load(); });
    // A thread still inside its statement closes the connection itself when it ends.
    if (state->Done.load()) {
        try {
            alternatative_.Close();
        } catch (...) {
            AddSqlError("Failed to stop Import.", nullptr);
        }
    }
}

// ---- Loader query

TAdoDataSet* TSba_LoaderMetadataDataModule::OpenLoaderQuery(const std::string& sql, bool forwardOnly) {
    loaderMDQuery_.Close();
    // Forward only reads a large result in one pass, with a server cursor, background fetching and
    // 10000 rows cached. Otherwise a client-side keyset cursor allows moving back and forth.
    loaderMDQuery_.CursorType = forwardOnly ? TCursorType::ctOpenForwardOnly : TCursorType::ctKeyset;
    loaderMDQuery_.CursorLocation = forwardOnly ? TCursorLocation::clUseServer : TCursorLocation::clUseClient;
    loaderMDQuery_.AsyncFetch = forwardOnly;
    loaderMDQuery_.CacheSize = forwardOnly ? 10000 : 1;
    loaderMDQuery_.SetCommandText(sql);
    TAdoConnection* connection = MainConnection();
    try {
        if (!connection) throw Exception("No database");
        connection->ClearErrors();
        loaderMDQuery_.Open();
    } catch (const std::exception&) {
        loaderMDQuery_.Close();
        ShowSqlError(sql);
        AddSqlError("SQL Error: " + sql, connection);
        return nullptr;
    }
    // An empty result and a failure both give nullptr. The data set returned belongs to this
    // module and is closed by the next call, so the caller must not free it or keep it.
    return loaderMDQuery_.IsEmpty() ? nullptr : &loaderMDQuery_;
}

void TSba_LoaderMetadataDataModule::RecordsetToArray(TAdoDataSet* recordset, TMatrix& rows) {
    TSba_MetadataDataModule::RecordsetToArray(recordset, rows);
}

void TSba_LoaderMetadataDataModule::QueryToArray(const std::string& sql, TMatrix& rows) {
    rows.clear();
    // The query may come back as nullptr, so the conversion has to accept that; rows was emptied
    // above and holds nothing from an earlier call.
    RecordsetToArray(OpenLoaderQuery(sql, false), rows);
}

}  // namespace sba
