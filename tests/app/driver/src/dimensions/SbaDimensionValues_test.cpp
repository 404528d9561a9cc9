// Dimension values from an analysis database, on SQLite and on the PostgreSQL server: value
// queries with and without the value cache, notifications, tree path types, table-based ids and
// the catalogue callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "AnalysisDatabaseConfig.h"
#include "Dialogs.h"
#include "IniFiles.h"
#include "PgAnalysisDatabase.h"
#include "PgTestServer.h"
#include "SbaConstants.h"
#include "SbaContinuousDimension.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDiscreteDimension.h"
#include "SbaIdsDimension.h"
#include "SbaMetadataDataModule.h"
#include "SbaRelatedContinuousDimension.h"
#include "SbaSettings.h"
#include "SchemaScript.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {
namespace {

using test::TBackend;

// The callback is a plain function without a context argument, so the catalogue it answers with
// has to be a file-level variable. Left null, it plays a callback that has no catalogue to offer.
TSba_MetadataDataModule* callbackCatalogue = nullptr;
TSba_MetadataDataModule* CallbackCatalogue() { return callbackCatalogue; }

// A fresh analysis database of the backend's kind with a few rows, and its catalogue module.
class DimensionValues : public ::testing::TestWithParam<TBackend> {
protected:
    void SetUp() override {
        ResetSettingsGlobals();
        if (GetParam().Server) {
            SBA_REQUIRE_PG_SERVER();
            // The counter gives each server test of this process its own database name, so a
            // database that was not dropped cannot disturb the next test.
            static int counter = 0;
            name_ = test::PgTestDbName("dim" + IntToStr(++counter));
        }
        const std::string path = dir_.file("run.mdb");
        db_ = std::make_unique<TSba_DatabaseDataModule>(
            test::FreshAnalysisDatabase(GetParam().Server, server_, name_, path, path));
        db_->SetAttached(true);
        ASSERT_TRUE(db_->Connect(false));
        md_.SetDatabase(db_.get());
        // The name x,y contains the list delimiter; the tests on notifications and rejoined names
        // depend on such values.
        for (const char* row : {"1, 'T', 'a', -1", "2, 'T', 'b', -1", "3, 'T', 'c', -1", "4, 'T', 'x,y', -1"})
            Exec(std::string("INSERT INTO [Event_map] ([Event ID], [Event Type], [Event Name], [Describe ID]) VALUES (") +
                 row + ")");
        // Event 4 has no measurement here, so x,y can come only from the map table. Per event the
        // Value column spans 2 to 4, 1 to 6 and 12 to 12; End Time spans 1 to 12 overall and 4.5
        // to 7 for event 2.
        for (const char* row : {"1, 1, 1.0, 2, 1", "2, 1, 3.5, 4, 2", "3, 2, 4.5, 6, 1", "4, 3, 12.0, 12, 3",
                                "5, 2, 7.0, 1, 2"})
            Exec(std::string("INSERT INTO [Event_meter] ([Event Instance ID], [Event ID], [End Time], [Value], "
                             "[Host ID]) VALUES (") +
                 row + ")");
        for (const char* row : {"1, 'h1', 'l1'", "2, 'h2', 'l2'", "3, 'h,3', 'l3'"})
            Exec(std::string("INSERT INTO [Host] ([Host ID], [Host Name], [Host Location]) VALUES (") + row + ")");
        // The third column is the measurement type: path 10 has type 0, paths 11 and 12 type 1, 13
        // type 2 and 14 type 3.
        for (const char* row : {"10, -1, 0, 1", "11, -1, 1, 1", "12, 11, 1, 2", "13, -1, 2, 1", "14, -1, 3, 1"})
            Exec(std::string("INSERT INTO [MsrsTreePath] ([Tree Path ID], [Parent Path ID], [Msr Type], [Msr ID]) "
                             "VALUES (") +
                 row + ")");
    }
    // The order matters. The callback goes first because it hands out md_, then the module lets go
    // of the database before that is destroyed. The server database is dropped last, since
    // PostgreSQL refuses to drop one that still has connections. On SQLite name_ is empty and
    // nothing is dropped.
    void TearDown() override {
        SetDimensionCatalogueCallback(nullptr);
        callbackCatalogue = nullptr;
        md_.SetDatabase(nullptr);
        md_.ClearValueCache();
        db_.reset();
        if (!name_.empty() && server_.Connected()) server_.Execute("DROP DATABASE IF EXISTS [" + name_ + "]");
        ResetSettingsGlobals();
    }

