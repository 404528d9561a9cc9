// The single chart window over in-memory graphs: the rebuild by display and chart type, the saved
// scales, the display types offered, the command states, the busy bracket, the breakdown tree and
// web page commands, and the window the chart-view factory makes for the single chart types.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BreakdownServices.h"
#include "FakeMainWindow.h"
#include "FakeSingleGraph.h"
#include "SbaChartViewFactory.h"
#include "SbaSettings.h"
#include "SbaUIInfo.h"

namespace sba {
namespace {

using test::TFakeInfoSpec;
using test::TSingleGraphData;
using test::TSingleWindow;

// These tests drive the single chart window from outside: each one fills the graph data, attaches
// it and reads back the form, the chart and the data. Attach runs the first rebuild, so whatever
// the rebuild should see, such as options, series infos, scales or class text, has to be set
// before it. Later changes to the data show only after Rebuild, UpdateCommands or a direct query.
// The table-driven tests make a new window for each case, so no selection, scale or command state
// carries over to the next. Fakes stand in for the main window and the breakdown services and
// record what the commands send them.
TEST(SingleChartForm, RebuildByDisplayAndChartType) {
    constexpr auto circle = TSeriesPointerStyle::psCircle;
    // The hand cursor is expected for line, scatter and no-points displays of chart types 0 and 7,
    // while the correlate chart, areas, bars and pies keep the default one. An area shows its
    // pointers only when it has a single point: {4} would otherwise draw nothing visible, {4, 5}
    // makes a real area. Only bars and pies are drawn in 3D.
    struct Case {
        TDisplayType Type;
        uint8_t ChartType;
        std::vector<double> Points;
        bool Correlate;
        bool PointerVisible;  // checked where the window sets it
        bool SizedCircle;     // style 1, 3 x 3
        TCursor Cursor;
        bool View3D;
    } cases[] = {
        {sbLine, 0, {1, 2, 3}, false, true, true, crHandPoint, false},
        {sbScatter, 7, {1, 2, 3}, false, true, true, crHandPoint, false},
        {sbNoPoints, 0, {1, 2, 3}, false, false, false, crHandPoint, false},
        {sbLine, 1, {1, 2, 3}, true, true, true, crDefault, false},
        {sbArea, 0, {4}, false, true, true, crDefault, false},
        {sbArea, 0, {4, 5}, false, false, false, crDefault, false},
        {sbBar, 0, {1, 2}, false, false, false, crDefault, true},
        {sbPie, 0, {1, 2}, false, false, false, crDefault, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Type) + "/" + std::to_string(c.ChartType));
        TSingleWindow w(c.ChartType);
        // The correlate row carries both chart type 1 and this class text, and the text must be in
        // place before Attach builds the chart.
        if (c.Correlate) w.Data->ClassText = "TSba_CorrelateData";
        w.Data->AddInfo(TFakeInfoSpec{.DisplayType = c.Type, .SeriesCount = c.Type == sbPie ? 1 : 2, .Points = c.Points});
        w.Attach();
        TChart& chart = w.MainChart();
        ASSERT_EQ(chart.SeriesCount(), c.Type == sbPie ? 1 : 2);
        EXPECT_EQ(w.Form->SeriesCount, chart.SeriesCount());
        EXPECT_EQ(chart.View3D, c.View3D);
        for (int i = 0; i < chart.SeriesCount(); ++i) {
            const TChartSeries& series = *chart.Series(i);
            EXPECT_EQ(series.Cursor, c.Cursor);
            const auto* custom = dynamic_cast<const TCustomSeries*>(&series);
            // Bars and pies are checked only for series count, cursor and View3D. Leaving the loop
            // body here keeps the null assertion below away from series that need not be a
            // TCustomSeries.
            if (c.Type == sbBar || c.Type == sbPie) continue;
            ASSERT_NE(custom, nullptr);
            if (c.SizedCircle) {
                EXPECT_EQ(custom->Pointer.Style, circle);
                EXPECT_EQ(custom->Pointer.HorizSize, 3);
                EXPECT_EQ(custom->Pointer.VertSize, 3);
            }
            if (c.Type != sbLine && c.Type != sbScatter) {
                EXPECT_EQ(custom->Pointer.Visible, c.PointerVisible);
            }
        }
    }
}

// NoData and the selection start at values a fresh window would not have, so finding them reset
// proves that the rebuild did it. The display options set on the chart before Attach must reach
// the data's update, which runs exactly once.
TEST(SingleChartForm, RebuildPassesDisplayOptionsAndSetsTheWindowState) {
    TSingleWindow w;
    w.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 2});
    w.Data->NoData = true;
    w.Form->SetSelection(1, 2);
    TDisplayOptions shown;
    shown.DisplayType = sbScatter;
    w.Chart->SetDisplayOptions(shown);
    w.Attach();
    EXPECT_EQ(w.Data->Updates, 1);
    EXPECT_EQ(w.Data->LastOptions.DisplayType, sbScatter);
    EXPECT_FALSE(w.Data->NoData);
    EXPECT_TRUE(w.Form->TimeBasedXAxis);
    EXPECT_EQ(w.Form->Selection().SeriesIndex, -1);
    EXPECT_EQ(w.Form->Selection().PointIndex, -1);
    EXPECT_EQ(w.Form->UIInfos.Count(), 1);
    EXPECT_EQ(w.MainChart().Title.Text, std::vector<std::string>{"Graph"});
    // A 1 s minimum granularity leaves the bottom axis without minor ticks; 5 s keeps them.
    EXPECT_EQ(w.MainChart().BottomAxis.MinorTickCount, 0);
    w.Data->MinimumGranularity = 5;
    // The first rebuild left 0 here, so a non-zero count is put back first. With 5 s the rebuild
    // must leave minor ticks in place, and a leftover 0 would hide that.
    w.MainChart().BottomAxis.MinorTickCount = 3;
    w.Form->Rebuild();
    EXPECT_NE(w.MainChart().BottomAxis.MinorTickCount, 0);
}

