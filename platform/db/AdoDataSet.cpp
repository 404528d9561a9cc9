/*
 * Runs a command or opens a table through the connection's session and presents the rows with a
 * cursor position, typed fields and editing. Open either copies the whole result into memory or,
 * when forward-only, keeps the backend cursor and one row slot. Fields read the current row
 * through their data set; while editing or inserting they read and write a separate buffer, which
 * Post sends to the backend or, in batch mode, queues for UpdateBatch. A row with an empty key is
 * an insert not yet sent. Backend errors pass through the connection's Fail, which records and
 * raises them.
 */
#include "AdoDataSet.h"

#include <algorithm>

#include "SysUtils.h"

namespace sba {

namespace {

// Puts the message into the exception's error list too, so that Fail can record it like a backend
// error.
[[noreturn]] void Raise(const std::string& message) {
    TDbError e;
    e.Description = message;
    throw EDatabaseError(message, {e});
}

// Strips repeated semicolons and the blanks between them: "SELECT 1 ; ;" becomes "SELECT 1". Open
// needs this because a semicolon would break a statement placed in parentheses.
std::string WithoutFinalSemicolon(const std::string& text) {
    std::string t = TrimRight(text);
    while (!t.empty() && t.back() == ';') t = TrimRight(t.substr(0, t.size() - 1));
    return t;
}

}  // namespace

// ---- TAdoField

Variant TAdoField::Value() const {
    // With no current row the list is empty, and every field then reads as Null.
    const auto& values = owner_->CurrentValues();
    if (static_cast<size_t>(index_) >= values.size()) return Variant::Null();
    const Variant& v = values[static_cast<size_t>(index_)];
    // Empty is the internal mark for a column not set during an insert; readers see Null instead.
    return v.IsEmpty() ? Variant::Null() : v;
}

bool TAdoField::IsNull() const { return Value().IsEmptyOrNull(); }
int32_t TAdoField::AsInteger() const { return Value().AsInt(); }
int64_t TAdoField::AsLargeInt() const { return Value().AsInt64(); }
double TAdoField::AsFloat() const {
    // On a forward-only row the number comes straight from the backend cursor, without loading the
    // whole row into Variants.
    if (const TDbCursor* cursor = owner_->DirectCursor()) return cursor->FloatValue(index_);
    return Value().AsDouble();
}
std::string TAdoField::AsString() const {
    std::string text;
    AppendString(text);
    return text;
}
// Adds to the caller's string, so a loop over many fields can reuse one buffer. In the path
// through Value, a Null adds nothing.
void TAdoField::AppendString(std::string& text) const {
    if (const TDbCursor* cursor = owner_->DirectCursor()) {
        cursor->AppendText(index_, text);
        return;
    }
    const Variant v = Value();
    if (!v.IsEmptyOrNull()) text += v.AsString();
}
bool TAdoField::AsBoolean() const { return Value().AsBool(); }

void TAdoField::SetValue(const Variant& v) {
    if (owner_->state_ != TDataSetState::dsEdit && owner_->state_ != TDataSetState::dsInsert)
        Raise("Data set not in edit or insert mode");
    // Assigning Empty stores Null, so Post sends an explicit null. A column that was never
    // assigned stays Empty and is left out of the insert. An index outside the row throws from
    // at().
    owner_->editRow_.Values.at(static_cast<size_t>(index_)) = v.IsEmpty() ? Variant::Null() : v;
}

// ---- TAdoDataSet

TAdoDataSet::TAdoDataSet() = default;

TAdoDataSet::~TAdoDataSet() {
    // Close runs the AfterClose handler, which may throw; an exception leaving a destructor would
    // end the program.
    try {
        Close();
    } catch (...) {
    }
}

void TAdoDataSet::SetConnection(TAdoConnection* connection) {
    // Closed first, because an open cursor belongs to the old connection's session.
    Close();
    connection_ = connection;
}

void TAdoDataSet::SetCommandText(const std::string& text) {
    Close();
    commandText_ = text;
}

// Does nothing when already open. A non-empty EditTable selects the table path, where the backend
// applies the filter; other text is translated and run as a statement. State changes to browse
// only at the very end, after columns, rows and fields are ready.
void TAdoDataSet::Open() {
    if (Active()) return;
    if (!connection_) Raise("Missing Connection or ConnectionString");
    TDbSession& session = connection_->Session();
    try {
        std::unique_ptr<TDbCursor> cursor;
        std::string table = EditTable();
        bool useFilter = filtered_ && !Trim(filter_).empty();
        if (!table.empty()) {
            cursor = session.OpenTable(table, useFilter ? filter_ : "");
        } else {
            if (Trim(commandText_).empty()) Raise("CommandText does not return a result set");
            // A filter wraps the command. "SELECT * FROM T;" with the filter "A > 1" becomes
            // "SELECT * FROM (SELECT * FROM T) AS [FilteredRows] WHERE A > 1".
            std::string text = commandText_;
            // The server kind needs a name for the derived table.
            if (useFilter)
                text = "SELECT * FROM (" + WithoutFinalSemicolon(commandText_) + ") AS [FilteredRows] WHERE " + filter_;
            TDbStatementPlan plan = session.Dialect().Translate(text);
            plan.TimeoutSec = CommandTimeout;
            cursor = session.Open(plan);
        }
        // A statement that yields no columns is not a query; its cursor is dropped and the data
        // set stays closed.
        if (cursor->ColumnCount() == 0) Raise("CommandText does not return a result set");
        columns_.clear();
        for (int i = 0; i < cursor->ColumnCount(); ++i) columns_.push_back(cursor->Column(i));
        rows_.clear();
        pendingInserts_.clear();
        current_ = 0;
        bof_ = true;
        forwardMoved_ = false;
        forwardRecNo_ = 0;
        if (ForwardOnly()) {
            cursor_ = std::move(cursor);
            // The single slot is reused for each row. current_ stays 0 in this mode, so the code
            // that indexes rows_ works for both modes.
            rows_.resize(1);
            FetchForward();
            // The column kinds are decided from the first row.
            if (!eof_) LoadForwardRow();
        } else {
            // Reads everything at once; the local cursor is released when this block ends, so
            // browsing does not need it. The key is kept for later updates and deletes.
            while (cursor->Next()) {
                TRow row;
                row.Key = cursor->RowKey();
                row.Values.reserve(columns_.size());
                for (int i = 0; i < static_cast<int>(columns_.size()); ++i) row.Values.push_back(cursor->Value(i));
                rows_.push_back(std::move(row));
            }
            eof_ = rows_.empty();
        }
        // Must precede BuildFields, which hands each column's description to its field.
        DecideUnknownKinds();
        BuildFields();
        state_ = TDataSetState::dsBrowse;
    } catch (const EDatabaseError& e) {
        // Everything is put back to the closed state before Fail raises the error again.
        cursor_.reset();
        rows_.clear();
        columns_.clear();
        fields_.clear();
        state_ = TDataSetState::dsInactive;
        connection_->Fail(e);
    }
}

// Only moves the cursor. The slot still holds the previous row until LoadForwardRow fills it,
// which is why the loaded flag is cleared.
void TAdoDataSet::FetchForward() {
    eof_ = !cursor_->Next();
    forwardLoaded_ = false;
}

// Const because reading a field through CurrentValues may trigger it; it only fills the cached
// slot.
void TAdoDataSet::LoadForwardRow() const {
    TRow& row = rows_[0];
    row.Key = cursor_->RowKey();
    row.Values.clear();
    for (int i = 0; i < static_cast<int>(columns_.size()); ++i) row.Values.push_back(cursor_->Value(i));
    forwardLoaded_ = true;
}

// Null unless a forward-only data set is browsing and stands on a row; callers then fall back to
// Value().
const TDbCursor* TAdoDataSet::DirectCursor() const {
    return state_ == TDataSetState::dsBrowse && ForwardOnly() && !eof_ && cursor_ ? cursor_.get() : nullptr;
}

// Settles columns of unknown kind by their first value that has a usable type, and widens integer
// columns if any row holds an Int64. An unknown column with Null, 3 and then the Int64 5000000000
// first becomes ftInteger, then ftLargeint. A forward-only set can judge by its first row only.
void TAdoDataSet::DecideUnknownKinds() {
    for (size_t c = 0; c < columns_.size(); ++c) {
        TDbColumnInfo& col = columns_[c];
        bool unknown = col.Kind == TFieldType::ftUnknown;
        if (!unknown && col.Kind != TFieldType::ftInteger) continue;
        bool wide = false;
        TFieldType decided = TFieldType::ftUnknown;
        for (const auto& row : rows_) {
            // An empty forward-only result still has its one slot, but without values.
            if (c >= row.Values.size()) continue;
            const Variant& v = row.Values[c];
            if (v.Type() == VarType::Int64) wide = true;
            if (decided == TFieldType::ftUnknown) {
                switch (v.Type()) {
                case VarType::Int32:
                case VarType::Int64:
                case VarType::Bool: decided = TFieldType::ftInteger; break;
                case VarType::Double:
                case VarType::Date: decided = TFieldType::ftFloat; break;
                case VarType::Text: decided = TFieldType::ftWideString; break;
                default: break;
                }
            }
        }
        if (unknown) {
            // With no typed value in any row there is nothing to go by, and the column is treated
            // as a float.
            col.Kind = decided == TFieldType::ftUnknown ? TFieldType::ftFloat : decided;
            if (col.Kind == TFieldType::ftWideString) col.Size = 255;
        }
        // Applies to columns declared as integer too, not only to those decided here.
        if (col.Kind == TFieldType::ftInteger && wide) col.Kind = TFieldType::ftLargeint;
    }
}

// Makes new field objects, so field pointers taken before a reopen are no longer valid.
void TAdoDataSet::BuildFields() {
    fields_.clear();
    for (size_t i = 0; i < columns_.size(); ++i)
        fields_.push_back(std::unique_ptr<TAdoField>(new TAdoField(this, static_cast<int>(i), columns_[i])));
}

// Queued batch inserts are dropped without being sent. The handler runs last, when the data set
// already reports itself closed.
void TAdoDataSet::Close() {
    if (!Active()) return;
    cursor_.reset();
    rows_.clear();
    pendingInserts_.clear();
    fields_.clear();
    columns_.clear();
    state_ = TDataSetState::dsInactive;
    eof_ = bof_ = true;
    if (AfterClose) AfterClose(*this);
}

void TAdoDataSet::CheckActive() const {
    if (!Active()) Raise("Cannot perform this operation on a closed dataset");
}

void TAdoDataSet::CheckBrowse() const {
    CheckActive();
    if (state_ != TDataSetState::dsBrowse) Raise("Data set is in edit or insert mode");
}

// A closed data set counts as being at both ends, so a loop on Eof ends at once instead of
// raising.
bool TAdoDataSet::Eof() const { return !Active() || eof_; }
bool TAdoDataSet::Bof() const { return !Active() || bof_; }
// A forward-only set read to its end is not empty: only reaching the end without a single move
// means there were no rows.
bool TAdoDataSet::IsEmpty() const { return !Active() || (ForwardOnly() ? (eof_ && !forwardMoved_) : rows_.empty()); }

void TAdoDataSet::First() {
    CheckBrowse();
    if (ForwardOnly()) {
        // The cursor cannot go back, so First is accepted only while the first row has not been
        // left.
        if (forwardMoved_) Raise("Operation is not allowed on a forward-only data set");
        return;
    }
    current_ = 0;
    eof_ = rows_.empty();
    bof_ = true;
}

void TAdoDataSet::Next() {
    CheckBrowse();
    if (eof_) return;
    bof_ = false;
    if (ForwardOnly()) {
        forwardMoved_ = true;
        ++forwardRecNo_;
        FetchForward();
        return;
    }
    // Stepping past the end keeps the last row current and only sets eof_. With 3 rows, Next at
    // index 2 leaves current_ at 2.
    if (current_ + 1 >= static_cast<int>(rows_.size())) eof_ = true;
    else ++current_;
}

void TAdoDataSet::Prior() {
    CheckBrowse();
    if (ForwardOnly()) Raise("Operation is not allowed on a forward-only data set");
    if (rows_.empty()) return;
    eof_ = false;
    // At the first row the position stays and only bof_ is set.
    if (current_ == 0) bof_ = true;
    else --current_;
}

// A forward-only set reads on to the end and finishes at Eof, with no current row; otherwise the
// last row becomes current and Eof stays false.
void TAdoDataSet::Last() {
    CheckBrowse();
    if (ForwardOnly()) {
        while (!eof_) Next();
        return;
    }
    if (rows_.empty()) return;
    current_ = static_cast<int>(rows_.size()) - 1;
    eof_ = false;
    bof_ = false;
}

int TAdoDataSet::RecordCount() const {
    CheckActive();
    // The total is not known without reading the rows, so -1 is returned.
    if (ForwardOnly()) return -1;
    return static_cast<int>(rows_.size());
}

int TAdoDataSet::RecNo() const {
    CheckActive();
    // Counted from 1: after two calls of Next the number is 3, and at the end it is 0.
    if (ForwardOnly()) return eof_ ? 0 : forwardRecNo_ + 1;
    return rows_.empty() ? 0 : current_ + 1;
}

TAdoField& TAdoDataSet::Fields(int index) {
    CheckActive();
    if (index < 0 || index >= FieldCount()) Raise("List index out of bounds (" + std::to_string(index) + ")");
    return *fields_[static_cast<size_t>(index)];
}

// Returns the first match when names repeat, and null on a closed data set, whose field list is
// empty.
TAdoField* TAdoDataSet::FindField(const std::string& name) {
    for (auto& f : fields_)
        if (SameText(f->FieldName(), name)) return f.get();
    return nullptr;
}

TAdoField& TAdoDataSet::FieldByName(const std::string& name) {
    CheckActive();
    TAdoField* f = FindField(name);
    if (!f) Raise("Field '" + name + "' not found");
    return *f;
}

std::vector<std::string> TAdoDataSet::FieldNames() const {
    std::vector<std::string> names;
    for (const auto& c : columns_) names.push_back(c.Name);
    return names;
}

// The edit buffer takes precedence while editing or inserting. Otherwise the current row is
// returned, loaded on demand when forward-only, or a shared empty list when there is no row.
const std::vector<Variant>& TAdoDataSet::CurrentValues() const {
    static const std::vector<Variant> none;
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return editRow_.Values;
    if (rows_.empty() || current_ < 0 || current_ >= static_cast<int>(rows_.size())) return none;
    if (ForwardOnly() && eof_) return none;
    if (ForwardOnly() && !forwardLoaded_) LoadForwardRow();
    return rows_[static_cast<size_t>(current_)].Values;
}

// Reuses the const overload. The result may be the shared empty list, so it must not be written to
// without a current row.
std::vector<Variant>& TAdoDataSet::CurrentValues() {
    return const_cast<std::vector<Variant>&>(static_cast<const TAdoDataSet*>(this)->CurrentValues());
}

void TAdoDataSet::RaiseReadOnly() const { Raise("Data set is read only"); }

void TAdoDataSet::Append() {
    CheckBrowse();
    if (EditTable().empty() || ForwardOnly() || LockType == TLockType::ltReadOnly) RaiseReadOnly();
    // The empty key marks the row as not sent, and the Empty values mark columns not yet assigned.
    editRow_.Key = Variant();
    editRow_.Values.assign(columns_.size(), Variant());
    state_ = TDataSetState::dsInsert;
}

void TAdoDataSet::Edit() {
    CheckBrowse();
    if (EditTable().empty() || ForwardOnly() || LockType == TLockType::ltReadOnly) RaiseReadOnly();
    if (rows_.empty()) Raise("Either BOF or EOF is True, or the current record has been deleted");
    // Works on a copy, so the stored row stays unchanged until Post and Cancel has nothing to
    // restore.
    editRow_ = rows_[static_cast<size_t>(current_)];
    state_ = TDataSetState::dsEdit;
}

// Sends the edit buffer and then updates the rows in memory. If the backend refuses, the state
// stays in edit or insert, so the caller can correct the values and post again, or cancel.
void TAdoDataSet::Post() {
    CheckActive();
    if (state_ == TDataSetState::dsBrowse) return;
    TDbSession& session = connection_->Session();
    std::string table = EditTable();
    try {
        if (state_ == TDataSetState::dsInsert) {
            if (LockType == TLockType::ltBatchOptimistic) {
                // The row is shown at once and queued as well. Unset columns stay Empty in both
                // copies, since UpdateBatch needs to tell them from Null.
                rows_.push_back(editRow_);
                pendingInserts_.push_back(editRow_);
            } else {
                std::vector<std::string> names;
                std::vector<Variant> values;
                for (size_t i = 0; i < columns_.size(); ++i) {
                    // Columns that were never assigned are not named in the insert; those set to
                    // Null are.
                    if (editRow_.Values[i].IsEmpty()) continue;
                    names.push_back(columns_[i].Name);
                    values.push_back(editRow_.Values[i]);
                }
                editRow_.Key = session.InsertRow(table, names, values);
                // Done after the insert, when the difference between unset and Null no longer
                // matters.
                for (auto& v : editRow_.Values)
                    if (v.IsEmpty()) v = Variant::Null();
                rows_.push_back(editRow_);
            }
            current_ = static_cast<int>(rows_.size()) - 1;
            eof_ = bof_ = false;
        } else {
            const TRow& old = rows_[static_cast<size_t>(current_)];
            std::vector<std::string> names;
            std::vector<Variant> values;
            for (size_t i = 0; i < columns_.size(); ++i) {
                // Only changed columns are sent. The type is compared too, so a value that
                // compares equal but has another type still counts as a change.
                if (i < old.Values.size() && old.Values[i] == editRow_.Values[i] &&
                    old.Values[i].Type() == editRow_.Values[i].Type())
                    continue;
                names.push_back(columns_[i].Name);
                values.push_back(editRow_.Values[i]);
            }
            if (!old.Key.IsEmpty()) session.UpdateRow(table, old.Key, names, values);
            else {
                // A batch insert not sent yet: the pending copy changes with it.
                for (auto& p : pendingInserts_)
                    if (p.Values == old.Values) { p.Values = editRow_.Values; break; }
            }
            // Reached only after the backend accepted the update, so a failed one leaves the old
            // row in memory.
            rows_[static_cast<size_t>(current_)] = editRow_;
        }
        state_ = TDataSetState::dsBrowse;
    } catch (const EDatabaseError& e) {
        connection_->Fail(e);
    }
}

void TAdoDataSet::Cancel() {
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) state_ = TDataSetState::dsBrowse;
}

