/*
 * Runs database sessions against a PostgreSQL test server: creating a database from the shipped
 * template, bulk loading, copying, attaching, dropping and measuring free space. The first test
 * needs no server and checks helper functions; the others share a fixture with a private
 * installation, a separate administrative connection and a list of created databases that is
 * dropped at the end. A session creates its database before it connects, and keeps one connection
 * object that later steps reopen, so modules holding its address go on working. Dialog texts are
 * gathered and serve as failure messages.
 */
#include "SbaServerDatabase.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <chrono>
#include <filesystem>

#include "AdoDataSet.h"
#include "Apartment.h"
#include "Clock.h"
#include "Dialogs.h"
#include "PgTestServer.h"
#include "PrivateInstallation.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDriverDataModule.h"
#include "SbaLoaderMetadataDataModule.h"
#include "SbaMetadataDataModule.h"
#include "SbaSettings.h"
#include "SystemDirs.h"
#include "TestSupport.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

TEST(ServerDatabase, ServersOfThisComputerAndAttachErrors) {
    // Local are the empty name, loopback addresses with a port, a socket path and the computer's
    // own name, also in lower case. The last entry adds an x to that name, so a match of the
    // beginning alone is not enough.
    struct {
        std::string server;
        bool local;
    } cases[] = {{"", true},           {"localhost", true},        {"127.0.0.1:5432", true}, {"[::1]:5432", true},
                 {"/tmp/sock", true},  {GetComputerName(), true},  {LowerCase(GetComputerName()) + ":1", true},
                 {"dbhost", false},    {"10.1.2.3:5432", false},   {GetComputerName() + "x", false}};
    for (const auto& c : cases) EXPECT_EQ(IsServerOnThisComputer(c.server), c.local) << c.server;

    // Number and state have to fit together. 42P04 is PostgreSQL's code for a database that exists
    // already; a syntax error, 42601, with the same number does not count, nor does 42P04 with
    // another number.
    TDbError exists;
    exists.Number = DB_E_ERRORSINCOMMAND;
    exists.SQLState = "42P04";
    EXPECT_TRUE(IsAlreadyAttachedError(exists));
    TDbError rejected;
    rejected.Number = DB_E_ERRORSINCOMMAND;
    rejected.SQLState = "42601";
    EXPECT_FALSE(IsAlreadyAttachedError(rejected));
    exists.Number = E_FAIL_DB;
    EXPECT_FALSE(IsAlreadyAttachedError(exists));

    // The template's name follows from the script text: the same script gives the same name, and
    // one renamed column gives another. A changed script therefore cannot pick up the template
    // built from the old one.
    EXPECT_EQ(ServerTemplateName("CREATE TABLE [T] ([a] Long);"), ServerTemplateName("CREATE TABLE [T] ([a] Long);"));
    EXPECT_NE(ServerTemplateName("CREATE TABLE [T] ([a] Long);"), ServerTemplateName("CREATE TABLE [T] ([b] Long);"));
    EXPECT_TRUE(IsPlainDbName(ServerTemplateName("x")));
}

