// The SQL breakdown steps of the current-generation loader on both database kinds: a generated run
// with Siebel and Oracle data gives the statement, element, tree and transaction rows its manifest
// counts once its login syncs are recorded; without breakdown information the steps do nothing.
#include <filesystem>

#include <gtest/gtest.h>

#include "../ImportTestSession.h"
#include "BreakdownSyncs.h"
#include "GenRun.h"
#include "SbaDbLoader7.h"
#include "SbaDirsCollection.h"
#include "SbaLoader7SqlHost.h"
#include "SbaRCDimensionData.h"
#include "UIProgress.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

// Runs the loader on the database kind given as parameter. A test calls LoadRun, then the two SQL
// load calls, then Finish, and only then counts rows, because Finish is what imports the fact
// tables.
class Loader7Sql : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (GetParam() == 2) SBA_REQUIRE_PG_SERVER();
        ASSERT_TRUE(session_.Open(GetParam()));
        // Error reporting is switched on for both database kinds, since the manifest test reads
        // the error log afterwards.
        session_.WriteProductIni(
            "[General]\nEnableLog=1\n[Data Config]\nAutoLoadConfig=0\nUseAggregation=0\n"
            "[SiebelDBSQL]\nRepErr=1\n[OraDbBd]\nRepErr=1\n");
        SetProgressMode(1);
        CloseProgress();
        SetProgress(0);
        // The folder has to exist first, as the collection is given a path inside it.
        fs::create_directories(session_.Dir().file("work"));
        dirs_ = std::make_unique<TSba_DirsCollection>(session_.Dir().file("work/DirsDef.def"), false, false);
    }
    void TearDown() override { CloseProgress(); }

    // A loaded run; with Syncs, what its login syncs record is filled in.
    std::unique_ptr<TSba_DbLoader7> LoadRun(bool syncs) {
        const std::string folder = session_.Dir().file("run");
        // The fixed seed and start time make the run repeatable, so the test can rely on an exact
        // row count of 24.
        manifest_ = gen::GenerateRun(
            gen::KnobsFromArgs({"generation=7", "seed=9", "groups=1", "vusers=4", "hosts=2", "sqlbd=2",
                                "eve_transactions=0", "eve_web=0", "eve_sqlinfo=0", "start=1700000000"}),
            folder);
        // The loader is given raw pointers to fixture members. Each test keeps it in a local
        // variable, so it is destroyed before them.
        auto loader = std::make_unique<TSba_DbLoader7>(&session_.Db(), dirs_.get());
        loader->SetRangeHolder(&ranges_);
        loader->Load(folder + "/" + gen::ResultFileName(folder));
        // A fatal ASSERT cannot be used here, because it returns without a value and this function
        // returns the loader.
        EXPECT_EQ(loader->Status(), 0);
        if (syncs) {
            // The event files are replayed outside the loader's own Load, so the flags are set by
            // hand. With syncs false, both the flags and the sessions stay as Load left them.
            loader->FSiebelBreakdownSeen = loader->FOracleBreakdownSeen = true;
            TSba_Loader7SqlHost host(*loader);
            test::ReadBreakdownSyncs(host, loader->FSiebelSessions, loader->FOracleSessions,
                                     {folder + "/host1.eve", folder + "/host2.eve"});
        }
        return loader;
    }
    // The order matters: the event file is ended and the secondary tables are flushed before the
    // fact tables go in. Each fact table is imported and finished before the next one starts, and
    // closing comes last.
    void Finish(TSba_DbLoader7& loader) {
        loader.FinishEventFile(true);
        loader.FlushSecondaryTables();
        for (int32_t j = 0; j < loader.FactTableCount(); ++j) {
            loader.ImportFactTable(j);
            loader.FinishFactTableImport(j);
        }
        loader.CloseFactTables();
    }
    int Count(const std::string& sql) { return session_.Count(sql); }
    // The type is pasted between quotes into the SQL text, so it must not contain a quote itself.
    int Events(const std::string& type) {
        return Count("SELECT Count(*) FROM [Event_meter] AS f INNER JOIN [Event_map] AS m ON f.[Event ID] = "
                     "m.[Event ID] WHERE m.[Event Type] = '" + type + "'");
    }

    // Declared first and therefore destroyed last, after the directory collection whose file path
    // lies in the session's folder.
    test::ImportSession session_;
    std::unique_ptr<TSba_DirsCollection> dirs_;
    TSba_RCDimensionData ranges_;
    // Holds the expected counts and is empty until LoadRun assigns it.
    gen::TGenManifest manifest_;
};