    void Exec(const std::string& sql) { db_->Connection().Execute(sql); }
    // The value goes into the first property column, the bounds of a range into FVal1 and FVal2,
    // and the table it is meant for into Add Info.
    void Notify(const std::string& name, const std::string& value, double f1, double f2, const std::string& table) {
        Exec("INSERT INTO [Notifications] ([Property Name], [Property Value1], [Property Value2], [FVal1], [FVal2], "
             "[IntVal], [Add Info]) VALUES ('" + name + "', '" + value + "', '  ', " + FloatToDotText(f1) + ", " +
             FloatToDotText(f2) + ", -1, '" + table + "')");
    }

    // Sorting is for results whose order is not part of the expectation, such as a query without
    // the cache.
    static std::vector<std::string> Texts(const TSba_Dimension& d, bool sorted = false) {
        std::vector<std::string> r;
        for (int i = 0; i < d.NumValues; ++i) {
            std::string t;
            d.GetValueText(i, t);
            r.push_back(t);
        }
        if (sorted) std::sort(r.begin(), r.end());
        return r;
    }
    // Walks the ids with the dimension's own iterator, so the result is in its storage order.
    // NextId gets the same position as input and output and advances it in place.
    static std::vector<int> IdList(const TSba_IdsDimension& d) {
        std::vector<int> r;
        TSba_IdsDimension::TIdPos pos;
        for (d.FirstId(pos); !d.IsEndId(pos); d.NextId(pos, pos)) r.push_back(d.IdAt(pos));
        return r;
    }
    // Every record ends with a blank, so the expected strings do too.
    static std::string Records(const TSba_Dimension& d) {
        std::string r;
        for (int i = 0; i < d.NumValues; ++i) {
            TRelatedContinuousDimensionValue v;
            d.GetValueRecord(i, v);
            r += v.Name + ":" + FloatToDotText(v.Min) + ".." + FloatToDotText(v.Max) + " ";
        }
        return r;
    }
    static std::string Ranges(const TSba_Dimension& d) {
        std::string r;
        for (int i = 0; i < d.NumValues; ++i) {
            TContinuousDimensionValue v;
            d.GetValueRange(i, v);
            r += FloatToDotText(v.Min) + ".." + FloatToDotText(v.Max) + " ";
        }
        return r;
    }

    // Members are destroyed in reverse order, so the directory goes last, after the connections
    // that may still have a file in it open.
    test::TempDir dir_;
    std::string name_;
    TAdoConnection server_;
    std::unique_ptr<TSba_DatabaseDataModule> db_;
    TSba_MetadataDataModule md_;
    int dialogs_ = 0;
    // Answers modal dialogs with OK so that a test cannot hang, and counts the SQL error forms. A
    // final count of 0 shows that no statement failed with a visible error.
    TScopedModalAnswer answers_{[this](const TDialogRequest& r) {
        if (r.Kind == TDialogKind::ModalForm && r.FormClass == "TSQLErrorForm") ++dialogs_;
        return mrOk;
    }};
};

const char* const kAOrB = "([Event Name] = 'a') or ([Event Name] = 'b')";

TEST_P(DimensionValues, DiscreteValuesWithAndWithoutTheCache) {
    struct {
        bool UseCache;
        const char* Condition;
        std::vector<std::string> Expected;
    } cases[] = {
        {false, "", {"a", "b", "c", "x,y"}},
        {true, "", {"a", "b", "c", "x,y"}},
        {false, kAOrB, {"a", "b"}},
        {true, kAOrB, {"a", "b"}},
    };
    // One object serves all cases, so the shorter list after the full one also shows that a load
    // replaces the discrete values instead of adding to them.
    TSba_DiscreteDimension d("Event Name", "Event_map", &md_);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Condition) + (c.UseCache ? " cached" : ""));
        d.LoadValuesFromDB("Event_meter", c.Condition, c.UseCache);
        EXPECT_EQ(Texts(d, !c.UseCache), c.Expected);
    }
    // The cached record set is in column order; a second dimension of the same column shares it.
    TSba_DiscreteDimension again("Event Name", "Event_map", &md_);
    again.LoadValuesFromDB("Event_meter", "", true);
    EXPECT_EQ(Texts(again), (std::vector<std::string>{"a", "b", "c", "x,y"}));
    // Still one entry, although the same column was loaded through the cache with a condition and
    // by a second dimension.
    EXPECT_EQ(md_.ValueCacheCount(), 1);
    // Without a catalogue nothing changes.
    TSba_DiscreteDimension none("Event Name", "Event_map", nullptr);
    // With no catalogue the load has to leave existing values alone rather than clear them.
    none.AddValue("kept");
    none.LoadValuesFromDB("Event_meter", "", false);
    EXPECT_EQ(Texts(none), (std::vector<std::string>{"kept"}));
    EXPECT_EQ(dialogs_, 0);
}

