#pragma once
// TSba_DbSecondaryTable: a map or dimension table. It keeps every key it has seen with its id (the
// existing rows are read at creation), so that fact rows carry ids instead of texts; new keys get
// ids above the largest and their rows go straight into the database.
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "SbaDbTable.h"
#include "SbaKeyMap.h"
#include "StringList.h"

namespace sba {

// Key texts are joined with a character that data cannot hold, so (1, 2, 34) and (12, 3, 4) stay
// two keys; a one-column key is its text.
constexpr char KeyPartSeparator = '\x1F';
// The one way keys are made: appends the part at position index of a key.
inline void AppendKeyPart(std::string& key, size_t index, std::string_view part) {
    if (index) key += KeyPartSeparator;
    key.append(part);
}
std::string JoinKeyTexts(std::span<const std::string> parts);

class TSba_DbSecondaryTable : public TSba_DbTable {
public:
    static constexpr int32_t DefaultMaxRecords = 2147483647;

    TSba_DbSecondaryTable(TSba_LoaderMetadataDataModule* loaderMetadata, const std::string& tableName);

    void ReadRow() override;
    void DeleteUnusedRows(int32_t resultId) override;
    // GetOrAddId: the id of the row buffer's key, adding a row for a new key.
    int32_t WriteRow(bool toFile) override;

    int32_t GetOrAddId();
    void AddRowWithId(bool keepSqlName);
    int32_t GetOrAddIdCleaned(int32_t dontTouchColumn, bool caseInsensitive);
    bool FindKey(const std::string& key, int32_t& id) const { return KeyMap.TryFind(key, id); }
    std::string FindKeyOfId(int32_t id) const;
    void SetKeyColumn(int column, int position);
    void SetLimits(int32_t maxRecords, int32_t dontTouchCol, const std::string& defaultStr);
    std::string GetLinkName(int column) const;
    TSba_DbSecondaryTable* GetLinkedTable(int column) const;
    void SetLinkedTable(int column, TSba_DbSecondaryTable* table);
    // The key of the row buffer: the texts of the key columns in key order, joined.
    std::string KeyOfRow() const;

    int32_t NextId = 0;
    bool HasMinusOneId = false;
    TSba_KeyMap KeyMap;
    int32_t IdColumn = 0;
    std::array<int32_t, MaxTableColumns> KeyColumns{};
    TStringList LinkNames;
    std::vector<TSba_DbSecondaryTable*> LinkedTables;
    int32_t KeyColumnCount = 0;
    int32_t MaxRecords = DefaultMaxRecords;
    std::string DefaultStr = "N\\A";
    int32_t DontTouchCol = -1;
    bool LimitReported = false;
    int32_t SqlNameColumn = -1;
    std::string SqlNameFormat = "SQL - %0:d";

private:
    // Adds key → id to the map, optionally without touching the reverse index.
    void MapKey(const std::string& key, int32_t id, bool reverse = true);
    void FollowId(int32_t id);
    // A new row for key with the next id; answers the id. The row is inserted by the caller.
    int32_t NewRow(const std::string& key);
    int32_t AddDefaultRow(bool cleaned, int32_t dontTouchColumn);
    void InsertRow(bool cleaned, int32_t dontTouchColumn);
};

}  // namespace sba
