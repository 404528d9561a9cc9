// The shipped Percentile graph gives the samples' percentiles within one histogram bucket however
// the results were imported (complete, with the defaults, aggregated at 1, 5 and 16 s) and however
// many results the session holds: one, three, and two after one was deleted. The samples come from
// the complete import of the same runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "SbaKeptDistributions.h"
#include "SbaResult.h"
#include "SbaSingleChartData.h"
#include "TemplateGraphs.h"
#include "TestSupport.h"

namespace sba {
namespace {

struct TRunKind {
    const char* Name;
    std::vector<std::string> Knobs;  // without the seed
};

const TRunKind kRuns[] = {
    {"older", {"generation=6", "groups=2", "vusers=2", "hosts=1", "iterations=30", "duration=300", "transactions=3",
               "vuser_web=0", "vuser_datapoints=0", "monitors=0", "start=1700000000"}},
    {"current", {"generation=7", "groups=1", "vusers=2", "hosts=2", "duration=240", "eve_transactions=30",
                 "eve_datapoints=0", "eve_web=0", "eve_errors=0", "monitors=0", "start=1700000000"}},
    {"two modes and a tail", {"generation=6", "groups=2", "vusers=2", "hosts=1", "iterations=60", "duration=300",
                              "transactions=2", "lengths=1", "vuser_web=0", "vuser_datapoints=0", "monitors=0",
                              "start=1700000000"}},
};

struct TImportMode {
    const char* Name;
    const char* ProductIni;
};

const TImportMode kComplete = {"complete", "[Data Config]\nAutoLoadConfig=0\nUseAggregation=0\n"};
const TImportMode kAggregated[] = {
    {"defaults", ""},
    {"aggregated at 1 s", "[Data Config]\nAutoLoadConfig=0\nUseAggregation=1\nAggSecGran=1\n"},
    {"aggregated at 5 s", "[Data Config]\nAutoLoadConfig=0\nUseAggregation=1\nAggSecGran=5\n"},
    {"aggregated at 16 s", "[Data Config]\nAutoLoadConfig=0\nUseAggregation=1\nAggSecGran=16\n"},
};

const int kSeeds[] = {61, 62, 63};
const int kPercents[] = {50, 90, 95, 99};

// Per transaction name and percent, a value.
using TPercentiles = std::map<std::string, std::map<int, double>>;

class PercentileFromSamples : public test::TTemplateGraphsTest {
protected:
    PercentileFromSamples() : TTemplateGraphsTest("pct") {}

