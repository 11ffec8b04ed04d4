#include "tests/support/TestNet.h"

#include <QByteArray>
#include <QDir>
#include <QHostAddress>
#include <QUdpSocket>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testnet {

namespace {

constexpr char kSlotVar[] = "PELLIX_TEST_SLOT";
// Set beside PELLIX_TEST_SLOT once the slot is leased: a child process runs in the slot of
// the test that started it.
constexpr char kLeasedVar[] = "PELLIX_TEST_SLOT_LEASED";

// Holds slot n's lock file for the rest of the process (the system drops the lock when the
// process ends, however it ends). False when another process holds it.
bool lease(int n)
{
    const QByteArray dir = QDir::tempPath().toLocal8Bit() + "/pellix-test-slots";
    ::mkdir(dir.constData(), 0777); // may exist already
    const QByteArray path = dir + "/slot-" + QByteArray::number(n) + ".lock";
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        qFatal("testnet: cannot open %s: %s", path.constData(), strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true; // fd stays open: the lease lasts as long as the process
    if (errno != EWOULDBLOCK)
        qFatal("testnet: cannot lock %s: %s", path.constData(), strerror(errno));
    ::close(fd);
    return false;
}

} // namespace

int slot()
{
    static const int value = [] {
        bool ok = false;
        const int n = qEnvironmentVariableIntValue(kSlotVar, &ok);
        if (!ok || n < 0 || n > kMaxSlot) {
            if (qEnvironmentVariableIsSet(kSlotVar))
                qFatal("PELLIX_TEST_SLOT must be a number from 0 to %d", kMaxSlot);
            return 0;
        }
        if (n == 0 || qEnvironmentVariableIsSet(kLeasedVar))
            return n;
        // The given number first, then upward through every slot.
        for (int i = 0; i < kMaxSlot; ++i) {
            const int candidate = (n - 1 + i) % kMaxSlot + 1;
            if (!lease(candidate))
                continue;
            qputenv(kSlotVar, QByteArray::number(candidate));
            qputenv(kLeasedVar, "1");
            return candidate;
        }
        qFatal("testnet: every slot from 1 to %d is leased by another test", kMaxSlot);
    }();
    return value;
}

QString address(int host)
{
    Q_ASSERT(host >= 1 && host <= 254);
    return QStringLiteral("127.%1.%2.%3").arg(slot() >> 8).arg(slot() & 0xFF).arg(host);
}

int port(int i)
{
    Q_ASSERT(i >= 0 && i < kPortsPerSlot);
    return kFirstPort + slot() * kPortsPerSlot + i;
}

int freePort()
{
    static int next = 0;
    for (int tried = 0; tried < kPortsPerSlot; ++tried) {
        const int candidate = port(next);
        next = (next + 1) % kPortsPerSlot;
        QUdpSocket probe;
        if (probe.bind(QHostAddress(controlIp()), quint16(candidate), QAbstractSocket::DontShareAddress))
            return candidate;
    }
    qFatal("testnet: every port of slot %d is taken", slot());
}

} // namespace testnet
