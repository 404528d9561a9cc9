// The raw-data view: the columns of a single graph's raw data behind an empty fixed column,
// numeric columns trimmed, the confirmed copy-all of large grids with the main window's busy
// notices, and Save As through the spreadsheet seam.
#include "RawDataFrm.h"

#include <gtest/gtest.h>

#include <memory>

#include "Dialogs.h"
#include "FakeMainWindow.h"
#include "SbaChart.h"
#include "SbaRawData.h"
#include "SbaSettings.h"
#include "Screen.h"
#include "SilentMessages.h"
#include "SpreadsheetReading.h"
#include "TestSupport.h"
#include "ViewsFixture.h"

namespace sba {
namespace {

using test::GridEmpty;
using test::GridRows;
using Rows = std::vector<std::vector<std::string>>;

// A single graph whose raw data holds Columns.
struct TRawChart {
    // Data is taken from owned before the move, because owned is null once Chart has the fake. The
    // title carries ":" and "/" on purpose: the Save As test expects both to come out as "_".
    explicit TRawChart(TRawDataRows columns) {
        auto owned = std::make_unique<test::TFakeSingleChartData>();
        Data = owned.get();
        Data->NotReady = false;
        Data->RawData = std::make_unique<TSba_RawData>(nullptr);
        Data->RawData->SetRows(std::move(columns));
        Chart = TSba_Chart::CreateWithData(std::move(owned), 0);
        Chart->Title = "Trans: Resp/Time";
    }
    // Borrowed from Chart, which owns the fake, so it is valid only as long as Chart lives. Tests
    // use it to alter the raw data before a view is built.
    test::TFakeSingleChartData* Data = nullptr;
    std::unique_ptr<TSba_Chart> Chart;
};

// The view gets a plain pointer to the chart and no owner, so the returned TComponentPtr holds the
// form while the TRawChart keeps the chart. Declare the chart before the view, so that the view is
// destroyed first.
TComponentPtr<TRawDataForm> ViewOf(TRawChart& chart) {
    return TComponentPtr<TRawDataForm>(TSba_ChartView::CreateWithChart<TRawDataForm>(nullptr, chart.Chart.get()));
}

TEST(RawDataFrm, ColumnsBehindAnEmptyFixedColumnNumbersTrimmed) {
    // Each inner list is one column with its title first, so the grid shows the input transposed.
    // Value is one entry shorter than the others, and its last cell is expected to be empty.
    TRawChart chart({{"Time", "2.500", "10.000", "n/a"}, {"Name", "login", "7.50", "x"}, {"Value", "3", "1234.5"}});
    auto view = ViewOf(chart);
    const TStringGrid& grid = *view->RawDataGrid;
    // Time is trimmed in spite of its "n/a": 2.500 becomes 2.5 and 10.000 becomes 10. Name is a
    // text column, so its 7.50 stays as written. Value also gains a thousands separator, 1234.5
    // becoming 1,234.5.
    EXPECT_EQ(GridRows(grid), (Rows{{"", "Time", "Name", "Value"},
                                    {"", "2.5", "login", "3"},
                                    {"", "10", "7.50", "1,234.5"},
                                    {"", "n/a", "x", ""}}));
    EXPECT_EQ(grid.FixedCols(), 1);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.ColWidths(3), grid.ColWidths(1));
    EXPECT_TRUE(view->NumericColumns.empty());
    EXPECT_EQ(view->HelpContext, 531);
}

TEST(RawDataFrm, EmptyWithoutSingleGraphOrRows) {
    TRawChart none(TRawDataRows{});
    EXPECT_EQ(ViewOf(none)->RawDataGrid->RowCount(), 0);
    TRawChart unloaded(TRawDataRows{{"Time"}});
    // Unlike the case above, the raw data object itself is gone here, so the view must cope with a
    // null RawData and not just with zero columns.
    unloaded.Data->RawData.reset();
    EXPECT_EQ(ViewOf(unloaded)->RawDataGrid->RowCount(), 0);
    test::TGridChart notSingle;
    auto view = TComponentPtr<TRawDataForm>(TSba_ChartView::CreateWithChart<TRawDataForm>(nullptr, notSingle.Chart.get()));
    EXPECT_TRUE(GridEmpty(*view->RawDataGrid));
    // A header alone keeps fixed rows 0.
    TRawChart header(TRawDataRows{{"Time"}});
    EXPECT_EQ(ViewOf(header)->RawDataGrid->FixedRows(), 0);
}

TEST(RawDataFrm, CopyAllOfLargeGridsAsksFirst) {
    // The row count includes the header, so 10001 is the smallest grid that asks and 10000 the
    // largest that does not. With messages hidden the question is skipped and the copy goes ahead,
    // even though the prepared answer is mrCancel.
    struct Case {
        int rows;
        bool hidden;
        TModalResult answer;
        bool asked, copied;
    } cases[] = {
        {10001, false, mrCancel, true, false},
        {10001, false, mrOk, true, true},
        {10001, true, mrCancel, false, true},
        {10000, false, mrCancel, false, true},
    };
    for (const Case& c : cases) {
        TRawDataRows columns(1);
        columns[0].push_back("Name");
        for (int r = 1; r < c.rows; ++r) columns[0].push_back("v");
        TRawChart chart(std::move(columns));
        auto view = ViewOf(chart);
        test::TFakeMainWindow main;
        // main lives for one pass of the loop only, so the global pointer is cleared again before
        // the pass ends.
        SetMainWindow(&main);
        const bool hidden = HideMessages;
        HideMessages = c.hidden;
        // A marker text: if it is still there afterwards, nothing was copied.
        Clipboard().SetAsText("before");
        TSilentMessageSpy spy;
        TScopedModalAnswer answer([&](const TDialogRequest&) { return c.answer; });
        view->Copy1Click(nullptr);
        HideMessages = hidden;
        SetMainWindow(nullptr);
        const auto calls = spy.Calls();
        const bool asked = !calls.empty() && calls[0].Asked;
        EXPECT_EQ(asked, c.asked) << c.rows;
        if (!calls.empty()) {
            EXPECT_EQ(calls[0].Text, kLargeCopyQuestion);
        }
        const std::string text = Clipboard().AsText();
        EXPECT_EQ(text != "before", c.copied) << c.rows;
        if (c.copied) {
            EXPECT_EQ(text.substr(0, 12), "\tName\r\n\tv\r\n\t");
            // The header line "\tName\r\n" has 7 characters and each "\tv\r\n" has 4, so 10001
            // rows give 7 + 4 * 10000 = 40007.
            EXPECT_EQ(text.size(), 7u + 4u * static_cast<size_t>(c.rows - 1));
            EXPECT_EQ(main.Notifications, c.hidden ? std::vector<int32_t>{} : (std::vector<int32_t>{4, 5}));
        }
    }
}

TEST(RawDataFrm, SelectionCopyAndMenu) {
    TRawChart chart({{"A", "1", "2"}, {"B", "x", "y"}});
    auto view = ViewOf(chart);
    // Both corners are inside the data, so neither the empty fixed column nor the titles reach the
    // clipboard.
    view->RawDataGrid->SetSelection({1, 1, 2, 2});
    view->pmnuCopyClick(nullptr);
    EXPECT_EQ(Clipboard().AsText(), "1\tx\r\n2\ty\r\n");
    view->PopupMenu1->Popup(0, 0);
    EXPECT_TRUE(view->Copy1->Enabled);
    view->DetachChart();
    // The menu is opened again because the enabled states are checked as they stand after a popup,
    // this time without a chart.
    view->PopupMenu1->Popup(0, 0);
    EXPECT_FALSE(view->pmnuCopy->Enabled);
    EXPECT_FALSE(view->mnuSaveAs->Enabled);
}

TEST(RawDataFrm, SaveAsProposesTheRawDataName) {
    test::TempDir dir;
    TRawChart chart(TRawDataRows{{"A", "1"}, {"B", "x"}});
    auto view = ViewOf(chart);
    std::string fileName, title;
    TScopedModalAnswer answer([&](const TDialogRequest& request) {
        auto* dialog = dynamic_cast<TSaveDialog*>(request.Dialog);
        if (!dialog) return int32_t{mrCancel};
        // The proposed name and title are read before FileName is overwritten with the path in the
        // temporary folder.
        fileName = dialog->FileName, title = dialog->Title;
        dialog->FileName = dir.file("raw.xls");
        return int32_t{mrOk};
    });
    view->mnuSaveAsClick(nullptr);
    EXPECT_EQ(fileName, "Raw Data - Trans_ Resp_Time");
    EXPECT_EQ(title, "Select Raw Data Filename and path");
    // Without the empty fixed column.
    EXPECT_EQ(test::ReadSpreadsheet(dir.file("raw.xls")), (Rows{{"A", "B"}, {"1", "x"}}));
}

}  // namespace
}  // namespace sba
