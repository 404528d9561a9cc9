// Fact-table metadata: built from the catalogue of an analysis database (SQLite and the PostgreSQL
// server), written to and read from the metadata cache file, and its answers about tables,
// dimensions, events, time bounds and graph data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <sys/stat.h>

#include "AnalysisDatabaseConfig.h"
#include "IniFiles.h"
#include "PgAnalysisDatabase.h"
#include "PgTestServer.h"
#include "SbaContinuousDimension.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDiscreteDimension.h"
#include "SbaIdsDimension.h"
#include "SbaMainFactTableInfo.h"
#include "SbaMetadataDataModule.h"
#include "SbaMetadataInfo.h"
#include "SbaRCDimensionData.h"
#include "SbaRelatedContinuousDimension.h"
#include "SbaSettings.h"
#include "SchemaScript.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {
namespace {

// Kind, flags and values of a dimension, as its own cache section holds them.
std::string Describe(TSba_Dimension& d) {
    // Each dimension is saved under the same section name "D", so the text does not depend on its
    // table or slot. Two dimensions give equal texts when their class and every saved key agree,
    // which lets the round-trip test compare a built object with one read back.
    TMemIniFile ini;
    d.SaveToIni(ini, "D", true);
    return std::string(d.ClassName()) + "\n" + ini.GetText();
}

// Works for dimensions whose values are named ranges. The records stay in stored order and each
// ends with a space, as in "A:1..2 B:3..4 ", so comparing the text also checks the order and that
// no record is extra or missing.
std::string Records(const TSba_Dimension& d) {
    std::string r;
    for (int i = 0; i < d.NumValues; ++i) {
        TRelatedContinuousDimensionValue v;
        d.GetValueRecord(i, v);
        r += v.Name + ":" + FloatToDotText(v.Min) + ".." + FloatToDotText(v.Max) + " ";
    }
    return r;
}

// Lists the names in slot order, for tests about what RemoveDimension or the building of a table
// does to the order.
std::vector<std::string> Names(const TSba_MainFactTableInfo& t) {
    std::vector<std::string> r;
    for (int i = 0; i < t.Count(); ++i) r.push_back(t.GetDimension(i)->Dimension);
    return r;
}

// ---- Without a database: objects read from cache texts

class MetadataCache : public ::testing::Test {
protected:
    // The settings are global to the process. Resetting them before and after each test keeps
    // values left by another test out of this one, and the other way round.
    void SetUp() override { ResetSettingsGlobals(); }
    void TearDown() override { ResetSettingsGlobals(); }

    // The object read from a cache file with this text, beside the database "run.mdb".
    std::unique_ptr<TSba_MetadataInfo> Read(const std::string& text) {
        // CreateFromCache gets the database path and derives run.mtd from it, so the two names
        // must share their stem. The database pointer is null: when the text is refused, the
        // fallback has nothing to build from and the result holds no tables.
        dir_.write("run.mtd", text);
        return TSba_MetadataInfo::CreateFromCache(dir_.file("run.mdb"), nullptr);
    }

