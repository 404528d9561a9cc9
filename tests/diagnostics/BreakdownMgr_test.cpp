// The breakdown manager: the process-wide tree and services entry from construction to
// destruction, loading a session's tree and map tables (with and without the J2EE name tables),
// detaching, a missing definitions file, and a missing map table.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "BreakdownMgr.h"
#include "BreakdownServices.h"
#include "DiagnosticsFixture.h"
#include "Dialogs.h"
#include "J2EEMsrData.h"
#include "MsrsTree.h"
#include "SARMMsrData.h"
#include "TraceLogger.h"

namespace sba {
namespace {

// Loads small hand-written sessions into a TBreakdownMgr and checks the resulting tree, item data
// and process-wide pointers, on an SQLite file and on the PostgreSQL server. A test fills the
// tables with WriteSession, may drop one of them, then calls SetData and looks items up by id.
// Rows and drops have to come before SetData, since that call does the reading. The last tests
// vary the definitions file instead, which the manager reads on construction, so the file has to
// be in place before that.
int ItemCount(const TMsrsTree& tree) {
    int count = 0;
    for (const TMsrTreeItem* item = tree.GetFirstItem(); item; item = item->GetNext()) ++count;
    return count;
}

// On both database kinds: 0 an SQLite file, 2 the PostgreSQL test server.
class BreakdownMgrTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (GetParam() == 2) SBA_REQUIRE_PG_SERVER();
        db_ = std::make_unique<test::AnalysisDb>(env_.Dir().file("session.mdb"), GetParam());
        // The session entry keeps a plain pointer to the metadata module inside db_, so the
        // database is made first.
        session_ = std::make_unique<test::ScopedActiveSession>(&db_->Metadata(), nullptr);
    }
    void TearDown() override {
        // Released before db_, so that the active session never hands out the metadata module of a
        // destroyed database.
        session_.reset();
        db_.reset();
    }

    // Transaction 1 (a J2EE transaction) calls method 10 twice over (items 2 and 4, both method 100),
    // which calls method 101; a URL request below the transaction; a SARM transaction with an area.
    void WriteSession() {
        // The first two numbers are the item id and its parent, with -1 for the root. The last is
        // an id in a map table that the third selects: 0 goes with Event_map, 2 with J2EE_Methods,
        // 4 with URL_map and 5 with SARM_Areas.
        db_->Rows("MsrsTreePath", {"1, -1, 0, 7", "2, 1, 2, 100", "3, 2, 2, 101", "4, 1, 2, 100", "5, 1, 4, 30",
                                  "6, -1, 0, 8", "7, 6, 5, 40", "8, 6, 5, 41"});
        // No path row refers to event 9, nor to method 555 below, so neither may add to the eight
        // items. The ids are also out of order, so a load that relied on row order would show up.
        db_->Rows("Event_map", {"8, 'SARM Transaction', 'Order', -1", "7, 'J2EE Transaction', 'Login', -1",
                               "9, 'Transaction', 'unused', -1"});
        // After the method id come the layer, class and method name ids: 100 leads to Servlet,
        // com.acme.Front and service.
        db_->Rows("J2EE_Methods", {"101, 2, 2, 2, -1", "100, 1, 1, 1, 3", "555, 1, 1, 1, 3"});
        db_->Rows("J2EE_LayerNames", {"1, 'Servlet'", "2, 'EJB.Session'"});
        db_->Rows("J2EE_ClassNames", {"1, 'com.acme.Front'", "2, 'com.acme.Account'"});
        db_->Rows("J2EE_MethodNames", {"1, 'service'", "2, 'deposit'"});
        db_->Rows("URL_map", {"30, 'URL Request', 'home', 'http://host/home'"});
        db_->Rows("SARM_Areas", {"40, 'Database', 'Orders', 'r3', 'Fetch', 'r5'", "41, 'Siebel', 'X', 'r3', 'Y', 'r5'"});
    }

    TMsrTreeItem* Item(TBreakdownMgr& mgr, int32_t id) { return mgr.Tree().FindById(id); }

    test::DiagnosticsEnv env_;
    std::unique_ptr<test::AnalysisDb> db_;
    std::unique_ptr<test::ScopedActiveSession> session_;
};

TEST_P(BreakdownMgrTest, PublishesItsTreeAndServicesForItsLifetime) {
    EXPECT_EQ(GlobalMsrsTree, nullptr);
    EXPECT_EQ(BreakdownServices(), nullptr);
    {
        TBreakdownMgr mgr;
        EXPECT_EQ(GlobalMsrsTree, &mgr.Tree());
        EXPECT_EQ(BreakdownServices(), &mgr);
        EXPECT_EQ(BreakdownServices()->GetDatabase(), nullptr);
        // The root exists already but is not counted, as the walk starts at the first item below
        // it.
        EXPECT_EQ(ItemCount(mgr.Tree()), 0);
        WriteSession();
        mgr.SetData(&db_->Module());
        // Loading refills the same tree object, so pointers to the tree taken before SetData stay
        // valid.
        EXPECT_EQ(GlobalMsrsTree, &mgr.Tree());
        EXPECT_EQ(BreakdownServices()->GetDatabase(), &db_->Module());
    }
    EXPECT_EQ(GlobalMsrsTree, nullptr);
    EXPECT_EQ(BreakdownServices(), nullptr);
}

