/*
 * Drives TThread through its life: created suspended, resumed, suspended by itself, terminated,
 * waited for and destroyed. Test subclasses supply the Execute body and report through counters,
 * which the test thread polls or reads after WaitFor. WaitFor also serves the main thread's queue,
 * which OnTerminate and Synchronize rely on.
 */
#include "Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>

#include "Apartment.h"
#include "Clock.h"

using namespace sba;

namespace {

// Counts the runs of its body; with `loop` it suspends itself after each run until terminated.
class TCountingThread : public TThread {
public:
    explicit TCountingThread(bool loop = false) : loop_(loop) {}
    // Ends the worker while the members and the Execute override of this class still exist. Left
    // to the base destructor, the worker could run on a partly destroyed object.
    ~TCountingThread() override { TerminateAndWait(); }
    std::atomic<int> runs{0};
    std::atomic<bool> idle{false};

protected:
    void Execute() override {
        if (Terminated()) return;
        do {
            ++runs;
            idle = true;
            // Terminated is looked at again after waking, so a thread woken in order to end does
            // not count another run.
            if (loop_) Suspend();
            idle = false;
        } while (loop_ && !Terminated());
        // WaitFor returns this value: 1 for a thread without the loop.
        SetReturnValue(runs);
    }

private:
    bool loop_;
};

class TThrowingThread : public TThread {
public:
    ~TThrowingThread() override { TerminateAndWait(); }

protected:
    void Execute() override { throw std::runtime_error("boom"); }
};

// Polls for up to 20 seconds without pumping the main thread's queue. The condition is evaluated
// once more after the loop, so it must stay true once reached. A failed ASSERT_TRUE leaves only
// this function; the calling test goes on.
void WaitUntil(const std::function<bool()>& cond) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!cond() && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    ASSERT_TRUE(cond());
}

}  // namespace

TEST(ThreadTest, CreatedSuspendedRunsAfterResume) {
    TCountingThread t;
    EXPECT_TRUE(t.Suspended());
    EXPECT_FALSE(t.Started());
    // Gives a thread that was wrongly started a chance to run and be noticed.
    Sleep(1);
    EXPECT_EQ(t.runs, 0);
    t.Resume();
    EXPECT_EQ(t.WaitFor(), 1);
    EXPECT_TRUE(t.Finished());
    EXPECT_NE(t.ThreadID(), std::this_thread::get_id());
}

TEST(ThreadTest, TerminatedBeforeStartDoesNothing) {
    TCountingThread t;
    t.Terminate();
    t.Resume();
    t.WaitFor();
    EXPECT_EQ(t.runs, 0);
}

TEST(ThreadTest, NeverStartedThreadIsNotWaitedFor) {
    TCountingThread t;
    // Nothing would ever end this wait, so it is refused. Once Terminate has been called, the same
    // wait returns although the thread never ran.
    EXPECT_THROW(t.WaitFor(), EThread);
    t.Terminate();
    EXPECT_NO_THROW(t.WaitFor());
}

TEST(ThreadTest, SuspendAndResumeHandshake) {
    TCountingThread t(true);
    t.Resume();
    // Waits for Suspended as well, so the next Resume meets a thread that is really asleep.
    WaitUntil([&] { return t.runs == 1 && t.Suspended(); });
    t.Resume();
    WaitUntil([&] { return t.runs == 2; });
    // No Resume follows: a worker that is suspended by now has to be woken by Terminate or
    // WaitFor, and must end with its count still at 2.
    t.Terminate();
    EXPECT_EQ(t.WaitFor(), 2);
}

TEST(ThreadTest, ResumeBeforeTheThreadSuspendsIsNotLost) {
    TCountingThread t(true);
    t.Resume();
    WaitUntil([&] { return t.runs == 1; });
    // The worker may not have reached Suspend yet: the resume must still count.
    t.Resume();
    WaitUntil([&] { return t.runs == 2; });
    t.Terminate();
    t.WaitFor();
}

TEST(ThreadTest, DestroyingASuspendedThreadEndsIt) {
    auto t = std::make_unique<TCountingThread>(true);
    t->Resume();
    WaitUntil([&] { return t->runs == 1; });
    t.reset();  // must not hang
}

TEST(ThreadTest, SuspendFromAnotherThreadIsRefused) {
    // The using-declaration makes Suspend callable from the test, which is not the worker thread.
    struct TExposed : TCountingThread {
        using TThread::Suspend;
    } t;
    EXPECT_THROW(t.Suspend(), EThread);
}

TEST(ThreadTest, ExceptionInExecuteIsKept) {
    TThrowingThread t;
    t.Resume();
    // Returns normally: the exception stays stored in the thread object until the test rethrows
    // it.
    t.WaitFor();
    ASSERT_TRUE(t.FatalException());
    EXPECT_THROW(std::rethrow_exception(t.FatalException()), std::runtime_error);
}

TEST(ThreadTest, OnTerminateRunsOnTheMainThread) {
    TCountingThread t;
    std::thread::id ranOn;
    t.OnTerminate = [&](TThread& sender) {
        EXPECT_EQ(&sender, &t);
        ranOn = std::this_thread::get_id();
    };
    t.Resume();
    t.WaitFor();  // pumps the apartment queue
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(ThreadTest, FreeOnTerminateDeletesItself) {
    // Static because a local class cannot use the automatic variables of its function.
    static std::atomic<int> destroyed{0};
    struct TSelfFreeing : TCountingThread {
        ~TSelfFreeing() override { ++destroyed; }
    };
    auto* t = new TSelfFreeing;
    t->FreeOnTerminate = true;
    // The object may be gone at any moment from here on, so the test watches the counter and
    // leaves the pointer alone.
    t->Resume();
    WaitUntil([] { return destroyed == 1; });
}

TEST(ThreadTest, CurrentThreadIsTheWorker) {
    struct TAsk : TThread {
        std::atomic<TThread*> seen{nullptr};
        ~TAsk() override { TerminateAndWait(); }
        void Execute() override { seen = CurrentThread(); }
    } t;
    // The test's own thread was not started by a TThread, so there is no object to return.
    EXPECT_EQ(TThread::CurrentThread(), nullptr);
    t.Resume();
    t.WaitFor();
    EXPECT_EQ(t.seen, &t);
}

TEST(ThreadTest, WaitForOnTheMainThreadServesSynchronize) {
    struct TSyncing : TThread {
        int calls = 0;  // touched only on the main thread
        ~TSyncing() override { TerminateAndWait(); }
        void Execute() override {
            for (int i = 0; i < 20; ++i) Synchronize([this] { ++calls; });
        }
    } t;
    t.Resume();
    t.WaitFor();  // would deadlock if it did not pump
    EXPECT_EQ(t.calls, 20);
}
