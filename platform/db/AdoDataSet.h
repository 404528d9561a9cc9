#pragma once
// Data sets over a TAdoConnection: TAdoDataSet (command text), TAdoQuery (SQL text), TAdoTable (a table),
// with their fields, and TAdoCommand for statements without rows.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AdoConnection.h"
#include "DbTypes.h"
#include "Variant.h"

namespace sba {

enum class TCursorType { ctUnspecified, ctOpenForwardOnly, ctKeyset, ctDynamic, ctStatic };
enum class TCursorLocation { clUseServer, clUseClient };
enum class TLockType { ltUnspecified, ltReadOnly, ltPessimistic, ltOptimistic, ltBatchOptimistic };
enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TAdoDataSet;

// One column of an open data set; values are those of the current row.
class TAdoField {
public:
    const std::string& FieldName() const { return info_.Name; }
    TFieldType DataType() const { return info_.Kind; }
    int Size() const { return info_.Size; }
    // The backend's declared type of the column, "" for an expression.
    const std::string& DeclaredType() const { return info_.DeclaredType; }
    TAdoDataType AdoType() const { return AdoDataTypeOf(info_.Kind); }
    int Index() const { return index_; }

    Variant Value() const;
    bool IsNull() const;
    int32_t AsInteger() const;
    int64_t AsLargeInt() const;
    // A forward-only data set answers these two straight from its cursor.
    double AsFloat() const;
    std::string AsString() const;  // "" for a null
    // AsString's text appended to Text.
    void AppendString(std::string& text) const;
    bool AsBoolean() const;

    // Writes go to the current row while the data set is in edit or insert state.
    void SetValue(const Variant& v);
    void SetAsInteger(int32_t v) { SetValue(Variant(v)); }
    void SetAsFloat(double v) { SetValue(Variant(v)); }
    void SetAsString(const std::string& v) { SetValue(Variant(v)); }
    void Clear() { SetValue(Variant::Null()); }

private:
    friend class TAdoDataSet;
    TAdoField(TAdoDataSet* owner, int index, TDbColumnInfo info) : owner_(owner), index_(index), info_(std::move(info)) {}
    TAdoDataSet* owner_;
    int index_;
    TDbColumnInfo info_;
};

class TAdoDataSet {
public:
    TAdoDataSet();
    virtual ~TAdoDataSet();
    TAdoDataSet(const TAdoDataSet&) = delete;
    TAdoDataSet& operator=(const TAdoDataSet&) = delete;

    void SetConnection(TAdoConnection* connection);
    TAdoConnection* Connection() const { return connection_; }
    // The statement of a plain data set (also the SQL of a query). Setting it closes the data set.
    void SetCommandText(const std::string& text);
    const std::string& CommandText() const { return commandText_; }

    // Open raises EDatabaseError and leaves the data set closed; a statement without rows raises too.
    void Open();
    void Close();
    bool Active() const { return state_ != TDataSetState::dsInactive; }
    void SetActive(bool active) { if (active) Open(); else Close(); }
    TDataSetState State() const { return state_; }

    bool Eof() const;
    bool Bof() const;
    bool IsEmpty() const;
    void First();     // forward-only: allowed only before the second row
    void Next();
    void Prior();     // not for forward-only data sets
    void Last();
    // Rows of the result (static cursors); -1 for forward-only data sets, as the provider reports.
    int RecordCount() const;
    int RecNo() const;  // 1-based, 0 when empty

    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TAdoField& Fields(int index);
    TAdoField& FieldByName(const std::string& name);  // without regard to case; raises when missing
    TAdoField* FindField(const std::string& name);    // nullptr when missing
    std::vector<std::string> FieldNames() const;

    // Row changes: table data sets only (others raise "Data set is read only").
    void Append();
    void Insert() { Append(); }
    void Edit();
    void Post();
    void Cancel();    // drops the pending edit or insert
    void Delete();
    // Batch-optimistic locking: Post keeps inserts pending until UpdateBatch sends them in one transaction.
    void UpdateBatch();
    void CancelBatch();

    // The record-set filter: a condition over the columns; changing it reopens an open data set.
    void SetFilter(const std::string& condition);
    const std::string& Filter() const { return filter_; }
    void SetFiltered(bool filtered);
    bool Filtered() const { return filtered_; }

    TCursorType CursorType = TCursorType::ctKeyset;
    TCursorLocation CursorLocation = TCursorLocation::clUseClient;
    TLockType LockType = TLockType::ltOptimistic;
    int CacheSize = 1;
    int CommandTimeout = 30;
    bool AsyncFetch = false;
    // Runs after every Close of an open data set.
    std::function<void(TAdoDataSet&)> AfterClose;

protected:
    // Table data sets name their table; others answer "".
    virtual std::string EditTable() const { return ""; }

private:
    friend class TAdoField;
    struct TRow {
        Variant Key;
        std::vector<Variant> Values;
    };
    bool ForwardOnly() const { return CursorType == TCursorType::ctOpenForwardOnly; }
    void CheckActive() const;
    void CheckBrowse() const;
    void BuildFields();
    void DecideUnknownKinds();
    // Forward-only: moves the cursor; the row's values are made when first asked for.
    void FetchForward();
    void LoadForwardRow() const;
    // The cursor of the current row of a browsed forward-only data set; nil otherwise.
    const TDbCursor* DirectCursor() const;
    std::vector<Variant>& CurrentValues();
    const std::vector<Variant>& CurrentValues() const;
    void RaiseReadOnly() const;

    TAdoConnection* connection_ = nullptr;
    std::string commandText_;
    std::string filter_;
    bool filtered_ = false;
    TDataSetState state_ = TDataSetState::dsInactive;
    std::unique_ptr<TDbCursor> cursor_;      // forward-only: the live cursor
    std::vector<TDbColumnInfo> columns_;
    std::vector<std::unique_ptr<TAdoField>> fields_;
    mutable std::vector<TRow> rows_;         // static: every row; forward-only: the current row
    mutable bool forwardLoaded_ = false;     // forward-only: rows_ holds the cursor's current row
    int current_ = 0;                        // index into rows_
    bool eof_ = true;
    bool bof_ = true;
    bool forwardMoved_ = false;
    int forwardRecNo_ = 0;
    TRow editRow_;                           // the row being edited or inserted
    std::vector<TRow> pendingInserts_;       // batch-optimistic inserts not sent yet
};

// A data set whose statement is its SQL text; ExecSQL runs a statement without rows.
class TAdoQuery : public TAdoDataSet {
public:
    void SetSQL(const std::string& text) { SetCommandText(text); }
    const std::string& SQL() const { return CommandText(); }
    int64_t ExecSQL();
};

// A data set over every row of one table; rows can be appended, edited and deleted.
class TAdoTable : public TAdoDataSet {
public:
    void SetTableName(const std::string& name);
    const std::string& TableName() const { return tableName_; }

protected:
    std::string EditTable() const override { return tableName_; }

private:
    std::string tableName_;
};

// A statement without rows on a connection.
class TAdoCommand {
public:
    void SetConnection(TAdoConnection* connection) { connection_ = connection; }
    TAdoConnection* Connection() const { return connection_; }
    void SetCommandText(const std::string& text) { commandText_ = text; }
    const std::string& CommandText() const { return commandText_; }
    int64_t Execute();
    void Cancel();
    int CommandTimeout = 30;

private:
    TAdoConnection* connection_ = nullptr;
    std::string commandText_;
};

}  // namespace sba
