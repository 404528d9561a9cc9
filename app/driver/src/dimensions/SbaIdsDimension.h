#pragma once
// TSba_IdsDimension: a set of integer ids, either nodes of the global measurement tree (no table)
// or rows of a table whose column values the catalogue holds.
#include <memory>
#include <string>

#include "OrderedMaps.h"
#include "SbaDimension.h"

namespace sba {

class TSba_IdsDimension : public TSba_Dimension {
public:
    using TIdPos = TBucketPos;

    TSba_IdsDimension(const std::string& name, const std::string& tableName, TSba_MetadataDataModule* module);
    static std::unique_ptr<TSba_IdsDimension> CreateFromIni(TCustomIniFile& ini, const std::string& section,
                                                            TSba_MetadataDataModule* module);
    static std::unique_ptr<TSba_IdsDimension> CreateCopyOf(const TSba_IdsDimension& source, bool full);

    const char* ClassName() const override { return "TSba_IdsDimension"; }
    std::unique_ptr<TSba_Dimension> CreateCopy(bool full) const override;
    void Assign(const TSba_Dimension& source) override;
    void AssignDefinition(const TSba_Dimension& source) override;

    int32_t GetCount() const override { return Ids.Count(); }
    void SaveValuesToIni(TCustomIniFile& ini, const std::string& section, bool useIds) override;
    void SetValues(TStringList& list, bool& converted) override;
    void LoadValuesFromIni(TCustomIniFile& ini, const std::string& section) override;
    void LoadExtraFromIni(TCustomIniFile& ini, const std::string& section) override;
    void ClearValues() override;
    bool IsEqual(const TSba_Dimension& other) const override;
    void LoadValuesFromDB(const std::string& mainTable, const std::string& condition, bool useCache) override;
    bool IsEmpty() const override { return Ids.Count() == 0; }
    // True when every id is negative (or there is none).
    bool HasNoRealValues() const override { return NegativeCount == Ids.Count(); }
    // In the SQL form a tree node selected AsParent stands for its direct children.
    TFilterStructure GetCondition(bool asText, bool parenthesized) override;

    // Makes Id a member.
    void AddId(int32_t id);
    // Inserts Id in order without a membership test (ids that arrive sorted and distinct).
    void AppendId(int32_t id);
    int32_t GetIdCount() const { return Ids.Count(); }
    void FirstId(TIdPos& pos) const { pos = Ids.FirstPos(); }
    void NextId(const TIdPos& pos, TIdPos& next) const { next = Ids.NextPos(pos); }
    int32_t IdAt(const TIdPos& pos) const { return Ids.IdAtPos(pos); }
    bool IsEndId(const TIdPos& pos) const { return Ids.IsEndPos(pos); }
    // The id's position, or the end position when absent.
    void FindId(int32_t id, TIdPos& pos) const;
    bool ContainsId(int32_t id) const { return Ids.Contains(id); }

    bool IsTree() const { return BasedOnTableName.empty(); }
    void SetTreeBased(bool asParent);
    void SetTableBased(const std::string& tableName);

    // Loads the table's rows from the catalogue (or the callback's) once; raises for a tree-based
    // dimension, without a catalogue and when the catalogue has no rows for the table.
    void CheckVals();
    TMapIdToVars* GetVals() const { return m_Vals.get(); }
    // The ids' texts joined by ",": table rows' first columns, tree nodes' path texts.
    void GetValuesText(bool parenthesized, std::string& text);
    // False at the end position or for an id without a row; else the row's first and second column.
    bool GetValueTexts(const TIdPos& pos, std::string& name, std::string& extra) const;
    bool IdToValueText(int32_t id, std::string& text) const;
    // Table-based: the first row whose first column is Text; tree-based: the node of that key path.
    bool ValueToId(const std::string& text, int32_t& id) const;
    // The path text of the tree node with the id; false when the tree has none.
    bool TreeIdToPath(int32_t id, std::string& path) const;

    TSetOfIds Ids;
    bool AsParent = true;
    std::string BasedOnTableName;
    int32_t NegativeCount = 0;

protected:
    explicit TSba_IdsDimension(TSba_MetadataDataModule* module) : TSba_Dimension(module) {}
    void Grow() override {}

private:
    // The id's row in m_Vals (nullptr when it has none or m_Vals is not loaded).
    const TIdVarsItem* Row(int32_t id) const;
    void CopyIdsFrom(const TSba_IdsDimension& source);
    void InsertInOrder(int32_t id);

    // The catalogue's map, shared so that it outlives a cleared value cache.
    std::shared_ptr<TMapIdToVars> m_Vals;
};

// The global measurement tree's answers for tree-based ids dimensions (no node: no text, no id).
bool MsrsTreeKeyPath(int32_t id, std::string& keyPath);
bool MsrsTreeIdOfKeyPath(const std::string& keyPath, int32_t& id);
bool MsrsTreePathText(int32_t id, std::string& text);

}  // namespace sba
