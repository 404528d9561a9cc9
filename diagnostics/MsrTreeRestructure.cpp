/*
 * Reshapes a tree of measured items around one root method, reading the given tree and filling a
 * new one with copies. In both directions items are matched by key and kind, and a match merges
 * statistics instead of adding a second item. The callees builder walks down from the roots with a
 * stack that remembers where each parent landed in the new tree. The callers builder climbs the
 * parent links of each occurrence and gives every caller the occurrence's statistics in place of
 * the caller's own.
 */
#include "MsrTreeRestructure.h"

#include <utility>
#include <vector>

#include "MsrsTree.h"

namespace sba {

namespace {

// A copy of Source under Parent: texts, a clone of the data object, key, kind and type name, with
// the new tree's next id.
TMsrTreeItem* CopyItem(TMsrTreeItem* parent, const TMsrTreeItem& source) {
    TMsrTreeItem* item = parent->AddChild();
    item->SetId(parent->Tree()->IdMap.Count());
    item->Fields.Assign(source.Fields);
    if (source.Data) item->Data = source.Data->Clone();
    item->SubId = source.SubId;
    item->Kind = source.Kind;
    item->TypeName = source.TypeName;
    // Keeps the first origin through repeated copying: an item with Id 7 and SourceId -2 gives 7,
    // and a copy of that copy still gives 7, whatever its own id is.
    item->SourceId = source.SourceId >= -1 ? source.SourceId : source.Id;
    return item;
}

TMsrTreeItem* ChildLike(const TMsrTreeItem& parent, const TMsrTreeItem& like) {
    for (int32_t i = 0; i < parent.Children.Count(); ++i) {
        TMsrTreeItem* child = parent.Children[i];
        if (child->SubId == like.SubId && child->Kind == like.Kind) return child;
    }
    return nullptr;
}

// Records are read by value, so the merged one has to be written back. Dest stays as it is when it
// has no data object of the family.
void MergeInto(const TMsrTreeItem& dest, const TMsrStatistics& source, TMsrDataFamily family) {
    TMsrStatistics stats;
    if (!GetItemStatistics(dest, family, stats)) return;
    MergeStatistics(stats, source);
    SetItemStatistics(dest, family, stats);
}

// Without a data object of the family this is the default record, which has no data and so adds
// nothing in a merge.
TMsrStatistics StatisticsOf(const TMsrTreeItem& item, TMsrDataFamily family) {
    TMsrStatistics stats;
    GetItemStatistics(item, family, stats);
    return stats;
}

// The child of Parent matching Source with Source's statistics merged in, or a new copy of it.
TMsrTreeItem* MergedChild(TMsrTreeItem* parent, const TMsrTreeItem& source, TMsrDataFamily family) {
    if (TMsrTreeItem* child = ChildLike(*parent, source)) {
        MergeInto(*child, StatisticsOf(source, family), family);
        return child;
    }
    return CopyItem(parent, source);
}

bool IsOccurrence(const TMsrTreeItem& item, int32_t rootKey, uint8_t rootKind) {
    return item.SubId == rootKey && item.Kind == rootKind;
}

}  // namespace

std::unique_ptr<TMsrsTree> BuildCalleesTree(const TMsrsTree& tree, int32_t rootKey, uint8_t rootKind,
                                            TMsrDataFamily family) {
    auto result = std::make_unique<TMsrsTree>();
    TMsrTreeItem* top = nullptr;
    // Depth first; each entry carries the new item its parent was mapped onto (nil outside an
    // occurrence), so leaving an occurrence's subtree ends it.
    struct TEntry {
        const TMsrTreeItem* Item;
        TMsrTreeItem* MappedParent;
    };
    std::vector<TEntry> pending;
    const TMsrTreeItems& roots = tree.GetRootItems();
    // Pushed last to first, so that the stack hands the items out in tree order and the new ids
    // follow it.
    for (int32_t i = roots.Count() - 1; i >= 0; --i) pending.push_back({roots[i], nullptr});
    while (!pending.empty()) {
        const TEntry entry = pending.back();
        pending.pop_back();
        const TMsrTreeItem& item = *entry.Item;
        TMsrTreeItem* mapped = nullptr;
        // Tested before the occurrence check: a recursive call of the root method stays below as a
        // callee, and its total is not added to the top item as well.
        if (entry.MappedParent) {
            mapped = MergedChild(entry.MappedParent, item, family);
        } else if (IsOccurrence(item, rootKey, rootKind)) {
            if (top)
                MergeInto(*top, StatisticsOf(item, family), family);
            else
                top = CopyItem(result->Root.get(), item);
            mapped = top;
        }
        // Children are pushed even when nothing was mapped, since an occurrence may lie deeper.
        for (int32_t i = item.Children.Count() - 1; i >= 0; --i) pending.push_back({item.Children[i], mapped});
    }
    return result;
}

std::unique_ptr<TMsrsTree> BuildCallersTree(const TMsrsTree& tree, int32_t rootKey, uint8_t rootKind,
                                            TMsrDataFamily family) {
    auto result = std::make_unique<TMsrsTree>();
    TMsrTreeItem* top = nullptr;
    const TMsrTreeItem* previousParent = nullptr;
    for (const TMsrTreeItem* item = tree.GetFirstItem(); item; item = item->GetNext()) {
        if (!IsOccurrence(*item, rootKey, rootKind)) continue;
        const TMsrStatistics stats = StatisticsOf(*item, family);
        if (top)
            MergeInto(*top, stats, family);
        else
            top = CopyItem(result->Root.get(), *item);
        // A second occurrence under the same parent reaches the top item only.
        const bool sameParent = previousParent && item->Parent == previousParent;
        previousParent = item->Parent;
        if (sameParent) continue;
        TMsrTreeItem* current = top;
        // Each caller goes below the one it calls, so the chain is turned round: A > B > root
        // becomes root > B > A, with the occurrence's count and total on all three. The climb ends
        // before the item with id -1.
        for (const TMsrTreeItem* caller = item->Parent; caller && caller->Id != -1; caller = caller->Parent) {
            if (TMsrTreeItem* child = ChildLike(*current, *caller)) {
                MergeInto(*child, stats, family);
                current = child;
            } else {
                current = CopyItem(current, *caller);
                // The cloned data can bring the caller's own numbers along, as the SARM data does,
                // so they are overwritten with the time spent in the root method through this
                // chain.
                SetItemStatistics(*current, family, stats);
            }
        }
    }
    return result;
}

}  // namespace sba
