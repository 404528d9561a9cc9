/*
 * Builds the measurement tree from rows that link ids to parent ids, then gives the items their
 * texts and data objects from one table per kind. LoadFromRecordset must run before
 * LoadItemFields, because it fills the KindMaps through which a node id finds its items. An item
 * is owned either by its parent's child list or by unlinked_, while IdMap, KindMaps and Parent
 * only borrow it, so freeing items means clearing the maps as well. Names, keys and paths are
 * worked out on demand by walking the links.
 */
#include "MsrsTree.h"

#include <algorithm>
#include <utility>

#include "AdoDataSet.h"
#include "MsrDataRegistry.h"
#include "MsrInfosForMsrsTree.h"
#include "SbaTexts.h"

namespace sba {

TMsrsTree* GlobalMsrsTree = nullptr;

namespace {

constexpr uint16_t TextHighestLevel = 65120;

}  // namespace

// ---- TIdToMsrTreeItem

TMsrTreeItem* TIdToMsrTreeItem::Find(int32_t id) const {
    const TIdMsrItemEntry* entry = TSortedBucketMap::Find(id);
    return entry ? entry->Item : nullptr;
}

// Passing true makes a missing entry, so the result can be used without a test. A second item
// registered under the same id takes the entry over.
void TIdToMsrTreeItem::Register(int32_t id, TMsrTreeItem* item) { TSortedBucketMap::Find(id, true)->Item = item; }

TBucketPos TIdToMsrTreeItem::InsertAt(const TBucketPos& position, int32_t key, TMsrTreeItem* item) {
    TBucketPos pos = TSortedBucketMap::InsertAt(position, key);
    // The entry is created with a null item, which has to be set at the position where the entry
    // landed.
    TSortedBucketMap::ItemAtPos(pos).Item = item;
    return pos;
}

std::vector<TMsrTreeItem*> TIdToMsrTreeItem::ItemsOf(int32_t key) const {
    std::vector<TMsrTreeItem*> items;
    bool found = false;
    TBucketPos pos;
    Locate(key, found, pos);
    if (!found) return items;
    // Equal keys sit side by side in their bucket, in insertion order.
    for (; !IsEndPos(pos) && KeyAtPos(pos) == key; pos = NextPos(pos))
        items.push_back(ItemAtPos(pos));
    return items;
}

// ---- TMsrTreeItems

TMsrTreeItems::~TMsrTreeItems() { Clear(); }

TMsrTreeItem* TMsrTreeItems::Items(int32_t index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return items_[static_cast<size_t>(index)].get();
}

int32_t TMsrTreeItems::Add(std::unique_ptr<TMsrTreeItem> item) {
    items_.push_back(std::move(item));
    return Count() - 1;
}

void TMsrTreeItems::Clear() {
    // Each freed item hands its children to the pending list first, so no destructor recurses.
    std::vector<std::unique_ptr<TMsrTreeItem>> pending = std::move(items_);
    items_.clear();
    while (!pending.empty()) {
        std::unique_ptr<TMsrTreeItem> item = std::move(pending.back());
        pending.pop_back();
        for (auto& child : item->Children.items_) pending.push_back(std::move(child));
        // The moved-out children are still in the list as null pointers. Were they left there, the
        // item's destructor would run Clear on them and go through a null item.
        item->Children.items_.clear();
        item.reset();
    }
}

// ---- TMsrTreeItem

TMsrTreeItem::TMsrTreeItem(TMsrsTree* tree) : Children(tree), tree_(tree) {}

TMsrTreeItem::~TMsrTreeItem() {
    // The wrapper goes first, so that no one reaches this item through it any more.
    ReleaseInfo();
}

void TMsrTreeItem::ReleaseInfo() {
    if (!InfoCache) return;
    // Others may still hold the wrapper, so it is told that its item has gone before this
    // reference is dropped.
    InfoCache->DetachItem();
    InfoCache = nullptr;
}

TMsrTreeItem* TMsrTreeItem::AddChild() {
    auto child = std::make_unique<TMsrTreeItem>(tree_);
    TMsrTreeItem* result = child.get();
    result->Parent = this;
    result->IndexInParent = Children.Add(std::move(child));
    return result;
}

TMsrTreeItem* TMsrTreeItem::GetNextSibling() const {
    if (!Parent) return nullptr;
    // One past the last child Items answers nullptr, so the last sibling needs no test.
    // IndexInParent stays right because children are only appended or cleared together.
    return Parent->Children.Items(IndexInParent + 1);
}

TMsrTreeItem* TMsrTreeItem::GetNext() const {
    if (TMsrTreeItem* child = GetFirstChild()) return child;
    // Without a child, the nearest ancestor-or-self with a next sibling decides. With top-level
    // items A and B and A1 under A, A1 has no sibling, the climb reaches A, and the answer is B.
    // After B the climb passes the root and ends.
    for (const TMsrTreeItem* p = this; p; p = p->Parent)
        if (TMsrTreeItem* sibling = p->GetNextSibling()) return sibling;
    return nullptr;
}

void TMsrTreeItem::SetId(int32_t id) {
    if (id == Id) return;
    Id = id;
    // Ids below -1 stay out of the map, since -2 stands for no id.
    if (id >= -1) tree_->IdMap.Register(id, this);
}

std::string TMsrTreeItem::GetKey() const {
    if (Data && Data->HasColumn(0)) return Data->GetKey();
    return Fields.CommaText();
}

std::string TMsrTreeItem::GetName() const {
    if (Data && Data->HasColumn(0)) return Data->GetName();
    return Fields.Count() >= 2 ? Fields[1] : std::string();
}

std::string TMsrTreeItem::GetPathText(bool includeSelf) const {
    const TMsrTreeItem* start = includeSelf ? this : Parent;
    // For a top-level item without includeSelf the start is the root, so it gives the
    // highest-level text too.
    if (Id == -1 || !start || start->Id == -1) return LoadSbaText(TextHighestLevel);
    std::vector<const TMsrTreeItem*> chain;
    for (const TMsrTreeItem* p = start; p; p = p->Parent)
        if (p->Id != -1) chain.push_back(p);
    std::string text;
    // The chain was gathered from the bottom up and is read backwards. For B under A the text is
    // "A -> B" with the item itself and "A" without it.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it != chain.rbegin()) text += " -> ";
        text += (*it)->GetName();
    }
    return text;
}