// Attach alone must bring the action to the right state, since UpdateCommands is not called here.
TEST(SingleChartForm, PercentileDisablesGranularity) {
    for (bool percentile : {false, true}) {
        SCOPED_TRACE(percentile);
        TSingleWindow w;
        w.Data->Percentile = percentile;
        w.Data->AddInfo(TFakeInfoSpec{});
        w.Attach();
        EXPECT_EQ(w.Form->ActionGranularity->Enabled, !percentile);
    }
}

// Two ways to have nothing to draw: no series info at all, and an info holding zero series. Both
// must end in the same exception. ADD_FAILURE does not stop the test, so the empty chart is
// checked in either outcome, and an exception of another type passes the catch and fails the test.
TEST(SingleChartForm, NoSeriesRaisesNoData) {
    for (bool withInfo : {false, true}) {
        SCOPED_TRACE(withInfo);
        TSingleWindow w;
        if (withInfo) w.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 0});
        try {
            w.Attach();
            ADD_FAILURE() << "no exception";
        } catch (const ESba_NoDataException& e) {
            EXPECT_STREQ(e.what(), "No Data to display");
        }
        EXPECT_EQ(w.MainChart().SeriesCount(), 0);
    }
}

// Shows which source wins for a series' scale: saved records first, if there is one for each
// series, then the automatic scale when Scaling is on, then the display-settings entry. The graph
// has two series, so two records fit and three do not. Bars keep 1 even with Scaling on.
TEST(SingleChartForm, RestoreSeriesScales) {
    struct Case {
        const char* Name;
        size_t ScalesCount;
        bool Scaling;
        bool Standardized;
        TDisplayType Type;
        uint8_t EntryState;  // of series 0's display-settings entry
        double Expected0;    // series 0's scale afterwards
    } cases[] = {
        // One record per series: record i.
        {"records", 2, false, false, sbLine, 0, 7},
        // Another length: ignored; without Scaling the entry's scale (1 for a new entry).
        {"ignored", 3, false, false, sbLine, 0, 1},
        // Scaling: automatic (raw maximum 300 brings 0.1) unless the entry is the user's.
        {"auto", 0, true, false, sbLine, 0, 0.1},
        {"user scale", 0, true, false, sbLine, 1, 1},
        {"bars", 0, true, false, sbBar, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSingleWindow w;
        w.Data->Scaling = c.Scaling;
        w.Data->Standardized = c.Standardized;
        // Record i holds 7 + i, so a correct match gives series 0 the scale 7 and series 1 the
        // scale 8, and a swap would be noticed.
        for (size_t i = 0; i < c.ScalesCount; ++i) w.Data->Scales.push_back(TScaleInfo{.Scale = 7.0 + double(i)});
        w.Data->AddInfo(TFakeInfoSpec{.DisplayType = c.Type, .SeriesCount = 2, .Points = {100, 200, 300}});
        // The entry has to exist before Attach, because the rebuild looks it up. It is made under
        // the name of the first series, and its state 1 is the only difference from the "auto"
        // case: the scale stays 1 instead of becoming 0.1.
        if (c.EntryState != 0) {
            w.Form->UIInfos.SetCount(1);
            bool added = false;
            TUIInfo* entry = w.Form->UIInfos.FindOrAdd(0, "Msr1", added);
            entry->Flag = 1;
            entry->ScaleState = c.EntryState;
            entry->Scale = 1;
        }
        w.Attach();
        // The records are used up by the rebuild even when their number does not fit and they are
        // ignored, so a later rebuild does not apply them again.
        EXPECT_TRUE(w.Data->Scales.empty());
        EXPECT_DOUBLE_EQ(w.Form->GetFirstSeriesInfo()->GetSeries(0)->ScaleInfo().Scale, c.Expected0);
        if (c.ScalesCount == 2) {
            EXPECT_DOUBLE_EQ(w.Form->GetFirstSeriesInfo()->GetSeries(1)->ScaleInfo().Scale, 8);
        }
    }
}

// Both the correlate graph and its second base graph hold one record, 9 and 5, so the result tells
// which was read. The 5 is applied and removed from the second graph, while the graph's own record
// stays untouched.
TEST(SingleChartForm, CorrelateChartTakesTheScalesOfItsSecondBaseGraph) {
    TSingleWindow w(1);
    w.Data->ClassText = "TSba_CorrelateData";
    auto second = std::make_unique<TSingleGraphData>();
    second->Scales = {TScaleInfo{.Scale = 5}};
    // Ownership moves to the data two lines below, so this plain pointer is kept to look at the
    // second graph after Attach. It stays valid as long as the data holds that graph.
    TSba_ChartData* secondGraph = second.get();
    w.Data->Second = std::move(second);
    w.Data->Scales = {TScaleInfo{.Scale = 9}};
    w.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 1});
    w.Attach();
    EXPECT_DOUBLE_EQ(w.Form->GetFirstSeriesInfo()->GetSeries(0)->ScaleInfo().Scale, 5);
    EXPECT_TRUE(secondGraph->Scales.empty());
    EXPECT_EQ(w.Data->Scales.size(), 1u);
}