TEST_P(DimensionValues, RangesAndRelatedRangesAlsoWhileSqlErrorsAreHidden) {
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden" : "shown");
        db_->SetHideSqlErrors(hidden);
        TSba_ContinuousDimension c("End Time", "Event_meter", &md_);
        c.LoadValuesFromDB("Event_meter", "", false);
        // Unlike the discrete values, ranges accumulate: the second load appends 4.5 to 7 behind
        // the 1 to 12 of the first. That is why the related dimension below is cleared before it
        // is loaded again.
        c.LoadValuesFromDB("Event_meter", "[Event ID] = 2", false);
        EXPECT_EQ(Ranges(c), "1..12 4.5..7 ");

        TSba_RelatedContinuousDimension r("Value", "Event_meter", &md_);
        r.SetBaseDimension("Event Name");
        r.LoadValuesFromDB("Event_meter", "", true);
        EXPECT_EQ(Records(r), "a:2..4 b:1..6 c:12..12 ");
        r.ClearValues();
        r.LoadValuesFromDB("Event_meter", kAOrB, false);
        EXPECT_EQ(Records(r), "a:2..4 b:1..6 ");

        // A statement that fails gives no values.
        TSba_ContinuousDimension missing("End Time", "Event_meter", &md_);
        // The table does not exist. Besides yielding no values, the failure must leave the shared
        // metadata query closed, whether errors are hidden or shown.
        missing.LoadValuesFromDB("NoSuch_meter", "", false);
        EXPECT_EQ(missing.NumValues, 0);
        EXPECT_FALSE(md_.MetaDataQuery().Active());
    }
}

TEST_P(DimensionValues, TreePathIdsReadOnlyTheirMeasurementType) {
    struct {
        const char* MainTable;
        std::vector<int> Expected;
    } cases[] = {
        {"Event_meter", {10}},     {"BREAKDOWN_METER", {11, 12}}, {"breakdown_meter", {11, 12}},
        {"J2EETBD_meter", {13}},   {"sqlbd_METER", {14}},
        {"URL_meter", {}},  // the caller's condition stays: no type 99
    };
    for (bool useCache : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.MainTable) + (useCache ? " cached" : ""));
            TSba_IdsDimension d("Tree Path ID", "MsrsTreePath", &md_);
            // The 99 put in beforehand must be gone after the load, also when the query finds no
            // rows.
            d.AddId(99);
            // For the meter tables it knows, the dimension uses the type of the table in place of
            // this condition: BREAKDOWN_METER reads type 1 and gives 11 and 12. Upper and lower
            // case in the table name make no difference.
            d.LoadValuesFromDB(c.MainTable, "([Msr Type] = 99)", useCache);
            EXPECT_EQ(IdList(d), c.Expected);
        }
    }
    TSba_IdsDimension hosts("Host ID", "Host", &md_);
    // For ids based on a table the caller's condition applies as given, and the second load
    // replaces the result of the first.
    hosts.SetTableBased("Host");
    hosts.LoadValuesFromDB("Event_meter", "[Host ID] > 1", false);
    EXPECT_EQ(IdList(hosts), (std::vector<int>{2, 3}));
    hosts.LoadValuesFromDB("Event_meter", "[Host ID] <> 2", true);
    EXPECT_EQ(IdList(hosts), (std::vector<int>{1, 3}));
    EXPECT_EQ(dialogs_, 0);
}

