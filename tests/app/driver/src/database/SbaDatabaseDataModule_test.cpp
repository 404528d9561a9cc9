/*
 * Runs TSba_DatabaseDataModule through the life of a session database: connection strings,
 * creation from a template, connecting, executing statements, saving under another name and
 * dropping. A test fills a DBConfigRec, builds a module from it and, for file databases, calls
 * CreateDatabase before Connect, since connecting does not create a file. The fixture gives each
 * test its own data directory and session folder, and gathers the text of modal dialogs in
 * messages_, where the failure tests look for it. The server kind is covered without a live
 * server, through its strings and its failures. HideMessages and OSName outlive a module, so a
 * test that changes them sets them back.
 */
#include "SbaDatabaseDataModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "AdoDataSet.h"
#include "Apartment.h"
#include "Clock.h"
#include "ConnectionString.h"
#include "Dialogs.h"
#include "JetText.h"
#include "SbaOS.h"
#include "PrivateInstallation.h"
#include "Registry.h"
#include "SbaSettings.h"
#include "SystemDirs.h"
#include "TestSupport.h"

namespace sba {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;

// The names keep the order GetTableNames gives them, so comparing two results checks the order as
// well as the names.
std::vector<std::string> Tables(TAdoConnection& c) { return c.GetTableNames(); }

// Reads the first field of the first row, so the statement must return at least one row, as a
// Count(*) without grouping does.
int Count(TAdoConnection& c, const std::string& sql) { return c.ExecuteQuery(sql)->Fields(0).AsInteger(); }

// A data directory of its own (templates from the build, settings per test) and a session folder.
class DatabaseModuleTest : public ::testing::Test {
protected:
    // HideMessages is reset first because a test that stopped early may have left it on, and
    // messages_ would then stay empty. Both templates are copied since kind 0 starts from
    // loader.mdb and kind 1 from loader2.mdb.
    void SetUp() override {
        SetMainThread();
        HideMessages = false;
        install_.CopyShippedData({"loader.mdb", "loader2.mdb"});
        WriteSettings("");
    }
    void TearDown() override { GetGeneralSettingsIni(true); }
    std::string dataDir() const { return install_.DataDir(); }
    void WriteSettings(const std::string& text) { install_.WriteGeneralSettings(text); }
    // Kinds 0 and 1 are the file databases. The name is placed in the session folder and usually
    // ends in .sba; the module itself works on the .mdb beside it.
    DBConfigRec FileConfig(int kind, const std::string& file) {
        DBConfigRec c;
        c.DBType = kind;
        c.DBPath = dir_.file(file);
        return c;
    }
    // Every message the module shows.
    std::vector<std::string> messages_;
    // The handler writes to messages_, which is therefore declared before it and destroyed after
    // it. Returning DefaultAnswer lets the module carry on as if the default button had been
    // chosen.
    TScopedModalAnswer answers_{[this](const TDialogRequest& r) {
        messages_.push_back(r.Text);
        return DefaultAnswer(r);
    }};
    // dir_ refers to a member of install_, so install_ has to stay declared before it.
    test::TPrivateInstallation install_;
    const TempDir& dir_ = install_.Dir;
    // clock_ installs fast_ for the length of the test. Declared in this order, clock_ is
    // destroyed first and never refers to a dead clock.
    TScaledClock fast_{100};
    TScopedClock clock_{fast_};
};

TEST_F(DatabaseModuleTest, FileConnectionStrings) {
    // The extension of DBPath is replaced: run.sba leads to run.mdb as the location and to "run."
    // as the prefix for local files.
    TSba_DatabaseDataModule m(FileConfig(0, "run.sba"));
    std::string loc = dir_.file("run.mdb");
    EXPECT_EQ(m.GetDatabaseLocation(), loc);
    EXPECT_EQ(m.GetLocalFilePrefix(), dir_.file("run."));
    EXPECT_EQ(m.GetConnectionString(false), "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + loc + ";OLE DB Services = -6");
    EXPECT_EQ(m.GetConnectionString(true), m.GetConnectionString(false));
    EXPECT_EQ(m.ServerDefaultDatabase(), "master");
    EXPECT_EQ(m.ServerConnectionTimeout(), 40);
    EXPECT_FALSE(m.UseWiseQuery());
    EXPECT_EQ(m.MaxRecordsAllowedInASingleMaster(), 50000);
    EXPECT_EQ(m.MaxRecordsAllowedInAllMasters(), 100000);

    // A path without a folder is passed on as it is: the string names run.mdb and not an absolute
    // path.
    DBConfigRec relative;
    relative.DBPath = "run.sba";
    TSba_DatabaseDataModule r(relative);
    // A path with ";" is quoted in the string and opened at exactly that path.
    fs::create_directories(dir_.file("a;b"));
    // Without quotes the ";" in the folder name would end the Data Source value after "a".
    // Creating and connecting below shows that the quoted form is also read back to the same path.
    TSba_DatabaseDataModule odd(FileConfig(0, "a;b/run.sba"));
    EXPECT_EQ(odd.GetConnectionString(false),
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"" + dir_.file("a;b/run.mdb") + "\";OLE DB Services = -6");
    ASSERT_TRUE(odd.CreateDatabase());
    EXPECT_TRUE(odd.Connect(false));
    EXPECT_TRUE(fs::exists(dir_.file("a;b/run.mdb")));
    EXPECT_EQ(r.GetConnectionString(false), "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=run.mdb;OLE DB Services = -6");
}

TEST_F(DatabaseModuleTest, ProvidersFromSettingsAndTheirFallback) {
    WriteSettings("[WIN 2000]\nLoadProvider=Microsoft.Jet.OLEDB.4.0\nSelectProvider=Microsoft.Jet.OLEDB.3.51\n"
                  "[DefaultProvider]\nDefaultProviderName=Microsoft.Jet.OLEDB.4.0\n");
    // OSName selects the settings section, so it has to match the [WIN 2000] heading written above
    // before the module looks up its providers.
    OSName = "WIN 2000";
    TSba_DatabaseDataModule kind0(FileConfig(0, "a.sba"));
    EXPECT_EQ(kind0.SelectProvider(), "Microsoft.Jet.OLEDB.3.51");
    // For kind 0 the argument chooses the provider: false gives SelectProvider, here 3.51, and
    // true gives LoadProvider, here 4.0.
    EXPECT_NE(kind0.GetConnectionString(false).find("Provider=Microsoft.Jet.OLEDB.3.51;"), std::string::npos);
    EXPECT_NE(kind0.GetConnectionString(true).find("Provider=Microsoft.Jet.OLEDB.4.0;"), std::string::npos);
    // Kind 1 always connects with LoadProvider, even for queries.
    TSba_DatabaseDataModule kind1(FileConfig(1, "b.sba"));
    EXPECT_NE(kind1.GetConnectionString(false).find("Provider=Microsoft.Jet.OLEDB.4.0;"), std::string::npos);
    ASSERT_TRUE(kind1.CreateDatabase());
    ASSERT_TRUE(kind1.Connect(false));
    EXPECT_EQ(kind1.Connection().Provider(), "Microsoft.Jet.OLEDB.4.0");

    // A provider no backend serves falls back to DefaultProviderName before the first connection.
    WriteSettings("[WIN 2000]\nLoadProvider=Nobody.Provider.9\nSelectProvider=Another.Missing\n");
    TSba_DatabaseDataModule fallback(FileConfig(0, "c.sba"));
    EXPECT_EQ(fallback.LoadProvider(), "Microsoft.Jet.OLEDB.4.0");
    EXPECT_EQ(fallback.SelectProvider(), "Microsoft.Jet.OLEDB.4.0");
    OSName = "";
}

TEST_F(DatabaseModuleTest, CreateDatabaseCopiesTheTemplateWithEveryTableAndCatalogueRow) {
    TSba_DatabaseDataModule m(FileConfig(0, "run.sba"));
    ASSERT_TRUE(m.CreateDatabase());
    ASSERT_TRUE(fs::exists(dir_.file("run.mdb")));
    ASSERT_TRUE(m.Connect(false));

    TAdoConnection tpl;
    // The template is opened through a second copy, so the shipped file itself is only ever read
    // by a copy operation here.
    fs::copy_file(dataDir() + "loader.mdb", dir_.file("tpl.mdb"));
    tpl.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir_.file("tpl.mdb"));
    tpl.Open();
    std::vector<std::string> tables = Tables(tpl);
    EXPECT_FALSE(tables.empty());
    EXPECT_EQ(Tables(m.Connection()), tables);
    for (const char* t : {"MetaData", "Event_meter", "Event_map", "Notifications", "Description", "Result"})
        EXPECT_NE(std::find(tables.begin(), tables.end(), t), tables.end()) << t;
    int rows = Count(tpl, "SELECT Count(*) FROM [MetaData]");
    // Guards the next comparison, which would also hold if both catalogues were empty.
    EXPECT_GT(rows, 0);
    EXPECT_EQ(Count(m.Connection(), "SELECT Count(*) FROM [MetaData]"), rows);
    // Exactly one catalogue row must describe field 0 of Event_meter as the main fact table; a
    // template copied with doubled or lost rows would fail here.
    EXPECT_EQ(Count(m.Connection(), "SELECT Count(*) FROM MetaData where [Main Fact Table Flag] = 'yes' and "
                                    "[Table Name] = 'Event_meter' and [Field Number] = 0"),
              1);
}

TEST_F(DatabaseModuleTest, KindOneCopiesTheSecondTemplate) {
    // Make the two templates tell apart.
    {
        // The marker table exists in loader2.mdb alone. The inner block ends this connection
        // before CreateDatabase copies the file.
        TAdoConnection c;
        c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dataDir() + "loader2.mdb");
        c.Open();
        c.Execute("CREATE TABLE [OnlyInSecond] ([x] Integer)");
    }
    TSba_DatabaseDataModule m(FileConfig(1, "k1.sba"));
    ASSERT_TRUE(m.CreateDatabase());
    ASSERT_TRUE(m.Connect(false));
    auto t = Tables(m.Connection());
    EXPECT_NE(std::find(t.begin(), t.end(), "OnlyInSecond"), t.end());
}

