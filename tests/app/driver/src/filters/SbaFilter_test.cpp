// Filters: holding, copying and storing dimensions and functions, descriptions, the upgrades of
// graph definition files, and the tree window settings that carry a filter.
#include "SbaFilter.h"

#include <gtest/gtest.h>

#include "HashTables.h"
#include "MsrsTree.h"
#include "SbaConstants.h"
#include "SbaContinuousDimension.h"
#include "SbaDiscreteDimension.h"
#include "SbaIdsDimension.h"
#include "SbaRelatedContinuousDimension.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "TreeProps.h"

namespace sba {
namespace {

// Kind 0 always gives a discrete dimension here, which makes the cast valid. The filter owns the
// result, so the reference is good until the dimension is removed, replaced or cleared.
TSba_DiscreteDimension& AddDiscrete(TSba_FilterData& f, const std::string& name,
                                    std::initializer_list<const char*> values) {
    auto& d = static_cast<TSba_DiscreteDimension&>(*f.AddNewDimension(0, name, name, "T", ""));
    for (const char* v : values) d.AddValue(v);
    return d;
}

// Lists the names in slot order, so the tests can also see where a removal or a replacement has
// put things.
std::vector<std::string> Names(const TSba_FilterData& f) {
    std::vector<std::string> names;
    for (int i = 0; i < f.GetDimensionCount(); ++i) names.push_back(f.GetDimension(i)->Dimension);
    return names;
}

// The text starts as "stale" to show that GetDescription replaces its output and does not add to
// it.
std::string Description(TSba_FilterData& f, const TSba_DimeFuncList* functions, const TStringList* excluded = nullptr) {
    std::string text = "stale";
    f.GetDescription(excluded, functions, text);
    return text;
}

// A dimension of a class the filter does not know.
class TForeignDimension : public TSba_DiscreteDimension {
public:
    TForeignDimension() : TSba_DiscreteDimension("Foreign", "T", nullptr) {}
};

class TUnknownDimension : public TSba_Dimension {
public:
    // Derives straight from the base class, so it matches none of the kinds the filter can save.
    // Its overrides do as little as possible: CreateCopy ignores its argument and gives a blank
    // object.
    TUnknownDimension() : TSba_Dimension("Unknown", "T", nullptr) {}
    const char* ClassName() const override { return "TUnknownDimension"; }
    std::unique_ptr<TSba_Dimension> CreateCopy(bool) const override { return std::make_unique<TUnknownDimension>(); }
    void SaveValuesToIni(TCustomIniFile&, const std::string&, bool) override {}
    void SetValues(TStringList&, bool&) override {}

protected:
    // Raises the number without reserving anything, which is enough for a class that stores no
    // values.
    void Grow() override { Capacity += 50; }
};

}  // namespace

TEST(FilterData, AddNewDimensionByKind) {
    TSba_FilterData f;
    EXPECT_TRUE(f.IsEmpty());
    struct Case {
        int kind;
        const char* extra;
        const char* className;
    };
    // The last argument depends on the kind: for 3 it is the table the ids are based on, or "nil"
    // for the tree form, and for 6 it is the base dimension. Kinds 0 and 4 are given none.
    for (const Case c : {Case{0, "", "TSba_DiscreteDimension"}, Case{3, "Host", "TSba_IdsDimension"},
                         Case{3, "nil", "TSba_IdsDimension"}, Case{4, "", "TSba_ContinuousDimension"},
                         Case{6, "Name", "TSba_RelatedContinuousDimension"}}) {
        TSba_Dimension* d = f.AddNewDimension(c.kind, "D", "Internal", "Table", c.extra);
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->ClassName(), c.className);
        EXPECT_EQ(d->InternalDimName, "Internal");
        EXPECT_EQ(d->DimensionTableName, "Table");
        EXPECT_EQ(d->MetadataModule(), nullptr);
    }
    // No name check here.
    EXPECT_EQ(f.GetDimensionCount(), 5);
    EXPECT_EQ(static_cast<TSba_IdsDimension*>(f.GetDimension(1))->BasedOnTableName, "Host");
    EXPECT_TRUE(static_cast<TSba_IdsDimension*>(f.GetDimension(2))->IsTree());
    EXPECT_EQ(f.GetDimension(4)->GetBaseDimension(), "Name");
    // An unknown kind returns null and adds nothing, so a caller must check the pointer before
    // using it. The count is still 5 afterwards.
    for (int kind : {1, 2, 5, 7, -1}) EXPECT_EQ(f.AddNewDimension(kind, "X", "X", "T", ""), nullptr) << kind;
    EXPECT_EQ(f.GetDimensionCount(), 5);
    // Five dimensions occupy the indexes 0 to 4, so 5 is the first one outside. Such an index
    // gives null rather than an error.
    EXPECT_EQ(f.GetDimension(5), nullptr);
    EXPECT_EQ(f.GetDimension(-1), nullptr);
}