    // One directory per test. A second Read in the same test overwrites run.mtd, so an object read
    // earlier does not stand for the file's present content.
    test::TempDir dir_;
};

// Event_meter with events, End Time, a related Value and a result; a breakdown table; a table
// whose Event Type is a range.
const char* const kSession =
    "[General]\nTableCount=3\n"
    "[Table_0]\nFactTableName=Event_meter\nDimensionCount=5\n"
    "[Event_meter_Dim0]\nDimension=Event Type\nDimensionTableName=Event_map\nNumValues=1\nValues=Transaction\n"
    "[Event_meter_Dim1]\nDimension=Event Name\nDimensionTableName=Event_map\nNumValues=3\nValues=Trans1,Trans2,Login\n"
    "[Event_meter_Dim2]\nDimension=End Time\nDimensionTableName=Event_meter\nDimensionType=Continuous\n"
    "NumValues=1\nValues=0,120\n"
    "[Event_meter_Dim3]\nDimension=Value\nDimensionTableName=Event_meter\nDimensionType=RelatedContinuous\n"
    "BaseDimension=Event Name\nNumValues=4\nValues=1,2,A,3,4,B,0,5,a,7,8,C\n"
    "[Event_meter_Dim4]\nDimension=Result Name\nDimensionTableName=Result\nNumValues=1\nValues=res1\n"
    "[Table_1]\nFactTableName=Breakdown_meter\nDimensionCount=3\n"
    "[Breakdown_meter_Dim0]\nDimension=Event Name\nDimensionTableName=Breakdown_map\nNumValues=1\nValues=page\n"
    "[Breakdown_meter_Dim1]\nDimension=First Buffer\nDimensionTableName=Breakdown_meter\n"
    "DimensionType=Continuous\nNumValues=1\nValues=0,2\n"
    "[Breakdown_meter_Dim2]\nDimension=Size\nDimensionTableName=Breakdown_meter\n"
    "DimensionType=Continuous\nNumValues=1\nValues=0,0\n"
    "[Table_2]\nFactTableName=Odd_meter\nDimensionCount=2\n"
    "[Odd_meter_Dim0]\nDimension=Kind\nDimensionTableName=Odd_meter\nDimensionType=Continuous\n"
    "NumValues=1\nValues=1,2\n"
    "[Odd_meter_Dim1]\nDimension=Late\nDimensionTableName=Odd_meter\nDimensionType=Continuous\n"
    "NumValues=1\nValues=-5,-1\n";

// The suffix after the last dot of the file name is replaced, so "run.v2.mdb" keeps its ".v2". In
// "/s.d/run" the dot belongs to a directory, and ".mtd" is appended instead of cutting the path
// there.
TEST_F(MetadataCache, CacheNameReplacesTheLastExtension) {
    const struct {
        const char* Database;
        const char* Cache;
    } cases[] = {{"run.mdb", "run.mtd"},
                 {"/s/run.v2.mdb", "/s/run.v2.mtd"},
                 {"/s.d/run", "/s.d/run.mtd"},
                 {"C:\\s.d\\run.mdb", "C:\\s.d\\run.mtd"}};
    for (const auto& c : cases) EXPECT_EQ(TSba_MetadataInfo::MetadataCacheName(c.Database), c.Cache) << c.Database;
}

// DimensionType selects both class and flags: left out it gives a plain discrete dimension,
// DiscreteNumber and Sequential give the same class with one flag set, and ContinuousNumber gives
// a range dimension whose IsContinuous is false.
TEST_F(MetadataCache, ReadsTablesAndDimensionKindsWithTheirDefaults) {
    auto info = Read(
        "[Table_0]\nFactTableName=Event_meter\nDimensionCount=4\n"
        "[Event_meter_Dim0]\nDimension=Host Name\nDimensionTableName=Host\nNumValues=2\nValues=h1,h2\n"
        "[Event_meter_Dim1]\nDimension=Vuser\nDimensionTableName=VuserId\nDimensionType=DiscreteNumber\n"
        "[Event_meter_Dim2]\nDimension=Step\nDimensionTableName=S\nDimensionType=Sequential\n"
        "[Event_meter_Dim3]\nDimension=Count\nDimensionTableName=S\nDimensionType=ContinuousNumber\n"
        "NumValues=1\nValues=1,3\n"
        "[Table_1]\nFactTableName=Monitor_meter\n"
        "[Table_2]\nFactTableName=Error_meter\nDimensionCount=0\n");
    // Without TableCount two table sections are read; Table_1 has no DimensionCount.
    ASSERT_EQ(info->Count(), 2);
    // A cache that was read successfully needs no rewriting, so the flag starts out false.
    EXPECT_FALSE(info->CacheOutOfDate);
    TSba_MainFactTableInfo* t = info->GetFactTable(0);
    EXPECT_TRUE(t->FromCache());
    EXPECT_EQ(t->TableName(), "Event_meter");
    ASSERT_EQ(t->Count(), 4);
    auto* host = dynamic_cast<TSba_DiscreteDimension*>(t->GetDimension(0));
    ASSERT_NE(host, nullptr);
    EXPECT_FALSE(host->IsNumber);
    EXPECT_EQ(host->NumValues, 2);
    auto* vuser = dynamic_cast<TSba_DiscreteDimension*>(t->GetDimension(1));
    ASSERT_NE(vuser, nullptr);
    EXPECT_TRUE(vuser->IsNumber);
    auto* step = dynamic_cast<TSba_DiscreteDimension*>(t->GetDimension(2));
    ASSERT_NE(step, nullptr);
    EXPECT_TRUE(step->Sequential);
    auto* count = dynamic_cast<TSba_ContinuousDimension*>(t->GetDimension(3));
    ASSERT_NE(count, nullptr);
    EXPECT_FALSE(count->IsContinuous);
    // Dimensions read from the cache are tied to the metadata module of the info object that read
    // them, not to one of their own.
    EXPECT_EQ(t->GetDimension(3)->MetadataModule(), info->MetadataModule());
    EXPECT_EQ(info->GetFactTable(1)->TableName(), "Monitor_meter");
    EXPECT_EQ(info->GetFactTable(1)->Count(), 0);
    EXPECT_TRUE(info->GetFactTable(1)->FromCache());
    // An index past the last table gives null instead of an error, so callers can use it as an end
    // test but must check the pointer.
    EXPECT_EQ(info->GetFactTable(2), nullptr);
}

// The count decides, not the sections: with TableCount=-3 the existing Table_0 is not taken up.
// The object then counts as not cached, and CacheOutOfDate asks for the cache to be written.
TEST_F(MetadataCache, NoTableIsNoCache) {
    // Built from the database instead (here none: no table).
    for (const char* text : {"[General]\nTableCount=0\n", "[General]\nTableCount=-3\n[Table_0]\nFactTableName=X\n"}) {
        auto info = Read(text);
        EXPECT_EQ(info->Count(), 0) << text;
        EXPECT_TRUE(info->CacheOutOfDate) << text;
    }
}

// Both counts come from the file, so they are bounded while reading. Of 40 listed tables, indexes
// 0 to 30 are kept, and of 150 dimensions the first 100. The surplus is dropped without rejecting
// the cache, since T0 and T30 are still there.
TEST_F(MetadataCache, CapsTheCountsOfTablesAndDimensions) {
    std::string text = "[General]\nTableCount=40\n";
    for (int i = 0; i < 40; ++i)
        text += "[Table_" + std::to_string(i) + "]\nFactTableName=T" + std::to_string(i) + "\nDimensionCount=" +
                (i == 0 ? "150" : "0") + "\n";
    for (int j = 0; j < 150; ++j)
        text += "[T0_Dim" + std::to_string(j) + "]\nDimension=D" + std::to_string(j) + "\nDimensionTableName=T0\n";
    auto info = Read(text);
    EXPECT_EQ(info->Count(), 31);
    EXPECT_EQ(info->GetFactTable(0)->Count(), 100);
    EXPECT_EQ(info->GetFactTable(30)->TableName(), "T30");
}

TEST_F(MetadataCache, FindsTablesAndDimensionsWithoutRegardToCase) {
    // The appended [General] section repeats the count kSession already has, so three tables are
    // read whichever of the two sections is used.
    auto info = Read(std::string(kSession) + "[General]\nTableCount=3\n");
    EXPECT_EQ(info->FindFactTable("event_meter")->TableName(), "Event_meter");
    EXPECT_EQ(info->FindFactTable("BREAKDOWN_METER")->TableName(), "Breakdown_meter");
    // An unknown name gives the default table, and nothing without it.
    EXPECT_EQ(info->FindFactTable("Nope_meter")->TableName(), "Event_meter");
    // The fallback itself is looked up by name. When it names no table the result is null, so a
    // caller who changes DefaultFactTable has to expect null for unknown names.
    info->DefaultFactTable = "Missing";
    EXPECT_EQ(info->FindFactTable("Nope_meter"), nullptr);

    TSba_MainFactTableInfo* t = info->GetFactTable(0);
    EXPECT_EQ(t->FindDimension("end time"), t->GetDimension(2));
    EXPECT_EQ(t->FindDimension("Nope"), nullptr);
    // The answer is the dimension's name, not the object; it still has to be passed to
    // FindDimension to reach the values.
    EXPECT_EQ(TSba_MetadataInfo::GetEventTypeDimension(t), "Event Type");
}

// Slots are kept without gaps but not in order: removing A from A, B, C gives C, B. A loop that
// removes while counting upwards would therefore skip the dimension moved into the current slot.
// Removing an unknown name changes nothing.
TEST_F(MetadataCache, RemoveDimensionMovesTheLastIntoTheFreedSlot) {
    auto info = Read(
        "[General]\nTableCount=1\n[Table_0]\nFactTableName=T\nDimensionCount=3\n"
        "[T_Dim0]\nDimension=A\nDimensionTableName=T\n[T_Dim1]\nDimension=B\nDimensionTableName=T\n"
        "[T_Dim2]\nDimension=C\nDimensionTableName=T\n");
    TSba_MainFactTableInfo* t = info->GetFactTable(0);
    t->RemoveDimension("nope");
    EXPECT_EQ(t->Count(), 3);
    t->RemoveDimension("a");
    EXPECT_EQ(Names(*t), (std::vector<std::string>{"C", "B"}));
    EXPECT_EQ(t->GetDimension(2), nullptr);
}

// The event type has to be a value of Event Type, and the name a value of Event Name, compared
// with case; a trailing star matches by prefix, so "Tra*" finds Trans1. "*DimName=" asks for a
// table and a range dimension instead: End Time with 0..120 has data, Late with -5..-1 has none,
// and neither does a discrete or related one. A dimension name with a space must be quoted.
// Unknown_meter succeeds through the default table, as in FindFactTable.
TEST_F(MetadataCache, GraphDataOfTemplateEntries) {
    auto info = Read(kSession);
    const struct {
        const char* EventType;
        const char* Name;
        bool Expected;
    } cases[] = {
        {"", "", true},
        {"Transaction", "", true},
        {"Rendezvous", "", false},
        {"Rendezvous", "Trans1", false},
        {"", "Trans1", true},
        {"", "Trans", false},
        {"", "Tra*", true},
        {"", "tra*", false},
        {"", "*", true},
        {"", "*DimName=Event_meter End Time", false},
        {"", "*DimName=Event_meter \"End Time\"", true},
        {"", "*DimName=  Event_meter;\"End Time\"", true},
        {"", "*DimName=Unknown_meter \"End Time\"", true},
        {"", "*DimName=Event_meter Value", false},
        {"", "*DimName=Event_meter \"Event Name\"", false},
        {"", "*DimName=Odd_meter Late", false},
        {"", "*dimname=Event_meter \"End Time\"", false},
        {"BreakDown", "anything", true},
    };
    // An unknown event type such as Rendezvous fails even with the existing name Trans1, while
    // BreakDown ignores the name and goes by the signs tested in
    // BreakdownDataNeedsTwoOfItsThreeSigns.
    for (const auto& c : cases)
        EXPECT_EQ(info->HasGraphData(c.EventType, c.Name), c.Expected) << c.EventType << " / " << c.Name;

    // The list is split at commas and one entry with data is enough: Nope has none, Login has. The
    // event type applies to each entry, so Rendezvous makes the same Login fail.
    EXPECT_TRUE(info->HasTemplateData("", "Nope,Login"));
    EXPECT_FALSE(info->HasTemplateData("", "Nope,Other"));
    EXPECT_FALSE(info->HasTemplateData("Rendezvous", "Login"));
    EXPECT_FALSE(info->HasTemplateData("", ""));  // an empty list, although an empty name has data
    EXPECT_TRUE(info->HasGraphData("", ""));
}

TEST_F(MetadataCache, BreakdownDataNeedsTwoOfItsThreeSigns) {
    // Event Name and First Buffer count; Size (Max 0) does not.
    std::string text = kSession;
    EXPECT_TRUE(Read(text)->HasGraphData("BreakDown", ""));
    // The search stops at First Buffer's section, because End Time's "Values=0,120" already
    // differs in the tenth character. With its maximum at 0 First Buffer no longer counts, which
    // leaves Event Name as the single sign, one short of the two needed.
    text.replace(text.find("Values=0,2"), 10, "Values=0,0");
    EXPECT_FALSE(Read(text)->HasGraphData("BreakDown", ""));
}

// An empty dimension name stands for Event Type. Values are compared with case, unlike the names
// of tables and dimensions, so "login" is not found although Login is.
TEST_F(MetadataCache, EventTypesOfDiscreteDimensionsOnly) {
    auto info = Read(kSession);
    EXPECT_TRUE(info->HasEventType("Transaction", ""));
    EXPECT_TRUE(info->HasEventType("Login", "Event Name"));
    EXPECT_FALSE(info->HasEventType("login", "Event Name"));
    // A dimension that no table has is an ordinary "no", not an error.
    EXPECT_FALSE(info->HasEventType("Nothing", "Missing Dimension"));
    // Odd_meter's Kind is a range: asking it is a cast error.
    EXPECT_THROW(info->HasEventType("x", "Kind"), EInvalidCast);
}

TEST_F(MetadataCache, MergedRelatedDimensionCoversEachBaseValue) {
    auto info = Read(kSession);
    TSba_MainFactTableInfo* t = info->GetFactTable(0);
    // The base is a free-standing dimension without a metadata module. The merge needs just its
    // list of values, so it can hold fewer names than the table's own Event Name.
    TSba_DiscreteDimension base("Event Name", "Event_map", nullptr);
    base.AddValue("A");
    base.AddValue("B");
    // The caller owns the result. It is a new dimension that takes over name, table and base from
    // the table's Value.
    std::unique_ptr<TSba_RelatedContinuousDimension> merged = t->CreateMergedRelatedDimension("value", base);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->Dimension, "Value");
    EXPECT_EQ(merged->DimensionTableName, "Event_meter");
    EXPECT_EQ(merged->BaseDimension, "Event Name");
    // Walked from the last record: "a" first (it stands for "A" too), C is no base value.
    EXPECT_EQ(Records(*merged), "a:0..5 B:3..4 ");
    // The source keeps its four records in their order: merging works on a copy.
    EXPECT_EQ(Records(*t->FindDimension("Value")), "A:1..2 B:3..4 a:0..5 C:7..8 ");
    // Event Name is a discrete dimension, not a related range, so there is nothing to merge and
    // the result is null. Callers must check for it.
    EXPECT_EQ(t->CreateMergedRelatedDimension("Event Name", base), nullptr);
}

