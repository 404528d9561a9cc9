/*
 * Checks a container of series, TSba_SeriesInfo, and a group that holds such containers in pairs.
 * Most tests build small series with MakeSeries, hand them to an info with release(), run one
 * operation and read the result back through GetSeries, the scale record or the legend cells.
 * Scaling and standardizing rewrite the y values in place, so the tests follow values, scale
 * record and linked TUIInfo together. The naming test goes through two global hooks that it must
 * set back to nullptr before it ends. The group tests count live instances of a derived info to
 * see which objects are freed and when.
 */
#include "SbaSeriesInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "SeriesFixture.h"
#include "SysUtils.h"

namespace sba {
namespace {

using test::MakeSeries;

// Copies the y values into a vector, so a whole series can be compared in one exact check and the
// copy stays as it is when the series is rescaled afterwards.
std::vector<double> Ys(const TSba_Series& s) {
    return std::vector<double>(s.YValues(), s.YValues() + s.Count());
}

// Collects the names in index order, which lets a test check in one comparison both which series
// are left and in what order.
std::vector<std::string> Names(const TSba_SeriesInfo& info) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < info.SeriesCount(); ++i) names.push_back(info.GetSeries(i)->Name);
    return names;
}

TEST(SeriesInfo, CreateDefaults) {
    TSba_SeriesInfo info;
    EXPECT_EQ(info.SeriesCount(), 0);
    // On an empty info index 0 gives nullptr instead of the exception that a bad index raises once
    // a series is present, as the next test shows.
    EXPECT_EQ(info.GetSeries(0), nullptr);
    EXPECT_EQ(info.TreePathIdIndex, -1);
    EXPECT_EQ(info.DescriptionIndex, -1);
    EXPECT_EQ(info.GetAxisTitle(1), "");
    EXPECT_TRUE(SameDisplayOptions(info.DisplayOptions, DefaultDisplayOptions));
    EXPECT_FALSE(info.IsGantt());
}

TEST(SeriesInfo, IndexErrors) {
    TSba_SeriesInfo info;
    info.AddSeries(MakeSeries("a", {1}).release());
    EXPECT_EQ(info.GetSeries(0)->Name, "a");
    // With one series in the info 0 is the valid index; -1, the count itself and a far index must
    // all raise.
    for (int32_t i : {-1, 1, 7}) {
        try {
            info.GetSeries(i);
            // Reached when GetSeries returned instead of throwing; the index is streamed so the
            // failing case can be told apart.
            ADD_FAILURE() << i;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "No series");
        }
    }
    info.AddDimensionName("Host");
    EXPECT_EQ(info.GetDimensionName(0), "Host");
    try {
        info.GetDimensionName(1);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Index out of bounds");
    }
    EXPECT_THROW(info.DeleteDimensionName(3), Exception);
}

// AddSeries discards the record a series brings along and computes a new one from its present
// values. The series arrives with scale 5 and marked as standardized, and leaves with scale 1 and
// not standardized. Its values 2 and 4 are taken as unscaled: mean 3, deviation sqrt((1 + 1) / 2)
// = 1, which is the form that divides by the count and not by the count less one.
TEST(SeriesInfo, AddSeriesGivesAFreshScaleRecord) {
    TSba_SeriesInfo info;
    auto s = MakeSeries("a", {2, 4});
    TScaleInfo r;
    r.Scale = 5;
    r.Standardized = true;
    s->SetScaleInfo(r);
    info.AddSeries(s.release());
    const TScaleInfo& got = info.GetSeries(0)->ScaleInfo();
    EXPECT_EQ(got.Scale, 1);
    EXPECT_FALSE(got.Standardized);
    EXPECT_EQ(got.ScaleBeforeStandardized, 1);
    EXPECT_DOUBLE_EQ(got.AvgForScale1, 3);
    EXPECT_DOUBLE_EQ(got.StdForScale1, 1);
}

