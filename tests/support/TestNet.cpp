#include "tests/support/TestNet.h"

#include <QHostAddress>
#include <QUdpSocket>

namespace testnet {

int slot()
{
    static const int value = [] {
        bool ok = false;
        const int n = qEnvironmentVariableIntValue("PELLIX_TEST_SLOT", &ok);
        if (!ok || n < 0 || n > kMaxSlot) {
            if (qEnvironmentVariableIsSet("PELLIX_TEST_SLOT"))
                qFatal("PELLIX_TEST_SLOT must be a number from 0 to %d", kMaxSlot);
            return 0;
        }
        return n;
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
