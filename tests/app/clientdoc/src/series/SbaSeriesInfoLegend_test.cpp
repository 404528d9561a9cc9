/*
 * Checks the legend table that TSba_SeriesInfo computes for its series: column types and names,
 * number formatting, statistics, correlation texts and the special rows of pie, Gantt and
 * standardized series. The usual path is to add series, adjust scale or correlation values, choose
 * columns with SetColumns, call CalcLegendValues and read the resulting texts through Cell.
 * Columns and series must be in place before CalcLegendValues, since it fills the rows from them.
 * A statistic that does not apply reads "N/A", whereas a cell outside the table reads as an empty
 * string.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "SbaSeriesInfo.h"
#include "SeriesFixture.h"

namespace sba {
namespace {

using test::Cell;
using test::MakeSeries;
using test::SetColumns;

// Has to list the column types without a gap, including the nameless type 8, because tests loop
// over it to check the cells they do not name one by one.
const std::vector<uint8_t> kAllTypes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

// The array is indexed by type number, so its order is part of the check. Type 8 has an empty name
// and doubles as the answer for an unknown name. The lookup is exact: a different case, a doubled
// space or trailing text already makes a name unknown.
TEST(LegendColumnTypes, NamesBothWays) {
    const char* names[] = {"Color",    "Scale",    "Measurement", "Min",          "Max",          "Avg",       "Med",
                           "Std",      "",         "Real Min",    "Real Max",     "Real Avg",     "Real Std",  "Corr Val",
                           "Corr Dir", "Machine Name", "Monitor Type", "Real Count", "Real Sum", "Graph Name"};
    for (int t = 0; t < LegendColumnTypeCount; ++t) {
        EXPECT_EQ(LegendColumnTypeName(static_cast<uint8_t>(t)), names[t]);
        if (t != lcNoType) {
            EXPECT_EQ(LegendColumnTypeFromName(names[t]), t);
        }
    }
    for (const char* unknown : {"color", "REAL MIN", "", "Real  Min", "Color;--"}) EXPECT_EQ(LegendColumnTypeFromName(unknown), 8) << unknown;
    EXPECT_EQ(LegendColumnTypeName(20), "");
    EXPECT_EQ(LegendColumnTypeName(255), "");
}

// Reading past the columns is allowed and gives neutral answers: type 8, width 0, index -1 and an
// emptied name.
TEST(LegendColumns, CopyAndOutsideTheArray) {
    TLegendColumn a;
    EXPECT_TRUE(a.Visible);
    a.Name = "Avg";
    a.ColumnType = lcAvg;
    a.Width = 40;
    a.Visible = false;
    TLegendColumn b;
    b.Assign(a);
    EXPECT_EQ(b.Name, "Avg");
    EXPECT_EQ(b.ColumnType, lcAvg);
    EXPECT_EQ(b.Width, 40);
    EXPECT_FALSE(b.Visible);

    TSba_SeriesInfo info;
    SetColumns(info, {lcMax});
    info.LegendColumns[0]->Width = 12;
    // Starts non-empty to show that a bad index clears the caller's string instead of leaving old
    // text in it.
    std::string name = "x";
    info.GetLegendColumnName(1, name);
    EXPECT_EQ(name, "");
    info.GetLegendColumnName(0, name);
    EXPECT_EQ(name, "Max");
    EXPECT_EQ(info.GetLegendColumnType(-1), 8);
    EXPECT_EQ(info.GetLegendColumnWidth(0), 12);
    EXPECT_EQ(info.GetLegendColumnWidth(5), 0);
    EXPECT_EQ(info.IndexOfLegendColumnType(lcMax), 0);
    EXPECT_EQ(info.IndexOfLegendColumnType(lcMin), -1);
    // Growing the array adds null entries, so a new column has to be created before it is used.
    info.SetLegendColumnsLength(3);
    EXPECT_EQ(info.LegendColumns[2], nullptr);
    info.ClearLegendColumns();
    EXPECT_TRUE(info.LegendColumns.empty());
    EXPECT_EQ(info.LegendColumnCount, 0);
}

TEST(LegendValues, NumberFormatTruncatesAfterAddingTheHalf) {
    const struct { double v; const char* text; } cases[] = {
        {2.0004, "2"}, {2.0006, "2.001"}, {-1.2346, "-1.234"}, {0, "0"}, {1234567.5, "1234567.5"}};
    for (const auto& c : cases) {
        TSba_SeriesInfo info;
        info.AddSeries(MakeSeries("m", {c.v}).release());
        SetColumns(info, {lcAvg, lcMin});
        info.CalcLegendValues();
        EXPECT_EQ(Cell(info, 0, lcAvg), c.text) << c.v;
        EXPECT_EQ(Cell(info, 0, lcMin), c.text) << c.v;
    }
}

// A statistic that cannot be computed is not available; one too large for the three decimals is
// shown as it is.
TEST(LegendValues, ValuesThatCannotBeComputedShowNotAvailable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        std::vector<double> y;
        double scale;  // a scale record taken over as it stands
        uint8_t column;
        const char* text;
    } cases[] = {
        {"an average over a value that is not a number", {1, nan}, 1, lcAvg, "N/A"},
        {"a sum past the largest double", {1e308, 1e308}, 1, lcAvg, "N/A"},
        {"a maximum past the three decimals", {1e308, 1e308}, 1, lcMax, "1E308"},
        {"a maximum over a record of scale 0", {1, 2}, 0, lcMax, "N/A"},
        {"an average over a record of scale 0", {1, 2}, 0, lcAvg, "N/A"},
    };
    // Two values of 1e308 are finite but their sum is not, so the average is lost while the
    // maximum, which needs no sum, still prints.
    for (const auto& c : cases) {
        TSba_SeriesInfo info;
        info.AddSeries(MakeSeries("m", c.y).release());
        // Changes the scale alone in a copy of the record and puts it back, so the other members
        // stay as the series had them.
        TScaleInfo record = info.GetSeries(0)->ScaleInfo();
        record.Scale = c.scale;
        info.GetSeries(0)->SetScaleInfo(record);
        SetColumns(info, {c.column});
        info.CalcLegendValues();
        EXPECT_EQ(Cell(info, 0, c.column), c.text) << c.what;
    }
}

// Only colour, scale, measurement and graph name survive an empty series. The rest is "N/A" even
// where the info could supply a text, as with the monitor type, the host part of the name and the
// correlation value set here.
TEST(LegendValues, SeriesWithoutValuesShowsNotAvailable) {
    TSba_SeriesInfo info;
    info.StdMonitor = true;
    info.MonitorType = "Windows Resources";
    info.GraphName = "Graph A";
    info.NamePartCount = 2;
    info.CorrelationValues = {0.5};
    auto s = MakeSeries("cpu:host", {});
    s->SetColor(255);
    info.AddSeries(s.release());
    SetColumns(info, kAllTypes);
    info.CalcLegendValues();
    ASSERT_EQ(info.LegendRowCount, 1);
    EXPECT_EQ(Cell(info, 0, lcColor), "255");
    EXPECT_EQ(Cell(info, 0, lcScale), "1");
    EXPECT_EQ(Cell(info, 0, lcMeasurement), "cpu:host");
    EXPECT_EQ(Cell(info, 0, lcGraphName), "Graph A");
    for (uint8_t t : kAllTypes) {
        if (t == lcColor || t == lcScale || t == lcMeasurement || t == lcGraphName) continue;
        EXPECT_EQ(Cell(info, 0, t), "N/A") << int(t);
    }
}

// The plain columns are computed from the points, the Real columns from the totals stored on the
// series.
TEST(LegendValues, FilledRowOfAStandardMonitorSeries) {
    TSba_SeriesInfo info;
    info.StdMonitor = true;
    info.MonitorType = "Unix Resources";
    info.NamePartCount = 2;
    auto s = MakeSeries("cpu:host1", {1, 2, 3, 10});
    s->RealMin = 0.5;
    s->RealMax = 12;
    s->RealCount = 8;
    s->RealSum = 40;
    info.AddSeries(s.release());
    info.SetSeriesScale(0, 10);
    SetColumns(info, kAllTypes);
    info.CalcLegendValues();
    // Statistics over the raw values, whatever the scale.
    EXPECT_EQ(Cell(info, 0, lcScale), "10");
    // For {1, 2, 3, 10} the average is 16 / 4 = 4. With an even count the median is the upper of
    // the two middle values, 3. The deviation divides by the count, not by one less: the squares 9
    // + 4 + 1 + 36 make 50, and the root of 50 / 4 is 3.536.
    EXPECT_EQ(Cell(info, 0, lcMin), "1");
    EXPECT_EQ(Cell(info, 0, lcMax), "10");
    EXPECT_EQ(Cell(info, 0, lcAvg), "4");
    EXPECT_EQ(Cell(info, 0, lcMed), "3");
    EXPECT_EQ(Cell(info, 0, lcStd), "3.536");
    EXPECT_EQ(Cell(info, 0, lcRealMin), "0.5");
    EXPECT_EQ(Cell(info, 0, lcRealMax), "12");
    // The stored sum over the stored count, 40 / 8, independent of the four points.
    EXPECT_EQ(Cell(info, 0, lcRealAvg), "5");
    EXPECT_EQ(Cell(info, 0, lcRealStd), "N/A");
    EXPECT_EQ(Cell(info, 0, lcRealCount), "8");
    EXPECT_EQ(Cell(info, 0, lcRealSum), "40");
    EXPECT_EQ(Cell(info, 0, lcCorrVal), "N/A");
    // The part after the colon in "cpu:host1", with its first letter in upper case.
    EXPECT_EQ(Cell(info, 0, lcMachineName), "Host1");
    EXPECT_EQ(Cell(info, 0, lcMonitorType), "Unix Resources");
    EXPECT_EQ(Cell(info, 0, lcNoType), "N/A");
}

TEST(LegendValues, TheAverageMedianAndDeviationOfStairsAreOverTheTimeEachValueHeld) {
    // A stairs point holds its value until the next point: 10 users for 480 of 600 seconds, whatever
    // the number of change points, so the median is 10 and the deviation is of the time spent at each
    // value; a line measures its points.
    const struct {
        const char* name;
        std::vector<double> ys, xs;
        bool stairs;
        const char *average, *median, *deviation;
    } cases[] = {
        {"ramp up, hold, ramp down", {0, 5, 10, 10, 10, 5, 0}, {0, 30, 60, 300, 400, 540, 600}, true, "8.75", "10",
         "2.681"},
        {"points out of time order", {10, 0, 10, 0}, {0, 600, 100, 480}, true, "8", "10", "4"},
        {"half the time at each value: the upper one", {10, 5, 0}, {0, 300, 600}, true, "7.5", "10", "2.5"},
        {"one point", {7}, {3}, true, "7", "7", "0"},
        {"all points at one time", {2, 4}, {5, 5}, true, "3", "4", "1"},
        {"a line", {0, 5, 10, 10, 10, 5, 0}, {0, 30, 60, 300, 400, 540, 600}, false, "5.714", "5", "4.165"},
    };
    // In the first case 5 is held for 30 + 60 seconds and 10 for 480, so the average is (450 +
    // 4800) / 600 = 8.75; the last point holds for no time. Points are ordered by time first: in
    // the second case 10 holds until 480 and 0 for the remaining 120, giving 8. If no time passes
    // at all, the points count equally, so {2, 4} gives 3. The line with the same points as the
    // first case gives 40 / 7 = 5.714.
    for (const auto& c : cases) {
        TSba_SeriesInfo info;
        auto s = MakeSeries("Running", c.ys, c.xs);
        s->Stairs = c.stairs;
        info.AddSeries(s.release());
        SetColumns(info, {lcAvg, lcMed, lcStd});
        info.CalcLegendValues();
        EXPECT_EQ(Cell(info, 0, lcAvg), c.average) << c.name;
        EXPECT_EQ(Cell(info, 0, lcMed), c.median) << c.name;
        EXPECT_EQ(Cell(info, 0, lcStd), c.deviation) << c.name;
    }
}

// The scale of 2 must not touch the extremes, and a bar info shows no correlation although a value
// of 0.9 is present.
TEST(LegendValues, BarInfoTakesExtremesOfTheRawValues) {
    TSba_SeriesInfo info;
    info.DisplayOptions.DisplayType = sbBar;
    info.CorrelationValues = {0.9};
    info.AddSeries(MakeSeries("b", {-4, 8, 2}).release());
    info.SetSeriesScale(0, 2);
    EXPECT_DOUBLE_EQ(info.GetSeriesMin(0), -4);
    EXPECT_DOUBLE_EQ(info.GetSeriesMax(0), 8);
    std::string text;
    info.GetCorrelationText(0, text);
    EXPECT_EQ(text, "N/A");
    info.GetCorrelationDirection(0, text);
    EXPECT_EQ(text, "N/A");
}

// The value is the size of r in whole percent, capped at 100, with the sign shown only by the
// direction: -0.456 gives 46 and "Inversely Related". The halves tested here go down, 12.5 to 12
// and 0.5 to 0. Once the percentage is 0 the direction is "Not Related", whichever sign r had.
TEST(LegendValues, CorrelationCells) {
    const struct { double r; const char* value; const char* direction; } cases[] = {
        {-0.456, "46", "Inversely Related"}, {0.004, "0", "Not Related"},   {1.2, "100", "Directly Related"},
        {0.125, "12", "Directly Related"},   {-0.005, "0", "Not Related"},  {-1.5, "100", "Inversely Related"}};
    for (const auto& c : cases) {
        TSba_SeriesInfo info;
        info.AddSeries(MakeSeries("a", {1, 2}).release());
        info.AddSeries(MakeSeries("b", {1, 2}).release());
        info.CorrelationValues = {c.r};
        SetColumns(info, {lcCorrVal, lcCorrDir});
        info.CalcLegendValues();
        EXPECT_EQ(Cell(info, 0, lcCorrVal), c.value) << c.r;
        EXPECT_EQ(Cell(info, 0, lcCorrDir), c.direction) << c.r;
        // The second series lies beyond CorrelationValues.
        EXPECT_EQ(Cell(info, 1, lcCorrVal), "N/A");
        EXPECT_EQ(Cell(info, 1, lcCorrDir), "N/A");
    }
}

TEST(LegendValues, TextsOutsideTheMatrix) {
    TSba_SeriesInfo info;
    info.AddSeries(MakeSeries("a", {1}).release());
    SetColumns(info, {lcAvg});
    info.CalcLegendValues();
    // The colour can be read although only the average column was set; the maximum, which has no
    // column either, is empty.
    EXPECT_EQ(Cell(info, 0, lcColor), "32768");
    EXPECT_EQ(Cell(info, 0, lcMax), "");
    EXPECT_EQ(Cell(info, 3, lcAvg), "");
    std::string text = "x";
    info.GetLegendText(0, 1, text);
    EXPECT_EQ(text, "");
    info.GetLegendText(-1, 0, text);
    EXPECT_EQ(text, "");
    // Without columns nothing is computed.
    TSba_SeriesInfo none;
    none.AddSeries(MakeSeries("a", {1}).release());
    none.CalcLegendValues();
    EXPECT_EQ(none.LegendRowCount, 0);
}

// A pie has one row per point of the first series, so the second series adds none and the three
// points make three rows.
TEST(LegendValues, PieRowsPerPoint) {
    TSba_SeriesInfo info;
    info.DisplayOptions.DisplayType = sbPie;
    info.GraphName = "Pie graph";
    info.CorrelationValues = {0.5, 0.5, 0.5};
    auto s = std::make_unique<TSba_Series>();
    s->DisplayKind = sbPie;
    s->SetHasYCont(true);
    s->AddLabeledPoint("a", 10, 1.5, -2, -1);
    // Applies to the point added just before, so the order of these calls matters. The count of 3
    // turns the value 1.5 into the real sum 4.5 checked below.
    s->AddLastCount(3);
    s->AddLabeledPoint("b", 20, 2.0004, -2, -1);
    s->AddLastCount(1);
    s->AddValue(2, 7);  // a point without a label
    info.AddSeries(s.release());
    info.AddSeries(MakeSeries("ignored", {1}, {}, sbPie).release());
    SetColumns(info, kAllTypes);
    info.CalcLegendValues();
    ASSERT_EQ(info.LegendRowCount, 3);
    EXPECT_EQ(Cell(info, 0, lcColor), "10");
    EXPECT_EQ(Cell(info, 1, lcColor), "20");
    EXPECT_EQ(Cell(info, 0, lcMeasurement), "a");
    EXPECT_EQ(Cell(info, 1, lcAvg), "2");
    EXPECT_EQ(Cell(info, 0, lcRealAvg), "1.5");
    EXPECT_EQ(Cell(info, 0, lcRealCount), "3");
    EXPECT_EQ(Cell(info, 0, lcRealSum), "4.5");
    EXPECT_EQ(Cell(info, 0, lcRealMin), "N/A");
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(Cell(info, r, lcScale), "1");
        // A row stands for a single value, hence no deviation.
        EXPECT_EQ(Cell(info, r, lcStd), "0");
        EXPECT_EQ(Cell(info, r, lcCorrVal), "N/A");
        EXPECT_EQ(Cell(info, r, lcCorrDir), "N/A");
        // Unlike the rows of other series, which show "N/A" for these columns when there is
        // nothing to give, pie rows leave them empty.
        EXPECT_EQ(Cell(info, r, lcNoType), "");
        EXPECT_EQ(Cell(info, r, lcMachineName), "");
        EXPECT_EQ(Cell(info, r, lcMonitorType), "");
        EXPECT_EQ(Cell(info, r, lcGraphName), "Pie graph");
    }
    // The point beyond the labels: an empty label, no real statistics.
    EXPECT_EQ(Cell(info, 2, lcMin), "7");
    for (uint8_t t : {lcRealMin, lcRealMax, lcRealAvg, lcRealStd, lcRealCount, lcRealSum})
        EXPECT_EQ(Cell(info, 2, t), "N/A") << int(t);
}

// Standardizing replaces the scale and the five plain statistics with one word, while a Gantt
// series keeps its scale but has no statistics.
TEST(LegendValues, StandardizedAndGanttSeries) {
    TSba_SeriesInfo info;
    info.AddSeries(MakeSeries("s", {1, 2, 3}).release());
    info.AddSeries(MakeSeries("g", {1, 0, 1}, {}, sbGantt).release());
    info.StandardizeSeries(0);
    SetColumns(info, kAllTypes);
    info.CalcLegendValues();
    EXPECT_EQ(Cell(info, 0, lcScale), "Standardized");
    EXPECT_EQ(Cell(info, 1, lcScale), "1");
    // Relies on the types from lcMin to lcStd being consecutive: minimum, maximum, average, median
    // and deviation.
    for (uint8_t t = lcMin; t <= lcStd; ++t) {
        EXPECT_EQ(Cell(info, 0, t), "Standardized") << int(t);
        EXPECT_EQ(Cell(info, 1, t), "N/A") << int(t);
    }
}

}  // namespace
}  // namespace sba
