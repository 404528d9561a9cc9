#pragma once
// TSba_DbTable: a loader's table object. It holds one row buffer; the loader fills the cells and
// writes the row either straight into the database or, the normal way, as one line of a delimited
// text file that is bulk-imported later. On a remote server a file is handed over every RemoteFileRows
// rows, to be imported while the next one is written.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "AdoDataSet.h"
#include "ImportTextWriter.h"
#include "SbaDbCell.h"

namespace sba {

class TSba_LoaderMetadataDataModule;

constexpr int MaxTableColumns = 50;
// Rows of one text file on a remote server: the server takes a few large bulk loads of a table at
// twice the speed of many small ones.
constexpr int32_t RemoteFileRows = 500000;
constexpr int32_t FileFullCheckRows = 5000;

// One value pair of WriteValues: the integer and the floating-point value of a column.
struct TSba_NumericValue {
    int32_t IntValue = 0;
    double FloatValue = 0.0;
};

class TSba_DbTable {
public:
    // Called with the table when its text file is full, with nullptr at every 5000th row.
    using TFileFullEvent = std::function<void(TSba_DbTable* sender)>;

    TSba_DbTable(TSba_LoaderMetadataDataModule* loaderMetadata, const std::string& tableName);
    virtual ~TSba_DbTable();
    TSba_DbTable(const TSba_DbTable&) = delete;
    TSba_DbTable& operator=(const TSba_DbTable&) = delete;

    virtual void ReadRow();
    virtual void PrepareColumns() {}
    // Whether Open reads the rows already in the table.
    virtual bool ReadsRows() const { return true; }
    virtual void DeleteUnusedRows(int32_t resultId) = 0;
    // Writes the row buffer; secondary tables answer the row's id, the others 0.
    virtual int32_t WriteRow(bool toFile);

    void SetInt(int column, int32_t value) {
        TSba_DbCell& cell = Cell(column);
        cell.IntValue = value;
        cell.Kind = CellKindInteger;
    }
    void SetFloat(int column, double value) {
        TSba_DbCell& cell = Cell(column);
        cell.FloatValue = value;
        cell.Kind = CellKindFloat;
    }
    void SetString(int column, const std::string& value);
    int32_t GetInt(int column) const;
    double GetFloat(int column) const;
    std::string GetString(int column) const;
    // Appends the cell's text as GetString answers it.
    void AppendString(int column, std::string& out) const;
    uint8_t GetCellKind(int column) const { return Cell(column).Kind; }

    void Open();
    bool IsOpen() const { return DataSet && DataSet->Active(); }
    void Close(bool deleteFile);
    void CloseTextFile();
    void ResetTextFile();
    // Bulk-loads the text file; raises Exception (FileFailureText) when the file lost rows, so that
    // no part of the rows is ever loaded as if it were all of them.
    void ImportTextFile(const std::string& dir, bool useThread);
    void StopImport();
    std::string GetServerFileName() const;

    int FindColumn(const std::string& name) const;
    int32_t GetColumnSize(const std::string& name) const;
    std::string GetColumnName(int index) const;
    int32_t GetEventId(const std::string& eventName, const std::string& tableName);

    // A text-file row from numeric pairs (pair I for column I), written by each cell's Kind.
    void WriteValues(std::span<const TSba_NumericValue> values);

    TSba_LoaderMetadataDataModule* LoaderMetadata;
    std::string TableName;
    std::unique_ptr<TAdoTable> DataSet;
    int32_t ColumnCount = 0;
    int32_t RowCount = 0;
    bool FileStarted = false;
    std::string FileName;
    std::string TempDir;
    bool FileClosed = false;
    std::array<TSba_DbCell, MaxTableColumns> Cells{};
    TFileFullEvent OnFileFull;

    // The text file could not be created or written (recorded once among the module's SQL errors).
    bool FileFailed() const { return fileFailed_; }
    // Why, naming the table and the file; "" when it did not fail.
    std::string FileFailureText() const;
    // Rows dropped because no text file could be created.
    int64_t DroppedRows() const { return droppedRows_; }

protected:
    TSba_DbCell& Cell(int column) {
        if (column < 0 || column >= MaxTableColumns) ThrowColumnOutOfRange(column);
        return Cells[static_cast<size_t>(column)];
    }
    const TSba_DbCell& Cell(int column) const { return const_cast<TSba_DbTable*>(this)->Cell(column); }
    [[noreturn]] void ThrowColumnOutOfRange(int column) const;
    bool ServerKind() const;
    // Starts the text file when none is started; false when it cannot be created or an earlier one failed.
    bool StartTextFile();
    void EndFileRow();
    void RecordFileFailure(const std::string& reason);
    // The names of the table's columns, read without opening the table.
    std::vector<std::string> ColumnNamesOfTable() const;

private:
    TSba_ImportTextWriter writer_;
    std::vector<std::string> columnNames_;
    bool fileFailed_ = false;
    std::string fileFailure_;
    int64_t droppedRows_ = 0;
};

}  // namespace sba
