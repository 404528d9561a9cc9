// The legend over in-memory chart data: its rows and columns, what it writes to the series at
// the list's paint, sorting, the pop-up menu, breakdown component lines, the animation and the
// full-path commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BreakdownServices.h"
#include "Clock.h"
#include "LegendFixture.h"
#include "SbaBreakdownData.h"
#include "SbaBreakdownTree.h"
#include "SbaOS.h"
#include "FrameMsrNameProps.h"
#include "Screen.h"

namespace sba {
namespace {

using test::MakeSeries;
using test::TFakeInfoSpec;
using TFixture = test::TLegendFixture<>;

// Replaces the chart's legend columns with one per given type, in the given order. The position in
// the list becomes the column number that the sort and menu tests use: with {lcColor,
// lcMeasurement, lcMax}, Max is column 2 and its text sits in SubItems[1]. The callers run it
// before Attach, so the legend builds its rows from these columns.
void UseColumns(TSba_Chart& chart, const std::vector<uint8_t>& types) {
    // Dropping the existing columns first makes the list passed in the whole set; otherwise the
    // new ones would be appended and the column numbers would shift.
    chart.SetLegendColumnCount(0);
    for (uint8_t type : types) {
        TLegendColumn column;
        column.Name = LegendColumnTypeName(type);
        column.ColumnType = type;
        column.Width = 60;
        chart.AddLegendColumn(column);
    }
}

// Checks the basic mapping: one row per series in data order, and the row's line record, swatch
// and check box agreeing with that series.
TEST(Legend, RowPerLineAndColumnPerLegendColumn) {
    TFixture f;
    f.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 3});
    f.Attach();
    ASSERT_EQ(f.Legend->RowCount(), 3);
    EXPECT_EQ(f.RowNames(), (std::vector<std::string>{"Msr1", "Msr2", "Msr3"}));
    const int columns = f.Chart->LegendColumnCount();
    ASSERT_EQ(f.Legend->Legend->ColumnCount(), columns);
    EXPECT_EQ(f.Legend->Columns[0]->ColumnType, lcColor);
    EXPECT_TRUE(f.Legend->Legend->ShowColumnHeaders);
    EXPECT_TRUE(f.Legend->Legend->Checkboxes);
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        // The first column belongs to the list item itself, so SubItems holds one text fewer than
        // there are columns. Column n is therefore SubItems[n - 1] throughout these tests.
        EXPECT_EQ(static_cast<int>(f.Row(r).SubItems.size()), columns - 1);
        // The first column is the colour column, which shows a swatch image and so leaves the
        // caption empty.
        EXPECT_TRUE(f.Row(r).Caption.empty());
        EXPECT_TRUE(f.Row(r).Checked());
        EXPECT_EQ(f.Legend->LineOf(&f.Row(r))->LineIndex, r);
    }
    // The series' colour has to arrive twice: in the line record and as painted pixels of the
    // swatch image the row refers to.
    const TColor color = f.Series(0, 1).Color();
    EXPECT_EQ(f.Legend->LineOf(&f.Row(1))->Color, color);
    EXPECT_EQ(f.Legend->SwatchImages->Image(f.Row(1).ImageIndex).Pixels(3, 3), color);
    EXPECT_EQ(f.Legend->GraphWindow(), f.Window.get());
}

// Without a colour column the line gets a fixed colour instead of the series' own. Measurement is
// now the first column, so SubItems holds just the Max text.
TEST(Legend, ColourWithoutColourColumnIsDefault) {
    TFixture f;
    f.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 1});
    UseColumns(*f.Chart, {lcMeasurement, lcMax});
    f.Attach();
    ASSERT_EQ(f.Legend->RowCount(), 1);
    EXPECT_EQ(f.Legend->LineOf(&f.Row(0))->Color, 32768);
    EXPECT_EQ(f.Row(0).SubItems, std::vector<std::string>{"3"});
}

// An empty first series info leaves the whole legend empty, with no rows, columns, headers or
// attached chart, even though the second info has two series.
TEST(Legend, InfoWithoutSeriesGivesEmptyLegend) {
    TFixture f;
    f.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 0});
    f.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 2});
    f.Data->NotReady = false;
    f.Legend->AttachChart(f.Chart.get());
    EXPECT_EQ(f.Legend->RowCount(), 0);
    EXPECT_EQ(f.Legend->Legend->ColumnCount(), 0);
    EXPECT_FALSE(f.Legend->Legend->ShowColumnHeaders);
    EXPECT_EQ(f.Legend->GetAttachedChart(), nullptr);
}