void TAdoDataSet::Delete() {
    CheckBrowse();
    if (EditTable().empty() || ForwardOnly() || LockType == TLockType::ltReadOnly) RaiseReadOnly();
    if (rows_.empty()) Raise("Either BOF or EOF is True, or the current record has been deleted");
    const TRow& row = rows_[static_cast<size_t>(current_)];
    try {
        // A row with a key is deleted in the database first; one without a key exists only in the
        // queue and is taken out there.
        if (!row.Key.IsEmpty()) connection_->Session().DeleteRow(EditTable(), row.Key);
        else {
            for (size_t i = 0; i < pendingInserts_.size(); ++i)
                if (pendingInserts_[i].Values == row.Values) {
                    pendingInserts_.erase(pendingInserts_.begin() + static_cast<long>(i));
                    break;
                }
        }
    } catch (const EDatabaseError& e) {
        connection_->Fail(e);
    }
    // After the erase the following row moves into the same index and becomes current.
    rows_.erase(rows_.begin() + current_);
    if (rows_.empty()) {
        current_ = 0;
        eof_ = bof_ = true;
    } else if (current_ >= static_cast<int>(rows_.size())) {
        // The last row was deleted, so the one before it becomes current with eof_ set: deleting
        // index 2 of 3 rows leaves current_ at 1.
        current_ = static_cast<int>(rows_.size()) - 1;
        eof_ = true;
    }
}

