#pragma once
// Collections: an ordered list of items that the collection owns, as list-valued component
// properties hold them. An item knows its collection and its index. Assign of one collection to
// another replaces the items with new ones of the destination's item class, each copied by the
// item's Assign. TOwnedCollection also knows the object that holds it.
#include <memory>
#include <vector>

#include "Classes.h"
#include "Persistent.h"

namespace sba {

// An index outside the list.
class EListError : public Exception { using Exception::Exception; };

class TCollection;

class TCollectionItem : public TPersistent {
public:
    TCollection* Collection() const { return collection_; }
    // The item's position in its collection; -1 outside one.
    int Index() const;

private:
    friend class TCollection;
    TCollection* collection_ = nullptr;
};

class TCollection : public TPersistent {
public:
    TCollection() = default;
    ~TCollection() override;

    int Count() const { return static_cast<int>(items_.size()); }
    // EListError "List index out of bounds (" + I + ")" outside 0 .. Count - 1.
    TCollectionItem* Items(int i) const;
    // A new item of the collection's item class at the end.
    TCollectionItem* Add();
    // Frees item I (EListError outside the list).
    void Delete(int i);
    // Frees every item.
    void Clear();
    int IndexOf(const TCollectionItem* item) const;
    // From another collection: the items become copies of the source's, in order. Any other source,
    // or a source item this collection's items cannot take, raises EConvertError and changes nothing.
    void Assign(const TPersistent& source) override;
    // The object that holds the collection; nullptr for a free-standing one.
    virtual TObject* GetOwner() const { return nullptr; }

protected:
    // A new, free item of the collection's item class.
    virtual std::unique_ptr<TCollectionItem> NewItem() const = 0;

private:
    std::vector<std::unique_ptr<TCollectionItem>> items_;
};

class TOwnedCollection : public TCollection {
public:
    explicit TOwnedCollection(TObject* owner) : owner_(owner) {}
    TObject* GetOwner() const override { return owner_; }

private:
    TObject* owner_;
};

}  // namespace sba