// The table has one entry for each display type, at the index of that type. An offered type names
// itself in its entry, and one that is not offered gets sbNone. Bars and pies join the line-like
// types only when the series has real statistics and the graph is neither a correlate nor a
// percentile one, and a bar graph offers bars alone.
TEST(SingleChartForm, AvailableDisplays) {
    const TValueTypeSet avg = TValueTypeSet::FromBits(4);
    struct Case {
        const char* Name;
        TDisplayType Default;
        bool RealStats;
        bool Correlate;
        bool Percentile;
        std::vector<TDisplayType> Offered;
        TValueTypeSet LineValues;
        bool BarsGetStats;
    } cases[] = {
        {"none counts as line", sbNone, true, false, false, {sbLine, sbScatter, sbBar, sbPie, sbArea, sbNoPoints}, avg, true},
        {"no real statistics", sbArea, false, false, false, {sbLine, sbScatter, sbArea, sbNoPoints}, avg, true},
        {"correlate", sbLine, true, true, false, {sbLine, sbScatter, sbArea, sbNoPoints}, {}, false},
        {"percentile", sbLine, true, false, true, {sbLine, sbScatter, sbArea, sbNoPoints}, {}, false},
        {"bar graph", sbBar, true, false, false, {sbBar}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSingleWindow w;
        w.Data->Defaults.DisplayType = c.Default;
        if (c.Correlate) w.Data->ClassText = "TSba_CorrelateData";
        w.Data->Percentile = c.Percentile;
        w.Data->AddInfo(TFakeInfoSpec{});
        // Real statistics are given to the first series before Attach, and this alone makes the
        // set read back below non-empty.
        if (c.RealStats) {
            TSba_Series* series = w.Data->GetSeriesInfo(0)->GetSeries(0);
            series->HasRealStats = true;
            series->RealMin = 1;
            series->RealMinText.clear();
            series->RealMax = 2;
            series->RealMaxText.clear();
        }
        w.Attach();
        TValueTypeSet stats;
        w.Data->GetAvailableRealStats(stats);
        // Confirms the setup itself: if the statistics were not picked up, the bar expectations
        // would compare empty sets and prove nothing.
        ASSERT_EQ(stats.Empty(), !c.RealStats);
        const TValueTypeSet barValues = c.BarsGetStats ? stats : TValueTypeSet{};
        TDisplayOptionsByType table;
        TDisplayOptions filled;
        // Every entry starts with a type and values that differ from the expected ones in most
        // places, so an entry the call forgot to write shows up. The same filling lets the first
        // two cases show that line-like entries keep their values, while correlate and percentile
        // graphs clear them.
        filled.DisplayType = sbGantt;
        filled.Values = avg;
        table.fill(filled);
        w.Form->GetAvailableDisplayOptions(table);
        for (int t = 0; t < DisplayTypeCount; ++t) {
            SCOPED_TRACE(t);
            const auto type = static_cast<TDisplayType>(t);
            const bool offered = std::find(c.Offered.begin(), c.Offered.end(), type) != c.Offered.end();
            EXPECT_EQ(table[t].DisplayType, offered ? type : sbNone);
            const bool line = type == sbLine || type == sbScatter || type == sbArea || type == sbNoPoints;
            const bool barLike = type == sbBar || type == sbPie;
            // Types that are neither line-like nor bar-like must end up without values, and in the
            // bar graph case this holds for the whole table, bars included.
            EXPECT_EQ(table[t].Values, line && c.Default != sbBar ? c.LineValues : barLike ? barValues : TValueTypeSet{});
        }
    }
}

// Before Attach the answer is sbNone although the defaults already say sbArea. Once attached, the
// first series info decides, and the defaults count only after the infos are cleared.
TEST(SingleChartForm, DisplayTypeFromTheFirstSeriesInfoElseTheDefaults) {
    TSingleWindow w;
    w.Data->Defaults.DisplayType = sbArea;
    EXPECT_EQ(w.Form->GetDisplayType(), sbNone);
    w.Data->AddInfo(TFakeInfoSpec{.DisplayType = sbScatter});
    w.Attach();
    EXPECT_EQ(w.Form->GetDisplayType(), sbScatter);
    w.Data->ClearSeriesInfos();
    EXPECT_EQ(w.Form->GetDisplayType(), sbArea);
}

// Each row after the first changes what the commands depend on. Drill-down follows the groups
// alone. Merging is off without a granularity entry, for the bar row and for correlate, but stays
// on for summary data, where granularity and the tree command are off. The tree command is visible
// for tree graphs, except in a correlate chart.
TEST(SingleChartForm, UpdateCommands) {
    struct Case {
        const char* Name;
        uint8_t ChartType;
        TDisplayType Type;
        bool SummaryOnly;
        bool Granularity;  // the graph has a granularity entry
        bool TreeGraph;
        bool Groups;
        bool Merging;
        bool GranularityItems;
        bool TreeEnabled;
        bool TreeVisible;
    } cases[] = {
        {"simple line", 0, sbLine, false, true, false, true, true, true, true, false},
        {"summary data", 0, sbLine, true, true, true, false, true, true, false, true},
        {"no granularity entry", 0, sbLine, false, false, false, true, false, false, true, false},
        {"bar display", 7, sbBar, false, true, false, true, false, true, true, false},
        {"correlate", 1, sbLine, false, true, true, true, false, true, true, false},
        {"tree graph", 0, sbLine, false, true, true, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSingleWindow w(c.ChartType);
        if (c.ChartType == 1) w.Data->ClassText = "TSba_CorrelateData";
        test::TFakeResult result(0, 600);
        result.Get()->ResInSD = c.SummaryOnly;
        w.Data->Result = result.Get();
        if (!c.Granularity) w.Data->Granularity.Clear();
        w.Data->TransactionBreakdownGraph = c.TreeGraph;
        if (c.Groups) w.Data->Groups = {"Host"};
        w.Data->Standardizable = true;
        w.Data->AddInfo(TFakeInfoSpec{.DisplayType = c.Type});
        w.Attach();
        w.Form->UpdateCommands();
        TSba_SingleChartForm& f = *w.Form;
        EXPECT_EQ(f.DrillDown1->Enabled, c.Groups);
        EXPECT_EQ(f.DrillDown2->Enabled, c.Groups);
        EXPECT_EQ(f.actionOverlay->Enabled, c.Merging);
        EXPECT_EQ(f.mnuMergeGraphs->Enabled, c.Merging);
        EXPECT_EQ(f.mnuOverlay->Enabled, c.Merging);
        EXPECT_EQ(f.ActionGranularity->Enabled, c.GranularityItems);
        // These two menu items are reached by component name, so the strings must match the names
        // they have in the form.
        EXPECT_EQ(dynamic_cast<TMenuItem*>(f.FindComponent("Granularity1"))->Enabled, c.GranularityItems);
        EXPECT_EQ(dynamic_cast<TMenuItem*>(f.FindComponent("PopGranularity"))->Enabled, c.GranularityItems);
        EXPECT_EQ(f.ActionShowTree->Enabled, c.TreeEnabled);
        EXPECT_EQ(f.ActionShowTree->Visible, c.TreeVisible);
        EXPECT_TRUE(f.ActionStandardize->Enabled);
        EXPECT_FALSE(f.ActionFindCorr->Enabled);
        EXPECT_TRUE(f.GraphToolBar->Enabled);
    }
}

// Turning off the user's granularity affects that action only; overlaying stays possible, unlike
// in the case without a granularity entry.
TEST(SingleChartForm, UserGranularityOffKeepsGranularityOff) {
    TSingleWindow w;
    w.Data->UserGranularity = false;
    w.Data->AddInfo(TFakeInfoSpec{});
    w.Attach();
    w.Form->UpdateCommands();
    EXPECT_FALSE(w.Form->ActionGranularity->Enabled);
    EXPECT_TRUE(w.Form->actionOverlay->Enabled);
}

// The window is never attached here. Both flags are set to true first, so any write by
// UpdateCommands that turned them off would be seen.
TEST(SingleChartForm, UpdateCommandsWithoutSeriesInfoChangesNothing) {
    TSingleWindow w;
    w.Form->DrillDown1->Enabled = true;
    w.Form->ActionStandardize->Checked = true;
    w.Form->UpdateCommands();
    EXPECT_TRUE(w.Form->DrillDown1->Enabled);
    EXPECT_TRUE(w.Form->ActionStandardize->Checked);
}

// The captions are written by UpdateCommands, not by the toggle, so right after Execute they still
// say "Show" although the flag is already on. The next UpdateCommands turns them to "Hide".
TEST(SingleChartForm, TreeCaptionsShowTheStateBeforeAToggle) {
    TSingleWindow w;
    w.Data->TransactionBreakdownGraph = true;
    w.Data->AddInfo(TFakeInfoSpec{});
    w.Attach();
    w.Form->UpdateCommands();
    EXPECT_EQ(w.Form->ShowTree1->Caption, "Show Transaction Breakdown Tree");
    // Must be alive before Execute, which reports the new tree state to the main window; the fake
    // keeps each report.
    test::TFakeMainWindow main;
    w.Form->ActionShowTree->Execute();
    EXPECT_TRUE(w.Data->BreakdownTreeFlag);
    EXPECT_EQ(w.Form->ShowTree1->Caption, "Show Transaction Breakdown Tree");
    EXPECT_EQ(w.Form->ShowTransactionBreakdownTree1->Caption, "Show Transaction Breakdown Tree");
    EXPECT_EQ(main.BreakdownPanelUpdates, std::vector<bool>{true});
    w.Form->UpdateCommands();
    EXPECT_EQ(w.Form->ShowTree1->Caption, "Hide Transaction Breakdown Tree");
    // Not a tree graph: nothing happens.
    w.Data->TransactionBreakdownGraph = false;
    // A toggle that ignored the graph kind would switch the flag back to false here.
    w.Form->ActionShowTree->Execute();
    EXPECT_TRUE(w.Data->BreakdownTreeFlag);
}

// BeginBusy saves the states of the drill-down and tree commands and switches them off, and
// EndBusy restores them. A second BeginBusy must not save again: it would record the switched-off
// states, and EndBusy would then leave the commands dead. One EndBusy therefore closes both calls.
TEST(SingleChartForm, BusyBracketKeepsTheOwnCommands) {
    TSingleWindow w;
    w.Data->TransactionBreakdownGraph = true;
    w.Data->Groups = {"Host"};
    w.Data->AddInfo(TFakeInfoSpec{});
    w.Attach();
    w.Form->UpdateCommands();
    // Ending a bracket that never began changes nothing.
    w.Form->ActionShowTree->Visible = false;
    w.Form->EndBusy();
    EXPECT_FALSE(w.Form->ActionShowTree->Visible);
    // Put back by hand, so that the bracket below starts from a visible command and has something
    // to restore.
    w.Form->ActionShowTree->Visible = true;

    w.Form->BeginBusy();
    EXPECT_FALSE(w.Form->DrillDown1->Enabled);
    EXPECT_FALSE(w.Form->DrillDown2->Enabled);
    EXPECT_FALSE(w.Form->ActionShowTree->Enabled);
    EXPECT_FALSE(w.Form->ActionShowTree->Visible);
    w.Form->BeginBusy();  // not nested: the saved states stay
    w.Form->EndBusy();
    EXPECT_TRUE(w.Form->DrillDown1->Enabled);
    EXPECT_TRUE(w.Form->DrillDown2->Enabled);
    EXPECT_TRUE(w.Form->ActionShowTree->Enabled);
    EXPECT_TRUE(w.Form->ActionShowTree->Visible);

    // Gives the same switched-off state outside a bracket.
    w.Form->DisableCommands();
    EXPECT_FALSE(w.Form->DrillDown1->Enabled);
    EXPECT_FALSE(w.Form->ActionShowTree->Visible);
}

// Registers itself as the breakdown services for as long as it lives, so it must be created before
// the window code that asks for them and outlive it. The destructor clears the registration
// whatever is set, so use one at a time.
class TFakeBreakdown : public IBreakdownServices {
public:
    TFakeBreakdown() { SetBreakdownServices(this); }
    ~TFakeBreakdown() { SetBreakdownServices(nullptr); }
    TSba_DatabaseDataModule* GetDatabase() const override { return nullptr; }
    bool IsComponentActive(TSba_ChartData&, const std::string& name) override { return name == Active; }
    bool FindWebPageBreakdown(TSba_ChartData&, const std::string& name, int32_t& pathId) override {
        Asked.push_back(name);
        // The id is set even when the name does not match; the return value tells whether it
        // counts. The test expects this 42 to arrive at the main window.
        pathId = 42;
        return name == Active;
    }
    std::string Active;
    std::vector<std::string> Asked;
};


// The command appears only when the graph is a tree graph and the selected series names an active
// page. Series 1 is "Msr2" and matches, series 0 does not, and -1 selects nothing. The caption
// names the page only while the command is shown.
TEST(SingleChartForm, WebPageBreakdownOfTheSelectedPage) {
    TFakeBreakdown breakdown;
    breakdown.Active = "Msr2";
    test::TFakeMainWindow main;
    struct Case {
        bool TreeGraph;
        int32_t Series;
        bool Shown;
    } cases[] = {{true, 1, true}, {true, 0, false}, {true, -1, false}, {false, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Series);
        TSingleWindow w;
        w.Data->TransactionBreakdownGraph = c.TreeGraph;
        w.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 2});
        w.Attach();
        // Has to follow Attach, because the rebuild resets the selection to -1.
        w.Form->SetSelection(c.Series, 0);
        // Opening the popup menu is what refreshes the command's visibility and caption.
        w.Form->ChartPopupMenu->Popup(0, 0);
        EXPECT_EQ(w.Form->ActionWebPagesBreakdown->Visible, c.Shown);
        EXPECT_EQ(w.Form->ActionWebPagesBreakdown->Caption,
                  c.Shown ? "Web page breakdown for \"Msr2\"" : "Web page breakdown");
        if (!c.Shown) continue;
        w.Form->ActionWebPagesBreakdown->Execute();
        // The main window fake is shared by all cases, and this holds one id because a single case
        // gets this far. Another shown case would add a second.
        EXPECT_EQ(main.BreakdownGraphs, std::vector<int32_t>{42});
    }
}

// Chart types 0, 1 and 7 must all give the single chart window. The data moves into the chart and
// the chart into the view, and the series count of 1 shows that the factory returns a window
// already built, with no separate attach.
TEST(SingleChartForm, FactoryMakesSingleWindowsForTheSingleChartTypes) {
    for (uint8_t type : {0, 1, 7}) {
        SCOPED_TRACE(int(type));
        auto data = std::make_unique<TSingleGraphData>();
        data->AddInfo(TFakeInfoSpec{});
        TSba_ChartViewFactory factory;
        TComponentPtr<TSba_ChartView> view = factory.CreateViewForChart(TSba_Chart::CreateWithData(std::move(data), type));
        auto* form = dynamic_cast<TSba_SingleChartForm*>(view.get());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->MainChart->SeriesCount(), 1);
    }
}

}  // namespace
}  // namespace sba