TEST_F(MetadataCache, ValueDimensionFromTheImportRanges) {
    auto info = Read(kSession);
    TSba_MainFactTableInfo* t = info->GetFactTable(0);
    TSba_RCDimensionData holder;
    // Each call widens the range stored under the name's index, so 1.5 and 2.5 become 1.5..2.5. A
    // single call gives a range with equal ends, as Login's 4..4 shows.
    holder.UpdateRange("Trans1", 0, 1.5);
    holder.UpdateRange("Trans1", 0, 2.5);
    holder.UpdateRange("Login", 2, 4);  // index 1 stays "NV"
    // Value has records already: nothing changes.
    EXPECT_TRUE(t->LoadValueDimension(&holder));
    EXPECT_EQ(t->FindDimension("Value")->NumValues, 4);
    // Loading leaves a filled dimension as it is, so the values must be cleared before the holder
    // can supply new ones.
    t->FindDimension("Value")->ClearValues();
    EXPECT_TRUE(t->LoadValueDimension(&holder));
    // The unused index 1 leaves no record behind: "NV" does not show up among the values.
    EXPECT_EQ(Records(*t->FindDimension("Value")), "Trans1:1.5..2.5 Login:4..4 ");

    // With two results the holder does not count; without a database nothing loads and the
    // empty dimension goes.
    t->FindDimension("Result Name")->AddValue("res2");
    // Cleared again for the same reason as above; with records in place the load would return true
    // at once and the number of results would not matter.
    t->FindDimension("Value")->ClearValues();
    EXPECT_FALSE(t->LoadValueDimension(&holder));
    // A failed load takes the dimension out of the table, so code that follows must look it up
    // again instead of keeping the pointer from before.
    EXPECT_EQ(t->FindDimension("Value"), nullptr);

    // Breakdown_meter has no Result Name dimension. The load depends on how many results there
    // are, so a missing one is an assertion, not a plain false.
    TSba_MainFactTableInfo* breakdown = info->GetFactTable(1);
    try {
        breakdown->LoadValueDimension(&holder);
        FAIL() << "no assertion";
    } catch (const EAssertionFailed& e) {
        // The text is searched for, not compared whole, so anything else in the assertion's
        // message does not matter here.
        EXPECT_NE(e.Message().find("Result Dimension missing."), std::string::npos) << e.Message();
    }
}

