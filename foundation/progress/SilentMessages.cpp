/*
 * Puts one wrapper before each kind of message: it decides whether to ask, fills a call record
 * with the answer and hands that record to the innermost live spy, if there is one. The spies form
 * a stack through previous_, with currentSpy as its top. Recording takes two locks in a fixed
 * order, first spyMutex for the stack and then the spy's own mutex for its list.
 */
#include "SilentMessages.h"

#include "SbaSettings.h"

namespace sba {

namespace {

std::mutex spyMutex;
TSilentMessageSpy* currentSpy = nullptr;

void Record(const TSilentMessageCall& call) {
    // Held during the spy's Record too, so its destructor cannot finish while a call is being
    // added.
    std::lock_guard lock(spyMutex);
    if (currentSpy) currentSpy->Record(call);
}

}  // namespace

TSilentMessageSpy::TSilentMessageSpy() {
    std::lock_guard lock(spyMutex);
    previous_ = currentSpy;
    currentSpy = this;
}

TSilentMessageSpy::~TSilentMessageSpy() {
    std::lock_guard lock(spyMutex);
    // Only the top spy is unlinked, so spies must end in the reverse order of their construction.
    if (currentSpy == this) currentSpy = previous_;
}

std::vector<TSilentMessageCall> TSilentMessageSpy::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

size_t TSilentMessageSpy::Count() const {
    std::lock_guard lock(mutex_);
    return calls_.size();
}

void TSilentMessageSpy::Clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

void TSilentMessageSpy::Record(const TSilentMessageCall& call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
}

int32_t SilentMessageBox(const std::string& text, const std::string& caption, int32_t flags) {
    TSilentMessageCall call;
    call.Kind = TSilentMessageKind::MessageBox;
    call.Text = text;
    call.Caption = caption;
    call.Flags = flags;
    // Read once, so the answer and the record agree even if HideMessages changes during the call.
    call.Asked = !HideMessages;
    call.Answer = call.Asked ? MessageBox(text, caption, flags) : IDOK;
    Record(call);
    return call.Answer;
}

TModalResult SilentMessageDlg(const std::string& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int32_t helpCtx) {
    TSilentMessageCall call;
    call.Kind = TSilentMessageKind::MessageDlg;
    call.Text = msg;
    call.DlgType = dlgType;
    call.Buttons = buttons;
    call.HelpCtx = helpCtx;
    call.Asked = !HideMessages;
    call.Answer = call.Asked ? MessageDlg(msg, dlgType, buttons, helpCtx) : mrOk;
    Record(call);
    return call.Answer;
}

void SilentShowMessage(const std::string& msg) {
    TSilentMessageCall call;
    call.Kind = TSilentMessageKind::ShowMessage;
    call.Text = msg;
    call.Asked = !HideMessages;
    if (call.Asked) ShowMessage(msg);
    call.Answer = mrOk;
    Record(call);
}

}  // namespace sba
