// Loading a measurement tree from the rows of a real database: SQLite and the PostgreSQL server.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MsrsTree.h"
#include "MsrsTreeTestDb.h"
#include "TestMsrData.h"

namespace sba {
namespace {

using test::TMapRow;
using test::TTreeRow;

// The ids of the top-level items, and of the whole tree in pre-order.
std::vector<int> TopIds(const TMsrsTree& tree) {
    std::vector<int> ids;
    for (int i = 0; i < tree.GetRootItems().Count(); ++i) ids.push_back(tree.GetRootItems()[i]->Id);
    return ids;
}
// Follows GetNext from GetFirstItem until it gives null, so besides the order it also shows that
// the walk comes to an end.
std::vector<int> PreOrderIds(const TMsrsTree& tree) {
    std::vector<int> ids;
    for (TMsrTreeItem* item = tree.GetFirstItem(); item; item = item->GetNext()) ids.push_back(item->Id);
    return ids;
}

// Each test runs once per parameter value: false uses SQLite, true the PostgreSQL server.
class MsrsTreeLoad : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // This has to come before the database object is made, because with true its constructor
        // connects to the server and creates a database at once.
        if (GetParam()) SBA_REQUIRE_PG_SERVER();
        db_ = std::make_unique<test::TMsrsTreeTestDb>(GetParam());
    }
    // Made anew for each test. The fixture outlives the locals of a test body, so the record sets
    // and trees declared there are gone before this connection closes.
    std::unique_ptr<test::TMsrsTreeTestDb> db_;
};

// Each row reads id, parent id, kind, node id. Row 3 names parent 2 before the row of 2 has been
// read, so the link has to be made without the parent's own row. The later row of 2 must then fill
// in that same item and not make a second one.
TEST_P(MsrsTreeLoad, RowsInAnyOrderLinkChildrenToParentsThatComeLater) {
    auto rows = db_->TreeRows({{3, 2, 1, 30}, {2, -1, 0, 20}, {1, -1, 0, 10}, {4, 3, 1, 40}, {5, 2, 1, 50}});
    TMsrsTree tree;
    tree.LoadFromRecordset(*rows);
    EXPECT_TRUE(rows->Eof());
    // Siblings keep the order of their rows, not of their ids: 2 was read before 1.
    EXPECT_EQ(TopIds(tree), (std::vector<int>{2, 1}));
    EXPECT_EQ(PreOrderIds(tree), (std::vector<int>{2, 3, 4, 5, 1}));
    TMsrTreeItem* three = tree.FindById(3);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->Parent, tree.FindById(2));
    // Items 3 and 5 are both children of 2. The row of 3 comes first, so they get the indexes 0
    // and 1.
    EXPECT_EQ(three->IndexInParent, 0);
    EXPECT_EQ(tree.FindById(5)->IndexInParent, 1);
    EXPECT_EQ(three->Kind, 1);
    EXPECT_EQ(three->SubId, 30);
    EXPECT_EQ(tree.FindById(2)->Parent, tree.Root.get());
    // The root is registered under -1, which is why rows with parent id -1 become top-level items.
    EXPECT_EQ(tree.FindById(-1), tree.Root.get());
    EXPECT_EQ(tree.UnlinkedCount(), 0);
    // A kind that no row had has no map at all, so callers must expect null here rather than an
    // empty map.
    EXPECT_EQ(tree.KindMap(2), nullptr);
    ASSERT_NE(tree.KindMap(1), nullptr);
    // The kind map is keyed by node id, not by tree id: 40 is the node id in the row of item 4.
    EXPECT_EQ(tree.KindMap(1)->ItemsOf(40), std::vector<TMsrTreeItem*>{tree.FindById(4)});
}

TEST_P(MsrsTreeLoad, ReadsFromTheCurrentRowOn) {
    auto rows = db_->TreeRows({{1, -1, 0, 10}, {2, -1, 0, 20}});
    // Steps past the row of item 1. The load does not go back to the first row, so that item is
    // never made.
    rows->Next();
    TMsrsTree tree;
    tree.LoadFromRecordset(*rows);
    EXPECT_EQ(TopIds(tree), (std::vector<int>{2}));
    EXPECT_EQ(tree.FindById(1), nullptr);
}

TEST_P(MsrsTreeLoad, TooFewColumns) {
    // Called for the table it creates; the record set it returns is dropped.
    db_->TreeRows({{1, -1, 0, 10}});
    TMsrsTree tree;
    // This load succeeds and leaves one item in the tree, so that the checks after the failing
    // load have something to find missing.
    tree.LoadFromRecordset(*db_->Query("SELECT [Tree Path ID], [Parent Path ID], [Msr Type], [Msr ID] FROM [Tree];"));
    ASSERT_EQ(tree.GetRootItems().Count(), 1);

    auto one = db_->Query("SELECT [Tree Path ID] FROM [Tree];");
    try {
        tree.LoadFromRecordset(*one);
        FAIL() << "no exception";
    } catch (const EInvalidMsrsTree& e) {
        EXPECT_EQ(e.Message(), "Number of fields in RecordSet");
    }
    // The failed load has emptied the tree: item 1 from the earlier load is gone, while the root
    // stays and is still found under -1.
    EXPECT_EQ(tree.GetFirstItem(), nullptr);
    EXPECT_EQ(tree.FindById(1), nullptr);
    EXPECT_EQ(tree.FindById(-1), tree.Root.get());

    // Three columns: the missing one is the data layer's error.
    auto three = db_->Query("SELECT [Tree Path ID], [Parent Path ID], [Msr Type] FROM [Tree];");
    EXPECT_THROW(tree.LoadFromRecordset(*three), EDatabaseError);
}

