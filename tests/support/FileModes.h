#pragma once

// Root writes to a file whatever its mode says, and tests run as root on the build
// machines. For tests of files and folders that cannot be written, these take that
// override away (CAP_DAC_OVERRIDE), so that the modes hold as they do for an operator's
// account. Where the process has no such capability they change nothing.

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace filemodes {

// While it lives, file modes hold for the calling thread (capabilities are per thread:
// open the files on the thread that makes this).
class Hold
{
public:
    Hold()
    {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        m_active = syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~Hold()
    {
        if (m_active)
            syscall(SYS_capset, &m_header, m_saved);
    }
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_active = false;
};

// For a child process, between fork and exec (QProcess::setChildProcessModifier): the
// program it runs cannot regain the override, so file modes hold for it too.
inline void holdInChild()
{
    prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
}

} // namespace filemodes
