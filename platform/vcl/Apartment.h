#pragma once
// The apartment (main) thread and its task queue. Worker threads hand work to the main thread
// with Synchronize; the main thread runs it whenever it calls ProcessMessages (every polling
// wait of the engine does).
#include <functional>
#include <thread>

namespace sba {

// The apartment thread: the thread that started the process unless SetMainThread moved it.
std::thread::id MainThreadID();
// Makes the calling thread the apartment thread (the thread that creates the session object).
void SetMainThread();
bool IsMainThread();

// Runs fn on the apartment thread and returns when it has run. On the apartment thread itself fn
// runs at once. An exception raised by fn reaches the caller.
void Synchronize(const std::function<void()>& fn);

// Queues fn for the apartment thread without waiting; it runs at a later ProcessMessages (an
// exception it raises is dropped).
void PostToApartment(std::function<void()> fn);

// On the apartment thread: runs the tasks queued so far (tasks queued while they run wait for
// the next call) and answers how many ran. On any other thread it does nothing and answers 0.
int ProcessMessages();

// Tasks waiting for the apartment thread.
int PendingMessages();

}  // namespace sba
