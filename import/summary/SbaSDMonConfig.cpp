/*
 * Parses the ini texts that describe how a monitor graph maps to tables, and evaluates them for
 * records and measurement items. A filter's Init reads its TableInfo first, because the section
 * and fact table name held there drive the set-up of its secondary tables. Matches then tells
 * whether the filter applies to a measurement's items, and a values profile yields column values
 * from the record its Record pointer names. Tree paths keep a map from item id to path id, so a
 * parent's path has to be stored before its children ask for it. Malformed definitions mostly end
 * in EInvalidSummaryData.
 */
#include "SbaSDMonConfig.h"

#include "SbaDbLoader.h"
#include "SbaSDConfig.h"
#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {

namespace {

// The index is 64-bit so that a sum of count and offset outside the int32_t range is still
// reported correctly.
[[noreturn]] void ListIndexError(int64_t index) {
    throw EStringListError("List index out of bounds (" + IntToStr(index) + ")");
}

}  // namespace

// ---- Table info

void TSba_TableInfo::Init(const TCustomIniFile& ini, const std::string& section) {
    Section = section;
    ESName = ini.ReadString(section, "ESName", "");
    FactTableName = ini.ReadString(section, "FactTableName", "");
}

// ---- Values profile

void TSba_ValuesProfile::Clear() {
    Columns.clear();
    Record = nullptr;
}

// Replaces the whole profile and also drops the bound Record, so Record has to be set again
// afterwards. With the text 0<--3,2<--"5" column 0 reads record value 3, column 2 is the literal
// 5, and column 1 exists only because the vector grew. Pieces without exactly one "<--" are
// skipped, and a later piece for the same column replaces the earlier one.
void TSba_ValuesProfile::SetText(const std::string& text) {
    Clear();
    TStringList pieces;
    SplitString(text, pieces, ",", false);
    for (const std::string& piece : pieces) {
        TStringList parts;
        SplitString(piece, parts, "<--", false);
        if (parts.Count() != 2) continue;
        const int32_t column = StrToInt(parts[0]);
        // Fact tables have at most MaxTableColumns columns: any other column could never be read.
        if (column < 0 || column >= MaxTableColumns)
            throw EInvalidSummaryData("ValuesProfile column out of range: " + parts[0]);
        if (static_cast<int32_t>(Columns.size()) < column + 1) Columns.resize(static_cast<size_t>(column) + 1);
        const std::string& source = parts[1];
        TSDTableColumn& entry = Columns[static_cast<size_t>(column)];
        if (source.size() >= 2 && source.front() == '"' && source.back() == '"')
            entry = TSDTableColumn{sdcLiteral, Variant(source.substr(1, source.size() - 2))};
        else
            entry = TSDTableColumn{sdcRecordIndex, Variant(source)};
    }
}

const TSDTableColumn* TSba_ValuesProfile::Entry(int column) const {
    if (column < 0 || static_cast<size_t>(column) >= Columns.size()) return nullptr;
    const TSDTableColumn& entry = Columns[static_cast<size_t>(column)];
    return entry.Kind == sdcEmpty ? nullptr : &entry;
}

Variant TSba_ValuesProfile::SourceValue(const TSDTableColumn& entry) const {
    if (entry.Kind == sdcLiteral) return entry.Value;
    // The index is kept as text until a value is asked for, so a malformed number shows up here
    // and not in SetText.
    const int32_t index = StrToInt(entry.Value.AsString());
    if (!Record) return Variant();
    // Both limits are needed: Values may be longer than Count and hold leftovers of an earlier
    // record, and Count alone does not prove that the slot exists.
    if (index < 0 || index >= Record->Count || static_cast<size_t>(index) >= Record->Values.size())
        throw EInvalidSummaryData("ValuesProfile source " + IntToStr(index) + " is beyond the record's " +
                                  IntToStr(Record->Count) + " values");
    return Record->Values[static_cast<size_t>(index)];
}

int32_t TSba_ValuesProfile::GetInt(int column) const {
    const TSDTableColumn* entry = Entry(column);
    // A column without a source reads as 0, while a source beyond the record's values throws.
    return entry ? SourceValue(*entry).AsInt() : 0;
}

double TSba_ValuesProfile::GetFloat(int column) const {
    const TSDTableColumn* entry = Entry(column);
    return entry ? SourceValue(*entry).AsDouble() : 0.0;
}

// ---- Secondary tables

