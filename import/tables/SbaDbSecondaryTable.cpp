/*
 * Maps the key texts of a table to integer ids and adds database rows for keys not seen before.
 * The constructor loads the existing rows through ReadRow, which fills KeyMap and raises NextId.
 * Afterwards a caller fills the row buffer and calls one of the GetOrAdd methods, which build the
 * key with KeyOfRow, look it up, and on a miss register the id before inserting the row. Once
 * RowCount reaches MaxRecords, those methods send new keys to a shared default row instead.
 */
#include "SbaDbSecondaryTable.h"

#include "SbaLoaderMetadataDataModule.h"
#include "SysUtils.h"

namespace sba {

// Builds the same form of key as KeyOfRow, for callers that hold the parts as texts and want to
// use FindKey: "a" and "b" give a, the separator, then b.
std::string JoinKeyTexts(std::span<const std::string> parts) {
    std::string key;
    for (size_t i = 0; i < parts.size(); ++i) AppendKeyPart(key, i, parts[i]);
    return key;
}

namespace {
// A key as the user reads it in messages: its parts one after the other.
std::string KeyForDisplay(const std::string& key) {
    std::string shown;
    shown.reserve(key.size());
    for (const char c : key)
        if (c != KeyPartSeparator) shown += c;
    return shown;
}
}  // namespace

TSba_DbSecondaryTable::TSba_DbSecondaryTable(TSba_LoaderMetadataDataModule* loaderMetadata,
                                             const std::string& tableName)
    : TSba_DbTable(loaderMetadata, tableName) {
    std::array<int32_t, MaxTableColumns + 1> indexFields{};
    int32_t indexCount = 0;
    int32_t shortName = -1;
    if (LoaderMetadata)
        LoaderMetadata->GetKeyFields(TableName, IdColumn, indexFields, indexCount, shortName, LinkNames);
    // Cut to the size of KeyColumns, which has one place less than the array filled above.
    KeyColumnCount = std::min<int32_t>(indexCount, MaxTableColumns);
    for (int32_t i = 0; i < KeyColumnCount; ++i) KeyColumns[static_cast<size_t>(i)] = indexFields[static_cast<size_t>(i)];
    SqlNameColumn = shortName;
    if (SqlNameColumn >= 0) SqlNameFormat = "SQL - %0:d";
    // Throws when there is no loader module, so a secondary table cannot be created without one.
    Open();
    // Puts column 3 first in the key, before the rows are read, so that loaded keys and later ones
    // are built alike.
    if (TableName == "Breakdown_map") SetKeyColumn(3, 0);
    // Has to be set before the first row is mapped, because MapKey can only switch the reverse
    // index off for an entry, not on.
    KeyMap.ReverseIndex = SameText(TableName, "Event_map");
    NextId = 0;
    HasMinusOneId = false;
    // The loop has no step of its own on the data set and relies on ReadRow to move to the next
    // record. RowCount includes rows with a duplicate key.
    for (; !DataSet->Eof(); ++RowCount) ReadRow();
    Close(false);
    MaxRecords = DefaultMaxRecords;
    DefaultStr = "N\\A";
    DontTouchCol = -1;
    LimitReported = false;
}

std::string TSba_DbSecondaryTable::KeyOfRow() const {
    std::string key;
    for (int32_t i = 0; i < KeyColumnCount; ++i) {
        if (i) key += KeyPartSeparator;
        AppendString(KeyColumns[static_cast<size_t>(i)], key);
    }
    return key;
}

void TSba_DbSecondaryTable::MapKey(const std::string& key, int32_t id, bool reverse) {
    const bool was = KeyMap.ReverseIndex;
    // Switched off for this one entry only, then put back, so an alias of a key does not replace
    // the key the id leads back to.
    KeyMap.ReverseIndex = was && reverse;
    KeyMap.Add(key, id);
    KeyMap.ReverseIndex = was;
}

void TSba_DbSecondaryTable::FollowId(int32_t id) {
    // Keeps NextId above the largest id seen. Ids 3, -1 and 7 take it from 0 to 4, leave it at 4,
    // then raise it to 8.
    if (id >= NextId) NextId = id + 1;
    if (id == -1) HasMinusOneId = true;
}

void TSba_DbSecondaryTable::ReadRow() {
    TSba_DbTable::ReadRow();
    const std::string key = KeyOfRow();
    int32_t known = 0;
    // For a repeated key the first row's id stays in force, and the later row is only reported.
    if (KeyMap.TryFind(key, known)) {
        LoaderMetadata->AddSqlError("The key : \"" + KeyForDisplay(key) + "\" already exists in table " + TableName,
                                    nullptr);
        // Its id is taken all the same: a new key must never get it.
        FollowId(GetInt(IdColumn));
        return;
    }
    const int32_t id = GetInt(IdColumn);
    MapKey(key, id);
    FollowId(id);
}

void TSba_DbSecondaryTable::DeleteUnusedRows(int32_t resultId) {
    if (LoaderMetadata) LoaderMetadata->DeleteResultRows(TableName, resultId, true);
}

// The row goes to the database whatever toFile says, since the caller needs an id that exists for
// its fact rows.
int32_t TSba_DbSecondaryTable::WriteRow(bool /*toFile*/) { return GetOrAddId(); }

void TSba_DbSecondaryTable::InsertRow(bool cleaned, int32_t dontTouchColumn) {
    if (!LoaderMetadata) return;
    try {
        // A failed open goes to the error list instead of stopping the import.
        if (!IsOpen()) Open();
    } catch (const std::exception& e) {
        LoaderMetadata->AddSqlError(e.what(), nullptr);
        return;
    }
    if (cleaned) LoaderMetadata->InsertCleanedRecord(*DataSet, Cells, dontTouchColumn);
    else LoaderMetadata->InsertRecord(*DataSet, Cells);
}

int32_t TSba_DbSecondaryTable::NewRow(const std::string& key) {
    const int32_t id = NextId;
    // The id goes into the row buffer first, because InsertRow later stores these same cells.
    SetInt(IdColumn, id);
    // With id 7 the default format gives "SQL - 7".
    if (SqlNameColumn >= 0) SetString(SqlNameColumn, Format(SqlNameFormat, {static_cast<int64_t>(id)}));
    MapKey(key, id);
    ++RowCount;
    ++NextId;
    return id;
}

// Called when the table is full. With MaxRecords 2 and two rows present, a third key "c" becomes
// N\A and gets a row of its own, so RowCount reaches 3; a fourth key "d" becomes N\A too, finds
// that row and gets the same id.
int32_t TSba_DbSecondaryTable::AddDefaultRow(bool cleaned, int32_t dontTouchColumn) {
    for (int32_t i = 0; i < KeyColumnCount; ++i) {
        const int32_t column = KeyColumns[static_cast<size_t>(i)];
        // A key column named by DontTouchCol keeps its text, so there is one default row for each
        // of its values.
        if (column != DontTouchCol) SetString(column, DefaultStr);
    }
    const std::string key = KeyOfRow();
    int32_t id = 0;
    if (KeyMap.TryFind(key, id)) return id;
    id = NewRow(key);
    // One message per table, however many default rows follow.
    if (!LimitReported) {
        LimitReported = true;
        LoaderMetadata->AddSqlError("Table: " + TableName + " contains more records then the maximum allowed for it (" +
                                        IntToStr(MaxRecords) +
                                        "), records values exceeding this number have been modified to: " + DefaultStr,
                                    nullptr);
    }
    InsertRow(cleaned, dontTouchColumn);
    return id;
}

int32_t TSba_DbSecondaryTable::GetOrAddId() {
    const std::string key = KeyOfRow();
    int32_t id = 0;
    // Looked up before the limit is tested, so known keys keep their own ids in a full table.
    if (KeyMap.TryFind(key, id)) return id;
    if (RowCount >= MaxRecords) return AddDefaultRow(false, -1);
    id = NewRow(key);
    InsertRow(false, -1);
    return id;
}

int32_t TSba_DbSecondaryTable::GetOrAddIdCleaned(int32_t dontTouchColumn, bool caseInsensitive) {
    const std::string key = KeyOfRow();
    int32_t id = 0;
    if (KeyMap.TryFind(key, id)) return id;
    // Say "Foo" was added with id 5, which also mapped "foo". "FOO" then misses as written,
    // matches in lower case, and is mapped to 5 itself, so its next lookup succeeds at once.
    if (caseInsensitive && KeyMap.TryFind(LowerCase(key), id)) {
        // The id keeps pointing to the key as first written.
        MapKey(key, id, false);
        return id;
    }
    // Every key beyond the limit maps to the default row (also after the default row itself was added).
    if (RowCount >= MaxRecords) return AddDefaultRow(true, dontTouchColumn);
    id = NewRow(key);
    // The lower-case alias is what lets later spellings find this id; it stays out of the reverse
    // index.
    if (caseInsensitive) MapKey(LowerCase(key), id, false);
    InsertRow(true, dontTouchColumn);
    return id;
}

// For rows whose id the caller has already put in the buffer. A known key changes nothing, even if
// it comes with another id, and MaxRecords is not applied.
void TSba_DbSecondaryTable::AddRowWithId(bool keepSqlName) {
    const std::string key = KeyOfRow();
    int32_t known = 0;
    if (KeyMap.TryFind(key, known)) return;
    const int32_t id = GetInt(0);
    if (!keepSqlName && SqlNameColumn >= 0) SetString(SqlNameColumn, Format(SqlNameFormat, {static_cast<int64_t>(id)}));
    MapKey(key, id);
    ++RowCount;
    // Keeps ids handed out later clear of this one.
    FollowId(id);
    InsertRow(false, -1);
}

std::string TSba_DbSecondaryTable::FindKeyOfId(int32_t id) const {
    std::string key;
    KeyMap.GetKeyOf(id, key);
    return key;
}

void TSba_DbSecondaryTable::SetKeyColumn(int column, int position) {
    // Protects the array only. KeyColumnCount does not change, so a position at or beyond it has
    // no effect on the key.
    if (position < 0 || position >= MaxTableColumns) throw Exception("Key position out of range in table " + TableName);
    KeyColumns[static_cast<size_t>(position)] = column;
}

void TSba_DbSecondaryTable::SetLimits(int32_t maxRecords, int32_t dontTouchCol, const std::string& defaultStr) {
    // Applies to keys added from now on. A table that already holds 150 rows and gets a limit of
    // 100 keeps them all, and each new key goes to the default row.
    MaxRecords = maxRecords;
    DontTouchCol = dontTouchCol;
    DefaultStr = defaultStr;
}

std::string TSba_DbSecondaryTable::GetLinkName(int column) const {
    if (column < 0 || column >= LinkNames.Count()) return std::string();
    return LinkNames[column];
}

TSba_DbSecondaryTable* TSba_DbSecondaryTable::GetLinkedTable(int column) const {
    if (column < 0 || static_cast<size_t>(column) >= LinkedTables.size()) return nullptr;
    return LinkedTables[static_cast<size_t>(column)];
}

void TSba_DbSecondaryTable::SetLinkedTable(int column, TSba_DbSecondaryTable* table) {
    if (column < 0) return;
    // Grows on demand and fills the gap with null: setting column 4 in an empty list makes 5
    // entries, of which 0 to 3 are null.
    if (static_cast<size_t>(column) >= LinkedTables.size()) LinkedTables.resize(static_cast<size_t>(column) + 1, nullptr);
    LinkedTables[static_cast<size_t>(column)] = table;
}

}  // namespace sba
