// A generated run added to a session on both database kinds through the older loader: the
// database made from the template, the vuser-run file, the drop of a never saved session's
// database, the copy of a saved session's database and its metadata cache.
#include "SbaResultMgr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "AdoConnection.h"
#include "FileSystem.h"
#include "GenRun.h"
#include "ImportTestSession.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDbLoader6.h"
#include "SbaMetadataDataModule.h"
#include "SbaMetadataInfo.h"
#include "SbaResult.h"
#include "SysUtils.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

// Drives a result manager through import, database copy, metadata cache and deletion, with the
// database as a file or on the PostgreSQL server. SetUp generates the run and fills the manager's
// database settings, UseSession decides whether the session counts as saved, and Import adds the
// run. UseSession has to come before Import, because the database file is named after the session
// file. Names of server databases gather in created_, so that TearDown can drop them once the
// manager is gone.
class ResultMgrKinds : public ::testing::TestWithParam<int> {
protected:
    bool Server() const { return GetParam() == 2; }
    void SetUp() override {
        if (Server()) SBA_REQUIRE_PG_SERVER();
        InstallDbLoader6();
        session_.WriteProductIni("[Data Config]\nAutoLoadConfig=0\nUseAggregation=0\n");
        // A global switch; the session's destructor turns it off again.
        HideMessages = true;
        const std::string folder = session_.Dir().file("run");
        manifest_ = gen::GenerateRun(gen::KnobsFromArgs({"seed=7", "groups=2", "vusers=5", "hosts=2", "rendezvous=3",
                                                         "pauses=0", "duration=600"}),
                                     folder);
        sbr_ = folder + "/" + gen::ResultFileName(folder);
        mgr_ = std::make_unique<TSba_ResultMgr>();
        mgr_->IsSummaryData = false;
        mgr_->DataConfig.CollectionMode = 2;
        mgr_->DataConfig.FEndTime = 84600;
        // A reference, so the assignments below change the manager's own settings.
        DBConfigRec& c = mgr_->DBConfig;
        if (Server()) {
            c.DBType = 2;
            c.CurrServer = test::PgServerSource();
            c.WinIntSec = true;
            c.StorageLoc = c.PhStorageLoc = session_.ServerFolder();
            c.DataBaseName = test::PgTestDbName("rmkind");
            server_.SetConnectionString(test::PgConnectionString(test::PgDefaultDatabase()));
            server_.Open();
            // Clears a database left under this name by an earlier run; the connection must be
            // open by now, as DropOnServer does nothing without one.
            DropOnServer(c.DataBaseName);
        } else {
            c.DBType = 0;
        }
    }
    void TearDown() override {
        // The manager goes first: PostgreSQL refuses to drop a database that still has
        // connections.
        mgr_.reset();
        for (const std::string& name : created_) DropOnServer(name);
    }

    // Equal paths make a never saved session, different ones a saved session. Only the session
    // file's folder is created here.
    void UseSession(const std::string& sessionFile, const std::string& workingPath) {
        mgr_->SessionFile = sessionFile;
        mgr_->WorkingPath = workingPath;
        fs::create_directories(ExtractFilePath(sessionFile));
    }
    // The stem keeps its final dot: "saved/s.sba" gives "saved/s.mdb".
    std::string Mdb() const { return TSba_ResultMgr::SessionStem(mgr_->SessionFile) + "mdb"; }
    void DropOnServer(const std::string& name) {
        if (server_.Connected()) server_.Execute("DROP DATABASE IF EXISTS [" + name + "]");
    }
    // Looks for the lower-case form of the name. Database names are unique in pg_database, so the
    // count is 0 or 1.
    bool ServerHas(const std::string& name) {
        auto rows = server_.ExecuteQuery("SELECT Count(*) FROM pg_database WHERE datname = '" + LowerCase(name) + "'");
        return rows->Fields(0).AsInteger() == 1;
    }
    // The database exists where its kind keeps it.
    bool DatabaseExists() {
        return Server() ? ServerHas(mgr_->DBConfig.DataBaseName) : FileExists(Mdb());
    }
    int Rows(TSba_DatabaseDataModule& db, const std::string& table) {
        return db.Connection().ExecuteQuery("SELECT Count(*) FROM [" + table + "]")->Fields(0).AsInteger();
    }
    TSba_Result* Import() {
        TSba_Result* r = mgr_->AddResult(sbr_);
        // Noted even when the import gave null, so that a half-made database is dropped too.
        if (Server()) created_.push_back(mgr_->DBConfig.DataBaseName);
        return r;
    }

    // Declared first and so destroyed last: the folders outlive the connection and the manager
    // that use them.
    test::ImportSession session_;
    TAdoConnection server_;
    gen::TGenManifest manifest_;
    std::string sbr_;
    std::unique_ptr<TSba_ResultMgr> mgr_;
    std::vector<std::string> created_;
};

