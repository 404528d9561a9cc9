/*
 * Turns path texts into a tree of numbered nodes, adding a node for each prefix that has none yet.
 * The transaction and component maps own the placed nodes, while an index of text views over them
 * answers the look-ups, so both must be filled together. Component paths may hang below
 * transaction nodes, because their look-up tries the transaction side first.
 */
#include "MsrPathTree.h"

#include <string>
#include <vector>

namespace sba {

namespace {
constexpr const char* Separator = " -> ";
}

TMsrPathInfo* TMsrPathTree::AddPathToTree(const std::string& path, int32_t kind, bool placed) {
    // Unplaced nodes enter neither map nor index, so no look-up finds them and the same text given
    // twice makes two nodes.
    if (!placed) {
        auto node = std::make_unique<TMsrPathInfo>();
        node->Path = path;
        node->NewPathId = -2;
        node->ParentPathId = -2;
        node->Kind = kind;
        Unplaced.push_back(std::move(node));
        return Unplaced.back().get();
    }
    // The prefixes end before each separator and at the end. A node that exists has all its
    // prefixes, so the walk starts after the longest prefix that has a node already.
    const size_t sepLen = std::char_traits<char>::length(Separator);
    // For "A -> B -> C" the ends are 1, 6 and 11, giving the prefixes "A", "A -> B" and the whole
    // text.
    std::vector<size_t> ends;
    for (size_t at = path.find(Separator); at != std::string::npos; at = path.find(Separator, at + sepLen))
        ends.push_back(at);
    ends.push_back(path.size());
    TMsrPathInfo* parent = nullptr;
    size_t first = 0;
    for (size_t k = ends.size(); k-- > 0;) {
        TMsrPathInfo* node = FindPlaced(std::string_view(path).substr(0, ends[k]), kind);
        if (!node) continue;
        if (k + 1 == ends.size()) return node;
        parent = node;
        first = k + 1;
        break;
    }
    for (size_t k = first; k < ends.size(); ++k) {
        const std::string prefix = path.substr(0, ends[k]);
        TMsrPathInfo* node = kind == 0 ? TransactionPaths.FindPath(prefix, true) : ComponentPaths.FindPath(prefix, true);
        // The key must view the node's own Path; a view of the local prefix would dangle after
        // this pass.
        index_[kind == 0 ? 0 : 1][node->Path] = node;
        // Parents are numbered before their children, so a parent's id is always the lower one.
        node->NewPathId = NextId++;
        if (parent) {
            node->ParentPathId = parent->NewPathId;
            // New children go in front, so siblings run from newest to oldest.
            node->NextSibling = parent->FirstChild;
            parent->FirstChild = node;
        } else {
            node->ParentPathId = -1;
        }
        node->Parent = parent;
        node->FirstChild = nullptr;
        node->Kind = kind;
        node->OldPathId = -2;
        node->EventId = -2;
        parent = node;
    }
    return parent;
}

TMsrPathInfo* TMsrPathTree::Indexed(std::string_view path, int32_t kind) const {
    // The kind is used directly as an array index and must be 0 or 1.
    const auto it = index_[kind].find(path);
    return it == index_[kind].end() ? nullptr : it->second;
}

TMsrPathInfo* TMsrPathTree::FindPlaced(std::string_view path, int32_t kind) {
    if (TMsrPathInfo* node = Indexed(path, 0)) return node;
    return kind == 0 ? nullptr : Indexed(path, 1);
}

const TMsrPathInfo* TMsrPathTree::FindNode(const std::string& path) const {
    if (const TMsrPathInfo* node = Indexed(path, 0)) return node;
    return Indexed(path, 1);
}

}  // namespace sba
