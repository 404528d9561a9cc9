// The SQL breakdown of the current-generation loader on both database kinds: a generated run with
// Siebel and Oracle data, imported through the loader manager and the reader libraries, gives the
// statement, element, tree and transaction rows its manifest counts, and the tables' totals; with
// the breakdown switched off the steps read nothing.
#include <gtest/gtest.h>

#include <tuple>

#include "Loader7Fixture.h"
#include "SbaLoaderMgr.h"

namespace sba {
namespace {

// Transactions of a breakdown user, statements in each, transaction names of the run; the
// statement rows expected of the two breakdown users.
struct Case {
    const char *transactions, *statements, *names;
    int64_t rows;
};
const Case Cases[] = {{"sqlbd_transactions=4", "sqlbd_statements=3", "transactions=5", 2 * 2 * 4 * 3},
                      {"sqlbd_transactions=6", "sqlbd_statements=1", "transactions=2", 2 * 2 * 6},
                      {"sqlbd_transactions=3", "sqlbd_statements=0", "transactions=3", 0}};

const char* const NoTransaction = "Can not match SQL statement to a transaction. (SQL Event Time: ABS:";

class Loader7Sql : public test::Loader7Base, public ::testing::WithParamInterface<std::tuple<int, int>> {
protected:
    int Kind() const override { return std::get<0>(GetParam()); }
    const Case& TheCase() const { return Cases[std::get<1>(GetParam())]; }
    void SetUp() override {
        test::Loader7Base::SetUp();
        session_.WriteProductIni(
            "[General]\nEnableLog=1\n[Data Config]\nAutoLoadConfig=0\nUseAggregation=0\n"
            "[SiebelDBSQL]\nRepErr=1\n[OraDbBd]\nRepErr=1\n");
    }
    // Imports a generated run through the loader manager; answers the error log's text.
    std::string Import(std::vector<std::string> knobs) {
        InstallDbLoader7();
        const std::string sbr = GenerateRun(std::move(knobs));
        TSba_LoaderMgr mgr(false);
        EXPECT_TRUE(mgr.CreateLoader(7, &session_.Db(), dirs_.get()));
        auto* loader = dynamic_cast<TSba_DbLoader7*>(mgr.Loader());
        if (!loader) return "no loader";
        loader->SetRangeHolder(&ranges_);
        mgr.Load(sbr);
        EXPECT_EQ(loader->Status(), 0);
        return Log(*loader);
    }
    int Events(const std::string& type) {
        return Count("SELECT Count(*) FROM [Event_meter] AS f INNER JOIN [Event_map] AS m ON f.[Event ID] = "
                     "m.[Event ID] WHERE m.[Event Type] = '" + type + "'");
    }
    int64_t Manifest(const char* key) { return manifest_.Count("SqlBreakdown", key); }
};

TEST_P(Loader7Sql, AGeneratedRunGivesTheRowsOfItsManifest) {
    test::ScopedEnv home("SBA_HOME", test::BinaryDir() + "/bin");
    const Case& c = TheCase();
    const std::string log = Import({"generation=7", "seed=9", "groups=1", "vusers=4", "hosts=2", "sqlbd=2",
                                    c.transactions, c.statements, c.names, "start=1700000000"});
    EXPECT_EQ(Manifest("SQLBD_meter"), c.rows);
    EXPECT_EQ(Events("STransaction"), Manifest("SiebelTransactions"));
    EXPECT_EQ(Events("OTransaction"), Manifest("OracleTransactions"));
    EXPECT_EQ(Events("STransaction") + Events("OTransaction"), Manifest("SqlTransactionEvents"));
    EXPECT_EQ(Rows("SQLBD_meter"), Manifest("SQLBD_meter"));
    EXPECT_EQ(Rows("Elements_map"), Manifest("Elements_map"));
    for (const char* table : {"Event_meter", "Event_map", "Breakdown_meter", "Breakdown_map", "MsrsTreePath",
                              "SQLBD_meter", "Elements_map", "Error_meter"})
        EXPECT_EQ(Rows(table), manifest_.Count("Tables", table)) << table;
    EXPECT_EQ(Count("SELECT Count(*) FROM [Elements_map] WHERE [Element Type] = 'Siebel Transaction' AND "
                    "[Attribute1] = 'N\\A' AND [Attribute3] = 'N\\A'"),
              Manifest("Elements_map") / 2);
    // Every statement row hangs under its transaction's node through a node of kind 3.
    EXPECT_EQ(Count("SELECT Count(*) FROM [SQLBD_meter] AS s INNER JOIN [MsrsTreePath] AS p ON s.[Tree Path ID] "
                    "= p.[Tree Path ID] INNER JOIN [MsrsTreePath] AS t ON p.[Parent Path ID] = t.[Tree Path ID] "
                    "WHERE p.[Msr Type] = 3 AND t.[Msr Type] = 0"),
              Manifest("SQLBD_meter"));
    // Siebel rows carry the address of the log's tail, Oracle rows "N/A".
    EXPECT_EQ(Count("SELECT Count(*) FROM [SQLBD_meter] AS s INNER JOIN [IP_Address] AS a ON s.[IP ID] = "
                    "a.[IP ID] WHERE a.[IP Address] = 'N/A'"),
              Manifest("OracleStatements"));
    EXPECT_EQ(Count("SELECT Count(*) FROM [SQLBD_meter] AS s INNER JOIN [IP_Address] AS a ON s.[IP ID] = "
                    "a.[IP ID] WHERE a.[IP Address] LIKE '10.20.%'"),
              Manifest("SiebelStatements"));
    EXPECT_EQ(Count("SELECT Count(*) FROM [SQLBD_meter] WHERE [SQL Other Time] < 0"), 0);
    // Each transaction with statements holds as many Siebel rows as Oracle rows, at its end time.
    const std::string groups =
        "SELECT Count(*) FROM (SELECT s.[Vuser ID] FROM [SQLBD_meter] AS s INNER JOIN [IP_Address] AS a ON "
        "s.[IP ID] = a.[IP ID] GROUP BY s.[Vuser ID], s.[End Time]";
    EXPECT_EQ(Count(groups + ") AS g"), Manifest("SiebelTransactions"));
    EXPECT_EQ(Count(groups + " HAVING Sum(CASE WHEN a.[IP Address] = 'N/A' THEN 1 ELSE -1 END) = 0) AS g"),
              Manifest("SiebelTransactions"));
    // Only the two marker statements of each trace lie in no transaction.
    size_t unmatched = 0;
    for (size_t at = log.find(NoTransaction); at != std::string::npos; at = log.find(NoTransaction, at + 1))
        ++unmatched;
    EXPECT_EQ(unmatched, 2u * 2u) << log;
    EXPECT_EQ(log.find("Siebel"), std::string::npos) << log;
    EXPECT_EQ(log.find("after last"), std::string::npos) << log;
}

TEST_P(Loader7Sql, SwitchedOffNothingIsRead) {
    test::ScopedEnv home("SBA_HOME", test::BinaryDir() + "/bin");
    session_.WriteProductIni("[General]\nEnableLog=1\n[Data Config]\nAutoLoadConfig=0\nUseAggregation=0\n"
                             "[SiebelDBSQL]\nSEnable=0\n[OraDbBd]\nEnabled=0\n");
    const Case& c = TheCase();
    Import({"generation=7", "seed=9", "groups=1", "vusers=4", "hosts=2", "sqlbd=2", c.transactions, c.statements,
            c.names, "start=1700000000"});
    EXPECT_EQ(Manifest("SQLBD_meter"), c.rows);
    EXPECT_EQ(Rows("SQLBD_meter") + Rows("Elements_map"), 0);
    EXPECT_EQ(Events("STransaction") + Events("OTransaction"), 0);
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
    return (std::get<0>(info.param) == 2 ? "Server" : "Jet") + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Kinds, Loader7Sql, ::testing::Combine(::testing::Values(0, 2), ::testing::Values(0, 1, 2)),
                         CaseName);

}  // namespace
}  // namespace sba
