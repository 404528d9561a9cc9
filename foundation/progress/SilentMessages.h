#pragma once
// The silent message wrappers in front of every message box and dialog: while messages are hidden
// (HideMessages) nothing is shown and the answer is OK. They run on the calling thread; a worker
// asks through SyncMessageDlg (BaseSyncThread.h).
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Dialogs.h"

namespace sba {

// The application's message box; 1 (OK) while messages are hidden.
int32_t SilentMessageBox(const std::string& text, const std::string& caption, int32_t flags);
// The message dialog; 1 (mrOk) while messages are hidden.
TModalResult SilentMessageDlg(const std::string& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int32_t helpCtx);
// The simple message box; nothing while messages are hidden.
void SilentShowMessage(const std::string& msg);

// One call of a wrapper as the message spy saw it.
enum class TSilentMessageKind { MessageBox, MessageDlg, ShowMessage };

struct TSilentMessageCall {
    TSilentMessageKind Kind = TSilentMessageKind::MessageBox;
    std::string Text;
    std::string Caption;           // message box
    int32_t Flags = 0;             // message box
    TMsgDlgType DlgType = mtCustom;  // message dialog
    TMsgDlgButtons Buttons = 0;    // message dialog
    int32_t HelpCtx = 0;           // message dialog
    bool Asked = false;            // it reached the modal-answer hook (messages were not hidden)
    int32_t Answer = 0;
};

// For tests: while a spy lives, every call of the three wrappers is recorded, also while
// messages are hidden. Spies nest; the innermost one records.
class TSilentMessageSpy {
public:
    TSilentMessageSpy();
    ~TSilentMessageSpy();
    TSilentMessageSpy(const TSilentMessageSpy&) = delete;
    TSilentMessageSpy& operator=(const TSilentMessageSpy&) = delete;

    std::vector<TSilentMessageCall> Calls() const;
    size_t Count() const;
    void Clear();
    void Record(const TSilentMessageCall& call);

private:
    mutable std::mutex mutex_;
    std::vector<TSilentMessageCall> calls_;
    TSilentMessageSpy* previous_ = nullptr;
};

}  // namespace sba
