// The drill-down options dialog: its rows by series layout, equal texts, the preselected row and
// the group-by entry it offers first.
#include "Sba_DrillDownOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeSingleGraph.h"

namespace sba {
namespace {

using test::TSingleGraphData;

// These tests fill the drill-down dialog from hand-made series and check the rows it lists, the
// row it selects and the entry it proposes for grouping. Info turns short specs into a series
// info, Fill builds the dialog's candidates from it, and Rows reads back the list as the user sees
// it. The list is sorted and shows equal texts once, while the candidates keep every one, so the
// two counts can differ. Selected rows point into the series info, which therefore has to outlive
// the dialog's use of it.
struct TSeriesSpec {
    std::string Name;
    std::vector<std::string> Labels;  // empty: three unlabelled points
};

// A spec without labels gets the points (0, 0), (1, 1) and (2, 2); otherwise there is one point
// for each label, in the given order, which lets the tests hand in unsorted labels.
std::unique_ptr<TSba_SeriesInfo> Info(int32_t layout, const std::vector<TSeriesSpec>& specs) {
    auto info = std::make_unique<TSba_SeriesInfo>();
    info->Layout = layout;
    for (const TSeriesSpec& spec : specs) {
        auto* series = new TSba_Series();
        series->Name = spec.Name;
        if (spec.Labels.empty())
            for (int i = 0; i < 3; ++i) series->AddValue(i, i);
        for (const std::string& label : spec.Labels) series->AddLabeledPoint(label, clAutoColor, 1, -1, -1);
        info->AddSeries(series);
    }
    return info;
}

std::vector<std::string> Rows(const TDrillDownOption& d) {
    std::vector<std::string> rows;
    for (int i = 0; i < d.MeasurementsListBox->Items.Count(); ++i) rows.push_back(d.MeasurementsListBox->Items[i]);
    return rows;
}

// Time layouts give one row for each series, named after it; with two value columns the
// ".[Value1]" ending is dropped. Category layouts give one row for each label, so "y", "x", "y"
// makes three candidates but two rows. In the cross table the label replaces the part before the
// colon: "A:B" with "L" becomes "L:B", and "C", having no colon, becomes plain "M".
TEST(DrillDownOption, RowsAndPreselection) {
    const std::vector<TSeriesSpec> fiveLabels = {{"S", {"e", "d", "c", "b", "a"}}};
    struct Case {
        const char* Name;
        int32_t Layout;
        int ValueColumns;
        std::vector<TSeriesSpec> Series;
        int32_t PointIndex;
        std::string SeriesName;
        std::vector<std::string> Rows;
        int Selected;
        size_t Candidates;
    } cases[] = {
        {"time, one value column", kTimeLayout, 1, {{"h2:t1", {}}, {"h1:t2", {}}}, -1, "h2:t1", {"h1:t2", "h2:t1"}, 1, 2},
        {"time, two value columns", kTimeLayout, 2, {{"h2:t1.[Value1]", {}}, {"h1:t2.[Value0]", {}}}, 3,
         "h1:t2.[Value0]", {"h1:t2", "h2:t1"}, 0, 2},
        {"time, equal texts", kTimeLayout, 1, {{"same", {}}, {"same", {}}, {"other", {}}}, -1, "nothing",
         {"other", "same"}, 0, 2},
        {"category, equal labels", kCategoryLayout, 1, {{"S", {"y", "x", "y"}}}, -1, "", {"x", "y"}, 0, 3},
        {"cross table", 0, 1, {{"A:B", {"L"}}, {"C", {"M"}}}, -1, "C", {"L:B", "M"}, 1, 2},
        {"point beyond the rows", kCategoryLayout, 1, fiveLabels, 7, "S", {"a", "b", "c", "d", "e"}, 0, 5},
        {"point within the rows", kCategoryLayout, 1, fiveLabels, 3, "S", {"a", "b", "c", "d", "e"}, 3, 5},
        {"series of the name", kCategoryLayout, 1, {{"P", {"z"}}, {"Q", {"y"}}}, -1, "Q", {"y", "z"}, 1, 2},
        {"unknown series", kCategoryLayout, 1, {{"P", {"z"}}, {"Q", {"y"}}}, -1, "R", {"y", "z"}, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSingleGraphData data;
        data.UseDataSource({}, c.ValueColumns, {"Host", "Transaction"});
        const auto info = Info(c.Layout, c.Series);
        TComponentPtr<TDrillDownOption> d = MakeComponent<TDrillDownOption>(nullptr);
        d->Fill(data, *info, c.PointIndex, c.SeriesName);
        EXPECT_EQ(Rows(*d), c.Rows);
        // A point index inside the list selects that row of the sorted list, so 3 gives "d". Index
        // 7 is past the five rows and falls back to row 0, as an unknown series name does.
        EXPECT_EQ(d->MeasurementsListBox->ItemIndex(), c.Selected);
        EXPECT_EQ(d->Candidates().size(), c.Candidates);
        EXPECT_GT(d->MeasurementsListBox->HorizontalExtent, 5);
        ASSERT_NE(d->GetSelection(), nullptr);
        // The selected candidate must carry the text of the highlighted row, which ties the
        // shortened list to the longer candidate set.
        EXPECT_EQ(d->GetSelection()->Name, c.Rows[static_cast<size_t>(c.Selected)]);
    }
}

// The label "y" belongs to points 0 and 2, and the list shows it once, as row 1 after "x".
// Choosing it must give the earlier point, 0, and the very series object of the info, not a copy.
TEST(DrillDownOption, RowOfEqualTextsIsTheFirstCandidate) {
    TSingleGraphData data;
    data.UseDataSource({}, 1, {});
    const auto info = Info(kCategoryLayout, {{"S", {"y", "x", "y"}}});
    TComponentPtr<TDrillDownOption> d = MakeComponent<TDrillDownOption>(nullptr);
    d->Fill(data, *info, -1, "");
    d->MeasurementsListBox->SetItemIndex(1);
    const tDrillDown* row = d->GetSelection();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Name, "y");
    EXPECT_EQ(row->PointIndex, 0);
    EXPECT_EQ(row->Series, info->GetSeries(0));
    // Time rows keep the point index handed in.
    const auto timeInfo = Info(kTimeLayout, {{"m", {}}});
    TComponentPtr<TDrillDownOption> t = MakeComponent<TDrillDownOption>(nullptr);
    t->Fill(data, *timeInfo, 4, "m");
    // The index 4 comes back unchanged although the series has only three points, so it is not
    // limited to the series' length.
    EXPECT_EQ(t->GetSelection()->PointIndex, 4);
}

// An entry for SQL statements or .Net methods is offered ahead of a plain first entry, even an
// empty one, and SQL also wins over the EJB entry behind it. With no such entry the first one is
// taken, and an empty list disables the box and gives an empty name.
TEST(DrillDownOption, GroupByEntryOfferedFirst) {
    struct Case {
        std::vector<std::string> List;
        bool Enabled;
        std::string Chosen;
    } cases[] = {
        {{}, false, ""},
        {{"Host", "SQL Statement Text", "EJB Method"}, true, "SQL Statement Text"},
        {{"Host", "Location"}, true, "Host"},
        {{"", "My .Net Method"}, true, "My .Net Method"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.List.size());
        TStringList list;
        for (const std::string& s : c.List) list.Add(s);
        TComponentPtr<TDrillDownOption> d = MakeComponent<TDrillDownOption>(nullptr);
        d->SetGroupByList(list);
        EXPECT_EQ(d->GroupsComboBox->Enabled, c.Enabled);
        EXPECT_EQ(d->GroupsComboBox->Items.Count(), static_cast<int>(c.List.size()));
        std::string name;
        d->GetGroupBy(name);
        EXPECT_EQ(name, c.Chosen);
    }
}

// The buttons can be tested without showing the dialog, since a click only sets ModalResult, and
// the second click overwrites the first. The help button passes on the dialog's own HelpContext,
// so both checks expect 520.
TEST(DrillDownOption, ButtonsCloseAndAskForHelp) {
    TComponentPtr<TDrillDownOption> d = MakeComponent<TDrillDownOption>(nullptr);
    EXPECT_EQ(d->Caption(), "Drill Down Options");
    EXPECT_EQ(d->HelpContext, 520);
    d->OKButton->Click();
    EXPECT_EQ(d->ModalResult, mrOk);
    d->CancelButton->Click();
    EXPECT_EQ(d->ModalResult, mrCancel);
    d->Button1->Click();
    EXPECT_EQ(Application().LastHelpCommand, 1);
    EXPECT_EQ(Application().LastHelpData, 520);
}

}  // namespace
}  // namespace sba
