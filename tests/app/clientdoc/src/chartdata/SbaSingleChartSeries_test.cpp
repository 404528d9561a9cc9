// A single graph's rows become its series info: the time layout (series per key and value column,
// names, aggregate arrays, titles), the category layouts (one series, value columns, cross table),
// the texts of id columns, and the errors, after which the graph table is always closed. The rows
// are written into a graph table of an analysis database made from the template.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AnalysisDatabaseConfig.h"
#include "Apartment.h"
#include "Graphics.h"
#include "SbaData.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDriverTypes.h"
#include "SbaIdsDimension.h"
#include "SbaLegendColumns.h"
#include "SbaSingleChartData.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {
namespace {

// The graph's time-axis format is the test's.
class TSeriesChart : public TSba_SingleChartData {
public:
    std::string GetTimeAxisFormat() override { return Format; }
    std::string Format = "hh:nn:ss";
};

struct TColumn {
    const char* Name;
    const char* Type;  // "DOUBLE" or "TEXT"
};

// Each test describes its selection with Select and GroupBy, writes matching rows with Table and
// turns them into series with Build. The table's columns are read by position, not by name: first
// the selected values in the order of the Select calls, then the time if there is a granularity,
// then the group-bys.
class SingleChartSeries : public ::testing::Test {
protected:
    void SetUp() override {
        SetMainThread();
        // Only fills the connection parameter; the tests work through database_ instead.
        TAdoConnection unused;
        database_ = std::make_unique<TSba_DatabaseDataModule>(
            test::FreshAnalysisDatabase(false, unused, "", dir_.file("graph.mdb"), dir_.file("graph.sba")));
        ASSERT_TRUE(database_->Connect(false));
        chart_.Data = std::make_unique<TSba_Data>(database_.get());
        // The granularity entry is what gives a graph its time column. Tests of the category
        // layouts remove it with NoGranularity.
        chart_.Data->Granularity.Data.AddEntry("End Time", "5", 2);
    }
    void TearDown() override {
        // The data source was made with a pointer to the database module, so it has to go first.
        chart_.Data.reset();
        database_.reset();
    }

    // A new data source and no graph table, for the next case.
    void Fresh() {
        // Only the data source is replaced. Settings on the chart itself, such as KeepStatistics,
        // Title or DefaultDisplayOptions, carry over to the next case.
        chart_.Data = std::make_unique<TSba_Data>(database_.get());
        chart_.Data->Granularity.Data.AddEntry("End Time", "5", 2);
        // Without this the next CREATE TABLE of the same name would fail. IF EXISTS allows a call
        // before any table was made.
        Exec("DROP TABLE IF EXISTS [T1T];");
    }
    TSba_Data& Data() { return *chart_.Data; }
    void Exec(const std::string& sql) { database_->Connection().Execute(sql); }
    void Select(uint8_t role, const std::string& alias = "", uint8_t aggregate = agAvg) {
        Data().SelectString.Data.AddSelect("Value", aggregate, "", role, alias, 0);
    }
    void GroupBy(const std::string& name) { Data().GroupBy.Basic.Add(name); }
    void NoGranularity() { Data().Granularity.Data.Clear(); }

    // The graph table with the columns and rows, open as a built graph's table is.
    void Table(const std::vector<TColumn>& columns, const std::vector<std::vector<std::string>>& rows) {
        // Columns v and t of type DOUBLE give "CREATE TABLE [T1T] ([v] DOUBLE, [t] DOUBLE);".
        std::string create = "CREATE TABLE [T1T] (";
        for (size_t i = 0; i < columns.size(); ++i)
            create += std::string(i ? ", [" : "[") + columns[i].Name + "] " + columns[i].Type;
        Exec(create + ");");
        for (const auto& row : rows) {
            std::string insert = "INSERT INTO [T1T] VALUES (";
            // Cells go into the statement as they are, so a text value has to bring its own single
            // quotes, as in "'a'".
            for (size_t i = 0; i < row.size(); ++i) insert += (i ? ", " : "") + row[i];
            Exec(insert + ");");
        }
        Open();
    }
    // Building the series info closes the table, so a test that builds twice over the same rows
    // must call this in between. It also puts both flags in the state of a graph that has data and
    // no pending change.
    void Open() {
        Data().Driver().SetGraphTableName("T1T");
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(Data().Driver().Execute());
        chart_.NotReady = false;
        chart_.Modified = false;
    }
    // A fresh graph of Hits (summed, with its count) and Avg (with its minimum) by Host over the
    // rows (hits, n, avg, mn, t, h).
    void HitsAndAvgByHost(const std::vector<std::vector<std::string>>& rows) {
        // Starting afresh lets a test call this inside a loop.
        Fresh();
        Select(rsYValue, "Hits", agSum);
        Select(rsCountValue, "n");
        Select(rsYValue, "Avg");
        Select(rsMinValue, "min");
        GroupBy("Host");
        Table({{"hits", "DOUBLE"}, {"n", "DOUBLE"}, {"avg", "DOUBLE"}, {"mn", "DOUBLE"}, {"t", "DOUBLE"}, {"h", "TEXT"}},
              rows);
    }
    // BuildSeriesInfo returns a raw pointer that the caller owns, so it is wrapped at once.
    std::unique_ptr<TSba_SeriesInfo> Build() { return std::unique_ptr<TSba_SeriesInfo>(chart_.BuildSeriesInfo()); }
    bool TableOpen() { return Data().Driver().GraphTable.Active(); }

