// A generated run with Siebel and Oracle data: its event files, read through the reader libraries,
// give the sessions and transaction maps the login syncs make; the two SQL steps then give the rows
// the manifest counts.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DynLib.h"
#include "EveReaderAbi.h"
#include "GenRun.h"
#include "IniFiles.h"
#include "OracleDbBdLoader.h"
#include "BreakdownSyncs.h"
#include "RecordingSqlHost.h"
#include "SbaLoader7Texts.h"
#include "SbaOracleSqlStep.h"
#include "SbaSiebelSqlStep.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace {

using namespace sba;

TEST(GeneratedSqlBreakdown, StepsGiveTheRowsTheManifestCounts) {
    test::TempDir dir;
    const gen::TGenKnobs knobs =
        gen::KnobsFromArgs({"seed=5", "generation=7", "groups=1", "vusers=4", "hosts=2", "sqlbd=2",
                            "sqlbd_transactions=4", "sqlbd_statements=3", "eve_sqlinfo=0"});
    const gen::TGenManifest manifest = gen::GenerateRun(knobs, dir.file("run"));
    const gen::TGenRunModel model = gen::MakeRunModel(knobs);

    test::RecordingSqlHost host(dir.file("run"));
    host.start = model.scenarioStart;
    host.end = model.scenarioEnd;
    for (const gen::TGenVuser& u : model.vusers) {
        host.AddUser(u.group, u.id, {});
        host.users.back()->TransMap.reset();
        host.users.back()->TransMapCreated = false;
    }
    std::vector<std::string> files;
    for (const std::string& h : model.hosts) files.push_back(dir.file("run/" + h + ".eve"));
    test::ReadBreakdownSyncs(host, host.siebel, host.oracle, files);
    const std::string bin = test::BinaryDir() + "/bin/";
    ASSERT_EQ(host.siebel.size(), 2u);
    ASSERT_EQ(host.oracle.size(), 2u);

    TSba_BreakdownSettings settings;
    settings.SiebelRepErr = true;
    settings.OracleRepErr = true;
    TSba_SiebelSqlStep siebel(host, settings, dir.file("none.ini"), bin + "libsblogreader.so");
    siebel.Run();
    EXPECT_TRUE(host.log.empty()) << host.log.front();
    EXPECT_EQ(static_cast<int64_t>(host.sqlRows.size()), manifest.Count("SqlBreakdown", "SiebelStatements"));
    EXPECT_EQ(static_cast<int64_t>(host.eventRows.size()), manifest.Count("SqlBreakdown", "SiebelTransactions"));

    TOracleDbBdLoader loader;
    TSba_OracleSqlStep oracle(host, loader, settings, bin + "libOraTraceReader.so");
    oracle.Run();
    EXPECT_EQ(static_cast<int64_t>(host.sqlRows.size()), manifest.Count("SqlBreakdown", "SQLBD_meter"));
    EXPECT_EQ(static_cast<int64_t>(host.eventRows.size()), manifest.Count("SqlBreakdown", "SqlTransactionEvents"));
    EXPECT_EQ(static_cast<int64_t>(host.elements.size()), manifest.Count("SqlBreakdown", "Elements_map"));
    // The two marker statements of each trace lie in no transaction.
    EXPECT_EQ(host.log.size(), 4u);
    for (const std::string& line : host.log)
        EXPECT_EQ(line.rfind("Can not match SQL statement to a transaction. (SQL Event Time: ABS:", 0), 0u) << line;
    // Every Oracle statement lies inside its transaction: the rows' end times are those of the
    // transactions the Siebel statements of the same run found.
    std::map<double, int> siebelEnds, oracleEnds;
    const size_t half = host.sqlRows.size() / 2;
    for (size_t i = 0; i < host.sqlRows.size(); ++i) ++(i < half ? siebelEnds : oracleEnds)[host.sqlRows[i].EndTime];
    EXPECT_EQ(siebelEnds, oracleEnds);
    EXPECT_EQ(manifest.Count("SqlBreakdown", "SiebelStatements"), 2 * 4 * 3);
}

}  // namespace