// Sends the queued inserts in order and all in one transaction. Keys are assigned and the queue is
// emptied only after the work succeeded, so a failure keeps the queue for another try.
void TAdoDataSet::UpdateBatch() {
    CheckBrowse();
    if (pendingInserts_.empty()) return;
    TDbSession& session = connection_->Session();
    std::string table = EditTable();
    // Begins, commits and rolls back only a transaction of its own; one that the caller had
    // already started is left for the caller to finish.
    bool own = !session.InTransaction();
    try {
        if (own) session.BeginTransaction();
        // Consecutive rows that set the same columns go to the backend together.
        std::vector<Variant> keys;
        std::vector<std::string> names;
        std::vector<std::vector<Variant>> rows;
        auto send = [&] {
            if (rows.empty()) return;
            std::vector<Variant> sent = session.InsertRows(table, names, rows);
            // Keys are collected in sending order, which the assignment after the commit relies
            // on.
            keys.insert(keys.end(), sent.begin(), sent.end());
            rows.clear();
        };
        for (const auto& row : pendingInserts_) {
            std::vector<std::string> rowNames;
            std::vector<Variant> values;
            for (size_t i = 0; i < columns_.size(); ++i) {
                if (row.Values[i].IsEmpty()) continue;
                rowNames.push_back(columns_[i].Name);
                values.push_back(row.Values[i]);
            }
            // Rows that set (A, B), (A, B) and (A) give two calls, one with 2 rows and one with 1.
            // Before the first row there is nothing to send and the call returns at once.
            if (rowNames != names) {
                send();
                names = std::move(rowNames);
            }
            rows.push_back(std::move(values));
        }
        // Sends the last group, which no change of columns has triggered.
        send();
        if (own) session.Commit();
        // The sent rows now have their keys; they are the last rows without one, in order.
        size_t k = 0;
        for (auto& row : rows_)
            if (row.Key.IsEmpty() && k < keys.size()) row.Key = keys[k++];
        pendingInserts_.clear();
    } catch (const EDatabaseError& e) {
        if (own && session.InTransaction()) {
            // An error during the rollback is swallowed, so that the caller sees the error that
            // caused it.
            try { session.Rollback(); } catch (...) {}
        }
        connection_->Fail(e);
    }
}