TEST_P(DimensionValues, NotificationsGiveTheValuesWithoutAQuery) {
    // The tables do not exist: a value query would fail and show its dialog.
    Notify("Event Name", "x,y,x", 0, 0, "*");
    // A notification counts when its table is the dimension's own or the asterisk. The one for
    // OtherTable below fits neither and must be passed over.
    Notify("Script Name", "s1", 0, 0, "NoSuchScript");
    Notify("Host Name", "ignored", 0, 0, "OtherTable");
    Notify("End Time", "dummy", 1.5, 9, "NoSuchMeter");
    TSba_DiscreteDimension events("Event Name", "NoSuchMap", &md_);
    events.LoadValuesFromDB("Event_meter", "", false);
    // The notified text x,y,x is split at the commas and the repeated x is dropped.
    EXPECT_EQ(Texts(events), (std::vector<std::string>{"x", "y"}));
    TSba_DiscreteDimension scripts("Script Name", "NoSuchScript", &md_);
    scripts.LoadValuesFromDB("Event_meter", "", true);
    EXPECT_EQ(Texts(scripts), (std::vector<std::string>{"s1"}));
    TSba_ContinuousDimension times("End Time", "NoSuchMeter", &md_);
    times.LoadValuesFromDB("NoSuchMeter", "", false);
    // A range takes its bounds from the two number columns; the text "dummy" plays no part.
    EXPECT_EQ(Ranges(times), "1.5..9 ");
    EXPECT_EQ(dialogs_, 0);

    // Another table's notification is not the dimension's: the query runs.
    TSba_DiscreteDimension hosts("Host Name", "Host", &md_);
    // False tells the caller that no notification applied, which is what lets LoadValuesFromDB go
    // on to the query.
    EXPECT_FALSE(hosts.LoadValuesFromNotifications());
    hosts.LoadValuesFromDB("Event_meter", "", true);
    EXPECT_EQ(Texts(hosts), (std::vector<std::string>{"h,3", "h1", "h2"}));
}

TEST_P(DimensionValues, TableIdsAreWrittenAsTheirFirstColumnAndReadBack) {
    TSba_IdsDimension d("Host ID", "Host", &md_);
    d.SetTableBased("Host");
    // Id 7 has no row in Host, to show what becomes of an id that cannot be turned into a name.
    for (int id : {3, 1, 7}) d.AddId(id);
    TMemIniFile ini;
    // With false as the last argument names are written instead of numbers, and UseIds=0 records
    // this for the reader.
    d.SaveToIni(ini, "S", false);
    // The ids go out as 1, 3, 7: h1, then h,3 with its comma escaped as \c, then an empty item for
    // 7, which leaves the trailing comma.
    EXPECT_EQ(ini.ReadString("S", "Values", ""), "h1,h\\c3,");  // 7 has no row
    EXPECT_FALSE(ini.ReadBool("S", "UseIds", true));
    EXPECT_EQ(ini.ReadString("S", "BasedOnTableName", ""), "Host");

    auto back = TSba_IdsDimension::CreateFromIni(ini, "S", &md_);
    // The empty item matches no row and is skipped, so 7 does not survive the round trip.
    EXPECT_EQ(IdList(*back), (std::vector<int>{1, 3}));

    std::string text, name, extra;
    back->GetValuesText(true, text);
    // The display text is not escaped, so the comma within h,3 looks just like the one between the
    // values. It is not meant to be split again.
    EXPECT_EQ(text, "(h1,h,3)");
    TSba_IdsDimension::TIdPos pos;
    back->FirstId(pos);
    // The name is the first column after the id, and the extra text is the one that follows it,
    // here the location.
    ASSERT_TRUE(back->GetValueTexts(pos, name, extra));
    EXPECT_EQ(name, "h1");
    EXPECT_EQ(extra, "l1");
    int32_t id = 0;
    EXPECT_TRUE(back->ValueToId("h2", id));
    EXPECT_EQ(id, 2);
    // The lookup of a name is case-sensitive, and 7 again has no text because it has no row.
    EXPECT_FALSE(back->ValueToId("H2", id));
    EXPECT_FALSE(back->IdToValueText(7, text));

    // The rows stay with the dimension after the catalogue clears its cache.
    md_.ClearValueCache();
    ASSERT_TRUE(back->IdToValueText(3, text));
    EXPECT_EQ(text, "h,3");

    // Without ids the output text is emptied and has no brackets; the variable still held h,3 from
    // above.
    TSba_IdsDimension empty("Host ID", "Host", &md_);
    empty.SetTableBased("Host");
    empty.GetValuesText(true, text);
    EXPECT_EQ(text, "");
}