// A pie gives one row per value instead of one per series, each named by the value's label. Check
// boxes appear only when the pie has per-value flags and is the sole series info; the three cases
// switch these two conditions.
TEST(Legend, PieRowsAndCheckBoxes) {
    struct Case {
        const char* name;
        bool valueFlags;
        bool secondInfo;
        bool checkBoxes;
    };
    for (const Case& c : {Case{"per-value visibility", true, false, true}, Case{"no flags", false, false, false},
                          Case{"two infos", true, true, false}}) {
        SCOPED_TRACE(c.name);
        TFixture f;
        auto info = std::make_unique<TSba_SeriesInfo>();
        info->DisplayOptions.DisplayType = sbPie;
        TSba_Series* pie = MakeSeries("Pie", {5, 6, 7}, sbPie);
        pie->Labels.Add("a");
        pie->Labels.Add("b");
        pie->Labels.Add("c");
        pie->HasValueFlags = c.valueFlags;
        // Value 1 is hidden, which matters only while HasValueFlags is set. Without the flags the
        // same array is ignored and all three rows count as checked.
        pie->ValueActives = {true, false, true};
        info->AddSeries(pie);
        f.Data->AddInfo(std::move(info));
        if (c.secondInfo) f.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 1});
        f.Data->NotReady = false;
        f.Legend->AttachChart(f.Chart.get());
        EXPECT_EQ(f.Legend->Legend->Checkboxes, c.checkBoxes);
        std::vector<int32_t> values;
        for (int r = 0; r < f.Legend->RowCount(); ++r) {
            const TLineInfo& line = *f.Legend->LineOf(&f.Row(r));
            // In the two-info case the legend may also hold a row of the second info, which has no
            // pie value to compare.
            if (line.SeriesInfoIndex != 0) continue;
            values.push_back(line.ValueIndex);
            EXPECT_EQ(line.SeriesIndex, 0);
            EXPECT_FALSE(line.Scalable);
            EXPECT_EQ(line.Name, pie->Labels[line.ValueIndex]);
            // With flags, the row of value 1 ("b") must be unchecked and the other two checked;
            // without flags the first operand makes the expected state true for all.
            EXPECT_EQ(f.Row(r).Checked(), !c.valueFlags || line.ValueIndex != 1);
        }
        // The row order is not under test here, so the indices are sorted first. The comparison
        // then proves that each value has exactly one row.
        std::sort(values.begin(), values.end());
        EXPECT_EQ(values, (std::vector<int32_t>{0, 1, 2}));
    }
}

// A correlation column makes the legend sort itself by that column on attach, strongest first. The
// values 0.2, 0.9 and 0.5 of a, b and c give the order b, c, a.
TEST(Legend, CorrelationColumnSortsDescending) {
    TFixture f;
    auto info = std::make_unique<TSba_SeriesInfo>();
    info->DisplayOptions.DisplayType = sbLine;
    for (const char* name : {"a", "b", "c"}) info->AddSeries(MakeSeries(name, {1, 2}));
    info->CorrelationValues = {0.2, 0.9, 0.5};
    f.Data->AddInfo(std::move(info));
    UseColumns(*f.Chart, {lcColor, lcMeasurement, lcCorrVal});
    f.Attach();
    EXPECT_EQ(f.Legend->SortColumnType, lcCorrVal);
    // The direction is a global, not a member of the legend, so it outlives a fixture. Tests that
    // depend on a certain direction set it themselves before sorting.
    EXPECT_EQ(LegendSortDirection, -1);
    std::vector<std::string> texts;
    // SubItems[1] is the correlation column; the texts are collected just to explain a failed
    // order.
    for (int r = 0; r < 3; ++r) texts.push_back(f.Row(r).SubItems[1]);
    EXPECT_EQ(f.RowNames(), (std::vector<std::string>{"b", "c", "a"})) << texts[0] << " " << texts[1] << " " << texts[2];
}

