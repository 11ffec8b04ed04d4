#pragma once

// A process that ends only after the threads it has told to end are gone. QThread::wait()
// returns once a thread's run has finished, but Qt's threads are detached: the system
// thread goes on exiting after that, and frees its Qt thread data only then. A process
// that returns from main right away can reach its end while such a thread (a worker of
// Qt's thread pool, which the painting code uses; the test library's watchdog) is still
// exiting, and the leak check of a sanitizer build then reports that thread data as leaked.

#include <chrono>
#include <utility>
#include <vector>

namespace threadsend {

// The names of threads Qt ends as a program ends: the workers of its thread pools (the
// painting code uses them) and its proxy resolver (binding a socket asks for the system's
// proxy).
inline constexpr const char *kQtPoolWorker = "Thread (pooled)";
inline constexpr const char *kQtProxyResolver = "QLibProxyWrapper";

// Waits, at most `limit`, until no thread of this process other than the caller is left;
// with names, until none of those names is left. True when none is. A name longer than
// the system keeps (15 characters) matches on what it keeps.
bool waitForOtherThreads(std::chrono::milliseconds limit,
                         const std::vector<const char *> &names = {});

// Made a static object before main runs, its destructor runs after main's objects (the
// application object among them) and the libraries' statics made later are gone, and
// waits there, a bounded time, for the other threads (or those of the names) to be gone.
class WaitAtExit
{
public:
    explicit WaitAtExit(std::vector<const char *> names = {}) : m_names(std::move(names)) {}
    ~WaitAtExit();
    WaitAtExit(const WaitAtExit &) = delete;
    WaitAtExit &operator=(const WaitAtExit &) = delete;

private:
    std::vector<const char *> m_names;
};

} // namespace threadsend
