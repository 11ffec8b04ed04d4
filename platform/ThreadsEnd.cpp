#include "platform/ThreadsEnd.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <thread>
#include <unistd.h>

namespace threadsend {

namespace {

// Long enough for threads that are merely exiting on a loaded machine; a thread that does
// not end delays the end of the process by no more.
constexpr std::chrono::milliseconds kAtExitLimit{3000};

// Whether a thread other than the caller (of the given name, if any) is still there. Plain
// POSIX calls: this runs after Qt's statics are gone. True as well when the threads cannot
// be listed, so that the caller waits for its limit rather than not at all.
bool otherThreadLeft(const char *name)
{
    DIR *tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return true;
    const long self = long(::gettid());
    bool left = false;
    while (!left) {
        const dirent *entry = ::readdir(tasks);
        if (!entry)
            break;
        char *end = nullptr;
        const long tid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || tid == self)
            continue;
        if (!name) {
            left = true;
            break;
        }
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%ld/comm", tid);
        std::FILE *f = std::fopen(path, "r");
        if (!f)
            continue; // gone meanwhile
        char comm[64] = {};
        if (std::fgets(comm, sizeof comm, f))
            comm[std::strcspn(comm, "\n")] = '\0';
        std::fclose(f);
        left = std::strcmp(comm, name) == 0;
    }
    ::closedir(tasks);
    return left;
}

} // namespace

bool waitForOtherThreads(std::chrono::milliseconds limit, const char *name)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (otherThreadLeft(name)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

WaitAtExit::~WaitAtExit()
{
    waitForOtherThreads(kAtExitLimit, m_name);
}

} // namespace threadsend
