// The report manager over an imported session: report IDs, merged reports, deletion, the refused
// template names, the stub methods and the spreadsheet methods' checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Chart.h"
#include "ChartSeries.h"
#include "ImageDecoding.h"
#include "ReportsFixture.h"
#include "SbaChart.h"
#include "SbaChartView.h"
#include "SbaOverlayForm.h"
#include "SbaSeriesInfo.h"
#include "TestSupport.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

using test::ReportsTest;
using ReportManager = ReportsTest;

// A refusal to delete is reported as text while the call itself still returns S_OK. An empty text
// therefore means deleted, and callers must look at the text, not at the result code.
std::string DeleteText(TSbaCOM_ReportManager& mgr, ISba_Report* report) {
    WideString text;
    EXPECT_EQ(mgr.DeleteGraph(report, text.PutOut()), S_OK);
    return text.ToUtf8();
}

TEST_F(ReportManager, ReportsAreNumberedInCreationOrderAndNumbersAreNeverReused) {
    TComPtr<ISba_Report> r1 = Create("VuserStateGraph"), r2 = Create("VuserStateGraph"), r3 = Create("ResponseTime");
    ASSERT_TRUE(r1.Get() && r2.Get() && r3.Get());
    // Numbers start at 1 and run across templates: the second report of the same template gets 2,
    // and the different one gets 3.
    EXPECT_EQ(IdOf(r1.Get()), 1);
    EXPECT_EQ(IdOf(r2.Get()), 2);
    EXPECT_EQ(IdOf(r3.Get()), 3);

    EXPECT_EQ(DeleteText(*mgr_, r2.Get()), "");
    int32_t count = 0;
    ASSERT_EQ(mgr_->GetSba_ReportCount(&count), S_OK);
    EXPECT_EQ(count, 2);
    // The smart pointer keeps the object alive, but it has left the manager's list, so the second
    // deletion finds nothing.
    EXPECT_EQ(DeleteText(*mgr_, r2.Get()), "The requested report can not be found in the list");
    TComPtr<ISba_Report> r4 = Create("VuserStateGraph");
    // Two reports are left at this point, so a number taken from the list's length would be 3 and
    // clash with r3.
    EXPECT_EQ(IdOf(r4.Get()), 4);

    // The list in creation order; an index outside it is the list's error.
    IDispatch* item = nullptr;
    // Indexes count from 0 and close up after a deletion. The list is now r1, r3, r4, so index 1
    // gives the report numbered 3: index and ID are different things.
    ASSERT_EQ(mgr_->GetSba_Report(1, &item), S_OK);
    EXPECT_EQ(IdOf(static_cast<ISba_Report*>(item)), 3);
    // The call handed out a reference that the caller must release. The variable keeps its old
    // value, so the null check below shows that the failed call cleared it.
    item->Release();
    // Three reports are listed, so 3 is the first index past the end.
    EXPECT_NE(mgr_->GetSba_Report(3, &item), S_OK);
    EXPECT_EQ(item, nullptr);
    EXPECT_EQ(TakeErrorInfoTexts().description, "List index out of bounds (3)");
    // The same bad index gives a null view here, so callers of GetView have to test the pointer.
    EXPECT_EQ(mgr_->GetView(3), nullptr);
}

TEST_F(ReportManager, AMergedReportHasAnIdOfItsOwnAndGoesAlone) {
    TComPtr<ISba_Report> a = Create("VuserStateGraph"), b = Create("ResponseTime");
    ASSERT_TRUE(a.Get() && b.Get());
    // Neither 0 nor 7 is kept as a merge kind: both end up as chart type 3.
    for (int32_t mergeType : {0, 7}) {
        SCOPED_TRACE(mergeType);
        IDispatch* dispatch = nullptr;
        ASSERT_EQ(mgr_->CreateMergedGraph(WideString("Both").Get(), mergeType, a.Get(), b.Get(), &dispatch), S_OK)
            << TakeErrorInfoTexts().description;
        // Adopt takes over the reference the call returned, so no separate Release follows.
        TComPtr<ISba_Report> merged = TComPtr<ISba_Report>::Adopt(static_cast<ISba_Report*>(dispatch));
        ASSERT_TRUE(merged.Get());
        // The two sources hold 1 and 2. The first merged report gets 3 and is deleted in its
        // round, yet the second gets 4, because merged reports draw from the same run of numbers.
        EXPECT_EQ(IdOf(merged.Get()), mergeType == 0 ? 3 : 4);
        auto* chart = dynamic_cast<TSba_Chart*>(Impl(merged.Get()).GetView()->GetAttachedChart());
        ASSERT_NE(chart, nullptr);
        EXPECT_EQ(chart->GetChartType(), 3) << "merged as kind 3";
        EXPECT_EQ(DeleteText(*mgr_, merged.Get()), "");
        int32_t count = 0;
        mgr_->GetSba_ReportCount(&count);
        // Three reports less the merged one: both sources stay in the list.
        EXPECT_EQ(count, 2);
        EXPECT_EQ(IdOf(static_cast<ISba_Report*>(a.Get())), 1);
    }
    // A nil report is refused with a clear text; nothing is merged.
    IDispatch* dispatch = nullptr;
    // The second report is the null one, and the error text names that parameter, so the client
    // can tell which argument was wrong.
    EXPECT_EQ(mgr_->CreateMergedGraph(WideString("x").Get(), 2, a.Get(), nullptr, &dispatch), E_INVALIDARG);
    EXPECT_EQ(TakeErrorInfoTexts().description, "No report object given for ReportObj2");
    EXPECT_EQ(dispatch, nullptr);
}