// The legend never lets the last drawn line disappear: when no row is left checked, the paint
// checks again the row that was the last one checked, here row 2 and not row 0.
TEST(Legend, UncheckingTheLastCheckedRowChecksTheFirstCheckedAgain) {
    TFixture f;
    f.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 3});
    f.Attach();
    f.Row(0).SetChecked(false);
    f.Row(1).SetChecked(false);
    // The check boxes reach the series at the paint, so this step leaves series 2 as the single
    // active one before its own box is cleared.
    f.Paint();
    EXPECT_FALSE(f.Series(0, 0).Active());
    EXPECT_TRUE(f.Series(0, 2).Active());
    f.Row(2).SetChecked(false);
    f.Paint();
    EXPECT_TRUE(f.Row(2).Checked());
    EXPECT_TRUE(f.Series(0, 2).Active());
    EXPECT_FALSE(f.Row(0).Checked());
}

// Selecting a row marks its series in a way that depends on the display type, and selecting
// another row must undo the mark. Line, scatter and no-points series grow from 2 to 5, an area
// loses its outline at unchanged width, and a bar stays as it is.
TEST(Legend, SelectedRowPenWidthByDisplayType) {
    struct Case {
        TDisplayType type;
        int32_t selectedWidth, otherWidth;
        bool selectedOutline;
    };
    for (const Case& c : {Case{sbLine, 5, 2, true}, Case{sbScatter, 5, 2, true}, Case{sbNoPoints, 5, 2, true},
                          Case{sbArea, 2, 2, false}, Case{sbBar, 2, 2, true}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        TFixture f;
        f.Data->AddInfo(TFakeInfoSpec{.DisplayType = c.type, .SeriesCount = 2});
        // A starting width of 2 differs from the selected width of 5, so finding 2 again after the
        // second click shows that the series' own width came back.
        for (int j = 0; j < 2; ++j) f.Series(0, j).PenWidth = 2;
        f.Attach();
        f.Legend->Legend->ClickItem(0);
        f.Paint();
        EXPECT_EQ(f.Series(0, 0).PenWidth, c.selectedWidth);
        EXPECT_EQ(f.Series(0, 1).PenWidth, c.otherWidth);
        EXPECT_EQ(f.Series(0, 0).AreaLinesVisible, c.selectedOutline);
        EXPECT_TRUE(f.Series(0, 1).AreaLinesVisible);
        // Moving the selection must restore series 0 completely and carry the graph window's
        // selection along to series 1.
        f.Legend->Legend->ClickItem(1);
        f.Paint();
        EXPECT_EQ(f.Series(0, 0).PenWidth, 2);
        EXPECT_TRUE(f.Series(0, 0).AreaLinesVisible);
        EXPECT_EQ(f.Window->Selection().SeriesIndex, 1);
    }
}

// A row selected by name is drawn although its box is clear. The exception lasts over repaints and
// ends when the user clicks another row.
TEST(Legend, RequestedRowIsDrawnWhileUncheckedUntilTheUserSelectsAnother) {
    TFixture f;
    f.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 3});
    f.Attach();
    f.Row(1).SetChecked(false);
    f.Paint();
    ASSERT_FALSE(f.Series(0, 1).Active());
    // The request takes effect at once: the series is active here before any further paint.
    f.Legend->SetSelectedMeasurement("Msr2");
    EXPECT_TRUE(f.Row(1).Selected());
    EXPECT_EQ(f.Legend->CurrentLine, 1);
    EXPECT_TRUE(f.Series(0, 1).Active());
    // A paint normally copies the clear check box to the series, which would hide the line again
    // if the requested row were not exempt.
    f.Paint();
    EXPECT_TRUE(f.Series(0, 1).Active());
    f.Legend->Legend->ClickItem(2);
    f.Paint();
    EXPECT_FALSE(f.Series(0, 1).Active());
    EXPECT_EQ(f.Legend->CurrentLine, 2);
}

// A changed check box marks the session as modified and syncs the graph window once, at the next
// paint. A paint with nothing changed must do neither again.
TEST(Legend, CheckChangeMarksSessionAndSyncsOnce) {
    TFixture f;
    f.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 2});
    f.Attach();
    // This paint settles whatever attaching left pending, so the counter read next is a clean base
    // for the comparison.
    f.Paint();
    const int syncs = f.Window->Syncs;
    f.Main.Modified.clear();
    f.Row(0).SetChecked(false);
    f.Paint();
    EXPECT_EQ(f.Window->Syncs, syncs + 1);
    EXPECT_EQ(f.Main.Modified, std::vector<bool>{true});
    f.Paint();
    EXPECT_EQ(f.Window->Syncs, syncs + 1);
}