TEST_P(Loader7Sql, AGeneratedRunGivesTheRowsOfItsManifest) {
    test::ScopedEnv home("SBA_HOME", test::BinaryDir() + "/bin");
    auto loader = LoadRun(true);
    loader->LoadSiebelSql();
    loader->LoadOracleSql();
    // The log is closed before Finish, and its path is kept so that the text can be read at the
    // end.
    const std::string log = loader->CloseErrorLog();
    Finish(*loader);
    EXPECT_EQ(Count("SELECT Count(*) FROM [SQLBD_meter]"), manifest_.Count("SqlBreakdown", "SQLBD_meter"));
    EXPECT_EQ(Count("SELECT Count(*) FROM [Elements_map]"), manifest_.Count("SqlBreakdown", "Elements_map"));
    EXPECT_EQ(Events("STransaction"), manifest_.Count("SqlBreakdown", "SiebelTransactions"));
    EXPECT_EQ(Events("OTransaction"), manifest_.Count("SqlBreakdown", "OracleTransactions"));
    // Half of the elements must be Siebel ones. Their placeholder is N\A with a backslash, while
    // the IP address query below looks for N/A with a forward slash.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Elements_map] WHERE [Element Type] = 'Siebel Transaction' AND "
                    "[Attribute1] = 'N\\A' AND [Attribute3] = 'N\\A'"),
              manifest_.Count("SqlBreakdown", "Elements_map") / 2);
    // Every statement row hangs under its transaction's node through a node of kind 3.
    EXPECT_EQ(Count("SELECT Count(*) FROM [SQLBD_meter] AS s INNER JOIN [MsrsTreePath] AS p ON s.[Tree Path ID] = "
                    "p.[Tree Path ID] INNER JOIN [MsrsTreePath] AS t ON p.[Parent Path ID] = t.[Tree Path ID] "
                    "WHERE p.[Msr Type] = 3 AND t.[Msr Type] = 0"),
              manifest_.Count("SqlBreakdown", "SQLBD_meter"));
    // Siebel rows carry the address of the log's tail, Oracle rows "N/A".
    EXPECT_EQ(Count("SELECT Count(*) FROM [SQLBD_meter] AS s INNER JOIN [IP_Address] AS a ON s.[IP ID] = a.[IP ID] "
                    "WHERE a.[IP Address] = 'N/A'"),
              manifest_.Count("SqlBreakdown", "OracleStatements"));
    EXPECT_EQ(Count("SELECT Count(*) FROM [SQLBD_meter] AS s INNER JOIN [IP_Address] AS a ON s.[IP ID] = a.[IP ID] "
                    "WHERE a.[IP Address] LIKE '10.20.%'"),
              manifest_.Count("SqlBreakdown", "SiebelStatements"));
    // A statement may have no other time at all, but a value below zero would mean its parts add
    // up to more than the whole.
    EXPECT_EQ(Count("SELECT Count(*) FROM [SQLBD_meter] WHERE [SQL Other Time] < 0"), 0);
    // The marker statements of the traces lie in no transaction; nothing else is reported.
    const std::string text = test::ReadWholeFile(log);
    // Pins the manifest to a real number. Without it the comparisons above would also pass if both
    // sides were 0.
    EXPECT_EQ(manifest_.Count("SqlBreakdown", "SQLBD_meter"), 24);
    EXPECT_EQ(text.find("Siebel"), std::string::npos) << text;
    EXPECT_EQ(text.find("after last"), std::string::npos) << text;
}

// The generated run is the same as in the test above; only the recorded syncs and the two flags
// are left out. Any row found here would therefore come from a step that ran without them.
TEST_P(Loader7Sql, WithoutBreakdownInformationNothingIsRead) {
    test::ScopedEnv home("SBA_HOME", test::BinaryDir() + "/bin");
    auto loader = LoadRun(false);
    loader->LoadSiebelSql();
    loader->LoadOracleSql();
    Finish(*loader);
    EXPECT_EQ(Count("SELECT Count(*) FROM [SQLBD_meter]"), 0);
    // Counts cannot be negative, so a sum of 0 proves that both are 0.
    EXPECT_EQ(Events("STransaction") + Events("OTransaction"), 0);
}

// Each test runs once for kind 0 and once for kind 2; SetUp asks for a server only for kind 2.
INSTANTIATE_TEST_SUITE_P(Kinds, Loader7Sql, ::testing::Values(0, 2));

}  // namespace
}  // namespace sba
