#include "MsrPathTree.h"

namespace sba {

namespace {
constexpr const char* Separator = " -> ";
}

TMsrPathInfo* TMsrPathTree::AddPathToTree(const std::string& path, int32_t kind, bool placed) {
    if (!placed) {
        auto node = std::make_unique<TMsrPathInfo>();
        node->Path = path;
        node->NewPathId = -2;
        node->ParentPathId = -2;
        node->Kind = kind;
        Unplaced.push_back(std::move(node));
        return Unplaced.back().get();
    }
    std::string prefix;
    TMsrPathInfo* parent = nullptr;
    size_t from = 0;
    const size_t sepLen = std::char_traits<char>::length(Separator);
    for (;;) {
        const size_t at = path.find(Separator, from);
        const std::string part = path.substr(from, at == std::string::npos ? std::string::npos : at - from);
        prefix = parent ? prefix + Separator + part : part;
        TMsrPathInfo* node = nullptr;
        if (kind == 0) {
            node = TransactionPaths.FindPath(prefix, true);
        } else {
            node = TransactionPaths.FindPath(prefix, false);
            if (!node) node = ComponentPaths.FindPath(prefix, true);
        }
        if (node->NewPathId < 0) {
            node->NewPathId = NextId++;
            if (parent) {
                node->ParentPathId = parent->NewPathId;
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
        }
        parent = node;
        if (at == std::string::npos) return node;
        from = at + sepLen;
    }
}

const TMsrPathInfo* TMsrPathTree::FindNode(const std::string& path) const {
    if (const TMsrPathInfo* node = TransactionPaths.FindPath(path)) return node;
    return ComponentPaths.FindPath(path);
}

}  // namespace sba
