/*
 * Runs the single progress reporter: it is created on demand by a low enough progress value, fed
 * directly or through a command queue, and freed by CloseProgress. ProcessProgressCommands applies
 * the queued commands to the window and then moves the gauge to LastProgress, the value that
 * SetScaledProgress records. The reporter's setters take the same recursive lock as the functions
 * that call them. LastProgress is atomic as well, so it can be read without that lock.
 */
#include "UIProgress.h"

#include <algorithm>
#include <array>

#include "ProgressForm.h"
#include "Rounding.h"

namespace sba {

std::atomic<int32_t> ProgressMode{0};
std::atomic<int32_t> LastProgress{-1};
std::atomic<double> ProgressScale{1.0};

namespace {

struct ProgressState {
    std::recursive_mutex mutex;
    std::unique_ptr<TUIProgress> reporter;
    // One slot beyond the 30 kept: a command queued into a full queue lands there and is never replayed.
    std::array<TProgCommRec, ProgressQueueSize + 1> queue;
    int32_t count = 0;
};

ProgressState& State() {
    static ProgressState state;
    return state;
}

// The reporter keeps the mode it gets here; a later SetProgressMode does not change it.
void CreateReporter(ProgressState& s) { s.reporter = std::make_unique<TUIProgress>(ProgressMode.load()); }

// The caller holds the lock, so no other thread can queue a command between applying the last one
// and emptying the queue.
void Replay(ProgressState& s) {
    for (int32_t i = 0; i < s.count; ++i) s.reporter->Apply(s.queue[static_cast<size_t>(i)]);
    s.count = 0;
}

}  // namespace

std::recursive_mutex& ProgressLock() { return State().mutex; }

TUIProgress::TUIProgress(int32_t mode) : mode_(mode) {
    if (mode_ == 0) form_ = std::make_unique<TPRogressForm>();
}

// Defined here because the header only forward-declares TPRogressForm, and unique_ptr needs the
// complete type to delete it.
TUIProgress::~TUIProgress() = default;

void TUIProgress::SetPosition(int32_t value) {
    std::lock_guard lock(ProgressLock());
    if (form_) form_->SetPosition(value);
}

void TUIProgress::SetTitle(const std::string& title) {
    std::lock_guard lock(ProgressLock());
    if (form_) form_->SetTitle(title);
}

void TUIProgress::SetResultPath(const std::string& path) {
    std::lock_guard lock(ProgressLock());
    if (form_) form_->SetResultPath(path);
}

void TUIProgress::SetDetailsVisible(bool visible) {
    std::lock_guard lock(ProgressLock());
    if (form_) form_->SetDetailsVisible(visible);
}

void TUIProgress::HideBigText() {
    std::lock_guard lock(ProgressLock());
    if (form_) form_->HideBigText();
}

void TUIProgress::ShowBigText(const std::string& text) {
    std::lock_guard lock(ProgressLock());
    if (form_) form_->ShowBigText(text);
}

void TUIProgress::SetGroupVuser(const std::string& group, const std::string& vuser) {
    std::lock_guard lock(ProgressLock());
    if (form_) form_->SetGroupVuser(group, vuser);
}

void TUIProgress::SetMax(int32_t value) {
    std::lock_guard lock(ProgressLock());
    if (form_) form_->SetMax(value);
}

void TUIProgress::EnableCancel(bool enabled) {
    std::lock_guard lock(ProgressLock());
    if (form_) form_->CancelButton.Enabled = enabled;
}

void TUIProgress::SetCancelVisible(bool visible) {
    std::lock_guard lock(ProgressLock());
    if (form_) form_->CancelButton.Visible = visible;
}

void TUIProgress::SetCancelPrompt(const std::string& prompt) {
    std::lock_guard lock(ProgressLock());
    if (form_) form_->Prompt = prompt;
}

void TUIProgress::Show() {
    std::lock_guard lock(ProgressLock());
    if (!form_) return;
    form_->Show();
    form_->Repaint();
}

void TUIProgress::Repaint() {
    std::lock_guard lock(ProgressLock());
    if (form_) form_->Repaint();
}

// Reads atomic flags without taking the lock; the caller must keep the reporter alive, as
// ProgressCancelled does by holding the lock.
bool TUIProgress::IsCancelled() const {
    if (mode_ == 0) return !form_ || form_->Cancelled.load();
    return ownCancelled_.load();
}

void TUIProgress::SetCancelled() {
    if (mode_ == 0 && form_)
        form_->Cancelled = true;
    else
        ownCancelled_ = true;
}

void TUIProgress::Apply(const TProgCommRec& c) {
    std::lock_guard lock(ProgressLock());
    if (!form_) return;
    switch (c.Cmd) {
    case pcEnableCancel: EnableCancel(c.Flag); break;
    case pcHideBigText: HideBigText(); break;
    case pcResultPath: SetResultPath(c.Text1); break;
    case pcTitle: SetTitle(c.Text1); break;
    case pcShowBigText: ShowBigText(c.Text1); break;
    case pcGroupVuser: SetGroupVuser(c.Text1, c.Text2); break;
    case pcDetailsVisible: SetDetailsVisible(c.Flag); break;
    case pcMax: SetMax(c.IntValue); break;
    case pcCancelVisible: SetCancelVisible(c.Flag); break;
    case pcCancelPrompt: SetCancelPrompt(c.Text1); break;
    // pcNothing and unknown numbers are ignored.
    default: break;
    }
}

void SetProgressMode(int32_t mode) { ProgressMode = mode; }

TUIProgress* GetUIProgress() {
    std::lock_guard lock(ProgressLock());
    return State().reporter.get();
}

void SetProgress(int32_t value) {
    ProgressState& s = State();
    std::lock_guard lock(s.mutex);
    // Values from 90 up create nothing, so a late report after CloseProgress does not open a new
    // window.
    if (!s.reporter && value < 90) CreateReporter(s);
    if (!s.reporter) return;
    if (s.reporter->Mode() == 0) {
        s.reporter->SetPosition(value);
        LastProgress = value;
    } else {
        SetScaledProgress(value);
    }
}

void SetScaledProgress(int32_t value) {
    ProgressState& s = State();
    std::lock_guard lock(s.mutex);
    // Capped before narrowing, so a large product still fits int32_t. With a scale of 0.5, 75
    // gives 37.5 and is recorded as 38, while 25 gives 12.5 and is recorded as 12.
    const int32_t p = static_cast<int32_t>(
        std::min<int64_t>(RoundHalfEven(static_cast<long double>(value) * ProgressScale.load()), 100));
    if (p == LastProgress.load()) return;
    const int32_t mode = s.reporter ? s.reporter->Mode() : ProgressMode.load();
    // In mode 0 a missing reporter is not created here, so this function never opens a window; the
    // value is recorded all the same.
    if (mode != 0 && !s.reporter && p < 90) CreateReporter(s);
    LastProgress = p;
}

void ShowProgress() {
    std::lock_guard lock(ProgressLock());
    if (State().reporter) State().reporter->Show();
}

void RepaintProgress() {
    std::lock_guard lock(ProgressLock());
    if (State().reporter) State().reporter->Repaint();
}

void CloseProgress() {
    ProgressState& s = State();
    // Destroyed on return, after the lock is released, so other threads are not held up while the
    // window is freed.
    std::unique_ptr<TUIProgress> closing;
    {
        std::lock_guard lock(s.mutex);
        if (s.reporter && s.reporter->Form()) s.reporter->Form()->Close();
        closing = std::move(s.reporter);
        s.count = 0;
        LastProgress = -1;
    }
}

void PostProgressCommand(int32_t cmd, bool flag, const std::string& text1, int32_t intValue,
                         const std::string& text2) {
    ProgressState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.reporter) return;
    if (cmd == pcReplay) {
        Replay(s);
        return;
    }
    // With 30 commands waiting this is the spare slot 30, which the next command overwrites
    // because count stays at 30.
    TProgCommRec& slot = s.queue[static_cast<size_t>(s.count)];
    slot.Cmd = cmd;
    slot.Text1 = text1;
    slot.Text2 = text2;
    slot.IntValue = intValue;
    slot.Flag = flag;
    if (s.count < ProgressQueueSize) ++s.count;
}

void ProcessProgressCommands() {
    ProgressState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.reporter) return;
    // Replayed first, so a queued pcMax sets the gauge's range before the position is written.
    Replay(s);
    const int32_t last = LastProgress.load();
    if (last != 0) s.reporter->SetPosition(last);
}

// A loop that polls this also ends once CloseProgress has removed the reporter.
bool ProgressCancelled() {
    std::lock_guard lock(ProgressLock());
    return !State().reporter || State().reporter->IsCancelled();
}

bool ProgressFormCancelled() {
    std::lock_guard lock(ProgressLock());
    // Tests the current ProgressMode, not the mode the reporter was created with.
    if (!State().reporter || ProgressMode.load() != 0) return false;
    return State().reporter->IsCancelled();
}

void CancelProgress() {
    std::lock_guard lock(ProgressLock());
    if (State().reporter) State().reporter->SetCancelled();
}

}  // namespace sba