TEST_F(MetadataCache, GivenTimeRangeGoesToEveryEndTime) {
    auto info = Read(kSession);
    // Bounds given by the caller are used as they are; no database is attached from which they
    // could be read. Passing -1 for both, as the database tests do, asks for the range of the rows
    // instead.
    info->LoadTimeRange(5, 60);
    EXPECT_EQ(info->StartTime, 5);
    EXPECT_EQ(info->EndTime, 60);
    TContinuousDimensionValue range;
    info->GetFactTable(0)->FindDimension("End Time")->GetValueRange(0, range);
    EXPECT_EQ(range.Min, 5);
    EXPECT_EQ(range.Max, 60);
    // The cached 0..120 is replaced by 5..60, not joined by a second range.
    EXPECT_EQ(info->GetFactTable(0)->FindDimension("End Time")->NumValues, 1);
}

TEST_F(MetadataCache, WritingKeepsWhatItDoesNotWrite) {
    auto info = Read(kSession);
    // Result Name is in the last slot, so no other dimension moves. The table shrinks from five to
    // four, which leaves the file's section Event_meter_Dim4 without an owner.
    info->GetFactTable(0)->RemoveDimension("Result Name");
    const std::string cache = dir_.file("run.mtd");
    {
        // The block ends before the save, and UpdateFile writes the additions to disk, so
        // SaveMetadataCache meets a file that has them. Table_5 lies beyond the three counted
        // tables.
        TMemIniFile extra(cache);
        extra.WriteString("General", "Owner", "someone");
        extra.WriteString("Table_5", "FactTableName", "Old_meter");
        extra.WriteString("Event_meter_Dim4", "Dimension", "Result Name");
        extra.WriteString("Table_0", "Note", "kept");
        extra.UpdateFile();
    }
    // Set by hand because an object read from a cache starts with false, and the check after the
    // save would then show nothing.
    info->CacheOutOfDate = true;
    info->SaveMetadataCache(dir_.file("run.mdb"));
    EXPECT_FALSE(info->CacheOutOfDate);
    TMemIniFile written(cache);
    EXPECT_EQ(written.ReadInteger("General", "TableCount", -1), 3);
    EXPECT_EQ(written.ReadString("General", "Owner", ""), "someone");
    EXPECT_EQ(written.ReadString("Table_5", "FactTableName", ""), "Old_meter");
    EXPECT_EQ(written.ReadString("Table_0", "Note", ""), "kept");
    EXPECT_EQ(written.ReadInteger("Table_0", "DimensionCount", -1), 4);
    // The section left over stays in the file. It does no harm because DimensionCount is now 4 and
    // reading ends with Event_meter_Dim3.
    EXPECT_TRUE(written.SectionExists("Event_meter_Dim4"));
    // Surplus sections are ignored when the cache is read back.
    auto again = TSba_MetadataInfo::CreateFromCache(dir_.file("run.mdb"), nullptr);
    ASSERT_EQ(again->Count(), 3);
    EXPECT_EQ(again->GetFactTable(0)->Count(), 4);
}

