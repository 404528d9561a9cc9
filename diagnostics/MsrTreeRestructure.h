#pragma once
// The method trees of a tree configuration, built from its private tree of measured items:
// the callees of a root method (what it calls, merged over every occurrence) and its callers (who
// calls it, each chain carrying the root's time as called through it). Items of the new tree are
// copies with ids 1, 2, 3, ... in creation order.
#include <cstdint>
#include <memory>

#include "MsrTreeStatistics.h"

namespace sba {

class TMsrsTree;

// Occurrences are items of RootKind whose key is RootKey; a tree without one gives an empty tree.
std::unique_ptr<TMsrsTree> BuildCalleesTree(const TMsrsTree& tree, int32_t rootKey, uint8_t rootKind,
                                            TMsrDataFamily family);
std::unique_ptr<TMsrsTree> BuildCallersTree(const TMsrsTree& tree, int32_t rootKey, uint8_t rootKind,
                                            TMsrDataFamily family);

}  // namespace sba