std::string TMsrTreeItem::GetKeyPath() const {
    std::vector<const TMsrTreeItem*> chain;
    for (const TMsrTreeItem* p = this; p && p->Id >= 0; p = p->Parent) chain.push_back(p);
    TStringList keys;
    // A key may be a comma text itself. Adding it as one entry lets CommaText quote it as a whole,
    // so that FindByKeyPath gets it back as one entry.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) keys.Add((*it)->GetKey());
    return keys.CommaText();
}

void TMsrTreeItem::LoadFields(TAdoDataSet& recordset, int32_t typeFieldIndex, const TArrayMapIdToVars& maps) {
    Loaded = true;
    Fields.Clear();
    const int32_t fieldCount = recordset.FieldCount();
    // Column 0 holds the node id and is skipped, so Fields[n] is record column n + 1, whereas
    // typeFieldIndex counts the record's own columns.
    for (int32_t c = 1; c < fieldCount; ++c) Fields.Add(recordset.Fields(c).AsString());
    TypeName = (typeFieldIndex >= 0 && typeFieldIndex < fieldCount) ? recordset.Fields(typeFieldIndex).AsString()
                                                                     : std::string();
    if (MsrDataRegistry) {
        // Kind comes from LoadFromRecordset and TypeName from the lines above; both must be set
        // before the factory is looked up.
        const TCreateMsrDataFunc* create = MsrDataRegistry->Find(Kind, TypeName);
        if (create && *create) Data = (*create)();
    }
    if (Data) Data->LoadFromRecord(recordset, maps);
}

TComPtr<IMsrInfo> TMsrTreeItem::GetInfo() {
    // Keeping the wrapper means callers always meet the same object, so a tag set on it is still
    // there at the next call.
    if (!InfoCache) InfoCache = NewComObject<TMsrInfoForMsrTreeItem>(this);
    return TComPtr<IMsrInfo>(InfoCache.Get());
}

// ---- TMsrsTree

TMsrsTree::TMsrsTree() : Root(std::make_unique<TMsrTreeItem>(this)) { Root->SetId(-1); }

TMsrsTree::~TMsrsTree() {
    KindMaps.clear();
    unlinked_.clear();
    Root.reset();
}

void TMsrsTree::Clear() {
    Root->Children.Clear();
    unlinked_.clear();
    IdMap.Clear();
    // The root survives a clear, but its entry does not. It is registered again because rows with
    // parent id -1 find the root through this map.
    IdMap.Register(-1, Root.get());
    KindMaps.clear();
}

const TIdToMsrTreeItem* TMsrsTree::KindMap(uint8_t kind) const {
    return kind < KindMaps.size() ? KindMaps[kind].get() : nullptr;
}

