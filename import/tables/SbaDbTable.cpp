/*
 * Holds one row of a table in Cells and writes it either straight to the database or as a line of
 * a text file for bulk import. Open loads column names and sizes; it is needed for direct access
 * but not for writing files. The first row written to a file creates it through StartTextFile,
 * EndFileRow finishes each line and watches the file's size, and CloseTextFile must run before the
 * file is imported. A file failure is remembered in fileFailed_: later rows are counted as dropped
 * and ImportTextFile throws, so a partial file is not imported.
 */
#include "SbaDbTable.h"

#include <charconv>

#include "DbTypes.h"
#include "FileSystem.h"
#include "FileUtils.h"
#include "SbaDatabaseDataModule.h"
#include "SbaLoaderMetadataDataModule.h"
#include "SbaSettings.h"
#include "SysUtils.h"

namespace sba {

TSba_DbTable::TSba_DbTable(TSba_LoaderMetadataDataModule* loaderMetadata, const std::string& tableName)
    : LoaderMetadata(loaderMetadata), TableName(tableName), TempDir(GetTempDir()) {
    TSba_FieldTypes types;
    if (LoaderMetadata) LoaderMetadata->GetFieldTypes(TableName, types);
    // Bounded by both the cell array and the type array, since the loop below indexes the two
    // together.
    ColumnCount = std::min<int32_t>({types.Count, MaxTableColumns, MaxFieldTypes});
    for (int32_t c = 0; c < ColumnCount; ++c) {
        Cells[static_cast<size_t>(c)].Kind = types.Types[static_cast<size_t>(c)];
        // DeclaredKind keeps the type of the table's column, while Kind follows what was last
        // stored, as SetString shows. WriteRow goes by the declared one.
        Cells[static_cast<size_t>(c)].DeclaredKind = types.Types[static_cast<size_t>(c)];
    }
}

TSba_DbTable::~TSba_DbTable() {
    // Writes what is still buffered; with no table object left to ask, its result is not kept.
    writer_.Close();
    if (LoaderMetadata && DataSet) LoaderMetadata->CloseTable(DataSet);
}

void TSba_DbTable::ThrowColumnOutOfRange(int column) const {
    throw Exception("Column " + IntToStr(column) + " is out of range in table " + TableName);
}

bool TSba_DbTable::ServerKind() const {
    // Decides the form of the text file: the server kind gets no header line and no quoting.
    // Without a module or database the answer is false, so the header and quoting are used.
    return LoaderMetadata && LoaderMetadata->Database() && LoaderMetadata->Database()->DBType() == 2;
}

// ---- Cells

void TSba_DbTable::SetString(int column, const std::string& value) {
    TSba_DbCell& cell = Cell(column);
    cell.TextValue = value;
    cell.Kind = CellKindText;
}

int32_t TSba_DbTable::GetInt(int column) const {
    const TSba_DbCell& cell = Cell(column);
    // Either kind is enough, so a column declared integer can still be read as one after SetString
    // has changed its Kind.
    if (cell.DeclaredKind != CellKindInteger && cell.Kind != CellKindInteger)
        throw Exception("The Field type must be integer");
    return cell.IntValue;
}

double TSba_DbTable::GetFloat(int column) const {
    const TSba_DbCell& cell = Cell(column);
    if (cell.DeclaredKind != CellKindFloat && cell.Kind != CellKindFloat) throw Exception("The Field type must be double");
    return cell.FloatValue;
}

std::string TSba_DbTable::GetString(int column) const {
    std::string text;
    AppendString(column, text);
    return text;
}

// Appends instead of returning a text, so a key of several columns can be built in one string.
// Integer cells are written as digits, which lets them be part of a key.
void TSba_DbTable::AppendString(int column, std::string& out) const {
    const TSba_DbCell& cell = Cell(column);
    if (cell.DeclaredKind == CellKindText || cell.Kind == CellKindText) {
        out += cell.TextValue;
        return;
    }
    if (cell.Kind != CellKindInteger && cell.Kind != 3) throw Exception("The Field type must be string");
    char digits[16];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, cell.IntValue).ptr);
}

// ---- Table

void TSba_DbTable::Open() {
    if (IsOpen()) return;
    if (!LoaderMetadata) throw Exception("Table " + TableName + " has no loader module");
    DataSet.reset();
    // A table that answers false to ReadsRows is opened without asking for its existing rows.
    DataSet = LoaderMetadata->OpenTable(TableName, ReadsRows());
    columnNames_ = DataSet->FieldNames();
    // Names beyond MaxTableColumns are kept in columnNames_ but have no cell, which is why
    // GetColumnSize checks the index again.
    const int n = std::min(DataSet->FieldCount(), MaxTableColumns);
    for (int i = 0; i < n; ++i) {
        TAdoField& field = DataSet->Fields(i);
        // Memo and blob columns have no useful length limit; they get size 0.
        const bool unsized = field.DataType() == TFieldType::ftMemo || field.DataType() == TFieldType::ftBlob;
        Cells[static_cast<size_t>(i)].Size = unsized ? 0 : field.Size();
    }
    // Comes last because overrides look up columns by name, and FindColumn needs the open table
    // and its names.
    PrepareColumns();
}