TEST_P(BreakdownMgrTest, LoadsTheTreeAndTheItemsOfEveryKind) {
    WriteSession();
    TBreakdownMgr mgr;
    mgr.SetData(&db_->Module());
    EXPECT_EQ(ItemCount(mgr.Tree()), 8);

    // Transactions take their type name; the J2EE one gets J2EE data of kind 1.
    TMsrTreeItem* login = Item(mgr, 1);
    EXPECT_EQ(login->TypeName, "J2EE Transaction");
    // Fields holds the map row without its id; the comma text quotes a value with a space in it
    // and leaves Login bare.
    EXPECT_EQ(login->Fields.CommaText(), "\"J2EE Transaction\",Login,-1");
    auto loginData = AsJ2EEMsrData(login->Data.Get());
    ASSERT_TRUE(loginData);
    EXPECT_EQ(loginData->GetKind(), 1);

    // Methods resolve their names through the three name tables; both items of method 100 do.
    for (int32_t id : {2, 4}) {
        auto data = AsJ2EEMsrData(Item(mgr, id)->Data.Get());
        ASSERT_TRUE(data) << id;
        EXPECT_EQ(data->GetLayerName(), "Servlet");
        EXPECT_EQ(data->GetShortClassName(), "Front");
        EXPECT_EQ(data->GetMethodName(), "service");
        EXPECT_EQ(data->GetKind(), 7);
        EXPECT_EQ(Item(mgr, id)->Fields.CommaText(), "1,1,1,3");
    }
    auto deposit = AsJ2EEMsrData(Item(mgr, 3)->Data.Get());
    ASSERT_TRUE(deposit);
    EXPECT_EQ(deposit->GetKind(), 4);
    // The full name joins layer, full class name, short class name and method, so Account appears
    // twice: EJB.Session, com.acme.Account, Account, deposit.
    EXPECT_EQ(Item(mgr, 3)->GetName(), "EJB.Session.com.acme.Account.Account.deposit");

    auto url = AsJ2EEMsrData(Item(mgr, 5)->Data.Get());
    ASSERT_TRUE(url);
    EXPECT_EQ(url->GetKind(), 2);
    EXPECT_EQ(Item(mgr, 5)->Fields.CommaText(), "\"URL Request\",home,http://host/home");

    auto area = AsSARMMsrData(Item(mgr, 7)->Data.Get());
    ASSERT_TRUE(area);
    EXPECT_EQ(area->GetKind(), 3);
    // The name takes the first, second and fourth texts of the area row; r3 and r5 are left out.
    EXPECT_EQ(Item(mgr, 7)->GetName(), "Database.Orders.Fetch");
    auto unknownLayer = AsSARMMsrData(Item(mgr, 8)->Data.Get());
    ASSERT_TRUE(unknownLayer);
    // An area whose first text has no kind of its own still gets SARM data, with kind 0 where item
    // 7 has 3.
    EXPECT_EQ(unknownLayer->GetKind(), 0);
    auto order = AsSARMMsrData(Item(mgr, 6)->Data.Get());
    ASSERT_TRUE(order);
    EXPECT_EQ(order->GetKind(), 1);
}

TEST_P(BreakdownMgrTest, WithoutTheLayerNamesMethodsKeepTheRawIds) {
    WriteSession();
    // Dropping this one table switches off all three lookups: class and method names stay raw too,
    // although their tables are still there. Each 1 expected below is an id from the row of method
    // 100.
    db_->Exec("DROP TABLE [J2EE_LayerNames]");
    TBreakdownMgr mgr;
    mgr.SetData(&db_->Module());
    auto data = AsJ2EEMsrData(Item(mgr, 2)->Data.Get());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetLayerName(), "1");
    EXPECT_EQ(data->GetClassName(), "1");
    EXPECT_EQ(data->GetMethodName(), "1");
    // The same kind as with names loaded, so for this method it does not hang on the layer name
    // being found.
    EXPECT_EQ(data->GetKind(), 7);
}

TEST_P(BreakdownMgrTest, DetachingLeavesTheRootAndReattachingReloads) {
    WriteSession();
    TBreakdownMgr mgr;
    mgr.SetData(&db_->Module());
    mgr.SetData(nullptr);
    EXPECT_EQ(mgr.Database, nullptr);
    EXPECT_EQ(ItemCount(mgr.Tree()), 0);
    // The root stays findable under -1 after a detach, while the loaded ids are gone from the
    // lookup as well as from the item chain.
    EXPECT_EQ(mgr.Tree().FindById(-1), mgr.Tree().Root.get());
    EXPECT_EQ(mgr.Tree().FindById(2), nullptr);
    mgr.SetData(&db_->Module());
    EXPECT_EQ(mgr.Database, &db_->Module());
    EXPECT_EQ(ItemCount(mgr.Tree()), 8);
    EXPECT_TRUE(Item(mgr, 2)->Data);
}