// A data directory with the built templates and a session whose database lives on the test server.
class ServerModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        SBA_REQUIRE_PG_SERVER();
        SetMainThread();
        HideMessages = false;
        install_.CopyShippedData({"loader.mdb", "loader.sql"});
        install_.WriteGeneralSettings("[DataBase]\nSqlSrvDefDb=" + test::PgDefaultDatabase() + "\n");
        // The administrative connection stays on the default database, because PostgreSQL neither
        // drops nor copies a database that another connection is using.
        server_.SetConnectionString(test::PgConnectionString(test::PgDefaultDatabase()));
        server_.Open();
    }
    void TearDown() override {
        // A test may have dropped its databases already, hence IF EXISTS below. The connection is
        // tested too, since SetUp may have ended before opening it.
        for (const auto& name : created_)
            if (server_.Connected()) server_.Execute("DROP DATABASE IF EXISTS [" + name + "]");
        GetGeneralSettingsIni(true);
    }
    std::string dataDir() const { return install_.DataDir(); }
    // track: dropped at the end (plain names only).
    DBConfigRec Config(const std::string& name, bool track = true) {
        DBConfigRec c;
        c.DBType = 2;
        c.CurrServer = test::PgServerSource();
        c.WinIntSec = true;  // libpq's own credentials
        c.DataBaseName = name;
        // Both locations are one folder because server and test share this computer. The free
        // space test changes only the second.
        c.StorageLoc = dir_.str() + "/";
        c.PhStorageLoc = dir_.str() + "/";
        // TearDown puts these names between brackets without escaping, so names that are not plain
        // are passed with track set to false.
        if (track) created_.push_back(name);
        return c;
    }
    bool Exists(const std::string& name) {
        // The server holds these names in lower case, so the lookup lowers its argument. A result
        // that is at its end at once means that there is no such database.
        return !server_.ExecuteQuery("SELECT 1 FROM pg_database WHERE datname = '" + LowerCase(name) + "'")->Eof();
    }
    int Count(TAdoConnection& c, const std::string& sql) { return c.ExecuteQuery(sql)->Fields(0).AsInteger(); }

    std::vector<std::string> messages_;
    // Keeps the text of each dialog and then gives the default answer, so the code under test goes
    // on as usual.
    TScopedModalAnswer answers_{[this](const TDialogRequest& r) {
        messages_.push_back(r.Text);
        return DefaultAnswer(r);
    }};
    test::TPrivateInstallation install_;
    // Refers into install_, which therefore has to be declared before it. The same holds for fast_
    // and clock_ below.
    const test::TempDir& dir_ = install_.Dir;
    TScaledClock fast_{100};
    TScopedClock clock_{fast_};
    TAdoConnection server_;
    std::vector<std::string> created_;
};

TEST_F(ServerModuleTest, CreateWriteSaveAsAndDrop) {
    std::string name = test::PgTestDbName("Sess");
    TSba_DatabaseDataModule m(Config(name));
    EXPECT_FALSE(m.IsRemoteServer());
    ASSERT_TRUE(m.CreateDatabase()) << (messages_.empty() ? "" : messages_.back());
    EXPECT_EQ(m.DatabaseFile(), dir_.str() + "/" + name + ".mdf");
    ASSERT_TRUE(m.Connect(false)) << (messages_.empty() ? "" : messages_.back());

    // The template's tables and catalogue rows, as in the file database's template.
    TAdoConnection file;
    file.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dataDir() + "loader.mdb");
    file.Open();
    // Compared with the file database instead of fixed numbers: the two templates have to agree,
    // whatever tables they hold.
    EXPECT_EQ(m.Connection().GetTableNames().size(), file.GetTableNames().size());
    EXPECT_EQ(Count(m.Connection(), "SELECT Count(*) FROM [MetaData]"), Count(file, "SELECT Count(*) FROM [MetaData]"));

    // [Event Id] and [Event ID] are one column; the bulk import keeps a backslash.
    int32_t n = 0;
    m.Execute("INSERT INTO [Event_map] ([Event Id], [Event Type], [Event Name], [Describe ID]) VALUES (1, 'T', 'a', -1)", n);
    EXPECT_EQ(n, 1);
    // In PostgreSQL's own text format for COPY a backslash starts an escape, so \r and \b in this
    // path would turn into control characters if they were passed on unchanged.
    std::string rows = dir_.write("ev.txt", "2,T,C:\\run\\b,-1\n3,T,c,-1\n4,T,d,-1\n");
    m.Execute("BULK INSERT " + name + ".dbo.[Event_map] FROM '" + rows + "' WITH (FIELDTERMINATOR =',',ROWTERMINATOR = '\\n')", n);
    EXPECT_EQ(n, 3);
    // One row from the INSERT and three from the file. The condition leaves out template rows with
    // lower ids.
    EXPECT_EQ(Count(m.Connection(), "SELECT Count(*) FROM [Event_map] WHERE [Event ID] >= 1"), 4);
    EXPECT_EQ(m.Connection().ExecuteQuery("SELECT [Event Name] FROM Event_map WHERE [EVENT ID] = 2")->Fields(0).AsString(),
              "C:\\run\\b");

    // Saving leaves the source and continues on the copy, which has the rows.
    ASSERT_TRUE(m.SaveDatabaseAs("/unused/path.mdb", "")) << (messages_.empty() ? "" : messages_.back());
    std::string copy = m.DataBaseName();
    // Noted before the checks, so TearDown drops the copy even when the test ends early.
    created_.push_back(copy);
    EXPECT_NE(copy, name);
    EXPECT_EQ(copy.substr(0, 4), name.substr(0, 4));
    EXPECT_TRUE(IsPlainDbName(copy));
    EXPECT_EQ(m.DatabaseFile(), dir_.str() + "/" + copy + ".mdf");
    EXPECT_TRUE(m.Connection().Connected());
    EXPECT_EQ(Count(m.Connection(), "SELECT Count(*) FROM [Event_map] WHERE [Event ID] >= 1"), 4);
    // Asks the server which database the connection is on, as the session's own name field would
    // not prove it.
    EXPECT_EQ(LowerCase(m.Connection().ExecuteQuery("SELECT current_database()")->Fields(0).AsString()), LowerCase(copy));
    EXPECT_TRUE(Exists(name));
    EXPECT_TRUE(Exists(copy));

    // The source is dropped by name while the session stands on the copy. The empty name then
    // means the session's own database.
    EXPECT_TRUE(m.DropDatabase(name));
    EXPECT_TRUE(m.DropDatabase(""));
    EXPECT_FALSE(Exists(name));
    EXPECT_FALSE(Exists(copy));
    // A database that is gone already is dropped at once, without the waits for one in use.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(m.DropDatabase(name));
    // This limit is real time: steady_clock is not the clock the fixture replaces.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30));
    EXPECT_FALSE(m.Connection().Connected());
}