// Column texts compare as numbers as long as all of them are numbers or N/A, and N/A goes last in
// both directions. A single other text turns the comparison of the column into a text one.
TEST(Legend, SortingNumbersTextsAndNotAvailable) {
    struct Case {
        std::vector<std::string> texts;
        int32_t direction;
        std::vector<std::string> sorted;
    };
    // Ascending, the first case gives 3 before 12 as numbers. In the third, "abc" forces text
    // order, where "12" comes before "3" because '1' is less than '3'. Descending reverses the
    // values but keeps N/A at the end.
    for (const Case& c : {Case{{"12", "N/A", "3"}, 1, {"3", "12", "N/A"}},
                          Case{{"12", "N/A", "3"}, -1, {"12", "3", "N/A"}},
                          Case{{"12", "abc", "3"}, 1, {"12", "3", "abc"}},
                          Case{{"b", " A", "c"}, -1, {"c", "b", " A"}}}) {
        TFixture f;
        f.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 3});
        UseColumns(*f.Chart, {lcColor, lcMeasurement, lcMax});
        f.Attach();
        // The cell texts are overwritten after the attach, so the sort has to work from what the
        // rows display and not from the series' maxima.
        for (int r = 0; r < 3; ++r) f.Row(r).SubItems[1] = c.texts[static_cast<size_t>(r)];
        f.Legend->Legend->ClickItem(0);
        ASSERT_EQ(f.Legend->CurrentLine, 0);
        // SortByColumn uses the global direction as it finds it, unlike a click on a column
        // header, which reverses it first.
        LegendSortDirection = c.direction;
        f.Legend->SortByColumn(2);
        std::vector<std::string> sorted;
        for (int r = 0; r < 3; ++r) sorted.push_back(f.Row(r).SubItems[1]);
        EXPECT_EQ(sorted, c.sorted);
        EXPECT_EQ(f.Legend->SortColumnType, lcMax);
        ASSERT_GE(f.Legend->CurrentLine, 0);
        // The current line must follow its measurement through the sort. In the first case Msr1
        // holds "12" and moves from row 0 to row 1, so CurrentLine has to become 1.
        EXPECT_EQ(f.Legend->LineOf(&f.Row(f.Legend->CurrentLine))->Name, "Msr1");
    }
}

// A header click flips the direction before sorting, so 1 becomes -1 and the names run backwards.
// Sorting by type with the second argument true groups the checked rows first and applies the
// direction within each group.
TEST(Legend, ColumnClickReversesAndCheckedFirst) {
    TFixture f;
    f.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 3});
    UseColumns(*f.Chart, {lcColor, lcMeasurement});
    f.Attach();
    f.Row(0).SetChecked(false);
    f.Paint();
    LegendSortDirection = 1;
    f.Legend->Legend->ClickColumn(1);
    EXPECT_EQ(LegendSortDirection, -1);
    EXPECT_EQ(f.RowNames(), (std::vector<std::string>{"Msr3", "Msr2", "Msr1"}));
    LegendSortDirection = 1;
    f.Legend->SortByColumnType(lcMeasurement, true);
    // Msr1 was unchecked above, so it comes last despite the ascending order; Msr2 and Msr3 keep
    // their order among the checked rows.
    EXPECT_EQ(f.RowNames(), (std::vector<std::string>{"Msr2", "Msr3", "Msr1"}));
}

