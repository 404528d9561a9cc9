/*
 * Lets the user type Vuser ids as a comma list or a range and closes with OK only when the entry
 * is acceptable. The radio buttons switch the enabled fields through SetMode, and btnOkClick runs
 * CheckValues or CheckRange and turns the result into a message or a ModalResult. Both checks use
 * ExistingIds, which has to be filled before OK is pressed for missing ids to be noticed. A
 * separate, non-modal window can list the available ids meanwhile; ListWindow tracks it until it
 * is destroyed.
 */
#include "SeqDimDlg.h"

#include <algorithm>

#include "ChildControls.h"
#include "SilentMessages.h"
#include "StringList.h"
#include "TextUtils.h"

namespace sba {

namespace {

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    // Blank text has to leave here: substr with npos as its start would throw.
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// An id of 1 to 9 digits.
bool ParseId(const std::string& text, int64_t& id) {
    // The digit limit keeps an id at 999999999 or less, so neither the loop nor later range
    // arithmetic can overflow. Leading zeros count as digits; signs and inner blanks are refused.
    if (text.empty() || text.size() > MaxVuserIdDigits) return false;
    id = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        id = id * 10 + (c - '0');
    }
    return true;
}

}  // namespace

TSequentialDimDlg::TSequentialDimDlg(TComponent* owner) : TForm(owner) {
    Caption = "Range";
    HelpContext = 608;
    BorderStyle = TFormBorderStyle::bsDialog;
    GroupBox1 = Create<TGroupBox>(this);
    GroupBox1->Name = "GroupBox1";
    GroupBox1->Caption = "Select Vuser by";
    GroupBox1->SetParent(this);
    const auto label = [this](const char* name, const char* caption) {
        return CreateCaptioned<TLabel>(this, GroupBox1, name, caption);
    };
    const auto edit = [this](const char* name) {
        auto* made = Create<TEdit>(this);
        made->Name = name;
        made->SetParent(GroupBox1);
        return made;
    };
    const auto button = [this](const char* name, const char* caption, TNotifyEvent onClick) {
        auto* made = CreateCaptioned<TButton>(this, this, name, caption);
        made->OnClick = std::move(onClick);
        return made;
    };
    rbVlaues = CreateCaptioned<TRadioButton>(this, GroupBox1, "rbVlaues", "Values:");
    lbExplain1 = label("lbExplain1", "Enter the IDs of the Vusers you want to view, ");
    lbExplain2 = label("lbExplain2", "separated by commas.");
    lbExplain3 = label("lbExplain3", "For example: To view Vuser5 and Vuser9, enter 5,9");
    edValue = edit("edValue");
    rbRange = CreateCaptioned<TRadioButton>(this, GroupBox1, "rbRange", "Range:");
    lbFrom = label("lbFrom", "From Vuser ID:");
    edFrom = edit("edFrom");
    lbTo = label("lbTo", "to Vuser ID:");
    edTo = edit("edTo");
    btnExistVu = button("btnExistVu", "&Vusers...", [this](TObject* s) { btnExistVuClick(s); });
    btnHelp = button("btnHelp", "&Help", [this](TObject* s) { btnHelpClick(s); });
    btnOk = button("btnOk", "&OK", [this](TObject* s) { btnOkClick(s); });
    btnCancel = button("btnCancel", "&Cancel", nullptr);
    btnCancel->Cancel = true;
    // Cancel closes the dialog through its ModalResult alone; btnOk has none, because btnOkClick
    // decides whether to close.
    btnCancel->ModalResult = mrCancel;
    rbVlaues->OnClick = [this](TObject* s) { rbVlauesClick(s); };
    rbRange->OnClick = [this](TObject* s) { rbRangeClick(s); };
    rbVlaues->Checked = true;
    // Sets the initial field states without relying on Checked to raise OnClick.
    SetMode(true);
}

TSequentialDimDlg::~TSequentialDimDlg() {
    if (!ListWindow) return;
    // The handler is detached first, so that freeing the window does not call back into a dialog
    // being destroyed. Freeing it here also comes before the owner's own cleanup, when ListWindow
    // would already be gone.
    ListWindow->OnDestroy = nullptr;
    ListWindow->Free();
    ListWindow = nullptr;
}

void TSequentialDimDlg::SetMode(bool values) {
    for (TControl* control : std::initializer_list<TControl*>{edValue, lbExplain1, lbExplain2, lbExplain3})
        control->Enabled = values;
    for (TControl* control : std::initializer_list<TControl*>{edFrom, edTo, lbFrom, lbTo}) control->Enabled = !values;
    edValue->Color = values ? clWindow : clBtnFace;
    edFrom->Color = values ? clBtnFace : clWindow;
    edTo->Color = edFrom->Color;
}

void TSequentialDimDlg::rbVlauesClick(TObject*) { SetMode(true); }
void TSequentialDimDlg::rbRangeClick(TObject*) { SetMode(false); }