TEST_P(BreakdownMgrTest, AMissingMapTableClearsTheTreeAndPassesOn) {
    WriteSession();
    // WriteSession puts no rows in this table, yet the load fails without it: an empty map table
    // is fine, a missing one is not.
    db_->Exec("DROP TABLE [Elements_map]");
    TBreakdownMgr mgr;
    EXPECT_ANY_THROW(mgr.SetData(&db_->Module()));
    EXPECT_EQ(mgr.Database, nullptr);
    EXPECT_EQ(ItemCount(mgr.Tree()), 0);
    EXPECT_EQ(mgr.Tree().FindById(2), nullptr);
    // A failed load leaves the manager alive and published, with an empty tree and no database,
    // just as after a detach.
    EXPECT_EQ(GlobalMsrsTree, &mgr.Tree());
}

TEST_P(BreakdownMgrTest, AFailingLookupPassesOnWithItsMessage) {
    WriteSession();
    // Unlike the layer names, whose absence is tolerated, a missing method name table is an error
    // once the layer names are present.
    db_->Exec("DROP TABLE [J2EE_MethodNames]");
    TBreakdownMgr mgr;
    try {
        mgr.SetData(&db_->Module());
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "GetListOrVals( J2EE_MethodNames, Method Name ID) failed");
    }
    EXPECT_EQ(mgr.Database, nullptr);
    EXPECT_EQ(ItemCount(mgr.Tree()), 0);
}

TEST_P(BreakdownMgrTest, WithoutDefinitionsFileTreesLoadAndOneLineIsLogged) {
    const std::string log = env_.Dir().file("trace.log");
    test::ScopedEnv trace(TraceLogFileVariable, log);
    InitTraceLogger();
    int dialogs = 0;
    // Counts dialogs but still gives the default answer, so an unexpected one fails the test
    // rather than blocking it.
    TScopedModalAnswer answers([&dialogs](const TDialogRequest& r) {
        ++dialogs;
        return DefaultAnswer(r);
    });
    WriteSession();
    {
        TBreakdownMgr mgr;
        EXPECT_EQ(mgr.Definitions().MsrBDs.Count(), 0);
        mgr.SetData(&db_->Module());
        EXPECT_EQ(ItemCount(mgr.Tree()), 8);
    }
    // The logger is shut down before its file is read back.
    DoneTraceLogger();
    EXPECT_EQ(dialogs, 0);
    std::ifstream in(log);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        EXPECT_NE(line.find("MsrBDs.mdb"), std::string::npos) << line;
    }
    // One line for the whole life of the manager: construction reports the absent file, and
    // loading a session does not report it again.
    EXPECT_EQ(lines, 1);
    // The logger is started again with the variable cleared, so that later tests do not write to
    // this test's file.
    test::ScopedEnv off(TraceLogFileVariable, std::nullopt);
    InitTraceLogger();
}

TEST_P(BreakdownMgrTest, ADefinitionsFileThatIsNoFileIsRefusedLikeAMissingOne) {
    std::filesystem::create_directories(env_.DataDir() + "MsrBDs.mdb");
    TBreakdownMgr mgr;
    EXPECT_EQ(mgr.Definitions().MsrBDs.Count(), 0);
    // The directory must survive: it is neither removed nor replaced by a new file.
    EXPECT_TRUE(std::filesystem::is_directory(env_.DataDir() + "MsrBDs.mdb"));
}

TEST_P(BreakdownMgrTest, TheShippedDefinitionsAreReadOnce) {
    env_.CopyShippedData({"MsrBDs.mdb"});
    {
        TBreakdownMgr mgr;
        EXPECT_EQ(mgr.Definitions().MsrBDs.Count(), 3);
        // The definitions stay in memory after the connection is closed, so the file is not held
        // open and can be overwritten below.
        EXPECT_EQ(mgr.Definitions().Connection, nullptr);
        EXPECT_FALSE(mgr.MsrBDsModule->GetConnected());
    }
    // A damaged file: the read fails, the manager works without definitions.
    env_.Dir().write("data/MsrBDs.mdb", std::string(4096, 'x'));
    {
        TBreakdownMgr mgr;
        EXPECT_EQ(mgr.Definitions().MsrBDs.Count(), 0);
        WriteSession();
        mgr.SetData(&db_->Module());
        EXPECT_EQ(ItemCount(mgr.Tree()), 8);
    }
}

// The suffixes must be unique within the suite. Any kind other than 2 is named Jet here, so a
// further kind needs a name of its own.
INSTANTIATE_TEST_SUITE_P(Kinds, BreakdownMgrTest, ::testing::Values(0, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 2 ? "Server" : "Jet"; });

}  // namespace
}  // namespace sba