TEST_F(DatabaseModuleTest, ConnectTwiceKeepsTheOpenConnection) {
    TSba_DatabaseDataModule m(FileConfig(0, "run.sba"));
    ASSERT_TRUE(m.CreateDatabase());
    ASSERT_TRUE(m.Connect(false));
    // The open transaction is the probe: a second Connect that reopened the connection would lose
    // it. The second call also passes the other flag, so a different flag is no reason to
    // reconnect.
    m.Connection().BeginTrans();
    EXPECT_TRUE(m.Connect(true));
    EXPECT_TRUE(m.Connection().InTransaction());
    m.Connection().RollbackTrans();
    EXPECT_TRUE(m.Disconnect());
    EXPECT_FALSE(m.Connection().Connected());
}

TEST_F(DatabaseModuleTest, ConnectFailureShowsTheMessageUnlessHidden) {
    TSba_DatabaseDataModule m(FileConfig(0, "missing.sba"));
    // This flag does not silence a failed Connect, which still shows its message. Only
    // HideMessages does, as the second attempt shows by leaving the count at 1.
    m.SetHideSqlErrors(true);
    EXPECT_FALSE(m.Connect(false));
    ASSERT_EQ(messages_.size(), 1u);
    // The path appears twice, once from the module's own sentence and once inside the reason given
    // by the engine.
    EXPECT_EQ(messages_[0], "Can't connect to the database: " + dir_.file("missing.mdb") +
                                ". Check if file is read only or check the MDAC installation: Cannot open '" +
                                dir_.file("missing.mdb") + "': No such file or directory");
    EXPECT_TRUE(m.HideSqlErrors());
    HideMessages = true;
    EXPECT_FALSE(m.Connect(false));
    EXPECT_EQ(messages_.size(), 1u);
    HideMessages = false;
    // A successful connect clears HideSqlErrors.
    ASSERT_TRUE(m.CreateDatabase());
    EXPECT_TRUE(m.Connect(false));
    EXPECT_FALSE(m.HideSqlErrors());
}

