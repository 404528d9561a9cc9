// The conversion of old sessions from each version and kind: versions written at each step, the
// rows per table against the fixture's manifest, the schema each step leaves, and failure.
#include <filesystem>

#include "FileSystem.h"
#include "UpgradeFixture.h"

namespace sba::test {
namespace {

// Takes old sessions through the coded steps, either as a whole with Convert or one step at a time
// by calling the converter's methods, and checks the database and session file left behind. Kinds
// 0 and 1 share most tests and must end alike, while kind 2 needs a server and starts at version
// 1. VersionTrail holds the versions written on the way: from 0 the steps give 1, 2, 3 and 4, and
// the last stretch goes from 4 straight to 7. Row counts are compared with the manifest of the
// session written last.
TEST_F(UpgradeTest, VersionZeroPassesEveryCodedStepAndReachesTheCurrentVersion) {
    for (int kind : {0, 1}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        Write("S" + std::to_string(kind), 0, kind);
        auto data = Load();
        std::unique_ptr<TSba_ConvertVersion> converter;
        // Convert hands the converter out, so that its trail and the path of its template database
        // can still be read after the run.
        ASSERT_TRUE(Convert(*data, &converter));
        EXPECT_EQ(converter->VersionTrail(), (std::vector<int32_t>{1, 2, 3, 4, 7}));
        EXPECT_EQ(VerNo(), 7);
        ExpectManifestRows();
        // Columns dropped and added, names renamed, web rows only in their own table.
        for (const char* column : {"Status2", "Father ID", "Uniq Handle"}) EXPECT_FALSE(HasColumn("Event_meter", column));
        for (const char* column : {"Error Number", "File ID"}) EXPECT_FALSE(HasColumn("Error_meter", column));
        EXPECT_TRUE(HasColumn("Event_meter", "Acount"));
        EXPECT_TRUE(HasColumn("VuserEvent_meter", "Script ID"));
        EXPECT_EQ(Column("SELECT [Vuser End Status Name] FROM VuserEndStatus ORDER BY 1"),
                  (std::vector<std::string>{"Failed", "N/A", "Passed", "Stopped"}));
        EXPECT_EQ(Column("SELECT DISTINCT [Host Location] FROM Host"), (std::vector<std::string>{"N/A"}));
        // The join goes by event name, so 0 means that no measurement of the two web events is
        // left in Event_meter, whatever became of their rows in Event_map.
        EXPECT_EQ(Column("SELECT COUNT(*) FROM Event_meter m JOIN Event_map e ON m.[Event ID] = e.[Event ID] "
                         "WHERE e.[Event Name] IN ('Hits', 'Throughput')"),
                  (std::vector<std::string>{"0"}));
        // Step 1 to 2 takes the template's catalogue.
        EXPECT_EQ(Rows("MetaData"), [&] {
            // Counts the catalogue in the private copy of loader.mdb. The lambda keeps this second
            // connection short: it ends before the checks that follow.
            TAdoConnection c;
            c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" +
                                  QuoteConnectionValue(install_.DataDir() + "loader.mdb"));
            c.Open();
            auto rows = c.ExecuteQuery("SELECT COUNT(*) FROM MetaData");
            return int64_t(rows->Fields(0).AsInteger());
        }());
        // The session file, the metadata cache and the template database.
        const TMemIniFile ini(sessionFile_);
        // The default -1 tells a written 0 from a missing key.
        EXPECT_EQ(ini.ReadInteger("ExsistTemplateGraphs", "NumberOfGraphs", -1), 0);
        EXPECT_EQ(ini.ReadInteger("Result0", "WebGran", -1), 5);
        EXPECT_TRUE(ini.ValueExists("Result0", "ResInSD"));
        EXPECT_FALSE(FileExists(ChangeFileExt(sessionFile_, ".mtd")));
        // The path is copied first because the converter is destroyed on the next line. Its
        // template database has to go with it, which the check after the reset confirms.
        const std::string templateDb = converter->TemplateDatabaseFile();
        converter.reset();
        EXPECT_FALSE(FileExists(templateDb));
    }
}

// The server kind from version 1: step 0 to 1 has no server dialect.
TEST_F(UpgradeTest, TheServerKindPassesTheCodedStepsFromVersionOne) {
    SBA_REQUIRE_PG_SERVER();
    Write("K2", 1, 2);
    auto data = Load();
    std::unique_ptr<TSba_ConvertVersion> converter;
    ASSERT_TRUE(Convert(*data, &converter)) << Log();
    // The session starts at 1, so the trail begins with 2; the remaining versions are those of the
    // other kinds.
    EXPECT_EQ(converter->VersionTrail(), (std::vector<int32_t>{2, 3, 4, 7}));
    EXPECT_EQ(VerNo(), 7);
    ExpectManifestRows();
    for (const char* column : {"Status2", "Father ID", "Uniq Handle"}) EXPECT_FALSE(HasColumn("Event_meter", column));
    EXPECT_TRUE(HasColumn("Event_meter", "Acount"));
    EXPECT_EQ(Column("SELECT [Vuser End Status Name] FROM VuserEndStatus ORDER BY 1"),
              (std::vector<std::string>{"Failed", "N/A", "Passed", "Stopped"}));
    EXPECT_EQ(Column("SELECT DISTINCT [Host Location] FROM Host"), (std::vector<std::string>{"N/A"}));
    // The converter goes before the data it was built on. Both are let go here, ahead of the
    // fixture's own clean-up.
    converter.reset();
    data.reset();
}

// Runs the first step alone. With both web events 10 rows move, 5 for each; without "Throughput"
// in the map the 5 rows of "Hits" remain to be moved. A WebEvent_Meter table that is already there
// is not filled and keeps its 0 rows.
TEST_F(UpgradeTest, StepZeroMovesTheWebRowsAndImportsTheCatalogueRows) {
    struct Case {
        const char* name;
        const char* before;  // statements run on the version-0 database first
        int64_t web;         // rows expected in WebEvent_Meter
    } cases[] = {
        {"both", "", 10},
        {"no throughput", "DELETE FROM Event_map WHERE [Event Name] = 'Throughput'", 5},
        {"table kept", "CREATE TABLE WebEvent_Meter ([Event ID] Long, [Value] Double)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(std::string("W") + std::to_string(&c - cases), 0, 1);
        if (*c.before) {
            TAdoConnection db;
            db.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + QuoteConnectionValue(database_));
            db.Open();
            db.Execute(c.before);
        }
        // Counted after the session is written and before the step runs, since the step adds 16
        // rows to whatever the catalogue holds.
        const int64_t metaBefore = Rows("MetaData");
        auto data = Load();
        std::unique_ptr<TSba_ConvertVersion> converter = std::make_unique<TSba_ConvertVersion>(data.get());
        // Calling the step directly stops the conversion at version 1; Convert would go on to 7
        // and change the tables checked here.
        ASSERT_TRUE(converter->ConvertFrom0To1());
        EXPECT_EQ(VerNo(), 1);
        EXPECT_EQ(Rows("WebEvent_Meter"), c.web);
        EXPECT_EQ(Rows("MetaData"), metaBefore + 16);
        EXPECT_EQ(Column("SELECT COUNT(*) FROM Event_meter m JOIN Event_map e ON m.[Event ID] = e.[Event ID] "
                         "WHERE e.[Event Name] = 'Hits'"),
                  (std::vector<std::string>{"0"}));
        // The text file used for the catalogue import must be gone. Other files may remain in the
        // folder, as the converter is still alive at this point.
        EXPECT_TRUE(std::filesystem::is_empty(install_.TempFolder()) || [&] {
            for (const auto& e : std::filesystem::directory_iterator(install_.TempFolder()))
                if (e.path().filename().string().find("MetaData.txt") != std::string::npos) return false;
            return true;
        }());
    }
}

// The progress values lie at 0.2, 0.4, 0.6, 0.7 and 0.8 of the given range. From 12 to 80 that is
// 25.6, 39.2, 52.8, 59.6 and 66.4, rounded to 26, 39, 53, 60 and 66. From 0 to 15 it is 3, 6, 9,
// 10.5 and 12, where the half goes to the even 10.
TEST_F(UpgradeTest, StepTwoReportsItsProgressAndRebuildsOrAltersTheHosts) {
    struct Case {
        int kind, from, to;
        std::vector<int> progress;  // rounded with halves to even: 10.5 gives 10
    } cases[] = {{0, 12, 80, {26, 39, 53, 60, 66}}, {1, 12, 80, {26, 39, 53, 60, 66}}, {1, 0, 15, {3, 6, 9, 10, 12}}};
    for (const Case& c : cases) {
        const int kind = c.kind;
        SCOPED_TRACE("kind " + std::to_string(kind) + " from " + std::to_string(c.from));
        Write("P" + std::to_string(&c - cases), 2, kind);
        auto data = Load();
        TSba_ConvertVersion converter(data.get());
        // The step's table changes are called on their own with a chosen range, so the trail holds
        // just the values of this call.
        ASSERT_TRUE(converter.AlterTables(2, c.from, c.to));
        EXPECT_EQ(converter.ProgressTrail(), c.progress);
        // Joins ID, name and location into one string per row, so a single comparison shows that
        // both hosts kept their IDs and names and gained the location "N/A", whichever way the
        // table was changed.
        EXPECT_EQ(Column("SELECT [Host ID] || ':' || [Host Name] || ':' || [Host Location] FROM Host ORDER BY 1"),
                  (std::vector<std::string>{"0:host1:N/A", "1:host2:N/A"}));
        EXPECT_EQ(Rows("DataPoint_meter"), manifest_.at("DataPoint_meter"));
        EXPECT_EQ(Rows("Monitor_meter"), manifest_.at("Monitor_meter"));
        EXPECT_FALSE(HasColumn("Error_meter", "File ID"));
    }
}

// Step 2 to 3 writes the one dimension function of the session file anew.
TEST_F(UpgradeTest, StepTwoRewritesASingleDimensionFunctionOfTheSessionFile) {
    const std::string name = "Transaction Response Time,Aminimum,Amaximum";
    // One fragment for each of the three names in the list above, in the same order; the fragments
    // are equal here.
    const std::string fragments = "!([Value]-[Think Time])!,!([Value]-[Think Time])!,!([Value]-[Think Time])!";
    struct Case {
        const char* count;  // DimeFuncCount; empty: the section is missing
        bool rewritten;
    } cases[] = {{"1", true}, {"2", false}, {"0", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("count ") + c.count);
        Write("D" + std::to_string(&c - cases), 2, 1);
        {
            TMemIniFile ini(sessionFile_);
            // Erased first, so that a case holds exactly the keys written below, and the case with
            // an empty count has no section at all.
            ini.EraseSection("DimensionFunctions");
            if (*c.count) {
                ini.WriteString("DimensionFunctions", "DimeFuncCount", c.count);
                ini.WriteString("DimensionFunctions", "DimensionName_UI0", "Old Name");
                ini.WriteString("DimensionFunctions", "DimensionFragmentValues_UI0", "!old!");
            }
            // Written out before Load, so that the conversion starts from the edited section.
            ini.UpdateFile();
        }
        auto data = Load();
        ASSERT_TRUE(Convert(*data)) << Log();
        const TMemIniFile ini(sessionFile_);
        // Three outcomes: a count of 1 gives the new name, a count of 2 or 0 leaves "Old Name",
        // and a missing section stays missing, which reads as the empty default.
        EXPECT_EQ(ini.ReadString("DimensionFunctions", "DimensionName_UI0", ""),
                  c.rewritten ? name : *c.count ? "Old Name" : "");
        EXPECT_EQ(ini.ReadString("DimensionFunctions", "DimensionFragmentValues_UI0", ""),
                  c.rewritten ? fragments : *c.count ? "!old!" : "");
    }
}

}  // namespace
}  // namespace sba::test