TEST_F(ReportManager, MergedReportsAreDrawnByTheOverlayWindow) {
    // Has to come before the merges, since the cast to TSba_OverlayChartForm below depends on
    // which window the new reports get.
    UseServersOverlayWindow();
    TComPtr<ISba_Report> a = Create("VuserStateGraph"), b = Create("ResponseTime");
    ASSERT_TRUE(a.Get() && b.Get());
    test::TempDir out;
    // Unlike 0 and 7 in the test above, the merge types 2 and 3 are kept as the chart type.
    struct TCase {
        int32_t MergeType;
        uint8_t ChartType;
    } cases[] = {{2, 2}, {3, 3}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.MergeType);
        IDispatch* dispatch = nullptr;
        ASSERT_EQ(mgr_->CreateMergedGraph(WideString("Both").Get(), c.MergeType, a.Get(), b.Get(), &dispatch), S_OK)
            << TakeErrorInfoTexts().description;
        TComPtr<ISba_Report> merged = TComPtr<ISba_Report>::Adopt(static_cast<ISba_Report*>(dispatch));
        auto* window = dynamic_cast<TSba_OverlayChartForm*>(Impl(merged.Get()).GetView());
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->GetChart()->GetChartType(), c.ChartType);

        // The second graph's series stand on the right axis; a tile stacks the two axes.
        TSba_SeriesInfoArray infos;
        window->GetSeriesInfos(infos);
        // One info per merged graph; both are indexed further down.
        ASSERT_EQ(infos.size(), 2u);
        const TChart& chart = *window->MainChart;
        // LastInfoFirstSeries is the index at which the second graph's series begin. Above 0 means
        // the first graph has at least one series before it, and below the count makes it valid as
        // an index in the checks that follow.
        ASSERT_GT(window->LastInfoFirstSeries, 0);
        ASSERT_LT(window->LastInfoFirstSeries, chart.SeriesCount());
        EXPECT_EQ(chart.Series(0)->VertAxis, TVertAxis::aLeftAxis);
        EXPECT_EQ(chart.Series(window->LastInfoFirstSeries)->VertAxis, TVertAxis::aRightAxis);
        // In the tiled chart the left axis starts where the right one ends, at 50, so the two
        // graphs do not overlap.
        if (c.ChartType == 3) {
            EXPECT_EQ(chart.LeftAxis.StartPosition, 50);
            EXPECT_EQ(chart.RightAxis.EndPosition, 50);
        }

        // The span is the larger of the two graphs' x ranges.
        int32_t start = -1, end = -1;
        // A value that is not S_OK, like the -1 in start and end, so an out parameter left
        // unwritten would be noticed.
        HRESULT value = 5;
        ASSERT_EQ(merged->GetStartEndTime(&start, &end, &value), S_OK);
        EXPECT_EQ(value, S_OK);
        const float top = std::max(infos[0]->MaxX, infos[1]->MaxX);
        EXPECT_EQ(start, 0);
        // The float is cut, not rounded: a largest x of 284.6 would be expected as 284.
        EXPECT_EQ(end, static_cast<int32_t>(top));

        const std::string file = out.file("merged" + std::to_string(c.MergeType));
        // The name is passed without an extension, and the picture is then read from the name with
        // ".png" added.
        ASSERT_EQ(merged->GetGraphAsPng(WideString(file).Get(), 500, 320, 1, &value), S_OK);
        EXPECT_EQ(value, S_OK) << TakeErrorInfoTexts().description;
        const test::DecodedPng png = test::DecodePng(test::ReadFileBytes(file + ".png"));
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.width, 500);
        EXPECT_EQ(png.height, 320);
        // Removes the merged report, so the next round again starts from the two sources alone.
        EXPECT_EQ(DeleteText(*mgr_, merged.Get()), "");
    }
}