    void NewSession(const TImportMode& mode, const std::string& folder) {
        mgr_.reset();
        session_.WriteProductIni(mode.ProductIni);
        mgr_ = test::MakeResultMgr(session_, Server(), "pct" + folder, server_, folder);
        sessions_.push_back(mgr_->DBConfig.DataBaseName);
    }
    void TearDown() override {
        mgr_.reset();
        if (Server() && server_.Connected())
            for (const std::string& name : sessions_) server_.Execute("DROP DATABASE IF EXISTS [" + name + "]");
        TTemplateGraphsTest::TearDown();
    }
    void Import(const TRunKind& run, int seed, const std::string& folder) {
        std::vector<std::string> knobs = run.Knobs;
        knobs.push_back("seed=" + IntToStr(seed));
        ASSERT_NE(test::AddGeneratedRun(session_, *mgr_, folder + "run" + IntToStr(seed), knobs), nullptr)
            << mgr_->LastImportError;
    }
    // The percentiles of the passed transactions' response times of the results Seeds, from the
    // session's one-sample rows: the sample at which the count first reaches the percent.
    TPercentiles SamplePercentiles(const std::set<int>& results) {
        std::map<std::string, std::vector<double>> samples;
        auto rows = Db().ExecuteQuery(
            "SELECT [Event_map].[Event Name], [Event_meter].[Value], [Event_meter].[Result ID], [Event_meter].[Acount] "
            "FROM [Event_meter], [Event_map], [TransactionEndStatus] WHERE [Event_meter].[Event ID] = "
            "[Event_map].[Event ID] AND [Event_meter].[Status1] = [TransactionEndStatus].[Status1] AND "
            "[TransactionEndStatus].[Transaction End Status] = 'Pass' AND [Event_map].[Event Type] = 'Transaction'");
        for (; !rows->Eof(); rows->Next()) {
            EXPECT_EQ(rows->Fields(3).AsFloat(), 1.0);
            if (results.count(rows->Fields(2).AsInteger())) samples[rows->Fields(0).AsString()].push_back(rows->Fields(1).AsFloat());
        }
        TPercentiles out;
        for (auto& [name, values] : samples) {
            std::sort(values.begin(), values.end());
            for (int p : kPercents) {
                const size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
                out[name][p] = values[std::max<size_t>(rank, 1) - 1];
            }
        }
        return out;
    }
    // The shipped Percentile graph's values at the percents.
    TPercentiles GraphPercentiles() {
        const test::TBuilt built = Build(session_.DataDir() + "Percentile.def", false, false);
        EXPECT_EQ(built.Code, 0) << built.Sql;
        TPercentiles out;
        for (const auto& row : built.Rows) {
            if (row.size() < 3) continue;
            const int percent = static_cast<int>(row[1].IsFloat ? row[1].Number : StrToFloat(row[1].Text));
            if (std::find(std::begin(kPercents), std::end(kPercents), percent) != std::end(kPercents))
                out[row[2].Text][percent] = row[0].IsFloat ? row[0].Number : StrToFloat(row[0].Text);
        }
        return out;
    }
    // The line the shipped Percentile graph's image shows under its title about its percentiles.
    std::string Note() {
        auto chart = TSba_SingleChartData::CreateFromFile(mgr_->GetFirstResult(), session_.DataDir() + "Percentile.def", false);
        chart->SetUseQueryCache(false);
        EXPECT_EQ(chart->Build(), 0);
        const std::string note = chart->Data->PercentileNote();
        chart->DropResultTable();
        return note;
    }
    // Every transaction's percentile within the histogram's bucket of the sample's: the bucket of x
    // starts at most one relative step of 0.0001 of x + 100 below it.
    static void ExpectWithinBucket(const TPercentiles& graph, const TPercentiles& samples) {
        ASSERT_FALSE(samples.empty());
        for (const auto& [name, percents] : samples) {
            ASSERT_EQ(graph.count(name), 1u) << name;
            for (const auto& [p, x] : percents) {
                ASSERT_EQ(graph.at(name).count(p), 1u) << name << " p" << p;
                const double g = graph.at(name).at(p);
                EXPECT_LE(g, x + 1e-9) << name << " p" << p;
                EXPECT_GE(g, x - (x + 100) * 0.0001 * 1.001) << name << " p" << p << ": sample " << x;
            }
        }
    }
    std::vector<std::string> sessions_;
};

TEST_P(PercentileFromSamples, AggregatedImportsGiveTheSamplesPercentilesWithinABucket) {
    for (const TRunKind& run : kRuns) {
        SCOPED_TRACE(run.Name);
        const std::string tag = IntToStr(static_cast<int>(&run - kRuns));
        // The samples: the complete import of the same three runs, and the graph over it.
        NewSession(kComplete, "c" + tag);
        std::vector<int> ids;
        for (int seed : kSeeds) {
            ASSERT_NO_FATAL_FAILURE(Import(run, seed, "c" + tag));
            ids.push_back(mgr_->GetResult(mgr_->GetCount() - 1)->ResultID);
        }
        const std::vector<std::set<int>> shapes = {{ids[0]}, {ids[0], ids[1], ids[2]}, {ids[0], ids[2]}};
        std::vector<TPercentiles> samples;
        for (const std::set<int>& shape : shapes) samples.push_back(SamplePercentiles(shape));
        ExpectWithinBucket(GraphPercentiles(), samples[1]);

        for (const TImportMode& mode : kAggregated) {
            SCOPED_TRACE(mode.Name);
            const std::string folder = "a" + tag + IntToStr(static_cast<int>(&mode - kAggregated));
            NewSession(mode, folder);
            ASSERT_NO_FATAL_FAILURE(Import(run, kSeeds[0], folder));
            {
                SCOPED_TRACE("one result");
                ExpectWithinBucket(GraphPercentiles(), samples[0]);
            }
            for (int seed : {kSeeds[1], kSeeds[2]}) ASSERT_NO_FATAL_FAILURE(Import(run, seed, folder));
            {
                SCOPED_TRACE("three results");
                ExpectWithinBucket(GraphPercentiles(), samples[1]);
            }
            mgr_->DeleteResult(1, true);
            {
                SCOPED_TRACE("the second deleted");
                ExpectWithinBucket(GraphPercentiles(), samples[2]);
            }
            EXPECT_EQ(Note(), "");
        }
    }
}

// Where no whole distribution answers, the graph keeps its rows' percentiles and says they are approximate.
TEST_P(PercentileFromSamples, WithoutWholeDistributionsTheGraphSaysItIsApproximate) {
    const TRunKind& run = kRuns[2];
    NewSession(kComplete, "c");
    ASSERT_NO_FATAL_FAILURE(Import(run, kSeeds[0], "c"));
    const TPercentiles samples = SamplePercentiles({mgr_->GetFirstResult()->ResultID});
    Db().Execute(std::string("DELETE FROM [") + kKeptDistributionsTable + "]");
    EXPECT_EQ(Note(), "") << "complete rows are samples";
    ExpectWithinBucket(GraphPercentiles(), samples);

    NewSession(kAggregated[3], "a");
    ASSERT_NO_FATAL_FAILURE(Import(run, kSeeds[0], "a"));
    ASSERT_NO_FATAL_FAILURE(Import(run, kSeeds[1], "a"));
    // A result past the import's limits.
    Db().Execute(std::string("UPDATE [") + kKeptDistributionsTable + "] SET [Count] = 0 WHERE [Event ID] = -1 AND " +
                 "[Result ID] = " + IntToStr(mgr_->GetResult(1)->ResultID));
    EXPECT_EQ(Note(), "Approximate percentiles: from aggregated slots of 16 s");
    // A session saved before the distributions were kept.
    Db().Execute(std::string("DROP TABLE [") + kKeptDistributionsTable + "]");
    EXPECT_EQ(Note(), "Approximate percentiles: from rows of several samples each");
}

INSTANTIATE_TEST_SUITE_P(Kinds, PercentileFromSamples, ::testing::Values(0, 2), test::KindName);

}  // namespace
}  // namespace sba
