/*
 * Checks the two kinds of dimension function, one that swaps dimension names in a query text for
 * fragments and one that holds name and value options, and the list that owns them. Small builders
 * make the functions in memory, and the tests then run them through reading and writing ini
 * sections, copying, comparing, intersecting and merging. Function values and fragments are
 * parallel lists, so much of the checking is that both change in step. Where an error is expected,
 * the tests also look at what the target holds afterwards.
 */
#include "SbaDimeFunc.h"

#include <gtest/gtest.h>

#include "IniFiles.h"
#include "SysUtils.h"

namespace sba {

namespace {

// An empty argument leaves its list untouched instead of setting an empty comma text, so that ""
// clearly means no entries.
std::unique_ptr<TSba_DimeFuncFragment> Fragment(const std::string& name, const std::string& dims,
                                                const std::string& values, const std::string& fragments) {
    auto f = std::make_unique<TSba_DimeFuncFragment>();
    f->FunctionName = name;
    if (!dims.empty()) f->DimensionNames.SetCommaText(dims);
    if (!values.empty()) f->FunctionValues.SetCommaText(values);
    if (!fragments.empty()) f->FragmentValues.SetCommaText(fragments);
    return f;
}

std::unique_ptr<TSba_DimFuncPerCount> PerCount(const std::string& name,
                                               std::initializer_list<TSba_DimFuncPerCountOption> options) {
    auto f = std::make_unique<TSba_DimFuncPerCount>();
    f->FunctionName = name;
    for (const auto& o : options) f->AddOption(o.Name, o.Value);
    return f;
}

// The text starts as "stale" so that a GetText which appended to it, or left it alone when there
// is nothing to show, would be noticed.
std::string Text(const TSba_DimeFunc& f, const TSba_DimeFunc* other, bool flag) {
    std::string t = "stale";
    f.GetText(other, flag, t);
    return t;
}

}  // namespace

TEST(DimeFuncList, ReadsBothKindsDropsHiddenAndRoundTrips) {
    TMemIniFile ini;
    ini.SetText(
        "[F]\nDimeFuncCount=3\n"
        "DimeFuncType0=FuncFragment\nFunctionName_UI0=Think\nDimensionName_UI0=Response Time\n"
        "FunctionFragmentValues_UI0=Include,-Exclude\nDimensionFragmentValues_UI0=!([Value])!,!([Value]-[Think])!\n"
        "DimeFuncType1=FuncPerCount\nFunctionName_UI1=Per\nOptions1=a,1,b,2,c\n"
        "DimeFuncType2=FuncPerCount\nFunctionName_UI2=Secret\nOptions2=x,1\n");
    TSba_DimeFuncList list;
    // The third argument names functions to leave out and is matched without regard to case:
    // "SECRET" hides "Secret", so two of the three functions remain.
    list.LoadFromIni(ini, "F", "other,SECRET");
    ASSERT_EQ(list.GetCount(), 2);

    auto* frag = dynamic_cast<TSba_DimeFuncFragment*>(list.GetItem(0));
    ASSERT_NE(frag, nullptr);
    EXPECT_EQ(frag->FunctionName, "Think");
    EXPECT_EQ(frag->GetValueCount(), 2);
    std::string v;
    // The leading "-" is a mark on the stored value and is not part of its text, so both the shown
    // text and the search use "Exclude". The search ignores case as well.
    frag->GetValueText(1, v);
    EXPECT_EQ(v, "Exclude");
    EXPECT_EQ(frag->IndexOfValue("Exclude"), 1);
    EXPECT_EQ(frag->IndexOfValue("include"), 0);
    EXPECT_EQ(frag->IndexOfValue("none"), -1);

    auto* per = dynamic_cast<TSba_DimFuncPerCount*>(list.GetItem(1));
    ASSERT_NE(per, nullptr);
    // Options are read in pairs from "a,1,b,2,c". The last name has no value beside it and is
    // dropped, which leaves two options and the shorter text when saved.
    ASSERT_EQ(per->GetOptionCount(), 2);
    TSba_DimFuncPerCountOption o;
    per->GetOption(1, o);
    EXPECT_EQ(o.Name, "b");
    EXPECT_EQ(o.Value, "2");
    EXPECT_EQ(per->IndexOfOptionValue("2"), 1);
    EXPECT_THROW(per->GetOption(2, o), Exception);

    TMemIniFile out;
    list.SaveToIni(out, "G");
    EXPECT_EQ(out.ReadString("G", "DimeFuncCount", ""), "2");
    EXPECT_EQ(out.ReadString("G", "DimeFuncType0", ""), "FuncFragment");
    // Saving writes the raw value with its "-" mark, not the shown text; otherwise the mark would
    // be lost in the round trip.
    EXPECT_EQ(out.ReadString("G", "FunctionFragmentValues_UI0", ""), "Include,-Exclude");
    EXPECT_EQ(out.ReadString("G", "DimensionFragmentValues_UI0", ""), "!([Value])!,!([Value]-[Think])!");
    EXPECT_EQ(out.ReadString("G", "DimeFuncType1", ""), "FuncPerCount");
    EXPECT_EQ(out.ReadString("G", "Options1", ""), "a,1,b,2");

    TSba_DimeFuncList back;
    back.LoadFromIni(out, "G", "");
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_TRUE(back.GetItem(0)->IsSameFunction(frag));
    EXPECT_TRUE(back.GetItem(0)->HasSameValues(frag));
    EXPECT_TRUE(back.GetItem(1)->HasSameValues(per));
}

TEST(DimeFuncList, BadTypeRaisesAfterEarlierFunctionsAndEmptyListsStayEmpty) {
    TMemIniFile ini;
    ini.SetText(
        "[F]\nDimeFuncCount=2\nDimeFuncType0=FuncFragment\nFunctionName_UI0=A\n"
        "DimeFuncType1=Foo\nFunctionName_UI1=B\n");
    TSba_DimeFuncList list;
    try {
        list.LoadFromIni(ini, "F", "");
        // FAIL returns from the test and does not throw, so the handler below cannot swallow it.
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Invalid DIME function type");
    }
    // The functions read before the bad type stay in the list. A caller that catches the error has
    // to reckon with a partly filled list.
    ASSERT_EQ(list.GetCount(), 1);
    // Keys that are missing or empty give empty lists, not one empty value.
    EXPECT_TRUE(list.GetItem(0)->IsEmpty());
    EXPECT_EQ(static_cast<TSba_DimeFuncFragment*>(list.GetItem(0))->DimensionNames.Count(), 0);

    TSba_DimeFuncList none;
    // An empty section name and a section that does not exist both mean that there are no
    // functions, and neither raises an error.
    none.LoadFromIni(ini, "", "");
    none.LoadFromIni(ini, "Missing", "");
    EXPECT_EQ(none.GetCount(), 0);
}

TEST(DimeFunc, AssignCopiesOnlyFromItsOwnKind) {
    auto frag = Fragment("F", "D", "x", "fx");
    auto per = PerCount("P", {{"n", "v"}});
    try {
        frag->Assign(*per);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Invalid type assigned to - TSba_DimeFuncFragment");
    }
    try {
        per->Assign(*frag);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Invalid type assigned to - TSba_DimFuncPerCount");
    }
    // The kind is checked before anything is copied, so a refused Assign leaves both functions as
    // they were.
    EXPECT_EQ(frag->FunctionName, "F");
    EXPECT_EQ(per->GetOptionCount(), 1);

    auto copy = frag->CreateCopy();
    ASSERT_NE(dynamic_cast<TSba_DimeFuncFragment*>(copy.get()), nullptr);
    EXPECT_TRUE(copy->IsSameFunction(frag.get()));
    EXPECT_TRUE(copy->HasSameValues(frag.get()));
    // Clearing the source must not reach the copy, which holds value lists of its own.
    frag->ClearValues();
    EXPECT_TRUE(frag->IsEmpty());
    EXPECT_FALSE(copy->IsEmpty());
}

TEST(DimeFunc, SameFunctionTests) {
    auto a = Fragment("F", "D1,D2", "x", "");
    struct Case {
        const char* what;
        std::unique_ptr<TSba_DimeFunc> other;
        bool same;
    };
    std::vector<Case> cases;
    // Two functions are the same when kind, function name, Negated and the set of dimension names
    // agree. Values play no part, as "y" against "x" shows. The function name is compared exactly,
    // the dimension names without regard to case or order.
    cases.push_back({"names in another order and case", Fragment("F", "d2,D1", "y", ""), true});
    cases.push_back({"other function name", Fragment("f", "D1,D2", "", ""), false});
    cases.push_back({"fewer dimension names", Fragment("F", "D1", "", ""), false});
    cases.push_back({"another dimension name", Fragment("F", "D1,D3", "", ""), false});
    cases.push_back({"another kind", PerCount("F", {}), false});
    auto negated = Fragment("F", "D1,D2", "", "");
    negated->Negated = true;
    cases.push_back({"negated", std::move(negated), false});
    for (const Case& c : cases) EXPECT_EQ(a->IsSameFunction(c.other.get()), c.same) << c.what;
    EXPECT_FALSE(a->IsSameFunction(nullptr));
}

TEST(DimeFuncFragment, SelectionAndText) {
    auto f = Fragment("F", "D", "x,y", "fx,fy");
    // The argument of GetText decides which values of f are chosen. With the flag set, the others
    // are listed too, as "do not y"; without it they are left out. A null argument chooses
    // nothing.
    auto onlyX = Fragment("F", "D", "x", "fx");
    EXPECT_EQ(Text(*f, onlyX.get(), true), "x, do not y");
    EXPECT_EQ(Text(*f, onlyX.get(), false), "x");
    EXPECT_EQ(Text(*f, nullptr, true), "do not x, do not y");
    EXPECT_EQ(Text(*f, nullptr, false), "");
    auto per = PerCount("F", {{"a", "1"}});
    EXPECT_EQ(Text(*f, per.get(), false), "");

    // A value beginning with "-" counts as chosen where it is absent.
    auto source = Fragment("F", "D", "x,-y,z", "fx,fy,fz");
    struct Case { int index; bool selected; };
    // "x" is present in onlyX and so chosen. "-y" is chosen because onlyX has no y, and "z" is not
    // because onlyX lacks it.
    for (const Case c : {Case{0, true}, Case{1, true}, Case{2, false}})
        EXPECT_EQ(onlyX->IsValueSelected(*source, c.index), c.selected) << c.index;

    TSba_DimeFuncFragment built;
    // With true, the value marked "-" is skipped. With false it is taken over with its mark, and
    // its own fragment fy comes with it, so the two lists stay aligned.
    for (int i = 0; i < 3; ++i) built.AddValueFrom(*source, i, true);
    EXPECT_EQ(built.FunctionValues.CommaText(), "x,z");
    EXPECT_EQ(built.FragmentValues.CommaText(), "fx,fz");
    built.AddValueFrom(*source, 1, false);
    EXPECT_EQ(built.FunctionValues.CommaText(), "x,z,-y");
    EXPECT_EQ(built.FragmentValues.CommaText(), "fx,fz,fy");
}

TEST(DimeFuncFragment, ApplyFragmentsReplacesAndUndoes) {
    // Fragments are stored value by value, one for each dimension name. With two names, the
    // fragment of "without" (value 1) for "Value" (name 0) is at 1 * 2 + 0 = 2, which is [Vx], and
    // the one for "Amin" is at 3, [Mnx].
    auto f = Fragment("Think", "Value,Amin", "with,without", "([V]+[T]),([Mn]+[T]),[Vx],[Mnx]");
    auto without = Fragment("Think", "Value,Amin", "without", "");
    auto with = Fragment("Think", "Value,Amin", "WITH", "");
    struct Case {
        const TSba_DimeFunc* other;
        const char* text;
        const char* result;
    };
    auto absent = Fragment("Think", "Value,Amin", "other", "");
    auto none = Fragment("Think", "Value,Amin", "", "");
    // Names, values and fragments are matched without regard to case. In the third case [vx] turns
    // into Value after the replacing has been done, so this Value is not expanded again into
    // ([V]+[T]).
    for (const Case& c : {
             Case{without.get(), "avg(VALUE) + min(amin)", "avg([Vx]) + min([Mnx])"},
             Case{with.get(), "avg(value)", "avg(([V]+[T]))"},
             // The fragments of the other values are turned back into names after the replacing.
             Case{with.get(), "avg([vx])", "avg(Value)"},
             Case{nullptr, "avg(([V]+[T])) + [Mnx]", "avg(Value) + Amin"},
             Case{absent.get(), "Value", "Value"},
             Case{none.get(), "[Vx]", "Value"},
         }) {
        std::string r;
        f->ApplyFragments(c.other, c.text, r);
        EXPECT_EQ(r, c.result) << c.text;
    }
    // No dimension names or a short fragment list does no harm.
    std::string r;
    auto bare = Fragment("X", "", "a", "");
    bare->ApplyFragments(f.get(), "text", r);
    EXPECT_EQ(r, "text");
    // One fragment stands where four are needed. "without" has none at position 2, so Value stays,
    // while [V] belongs to the value not chosen and is turned back into Value.
    auto shortList = Fragment("Think", "Value,Amin", "with,without", "[V]");
    shortList->ApplyFragments(without.get(), "Value [V]", r);
    EXPECT_EQ(r, "Value Value");
}

TEST(DimeFuncFragment, IntersectAndAddValues) {
    auto a = Fragment("F", "D", "x,y,z", "fx,fy,fz");
    auto b = Fragment("F", "D", "z,w,x", "fz,fw,fx");
    // The result follows the order of the argument, so it is z,x and not x,z. "w" is missing from
    // a and drops out, and each kept value brings its fragment.
    auto common = a->Intersect(*b);
    auto* c = dynamic_cast<TSba_DimeFuncFragment*>(common.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->FunctionName, "F");
    EXPECT_EQ(c->DimensionNames.CommaText(), "D");
    EXPECT_EQ(c->FunctionValues.CommaText(), "z,x");
    EXPECT_EQ(c->FragmentValues.CommaText(), "fz,fx");

    // The value y has the fragment fy in a and "other" here. Such a conflict raises an error,
    // since neither fragment could be preferred.
    auto clash = Fragment("F", "D", "y", "other");
    try {
        a->Intersect(*clash);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Tow 'TSba_DimeFunc' objects with same Function Value but different Dimension value");
    }
    auto stranger = Fragment("G", "D", "x", "fx");
    try {
        a->Intersect(*stranger);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Trying to add values from unmatch 'TSba_DimeFunc' object");
    }

    a->AddValues(*b);
    EXPECT_EQ(a->FunctionValues.CommaText(), "x,y,z,w");
    EXPECT_EQ(a->FragmentValues.CommaText(), "fx,fy,fz,fw");
    // A function of another name is ignored by AddValues, although Intersect raises an error for
    // the same argument.
    a->AddValues(*stranger);
    EXPECT_EQ(a->GetValueCount(), 4);
}

TEST(DimFuncPerCount, IntersectAddValuesAndText) {
    auto a = PerCount("Per", {{"Transaction", "T1"}, {"Host", "H1"}});
    // Options match by value, not by name: "Host" and "Hosts" share H1 and count as the same
    // option. The intersection takes the name from the argument, hence "Hosts".
    auto b = PerCount("Per", {{"Vuser", "V1"}, {"Hosts", "H1"}});
    auto common = a->Intersect(*b);
    auto* c = dynamic_cast<TSba_DimFuncPerCount*>(common.get());
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->GetOptionCount(), 1);
    EXPECT_EQ(c->Options[0].Name, "Hosts");
    EXPECT_FALSE(a->HasSameValues(b.get()));

