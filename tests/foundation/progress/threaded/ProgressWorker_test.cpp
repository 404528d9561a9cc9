// The progress reporter and the synchronised dialogs between a worker and the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>

#include "Apartment.h"
#include "BaseSyncThread.h"
#include "ProgressForm.h"
#include "SbaSettings.h"
#include "UIProgress.h"

using namespace sba;

namespace {

// A worker whose body is given by the test.
class TWorker : public TBaseSyncThread {
public:
    explicit TWorker(std::function<void(TWorker&)> body) : body_(std::move(body)) {}
    // Has to stop the thread here, while body_ and the override of Execute still exist. Waiting in
    // a base destructor would be too late, because the members of this class are destroyed before
    // it runs.
    ~TWorker() override { TerminateAndWait(); }

protected:
    // The body gets the worker itself, so it can look at Terminated and call the worker's own
    // methods.
    void Execute() override { body_(*this); }

private:
    std::function<void(TWorker&)> body_;
};

// The main thread's waiting loop: replays progress commands and serves synchronised calls.
void PumpUntilFinished(TThread& t) {
    // A worker inside a synchronised call waits until this thread serves it, so a plain WaitFor
    // could leave both waiting for each other.
    while (!t.Finished()) {
        ProcessProgressCommands();
        ProcessMessages();
        std::this_thread::yield();
    }
    t.WaitFor();
}

class ProgressWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        CloseProgress();
        SetProgressMode(0);
        HideMessages = false;
    }
    void TearDown() override {
        // Tests set this to a local worker that no longer exists by now, so the pointer must not
        // be left for the next test.
        CurrentThread = nullptr;
        CloseProgress();
        HideMessages = false;
    }
};

}  // namespace

TEST_F(ProgressWorkerTest, FirstThirtyCommandsOfAWorkerAreReplayedInOrder) {
    SetProgress(0);
    std::atomic<bool> posted{false};
    TWorker worker([&](TWorker&) {
        for (int i = 0; i < 35; ++i) {
            if (i % 2 == 0)
                PostProgressCommand(pcTitle, false, "t" + std::to_string(i), 0, "");
            else
                PostProgressCommand(pcMax, false, "", i, "");
        }
        posted = true;
    });
    worker.Resume();
    // Joining without pumping works because posting never waits for the main thread. With no
    // replay in between, exactly the commands 0 to 29 fit into the queue, which gives t28 and 29
    // below.
    worker.WaitFor();
    ProcessProgressCommands();
    TPRogressForm& f = *GetUIProgress()->Form();
    EXPECT_EQ(f.Caption(), "t28");
    EXPECT_EQ(f.Gauge.MaxValue(), 29);
}

TEST_F(ProgressWorkerTest, WorkerProgressWhileTheMainLoopReplays) {
    SetProgress(0);
    TWorker worker([](TWorker&) {
        for (int p = 1; p <= 80; ++p) {
            // The position does not go through the queue, so it cannot be lost when the queue is
            // full.
            SetScaledProgress(p);
            PostProgressCommand(pcGroupVuser, false, "g", p, "v" + std::to_string(p));
            (void)ProgressCancelled();
        }
    });
    worker.Resume();
    PumpUntilFinished(worker);
    // The worker may finish after the loop's last replay, so one more is needed before the gauge
    // is sure to show 80.
    ProcessProgressCommands();
    TPRogressForm& f = *GetUIProgress()->Form();
    EXPECT_EQ(f.Gauge.Progress(), 80);
    // Commands that came while the queue was full are lost; those replayed show a vuser.
    EXPECT_EQ(f.VuserValue.Caption().rfind("v", 0), 0u);
}

TEST_F(ProgressWorkerTest, CancelReachesTheWorker) {
    SetProgress(0);
    std::atomic<bool> sawCancel{false};
    std::atomic<bool> started{false};
    TWorker worker([&](TWorker& self) {
        // Lets the test cancel only once the body is running, so that the change is made from the
        // other thread during the polling.
        started = true;
        while (!ProgressCancelled() && !self.Terminated()) std::this_thread::yield();
        // The loop also ends on Terminated, so the answer is asked again to tell which of the two
        // ended it.
        sawCancel = ProgressCancelled();
    });
    worker.Resume();
    while (!started) std::this_thread::yield();
    CancelProgress();
    PumpUntilFinished(worker);
    EXPECT_TRUE(sawCancel);
}