TEST(FilterData, CapacityGrowsByTen) {
    TSba_FilterData f;
    EXPECT_EQ(f.Capacity(), 10);
    // Ten dimensions fill the first block completely and the eleventh brings the capacity to 20.
    // Growth waits until the array is full, unlike the values of a discrete dimension.
    for (int i = 0; i < 10; ++i) AddDiscrete(f, "D" + IntToStr(i), {});
    EXPECT_EQ(f.Capacity(), 10);
    AddDiscrete(f, "D10", {});
    EXPECT_EQ(f.Capacity(), 20);
}

TEST(FilterData, AddDimensionCopiesOrUpdatesByName) {
    TSba_FilterData f;
    TSba_DiscreteDimension host("Host", "T", nullptr);
    host.AddValue("a");
    host.Negated = true;

    // The filter stores a copy of its own and returns it, so host remains the caller's and can
    // change later without affecting the filter.
    TSba_Dimension* added = f.AddDimension(host, false);
    ASSERT_NE(added, &host);
    EXPECT_EQ(added->NumValues, 0);  // the definition only
    EXPECT_FALSE(added->Negated);
    // The name is already there, so the existing object is updated and the same pointer comes
    // back. Pointers held by others therefore stay valid.
    EXPECT_EQ(f.AddDimension(host, true), added);
    EXPECT_EQ(added->NumValues, 1);
    EXPECT_TRUE(added->Negated);

    // Both properties are changed so that the next call shows what it touches: the values are
    // emptied, but Negated stays true although host now says false.
    host.AddValue("b");
    host.Negated = false;
    // The definition alone leaves no values and keeps Negated.
    EXPECT_EQ(f.AddDimension(host, false), added);
    EXPECT_EQ(added->NumValues, 0);
    EXPECT_TRUE(added->Negated);
    // Adding the filter's own dimension leaves it as it is.
    added->AddValue("c");
    EXPECT_EQ(f.AddDimension(*added, true), added);
    EXPECT_EQ(f.AddDimension(*added, false), added);
    EXPECT_EQ(added->NumValues, 1);

    // A new name with true stores the definition and the values in one call, so both "a" and "b"
    // arrive.
    TSba_FilterData g;
    EXPECT_EQ(g.AddDimension(host, true)->NumValues, 2);
    EXPECT_EQ(f.GetDimensionCount(), 1);
}

TEST(FilterData, RemoveMovesTheLastIntoTheSlot) {
    TSba_FilterData f;
    for (const char* n : {"A", "B", "C"}) AddDiscrete(f, n, {});
    f.RemoveDimension("a");  // exact names only
    EXPECT_EQ(Names(f), (std::vector<std::string>{"A", "B", "C"}));
    // The last dimension fills the gap, so removing A from A, B, C gives C, B. Order is not kept,
    // and an index obtained before a removal may mean another dimension afterwards.
    f.RemoveDimension("A");
    EXPECT_EQ(Names(f), (std::vector<std::string>{"C", "B"}));
    // B is in the last slot by now, so nothing has to move and only the count goes down.
    f.RemoveDimension("B");
    EXPECT_EQ(Names(f), (std::vector<std::string>{"C"}));
    f.RemoveDimension("C");
    EXPECT_EQ(f.GetDimensionCount(), 0);
    // Removing from an empty filter is accepted and does nothing.
    f.RemoveDimension("C");
}

