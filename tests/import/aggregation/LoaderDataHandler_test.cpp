/*
 * Checks how the transaction percentiles of an import are gathered, written or dropped, and kept
 * for later results. A test attaches a handler to a loader with Prepare, which installs the row
 * hook outside summary mode, sends rows through that hook and ends with Finish, which settles the
 * tables in the database. The order matters: rows can be sent only once the hook is there, and a
 * handler that was not prepared leaves the percentile table alone. The tests run on two kinds of
 * database and look at the results through plain queries.
 */
#include "SbaLoaderDataHandler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "ImportTestSession.h"
#include "ScriptedLoader.h"
#include "SbaDbFactTable.h"
#include "SbaDbLoader.h"
#include "SbaKeptDistributions.h"
#include "SbaLoaderMetadataDataModule.h"
#include "SysUtils.h"

namespace sba {
namespace {

// A base loader that the import run sees as its loader.
struct HookedLoader : TSba_DbLoader, test::ScriptedLoader {
    // The result id goes into the script, and the import run later gets it back through Outcome.
    explicit HookedLoader(TSba_DatabaseDataModule* db, int32_t resultId = -1)
        : TSba_DbLoader(db, nullptr), test::ScriptedLoader(6, Script(resultId), std::make_shared<test::LoaderRecord>()) {}
    // Static, because it is called in the constructor's initializer list, before the
    // ScriptedLoader base exists.
    static test::LoaderScript Script(int32_t resultId) {
        test::LoaderScript script;
        script.resultId = resultId;
        return script;
    }
};

class LoaderDataHandlerTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // The server is asked for before the session tries to open a database on it.
        if (GetParam() == 2) SBA_REQUIRE_PG_SERVER();
        ASSERT_TRUE(session_.Open(GetParam()));
        session_.Exec("INSERT INTO [Event_map] ([Event ID], [Event Name]) VALUES (1, 'login')");
        session_.Exec("INSERT INTO [Event_map] ([Event ID], [Event Name]) VALUES (2, 'logout')");
        md_ = std::make_unique<TSba_LoaderMetadataDataModule>();
        md_->Connect(&session_.Db());
        // This table is not opened: its cells carry a row to the hook, and no text file is
        // written.
        meter_ = std::make_unique<TSba_DbFactTable>(md_.get(), "Event_meter");
    }
    void WriteDef(const std::string& text) {
        // Binary mode keeps the line ends as given. The temporary stream closes at the end of the
        // statement, so the file is complete before Prepare reads it.
        std::ofstream(session_.DataDir() + PercentileDefFileName, std::ios::binary) << text;
    }
    // One transaction row: Event_map id, response time, status.
    void Row(TSba_DbLoader& loader, int32_t id, double value, int32_t status) {
        for (int c = 0; c < meter_->ColumnCount; ++c) meter_->SetInt(c, 0);
        meter_->SetInt(1, id);
        meter_->SetFloat(3, value);
        meter_->SetInt(4, status);
        // The assertion leaves this helper alone, not the calling test, and keeps an empty hook
        // from being called. The handler must have been prepared on this loader before.
        ASSERT_TRUE(loader.TransactionRowHandler);
        loader.TransactionRowHandler(meter_.get());
    }
    bool TableExists() {
        try {
            // The count itself is of no interest: a query that throws is taken to mean that the
            // table is missing.
            session_.Count("SELECT COUNT(*) FROM [BasicTransactionPercentile]");
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    int Rows(const std::string& name) {
        return session_.Count("SELECT COUNT(*) FROM [BasicTransactionPercentile] WHERE [Event Name] = '" + name + "'");
    }

    test::ImportSession session_;
    std::unique_ptr<TSba_LoaderMetadataDataModule> md_;
    std::unique_ptr<TSba_DbFactTable> meter_;
};

TEST_P(LoaderDataHandlerTest, FirstFullResultWritesOneHundredRowsPerTransaction) {
    HookedLoader loader(&session_.Db());
    TSba_LoaderDataHandler handler;
    handler.SetDatabase(&session_.Db());
    handler.Prepare(&loader, 0, false);
    ASSERT_TRUE(handler.HookInstalled());
    for (int i = 1; i <= 50; ++i) {
        Row(loader, 1, i * 0.1, 1);
        Row(loader, 2, i * 0.2, 1);
    }
    // One sample is enough for the full set of 100 rows, and the missing name does not lose the
    // transaction.
    Row(loader, 3, 1.0, 1);  // an id without a name in Event_map
    handler.Finish(loader.Outcome());
    EXPECT_EQ(Rows("login"), 100);
    EXPECT_EQ(Rows("logout"), 100);
    EXPECT_EQ(Rows(""), 100);
}

TEST_P(LoaderDataHandlerTest, LaterResultsAndSummaryModeDropTheTable) {
    struct Case {
        int32_t results;
        bool summary;
    };
    for (const Case c : {Case{1, false}, Case{0, true}}) {
        // The table is made by hand so that its removal can be seen. The second turn can create it
        // again only because the first one dropped it.
        session_.Exec("CREATE TABLE [BasicTransactionPercentile] ([Event Name] Text (255))");
        HookedLoader loader(&session_.Db());
        TSba_LoaderDataHandler handler;
        handler.SetDatabase(&session_.Db());
        handler.Prepare(&loader, c.results, c.summary);
        // A later full-mode result counts its rows all the same: they are its share of the kept distributions.
        EXPECT_EQ(handler.HookInstalled(), !c.summary);
        EXPECT_EQ(static_cast<bool>(loader.TransactionRowHandler), !c.summary);
        handler.Finish(loader.Outcome());
        EXPECT_FALSE(TableExists()) << c.results << " " << c.summary;
    }
}

TEST_P(LoaderDataHandlerTest, FiltersAndTheirFile) {
    struct Case {
        const char* def;  // nullptr: no file
        int loginRows;    // rows counted under login (status 1 and status 0 each once)
    };
    // Field 4 is the status column that Row fills. The value list "1" lets one of the two rows
    // through, while "0, 1", blank included, lets both through, as does having no file.
    for (const Case c : {Case{"[LoaderInfo]\nNumFilters=1\nFilterField0=4\nFilterValues0=1\n", 1},
                         Case{"[LoaderInfo]\nNumFilters=1\nFilterField0=4\nFilterValues0=0, 1\n", 2},
                         Case{nullptr, 2}}) {
        // The file of the turn before is still there and would go on filtering, so it is deleted
        // for the case without one.
        if (c.def) WriteDef(c.def);
        else std::remove((session_.DataDir() + PercentileDefFileName).c_str());
        HookedLoader loader(&session_.Db());
        TSba_LoaderDataHandler handler;
        handler.Prepare(&loader, 0, false);
        Row(loader, 1, 1.0, 1);
        Row(loader, 1, 1.0, 0);
        // During the import the groups are found by the Event_map id as text; the names come in
        // later.
        TSba_RangeValueCount* counter = handler.PercentFromLoader().Groups().FindGroup("1");
        ASSERT_NE(counter, nullptr);
        EXPECT_DOUBLE_EQ(counter->Total(), c.loginRows) << (c.def ? c.def : "no file");
    }
}

TEST_P(LoaderDataHandlerTest, AnEmptyOrNonIntegerValueListFailsThePreparation) {
    for (const char* values : {"", "1,x"}) {
        WriteDef(std::string("[LoaderInfo]\nNumFilters=1\nFilterField0=4\nFilterValues0=") + values + "\n");
        HookedLoader loader(&session_.Db());
        TSba_LoaderDataHandler handler;
        // A value list that cannot be used stops the preparation instead of being skipped, which
        // would count rows the filter was meant to keep out.
        EXPECT_THROW(handler.Prepare(&loader, 0, false), std::exception) << values;
    }
}

TEST_P(LoaderDataHandlerTest, ADeferredTransactionDropsTheTableInsteadOfWritingIt) {
    session_.Exec("CREATE TABLE [BasicTransactionPercentile] ([Event Name] Text (255))");
    HookedLoader loader(&session_.Db());
    TSba_LoaderDataHandler handler;
    handler.SetDatabase(&session_.Db());
    handler.Prepare(&loader, 0, false);
    // One transaction more than the limit is enough to get a deferred one. From then on the
    // percentiles would be incomplete, so Finish removes the table, even though the first groups
    // had been counted.
    for (int id = 1; id <= PercentileMaxGroups + 1; ++id) Row(loader, id, 1.0, 1);
    EXPECT_GT(handler.PercentFromLoader().Groups().GetDeferredCount(), 0);
    Row(loader, 1, 2.0, 1);  // no longer counted
    handler.Finish(loader.Outcome());
    EXPECT_FALSE(TableExists());
}

TEST_P(LoaderDataHandlerTest, AnUnpreparedHandlerFinishesWithoutTouchingTheTable) {
    session_.Exec("CREATE TABLE [BasicTransactionPercentile] ([Event Name] Text (255))");
    TSba_LoaderDataHandler handler;
    handler.SetDatabase(&session_.Db());
    handler.Finish(LoadInfoRec());
    // A prepared handler would have written or dropped the table by now; without Prepare, Finish
    // leaves it as it was.
    EXPECT_TRUE(TableExists());
}

// Every result keeps its own histograms, or the mark that it has none; a result whose id comes back
// replaces the rows of the one before; the histograms of several results add up.
TEST_P(LoaderDataHandlerTest, EveryResultKeepsItsDistributionsOrTheMarkThatItHasNone) {
    struct Case {
        int32_t result;
        bool summary;
        std::vector<std::pair<int32_t, double>> rows;  // Event_map id, response time
        bool deferred;  // more transactions than the import counts
    };
    const Case cases[] = {
        {0, false, {{1, 0.5}, {1, 0.5}, {1, 3.0}, {2, 1.0}}, false},
        {1, false, {{1, 9.0}}, false},  // taken back below by a result of the same id
        {1, false, {{1, 2.0}, {2, 4.0}}, false},
        {2, true, {}, false},
        {3, false, {}, true},
    };
    for (const Case& c : cases) {
        // The id is given twice: the loader reports it in its outcome, and Prepare gets it as the
        // number of results before this one, so that 0 stands for the first.
        HookedLoader loader(&session_.Db(), c.result);
        TSba_LoaderDataHandler handler;
        handler.SetDatabase(&session_.Db());
        handler.Prepare(&loader, c.result, c.summary);
        for (const auto& [id, value] : c.rows) Row(loader, id, value, 1);
        // Goes one transaction past the limit, as in the test for deferred ones above, so result 3
        // ends without distributions.
        if (c.deferred)
            for (int id = 1; id <= PercentileMaxGroups + 1; ++id) Row(loader, id, 1.0, 1);
        handler.Finish(loader.Outcome());
    }
    const std::string table = std::string("[") + kKeptDistributionsTable + "]";
    auto count = [&](const std::string& where) {
        return session_.Count("SELECT Count(*) FROM " + table + " WHERE " + where);
    };
    // The marks: whole for the full results, none for summary data and past the limits.
    EXPECT_EQ(count("[Event ID] = -1"), 4);
    // The marks are rows with the event id -1. Five runs leave four of them, as result 1 ran
    // twice; a count of 1 says whole and 0 says none.
    EXPECT_EQ(count("[Event ID] = -1 AND [Count] = 1 AND [Result ID] IN (0, 1)"), 2);
    EXPECT_EQ(count("[Event ID] = -1 AND [Count] = 0 AND [Result ID] = 2 AND [Bucket] = -1"), 1);
    EXPECT_EQ(count("[Event ID] = -1 AND [Count] = 0 AND [Result ID] = 3"), 1);
    EXPECT_EQ(count("[Result ID] = 3 AND [Event ID] >= 0"), 0) << "past the limits nothing is kept";
    // The rows of a histogram are one per bucket. Had the 9.0 of the earlier run stayed, there
    // would be a second row beside the one for 2.0.
    EXPECT_EQ(count("[Result ID] = 1 AND [Event ID] = 1"), 1) << "the first result 1's 9 s is gone";

    for (int id = 0; id <= 3; ++id) session_.Exec("INSERT INTO [Result] ([Result ID]) VALUES (" + IntToStr(id) + ")");
    struct Read {
        std::set<int32_t> results;  // empty: all
        bool exact;
        double login, logout;  // samples
        std::vector<double> loginPercentiles;  // p50, p75, p100
    };
    // Results 0 and 1 together have the login times 0.5, 0.5, 2.0 and 3.0: p50 is the second, 0.5,
    // p75 the third, 2.0, and p100 the last. For result 0 alone p75 falls on the third of three,
    // 3.0. One result without distributions, such as 2, makes the whole answer empty, and so does
    // asking for all four.
    const Read reads[] = {
        {{0}, true, 3, 1, {0.5, 3.0, 3.0}},
        {{0, 1}, true, 4, 2, {0.5, 2.0, 3.0}},
        {{0, 2}, false, 0, 0, {}},
        {{}, false, 0, 0, {}},
    };
    for (const Read& r : reads) {
        TSba_KeptDistributionsAsk ask;
        ask.AllResults = r.results.empty();
        ask.Results = r.results;
        TSba_KeptDistributionsAnswer answer;
        std::unique_ptr<TSba_GroupsCount> groups = ReadKeptDistributions(session_.Db().Connection(), ask, answer);
        SCOPED_TRACE(::testing::PrintToString(r.results) + " " + answer.Why);
        // An empty pointer is the refusal; the reason is in Why, which the trace shows on a
        // failure.
        ASSERT_EQ(static_cast<bool>(groups), r.exact);
        if (!groups) continue;
        // Here the groups are found by event name, not by id as during the import.
        const TSba_RangeValueCount* login = groups->FindGroup("login");
        const TSba_RangeValueCount* logout = groups->FindGroup("logout");
        ASSERT_TRUE(login && logout);
        EXPECT_DOUBLE_EQ(login->Total(), r.login);
        EXPECT_DOUBLE_EQ(logout->Total(), r.logout);
        std::vector<double> p;
        login->GetPercentiles(p);
        const int at[] = {50, 75, 100};
        // Percentile n is at index n - 1. The values come from histogram buckets, so they are
        // compared with a tolerance: for 3.0 it is 103 x 1e-4, about 0.01.
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(p[static_cast<size_t>(at[i] - 1)], r.loginPercentiles[i], (r.loginPercentiles[i] + 100) * 1e-4)
                << "p" << at[i];
    }
    // A damaged row (a bucket no value has, a count that is none) answers nothing rather than
    // growing a histogram without bound.
    for (const char* row : {"0, 1, 2000000000, 1", "0, 1, 46100, -5"}) {
        session_.Exec("INSERT INTO " + table + " ([Result ID], [Event ID], [Bucket], [Count]) VALUES (" + row + ")");
        TSba_KeptDistributionsAsk ask;
        ask.AllResults = false;
        // Result 0 could be read exactly above, so a refusal now comes from the row just added.
        ask.Results = {0};
        TSba_KeptDistributionsAnswer answer;
        EXPECT_FALSE(ReadKeptDistributions(session_.Db().Connection(), ask, answer)) << row;
        EXPECT_NE(answer.Why.find("damaged"), std::string::npos) << answer.Why;
        // The condition fits both damaged rows, one by its bucket and the other by its negative
        // count. If the first stayed, it would hide whether the second is refused for its own
        // sake.
        session_.Exec("DELETE FROM " + table + " WHERE [Result ID] = 0 AND ([Bucket] = 2000000000 OR [Count] < 0)");
    }
}

// Runs the tests above once for each of the two database kinds, 0 and 2; SetUp reads the kind with
// GetParam.
INSTANTIATE_TEST_SUITE_P(Kinds, LoaderDataHandlerTest, ::testing::Values(0, 2), test::KindName);

}  // namespace
}  // namespace sba
