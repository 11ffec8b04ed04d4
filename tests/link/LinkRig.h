#pragma once

// A control bound to this test's control address talking to a fake terminal on its
// terminal address (testnet), with every event and beep recorded.

#include <QTest>

#include "link/uTandrel.h"
#include "platform/Beep.h"
#include "platform/UdpSocket.h"
#include "tests/support/EventLog.h"
#include "tests/support/FakeTerminal.h"

inline const QString kHostMac = QStringLiteral("A1B2C3D4E5F6");
inline const QString kTermMac = QStringLiteral("0A1B2C3D4E5F");

struct LinkRig
{
    uTandrel ctl;
    FakeTerminal term;
    EventLog *log = new EventLog(&ctl);
    int beeps = 0;
    int arrived = 0; // datagrams the control has finished handling
    bool bound = false;

    LinkRig()
    {
        bound = ctl.sockBinds(0, testnet::controlIp());
        ctl.setSockRemoteIP(term.ip());
        ctl.setSockRemotePort(term.port());
        ctl.setSockRemoteMAC(kHostMac);
        // Connected after the control's own handler, so it runs once the handling is over.
        QObject::connect(ctl.WinsockP2P(), &UdpSocket::dataArrival, [this] { ++arrived; });
        pbeep::setHook([this] { ++beeps; });
    }
    ~LinkRig() { pbeep::setHook(nullptr); }

    int port() const { return ctl.sockLocalPort().toInt(); }

    // Sends text from `from` (the fake terminal by default) and waits until the control
    // has handled it.
    bool deliver(const QString &text, FakeTerminal *from = nullptr)
    {
        const int before = arrived;
        (from ? from : &term)->sendText(text, testnet::controlIp(), port());
        return QTest::qWaitFor([&] { return arrived > before; }, 2000);
    }

    // A reply from the fake terminal (MAC kTermMac, device type 04 01).
    static QString reply(int code, int status, const char *dataHex, int type1 = 0x04)
    {
        return FakeTerminal::replyFrame(kTermMac, type1, 0x01, code, status, dataHex);
    }
};
