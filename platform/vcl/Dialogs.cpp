/*
 * Funnels the message and dialog calls into one TDialogRequest shape, which Ask passes to the
 * installed hook or, without one, to DefaultAnswer. Each wrapper fills just the fields its kind
 * uses, so a hook has to read Kind first. Common dialogs also pass themselves, so the hook can
 * write its choice straight into them before Execute compares the answer with mrOk.
 */
#include "Dialogs.h"

#include <memory>
#include <mutex>

namespace sba {

namespace {

std::mutex hookMutex;
// Null means no hook. Replacing a hook swaps this pointer, so the copy Ask holds keeps the old
// function alive until its call ends.
std::shared_ptr<const TModalAnswerHook> currentHook;

int32_t Ask(const TDialogRequest& request) {
    std::shared_ptr<const TModalAnswerHook> hook;
    {
        std::lock_guard lock(hookMutex);
        hook = currentHook;
    }
    // The hook runs outside the lock: it may itself install another hook.
    return hook ? (*hook)(request) : DefaultAnswer(request);
}

}  // namespace

int32_t AskDialog(const TDialogRequest& request) { return Ask(request); }

TModalAnswerHook SetModalAnswerHook(TModalAnswerHook hook) {
    std::shared_ptr<const TModalAnswerHook> next;
    // An empty function leaves next null, so Ask takes the default instead of calling an empty
    // std::function, which would throw.
    if (hook) next = std::make_shared<const TModalAnswerHook>(std::move(hook));
    std::lock_guard lock(hookMutex);
    TModalAnswerHook previous = currentHook ? *currentHook : TModalAnswerHook();
    currentHook = std::move(next);
    return previous;
}

int32_t DefaultAnswer(const TDialogRequest& request) {
    switch (request.Kind) {
    case TDialogKind::MessageBox:
        // The mask drops the icon bits: MB_YESNO with MB_ICONQUESTION is 0x24, and 0x24 & 0x0F
        // leaves 0x04, so the answer is IDNO.
        switch (request.Flags & MB_TYPEMASK) {
        case MB_OKCANCEL:
        case MB_YESNOCANCEL:
        case MB_RETRYCANCEL: return IDCANCEL;
        case MB_YESNO: return IDNO;
        case MB_ABORTRETRYIGNORE: return IDABORT;
        default: return IDOK;
        }
    case TDialogKind::MessageDlg:
        if (HasButton(request.Buttons, mbCancel)) return mrCancel;
        if (HasButton(request.Buttons, mbNo)) return mrNo;
        if (HasButton(request.Buttons, mbAbort)) return mrAbort;
        if (HasButton(request.Buttons, mbOK)) return mrOk;
        return mrCancel;
    case TDialogKind::ShowMessage: return mrOk;
    case TDialogKind::ModalForm: return mrCancel;
    // The colour, file and folder kinds land here, so their Execute answers false.
    default: return mrCancel;
    }
    return mrCancel;
}

int32_t MessageBox(const std::string& text, const std::string& caption, int32_t flags) {
    TDialogRequest r;
    r.Kind = TDialogKind::MessageBox;
    r.Text = text;
    r.Caption = caption;
    r.Flags = flags;
    return Ask(r);
}

TModalResult MessageDlg(const std::string& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int32_t helpCtx) {
    TDialogRequest r;
    r.Kind = TDialogKind::MessageDlg;
    r.Text = msg;
    r.DlgType = dlgType;
    r.Buttons = buttons;
    r.HelpCtx = helpCtx;
    return Ask(r);
}

void ShowMessage(const std::string& msg) {
    TDialogRequest r;
    r.Kind = TDialogKind::ShowMessage;
    r.Text = msg;
    Ask(r);
}

TModalResult AskModalForm(const std::string& formClass) {
    TDialogRequest r;
    r.Kind = TDialogKind::ModalForm;
    r.FormClass = formClass;
    return Ask(r);
}

}  // namespace sba

namespace sba {

bool TCommonDialog::Execute() {
    TDialogRequest r;
    r.Kind = Kind();
    r.Text = Title;
    r.HelpCtx = HelpContext;
    r.Dialog = this;
    return AskDialog(r) == mrOk;
}

std::string TOpenDialog::FileNameWithDefaultExt() const {
    if (FileName.empty() || DefaultExt.empty()) return FileName;
    const size_t slash = FileName.find_last_of("/\\");
    const size_t dot = FileName.find_last_of('.');
    // A dot counts as an extension only after the last slash: a.b/file with txt becomes
    // a.b/file.txt.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return FileName;
    return FileName + "." + DefaultExt;
}

}  // namespace sba