TEST_F(MetadataCache, WriteErrorsReachTheCaller) {
    auto info = Read(kSession);
    // The directory "missing" does not exist, so the file cannot be created. The error is passed
    // on, and callers who can do without a cache must catch it themselves.
    EXPECT_THROW(info->SaveMetadataCache(dir_.file("missing/run.mdb")), EInOutError);
}

// ---- With an analysis database

using test::TBackend;

// Runs each test against a database file and against a database on the PostgreSQL server, both
// filled with the same few rows. Many expected values below are derived from these rows, so
// changing a row here means checking those tests too.
class MetadataInfoDb : public ::testing::TestWithParam<TBackend> {
protected:
    void SetUp() override {
        ResetSettingsGlobals();
        // The counter gives each server test of this process a database name of its own. On the
        // file kind name_ stays empty, which tells TearDown that there is nothing to drop.
        if (GetParam().Server) {
            SBA_REQUIRE_PG_SERVER();
            static int counter = 0;
            name_ = test::PgTestDbName("mdi" + IntToStr(++counter));
        }
        db_ = std::make_unique<TSba_DatabaseDataModule>(
            test::FreshAnalysisDatabase(GetParam().Server, server_, name_, DbPath(), DbPath()));
        db_->SetAttached(true);
        // Exec uses this connection, so it must be open before the inserts. A fatal failure in
        // SetUp makes GoogleTest skip the test body but still run TearDown.
        ASSERT_TRUE(db_->Connect(false));
        for (const char* row : {"1, 'Transaction', 'Trans1', -1", "2, 'Transaction', 'Login', -1"})
            Exec(std::string("INSERT INTO [Event_map] ([Event ID], [Event Type], [Event Name], [Describe ID]) VALUES (") +
                 row + ")");
        // Event 1 is Trans1 and event 2 is Login. Trans1 thus has the values 2 and 4 at times 1.25
        // and 3.5, and Login the value 6 at 12.75, which gives the ranges "Login:6..6 Trans1:2..4"
        // and the time bounds 1.25 to 12.75.
        for (const char* row : {"1, 1, 1.25, 2, 1, 10", "2, 1, 3.5, 4, 1, 10", "3, 2, 12.75, 6, 1, 11"})
            Exec(std::string("INSERT INTO [Event_meter] ([Event Instance ID], [Event ID], [End Time], [Value], "
                             "[Host ID], [Tree Path ID]) VALUES (") +
                 row + ")");
        // A parent column on Event_meter, listed as a dimension.
        Exec("ALTER TABLE [Event_meter] ADD COLUMN [Father ID] Long");
        // All three rows get the same parent, so the dimension later has one value, 7, and not one
        // for each row.
        Exec("UPDATE [Event_meter] SET [Father ID] = 7");
        Exec("INSERT INTO [MetaData] ([Table Name], [Field Name], [Field Number], [Join Table Name], [Dimension], "
             "[Dimension Type], [Related Dimension], [Main Fact Table Flag]) VALUES ('Event_meter', 'Father ID', 17, "
             "'nil', 'yes', 'discrete', 'nil', 'yes')");
        // Without this row Host Name would have no values and, like Script Name, would be dropped
        // while the table is built.
        Exec("INSERT INTO [Host] ([Host ID], [Host Name], [Host Location]) VALUES (1, 'h1', 'l1')");
        // A single result to begin with; the test that needs several adds the second one itself.
        Exec("INSERT INTO [Result] ([Result ID], [Scenario Name], [Result Name]) VALUES (0, 's', 'res1')");
        // Paths 10 and 11 are used by Event_meter rows, 12 by none, so the test can tell used
        // paths from those merely listed.
        for (const char* row : {"10, -1, 0, 1", "11, -1, 0, 2", "12, -1, 1, 1"})
            Exec(std::string("INSERT INTO [MsrsTreePath] ([Tree Path ID], [Parent Path ID], [Msr Type], [Msr ID]) "
                             "VALUES (") +
                 row + ")");
    }
    // The order matters: db_ must close its connection first, because PostgreSQL refuses to drop a
    // database that is still in use. This also runs after a SetUp that was skipped or broke off,
    // hence the checks of name_ and of the server connection.
    void TearDown() override {
        db_.reset();
        if (!name_.empty() && server_.Connected()) server_.Execute("DROP DATABASE IF EXISTS [" + name_ + "]");
        ResetSettingsGlobals();
    }

    // Used for the server kind as well: the cache file is placed beside this path even when the
    // data itself is on the server.
    std::string DbPath() const { return dir_.file("run.mdb"); }
    // Runs on the data module's own connection, the one the metadata objects read through.
    void Exec(const std::string& sql) { db_->Connection().Execute(sql); }

    test::TempDir dir_;
    TAdoConnection server_;
    std::string name_;
    std::unique_ptr<TSba_DatabaseDataModule> db_;
};

