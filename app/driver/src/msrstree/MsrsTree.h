#pragma once
// The measurement tree of a result: the MsrsTreePath rows of the analysis database as items with
// names, keys and key paths, each item given its texts from its kind's map table and, when a
// registered factory matches its kind and type name, a data object.
//
// Ownership: the root owns the whole linked tree; items made for an id that never gets linked
// (a parent id with no row of its own, or a row whose parent link would close a cycle) stay in
// the tree's list of unlinked items, which the tree frees with the rest. Parent links never form
// a cycle, so every walk up the parents ends.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ComPtr.h"
#include "MsrInfo.h"
#include "OrderedMaps.h"
#include "StringList.h"
#include "SysUtils.h"

namespace sba {

class TAdoDataSet;
class TMsrsTree;
class TMsrTreeItem;
class TMsrInfoForMsrTreeItem;

// A record set that cannot hold a tree.
class EInvalidMsrsTree : public Exception { using Exception::Exception; };

// Node kinds of the tree rows.
enum : uint8_t {
    MsrKindTransaction = 0,
    MsrKindPage = 1,
    MsrKindJ2EEMethod = 2,
    MsrKindSqlElement = 3,
    MsrKindUrlRequest = 4,
    MsrKindSarmArea = 5,
};

// Id to item; a key may repeat (InsertAt). Entries never own their items.
struct TIdMsrItemEntry {
    int32_t Key = 0;
    TMsrTreeItem* Item = nullptr;
};

class TIdToMsrTreeItem : public TMapIndToData<TIdMsrItemEntry> {
public:
    // The item of the first entry with that key; nullptr when none.
    TMsrTreeItem* Find(int32_t id) const;
    // Finds or makes the entry for Id and sets its item.
    void Register(int32_t id, TMsrTreeItem* item);
    // A further entry after the entries of an equal key, searching from Position.
    TBucketPos InsertAt(const TBucketPos& position, int32_t key, TMsrTreeItem* item);
    int32_t KeyAtPos(const TBucketPos& pos) const { return TMapIndToData<TIdMsrItemEntry>::ItemAtPos(pos).Key; }
    TMsrTreeItem* ItemAtPos(const TBucketPos& pos) const {
        return TMapIndToData<TIdMsrItemEntry>::ItemAtPos(pos).Item;
    }
    // Every item registered under Key, in insertion order.
    std::vector<TMsrTreeItem*> ItemsOf(int32_t key) const;

protected:
    const int32_t& GetKey(const TIdMsrItemEntry& entry) const override { return entry.Key; }
    TIdMsrItemEntry CreateItem(const int32_t& key) override { return TIdMsrItemEntry{key, nullptr}; }
};

// The children of an item, owned by the list, with a link to their tree.
class TMsrTreeItems {
public:
    explicit TMsrTreeItems(TMsrsTree* tree) : Tree(tree) {}
    ~TMsrTreeItems();
    TMsrTreeItems(const TMsrTreeItems&) = delete;
    TMsrTreeItems& operator=(const TMsrTreeItems&) = delete;

    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    // nullptr outside the list.
    TMsrTreeItem* Items(int32_t index) const;
    TMsrTreeItem* operator[](int32_t index) const { return Items(index); }
    TMsrTreeItem* First() const { return items_.empty() ? nullptr : items_.front().get(); }
    TMsrTreeItem* Last() const { return items_.empty() ? nullptr : items_.back().get(); }
    // Appends; answers the new item's index.
    int32_t Add(std::unique_ptr<TMsrTreeItem> item);
    // Frees every item with its subtree (without recursion, so any depth is safe).
    void Clear();

    TMsrsTree* Tree;

private:
    friend class TMsrTreeItem;
    std::vector<std::unique_ptr<TMsrTreeItem>> items_;
};

class TMsrTreeItem {
public:
    explicit TMsrTreeItem(TMsrsTree* tree);
    ~TMsrTreeItem();
    TMsrTreeItem(const TMsrTreeItem&) = delete;
    TMsrTreeItem& operator=(const TMsrTreeItem&) = delete;

    // A new item of the same tree, appended to Children.
    TMsrTreeItem* AddChild();
    TMsrTreeItem* GetFirstChild() const { return Children.First(); }
    // The parent's child after this one; nullptr for the last child and without parent.
    TMsrTreeItem* GetNextSibling() const;
    // The next item in pre-order, nullptr after the last.
    TMsrTreeItem* GetNext() const;