    static std::vector<std::string> Names(const TSba_SeriesInfo& info) {
        std::vector<std::string> names;
        for (int32_t i = 0; i < info.SeriesCount(); ++i) names.push_back(info.GetSeries(i)->Name);
        return names;
    }
    // Two pointers in braces select the vector's range constructor, because a pointer does not
    // convert to double. The result is a copy of all the points.
    static std::vector<double> Xs(const TSba_Series& s) { return {s.XValues(), s.XValues() + s.Count()}; }
    static std::vector<double> Ys(const TSba_Series& s) { return {s.YValues(), s.YValues() + s.Count()}; }

    // Declared first and so destroyed last, after the members that use the database file inside
    // it.
    test::TempDir dir_;
    std::unique_ptr<TSba_DatabaseDataModule> database_;
    TSeriesChart chart_;
};

TEST_F(SingleChartSeries, NoDataRaisesBeforeReadingAnything) {
    Select(rsYValue);
    // No table exists here, so the exception has to come from this flag and not from a failed
    // read.
    chart_.NotReady = true;
    // Caught by hand because the text is checked too; EXPECT_THROW would check only the type.
    try {
        Build();
        FAIL() << "no exception";
    } catch (const ESba_NoDataException& e) {
        EXPECT_STREQ(e.what(), "No Data to be displayed");
    }
    EXPECT_FALSE(TableOpen());
}

TEST_F(SingleChartSeries, TimeLayoutWithoutGroupByNamesItsSeriesAll) {
    Select(rsYValue);
    // The rows come at times 10, 0 and 5, and each value has to move with its time: 4 at 0, 6 at 5
    // and 2 at 10.
    Table({{"v", "DOUBLE"}, {"t", "DOUBLE"}}, {{"2", "10"}, {"4", "0"}, {"6", "5"}});
    chart_.Title = "Response";
    auto info = Build();
    ASSERT_EQ(Names(*info), (std::vector<std::string>{"All"}));
    const TSba_Series& s = *info->GetSeries(0);
    EXPECT_EQ(Xs(s), (std::vector<double>{0, 5, 10}));  // sorted by time
    EXPECT_EQ(Ys(s), (std::vector<double>{4, 6, 2}));
    // The number comes from the granularity text "5" that SetUp added.
    EXPECT_EQ(s.GranularityValue, 5);
    EXPECT_EQ(info->MinX, 0);
    EXPECT_EQ(info->MaxX, 10);
    EXPECT_EQ(info->Layout, kTimeLayout);
    EXPECT_TRUE(info->HasTimeAxis);
    EXPECT_EQ(info->GetAxisTitle(1), "Response");  // no y-axis title: the graph's title
    EXPECT_EQ(info->GraphName, "Response");
    EXPECT_TRUE(info->MonitorTypeSet);  // the template's title, even when empty
    EXPECT_FALSE(TableOpen());
    // The chart must not keep a pointer to the recordset once the table is closed.
    EXPECT_EQ(chart_.Recordset, nullptr);
}

TEST_F(SingleChartSeries, TwoValueColumnsGiveTwoSeriesPerKey) {
    // Hits with its count column, then Avg: the second series reads the column after the count.
    Select(rsYValue, "Hits", agSum);
    // The count belongs to the Y value before it and makes no series of its own. Hits therefore
    // reads column 0 with its count in column 1, and Avg reads column 2.
    Select(rsCountValue, "n");
    Select(rsYValue, "Avg");
    Table({{"hits", "DOUBLE"}, {"n", "DOUBLE"}, {"avg", "DOUBLE"}, {"t", "DOUBLE"}}, {{"1", "7", "2", "0"}});
    auto info = Build();
    ASSERT_EQ(Names(*info), (std::vector<std::string>{"All.[Hits]", "All.[Avg]"}));
    EXPECT_EQ(Ys(*info->GetSeries(0)), (std::vector<double>{1}));
    EXPECT_EQ(Ys(*info->GetSeries(1)), (std::vector<double>{2}));
    EXPECT_EQ(info->GetSeries(0)->ValueColumnName, "[Hits]");
    EXPECT_EQ(info->GetSeries(0)->RealCount, 7);  // no count array: the count feeds the running sums
    EXPECT_EQ(info->GetSeries(0)->RealSum, 1);    // a summed series adds its value once

    // With group-bys, each key gives its two series one after the other.
    Fresh();
    Select(rsYValue, "Hits", agSum);
    Select(rsYValue, "Avg");
    GroupBy("Host");
    Table({{"hits", "DOUBLE"}, {"avg", "DOUBLE"}, {"t", "DOUBLE"}, {"h", "TEXT"}},
          {{"1", "2", "0", "'a:1'"}, {"3", "4", "0", "'b'"}, {"5", "6", "5", "'a:1'"}});
    info = Build();
    // For the key "a:1" the value column's name goes in before the ":", giving "a.[Hits]:1"; a key
    // without a ":" gets it at the end.
    EXPECT_EQ(Names(*info), (std::vector<std::string>{"a.[Hits]:1", "a.[Avg]:1", "b.[Hits]", "b.[Avg]"}));
    // Series 1 is the Avg of "a:1", which takes the first and third rows and skips the row of "b"
    // between them.
    EXPECT_EQ(Ys(*info->GetSeries(1)), (std::vector<double>{2, 6}));
}

// The keys in the order of their names, whatever order the rows give; case tells keys apart.
TEST_F(SingleChartSeries, KeysInNameOrderAndCaseSensitive) {
    Select(rsYValue);
    GroupBy("A");
    GroupBy("B");
    // Key x gets its rows at times 10, 0 and 5, mixed with those of y and X, so both the keys and
    // the points inside a key need sorting.
    Table({{"v", "DOUBLE"}, {"t", "DOUBLE"}, {"a", "TEXT"}, {"b", "TEXT"}},
          {{"1", "10", "'x'", "'1'"},
           {"2", "10", "'y'", "'1'"},
           {"3", "0", "'x'", "'1'"},
           {"4", "5", "'X'", "'1'"},
           {"5", "5", "'y'", "'1'"},
           {"6", "5", "'x'", "'1'"}});
    auto info = Build();
    // The upper-case X is a key of its own and sorts before the lower-case x.
    ASSERT_EQ(Names(*info), (std::vector<std::string>{"X:1", "x:1", "y:1"}));
    EXPECT_EQ(Ys(*info->GetSeries(0)), (std::vector<double>{4}));
    EXPECT_EQ(Xs(*info->GetSeries(1)), (std::vector<double>{0, 5, 10}));
    EXPECT_EQ(Ys(*info->GetSeries(1)), (std::vector<double>{3, 6, 1}));
    EXPECT_EQ(Ys(*info->GetSeries(2)), (std::vector<double>{5, 2}));
    // One part for each group-by, so the key can be read without splitting the name at ":".
    EXPECT_EQ(info->GetSeries(1)->NameParts.size(), 2u);
    EXPECT_EQ(info->GetSeries(1)->NameParts[0].AsString(), "x");
    EXPECT_EQ(info->DimensionCount(), 2);
    EXPECT_EQ(info->GetDimensionName(1), "B");
}

TEST_F(SingleChartSeries, RowsOrderedByTimeKeepEveryPointWithItsAggregates) {
    // Rows cycle through the keys by time, the cycle breaks at 10 and a new key comes last: every
    // point keeps its own aggregate cells, in arrays or in the running sums.
    const std::vector<std::vector<std::string>> rows = {
        {"1", "2", "10", "9", "0", "'a'"},  {"2", "1", "20", "18", "0", "'b'"}, {"3", "1", "30", "27", "0", "'c'"},
        {"4", "3", "40", "36", "5", "'a'"}, {"5", "1", "50", "45", "5", "'b'"}, {"6", "2", "60", "54", "5", "'c'"},
        {"7", "1", "70", "63", "10", "'a'"}, {"8", "4", "80", "72", "10", "'c'"}, {"9", "1", "90", "81", "10", "'b'"},
        {"10", "5", "100", "99", "15", "'d'"}, {"11", "1", "110", "101", "15", "'a'"}};
    // Both ways of holding the aggregates run over the same rows: as one array entry per point, or
    // folded into running totals.
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        HitsAndAvgByHost(rows);
        // Must be set before Build, which decides there whether to make the arrays.
        chart_.KeepStatistics = keep;
        auto info = Build();
        ASSERT_EQ(Names(*info), (std::vector<std::string>{"a.[Hits]", "a.[Avg]", "b.[Hits]", "b.[Avg]", "c.[Hits]",
                                                          "c.[Avg]", "d.[Hits]", "d.[Avg]"}));
        const TSba_Series& aHits = *info->GetSeries(0);
        const TSba_Series& aAvg = *info->GetSeries(1);
        // Each key has two series, so an index is twice the key's position plus the column: c is
        // key 2 and Avg is column 1, which gives 5.
        const TSba_Series& cAvg = *info->GetSeries(5);
        EXPECT_EQ(Xs(aHits), (std::vector<double>{0, 5, 10, 15}));
        EXPECT_EQ(Ys(aHits), (std::vector<double>{1, 4, 7, 11}));
        EXPECT_EQ(Ys(aAvg), (std::vector<double>{10, 40, 70, 110}));
        // At time 10 the row of c comes before that of b, so b's 9 is reached only if the key is
        // looked up and not assumed from the cycle.
        EXPECT_EQ(Ys(*info->GetSeries(2)), (std::vector<double>{2, 5, 9}));
        EXPECT_EQ(Ys(cAvg), (std::vector<double>{30, 60, 80}));
        EXPECT_EQ(Xs(*info->GetSeries(6)), (std::vector<double>{15}));
        if (keep) {
            ASSERT_TRUE(aHits.HasYCont());
            // The counts of a in time order. Without arrays they appear only as their total, 2 + 3
            // + 1 + 1 = 7.
            EXPECT_EQ(std::vector<double>(aHits.YContValues(), aHits.YContValues() + 4),
                      (std::vector<double>{2, 3, 1, 1}));
            ASSERT_TRUE(cAvg.HasYMin());
            EXPECT_EQ(std::vector<double>(cAvg.YMinValues(), cAvg.YMinValues() + 3), (std::vector<double>{27, 54, 72}));
        } else {
            EXPECT_FALSE(aHits.HasYCont());
            EXPECT_EQ(aHits.RealCount, 7);
            EXPECT_EQ(aHits.RealSum, 23);  // a summed series adds each value once
            EXPECT_EQ(cAvg.RealMin, 27);
        }
        EXPECT_FALSE(TableOpen());
    }
}

