/*
 * Runs the main window's graph commands against a fixture window and compares what the user would
 * have seen: messages, offered graphs and open tabs. The tests add graph tabs, let Record answer
 * the modal dialogs, run a command and then read the TShown it filled. They cover which graphs may
 * be merged or correlated, how a graph is found by its template, and how a template without data
 * is refused. The answer object must stay alive while a command runs, since it is what receives
 * the dialogs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Dialogs.h"
#include "MainWindowFixture.h"
#include "MainWindowGraphs.h"
#include "MainWindowServices.h"
#include "OverlayDialog.h"
#include "PrivateInstallation.h"
#include "SbaChartTemplate.h"

namespace sba {
namespace {

using test::TMainWindowFixture;

// What the user was shown: message texts, and for the merge dialog the graphs it offered.
struct TShown {
    std::vector<std::string> Messages;
    std::vector<std::string> Offered;
    int Dialogs = 0;
    TModalResult DialogAnswer = mrCancel;
};

// Answers modal requests while the returned object lives. The merge dialog is counted, its list
// copied and DialogAnswer returned; other requests are kept as message texts and answered with OK.
// The lambda holds a reference, so shown must outlive the result.
TScopedModalAnswer Record(TShown& shown) {
    return TScopedModalAnswer([&shown](const TDialogRequest& r) -> int32_t {
        if (auto* dialog = dynamic_cast<TOverlayDlg*>(r.Form)) {
            ++shown.Dialogs;
            for (int i = 0; i < dialog->OverlayCombo->Items.Count(); ++i) shown.Offered.push_back(dialog->OverlayCombo->Items[i]);
            // Accepting the dialog picks correlation, so a test that sets mrOk goes down that path
            // and not through a plain overlay.
            if (shown.DialogAnswer == mrOk) dialog->RadioCorrelate->Checked = true;
            return shown.DialogAnswer;
        }
        shown.Messages.push_back(r.Text);
        return IDOK;
    });
}

// GetDisplayOptions is read into a local, so the changed type has to be written back to take
// effect.
void SetDisplay(test::TTestChartForm* window, TDisplayType type) {
    TDisplayOptions options = window->GetChart()->GetDisplayOptions();
    options.DisplayType = type;
    window->GetChart()->SetDisplayOptions(options);
}

// Graph types 1, 3 and 4 are refused as the base before any dialog opens, by both the merge and
// the overlay command, which is why the same message is expected twice.
TEST(MainWindowGraphs, ComplexGraphsCannotBeMergeBases) {
    for (uint8_t type : {1, 3, 4}) {
        SCOPED_TRACE(type);
        TMainWindowFixture f;
        f.AddGraph("Other");
        test::TTestChartForm* base = f.AddGraph("Base", true, -1, "Graph", type);
        f.Main.GraphsPages->SetActivePage(f.Main.GraphsPages->Pages(1));
        ASSERT_EQ(ActiveTabView(&f.Main), base);
        TShown shown;
        auto answer = Record(shown);
        MergeGraphs(&f.Main);
        CreateWanOverlay(&f.Main);
        EXPECT_EQ(shown.Messages, (std::vector<std::string>(2, "Overlay of complex graphs not currently supported")));
        EXPECT_EQ(shown.Dialogs, 0);
    }
    for (uint8_t type : {0, 2, 5, 6, 7}) EXPECT_TRUE(IsMergeableBase(type)) << int(type);
}

// Of the seven graphs two are offered. Bar and Pie fail by display type, Hourly by its
// granularity, Correlate by its graph type 1, and Base is the graph being merged into.
TEST(MainWindowGraphs, OnlyLineLikeGraphsOfTheSameGranularityAreOffered) {
    TMainWindowFixture f;
    SetDisplay(f.AddGraph("Line"), sbLine);
    SetDisplay(f.AddGraph("Bar"), sbBar);
    SetDisplay(f.AddGraph("Pie"), sbPie);
    SetDisplay(f.AddGraph("Area"), sbArea);
    test::TTestChartForm* hourly = f.AddGraph("Hourly");
    SetDisplay(hourly, sbLine);
    static_cast<test::TFakeChartData*>(hourly->GetChart()->GetChartData())->GranularityName = "Hours";
    SetDisplay(f.AddGraph("Correlate", true, -1, "Graph", 1), sbLine);
    SetDisplay(f.AddGraph("Base"), sbLine);
    TShown shown;
    auto answer = Record(shown);
    MergeGraphs(&f.Main);
    EXPECT_EQ(shown.Offered, (std::vector<std::string>{"Line", "Area"}));
    EXPECT_TRUE(shown.Messages.empty());
    // The dialog was cancelled, so no merged graph may have been added to the seven.
    EXPECT_EQ(f.Main.GraphsPages->PageCount(), 7);
}

// When no other graph qualifies, the user gets a message instead of a dialog with an empty list.
TEST(MainWindowGraphs, MergeWithoutCandidatesSaysSo) {
    TMainWindowFixture f;
    SetDisplay(f.AddGraph("Bar"), sbBar);
    SetDisplay(f.AddGraph("Base"), sbLine);
    TShown shown;
    auto answer = Record(shown);
    MergeGraphs(&f.Main);
    EXPECT_EQ(shown.Messages, std::vector<std::string>{"No graphs can be overlaid."});
    EXPECT_EQ(shown.Dialogs, 0);
}

// Correlation compares other graphs with a single line. A base with two series passes the dialog,
// is then refused with a message, and no new tab appears.
TEST(MainWindowGraphs, CorrelationNeedsAOneLineBase) {
    TMainWindowFixture f;
    SetDisplay(f.AddGraph("Other"), sbLine);
    auto* base = f.MakeWindow("Base", "Graph", 0, 2);
    SetDisplay(base, sbLine);
    AddGraphTab(&f.Main, base, true, -1, false);
    ASSERT_EQ(base->MainChart->SeriesCount(), 2);
    TShown shown;
    shown.DialogAnswer = mrOk;
    auto answer = Record(shown);
    MergeGraphs(&f.Main);
    EXPECT_EQ(shown.Messages, std::vector<std::string>{
                                  "Set the Filter for the current graph to show only one line to be the base for the "
                                  "correlation"});
    EXPECT_EQ(f.Main.GraphsPages->PageCount(), 2);
}

// An open graph is found by its template name and activated without opening another tab.
TEST(MainWindowGraphs, SelectGraphByTemplateFindsAnOpenGraph) {
    test::TPrivateInstallation install;
    TMainWindowFixture f;
    f.AddGraph("First", true, -1, "Hits");
    test::TTestChartForm* second = f.AddGraph("Second", true, -1, "Errors");
    f.AddGraph("Third", true, -1, "Other");
    // A summary node comes before the graphs: the search starts at the third node.
    f.Main.GraphsTreeView->Insert(f.Node(0), "Summary Report");
    install.WriteData("Errors.def", "[BasicInfo]\nTitle=Errors\nTemplateName=Errors\nChartType=Simple Graph\n");
    SetGraphsTreeChangeHandler(&f.Main, true);
    TShown shown;
    auto answer = Record(shown);
    EXPECT_TRUE(SelectGraphByTemplate(&f.Main, "Errors"));
    EXPECT_EQ(ActiveTabView(&f.Main), second);
    EXPECT_EQ(f.Main.GraphsPages->PageCount(), 3);
    EXPECT_TRUE(SelectGraphByTemplate(&f.Main, "Errors"));  // the active one
    EXPECT_TRUE(shown.Messages.empty());
    // Names that are no plain path component are missing graphs.
    for (const char* name : {"../Errors", "a/b", "", ".."}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(SelectGraphByTemplate(&f.Main, name));
        EXPECT_FALSE(NewGraphFromSummaryLink(&f.Main, name, "", "", ""));
    }
    EXPECT_EQ(f.Main.GraphsPages->PageCount(), 3);
}

// A refused template leaves no tab behind and the window no longer busy, so the user can go on
// working.
TEST(MainWindowGraphs, AGraphFromATemplateWithoutDataIsRefused) {
    TMainWindowFixture f;
    TSba_ChartTemplate tmpl;
    tmpl.Title = "Hits per Second";
    tmpl.EventName = "mic_conn";
    TShown shown;
    auto answer = Record(shown);
    AddGraphFromTemplate(&f.Main, tmpl, {});
    // Without a factory the graph cannot be made either.
    tmpl.EventName.clear();
    AddGraphFromTemplate(&f.Main, tmpl, {});
    EXPECT_EQ(shown.Messages, (std::vector<std::string>(2, "No data available for graph Hits per Second")));
    EXPECT_EQ(f.Main.GraphsPages->PageCount(), 0);
    EXPECT_FALSE(f.Main.Busy);
}

}  // namespace
}  // namespace sba