TEST_F(ServerModuleTest, DependentModulesKeepWorkingAcrossReconnectsAndEitherFreeingOrder) {
    std::string name = test::PgTestDbName("Dep");
    for (bool databaseFirst : {true, false}) {
        auto m = std::make_unique<TSba_DatabaseDataModule>(Config(name));
        auto driver = std::make_unique<TSba_DriverDataModule>();
        auto loader = std::make_unique<TSba_LoaderMetadataDataModule>();
        driver->SetDatabase(m.get());
        loader->Connect(m.get());
        // The address is remembered because the driver and loader modules depend on this object. A
        // step that replaced it instead of reopening it would leave them with a freed connection.
        TAdoConnection* connection = &m->Connection();
        ASSERT_TRUE(m->CreateDatabase());
        // The first connect of an unattached session, a save and a drop reopen the one connection.
        ASSERT_TRUE(m->Connect(false));
        EXPECT_EQ(&m->Connection(), connection);
        EXPECT_TRUE(driver->Metadata().TableExists("MetaData"));
        // The first round saves, drops the source and then the copy, and frees the database module
        // ahead of its dependents. The second only drops and frees in the opposite order.
        if (databaseFirst) {
            ASSERT_TRUE(m->SaveDatabaseAs("", ""));
            created_.push_back(m->DataBaseName());
            EXPECT_EQ(&m->Connection(), connection);
            EXPECT_TRUE(driver->Metadata().TableExists("MetaData"));
            EXPECT_TRUE(m->DropDatabase(name));
            EXPECT_EQ(&m->Connection(), connection);
            // Dropping the source leaves the session to be connected again before the driver
            // module can query the copy.
            ASSERT_TRUE(m->Connect(false));
            EXPECT_TRUE(driver->Metadata().TableExists("MetaData"));
            EXPECT_TRUE(m->DropDatabase(""));
            EXPECT_EQ(driver->GetConnection(), connection);
            // The database module goes first; the loader's stop and end find no freed connection.
            m.reset();
            loader->StopImport();
            loader.reset();
            driver.reset();
        } else {
            EXPECT_TRUE(m->DropDatabase(""));
            loader->StopImport();
            loader.reset();
            driver.reset();
            m.reset();
        }
    }
}

