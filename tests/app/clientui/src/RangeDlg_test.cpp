// The range and Vuser dialogs through their state: the limits and checks of OK, typing and
// leaving the edits, the Vuser lists and ranges against the existing ids, and the list window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Apartment.h"
#include "RangeDlg.h"
#include "SeqDimDlg.h"
#include "SilentMessages.h"

namespace sba {
namespace {

// Message texts the dialog showed, in order.
std::vector<std::string> Texts(const TSilentMessageSpy& spy) {
    std::vector<std::string> texts;
    for (const TSilentMessageCall& call : spy.Calls()) texts.push_back(call.Text);
    return texts;
}

// Builds a dialog for plain numbers. The time mask the dialog is created with is removed before
// any text goes in, since it would shape what is assigned. SetLimits comes before SetRange because
// a range does not replace limits already set. The two texts are assigned last, so they are what
// the edits hold when a test starts.
TComponentPtr<TRangeDialog> NumberDialog(float lower, float upper, const std::string& from, const std::string& to) {
    TComponentPtr<TRangeDialog> d = MakeComponent<TRangeDialog>(nullptr);
    d->SetLimits(lower, upper);
    for (TMaskEdit* edit : {d->FromEdit, d->ToEdit}) edit->SetEditMask("");
    d->SetRange(false, lower, upper);
    d->FromEdit->Text = from;
    d->ToEdit->Text = to;
    return d;
}

TEST(RangeDialog, CreatedForTimes) {
    TComponentPtr<TRangeDialog> d = MakeComponent<TRangeDialog>(nullptr);
    EXPECT_EQ(d->Caption(), "Scenario Elapsed Time");
    EXPECT_EQ(d->HelpContext, 522);
    EXPECT_EQ(d->FromEdit->EditMask(), kTimeEditMask);
    EXPECT_EQ(d->FromEdit->EditText(), "___:__:__");
    // Until a range is given the lower limit is -1. The first SetRange then supplies both limits,
    // here 30 and 3725 seconds.
    EXPECT_EQ(d->LowerLimit, -1);
    d->SetRange(true, 30, 3725);
    EXPECT_EQ(d->LowerLimit, 30);
    EXPECT_EQ(d->UpperLimit, 3725);
    EXPECT_TRUE(d->lbTimeFormat1->Visible);
    d->ShowTimes();
    EXPECT_EQ(static_cast<const std::string&>(d->FromEdit->Text), "000:00:30");
    // 3725 seconds are 1 * 3600 + 2 * 60 + 5, so one hour, two minutes and five seconds, with the
    // hours padded to three digits.
    EXPECT_EQ(static_cast<const std::string&>(d->ToEdit->Text), "001:02:05");
    // Limits already set stay.
    d->SetRange(false, 100, 200);
    EXPECT_EQ(d->LowerLimit, 30);
    EXPECT_FALSE(d->lbTimeFormat2->Visible);
    // One call has to reach the buttons, the group box and both edits, because each control
    // carries a help context of its own.
    d->SetHelpContextAll(562);
    for (TControl* c : std::initializer_list<TControl*>{d->btnOk, d->btnCancel, d->GroupBox1, d->FromEdit, d->ToEdit})
        EXPECT_EQ(c->HelpContext, 562);
}

// Every case runs in a new dialog with the limits 10 and 20. A value under the limit by less than
// a small tolerance counts as the limit: 9.99995 is only 0.00005 short, so it passes and the edit
// is rewritten to "10", while 9 is refused. The limits themselves are allowed, but From and To
// must differ and stand in ascending order. A refusal shows exactly one message and leaves the
// text as it was.
TEST(RangeDialog, CheckOfOk) {
    struct Case {
        std::string From, To;
        bool Passes;
        std::string Message;
        std::string FromAfter;
    } cases[] = {
        {"9.99995", "20", true, "", "10"},
        {"9", "20", false, "The Minimum value is invalid", "9"},
        {"12", "21", false, "The Maximum value is invalid", "12"},
        {"15", "12", false, "The \"From\" value must be smaller than the \"To\" value.", "15"},
        {"15", "15", false, "The \"From\" value cannot be equal to the \"To\" value.", "15"},
        {"-", "15", false, kNumericOnlyText, "-"},
        {"12", "", false, kNumericOnlyText, "12"},
        {"10", "20", true, "", "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.From + ".." + c.To);
        TComponentPtr<TRangeDialog> d = NumberDialog(10, 20, c.From, c.To);
        TSilentMessageSpy spy;
        d->btnOk->Click();
        // A refused OK must leave mrNone, because any other result would end the modal dialog with
        // values that failed the check.
        EXPECT_EQ(d->ModalResult, c.Passes ? mrOk : mrNone);
        EXPECT_EQ(Texts(spy), c.Passes ? std::vector<std::string>{} : std::vector<std::string>{c.Message});
        EXPECT_EQ(static_cast<const std::string&>(d->FromEdit->Text), c.FromAfter);
    }
}

// A lone minus sign is not yet a number, but it has to be let through while typing or no negative
// value could be entered. The same text is refused when OK is pressed, as the "-" case of
// CheckOfOk shows.
TEST(RangeDialog, TypingNumbersAcceptsAMinusSign) {
    TComponentPtr<TRangeDialog> d = NumberDialog(0, 100, "", "");
    TSilentMessageSpy spy;
    d->FromEdit->TypeText("-");
    EXPECT_EQ(spy.Count(), 0u);
    d->FromEdit->TypeText("5");
    EXPECT_EQ(spy.Count(), 0u);
    // The "1" is accepted and the "x" brings the message, so one message is expected for two
    // characters. The focus stays in the edit that has to be corrected.
    d->ToEdit->TypeText("1x");
    EXPECT_EQ(Texts(spy), std::vector<std::string>{kNumericOnlyText});
    EXPECT_TRUE(d->ToEdit->Focused());
}

// Minutes and seconds above 59 are each cut to 59, with nothing carried over: 75 minutes become 59
// and the hours stay 12. One blank among the digits of the minutes stops the correction of the
// whole text, so the 99 seconds beside it stay too.
TEST(RangeDialog, LeavingATimeEditLimitsMinutesAndSeconds) {
    struct Case {
        std::string Typed, After;
    } cases[] = {
        {"012:75:99", "012:59:59"},
        {"  1:30:07", "  1:30:07"},
        {"012:7 :99", "012:7 :99"},  // a blank position: left as typed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        TComponentPtr<TRangeDialog> d = MakeComponent<TRangeDialog>(nullptr);
        d->SetRange(true, 0, 600000);
        // The edit must have the focus first, since moving it to ToEdit below is what triggers the
        // correction.
        d->FromEdit->SetFocus();
        d->FromEdit->Text = c.Typed;
        d->ToEdit->SetFocus();
        EXPECT_EQ(static_cast<const std::string&>(d->FromEdit->Text), c.After);
    }
}

// The text has whole seconds only, so a limit of 10.00005 cannot be typed exactly. "000:00:10"
// reads as 10, about 0.00005 below the limit, and the tolerance accepts it.
TEST(RangeDialog, TimeBelowTheLimitByLessThanTheToleranceIsTheLimit) {
    TComponentPtr<TRangeDialog> d = MakeComponent<TRangeDialog>(nullptr);
    d->SetRange(true, 10.00005f, 100);
    d->FromEdit->Text = "000:00:10";
    d->ToEdit->Text = "000:01:00";
    d->btnOk->Click();
    EXPECT_EQ(d->ModalResult, mrOk);
    EXPECT_EQ(static_cast<const std::string&>(d->FromEdit->Text), "000:00:10");
    // A time that cannot be read is refused like a number.
    d->FromEdit->Text = "   :  :  ";
    TSilentMessageSpy spy;
    d->btnOk->Click();
    // The result still held mrOk from the first click, so the refusal has to set it back to
    // mrNone.
    EXPECT_EQ(d->ModalResult, mrNone);
    EXPECT_EQ(Texts(spy), std::vector<std::string>{kNumericOnlyText});
}

// ---- Vuser dialog

TComponentPtr<TSequentialDimDlg> VuserDialog(std::vector<bool> existing) {
    TComponentPtr<TSequentialDimDlg> d = MakeComponent<TSequentialDimDlg>(nullptr);
    // The position in the vector is the Vuser id, so the flag at index 4 answers for id 4. An
    // empty vector means there is nothing to check against.
    d->ExistingIds = std::move(existing);
    return d;
}

// The form of the text decides before the ids do: "1,,2" is a Format error although 1 and 2 both
// exist. Spaces around the whole text are ignored, spaces inside it are not. For a well-formed
// list the result is Pass if all ids exist, Some if a part of them do and None if none does, so
// "1,3" gives Some and "3,5" gives None.
TEST(VuserDialog, ValuesAgainstTheExistingIds) {
    // Ids 1, 2 and 4 exist; 0 is never an id of the values list.
    const std::vector<bool> flags = {true, true, true, false, true};
    struct Case {
        std::string Text;
        TVuserCheck Check;
    } cases[] = {
        {"", TVuserCheck::Pass},
        {"  ", TVuserCheck::Pass},
        {"1,2,4", TVuserCheck::Pass},
        {" 1,2 ", TVuserCheck::Pass},
        {"1,,2", TVuserCheck::Format},
        {"1, 2", TVuserCheck::Format},
        {"1,a", TVuserCheck::Format},
        {"1,", TVuserCheck::Pass},  // a comma first or last names no Vuser
        {"1,2,", TVuserCheck::Pass},
        {",4", TVuserCheck::Pass},
        {",5", TVuserCheck::None},
        {",", TVuserCheck::Pass},
        {",,5", TVuserCheck::Format},
        {"1234567890", TVuserCheck::Format},  // more than 9 digits
        {"3,5", TVuserCheck::None},
        {"0", TVuserCheck::None},
        {"1,3", TVuserCheck::Some},
        {"999999999", TVuserCheck::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        TComponentPtr<TSequentialDimDlg> d = VuserDialog(flags);
        d->edValue->Text = c.Text;
        EXPECT_EQ(d->CheckValues(), c.Check);
    }
    // Without flags a well-formed list passes.
    for (const char* text : {"7,8", "1,2,", ",5"}) {
        TComponentPtr<TSequentialDimDlg> d = VuserDialog({});
        d->edValue->Text = text;
        EXPECT_EQ(d->CheckValues(), TVuserCheck::Pass) << text;
    }
}

// Both ends empty means no range and passes, one empty end is a Format error. Otherwise the ids
// from From to To are looked up: with 0, 1 and 3 existing, 1..3 gives Some because 2 is missing,
// and 5..9 gives None. The size is limited before that: 1..100000 holds 100000 ids and is looked
// up, one id more is a Format error.
TEST(VuserDialog, RangesAgainstTheExistingIds) {
    const std::vector<bool> flags = {true, true, false, true};
    struct Case {
        std::string From, To;
        TVuserCheck Check;
    } cases[] = {
        {"", "", TVuserCheck::Pass},
        {"0", "1", TVuserCheck::Pass},  // a range may start at 0
        {"1", "", TVuserCheck::Format},
        {"x", "2", TVuserCheck::Format},
        {"3", "2", TVuserCheck::Format},
        {"1", "3", TVuserCheck::Some},
        {"2", "2", TVuserCheck::None},
        {"3", "9", TVuserCheck::Some},  // past the last flag nothing exists
        {"5", "9", TVuserCheck::None},
        {"1", "999999999", TVuserCheck::Format},  // more ids than a filter may take
        {"1", "100000", TVuserCheck::Some},
        {"1", "100001", TVuserCheck::Format},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.From + ".." + c.To);
        TComponentPtr<TSequentialDimDlg> d = VuserDialog(flags);
        d->edFrom->Text = c.From;
        d->edTo->Text = c.To;
        EXPECT_EQ(d->CheckRange(), c.Check);
    }
}

// Ids 1 and 2 exist here. A Format or None result is final, so those rows answer mrOk and still
// end with mrNone. Only Some asks a question, and its answer decides whether the dialog closes.
// The range row fills From alone, which leaves To empty and makes the range malformed.
TEST(VuserDialog, OkByModeAndAnswer) {
    struct Case {
        bool Range;
        std::string Text;
        int32_t Answer;  // of a question
        TModalResult Result;
        std::string Message;
    } cases[] = {
        {false, "1,,2", mrOk, mrNone, "You must enter numeric values separated by commas"},
        {true, "1", mrOk, mrNone, "You must enter correct numeric values"},
        {false, "5", mrOk, mrNone, "Filter does not contain any existing Vusers. Check below for possible ranges"},
        {false, "1,5", mrCancel, mrNone, "Some of the Vusers chosen do not exist in this session."},
        {false, "1,5", mrOk, mrOk, "Some of the Vusers chosen do not exist in this session."},
        {false, "", mrOk, mrOk, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        TComponentPtr<TSequentialDimDlg> d = VuserDialog({false, true, true});
        if (c.Range) {
            d->rbRange->Click();
            d->edFrom->Text = c.Text;
        } else {
            d->edValue->Text = c.Text;
        }
        // Answers the question in place of a user, so the click returns. It must be in place
        // before the click.
        TScopedModalAnswer answer([&c](const TDialogRequest&) { return c.Answer; });
        TSilentMessageSpy spy;
        d->btnOk->Click();
        EXPECT_EQ(d->ModalResult, c.Result);
        EXPECT_EQ(Texts(spy), c.Message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Message});
        EXPECT_TRUE((c.Range ? d->edFrom : d->edValue)->Focused());
    }
}

TEST(VuserDialog, ModesSwitchTheEdits) {
    TComponentPtr<TSequentialDimDlg> d = VuserDialog({});
    EXPECT_EQ(d->Caption(), "Range");
    EXPECT_TRUE(d->rbVlaues->Checked);
    EXPECT_TRUE(d->edValue->Enabled);
    EXPECT_FALSE(d->edFrom->Enabled);
    // The edits of the mode not chosen are both disabled and painted in the button colour;
    // switching the mode has to change the two together.
    EXPECT_EQ(d->edTo->Color, clBtnFace);
    d->rbRange->Click();
    EXPECT_FALSE(d->rbVlaues->Checked);
    EXPECT_FALSE(d->edValue->Enabled);
    EXPECT_FALSE(d->lbExplain2->Enabled);
    EXPECT_TRUE(d->edTo->Enabled);
    EXPECT_EQ(d->edTo->Color, clWindow);
    EXPECT_EQ(d->edValue->Color, clBtnFace);
}

TEST(VuserDialog, ListWindowOfTheExistingIds) {
    TComponentPtr<TSequentialDimDlg> d = VuserDialog({});
    d->btnExistVu->Click();
    EXPECT_EQ(d->ListWindow, nullptr);  // nothing to list
    d->ExistingIdsText = "1,2,7";
    d->btnExistVu->Click();
    TMemoMsgForm* list = d->ListWindow;
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->Visible);
    EXPECT_EQ(list->Label1->Caption(), "The available Vuser IDs are: ");
    EXPECT_EQ(list->Memo1->Lines.Count(), 3);
    // The id text is split at its commas into one line per id, so the third line is "7".
    EXPECT_EQ(list->Memo1->Lines[2], "7");
    d->btnExistVu->Click();  // one window at a time
    EXPECT_EQ(d->ListWindow, list);
    list->OkBtn->Click();
    // The pending messages are run before looking, so that whatever the close has posted is done
    // by then and the dialog has let go of the window.
    ProcessMessages();
    EXPECT_EQ(d->ListWindow, nullptr);
    // A window still open goes with the dialog.
    d->btnExistVu->Click();
    // The test ends with the window open, so the dialog is destroyed while ListWindow is still
    // set.
    EXPECT_NE(d->ListWindow, nullptr);
}

}  // namespace
}  // namespace sba