TEST_P(MsrsTreeLoad, ItemFieldsComeFromTheKindsTable) {
    test::TScopedRegistrations registrations;
    // Only rows of kind 0 whose type name is exactly this one get a data object; for the others,
    // Fields alone holds the texts.
    registrations.Add(0, "J2EE Transaction", "j2ee");
    // Items 1 and 2 share node id 10 but differ in kind, so a load that matched on the node id
    // alone would fill both.
    auto rows = db_->TreeRows({{1, -1, 0, 10}, {2, 1, 1, 10}, {3, -1, 0, 11}, {4, -1, 0, 12}});
    TMsrsTree tree;
    tree.LoadFromRecordset(*rows);

    // Node id 99 belongs to no item and is passed over. Nothing is given for node id 12, so item 4
    // has no row to load from.
    auto events = db_->MapRows("Events", {TMapRow{10, {"Transaction", "Login", "7"}},
                                          TMapRow{11, {"J2EE Transaction", std::nullopt, "8"}},
                                          TMapRow{99, {"Transaction", "Nobody", "9"}}});
    TMapIdToVars names;
    // The arguments are kind 0 and type column 1. Column 0 holds the node id, so column 1 is the
    // first text: "Transaction" for node 10 and "J2EE Transaction" for node 11.
    tree.LoadItemFields(0, 1, *events, {&names});
    EXPECT_TRUE(events->Eof());

    TMsrTreeItem* login = tree.FindById(1);
    EXPECT_TRUE(login->Loaded);
    EXPECT_EQ(login->Fields.Items(), (std::vector<std::string>{"Transaction", "Login", "7"}));
    EXPECT_EQ(login->TypeName, "Transaction");
    // "Transaction" has no registered factory, so the item is loaded without a data object.
    EXPECT_FALSE(login->Data);
    EXPECT_EQ(login->GetName(), "Login");
    // The page with the same node id is of another kind and stays unloaded.
    EXPECT_FALSE(tree.FindById(2)->Loaded);
    EXPECT_TRUE(tree.FindById(2)->Fields.Items().empty());
    EXPECT_FALSE(tree.FindById(4)->Loaded);

    TMsrTreeItem* server = tree.FindById(3);
    // The node id is not among the fields, and the null text is kept as an empty string so that
    // "8" stays in its place.
    EXPECT_EQ(server->Fields.Items(), (std::vector<std::string>{"J2EE Transaction", "", "8"}));
    ASSERT_TRUE(server->Data);
    ASSERT_EQ(registrations.Made.size(), 1u);
    EXPECT_EQ(registrations.Made[0]->Loads, std::vector<int32_t>{11});
    EXPECT_EQ(registrations.Made[0]->MapsSeen, 1u);

    // A type column outside the row gives an empty type name.
    auto again = db_->MapRows("Events2", {TMapRow{10, {"Transaction", "Login", "7"}}});
    // The row has columns 0 to 3, the node id and three texts, so column 4 lies outside it. The
    // item was loaded before, and the empty name replaces "Transaction".
    tree.LoadItemFields(0, 4, *again, {});
    EXPECT_EQ(login->TypeName, "");
}

// The only item is of kind 0, so a load for kind 4 has nothing to fill and returns with the record
// set still on its first row.
TEST_P(MsrsTreeLoad, AKindWithoutItemsLeavesTheRecordSetUnread) {
    auto rows = db_->TreeRows({{1, -1, 0, 10}});
    TMsrsTree tree;
    tree.LoadFromRecordset(*rows);
    auto urls = db_->MapRows("Urls", {TMapRow{10, {"URL Request", "a"}}, TMapRow{11, {"URL Request", "b"}}});
    tree.LoadItemFields(4, 1, *urls, {});
    EXPECT_FALSE(urls->Eof());
    EXPECT_EQ(urls->RecNo(), 1);
}

TEST_P(MsrsTreeLoad, ARepeatedIdKeepsItsFirstParentAndLoadsTwice) {
    test::TScopedRegistrations registrations;
    // Registered for the empty type name, which is what the first text of the "Areas" row gives.
    registrations.Add(5, "", "sarm");
    auto rows = db_->TreeRows({{1, -1, 5, 10}, {2, -1, 5, 20}, {3, 1, 5, 30}, {3, 2, 5, 30}});
    TMsrsTree tree;
    tree.LoadFromRecordset(*rows);
    TMsrTreeItem* three = tree.FindById(3);
    EXPECT_EQ(three->Parent, tree.FindById(1));
    // The second row of item 3 names parent 2, but the item is already linked under 1 and is not
    // moved or added there as well.
    EXPECT_EQ(tree.FindById(2)->Children.Count(), 0);
    // The kind map takes an entry for each row, so the same item stands in it twice. The single
    // map row for node 30 therefore loads it twice.
    EXPECT_EQ(tree.KindMap(5)->ItemsOf(30), (std::vector<TMsrTreeItem*>{three, three}));

    auto areas = db_->MapRows("Areas", {TMapRow{30, {"", "area"}}});
    tree.LoadItemFields(5, 1, *areas, {});
    // Each load makes a new data object from the factory; the second replaces the first.
    ASSERT_EQ(registrations.Made.size(), 2u);
    EXPECT_EQ(registrations.Made[0]->Loads, std::vector<int32_t>{30});
    EXPECT_EQ(registrations.Made[1]->Loads, std::vector<int32_t>{30});
    EXPECT_EQ(three->Data.Get(), static_cast<IMsrData*>(registrations.Made[1].Get()));
}

INSTANTIATE_TEST_SUITE_P(Backends, MsrsTreeLoad, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Postgres" : "Sqlite"; });

}  // namespace
}  // namespace sba