TEST_F(ProgressWorkerTest, SyncMessageDlgGetsTheScriptedAnswer) {
    // No lock is needed: the dialog is answered on the main thread, which also reads this
    // afterwards.
    std::thread::id askedOn;
    TScopedModalAnswer answer([&](const TDialogRequest& r) {
        askedOn = std::this_thread::get_id();
        EXPECT_EQ(r.Text, "Failed to load dll x");
        EXPECT_EQ(r.DlgType, mtError);
        EXPECT_EQ(r.HelpCtx, -1);
        // Retry is not among the buttons offered, which shows that the answer is passed back as it
        // is.
        return mrRetry;
    });
    std::atomic<TModalResult> result{0};
    TWorker worker([&](TWorker&) { result = SyncMessageDlg("Failed to load dll x", mtError, MsgDlgButtons({mbOK})); });
    // Set before Resume, since the body may need it with its very first statement.
    CurrentThread = &worker;
    worker.Resume();
    PumpUntilFinished(worker);
    EXPECT_EQ(result, mrRetry);
    // The answer is left in this global as well as being returned to the worker.
    EXPECT_EQ(DlgResult, mrRetry);
    EXPECT_EQ(askedOn, std::this_thread::get_id());
}

TEST_F(ProgressWorkerTest, HiddenMessagesNeverBlockTheWorker) {
    HideMessages = true;
    int asked = 0;
    TScopedModalAnswer answer([&](const TDialogRequest&) { return ++asked, mrNo; });
    std::atomic<TModalResult> result{0};
    TWorker worker([&](TWorker& self) {
        // All three calls would need the main thread if messages were shown. While hidden they
        // must return by themselves, the question with mrOk.
        result = SyncMessageDlg("q", mtConfirmation, mbYesNo);
        SyncStatusText("Exiting the current result load - this may take a while ...");
        self.ShowDiskSpaceWarning();
    });
    CurrentThread = &worker;
    worker.Resume();
    // No pumping: the worker must finish on its own.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!worker.Finished() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    // Not an ASSERT: after a failure the pumping below still has to run, so that a waiting worker
    // is served and can end.
    EXPECT_TRUE(worker.Finished()) << "the worker waited for the main thread";
    PumpUntilFinished(worker);
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(asked, 0);
}

TEST_F(ProgressWorkerTest, StatusTextAndDiskWarningRunOnTheMainThread) {
    std::vector<TDialogRequest> asked;
    TScopedModalAnswer answer([&](const TDialogRequest& r) {
        asked.push_back(r);
        return mrOk;
    });
    TWorker worker([](TWorker& self) {
        // Goes through the main thread like the warning after it but opens no dialog, which leaves
        // a single request in the list.
        SyncStatusText("Exiting the current result load - this may take a while ...");
        self.ShowDiskSpaceWarning();
    });
    CurrentThread = &worker;
    worker.Resume();
    PumpUntilFinished(worker);
    ASSERT_EQ(asked.size(), 1u);  // the status text shows nothing
    EXPECT_EQ(asked[0].DlgType, mtInformation);
    EXPECT_EQ(asked[0].Buttons, MsgDlgButtons({mbOK}));
    EXPECT_NE(asked[0].Text.find("insufficient disk space"), std::string::npos);
}

TEST_F(ProgressWorkerTest, SyncMessageDlgOnTheMainThreadAsksAtOnce) {
    TScopedModalAnswer answer([](const TDialogRequest&) { return mrYes; });
    // Nothing pumps here, so a call that queued itself for the main thread would never return.
    EXPECT_EQ(SyncMessageDlg("q", mtConfirmation, mbYesNo), mrYes);
}

TEST_F(ProgressWorkerTest, CloseWhileAWorkerPolls) {
    // The reporter may go away while a worker still asks it: the worker sees "cancelled".
    SetProgress(0);
    std::atomic<bool> stop{false};
    TWorker worker([&](TWorker&) {
        // Polls, posts and reports without a pause, so that these calls overlap as often as
        // possible with the closing and creating in the main thread.
        while (!stop) {
            (void)ProgressCancelled();
            PostProgressCommand(pcTitle, false, "x", 0, "");
            SetScaledProgress(10);
        }
    });
    worker.Resume();
    for (int i = 0; i < 200; ++i) {
        ProcessProgressCommands();
        // Every twentieth round replaces the reporter, ten times in all; the replays in between
        // work on whichever one is current.
        if (i % 20 == 0) {
            CloseProgress();
            SetProgress(0);
        }
    }
    // Has to come before the pumping, because nothing else ends the worker's loop. There is no
    // value to compare: the test passes by getting to its end.
    stop = true;
    PumpUntilFinished(worker);
}
