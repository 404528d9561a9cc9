// The graph settings dialog and its pages: the group-by lists and their buttons, applying and
// restoring a graph's settings, the aggregated-fields message, Set Default per chart type and
// the dialog's buttons and pages.
#include "SbaGraphSettings.h"

#include <gtest/gtest.h>

#include "FakeChartData.h"
#include "FilterGridForm.h"
#include "SbGraphsSetting.h"
#include "SbaChart.h"
#include "SbaDiscreteDimension.h"
#include "Screen.h"
#include "SilentMessages.h"

namespace sba {
namespace {

using test::TFakeChartData;
using test::TFakeMergedChartData;

// Exercises the graph settings page and the dialog that holds several such pages, against fake
// chart data. Prepare fills a graph, Page moves it into a chart and attaches a new page, and the
// tests then work the lists, the buttons and the filter grid. ApplyGroupBy, ResetToTemplate and
// RestoreCopies carry the changes between the page and the data, where the tests read the outcome.
// Data must be complete before it is moved into the chart; later it is reached through Data() or a
// raw pointer taken beforehand.
class GraphSettingsTest : public ::testing::Test {
protected:
    // A graph offering Available for grouping, grouped by Grouped, whose metadata offers "Host".
    static void Prepare(TFakeChartData& g, std::initializer_list<const char*> available,
                        std::initializer_list<const char*> grouped) {
        for (const char* n : available) g.AvailableGroupBy.Add(n);
        for (const char* n : grouped) g.FakeGroupBy.Add(n);
        TSba_DiscreteDimension host("Host", "Hosts", nullptr);
        host.AddValue("h1");
        host.AddValue("h2");
        g.Metadata.AddDimensionCopy(host);
    }
    TSba_GraphSettingsDlg* Page(std::unique_ptr<TFakeChartData> data, uint8_t chartType = 0) {
        chart_ = TSba_Chart::CreateWithData(std::move(data), chartType);
        // Set before AttachChart, so that the page's title label can show it.
        chart_->Title = "My graph";
        page_ = MakeComponent<TSba_GraphSettingsDlg>(nullptr);
        page_->AttachChart(chart_.get());
        return page_.get();
    }
    // The cast is unchecked and holds because the tests build chart_ only from TFakeChartData or a
    // class derived from it.
    TFakeChartData& Data() { return *static_cast<TFakeChartData*>(chart_->GetChartData()); }
    static std::string Items(const TListBox& box) { return box.Items.CommaText(); }
    static void CheckHost(TSba_GraphSettingsDlg& page, const std::string& value) {
        TFilterGridFrm& grid = *page.FilterGrid();
        // Column 2 holds the values; the row must be current before the drop button opens its
        // list. A failed assertion here leaves only this helper, not the calling test.
        ASSERT_TRUE(grid.FilterGrid->SetCurrent(2, grid.RowOfName("Host")));
        grid.BtnDrop->Click();
        // Toggle flips the entry, so a value the filter already holds would be unchecked.
        grid.DimValueChkLst->Toggle(grid.DimValueChkLst->Items.IndexOf(value));
    }