TEST_P(MetadataInfoDb, BuildsEveryMainFactTableFromTheCatalogue) {
    for (bool hidden : {false, true}) {
        // Hidden SQL errors only hide the dialog: the tables still get their dimensions.
        db_->SetHideSqlErrors(hidden);
        TSba_MetadataInfo info(db_.get());
        EXPECT_TRUE(info.CacheOutOfDate);
        // The number comes from the schema of a fresh database. A new main fact table there
        // changes it here and in the cache tests below.
        ASSERT_EQ(info.Count(), 13) << hidden;
        TSba_MainFactTableInfo* t = info.FindFactTable("Event_meter");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->TableName(), "Event_meter");
        EXPECT_FALSE(t->FromCache());
        // End Time, Value and Father ID stay without values; empty dimensions (Script Name, ...) are dropped.
        auto* endTime = dynamic_cast<TSba_ContinuousDimension*>(t->FindDimension("End Time"));
        ASSERT_NE(endTime, nullptr) << hidden;
        // Building leaves these ranges unread. LoadTimeRange fills End Time, LoadValueDimensions
        // fills Value and Father ID, and until then being empty does not get them dropped.
        EXPECT_EQ(endTime->NumValues, 0);
        auto* value = dynamic_cast<TSba_RelatedContinuousDimension*>(t->FindDimension("Value"));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->NumValues, 0);
        EXPECT_EQ(value->BaseDimension, "Event Name");
        auto* names = dynamic_cast<TSba_DiscreteDimension*>(t->FindDimension("Event Name"));
        ASSERT_NE(names, nullptr);
        EXPECT_EQ(names->NumValues, 2);
        EXPECT_TRUE(names->ContainsValue("Trans1") && names->ContainsValue("Login"));
        auto* tree = dynamic_cast<TSba_IdsDimension*>(t->FindDimension("Tree Path ID"));
        ASSERT_NE(tree, nullptr);
        EXPECT_TRUE(tree->IsTree());
        // MsrsTreePath holds three paths, but Event_meter uses just 10 and 11, so the ids follow
        // the rows of the fact table.
        EXPECT_EQ(tree->GetIdCount(), 2);
        ASSERT_NE(t->FindDimension("Father ID"), nullptr);
        EXPECT_EQ(t->FindDimension("Father ID")->NumValues, 0);
        EXPECT_NE(t->FindDimension("Host Name"), nullptr);
        EXPECT_EQ(t->FindDimension("Script Name"), nullptr);
        for (int i = 0; i < t->Count(); ++i) {
            const TSba_Dimension* d = t->GetDimension(i);
            if (d->Dimension != "End Time" && d->Dimension != "Value" && d->Dimension != "Father ID") {
                EXPECT_FALSE(d->IsEmpty()) << d->Dimension;
            }
        }
        // The base of Value stands ahead of it.
        const std::vector<std::string> order = Names(*t);
        // std::find gives the end for a missing name, so this comparison is meaningful because
        // both dimensions were found above.
        EXPECT_LT(std::find(order.begin(), order.end(), "Event Name"), std::find(order.begin(), order.end(), "Value"));
        EXPECT_TRUE(info.HasEventType("Transaction", ""));
        EXPECT_FALSE(info.HasSeveralResults());
    }
}

TEST_P(MetadataInfoDb, CacheRoundTripGivesTheSameContent) {
    TSba_MetadataInfo built(db_.get());
    // Time range and values are loaded before saving, since a freshly built object has neither and
    // the cache would hold empty ranges. The -1 bounds and the null holder both stand for reading
    // the database rows.
    built.LoadTimeRange(-1, -1);
    built.LoadValueDimensions(nullptr);
    built.SaveMetadataCache(DbPath());
    EXPECT_FALSE(built.CacheOutOfDate);
    EXPECT_TRUE(std::filesystem::exists(dir_.file("run.mtd")));

    auto read = TSba_MetadataInfo::CreateFromCache(DbPath(), db_.get());
    EXPECT_FALSE(read->CacheOutOfDate);
    EXPECT_EQ(read->Database(), db_.get());
    // Values loaded from the rows stay so through the cache; a holder's values do not.
    EXPECT_TRUE(read->ValuesFromRows);
    ASSERT_EQ(read->Count(), built.Count());
    int dimensions = 0;
    for (int i = 0; i < built.Count(); ++i) {
        TSba_MainFactTableInfo* a = built.GetFactTable(i);
        TSba_MainFactTableInfo* b = read->GetFactTable(i);
        EXPECT_TRUE(b->FromCache());
        EXPECT_EQ(b->MetadataModule(), read->MetadataModule());
        ASSERT_EQ(a->TableName(), b->TableName());
        ASSERT_EQ(a->Count(), b->Count()) << a->TableName();
        for (int j = 0; j < a->Count(); ++j, ++dimensions)
            EXPECT_EQ(Describe(*a->GetDimension(j)), Describe(*b->GetDimension(j))) << a->TableName() << " " << j;
    }
    // Guards against a comparison that passes because there were hardly any dimensions to compare.
    EXPECT_GT(dimensions, 30);
    // The value and time dimensions travelled with their values.
    TSba_MainFactTableInfo* t = read->FindFactTable("Event_meter");
    EXPECT_EQ(Records(*t->FindDimension("Value")), Records(*built.FindFactTable("Event_meter")->FindDimension("Value")));
    EXPECT_EQ(t->FindDimension("Value")->NumValues, 2);
    // A holder's values are not known to be those of the rows.
    TSba_RCDimensionData holder;
    // Even an empty holder clears ValuesFromRows: the flag tells where the load got its values,
    // not whether they differ from the rows.
    built.LoadValueDimensions(&holder);
    built.SaveMetadataCache(DbPath());
    EXPECT_FALSE(TSba_MetadataInfo::CreateFromCache(DbPath(), db_.get())->ValuesFromRows);
    // A fresh catalogue given a holder's values keeps the rows' values apart on the file kind, for the
    // next import to merge with instead of reading these rows again; they travel through the cache.
    const std::string rows = Records(*built.FindFactTable("Event_meter")->RowValues());
    const bool file = !GetParam().Server;
    // This object has not loaded from the rows before, so any row values it keeps were obtained
    // during the load with the holder.
    TSba_MetadataInfo fresh(db_.get());
    TSba_RCDimensionData collected;
    // Neither the name nor 99.5 occurs in the rows, so the two sources cannot be confused in the
    // checks that follow.
    collected.UpdateRange("Collected", 1, 99.5);
    fresh.LoadValueDimensions(&collected);
    EXPECT_FALSE(fresh.ValuesFromRows);
    EXPECT_EQ(fresh.RowValuesKept, file);
    fresh.SaveMetadataCache(DbPath());
    const auto cached = TSba_MetadataInfo::CreateFromCache(DbPath(), db_.get());
    EXPECT_EQ(cached->RowValuesKept, file);
    EXPECT_EQ(cached->RowValuesKnown(), file);
    // The same checks on the object and on its cached copy show that both sets of values survive
    // the file: the holder's as the visible Value dimension, the rows' apart from it.
    for (const TSba_MetadataInfo* info : {&fresh, cached.get()}) {
        const TSba_MainFactTableInfo* e = info->FindFactTable("Event_meter");
        EXPECT_EQ(Records(*e->FindDimension("Value")), "Collected:99.5..99.5 ");
        EXPECT_EQ(e->KeepsRowValues(), file);
        if (file) {
            EXPECT_EQ(Records(*e->RowValues()), rows);
        }
    }
    // Removing rows forgets them.
    cached->ForgetRowValues();
    EXPECT_FALSE(cached->RowValuesKnown());
}