TEST_F(ServerModuleTest, FailedSaveAttachesTheSourceAgain) {
    std::string name = test::PgTestDbName("Keep");
    TSba_DatabaseDataModule m(Config(name));
    ASSERT_TRUE(m.CreateDatabase());
    ASSERT_TRUE(m.Connect(false));
    int32_t n = 0;
    // A marker row, by which the test later recognises the source.
    m.Execute("INSERT INTO [Result] ([Result ID]) VALUES (5)", n);
    // Another program's connection to the source keeps the server from copying it.
    std::string info = "dbname=" + LowerCase(name) + " application_name=other";
    PGconn* other = PQconnectdb(info.c_str());
    ASSERT_EQ(PQstatus(other), CONNECTION_OK) << PQerrorMessage(other);
    HideMessages = true;
    // The result is kept in a variable so that the messages are switched back and the foreign
    // connection is closed before a check can fail.
    bool saved = m.SaveDatabaseAs("", "");
    HideMessages = false;
    PQfinish(other);
    EXPECT_FALSE(saved);
    // The name is unchanged and the marker row is found, so the session is back on the source and
    // not on a half-made copy.
    EXPECT_EQ(m.DataBaseName(), name);
    EXPECT_TRUE(m.Connection().Connected());
    EXPECT_EQ(Count(m.Connection(), "SELECT Count(*) FROM [Result] WHERE [Result ID] = 5"), 1);
    EXPECT_TRUE(m.DropDatabase(""));
}

TEST_F(ServerModuleTest, AttachCountsOnlyAnAttachedDatabaseAndNamesStayPlain) {
    std::string name = test::PgTestDbName("Att");
    TSba_DatabaseDataModule m(Config(name));
    ASSERT_TRUE(m.CreateDatabase());
    ASSERT_TRUE(m.OpenServerConnection(false));
    // An error saying that the database exists counts as success here, while another error, such
    // as the one for an empty name, does not.
    EXPECT_TRUE(m.AttachDatabase(name, m.GetDatabaseLocation()));  // attached already
    EXPECT_FALSE(m.AttachDatabase("", m.GetDatabaseLocation()));   // rejected for another reason
    m.Connection().Close();
    EXPECT_TRUE(m.DropDatabase(""));

    // A name that is not plain reaches no statement.
    for (const std::string bad : {"x]; DROP DATABASE postgres; --", "a b", "run.sba"}) {
        // Emptied for each name, so the last check proves that these calls showed a message and
        // not those for an earlier name.
        messages_.clear();
        TSba_DatabaseDataModule b(Config(bad, false));
        EXPECT_FALSE(b.CreateDatabase()) << bad;
        EXPECT_FALSE(b.Connect(false)) << bad;
        EXPECT_FALSE(b.SaveDatabaseAs("", "")) << bad;
        EXPECT_FALSE(b.DropDatabase("")) << bad;
        EXPECT_FALSE(messages_.empty()) << bad;
    }
    EXPECT_TRUE(Exists(test::PgDefaultDatabase()));
}

TEST_F(ServerModuleTest, FreeSpaceOfTheStorageDrive) {
    DBConfigRec c = Config(test::PgTestDbName("Free"));
    TSba_DatabaseDataModule m(c);
    int32_t free = m.GetServerDriveFreeSpace(false);
    // The test server is this computer's: its data folder's file system answers.
    EXPECT_GE(free, 0);
    // A drive letter path names no folder on this system, so the answer is -1 for unknown. Only
    // PhStorageLoc changes, which shows that this is the location being measured.
    c.PhStorageLoc = "Q:\\data\\";
    TSba_DatabaseDataModule other(c);
    EXPECT_EQ(other.GetServerDriveFreeSpace(false), -1);
}

}  // namespace
}  // namespace sba
