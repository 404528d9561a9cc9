/*
 * Checks that a collection owns its items, numbers them, and copies or frees them properly. Small
 * item and collection classes make this visible: the collection creates items through NewItem, and
 * a destroyed item records its text in a shared list. Assign on a collection copies item by item
 * through the items' own Assign, which is where items of a foreign kind are turned down.
 */
#include "Collections.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace sba {
namespace {

// Shared by all tests in the file and filled by every item destroyed, so a test that reads it must
// clear it first.
std::vector<std::string> freed;

class TNamedItem : public TCollectionItem {
public:
    ~TNamedItem() override { freed.push_back(Text); }
    // Takes the text from an item of the same kind; for another source the base class decides, and
    // it raises EConvertError.
    void Assign(const TPersistent& source) override {
        if (const auto* item = dynamic_cast<const TNamedItem*>(&source)) Text = item->Text;
        else TCollectionItem::Assign(source);
    }
    std::string Text;
};

class TNamedItems : public TOwnedCollection {
public:
    using TOwnedCollection::TOwnedCollection;
    TNamedItem* Add(const std::string& text) {
        // The cast holds because NewItem below creates nothing but TNamedItem. The qualified call
        // is needed since this Add hides the inherited one.
        auto* item = static_cast<TNamedItem*>(TCollection::Add());
        item->Text = text;
        return item;
    }
    TNamedItem* Item(int i) const { return static_cast<TNamedItem*>(Items(i)); }

protected:
    std::unique_ptr<TCollectionItem> NewItem() const override { return std::make_unique<TNamedItem>(); }
};

class TOtherItems : public TCollection {
protected:
    std::unique_ptr<TCollectionItem> NewItem() const override { return std::make_unique<TCollectionItem>(); }
};

TEST(CollectionsTest, ItemsKnowTheirCollectionAndIndex) {
    TObject owner;
    TNamedItems items(&owner);
    EXPECT_EQ(items.GetOwner(), &owner);
    TNamedItem* a = items.Add("a");
    TNamedItem* b = items.Add("b");
    EXPECT_EQ(items.Count(), 2);
    EXPECT_EQ(a->Collection(), &items);
    EXPECT_EQ(b->Index(), 1);
    EXPECT_EQ(items.IndexOf(b), 1);
    // An item that belongs to no collection has index -1.
    EXPECT_EQ(TNamedItem().Index(), -1);
    EXPECT_EQ(TOtherItems().GetOwner(), nullptr);
}

TEST(CollectionsTest, OutOfRangeRaises) {
    TNamedItems items(nullptr);
    items.Add("a");
    // With one item only index 0 is valid, so these are the nearest wrong values on either side.
    for (int i : {-1, 1}) {
        EXPECT_THROW(items.Items(i), EListError);
        EXPECT_THROW(items.Delete(i), EListError);
    }
    try {
        items.Items(5);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (5)");
    }
    EXPECT_EQ(items.Count(), 1);
}

TEST(CollectionsTest, DeleteAndClearFreeEachItemOnce) {
    freed.clear();
    {
        TNamedItems items(nullptr);
        items.Add("a");
        items.Add("b");
        items.Add("c");
        items.Delete(1);
        EXPECT_EQ(freed, std::vector<std::string>({"b"}));
        // After the delete, c moves up from 2 to 1 and reports its new index.
        EXPECT_EQ(items.Item(1)->Text, "c");
        EXPECT_EQ(items.Item(1)->Index(), 1);
    }
    EXPECT_EQ(freed, std::vector<std::string>({"b", "c", "a"}));  // last first
}

TEST(CollectionsTest, AssignCopiesItemsInOrder) {
    TNamedItems source(nullptr), dest(nullptr);
    source.Add("x");
    source.Add("y");
    dest.Add("old");
    dest.Assign(source);
    ASSERT_EQ(dest.Count(), 2);
    EXPECT_EQ(dest.Item(0)->Text, "x");
    EXPECT_EQ(dest.Item(1)->Text, "y");
    // The copies are new items, so each collection can free its own.
    EXPECT_NE(dest.Item(0), source.Item(0));
    dest.Assign(dest);  // itself: unchanged
    EXPECT_EQ(dest.Count(), 2);
}

TEST(CollectionsTest, ForeignSourcesRaise) {
    TNamedItems items(nullptr);
    TOtherItems other;
    other.Add();
    items.Add("a");
    EXPECT_THROW(items.Assign(other), EConvertError);  // the items cannot take the other kind
    // The failed copy leaves the old item in place, so Assign must not give up its contents before
    // the new ones are complete.
    ASSERT_EQ(items.Count(), 1);
    EXPECT_EQ(items.Item(0)->Text, "a");
    TPersistent plain;
    EXPECT_THROW(items.Assign(plain), EConvertError);
    EXPECT_THROW(items.Item(0)->Assign(plain), EConvertError);
}

}  // namespace
}  // namespace sba