TEST_P(ResultMgrKinds, ANeverSavedSessionImportsARunAndDropsItsDatabaseWithTheLastResult) {
    const std::string work = session_.Dir().file("work/u.sba");
    UseSession(work, work);
    TSba_Result* r = Import();
    ASSERT_NE(r, nullptr) << mgr_->LastImportError;
    EXPECT_EQ(r->ResultID, 0);
    ASSERT_TRUE(DatabaseExists());
    // This reference ends with DeleteResult below, after which the manager has no database.
    TSba_DatabaseDataModule& db = *mgr_->GetDatabase();
    for (const char* table : {"Result", "VuserEvent_meter", "Event_meter", "Event_map", "VuserId", "Host"})
        EXPECT_EQ(Rows(db, table), manifest_.Count("Tables", table)) << table;
    // The vuser-run statement ran on this kind: its file is written and its work table is gone.
    EXPECT_TRUE(FileExists(ExtractFilePath(sbr_) + "Data/vurun.txt"));
    EXPECT_FALSE(mgr_->GetMetadataInfo()->MetadataModule()->TableExists("IntegWithCW"));

    // Result 0 is the only one, so deleting it also ends the database of this unsaved session.
    mgr_->DeleteResult(0, true);
    EXPECT_EQ(mgr_->GetDatabase(), nullptr);
    if (Server())
        EXPECT_FALSE(ServerHas(created_.back()));
    else
        EXPECT_FALSE(FileExists(TSba_ResultMgr::SessionStem(work) + "mdb"));
    EXPECT_FALSE(FileExists(work));
}

TEST_P(ResultMgrKinds, ASavedSessionCopiesItsDatabaseAndWritesItsMetadataCache) {
    UseSession(session_.Dir().file("saved/s.sba"), session_.Dir().file("work/u.sba"));
    ASSERT_NE(Import(), nullptr) << mgr_->LastImportError;
    // Kept now because SaveDatabaseAs puts the copy's name into DBConfig on the server kind.
    const std::string before = mgr_->DBConfig.DataBaseName;

    const std::string copy = session_.Dir().file("copy/c.mdb");
    fs::create_directories(ExtractFilePath(copy));
    ASSERT_TRUE(mgr_->SaveDatabaseAs(copy));
    EXPECT_EQ(mgr_->DBConfig.DBPath, copy);
    // Taken by value after the copy, so it describes the new database and later changes in the
    // manager do not reach it.
    DBConfigRec copied = mgr_->DBConfig;
    if (Server()) {
        // The copy is a second server database and needs its own drop in TearDown.
        created_.push_back(mgr_->DBConfig.DataBaseName);
        EXPECT_NE(mgr_->DBConfig.DataBaseName, before);
        EXPECT_EQ(mgr_->DBConfig.DataBaseName.substr(0, 4), before.substr(0, 4));
        EXPECT_TRUE(ServerHas(mgr_->DBConfig.DataBaseName));
        EXPECT_TRUE(ServerHas(before));  // the source stays attached
    } else {
        copied.DBPath = copy;
    }
    {
        // A separate module opens the copy to show that it can be used on its own; the block
        // closes it before the manager goes on.
        TSba_DatabaseDataModule db(copied);
        db.SetHideSqlErrors(true);
        db.SetKeepDatabase(true);
        ASSERT_TRUE(db.Connect(false));
        EXPECT_EQ(Rows(db, "VuserEvent_meter"), manifest_.Count("Tables", "VuserEvent_meter"));
        db.Disconnect();
    }

    // The session moves beside the copy; its cache follows. On the server kind the cache also
    // stands in for the database file; a file database is never overwritten.
    mgr_->SessionFile = session_.Dir().file("copy/c.sba");
    // The cache is written beside the current session file, so SessionFile has to be changed
    // first: "copy/c.sba" gives "copy/c.mtd".
    mgr_->SaveMetadataCache();
    const std::string mtd = session_.Dir().file("copy/c.mtd");
    ASSERT_TRUE(FileExists(mtd));
    const std::string mdbText = test::ReadWholeFile(copy);
    if (Server())
        EXPECT_EQ(mdbText, test::ReadWholeFile(mtd));
    else
        EXPECT_EQ(mdbText.rfind("SQLite format 3", 0), 0u);

    // The last result of a saved session leaves its database in place.
    mgr_->DeleteResult(0, true);
    // This checks the database of the import, not the copy.
    if (Server())
        EXPECT_TRUE(ServerHas(before));
    else
        EXPECT_TRUE(FileExists(session_.Dir().file("saved/s.mdb")));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ResultMgrKinds, ::testing::Values(0, 2), test::KindName);

}  // namespace
}  // namespace sba
