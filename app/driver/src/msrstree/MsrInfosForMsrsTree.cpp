/*
 * Adapts a measurement tree to the IMsrInfo and IMsrInfos interfaces. A wrapper passes a column
 * request to its item's data object when that answers the column, and otherwise falls back on the
 * item's own field texts. Wrappers come from the item's GetInfo and hold a bare pointer back,
 * which the item clears as it is freed, so the methods that read the item test the pointer first.
 * The list object owns the tree, and SetTree tells the listeners which top-level items go and
 * come.
 */
#include "MsrInfosForMsrsTree.h"

#include <algorithm>
#include <utility>

#include "MsrsTree.h"
#include "SbaTexts.h"

namespace sba {

namespace {

constexpr int32_t ColumnName = 0;
constexpr int32_t ColumnFlag = 12;
constexpr int32_t ColumnFullText = 13;
constexpr uint16_t TextClientName = 65110;
constexpr uint16_t TextServerName = 65111;

// A list that is too short gives an empty text, as with an item whose row has not been loaded.
// Only the upper bound is tested, so index must not be negative.
std::string FieldText(const TMsrTreeItem& item, int32_t index) {
    return item.Fields.Count() > index ? item.Fields[index] : std::string();
}

// Column 0 of an item without a data object answering it.
std::string PlainName(const TMsrTreeItem& item) {
    const std::string name = FieldText(item, 1);
    if (item.TypeName == "Transaction") return Format(LoadMsrTreeText(TextClientName), {name});
    if (item.TypeName == "J2EE Transaction") return Format(LoadMsrTreeText(TextServerName), {name});
    return name;
}

}  // namespace

// ---- TMsrInfoForMsrTreeItem

bool TMsrInfoForMsrTreeItem::DataAnswers(int32_t column) const {
    return item_ && item_->Data && item_->Data->HasColumn(column);
}

Variant TMsrInfoForMsrTreeItem::GetValue(int32_t column) {
    if (!item_) return Variant();
    if (DataAnswers(column)) return item_->Data->GetValue(column);
    if (column == ColumnName) return Variant(PlainName(*item_));
    // This column falls back on a boolean, not on the empty string below, so the caller gets a
    // Variant of the right type.
    if (column == ColumnFlag) return Variant(false);
    return Variant(std::string());
}

void TMsrInfoForMsrTreeItem::SetValue(int32_t column, const Variant& value) {
    // A write to a column that the data object does not answer is dropped silently, and so is a
    // write after the item has gone.
    if (DataAnswers(column)) item_->Data->SetValue(column, value);
}

std::string TMsrInfoForMsrTreeItem::GetText(int32_t column) {
    if (!item_) return std::string();
    if (DataAnswers(column)) return item_->Data->GetText(column);
    if (column == ColumnName) return PlainName(*item_);
    // Fields starts at the second column of the row, so Fields[2] is record column 3 and at least
    // three texts are needed.
    if (column == ColumnFullText && item_->Kind == MsrKindUrlRequest && item_->Fields.Count() > 2)
        return item_->Fields[2];
    return std::string();
}

TComPtr<IMsrInfo> TMsrInfoForMsrTreeItem::GetParent() {
    if (!item_ || !item_->Parent) return nullptr;
    return item_->Parent->GetInfo();
}

int32_t TMsrInfoForMsrTreeItem::GetChildCount() { return item_ ? item_->Children.Count() : 0; }

TComPtr<IMsrInfo> TMsrInfoForMsrTreeItem::GetChild(int32_t index) {
    TMsrTreeItem* child = item_ ? item_->Children.Items(index) : nullptr;
    return child ? child->GetInfo() : nullptr;
}

int32_t TMsrInfoForMsrTreeItem::GetIndex() { return item_ ? item_->IndexInParent : -1; }

TComPtr<IMsrData> TMsrInfoForMsrTreeItem::GetData() { return item_ ? item_->Data : nullptr; }

int32_t TMsrInfoForMsrTreeItem::GetSubId() { return item_ ? item_->SubId : -1; }

// ---- TMsrInfosForMsrsTree

TMsrInfosForMsrsTree::~TMsrInfosForMsrsTree() {
    // The listeners are let go before the tree is freed, and they hear no ItemRemoved here.
    // Wrappers still held elsewhere survive, detached from their items.
    selection_.clear();
    listeners_.clear();
    tree_.reset();
}

int32_t TMsrInfosForMsrsTree::GetCount() { return tree_ ? tree_->GetRootItems().Count() : 0; }

TComPtr<IMsrInfo> TMsrInfosForMsrsTree::GetItem(int32_t index) {
    TMsrTreeItem* item = tree_ ? tree_->GetRootItems().Items(index) : nullptr;
    return item ? item->GetInfo() : nullptr;
}

void TMsrInfosForMsrsTree::AddNotify(IMsrInfosNotify* listener) {
    if (listener) listeners_.emplace_back(listener);
}

void TMsrInfosForMsrsTree::RemoveNotify(IMsrInfosNotify* listener) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(),
                           [listener](const TComPtr<IMsrInfosNotify>& l) { return l.Get() == listener; });
    if (it != listeners_.end()) listeners_.erase(it);
}

TComPtr<IMsrInfo> TMsrInfosForMsrsTree::GetSel(int32_t index) {
    if (index < 0 || index >= GetSelCount()) return nullptr;
    return selection_[static_cast<size_t>(index)].As<IMsrInfo>();
}

void TMsrInfosForMsrsTree::SetIsTree(bool isTree) {
    if (!isTree) throw Exception("TMsrInfosForMsrsTree.SetIsTree. AIsTree is False");
}

TComPtr<IMsrInfo> TMsrInfosForMsrsTree::FindById(int32_t id) {
    TMsrTreeItem* item = tree_ ? tree_->FindById(id) : nullptr;
    return item ? item->GetInfo() : nullptr;
}

void TMsrInfosForMsrsTree::SetTree(TMsrsTree* tree) {
    // This test must come before ownership is taken: with the current tree, two unique pointers
    // would otherwise own the same object.
    if (tree == tree_.get()) return;
    // Ownership is taken at once, so the new tree is freed if a listener throws before it is
    // installed.
    std::unique_ptr<TMsrsTree> incoming(tree);
    // Listeners may add or remove listeners while they are told: they are told from a copy.
    const std::vector<TComPtr<IMsrInfosNotify>> listeners = listeners_;
    if (tree_) {
        TMsrTreeItems& items = tree_->GetRootItems();
        for (int32_t i = items.Count() - 1; i >= 0; --i) {
            TMsrTreeItem* item = items[i];
            // GetInfo would make a wrapper merely to announce its removal, so items without one
            // are passed over.
            if (!item->HasInfo()) continue;
            TComPtr<IMsrInfo> info = item->GetInfo();
            for (const auto& listener : listeners) listener->ItemRemoved(info.Get());
        }
    }
    // The assignment frees the old tree. Until here it was whole, so listeners could still read
    // the removed items; wrappers they kept now answer empty values.
    tree_ = std::move(incoming);
    if (!tree_) return;
    tree_->OwnedByInfos = true;
    TMsrTreeItems& items = tree_->GetRootItems();
    for (int32_t i = 0; i < items.Count(); ++i) {
        // GetInfo creates the wrapper and the item keeps it, so each item announced here will also
        // be reported as removed at the next change of tree.
        TComPtr<IMsrInfo> info = items[i]->GetInfo();
        for (const auto& listener : listeners) listener->ItemAdded(info.Get());
    }
}

}  // namespace sba
