/*
 * Caches the results of SELECT INTO statements as master tables in the same database. Execute
 * builds a key from the statement with its target name replaced; on a hit it copies the master
 * into the target, otherwise it runs the statement and copies a small enough result into a new
 * master. masters_ runs from the most to the least recently used, and totalRecords_ is the sum of
 * its record counts; past maxAll_, masters are dropped from the end. The list is kept in the table
 * MastersMap, read on construction and rewritten when an entry is added.
 */
#include "WiseQuery.h"

#include "AdoDataSet.h"
#include "DbTypes.h"
#include "FileUtils.h"
#include "GraphTableName.h"
#include "SbaSettings.h"
#include "SbaTextFileTable.h"
#include "SysUtils.h"

namespace sba {

// Read on each Execute. Switching it off leaves the list and its tables alone; statements merely
// bypass them.
std::atomic<bool> AllowWiseQuery{true};

namespace {

const char* const kTablePlaceholder = "[#&%TABLE%@!]";
const char* const kNoData = "NO_DATA";
const char* const kMastersMap = "MastersMap";

std::string Unbracket(const std::string& name) {
    std::string s = name;
    if (!s.empty() && s.front() == '[') s.erase(0, 1);
    if (!s.empty() && s.back() == ']') s.pop_back();
    return s;
}

// A target as a statement names it: a bracketed target as it stands, any other bracketed.
std::string TargetRef(const std::string& target) {
    if (target.size() >= 2 && target.front() == '[' && target.back() == ']') return target;
    return QuoteName(Unbracket(target));
}

}  // namespace

TWiseQuery::TWiseQuery(TSba_DatabaseDataModule& database)
    : database_(database),
      maxSingle_(database.MaxRecordsAllowedInASingleMaster()),
      maxAll_(database.MaxRecordsAllowedInAllMasters()) {
    LoadMastersMap();
}

int32_t TWiseQuery::RunSql(const std::string& sql) {
    int32_t affected = 0;
    Connection().Execute(sql, affected);
    return affected;
}

std::string TWiseQuery::TargetOf(const std::string& sql) {
    const std::string upper = UpperCase(sql);
    const size_t into = upper.find(" INTO ");
    if (into == std::string::npos) return "";
    // Skips the six characters of " INTO ". From "select * into [My Tab] from X" the result is
    // "[MY TAB]", in upper case and with its brackets.
    size_t start = into + 6;
    while (start < upper.size() && upper[start] == ' ') ++start;
    size_t end = start;
    if (end < upper.size() && upper[end] == '[') {
        // A bracketed name runs to its closing bracket ("]]" stands for a "]" inside it).
        for (++end; end < upper.size(); ++end) {
            if (upper[end] != ']') continue;
            // In "[A]]B]" the pair after A is stepped over as one, and the single bracket after B
            // ends the name.
            if (end + 1 < upper.size() && upper[end + 1] == ']') {
                ++end;
                continue;
            }
            ++end;
            break;
        }
    } else {
        while (end < upper.size() && upper[end] != ' ' && upper[end] != ';') ++end;
    }
    return upper.substr(start, end - start);
}

std::string TWiseQuery::KeyOf(const std::string& sql, const std::string& target) {
    if (target.empty()) return sql;
    const size_t at = sql.find(target);
    // The target arrives in upper case and the search minds case. When it is not found, the whole
    // statement is the key and matches only an identical statement.
    if (at == std::string::npos) return sql;
    // "SELECT * INTO [T1] FROM X;" and the same statement with [T2] both get the key "SELECT *
    // INTO [#&%TABLE%@!] FROM X;", so they share one master.
    return sql.substr(0, at) + kTablePlaceholder + sql.substr(at + target.size());
}

void TWiseQuery::Execute(const std::string& sql, int32_t& recordsAffected) {
    recordsAffected = 0;
    const std::string target = TargetOf(sql);
    if (target.empty() || !AllowWiseQuery.load()) {
        recordsAffected = RunSql(sql);
        return;
    }
    const std::string key = KeyOf(sql, target);
    for (size_t i = 0; i < masters_.size(); ++i) {
        if (masters_[i].SQL != key) continue;
        // A copy, because the entry is erased from the vector below while its values are still
        // needed.
        const TMasterRec hit = masters_[i];
        // A statement remembered as having no data fails again in the same way as on its first
        // run, without going to the database.
        if (hit.TableName == kNoData || hit.RecordCount < 0) throw Exception(kNoData);
        if (TableExists(hit.TableName)) {
            recordsAffected =
                RunSql("SELECT * INTO " + TargetRef(target) + " FROM " + QuoteName(Unbracket(hit.TableName)) + ";");
            // Moves the entry to the front as the most recently used. The total does not change,
            // so the vector is edited directly; the new order reaches MastersMap at the next save.
            masters_.erase(masters_.begin() + static_cast<std::ptrdiff_t>(i));
            masters_.insert(masters_.begin(), hit);
            return;
        }
        // The master has vanished: forgotten, and the statement runs again.
        RemoveMaster(static_cast<int>(i));
        // The removal has shifted the entries behind i, so the scan stops and the statement is
        // treated as new.
        break;
    }

    recordsAffected = RunSql(sql);
    // A larger result stays in its target table only; one of exactly maxSingle_ records is still
    // cached.
    if (recordsAffected > maxSingle_) return;
    TMasterRec master;
    master.SQL = key;
    master.RecordCount = recordsAffected;
    // A negative count is remembered under the no-data name, with no table behind it. The map is
    // saved before the throw, so the entry is not lost.
    if (recordsAffected < 0) {
        master.TableName = kNoData;
        InsertMaster(master, 0);
        SaveMastersMap();
        recordsAffected = 0;
        throw Exception(kNoData);
    }
    // A table that stands under the new name is none of this cache's: another name is taken.
    do master.TableName = "T" + GetUniqueName() + "T";
    while (TableExists(master.TableName));
    recordsAffected = RunSql("SELECT * INTO " + QuoteName(master.TableName) + " FROM " + TargetRef(target) + ";");
    InsertMaster(master, 0);
    // Drops from the least recently used end. With maxAll_ at 100 and counts 30, 50 and 40 the
    // total is 120; dropping the 40 leaves 80 and the loop stops. It may reach the new master
    // itself if that alone exceeds the limit; the target keeps its result.
    for (int i = static_cast<int>(masters_.size()) - 1; i >= 0 && totalRecords_ > maxAll_; --i) DropMaster(i);
    SaveMastersMap();
}

void TWiseQuery::LoadMastersMap() {
    ClearList();
    if (!TableExists(kMastersMap)) return;
    TAdoDataSet rows;
    rows.SetConnection(&Connection());
    rows.CursorLocation = TCursorLocation::clUseServer;
    rows.CursorType = TCursorType::ctOpenForwardOnly;
    rows.LockType = TLockType::ltReadOnly;
    rows.CacheSize = 10000;
    // A statement may be spread over several rows with the same m_index; sorting by m_part lets
    // the pieces be joined in order.
    rows.SetCommandText("SELECT * FROM [MastersMap] ORDER BY [m_index],[m_part];");
    try {
        rows.Open();
        bool first = true;
        int32_t previous = 0;
        for (; !rows.Eof(); rows.Next()) {
            TAdoField& index = rows.FieldByName("m_index");
            if (index.IsNull()) continue;
            const int32_t i = index.AsInteger();
            // The flag is needed because previous starts at 0, which is also a valid first index.
            if (first || i != previous) {
                TMasterRec master;
                master.RecordCount = rows.FieldByName("m_recordcount").AsInteger();
                master.TableName = rows.FieldByName("m_table").AsString();
                master.SQL = rows.FieldByName("m_sql").AsString();
                // An index of -1 appends, so the stored order of use is kept.
                InsertMaster(master, -1);
            } else {
                masters_.back().SQL += rows.FieldByName("m_sql").AsString();
            }
            first = false;
            previous = i;
        }
        rows.Close();
    } catch (const std::exception&) {
        // A map that cannot be read leaves the list empty.
        ClearList();
        return;
    }
    const std::string delimiter(1, GetListDelimiter());
    for (TMasterRec& m : masters_) {
        // Done after the pieces are joined, so that a marker split between two rows is still
        // recognised. "SELECT_&^1" becomes "SELECT 1".
        m.SQL = StringReplace(m.SQL, "&#@", delimiter);
        m.SQL = StringReplace(m.SQL, "_&^", " ");
    }
}

void TWiseQuery::ClearList() {
    masters_.clear();
    totalRecords_ = 0;
}

void TWiseQuery::DropAllMasters() {
    // An empty list may only mean that the map has not been read, so it is loaded again to find
    // the tables it names.
    if (masters_.empty()) LoadMastersMap();
    // DropMaster removes the entry even when no table is dropped, so index 0 is a new entry each
    // time and the count taken at the start is enough.
    for (size_t n = masters_.size(); n > 0; --n) DropMaster(0);
    ClearList();
}

void TWiseQuery::DropMaster(int index) {
    if (index < 0 || static_cast<size_t>(index) >= masters_.size()) return;
    const std::string name = masters_[static_cast<size_t>(index)].TableName;
    // The map names the tables: only one of the names the engine gives its tables is dropped.
    if (IsGraphTableName(Unbracket(name)) && TableExists(name)) RunSql("DROP TABLE " + QuoteName(Unbracket(name)) + ";");
    RemoveMaster(index);
}

void TWiseQuery::RemoveMaster(int index) {
    if (index < 0 || static_cast<size_t>(index) >= masters_.size()) return;
    // The count has to be subtracted while the entry still exists.
    totalRecords_ -= masters_[static_cast<size_t>(index)].RecordCount;
    masters_.erase(masters_.begin() + index);
}

void TWiseQuery::InsertMaster(const TMasterRec& master, int index) {
    if (index < 0 || static_cast<size_t>(index) > masters_.size()) masters_.push_back(master);
    else masters_.insert(masters_.begin() + index, master);
    totalRecords_ += master.RecordCount;
}

bool TWiseQuery::TableExists(const std::string& name) {
    if (name == kNoData) return false;
    const std::string plain = Unbracket(name);
    // The names are fetched from the connection on each call, so a table dropped by others is
    // noticed. Case and outer brackets do not matter.
    for (const std::string& table : Connection().GetTableNames())
        if (SameText(table, plain)) return true;
    return false;
}

void TWiseQuery::SaveMastersMap() {
    // With nothing to store, the saved map is left as it is.
    if (masters_.empty()) return;
    if (TableExists(kMastersMap)) RunSql("DELETE FROM [MastersMap];");
    else
        RunSql("CREATE TABLE MastersMap ([m_index] Integer,[m_part] Integer,[m_recordcount] Integer,[m_table] Text,"
               "[m_sql] Text);");
    TSba_TextFileTable writer(&database_, kMastersMap);
    {
        TAdoTable table;
        table.SetConnection(&Connection());
        table.SetTableName(kMastersMap);
        // Opened only to give the writer the table's columns, and closed again before rows are
        // added.
        table.Open();
        writer.AddFieldsFromDataSet(table);
        table.Close();
    }
    // By name: the columns keep the positions of the table, whatever order it was made in.
    auto column = [&](const char* name) {
        for (int i = 0; i < writer.GetFieldCount(); ++i)
            if (SameText(writer.GetFieldName(i), name)) return i;
        throw Exception(std::string("MastersMap has no column ") + name);
    };
    const int index = column("m_index"), part = column("m_part"), count = column("m_recordcount"),
              table = column("m_table"), sql = column("m_sql");
    for (size_t i = 0; i < masters_.size(); ++i) {
        writer.Append();
        // The position in the list is its order of use, which LoadMastersMap restores by sorting
        // on this column.
        writer.SetValue(index, Variant(static_cast<int32_t>(i)));
        // The whole statement goes into one row, so there is only part 0.
        writer.SetValue(part, Variant(int32_t{0}));
        writer.SetValue(count, Variant(masters_[i].RecordCount));
        writer.SetValue(table, Variant(masters_[i].TableName));
        writer.SetValue(sql, Variant(masters_[i].SQL));
        writer.Post();
    }
    writer.Commit();
}

}  // namespace sba
