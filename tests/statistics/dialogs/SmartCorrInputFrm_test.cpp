// The "Auto Correlate" dialog, its options page and the information box, through their state
// and the modal-answer hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MemoMsg.h"
#include "SbaSettings.h"
#include "SilentMessages.h"
#include "SmartCorrFixtures.h"
#include "SmartCorrInputFrm.h"

namespace sba {
namespace {

using test::TFakeSmartCorrWindow;

TStringList ListOf(std::initializer_list<const char*> items) {
    TStringList list;
    for (const char* s : items) list.Add(s);
    return list;
}

using test::Minute;
// A sawtooth of period 7 on a slow climb: Ramp(6) is 6.6 and Ramp(7) is 0.7.
double Ramp(int i) { return i % 7 + i / 10.0; }

// A dialog initialised on three measurements of 101 points, a minute apart, so the data spans 0 to
// 6000 s, the default range. The line names, the name list and the three scales must stay in the
// same order, because `index` picks a measurement by its position in them.
struct TDialog {
    explicit TDialog(int index = 2, std::initializer_list<const char*> categories = {"A", "B", "C"},
                     int numUnchecked = 1, bool checkCurrent = false, double fromTime = 0, double toTime = 6000) {
        for (const char* name : {"Zeta", "alpha", "Mid"}) window.AddLine(name, 101, Minute, Ramp);
        dialog = MakeComponent<TSmartCorrInputForm>(nullptr);
        // The end time goes in before the start time. The 7500 further on lies past the last data
        // point, which lets the tests below accept ranges that end after 6000 s.
        dialog->Init(&window, test::PlainScales(3), true, toTime, fromTime, 60, 7500, 0, 0,
                     ListOf({"Zeta", "alpha", "Mid"}), index, nullptr, numUnchecked, ListOf(categories),
                     checkCurrent, true, false, 0.125, 5, 5);
        // Unticked after Init, so that selecting another measurement leaves the range alone and
        // the texts set by a test stay in place.
        dialog->TimeRangePage->CheckboxAutoSuggest->Checked = false;
    }
    TSmartCorrOptionsForm& Options() { return *dialog->OptionsPage; }
    // Texts as typed, with the page's edit handlers held off.
    void SetRange(const std::string& from, const std::string& to) {
        // Ready stays off across both assignments, so the page does not react to a new start
        // paired with the old end. That also lets a test leave an inverted range standing until OK
        // is clicked.
        dialog->TimeRangePage->Ready = false;
        dialog->TimeRangePage->FromEdit->Text = from;
        dialog->TimeRangePage->ToEdit->Text = to;
        dialog->TimeRangePage->Ready = true;
    }