TEST_F(DatabaseModuleTest, AFileThatIsNoDatabaseOfOursIsRefusedAndKept) {
    // Only a creation makes a new database: an empty or foreign file is an error naming it.
    struct Case {
        const char* Name;
        std::string Bytes;
        const char* Reason;
    };
    // The first 100 bytes stay intact, so the file is still recognised as a database and fails as
    // "malformed" and not as "file is not a database". The size check keeps the loop inside a
    // template shorter than 12000 bytes.
    std::string damaged = test::ReadWholeFile(dataDir() + "loader.mdb");
    for (size_t i = 100; i < damaged.size() && i < 12000; ++i) damaged[i] = static_cast<char>(0xA5);
    const std::vector<Case> cases = {
        {"empty", "", "file is not a database"},
        {"text", "Event ID,Event Name\r\n1,a\r\n", "file is not a database"},
        {"damaged", damaged, "malformed"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the expected count of one message applies to this file
        // alone.
        messages_.clear();
        const std::string sba = std::string(c.Name) + ".sba";
        const std::string mdb = dir_.write(std::string(c.Name) + ".mdb", c.Bytes);
        TSba_DatabaseDataModule m(FileConfig(0, sba));
        EXPECT_FALSE(m.Connect(false)) << c.Name;
        ASSERT_EQ(messages_.size(), 1u) << c.Name;
        EXPECT_NE(messages_[0].find("Check if file is read only or check the MDAC installation: "), std::string::npos);
        // The first and the last occurrence differ only if the path is there at least twice. If it
        // were absent, both searches would return npos and the check would fail.
        EXPECT_NE(messages_[0].rfind(mdb), messages_[0].find(mdb)) << messages_[0];  // named in the reason too
        EXPECT_NE(messages_[0].find(c.Reason), std::string::npos) << messages_[0];
        // The refused file must be byte for byte what it was, so a failed Connect neither fills an
        // empty file nor repairs a damaged one.
        EXPECT_EQ(test::ReadWholeFile(mdb), c.Bytes) << c.Name;
    }
}

TEST_F(DatabaseModuleTest, SaveDatabaseAsContinuesOnTheCopy) {
    TSba_DatabaseDataModule m(FileConfig(0, "run.sba"));
    ASSERT_TRUE(m.CreateDatabase());
    ASSERT_TRUE(m.Connect(false));
    int32_t n = 0;
    m.Execute("INSERT INTO [Description] ([Describe ID], [DescText]) VALUES (1, 'first');", n);
    EXPECT_EQ(n, 1);
    // The first row is written before the save and the second after it. The copy therefore starts
    // with one row, and the second insert must not reach run.mdb.
    ASSERT_TRUE(m.SaveDatabaseAs(dir_.file("saved.sba"), ""));
    EXPECT_EQ(m.DatabaseFile(), dir_.file("saved.sba"));
    EXPECT_EQ(m.GetDatabaseLocation(), dir_.file("saved.mdb"));
    // The module is connected to the copy without another call to Connect.
    ASSERT_TRUE(m.Connection().Connected());
    EXPECT_EQ(Count(m.Connection(), "SELECT Count(*) FROM [Description]"), 1);
    m.Execute("INSERT INTO [Description] ([Describe ID], [DescText]) VALUES (2, 'second');", n);
    // Closes the copy before the source is opened on a connection of its own.
    m.Disconnect();
    // The source keeps what it had; the copy has both rows.
    TAdoConnection source;
    source.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir_.file("run.mdb"));
    source.Open();
    EXPECT_EQ(Count(source, "SELECT Count(*) FROM [Description]"), 1);
}

