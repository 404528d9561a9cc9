// Conversions whose steps meet odd sessions: summary data, skipped parts, a failed step and its
// resumption, and the progress window of each policy.
#include <filesystem>

#include "FileSystem.h"
#include "UpgradeFixture.h"

namespace sba::test {
namespace {

// Converts sessions that stray from the plain case and checks what the steps do with them. The
// tests write a session, change its files or database where needed, load it and convert it, then
// look at the result; the fixture's helpers work on the session written last. Changes to the files
// come before loading. In the first test summary data must gain one "Aggregated Data" group with
// every row of Event_meter in group -1, while complete data must gain neither.
TEST_F(UpgradeTest, SummaryDataGetsAggregatedIdsAndFoldsItsTpsEvents) {
    for (bool summary : {false, true}) {
        SCOPED_TRACE(summary ? "summary" : "complete");
        Write(summary ? "SD" : "CD", 2, 1, summary);
        auto data = Load();
        ASSERT_TRUE(Convert(*data));
        // The manifest gives the counts expected after conversion, so for summary data the folded
        // "TPS" events are already left out of it.
        EXPECT_EQ(Rows("Event_meter"), manifest_.at("Event_meter"));
        EXPECT_EQ(Rows("Event_map"), manifest_.at("Event_map"));
        EXPECT_EQ(Column("SELECT COUNT(*) FROM VuserGroup WHERE [Group Name] = 'Aggregated Data'"),
                  (std::vector<std::string>{summary ? "1" : "0"}));
        // Complete data must have all its rows outside group -1, so the count is that of the whole
        // table. A NULL group would not be counted by <> and would show up as a shortfall.
        EXPECT_EQ(Column("SELECT COUNT(*) FROM Event_meter WHERE [Group ID] <> -1"),
                  (std::vector<std::string>{summary ? "0" : std::to_string(manifest_.at("Event_meter"))}));
        EXPECT_EQ(Column("SELECT COUNT(*) FROM Event_map WHERE [Event Type] = 'TPS'"), (std::vector<std::string>{"0"}));
    }
}

TEST_F(UpgradeTest, StepsGoOnPastWhatTheyAreAllowedToSkip) {
    struct Case {
        const char* name;
        int version;
        bool summary;
        const char* sql;         // run on the database first
        const char* sessionKey;  // [Workspace] key removed from the session file first
    } cases[] = {
        // A failed catalogue refresh: the tables are still created and altered.
        {"no catalogue", 1, false, "DROP TABLE MetaData", ""},
        // A transaction without its "TPS" twin has nothing to fold.
        {"no twin", 2, true, "DELETE FROM Event_map WHERE [Event Type] = 'TPS' AND [Event ID] = (SELECT MAX([Event ID]) FROM Event_map)", ""},
        // Without NumResults the first result section is converted.
        {"no result count", 2, false, "", "NumResults"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The index comes from the distance between c and the array start, giving K0, K1 and K2.
        // This needs c to be a reference; a copy would have an unrelated address.
        Write(std::string("K") + std::to_string(&c - cases), c.version, 1, c.summary);
        if (*c.sql) {
            TAdoConnection db;
            db.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + QuoteConnectionValue(database_));
            db.Open();
            db.Execute(c.sql);
        }
        // Done before Load, which must see the session file without the key. UpdateFile is needed
        // to bring the change to disk.
        if (*c.sessionKey) {
            TMemIniFile ini(sessionFile_);
            ini.DeleteKey("Workspace", c.sessionKey);
            ini.UpdateFile();
        }
        auto data = Load();
        std::unique_ptr<TSba_ConvertVersion> converter;
        ASSERT_TRUE(Convert(*data, &converter));
        EXPECT_EQ(VerNo(), 7);
        for (const char* table : {"Error_meter", "Notifications", "BreakDown_map"}) EXPECT_TRUE(HasTable(table)) << table;
        EXPECT_FALSE(HasColumn("Error_meter", "File ID"));
        const TMemIniFile ini(sessionFile_);
        EXPECT_TRUE(ini.ValueExists("Result0", "ResInSD"));
        EXPECT_EQ(ini.ReadInteger("Result0", "WebGran", -1), 5);
    }
}

TEST_F(UpgradeTest, AFailedStepKeepsTheVersionReachedAndTheNextOpeningResumes) {
    const std::string folder = Write("F", 1, 1);
    const std::string cache = ChangeFileExt(sessionFile_, ".mtd");
    std::filesystem::remove(cache);
    // A directory with something in it stands where the cache file was. It cannot be deleted as a
    // file, so the step that clears the cache fails.
    std::filesystem::create_directories(cache + "/inside");
    {
        auto data = Load();
        EXPECT_FALSE(Convert(*data));
        // The step from 1 did not finish, so the version in the database is still 1, and a later
        // opening can tell where to start.
        EXPECT_EQ(VerNo(), 1);
    }
    // Takes the obstacle away. The session is then loaded afresh, as on a new opening, with
    // nothing carried over from the failed attempt in memory.
    std::filesystem::remove_all(cache);
    auto data = Load();
    std::unique_ptr<TSba_ConvertVersion> converter;
    ASSERT_TRUE(Convert(*data, &converter));
    // The first version written is 2, so the failed step was run again and not skipped.
    EXPECT_EQ(converter->VersionTrail().front(), 2);
    EXPECT_EQ(VerNo(), 7);
}

TEST_F(UpgradeTest, ProgressWindowFollowsThePolicyAndTheHideMessagesFlag) {
    struct Case {
        int version;
        bool hide;
        bool window;  // a window is created
        bool calls;   // it is shown or updated
    } cases[] = {{0, false, false, false}, {4, true, true, false}, {4, false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version) + (c.hide ? " hidden" : ""));
        // A global flag, set before the converter is built because the window is made, or left
        // out, in the constructor. The last case leaves it false.
        HideMessages = c.hide;
        Write("G" + std::to_string(&c - cases), c.version, 1);
        auto data = Load();
        TSba_ConvertVersion converter(data.get());
        // Asked before Run, so it tells whether the window exists. The calls counted after Run
        // tell whether it was used: hidden at version 4 means a window with 0 calls.
        EXPECT_EQ(converter.ProgressForm() != nullptr, c.window);
        ASSERT_TRUE(converter.Run());
        EXPECT_EQ(converter.ProgressFormCalls() > 0, c.calls);
    }
}

}  // namespace
}  // namespace sba::test