void TSba_DbTable::Close(bool deleteFile) {
    if (LoaderMetadata) LoaderMetadata->CloseTable(DataSet);
    DataSet.reset();
    // With deleteFile false only the data set is closed; a text file being written stays open and
    // can take more rows.
    if (FileName.empty() || !deleteFile) return;
    // The writer has to let go of the file before it is deleted.
    CloseTextFile();
    DeleteFile(TempDir + FileName);
    // In the remote case a copy may lie in the server's folder as well.
    if (LoaderMetadata && LoaderMetadata->RemoteServer()) PrepareFileForWrite(GetServerFileName());
}

void TSba_DbTable::CloseTextFile() {
    if (!FileClosed && FileStarted) {
        // Rows may still be in the buffer, so this close can be the first to show a full disk.
        if (!writer_.Close()) RecordFileFailure(writer_.Error());
    }
    FileClosed = true;
}

void TSba_DbTable::ResetTextFile() {
    CloseTextFile();
    // The next row then starts a file under a new name. fileFailed_ is not cleared, so a table
    // that has lost rows stays failed.
    FileStarted = false;
    RowCount = 0;
}

void TSba_DbTable::ImportTextFile(const std::string& dir, bool useThread) {
    if (!LoaderMetadata) return;
    CloseTextFile();  // its last write may be the one that fails
    if (fileFailed_) throw Exception(FileFailureText());
    // No file was started, so there are no rows to import and this is not an error.
    if (!FileStarted) return;
    if (useThread) LoaderMetadata->ImportDataFromFile(DataSet.get(), TableName, dir, FileName);
    else LoaderMetadata->ImportDataFromFileNoThread(DataSet.get(), TableName, dir, FileName);
}

void TSba_DbTable::StopImport() {
    if (LoaderMetadata) LoaderMetadata->StopImport();
}

std::string TSba_DbTable::GetServerFileName() const {
    const TSba_DatabaseDataModule* database = LoaderMetadata ? LoaderMetadata->Database() : nullptr;
    // The two parts are joined directly, so the storage location has to end with its own
    // separator.
    return (database ? database->StorageLoc() : std::string()) + FileName;
}

int TSba_DbTable::FindColumn(const std::string& name) const {
    // Answers -1 for a closed table even though columnNames_ is kept after Close for the header of
    // the text file.
    if (!IsOpen()) return -1;
    for (size_t i = 0; i < columnNames_.size(); ++i)
        if (SameText(columnNames_[i], name)) return static_cast<int>(i);
    return -1;
}

int32_t TSba_DbTable::GetColumnSize(const std::string& name) const {
    const int column = FindColumn(name);
    // An unknown column and one without a size limit both give 0.
    return column < 0 || column >= MaxTableColumns ? 0 : Cells[static_cast<size_t>(column)].Size;
}

std::string TSba_DbTable::GetColumnName(int index) const {
    if (!IsOpen() || index < 0 || static_cast<size_t>(index) >= columnNames_.size()) return std::string();
    return columnNames_[static_cast<size_t>(index)];
}

// Answers -1 alike for no module, no matching row, a null id and a failed query, so a caller
// cannot tell these cases apart.
int32_t TSba_DbTable::GetEventId(const std::string& eventName, const std::string& tableName) {
    if (!LoaderMetadata) return -1;
    const std::string sql = "SELECT [Event ID] FROM " + QuoteName(tableName) + " WHERE [Event Name] = " +
                            QuoteSqlString(eventName) + ";";
    try {
        TAdoDataSet* rows = LoaderMetadata->OpenLoaderQuery(sql, false);
        if (!rows || rows->Eof() || rows->Fields(0).IsNull()) return -1;
        return rows->Fields(0).AsInteger();
    } catch (const std::exception&) {
        return -1;
    }
}

void TSba_DbTable::ReadRow() {
    if (!IsOpen()) Open();
    LoaderMetadata->ReadRecord(*DataSet, Cells, ColumnCount);
}

// ---- Text files

std::vector<std::string> TSba_DbTable::ColumnNamesOfTable() const {
    // Without its rows: a fact table of earlier imports can be large.
    TSba_DatabaseDataModule* database = LoaderMetadata ? LoaderMetadata->Database() : nullptr;
    if (!database) return {};
    try {
        TAdoQuery query;
        query.SetConnection(&database->Connection());
        query.SetSQL("SELECT * FROM " + QuoteName(TableName) + " WHERE 1 = 0");
        query.Open();
        return query.FieldNames();
    } catch (const std::exception&) {
        // The Jet text import takes the columns by position: the header's names are not read.
        return {};
    }
}

std::string TSba_DbTable::FileFailureText() const {
    if (!fileFailed_) return std::string();
    return "Rows of table " + TableName + " were lost: its text file failed: " + fileFailure_;
}

