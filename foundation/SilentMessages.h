#pragma once
// The silent message wrappers in front of every message box and dialog: while messages are hidden
// (HideMessages) nothing is shown and the answer is OK. They run on the calling thread; a worker
// asks through SyncMessageDlg (BaseSyncThread.h).
#include <cstdint>
#include <string>

#include "Dialogs.h"

namespace sba {

// The application's message box; 1 (OK) while messages are hidden.
int32_t SilentMessageBox(const std::string& text, const std::string& caption, int32_t flags);
// The message dialog; 1 (mrOk) while messages are hidden.
TModalResult SilentMessageDlg(const std::string& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int32_t helpCtx);
// The simple message box; nothing while messages are hidden.
void SilentShowMessage(const std::string& msg);

}  // namespace sba