// The menu items take their state when the menu pops up, from the selected rows and their check
// boxes. Show needs an unchecked row in the selection and Hide a checked one, so a mixed selection
// enables both.
TEST(Legend, PopupMenuStates) {
    TFixture f;
    f.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 3});
    UseColumns(*f.Chart, {lcColor, lcScale, lcMeasurement, lcMax});
    f.Attach();
    f.Row(2).SetChecked(false);
    f.Paint();
    TLegendForm& l = *f.Legend;
    struct Case {
        const char* name;
        std::vector<int> selected;
        bool show, hide, animate;
    };
    // Row 2 is the unchecked one. The last case selects rows 1 and 2, one checked and one not,
    // which is why both show and hide are expected.
    for (const Case& c : {Case{"none", {}, false, false, false}, Case{"checked", {0}, false, true, true},
                          Case{"unchecked", {2}, true, false, true}, Case{"several", {1, 2}, true, true, true}}) {
        SCOPED_TRACE(c.name);
        l.Legend->ClearSelection();
        for (int r : c.selected) f.Row(r).SetSelected(true);
        l.PopupMenu1->Popup(0, 0);
        EXPECT_EQ(l.Show1->Enabled, c.show);
        EXPECT_EQ(l.Hide1->Enabled, c.hide);
        EXPECT_EQ(l.ShowOnlySelected1->Enabled, !c.selected.empty());
        EXPECT_EQ(l.Animate1->Enabled, c.animate);
        EXPECT_TRUE(l.Configure1->Enabled);
        EXPECT_TRUE(l.Columns1->Enabled);
        // Sorting from the menu needs a column that was right-clicked before, and here none was.
        EXPECT_FALSE(l.SortColumn1->Enabled);
        EXPECT_FALSE(l.BreakDown->Visible);
        EXPECT_FALSE(l.WebPagesBreakdownForTransaction1->Visible);
        EXPECT_FALSE(l.menuShowMeasDesc->Enabled);
    }
    // The clicked column is remembered for one popup only: the first Popup names Max, which is
    // column 3, and the second finds nothing remembered and disables the item again.
    l.LegendColumnRightClick(3);
    l.PopupMenu1->Popup(0, 0);
    EXPECT_EQ(l.SortColumn1->Caption, "Sort by Max column");
    EXPECT_TRUE(l.SortColumn1->Enabled);
    l.PopupMenu1->Popup(0, 0);
    EXPECT_FALSE(l.SortColumn1->Enabled);

    // Without a graph window nothing is enabled.
    f.Main.SetActiveView(nullptr);
    l.AttachChart(f.Chart.get());
    l.PopupMenu1->Popup(0, 0);
    EXPECT_FALSE(l.Configure1->Enabled);
}

// Stands in for the breakdown services. It registers itself on construction and unregisters on
// destruction, so it has to be declared before the fixture: the legend is then destroyed while the
// services still exist.
class TFakeServices : public IBreakdownServices {
public:
    TFakeServices() { SetBreakdownServices(this); }
    ~TFakeServices() { SetBreakdownServices(nullptr); }
    TSba_DatabaseDataModule* GetDatabase() const override { return nullptr; }
    bool IsComponentActive(TSba_ChartData&, const std::string& name) override { return name == "Login:page"; }
    // Records the name asked for and answers with path id 42, so a test can follow both through
    // the legend to the main window.
    bool FindWebPageBreakdown(TSba_ChartData&, const std::string& name, int32_t& pathId) override {
        Asked.push_back(name);
        pathId = 42;
        return true;
    }
    std::vector<std::string> Asked;
};

// The web page breakdown item appears for a row whose component is active. Clicking it turns the
// row's name into a path id through the services and hands that id to the main window.
TEST(Legend, WebPageBreakdownOfActiveComponent) {
    TFakeServices services;
    TFixture f;
    auto info = std::make_unique<TSba_SeriesInfo>();
    info->DisplayOptions.DisplayType = sbLine;
    info->AddSeries(MakeSeries("Login:page", {1}));
    info->AddSeries(MakeSeries("Logout", {1}));
    f.Data->AddInfo(std::move(info));
    f.Data->TransactionBreakdownGraph = true;
    f.Attach();
    TLegendForm& l = *f.Legend;
    l.Legend->ClickItem(0);
    l.PopupMenu1->Popup(0, 0);
    EXPECT_TRUE(l.WebPagesBreakdownForTransaction1->Visible);
    EXPECT_TRUE(l.WebPagesBreakdownForTransaction1->Enabled);
    EXPECT_EQ(l.WebPagesBreakdownForTransaction1->Caption, "Web page breakdown for \"Login:page\"");
    l.WebPagesBreakdownForTransaction1->Click();
    // The caption shows the full name "Login:page", but the lookup is made with the part before
    // the colon.
    EXPECT_EQ(services.Asked, std::vector<std::string>{"Login"});
    EXPECT_EQ(f.Main.BreakdownGraphs, std::vector<int32_t>{42});
    // The fake reports "Logout" as inactive, so the item must vanish again at the next popup.
    l.Legend->ClickItem(1);
    l.PopupMenu1->Popup(0, 0);
    EXPECT_FALSE(l.WebPagesBreakdownForTransaction1->Visible);
}

