/*
 * Each wrapper reads HideMessages at the moment of the call, so a change applies from the next
 * message on, and the hidden answer ignores which buttons were offered.
 */
#include "SilentMessages.h"

#include "SbaSettings.h"

namespace sba {

int32_t SilentMessageBox(const std::string& text, const std::string& caption, int32_t flags) {
    if (HideMessages) return IDOK;
    return MessageBox(text, caption, flags);
}

TModalResult SilentMessageDlg(const std::string& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int32_t helpCtx) {
    if (HideMessages) return mrOk;
    return MessageDlg(msg, dlgType, buttons, helpCtx);
}

void SilentShowMessage(const std::string& msg) {
    if (!HideMessages) ShowMessage(msg);
}

}  // namespace sba
