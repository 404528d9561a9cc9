// The correlation table of a graph read from an analysis database.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "Apartment.h"
#include "TestChartData.h"
#include "SbaData.h"
#include "SbaDatabaseDataModule.h"
#include "TestSupport.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

// The copied database gets the base name of DBPath with the extension .mdb; no session.sba is made
// here. The table to read is named by ResultTable plus "_corr".
TEST(ChartDataCorrelation, ReadsTheCorrTableOfTheResultTable) {
    SetMainThread();
    test::TempDir dir;
    fs::copy_file(test::BinaryDir() + "/data/loader.mdb", dir.file("session.mdb"));
    DBConfigRec config;
    config.DBType = 0;
    config.DBPath = dir.file("session.sba");
    TSba_DatabaseDataModule database(config);
    ASSERT_TRUE(database.Connect(false));
    database.Connection().Execute(
        "CREATE TABLE [T7T_corr] ([m1] INTEGER, [m2] INTEGER, [r] FLOAT, [n] INTEGER, [z] FLOAT, [p] FLOAT)");
    // Rows out of order: the table is read in m1, m2 order.
    database.Connection().Execute("INSERT INTO [T7T_corr] VALUES (1, 1, 1, 5, 0, 0)");
    // The pair 0, 1 is stored in this one direction. The loader has to mirror it, as cell [1][0]
    // is expected to hold 0.25 too.
    database.Connection().Execute("INSERT INTO [T7T_corr] VALUES (0, 1, 0.25, 5, 0.5, 0.1)");
    database.Connection().Execute("INSERT INTO [T7T_corr] VALUES (0, 0, 1, 5, 0, 0)");
    TSba_Data source(&database);
    test::TTestChartData d;
    d.Data = &source;
    d.ResultTable = "T7T";
    // A value set beforehand shows whether the load leaves ViewState as it found it, both on
    // success and when the table is missing.
    d.ViewState = 2;
    ASSERT_TRUE(d.LoadCorrelationTable());
    EXPECT_EQ(d.ViewState, 2);
    ASSERT_EQ(d.CorrelationMatrix.size(), 2u);
    EXPECT_EQ(d.CorrelationMatrix[0][1].R, 0.25);
    EXPECT_EQ(d.CorrelationMatrix[1][0].R, 0.25);
    EXPECT_EQ(d.CorrelationMatrix[0][1].Count, 5);

    // A missing table is reported as false and raises nothing.
    d.ResultTable = "T8T";  // no such table
    EXPECT_FALSE(d.LoadCorrelationTable());
    EXPECT_EQ(d.ViewState, 2);
}

}  // namespace
}  // namespace sba
