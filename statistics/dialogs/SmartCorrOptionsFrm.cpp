/*
 * Presents the correlation options and checks what is typed into them. The constructor lays out
 * the controls in their default state, Init loads the caller's values, and showing the form
 * applies the two radio choices, whose click handlers enable the matching edit and grey out the
 * others. The three Get functions return only whether their edit is acceptable; the caller reads
 * and converts the text itself. They run both when an edit loses the focus and when the dialog is
 * confirmed.
 */
#include "SmartCorrOptionsFrm.h"

#include <cmath>
#include <initializer_list>

#include "ChildControls.h"
#include "Rounding.h"
#include "SbaTexts.h"
#include "SilentMessages.h"
#include "SysUtils.h"

namespace sba {

namespace {

constexpr uint16_t kCurrentGraphText = 65460;  // "Current Graph"
constexpr char kRoundNumberText[] = "Input should be a round number greater than 0";
constexpr char kGoodCorrRangeText[] = "Correlation convergence value must be within the range of 0 to 100";

// A whole number of at least 1.
bool IsRoundPositive(const std::string& text) {
    double v = 0;
    // The finite test comes before the rounding, which has no whole result for infinity or NaN.
    // "5" and "5.0" pass, while "2.5" fails because it rounds to 2.
    return TryStrToFloat(Trim(text), v) && std::isfinite(v) && v >= 1 && v == static_cast<double>(RoundHalfEven(v));
}

}  // namespace

TSmartCorrOptionsForm::TSmartCorrOptionsForm(TComponent* owner) : TForm(owner) {
    BorderStyle = TFormBorderStyle::bsNone;
    SetBounds(0, 0, 560, 330);
    // The form owns the controls even when a group box is their parent, which is how the loop over
    // Components in Init reaches them.
    GroupBox1 = CreateChild<TGroupBox>(this, this, "GroupBox1", 8, 4, 260, 220);
    GroupBox1->Caption = "Select Graphs for Correlation";
    Label2 = CreateChild<TLabel>(this, GroupBox1, "Label2", 8, 16, 240, 13);
    Label2->Caption = "&Select measurement categories:";
    SelectGraphsListBox = CreateChild<TCheckListBox>(this, GroupBox1, "SelectGraphsListBox", 8, 32, 244, 180);

    GroupBox3 = CreateChild<TGroupBox>(this, this, "GroupBox3", 276, 4, 276, 70);
    GroupBox3->Caption = "Data Interval";
    // Radio buttons exclude one another within a parent, so the interval and output choices need
    // separate group boxes.
    AutoGranuRadio = CreateChild<TRadioButton>(this, GroupBox3, "AutoGranuRadio", 8, 18, 200, 17);
    AutoGranuRadio->Caption = "&Automatic";
    AutoGranuRadio->Checked.SetQuietly(true);
    UserGranuRadio = CreateChild<TRadioButton>(this, GroupBox3, "UserGranuRadio", 8, 42, 260, 17);
    // The run of spaces leaves room for GranuEdit, which is placed over the caption; changing the
    // wording means moving the edit. The captions of the output choices work the same way.
    UserGranuRadio->Caption = "C&orrelate data based on                second intervals";
    GranuEdit = CreateChild<TEdit>(this, GroupBox3, "GranuEdit", 150, 40, 40, 21);
    GranuEdit->Text = "5";

    GroupBox2 = CreateChild<TGroupBox>(this, this, "GroupBox2", 276, 80, 276, 70);
    GroupBox2->Caption = "Output";
    TopRadio = CreateChild<TRadioButton>(this, GroupBox2, "TopRadio", 8, 18, 260, 17);
    TopRadio->Caption = "Show &the                most closely correlated measurements";
    TopRadio->Checked.SetQuietly(true);
    TopEdit = CreateChild<TEdit>(this, GroupBox2, "TopEdit", 70, 16, 40, 21);
    TopEdit->Text = "5";
    GoodCorrRadio = CreateChild<TRadioButton>(this, GroupBox2, "GoodCorrRadio", 8, 42, 260, 17);
    GoodCorrRadio->Caption = "Show m&easurements with an influence factor of at least          %";
    GoodCorrValueEdit = CreateChild<TEdit>(this, GroupBox2, "GoodCorrValueEdit", 200, 40, 40, 21);
    GoodCorrValueEdit->Text = "50";

    GroupBox4 = CreateChild<TGroupBox>(this, this, "GroupBox4", 276, 156, 276, 160);
    GroupBox4->Caption = "Hint";
    HintMemo = CreateChild<TMemo>(this, GroupBox4, "HintMemo", 8, 16, 260, 136);
    HintMemo->ReadOnly = true;
    HintMemo->Lines.Add("(1) Select the measurement categories to search for correlated measurements.");
    HintMemo->Lines.Add("(2) Choose the data interval: automatic, or a number of seconds.");
    HintMemo->Lines.Add("(3) Choose how many of the most closely correlated measurements to show,");
    HintMemo->Lines.Add("(4) or the influence factor a measurement must reach to be shown.");

    // Matches the radio buttons checked above: the automatic interval needs no edit, and the top
    // count does. No focus is requested because the form is not yet visible.
    EnableEdit(*GranuEdit, false, false);
    EnableEdit(*TopEdit, true, false);
    EnableEdit(*GoodCorrValueEdit, false, false);

    // Handlers are attached after the defaults are in place, so building the page does not run
    // them.
    AutoGranuRadio->OnClick = [this](TObject* s) { AutoGranuRadioClick(s); };
    UserGranuRadio->OnClick = [this](TObject* s) { UserGranuRadioClick(s); };
    TopRadio->OnClick = [this](TObject* s) { TopRadioClick(s); };
    GoodCorrRadio->OnClick = [this](TObject* s) { GoodCorrRadioClick(s); };
    // The result is ignored here; what matters on leaving the edit is the message and the reset to
    // the default.
    GranuEdit->OnExit = [this](TObject*) { GetGranularity(); };
    TopEdit->OnExit = [this](TObject*) { GetTopCount(); };
    GoodCorrValueEdit->OnExit = [this](TObject*) { GetGoodCorrValue(); };
    OnShow = [this](TObject* s) { FormShow(s); };
}

// Fills the controls but only stores the two radio choices, leaving them for FormShow: their click
// handlers set the focus, which needs a visible form.
void TSmartCorrOptionsForm::Init(int32_t numUnchecked, const TStringList& categories, bool checkCurrent, bool useTop,
                                 bool userGranularity, double goodCorr, int32_t topN, int32_t granularity) {
    SelectGraphsListBox->Clear();
    SelectGraphsListBox->Items.Add(LoadSbaText(kCurrentGraphText));
    bool anyChecked = false;
    for (int i = 0; i < categories.Count(); ++i) {
        const int item = SelectGraphsListBox->Items.Add(categories[i]);
        // With numUnchecked = 2 and five categories, the first two are unchecked and the last
        // three checked. A value of 0 or less checks them all.
        const bool checked = i >= numUnchecked;
        SelectGraphsListBox->SetChecked(item, checked);
        anyChecked = anyChecked || checked;
    }
    // The current graph is checked when no category is, so the list starts with at least one
    // check; the dialog's OK does nothing without one.
    SelectGraphsListBox->SetChecked(0, checkCurrent || !anyChecked);
    GranuEdit->Text = IntToStr(granularity);
    TopEdit->Text = IntToStr(topN);
    // The caller's value is a fraction and the edit shows a whole percentage, so 0.456 becomes 46.
    GoodCorrValueEdit->Text = IntToStr(static_cast<int32_t>(RoundHalfEven(goodCorr * 100)));
    UseTop = useTop;
    UserGranularity = userGranularity;
    // With the current graph as the only entry there is nothing to choose, and that entry was
    // checked above.
    SelectGraphsListBox->Enabled = SelectGraphsListBox->Items.Count() > 1;
    HelpContext = kSmartCorrOptionsHelp;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* control = dynamic_cast<TControl*>(Components(i))) control->HelpContext = kSmartCorrOptionsHelp;
}