TEST_F(DatabaseModuleTest, DropDatabaseKeepsASavedSessionsFile) {
    TSba_DatabaseDataModule m(FileConfig(0, "run.sba"));
    ASSERT_TRUE(m.CreateDatabase());
    ASSERT_TRUE(m.Connect(false));
    // With the flag set, DropDatabase reports success but leaves the file in place and the
    // connection open, so true does not mean that the file is gone.
    m.SetKeepDatabase(true);
    EXPECT_TRUE(m.DropDatabase(""));
    EXPECT_TRUE(fs::exists(dir_.file("run.mdb")));
    EXPECT_TRUE(m.Connection().Connected());
    m.SetKeepDatabase(false);
    // No Disconnect is needed beforehand: dropping closes the connection itself and also leaves no
    // -wal file beside the database.
    EXPECT_TRUE(m.DropDatabase(""));
    EXPECT_FALSE(fs::exists(dir_.file("run.mdb")));
    EXPECT_FALSE(fs::exists(dir_.file("run.mdb-wal")));
    EXPECT_FALSE(m.Connection().Connected());
}

TEST_F(DatabaseModuleTest, CopyFailureShowsTheErrorText) {
    // Removes the template from this test's private data directory, so the copy has no source and
    // other tests keep theirs.
    fs::remove(dataDir() + "loader.mdb");
    TSba_DatabaseDataModule m(FileConfig(0, "run.sba"));
    EXPECT_FALSE(m.CreateDatabase());
    ASSERT_EQ(messages_.size(), 1u);
    // Both files and the system's reason.
    EXPECT_EQ(messages_[0], "Could not copy file " + dataDir() + "loader.mdb to " + dir_.file("run.mdb") +
                                ": No such file or directory");
    EXPECT_EQ(m.LastError(), messages_[0]);
}