bool ReadKeyValue(const TStringList& items, int& position, const std::string& key, const std::string& errorText,
                  std::string& value) {
    // There are three outcomes. A matching key gives its value and moves on; another key gives an
    // empty value and stays on the item, so the caller can try an alternative key there; no items
    // left returns false and leaves value alone. A non-empty errorText turns the last two into an
    // exception.
    if (position < items.Count()) {
        std::string name;
        std::string itemValue;
        SplitNameValue(items[position], name, itemValue, true);
        if (name == key) {
            value = itemValue;
            ++position;
        } else {
            if (!errorText.empty()) throw EInvalidSummaryData(errorText);
            value.clear();
        }
        return true;
    }
    if (!errorText.empty()) throw EInvalidSummaryData(errorText);
    return false;
}

void TSba_SDMonSecondaryTable::SetFactTable(TSba_DbFactTable* factTable) {
    FactTable = factTable;
    if (!FactTable) return;
    if (!FactTable->IsOpen()) FactTable->Open();
    // The column name is resolved by whichever runs second, this method or Init, so the two may be
    // called in either order. An index already known is kept.
    if (FactColumnInd < 0 && !FactColumnName.empty()) FactColumnInd = FactTable->FindColumn(FactColumnName);
}

// Items are expected in a fixed order: the table, the fact column by name or index, the key column
// by name or index, then the numbered properties. Only the table is required; a text that ends
// after it leaves the remaining fields unchanged.
void TSba_SDMonSecondaryTable::Init(const std::string& text) {
    TStringList items;
    items.SetCommaText(text);
    int position = 0;
    std::string value;

    ReadKeyValue(items, position, "SecondaryTable", "SecondaryTable Field not found", SecTableName);
    TSba_DbTable* found = Loader ? Loader->FindTable(SecTableName) : nullptr;
    SecTable = dynamic_cast<TSba_DbSecondaryTable*>(found);
    // The uncast pointer separates an unknown table from one of the wrong kind. A null Loader also
    // ends here, so the lines below can use Loader.
    if (!found) throw EInvalidSummaryData("SecondaryTable not found - " + SecTableName);
    if (!SecTable) throw EInvalidSummaryData("SecondaryTable is a fact table - " + SecTableName);
    Loader->LinkSecondaryColumns(*SecTable);
    if (!SecTable->IsOpen()) SecTable->Open();

    if (!ReadKeyValue(items, position, "FactColumnName", "", value)) return;
    if (!value.empty()) {
        FactColumnName = value;
        if (FactTable) FactColumnInd = FactTable->FindColumn(FactColumnName);
    } else {
        // An empty value means either another key or "FactColumnName=" with nothing after it. In
        // the first case this looks at the same item again, in the second at the next one.
        if (!ReadKeyValue(items, position, "FactColumnInd", "", value)) return;
        FactColumnInd = StrToInt(value);
    }

    if (!ReadKeyValue(items, position, "SecKeyColumnName", "", value)) return;
    if (!value.empty()) {
        SecKeyColumnName = value;
        SecKeyColumnInd = SecTable->FindColumn(SecKeyColumnName);
    } else {
        if (!ReadKeyValue(items, position, "SecKeyColumnInd", "", value)) return;
        SecKeyColumnInd = value.empty() ? 0 : StrToInt(value);
    }

    static const struct {
        const char* prefix;
        uint8_t kind;
    } names[] = {{"EsPropInd_", sdpItemByIndex},
                 {"EsPropName_", sdpItemByName},
                 {"PropVal_", sdpText},
                 {"TreePath_", sdpTreePath},
                 {"PropInd_", sdpEarlierRowId}};
    // The number in a key must equal its place among the properties: after EsPropInd_0 and
    // PropVal_1, an item PropInd_3 stops the loop because k is 2. It and all later items are
    // dropped.
    for (int k = 0; position < items.Count(); ++k, ++position) {
        std::string name;
        SplitNameValue(items[position], name, value, true);
        uint8_t kind = 0;
        for (const auto& n : names)
            if (name == n.prefix + IntToStr(k)) {
                kind = n.kind;
                break;
            }
        if (!kind) break;
        Props.push_back(TSDTableColumn{kind, Variant(value)});
    }
}

void TSba_SDMonSecondaryTables::Init(const TCustomIniFile& ini, const TSba_TableInfo& tableInfo, TSba_DbLoader* loader) {
    FactTable = nullptr;
    if (!tableInfo.FactTableName.empty() && loader) {
        TSba_DbTable* found = loader->FindTable(tableInfo.FactTableName);
        FactTable = dynamic_cast<TSba_DbFactTable*>(found);
        // A name that finds no table is accepted and leaves FactTable null; only a table of
        // another kind is an error.
        if (found && !FactTable) throw EInvalidCast("Invalid class typecast");
        if (FactTable && !FactTable->IsOpen()) FactTable->Open();
    }
    ResultIdColumn = FactTable ? FactTable->FindColumn("Result ID") : -1;
    for (int k = 0;; ++k) {
        const std::string text = ini.ReadString(tableInfo.Section, "ProfileData_" + IntToStr(k), "");
        // The first missing or empty ProfileData entry ends the list, so later numbers are not
        // reached.
        if (text.empty()) break;
        auto table = std::make_unique<TSba_SDMonSecondaryTable>(loader);
        // Set before Init so that a FactColumnName in the text can be resolved to its index at
        // once.
        table->SetFactTable(FactTable);
        table->Init(text);
        Items.push_back(std::move(table));
    }
}

