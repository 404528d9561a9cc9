#pragma once
// TBaseSyncThread: the base of worker threads that ask the user through the main thread. A worker
// calls SyncMessageDlg or SyncStatusText; the dialog runs on the main thread while the worker waits.
#include <atomic>
#include <cstdint>
#include <string>

#include "Dialogs.h"
#include "Thread.h"

namespace sba {

class TBaseSyncThread : public TThread {
public:
    // Runs the pending dialog on the main thread (unless messages are hidden) and waits for it.
    void SyncMessage();
    // Shows the pending status text on the main thread (unless messages are hidden); this module
    // has no status bar, so nothing is shown.
    void SyncStatus();
    // On the main thread: the disk-space warning (text 65301) as information with an OK button;
    // nothing while messages are hidden.
    void ShowDiskSpaceWarning();

protected:
    // Main thread: DlgResult := SilentMessageDlg(pending dialog, help context -1).
    void DoShowMessage();
    void DoShowStatus();
};

// The running import worker (set by the data builder before the worker starts).
extern std::atomic<TBaseSyncThread*> CurrentThread;
// The answer of the last synchronised dialog (5 until one ran).
extern std::atomic<int16_t> DlgResult;

// From a worker: asks msg on the main thread and answers the modal result; 1 (OK) at once while
// messages are hidden. Calls from several threads are asked one after the other.
TModalResult SyncMessageDlg(const std::string& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons);
// From a worker: the status text, through the main thread.
void SyncStatusText(const std::string& text);

}  // namespace sba