// Records the engine's fixed waits without waiting.
class TRecordingClock : public TClock {
public:
    // Returns at once, so a test can check which waits were asked for without spending the time.
    void Sleep(uint32_t ms) override { Slept.push_back(ms); }
    std::vector<uint32_t> Slept;
};

// A server that cannot be reached gets one drop attempt, and the message says why it failed.
TEST_F(DatabaseModuleTest, DropOnAServerThatCannotBeReachedIsTriedOnce) {
    // Takes the place of the fixture's clock inside this test. waits must be declared before
    // scoped, which refers to it until the test ends.
    TRecordingClock waits;
    TScopedClock scoped(waits);
    DBConfigRec c;
    c.DBType = 2;
    c.CurrServer = "127.0.0.1:1";  // nothing listens there
    c.WinIntSec = true;
    c.DataBaseName = "Run_1";
    TSba_DatabaseDataModule m(c);
    // Hiding the dialogs does not lose the reason: it is read from LastError below.
    HideMessages = true;
    EXPECT_FALSE(m.DropDatabase(""));
    HideMessages = false;
    // A 6000 ms wait would belong to another attempt, so none may be recorded.
    EXPECT_EQ(std::count(waits.Slept.begin(), waits.Slept.end(), 6000u), 0);
    // rfind with position 0 returns 0 only when the text starts with this prefix.
    EXPECT_EQ(m.LastError().rfind("Failed to drop database Run_1: ", 0), 0u) << m.LastError();
    EXPECT_NE(m.LastError().find("127.0.0.1"), std::string::npos) << m.LastError();
}

TEST_F(DatabaseModuleTest, TextImportUsesTheRegisteredTextFormat) {
    {
        // The key object is confined to a block, so it is released before the module and the
        // import read the format.
        TRegistry reg(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(JetTextEngineKey, true));
        reg.WriteString("Format", "Delimited(;)");
    }
    TSba_DatabaseDataModule m(FileConfig(0, "run.sba"));
    ASSERT_TRUE(m.CreateDatabase());
    ASSERT_TRUE(m.Connect(true));
    // The value holds a comma on purpose. Split at ";" the line gives 7 and "a,b"; split at "," it
    // would give "7;a" and "b". The first line supplies the field names and is not counted, hence
    // one imported row.
    dir_.write("txt/d.txt", "Describe ID;DescText\r\n7;a,b\r\n");
    int32_t n = 0;
    m.Execute("INSERT INTO [Description] SELECT * FROM [Text; Database=" + dir_.file("txt") + "/].d.txt", n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(m.Connection().ExecuteQuery("SELECT [DescText] FROM [Description]")->Fields(0).AsString(), "a,b");
    {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(JetTextEngineKey, true));
        reg.WriteString("Format", "CSVDelimited");
    }
    // The format was changed while the module was connected, so the comma is checked after a fresh
    // Connect.
    m.Disconnect();
    ASSERT_TRUE(m.Connect(false));
    EXPECT_EQ(JetTextDelimiter(), ',');
}

TEST_F(DatabaseModuleTest, ExecuteRaisesToTheCaller) {
    TSba_DatabaseDataModule m(FileConfig(0, "run.sba"));
    ASSERT_TRUE(m.CreateDatabase());
    ASSERT_TRUE(m.Connect(false));
    int32_t n = -1;
    // The error reaches the caller as an exception, so code that calls Execute has to be ready to
    // catch EDatabaseError.
    EXPECT_THROW(m.Execute("DELETE FROM [NoSuchTable];", n), EDatabaseError);
    // For SELECT INTO the count is the number of rows written to the new table, which is compared
    // with what G1 really holds.
    m.Execute("SELECT * INTO [G1] FROM [MetaData] WHERE [Table Name] = 'Event_meter';", n);
    EXPECT_EQ(n, Count(m.Connection(), "SELECT Count(*) FROM [G1]"));
    EXPECT_GT(n, 0);
}

