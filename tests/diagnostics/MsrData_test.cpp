// The J2EE and SARM data objects of the measurement tree: layer kinds, loading a map-table row with
// and without lookups, names and keys, the column texts and values, Clone, and the registration of
// the six factories.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DiagnosticsFixture.h"
#include "J2EEMsrData.h"
#include "MsrDataRegistration.h"
#include "MsrDataRegistry.h"
#include "RegionalSettings.h"
#include "SARMMsrData.h"

namespace sba {
namespace {

using test::RowSource;

// Checks the two families of measurement data objects, J2EE and SARM, through their concrete
// classes and through the interfaces they are handed out by. A loader here turns a literal SELECT
// into one row, makes a fresh object of the wanted kind and lets it fill itself from that row, so
// a test states its whole input in one string. Tests that need names or SQL texts also put a name
// map into a scoped active session, while the others set fields and statistics directly. The last
// test goes through the process-wide registry and creates an object from each registered factory.
TComPtr<TJ2EEMsrData> LoadedJ2EE(RowSource& rows, const std::string& select, const TArrayMapIdToVars& maps = {},
                                 uint8_t kind = 0) {
    auto data = NewComObject<TJ2EEMsrData>(kind);
    auto row = rows.Row(select);
    data->LoadFromRecord(*row, maps);
    return data;
}

// A SARM row carries its texts directly, so the lookup list is always empty. The fields are id,
// layer, area, row text 3, sub-area and row text 5, in that order.
TComPtr<TSARMMsrData> LoadedSARM(RowSource& rows, const std::string& select, uint8_t kind = 0) {
    auto data = NewComObject<TSARMMsrData>(kind);
    auto row = rows.Row(select);
    data->LoadFromRecord(*row, {});
    return data;
}

// The part of the layer name before the first dot selects the kind, and case does not matter:
// "EJB.Session" and "ejb" both give 4.
TEST(MsrData, LayerKinds) {
    RowSource rows;
    struct Case {
        const char* layer;
        int kind;
    };
    // In the J2EE family a layer that is not recognised still counts as a layer and gets 7, as
    // "Servlet" and "*" show. An empty first part, as in "" or ".x", leaves the kind at 0.
    const Case j2ee[] = {{"EJB.Session", 4}, {"ejb", 4}, {"web", 3}, {"Db.x", 5}, {"JNDI", 6},
                         {"Servlet", 7},     {"", 0},    {".x", 0},  {"*", 7}};
    for (const Case& c : j2ee)
        EXPECT_EQ(LoadedJ2EE(rows, std::string("SELECT 1, '") + c.layer + "', 'c', 'm', -1")->Kind, c.kind) << c.layer;
    // The SARM family has no such catch-all: "Siebel" is not a known layer and stays at 0,
    // although "SiebelServer" begins with it. The whole first part has to match.
    const Case sarm[] = {{"Database", 3}, {"sarmio.read", 4}, {"SiebelServer", 5}, {"WebServer", 6},
                         {"INFRA", 7},    {"Siebel", 0},      {"", 0},            {".Database", 0}};
    for (const Case& c : sarm)
        EXPECT_EQ(LoadedSARM(rows, std::string("SELECT 1, '") + c.layer + "', 'a', 'r3', 's', 'r5'")->Kind, c.kind)
            << c.layer;
}

TEST(MsrData, J2EELoadWithoutLookups) {
    RowSource rows;
    auto data = LoadedJ2EE(rows, "SELECT 5, 'EJB.Session', 'com.acme.Account', 'deposit', 3");
    EXPECT_EQ(data->LayerName, "EJB.Session");
    EXPECT_EQ(data->ClassName, "com.acme.Account");
    EXPECT_EQ(data->ShortClassName, "Account");
    EXPECT_EQ(data->MethodName, "deposit");
    EXPECT_EQ(data->SQLNameId, 3);
    EXPECT_EQ(data->Kind, 4);
    // A class name without a dot is its own short name.
    data->SetClassName("Plain");
    EXPECT_EQ(data->ShortClassName, "Plain");
}

// Fields 1 to 3 of the row are now ids, and the map at the same position in the list translates
// them: layer id 1 goes to maps[1], class id 2 to maps[2], method id 3 to maps[3].
TEST(MsrData, J2EELoadWithLookups) {
    RowSource rows;
    TMapIdToVars layers, classes, methods, unused;
    test::SetMapValues(layers, 1, {Variant("Web")});
    // Two values for one id: the class name comes from the first, and "extra" must not show up.
    test::SetMapValues(classes, 2, {Variant("org.shop.Cart"), Variant("extra")});
    test::SetMapValues(methods, 3, {Variant("add")});
    // Id 1 exists here as well, so a lookup that was off by one position would give "never" as the
    // layer.
    test::SetMapValues(unused, 1, {Variant("never")});
    auto data = LoadedJ2EE(rows, "SELECT 9, 1, 2, 3, 7", {&unused, &layers, &classes, &methods});
    EXPECT_EQ(data->LayerName, "Web");
    EXPECT_EQ(data->ClassName, "org.shop.Cart");
    EXPECT_EQ(data->ShortClassName, "Cart");
    EXPECT_EQ(data->MethodName, "add");
    // The last field is taken as it is, even when lookups are given.
    EXPECT_EQ(data->SQLNameId, 7);
    // The kind follows from the looked-up text "Web", not from the id in the row.
    EXPECT_EQ(data->Kind, 3);

    // Ids without values leave their strings; an empty layer then leaves the kind at 0.
    auto missing = LoadedJ2EE(rows, "SELECT 9, 5, 2, 8, -1", {nullptr, &layers, &classes, &methods});
    EXPECT_EQ(missing->LayerName, "");
    EXPECT_EQ(missing->ClassName, "org.shop.Cart");
    EXPECT_EQ(missing->MethodName, "");
    EXPECT_EQ(missing->Kind, 0);
    // A short lookup list counts as ids without values.
    auto shortList = LoadedJ2EE(rows, "SELECT 9, 1, 2, 3, 1", {nullptr, &layers});
    EXPECT_EQ(shortList->LayerName, "Web");
    EXPECT_EQ(shortList->ClassName, "");
    // An id that is no number passes the conversion error on.
    EXPECT_THROW(LoadedJ2EE(rows, "SELECT 9, 'x', 2, 3, 1", {nullptr, &layers}), std::exception);
}

// Two reasons for a load to change nothing: the object already has a kind other than 0, or the row
// has four fields where five are needed. The fields then keep their initial values, with -1 as the
// SQL name id.
TEST(MsrData, J2EELoadLeavesOtherKindsAndShortRows) {
    RowSource rows;
    auto transaction = LoadedJ2EE(rows, "SELECT 5, 'EJB', 'c.C', 'm', 3", {}, 1);
    auto shortRow = LoadedJ2EE(rows, "SELECT 5, 'EJB', 'c.C', 'm'");
    for (auto* data : {transaction.Get(), shortRow.Get()}) {
        EXPECT_EQ(data->SQLNameId, -1);
        EXPECT_EQ(data->LayerName, "");
        EXPECT_EQ(data->ClassName, "");
    }
    EXPECT_EQ(transaction->Kind, 1);
    EXPECT_EQ(shortRow->Kind, 0);
}

// The same two conditions for SARM, where a row needs six fields. The request starts with kind 2
// and keeps it, even though its layer "Database" would have given 3.
TEST(MsrData, SARMLoadNeedsKindZeroAndSixFields) {
    RowSource rows;
    auto area = LoadedSARM(rows, "SELECT 4, 'Database', 'Orders', 'r3', 'Fetch', 'r5'");
    EXPECT_EQ(area->LayerName, "Database");
    EXPECT_EQ(area->AreaName, "Orders");
    EXPECT_EQ(area->RowText3, "r3");
    EXPECT_EQ(area->SubAreaName, "Fetch");
    EXPECT_EQ(area->RowText5, "r5");
    EXPECT_EQ(area->Kind, 3);
    auto shortRow = LoadedSARM(rows, "SELECT 4, 'Database', 'Orders', 'r3', 'Fetch'");
    auto request = LoadedSARM(rows, "SELECT 4, 'Database', 'Orders', 'r3', 'Fetch', 'r5'", 2);
    EXPECT_EQ(shortRow->LayerName, "");
    EXPECT_EQ(shortRow->Kind, 0);
    EXPECT_EQ(request->LayerName, "");
    EXPECT_EQ(request->Kind, 2);
}

TEST(MsrData, NamesAndKeys) {
    RowSource rows;
    TMapIdToVars sqlNames;
    test::SetMapValues(sqlNames, 3, {Variant("Q1"), Variant("select 1")});
    test::SetMapValues(sqlNames, 4, {Variant("only name")});
    // GetName, GetSQLText and GetKey take no map, they find it through the active session. The
    // session must therefore stay in scope for all the calls below.
    test::ScopedActiveSession session(nullptr, &sqlNames);

    auto method = LoadedJ2EE(rows, "SELECT 5, 'EJB.Session', 'com.acme.Account', 'deposit', 3");
    // Layer, full class name, short class name and method are joined by dots, so "Account" appears
    // twice. The SQL name, the first value of the map entry, follows in parentheses.
    EXPECT_EQ(method->GetName(), "EJB.Session.com.acme.Account.Account.deposit(Q1)");
    EXPECT_EQ(method->GetSQLText(), "select 1");
    // The key is a comma-separated list that ends with the SQL text instead of the SQL name.
    // "select 1" is quoted because it contains a space.
    EXPECT_EQ(method->GetKey(), "EJB.Session,com.acme.Account,Account,deposit,\"select 1\"");
    method->SQLNameId = 99;  // not in the map
    EXPECT_EQ(method->GetName(), "EJB.Session.com.acme.Account.Account.deposit()");
    // Id 4 does have a name, but an entry needs both name and text to be used, so the parentheses
    // stay empty.
    method->SQLNameId = 4;  // a single value is not enough
    EXPECT_EQ(method->GetName(), "EJB.Session.com.acme.Account.Account.deposit()");
    EXPECT_EQ(method->GetSQLText(), "");
    // With -1 the method has no SQL at all and the parentheses disappear, unlike an id that cannot
    // be resolved.
    method->SQLNameId = -1;
    EXPECT_EQ(method->GetName(), "EJB.Session.com.acme.Account.Account.deposit");
    EXPECT_EQ(method->GetSQLText(), "");

    auto area = LoadedSARM(rows, "SELECT 4, 'Database', 'Orders', 'r3', 'Fetch', 'r5'");
    // The two row texts r3 and r5 enter neither the name nor the key.
    EXPECT_EQ(area->GetName(), "Database.Orders.Fetch");
    EXPECT_EQ(area->GetKey(), "Database,Orders,Fetch");
    // Kinds 0 to 2 stand for no layer, so the name is empty and not a row of bare dots. The cast
    // to int makes a failure print a number, since a uint8_t would be streamed as a character.
    for (uint8_t kind : {0, 1, 2}) {
        EXPECT_EQ(NewComObject<TJ2EEMsrData>(kind)->GetName(), "") << int(kind);
        EXPECT_EQ(NewComObject<TSARMMsrData>(kind)->GetName(), "") << int(kind);
    }
}

// No session is opened here, so there is no map to search. An id of 3 still produces the
// parentheses, just as an unknown id does.
TEST(MsrData, NoSqlMapGivesEmptyTextsAndEmptyParentheses) {
    auto method = NewComObject<TJ2EEMsrData>(4);
    method->LayerName = "Ejb";
    method->SetClassName("a.B");
    method->MethodName = "m";
    method->SQLNameId = 3;
    EXPECT_EQ(method->GetSQLText(), "");
    EXPECT_EQ(method->GetName(), "Ejb.a.B.B.m()");
}

// Column 0 depends on the kind in both families and column 13 only in SARM, with kinds 3 to 7
// having them. The other columns tried are reported for every kind, even 14, whose text is empty
// for a method.
TEST(MsrData, HasColumn) {
    for (uint8_t kind = 0; kind <= 7; ++kind) {
        const bool layer = kind >= 3;
        auto j2ee = NewComObject<TJ2EEMsrData>(kind);
        auto sarm = NewComObject<TSARMMsrData>(kind);
        EXPECT_EQ(j2ee->HasColumn(0), layer) << int(kind);
        EXPECT_EQ(sarm->HasColumn(0), layer) << int(kind);
        EXPECT_EQ(sarm->HasColumn(13), layer) << int(kind);
        EXPECT_TRUE(j2ee->HasColumn(13));
        for (int32_t column : {1, 2, 9, 12, 14}) {
            EXPECT_TRUE(j2ee->HasColumn(column));
            EXPECT_TRUE(sarm->HasColumn(column));
        }
    }
}

// A method with different numbers in its fields, so that a mixed-up column shows in the texts. No
// total is set: it has to come from average times count, 0.25 * 8 = 2.
TComPtr<TJ2EEMsrData> MeasuredMethod() {
    auto method = NewComObject<TJ2EEMsrData>(4);
    method->LayerName = "EJB.Session";
    method->SetClassName("com.acme.Account");
    method->MethodName = "deposit";
    method->SQLNameId = 3;
    TMsrStatistics& s = method->Statistics;
    s.Avg = 0.25;
    s.Count = 8;
    s.Min = 0.1;
    s.Max = 0.5;
    s.Std = 0.125;
    s.PctOfCaller = 12.5;
    s.PctOfRoot = 40;
    return method;
}

TEST(MsrData, ColumnTexts) {
    TMapIdToVars sqlNames;
    test::SetMapValues(sqlNames, 3, {Variant("Q1"), Variant("select 1")});
    test::ScopedActiveSession session(nullptr, &sqlNames);
    auto method = MeasuredMethod();
    // The position in this list is the column id. Times have three decimals, percentages one and
    // the count none; column 0 joins the short class name, the method and the percentage of the
    // caller.
    const std::vector<std::string> texts = {"Account.deposit   12.5%", "", "0.250", "8", "0.100", "0.500", "0.125",
                                            "12.5", "40.0", "2.000", "deposit", "select 1", "False"};
    for (int32_t column = 0; column < static_cast<int32_t>(texts.size()); ++column)
        EXPECT_EQ(method->GetText(column), texts[static_cast<size_t>(column)]) << column;
    // Ids outside the known columns, including a negative one, give empty texts and values instead
    // of an error.
    for (int32_t column : {13, 14, 100, -1}) {
        EXPECT_EQ(method->GetText(column), "") << column;
        EXPECT_EQ(method->GetValue(column).AsString(), "") << column;
    }
    // The value of column 0 is the bare name; the percentage belongs to the text alone.
    EXPECT_EQ(method->GetValue(0).AsString(), "Account.deposit");
    EXPECT_DOUBLE_EQ(method->GetValue(9).AsDouble(), 2.0);
    EXPECT_DOUBLE_EQ(method->GetValue(3).AsDouble(), 8.0);
    EXPECT_EQ(method->GetValue(12).AsBool(), false);
    EXPECT_EQ(method->GetValue(11).AsString(), "select 1");

    // The separator applies to all number texts until it is reset. Without the Reset below, the
    // expectations with a decimal point further down would fail.
    RegionalSettings().SetDecimalSeparator(',');
    EXPECT_EQ(method->GetText(2), "0,250");
    EXPECT_EQ(method->GetText(0), "Account.deposit   12,5%");
    RegionalSettings().Reset();

    // Without data the numbers are blank, the name keeps its percentage, values stay as they are.
    method->Statistics = TMsrStatistics{};
    for (int32_t column = 2; column <= 9; ++column) EXPECT_EQ(method->GetText(column), "") << column;
    EXPECT_EQ(method->GetText(0), "Account.deposit   0.0%");
    // The blank texts hide a marker: the value of an average without data is NoMsrData, so code
    // that calculates with values has to check for it.
    EXPECT_DOUBLE_EQ(method->GetValue(2).AsDouble(), NoMsrData);

    auto area = NewComObject<TSARMMsrData>(3);
    area->AreaName = "Orders";
    area->SubAreaName = "Fetch";
    area->Statistics.Avg = 1;
    area->Statistics.Count = 2;
    // Area and sub-area form the short name. The percentage was never set and shows as 0.0%.
    EXPECT_EQ(area->GetText(0), "Orders.Fetch   0.0%");
    EXPECT_EQ(area->GetText(10), "Fetch");
    EXPECT_EQ(area->GetText(11), "");
    // Average 1 times count 2, the same derivation as for methods.
    EXPECT_EQ(area->GetText(9), "2.000");
    EXPECT_EQ(area->GetText(13), "");
}

TEST(MsrData, SetValueAndClone) {
    auto method = MeasuredMethod();
    // SetValue ignores these columns: the average stays 0.25 and the percentage 12.5 after writing
    // 123. Column 12, the worst flag, does accept a value.
    for (int32_t column : {0, 2, 3, 7, 11, 13}) method->SetValue(column, Variant(123.0));
    EXPECT_DOUBLE_EQ(method->Statistics.Avg, 0.25);
    EXPECT_DOUBLE_EQ(method->Statistics.PctOfCaller, 12.5);
    method->SetValue(12, Variant(true));
    EXPECT_TRUE(method->Statistics.Worst);
    EXPECT_EQ(method->GetText(12), "True");

    TComPtr<IMsrData> copy = method->Clone();
    auto j2ee = AsJ2EEMsrData(copy.Get());
    // An assertion that ends the test, because the lines below dereference the pointer.
    ASSERT_TRUE(j2ee);
    // Both sides are cast to the same interface so that the addresses can be compared.
    EXPECT_NE(static_cast<IMsrData*>(j2ee.Get()), static_cast<IMsrData*>(method.Get()));
    EXPECT_EQ(j2ee->GetKind(), 4);
    EXPECT_EQ(j2ee->GetClassName(), "com.acme.Account");
    EXPECT_EQ(j2ee->GetShortClassName(), "Account");
    EXPECT_TRUE(j2ee->GetStatistics().Worst);
    EXPECT_DOUBLE_EQ(j2ee->GetStatistics().Std, 0.125);
    // Independent of its source.
    TMsrStatistics changed = j2ee->GetStatistics();
    // This changes a local TMsrStatistics; the clone sees the new average once SetStatistics has
    // handed it back.
    changed.Avg = 9;
    j2ee->SetStatistics(changed);
    j2ee->SetMethodName("other");
    EXPECT_DOUBLE_EQ(method->Statistics.Avg, 0.25);
    EXPECT_EQ(method->MethodName, "deposit");

    // The row texts are in no name or key, so a Clone that lost them would be noticed only by
    // reading them directly.
    auto area = NewComObject<TSARMMsrData>(5);
    area->LayerName = "SiebelServer";
    area->RowText3 = "three";
    area->RowText5 = "five";
    area->Statistics.Count = 4;
    TComPtr<IMsrData> areaCopy = area->Clone();
    auto sarm = AsSARMMsrData(areaCopy.Get());
    ASSERT_TRUE(sarm);
    EXPECT_EQ(sarm->GetKind(), 5);
    EXPECT_EQ(sarm->GetRowText3(), "three");
    EXPECT_EQ(sarm->GetRowText5(), "five");
    EXPECT_DOUBLE_EQ(sarm->GetStatistics().Count, 4);
    sarm->SetAreaName("changed");
    EXPECT_EQ(area->AreaName, "");
}

TEST(MsrData, FamiliesShareOneInterfaceIdAndAreToldApart) {
    auto method = NewComObject<TJ2EEMsrData>(4);
    auto area = NewComObject<TSARMMsrData>(3);
    TComPtr<IMsrData> j2ee(static_cast<IMsrData*>(method.Get()));
    TComPtr<IMsrData> sarm(static_cast<IMsrData*>(area.Get()));
    // With equal ids an interface query cannot tell the families apart. IsSARMData has to decide,
    // and the two As helpers return an empty pointer for the wrong family or for null.
    EXPECT_EQ(IJ2EEMsrData::InterfaceID, ISARMMsrData::InterfaceID);
    EXPECT_FALSE(j2ee->IsSARMData());
    EXPECT_TRUE(sarm->IsSARMData());
    EXPECT_TRUE(AsJ2EEMsrData(j2ee.Get()));
    EXPECT_FALSE(AsJ2EEMsrData(sarm.Get()));
    EXPECT_TRUE(AsSARMMsrData(sarm.Get()));
    EXPECT_FALSE(AsSARMMsrData(j2ee.Get()));
    EXPECT_FALSE(AsJ2EEMsrData(nullptr));
    EXPECT_EQ(static_cast<void*>(sarm.As<ISARMMsrData>().Get()), static_cast<void*>(AsSARMMsrData(sarm.Get()).Get()));
}

// The second call must not append the entries again, which the size check below would show as
// twelve instead of six.
TEST(MsrData, RegistrationHoldsTheSixFactoriesInOrder) {
    RegisterDiagnosticsMsrData();
    RegisterDiagnosticsMsrData();  // once per process
    ASSERT_NE(MsrDataRegistry, nullptr);
    struct Entry {
        uint8_t kind;
        const char* typeName;
        bool sarm;
        uint8_t dataKind;
    };
    // The entries with an empty type name belong to kinds 2 and 5 and create data of kind 0, the
    // state in which a row can still be loaded. The named ones create kinds 1 and 2, which loading
    // leaves alone.
    const Entry expected[] = {{2, "", false, 0}, {0, "J2EE Transaction", false, 1}, {4, "URL Request", false, 2},
                              {5, "", true, 0},  {0, "SARM Transaction", true, 1},  {4, "SARM Request", true, 2}};
    const auto& entries = MsrDataRegistry->Entries;
    // Stops the test on a different size, since the loop indexes both lists with the same i.
    ASSERT_EQ(entries.size(), std::size(expected));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].Kind, expected[i].kind) << i;
        EXPECT_EQ(entries[i].TypeName, expected[i].typeName) << i;
        TComPtr<IMsrData> data = entries[i].CreateFunc();
        ASSERT_TRUE(data) << i;
        EXPECT_EQ(data->IsSARMData(), expected[i].sarm) << i;
        // The helper has to fit the family, because the other one would return an empty pointer.
        const uint8_t kind = expected[i].sarm ? AsSARMMsrData(data.Get())->GetKind() : AsJ2EEMsrData(data.Get())->GetKind();
        EXPECT_EQ(kind, expected[i].dataKind) << i;
    }
    // Kind 0 is registered as "J2EE Transaction", so the lookup is case-sensitive.
    EXPECT_EQ(MsrDataRegistry->Find(0, "j2ee transaction"), nullptr);
}

}  // namespace
}  // namespace sba
