#include "platform/FileHandles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <limits>

namespace fhandles {

namespace {

constexpr qint64 kUnlimited = std::numeric_limits<int>::max();

qint64 asCount(rlim_t v)
{
    return v == RLIM_INFINITY || v > rlim_t(kUnlimited) ? kUnlimited : qint64(v);
}

// The kernel's ceiling for any process's limit (fs.nr_open); 0 when it cannot be read.
rlim_t kernelCeiling()
{
    unsigned long long v = 0;
    if (FILE *f = std::fopen("/proc/sys/fs/nr_open", "r")) {
        if (std::fscanf(f, "%llu", &v) != 1)
            v = 0;
        std::fclose(f);
    }
    return rlim_t(v);
}

} // namespace

qint64 raiseSoftLimit()
{
    rlimit l{};
    if (getrlimit(RLIMIT_NOFILE, &l) != 0)
        return softLimit();
    if (l.rlim_cur != l.rlim_max) {
        const rlim_t wanted = l.rlim_max;
        l.rlim_cur = wanted;
        if (setrlimit(RLIMIT_NOFILE, &l) != 0) {
            // An unlimited hard limit is more than the kernel grants a process.
            const rlim_t ceiling = kernelCeiling();
            if (ceiling > 0 && ceiling < wanted) {
                l.rlim_cur = ceiling;
                setrlimit(RLIMIT_NOFILE, &l);
            }
        }
    }
    return softLimit();
}

qint64 softLimit()
{
    rlimit l{};
    if (getrlimit(RLIMIT_NOFILE, &l) != 0)
        return kUnlimited;
    return asCount(l.rlim_cur);
}

int openCount()
{
    // Opening the folder takes a handle of its own, which is not counted.
    DIR *d = opendir("/proc/self/fd");
    if (!d) {
        if (errno == EMFILE)
            return int(qMin(softLimit(), kUnlimited));
        // No /proc: ask each number up to the limit.
        const int last = int(qMin(softLimit(), qint64(1) << 20));
        int n = 0;
        for (int fd = 0; fd < last; ++fd)
            n += fcntl(fd, F_GETFD) != -1;
        return n;
    }
    int n = 0;
    while (const dirent *e = readdir(d))
        if (e->d_name[0] != '.')
            ++n;
    closedir(d);
    return n - 1;
}

qint64 available()
{
    return softLimit() - openCount();
}

} // namespace fhandles