TEST_P(DimensionValues, CheckValsUsesItsCatalogueOrTheCallback) {
    // Turns the outcome into text: the message of the exception, or an empty string when the check
    // passes.
    auto message = [](TSba_IdsDimension& d) {
        try {
            d.CheckVals();
            return std::string();
        } catch (const Exception& e) {
            return e.Message();
        }
    };
    // A tree has no table of names to check against, so the call is refused even though a
    // catalogue is present.
    TSba_IdsDimension tree("Tree Path ID", "MsrsTreePath", &md_);
    EXPECT_EQ(message(tree), "TSba_IdsDimension.CheckVals - not applicable when IsTree");

    TSba_IdsDimension orphan("Host ID", "Host", nullptr);
    orphan.SetTableBased("Host");
    EXPECT_EQ(message(orphan), "TSba_IdsDimension.CheckVals - m_MetadataModule = nil");
    SetDimensionCatalogueCallback(&CallbackCatalogue);
    EXPECT_EQ(message(orphan), "TSba_IdsDimension.CheckVals - m_MetadataModule = nil");  // it answers nil
    // The same object now passes, so the callback is asked again on each check and an earlier null
    // answer is not remembered.
    callbackCatalogue = &md_;
    EXPECT_EQ(message(orphan), "");
    std::string text;
    EXPECT_TRUE(orphan.IdToValueText(2, text));
    EXPECT_EQ(text, "h2");

    // Text values in a file read through the callback's catalogue too.
    TMemIniFile ini;
    ini.SetText("[S]\nDimension=Host ID\nInternalDimName=Host ID\nDimensionTableName=Host\nBasedOnTableName=Host\n"
                "UseIds=0\nValues=h2,nobody,h\\c3\n");
    auto read = TSba_IdsDimension::CreateFromIni(ini, "S", nullptr);
    // The name h2 gives id 2, nobody matches no row and is dropped without an error, and h\c3 is
    // unescaped to h,3 before the lookup, giving 3.
    EXPECT_EQ(IdList(*read), (std::vector<int>{2, 3}));

    TSba_IdsDimension wrongTable("Host ID", "Host", &md_);
    // The catalogue is there but the table is not, so the error names the table and the column
    // that could not be loaded.
    wrongTable.SetTableBased("NoSuchTable");
    EXPECT_EQ(message(wrongTable), "GetListOrVals( NoSuchTable, Host ID) failed");
}

TEST_P(DimensionValues, RelatedNamesWithCommasAreRejoinedAndWrittenBack) {
    TMemIniFile ini;
    ini.SetText("[S]\nDimension=Value\nDimensionTableName=Event_meter\nBaseDimension=Event Name\n"
                "Values=1,2,x,y,3,4,c\n");
    // Seven items are no multiple of three, which starts the repair. After 1 and 2 the text x is
    // no event name, but joined with the next item it is x,y; then 3,4,c follows as a normal
    // triple.
    auto r = TSba_RelatedContinuousDimension::CreateFromIni(ini, "S", &md_);
    EXPECT_EQ(Records(*r), "x,y:1..2 c:3..4 ");
    // Reading changes the ini object: the repaired list is written back with <#> as separator, so
    // the next read splits it into clean triples although a name contains a comma.
    EXPECT_EQ(ini.ReadString("S", "ValuesSeperator", ""), "<#>");
    EXPECT_EQ(ini.ReadString("S", "Values", ""), "1<#>2<#>x,y<#>3<#>4<#>c");
    auto again = TSba_RelatedContinuousDimension::CreateFromIni(ini, "S", &md_);
    EXPECT_EQ(Records(*again), "x,y:1..2 c:3..4 ");

    // A name matching no base value takes the rest of the list; a trailing part triple is dropped.
    ini.SetText("[S]\nDimension=Value\nDimensionTableName=Event_meter\nBaseDimension=Event Name\n"
                "Values=1,2,q,r,3\n");
    EXPECT_EQ(Records(*TSba_RelatedContinuousDimension::CreateFromIni(ini, "S", &md_)), "q,r,3:1..2 ");

    // Without base values there is no repair.
    ini.SetText("[S]\nDimension=Value\nDimensionTableName=Event_meter\nBaseDimension=No Such Column\n"
                "Values=1,2,x,y\n");
    // The four items would need joining as above, but this base column yields no names to compare
    // with, so the list is rejected.
    EXPECT_THROW(TSba_RelatedContinuousDimension::CreateFromIni(ini, "S", &md_), EIniFileException);
}

// Runs each test once per backend. The names become part of the test names, so they must be unique
// and, by the rules of GoogleTest, hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Backends, DimensionValues,
                         ::testing::Values(TBackend{"Sqlite", false}, TBackend{"Postgres", true}),
                         [](const ::testing::TestParamInfo<TBackend>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace sba
