/*
 * Hands work from worker threads to one main thread through a single locked queue. A caller either
 * waits on its task's condition variable or leaves the task behind; ProcessMessages, on the main
 * thread, takes the queued tasks as a batch, runs them in order and marks them done. One mutex
 * guards the queue, the main thread's id and the tasks' results.
 */
#include "Apartment.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

namespace sba {

namespace {

struct Task {
    std::function<void()> fn;
    std::exception_ptr error;
    bool done = false;
    bool posted = false;  // nobody waits for it
    std::condition_variable cv;
};

struct Queue {
    std::mutex mutex;
    std::deque<std::shared_ptr<Task>> tasks;
    std::thread::id mainThread = std::this_thread::get_id();
};

Queue& TheQueue() {
    static Queue queue;
    return queue;
}

// Captures the process's first thread before main() runs.
const bool queueMade = (TheQueue(), true);

}  // namespace

std::thread::id MainThreadID() {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    return q.mainThread;
}

void SetMainThread() {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    q.mainThread = std::this_thread::get_id();
}

bool IsMainThread() { return MainThreadID() == std::this_thread::get_id(); }

void Synchronize(const std::function<void()>& fn) {
    (void)queueMade;
    if (IsMainThread()) {
        fn();
        return;
    }
    auto task = std::make_shared<Task>();
    task->fn = fn;
    Queue& q = TheQueue();
    std::unique_lock lock(q.mutex);
    q.tasks.push_back(task);
    // Waiting releases the queue's mutex, which the main thread needs to take the task, and the
    // test of done covers spurious wake-ups. The wait has no time limit: it lasts until the main
    // thread calls ProcessMessages.
    task->cv.wait(lock, [&] { return task->done; });
    if (task->error) std::rethrow_exception(task->error);
}

void PostToApartment(std::function<void()> fn) {
    auto task = std::make_shared<Task>();
    task->fn = std::move(fn);
    task->posted = true;
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    q.tasks.push_back(std::move(task));
}

int ProcessMessages() {
    if (!IsMainThread()) return 0;
    Queue& q = TheQueue();
    std::deque<std::shared_ptr<Task>> batch;
    {
        std::lock_guard lock(q.mutex);
        // Swapping empties the queue in one step and lets the tasks run without the mutex, so a
        // task may itself queue more work without deadlock.
        batch.swap(q.tasks);
    }
    for (auto& task : batch) {
        std::exception_ptr error;
        try {
            task->fn();
        } catch (...) {
            if (!task->posted) error = std::current_exception();
        }
        std::lock_guard lock(q.mutex);
        task->error = error;
        task->done = true;
        task->cv.notify_all();
    }
    return static_cast<int>(batch.size());
}

int PendingMessages() {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    return static_cast<int>(q.tasks.size());
}

}  // namespace sba
