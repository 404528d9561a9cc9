#pragma once
// TSba_TextFileTable: fills one table with many rows without an INSERT per row. On the file
// databases the rows go into a temporary delimited text file that one statement imports; on the
// server database into a table data set that sends them in one batch.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AdoDataSet.h"
#include "DbTypes.h"
#include "StringList.h"
#include "Variant.h"

namespace sba {

class TSba_DatabaseDataModule;

// A floating-point value as the import text files hold it: with messages hidden the general form
// (15 significant digits), else the fixed scientific form " 1.50000000000000E+0000"; "." always.
std::string ImportFileFloatText(double value);
void AppendImportFileFloatText(std::string& out, double value);
// The same text written at out, which has room for ImportFileFloatTextMax bytes; answers its end.
constexpr size_t ImportFileFloatTextMax = 48;
char* WriteImportFileFloatText(char* out, double value);

struct TSba_TextFileColumn {
    TFieldType Kind = TFieldType::ftUnknown;
    int32_t Size = 0;
};

class TSba_TextFileTable {
public:
    TSba_TextFileTable(TSba_DatabaseDataModule* database, const std::string& tableName);
    ~TSba_TextFileTable();
    TSba_TextFileTable(const TSba_TextFileTable&) = delete;
    TSba_TextFileTable& operator=(const TSba_TextFileTable&) = delete;

    void AddField(const std::string& name, TFieldType kind, int32_t size);
    void AddFieldsFromDataSet(TAdoDataSet& dataSet);
    // From the fields' data-access type numbers.
    void AddFieldsFromRecordset(TAdoDataSet& recordset);
    void ChangeField(const std::string& oldName, const std::string& newName, int32_t size, TFieldType kind);
    int32_t GetFieldCount() const { return static_cast<int32_t>(values_.size()); }
    std::string GetFieldName(int32_t index) const;
    void SetValue(int32_t index, const Variant& value);
    void GetValue(int32_t index, Variant& value) const;

    // The creation statement of the column list (Jet or server column types by the database's kind).
    std::string CreateTableSql() const;
    void CreateTable();
    void Append();
    // Raises when a value cannot be converted to its column's kind; the row is then not written.
    void Post();
    void Commit();
    // The line Post writes for the current row in mode 1, with its CR LF.
    std::string RowText() const;

    uint8_t Mode() const { return mode_; }
    bool Opened() const { return opened_; }
    const std::string& FileName() const { return fileName_; }
    const std::string& Folder() const { return folder_; }
    const std::string& TableName() const { return tableName_; }
    char Delimiter() const { return delimiter_; }

private:
    void Open();
    void FormatRow(std::string& line) const;
    void WriteBuffer();
    void CloseFile();
    void DeleteFile();

    TSba_DatabaseDataModule* database_;
    TStringList columnNames_;
    std::vector<TSba_TextFileColumn> columnTypes_;
    std::vector<Variant> values_;
    std::string tableName_;
    bool opened_ = false;
    uint8_t mode_ = 1;
    std::FILE* textFile_ = nullptr;
    std::string buffer_;  // formatted lines not yet written
    std::string fileName_;
    std::string folder_;
    char delimiter_ = ',';
    std::unique_ptr<TAdoTable> table_;
};

}  // namespace sba
