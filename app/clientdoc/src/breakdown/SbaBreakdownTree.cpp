/*
 * Builds, copies, searches and orders the tree of breakdown nodes. A node enters its tree's id map
 * as it is constructed, while the page list is a snapshot that RebuildPages has to renew after
 * nodes are added or sorted. FillBreakdownTree expects ReplaceRoot to have set the root's kind,
 * since that kind selects the levels it takes; it then places the nodes, sets the flags bottom-up,
 * sorts and collects the pages. The map and the page list hold raw pointers, so both are emptied
 * before a root is replaced.
 */
#include "SbaBreakdownTree.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "MsrsTree.h"
#include "SbaTexts.h"

namespace sba {

namespace {

constexpr uint16_t kHighestLevelTextId = 65120;

// The position here is the rank that BreakdownKindOrder returns, so moving an entry changes the
// order of siblings in the trees.
const char* const KindOrder[] = {"Transaction", "Page",        "Text",      "Image",   "Audio",
                                 "Video",       "Application", "Multipart", "Message", "Resource"};

// Transactions (and nodes of no kind) outside a concurrent group have a breakdown when a child
// leads to a main URL; any other node leads to one through its children or its own caption.
void SetFlags(TBreakdownComponent& node) {
    // Children go first, because the flags of a node are worked out from those of its children.
    for (auto& child : node.Children) SetFlags(*child);
    auto childHas = [&node](bool TBreakdownComponent::*flag) {
        return std::any_of(node.Children.begin(), node.Children.end(), [flag](const auto& c) { return (*c).*flag; });
    };
    const bool transaction = (node.Kind == kBreakdownKindTransaction || node.Kind.empty()) &&
                             node.Detail != kConcurrentGroup;
    if (transaction) {
        // The second term carries the flag up through nested transactions: a page captioned "Home
        // (main URL)" gives its transaction HasBreakdown, and an enclosing transaction then gets
        // it from that child.
        node.HasBreakdown = childHas(&TBreakdownComponent::HasMainUrl) || childHas(&TBreakdownComponent::HasBreakdown);
        // Stops the URL mark at this transaction, so its ancestors see HasBreakdown instead. A
        // concurrent group takes the other branch and passes the mark on to the transaction around
        // it.
        node.HasMainUrl = false;
    } else {
        node.HasBreakdown = false;
        node.HasMainUrl = childHas(&TBreakdownComponent::HasMainUrl) ||
                          node.Caption.find(kMainUrlMark) != std::string::npos;
    }
}

void CollectPages(TBreakdownComponent& node, std::vector<TBreakdownComponent*>& pages) {
    if (node.Kind == kBreakdownKindPage) pages.push_back(&node);
    for (auto& child : node.Children) CollectPages(*child, pages);
}

}  // namespace

int32_t BreakdownKindOrder(const std::string& kind) {
    for (size_t i = 0; i < std::size(KindOrder); ++i)
        if (kind == KindOrder[i]) return static_cast<int32_t>(i);
    return std::numeric_limits<int32_t>::max();
}

// ---- TBreakdownComponent

TBreakdownComponent::TBreakdownComponent(TBreakdownTree* tree, std::string detail, std::string kind,
                                         std::string caption, int32_t pathId)
    : PathId(pathId), Caption(std::move(caption)), Detail(std::move(detail)), Kind(std::move(kind)), Tree(tree) {
    Register();
}

TBreakdownComponent::~TBreakdownComponent() = default;

void TBreakdownComponent::Register() {
    // The placeholder id -2 is skipped here; TBreakdownTree registers its placeholder root itself.
    if (Tree && PathId >= kTopNodePathId) Tree->PathIdMap->Register(PathId, this);
}

TBreakdownComponent* TBreakdownComponent::AddChild(std::string detail, std::string kind, std::string caption,
                                                   int32_t pathId) {
    auto child = std::make_unique<TBreakdownComponent>(Tree, std::move(detail), std::move(kind), std::move(caption),
                                                       pathId);
    child->Parent = this;
    Children.push_back(std::move(child));
    return Children.back().get();
}

TBreakdownComponent* TBreakdownComponent::GetChild(int32_t index) const {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return Children[static_cast<size_t>(index)].get();
}

int32_t TBreakdownComponent::GetParentId() const { return Parent ? Parent->PathId : kPlaceholderPathId; }

void TBreakdownComponent::GetPathText(std::string& text) const {
    std::vector<const std::string*> captions;
    // The walk ends at the first negative id, which leaves a top node with id -1 out of the text.
    // For such a root, a child "Login" with id 3 and its child "Home" with id 7, the last one
    // gives "Login -> Home".
    for (const TBreakdownComponent* n = this; n && n->PathId >= 0; n = n->Parent) captions.push_back(&n->Caption);
    text.clear();
    if (captions.empty()) {
        text = LoadSbaText(kHighestLevelTextId);
        return;
    }
    for (auto it = captions.rbegin(); it != captions.rend(); ++it) {
        if (it != captions.rbegin()) text += " -> ";
        text += **it;
    }
}

TBreakdownComponent* TBreakdownComponent::FindByName(const std::string& name, int32_t parentId) {
    // A parentless node reports -2 as its parent id, but -2 as an argument means any parent, so a
    // search cannot be confined to parentless nodes.
    if (Caption == name && (parentId < kTopNodePathId || GetParentId() == parentId)) return this;
    for (auto& child : Children)
        if (TBreakdownComponent* found = child->FindByName(name, parentId)) return found;
    return nullptr;
}

TBreakdownComponent* TBreakdownComponent::FindById(int32_t pathId) {
    if (PathId == pathId) return this;
    for (auto& child : Children)
        if (TBreakdownComponent* found = child->FindById(pathId)) return found;
    return nullptr;
}

void TBreakdownComponent::CollectByName(const std::string& name, std::vector<TBreakdownComponent*>& nodes) {
    if (Caption == name) nodes.push_back(this);
    for (auto& child : Children) child->CollectByName(name, nodes);
}

void TBreakdownComponent::CopyFrom(const TBreakdownComponent& source) {
    PathId = source.PathId;
    Kind = source.Kind;
    Caption = source.Caption;
    Detail = source.Detail;
    HasBreakdown = source.HasBreakdown;
    HasMainUrl = source.HasMainUrl;
    // Needed for a node constructed under another id, such as the placeholder root in Assign. For
    // the children made below it just repeats what their constructor did.
    Register();
    Children.clear();
    for (const auto& child : source.Children)
        AddChild(child->Detail, child->Kind, child->Caption, child->PathId)->CopyFrom(*child);
}

void TBreakdownComponent::SortChildren() {
    std::stable_sort(Children.begin(), Children.end(), [](const auto& a, const auto& b) {
        return BreakdownKindOrder(a->Kind) < BreakdownKindOrder(b->Kind);
    });
    for (auto& child : Children) child->SortChildren();
}

// ---- TPathIdToBreakdownComponent

TBreakdownComponent* TPathIdToBreakdownComponent::FindNode(int32_t pathId) const {
    const TPathIdNodeEntry* entry = Find(pathId);
    return entry ? entry->Node : nullptr;
}

void TPathIdToBreakdownComponent::Register(int32_t pathId, TBreakdownComponent* node) {
    // Adds the entry when the id is new; for an id already in the map the later node takes the
    // place of the earlier one.
    Find(pathId, true)->Node = node;
}

void TPathIdToBreakdownComponent::Unregister(int32_t pathId) {
    bool found = false;
    TBucketPos pos;
    Locate(pathId, found, pos);
    if (found) DeleteAt(pos);
}

// ---- TBreakdownTree

TBreakdownTree::TBreakdownTree() : PathIdMap(std::make_unique<TPathIdToBreakdownComponent>()) {
    // The map already exists at this point, as node constructors may register in it.
    Root = std::make_unique<TBreakdownComponent>(this, "", "", "", kPlaceholderPathId);
    PathIdMap->Register(Root->PathId, Root.get());
}

TBreakdownTree::~TBreakdownTree() {
    PathIdMap.reset();
    Pages.clear();
    Root.reset();
}

void TBreakdownTree::Assign(const TBreakdownTree& source) {
    // Copying onto itself would destroy the nodes before they are read.
    if (&source == this) return;
    PathIdMap->Clear();
    Pages.clear();
    Root = std::make_unique<TBreakdownComponent>(this, "", "", "", kPlaceholderPathId);
    PathIdMap->Register(Root->PathId, Root.get());
    Root->CopyFrom(*source.Root);
    RebuildPages();
}

TBreakdownComponent& TBreakdownTree::ReplaceRoot(const std::string& kind, const std::string& caption,
                                                 int32_t pathId) {
    // Emptied before the old root goes, as both containers point into its subtree. The new root
    // registers itself during construction when its id is -1 or more.
    PathIdMap->Clear();
    Pages.clear();
    Root = std::make_unique<TBreakdownComponent>(this, "", kind, caption, pathId);
    return *Root;
}

void TBreakdownTree::RebuildPages() {
    Pages.clear();
    CollectPages(*Root, Pages);
}

TBreakdownComponent* TBreakdownTree::GetItem(int32_t index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return Pages[static_cast<size_t>(index)];
}

// ---- Filling from the measurement tree

void FillBreakdownTree(TBreakdownTree& tree, const TMsrsTree& measurements) {
    // Indexed by item level. A root of another kind, the placeholder included, is treated like a
    // transaction breakdown and takes level 0.
    const std::vector<bool> levels =
        tree.Root->Kind == kComponentBreakdown ? std::vector<bool>{true, true} : std::vector<bool>{true};
    // The measurement items have no free data slot: the map stands in for it.
    std::unordered_map<const TMsrTreeItem*, TBreakdownComponent*> nodeOf;
    // Lets the top measurement items find the tree's root as their parent.
    nodeOf[measurements.Root.get()] = tree.Root.get();
    std::vector<std::unique_ptr<TBreakdownComponent>> dropped;
    for (const TMsrTreeItem* item = measurements.GetFirstItem(); item; item = item->GetNext()) {
        // Parents have to be visited before their children: an item whose parent has no entry yet
        // counts as not placed.
        const auto parentIt = nodeOf.find(item->Parent);
        TBreakdownComponent* parent = parentIt == nodeOf.end() ? nullptr : parentIt->second;
        const uint8_t level = item->Kind;
        // From here on a null parent means that the item is not placed in the tree.
        if (level >= levels.size() || !levels[level]) parent = nullptr;
        const TStringList& fields = item->Fields;
        const bool isTransaction = fields.Count() > 0 && fields[0] == kBreakdownKindTransaction;
        if (level == 0 && !isTransaction) parent = nullptr;
        const std::string detail = level == 1 && fields.Count() >= 3 ? fields[2] : std::string();
        std::string kind, caption;
        // With fewer than two fields the kind follows from the level and the caption stays empty.
        // At level 0 this is reached by placed items whose single field is "Transaction".
        if (fields.Count() < 2) {
            kind = level != 0 ? kBreakdownKindPage : kBreakdownKindTransaction;
        } else {
            kind = fields[0];
            caption = fields[1];
        }
        TBreakdownComponent* node = nullptr;
        if (parent) {
            node = parent->AddChild(detail, kind, caption, item->Id);
        } else {
            // A dropped item still gets a node, so its descendants attach to that and go with it.
            // Its tree is null, and AddChild hands that on, which keeps the whole dropped subtree
            // out of the id map.
            dropped.push_back(std::make_unique<TBreakdownComponent>(nullptr, detail, kind, caption, item->Id));
            node = dropped.back().get();
        }
        nodeOf[item] = node;
    }
    SetFlags(*tree.Root);
    dropped.clear();
    // Sorting precedes RebuildPages because the page list follows the order of the children. It
    // moves the owning pointers and not the nodes, so the id map stays valid.
    tree.Root->SortChildren();
    tree.RebuildPages();
}

}  // namespace sba
