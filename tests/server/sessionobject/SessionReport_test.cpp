// The HTML report of a session's open graphs through the session object, read by the output
// checker and the spreadsheet reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GridViewFrm.h"
#include "OutputCheck.h"
#include "SbaCOM_ReportManager.h"
#include "SbaCOM_ResultManager.h"
#include "SbaChart.h"
#include "SbaChartView.h"
#include "SessionObjectFixture.h"
#include "SpreadsheetReading.h"

namespace sba {
namespace {

namespace fs = std::filesystem;
using test::NewSessionObject;
using test::SessionObjectSetting;
using test::TextOf;

// Gives the cells that the application's own grid shows for a graph, as the yardstick for the
// workbooks. Empty cells at the end of a row are dropped, so padding to the grid's width does not
// count as a difference; empty cells between filled ones stay, so {"a", "", "b", ""} becomes {"a",
// "", "b"}.
std::vector<std::vector<std::string>> GridViewCells(TSba_ChartView& window) {
    TGridViewForm* grid = TGridViewForm::CreateWithChart(nullptr, window.GetChart());
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < grid->StringGridView->RowCount(); ++r) {
        // A copy of the row, so trimming it leaves the grid as it is.
        std::vector<std::string> row = grid->StringGridView->Rows(r);
        while (!row.empty() && row.back().empty()) row.pop_back();
        rows.push_back(row);
    }
    // The form was created without an owner, so it has to be freed by hand.
    grid->Free();
    return rows;
}

TEST(SessionReport, OpenGraphsBecomeASiteWhosePagesImagesAndWorkbooksReadBack) {
    const std::string folder = SessionObjectSetting().Folder("report");
    TComPtr<TSba_KestrelCOMInterface> s = NewSessionObject();
    // The report's pages go into a folder beside this file that carries its name without the
    // extension, which is where dir points below.
    const std::string frameset = folder + "/out/Session Report.html";
    // Nothing to report yet: success without a file.
    EXPECT_EQ(s->CreateHtmlReport(WideString(frameset).Get(), 0), S_OK);
    EXPECT_FALSE(fs::exists(frameset));

    ASSERT_EQ(TextOf([&](BSTR* t) { return s->NewSession(WideString(folder).Get(), t); }), "");
    TComPtr<IDispatch> result;
    ASSERT_EQ(s->ResultManager()->AddSba_Result(WideString(SessionObjectSetting().ResultFile).Get(), result.PutOut()),
              S_OK);
    ASSERT_TRUE(result);
    // The session's summary, which the report shows as its summary page.
    ASSERT_EQ(s->CreateSummaryData(), S_OK);
    // The order of creation sets the numbering used from here on: VuserStateGraph is 0,
    // ResponseTime 1 and TransactionsPerSecond 2, both for GetView and for the Report0 to Report2
    // files.
    for (const char* name : {"VuserStateGraph", "ResponseTime", "TransactionsPerSecond"}) {
        TComPtr<IDispatch> report;
        ASSERT_EQ(s->ReportManager()->CreateSba_Report(result.As<ISba_Result>().Get(), WideString(name).Get(),
                                                       report.PutOut()),
                  S_OK)
            << name << ": " << TakeErrorInfoTexts().description;
    }
    ASSERT_EQ(s->CreateHtmlReport(WideString(frameset).Get(), 1), S_OK) << TakeErrorInfoTexts().description;

    // Starts from the frameset file; on failure only the first error is printed.
    const TOutputCheck check = CheckOutputs(frameset);
    EXPECT_TRUE(check.Ok()) << (check.Errors.empty() ? "" : check.Errors[0]);
    const std::string dir = folder + "/out/Session Report/";
    for (int32_t i = 0; i < 3; ++i) {
        const std::string base = dir + "Report" + std::to_string(i);
        int width = 0, height = 0;
        // The image has to decode before its size means anything. Only the width is pinned, the
        // height is left free.
        ASSERT_TRUE(DecodePngFile(base + ".png", width, height)) << i;
        EXPECT_EQ(width, 780) << i;
        TSba_ChartView* window = s->ReportManager()->GetView(i);
        ASSERT_TRUE(window);
        // The workbook on disk is compared with the grid of the window that is still open, so no
        // expected numbers are stored in the test.
        EXPECT_EQ(test::ReadSpreadsheet(base + ".xls"), GridViewCells(*window)) << i;
    }
    EXPECT_EQ(PageAttributeValues(dir + "contents.html", "href").size(), 5u);  // style sheet, summary, 3 graphs
    // The session's summary is the first entry, in place of the welcome page.
    const std::string contents = PageText(dir + "contents.html");
    // The contents page must name the summary and the graphs and must not mention a welcome page;
    // the summary's own text is looked for in summary.html.
    EXPECT_NE(contents.find("Summary Running Vusers "), std::string::npos) << contents;
    EXPECT_EQ(contents.find("Welcome"), std::string::npos) << contents;
    EXPECT_NE(PageText(dir + "summary.html").find("Analysis Summary Period: "), std::string::npos);

    // The report manager's spreadsheet of one graph is the same workbook.
    TComPtr<IDispatch> first;
    // Index 1 is the second graph created, ResponseTime, which is why the workbook is compared
    // with GetView(1) below.
    ASSERT_EQ(s->ReportManager()->GetSba_Report(1, first.PutOut()), S_OK);
    WideString text;
    // The folder and the bare name are passed separately, and the workbook is then read from
    // xls/one.xls, so the call adds the extension. The text it hands back is not compared.
    ASSERT_EQ(s->ReportManager()->CreateOneExcel(WideString(folder + "/xls").Get(), WideString("one").Get(),
                                                 first.As<ISba_Report>().Get(), text.PutOut()),
              S_OK);
    EXPECT_EQ(test::ReadSpreadsheet(folder + "/xls/one.xls"), GridViewCells(*s->ReportManager()->GetView(1)));
}

}  // namespace
}  // namespace sba