void TSmartCorrOptionsForm::FormShow(TObject*) {
    // Only departures from the constructor's defaults are applied. Checking a button here runs its
    // click handler, which switches the edits over.
    if (!UseTop) GoodCorrRadio->Checked = true;
    if (UserGranularity) UserGranuRadio->Checked = true;
}

void TSmartCorrOptionsForm::EnableEdit(TEdit& edit, bool enabled, bool focus) {
    edit.Enabled = enabled;
    edit.Color = enabled ? clWindow : clBtnFace;
    edit.Font.Color = enabled ? clWindowText : clGrayText;
    // The focus is set after enabling, because a disabled control cannot receive it.
    if (enabled && focus) edit.SetFocus();
}

void TSmartCorrOptionsForm::AutoGranuRadioClick(TObject*) { EnableEdit(*GranuEdit, false, false); }

void TSmartCorrOptionsForm::UserGranuRadioClick(TObject*) { EnableEdit(*GranuEdit, true, true); }

void TSmartCorrOptionsForm::TopRadioClick(TObject*) {
    // The other edit is disabled first and this one then takes the focus, so just one of the two
    // output edits accepts typing.
    EnableEdit(*GoodCorrValueEdit, false, false);
    EnableEdit(*TopEdit, true, true);
}

void TSmartCorrOptionsForm::GoodCorrRadioClick(TObject*) {
    EnableEdit(*TopEdit, false, false);
    EnableEdit(*GoodCorrValueEdit, true, true);
}

// A refusal replaces the text with a valid default, so a repeated call succeeds unless the user
// types something unacceptable again. An accepted text is left as typed, including surrounding
// spaces, and the caller has to trim it.
bool TSmartCorrOptionsForm::GetGranularity() {
    if (IsRoundPositive(GranuEdit->Text)) return true;
    SilentMessageBox(kRoundNumberText, Application().Title(), MB_ICONWARNING);
    GranuEdit->Text = "5";
    GranuEdit->SetFocus();
    return false;
}

bool TSmartCorrOptionsForm::GetTopCount() {
    if (IsRoundPositive(TopEdit->Text)) return true;
    SilentShowMessage(kRoundNumberText);
    TopEdit->Text = "5";
    TopEdit->SetFocus();
    return false;
}

bool TSmartCorrOptionsForm::GetGoodCorrValue() {
    double v = 0;
    // Both limits are allowed and so are fractions such as 37.5, unlike in the other two edits.
    // NaN fails the comparisons and is refused.
    if (TryStrToFloat(Trim(GoodCorrValueEdit->Text), v) && v >= 0 && v <= 100) return true;
    SilentMessageBox(kGoodCorrRangeText, Application().Title(), MB_ICONWARNING);
    GoodCorrValueEdit->Text = "50";
    GoodCorrValueEdit->SetFocus();
    return false;
}

}  // namespace sba