    // Declared before the dialog, which is given its address: members are destroyed in reverse
    // order, so the dialog goes first and does not outlive the window it points to.
    TFakeSmartCorrWindow window;
    TComponentPtr<TSmartCorrInputForm> dialog;
};

std::vector<bool> Checks(const TCheckListBox& list) {
    std::vector<bool> checks;
    for (int i = 0; i < list.Items.Count(); ++i) checks.push_back(list.Checked(i));
    return checks;
}

// Index 2 means "Mid" in the order the names were passed in, while the combo shows them sorted as
// alpha, Mid, Zeta. A combo position is therefore not a measurement index, and the form has to go
// through the name.
TEST(SmartCorrInput, InitSelectsTheMeasurementAndMakesThePages) {
    TDialog d;
    TSmartCorrInputForm& f = *d.dialog;
    EXPECT_EQ(f.Caption(), "Auto Correlate");
    EXPECT_EQ(f.SelectedName, "Mid");
    EXPECT_EQ(f.SelectLineCombo->Text(), "Mid");
    EXPECT_EQ(f.SelectLineCombo->Items[0], "alpha");  // sorted
    EXPECT_EQ(f.TimeRangePage->SelectedIndex, 2);
    // Names keeps the caller's order, which is what SelectedIndex counts in: "Zeta" is 0 here but
    // last in the combo.
    EXPECT_EQ(f.Names[0], "Zeta");

    // Choosing in the combo must reach the page as well: the index becomes 0 and the chart shows
    // series 0 in place of series 2.
    f.SelectLineCombo->Select(f.SelectLineCombo->Items.IndexOf("Zeta"));
    EXPECT_EQ(f.SelectedName, "Zeta");
    EXPECT_EQ(f.TimeRangePage->SelectedIndex, 0);
    EXPECT_TRUE(f.TimeRangePage->Chart1->Series(0)->Active);
    EXPECT_FALSE(f.TimeRangePage->Chart1->Series(2)->Active);

    ASSERT_EQ(f.PageControl1->PageCount(), 2);
    EXPECT_EQ(f.TimeRangeSheet->Name, "tsSmartCorrTimeRange");
    EXPECT_EQ(f.TimeRangeSheet->Caption(), "Time Range");
    EXPECT_EQ(f.TimeRangeSheet->PageIndex(), 0);
    EXPECT_EQ(f.OptionsSheet->Name, "tsSmartCorrOptions");
    EXPECT_EQ(f.OptionsSheet->Caption(), "Correlation Options");
    EXPECT_EQ(f.OptionsSheet->PageIndex(), 1);
    EXPECT_EQ(f.TimeRangePage->Parent(), f.TimeRangeSheet);
    EXPECT_EQ(f.HelpContext, 605);
    // The form's help context follows the active tab, 605 for the time range and 606 for the
    // options, and the help button sends the value current at the click.
    f.PageControl1->SelectTab(1);
    EXPECT_EQ(f.HelpContext, 606);
    EXPECT_EQ(f.OptionsPage->HelpContext, 606);
    f.HelpBtn->Click();
    EXPECT_EQ(Application().LastHelpData, 606);
    f.PageControl1->SelectTab(0);
    EXPECT_EQ(f.HelpContext, 605);

    // An index of -1 falls back to the first measurement as passed in, "Zeta", not to the first
    // one in sorted order.
    TDialog first(-1);
    EXPECT_EQ(first.dialog->SelectedName, "Zeta");
    EXPECT_EQ(first.dialog->TimeRangePage->SelectedIndex, 0);
}

// Row 0 of the list box is the current graph and the categories follow it, so category k sits in
// row k + 1. The first numUnchecked categories start without a tick: with 3 categories and 1
// unchecked, A is clear while B and C are ticked.
TEST(SmartCorrInput, CategoriesOfTheOptionsPage) {
    struct TCase {
        std::vector<const char*> categories;
        int numUnchecked;
        bool checkCurrent;
        std::vector<bool> checks;
        bool enabled;
    };
    // The third case leaves all three categories clear, so "Current Graph" is ticked although
    // checkCurrent is false. Without categories it is the one row, ticked, and the list is
    // disabled so the tick cannot be removed.
    const TCase cases[] = {
        {{"A", "B", "C"}, 1, false, {false, false, true, true}, true},
        {{"A", "B", "C"}, 1, true, {true, false, true, true}, true},
        {{"A", "B", "C"}, 3, false, {true, false, false, false}, true},
        {{}, 0, false, {true}, false},
    };
    for (const TCase& c : cases) {
        TSmartCorrOptionsForm page;
        TStringList categories;
        for (const char* s : c.categories) categories.Add(s);
        page.Init(c.numUnchecked, categories, c.checkCurrent, true, false, 0.5, 5, 5);
        EXPECT_EQ(page.SelectGraphsListBox->Items[0], "Current Graph");
        EXPECT_EQ(Checks(*page.SelectGraphsListBox), c.checks) << c.numUnchecked << c.checkCurrent;
        EXPECT_EQ(page.SelectGraphsListBox->Enabled, c.enabled);
    }
}

TEST(SmartCorrInput, OkReadsTheChoices) {
    // The automatic interval: about 1000 intervals, never below 5 s, halves to even.
    struct TInterval {
        const char* from;
        const char* to;
        int granularity;
    };
    // The spans are 7200, 3000, 6500 and 7500 s. Divided by 1000 they give 7.2, 3, 6.5 and 7.5,
    // hence 7, the floor of 5, then 6 and 8, where both halves go to the even neighbour.
    for (const TInterval& c : {TInterval{"000:01:40", "002:01:40", 7}, TInterval{"000:00:00", "000:50:00", 5},
                               TInterval{"000:01:40", "001:50:00", 6}, TInterval{"000:00:00", "002:05:00", 8}}) {
        TDialog d;
        d.SetRange(c.from, c.to);
        d.dialog->OkBtnClick(d.dialog->OkBtn);
        EXPECT_EQ(d.dialog->ModalResult, mrOk) << c.to;
        EXPECT_EQ(d.dialog->Granularity, c.granularity) << c.to;
        EXPECT_EQ(d.dialog->TopCount, 5);
        // This value marks the correlation limit as not in use while the top count is the chosen
        // criterion.
        EXPECT_EQ(d.dialog->GoodCorr, -2147483647.0);
        // The vector has one entry per list box row, so entry 0 is "Current Graph" and the
        // categories start at entry 1.
        EXPECT_EQ(d.dialog->CheckedCategories, (std::vector<bool>{false, false, true, true}));
        EXPECT_EQ(d.dialog->PageControl1->ActivePage(), d.dialog->TimeRangeSheet);
    }
    TDialog d;
    d.SetRange("000:01:40", "002:01:40");
    TSmartCorrOptionsForm& o = d.Options();
    // With the user's own interval chosen, the typed 12 is taken as it stands; the automatic rule
    // would give 7 for this 7200 s range.
    o.UserGranuRadio->Checked = true;
    o.GranuEdit->Text = "12";
    o.TopEdit->Text = "8";
    d.dialog->OkBtnClick(d.dialog->OkBtn);
    EXPECT_EQ(d.dialog->ModalResult, mrOk);
    EXPECT_EQ(d.dialog->Granularity, 12);
    EXPECT_EQ(d.dialog->TopCount, 8);
    // 1 min 40 s is 100 s, and 2 h 1 min 40 s is 7300 s.
    EXPECT_EQ(d.dialog->FromTime, 100.0f);
    EXPECT_EQ(d.dialog->ToTime, 7300.0f);

    d.dialog->ModalResult = mrNone;
    // The two criteria exclude each other: choosing the correlation limit turns TopCount into -1,
    // although its edit still holds 8. The limit is typed in percent and stored as a fraction, 35
    // becoming 0.35.
    o.GoodCorrRadio->Checked = true;
    o.GoodCorrValueEdit->Text = "35";
    d.dialog->OkBtnClick(d.dialog->OkBtn);
    EXPECT_EQ(d.dialog->TopCount, -1);
    EXPECT_EQ(d.dialog->GoodCorr, 0.35);
}

TEST(SmartCorrInput, OkKeepsTheDialogOpen) {
    // A global switch: the refusals below are then recorded without being asked. It is put back at
    // the end because other tests read it too.
    HideMessages = true;
    {
        TDialog d;
        // With no measurement selected there is nothing to correlate, so OK ends the dialog as a
        // cancel instead of keeping it open.
        d.dialog->SelectLineCombo->SetItemIndex(-1);
        d.dialog->OkBtnClick(d.dialog->OkBtn);
        EXPECT_EQ(d.dialog->ModalResult, mrCancel);
    }
    {
        // The single category starts unticked, which makes Init tick "Current Graph". Clearing row
        // 0 then leaves no row ticked, OK is refused, and the options sheet comes forward to show
        // where the choice is lacking.
        TDialog d(2, {"A"}, 1, false);
        d.Options().SelectGraphsListBox->SetChecked(0, false);
        d.dialog->OkBtnClick(d.dialog->OkBtn);
        EXPECT_EQ(d.dialog->ModalResult, mrNone);
        EXPECT_EQ(d.dialog->PageControl1->ActivePage(), d.dialog->OptionsSheet);
        EXPECT_TRUE(d.dialog->CheckedCategories.empty());
    }
    {
        TDialog d;
        // The start, 1200 s, lies after the end, 600 s. The refusal leaves the time-range sheet in
        // front.
        d.SetRange("000:20:00", "000:10:00");
        d.dialog->OkBtnClick(d.dialog->OkBtn);
        EXPECT_EQ(d.dialog->ModalResult, mrNone);
        EXPECT_EQ(d.dialog->PageControl1->ActivePage(), d.dialog->TimeRangeSheet);
    }
    {
        TDialog d;
        d.Options().UserGranuRadio->Checked = true;
        // An interval of 0 is below the smallest accepted value, so the options page's own check
        // stops OK.
        d.Options().GranuEdit->Text = "0";
        d.dialog->OkBtnClick(d.dialog->OkBtn);
        EXPECT_EQ(d.dialog->ModalResult, mrNone);
    }
    HideMessages = false;
}

TEST(SmartCorrInput, ShownModallyThroughTheHook) {
    TDialog d;
    d.SetRange("000:00:00", "000:50:00");
    // The hook answers mrNone, yet ShowModal returns mrOk: the result comes from the click on OK
    // inside the hook. The cast skips requests that do not carry this form.
    TScopedModalAnswer answer([](const TDialogRequest& r) {
        if (auto* f = dynamic_cast<TSmartCorrInputForm*>(r.Form)) f->OkBtn->Click();
        return mrNone;
    });
    EXPECT_EQ(d.dialog->ShowModal(), mrOk);
    EXPECT_TRUE(d.dialog->TimeRangePage->Visible);
    // 3000 s over 1000 intervals would be 3 s, raised to the floor of 5.
    EXPECT_EQ(d.dialog->Granularity, 5);
}

TEST(SmartCorrOptions, ValidationOfTheEdits) {
    HideMessages = false;
    // Answers the message boxes that the refused inputs below put up.
    TScopedModalAnswer answer([](const TDialogRequest&) { return IDOK; });
    TSmartCorrOptionsForm page;
    page.Init(0, ListOf({"A"}), false, true, false, 0.125, 5, 5);
    // The limit is shown in whole percent: 0.125 is 12.5 %, displayed as 12.
    EXPECT_EQ(static_cast<std::string>(page.GoodCorrValueEdit->Text), "12");

    // One row types a text into an edit and calls the page's check for it. A null message means
    // the text is accepted; `reset` is what the edit must hold afterwards, in either case.
    struct TCase {
        TEdit* edit;
        bool (TSmartCorrOptionsForm::*check)();
        const char* text;
        bool valid;
        TSilentMessageKind kind;
        const char* message;
        const char* reset;
    };
    const char* round = "Input should be a round number greater than 0";
    const char* range = "Correlation convergence value must be within the range of 0 to 100";
    // A refused interval or count goes back to 5, a refused limit to 50 and not to the 12 it
    // started with. The upper bound is inclusive, as 100 passes and 100.1 does not. A bad count is
    // reported through ShowMessage, the other two through MessageBox.
    const TCase cases[] = {
        {page.GranuEdit, &TSmartCorrOptionsForm::GetGranularity, "2.5", false, TSilentMessageKind::MessageBox, round, "5"},
        {page.GranuEdit, &TSmartCorrOptionsForm::GetGranularity, "0", false, TSilentMessageKind::MessageBox, round, "5"},
        {page.GranuEdit, &TSmartCorrOptionsForm::GetGranularity, "30", true, {}, nullptr, "30"},
        {page.TopEdit, &TSmartCorrOptionsForm::GetTopCount, "x", false, TSilentMessageKind::ShowMessage, round, "5"},
        {page.TopEdit, &TSmartCorrOptionsForm::GetTopCount, "8", true, {}, nullptr, "8"},
        {page.GoodCorrValueEdit, &TSmartCorrOptionsForm::GetGoodCorrValue, "100", true, {}, nullptr, "100"},
        {page.GoodCorrValueEdit, &TSmartCorrOptionsForm::GetGoodCorrValue, "100.1", false, TSilentMessageKind::MessageBox, range, "50"},
        {page.GoodCorrValueEdit, &TSmartCorrOptionsForm::GetGoodCorrValue, "abc", false, TSilentMessageKind::MessageBox, range, "50"},
    };
    for (const TCase& c : cases) {
        c.edit->Text = c.text;
        // A new spy for each row, so its count covers this row's check alone.
        TSilentMessageSpy spy;
        EXPECT_EQ((page.*c.check)(), c.valid) << c.text;
        EXPECT_EQ(static_cast<std::string>(c.edit->Text), c.reset) << c.text;
        ASSERT_EQ(spy.Count(), c.message ? 1u : 0u) << c.text;
        // Accepted texts record no call, so there is no Calls()[0] to look at.
        if (!c.message) continue;
        EXPECT_EQ(spy.Calls()[0].Kind, c.kind) << c.text;
        EXPECT_EQ(spy.Calls()[0].Text, c.message) << c.text;
        EXPECT_TRUE(spy.Calls()[0].Asked) << c.text;
        // The refused edit gets the focus back, ready for retyping.
        EXPECT_TRUE(c.edit->Focused()) << c.text;
    }

    HideMessages = true;
    TSilentMessageSpy spy;
    page.GranuEdit->Text = "-3";
    EXPECT_FALSE(page.GetGranularity());
    ASSERT_EQ(spy.Count(), 1u);
    // With messages hidden the refusal is still recorded, but nobody was asked.
    EXPECT_FALSE(spy.Calls()[0].Asked);
    HideMessages = false;

    // The radio buttons enable the edit of their option.
    page.FormShow(&page);
    // The edit of the option not chosen is disabled and also painted in the button colour, so that
    // it looks inactive.
    page.GoodCorrRadio->Click();
    EXPECT_TRUE(page.GoodCorrValueEdit->Enabled);
    EXPECT_FALSE(page.TopEdit->Enabled);
    EXPECT_EQ(page.TopEdit->Color, clBtnFace);
    page.UserGranuRadio->Click();
    EXPECT_TRUE(page.GranuEdit->Enabled);
    EXPECT_TRUE(page.GranuEdit->Focused());
    page.AutoGranuRadio->Click();
    EXPECT_FALSE(page.GranuEdit->Enabled);
}

TEST(MemoMsg, EmptyBoxClosesUnseen) {
    TScopedModalAnswer answer([](const TDialogRequest&) { return mrNone; });
    TMemoMsgForm box;
    // A null list leaves the box without lines. ShowModal then returns mrCancel although the hook
    // answers mrNone, and the empty caption becomes "Information".
    box.Init("", "one", nullptr, "two");
    EXPECT_EQ(box.Caption(), "Information");
    EXPECT_EQ(box.ShowModal(), mrCancel);
    TStringList lines = ListOf({"Msr"});
    box.Init("Little data", "one", &lines, "two");
    EXPECT_EQ(box.Caption(), "Little data");
    // Drops the cancel left by the first showing before the box is used again.
    box.ModalResult = mrNone;
    // Installed while the first answer is still in scope; the mrOk below shows that the newer one
    // is in force.
    TScopedModalAnswer ok([](const TDialogRequest&) { return mrOk; });
    EXPECT_EQ(box.ShowModal(), mrOk);
    EXPECT_EQ(box.Memo1->Lines[0], "Msr");
}

TEST(SmartCorrInput, LoadFullRange) {
    // No window, empty scales, a chart without series: nothing changes; the window is freed.
    for (int kind = 0; kind < 3; ++kind) {
        // Kind 0 offers no window, kind 1 a window with no scales, kind 2 one scale but no series.
        // In the last two the dialog has taken the window over, so it must free it even though it
        // uses nothing from it.
        TDialog d;
        int freed = 0;
        if (kind > 0) {
            d.window.FullRange = std::make_unique<TFakeSmartCorrWindow>(&freed);
            d.window.FullRangeScales = test::PlainScales(kind == 1 ? 0 : 1);
        }
        d.dialog->LoadFullRange();
        EXPECT_EQ(d.window.FullRangeAsks, 1);
        EXPECT_EQ(freed, kind > 0 ? 1 : 0) << kind;
        EXPECT_EQ(d.dialog->Names.Count(), 3);
        // The button stays enabled, so the full range can be asked for again after a failed load.
        EXPECT_TRUE(d.dialog->TimeRangePage->ShowFullRangeBtn->Enabled);
    }
    TDialog d;
    d.dialog->TimeRangePage->SetRange(600, 1200);
    int freed = 0;
    d.window.FullRange = std::make_unique<TFakeSmartCorrWindow>(&freed);
    // "Mid" moves from index 2 to index 1 here, so the selection has to be carried over by name.
    for (const char* name : {"Other", "Mid"}) d.window.FullRange->AddLine(name, 10, Minute, Ramp);
    d.window.FullRangeScales = test::PlainScales(2);
    d.dialog->LoadFullRange();
    // The window is already gone when the checks below read the names and the series, so these
    // must be the dialog's own copies.
    EXPECT_EQ(freed, 1);
    ASSERT_EQ(d.dialog->Names.Count(), 2);
    EXPECT_EQ(d.dialog->Names[0], "Other");
    EXPECT_EQ(d.dialog->SelectedName, "Mid");
    EXPECT_EQ(d.dialog->SelectLineCombo->Text(), "Mid");
    EXPECT_EQ(d.dialog->TimeRangePage->SelectedIndex, 1);
    EXPECT_EQ(d.dialog->TimeRangePage->Chart1->SeriesCount(), 2);
    // Once the full range is loaded there is nothing further to load. The chosen 600 to 1200 s
    // survives the change of chart.
    EXPECT_FALSE(d.dialog->TimeRangePage->ShowFullRangeBtn->Enabled);
    EXPECT_EQ(d.dialog->TimeRangePage->FromTime, 600);
    EXPECT_EQ(d.dialog->TimeRangePage->ToTime, 1200);

    // A selected name the new chart lacks: the first is taken.
    TDialog other;
    other.window.FullRange = std::make_unique<TFakeSmartCorrWindow>();
    other.window.FullRange->AddLine("New", 10, Minute, Ramp);
    other.window.FullRangeScales = test::PlainScales(1);
    other.dialog->LoadFullRange();
    // "Mid" does not exist in the new chart, so its first measurement becomes the selection.
    EXPECT_EQ(other.dialog->SelectedName, "New");
}

}  // namespace
}  // namespace sba