TEST_F(ReportManager, TemplateNamesOutsideTheDataDirectoryAndResultsNotOfTheSessionAreRefused) {
    TComPtr<ISba_Report> report;
    // No data for the template in this session: no report, and success.
    EXPECT_EQ(TryCreate("SARM_ReqsAvg", report), S_OK);
    EXPECT_FALSE(report.Get());

    // Separators of either kind and parent steps get the same answer as a name that does not
    // exist. Even "..\VuserStateGraph", which ends in the name of a real template, is reported as
    // missing.
    for (const std::string name : {"NoSuchGraph", "../x", "a/b", "..\\VuserStateGraph"}) {
        SCOPED_TRACE(name);
        // A negative HRESULT is a failure. The exact code is left open here, while the message is
        // checked in full.
        EXPECT_LT(TryCreate(name, report), 0);
        EXPECT_FALSE(report.Get());
        const std::string text = "Missing graph definition file " + session_->DataDir() + name + ".def";
        EXPECT_EQ(TakeErrorInfoTexts().description, text);
        EXPECT_NE(session_->Log().find("CreateSba_Report " + text), std::string::npos);
    }
    const std::string log = session_->Log();
    EXPECT_NE(log.find("TSbaCOM_ReportManager.CreateSba_Report - begin"), std::string::npos);
    // The requested name is logged even though the request was refused.
    EXPECT_NE(log.find("File: ../x"), std::string::npos);

    // A result object that names no result, and no result object at all.
    TComPtr<TSbaCOM_Result> stranger = NewComObject<TSbaCOM_Result>();
    // Here the exact code matters: a bad result object is an argument error, unlike a missing
    // template.
    EXPECT_EQ(TryCreate("VuserStateGraph", report, stranger.Get()), E_INVALIDARG);
    EXPECT_EQ(TakeErrorInfoTexts().description, "The result object names no result of the session");
    IDispatch* dispatch = nullptr;
    EXPECT_EQ(mgr_->CreateSba_Report(nullptr, WideString("VuserStateGraph").Get(), &dispatch), E_INVALIDARG);
    EXPECT_EQ(dispatch, nullptr);
    // Starts at -1, so the 0 must have been written by the call. It shows that none of the refused
    // requests left a report behind.
    int32_t count = -1;
    mgr_->GetSba_ReportCount(&count);
    EXPECT_EQ(count, 0);
}