TEST_P(MetadataInfoDb, UnreadableCacheIsRebuiltFromTheDatabase) {
    const struct {
        std::string text;
        // False for the two texts whose TableCount is 0 or -1. Every other text, the empty one
        // included, leaves CacheOutOfDate false after the rebuild.
        bool listsTables;
    } cases[] = {
        // Unknown kind.
        {"[General]\nTableCount=1\n[Table_0]\nFactTableName=Event_meter\nDimensionCount=1\n"
         "[Event_meter_Dim0]\nDimension=X\nDimensionTableName=Event_meter\nDimensionType=Fancy\n",
         true},
        // A damaged section: no table name.
        {"[General]\nTableCount=2\n[Table_0]\nFactTableName=Event_meter\nDimensionCount=0\n"
         "[Table_1]\nFactTableName=Host_meter\nDimensionCount=1\n[Host_meter_Dim0]\nDimension=Host Name\n",
         true},
        // Ranges that are no pairs.
        {"[General]\nTableCount=1\n[Table_0]\nFactTableName=Event_meter\nDimensionCount=1\n"
         "[Event_meter_Dim0]\nDimension=End Time\nDimensionTableName=Event_meter\nDimensionType=Continuous\n"
         "NumValues=1\nValues=1,2,3\n",
         true},
        // Emptied, garbage, another encoding, no table, a listed table without its section.
        {"", true},
        {std::string("\x8f\x01\0[Table_0]\xff", 11), true},
        {std::string("\xff\xfe[\0G\0e\0n\0]\0", 12), true},
        {"[General]\nTableCount=-1\n[Table_0]\nFactTableName=Event_meter\nDimensionCount=0\n", false},
        {"[General]\nTableCount=0\n", false},
        {"[General]\nTableCount=2\n[Table_0]\nFactTableName=Event_meter\nDimensionCount=0\n", true},
    };
    for (const auto& [text, listsTables] : cases) {
        dir_.write("run.mtd", text);
        auto info = TSba_MetadataInfo::CreateFromCache(DbPath(), db_.get());
        ASSERT_EQ(info->Count(), 13) << text;
        // A cache is taken whole or not at all. In the damaged-section case Table_0 is readable by
        // itself, and still no table of the result comes from the file.
        EXPECT_FALSE(info->GetFactTable(0)->FromCache());
        EXPECT_NE(info->FindFactTable("Event_meter")->FindDimension("Event Name"), nullptr);
        // A file that held tables is not rewritten on that account; a save writes the cache anew,
        // without what the damaged file held.
        EXPECT_EQ(info->CacheOutOfDate, !listsTables) << text;
        // Saving writes even when CacheOutOfDate is false; whether a rewrite is due is for the
        // caller to decide from the flag.
        info->SaveMetadataCache(DbPath());
        const TMemIniFile written(dir_.file("run.mtd"));
        EXPECT_EQ(written.ReadInteger("General", "TableCount", 0), 13) << text;
        // Unlike the extras of a readable cache, which a save keeps, sections of a refused file
        // must go, or a later read could take them for valid ones.
        EXPECT_FALSE(written.SectionExists("Host_meter_Dim0")) << text;
        auto again = TSba_MetadataInfo::CreateFromCache(DbPath(), db_.get());
        EXPECT_TRUE(again->GetFactTable(0)->FromCache()) << text;
        EXPECT_FALSE(again->CacheOutOfDate);
    }
    if (GetParam().Server) return;
    // A link in the cache's place is not read through, and the rebuilt cache replaces the link.
    auto built = TSba_MetadataInfo::CreateFromCache(DbPath(), db_.get());
    // The target is a valid cache with a single table, so following the link would show as a count
    // of 1 instead of 13.
    dir_.write("elsewhere.mtd", "[General]\nTableCount=1\n[Table_0]\nFactTableName=Event_meter\nDimensionCount=0\n");
    std::filesystem::remove(dir_.file("run.mtd"));
    std::filesystem::create_symlink(dir_.file("elsewhere.mtd"), dir_.file("run.mtd"));
    auto linked = TSba_MetadataInfo::CreateFromCache(DbPath(), db_.get());
    EXPECT_EQ(linked->Count(), 13);
    EXPECT_TRUE(linked->CacheOutOfDate);
    linked->SaveMetadataCache(DbPath());
    EXPECT_FALSE(std::filesystem::is_symlink(dir_.file("run.mtd")));
    // The target still has its one table: the save replaced the link and did not write through it.
    EXPECT_EQ(TMemIniFile(dir_.file("elsewhere.mtd")).ReadInteger("General", "TableCount", 0), 1);
}

TEST_P(MetadataInfoDb, MissingOrSpecialCacheFilesBuildFromTheDatabase) {
    auto missing = TSba_MetadataInfo::CreateFromCache(DbPath(), db_.get());
    EXPECT_EQ(missing->Count(), 13);
    EXPECT_TRUE(missing->CacheOutOfDate);
    if (GetParam().Server) return;
    // A FIFO in the cache's place would block a reader.
    ASSERT_EQ(::mkfifo(dir_.file("run.mtd").c_str(), 0600), 0);
    // That this call returns at all is the main check. Opening a FIFO for reading waits for a
    // writer, and here there is none, so the kind of file has to be tested before it is opened.
    auto fifo = TSba_MetadataInfo::CreateFromCache(DbPath(), db_.get());
    EXPECT_EQ(fifo->Count(), 13);
    EXPECT_TRUE(fifo->CacheOutOfDate);
}