void TAdoDataSet::CancelBatch() {
    if (pendingInserts_.empty()) return;
    // Rows without a key are the ones not sent; they leave the display together with the queue,
    // and the position returns to the first row.
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(), [](const TRow& r) { return r.Key.IsEmpty(); }), rows_.end());
    pendingInserts_.clear();
    current_ = 0;
    eof_ = rows_.empty();
    bof_ = true;
}

void TAdoDataSet::SetFilter(const std::string& condition) {
    filter_ = condition;
    bool was = Active();
    // Setting a condition also switches filtering on, and blank text switches it off. An open data
    // set is reopened because the filter is applied by the backend.
    filtered_ = !Trim(condition).empty();
    if (was) {
        Close();
        Open();
    }
}

void TAdoDataSet::SetFiltered(bool filtered) {
    // Returns early so that an unchanged setting does not run the query again.
    if (filtered == filtered_) return;
    filtered_ = filtered;
    if (Active()) {
        Close();
        Open();
    }
}

// ---- TAdoQuery, TAdoTable, TAdoCommand

int64_t TAdoQuery::ExecSQL() {
    // Any rows still open from an earlier run are given up before the statement executes.
    Close();
    if (!Connection()) Raise("Missing Connection or ConnectionString");
    return Connection()->Execute(SQL());
}

void TAdoTable::SetTableName(const std::string& name) {
    Close();
    tableName_ = name;
}

int64_t TAdoCommand::Execute() {
    if (!connection_) Raise("Missing Connection or ConnectionString");
    // Uses the command's own time limit in place of the connection's.
    return connection_->ExecuteWithTimeout(commandText_, CommandTimeout);
}

void TAdoCommand::Cancel() {
    if (connection_) connection_->Cancel();
}

}  // namespace sba
