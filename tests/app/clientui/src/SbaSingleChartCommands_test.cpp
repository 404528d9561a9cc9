// The single chart window's drill-down and raw-data commands over in-memory graphs with a data
// source of their own: the values put into the filter, the way back when nothing is left, the
// busy state around the build, and the range the raw-data dialog offers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeMainWindow.h"
#include "FakeSingleGraph.h"
#include "MainWindowServices.h"
#include "RangeDlg.h"
#include "SbaContinuousDimension.h"
#include "SbaFilter.h"
#include "SbaRawData.h"
#include "SbaRelatedContinuousDimension.h"
#include "SbaResultMgr.h"
#include "SilentMessages.h"
#include "WaitDialog.h"

namespace sba {
namespace {

using test::TFakeInfoSpec;
using test::TSingleWindow;

// Message texts the commands showed, in order.
std::vector<std::string> ShownTexts(const TSilentMessageSpy& spy) {
    // Collects the texts recorded so far. Comparing the complete list lets a test notice an
    // additional message as well as a missing one.
    std::vector<std::string> texts;
    for (const TSilentMessageCall& call : spy.Calls()) texts.push_back(call.Text);
    return texts;
}

// The values of the graph's filter dimension Name ("-" when it has none).
std::vector<std::string> FilterValues(TSingleWindow& w, const std::string& name) {
    const TSba_Dimension* d = w.Data->GetFilter()->FindDimension(name);
    // A single "-" marks a dimension that is not in the filter, while an empty list means it is
    // there without values. The tests depend on telling the two apart.
    if (!d) return {"-"};
    std::vector<std::string> values;
    for (int32_t i = 0; i < d->GetCount(); ++i) {
        std::string text;
        d->GetValueText(i, text);
        values.push_back(text);
    }
    return values;
}

// A time-layout graph of one series named Name with the dimensions Dimensions.
void TimeGraph(TSingleWindow& w, const std::string& name, const std::vector<std::string>& dimensions) {
    // The data source, the series info and the attach follow in this order, so the window meets
    // complete data. Values such as Groups are set by the callers before they call this.
    w.Data->UseDataSource({"Host", "Transaction", "Component Type", "Location"}, 1, {});
    auto info = test::MakeSeriesInfo(TFakeInfoSpec{});
    // The name matters because drilling into a time graph takes the filter values from it, as the
    // split test shows.
    info->GetSeries(0)->Name = name;
    for (const std::string& d : dimensions) info->AddDimensionName(d);
    w.Data->AddInfo(std::move(info));
    w.Attach();
}

// Answers OK to the drill-down dialog (its preselected row), counting the forms asked.
class TAnswerDrillDown {
public:
    // The handler captures this object to count the forms, so the object has to stay in place
    // while the scope is active. Forms is declared before scope_ and is therefore initialised
    // before the handler can run.
    explicit TAnswerDrillDown(TModalResult answer = mrOk)
        : scope_([this, answer](const TDialogRequest& r) {
              // Only form dialogs are counted and given the chosen answer. Other requests get
              // IDOK, so a message box does not disturb the count.
              if (r.Kind == TDialogKind::ModalForm) ++Forms;
              return r.Kind == TDialogKind::ModalForm ? answer : IDOK;
          }) {}
    int Forms = 0;

private:
    TScopedModalAnswer scope_;
};

TEST(SingleChartDrillDown, NothingToDrillInto) {
    TSingleWindow w;
    TimeGraph(w, "a", {"Host"});
    TAnswerDrillDown answer;
    TSilentMessageSpy spy;
    // Groups was not filled here, unlike in the other drill-down tests, so no dimension is left to
    // offer. The command ends with the message, before any dialog or build.
    w.Form->DrillDown(0, -1);
    EXPECT_EQ(ShownTexts(spy), std::vector<std::string>{"No dimensions to drill down"});
    EXPECT_EQ(answer.Forms, 0);
    EXPECT_EQ(w.Data->Builds, 0);
}

TEST(SingleChartDrillDown, SeriesNameSplitOverTheDimensions) {
    TSingleWindow w;
    w.Data->Groups = {"Location"};
    // The name has three parts for two dimensions. The last part goes to the last dimension and
    // what remains stays together, so Host gets "a:b" and Transaction gets "c".
    TimeGraph(w, "a:b:c", {"Host", "Transaction"});
    // The fake is created after the graph was attached, so its lists contain only what the
    // drill-down itself sends.
    test::TFakeMainWindow main;
    TAnswerDrillDown answer;
    TSilentMessageSpy spy;
    // The chart is marked as saved so that losing the mark can be seen. Starting from an unsaved
    // chart would make the later check empty.
    w.Chart->SetSaved(true);
    w.Form->DrillDown(0, 2);
    EXPECT_EQ(answer.Forms, 1);
    EXPECT_EQ(spy.Count(), 0u);
    EXPECT_EQ(FilterValues(w, "Host"), std::vector<std::string>{"a:b"});
    EXPECT_EQ(FilterValues(w, "Transaction"), std::vector<std::string>{"c"});
    ASSERT_EQ(w.Data->GetAdditionalGroupBy()->Count(), 1);
    std::string group;
    w.Data->GetAdditionalGroupBy()->GetItem(0, group);
    EXPECT_EQ(group, "Location");
    EXPECT_EQ(w.Data->Builds, 1);
    EXPECT_EQ(w.Data->GetViewState(), 1);
    EXPECT_TRUE(w.Form->ActionClearFilter->Enabled);
    EXPECT_FALSE(w.Chart->GetSaved());
    EXPECT_EQ(w.Form->UndoSteps, std::vector<int32_t>{2});
    EXPECT_EQ(w.Form->ChangeCount, 1);
    EXPECT_EQ(main.Refreshes, 1);
    EXPECT_EQ(main.BreakdownPanelUpdates, std::vector<bool>{true});
    // Notifications 4 and 5 are the busy bracket around the build. The 2 comes before it, so it is
    // sent before the busy state starts.
    EXPECT_EQ(main.Notifications, (std::vector<int32_t>{2, 4, 5}));
    EXPECT_FALSE(w.Form->IsBusy());
    EXPECT_EQ(WaitDialog(), nullptr);
}

TEST(SingleChartDrillDown, CancelChangesNothing) {
    TSingleWindow w;
    w.Data->Groups = {"Location"};
    TimeGraph(w, "a", {"Host"});
    TAnswerDrillDown answer(mrCancel);
    w.Form->DrillDown(0, -1);
    // The dialog was shown once, so the unchanged filter is due to the answer and not to a command
    // that gave up earlier.
    EXPECT_EQ(answer.Forms, 1);
    EXPECT_EQ(w.Data->Builds, 0);
    EXPECT_EQ(FilterValues(w, "Host"), std::vector<std::string>{"-"});
    EXPECT_EQ(w.Data->GetAdditionalGroupBy()->Count(), 0);
}

TEST(SingleChartDrillDown, PageComponentTypeLeavesTheFilter) {
    struct Case {
        std::vector<std::string> Types;
        std::vector<std::string> After;
    } cases[] = {
        {{"Page"}, {"-"}},
        {{"Image"}, {"Image"}},
        {{"Page", "Image"}, {"Page", "Image"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Types.size());
        TSingleWindow w;
        w.Data->Groups = {"Location"};
        TimeGraph(w, "a", {"Host"});
        for (const std::string& type : c.Types) w.Data->AddFilterValue(std::string("Component Type"), type, false, false);
        TAnswerDrillDown answer;
        w.Form->DrillDown(0, -1);
        EXPECT_EQ(FilterValues(w, "Component Type"), c.After);
        // The drilled value arrives in the filter in all three cases, whatever happens to the
        // component type.
        EXPECT_EQ(FilterValues(w, "Host"), std::vector<std::string>{"a"});
    }
}

TEST(SingleChartDrillDown, PointLabelWithQuoteAndBracketIsFilteredAsItStands) {
    TSingleWindow w;
    w.Data->Groups = {"Location"};
    w.Data->UseDataSource({"Transaction", "Location"}, 1, {});
    auto info = std::make_unique<TSba_SeriesInfo>();
    // In this layout the values come from the point labels, so the filter must receive a label and
    // not the series name "Response".
    info->Layout = kCategoryLayout;
    info->AddDimensionName("Transaction");
    info->SeriesDimensions.Add("Transaction");
    info->PointDimensions.Add("Transaction");
    auto* series = new TSba_Series();
    series->Name = "Response";
    series->DisplayKind = sbBar;
    // The label with the quote and the bracket is added second, but sorting puts "it's" before
    // "plain". It must reach the filter character for character, with no escaping or cutting at
    // the special characters.
    for (const char* label : {"plain", "it's ]x;--"}) series->AddLabeledPoint(label, clAutoColor, 1, -1, -1);
    info->DisplayOptions.DisplayType = sbBar;
    info->AddSeries(series);
    w.Data->AddInfo(std::move(info));
    w.Attach();
    TAnswerDrillDown answer;
    w.Form->DrillDown(0, 0);  // the dialog preselects row 0: the sorted rows put the label first
    EXPECT_EQ(FilterValues(w, "Transaction"), std::vector<std::string>{"it's ]x;--"});
}

TEST(SingleChartDrillDown, NoDataPutsFilterAndGroupByBack) {
    TSingleWindow w;
    w.Data->Groups = {"Location"};
    TimeGraph(w, "a", {"Host"});
    // An earlier filter value and group are put in first. Undoing the drill-down must bring these
    // back, and simply clearing the filter would lose them.
    w.Data->AddFilterValue("Transaction", std::string("kept"), false, false);
    w.Data->GetAdditionalGroupBy()->Add("Transaction");
    // A build status other than 0 plays the part of a build that found no data.
    w.Data->BuildStatus = 1;
    test::TFakeMainWindow main;
    TAnswerDrillDown answer;
    TSilentMessageSpy spy;
    w.Chart->SetSaved(true);
    w.Form->DrillDown(0, -1);
    EXPECT_EQ(ShownTexts(spy), std::vector<std::string>{"No data available for current settings. Resetting"});
    EXPECT_EQ(FilterValues(w, "Host"), std::vector<std::string>{"-"});
    EXPECT_EQ(FilterValues(w, "Transaction"), std::vector<std::string>{"kept"});
    ASSERT_EQ(w.Data->GetAdditionalGroupBy()->Count(), 1);
    EXPECT_EQ(w.Data->Builds, 2);  // the drilled graph, then the graph put back
    // The graph ends where it started, so it still counts as saved, leaves no undo step and causes
    // no refresh of the other views.
    EXPECT_TRUE(w.Chart->GetSaved());
    EXPECT_TRUE(w.Form->UndoSteps.empty());
    EXPECT_EQ(main.Refreshes, 0);
    EXPECT_FALSE(w.Form->IsBusy());
}

TEST(SingleChartDrillDown, BusyStateAndWaitDialogEndWhenTheBuildRaises) {
    TSingleWindow w;
    w.Data->Groups = {"Location"};
    TimeGraph(w, "a", {"Host"});
    bool waitShown = false;
    // The hook runs in the middle of the build, the only moment when the wait dialog and the busy
    // state can be observed. It notes both and then raises, to test the way out.
    w.Data->OnBuild = [&] {
        waitShown = WaitDialog() != nullptr && w.Form->IsBusy();
        throw EInOutError("lost connection");
    };
    TAnswerDrillDown answer;
    // The error reaches the caller unchanged, and the wait dialog and busy state must be gone all
    // the same. Code between showing and hiding them therefore has to clean up on exceptions too.
    EXPECT_THROW(w.Form->DrillDown(0, -1), EInOutError);
    EXPECT_TRUE(waitShown);
    EXPECT_FALSE(w.Form->IsBusy());
    EXPECT_EQ(WaitDialog(), nullptr);
}

// ---- Raw data

// A graph whose raw data runs over Dimension.
class TRawGraph {
public:
    // The data source holds a plain pointer to the dimension, and this object owns it. The raw
    // data is attached to the graph before the window is, so the window finds it there when it
    // decides on the command.
    explicit TRawGraph(std::unique_ptr<TSba_Dimension> dimension) : dimension_(std::move(dimension)) {
        w.Data->UseDataSource({}, 1, {});
        w.Data->Data->RawDataDimension = dimension_.get();
        w.Data->RawData = std::make_unique<TSba_RawData>(w.Data->Data.get());
        w.Data->Result = result.Get();
        w.Data->AddInfo(TFakeInfoSpec{});
        w.Attach();
    }
    // Runs the command; the dialog is read and answered with Answer.
    void Run(TModalResult answer) {
        // The dialog's fields are copied while it is open, since the tests look at them after the
        // command has returned. The handler applies only for the length of this call.
        TScopedModalAnswer scope([&](const TDialogRequest& r) {
            if (r.Kind != TDialogKind::ModalForm) return IDOK;
            auto* d = dynamic_cast<TRangeDialog*>(r.Form);
            // A different form is cancelled and nothing is copied. The members then keep their
            // starting values and the expectations fail clearly.
            if (!d) return mrCancel;
            Caption = d->Caption;
            HelpContext = d->HelpContext;
            Label = d->Label1->Caption;
            From = d->FromEdit->Text;
            To = d->ToEdit->Text;
            FromValue = d->FromValue;
            ToValue = d->ToValue;
            // The global count is read while the dialog is up, so a test can compare it with the
            // values before and after.
            Counter = ModalDialogCount;
            return answer;
        });
        w.Form->ActionRawData->Execute();
    }

    TSingleWindow w;
    test::TFakeResult result{0, 600};
    std::string Caption, Label, From, To;
    int HelpContext = 0;
    // The starting value of -1 cannot be mistaken for a range that begins at 0, so a dialog that
    // never opened shows up in the checks.
    float FromValue = -1, ToValue = -1;
    int32_t Counter = 0;

private:
    std::unique_ptr<TSba_Dimension> dimension_;
};

std::unique_ptr<TSba_Dimension> TimeDimension() {
    auto d = std::make_unique<TSba_ContinuousDimension>("Scenario Elapsed Time", "", nullptr);
    d->AddRange(0, 600);
    return d;
}

TEST(SingleChartRawData, NotAvailable) {
    TSingleWindow w;
    w.Data->AddInfo(TFakeInfoSpec{});
    w.Attach();
    TSilentMessageSpy spy;
    // The command is enabled by hand because a disabled one would not run, and the message could
    // not be reached.
    w.Form->ActionRawData->Enabled = true;
    w.Form->ActionRawData->Execute();
    EXPECT_EQ(ShownTexts(spy), std::vector<std::string>{"No raw data available for this graph"});
}

TEST(SingleChartRawData, TimeRangeNarrowedByTheSessionsTimeFilter) {
    struct Case {
        bool Filter;
        bool VuserEventMeter;
        float From, To;
    } cases[] = {{false, false, 0, 600}, {true, false, 100, 500}, {true, true, 0, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Filter) + std::to_string(c.VuserEventMeter));
        TRawGraph g(TimeDimension());
        // The filter is changed after the window has been attached. The dialog has to show it
        // anyway, so the range is worked out when the command runs.
        g.result.Manager().DataConfig.FilterEdge = c.Filter;
        g.result.Manager().DataConfig.FSartTime = 100;
        g.result.Manager().DataConfig.FEndTime = 500;
        if (c.VuserEventMeter) g.w.Data->Data->MainFactTableName = "VuserEvent_meter";
        EXPECT_TRUE(g.w.Form->ActionRawData->Enabled);
        const int32_t before = ModalDialogCount;
        // Cancelling ends the command before it loads anything, which matters because this source
        // has no database behind it.
        g.Run(mrCancel);
        EXPECT_EQ(g.Caption, "Raw Data");
        EXPECT_EQ(g.HelpContext, 562);
        EXPECT_EQ(g.Label, "From: (Scenario Elapsed Time)");
        EXPECT_FLOAT_EQ(g.FromValue, c.From);
        EXPECT_FLOAT_EQ(g.ToValue, c.To);
        // The value is in seconds and shown as hours, minutes and seconds: 100 is one minute and
        // 40 seconds, hence "000:01:40".
        EXPECT_EQ(g.From, c.From == 0 ? "000:00:00" : "000:01:40");
        EXPECT_EQ(g.Counter, before + 1);
        EXPECT_EQ(ModalDialogCount, before);
        EXPECT_FALSE(g.w.Form->IsBusy());
    }
}

TEST(SingleChartRawData, NumberRangeOverAllValues) {
    auto d = std::make_unique<TSba_RelatedContinuousDimension>("Vuser Load", "", nullptr);
    // The smallest start comes from the second record, so a From of 1 shows that all records are
    // looked at and not just the first. The values appear as plain numbers, not as times.
    d->AddRecord({"a", 2, 5});
    d->AddRecord({"b", 1, 9});
    TRawGraph g(std::move(d));
    g.Run(mrCancel);
    EXPECT_EQ(g.Label, "From: (Vuser Load)");
    EXPECT_EQ(g.From, "1");
    EXPECT_EQ(g.To, "10");
    EXPECT_FLOAT_EQ(g.FromValue, 1);
    EXPECT_FLOAT_EQ(g.ToValue, 10);
}

TEST(SingleChartRawData, FailedLoadEndsTheBusyState) {
    TRawGraph g(TimeDimension());
    // Created after the graph is attached, so the list holds the notifications of the command
    // alone.
    test::TFakeMainWindow main;
    const int32_t before = ModalDialogCount;
    // Only the fact that an error comes out is fixed here, not its type. What counts is the state
    // after it: no busy window, no wait dialog and the dialog count back at its old value.
    EXPECT_ANY_THROW(g.Run(mrOk));  // the data source has no database to read from
    EXPECT_FALSE(g.w.Form->IsBusy());
    EXPECT_EQ(WaitDialog(), nullptr);
    EXPECT_EQ(ModalDialogCount, before);
    // The 5 must follow the 4 even though the load failed, or the main window would be left
    // believing the graph is still busy.
    EXPECT_EQ(main.Notifications, (std::vector<int32_t>{4, 5}));
}

}  // namespace
}  // namespace sba