// Breakdown chart data whose current component is the one the test names.
class TBreakdownFake : public TSba_BreakdownData {
public:
    TBreakdownFake() : TSba_BreakdownData(BaseGraphs()) {}
    // Static because it runs while the base class is being constructed, when no member of this
    // object may be used yet.
    static TChartDataList BaseGraphs() {
        TChartDataList graphs;
        graphs.push_back(std::make_unique<test::TFakeChartData>());
        return graphs;
    }
    void GetBreakdownPathId(int32_t& pathId, bool& asParent) override { pathId = Current, asParent = false; }
    // The group of a combined graph does not own its infos: the test's list does.
    void AddInfo(std::unique_ptr<TSba_SeriesInfo> info) {
        SeriesInfos.SetCount(SeriesInfos.Count() + 1);
        // The group gets the raw pointer before the unique_ptr is moved into Owned. Moving the
        // unique_ptr leaves the info at its address, so the pointer stays valid.
        SeriesInfos.SetItem(SeriesInfos.Count() - 1, info.get());
        Owned.push_back(std::move(info));
    }
    // The body runs before Owned and the base class are destroyed, so the group gives up its
    // pointers while the infos still exist.
    ~TBreakdownFake() override { SeriesInfos.Clear(); }
    int32_t Current = -1;
    std::vector<std::unique_ptr<TSba_SeriesInfo>> Owned;
};

// In a breakdown chart the lines on the path to the current component are selected, checked and
// drawn wide, and the others are hidden. The tree is T(1) with pages P(2) and Q(4), and C(3) lies
// below P.
TEST(Legend, BreakdownComponentLinesSelectedAndCheckedAlone) {
    test::TLegendFixture<TBreakdownFake> f;
    auto tree = std::make_unique<TBreakdownTree>();
    TBreakdownComponent& root = tree->ReplaceRoot(kBreakdownKindTransaction, "T", 1);
    TBreakdownComponent* page = root.AddChild("", kBreakdownKindPage, "P", 2);
    page->AddChild("", "Component", "C", 3);
    root.AddChild("", kBreakdownKindPage, "Q", 4);
    f.Data->SetBreakdownTree(std::move(tree));
    // Current component C has the path T, P, C. Of the series ids 2, 4 and 3, those in rows 0 and
    // 2 lie on it, while row 1 is the sibling page Q.
    f.Data->Current = 3;
    auto info = std::make_unique<TSba_SeriesInfo>();
    info->DisplayOptions.DisplayType = sbLine;
    // The ids are not in tree order, so rows can be matched to components only through the series
    // id and not by position.
    const int32_t ids[] = {2, 4, 3};
    for (int j = 0; j < 3; ++j) {
        TSba_Series* s = MakeSeries("S" + std::to_string(j), {1, 2});
        s->Id = ids[j];
        info->AddSeries(s);
    }
    f.Data->AddInfo(std::move(info));
    f.Attach();
    ASSERT_EQ(f.Legend->RowCount(), 3);
    std::vector<bool> selected, checked;
    std::vector<int32_t> widths;
    for (int r = 0; r < 3; ++r) {
        selected.push_back(f.Row(r).Selected());
        checked.push_back(f.Row(r).Checked());
        widths.push_back(f.Series(0, r).PenWidth);
    }
    EXPECT_EQ(selected, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(checked, selected);
    EXPECT_EQ(widths, (std::vector<int32_t>{4, 1, 4}));
    EXPECT_FALSE(f.Series(0, 1).Active());
}

// Records the requested delays instead of waiting, so the animation runs at full speed and its
// timing can be compared exactly.
class TRecordingClock : public TClock {
public:
    void Sleep(uint32_t ms) override { Sleeps.push_back(ms); }
    std::vector<uint32_t> Sleeps;
};

// With animation on, a newly selected line jumps to twice its selected width and shrinks back one
// unit at a time. From 10 down to 5 takes five steps, each with a pause of 50 ms.
TEST(Legend, AnimationWidensThenSettles) {
    TRecordingClock clock;
    TScopedClock scoped(clock);
    TFixture f;
    f.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 2});
    f.Series(0, 0).PenWidth = 2;
    f.Attach();
    f.Legend->Animate1->Click();
    ASSERT_TRUE(f.Legend->Animate);
    // Watching starts after the attach and before the click, so the recorded widths are those of
    // the selection and its animation.
    f.Window->Watched = &f.Series(0, 0);
    f.Legend->Legend->ClickItem(0);
    f.Paint();
    EXPECT_EQ(f.Window->Widths, (std::vector<int32_t>{5, 10, 9, 8, 7, 6, 5}));
    EXPECT_EQ(clock.Sleeps, (std::vector<uint32_t>{50, 50, 50, 50, 50}));
    EXPECT_EQ(f.Series(0, 0).PenWidth, 5);
}

