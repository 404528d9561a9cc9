#pragma once
// The configuration of a summary-data monitor graph, read from the graph type's definition in
// "SummaryData.ini": the fact table, how fact columns are filled from a record (values profile),
// the secondary-table rows a measurement needs (profile data), the filters that choose another
// configuration, and the tree paths of the measurements.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "IniFiles.h"
#include "OrderedMaps.h"
#include "SbaLexAnalyzer.h"
#include "StringList.h"
#include "Variant.h"

namespace sba {

class TSba_DbLoader;
class TSba_DbFactTable;
class TSba_DbSecondaryTable;

// One fact column and the id of the secondary-table row it carries.
struct TSDAssignment {
    int32_t Column = -1;
    int32_t Id = -1;
};
using TListOfProps = std::vector<TSDAssignment>;

// One measurement of a graph: its definition items (the id is not among them) and, once resolved,
// its configuration and row ids.
struct TSba_SDMonEventProps {
    TArrayOfVars Values;
    int32_t Count = 0;
    bool Resolved = false;
    TListOfProps Assignments;
    int32_t FilterIndex = -1;
    std::string MsrDescShort;
};

// Kinds of a values-profile entry and of a secondary-table property.
enum : uint8_t {
    sdcEmpty = 0,
    sdcRecordIndex = 2,  // values profile: the index of a record value
    sdcLiteral = 3,      // values profile: a literal text
    sdpItemByName = 1,
    sdpItemByIndex = 2,
    sdpText = 3,
    sdpTreePath = 4,
    sdpEarlierRowId = 5,
};

struct TSDTableColumn {
    uint8_t Kind = sdcEmpty;
    Variant Value;
};
using TSDTableColumns = std::vector<TSDTableColumn>;

// A filter condition: by index (Index above -100) or by name.
constexpr int32_t SDFilterByName = -100;
struct TSDMonFilterState {
    int32_t Index = SDFilterByName;
    std::string Name;
    std::string Value;
};

class TSba_TableInfo {
public:
    void Init(const TCustomIniFile& ini, const std::string& section);

    std::string Section;
    std::string ESName;
    std::string FactTableName;
};

class TSba_ValuesProfile {
public:
    // Items "column<--source", separated by ","; a source in double quotes is a literal.
    void SetText(const std::string& text);
    void Clear();
    // The value of a fact column for Record: 0 without an entry. EInvalidSummaryData when the
    // entry names a record value the record does not have.
    int32_t GetInt(int column) const;
    double GetFloat(int column) const;

    TSDTableColumns Columns;
    const TSDEvent* Record = nullptr;

private:
    const TSDTableColumn* Entry(int column) const;
    Variant SourceValue(const TSDTableColumn& entry) const;
};

class TSba_SDMonSecondaryTable {
public:
    explicit TSba_SDMonSecondaryTable(TSba_DbLoader* loader) : Loader(loader) {}
    void SetFactTable(TSba_DbFactTable* factTable);
    // Reads one "ProfileData_" text.
    void Init(const std::string& text);

    TSba_DbLoader* Loader;
    TSba_DbFactTable* FactTable = nullptr;
    TSba_DbSecondaryTable* SecTable = nullptr;
    std::string SecTableName;
    std::string SecKeyColumnName;
    int32_t SecKeyColumnInd = -1;
    std::string FactColumnName;
    int32_t FactColumnInd = -1;
    TSDTableColumns Props;  // property k fills column k + 1 of SecTable
};

class TSba_SDMonSecondaryTables {
public:
    void Init(const TCustomIniFile& ini, const TSba_TableInfo& tableInfo, TSba_DbLoader* loader);
    void Clear() { Items.clear(); }
    int Count() const { return static_cast<int>(Items.size()); }

    std::vector<std::unique_ptr<TSba_SDMonSecondaryTable>> Items;
    TSba_DbFactTable* FactTable = nullptr;
    int32_t ResultIdColumn = -1;
};

class TSba_SDMonFilter {
public:
    void Init(const TCustomIniFile& ini, const std::string& section, TSba_DbLoader* loader);
    // True when any condition holds for the measurement's items.
    bool Matches(const TStringList& items) const;

    std::vector<TSDMonFilterState> Conditions;
    TSba_TableInfo TableInfo;
    TSba_ValuesProfile ValuesProfile;
    TSba_SDMonSecondaryTables SecondaryTables;
};

// Item id to tree path id.
struct TEsItemPath {
    int32_t Key = 0;
    int32_t PathId = 0;
};
class TEsItemIdToPathID : public TMapIndToData<TEsItemPath> {
protected:
    const int32_t& GetKey(const TEsItemPath& item) const override { return item.Key; }
    TEsItemPath CreateItem(const int32_t& key) override { return TEsItemPath{key, 0}; }
};

// How a measurement hangs in the measurement tree: the offsets, from the end of its items, of its
// parent's item id and of its own item id.
class TSDMonTreePath {
public:
    // A comma text of the two offsets; EInvalidSummaryData "TreePath string invalid" with fewer.
    void Init(const std::string& text);
    // The path id stored for the parent item: -1 for a negative parent, -2 for one not stored yet.
    int32_t GetPathId(const TStringList& items) const;
    void SetPathId(const TStringList& items, int32_t pathId);

    int32_t ParentOffset = -1;
    int32_t ItemOffset = -1;
    TEsItemIdToPathID Map;

private:
    int32_t ItemAsInt(const TStringList& items, int32_t offset) const;
};

class TSDMonTreePaths {
public:
    void Init(const TCustomIniFile& ini, const std::string& section);
    int Count() const { return static_cast<int>(Items.size()); }
    // EStringListError for an index beyond the paths.
    TSDMonTreePath& operator[](int index);

    std::vector<std::unique_ptr<TSDMonTreePath>> Items;
};

// The item at Position split at its first "=": with the name Key its value (Position advances);
// otherwise EInvalidSummaryData with a non-empty ErrorText, else an empty value. At the end of the
// items: EInvalidSummaryData with an ErrorText, else false.
bool ReadKeyValue(const TStringList& items, int& position, const std::string& key, const std::string& errorText,
                  std::string& value);

}  // namespace sba
