#include "Collections.h"

#include <string>

namespace sba {

int TCollectionItem::Index() const { return collection_ ? collection_->IndexOf(this) : -1; }

TCollection::~TCollection() { Clear(); }

TCollectionItem* TCollection::Items(int i) const {
    if (i < 0 || i >= Count()) throw EListError("List index out of bounds (" + std::to_string(i) + ")");
    return items_[static_cast<size_t>(i)].get();
}

TCollectionItem* TCollection::Add() {
    std::unique_ptr<TCollectionItem> item = NewItem();
    item->collection_ = this;
    items_.push_back(std::move(item));
    return items_.back().get();
}

void TCollection::Delete(int i) {
    Items(i);  // range check
    items_.erase(items_.begin() + i);
}

void TCollection::Clear() {
    // Last first, each item out of the list before it is freed.
    while (!items_.empty()) {
        std::unique_ptr<TCollectionItem> item = std::move(items_.back());
        items_.pop_back();
        item->collection_ = nullptr;
    }
}

int TCollection::IndexOf(const TCollectionItem* item) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item) return static_cast<int>(i);
    return -1;
}

void TCollection::Assign(const TPersistent& source) {
    const auto* other = dynamic_cast<const TCollection*>(&source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    if (other == this) return;
    // The copies are made first, so a source item the items cannot take leaves this unchanged.
    std::vector<std::unique_ptr<TCollectionItem>> copies;
    // Each copy knows its collection while it is assigned, as an added item does.
    for (const auto& item : other->items_) {
        copies.push_back(NewItem());
        copies.back()->collection_ = this;
        copies.back()->Assign(*item);
    }
    Clear();
    for (auto& copy : copies) items_.push_back(std::move(copy));
}

}  // namespace sba