TEST_F(SingleChartSeries, RowsKeptPerKeyReachTheirSeriesWhateverTheRunsAndCycles) {
    // Hundreds of rows: keys cycling, a long run of a key with rows still kept from the cycle, a
    // cycle of two keys, a late key with a long run, then that key cycling with an older one.
    // Every point keeps its x, its y and its own aggregate cells, in arrays or in the running sums.
    const std::vector<std::string> hosts = {"a", "b", "c", "d"};
    std::vector<std::vector<std::string>> rows;
    // Holds the expected times of each key; its size also tells how many rows the key has so far.
    std::vector<std::vector<double>> times(hosts.size());
    // The time and the key can both be read back from the value, so a point that lands in a wrong
    // series or place shows up. The values are whole numbers, so their sums are exact and can be
    // compared with EXPECT_EQ.
    auto hits = [](size_t k, double t) { return t * 10 + static_cast<double>(k); };
    // Stays between 1 and 7 and changes from row to row: key 1 at time 5 gives 6 % 7 + 1 = 7.
    auto count = [](size_t k, double t) {
        return static_cast<double>((static_cast<int>(t) + static_cast<int>(k)) % 7 + 1);
    };
    // Grows with the time, so the smallest value of a key is the one of its first row.
    auto minimum = [](size_t k, double t) { return t - static_cast<double>(k); };
    // A key's times rise in steps of 5 from 0, independently of the other keys. After b's long run
    // has reached 695, a goes on at 200, so the rows as a whole are not in time order.
    auto add = [&](size_t k) {
        const double t = 5.0 * static_cast<double>(times[k].size());
        times[k].push_back(t);
        rows.push_back({FloatToStr(hits(k, t)), FloatToStr(count(k, t)), FloatToStr(t + 0.5),
                        FloatToStr(minimum(k, t)), FloatToStr(t), "'" + hosts[k] + "'"});
    };
    // The phases add up to 470 rows: 90 each for a and c, 180 for b and 110 for d.
    for (int i = 0; i < 40; ++i)
        for (size_t k : {0, 1, 2}) add(k);
    // A run of one key breaks the cycle of three that the rows have followed until now.
    for (int i = 0; i < 100; ++i) add(1);
    for (int i = 0; i < 50; ++i)
        for (size_t k : {0, 2}) add(k);
    // Key d appears for the first time after 320 rows, when the other keys already hold points.
    for (int i = 0; i < 70; ++i) add(3);
    for (int i = 0; i < 40; ++i)
        for (size_t k : {3, 1}) add(k);
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        HitsAndAvgByHost(rows);
        chart_.KeepStatistics = keep;
        auto info = Build();
        ASSERT_EQ(info->SeriesCount(), 8);
        for (size_t k = 0; k < hosts.size(); ++k) {
            SCOPED_TRACE(hosts[k]);
            // Names sort as a, b, c, d, the same order as hosts, so key k has Hits at 2k and Avg
            // at 2k + 1.
            const TSba_Series& hitsSeries = *info->GetSeries(static_cast<int32_t>(2 * k));
            const TSba_Series& avgSeries = *info->GetSeries(static_cast<int32_t>(2 * k + 1));
            EXPECT_EQ(hitsSeries.Name, hosts[k] + ".[Hits]");
            EXPECT_EQ(Xs(hitsSeries), times[k]);
            EXPECT_EQ(Xs(avgSeries), times[k]);
            std::vector<double> y, avg, n, mn;
            for (const double t : times[k]) {
                y.push_back(hits(k, t));
                avg.push_back(t + 0.5);
                n.push_back(count(k, t));
                mn.push_back(minimum(k, t));
            }
            EXPECT_EQ(Ys(hitsSeries), y);
            EXPECT_EQ(Ys(avgSeries), avg);
            if (keep) {
                ASSERT_TRUE(hitsSeries.HasYCont());
                EXPECT_EQ(std::vector<double>(hitsSeries.YContValues(), hitsSeries.YContValues() + hitsSeries.Count()),
                          n);
                ASSERT_TRUE(avgSeries.HasYMin());
                EXPECT_EQ(std::vector<double>(avgSeries.YMinValues(), avgSeries.YMinValues() + avgSeries.Count()), mn);
            } else {
                // Hits is a summed column, so its running sum adds the plain values; the counts
                // are totalled separately and do not weight it.
                double counts = 0, sum = 0;
                for (size_t i = 0; i < n.size(); ++i) {
                    counts += n[i];
                    sum += y[i];
                }
                EXPECT_EQ(hitsSeries.RealCount, counts);
                EXPECT_EQ(hitsSeries.RealSum, sum);
                // The first minimum is the smallest, since minimum() rises with the time.
                EXPECT_EQ(avgSeries.RealMin, mn.front());
            }
        }
        EXPECT_FALSE(TableOpen());
    }
}