TEST(FilterData, ReplaceDimensionHandsTheOldOneBack) {
    TSba_FilterData f;
    AddDiscrete(f, "A", {"1"});
    // The pointer is kept to prove below that the first of the three dimensions named B is the one
    // handed back.
    TSba_Dimension* firstB = &AddDiscrete(f, "B", {"1"});
    AddDiscrete(f, "C", {});
    AddDiscrete(f, "B", {"2"});
    AddDiscrete(f, "B", {"3"});

    // Declared with the base type because ReplaceDimension takes the pointer itself by reference,
    // and a pointer to the derived class would not bind to it.
    std::unique_ptr<TSba_Dimension> incoming = std::make_unique<TSba_ContinuousDimension>("B", "T", nullptr);
    TSba_Dimension* raw = incoming.get();
    // Ownership passes to the filter when the name is found and not before. After a miss the
    // caller still holds the new dimension and can use it again.
    std::unique_ptr<TSba_Dimension> none = f.ReplaceDimension("Z", incoming);
    EXPECT_EQ(none, nullptr);
    ASSERT_EQ(incoming.get(), raw);  // still the caller's
    EXPECT_EQ(f.GetDimensionCount(), 5);

    // The new dimension takes the slot of the first B, and the two later ones are removed, which
    // turns A, B, C, B, B into A, B, C. The old object comes back alive, now owned by the caller.
    std::unique_ptr<TSba_Dimension> old = f.ReplaceDimension("B", incoming);
    EXPECT_EQ(old.get(), firstB);
    EXPECT_EQ(incoming, nullptr);
    EXPECT_EQ(Names(f), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(f.GetDimension(1), raw);
    EXPECT_TRUE(f.HasContinuousDimension());
    // The pointer is null after the previous call. A null replacement is refused and A stays where
    // it is.
    EXPECT_EQ(f.ReplaceDimension("A", incoming), nullptr);  // nothing to give
}

TEST(FilterData, AssignCopiesDeeplyAndClearKeepsSingleValue) {
    TSba_FilterData f;
    AddDiscrete(f, "Host", {"a", "b"});
    f.AddNewDimension(6, "X", "X", "T", "Name")->AddRecord("t", 1, 2);
    auto func = std::make_unique<TSba_DimFuncPerCount>();
    func->FunctionName = "Per";
    f.DimeFuncs.Add(std::move(func));
    f.SingleValue = "sv";
    // A related continuous dimension is in the filter at this point, but it does not count as a
    // continuous one.
    EXPECT_FALSE(f.HasContinuousDimension());

    auto copy = TSba_FilterData::CreateCopy(f);
    EXPECT_EQ(Names(*copy), Names(f));
    // The copy has to hold dimension objects of its own. Sharing them would leave it with dangling
    // pointers after f.Clear() below.
    EXPECT_NE(copy->GetDimension(0), f.GetDimension(0));
    EXPECT_EQ(copy->GetDimension(0)->NumValues, 2);
    EXPECT_EQ(copy->GetDimension(1)->GetBaseDimension(), "Name");
    EXPECT_EQ(copy->DimeFuncs.GetCount(), 1);
    EXPECT_EQ(copy->SingleValue, "sv");

    TTreeProps other;
    copy->Assign(other);  // another class changes nothing
    // Assigning to itself must not clear first, or both dimensions would be lost.
    copy->Assign(*copy);
    EXPECT_EQ(copy->GetDimensionCount(), 2);

    // Clear removes dimensions and functions but not SingleValue, and IsEmpty does not look at it.
    // A filter can therefore be empty and still carry "sv".
    f.Clear();
    EXPECT_TRUE(f.IsEmpty());
    EXPECT_EQ(f.SingleValue, "sv");
    EXPECT_EQ(copy->GetDimensionCount(), 2);
}

TEST(FilterData, LoadFromIniKindsDuplicatesAndErrors) {
    TMemIniFile ini;
    // One section for each spelling of DimensionType, with F0 leaving it out. F7 repeats the name
    // of F0, and F8 has an unknown type that is reached when nine sections are read.
    ini.SetText(
        "[F0]\nDimension=Host\nDimensionTableName=Host\nValues=a,b\n"
        "[F1]\nDimensionType=DiscreteNumber\nDimension=Status\nDimensionTableName=T\nValues=1,2\n"
        "[F2]\nDimensionType=Sequential\nDimension=Seq\nDimensionTableName=T\nValues=x\n"
        "[F3]\nDimensionType=ContinuousNumber\nDimension=Value\nDimensionTableName=T\nValues=1,2\n"
        "[F4]\nDimensionType=Continuous\nDimension=Elapsed\nDimensionTableName=T\nValues=1,2\n"
        "[F5]\nDimensionType=IdsDimension\nDimension=Ids\nDimensionTableName=T\nValues=3,1\nAsParent=0\n"
        "[F6]\nDimensionType=RelatedContinuous\nDimension=X\nDimensionTableName=T\nBaseDimension=Name\n"
        "Values=1,2,t\n"
        "[F7]\nDimensionType=Discrete\nDimension=Host\nDimensionTableName=Other\nValues=c\n"
        "[F8]\nDimensionType=Foo\nDimension=Late\nDimensionTableName=T\n"
        "[Filter Data]\nSingleValue=text\n");
    TSba_FilterData f;
    // Eight sections give seven dimensions. Names are unique when reading, and the first one wins,
    // so Host keeps the table of F0 and not "Other" from F7.
    f.LoadFromIni(ini, 8, "F", "");
    EXPECT_EQ(Names(f), (std::vector<std::string>{"Host", "Status", "Seq", "Value", "Elapsed", "Ids", "X"}));
    EXPECT_STREQ(f.GetDimension(0)->ClassName(), "TSba_DiscreteDimension");
    EXPECT_EQ(f.GetDimension(0)->DimensionTableName, "Host");  // the second Host was dropped
    // Several types share a class and differ in a flag: DiscreteNumber sets IsNumber, Sequential
    // sets Sequential, and ContinuousNumber turns IsContinuous off. Losing a flag would change the
    // type written by the next save.
    EXPECT_TRUE(static_cast<TSba_DiscreteDimension*>(f.GetDimension(1))->IsNumber);
    EXPECT_TRUE(static_cast<TSba_DiscreteDimension*>(f.GetDimension(2))->Sequential);
    EXPECT_FALSE(static_cast<TSba_ContinuousDimension*>(f.GetDimension(3))->IsContinuous);
    EXPECT_TRUE(static_cast<TSba_ContinuousDimension*>(f.GetDimension(4))->IsContinuous);
    EXPECT_EQ(f.GetDimension(5)->GetCount(), 2);
    EXPECT_EQ(f.GetDimension(6)->NumValues, 1);
    // SingleValue comes from a section with a fixed name that does not depend on the prefix passed
    // in.
    EXPECT_EQ(f.SingleValue, "text");

    // Reading the same sections again adds nothing.
    f.LoadFromIni(ini, 7, "F", "");
    EXPECT_EQ(f.GetDimensionCount(), 7);

    TSba_FilterData g;
    try {
        // The ninth section has the type Foo. The error comes after the earlier sections were
        // taken over, so g keeps seven dimensions and a caller that goes on must clear it.
        g.LoadFromIni(ini, 9, "F", "");
        FAIL() << "no exception";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Dimension Type not specified in filter");
    }
    EXPECT_EQ(g.GetDimensionCount(), 7);

    // A damaged section reaches the caller.
    ini.WriteString("F0", "Dimension", "");
    TSba_FilterData h;
    EXPECT_THROW(h.LoadFromIni(ini, 1, "F", ""), EIniFileException);
}

TEST(FilterData, SaveAndReadBack) {
    TSba_FilterData f;
    // The first value contains a comma, so it must be escaped in the comma separated list. IsEqual
    // on the reloaded dimension would fail if it came back as two values.
    auto& host = AddDiscrete(f, "Host", {"a,b", "c"});
    host.Negated = true;
    AddDiscrete(f, "Status", {"1"}).IsNumber = true;
    auto* value = static_cast<TSba_ContinuousDimension*>(f.AddNewDimension(4, "Value", "Value", "T", ""));
    value->IsContinuous = false;
    value->AddRange(1.5, 2);
    f.AddNewDimension(6, "X", "X", "T", "Name")->AddRecord("t", 1, 2);
    auto* ids = static_cast<TSba_IdsDimension*>(f.AddNewDimension(3, "Ids", "Ids", "T", "nil"));
    ids->AddId(4);
    auto func = std::make_unique<TSba_DimeFuncFragment>();
    func->FunctionName = "Think";
    f.DimeFuncs.Add(std::move(func));

    TMemIniFile ini;
    // Five sections are written although the second argument is 0, so the number of sections
    // follows from the dimensions in the filter.
    f.SaveToIni(ini, 0, "AdditionalFilter", "DimensionFunctions", true);
    EXPECT_EQ(ini.ReadString("AdditionalFilter0", "DimensionType", ""), "Discrete");
    EXPECT_EQ(ini.ReadString("AdditionalFilter1", "DimensionType", ""), "DiscreteNumber");
    EXPECT_EQ(ini.ReadString("AdditionalFilter2", "DimensionType", ""), "ContinuousNumber");
    EXPECT_EQ(ini.ReadString("AdditionalFilter3", "DimensionType", ""), "RelatedContinuous");
    EXPECT_EQ(ini.ReadString("AdditionalFilter4", "DimensionType", ""), "IdsDimension");
    // An empty SingleValue writes no key. An empty key would overwrite a text that another filter
    // had saved in the same place.
    EXPECT_FALSE(ini.ValueExists("Filter Data", "SingleValue"));
    EXPECT_EQ(ini.ReadString("DimensionFunctions", "DimeFuncCount", ""), "1");

    TSba_FilterData back;
    // Reading, unlike saving, depends on the number passed in, so the caller has to know how many
    // sections there are.
    back.LoadFromIni(ini, 5, "AdditionalFilter", "DimensionFunctions");
    ASSERT_EQ(back.GetDimensionCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(back.GetDimension(i)->ClassName(), f.GetDimension(i)->ClassName()) << i;
    EXPECT_TRUE(back.GetDimension(0)->IsEqual(*f.GetDimension(0)));
    EXPECT_TRUE(back.GetDimension(4)->IsEqual(*f.GetDimension(4)));
    EXPECT_FALSE(static_cast<TSba_ContinuousDimension*>(back.GetDimension(2))->IsContinuous);
    EXPECT_EQ(back.DimeFuncs.GetCount(), 1);
}

TEST(FilterData, UnknownClassStopsTheSave) {
    TSba_FilterData f;
    AddDiscrete(f, "Host", {"a"});
    std::unique_ptr<TSba_Dimension> unknown = std::make_unique<TUnknownDimension>();
    // AddNewDimension makes known kinds only, so an ordinary dimension is added first and then
    // exchanged for the unknown one by name.
    AddDiscrete(f, "Unknown", {});
    f.ReplaceDimension("Unknown", unknown);
    std::unique_ptr<TSba_Dimension> foreign = std::make_unique<TForeignDimension>();
    TMemIniFile ini;
    try {
        f.SaveToIni(ini, 2, "BasicFilter", "", true);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Unknown Dimension Class. Cannot Save!");
    }
    // Sections are written one after the other, so the one before the failure is already in the
    // ini object. Nothing of the failing one may be there, not even its heading.
    EXPECT_EQ(ini.ReadString("BasicFilter0", "Dimension", ""), "Host");
    EXPECT_FALSE(ini.SectionExists("BasicFilter1"));
    // A class derived from a known kind is saved as that kind.
    TSba_FilterData g;
    g.AddDimension(*foreign, true);
    g.SaveToIni(ini, 1, "RawDataFilter", "", true);
    EXPECT_EQ(ini.ReadString("RawDataFilter0", "DimensionType", ""), "Discrete");
}

TEST(FilterData, SingleValueOfThreeFiltersKeepsTheLastNonEmpty) {
    TSba_FilterData a, b, c;
    a.SingleValue = "first";
    b.SingleValue = "second";
    TMemIniFile ini;
    // The three filters share one key, so each later save with a text replaces the earlier one.
    // The last filter has no text and writes nothing, which leaves "second" rather than an empty
    // value.
    a.SaveToIni(ini, 0, "BasicFilter", "", true);
    b.SaveToIni(ini, 0, "AdditionalFilter", "DimensionFunctions", true);
    c.SaveToIni(ini, 0, "RawDataFilter", "", true);
    EXPECT_EQ(ini.ReadString("Filter Data", "SingleValue", ""), "second");
    // Since there is a single key, each prefix reads the same text, including the one whose filter
    // was saved with "first".
    for (const char* prefix : {"BasicFilter", "AdditionalFilter", "RawDataFilter"}) {
        TSba_FilterData r;
        r.LoadFromIni(ini, 0, prefix, "");
        EXPECT_EQ(r.SingleValue, "second") << prefix;
    }
}

TEST(FilterData, DescriptionsAndFunctionTexts) {
    TSba_FilterData f;
    TSba_DimeFuncList functions;
    EXPECT_EQ(Description(f, nullptr), "None");
    // A list without functions gives the same "None" as no list at all.
    EXPECT_EQ(Description(f, &functions), "None");

    auto metaFunc = std::make_unique<TSba_DimeFuncFragment>();
    metaFunc->FunctionName = "Think";
    // The list passed in says which values exist, and the function of the same kind in the filter
    // says which of them are chosen. The next two descriptions differ in the second part alone.
    metaFunc->FunctionValues.SetCommaText("with,without");
    metaFunc->FragmentValues.SetCommaText("a,b");
    functions.Add(std::move(metaFunc));
    // The filter has no function of that kind: nothing is chosen.
    EXPECT_EQ(Description(f, &functions), "(do not with, do not without)");
    auto own = std::make_unique<TSba_DimeFuncFragment>();
    own->FunctionName = "Think";
    own->FunctionValues.Add("without");
    f.DimeFuncs.Add(std::move(own));
    EXPECT_EQ(Description(f, &functions), "(do not with, without)");

    AddDiscrete(f, "Host", {"a", "b"});
    // A dimension without values restricts nothing and does not appear in the description at all.
    AddDiscrete(f, "Empty", {});
    // An upper bound of 1e100 is treated as open, so the range is shown as "0 <= Elapsed" without
    // a right side.
    f.AddNewDimension(4, "Elapsed", "Elapsed", "T", "")->AddRange(0, 1e100);
    EXPECT_EQ(Description(f, &functions), "Host = (a,b), (0 <= Elapsed), (do not with, without)");
    TStringList excluded;
    excluded.Add("Host");
    // Case matters for the excluded names, so Elapsed stays in the text while Host disappears.
    excluded.Add("elapsed");  // exact names only
    EXPECT_EQ(Description(f, nullptr, &excluded), "(0 <= Elapsed)");

    std::string text = "before";
    // Unlike GetDescription, this call appends to the text it is given, with ", " as separator.
    // With false, just the chosen value is shown and "do not with" is left out.
    f.GetFunctionsText(&functions, false, text);
    EXPECT_EQ(text, "before, (without)");
}

TEST(FilterData, DimensionTextsFromTheFilterOrTheMetadata) {
    TMsrsTree tree;
    for (auto [id, name] : {std::pair{10, "v1"}, std::pair{11, "v2"}}) {
        TMsrTreeItem* item = tree.Root->AddChild();
        // Two nodes under the root with a key field and a name. The second field is the one that
        // appears in the texts below.
        item->SetId(id);
        item->Fields.Add("key");
        item->Fields.Add(name);
    }
    // The former pointer is kept and put back at the end because the tree is a local object, and
    // the global would otherwise point at it after the test.
    TMsrsTree* saved = GlobalMsrsTree;
    GlobalMsrsTree = &tree;

    TSba_FilterData f;
    auto* ids = static_cast<TSba_IdsDimension*>(f.AddNewDimension(3, "Path", "Path", "T", "nil"));
    // Added as 11, then 10, but the texts below read v1,v2, since the ids are held in ascending
    // order.
    ids->AddId(11);
    ids->AddId(10);
    AddDiscrete(f, "Host", {"a", "b"});
    TSba_DiscreteDimension metaHost("Script", "T", nullptr);
    metaHost.AddValue("s");
    // The list does not own its entries, which is what allows a dimension on the stack to be added
    // to it.
    TDimensionList metadata;
    metadata.Add(&metaHost);

    TStringList names;
    for (const char* n : {"Path", "Missing", "Host", "Script"}) names.Add(n);
    TStringList list;
    list.Add("stale");
    // The output follows the order of the names. Each is looked up in the filter first and then in
    // the metadata, and "Missing" is in neither and leaves no entry. The old content of the list
    // is dropped.
    f.GetDimensionTexts(names, &metadata, true, list);
    EXPECT_EQ(list.Items(), (std::vector<std::string>{"Path = (v1,v2)", "Host = (a,b)", "Script = (s)"}));
    // Without metadata "Script" cannot be found and is skipped. The flag set to false also gives
    // the plain form without brackets and blanks.
    f.GetDimensionTexts(names, nullptr, false, list);
    EXPECT_EQ(list.Items(), (std::vector<std::string>{"Path=v1,v2", "Host=a,b"}));
    EXPECT_EQ(Description(f, nullptr), "Path = (v1,v2), Host = (a,b)");
    GlobalMsrsTree = saved;
}

TEST(Filter, AssignCopiesEachRole) {
    TSba_Filter a;
    AddDiscrete(a.Basic, "B", {"1"});
    AddDiscrete(a.Additional, "A", {"2"});
    AddDiscrete(a.RawData, "R", {"3"});
    TSba_Filter b;
    // Placed in the target so that the test can tell replacing from merging: "Old" must be gone
    // after the assignment.
    AddDiscrete(b.Basic, "Old", {});
    b.Assign(a);
    EXPECT_EQ(Names(b.Basic), std::vector<std::string>{"B"});
    EXPECT_EQ(Names(b.Additional), std::vector<std::string>{"A"});
    EXPECT_EQ(Names(b.RawData), std::vector<std::string>{"R"});
    b.Assign(a.Basic);  // another class changes nothing
    EXPECT_EQ(b.Additional.GetDimensionCount(), 1);
}

namespace {

// The counts in the first section limit what is read: AdditionalFilter3 exists, but
// NumAdditionalFilters=3 covers 0 to 2 only. The additional filters stand in an order that matters
// for the conversion test.
const char* const GraphDefinition =
    "[Graph Definitions]\nNumBasicFilters=1\nNumAdditionalFilters=3\nNumRawDataFilters=1\n"
    "[BasicFilter0]\nDimensionType=Discrete\nInternalDimName=Host Name\nDimension=Host Name\n"
    "DimensionTableName=Host\nNumValues=2\nValues=h1,h2\nUseEscapeSequence=1\n"
    "[AdditionalFilter0]\nDimensionType=Discrete\nInternalDimName=Script Name\nDimension=Script Name\n"
    "DimensionTableName=Script\nNumValues=1\nValues=s1\n"
    "[AdditionalFilter1]\nDimensionType=Discrete\nInternalDimName=Vuser\nDimension=Vuser\n"
    "DimensionTableName=VuserEvent_meter\nNumValues=1\nValues=v1\n"
    "[AdditionalFilter2]\nDimensionType=Discrete\nInternalDimName=Group Name\nDimension=Group Name\n"
    "DimensionTableName=Group\nNumValues=1\nValues=g1\n"
    "[AdditionalFilter3]\nDimensionType=Discrete\nInternalDimName=Beyond\nDimension=Beyond\n"
    "DimensionTableName=T\nValues=x\n"
    "[RawDataFilter0]\nDimensionType=Continuous\nInternalDimName=Elapsed\nDimension=Elapsed\n"
    "DimensionTableName=Event_meter\nNumValues=1\nValues=0,10\n"
    "[DimensionFunctions]\nDimeFuncCount=1\nDimeFuncType0=FuncPerCount\nFunctionName_UI0=Per\nOptions0=a,1\n";

}  // namespace

TEST(Filter, ConvertIdsDimensionsRewritesSectionsAndStopsAtAnotherForm) {
    test::TempDir dir;
    const std::string path = dir.file("graph.def");
    // The object is bound to a path so that the conversion can write the file, which a second
    // object then reads from disk.
    TMemIniFile ini(path);
    ini.SetText(GraphDefinition);
    TStrToStrMap map(10);
    // Each entry gives the new type, the new name and the table. "Vuser" has another form, which
    // ends the work on the additional filters, so "Group Name" after it stays discrete although
    // its own entry would allow the conversion.
    map.Add("Host Name", "IdsDimension,Host ID,Host");
    map.Add("Script Name", "IdsDimension,Script ID,Script");
    map.Add("Vuser", "Discrete,Vuser");
    map.Add("Group Name", "IdsDimension,Group ID,Group");
    // Only discrete dimensions are converted, so this entry must leave the continuous Elapsed
    // untouched.
    map.Add("Elapsed", "IdsDimension,E,T");  // not discrete

    TSba_Filter filter;
    filter.ConvertIdsDimensionsInIni(map, ini);
    struct Case {
        const char* section;
        const char* type;
        const char* internal;
        const char* table;
    };
    for (const Case c : {Case{"BasicFilter0", "IdsDimension", "Host ID", "Host"},
                         Case{"AdditionalFilter0", "IdsDimension", "Script ID", "Script"},
                         Case{"AdditionalFilter1", "Discrete", "Vuser", ""},
                         Case{"AdditionalFilter2", "Discrete", "Group Name", ""},
                         Case{"RawDataFilter0", "Continuous", "Elapsed", ""}}) {
        EXPECT_EQ(ini.ReadString(c.section, "DimensionType", ""), c.type) << c.section;
        EXPECT_EQ(ini.ReadString(c.section, "InternalDimName", ""), c.internal) << c.section;
        EXPECT_EQ(ini.ReadString(c.section, "BasedOnTableName", ""), c.table) << c.section;
    }
    // The stored values are still the names h1 and h2 and not ids, and UseIds=0 records that.
    // NumValues is removed from converted sections and stays in the others.
    EXPECT_EQ(ini.ReadString("BasicFilter0", "UseIds", ""), "0");
    EXPECT_FALSE(ini.ValueExists("BasicFilter0", "NumValues"));
    EXPECT_EQ(ini.ReadString("BasicFilter0", "Values", ""), "h1,h2");
    EXPECT_TRUE(ini.ValueExists("AdditionalFilter1", "NumValues"));
    // The section lies beyond the stated count, so the conversion must not have added its keys to
    // it.
    EXPECT_FALSE(ini.SectionExists("AdditionalFilter3") && ini.ValueExists("AdditionalFilter3", "UseIds"));

    // The file was written.
    TMemIniFile onDisk(path);
    EXPECT_EQ(onDisk.ReadString("AdditionalFilter0", "BasedOnTableName", ""), "Script");
}

TEST(Filter, ConvertFindsTheSectionOfADimensionWhenAnEarlierDuplicateWasDropped) {
    TMemIniFile ini;
    ini.SetText(
        "[Graph Definitions]\nNumBasicFilters=3\n"
        "[BasicFilter0]\nDimension=Vuser\nDimensionTableName=T\nValues=1\n"
        "[BasicFilter1]\nDimension=Vuser\nDimensionTableName=T\nValues=2\n"
        "[BasicFilter2]\nInternalDimName=Host Name\nDimension=Host Name\nDimensionTableName=Host\nValues=h1\n");
    TStrToStrMap map(10);
    map.Add("Host Name", "IdsDimension,Host ID,Host");
    TSba_Filter filter;
    // The second Vuser is dropped on loading, so Host Name is the second dimension of the filter
    // but lives in section 2. Using the position as the section number would rewrite BasicFilter1,
    // so the section has to be found by name.
    filter.ConvertIdsDimensionsInIni(map, ini);
    EXPECT_EQ(ini.ReadString("BasicFilter2", "DimensionType", ""), "IdsDimension");
    EXPECT_EQ(ini.ReadString("BasicFilter1", "DimensionType", ""), "");
    EXPECT_EQ(ini.ReadString("BasicFilter2", "BasedOnTableName", ""), "Host");
}

TEST(Filter, RenameDimensionsRewritesEveryRole) {
    TMemIniFile ini;
    ini.SetText(GraphDefinition);
    TStrToStrMap map(10);
    map.Add("Host Name", "Host");
    map.Add("Elapsed", "Elapsed Time");
    // An empty new name means no renaming: both Dimension and InternalDimName keep "Vuser" below.
    map.Add("Vuser", "");
    TSba_Filter filter;
    AddDiscrete(filter.Basic, "Stale", {});  // not part of the file: not written
    // The filter is emptied and loaded from the ini data before the names are changed and written
    // back. Without the emptying, "Stale" would show up as an additional section BasicFilter1.
    filter.RenameDimensionsInIni(map, ini, true);
    EXPECT_EQ(ini.ReadString("BasicFilter0", "Dimension", ""), "Host");
    // The default "x" proves that the key is present and empty. Renaming clears the internal name,
    // which here was still the old "Host Name".
    EXPECT_EQ(ini.ReadString("BasicFilter0", "InternalDimName", "x"), "");
    EXPECT_EQ(ini.ReadString("BasicFilter0", "Values", ""), "h1,h2");
    EXPECT_FALSE(ini.SectionExists("BasicFilter1"));
    EXPECT_EQ(ini.ReadString("RawDataFilter0", "Dimension", ""), "Elapsed Time");
    EXPECT_EQ(ini.ReadString("AdditionalFilter1", "Dimension", ""), "Vuser");
    EXPECT_EQ(ini.ReadString("AdditionalFilter1", "InternalDimName", ""), "Vuser");
    // The sections are written anew, so the functions have to be loaded and saved along with the
    // dimensions or they would be lost.
    EXPECT_EQ(ini.ReadString("DimensionFunctions", "Options0", ""), "a,1");
    EXPECT_EQ(Names(filter.Additional), (std::vector<std::string>{"Script Name", "Vuser", "Group Name"}));
}

TEST(TreeProps, AssignCopiesDeeply) {
    TTreeProps source;
    source.TreeKind = 1;
    source.RootBased = true;
    source.RootId = -1;
    source.TimePoint = 30;
    source.RequestedTimePoint = 31;
    source.Interval = 5;
    source.Text = "t";
    source.List1.Add("a");
    source.List2.Add("b");
    AddDiscrete(source.Filter, "Host", {"h"});

    TTreeProps copy;
    // An entry that must vanish: the lists are replaced by Assign and not extended.
    copy.List1.Add("old");
    copy.Assign(source);
    EXPECT_EQ(copy.TreeKind, 1);
    EXPECT_TRUE(copy.RootBased);
    EXPECT_EQ(copy.RootId, -1);
    EXPECT_EQ(copy.TimePoint, 30);
    EXPECT_EQ(copy.RequestedTimePoint, 31);
    EXPECT_EQ(copy.Interval, 5);
    EXPECT_EQ(copy.Text, "t");
    EXPECT_EQ(copy.List1.Items(), std::vector<std::string>{"a"});

    // Changes in the copy, inside the lists and down to the values of one dimension, must not show
    // in the source. A shared filter or list would fail one of the four checks below.
    copy.List1.Add("c");
    copy.List2.Clear();
    copy.Filter.GetDimension(0)->AddValue("x");
    AddDiscrete(copy.Filter, "More", {});
    EXPECT_EQ(source.List1.Count(), 1);
    EXPECT_EQ(source.List2.Count(), 1);
    EXPECT_EQ(source.Filter.GetDimensionCount(), 1);
    EXPECT_EQ(source.Filter.GetDimension(0)->NumValues, 1);

    // Assigning to itself must keep both dimensions, which a clear before the copying would lose.
    copy.Assign(copy);
    EXPECT_EQ(copy.Filter.GetDimensionCount(), 2);
    TSba_FilterData other;
    // An object of another class raises an error here, whereas the Assign of the filter classes
    // quietly ignores one.
    EXPECT_THROW(copy.Assign(other), EInvalidCast);
}

}  // namespace sba