TEST_P(MetadataInfoDb, TimeRangeFromTheElapsedTimeColumn) {
    TSba_MetadataInfo info(db_.get());
    info.LoadTimeRange(-1, -1);
    // Event_meter's End Time runs from 1.25 to 12.75.
    EXPECT_EQ(info.StartTime, 1);
    EXPECT_EQ(info.EndTime, 12);
    TContinuousDimensionValue range;
    info.FindFactTable("Event_meter")->FindDimension("End Time")->GetValueRange(0, range);
    EXPECT_EQ(range.Min, 1.25);
    EXPECT_EQ(range.Max, 12.75);

    // The table that reads its end times first need not hold the elapsed-time column.
    dir_.write("run.mtd",
               "[General]\nTableCount=2\n[Table_0]\nFactTableName=WebEvent_meter\nDimensionCount=1\n"
               "[WebEvent_meter_Dim0]\nDimension=End Time\nDimensionTableName=WebEvent_meter\n"
               "DimensionType=Continuous\n"
               "[Table_1]\nFactTableName=Event_meter\nDimensionCount=1\n"
               "[Event_meter_Dim0]\nDimension=End Time\nDimensionTableName=Event_meter\nDimensionType=Continuous\n");
    auto cached = TSba_MetadataInfo::CreateFromCache(DbPath(), db_.get());
    ASSERT_EQ(cached->Count(), 2);
    // WebEvent_meter comes first here and SetUp gives it no rows, yet the bounds are still those
    // of Event_meter.
    cached->LoadTimeRange(-1, -1);
    EXPECT_EQ(cached->StartTime, 1);
    EXPECT_EQ(cached->EndTime, 12);
}

TEST_P(MetadataInfoDb, ValueDimensionsFromTheDatabaseAndResults) {
    TSba_MetadataInfo info(db_.get());
    info.LoadValueDimensions(nullptr);
    TSba_MainFactTableInfo* t = info.FindFactTable("Event_meter");
    EXPECT_EQ(Records(*t->FindDimension("Value")), "Login:6..6 Trans1:2..4 ");
    // Tables without Value rows lose the dimension.
    EXPECT_EQ(info.FindFactTable("WebEvent_meter")->FindDimension("Value"), nullptr);
    std::string father;
    ASSERT_EQ(t->FindDimension("Father ID")->NumValues, 1);
    t->FindDimension("Father ID")->GetValueText(0, father);
    EXPECT_EQ(father, "7");
    // With a holder the parents are the indexes it marked used.
    TSba_RCDimensionData holder;
    holder.MarkUsed(3);
    info.LoadValueDimensions(&holder);
    // The load adds to the parents already known: 7 stays at index 0 and the marked index 3
    // follows it.
    ASSERT_EQ(t->FindDimension("Father ID")->NumValues, 2);
    t->FindDimension("Father ID")->GetValueText(1, father);
    EXPECT_EQ(father, "3");

    EXPECT_FALSE(info.HasSeveralResults());
    Exec("INSERT INTO [Result] ([Result ID], [Scenario Name], [Result Name]) VALUES (1, 's', 'res2')");
    // The same object changes its answer after the insert without being reloaded, so it looks at
    // the Result table on each call and not at its own Result Name dimension.
    EXPECT_TRUE(info.HasSeveralResults());
}

TEST_P(MetadataInfoDb, BaseDimensionListedLateMovesAheadOfTheFirstRelatedOnly) {
    if (GetParam().Server) GTEST_SKIP() << "the catalogue order is the same on both kinds";
    // "Aa_meter" sorts before "Event_map": both related ranges come before their base.
    Exec("CREATE TABLE [Aa_meter] ([Event ID] Long, [Resp] Double, [Wait] Double)");
    // Resp and Wait both name Event Name as their base. It belongs to Event_map, which is reached
    // by joining on Event ID, so it enters the list after them.
    const char* rows[] = {
        "'Aa_meter', 'Event ID', 0, 'Event_map', 'no', 'nil', 'nil', 'yes'",
        "'Aa_meter', 'Resp', 1, 'nil', 'yes', 'continuous', 'Event Name', 'yes'",
        "'Aa_meter', 'Wait', 2, 'nil', 'yes', 'continuous', 'Event Name', 'yes'",
        "'Event_map', 'Event ID', 0, 'Aa_meter', 'no', 'nil', 'nil', 'no'",
    };
    for (const char* row : rows)
        Exec(std::string("INSERT INTO [MetaData] ([Table Name], [Field Name], [Field Number], [Join Table Name], "
                         "[Dimension], [Dimension Type], [Related Dimension], [Main Fact Table Flag]) VALUES (") +
             row + ")");
    Exec("INSERT INTO [Aa_meter] ([Event ID], [Resp], [Wait]) VALUES (1, 2, 3)");
    // The table is built on its own, without an info object. The module is declared first so that
    // it outlives the table that points to it.
    TSba_MetadataDataModule md;
    md.SetDatabase(db_.get());
    TSba_MainFactTableInfo t(&md, "Aa_meter", false);
    const std::vector<std::string> names = Names(t);
    ASSERT_EQ(names.size(), 4u);
    // Before: the two ranges, Event Type, Event Name; only the first range traded places.
    EXPECT_EQ(names[0], "Event Name");
    EXPECT_EQ(names[2], "Event Type");
    // Which of the two ranges came first is left open; either order passes as long as one of them
    // was swapped.
    EXPECT_TRUE((names[1] == "Resp" && names[3] == "Wait") || (names[1] == "Wait" && names[3] == "Resp"));
    // Just the event's name is compared, because the range is 2..2 or 3..3 depending on which
    // dimension is in this slot. A record here shows that the range was filled after its base had
    // moved ahead.
    EXPECT_EQ(Records(*t.GetDimension(1)).substr(0, 7), "Trans1:");
}

// The backend's name becomes the suffix of each test name, so a failure shows at once whether the
// file or the server kind is concerned.
INSTANTIATE_TEST_SUITE_P(Backends, MetadataInfoDb,
                         ::testing::Values(TBackend{"Jet", false}, TBackend{"Server", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace sba