TEST(SeriesInfo, AutoScaleFactors) {
    // The factor is the power of ten that brings the largest value into 10 to 100, both ends
    // included. 250 becomes 25 with 0.1; 1001 needs 0.01, since 0.1 would leave 100.1; 0.05 needs
    // 1000 to reach 50. 10 and 100 already fit, so they keep 1, while 100.5 is just outside and
    // becomes 10.05. With no positive maximum the factor stays 1.
    const struct { double max; double factor; } cases[] = {
        {250, 0.1}, {1001, 0.01}, {0.05, 1000}, {5, 10}, {100, 1}, {42, 1}, {10, 1}, {100.5, 0.1}, {0, 1}, {-50, 1}};
    for (const auto& c : cases) {
        TSba_SeriesInfo info;
        // The second point is the larger one for positive cases. For -50 the points are -25 and
        // -50, so the maximum is -25 and still not positive.
        info.AddSeries(MakeSeries("a", {c.max / 2, c.max}).release());
        TUIInfo ui;
        info.GetSeries(0)->SetUIInfo(&ui);
        // Has to be read before the call, because scaling overwrites the y values.
        const double before = info.GetSeries(0)->YValues()[1];
        EXPECT_DOUBLE_EQ(info.AutoScaleSeries(0), c.factor) << c.max;
        EXPECT_NEAR(info.GetSeries(0)->YValues()[1], before * c.factor, 1e-9) << c.max;
        EXPECT_DOUBLE_EQ(info.GetSeries(0)->ScaleInfo().Scale, c.factor) << c.max;
        // ScaleState becomes 2 after automatic scaling even when the factor found is 1. The next
        // test shows the other states: 1 after a scale set by hand, 3 when standardized, 0 after
        // the way back.
        EXPECT_EQ(ui.ScaleState, 2);
        EXPECT_DOUBLE_EQ(ui.Scale, c.factor);
    }
}

// Follows one series through scale 2, standardizing, and back. The scale in force has to be
// remembered while the values are standardized, or the way back could not restore 2, 4, 12.
TEST(SeriesInfo, StandardizeAndBack) {
    TSba_SeriesInfo info;
    info.AddSeries(MakeSeries("a", {1, 2, 6}).release());
    info.AddSeries(MakeSeries("flat", {3, 3}).release());
    TUIInfo ui;
    info.GetSeries(0)->SetUIInfo(&ui);
    info.SetSeriesScale(0, 2);
    EXPECT_EQ(ui.ScaleState, 1);
    EXPECT_EQ(Ys(*info.GetSeries(0)), (std::vector<double>{2, 4, 12}));
    info.StandardizeAll();
    EXPECT_EQ(ui.ScaleState, 3);
    const TSba_Series& s = *info.GetSeries(0);
    EXPECT_TRUE(s.ScaleInfo().Standardized);
    // While standardized the scale reads 1, and the former 2 is parked in ScaleBeforeStandardized.
    EXPECT_EQ(s.ScaleInfo().Scale, 1);
    EXPECT_EQ(s.ScaleInfo().ScaleBeforeStandardized, 2);
    // Average and deviation belong to the values at scale 1, so this is the mean of 1, 2, 6 and
    // not of the scaled 2, 4, 12.
    EXPECT_DOUBLE_EQ(s.ScaleInfo().AvgForScale1, 3);
    // The deviations from 3 are -2, -1 and 3, their squares add up to 14, and the standard
    // deviation is sqrt(14 / 3), about 2.16. The third value is therefore 3 / 2.16, about 1.39.
    EXPECT_NEAR(s.YValues()[2], 3 / std::sqrt(14.0 / 3), 1e-12);
    // A series without spread standardizes to 0.
    EXPECT_EQ(Ys(*info.GetSeries(1)), (std::vector<double>{0, 0}));
    info.StandardizeSeries(0);  // a second time changes nothing
    info.UnstandardizeAll();
    EXPECT_EQ(ui.ScaleState, 0);
    EXPECT_FALSE(s.ScaleInfo().Standardized);
    // Had the second StandardizeSeries recorded the scale again, it would have stored 1 and the 2
    // would be lost here.
    EXPECT_DOUBLE_EQ(s.ScaleInfo().Scale, 2);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(s.YValues()[k], (std::vector<double>{2, 4, 12})[k], 1e-12);
    // The standardized values 0 and 0 say nothing about the 3, so it must be restored from what
    // was remembered apart from the values.
    EXPECT_EQ(Ys(*info.GetSeries(1)), (std::vector<double>{3, 3}));
    // Scaling a standardized series first gives back its values.
    info.StandardizeSeries(0);
    // The series is standardized with 2 as its remembered scale. The new scale applies to the raw
    // values 1, 2, 6, not to the standardized ones and not on top of the 2.
    info.SetSeriesScale(0, 1);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(s.YValues()[k], (std::vector<double>{1, 2, 6})[k], 1e-12);
    info.SetSeriesScale(5, 3);  // outside: ignored
}

