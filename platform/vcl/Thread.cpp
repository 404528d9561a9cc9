/*
 * Runs a derived class's Execute on its own std::thread and coordinates it with other threads
 * through one mutex and one condition variable. Resume launches Run, which calls Execute, keeps an
 * exception it raised, runs the end notification through Synchronize and only then sets finished_.
 * Suspend and WaitFor sleep on cv_ until a flag changed under mutex_ lets them go on.
 */
#include "Thread.h"

#include <unistd.h>

#include "Apartment.h"
#include "Clock.h"

namespace sba {

namespace {
thread_local TThread* currentThread = nullptr;
}

uint32_t GetCurrentThreadId() { return static_cast<uint32_t>(gettid()); }

TThread::TThread() = default;

TThread::~TThread() {
    // Destroying a std::thread that is still joinable ends the process, and a thread cannot join
    // itself, so it is detached here.
    if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) {
        // Freed by itself (FreeOnTerminate or from Execute's end notification).
        thread_.detach();
        return;
    }
    TerminateAndWait();
    if (thread_.joinable()) thread_.join();
}

TThread* TThread::CurrentThread() { return currentThread; }

void TThread::Resume() {
    std::lock_guard lock(mutex_);
    if (!started_) {
        started_ = true;
        // thread_ is assigned with mutex_ held, so a new thread that asks ThreadID() at once waits
        // for the assignment.
        thread_ = std::thread([this] { Run(); });
        return;
    }
    resumePending_ = true;
    cv_.notify_all();
}

void TThread::Terminate() {
    {
        std::lock_guard lock(mutex_);
        // Stored under mutex_, so a Suspend() between testing its condition and going to sleep
        // cannot miss the notification.
        terminated_.store(true);
        cv_.notify_all();
    }
    NotifyWaiters();
}

void TThread::Suspend() {
    if (currentThread != this) throw EThread("A thread can only suspend itself");
    std::unique_lock lock(mutex_);
    waiting_ = true;
    // Whoever waits for this thread to be idle looks again (never with mutex_ held: a waiter's
    // condition may ask Suspended()).
    lock.unlock();
    NotifyWaiters();
    lock.lock();
    // A Resume that arrived while mutex_ was released is seen here as resumePending_. Several
    // Resumes before this point count as one, and once terminated_ is set the wait returns at
    // once.
    cv_.wait(lock, [&] { return resumePending_ || terminated_.load(); });
    resumePending_ = false;
    waiting_ = false;
}

bool TThread::Suspended() const {
    std::lock_guard lock(mutex_);
    return !started_ || waiting_;
}

bool TThread::Started() const {
    std::lock_guard lock(mutex_);
    return started_;
}

std::thread::id TThread::ThreadID() const {
    std::lock_guard lock(mutex_);
    return thread_.get_id();
}

std::exception_ptr TThread::FatalException() const {
    std::lock_guard lock(mutex_);
    return fatal_;
}

void TThread::Synchronize(const std::function<void()>& fn) { sba::Synchronize(fn); }

void TThread::Run() {
    currentThread = this;
    std::exception_ptr fatal;
    try {
        Execute();
    } catch (...) {
        fatal = std::current_exception();
    }
    {
        std::lock_guard lock(mutex_);
        fatal_ = fatal;
    }
    if (OnTerminate) {
        try {
            sba::Synchronize([this] { OnTerminate(*this); });
        } catch (...) {
            // An end notification that raises must not take the process down.
        }
    }
    const bool freeSelf = FreeOnTerminate.load();
    {
        std::lock_guard lock(mutex_);
        finished_.store(true);
        cv_.notify_all();
    }
    NotifyWaiters();
    currentThread = nullptr;
    if (freeSelf) delete this;
}

int32_t TThread::WaitFor() {
    if (currentThread == this) throw EThread("A thread cannot wait for itself");
    std::unique_lock lock(mutex_);
    if (!started_) {
        if (terminated_.load()) return returnValue_.load();
        throw EThread("Cannot wait for a thread that was never started");
    }
    if (IsMainThread()) {
        // Serve Synchronize calls of the thread (its end notification among them) while waiting.
        while (!finished_.load()) {
            // mutex_ is not recursive, and a queued call may ask Suspended() or Started(), so it
            // is released while the queue runs.
            lock.unlock();
            ProcessMessages();
            lock.lock();
            cv_.wait_for(lock, std::chrono::milliseconds(5), [&] { return finished_.load(); });
        }
    } else {
        cv_.wait(lock, [&] { return finished_.load(); });
    }
    return returnValue_.load();
}

void TThread::TerminateAndWait() {
    Terminate();
    if (Started() && !Finished()) WaitFor();
}

}  // namespace sba
