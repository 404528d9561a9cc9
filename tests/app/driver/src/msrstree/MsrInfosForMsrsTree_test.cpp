// The tree seen through the list interfaces: the item wrappers and their column texts, the
// adapter with its listeners, and the plain column list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MsrInfosForMsrsTree.h"
#include "MsrsTree.h"
#include "MsrsTreeTestDb.h"
#include "TestMsrData.h"

namespace sba {
namespace {

// The parent owns the new item, so the pointer is good only while the tree lives. SubId is ten
// times the id, which lets a test tell the two apart: id 3 answers 30.
TMsrTreeItem* AddItem(TMsrTreeItem* parent, int id, uint8_t kind, std::string typeName,
                      std::vector<std::string> fields) {
    TMsrTreeItem* item = parent->AddChild();
    item->SetId(id);
    item->SubId = id * 10;
    item->Kind = kind;
    item->TypeName = std::move(typeName);
    for (const auto& f : fields) item->Fields.Add(f);
    return item;
}

// Column 0 is the second field plus a suffix chosen by the type name, compared with regard to
// case: "Transaction" gives "Login (Client)", "transaction" plain "Login". Column 13 is the third
// field, and only for kind 4; the last row has a third field but kind 0, so it stays empty. A
// missing field counts as empty text, hence " (Client)". The "%" in "50% off" must come through
// unchanged.
TEST(MsrInfoForMsrTreeItem, ColumnTextsWithoutADataObject) {
    TMsrsTree tree;
    struct Case {
        uint8_t kind;
        const char* typeName;
        std::vector<std::string> fields;
        const char* column0;
        const char* column13;
    } cases[] = {
        {0, "Transaction", {"Transaction", "Login"}, "Login (Client)", ""},
        {0, "J2EE Transaction", {"J2EE Transaction", "Login"}, "Login (Server)", ""},
        {0, "SARM Transaction", {"SARM Transaction", "Login"}, "Login", ""},
        {0, "transaction", {"transaction", "Login"}, "Login", ""},
        {0, "Transaction", {"Transaction"}, " (Client)", ""},
        {0, "Transaction", {"Transaction", "50% off"}, "50% off (Client)", ""},
        {4, "URL Request", {"URL Request", "Login", "http://h/login?a=1"}, "Login", "http://h/login?a=1"},
        {4, "URL Request", {"URL Request", "Login"}, "Login", ""},
        {0, "Transaction", {"Transaction", "Login", "third"}, "Login (Client)", ""},
    };
    int id = 0;
    for (const Case& c : cases) {
        TMsrTreeItem* item = AddItem(tree.Root.get(), ++id, c.kind, c.typeName, c.fields);
        TComPtr<IMsrInfo> info = item->GetInfo();
        EXPECT_EQ(info->GetValue(0), Variant(std::string(c.column0))) << c.column0;
        EXPECT_EQ(info->GetText(0), c.column0);
        EXPECT_EQ(info->GetText(13), c.column13) << c.column0;
        // Column 12 is a real False even without a data object, whereas the unsupported column 3
        // gives an empty string.
        EXPECT_EQ(info->GetValue(12).Type(), VarType::Bool);
        EXPECT_FALSE(info->GetValue(12).AsBool());
        EXPECT_EQ(info->GetValue(3), Variant(std::string()));
        EXPECT_EQ(info->GetText(3), "");
        // With no data object there is nowhere to store a value, so the write is dropped without
        // an error.
        info->SetValue(0, Variant("ignored"));
        EXPECT_EQ(info->GetText(0), c.column0);
    }
}

TEST(MsrInfoForMsrTreeItem, ADataObjectAnswersTheColumnsItHas) {
    TMsrsTree tree;
    TMsrTreeItem* item = AddItem(tree.Root.get(), 1, 0, "Transaction", {"Transaction", "Login"});
    // The object claims columns 0 and 5 only. Column 0 then comes from it instead of from the
    // item's fields, while column 12 falls back to the wrapper's own False.
    TComPtr<test::TTestMsrData> data = NewComObject<test::TTestMsrData>("d", std::set<int32_t>{0, 5});
    item->Data = TComPtr<IMsrData>(data.Get());
    TComPtr<IMsrInfo> info = item->GetInfo();
    EXPECT_EQ(info->GetValue(0), Variant("value:d:0"));
    EXPECT_EQ(info->GetText(5), "text:d:5");
    EXPECT_FALSE(info->GetValue(12).AsBool());
    info->SetValue(5, Variant("x"));
    info->SetValue(6, Variant("y"));
    // Writes are filtered in the same way: column 5 reaches the object, column 6 does not.
    ASSERT_EQ(data->Set.size(), 1u);
    EXPECT_EQ(data->Set[0], (std::pair<int32_t, std::string>{5, "x"}));
    EXPECT_EQ(info->GetData().Get(), static_cast<IMsrData*>(data.Get()));
}

TEST(MsrInfoForMsrTreeItem, OneWrapperPerItemAndTheLinksBetweenThem) {
    TMsrsTree tree;
    TMsrTreeItem* top = AddItem(tree.Root.get(), 1, 0, "", {});
    TMsrTreeItem* child0 = AddItem(top, 2, 1, "", {});
    TMsrTreeItem* child1 = AddItem(top, 3, 1, "", {});

    TComPtr<IMsrInfo> info = top->GetInfo();
    // Comparing the pointers shows that the item keeps one wrapper. Callers rely on this identity,
    // as the parent and child checks below do.
    EXPECT_EQ(top->GetInfo(), info);
    EXPECT_EQ(info->GetChildCount(), 2);
    EXPECT_EQ(info->GetChild(1), child1->GetInfo());
    // An index past either end answers null and does not throw.
    EXPECT_EQ(info->GetChild(2), nullptr);
    EXPECT_EQ(info->GetChild(-1), nullptr);
    EXPECT_EQ(child0->GetInfo()->GetParent(), info);
    EXPECT_EQ(child1->GetInfo()->GetIndex(), 1);
    EXPECT_EQ(child1->GetInfo()->GetSubId(), 30);
    // A top-level item's parent is the root's wrapper; the root has none.
    TComPtr<IMsrInfo> root = info->GetParent();
    ASSERT_TRUE(root);
    EXPECT_EQ(root, tree.Root->GetInfo());
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(info->GetData(), nullptr);

    EXPECT_EQ(info->GetTag(), 0);
    info->SetTag(42);
    // The tag is set through one pointer and read through a fresh GetInfo, which works because
    // both are the same wrapper.
    EXPECT_EQ(top->GetInfo()->GetTag(), 42);
    EXPECT_EQ(info.As<IMsrInfo>(), info);
    // Asking for an interface the wrapper does not implement gives null.
    EXPECT_EQ(info.As<IMsrInfos>(), nullptr);
}

TEST(MsrInfoForMsrTreeItem, AWrapperKeptLongerThanItsItemAnswersEmpty) {
    TComPtr<IMsrInfo> kept;
    {
        TMsrsTree tree;
        // The counted pointer keeps the wrapper alive but not the item, which goes with the tree
        // at the end of this block. The fields are filled so that the empty answers below cannot
        // come from an empty item.
        kept = AddItem(tree.Root.get(), 1, 4, "URL Request", {"URL Request", "a", "b"})->GetInfo();
    }
    EXPECT_EQ(kept->GetText(0), "");
    EXPECT_TRUE(kept->GetValue(0).IsEmpty());
    EXPECT_EQ(kept->GetParent(), nullptr);
    EXPECT_EQ(kept->GetChildCount(), 0);
    // Index and sub id answer -1, since 0 could be a real index.
    EXPECT_EQ(kept->GetIndex(), -1);
    EXPECT_EQ(kept->GetSubId(), -1);
}

// Records what a listener hears: "+" or "-" and the node id.
class TRecordingListener : public TComImplements<TComObject, IMsrInfosNotify> {
public:
    // The log is held by reference, so several listeners can write to one log and show their
    // relative order. It must outlive them.
    TRecordingListener(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    void ItemAdded(IMsrInfo* info) override { log_.push_back(name_ + "+" + std::to_string(info->GetSubId())); }
    // The sub id is read during the call, so the wrapper must still be tied to its item when a
    // removal is told; a detached one would log -1.
    void ItemRemoved(IMsrInfo* info) override { log_.push_back(name_ + "-" + std::to_string(info->GetSubId())); }

private:
    std::vector<std::string>& log_;
    std::string name_;
};

// The caller owns the tree until SetTree takes it over.
TMsrsTree* TreeOf(std::vector<int> topIds) {
    auto* tree = new TMsrsTree;
    for (int id : topIds) AddItem(tree->Root.get(), id, 0, "", {"T", "n" + std::to_string(id)});
    return tree;
}

TEST(MsrInfosForMsrsTree, SetTreeTellsRemovalsLastFirstThenAdditionsFirstFirst) {
    std::vector<std::string> log;
    TComPtr<TMsrInfosForMsrsTree> infos = NewComObject<TMsrInfosForMsrsTree>();
    TComPtr<TRecordingListener> a = NewComObject<TRecordingListener>(log, "a");
    TComPtr<TRecordingListener> b = NewComObject<TRecordingListener>(log, "b");
    infos->AddNotify(a.Get());
    infos->AddNotify(b.Get());
    EXPECT_EQ(infos->GetCount(), 0);
    EXPECT_EQ(infos->GetItem(0), nullptr);

    TMsrsTree* first = TreeOf({1, 2});
    infos->SetTree(first);
    // Each item goes to both listeners, in the order they were added, before the next item is
    // told.
    EXPECT_EQ(log, (std::vector<std::string>{"a+10", "b+10", "a+20", "b+20"}));
    EXPECT_TRUE(first->OwnedByInfos);
    EXPECT_EQ(infos->GetTree(), first);

    log.clear();
    infos->SetTree(first);
    // Setting the tree already held is no change, so nothing is removed or added.
    EXPECT_TRUE(log.empty());

    TMsrsTree* second = TreeOf({3, 4, 5});
    infos->SetTree(second);
    // The whole old tree is told as removed before the first item of the new one is added. From
    // here on the first tree must not be used, as the adapter owned it.
    EXPECT_EQ(log, (std::vector<std::string>{"a-20", "b-20", "a-10", "b-10", "a+30", "b+30", "a+40", "b+40",
                                             "a+50", "b+50"}));
    EXPECT_EQ(infos->GetCount(), 3);
    EXPECT_EQ(infos->GetItem(2)->GetSubId(), 50);

    // Only items that have a wrapper are reported as removed: 7 came after the tree was taken.
    TMsrsTree* third = TreeOf({6, 8});
    TComPtr<TMsrInfosForMsrsTree> quiet = NewComObject<TMsrInfosForMsrsTree>();
    // No listener is attached yet, but SetTree still creates the wrappers of 6 and 8; otherwise
    // their removal would not be told below.
    quiet->SetTree(third);
    AddItem(third->Root.get(), 7, 0, "", {});
    quiet->AddNotify(a.Get());
    log.clear();
    quiet->SetTree(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a-80", "a-60"}));
    EXPECT_EQ(quiet->GetCount(), 0);

    // Removing takes the first occurrence only.
    infos->AddNotify(a.Get());
    // The list was a, b, a. Dropping the first entry leaves b, a, which is why b comes first in
    // the next log; dropping the last would have kept a in front.
    infos->RemoveNotify(a.Get());
    log.clear();
    infos->SetTree(TreeOf({9}));
    EXPECT_EQ(log, (std::vector<std::string>{"b-50", "a-50", "b-40", "a-40", "b-30", "a-30", "b+90", "a+90"}));
}

TEST(MsrInfosForMsrsTree, ListAnswers) {
    TComPtr<TMsrInfosForMsrsTree> infos = NewComObject<TMsrInfosForMsrsTree>();
    // Id -1 stands for the root, so without a tree it finds nothing, and with one it gives the
    // root's wrapper.
    EXPECT_EQ(infos->FindById(-1), nullptr);
    TMsrsTree* tree = TreeOf({1, 2});
    infos->SetTree(tree);
    EXPECT_TRUE(infos->IsTree());
    infos->SetIsTree(true);
    try {
        // The adapter can only be a tree: True is accepted without effect, False raises.
        infos->SetIsTree(false);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "TMsrInfosForMsrsTree.SetIsTree. AIsTree is False");
    }
    EXPECT_EQ(infos->FindById(-1), tree->Root->GetInfo());
    EXPECT_EQ(infos->FindById(2), infos->GetItem(1));
    EXPECT_EQ(infos->FindById(3), nullptr);
    EXPECT_EQ(infos->GetSelCount(), 0);
    EXPECT_EQ(infos->GetSel(0), nullptr);
    EXPECT_FALSE(infos->GetOption1());
    EXPECT_FALSE(infos->GetOption2());
    EXPECT_EQ(infos->GetExtension1(), nullptr);
    EXPECT_EQ(infos->GetExtension2(), nullptr);
    EXPECT_EQ(infos->GetItem(2), nullptr);
}

// Trees with cycles and orphans, loaded from a database, replaced and freed: every counted
// object goes (the address sanitizer checks the rest).
TEST(MsrInfosForMsrsTree, TreesWithCyclesAndOrphansAreReplacedAndFreed) {
    // Taken before any counted object of this test exists, and compared once the block below has
    // released its own.
    const int before = ComObjectCount();
    test::TScopedRegistrations registrations;
    registrations.Add(0, "Transaction", "t");
    test::TMsrsTreeTestDb db;
    std::vector<std::string> log;
    {
        TComPtr<TMsrInfosForMsrsTree> infos = NewComObject<TMsrInfosForMsrsTree>();
        TComPtr<TRecordingListener> listener = NewComObject<TRecordingListener>(log, "l");
        infos->AddNotify(listener.Get());
        for (int round = 0; round < 3; ++round) {
            auto* tree = new TMsrsTree;
            const std::string name = "Tree" + std::to_string(round);
            // Items 1 and 2 are each other's parent, 7 is its own, and 4 names parent 77, which
            // has no row, with 5 below it. Only 3 and its child 6 hang under the root by parent
            // -1. Id 77 must still be found afterwards.
            tree->LoadFromRecordset(*db.TreeRows({{1, 2, 0, 1}, {2, 1, 0, 2}, {3, -1, 0, 3}, {4, 77, 0, 4},
                                                  {5, 4, 0, 5}, {6, 3, 0, 1}, {7, 7, 0, 2}},
                                                 name));
            tree->LoadItemFields(0, 1, *db.MapRows("Map" + std::to_string(round),
                                                   {{1, {"Transaction", "a"}}, {2, {"Transaction", "b"}},
                                                    {3, {"Transaction", "c"}}, {5, {"Transaction", "e"}}}),
                                 {});
            infos->SetTree(tree);
            // Wrappers of unlinked items too.
            for (int id : {1, 2, 4, 5, 7, 77}) ASSERT_TRUE(infos->FindById(id)) << id;
        }
        // Made outlives the block, so it is emptied here; anything it still held would upset the
        // final count.
        registrations.Made.clear();
        infos->SetTree(nullptr);
    }
    // Item 3 is the first one told, although 1 and 2 come earlier in the rows: their cycle keeps
    // them from being reached from the root.
    EXPECT_EQ(log.front(), "l+3");
    EXPECT_EQ(ComObjectCount(), before);
}

// Items and names are parallel lists, so each change must hit both at the same index. Duplicate
// items are allowed and IndexOf gives the first.
TEST(MsrProps, ParallelItemsAndNames) {
    TComPtr<TMsrProps> props = NewComObject<TMsrProps>();
    props->Add(0, "Measurement");
    props->Add(12, "Flag");
    props->Add(12, "Flag again");
    props->Add(13, "Full URL");
    EXPECT_EQ(props->GetCount(), 4);
    EXPECT_EQ(props->IndexOf(12), 1);
    EXPECT_EQ(props->IndexOf(99), -1);
    props->Delete(1);
    // Deleting index 1 moves the second 12 and its own name down together, and 13 from index 3 to
    // 2.
    EXPECT_EQ(props->GetItem(1), 12);
    EXPECT_EQ(props->GetName(1), "Flag again");
    props->SetName(2, "URL");
    EXPECT_EQ(props->GetName(2), "URL");
    EXPECT_EQ(props->GetItem(2), 13);
    // Three entries remain, so 3 is the first index out of range. Item and name access both raise,
    // where IndexOf answers -1.
    EXPECT_THROW(props->GetItem(3), EStringListError);
    EXPECT_THROW(props->Delete(-1), EStringListError);
    EXPECT_THROW(props->GetName(3), EStringListError);
    props->Clear();
    EXPECT_EQ(props->GetCount(), 0);
    EXPECT_EQ(props->IndexOf(0), -1);
}

}  // namespace
}  // namespace sba