    std::unique_ptr<TSba_Chart> chart_;
    TComponentPtr<TSba_GraphSettingsDlg> page_;
};

TEST_F(GraphSettingsTest, TheListsAndTheirButtons) {
    auto data = std::make_unique<TFakeChartData>();
    Prepare(*data, {"Script", "Host", "Group"}, {"Host"});
    TSba_GraphSettingsDlg& page = *Page(std::move(data));
    EXPECT_EQ(Items(*page.DimensionListBox), "Group,Script");  // sorted, without the selected group
    EXPECT_EQ(Items(*page.GroupByListBox), "Host");
    EXPECT_FALSE(page.btnRemove->Enabled);
    EXPECT_FALSE(page.btnGroupUp->Enabled);
    EXPECT_FALSE(page.btnGroupDown->Enabled);
    EXPECT_EQ(page.TitleLabel->Caption, "My graph");

    page.GroupByListBox->Select(0);
    EXPECT_TRUE(page.btnRemove->Enabled);
    EXPECT_FALSE(page.btnAdd->Enabled);
    EXPECT_FALSE(page.btnGroupUp->Enabled);  // one selected group: no arrows
    EXPECT_FALSE(page.btnGroupDown->Enabled);

    // Selecting in one list hands the buttons over to it: Add comes on and Remove goes off.
    page.DimensionListBox->Select(0);
    EXPECT_TRUE(page.btnAdd->Enabled);
    EXPECT_FALSE(page.btnRemove->Enabled);
    page.btnAdd->Click();
    // "Group" has moved over, so index 0 is now "Script". A double click does the same as Add, and
    // both append at the end of the group-by list.
    page.DimensionListBox->Select(0);
    page.DimensionListBox->DblClick();
    EXPECT_EQ(Items(*page.GroupByListBox), "Host,Group,Script");
    EXPECT_FALSE(page.btnAdd->Enabled);  // nothing left to add
    // Add is disabled by now, so it is enabled by hand to reach its click handler with nothing
    // selected.
    page.btnAdd->Enabled = true;
    page.btnAdd->Click();  // without a selected item nothing happens
    EXPECT_EQ(page.GroupByListBox->Items.Count(), 3);

    const struct {
        int Index;
        bool Up, Down;
    } states[] = {{0, false, true}, {1, true, true}, {2, true, false}};
    // The first group cannot go up and the last cannot go down; only the middle one has both
    // arrows.
    for (const auto& s : states) {
        page.GroupByListBox->Select(s.Index);
        EXPECT_EQ(page.btnGroupUp->Enabled, s.Up) << s.Index;
        EXPECT_EQ(page.btnGroupDown->Enabled, s.Down) << s.Index;
    }
    // Moving swaps the group with its neighbour and the selection goes along: "Script" rises from
    // index 2 to 1 and stays selected.
    page.GroupByListBox->Select(2);
    page.btnGroupUp->Click();
    EXPECT_EQ(Items(*page.GroupByListBox), "Host,Script,Group");
    EXPECT_EQ(page.GroupByListBox->ItemIndex(), 1);
    page.GroupByListBox->Select(0);
    page.btnGroupDown->Click();
    EXPECT_EQ(Items(*page.GroupByListBox), "Script,Host,Group");

    // The order in the list box reaches the data only through this call. GetText joins the names
    // with a comma and a space, unlike CommaText above.
    page.ApplyGroupBy();
    std::string text;
    Data().FakeGroupBy.GetText(text);
    EXPECT_EQ(text, "Script, Host, Group");

    // Removing every group disables Remove and the arrows.
    for (int i = 0; i < 3; ++i) {
        // Each removal shortens the list by one, so index 0 is the next group every time and three
        // passes empty it.
        page.GroupByListBox->Select(0);
        page.GroupByListBox->DblClick();
    }
    EXPECT_FALSE(page.btnRemove->Enabled);
    EXPECT_FALSE(page.btnGroupUp->Enabled);
    // The names come back sorted, not in the order of their removal.
    EXPECT_EQ(Items(*page.DimensionListBox), "Group,Host,Script");
}

TEST_F(GraphSettingsTest, ApplyWritesTheGridAndCancelRestoresTheCopies) {
    auto data = std::make_unique<TFakeChartData>();
    Prepare(*data, {"Script"}, {"Host"});
    data->FakeFilter.AddNewDimension(0, "Host", "Host", "Hosts", "")->AddValue("h1");
    TSba_GraphSettingsDlg& page = *Page(std::move(data));
    // "h1" comes from the filter and stays checked, so this makes two values.
    CheckHost(page, "h2");
    // Despite its name this writes the filter as well: it clears the old filter once, without
    // keeping hidden entries, and then fills in both values.
    page.ApplyGroupBy();
    EXPECT_EQ(Data().FilterClears, 1);
    EXPECT_FALSE(Data().ClearedKeepingHidden);
    ASSERT_NE(Data().FakeFilter.FindDimension("Host"), nullptr);
    EXPECT_EQ(Data().FakeFilter.FindDimension("Host")->NumValues, 2);

    // Set Default refills the page; Cancel still gives back the settings the page opened with.
    page.ResetToTemplate();
    EXPECT_EQ(Data().TemplateResets, 1);
    // The copies still hold the single "h1" from before ApplyGroupBy wrote two values, so applying
    // does not renew them.
    page.RestoreCopies();
    ASSERT_NE(Data().FakeFilter.FindDimension("Host"), nullptr);
    EXPECT_EQ(Data().FakeFilter.FindDimension("Host")->NumValues, 1);
    EXPECT_EQ(Data().FakeGroupBy.Count(), 1);
}

TEST_F(GraphSettingsTest, AggregatedFieldsMessages) {
    // The text splits the list at its last comma: "A,B,C" becomes "A,B" and "C". A single name
    // takes the singular form, which has two spaces between its sentences.
    const struct {
        const char* List;
        const char* Text;
    } cases[] = {
        {"Host,Script",
         "The Host and Script graph properties were aggregated. Note that the drill down on each of these properties "
         "will be incomplete."},
        {"A,B,C",
         "The A,B and C graph properties were aggregated. Note that the drill down on each of these properties will "
         "be incomplete."},
        {"Host", "The Host graph property was aggregated.  Note that the drill down for this property will be incomplete."},
    };
    for (const auto& c : cases) EXPECT_EQ(AggregatedFieldsMessage(c.List), c.Text) << c.List;

    // Shown only when a filtered or grouped name is among the fields; the group-by applies anyway.
    for (const bool filtered : {true, false}) {
        test::TFakeResult result(0, 100);
        result.Manager().DataConfig.CollectionMode = 3;
        result.Manager().DataConfig.IngnoreUIFlds = "Host,Script";
        auto data = std::make_unique<TFakeChartData>();
        // "Group" is not among the aggregated fields, so grouping by it raises no message. Only
        // the checked "Host" can do so.
        Prepare(*data, {"Group"}, {});
        data->Aggregated = true;
        data->Result = result.Get();
        TSba_GraphSettingsDlg& page = *Page(std::move(data));
        if (filtered) CheckHost(page, "h1");
        page.DimensionListBox->Select(0);
        page.btnAdd->Click();
        // Created after the setup, so the count covers ApplyGroupBy alone.
        TSilentMessageSpy spy;
        page.ApplyGroupBy();
        ASSERT_EQ(spy.Count(), filtered ? 1u : 0u);
        if (filtered) {
            EXPECT_EQ(spy.Calls()[0].Text, cases[0].Text);
            EXPECT_EQ(spy.Calls()[0].HelpCtx, 524);
        }
        EXPECT_EQ(Data().FakeGroupBy.Count(), 1);
        // The result is local to this pass while the chart lives on in the fixture, so the
        // borrowed pointer is cleared before the result goes.
        Data().Result = nullptr;
    }
}

TEST_F(GraphSettingsTest, SetDefaultResetsTheCurrentGraphOfCombinedCharts) {
    for (const uint8_t type : {0, 1, 2, 3, 4, 5, 6, 7}) {
        auto data = std::make_unique<TFakeMergedChartData>(2);
        // The view state is set before the page is attached, so that the page takes graph 1 as its
        // current graph.
        data->SetViewState(1);
        auto* merged = data.get();
        Page(std::move(data), type)->ResetToTemplate();
        // Types 1, 2, 3, 5 and 6 reset the current graph alone; 0, 4 and 7 reset the merged data
        // as a whole. Hidden entries are kept either way.
        const bool current = type == 1 || type == 2 || type == 3 || type == 5 || type == 6;
        EXPECT_EQ(merged->Graph(1)->TemplateResets, current ? 1 : 0) << int(type);
        EXPECT_EQ(merged->TemplateResets, current ? 0 : 1) << int(type);
        EXPECT_TRUE(current ? merged->Graph(1)->ResetKeptHidden : merged->ResetKeptHidden) << int(type);
        EXPECT_EQ(page_->Graph(), merged->Graph(1));
    }
}

TEST_F(GraphSettingsTest, TheDialogsButtonsAndPages) {
    auto data = std::make_unique<TFakeMergedChartData>(2);
    // Gives each graph a "Host" row in its grid, which CheckHost needs further down.
    for (auto& g : data->Graphs) Prepare(*g, {}, {});
    auto* merged = data.get();
    chart_ = TSba_Chart::CreateWithData(std::move(data), 0);
    auto dialog = MakeComponent<TGraphsSetting>(nullptr);
    EXPECT_EQ(dialog->Caption, "Graph Settings");
    for (int i = 0; i < 2; ++i) {
        // The page binds to the graph that is current when it is created, so the view state has to
        // change first.
        merged->SetViewState(i);
        auto* page = TSba_ChartView::CreateWithChart<TSba_GraphSettingsDlg>(dialog.get(), chart_.get());
        TTabSheet* sheet = dialog->AddPage(page, "G" + std::to_string(i));
        EXPECT_EQ(dialog->PageControlGraphs->ActivePage(), sheet);
        EXPECT_EQ(dialog->CurrentPage(), page);
        EXPECT_EQ(page->Graph(), merged->Graph(i));
    }
    ASSERT_EQ(dialog->PageCount(), 2);
    // The results tell the caller which button was pressed. Help has 0 because it must leave the
    // dialog open.
    const struct {
        TButton* Button;
        TModalResult Result;
    } buttons[] = {{dialog->OKBtn, 1}, {dialog->CancelBtn, 2}, {dialog->DefaulBtn, 4}, {dialog->HelpBtn, 0}};
    for (const auto& b : buttons) {
        // Clears the previous button's result, which could otherwise pass for this one's.
        dialog->ModalResult = mrNone;
        b.Button->Click();
        EXPECT_EQ(dialog->ModalResult, b.Result) << b.Button->Caption;
    }
    EXPECT_EQ(Application().LastHelpData, 524);

    // Leaving a page closes the drop list its grid had open.
    TSba_GraphSettingsDlg* second = dialog->Page(1);
    CheckHost(*second, "h1");
    ASSERT_TRUE(second->FilterGrid()->DropListOpen());
    dialog->PageControlGraphs->SelectTab(0);
    EXPECT_EQ(dialog->CurrentPage(), dialog->Page(0));
    EXPECT_FALSE(second->FilterGrid()->DropListOpen());
}

}  // namespace
}  // namespace sba