// Graph definitions that lack what their graph needs are refused naming the file and what is wrong.
TEST_F(ReportManager, DefinitionsThatLackWhatTheGraphNeedsAreRefusedNamingTheFileAndTheCause) {
    // These two pieces are shared by the definitions below, so the cases differ in their group,
    // fact table and display type.
    const std::string event = "EventName=*DimName=VuserEvent_meter;\"End Time\"\n";
    const std::string select = "NumSelectStrings=1\n[SelectString0]\nDimension=InOut Flag\nAggregateFunction=Sum\n";
    // None of the four definitions sets a granularity, yet just NoPoints is refused for it. The
    // other three get their own message, so the group, the fact table and the display type are
    // reported ahead of the granularity.
    const struct {
        const char* name;
        std::string text;
        std::string says;  // after the file's path
    } cases[] = {
        {"NoPoints", "[BasicInfo]\nChartGroup=Vusers\n" + event + "[Graph Definitions]\nMainFactTableName=VuserEvent_meter\n" + select,
         "Granularity or group-by not defined in "},
        {"UnknownGroup", "[BasicInfo]\nChartGroup=Nosuch\n" + event + "[Graph Definitions]\nMainFactTableName=VuserEvent_meter\n" + select,
         "Unknown ChartGroup Nosuch in "},
        {"NoFactTable", "[BasicInfo]\nChartGroup=Vusers\n" + event + "[Graph Definitions]\n" + select,
         "MainFactTableName not defined in "},
        {"BadDisplay", "[BasicInfo]\nChartGroup=Vusers\n" + event + "[Graph Definitions]\nMainFactTableName=VuserEvent_meter\n"
         "DefaultDisplayType=Curve\n" + select,
         "DefaultDisplayType not valid in "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = session_->DataDir() + c.name + ".def";
        // The unnamed stream closes at the end of the statement, so the text is on disk before the
        // report is requested.
        std::ofstream(file) << c.text;
        TComPtr<ISba_Report> report;
        EXPECT_LT(TryCreate(c.name, report), 0);
        EXPECT_FALSE(report.Get());
        const std::string text = TakeErrorInfoTexts().description;
        // Takes what stands before the file's path. If the path is missing, find gives npos, the
        // whole text is compared, and the check fails with the text shown.
        EXPECT_EQ(text.substr(0, text.find(file)), c.says) << text;
        EXPECT_NE(text.find(file), std::string::npos) << text;
        // The session and its data folder are shared by the whole test program, so the file must
        // not stay. The checks above are EXPECTs, so a failed one still reaches this line.
        fs::remove(file);
    }
    // The unknown group's refusal lists the groups there are.
    const std::string file = session_->DataDir() + "UnknownGroup.def";
    // cases[1] is the UnknownGroup definition, written again because the loop removed it.
    std::ofstream(file) << cases[1].text;
    TComPtr<ISba_Report> report;
    EXPECT_LT(TryCreate("UnknownGroup", report), 0);
    const std::string text = TakeErrorInfoTexts().description;
    EXPECT_NE(text.find(file + "; the groups are Transactions, WAN, Web,"), std::string::npos) << text;
    EXPECT_NE(text.find(", Vusers,"), std::string::npos) << text;
    fs::remove(file);
}

TEST_F(ReportManager, TheFilterStubsSucceedAndLeaveTheirOutValues) {
    // Marker values: S_OK comes back while start, end and value keep 77, 78 and 5. Callers must
    // not take them as answers from the filter.
    int32_t start = 77, end = 78;
    HRESULT value = 5;
    BSTR shown = nullptr;
    ASSERT_EQ(mgr_->GetGlobalFilter(&start, &end, &shown, &value), S_OK);
    // The string is the exception among the out values: it reads as empty text and is the caller's
    // to free.
    EXPECT_EQ(BstrToUtf8(shown), "");
    EXPECT_EQ(start, 77);
    EXPECT_EQ(end, 78);
    EXPECT_EQ(value, 5);
    SysFreeString(shown);

    value = 5;
    ASSERT_EQ(mgr_->SetGlobalFilter(1, 2, WideString("a,b").Get(), &value), S_OK);
    EXPECT_EQ(value, 5);
    BSTR list = nullptr;
    ASSERT_EQ(mgr_->GetTransactionsList(&list, result_.Get(), &value), S_OK);
    EXPECT_EQ(BstrToUtf8(list), "");
    EXPECT_EQ(value, 5);
    SysFreeString(list);

    // Not a stub like the filter methods: it returns an object, whose reference is released below.
    IDispatch* statistics = nullptr;
    ASSERT_EQ(mgr_->CreateStatistics(&statistics), S_OK);
    ASSERT_NE(statistics, nullptr);
    statistics->Release();
}

// Swaps the spreadsheet exporter for one that records its calls and leaves an empty file. The
// tests can then check which window goes to which file without producing a spreadsheet.
class ReportSpreadsheets : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        // The setter returns the exporter it replaces. That one is kept, because the exporter is
        // shared by the process and this lambda refers to the fixture, so it must be taken out
        // again before the fixture is gone.
        previous_ = SetGraphExcelExporter([this](TSba_ChartView& window, const std::string& file) {
            Exports.push_back({&window, file});
            // fopen does not make folders, so the file appears just when the report manager has
            // created the folder first.
            std::FILE* f = std::fopen(file.c_str(), "w");
            if (f) std::fclose(f);
        });
    }
    void TearDown() override {
        SetGraphExcelExporter(previous_);
        ReportsTest::TearDown();
    }
    // Refused input comes back as a text with S_OK; an empty text means nothing was refused.
    std::string OneExcel(const std::string& folder, const std::string& name, ISba_Report* report) {
        WideString text;
        EXPECT_EQ(mgr_->CreateOneExcel(WideString(folder).Get(), WideString(name).Get(), report, text.PutOut()), S_OK)
            << TakeErrorInfoTexts().description;
        return text.ToUtf8();
    }
    std::string AllExcels(const std::string& folder) {
        WideString text;
        EXPECT_EQ(mgr_->CreateAllExcels(WideString(folder).Get(), text.PutOut()), S_OK);
        return text.ToUtf8();
    }

    struct TExport {
        // Not owned, and used just to compare addresses with the reports' views.
        TSba_ChartView* Window;
        std::string File;
    };
    std::vector<TExport> Exports;
    test::TempDir out_;

