#pragma once
// TThread: a worker thread that is created suspended and started by Resume. "Suspended" is a
// handshake on a condition variable: a thread is never stopped from outside; it waits in
// Suspend() (called by itself) until Resume or Terminate wakes it. Terminate, the start of a
// Suspend() and the thread's end wake the clock's waiters (NotifyWaiters), so that a wait for any of
// them ends when it happens.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "SysUtils.h"

namespace sba {

class EThread : public Exception { using Exception::Exception; };

// The operating system's id of the calling thread (as shown in logs).
uint32_t GetCurrentThreadId();

class TThread {
public:
    // The thread is created suspended: Execute starts at the first Resume (a constructor cannot
    // start it, as the derived part does not exist yet).
    TThread();
    // Terminates, wakes and waits for a started thread (processing the apartment queue meanwhile
    // when called on the apartment thread). Derived classes whose Execute uses their own members
    // call TerminateAndWait() in their destructor.
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts the thread the first time, later wakes it from Suspend(). A Resume that reaches a
    // running thread is kept, so its next Suspend() returns at once.
    void Resume();
    void Start() { Resume(); }
    // Asks the thread to end: Terminated() turns true and a Suspend() in progress returns.
    void Terminate();
    // Waits until Execute has returned and the end notification has run; answers ReturnValue.
    // On the apartment thread the apartment queue is processed while waiting. Raises EThread for
    // a thread that was never started and not terminated (the wait would never end).
    int32_t WaitFor();
    // Terminate, Resume a waiting thread, WaitFor (a never-started thread is left unstarted).
    void TerminateAndWait();

    bool Terminated() const { return terminated_.load(); }
    // Not started yet, or waiting in Suspend().
    bool Suspended() const;
    bool Started() const;
    // Execute has returned and the end notification has run.
    bool Finished() const { return finished_.load(); }
    std::thread::id ThreadID() const;

    // Run on the apartment thread (through Synchronize) after Execute has returned.
    std::function<void(TThread&)> OnTerminate;
    // The thread deletes itself after it has finished. Set before Resume; the owner must not
    // touch the object after starting it. Such objects must be allocated with new.
    std::atomic<bool> FreeOnTerminate{false};
    // What Execute raised, if anything (set before Finished).
    std::exception_ptr FatalException() const;

    int32_t ReturnValue() const { return returnValue_.load(); }

    // The calling worker's thread object, or nullptr on threads not made by TThread.
    static TThread* CurrentThread();

protected:
    // The thread body.
    virtual void Execute() = 0;
    // Called by the thread itself: waits until Resume or Terminate. Raises EThread on another thread.
    void Suspend();
    void SetReturnValue(int32_t v) { returnValue_.store(v); }
    // Runs fn on the apartment thread and waits for it.
    void Synchronize(const std::function<void()>& fn);

private:
    void Run();

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::thread thread_;
    bool started_ = false;
    bool waiting_ = false;        // inside Suspend()
    bool resumePending_ = false;  // a Resume not consumed by Suspend() yet
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::atomic<int32_t> returnValue_{0};
    std::exception_ptr fatal_;
};

}  // namespace sba
