#pragma once
// The one process-wide progress reporter. In mode 0 it owns the progress window; in mode 1 it only
// records values; in mode -1 it is silent. A worker thread queues commands for the window (at most
// 30 are kept) and the main thread's waiting loop replays them. One process-wide lock guards the
// reporter reference, the reporter and the command queue.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace sba {

class TPRogressForm;

// One queued command for the progress window.
struct TProgCommRec {
    int32_t Cmd = 0;
    std::string Text1;
    std::string Text2;
    int32_t IntValue = 0;
    bool Flag = false;
};

// Command numbers.
constexpr int32_t pcReplay = -1;           // replays the queue (not queued)
constexpr int32_t pcEnableCancel = 0;      // Flag
constexpr int32_t pcHideBigText = 1;
constexpr int32_t pcResultPath = 2;        // Text1
constexpr int32_t pcTitle = 3;             // Text1
constexpr int32_t pcShowBigText = 4;       // Text1
constexpr int32_t pcGroupVuser = 5;        // Text1 group, Text2 vuser
constexpr int32_t pcDetailsVisible = 6;    // Flag
constexpr int32_t pcNothing = 7;
constexpr int32_t pcMax = 8;               // IntValue
constexpr int32_t pcCancelVisible = 9;     // Flag
constexpr int32_t pcCancelPrompt = 10;     // Text1

constexpr int32_t ProgressQueueSize = 30;

class TUIProgress {
public:
    explicit TUIProgress(int32_t mode);
    ~TUIProgress();
    TUIProgress(const TUIProgress&) = delete;
    TUIProgress& operator=(const TUIProgress&) = delete;

    int32_t Mode() const { return mode_; }
    // The window (mode 0 only); use it on the main thread under ProgressLock().
    TPRogressForm* Form() const { return form_.get(); }

    // Mode 0 sets the gauge (only when the value changes); other modes show nothing.
    void SetPosition(int32_t value);
    void SetTitle(const std::string& title);
    void SetResultPath(const std::string& path);
    void SetDetailsVisible(bool visible);
    void HideBigText();
    void ShowBigText(const std::string& text);
    void SetGroupVuser(const std::string& group, const std::string& vuser);
    void SetMax(int32_t value);
    void EnableCancel(bool enabled);
    void SetCancelVisible(bool visible);
    void SetCancelPrompt(const std::string& prompt);
    void Show();
    void Repaint();

    // Mode 0: the window's flag (true when the window is gone); other modes: the own flag.
    bool IsCancelled() const;
    void SetCancelled();

    // Applies one command to the window (mode 0 with a window; nothing otherwise).
    void Apply(const TProgCommRec& command);

private:
    int32_t mode_;
    std::unique_ptr<TPRogressForm> form_;
    std::atomic<bool> ownCancelled_{false};
};

// The lock of the reporter and its queue (recursive: replaying holds it while applying commands).
std::recursive_mutex& ProgressLock();

// The mode given to a newly created reporter: 0 own window, 1 no window, -1 silent.
extern std::atomic<int32_t> ProgressMode;
// The last progress value shown or recorded (-1: none).
extern std::atomic<int32_t> LastProgress;
// Factor applied by SetScaledProgress.
extern std::atomic<double> ProgressScale;

void SetProgressMode(int32_t mode);
// The reporter or nullptr. Use it on the main thread; the main thread alone closes it.
TUIProgress* GetUIProgress();
// Creates a reporter when there is none and value is below 90; mode 0 shows value, other modes
// pass it to SetScaledProgress.
void SetProgress(int32_t value);
// value × ProgressScale rounded (halves to even), at most 100; recorded when it changed. Mode 0
// shows it at the next ProcessProgressCommands.
void SetScaledProgress(int32_t value);
void ShowProgress();
void RepaintProgress();
// Frees the reporter and empties the queue; LastProgress := -1 in any case.
void CloseProgress();
// Queues a command (pcReplay replays the queue); nothing without a reporter.
void PostProgressCommand(int32_t cmd, bool flag, const std::string& text1, int32_t intValue,
                         const std::string& text2);
// Main thread: replays the queue, then shows LastProgress when it is not 0.
void ProcessProgressCommands();
// True without a reporter, otherwise the reporter's cancel state.
bool ProgressCancelled();
// False without a reporter or when ProgressMode is not 0, otherwise the reporter's cancel state.
bool ProgressFormCancelled();
// Marks the reporter cancelled.
void CancelProgress();

}  // namespace sba