private:
    TGraphExcelExporter previous_;
};

TEST_F(ReportSpreadsheets, TheChecksComeBackAsTextsAndEachGraphGoesToItsFile) {
    // Must run before the first Create, while the list is still empty.
    EXPECT_EQ(AllExcels(out_.file("all")), "Report list is empty");
    TComPtr<ISba_Report> first = Create("VuserStateGraph"), second = Create("ResponseTime");
    ASSERT_TRUE(first.Get() && second.Get());
    EXPECT_EQ(OneExcel("", "x", second.Get()), "Saving path is null");
    EXPECT_EQ(OneExcel(out_.file("d"), "", second.Get()), "Input Excel file name is null");
    // Both refusals came before the exporter was called.
    EXPECT_TRUE(Exports.empty());

    const std::string dir = out_.file("new/folder");
    // Neither level of the folder exists yet. With or without the closing slash the file lands in
    // the same folder, and no slash is doubled.
    EXPECT_EQ(OneExcel(dir + "/", "x", second.Get()), "");
    EXPECT_EQ(OneExcel(dir, "x.xls", second.Get()), "");
    ASSERT_EQ(Exports.size(), 2u);
    EXPECT_EQ(Exports[0].Window, Impl(second.Get()).GetView());
    EXPECT_EQ(Exports[0].File, dir + "/x.xls");
    // The extension is added even if the name already has it: "x.xls" becomes "x.xls.xls".
    EXPECT_EQ(Exports[1].File, dir + "/x.xls.xls");
    EXPECT_TRUE(fs::is_regular_file(dir + "/x.xls"));

    EXPECT_EQ(DeleteText(*mgr_, first.Get()), "");
    // The report object is still held here but has left the list, so the export refuses it with
    // the same text as DeleteGraph.
    EXPECT_EQ(OneExcel(dir, "y", first.Get()), "The requested report can not be found in the list");
}

TEST_F(ReportSpreadsheets, CorrelationGraphsWriteNothing) {
    TComPtr<ISba_Report> simple1 = Create("VuserStateGraph");
    TComPtr<ISba_Report> correlation = Create("UnderLoad");
    TComPtr<ISba_Report> simple2 = Create("ResponseTime");
    ASSERT_TRUE(simple1.Get() && correlation.Get() && simple2.Get());
    // Skipping a correlation graph also returns an empty text, so an empty text is no proof that a
    // file was written.
    EXPECT_EQ(OneExcel(out_.file("one"), "c", correlation.Get()), "");
    EXPECT_TRUE(Exports.empty());
    EXPECT_FALSE(fs::exists(out_.file("one/c.xls")));

    // A closing backslash counts as a separator too; the files land in the folder "all".
    EXPECT_EQ(AllExcels(out_.file("all") + "\\"), "");
    ASSERT_EQ(Exports.size(), 2u);
    EXPECT_EQ(Exports[0].File, out_.file("all") + "/Report1.xls");
    EXPECT_EQ(Exports[0].Window, Impl(simple1.Get()).GetView());
    // The number counts exported graphs, not list positions: the correlation graph in the middle
    // uses up none, so the third report goes to Report2.xls.
    EXPECT_EQ(Exports[1].File, out_.file("all") + "/Report2.xls");
    EXPECT_EQ(Exports[1].Window, Impl(simple2.Get()).GetView());
}

TEST_F(ReportManager, WithoutTheSpreadsheetExportTheExcelMethodsFail) {
    // Installs an empty exporter on creation and restores the earlier one on destruction, so it is
    // put back even when an assertion leaves the test early.
    struct TNoExporter {
        TGraphExcelExporter previous = SetGraphExcelExporter({});
        ~TNoExporter() { SetGraphExcelExporter(previous); }
    } none;
    TComPtr<ISba_Report> report = Create("VuserStateGraph");
    test::TempDir out;
    WideString text;
    // A missing exporter is a real failure code, unlike refused input, which returns S_OK with a
    // text.
    EXPECT_EQ(mgr_->CreateOneExcel(WideString(out.str()).Get(), WideString("x").Get(), report.Get(), text.PutOut()),
              E_NOTIMPL);
    EXPECT_EQ(TakeErrorInfoTexts().description, "The spreadsheet export is not available");
    EXPECT_EQ(mgr_->CreateAllExcels(WideString(out.str()).Get(), text.PutOut()), E_NOTIMPL);
}

}  // namespace
}  // namespace sba
