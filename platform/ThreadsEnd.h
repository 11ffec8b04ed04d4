#pragma once

// A process that ends only after the threads it has told to end are gone. QThread::wait()
// returns once a thread's run has finished, but Qt's threads are detached: the system
// thread goes on exiting after that, and frees its Qt thread data only then. A process
// that returns from main right away can reach its end while such a thread (a worker of
// Qt's thread pool, which the painting code uses; the test library's watchdog) is still
// exiting, and the leak check of a sanitizer build then reports that thread data as leaked.

#include <chrono>

namespace threadsend {

// The name the system shows for the workers of Qt's thread pools.
inline constexpr const char *kQtPoolWorker = "Thread (pooled)";

// Waits, at most `limit`, until no thread of this process other than the caller is left;
// with a name, until none of that name is left. True when none is.
bool waitForOtherThreads(std::chrono::milliseconds limit, const char *name = nullptr);

// Made a static object before main runs, its destructor runs after main's objects (the
// application object among them) and the libraries' statics made later are gone, and
// waits there, a bounded time, for the other threads (or those of one name) to be gone.
class WaitAtExit
{
public:
    explicit WaitAtExit(const char *name = nullptr) : m_name(name) {}
    ~WaitAtExit();
    WaitAtExit(const WaitAtExit &) = delete;
    WaitAtExit &operator=(const WaitAtExit &) = delete;

private:
    const char *m_name;
};

} // namespace threadsend