TEST_F(SingleChartSeries, AxisTitlesAndClockTimes) {
    Select(rsYValue);
    Table({{"v", "DOUBLE"}, {"t", "DOUBLE"}}, {{"1", "3600"}});
    chart_.TimeBasedXAxis = true;
    chart_.Title = "Graph";
    chart_.YAxisTitle = "Seconds";
    auto info = Build();
    // The format's "nn" for minutes is shown as "mm" in the title.
    EXPECT_EQ(info->GetAxisTitle(0), "Elapsed scenario time hh:mm:ss");
    // A y-axis title of its own takes precedence over the graph's title.
    EXPECT_EQ(info->GetAxisTitle(1), "Seconds");
    EXPECT_TRUE(info->TimeBasedX);
    const TSba_Series& s = *info->GetSeries(0);
    EXPECT_TRUE(s.DateTimeX);
    // Time values count in days, so 3600 seconds become 3600 / 86400 = 1/24.
    EXPECT_NEAR(s.XValues()[0], 1.0 / 24, 1e-9);  // an hour after the start, as a time value
    EXPECT_EQ(info->MaxX, 3600);                  // the range stays in seconds

    // The first Build closed the table, so it is opened again over the same row.
    Open();
    chart_.Format = "nn:ss:nn";
    EXPECT_EQ(Build()->GetAxisTitle(0), "Elapsed scenario time mm:ss:nn");  // only the first "nn"
}