// ---- Filters

void TSba_SDMonFilter::Init(const TCustomIniFile& ini, const std::string& section, TSba_DbLoader* loader) {
    // Clearing first lets a filter be initialised again, since the lists below are appended to.
    ValuesProfile.Clear();
    SecondaryTables.Clear();
    Conditions.clear();
    TableInfo.Init(ini, section);
    ValuesProfile.SetText(ini.ReadString(section, "ValuesProfile", ""));
    TStringList items;
    items.SetCommaText(ini.ReadString(section, "Filter", ""));
    for (const std::string& item : items) {
        TSDMonFilterState state;
        std::string name;
        SplitNameValue(item, name, state.Value, true);
        int32_t index = 0;
        // A numeric name is a position in the items and any other text is looked up as an item
        // name; SDFilterByName in Index marks the latter.
        if (TryStrToInt(name, index)) {
            state.Index = index;
        } else {
            state.Index = SDFilterByName;
            state.Name = name;
        }
        Conditions.push_back(std::move(state));
    }
    SecondaryTables.Init(ini, TableInfo, loader);
}

// One fulfilled condition is enough, and a filter without conditions matches nothing.
bool TSba_SDMonFilter::Matches(const TStringList& items) const {
    const int count = items.Count();
    for (const TSDMonFilterState& c : Conditions) {
        if (c.Index > SDFilterByName) {
            // Negative positions count from the end: with 4 items, -1 becomes 3. A position
            // outside the list does not match and raises no error.
            const int64_t i = c.Index < 0 ? static_cast<int64_t>(c.Index) + count : c.Index;
            if (i >= 0 && i < count && items[static_cast<int>(i)] == c.Value) return true;
        } else if (items.Values(c.Name) == c.Value) {
            return true;
        }
    }
    return false;
}

// ---- Tree paths

void TSDMonTreePath::Init(const std::string& text) {
    TStringList items;
    items.SetCommaText(text);
    if (items.Count() < 2) throw EInvalidSummaryData("TreePath string invalid");
    ParentOffset = StrToInt(items[0]);
    ItemOffset = StrToInt(items[1]);
}

int32_t TSDMonTreePath::ItemAsInt(const TStringList& items, int32_t offset) const {
    // Offsets are relative to the end of the list, so they must be negative: with 5 items, -2
    // reads item 3, while 0 gives index 5 and throws.
    const int64_t index = static_cast<int64_t>(items.Count()) + offset;
    if (index < 0 || index >= items.Count()) ListIndexError(index);
    return StrToInt(items[static_cast<int>(index)]);
}

int32_t TSDMonTreePath::GetPathId(const TStringList& items) const {
    const int32_t parent = ItemAsInt(items, ParentOffset);
    // A negative parent id means there is no parent and gives -1; a parent whose path is not
    // stored yet gives -2, so callers can tell the two apart.
    if (parent < 0) return -1;
    const TEsItemPath* item = Map.Find(parent);
    return item ? item->PathId : -2;
}

void TSDMonTreePath::SetPathId(const TStringList& items, int32_t pathId) {
    // The result is used unchecked, so Find with true has to return an entry even for an id not
    // seen before.
    Map.Find(ItemAsInt(items, ItemOffset), true)->PathId = pathId;
}

void TSDMonTreePaths::Init(const TCustomIniFile& ini, const std::string& section) {
    for (int k = 0;; ++k) {
        const std::string key = "TreePath_" + IntToStr(k);
        // The loop tests whether the key exists, not its text, so a key that is present but empty
        // reaches Init and throws instead of ending the list.
        if (!ini.ValueExists(section, key)) break;
        auto path = std::make_unique<TSDMonTreePath>();
        path->Init(ini.ReadString(section, key, ""));
        Items.push_back(std::move(path));
    }
}

TSDMonTreePath& TSDMonTreePaths::operator[](int index) {
    if (index < 0 || index >= Count()) ListIndexError(index);
    return *Items[static_cast<size_t>(index)];
}

}  // namespace sba
