#pragma once
// The breakdown tree of a breakdown graph: its transactions, their pages and the pages' components,
// built from the breakdown manager's measurement tree. Every node owns its children; the tree owns
// its root and keeps an id map and a list of the page nodes, neither of which owns a node.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OrderedMaps.h"

namespace sba {

class TBreakdownTree;
class TMsrsTree;

inline constexpr char kBreakdownKindTransaction[] = "Transaction";
inline constexpr char kBreakdownKindPage[] = "Page";
inline constexpr char kTransactionBreakdown[] = "Transaction Breakdown";
inline constexpr char kComponentBreakdown[] = "Component Breakdown";
inline constexpr char kMainUrlMark[] = "(main URL)";
inline constexpr char kConcurrentGroup[] = "concurrent group";
inline constexpr int32_t kTopNodePathId = -1;
inline constexpr int32_t kPlaceholderPathId = -2;

class TBreakdownComponent {
public:
    // A node without a parent (the caller owns it); registered in Tree's map when it has a tree
    // and PathId is -1 or more.
    TBreakdownComponent(TBreakdownTree* tree, std::string detail, std::string kind, std::string caption,
                        int32_t pathId);
    ~TBreakdownComponent();
    TBreakdownComponent(const TBreakdownComponent&) = delete;
    TBreakdownComponent& operator=(const TBreakdownComponent&) = delete;

    // A new node appended to the children (owned there), of this node's tree.
    TBreakdownComponent* AddChild(std::string detail, std::string kind, std::string caption, int32_t pathId);

    int32_t ChildCount() const { return static_cast<int32_t>(Children.size()); }
    // Nil outside the children.
    TBreakdownComponent* GetChild(int32_t index) const;
    // The parent's PathId; -2 without a parent.
    int32_t GetParentId() const;
    // The captions from the outermost ancestor with a PathId of 0 or more down to this node,
    // joined by " -> "; "Highest Level" when there is none.
    void GetPathText(std::string& text) const;
    // Depth-first, this node first: Caption equal to Name and the parent's id equal to ParentId
    // (any parent when ParentId is below -1). Nil when none.
    TBreakdownComponent* FindByName(const std::string& name, int32_t parentId);
    TBreakdownComponent* FindById(int32_t pathId);
    // Appends every node of the subtree captioned Name, depth-first.
    void CollectByName(const std::string& name, std::vector<TBreakdownComponent*>& nodes);
    // Copies the texts, id and flags of Source and re-creates its subtree under this node.
    void CopyFrom(const TBreakdownComponent& source);
    // Orders the children by their kinds' order (equal kinds keep their order), at every level.
    void SortChildren();

    int32_t PathId;
    std::string Caption;
    std::string Detail;
    std::string Kind;
    std::vector<std::unique_ptr<TBreakdownComponent>> Children;
    TBreakdownComponent* Parent = nullptr;  // not owned
    TBreakdownTree* Tree = nullptr;         // not owned
    bool HasBreakdown = false;
    bool HasMainUrl = false;

private:
    void Register();
};

// The sort rank of a node kind: "Transaction" 0, "Page" 1, ... "Resource" 9, others last.
int32_t BreakdownKindOrder(const std::string& kind);

struct TPathIdNodeEntry {
    int32_t PathId = 0;
    TBreakdownComponent* Node = nullptr;  // not owned
};

class TPathIdToBreakdownComponent : public TMapIndToData<TPathIdNodeEntry> {
public:
    // Nil when the id has no node.
    TBreakdownComponent* FindNode(int32_t pathId) const;
    void Register(int32_t pathId, TBreakdownComponent* node);
    void Unregister(int32_t pathId);

protected:
    const int32_t& GetKey(const TPathIdNodeEntry& entry) const override { return entry.PathId; }
    TPathIdNodeEntry CreateItem(const int32_t& key) override { return TPathIdNodeEntry{key, nullptr}; }
};

class TBreakdownTree {
public:
    // A placeholder root (PathId -2, empty texts), registered in the map.
    TBreakdownTree();
    ~TBreakdownTree();
    TBreakdownTree(const TBreakdownTree&) = delete;
    TBreakdownTree& operator=(const TBreakdownTree&) = delete;

    // A deep copy of Source's nodes; the map and the page list are rebuilt.
    void Assign(const TBreakdownTree& source);
    // The old root goes with its subtree; Root becomes a new top node (no parent, empty detail).
    TBreakdownComponent& ReplaceRoot(const std::string& kind, const std::string& caption, int32_t pathId);
    // Every node of kind "Page", depth-first from the root.
    void RebuildPages();

    // The page list.
    int32_t Count() const { return static_cast<int32_t>(Pages.size()); }
    TBreakdownComponent* GetItem(int32_t index) const;

    std::unique_ptr<TBreakdownComponent> Root;
    std::vector<TBreakdownComponent*> Pages;
    std::unique_ptr<TPathIdToBreakdownComponent> PathIdMap;
};

// Fills Tree from a measurement tree: Kind "Transaction Breakdown" takes level 0 items only,
// "Component Breakdown" levels 0 and 1 (item Kind is the level; fields kind, caption, detail).
// Items not placed (a level outside the mask, a level-0 item that is no transaction) are dropped
// with their subtrees. Then the flags, the kind order of the children and the page list.
void FillBreakdownTree(TBreakdownTree& tree, const TMsrsTree& measurements);

}  // namespace sba
