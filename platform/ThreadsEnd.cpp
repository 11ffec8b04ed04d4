#include "platform/ThreadsEnd.h"

#include <algorithm>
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

// What the system keeps of a thread's name.
constexpr size_t kNameKept = 15;

bool sameName(const char *shown, const char *name)
{
    return std::strncmp(shown, name, kNameKept) == 0
        && std::strlen(shown) == std::min(std::strlen(name), kNameKept);
}

// Whether a thread other than the caller (of one of the names, if any) is still there.
// Plain POSIX calls: this runs after Qt's statics are gone. True as well when the threads
// cannot be listed, so that the caller waits for its limit rather than not at all.
bool otherThreadLeft(const std::vector<const char *> &names)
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
        if (names.empty()) {
            left = true;
            break;
        }
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%ld/comm", tid);
        std::FILE *f = std::fopen(path, "r");
        if (!f)
            continue; // gone meanwhile
        char shown[64] = {};
        if (std::fgets(shown, sizeof shown, f))
            shown[std::strcspn(shown, "\n")] = '\0';
        std::fclose(f);
        left = std::any_of(names.begin(), names.end(),
                           [&](const char *name) { return sameName(shown, name); });
    }
    ::closedir(tasks);
    return left;
}

} // namespace

bool waitForOtherThreads(std::chrono::milliseconds limit, const std::vector<const char *> &names)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (otherThreadLeft(names)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

WaitAtExit::~WaitAtExit()
{
    waitForOtherThreads(kAtExitLimit, m_names);
}

} // namespace threadsend
