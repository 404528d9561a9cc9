// Every single graph of the data directory, over a session of two generated results and also grouped
// by result name, fills the same graph table with the statement that aggregates the fact table first
// as with the statement as written: every row and column, in order, with the values' storage types
// on the file database and floats within 1e-12 relative. The server keeps the statement as written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "TemplateGraphs.h"
#include "TestSupport.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

class AggregateFirstTemplates : public test::TTemplateGraphsTest {
protected:
    AggregateFirstTemplates() : TTemplateGraphsTest("aggfirst") {}
};

TEST_P(AggregateFirstTemplates, EverySingleGraphFillsTheSameGraphTable) {
    for (int seed : {21, 22}) ASSERT_NO_FATAL_FAILURE(ImportRun(seed));
    ASSERT_EQ(mgr_->GetCount(), 2);
    // Each statement runs: none is answered from the query-result cache.
    TAllowWiseQueryScope noCache(false);
    std::vector<std::string> rewritten;
    int compared = 0;
    for (const std::string& def : test::SingleGraphDefinitions(session_)) {
        for (bool byResult : {false, true}) {
            const std::string name = fs::path(def).stem().string() + (byResult ? " by result" : "");
            SCOPED_TRACE(name);
            const test::TBuilt written = Build(def, false, byResult);
            const test::TBuilt first = Build(def, true, byResult);
            ASSERT_EQ(first.Code, written.Code) << first.Sql;
            if (first.Sql != written.Sql) rewritten.push_back(name);
            if (Server()) {
                EXPECT_EQ(first.Sql, written.Sql);
            }
            ASSERT_NO_FATAL_FAILURE(test::ExpectSameRows(first.Columns, first.Rows, written.Columns, written.Rows, first.Sql));
            ++compared;
        }
    }
    EXPECT_GT(compared, 20);
    if (Server()) return;
    // The summary's statements are of the star shape, with and without the result's name.
    for (const char* name : {"TransactionSummary", "ResponseTimeSummary", "TransactionSummary by result",
                             "ResponseTimeSummary by result"})
        EXPECT_NE(std::find(rewritten.begin(), rewritten.end(), name), rewritten.end()) << name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, AggregateFirstTemplates, ::testing::Values(0, 2), test::KindName);

}  // namespace
}  // namespace sba