void TSba_DbTable::RecordFileFailure(const std::string& reason) {
    // Only the first reason is kept and reported. EndFileRow comes here after every row once the
    // writer has failed, and would otherwise add a message per row.
    if (fileFailed_) return;
    fileFailed_ = true;
    fileFailure_ = reason;
    if (LoaderMetadata) LoaderMetadata->AddSqlError("Text file of table " + TableName + " failed: " + reason, nullptr);
}

// Called for every row but does its work only for the first of a file. False means the row cannot
// be stored, and the caller counts it as dropped.
bool TSba_DbTable::StartTextFile() {
    if (FileStarted) return true;
    if (fileFailed_) return false;  // the rows are lost already: no file is tried again
    // The unique prefix keeps successive files of one table apart, so a new one can be written
    // while an earlier one still waits for its import.
    FileName = GetUniqueName() + TableName + ".txt";
    FileClosed = false;
    if (!writer_.Create(TempDir + FileName)) {
        RecordFileFailure(writer_.Error());
        return false;
    }
    FileStarted = true;
    if (!ServerKind()) {
        // A table that was never opened has no names yet, so they are fetched with a query that
        // returns no rows.
        const std::vector<std::string> names = columnNames_.empty() ? ColumnNamesOfTable() : columnNames_;
        const char delimiter = GetListDelimiter();
        for (size_t i = 0; i < names.size(); ++i) {
            if (i) writer_.PutChar(delimiter);
            writer_.PutRaw(names[i]);
        }
        // Uses the writer directly, not EndFileRow, so the header is not counted as a row and
        // cannot trigger OnFileFull.
        writer_.EndLine();
    }
    return true;
}

void TSba_DbTable::EndFileRow() {
    writer_.EndLine();
    if (writer_.Failed()) RecordFileFailure(writer_.Error());
    // Only files for a remote server are split by row count; otherwise one file takes all rows.
    if (!LoaderMetadata || !LoaderMetadata->RemoteServer()) return;
    if (RowCount >= RemoteFileRows) {
        // Passing this table says that its file is full. Starting a new file is up to the handler,
        // as only the counter is reset here.
        if (OnFileFull) OnFileFull(this);
        RowCount = 0;
    } else if (RowCount % FileFullCheckRows == 0) {
        // Passing null says that no file is full; it gives the handler a regular turn during a
        // long file.
        if (OnFileFull) OnFileFull(nullptr);
    }
}

int32_t TSba_DbTable::WriteRow(bool toFile) {
    // Direct insert: the text file and RowCount are not touched.
    if (!toFile) {
        if (!IsOpen()) Open();
        LoaderMetadata->InsertRecord(*DataSet, Cells);
        return 0;
    }
    if (!StartTextFile()) {
        ++droppedRows_;
        return 0;
    }
    const char delimiter = GetListDelimiter();
    const bool server = ServerKind();
    // Raised before EndFileRow, so the count there includes this row and the check for a multiple
    // does not fire on a count of 0.
    ++RowCount;
    bool first = true;
    for (int32_t c = 0; c < ColumnCount; ++c) {
        const TSba_DbCell& cell = Cells[static_cast<size_t>(c)];
        // Columns of other kinds leave no field at all. The flag first, rather than c, decides on
        // the delimiter, so a skipped column 0 does not produce a leading one.
        if (cell.DeclaredKind > CellKindText) continue;
        if (!first) writer_.PutChar(delimiter);
        first = false;
        switch (cell.DeclaredKind) {
        case CellKindInteger: writer_.PutInt(cell.IntValue); break;
        case CellKindFloat: writer_.PutFloat(cell.FloatValue); break;
        default: writer_.PutText(cell.TextValue, delimiter, server); break;
        }
    }
    EndFileRow();
    return 0;
}

// Writes a line from numbers passed in, leaving the cells' values alone. Values are indexed by
// column number, not packed: with columns integer, text and float, it takes values[0] and
// values[2].
void TSba_DbTable::WriteValues(std::span<const TSba_NumericValue> values) {
    if (!StartTextFile()) {
        ++droppedRows_;
        return;
    }
    const char delimiter = GetListDelimiter();
    ++RowCount;
    bool first = true;
    for (int32_t c = 0; c < ColumnCount; ++c) {
        const uint8_t kind = Cells[static_cast<size_t>(c)].Kind;
        if (kind != CellKindInteger && kind != CellKindFloat) continue;
        // A span shorter than the table is allowed; the columns beyond its end are written from a
        // default TSba_NumericValue.
        const TSba_NumericValue value =
            static_cast<size_t>(c) < values.size() ? values[static_cast<size_t>(c)] : TSba_NumericValue{};
        if (!first) writer_.PutChar(delimiter);
        first = false;
        if (kind == CellKindInteger) writer_.PutInt(value.IntValue);
        else writer_.PutFloat(value.FloatValue);
    }
    EndFileRow();
}

}  // namespace sba
