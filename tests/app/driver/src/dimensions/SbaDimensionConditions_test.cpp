// Conditions of the dimension kinds in the SQL and the text form.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "MsrsTree.h"
#include "RegionalSettings.h"
#include "SbaContinuousDimension.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDiscreteDimension.h"
#include "SbaIdsDimension.h"
#include "SbaMetadataDataModule.h"
#include "SbaRelatedContinuousDimension.h"
#include "SbaSettings.h"
#include "TestSupport.h"

namespace sba {
namespace {

// The values keep the order in which they are given, and the conditions list them in that order.
// There is no metadata module behind these dimensions.
std::unique_ptr<TSba_DiscreteDimension> Discrete(const std::string& name, std::initializer_list<const char*> values,
                                                 bool isNumber = false) {
    auto d = std::make_unique<TSba_DiscreteDimension>(name, "T", nullptr);
    d->IsNumber = isNumber;
    for (const char* v : values) d->AddValue(v);
    return d;
}

// The first argument selects the text form when true and the SQL form when false; the second asks
// for parentheses. The parameter is not const because GetCondition can change the dimension: some
// kinds reset Negated.
std::string Sql(TSba_Dimension& d) { return d.GetCondition(false, true).Condition; }

TEST(DimensionConditions, DiscreteSqlForm) {
    struct Case {
        const char* what;
        std::unique_ptr<TSba_DiscreteDimension> dim;
        bool negated;
        const char* condition;
    };
    // In SQL a quote is doubled and an @ inside a value becomes @!@, since @ also encloses field
    // macros. With IsNumber set, 1.5 and 2e3 stay bare, while a value that does not read as a
    // number is quoted like a string. An empty dimension gives an empty condition even when
    // negated, not an empty "not ()".
    Case cases[] = {
        {"quotes and macros escaped", Discrete("Host", {"a'b", "x@y"}), false,
         "(@Host@ = 'a''b') or (@Host@ = 'x@!@y')"},
        {"negated", Discrete("Host", {"a'b", "x@y"}), true, "not ((@Host@ = 'a''b') or (@Host@ = 'x@!@y'))"},
        {"numbers unquoted", Discrete("Status", {"1", "2"}, true), false, "(@Status@ = 1) or (@Status@ = 2)"},
        {"a number value that is no number is quoted", Discrete("Status", {"1.5", "1) or (1=1", "2e3", "x'; --"}, true),
         false, "(@Status@ = 1.5) or (@Status@ = '1) or (1=1') or (@Status@ = 2e3) or (@Status@ = 'x''; --')"},
        {"no values", Discrete("Host", {}), true, ""},
    };
    for (Case& c : cases) {
        c.dim->Negated = c.negated;
        c.dim->InRange = c.negated;  // plays no part in the SQL form
        const TFilterStructure f = c.dim->GetCondition(false, true);
        EXPECT_EQ(f.Condition, c.condition) << c.what;
        EXPECT_EQ(f.Field, c.dim->GetFieldMacro()) << c.what;
        // A discrete dimension keeps its Negated flag, unlike the continuous and related kinds
        // below.
        EXPECT_EQ(c.dim->Negated, c.negated) << c.what;
    }
}

TEST(DimensionConditions, DiscreteTextForm) {
    auto d = Discrete("Host", {"a", "b", "c@d"});
    struct Case {
        bool parenthesized, inRange, negated;
        const char* condition;
    };
    // The text form is for reading, so c@d is not escaped. A range names just the first and last
    // value, which drops b, and it looks the same with or without the parentheses flag. Negation
    // adds its own parentheses in either case.
    for (const Case c : {
             Case{true, false, false, "Host = (a,b,c@d)"},
             Case{false, false, false, "Host=a,b,c@d"},
             Case{true, true, false, "Host = From a to c@d"},
             Case{false, true, true, "not (Host = From a to c@d)"},
             Case{true, false, true, "not (Host = (a,b,c@d))"},
         }) {
        d->InRange = c.inRange;
        d->Negated = c.negated;
        const TFilterStructure f = d->GetCondition(true, c.parenthesized);
        EXPECT_EQ(f.Condition, c.condition);
        EXPECT_EQ(f.Field, "Host");
    }
    // A range without values has no first or last one to name and must give an empty text.
    auto empty = Discrete("Host", {});
    empty->InRange = true;
    EXPECT_EQ(empty->GetCondition(true, true).Condition, "");
}

TEST(DimensionConditions, ContinuousRangesAndNegation) {
    TSba_ContinuousDimension d("Elapsed", "T", nullptr);
    // An upper bound of 1e100 or 2e100 counts as open, so only the lower comparison is written.
    d.AddRange(0, 1e100);
    EXPECT_EQ(Sql(d), "(0 <= @Elapsed@)");
    d.ClearValues();
    d.AddRange(5, 10);
    // Changes the comparison with the upper bound from >= to >, and leaves the lower bound
    // inclusive.
    d.ExclusiveMax = true;
    EXPECT_EQ(Sql(d), "(5 <= @Elapsed@) and (10 > @Elapsed@)");
    d.ExclusiveMax = false;
    d.AddRange(-1.5, 2e100);
    // Negation has no effect on the condition here, and the call clears the flag. Several ranges
    // are joined by "or" without outer parentheses, which works because "and" binds tighter.
    d.Negated = true;
    EXPECT_EQ(Sql(d), "(5 <= @Elapsed@) and (10 >= @Elapsed@) or (-1.5 <= @Elapsed@)");
    EXPECT_FALSE(d.Negated);
    EXPECT_EQ(d.GetCondition(true, false).Condition, "(5 <= Elapsed) and (10 >= Elapsed) or (-1.5 <= Elapsed)");
    TSba_ContinuousDimension none("Elapsed", "T", nullptr);
    none.Negated = true;
    EXPECT_EQ(Sql(none), "");
    EXPECT_FALSE(none.Negated);
}

TEST(DimensionConditions, NumbersFollowTheRegionalPointOnlyInTheTextForm) {
    // The separator is a global setting. All four conditions are built while it is a comma, and
    // the point is set again before anything is compared.
    RegionalSettings().SetDecimalSeparator(',');
    TSba_ContinuousDimension c("Elapsed", "T", nullptr);
    c.AddRange(0.5, 1.25);
    TSba_RelatedContinuousDimension r("X", "T", nullptr);
    r.BaseDimension = "Name";
    r.AddRecord("t", 0.5, 2);
    const std::string cText = c.GetCondition(true, true).Condition;
    const std::string cSql = Sql(c);
    const std::string rText = r.GetCondition(true, true).Condition;
    const std::string rSql = Sql(r);
    RegionalSettings().SetDecimalSeparator('.');
    EXPECT_EQ(cText, "(0,5 <= Elapsed) and (1,25 >= Elapsed)");
    EXPECT_EQ(cSql, "(0.5 <= @Elapsed@) and (1.25 >= @Elapsed@)");
    EXPECT_EQ(rText, "(((0,5 <= X) and (2 >= X) and (Name = 't')) or ((Name <> 't')))");
    EXPECT_EQ(rSql, "(((0.5 <= @X@) and (2 >= @X@) and (@Name@ = 't')) or ((@Name@ <> 't')))");
}

TEST(DimensionConditions, RelatedRecords) {
    TSba_RelatedContinuousDimension d("X", "T", nullptr);
    d.BaseDimension = "Name";
    // The flag is dropped by the call even though there are no records yet.
    d.Negated = true;
    EXPECT_EQ(Sql(d), "");
    EXPECT_FALSE(d.Negated);
    // A record limits X only for rows with its name. The last alternative lets every other name
    // through: with this record, a row named t2 passes whatever its X is.
    d.AddRecord("t1", 1, 2);
    EXPECT_EQ(Sql(d), "(((1 <= @X@) and (2 >= @X@) and (@Name@ = 't1')) or ((@Name@ <> 't1')))");
    // Unlike in the continuous dimension, the bound 1e100 is written out here. Each further record
    // adds a name to the last alternative, joined by "and", so that it covers only names without a
    // record.
    d.AddRecord("o'k@", 3, 1e100);
    d.Negated = true;
    EXPECT_EQ(Sql(d),
              "(((1 <= @X@) and (2 >= @X@) and (@Name@ = 't1')) or ((3 <= @X@) and (1E100 >= @X@) and "
              "(@Name@ = 'o''k@!@')) or ((@Name@ <> 't1') and (@Name@ <> 'o''k@!@')))");
    EXPECT_FALSE(d.Negated);
    // The text form leaves the quote single and the @ as it is.
    EXPECT_EQ(d.GetCondition(true, true).Condition,
              "(((1 <= X) and (2 >= X) and (Name = 't1')) or ((3 <= X) and (1E100 >= X) and (Name = 'o'k@')) or "
              "((Name <> 't1') and (Name <> 'o'k@')))");
}

TEST(DimensionConditions, IdsInAscendingOrder) {
    TSba_IdsDimension d("Id", "T", nullptr);
    d.SetTableBased("Host");
    EXPECT_EQ(Sql(d), "");
    // Added as 7, 3, -2 but listed in ascending order.
    d.AddId(7);
    d.AddId(3);
    d.AddId(-2);
    EXPECT_EQ(Sql(d), "@Id@ in (-2, 3, 7)");
    // Ids do support negation: the condition turns to "not in" and the flag stays set after the
    // call.
    d.Negated = true;
    EXPECT_EQ(Sql(d), "@Id@ not in (-2, 3, 7)");
    EXPECT_TRUE(d.Negated);
    EXPECT_EQ(d.GetCondition(true, true).Condition, "Id not in (-2, 3, 7)");
}

TEST(DimensionConditions, TreeNodesAsParentStandForTheirChildren) {
    TMsrsTree tree;
    TMsrTreeItem* withChildren = tree.Root->AddChild();
    withChildren->SetId(10);
    // The children are deliberately out of order, to show that the SQL lists them as the tree
    // holds them and does not sort them.
    for (int id : {30, 20, 25}) withChildren->AddChild()->SetId(id);
    tree.Root->AddChild()->SetId(11);  // no children
    // The tree is a local object, so the global pointer has to be put back before the test
    // returns.
    TMsrsTree* saved = GlobalMsrsTree;
    GlobalMsrsTree = &tree;

    TSba_IdsDimension d("Path", "T", nullptr);
    d.SetTreeBased(true);
    // A node without children contributes nothing, and neither does an id without a node. If no id
    // contributes, the condition is empty.
    d.AddId(11);
    EXPECT_EQ(Sql(d), "");
    d.AddId(99);  // no node
    EXPECT_EQ(Sql(d), "");
    d.AddId(10);
    EXPECT_EQ(Sql(d), "@Path@ in (30, 20, 25)");
    // The text form shows the dimension's own ids, not the children, and includes 99 although the
    // tree has no such node.
    EXPECT_EQ(d.GetCondition(true, true).Condition, "Path in (10, 11, 99)");
    d.SetTreeBased(false);
    EXPECT_EQ(Sql(d), "@Path@ in (10, 11, 99)");

    // Without a tree no children can be found, so the result is empty rather than a list of the
    // ids.
    GlobalMsrsTree = nullptr;
    d.SetTreeBased(true);
    EXPECT_EQ(Sql(d), "");
    GlobalMsrsTree = saved;
}

TEST(DimensionConditions, IdReferenceValuesShowEventNames) {
    // The globals are reset at both ends, so settings from other tests do not reach this one and
    // its own do not leak out.
    ResetSettingsGlobals();
    test::TempDir dir;
    DBConfigRec config;
    config.DBPath = dir.file("run.mdb");
    config.DBType = 0;
    std::filesystem::copy_file(test::BinaryDir() + "/data/loader.mdb", config.DBPath);
    TSba_DatabaseDataModule db(config);
    db.SetAttached(true);
    ASSERT_TRUE(db.Connect(false));
    TSba_MetadataDataModule md;
    md.SetDatabase(&db);
    db.Connection().Execute("INSERT INTO [Event_map] ([Event ID], [Event Name]) VALUES (1, 'login')");
    db.Connection().Execute("INSERT INTO [Event_map] ([Event ID], [Event Name]) VALUES (2, 'search')");
    // Id 1 has a different name in each map, so the result tells which map was read: login for
    // Event_meter, page.htm for the breakdown table.
    db.Connection().Execute("INSERT INTO [Breakdown_map] ([Event ID], [Event Name]) VALUES (1, 'page.htm')");

    TSba_DiscreteDimension d("Transaction Father ID", "Event_meter", &md);
    d.IsNumber = true;
    // The value x is no id and is left out of the condition, so three values give two names.
    for (const char* v : {"1", "x", "2"}) d.AddValue(v);
    EXPECT_TRUE(d.HasIdReferenceValues());
    EXPECT_EQ(d.GetIdReferenceCondition(true, true).Condition,
              "(Transaction Father ID = login) or (Transaction Father ID = search)");
    d.Negated = true;
    // Without the parentheses flag the terms lose their own parentheses and the blanks around the
    // equals sign, but "not" still encloses the whole.
    EXPECT_EQ(d.GetIdReferenceCondition(true, false).Condition,
              "not (Transaction Father ID=login or Transaction Father ID=search)");
    EXPECT_EQ(d.GetIdReferenceCondition(false, false).Field, "@Transaction Father ID@");

    // The table name is in capitals and the breakdown map is still chosen. IsNumber is not needed
    // for the lookup either.
    TSba_DiscreteDimension b("Parent ID", "BREAKDOWN_METER", &md);
    b.AddValue("1");
    EXPECT_EQ(b.GetIdReferenceCondition(true, true).Condition, "(Parent ID = page.htm)");
    // With no metadata module there is nowhere to look up names, and the condition stays empty.
    TSba_DiscreteDimension alone("Parent ID", "Event_meter", nullptr);
    alone.AddValue("1");
    EXPECT_EQ(alone.GetIdReferenceCondition(true, true).Condition, "");
    md.SetDatabase(nullptr);
    ResetSettingsGlobals();
}

}  // namespace
}  // namespace sba