TEST_F(SingleChartSeries, AggregationModesAndAggregateArrays) {
    const struct {
        uint8_t Aggregate;
        uint8_t Mode;
    } modes[] = {{agNone, 0}, {agSum, 2}, {agAvg, 1}, {agCountG, 4}, {agSumG, 3}, {agMax, 5}, {agCount, 5}};
    // Each aggregate needs a fresh selection and table, because the mode is taken from the
    // aggregate of the selected column. agMax and agCount both end in mode 5, while agCountG has
    // mode 4 for itself.
    for (const auto& m : modes) {
        SCOPED_TRACE(int(m.Aggregate));
        Fresh();
        Select(rsYValue, "", m.Aggregate);
        Table({{"v", "DOUBLE"}, {"t", "DOUBLE"}}, {{"1", "0"}});
        EXPECT_EQ(Build()->GetSeries(0)->AggMode, m.Mode);
    }

    const struct {
        bool KeepStatistics, KeepCounts;
        bool Min, Count;
    } arrays[] = {{false, false, false, false}, {false, true, false, true}, {true, false, true, true}};
    // Keeping counts gives only the count array, while keeping statistics gives that one and the
    // minimum, maximum and sum of squares as well. Whatever gets no array goes into the running
    // values instead.
    for (const auto& a : arrays) {
        SCOPED_TRACE(std::to_string(a.KeepStatistics) + std::to_string(a.KeepCounts));
        Fresh();
        Select(rsYValue);
        Select(rsMinValue);
        Select(rsMaxValue);
        Select(rsSumSquaresValue);
        Select(rsCountValue);
        Select(rsDescribeId);
        // The row fits a point averaged over 1, 2 and 3: value 2, minimum 1, maximum 3, sum of
        // squares 1 + 4 + 9 = 14 and count 3. The 9 is the description id, which the series takes
        // in all three cases.
        Table({{"v", "DOUBLE"}, {"mn", "DOUBLE"}, {"mx", "DOUBLE"}, {"sq", "DOUBLE"}, {"n", "DOUBLE"}, {"d", "DOUBLE"},
               {"t", "DOUBLE"}},
              {{"2", "1", "3", "14", "3", "9", "0"}});
        chart_.KeepStatistics = a.KeepStatistics;
        chart_.KeepCounts = a.KeepCounts;
        auto info = Build();
        const TSba_Series& s = *info->GetSeries(0);
        EXPECT_EQ(s.HasYMin(), a.Min);
        EXPECT_EQ(s.HasYMax(), a.Min);
        EXPECT_EQ(s.HasYSqr(), a.Min);
        EXPECT_EQ(s.HasYCont(), a.Count);
        EXPECT_EQ(s.DescriptionId, 9);
        if (a.Min) EXPECT_EQ(s.YMinValues()[0], 1);
        else EXPECT_EQ(s.RealMin, 1);
        if (a.Count) {
            EXPECT_EQ(s.YContValues()[0], 3);
        } else {
            EXPECT_EQ(s.RealCount, 3);
            // The point's value is 2 and its count 3, so the sum is 2 × 3 = 6. A summed column
            // would have added just the 2.
            EXPECT_EQ(s.RealSum, 6);  // an averaged point counts value × count
        }
    }
}

