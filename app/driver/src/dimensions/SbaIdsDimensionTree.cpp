// The global measurement tree's answers for tree-based ids dimensions. An id without a node (the
// tree was replaced, or there is none) gives no text and no id.
#include "MsrsTree.h"
#include "SbaIdsDimension.h"

namespace sba {

namespace {

const TMsrTreeItem* NodeOf(int32_t id) { return GlobalMsrsTree ? GlobalMsrsTree->FindById(id) : nullptr; }

}  // namespace

bool MsrsTreeKeyPath(int32_t id, std::string& keyPath) {
    const TMsrTreeItem* node = NodeOf(id);
    keyPath = node ? node->GetKeyPath() : std::string();
    return node != nullptr;
}

bool MsrsTreeIdOfKeyPath(const std::string& keyPath, int32_t& id) {
    const TMsrTreeItem* node = GlobalMsrsTree ? GlobalMsrsTree->FindByKeyPath(keyPath) : nullptr;
    if (!node) return false;
    id = node->Id;
    return true;
}

bool MsrsTreePathText(int32_t id, std::string& text) {
    const TMsrTreeItem* node = NodeOf(id);
    text = node ? node->GetPathText(true) : std::string();
    return node != nullptr;
}

}  // namespace sba
