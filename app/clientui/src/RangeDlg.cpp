/*
 * Builds a modal form with two edits and checks the range typed there before OK can close it.
 * SetRange stores the mode and the range and, while no limits are set, takes that range as the
 * limits; ShowTimes then fills the edits, for times alone. During input EditChange polices plain
 * numbers and EditExit tidies complete clock texts. OK runs CheckRange, which reads both edits
 * through ReadValue and stores FromValue and ToValue once its tests have passed. IsTime selects
 * the time or the number path throughout.
 */
#include "RangeDlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ChildControls.h"
#include "SbaTimeConv.h"
#include "SilentMessages.h"
#include "SysUtils.h"

namespace sba {

namespace {

// Close enough to the lower limit to be taken for it.
constexpr double kLimitTolerance = 0.0001;

bool IsNumberText(const std::string& text) {
    double value = 0;
    return TryStrToFloat(text, value);
}

// The time text without the blanks of the mask.
std::string WithoutBlanks(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ') out += c;
    return out;
}

}  // namespace

TRangeDialog::TRangeDialog(TComponent* owner) : TForm(owner) {
    Caption = "Scenario Elapsed Time";
    HelpContext = 522;
    BorderStyle = TFormBorderStyle::bsDialog;
    Position = TPosition::poDesktopCenter;
    GroupBox1 = Create<TGroupBox>(this);
    GroupBox1->Name = "GroupBox1";
    GroupBox1->Caption = " Set Range ";
    GroupBox1->SetParent(this);
    const auto label = [this](const char* name, const char* caption) {
        return CreateCaptioned<TLabel>(this, GroupBox1, name, caption);
    };
    Label1 = label("Label1", "From:");
    FromEdit = NewEdit("FromEdit");
    lbTimeFormat1 = label("lbTimeFormat1", "hhh:mm:ss");
    Label2 = label("Label2", "To:");
    ToEdit = NewEdit("ToEdit");
    lbTimeFormat2 = label("lbTimeFormat2", "hhh:mm:ss");
    btnOk = Create<TButton>(this);
    btnOk->Name = "btnOk";
    btnOk->Caption = "OK";
    btnOk->Default = true;
    btnOk->SetParent(this);
    btnOk->OnClick = [this](TObject* sender) { btnOkClick(sender); };
    btnCancel = Create<TButton>(this);
    btnCancel->Name = "btnCancel";
    btnCancel->Caption = "Cancel";
    btnCancel->Cancel = true;
    btnCancel->ModalResult = mrCancel;
    btnCancel->SetParent(this);
}

TMaskEdit* TRangeDialog::NewEdit(const char* name) {
    auto* edit = Create<TMaskEdit>(this);
    edit->Name = name;
    edit->MaxLength = 9;
    edit->SetEditMask(kTimeEditMask);
    edit->Text = "   :  :  ";
    edit->SetParent(GroupBox1);
    // Hooked up after the blank pattern is set: IsTime is still false at this point, and
    // EditChange would refuse that text as not numeric.
    edit->OnChange = [this, edit](TObject*) { EditChange(*edit); };
    edit->OnExit = [this, edit](TObject*) { EditExit(*edit); };
    return edit;
}

void TRangeDialog::SetHelpContextAll(int context) {
    HelpContext = context;
    for (TControl* control : std::initializer_list<TControl*>{btnOk, btnCancel, GroupBox1, FromEdit, ToEdit})
        control->HelpContext = context;
}

void TRangeDialog::SetLimits(float lower, float upper) {
    LowerLimit = lower;
    UpperLimit = upper;
}

void TRangeDialog::SetRange(bool isTime, float from, float to) {
    // With the limits unset at -1, SetRange(true, 0, 600) makes them 0 and 600, and a later
    // SetRange(true, 60, 120) keeps them. A negative From leaves them open to replacement by the
    // next call.
    if (LowerLimit < 0) SetLimits(from, to);
    FromValue = from;
    ToValue = to;
    IsTime = isTime;
    for (TLabel* label : {lbTimeFormat1, lbTimeFormat2}) {
        label->Caption = "hhh:mm:ss";
        label->Visible = isTime;
    }
}

void TRangeDialog::ShowTimes() {
    if (!IsTime) return;
    FromEdit->Text = SecondsToClockText(FromValue);
    ToEdit->Text = SecondsToClockText(ToValue);
}

bool TRangeDialog::Refuse(const std::string& text, TMaskEdit* edit) {
    SilentMessageBox(text, Application().Title(), MB_ICONWARNING);
    if (edit) edit->SetFocus();
    return false;
}

void TRangeDialog::EditChange(TMaskEdit& edit) {
    if (IsTime) return;
    const std::string& text = edit.Text;
    // An empty text and a lone minus sign are let through, since both occur on the way to a number
    // such as -5.
    if (text.empty() || text == "-" || IsNumberText(text)) return;
    Refuse(kNumericOnlyText, &edit);
}

void TRangeDialog::EditExit(TMaskEdit& edit) {
    if (!IsTime || !edit.HasMask()) return;
    // A partly filled time is left as typed, and ReadValue judges it at OK. Index 0 is not part of
    // this test.
    for (int i = 1; i < edit.MaskLength(); ++i)
        if (edit.IsBlank(i)) return;
    edit.Text = LimitClockText(edit.Text);
}

bool TRangeDialog::ReadValue(TMaskEdit& edit, float& value) {
    const std::string& text = edit.Text;
    if (IsTime && edit.HasMask()) {
        // A text that is no time raises EConvertError, which becomes false here so that CheckRange
        // can show its own warning.
        try {
            value = TimeTextToSeconds(WithoutBlanks(text));
            return true;
        } catch (const EConvertError&) {
            return false;
        }
    }
    double number = 0;
    if (!TryStrToFloat(text, number)) return false;
    value = static_cast<float>(number);
    return true;
}

bool TRangeDialog::CheckRange() {
    float from = 0, to = 0;
    if (!ReadValue(*FromEdit, from)) return Refuse(kNumericOnlyText, FromEdit);
    if (!ReadValue(*ToEdit, to)) return Refuse(kNumericOnlyText, ToEdit);
    if (from < LowerLimit) {
        // With a lower limit of 10, an input of 9.99995 is 0.00005 short and becomes 10, while 9.9
        // is refused. The upper limit has no such tolerance.
        if (static_cast<double>(LowerLimit) - from > kLimitTolerance)
            return Refuse("The Minimum value is invalid", nullptr);
        // Taken for the limit itself; a time edit gets it as a clock text to fit its mask.
        FromEdit->Text = IsTime && FromEdit->HasMask() ? SecondsToClockText(LowerLimit)
                                                      : FloatToStrF(LowerLimit, TFloatFormat::ffGeneral, 6, 0);
        from = LowerLimit;
    }
    if (to > UpperLimit) return Refuse("The Maximum value is invalid", nullptr);
    if (to < from) return Refuse("The \"From\" value must be smaller than the \"To\" value.", nullptr);
    if (to == from) return Refuse("The \"From\" value cannot be equal to the \"To\" value.", nullptr);
    // Reached with LowerLimit <= from < to <= UpperLimit. A refusal above leaves both stored
    // values as they were, though FromEdit may already show the limit.
    FromValue = from;
    ToValue = to;
    return true;
}

// mrNone keeps the modal form open after a refusal, so the user can correct the input.
void TRangeDialog::btnOkClick(TObject*) { ModalResult = CheckRange() ? mrOk : mrNone; }

}  // namespace sba