TEST_F(SingleChartSeries, OneSeriesCategoryLayout) {
    // Without a granularity there is no time column, so the group-by's text follows directly after
    // the value.
    NoGranularity();
    Select(rsYValue);
    GroupBy("Host");
    Table({{"v", "DOUBLE"}, {"h", "TEXT"}}, {{"1", "'b'"}, {"2", "'a'"}});
    auto info = Build();
    ASSERT_EQ(info->SeriesCount(), 1);
    const TSba_Series& s = *info->GetSeries(0);
    EXPECT_EQ(s.Name, "Host");
    EXPECT_EQ(s.Labels.Count(), 2);
    // The points stay in the order of the rows, "b" before "a"; they are not sorted as the keys of
    // the time layout are.
    EXPECT_EQ(s.Labels[0], "b");
    EXPECT_EQ(Ys(s), (std::vector<double>{1, 2}));
    EXPECT_TRUE(s.HasValueFlags);
    EXPECT_EQ(s.Colors[0], clDefault);
    EXPECT_EQ(info->Layout, kCategoryLayout);
    EXPECT_FALSE(info->HasTimeAxis);
    EXPECT_EQ(info->PointDimensions.Count(), 1);

    // A pie joins every group-by's text into the label.
    Fresh();
    NoGranularity();
    Select(rsYValue);
    GroupBy("Host");
    GroupBy("Kind");
    Table({{"v", "DOUBLE"}, {"h", "TEXT"}, {"k", "DOUBLE"}}, {{"1", "'b'", "2"}, {"3", "'a'", "1.5"}});
    // With two group-bys the display type decides the layout: as a pie the rows stay in one
    // series, whereas the cross table test below gets a series for each value of the second
    // group-by.
    chart_.DefaultDisplayOptions.DisplayType = sbPie;
    info = Build();
    ASSERT_EQ(info->SeriesCount(), 1);
    // The number column becomes text as well, so the second row's "a" and 1.5 join to "a:1.5". The
    // separate parts can still be had through GetNameParts.
    EXPECT_EQ(info->GetSeries(0)->Labels[1], "a:1.5");
    EXPECT_EQ(info->GetSeries(0)->GetNameParts(1).size(), 2u);
    EXPECT_EQ(info->GetSeries(0)->DisplayKind, sbPie);
}