TEST_F(DatabaseModuleTest, ServerConnectionStrings) {
    DBConfigRec c;
    c.DBType = 2;
    c.CurrServer = "dbhost";
    c.CurrUser = "sa";
    c.DataBaseName = "Run_1";
    // The two folders serve different answers: StorageLoc leads DatabaseFile and the local prefix,
    // while PhStorageLoc leads GetDatabaseLocation. Both are joined to the name directly, so they
    // must end in their separator.
    c.StorageLoc = "/srv/local/";
    c.PhStorageLoc = "D:\\data\\";
    TSba_DatabaseDataModule m(c);
    // CurrPswd is empty here, and the string then has no Password entry at all.
    EXPECT_EQ(m.GetConnectionString(false), "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;"
                                            "Initial Catalog=Run_1;Data Source=dbhost;OLE DB Services = -2");
    EXPECT_EQ(m.GetServerConnectionString(), "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;"
                                             "Initial Catalog=master;Data Source=dbhost;OLE DB Services = -2");
    EXPECT_EQ(m.DatabaseFile(), "/srv/local/Run_1");
    EXPECT_EQ(m.GetDatabaseLocation(), "D:\\data\\Run_1.");
    EXPECT_EQ(m.GetLocalFilePrefix(), "/srv/local/Run_1.");
    // Integrated security takes the place of the user: CurrUser is still "sa", yet no User ID
    // appears.
    c.WinIntSec = true;
    TSba_DatabaseDataModule sspi(c);
    EXPECT_EQ(sspi.GetConnectionString(true), "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
                                              "Initial Catalog=Run_1;Data Source=dbhost;OLE DB Services = -2");
    // One added letter makes the name differ from this computer's, which counts as remote. The
    // plain lower-cased name must count as local, whatever case the system reports it in.
    c.CurrServer = LowerCase(GetComputerName()) + "x";
    EXPECT_TRUE(TSba_DatabaseDataModule(c).IsRemoteServer());
    c.CurrServer = LowerCase(GetComputerName());
    EXPECT_FALSE(TSba_DatabaseDataModule(c).IsRemoteServer());
    c.DBType = 0;
    EXPECT_FALSE(TSba_DatabaseDataModule(c).IsRemoteServer());
}

TEST_F(DatabaseModuleTest, PasswordsAndNamesRoundTripThroughTheConnectionString) {
    // Each entry holds something the string format gives a meaning to: outer blanks, separators,
    // either quote or both, or text shaped like another entry. Written without quoting, "p;Data
    // Source=evil" would be cut to "p" and would also change the server.
    const std::vector<std::string> passwords = {" lead", "trail ", " both ", "a;b", "a=b", "\"q", "'q", "x\"y'z",
                                                ";", "=", "Initial Catalog=postgres", "p;Data Source=evil"};
    for (const std::string& pw : passwords) {
        DBConfigRec c;
        c.DBType = 2;
        c.CurrServer = "dbhost";
        c.CurrUser = " user;1";
        c.CurrPswd = pw;
        c.DataBaseName = "Run_1";
        TSba_DatabaseDataModule m(c);
        // The two strings differ in their catalogue only, so each is paired with the one it must
        // name.
        const std::pair<std::string, std::string> texts[] = {{m.GetConnectionString(false), "Run_1"},
                                                             {m.GetServerConnectionString(), "master"}};
        for (const auto& [text, catalog] : texts) {
            // Parsing the text back checks the meaning and not the quoting style. Server and
            // catalogue are compared too, since a badly quoted password could spill into them.
            TDbOpenParams p = ParseConnectionString(text);
            EXPECT_EQ(p.Password, pw) << text;
            EXPECT_EQ(p.UserId, " user;1") << text;
            EXPECT_EQ(p.DataSource, "dbhost") << text;
            EXPECT_EQ(p.Catalog, catalog) << text;
        }
    }
}

TEST_F(DatabaseModuleTest, PasswordNeverReachesAMessage) {
    DBConfigRec c;
    c.DBType = 2;
    // Names under .invalid are reserved and never resolve, so the connection fails without any
    // server being involved.
    c.CurrServer = "nohost.invalid";
    c.CurrUser = "u";
    c.CurrPswd = "Pa55word";
    c.DataBaseName = "Run_1";
    TSba_DatabaseDataModule m(c);
    // Shows that the password really is part of the string in use; otherwise its absence from the
    // messages would prove nothing.
    EXPECT_NE(m.GetConnectionString(false).find("Password=Pa55word;"), std::string::npos);
    EXPECT_FALSE(m.Connect(false));
    // Without at least one message the loop below would pass without checking anything.
    EXPECT_FALSE(messages_.empty());
    for (const auto& text : messages_) EXPECT_EQ(text.find("Pa55word"), std::string::npos) << text;
    // The connection keeps its own error list, which callers can read directly, so its
    // descriptions must leave the password out as well.
    for (const auto& e : m.Connection().Errors()) EXPECT_EQ(e.Description.find("Pa55word"), std::string::npos);
}

}  // namespace
}  // namespace sba