// Copying works for whatever path the handler returns, but opening is limited to addresses that
// start with http in either case. Of the four paths the local file and the script address are
// copied and not opened.
TEST(Legend, FullPathIsCopiedAndOnlyWebAddressesOpened) {
    std::vector<std::string> opened;
    TShellHooks hooks;
    hooks.Open = [&](const std::string&, const std::string& url, const std::string&) {
        opened.push_back(url);
        return 33;
    };
    SetShellHooks(hooks);
    for (const std::string path : {"C:\\pages\\x.htm", "javascript:alert(1)", "HTTPS://host/p", "http://h/q"}) {
        TFixture f;
        f.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 1});
        f.Attach();
        // The handler borrows the loop's path by reference. That holds because the fixture, and
        // the legend with it, ends within the same iteration.
        f.Legend->SetOnFullPath([&](const std::string& name, bool& exists, std::string& p) {
            exists = name == "Msr1";
            p = path;
        });
        const TRect row = f.Row(0).DisplayRect();
        // The point lies inside row 0, so the legend asks the handler about "Msr1" and shows both
        // path items for the answer.
        f.Legend->LegendContextPopup(row.Left + 40, row.Top + 2);
        ASSERT_TRUE(f.Legend->menuCopyFullPath->Visible);
        ASSERT_TRUE(f.Legend->menuViewPageInBrowser->Visible);
        f.Legend->menuCopyFullPath->Click();
        EXPECT_EQ(Clipboard().AsText(), path);
        f.Legend->menuViewPageInBrowser->Click();
    }
    // The hook refers to the local vector, so it must be removed before the test returns.
    SetShellHooks({});
    ASSERT_FALSE(opened.empty());
    for (const std::string& o : opened) EXPECT_TRUE(o.rfind("http", 0) == 0 || o.rfind("HTTP", 0) == 0) << o;
    EXPECT_EQ(opened.size(), 2u);
}

// When the graph window goes, the legend must forget the window, its chart and its rows, and a
// later paint must cope with having none.
TEST(Legend, ClosedGraphWindowTakesItsRows) {
    TFixture f;
    f.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 2});
    f.Attach();
    f.Main.SetActiveView(nullptr);
    f.Window.reset();
    EXPECT_EQ(f.Legend->GraphWindow(), nullptr);
    EXPECT_EQ(f.Legend->GetAttachedChart(), nullptr);
    EXPECT_EQ(f.Legend->RowCount(), 0);
    f.Paint();
}

// With no active view the legend still passes check boxes on to the series, but there is no graph
// window to follow and the session is not marked as modified.
TEST(Legend, AutomationServerHasNoGraphWindow) {
    TFixture f;
    f.Main.SetActiveView(nullptr);
    f.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 2});
    f.Attach();
    EXPECT_EQ(f.Legend->GraphWindow(), nullptr);
    f.Row(0).SetChecked(false);
    f.Legend->Legend->ClickItem(1);
    f.Paint();
    EXPECT_FALSE(f.Series(0, 0).Active());
    EXPECT_TRUE(f.Main.Modified.empty());
}