    // Stores Id and, when it is -1 or more, registers the item under it (an old registration stays).
    void SetId(int32_t id);

    // The data object's key when it answers column 0, else the comma text of Fields.
    std::string GetKey() const;
    // The data object's name when it answers column 0, else Fields[1] (empty with fewer than two).
    std::string GetName() const;
    // "Highest Level" for the root or a path that starts at it; else the names from the top down,
    // joined by " -> ", starting at this item (IncludeSelf) or at its parent.
    std::string GetPathText(bool includeSelf) const;
    // The comma text of the keys of this item and its ancestors with an id of 0 or more, top down.
    std::string GetKeyPath() const;

    // Reads the current row: Fields from column 1 on, TypeName from column TypeFieldIndex, the data
    // object from the registry (an earlier one stays when no factory matches), then its own load.
    void LoadFields(TAdoDataSet& recordset, int32_t typeFieldIndex, const TArrayMapIdToVars& maps);

    // The item's one wrapper, made on first use and kept for the item's life.
    TComPtr<IMsrInfo> GetInfo();
    bool HasInfo() const { return static_cast<bool>(InfoCache); }

    TMsrsTree* Tree() const { return tree_; }

    int32_t Id = -2;                 // tree path id; -1 only for the root, -2 for none
    TMsrTreeItem* Parent = nullptr;  // borrowed; nullptr for the root and for an unlinked item
    TMsrTreeItems Children;
    bool Loaded = false;
    TStringList Fields;              // the row of the kind's table from its second column on
    TComPtr<IMsrData> Data;
    TComPtr<TMsrInfoForMsrTreeItem> InfoCache;
    int32_t IndexInParent = -1;
    uint8_t Kind = 255;
    int32_t SubId = -1;              // the id in the kind's table
    std::string TypeName;
    // The id of the item of the process-wide tree a copy was made from; -2 for none. An id, not a
    // link: that tree may be reloaded while copies live.
    int32_t SourceId = -2;

private:
    friend class TMsrTreeItems;
    friend class TMsrsTree;
    void ReleaseInfo();
    TMsrsTree* tree_;
};

class TMsrsTree {
public:
    TMsrsTree();
    ~TMsrsTree();
    TMsrsTree(const TMsrsTree&) = delete;
    TMsrsTree& operator=(const TMsrsTree&) = delete;

    // Back to the root alone.
    void Clear();
    TMsrTreeItem* GetFirstItem() const { return Root->GetFirstChild(); }
    TMsrTreeItems& GetRootItems() const { return Root->Children; }

    // Builds the structure from MsrsTreePath rows (id, parent id, kind, node id), from the current
    // row to the end; rows may come in any order.
    void LoadFromRecordset(TAdoDataSet& recordset);
    // Gives every item of Kind its fields from its kind's table (node id in column 0).
    void LoadItemFields(uint8_t kind, int32_t typeFieldIndex, TAdoDataSet& recordset,
                        const TArrayMapIdToVars& maps);
    // The item whose key path is Path, following the first matching sibling at each level.
    TMsrTreeItem* FindByKeyPath(const std::string& path) const;

    // The item registered under Id (the root under -1); nullptr when none.
    TMsrTreeItem* FindById(int32_t id) const { return IdMap.Find(id); }
    // The map of one kind, nullptr for a kind never seen.
    const TIdToMsrTreeItem* KindMap(uint8_t kind) const;
    // Heads of the groups of items that are not linked under the root (see the file comment).
    int32_t UnlinkedCount() const { return static_cast<int32_t>(unlinked_.size()); }

    std::unique_ptr<TMsrTreeItem> Root;
    bool OwnedByInfos = false;
    TIdToMsrTreeItem IdMap;
    std::vector<std::unique_ptr<TIdToMsrTreeItem>> KindMaps;

private:
    TMsrTreeItem* NewUnlinked(int32_t id);
    // Links an unlinked Item under Parent, unless the link would close a cycle.
    bool Link(TMsrTreeItem* item, TMsrTreeItem* parent);

    std::unordered_map<TMsrTreeItem*, std::unique_ptr<TMsrTreeItem>> unlinked_;
};

// The breakdown manager's tree, read by the ids dimensions; nullptr while there is none.
extern TMsrsTree* GlobalMsrsTree;

}  // namespace sba
