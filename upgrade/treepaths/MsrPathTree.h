#pragma once
// The measurement tree that the path texts of older sessions become: one node per path prefix,
// transaction paths (kind 0) and component paths (kind 1) in maps keyed by the whole path text.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "OrderedMaps.h"

namespace sba {

struct TMsrPathInfo {
    int32_t OldPathId = -2;    // the fact rows' old path id; -2 for a node no row ends at
    std::string Path;          // the whole path text
    int32_t NewPathId = -1;    // -1 while new; -2 for a row without a tree place
    int32_t ParentPathId = -1; // -1 for a root; -2 for a row without a tree place
    int32_t Kind = 0;          // 0 transaction, 1 component
    int32_t EventId = -2;      // the rows' event id; -2 for an inner node
    TMsrPathInfo* Parent = nullptr;
    TMsrPathInfo* FirstChild = nullptr;
    TMsrPathInfo* NextSibling = nullptr;
};

class TPathStringToMsrPathInfo : public TMapStrToData<std::unique_ptr<TMsrPathInfo>> {
public:
    TMsrPathInfo* FindPath(const std::string& path, bool create) {
        std::unique_ptr<TMsrPathInfo>* item = Find(path, create);
        return item ? item->get() : nullptr;
    }
    const TMsrPathInfo* FindPath(const std::string& path) const {
        const std::unique_ptr<TMsrPathInfo>* item = Find(path);
        return item ? item->get() : nullptr;
    }
    // Every node in map order.
    template <class F>
    void ForEach(F&& f) const {
        for (TBucketPos p = FirstPos(); !IsEndPos(p); p = NextPos(p)) f(*ItemAtPos(p));
    }

protected:
    const std::string& GetKey(const std::unique_ptr<TMsrPathInfo>& item) const override { return item->Path; }
    std::unique_ptr<TMsrPathInfo> CreateItem(const std::string& key) override {
        auto node = std::make_unique<TMsrPathInfo>();
        node->Path = key;
        node->NewPathId = -1;
        return node;
    }
};

// The working state of one tree-path conversion.
class TMsrPathTree {
public:
    // The node of Path (the whole text), made with its missing prefixes when Placed; a node outside
    // the tree (ids -2) otherwise.
    TMsrPathInfo* AddPathToTree(const std::string& path, int32_t kind, bool placed);
    // The node of a path text: a transaction node, else a component node; nullptr when none.
    const TMsrPathInfo* FindNode(const std::string& path) const;

    // The node a path of Kind finds without creating: a transaction node, for kind 1 else a
    // component node.
    TMsrPathInfo* FindPlaced(std::string_view path, int32_t kind);

    TPathStringToMsrPathInfo TransactionPaths;
    TPathStringToMsrPathInfo ComponentPaths;
    std::vector<std::unique_ptr<TMsrPathInfo>> Unplaced;
    int32_t NextId = 0;

private:
    // The nodes of both maps by their texts, kind 0 and kind 1: the maps' buckets hold many long
    // texts each once the tree is large, and every row's walk looks its prefixes up. The keys are
    // the nodes' own Path texts, which stay as they are while the maps own the nodes.
    TMsrPathInfo* Indexed(std::string_view path, int32_t kind) const;
    std::unordered_map<std::string_view, TMsrPathInfo*> index_[2];
};

}  // namespace sba