    // The text is made from the options of the argument, not from those of a. The flag puts the
    // function name in front, and without options nothing is shown, not even the name.
    EXPECT_EQ(Text(*a, b.get(), true), "Per - Vuser, Hosts");
    EXPECT_EQ(Text(*a, b.get(), false), "Vuser, Hosts");
    auto empty = PerCount("Per", {});
    EXPECT_EQ(Text(*a, empty.get(), true), "");
    EXPECT_EQ(Text(*a, nullptr, true), "");
    auto frag = Fragment("Per", "", "", "");
    std::string t;
    // Here a function of the wrong kind raises an error, while the fragment kind answered with an
    // empty text above.
    EXPECT_THROW(a->GetText(frag.get(), true, t), EInvalidCast);

    a->AddValues(*b);
    EXPECT_TRUE(a->HasSameValues(b.get()));
}

TEST(DimeFuncList, CombineAddsNewFunctionsAndMergesPresentOnes) {
    TSba_DimeFuncList listA, listB;
    listA.Add(Fragment("F", "D", "x,y", "fx,fy"));
    listA.Add(PerCount("P", {{"a", "1"}, {"b", "2"}}));
    listA.Add(Fragment("OnlyA", "D", "x", "fx"));
    listB.Add(Fragment("F", "D", "y,x", "fy,fx"));
    listB.Add(PerCount("P", {{"b", "2"}}));

    TSba_DimeFuncList target;
    // Only functions found in both lists reach the target, with their common values: "OnlyA" is
    // left out. The result is true as new functions were added.
    EXPECT_TRUE(target.Combine(listA, listB));
    ASSERT_EQ(target.GetCount(), 2);
    EXPECT_EQ(static_cast<TSba_DimeFuncFragment*>(target.GetItem(0))->FunctionValues.CommaText(), "y,x");
    EXPECT_EQ(static_cast<TSba_DimFuncPerCount*>(target.GetItem(1))->GetOptionCount(), 1);
    EXPECT_EQ(target.Find(listA.GetItem(2)), nullptr);
    EXPECT_EQ(target.IndexOfSame(listA.GetItem(1)), 1);

    auto* frag = static_cast<TSba_DimeFuncFragment*>(target.GetItem(0));
    // Cut down to x so that the second Combine has something to merge. It appends y behind x and
    // returns false, since no function was new to the target.
    frag->ClearValues();
    frag->FunctionValues.Add("x");
    frag->FragmentValues.Add("fx");
    EXPECT_FALSE(target.Combine(listA, listB));
    EXPECT_EQ(target.GetCount(), 2);
    EXPECT_EQ(frag->FunctionValues.CommaText(), "x,y");

    TSba_DimeFuncList copy;
    copy.Add(PerCount("old", {}));
    copy.CopyFrom(target);
    ASSERT_EQ(copy.GetCount(), 2);
    EXPECT_NE(copy.GetItem(0), target.GetItem(0));
    EXPECT_TRUE(copy.GetItem(0)->HasSameValues(target.GetItem(0)));
    // Copying a list onto itself must not clear it first, or the items to copy would already be
    // gone.
    copy.CopyFrom(copy);
    EXPECT_EQ(copy.GetCount(), 2);
    // AddCopy returns the index of the new item, so 2 means the third place, and index 3 is then
    // just past the end and raises an error.
    EXPECT_EQ(copy.AddCopy(*listA.GetItem(2)), 2);
    EXPECT_THROW(copy.GetItem(3), Exception);
}

TEST(DimeFuncList, IntersectFailureInCombineLeavesNothingBehind) {
    TSba_DimeFuncList listA, listB, target;
    listA.Add(Fragment("F", "D", "x", "fx"));
    listB.Add(Fragment("F", "D", "x", "other"));
    // The same value with different fragments makes the intersection fail. It has to be computed
    // before anything is added, so that the target stays empty.
    EXPECT_THROW(target.Combine(listA, listB), Exception);
    EXPECT_EQ(target.GetCount(), 0);
}

}  // namespace sba