// Attaching through AttachWindowChart adds no rows by itself. The series info is chosen
// afterwards, and Rebuild fills the list with that one alone.
TEST(Legend, SecondaryLegendShowsOneSeriesInfo) {
    TFixture f;
    f.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 2, .NamePrefix = "A"});
    f.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 3, .NamePrefix = "B"});
    f.Data->NotReady = false;
    f.Window->AttachChart(f.Chart.get());
    EXPECT_EQ(f.Legend->AttachWindowChart(f.Chart.get()), 0);
    EXPECT_EQ(f.Legend->RowCount(), 0);
    // The chart has two infos, so index 5 is out of range and must leave the range unfixed.
    f.Legend->SetSeriesInfoRange(5);
    EXPECT_FALSE(f.Legend->RangeFixed);
    f.Legend->SetSeriesInfoRange(1);
    f.Legend->Rebuild();
    EXPECT_EQ(f.RowNames(), (std::vector<std::string>{"B1", "B2", "B3"}));
    // Line indices count within the shown info: B3 is 2, although two series of the first info
    // precede it in the chart.
    EXPECT_EQ(f.Legend->LineOf(&f.Row(2))->LineIndex, 2);
    EXPECT_EQ(f.Legend->StoredWidths.size(), 3u);
}

// Copies go between two marker items, in the order they were added, and are removed again by
// clearing that span.
TEST(Legend, BreakdownMenuItemsAreCopiedBeforeTheEndMarker) {
    TFixture f;
    f.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 1});
    f.Attach();
    TMenuItem source;
    source.Caption = "Breakdown";
    source.Add("Sub one");
    TMenuItem empty;
    empty.Caption = "Nothing";
    // An item whose submenu holds nothing but a separator offers no choice, so its copy is hidden
    // at the popup.
    empty.Add("-");
    TLegendForm& l = *f.Legend;
    l.AddBreakdownMenuItem(source);
    l.AddBreakdownMenuItem(empty);
    TMenuItem& items = l.PopupMenu1->Items;
    const int end = items.IndexOf(l.MenuItemEndBD1);
    // Begin marker, two copies, end marker: a distance of 3. The first copy is therefore at end -
    // 2 and the second at end - 1.
    ASSERT_EQ(end, items.IndexOf(l.MenuItemBeginBD1) + 3);
    TMenuItem& copy = items.Items(end - 2);
    EXPECT_EQ(copy.Caption, "Breakdown");
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_EQ(copy.Items(0).Caption, "Sub one");
    l.PopupMenu1->Popup(0, 0);
    EXPECT_TRUE(items.Items(end - 2).Visible);
    EXPECT_FALSE(items.Items(end - 1).Visible);
    l.ClearBreakdownMenuItems();
    EXPECT_EQ(items.IndexOf(l.MenuItemEndBD1), items.IndexOf(l.MenuItemBeginBD1) + 1);
    l.AddBreakdownMenuItem(source);  // freed with the legend
}

// The name button shows beside the selected row while that row is visible, and its frame lists the
// name parts of that row's series.
TEST(Legend, NameButtonBesideTheSelectedRow) {
    TFixture f;
    auto info = test::MakeSeriesInfo(TFakeInfoSpec{.SeriesCount = 2});
    info->AddDimensionName("Event Name");
    // Name parts run parallel to the dimension names, so the one dimension "Event Name" gives the
    // frame a single row with "login".
    info->GetSeries(0)->NameParts = {Variant(std::string("login"))};
    f.Data->AddInfo(std::move(info));
    f.Attach();
    f.Paint();
    EXPECT_FALSE(f.Legend->dxPopupEditMsrName->Visible);
    f.Legend->Legend->ClickItem(0);
    f.Paint();
    ASSERT_TRUE(f.Legend->dxPopupEditMsrName->Visible);
    EXPECT_EQ(f.Legend->dxPopupEditMsrName->Width, 23);
    EXPECT_EQ(f.Legend->dxPopupEditMsrName->Top, f.Row(0).DisplayRect().Top);
    ASSERT_EQ(f.Legend->FrmMsrNameProps->RowCount(), 1);
    EXPECT_EQ(f.Legend->FrmMsrNameProps->RowValue(0), "login");
    f.Legend->Height = 20;  // the row lies outside the visible list
    f.Paint();
    EXPECT_FALSE(f.Legend->dxPopupEditMsrName->Visible);
}

}  // namespace
}  // namespace sba