// A scale that is 0 or not finite is refused: the scale and the values stay, and they survive a
// rescale, and standardizing and back.
TEST(SeriesInfo, ScalesThatCannotBeUndoneAreRefused) {
    const double inf = std::numeric_limits<double>::infinity();
    // Multiplying by any of these loses the values: 1 * 0 and 6 * 0 are the same, and dividing by
    // 0 brings neither back. NaN is unequal even to itself, so a comparison with 0 does not catch
    // it.
    for (double refused : {0.0, -0.0, inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
        // Adds the refused scale to the messages of failures in this pass of the loop.
        SCOPED_TRACE(refused);
        TSba_SeriesInfo info;
        info.AddSeries(MakeSeries("m", {1, 2, 6}).release());
        TUIInfo ui;
        info.GetSeries(0)->SetUIInfo(&ui);
        info.SetSeriesScale(0, 2);
        // Comes after a valid scale, so the test can tell "kept the old scale" (2) from "fell back
        // to the default" (1).
        info.SetSeriesScale(0, refused);
        const TSba_Series& s = *info.GetSeries(0);
        EXPECT_EQ(s.ScaleInfo().Scale, 2);
        EXPECT_EQ(Ys(s), (std::vector<double>{2, 4, 12}));
        info.StandardizeSeries(0);
        info.UnstandardizeSeries(0);
        // Getting from 2, 4, 12 to scale 0.5 means undoing the 2 first: 1, 2, 6 times 0.5 gives
        // 0.5, 1, 3.
        info.SetSeriesScale(0, 0.5);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(s.YValues()[k], (std::vector<double>{0.5, 1, 3})[k], 1e-12);
        // The columns must be in place before CalcLegendValues, whose results Cell then reads by
        // column type.
        test::SetColumns(info, {lcScale, lcAvg});
        info.CalcLegendValues();
        EXPECT_EQ(test::Cell(info, 0, lcScale), "0.5");
        // The legend average is that of the raw values, (1 + 2 + 6) / 3 = 3; the scaled values
        // would give 1.5.
        EXPECT_EQ(test::Cell(info, 0, lcAvg), "3");
    }
    // A negative scale is a factor like any other.
    TSba_SeriesInfo info;
    info.AddSeries(MakeSeries("m", {1, 2}).release());
    info.SetSeriesScale(0, -2);
    EXPECT_EQ(Ys(*info.GetSeries(0)), (std::vector<double>{-2, -4}));
}

// StandardizeAll leaves an info with a Gantt series as it is. The display kind passed to
// MakeSeries is the sole thing that sets this info apart from an ordinary one.
TEST(SeriesInfo, GanttInfoIsNotStandardized) {
    TSba_SeriesInfo info;
    info.AddSeries(MakeSeries("g", {0, 1, 1}, {}, sbGantt).release());
    info.StandardizeAll();
    EXPECT_FALSE(info.GetSeries(0)->ScaleInfo().Standardized);
    EXPECT_EQ(Ys(*info.GetSeries(0)), (std::vector<double>{0, 1, 1}));
}

// A series name is split at the colons, and its parts match the dimension names by position. Host
// is the second dimension, so "login:h1" has the value h1. Series that do not match are removed
// from the info, which is why a new one is built for every case.
TEST(SeriesInfo, KeepSeriesWithDimensionValue) {
    auto build = [] {
        auto info = std::make_unique<TSba_SeriesInfo>();
        info->AddDimensionName("Transaction");
        info->AddDimensionName("Host");
        for (const char* name : {"login:h1", "login:h2", "logout:h1", "search"})
            info->AddSeries(MakeSeries(name, {1}).release());
        return info;
    };
    auto info = build();
    info->KeepSeriesWithDimensionValue("Host", "h1");
    EXPECT_EQ(Names(*info), (std::vector<std::string>{"login:h1", "logout:h1"}));
    info = build();
    info->KeepSeriesWithDimensionValue("Host", "");  // a name with fewer parts has an empty part
    EXPECT_EQ(Names(*info), (std::vector<std::string>{"search"}));
    info = build();
    // A dimension the info does not have matches nothing, so no series is kept.
    info->KeepSeriesWithDimensionValue("Location", "h1");
    EXPECT_EQ(info->SeriesCount(), 0);
}

TEST(SeriesInfo, DeleteCountAndColours) {
    TSba_SeriesInfo info;
    info.AddSeries(MakeSeries("a", {1}).release());
    info.AddSeries(MakeSeries("b", {1}).release());
    auto pie = std::make_unique<TSba_Series>();
    // The pie gets no name, so it shows up as an empty string in the name list further down.
    pie->DisplayKind = sbPie;
    // With per-point flags the pie is counted by its points instead of as one item.
    pie->HasValueFlags = true;
    // -2 and -1 are the values a series uses for "no id" and "no description id".
    for (const char* l : {"x", "y", "z"}) pie->AddLabeledPoint(l, 0, 1, -2, -1);
    for (int32_t j : {0, 1, 2}) pie->SetValueActive(j, j != 1);
    info.AddSeries(pie.release());
    info.GetSeries(1)->SetActive(false);
    // Series a adds 1, the inactive b adds 0, and the pie adds 2 because its middle point is
    // switched off.
    EXPECT_EQ(info.VisibleItemCount(), 3);  // a, and two pie points
    info.SetSeriesColor(0, 77);
    info.SetSeriesVertAxis(0, 1);
    // Index 9 is outside the list and passes without an exception.
    info.SetSeriesColor(9, 1);
    EXPECT_EQ(info.GetSeries(0)->Color(), 77);
    EXPECT_EQ(info.GetSeries(0)->VertAxis, 1);
    info.DeleteSeriesByName("b");
    // A name that matches no series leaves the list unchanged.
    info.DeleteSeriesByName("nothing");
    EXPECT_EQ(Names(info), (std::vector<std::string>{"a", ""}));
    // The list must not own its entries: it receives the same pointers the info holds, as the
    // comparison below shows.
    TSba_SeriesList all(false);
    info.AddAllSeriesTo(all);
    EXPECT_EQ(all.Count(), 2);
    EXPECT_EQ(all.GetItem(0), info.GetSeries(0));
}

// With three name parts the first is the base name and the second the machine, whose first letter
// is turned into a capital. A name with fewer parts than expected gives two empty strings. With a
// part count of 1 the whole name is the base name and there is no machine.
TEST(SeriesInfo, MachineAndBaseNames) {
    TSba_SeriesInfo info;
    info.NamePartCount = 3;
    auto s = MakeSeries("CPU:mars:cpu0", {1});
    EXPECT_EQ(info.GetMachineName(*s), "Mars");
    EXPECT_EQ(info.GetMeasurementBaseName(*s), "CPU");
    s->Name = "lonely";
    EXPECT_EQ(info.GetMachineName(*s), "");
    EXPECT_EQ(info.GetMeasurementBaseName(*s), "");
    info.NamePartCount = 1;
    EXPECT_EQ(info.GetMachineName(*s), "");
    EXPECT_EQ(info.GetMeasurementBaseName(*s), "lonely");
}

TEST(SeriesInfo, Descriptions) {
    TSba_SeriesInfo info;
    info.AddSeries(MakeSeries("a", {1}).release());
    EXPECT_FALSE(info.HasDescriptions());
    // This dimension name alone makes the info report descriptions, though its series carries
    // none.
    info.AddDimensionName("Siebel Request Name");
    EXPECT_TRUE(info.HasDescriptions());
    TSba_SeriesInfo other;
    auto s = MakeSeries("b", {1});
    s->Describe = {4, 0, "text"};
    // The counts below fit entries that have an id other than -1 and 0 in their second field. That
    // makes ids 4 and 6 before the clearing, and 4, 5 and 6 after it.
    s->Describes = {{5, 1, "loaded"}, {-1, 0, ""}, {6, 0, ""}};
    other.AddSeries(s.release());
    EXPECT_TRUE(other.HasDescriptions());
    EXPECT_EQ(other.GetDescriptionCount(), 2);
    other.ClearDescriptions();
    EXPECT_EQ(other.GetDescriptionCount(), 3);
    EXPECT_EQ(other.GetSeries(0)->Describes[0].Text, "");
}

// Naming routines that show what they were given.
void NameFromParts(const TArrayOfVars& parts, const std::string& extra, const TStringList& dims, const TStringList&,
                   TSeriesNameCache& cache, std::string& name) {
    // Sizing the cache to the number of dimensions leaves a trace that the test can look for in
    // the info's NameCache.
    cache.assign(static_cast<size_t>(dims.Count()), nullptr);
    // The brackets make the borders between parts visible, and appending would expose any text
    // already in the name.
    for (const Variant& v : parts) name += "<" + v.AsString() + ">";
    name += extra;
}

void HintFromParts(TStringList& target, const TArrayOfVars& parts, const std::string& extra, const TStringList&,
                   TSeriesNameCache&, const TStringList& dims) {
    // Reads the first dimension and the first part without a check, so the caller must supply at
    // least one of both.
    target.Add(dims[0] + "=" + parts[0].AsString());
    if (!extra.empty()) target.Add(extra);
}

TEST(SeriesInfo, NamesThroughTheHooks) {
    TSba_SeriesInfo info;
    info.AddDimensionName("Host");
    auto s = MakeSeries("whole", {});
    // Two sources of name parts are prepared: the series' own for index -1, and those of point 0.
    // The extra text likewise comes from ValueColumnName for the series and from the point text
    // for the point.
    s->NameParts = {Variant("h1")};
    s->ValueColumnName = "Hits";
    s->AddLabeledPoint("p0", 0, 1, -2, -1);
    s->SetPointNameParts(0, {Variant("h2")});
    s->SetPointText(0, "Avg");
    s->AddLabeledPoint("p1", 0, 1, -2, -1);
    // Taken before release(), after which the unique_ptr is empty.
    TSba_Series& series = *s;
    info.AddSeries(s.release());

    // Option off: labels, then the series' name.
    EXPECT_EQ(info.GetSeriesName(series, 0), "p0");
    EXPECT_EQ(info.GetSeriesName(series, -1), "whole");
    // The series has two points, so index 5 falls back to the series' name.
    EXPECT_EQ(info.GetSeriesName(series, 5), "whole");
    info.DisplayOptions.BDMsrShow = true;
    // Empty hooks are never called.
    EXPECT_EQ(info.GetSeriesName(series, 0), "p0");
    TStringList hint;
    info.GetSeriesNameEx(hint, series, "x", -1);
    EXPECT_EQ(hint.Count(), 0);

    // The hooks are global, so they also apply to other infos in this process until they are reset
    // below.
    FormatSeriesNameHook = NameFromParts;
    FormatSeriesHintHook = HintFromParts;
    EXPECT_EQ(info.GetSeriesName(series, 0), "<h2>Avg");
    EXPECT_EQ(info.GetSeriesName(series, -1), "<h1>Hits");
    EXPECT_EQ(info.GetSeriesName(series, 1), "p1");  // the point has no name parts
    // One entry for the one dimension, which shows that the hook was given the info's own cache.
    EXPECT_EQ(info.NameCache.size(), 1u);
    // The cache has an entry per dimension, so a further dimension makes it outdated and it is
    // emptied.
    info.AddDimensionName("Location");
    EXPECT_TRUE(info.NameCache.empty());
    info.GetSeriesNameEx(hint, series, "extra", -1);
    EXPECT_EQ(hint.CommaText(), "Host=h1,extra");
    // The option decides first: with it off the label is used although the hooks are still set.
    info.DisplayOptions.BDMsrShow = false;
    EXPECT_EQ(info.GetSeriesName(series, 0), "p0");
    FormatSeriesNameHook = nullptr;
    FormatSeriesHintHook = nullptr;
}

TEST(SeriesInfo, CopyFromIsDeep) {
    TSba_SeriesInfo source;
    source.AddDimensionName("Host");
    source.SingleValueDimensions.Add("Group");
    source.SetAxisTitle(0, "Time");
    source.GraphName = "G";
    source.SetMonitorType("M");
    source.MinX = 1;
    source.MaxX = 9;
    source.Layout = kCrossTableLayout;
    source.CorrelationValues = {0.5};
    source.DisplayOptions.DisplayType = sbBar;
    source.AddSeries(MakeSeries("a", {1, 2}, {}, sbBar).release());
    // The stored values become 4 and 8. The copy has to carry both them and the factor, or a later
    // rescale would start from the wrong values.
    source.SetSeriesScale(0, 4);
    test::SetColumns(source, {lcAvg, lcColor});
    source.CalcLegendValues();
    // Makes the source's cache non-empty, so the empty cache of the copy further down proves that
    // it was not copied.
    source.NameCache.push_back(nullptr);

    TSba_SeriesInfo copy;
    // Assign must replace what the target held, not add to it.
    copy.AddSeries(MakeSeries("old", {1}).release());
    copy.Assign(source);
    EXPECT_EQ(Names(copy), (std::vector<std::string>{"a"}));
    EXPECT_NE(copy.GetSeries(0), source.GetSeries(0));
    EXPECT_EQ(copy.GetSeries(0)->DisplayKind, sbBar);
    EXPECT_EQ(copy.GetSeries(0)->ScaleInfo().Scale, 4);
    EXPECT_EQ(copy.GetDimensionName(0), "Host");
    EXPECT_EQ(copy.SingleValueDimensions.CommaText(), "Group");
    EXPECT_EQ(copy.GetAxisTitle(0), "Time");
    EXPECT_EQ(copy.GraphName, "G");
    EXPECT_EQ(copy.MonitorType, "M");
    EXPECT_TRUE(copy.MonitorTypeSet);
    EXPECT_EQ(copy.MaxX, 9);
    EXPECT_EQ(copy.Layout, kCrossTableLayout);
    EXPECT_EQ(copy.DisplayOptions.DisplayType, sbBar);
    EXPECT_EQ(copy.CorrelationValues, source.CorrelationValues);
    EXPECT_TRUE(copy.NameCache.empty());
    EXPECT_EQ(copy.LegendColumnCount, 2);
    EXPECT_EQ(copy.LegendRowCount, 1);
    EXPECT_NE(copy.LegendColumns[0].get(), source.LegendColumns[0].get());
    // The raw values 1 and 2 average 1.5, although 4 and 8 are stored.
    EXPECT_EQ(test::Cell(copy, 0, lcAvg), "1.5");
    // Writes into the source after copying. A shared array would show 100 in the copy; its own
    // still holds 1 * 4.
    source.GetSeries(0)->YValues()[0] = 100;
    EXPECT_EQ(copy.GetSeries(0)->YValues()[0], 4);
    EXPECT_THROW(copy.Assign(TLegendColumn()), EInvalidCast);

    TSba_SeriesInfo added;
    added.AddSeriesFrom(source);
    EXPECT_EQ(added.GetSeries(0)->ScaleInfo().Scale, 1);  // added series get a fresh record
}

// Values (Hits) per host at x 0..3 against counts per host.
TEST(SeriesInfo, DivideByCounts) {
    // Series are paired through the dimension both infos have, here Host, and a point is divided
    // by the count at the same x. Points without such a count are left out, and so are series left
    // with no points.
    TSba_SeriesInfo values;
    values.AddDimensionName("Transaction");
    values.AddDimensionName("Host");
    values.MinX = 0;
    values.MaxX = 3;
    values.AddSeries(MakeSeries("login:h1", {10, 20, 30, 40}, {0, 1, 2, 3}).release());
    values.AddSeries(MakeSeries("login:h2", {5}, {7}).release());   // no count at x 7
    values.AddSeries(MakeSeries("login:h3", {8}, {0}).release());   // no count series
    auto averaged = MakeSeries("logout:h1", {}, {});
    averaged->SetHasYCont(true);
    averaged->AddValue(1, 3);
    // The point's value 3 is an average over 4 raw values, so it stands for a total of 12.
    averaged->AddLastCount(4);  // 3 x 4 values
    values.AddSeries(averaged.release());

    TSba_SeriesInfo counts;
    counts.AddDimensionName("Host");
    counts.AddSeries(MakeSeries("h1", {2, 5, 4}, {0, 1.5, 3}).release());
    counts.AddSeries(MakeSeries("h2", {1}, {6}).release());

    std::unique_ptr<TSba_SeriesInfo> result = values.DivideByCounts(counts, nullptr, "", 255);
    EXPECT_EQ(Names(*result), (std::vector<std::string>{"login:h1"}));
    const TSba_Series& s = *result->GetSeries(0);
    // h1 has counts at x 0, 1.5 and 3, and no value is made up between them. What remains is 10 /
    // 2 = 5 and 40 / 4 = 10. The averaged series drops out too, as its one point lies at x 1.
    ASSERT_EQ(s.Count(), 2);  // x 1 and x 2 have no count point of their own
    EXPECT_EQ(s.XValues()[0], 0);
    EXPECT_EQ(s.YValues()[0], 5);
    EXPECT_EQ(s.XValues()[1], 3);
    EXPECT_EQ(s.YValues()[1], 10);
    // The sum of the counts that were used, 2 + 4; the 5 at x 1.5 met no value.
    EXPECT_EQ(s.RealCount, 6);
    EXPECT_EQ(result->MaxX, 3);

    // The averaged series counts its raw values.
    TSba_SeriesInfo counts2;
    counts2.AddDimensionName("Host");
    counts2.AddSeries(MakeSeries("h1", {6}, {1}).release());
    result = values.DivideByCounts(counts2, nullptr, "", 255);
    EXPECT_EQ(Names(*result), (std::vector<std::string>{"login:h1", "logout:h1"}));
    // The total 3 * 4 = 12 divided by 6. Dividing the stored average would give 0.5.
    EXPECT_EQ(result->GetSeries(1)->YValues()[0], 2);
    EXPECT_NEAR(result->GetSeries(0)->YValues()[0], 20.0 / 6, 1e-8);

    TSba_SeriesInfo zero;
    zero.AddDimensionName("Host");
    zero.AddSeries(MakeSeries("h1", {0}, {2}).release());
    // login:h1 has the value 30 at x 2, where the count is 0. This raises and is not skipped like
    // a missing count.
    EXPECT_THROW(values.DivideByCounts(zero, nullptr, "", 255), EZeroDivide);

    TSba_SeriesInfo foreign;
    foreign.AddDimensionName("Location");
    foreign.AddSeries(MakeSeries("x", {1}).release());
    try {
        values.DivideByCounts(foreign, nullptr, "", 255);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Dimension of base measurement does not exists");
    }
}

// The value series is called "h1.[Hits]", which does not equal the host "h1", so without the
// column list nothing is paired. With "[Hits]" in the list that ending no longer stands in the
// way, and 9 / 3 = 3 comes out.
TEST(SeriesInfo, DivideByCountsUnderColumnNames) {
    TSba_SeriesInfo values;
    values.AddDimensionName("Host");
    values.AddSeries(MakeSeries("h1.[Hits]", {9}, {0}).release());
    TSba_SeriesInfo counts;
    counts.AddDimensionName("Host");
    counts.AddSeries(MakeSeries("h1", {3}, {0}).release());
    TStringList columns;
    columns.Add("[Hits]");
    EXPECT_EQ(values.DivideByCounts(counts, nullptr, "", 255)->SeriesCount(), 0);
    std::unique_ptr<TSba_SeriesInfo> result = values.DivideByCounts(counts, &columns, "", 255);
    ASSERT_EQ(result->SeriesCount(), 1);
    EXPECT_EQ(result->GetSeries(0)->YValues()[0], 3);
}

// ---- The group

class TCountedInfo : public TSba_SeriesInfo {
public:
    TCountedInfo() { ++live; }
    // Overrides the base destructor, so a delete through a TSba_SeriesInfo pointer is counted too.
    ~TCountedInfo() override { --live; }
    // Shared by the group tests, which compare it with fixed numbers, so a test must leave it at
    // 0.
    static int live;
};
int TCountedInfo::live = 0;

TEST(SeriesInfosGroup, SetPairMovesWithoutFreeing) {
    {
        TSba_SeriesInfosGroup group(true);
        group.SetCount(1);
        auto* a = new TCountedInfo;
        auto* b = new TCountedInfo;
        group.SetPair(0, a, b);
        // Swaps the two infos. Replacing slot by slot, freeing the old entry each time, would
        // delete a while it is about to go into the second slot.
        group.SetPair(0, b, a);
        TSba_SeriesInfo* p = nullptr;
        TSba_SeriesInfo* s = nullptr;
        group.GetPair(0, p, s);
        EXPECT_EQ(p, b);
        EXPECT_EQ(s, a);
        EXPECT_EQ(TCountedInfo::live, 2);
        // The single-item calls work on the first info of the pair.
        EXPECT_EQ(group.GetItem(0), b);
        EXPECT_EQ(group.GetArray()[0], b);
        // A replaced info is freed; one put in both slots is freed once.
        group.SetPair(0, b, new TCountedInfo);
        // a is in neither slot any more and was freed; b and the new info are left.
        EXPECT_EQ(TCountedInfo::live, 2);
        group.SetPair(0, b, b);
        EXPECT_EQ(TCountedInfo::live, 1);
        group.SetItem(0, new TCountedInfo);
        // The first slot gave up b, but b is still in the second slot and must stay alive.
        EXPECT_EQ(TCountedInfo::live, 2);
        // Reading a single item outside the range gives nullptr, whereas SetItem and GetPair
        // raise.
        EXPECT_EQ(group.GetItem(1), nullptr);
        EXPECT_EQ(group.GetItem(-1), nullptr);
        EXPECT_THROW(group.SetItem(1, nullptr), Exception);
        EXPECT_THROW(group.GetPair(2, p, s), Exception);
    }
    EXPECT_EQ(TCountedInfo::live, 0);
}

TEST(SeriesInfosGroup, NotOwningGroupFreesNothing) {
    // These live on the stack, so the group must not delete them in any of the steps below:
    // replacing, shrinking, growing again and being destroyed.
    TCountedInfo a, b;
    {
        TSba_SeriesInfosGroup group(false);
        group.SetCount(2);
        group.SetPair(0, &a, &b);
        group.SetItem(1, &a);
        group.SetPair(0, &b, nullptr);
        group.SetCount(0);
        group.SetCount(1);
        group.SetItem(0, &b);
    }
    EXPECT_EQ(TCountedInfo::live, 2);
}

TEST(SeriesInfosGroup, AssignCopiesEveryInfo) {
    TSba_SeriesInfosGroup source(true);
    source.SetCount(2);
    auto* a = new TSba_SeriesInfo;
    a->AddSeries(MakeSeries("a", {1, 2}).release());
    auto* b = new TSba_SeriesInfo;
    b->GraphName = "saved";
    source.SetPair(0, a, b);
    source.SetItem(1, new TSba_SeriesInfo);

    // Starts as a group that does not own and has another size. Assign must change both, since the
    // infos it creates have no other owner.
    TSba_SeriesInfosGroup copy(false);
    copy.SetCount(5);
    copy.Assign(source);
    EXPECT_TRUE(copy.OwnsObjects());
    ASSERT_EQ(copy.Count(), 2);
    TSba_SeriesInfo* p = nullptr;
    TSba_SeriesInfo* s = nullptr;
    copy.GetPair(0, p, s);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p, a);
    EXPECT_NE(p->GetSeries(0), a->GetSeries(0));
    EXPECT_EQ(p->GetSeries(0)->Name, "a");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GraphName, "saved");
    copy.GetPair(1, p, s);
    EXPECT_NE(p, nullptr);
    // A missing second info stays missing; no empty one is made up for it.
    EXPECT_EQ(s, nullptr);
    // Clearing the source drops its infos, so the check below would fail if the copy still relied
    // on them.
    source.Clear();
    EXPECT_EQ(copy.GetItem(0)->GetSeries(0)->Count(), 2);
}

}  // namespace
}  // namespace sba
