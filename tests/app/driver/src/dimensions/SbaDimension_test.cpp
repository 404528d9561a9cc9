// Dimensions in memory: value storage, copies and equality, look-ups, the classes by name, the
// dimension tool, renaming and the import value ranges.
#include <gtest/gtest.h>

#include <memory>

#include "HashTables.h"
#include "IniFiles.h"
#include "MsrsTree.h"
#include "SbaContinuousDimension.h"
#include "SbaDimensionClasses.h"
#include "SbaDimensionTool.h"
#include "SbaDiscreteDimension.h"
#include "SbaIdsDimension.h"
#include "SbaRCDimensionData.h"
#include "SbaRelatedContinuousDimension.h"
#include "TextUtils.h"

namespace sba {
namespace {

// Reads back through GetValueText, so slot order and repeated values stay visible: {"a", "a"}
// comes out as two entries. The comparisons with it therefore check order as well as content.
std::vector<std::string> Texts(const TSba_Dimension& d) {
    std::vector<std::string> r;
    for (int i = 0; i < d.NumValues; ++i) {
        std::string t;
        d.GetValueText(i, t);
        r.push_back(t);
    }
    return r;
}

TEST(DimensionStorage, DiscreteValuesGrowByFiftyAndDropDuplicates) {
    TSba_DiscreteDimension d("Event Name", "Event_map", nullptr);
    EXPECT_EQ(d.Capacity, 50);
    // 48 values leave the capacity at 50 and the 49th takes it to 100. The array grows while a
    // slot is still free, which is one step earlier than running out of room would force.
    for (int i = 1; i <= 48; ++i) d.AddValue("v" + std::to_string(i));
    EXPECT_EQ(d.Capacity, 50);
    d.AddValue("v49");
    EXPECT_EQ(d.NumValues, 49);
    EXPECT_EQ(d.Capacity, 100);
    // A value already present is dropped, so the count stays at 49. The upper case form on the
    // next add is a different text and brings it to 50.
    d.AddValue("v7");
    EXPECT_EQ(d.NumValues, 49);
    d.AddValue("V7");  // exact comparison
    EXPECT_EQ(d.NumValues, 50);
    // Positions count from 0 in the order of adding: "v49" was the 49th distinct value, hence 48.
    EXPECT_EQ(d.IndexOfValue("v49"), 48);
    EXPECT_EQ(d.IndexOfValue("nope"), -1);
    // None of the 200 new texts matches one of the 50 already held, so the count must reach
    // exactly 250, which takes several growth steps within one loop.
    for (int i = 0; i < 200; ++i) d.AddValue("w" + std::to_string(i));
    EXPECT_EQ(d.NumValues, 250);
    EXPECT_GT(d.Capacity, d.NumValues);
}

TEST(DimensionStorage, IndexesOutsideTheValuesGiveTheEmptyAnswer) {
    TSba_DiscreteDimension d("D", "T", nullptr);
    d.AddValue("a");
    TSba_ContinuousDimension c("C", "T", nullptr);
    c.AddRange(1, 2);
    TSba_RelatedContinuousDimension r("R", "T", nullptr);
    r.AddRecord("n", 1, 2);
    // With one value stored, 1 is the first unused slot, 49 the last slot of the initial capacity
    // of 50 and 50 the first beyond it. An index below the capacity is therefore not enough; it
    // must be below NumValues.
    for (int index : {-1, 1, 49, 50, 1000000}) {
        // The outputs start with other contents so that a getter which merely returned early,
        // leaving its argument untouched, would fail here.
        std::string t = "x";
        d.GetValueText(index, t);
        EXPECT_EQ(t, "") << index;
        TContinuousDimensionValue range{7, 8};
        c.GetValueRange(index, range);
        EXPECT_EQ(range.Min, 0);
        EXPECT_EQ(range.Max, 0);
        TRelatedContinuousDimensionValue rec{"x", 7, 8};
        r.GetValueRecord(index, rec);
        EXPECT_EQ(rec.Name, "");
        EXPECT_EQ(rec.Max, 0);
        // Writing outside the stored records must have no effect. Record 0 is read after the loop
        // to show that "bad" did not land on it.
        r.SetRecord(index, {"bad", 0, 0});
    }
    TRelatedContinuousDimensionValue rec;
    r.GetValueRecord(0, rec);
    EXPECT_EQ(rec.Name, "n");
    // The base answers for the kinds that hold other values.
    std::string t = "x";
    c.GetValueText(0, t);
    EXPECT_EQ(t, "");
    // A discrete dimension takes neither ranges nor records: both calls pass without an error and
    // the count stays at 1.
    d.AddRange(1, 2);
    d.AddRecord("n", 1, 2);
    EXPECT_EQ(d.NumValues, 1);
}

TEST(DimensionStorage, NoRealValues) {
    // No values at all, or the single text "N/A", counts as having no real values. "N/A " with its
    // trailing space is a different text, so it survives the duplicate check and counts as real.
    struct {
        std::vector<std::string> Values;
        bool NoReal;
    } discrete[] = {{{}, true}, {{"N/A"}, true}, {{"N/A", "N/A "}, false}, {{"a"}, false}};
    for (const auto& c : discrete) {
        TSba_DiscreteDimension d("D", "T", nullptr);
        TDimensionTool(&d).AddValues(c.Values);
        EXPECT_EQ(d.HasNoRealValues(), c.NoReal) << testing::PrintToString(c.Values);
    }
    // For ids the sign decides: a dimension holding just negative ids has no real values, while 0
    // already counts as real, so {-3, 0} gives false.
    struct {
        std::vector<int> Ids;
        bool NoReal;
    } ids[] = {{{}, true}, {{-3, -5}, true}, {{-3, -3, -5}, true}, {{-3, 0}, false}, {{4}, false}};
    for (const auto& c : ids) {
        TSba_IdsDimension d("I", "T", nullptr);
        for (int id : c.Ids) d.AddId(id);
        EXPECT_EQ(d.HasNoRealValues(), c.NoReal) << testing::PrintToString(c.Ids);
    }
    // A continuous dimension looks at whether it holds a range, not at the bounds: 0 to 0 is a
    // real value.
    TSba_ContinuousDimension c("C", "T", nullptr);
    EXPECT_TRUE(c.HasNoRealValues());
    c.AddRange(0, 0);
    EXPECT_FALSE(c.HasNoRealValues());
}

TEST(DimensionIds, AddAppendFindAndIterate) {
    TSba_IdsDimension d("Host ID", "Host", nullptr);
    EXPECT_TRUE(d.IsTree());
    EXPECT_TRUE(d.AsParent);
    // Repeated ids are stored once, and NegativeCount must follow the stored ids rather than the
    // calls: adding -1 twice counts one negative.
    d.AddId(5);
    d.AddId(5);
    d.AddId(-1);
    d.AddId(-1);
    EXPECT_EQ(d.GetIdCount(), 2);
    EXPECT_EQ(d.NegativeCount, 1);
    // The ids are appended out of order, yet the walk below runs in ascending order and
    // NegativeCount rises to 2, so AppendId keeps the same rules as AddId here.
    d.AppendId(-2);
    d.AppendId(2005);
    d.AppendId(1);
    std::vector<int> walk;
    TSba_IdsDimension::TIdPos pos;
    // NextId is given the same position as input and output, so it has to finish reading the old
    // one before it writes the new one.
    for (d.FirstId(pos); !d.IsEndId(pos); d.NextId(pos, pos)) walk.push_back(d.IdAt(pos));
    EXPECT_EQ(walk, (std::vector<int>{-2, -1, 1, 5, 2005}));
    EXPECT_EQ(d.NegativeCount, 2);
    d.FindId(2005, pos);
    EXPECT_EQ(d.IdAt(pos), 2005);
    // A search for an absent id ends at the end position. Callers must test IsEndId before they
    // pass the position to IdAt.
    d.FindId(6, pos);
    EXPECT_TRUE(d.IsEndId(pos));
    // Basing the dimension on a table switches off both the tree form and AsParent. SetTreeBased
    // brings the tree form back.
    d.SetTableBased("Host");
    EXPECT_FALSE(d.IsTree());
    EXPECT_FALSE(d.AsParent);
    d.SetTreeBased(true);
    EXPECT_TRUE(d.IsTree());
    // Clearing has to reset NegativeCount together with the ids, or the count would describe ids
    // that are gone.
    d.ClearValues();
    EXPECT_TRUE(d.IsEmpty());
    EXPECT_EQ(d.NegativeCount, 0);
}

// The global measurement tree for the length of a test.
class ScopedGlobalTree {
public:
    // The global points at a member of this object, so it must not outlive it. The destructor sets
    // null rather than the former pointer, so two of these must not be nested.
    ScopedGlobalTree() { GlobalMsrsTree = &tree; }
    ~ScopedGlobalTree() { GlobalMsrsTree = nullptr; }
    // A null parent means a child of the root. Fields are appended in the given order, and the
    // returned item can serve as the parent of a later call.
    TMsrTreeItem* Add(TMsrTreeItem* parent, int id, std::vector<std::string> fields) {
        TMsrTreeItem* item = (parent ? parent : tree.Root.get())->AddChild();
        item->SetId(id);
        for (const auto& f : fields) item->Fields.Add(f);
        return item;
    }
    TMsrsTree tree;
};

TEST(DimensionTreeIds, NodesAreStoredByKeyPathAndShownByPathText) {
    std::string text;
    {
        ScopedGlobalTree global;
        TMsrTreeItem* login = global.Add(nullptr, 1, {"Transaction", "Login"});
        TMsrTreeItem* page = global.Add(login, 2, {"Page", "a,b"});
        global.Add(page, 3, {"Resource", "x \\ y"});
        global.Add(nullptr, 4, {"Transaction", "Logout"});
        global.Add(nullptr, 5, {"Transaction", "Login"});  // same key as 1: found under the first only

        TSba_IdsDimension d("Tree Path ID", "MsrsTreePath", nullptr);
        // Ids come out in ascending order whatever the order of adding: 2, 3, 4, 99. So stored[1]
        // below belongs to node 3 and stored[3] to 99, which the tree does not have.
        for (int id : {3, 4, 2, 99}) d.AddId(id);
        TMemIniFile ini;
        d.SaveToIni(ini, "S", false);
        EXPECT_FALSE(ini.ReadBool("S", "UseIds", true));
        TStringList stored;
        // Four entries after the split show that the commas inside the key paths were escaped when
        // saving. An unescaped "a,b" would have produced extra entries.
        SplitCommaList(ini.ReadString("S", "Values", ""), stored, false);
        ASSERT_EQ(stored.Count(), 4);
        EXPECT_EQ(UnescapeText(stored[1], true), global.tree.FindById(3)->GetKeyPath());
        EXPECT_EQ(stored[3], "");  // no node
        // The empty entry written for 99 resolves to no node and is dropped on reading, which
        // leaves three of the four ids.
        auto back = TSba_IdsDimension::CreateFromIni(ini, "S", nullptr);
        EXPECT_EQ(back->GetIdCount(), 3);
        for (int id : {2, 3, 4}) EXPECT_TRUE(back->ContainsId(id)) << id;

        // The shown path joins the second field of each node from the top down. Id 99 still takes
        // its place in the list, as the empty text after the last comma.
        d.GetValuesText(true, text);
        EXPECT_EQ(text, "(Login -> a,b,Login -> a,b -> x \\ y,Logout,)");
        EXPECT_TRUE(d.TreeIdToPath(2, text));
        EXPECT_EQ(text, "Login -> a,b");
        EXPECT_FALSE(d.TreeIdToPath(77, text));
        int32_t id = 0;
        // Nodes 1 and 5 have the same key path, so looking up the path of 5 answers with 1, the
        // earlier of the two.
        EXPECT_TRUE(d.ValueToId(global.tree.FindById(5)->GetKeyPath(), id));
        EXPECT_EQ(id, 1);
        EXPECT_FALSE(d.ValueToId("Missing", id));
    }
    // Without a tree no node answers.
    TSba_IdsDimension d("Tree Path ID", "MsrsTreePath", nullptr);
    d.AddId(2);
    EXPECT_FALSE(d.TreeIdToPath(2, text));
    d.GetValuesText(false, text);
    EXPECT_EQ(text, "");
    TMemIniFile ini;
    d.SaveToIni(ini, "S", false);
    // The default "?" tells a key that was written empty from a key that is absent. The key must
    // exist here although id 2 could not be resolved.
    EXPECT_EQ(ini.ReadString("S", "Values", "?"), "");
    EXPECT_TRUE(TSba_IdsDimension::CreateFromIni(ini, "S", nullptr)->IsEmpty());
}

TEST(DimensionCopies, FullCopiesKeepValuesAndDefinitionCopiesDoNot) {
    TSba_DiscreteDimension d("Event Name", "Event_map", nullptr);
    d.InternalDimName = "Internal";
    d.Negated = true;
    d.Effective = false;
    d.IsNumber = true;
    d.InRange = true;
    d.ExtraProperty = true;
    d.UseEscapeSequence = false;
    TStringList list;
    // SetValues stores the list as given, so "a" stays twice, whereas AddValue would have dropped
    // the second one.
    list.Add("a");
    list.Add("a");
    bool converted = false;
    d.UseEscapeSequence = false;
    d.SetValues(list, converted);  // duplicates kept; escaping on afterwards
    // Switched off once more so that the true found in the copy comes from the copying and is not
    // simply the source's setting.
    d.UseEscapeSequence = false;

    auto full = d.CreateCopy(true);
    auto& f = dynamic_cast<TSba_DiscreteDimension&>(*full);
    EXPECT_EQ(Texts(f), (std::vector<std::string>{"a", "a"}));
    EXPECT_TRUE(f.Negated);
    EXPECT_FALSE(f.Effective);
    EXPECT_EQ(f.InternalDimName, "Internal");
    EXPECT_TRUE(f.IsNumber && f.InRange && f.ExtraProperty);
    EXPECT_TRUE(f.UseEscapeSequence);  // a copy always stores escaped

    // A definition copy carries the names and the three flags that describe the dimension, but
    // neither the values nor Negated, which falls back to false.
    auto def = d.CreateCopy(false);
    auto& g = dynamic_cast<TSba_DiscreteDimension&>(*def);
    EXPECT_EQ(g.NumValues, 0);
    EXPECT_FALSE(g.Negated);
    EXPECT_TRUE(g.IsNumber && g.InRange && g.ExtraProperty);
    EXPECT_EQ(g.InternalDimName, "Internal");

    // From another kind only the common fields come over.
    TSba_ContinuousDimension c("End Time", "Event_meter", nullptr);
    // The range is added first to show that assigning from another kind also empties the target;
    // the two discrete values cannot be taken over.
    c.AddRange(1, 2);
    c.Assign(d);
    EXPECT_EQ(c.Dimension, "Event Name");
    EXPECT_EQ(c.NumValues, 0);
    EXPECT_TRUE(c.Negated);

    TSba_ContinuousDimension src("End Time", "Event_meter", nullptr);
    src.IsContinuous = false;
    src.ExclusiveMax = true;
    src.AddRange(1, 2);
    auto cc = src.CreateCopy(true);
    auto& ccd = dynamic_cast<TSba_ContinuousDimension&>(*cc);
    EXPECT_FALSE(ccd.IsContinuous);
    EXPECT_TRUE(ccd.ExclusiveMax);
    EXPECT_EQ(ccd.NumValues, 1);
    // ExclusiveMax belongs to the values rather than to the definition: a full copy keeps it, a
    // definition copy starts again with false.
    EXPECT_FALSE(dynamic_cast<TSba_ContinuousDimension&>(*src.CreateCopy(false)).ExclusiveMax);

    TSba_RelatedContinuousDimension r("RT", "Event_meter", nullptr);
    // The base dimension is part of the definition, so it survives both forms of copy.
    r.SetBaseDimension("Event Name");
    r.AddRecord("a", 1, 2);
    auto rc = r.CreateCopy(true);
    EXPECT_EQ(rc->GetBaseDimension(), "Event Name");
    EXPECT_EQ(rc->NumValues, 1);
    EXPECT_EQ(r.CreateCopy(false)->GetBaseDimension(), "Event Name");

    TSba_IdsDimension ids("Host ID", "Host", nullptr);
    ids.SetTableBased("Host");
    for (int id : {-4, 2, 1002}) ids.AddId(id);
    TSba_IdsDimension target("X", "Y", nullptr);
    // Assign replaces the contents and does not merge: 99 must be gone afterwards, and
    // NegativeCount must match the new ids, where -4 is the one negative.
    target.AddId(99);
    target.Assign(ids);
    EXPECT_TRUE(target.IsEqual(ids));
    EXPECT_FALSE(target.ContainsId(99));
    EXPECT_EQ(target.NegativeCount, 1);
    auto idsDef = ids.CreateCopy(false);
    EXPECT_EQ(idsDef->GetCount(), 0);
    EXPECT_EQ(dynamic_cast<TSba_IdsDimension&>(*idsDef).BasedOnTableName, "Host");
}

TEST(DimensionEquality, ComparesKindValuesAndFlags) {
    // Builds dimensions with the same name and table, so a difference found below comes from the
    // values or flags alone.
    auto make = [](std::vector<std::string> values) {
        auto d = std::make_unique<TSba_DiscreteDimension>("D", "T", nullptr);
        TDimensionTool(d.get()).AddValues(values);
        return d;
    };
    auto a = make({"x", "y"});
    // Order does not matter, but both sides need the same values: {"x"} is a subset of {"x", "y"}
    // and still unequal.
    EXPECT_TRUE(a->IsEqual(*make({"y", "x"})));
    EXPECT_FALSE(a->IsEqual(*make({"x"})));
    EXPECT_FALSE(a->IsEqual(*make({"x", "z"})));
    auto b = make({"x", "y"});
    b->Negated = true;
    EXPECT_FALSE(a->IsEqual(*b));
    b = make({"x", "y"});
    b->UseEscapeSequence = false;
    EXPECT_FALSE(a->IsEqual(*b));
    b = make({"x", "y"});
    b->SetProperties(TMyVarRec{false, true});
    EXPECT_FALSE(a->IsEqual(*b));
    TSba_ContinuousDimension c("D", "T", nullptr);
    EXPECT_FALSE(a->IsEqual(c));
    // Equality is not symmetric between kinds. The discrete side rejects a continuous one, while
    // the continuous side compares just the common part and accepts a dimension with two values it
    // lacks.
    EXPECT_TRUE(c.IsEqual(*a));  // the base comparison

    TMyVarRec props;
    b->GetProperties(props);
    EXPECT_FALSE(props.Bool1);
    EXPECT_TRUE(props.Bool2);
    // The two flags of the record are given their meaning by the kind: for a continuous dimension
    // Bool1 is ExclusiveMax.
    c.SetProperties(TMyVarRec{true, false});
    EXPECT_TRUE(c.ExclusiveMax);
}

TEST(DimensionLookups, IdReferenceNames) {
    // An id reference needs both IsNumber and an exact name, so "father id" fails on case. Minus
    // one is refused for two of the listed names, and for "EJB Method" just while IsNumber is set.
    struct {
        const char* Name;
        bool IsNumber;
        bool IdReference;
        bool MinusOneAllowed;
    } cases[] = {
        {"Father ID", true, true, true},           {"Parent Transaction", true, true, true},
        {"EJB Method", true, true, false},         {"Network Segment Full Path", true, true, false},
        {"SQL Statement", true, true, true},       {"EJB Method", false, false, true},
        {"father id", true, false, true},          {"Event Name", true, false, true},
    };
    for (const auto& c : cases) {
        TSba_DiscreteDimension d(c.Name, "T", nullptr);
        d.IsNumber = c.IsNumber;
        EXPECT_EQ(d.HasIdReferenceValues(), c.IdReference) << c.Name;
        EXPECT_EQ(d.IsMinusOneValueAllowed(), c.MinusOneAllowed) << c.Name;
    }
}

TEST(DimensionRelated, LargestRangeAndReplacedRecords) {
    struct {
        std::vector<TRelatedContinuousDimensionValue> Records;
        TRelatedContinuousDimensionValue Expected;
    } cases[] = {
        {{{"a", 1, 5}, {"b", 0, 9}, {"c", 2, 9}}, {"b", 0, 9}},
        {{{"a", 1, -5}, {"b", 3, 0}}, {"in", 7, 0}},
        {{}, {"in", 7, 0}},
    };
    for (const auto& c : cases) {
        TSba_RelatedContinuousDimension r("R", "T", nullptr);
        for (const auto& rec : c.Records) r.AddRecord(rec);
        // Max starts at 99, above all the records, to show that it is reset and not used as a
        // bound. Where no record has a Max above 0, Name and Min stay as passed in and Max becomes
        // 0. Of b and c, which share a Max of 9, b is taken.
        TRelatedContinuousDimensionValue v{"in", 7, 99};
        r.GetLargestRange(v);
        EXPECT_EQ(v.Name, c.Expected.Name);
        EXPECT_EQ(v.Min, c.Expected.Min);
        EXPECT_EQ(v.Max, c.Expected.Max);
    }
    TSba_RelatedContinuousDimension r("R", "T", nullptr);
    r.AddOrReplaceRecord({"a", 1, 2});
    r.AddOrReplaceRecord({"b", 1, 2});
    // The record named "a" is overwritten in its own slot: the count stays 2 and index 0 now reads
    // 5 to 6.
    r.AddOrReplaceRecord({"a", 5, 6});
    EXPECT_EQ(r.NumValues, 2);
    TRelatedContinuousDimensionValue v;
    r.GetValueRecord(0, v);
    EXPECT_EQ(v.Min, 5);
    EXPECT_FALSE(r.IsDiscrete());
}

TEST(DimensionClasses, ConcreteClassesAreMadeByName) {
    for (const char* name : {"TSba_DiscreteDimension", "TSba_IdsDimension", "TSba_ContinuousDimension",
                             "TSba_RelatedContinuousDimension"}) {
        auto d = CreateDimensionByClassName(name, "Event Name", "Event_map", nullptr);
        ASSERT_NE(d, nullptr) << name;
        EXPECT_STREQ(d->ClassName(), name);
        EXPECT_EQ(d->Dimension, "Event Name");
        EXPECT_EQ(d->InternalDimName, "Event Name");
        EXPECT_EQ(d->DimensionTableName, "Event_map");
        EXPECT_EQ(d->GetFieldMacro(), "@Event Name@");
        const TFilterStructure f = d->GetCondition(false, true);
        EXPECT_EQ(f.Field, "@Event Name@");
        EXPECT_EQ(f.Condition, "");
        // Class names are looked up without regard to case, and the object still reports the
        // proper spelling.
        EXPECT_STREQ(CreateDimensionByClassName(LowerCase(name), "", "", nullptr)->ClassName(), name);
    }
    // The base class can be found by name but not created, so a successful look-up does not
    // promise an object. Callers of the creating functions must handle null.
    ASSERT_NE(FindDimensionClass("TSba_Dimension"), nullptr);
    EXPECT_EQ(CreateDimensionByClassName("TSba_Dimension", "D", "T", nullptr), nullptr);
    EXPECT_EQ(CreateDimensionByClassName("TSba_Filter", "D", "T", nullptr), nullptr);
    TMemIniFile ini;
    ini.SetText("[S]\nDimension=D\nDimensionTableName=T\n");
    EXPECT_EQ(CreateDimensionFromIniByClassName("TSba_Dimension", ini, "S", nullptr), nullptr);
    EXPECT_NE(CreateDimensionFromIniByClassName("TSba_IdsDimension", ini, "S", nullptr), nullptr);
}

TEST(DimensionTool, AddsToDiscreteDimensionsOnly) {
    TSba_DiscreteDimension d("D", "T", nullptr);
    TDimensionTool tool(&d);
    // Numbers are turned into text, while empty and null variants add nothing. The later "a" and
    // "b" are repeats and are skipped, which leaves seven values in the order of first appearance.
    tool.AddValues(Variant("a"));
    tool.AddValues(Variant(int32_t{7}));
    tool.AddValues(Variant(2.5));
    tool.AddValues(Variant());
    tool.AddValues(Variant::Null());
    tool.AddValues(std::vector<std::string>{"b", "a", "c"});
    tool.AddValues(TArrayOfVars{Variant("d"), Variant(int64_t{8}), Variant("b")});
    EXPECT_EQ(Texts(d), (std::vector<std::string>{"a", "7", "2.5", "b", "c", "d", "8"}));

    TSba_ContinuousDimension c("C", "T", nullptr);
    TDimensionTool other(&c);
    other.AddValues(Variant("1"));
    other.AddValues(std::vector<std::string>{"1", "2"});
    other.AddValues(TArrayOfVars{Variant(1.0)});
    EXPECT_EQ(c.NumValues, 0);
    TSba_IdsDimension ids("I", "T", nullptr);
    TDimensionTool(&ids).AddValues(Variant(int32_t{3}));
    EXPECT_EQ(ids.GetCount(), 0);
    // A tool without a dimension accepts the call and does nothing.
    TDimensionTool(nullptr).AddValues(Variant("x"));
}

TEST(DimensionList, FindsByExactNameAndOwnsNothing) {
    auto a = std::make_unique<TSba_DiscreteDimension>("Host Name", "Host", nullptr);
    auto b = std::make_unique<TSba_DiscreteDimension>("Host Name", "Other", nullptr);
    auto c = std::make_unique<TSba_IdsDimension>("Script ID", "Script", nullptr);
    {
        TDimensionList list;
        list.Add(a.get());
        list.Add(b.get());
        list.Add(c.get());
        EXPECT_EQ(list.Count(), 3);
        // Two entries share the name and the first one added is returned.
        EXPECT_EQ(list.FindByName("Host Name"), a.get());
        EXPECT_EQ(list.FindByName("host name"), nullptr);
        EXPECT_EQ(list.Items(2), c.get());
        list.Clear();
        EXPECT_EQ(list.Count(), 0);
    }
    EXPECT_EQ(a->Dimension, "Host Name");

    TStrToStrMap map(11);
    map.Add("Host Name", "Load Generator");
    map.Add("Script ID", "");
    // The null entry ends the walk, so b keeps its name although the map has an entry for it. An
    // empty new name, as for "Script ID", leaves both names alone, while a real renaming also
    // clears InternalDimName.
    TDimensionsArray dims{a.get(), c.get(), nullptr, b.get()};
    a->InternalDimName = "internal";
    RenameDimensions(map, dims);
    EXPECT_EQ(a->Dimension, "Load Generator");
    EXPECT_EQ(a->InternalDimName, "");
    EXPECT_EQ(c->Dimension, "Script ID");
    EXPECT_EQ(c->InternalDimName, "Script ID");
    EXPECT_EQ(b->Dimension, "Host Name");  // after the first nil
}

TEST(RCDimensionData, RangesPerIndexAndUsedIndexes) {
    TSba_RCDimensionData data;
    EXPECT_EQ(data.RecordCapacity(), 100);
    EXPECT_EQ(data.FlagCapacity(), 100);
    EXPECT_EQ(data.InitialMin, 10000);
    EXPECT_EQ(data.InitialMax, -10000);
    TStringList used;
    used.Add("stale");
    // The list is emptied before it is filled. With no index marked it still receives -1, and a
    // null list is accepted.
    data.GetUsedIndexes(&used);
    EXPECT_EQ(used.CommaText(), "-1");
    data.GetUsedIndexes(nullptr);
    EXPECT_TRUE(data.IsUnset(0));
    EXPECT_EQ(data.Record(0).Name, "NV");

    // A first value of 200000 at a fresh index leaves Min at 100000, while a first value of 5 sets
    // both ends to 5.
    data.UpdateRange("big", 3, 200000);
    EXPECT_EQ(data.Record(3).Min, 100000);
    EXPECT_EQ(data.Record(3).Max, 200000);
    data.UpdateRange("five", 4, 5);
    EXPECT_EQ(data.Record(4).Min, 5);
    EXPECT_EQ(data.Record(4).Max, 5);
    // The name is fixed by the first update of an index. Later updates only widen the range, here
    // from 5..5 to 1..9.
    data.UpdateRange("renamed", 4, 1);
    data.UpdateRange("renamed", 4, 9);
    EXPECT_EQ(data.Record(4).Name, "five");
    EXPECT_EQ(data.Record(4).Min, 1);
    EXPECT_EQ(data.Record(4).Max, 9);
    EXPECT_EQ(data.RecordCount(), 5);

    // The count is the highest index plus one, so 250 gives 251. The skipped indexes in between
    // exist but are unset, and a negative index is ignored.
    data.UpdateRange("far", 250, 1);
    EXPECT_EQ(data.RecordCount(), 251);
    EXPECT_GE(data.RecordCapacity(), 251);
    EXPECT_TRUE(data.IsUnset(249));
    data.UpdateRange("negative", -1, 1);
    EXPECT_EQ(data.RecordCount(), 251);

    // Marks are kept per index, so the repeated 2 is listed once and the result is in ascending
    // order. The leading -1 is there even without the -1 passed in. HighestUsed is one past the
    // largest mark: 130 gives 131.
    for (int index : {7, 2, 2, 130, -1, -2}) data.MarkUsed(index);
    data.GetUsedIndexes(&used);
    EXPECT_EQ(used.CommaText(), "-1,2,7,130");
    EXPECT_EQ(data.HighestUsed(), 131);
    EXPECT_GT(data.FlagCapacity(), 131);
}

}  // namespace
}  // namespace sba