TEST_F(SingleChartSeries, ValueColumnLayout) {
    NoGranularity();
    Select(rsYValue, "Hits");
    // The minimum between the two Y values makes no series, but it takes up a column, so Avg has
    // to read the third column and not the second.
    Select(rsMinValue);
    Select(rsYValue, "Avg");
    GroupBy("Host");
    Table({{"h1", "DOUBLE"}, {"m", "DOUBLE"}, {"a", "DOUBLE"}, {"h", "TEXT"}}, {{"1", "0", "2", "'x'"}, {"3", "0", "4", "'y'"}});
    auto info = Build();
    // Here the names are the plain aliases, without the brackets and key that the time layout
    // uses.
    ASSERT_EQ(Names(*info), (std::vector<std::string>{"Hits", "Avg"}));
    EXPECT_EQ(Ys(*info->GetSeries(1)), (std::vector<double>{2, 4}));
    EXPECT_EQ(info->GetSeries(1)->Labels[1], "y");
    EXPECT_EQ(info->PointDimensions.Count(), 0);
}

TEST_F(SingleChartSeries, CrossTableFillsMissingCellsWithEmptyPoints) {
    NoGranularity();
    Select(rsYValue);
    // The first group-by gives the points' labels and the second gives the series, so the order of
    // these two calls decides which way round the table is read.
    GroupBy("Category");
    GroupBy("Key");
    Table({{"v", "DOUBLE"}, {"c", "TEXT"}, {"k", "TEXT"}},
          {{"2.5", "'c1'", "'k1'"}, {"3.5", "'c1'", "'k2'"}, {"1", "'c2'", "'k1'"}});
    // Rounding goes to the even neighbour at a half: 2.5 becomes 2 and 3.5 becomes 4.
    chart_.RoundBarValues = true;
    auto info = Build();
    ASSERT_EQ(Names(*info), (std::vector<std::string>{"k1", "k2"}));
    const TSba_Series& k1 = *info->GetSeries(0);
    const TSba_Series& k2 = *info->GetSeries(1);
    EXPECT_EQ(Ys(k1), (std::vector<double>{2, 1}));  // 2.5 rounds to the even 2
    EXPECT_EQ(Ys(k2), (std::vector<double>{4, 0}));  // 3.5 to 4; (c2, k2) is empty
    EXPECT_EQ(k2.Labels[1], "c2");
    // The missing cell holds 0 like a real zero would; the colour clNone is what marks it as
    // empty. It keeps every series as long as the list of categories.
    EXPECT_EQ(k2.Colors[1], clNone);
    EXPECT_EQ(k2.Colors[0], clDefault);
    EXPECT_EQ(info->Layout, kCrossTableLayout);
    // The names' dimensions are those of the series names.
    ASSERT_EQ(info->DimensionCount(), 1);
    EXPECT_EQ(info->GetDimensionName(0), "Key");
    EXPECT_EQ(info->PointDimensions[0], "Category");
    EXPECT_FALSE(TableOpen());
}