bool TSequentialDimDlg::Exists(int64_t id, int64_t lowest) const {
    // The size is made signed before subtracting, so an empty vector gives -1 and no id matches.
    // With six flags, last is 5 and id 6 does not exist.
    const auto last = static_cast<int64_t>(ExistingIds.size()) - 1;
    return id >= lowest && id <= last && ExistingIds[static_cast<size_t>(id)];
}

TVuserCheck TSequentialDimDlg::CountExisting(int64_t existing, int64_t total) const {
    // Equality is tested first, so zero of zero ids is Pass, not None. Of three ids, three
    // existing give Pass, two Some and none None.
    if (existing == total) return TVuserCheck::Pass;
    return existing == 0 ? TVuserCheck::None : TVuserCheck::Some;
}

TVuserCheck TSequentialDimDlg::CheckValues() {
    const std::string text = Trimmed(edValue->Text);
    if (text.empty()) return TVuserCheck::Pass;
    // Refused here because the loop skips empty pieces and would let a doubled comma through.
    if (text.find(",,") != std::string::npos) return TVuserCheck::Format;
    // Only digits between the commas; an empty piece (a comma first or last) names no Vuser.
    std::vector<int64_t> ids;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        // For "5,9" the pieces are "5" and "9". Only the ends of the whole text were trimmed, so
        // "5, 9" yields " 9" and fails as Format.
        const std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int64_t id = 0;
        if (!piece.empty()) {
            if (!ParseId(piece, id)) return TVuserCheck::Format;
            ids.push_back(id);
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (ExistingIds.empty()) return TVuserCheck::Pass;
    // Id 0 never counts as existing in a list, though a range accepts it. Repeated ids count on
    // both sides: "5,5" is two of two.
    const auto existing = std::count_if(ids.begin(), ids.end(), [this](int64_t id) { return Exists(id, 1); });
    return CountExisting(existing, static_cast<int64_t>(ids.size()));
}

TVuserCheck TSequentialDimDlg::CheckRange() {
    const std::string fromText = Trimmed(edFrom->Text);
    const std::string toText = Trimmed(edTo->Text);
    if (fromText.empty() && toText.empty()) return TVuserCheck::Pass;
    int64_t from = 0, to = 0;
    // A range with only one end filled in fails here, since ParseId refuses empty text.
    if (!ParseId(fromText, from) || !ParseId(toText, to) || to < from) return TVuserCheck::Format;
    // Both ends count: 1 to 100000 is just allowed, 0 to 100000 is one too many.
    if (to - from + 1 > MaxVuserRangeIds) return TVuserCheck::Format;
    if (ExistingIds.empty()) return TVuserCheck::Pass;
    // Ids past the last flag do not exist; they are counted, not visited.
    const int64_t last = static_cast<int64_t>(ExistingIds.size()) - 1;
    int64_t existing = 0;
    // With six flags, range 4 to 10 visits only 4 and 5; if both exist, the result is two of
    // seven, Some.
    for (int64_t id = from; id <= std::min(to, last); ++id)
        if (Exists(id, 0)) ++existing;
    return CountExisting(existing, to - from + 1);
}

void TSequentialDimDlg::btnOkClick(TObject*) {
    const bool values = rbVlaues->Checked;
    const TVuserCheck check = values ? CheckValues() : CheckRange();
    (values ? edValue : edFrom)->SetFocus();
    // Keeps the dialog open unless a case below sets mrOk: a format error, no existing Vuser or a
    // declined warning returns the user to the entry.
    ModalResult = mrNone;
    switch (check) {
    case TVuserCheck::Format:
        SilentMessageDlg(values ? "You must enter numeric values separated by commas"
                                : "You must enter correct numeric values",
                         mtError, MsgDlgButtons({mbOK}), 0);
        break;
    case TVuserCheck::None:
        SilentMessageDlg("Filter does not contain any existing Vusers. Check below for possible ranges", mtError,
                         MsgDlgButtons({mbOK}), 0);
        break;
    case TVuserCheck::Some:
        if (SilentMessageDlg("Some of the Vusers chosen do not exist in this session.", mtWarning, mbOKCancel, 0) ==
            mrOk)
            ModalResult = mrOk;
        break;
    case TVuserCheck::Pass:
        ModalResult = mrOk;
        break;
    }
}

void TSequentialDimDlg::btnExistVuClick(TObject*) {
    if (ExistingIdsText.empty() || ListWindow) return;
    TStringList lines;
    SplitCommaList(ExistingIdsText, lines, false);
    ListWindow = Create<TMemoMsgForm>(this);
    ListWindow->Init("", "The available Vuser IDs are: ", &lines, "");
    ListWindow->OkBtn->OnClick = [this](TObject*) {
        if (ListWindow) ListWindow->Close();
    };
    // Closing frees the window, and its OnDestroy then clears ListWindow, which lets the button
    // open a new one.
    ListWindow->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
    ListWindow->OnDestroy = [this](TObject*) { ListWindow = nullptr; };
    ListWindow->Show();
}

void TSequentialDimDlg::btnHelpClick(TObject*) { Application().HelpCommand(1, HelpContext); }

}  // namespace sba
