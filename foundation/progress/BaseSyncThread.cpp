#include "BaseSyncThread.h"

#include <mutex>

#include "Apartment.h"
#include "SbaTexts.h"
#include "SbaSettings.h"
#include "SilentMessages.h"

namespace sba {

std::atomic<TBaseSyncThread*> CurrentThread{nullptr};
std::atomic<int16_t> DlgResult{5};

namespace {

// The pending dialog and status text, handed from a worker to the main thread. One synchronised
// request at a time.
std::mutex syncMutex;
std::string pendingText;
TMsgDlgType pendingType = mtCustom;
TMsgDlgButtons pendingButtons = 0;
std::string pendingStatus;

void ShowPendingMessage() {
    DlgResult = static_cast<int16_t>(SilentMessageDlg(pendingText, pendingType, pendingButtons, -1));
}

}  // namespace

void TBaseSyncThread::SyncMessage() {
    if (!HideMessages) Synchronize([this] { DoShowMessage(); });
}

void TBaseSyncThread::SyncStatus() {
    if (!HideMessages) Synchronize([this] { DoShowStatus(); });
}

void TBaseSyncThread::DoShowMessage() { ShowPendingMessage(); }

void TBaseSyncThread::DoShowStatus() {}

void TBaseSyncThread::ShowDiskSpaceWarning() {
    // While messages are hidden no dialog reaches the main thread.
    if (HideMessages) return;
    Synchronize([] { SilentMessageDlg(LoadSbaText(65301), mtInformation, MsgDlgButtons({mbOK}), 0); });
}

TModalResult SyncMessageDlg(const std::string& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons) {
    if (HideMessages) {
        DlgResult = 1;
        return 1;
    }
    if (IsMainThread()) {
        // Already on the main thread: nothing to hand over.
        const TModalResult r = SilentMessageDlg(msg, dlgType, buttons, -1);
        DlgResult = static_cast<int16_t>(r);
        return r;
    }
    std::lock_guard lock(syncMutex);
    pendingText = msg;
    pendingType = dlgType;
    pendingButtons = buttons;
    DlgResult = 5;
    if (TBaseSyncThread* worker = CurrentThread.load())
        worker->SyncMessage();
    else if (!HideMessages)
        Synchronize(ShowPendingMessage);  // no registered worker: straight through the apartment
    return DlgResult.load();
}

void SyncStatusText(const std::string& text) {
    if (IsMainThread()) return;  // no status bar to show it in
    std::lock_guard lock(syncMutex);
    pendingStatus = text;
    if (TBaseSyncThread* worker = CurrentThread.load()) worker->SyncStatus();
}

}  // namespace sba