TEST_F(SingleChartSeries, IdsOfATableShowTheirTexts) {
    // The map has a text for id 1 only, so id 2 shows what happens when the lookup finds nothing.
    Exec("CREATE TABLE [Sql_map] ([SQL ID] INTEGER, [SQL Text] TEXT);");
    Exec("INSERT INTO [Sql_map] VALUES (1, 'select 1');");
    auto ids = std::make_unique<TSba_IdsDimension>("SQL ID", "Sql_map", &Data().Driver().Metadata());
    // Ties the dimension to the table from which the texts are looked up.
    ids->SetTableBased("Sql_map");
    ids->InternalDimName = "SQL ID";
    ids->AddId(1);
    ids->AddId(2);
    Data().Metadata.AddDimensionCopy(*ids);
    NoGranularity();
    Select(rsYValue);
    GroupBy("SQL ID");
    Table({{"v", "DOUBLE"}, {"id", "INTEGER"}}, {{"1", "1"}, {"2", "2"}});
    auto info = Build();
    const TSba_Series& s = *info->GetSeries(0);
    EXPECT_EQ(s.Labels[0], "select 1");
    // An id without a row in the map gets this fixed text in place of an empty label.
    EXPECT_EQ(s.Labels[1], "No SQL");
    // The label is replaced by a text, but the point keeps its id.
    EXPECT_EQ(s.GetPointDescriptionId(1), 2);
    EXPECT_EQ(info->DescriptionIndex, 0);
    // Columns count from 0: the value is column 0 and the id column 1.
    EXPECT_EQ(chart_.SqlIdColumn, 1);

    // Without the translation the ids stay numbers.
    Open();
    // The same rows are read again, and now the label is the id itself.
    chart_.IdsToStrs = false;
    EXPECT_EQ(Build()->GetSeries(0)->Labels[1], "2");
}

TEST_F(SingleChartSeries, AStoredTableOfOtherColumnsIsBuiltAgain) {
    Exec("INSERT INTO [Event_map] ([Event ID], [Event Type], [Event Name], [Describe ID]) VALUES (0, 'Transaction', 'A', -1);");
    int instance = 0;
    for (const auto& [time, value] : {std::pair{1.0, 2.0}, {3.0, 4.0}, {12.0, 8.0}})
        Exec("INSERT INTO [Event_meter] ([Event Instance ID], [Event ID], [End Time], [Value]) VALUES (" +
             IntToStr(instance++) + ", 0, " + FloatToDotText(time) + ", " + FloatToDotText(value) + ");");
    // The rebuild has to query the events again, so the metadata must name the table that holds
    // them.
    Data().Metadata.MainFactTableName = "Event_meter";
    Select(rsYValue);
    std::string used;
    // Names the table that the chart will find as its stored result; the table itself is made only
    // below.
    Data().SetResultTableName("T1T", false, used);
    // A table kept from another selection: one column where the graph has two.
    Exec("CREATE TABLE [T1T] ([v] DOUBLE);");
    Exec("INSERT INTO [T1T] VALUES (99);");
    // Neither flag asks for a rebuild, so the mismatch in columns has to be what triggers it.
    chart_.NotReady = false;
    chart_.Modified = false;
    auto info = Build();
    ASSERT_EQ(info->SeriesCount(), 1);
    // With a granularity of 5 the times 1 and 3 fall into the step at 0 and 12 into the step at
    // 10. The step at 5 has no event and gets no point.
    EXPECT_EQ(Xs(*info->GetSeries(0)), (std::vector<double>{0, 10}));
    // The first point is the average of 2 and 4, the second is the single 8. The 99 of the old
    // table must not appear.
    EXPECT_EQ(Ys(*info->GetSeries(0)), (std::vector<double>{3, 8}));
    EXPECT_FALSE(TableOpen());
}

TEST_F(SingleChartSeries, ErrorsLeaveTheTableClosed) {
    {
        SCOPED_TRACE("a series that starts with a minimum");
        // The minimum comes ahead of the Y value it would belong to, so there is no series yet to
        // attach it to.
        Select(rsMinValue);
        Select(rsYValue);
        Table({{"m", "DOUBLE"}, {"v", "DOUBLE"}, {"t", "DOUBLE"}}, {{"1", "2", "0"}});
        try {
            Build();
            FAIL() << "no exception";
        } catch (const ESba_InvalidSelectOrder& e) {
            EXPECT_STREQ(e.what(), "First column for series need to be Y Value");
        }
        EXPECT_FALSE(TableOpen());
        // The exception leaves Build half-way, yet the table must be closed and the recordset
        // pointer cleared just as after a normal build.
        EXPECT_EQ(chart_.Recordset, nullptr);
    }
    {
        SCOPED_TRACE("a value that is no number");
        Fresh();
        Select(rsYValue);
        // The column is text and its first cell reads as a number, so only the second row breaks
        // the conversion, after reading has begun.
        Table({{"v", "TEXT"}, {"t", "DOUBLE"}}, {{"'1'", "0"}, {"'abc'", "5"}});
        EXPECT_THROW(Build(), EConvertError);
        EXPECT_FALSE(TableOpen());
        EXPECT_EQ(chart_.Recordset, nullptr);
    }
}

}  // namespace
}  // namespace sba