TMsrTreeItem* TMsrsTree::NewUnlinked(int32_t id) {
    auto item = std::make_unique<TMsrTreeItem>(this);
    TMsrTreeItem* result = item.get();
    // Keyed by the bare pointer, so that Link can find the owning pointer of an item and move it
    // to the parent.
    unlinked_.emplace(result, std::move(item));
    result->SetId(id);
    return result;
}

bool TMsrsTree::Link(TMsrTreeItem* item, TMsrTreeItem* parent) {
    if (item == Root.get()) return false;
    // Take the rows (1, parent 2) and (2, parent 1). The first puts 1 under 2; for the second, the
    // walk starts at 1, reaches 2, which is the item itself, and refuses. Item 2 then stays
    // unlinked with 1 below it.
    for (const TMsrTreeItem* p = parent; p; p = p->Parent)
        if (p == item) return false;  // the parent lies in the item's own subtree
    auto it = unlinked_.find(item);
    // Callers pass only items without a parent, and apart from the root these are held in
    // unlinked_.
    SBA_ASSERT(it != unlinked_.end());
    item->Parent = parent;
    // The owning pointer is moved out before the entry is erased; erasing first would free the
    // item.
    item->IndexInParent = parent->Children.Add(std::move(it->second));
    unlinked_.erase(it);
    return true;
}

void TMsrsTree::LoadFromRecordset(TAdoDataSet& recordset) {
    Clear();
    if (recordset.FieldCount() < 2) throw EInvalidMsrsTree("Number of fields in RecordSet");
    while (!recordset.Eof()) {
        const int32_t id = recordset.Fields(0).AsInteger();
        // The item may exist already because an earlier row named it as a parent.
        TMsrTreeItem* item = IdMap.Find(id);
        if (!item) item = NewUnlinked(id);
        // A row for the root itself is no measurement; the root never gets a parent.
        if (item != Root.get()) {
            // A further row with the same id does not move the item: the first parent stays, while
            // kind and node id are taken from the later row.
            if (!item->Parent) {
                const int32_t parentId = recordset.Fields(1).AsInteger();
                TMsrTreeItem* parent = IdMap.Find(parentId);
                // The parent's own row may come later. With rows (5, parent 3) and (3, parent -1),
                // item 3 is made here, receives 5, and is linked under the root with its subtree
                // when its row arrives.
                if (!parent) parent = NewUnlinked(parentId);
                Link(item, parent);
            }
            const uint8_t kind = static_cast<uint8_t>(recordset.Fields(2).AsInteger());
            item->Kind = kind;
            item->SubId = recordset.Fields(3).AsInteger();
            // The vector is indexed by kind and grows on demand. If kind 4 comes first it gets
            // five slots, and those for 0 to 3 stay null, which KindMap passes on as nullptr.
            if (KindMaps.size() <= kind) KindMaps.resize(static_cast<size_t>(kind) + 1);
            if (!KindMaps[kind]) KindMaps[kind] = std::make_unique<TIdToMsrTreeItem>();
            // InsertAt rather than Register, since several items of the tree may share one node id
            // and each must be kept.
            KindMaps[kind]->InsertAt(KindMaps[kind]->EndPos(), item->SubId, item);
        }
        recordset.Next();
    }
}

void TMsrsTree::LoadItemFields(uint8_t kind, int32_t typeFieldIndex, TAdoDataSet& recordset,
                               const TArrayMapIdToVars& maps) {
    const TIdToMsrTreeItem* map = KindMap(kind);
    if (!map) return;
    while (!recordset.Eof()) {
        const int32_t subId = recordset.Fields(0).AsInteger();
        // One row fills every item that shares its node id; a row whose id is not in the map is
        // passed over.
        for (TMsrTreeItem* item : map->ItemsOf(subId)) item->LoadFields(recordset, typeFieldIndex, maps);
        recordset.Next();
    }
}

TMsrTreeItem* TMsrsTree::FindByKeyPath(const std::string& path) const {
    TStringList entries;
    entries.SetCommaText(path);
    if (entries.Count() == 0) return nullptr;
    const int32_t last = entries.Count() - 1;
    int32_t depth = 0;
    TMsrTreeItem* item = GetFirstItem();
    while (item) {
        // A match is final for its level. If the first item with key "a" has no child "b", the
        // path "a,b" is not found, even if a later "a" has one.
        if (item->GetKey() == entries[depth]) {
            if (depth == last) return item;
            ++depth;
            item = item->GetFirstChild();
        } else {
            item = item->GetNextSibling();
        }
    }
    return nullptr;
}

}  // namespace sba
