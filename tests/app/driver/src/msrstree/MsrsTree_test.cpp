// The measurement tree: names, path texts, key paths and the walk by key path; parent links that
// would close a cycle; items whose parent never comes; the registry of data factories.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MsrDataRegistry.h"
#include "MsrsTree.h"
#include "MsrsTreeTestDb.h"
#include "TestMsrData.h"

namespace sba {
namespace {

using test::TTreeRow;

// Builds items without a database. SetId also registers the item, so FindById finds it afterwards.
// The order of the fields matters: the second one is the item's name, and all of them together
// make up its key.
TMsrTreeItem* AddNamed(TMsrTreeItem* parent, int id, std::vector<std::string> fields) {
    TMsrTreeItem* item = parent->AddChild();
    item->SetId(id);
    for (const auto& f : fields) item->Fields.Add(f);
    return item;
}

// The root is named only when nothing else is left to name: leaving out a top-level item itself
// gives "Highest Level", but a longer path does not begin with it.
TEST(MsrsTree, PathTexts) {
    TMsrsTree tree;
    TMsrTreeItem* top = AddNamed(tree.Root.get(), 1, {"Transaction", "Login"});
    TMsrTreeItem* page = AddNamed(top, 2, {"Page", "home.html"});
    TMsrTreeItem* resource = AddNamed(page, 3, {"Resource", "logo.gif"});
    // With just one field there is no second one to serve as the name, so the name is empty and
    // the path text ends in the separator.
    TMsrTreeItem* single = AddNamed(top, 4, {"only"});

    struct Case {
        const TMsrTreeItem* item;
        bool includeSelf;
        const char* text;
    } cases[] = {
        {tree.Root.get(), true, "Highest Level"},
        {tree.Root.get(), false, "Highest Level"},
        {top, false, "Highest Level"},
        {top, true, "Login"},
        {page, false, "Login"},
        {resource, true, "Login -> home.html -> logo.gif"},
        {resource, false, "Login -> home.html"},
        {single, true, "Login -> "},
    };
    for (const Case& c : cases) EXPECT_EQ(c.item->GetPathText(c.includeSelf), c.text) << c.text;
    EXPECT_EQ(single->GetName(), "");
    EXPECT_EQ(top->GetKey(), "Transaction,Login");
}

TEST(MsrsTree, KeyPathsAreQuotedAndFoundAgain) {
    TMsrsTree tree;
    TMsrTreeItem* top = AddNamed(tree.Root.get(), 1, {"Login Step"});
    // The comma and the inner quotes are there to break a plain join: without quoting, "a,b" would
    // read back as two fields.
    TMsrTreeItem* page = AddNamed(top, 2, {"a,b", "say \"hi\""});
    TMsrTreeItem* empty = AddNamed(page, 3, {""});
    AddNamed(tree.Root.get(), 4, {"Other"});

    // A key is the comma text of the fields; the key path quotes each key again.
    EXPECT_EQ(top->GetKey(), "\"Login Step\"");
    // Quoted twice. The blank makes the key "Login Step" with its quotes, and the path then wraps
    // that key in quotes again and doubles the inner ones, which gives three on each side.
    EXPECT_EQ(top->GetKeyPath(), "\"\"\"Login Step\"\"\"");
    EXPECT_EQ(page->GetKey(), "\"a,b\",\"say \"\"hi\"\"\"");
    EXPECT_EQ(empty->GetKey(), "\"\"");
    // The round trip matters more than the exact texts: each key path must lead back to the very
    // item it came from, even where the key is that of one empty field.
    for (TMsrTreeItem* item : {top, page, empty}) EXPECT_EQ(tree.FindByKeyPath(item->GetKeyPath()), item) << item->Id;
    EXPECT_EQ(tree.FindByKeyPath("Other"), tree.FindById(4));
    // An empty path finds nothing, not even the root, although the root's own key path is empty
    // too.
    EXPECT_EQ(tree.FindByKeyPath(""), nullptr);
    EXPECT_EQ(tree.FindByKeyPath("Missing"), nullptr);
    EXPECT_EQ(tree.FindByKeyPath("\"Login Step\",Missing"), nullptr);

    // The walk stops at an item without an id of its own.
    TMsrTreeItem* noId = AddNamed(page, -2, {"x"});
    TMsrTreeItem* below = AddNamed(noId, 5, {"y"});
    // The item with id -2 ends the walk up, so neither its key nor those of the items above it
    // appear, and "y" is not a path from the top of the tree.
    EXPECT_EQ(below->GetKeyPath(), "y");
    EXPECT_EQ(tree.Root->GetKeyPath(), "");
}

// The search takes the first child whose key matches at each level and does not come back to try a
// later one. "Same,B" exists under the second item, yet it is not found, because the search has
// already gone into the first.
TEST(MsrsTree, OnlyTheFirstOfEqualSiblingsIsSearched) {
    TMsrsTree tree;
    TMsrTreeItem* first = AddNamed(tree.Root.get(), 1, {"Same"});
    TMsrTreeItem* second = AddNamed(tree.Root.get(), 2, {"Same"});
    AddNamed(first, 3, {"A"});
    AddNamed(second, 4, {"B"});
    EXPECT_EQ(tree.FindByKeyPath("Same"), first);
    EXPECT_EQ(tree.FindByKeyPath("Same,A"), tree.FindById(3));
    EXPECT_EQ(tree.FindByKeyPath("Same,B"), nullptr);
}

TEST(MsrsTree, NamesAndKeysOfADataObjectThatAnswersColumnZero) {
    TMsrsTree tree;
    TMsrTreeItem* item = AddNamed(tree.Root.get(), 1, {"T", "plain"});
    // This data object answers column 1 but not column 0, so the name and the key still come from
    // Fields.
    item->Data = TComPtr<IMsrData>(NewComObject<test::TTestMsrData>("d", std::set<int32_t>{1}).Get());
    EXPECT_EQ(item->GetName(), "plain");
    EXPECT_EQ(item->GetKey(), "T,plain");
    // Once the data object has column 0, its own name and key take the place of those made from
    // Fields, and the key path uses that key too.
    item->Data = TComPtr<IMsrData>(NewComObject<test::TTestMsrData>("d", std::set<int32_t>{0}).Get());
    EXPECT_EQ(item->GetName(), "name:d");
    EXPECT_EQ(item->GetKey(), "key:d");
    EXPECT_EQ(item->GetKeyPath(), "key:d");
}

TEST(MsrsTree, SetIdRegistersAndKeepsTheOldRegistration) {
    TMsrsTree tree;
    TMsrTreeItem* item = tree.Root->AddChild();
    // The id of a new item until SetId is called; it is not -1, which belongs to the root.
    EXPECT_EQ(item->Id, -2);
    item->SetId(7);
    item->SetId(8);
    // A new id adds an entry and does not remove the former one, so both 7 and 8 lead to the item.
    EXPECT_EQ(tree.FindById(7), item);
    EXPECT_EQ(tree.FindById(8), item);
    item->SetId(-5);
    // A negative id is not registered, so it can't be used to find the item.
    EXPECT_EQ(tree.FindById(-5), nullptr);
}

// Rows whose links would close a cycle, and rows under a parent that never comes.
TEST(MsrsTree, CyclesAndOrphansStayUnlinkedAndEveryWalkEnds) {
    test::TMsrsTreeTestDb db;
    auto rows = db.TreeRows({
        {1, 2, 0, 1}, {2, 1, 0, 2},                // two under each other
        {5, 5, 0, 5},                              // under itself
        {10, 12, 0, 10}, {11, 10, 0, 11}, {12, 11, 0, 12},  // a ring of three
        {20, 99, 0, 20}, {21, 20, 0, 21},          // under a parent that never comes
        {30, 31, 0, 30}, {31, -1, 0, 31},          // a parent that comes later
        {-1, 30, 0, 40},                           // a row for the root itself
        {40, -1, 0, 41},
    });
    TMsrsTree tree;
    tree.LoadFromRecordset(*rows);

    std::vector<int> reachable;
    for (TMsrTreeItem* item = tree.GetFirstItem(); item; item = item->GetNext()) reachable.push_back(item->Id);
    // Only what hangs below the root is walked. Item 30 was read before its parent 31 but is
    // linked under it, and 40 follows as the next top-level item.
    EXPECT_EQ(reachable, (std::vector<int>{31, 30, 40}));
    EXPECT_EQ(tree.Root->Parent, nullptr);
    // The row with id -1 asked for parent 30 and kind 0. Neither was taken over, otherwise the
    // root would hang below its own descendant.
    EXPECT_EQ(tree.Root->Kind, 255);

    for (int id : {1, 2, 5, 10, 11, 12, 20, 21}) {
        TMsrTreeItem* item = tree.FindById(id);
        ASSERT_NE(item, nullptr) << id;
        // Every walk up the parents ends.
        item->GetPathText(true);
        item->GetKeyPath();
        int depth = 0;
        // The longest of these chains has three items, so the limit of 10 turns a closed ring into
        // a failure instead of an endless loop.
        for (TMsrTreeItem* p = item; p; p = p->Parent) ASSERT_LT(++depth, 10) << id;
    }
    // The link that would close the ring is the one refused. Row 1 puts 1 under 2; row 2 would
    // then put 2 under 1, so 2 stays without a parent. In the ring of three, 10 goes under 12 and
    // 11 under 10, and it is 12 that stays without one.
    EXPECT_EQ(tree.FindById(1)->Parent, tree.FindById(2));
    EXPECT_EQ(tree.FindById(2)->Parent, nullptr);
    EXPECT_EQ(tree.FindById(5)->Parent, nullptr);
    EXPECT_EQ(tree.FindById(12)->Parent, nullptr);
    EXPECT_EQ(tree.FindById(21)->Parent, tree.FindById(20));
    // No row has the id 99, but an item was made for it when row 20 named it as parent, and it can
    // be found like the others.
    ASSERT_NE(tree.FindById(99), nullptr);
    EXPECT_EQ(tree.FindById(20)->Parent, tree.FindById(99));
    // Heads of the unlinked groups: 2, 5, 12 and the stand-in for 99.
    EXPECT_EQ(tree.UnlinkedCount(), 4);

    tree.Clear();
    EXPECT_EQ(tree.UnlinkedCount(), 0);
    EXPECT_EQ(tree.FindById(99), nullptr);
    EXPECT_EQ(tree.FindById(-1), tree.Root.get());
    // Clearing drops the kind maps as well, so a pointer got from KindMap before must not be used
    // after it.
    EXPECT_EQ(tree.KindMap(0), nullptr);
}

TEST(MsrsTree, AVeryDeepChainIsFreedWithoutRecursion) {
    auto tree = std::make_unique<TMsrsTree>();
    TMsrTreeItem* item = tree->Root.get();
    // Each item becomes the parent of the next. With one nested destructor call per level, 300000
    // levels could exhaust the stack.
    for (int i = 0; i < 300000; ++i) item = item->AddChild();
    // The deepest item is the last in pre-order, so GetNext has to look all the way up for a
    // sibling and find none.
    EXPECT_EQ(item->GetNext(), nullptr);
    tree.reset();
}

TEST(MsrDataRegistry, ProcessWideStateAtStart) {
    EXPECT_EQ(GlobalMsrsTree, nullptr);
    ASSERT_NE(MsrDataRegistry, nullptr);
    // Holds only as long as each test that registers factories takes them back, as
    // TScopedRegistrations does in its destructor.
    EXPECT_TRUE(MsrDataRegistry->Entries.empty());
}

TEST(MsrDataRegistry, TheFirstRegistrationOfAKindAndTypeNameIsUsed) {
    test::TScopedRegistrations registrations;
    registrations.Add(0, "J2EE Transaction", "first");
    registrations.Add(0, "J2EE Transaction", "second");
    registrations.Add(4, "", "url");
    // The second registration for the same kind and name is kept as an entry, not refused and not
    // put in place of the first.
    EXPECT_EQ(MsrDataRegistry->Entries.size(), 3u);

    struct Case {
        uint8_t kind;
        const char* typeName;
        const char* tag;  // nullptr: no factory
    } cases[] = {
        {0, "J2EE Transaction", "first"},
        {0, "j2ee transaction", nullptr},
        {1, "J2EE Transaction", nullptr},
        {4, "", "url"},
        {4, " ", nullptr},
    };
    // Both the kind and the type name must match exactly: neither another case nor a single blank
    // will do. An empty type name matches only an empty one and does not stand for all names of
    // its kind.
    for (const Case& c : cases) {
        const TCreateMsrDataFunc* create = MsrDataRegistry->Find(c.kind, c.typeName);
        if (!c.tag) {
            EXPECT_EQ(create, nullptr) << int(c.kind) << c.typeName;
            continue;
        }
        ASSERT_NE(create, nullptr) << c.typeName;
        (*create)();
        // Calling the factory adds its object to Made, and the tag of that object tells which
        // registration was used.
        EXPECT_EQ(registrations.Made.back()->Tag, c.tag);
    }
}

TEST(MsrDataRegistry, ADataObjectStaysWhenALaterLoadFindsNoFactory) {
    test::TScopedRegistrations registrations;
    registrations.Add(2, "", "method");
    test::TMsrsTreeTestDb db;
    TMsrsTree tree;
    // The temporary record set lives until the end of the whole statement, so the reference stays
    // valid during the load.
    tree.LoadFromRecordset(*db.TreeRows({{1, -1, 2, 7}}));
    // Type column -1 lies outside the row, so the type name is empty and the factory registered
    // for "" is used.
    tree.LoadItemFields(2, -1, *db.MapRows("Methods", {{7, {"m"}}}), {});
    TMsrTreeItem* item = tree.FindById(1);
    ASSERT_TRUE(item->Data);
    // Now column 1 gives the type name "typed", which has no factory. The item keeps the object it
    // has, and that object loads the new row too, hence the two loads of node 7.
    tree.LoadItemFields(2, 1, *db.MapRows("Methods2", {{7, {"typed"}}}), {});
    ASSERT_EQ(registrations.Made.size(), 1u);
    EXPECT_EQ(item->Data.Get(), static_cast<IMsrData*>(registrations.Made[0].Get()));
    EXPECT_EQ(registrations.Made[0]->Loads, (std::vector<int32_t>{7, 7}));
}

}  // namespace
}  // namespace sba
