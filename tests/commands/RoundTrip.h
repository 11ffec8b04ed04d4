#pragma once

// A control bound to 127.0.0.1 and pointed at a fake terminal on 127.0.0.2: a command
// leaves through the real sender, the terminal answers with a given frame, and the
// control's events are logged.

#include <QTest>

#include <functional>

#include "link/uTandrel.h"
#include "platform/Beep.h"
#include "tests/support/EventLog.h"
#include "tests/support/FakeTerminal.h"

inline const QString kTermMac = QStringLiteral("0011223344AB");

using Call = std::function<QString(uTandrel &)>;
Q_DECLARE_METATYPE(Call)

struct Rig
{
    FakeTerminal term;
    uTandrel ctl;
    EventLog *log = new EventLog(&ctl);
    int beeps = 0;

    explicit Rig(const QString &targetMac = kTermMac)
    {
        bound = ctl.sockBinds(0, QStringLiteral("127.0.0.1"));
        ctl.setSockRemoteIP(QStringLiteral("127.0.0.2"));
        ctl.setSockRemotePort(term.port());
        ctl.setSockRemoteMAC(targetMac);
        pbeep::setHook([this] { ++beeps; });
    }
    ~Rig() { pbeep::setHook(nullptr); }

    bool ready() const { return bound && term.isBound(); }
    int port() const { return ctl.sockLocalPort().toInt(); }

    void answer(const QString &frame) { term.sendText(frame, QStringLiteral("127.0.0.1"), port()); }
    void answer(int code, int status, const char *dataHex, const QString &mac = kTermMac)
    {
        answer(FakeTerminal::replyFrame(mac, 0xFF, 0xFF, code, status, dataHex));
    }

    // Events raised so far, the log lines left out.
    QStringList events() const { return log->names({QStringLiteral("EventDebugMe")}); }

    bool waitFor(const char *event, int count = 1)
    {
        return QTest::qWaitFor([&] { return log->count(event) >= count; }, 2000);
    }

    // Answers a clock reply and waits for its event: everything sent before it has been
    // handled by then.
    bool settle()
    {
        const int before = log->count("EventP2PGetTime");
        answer(0x21, 0xFF, "1A 03 05 08 09 0A");
        return waitFor("EventP2PGetTime", before + 1);
    }

    QString sentRequest(int i = 0) const
    {
        return QString::fromLatin1(term.requests().at(i).bytes.toHex(' ').toUpper());
    }

private:
    bool bound = false;
};

// Call, check the request on the wire, answer, check the one event raised (or, with an
// empty name, that none was).
inline void roundTrip(const Call &call, const QString &request, const QString &reply,
                      const QByteArray &event, const QVariantList &args, int beeps = 0)
{
    Rig rig;
    QVERIFY(rig.ready());
    QCOMPARE(call(rig.ctl), QStringLiteral("OK"));
    QVERIFY(rig.term.waitForRequests(1));
    QCOMPARE(rig.sentRequest(), request);
    QVERIFY(rig.term.failures().isEmpty());

    rig.answer(reply);
    if (event.isEmpty()) {
        QVERIFY(rig.settle());
        QCOMPARE(rig.events(), QStringList{QStringLiteral("EventP2PGetTime")});
    } else {
        QVERIFY(rig.waitFor(event.constData()));
        QCOMPARE(rig.events(), QStringList{QString::fromLatin1(event)});
        QCOMPARE(rig.log->last(event.constData()), args);
    }
    QCOMPARE(rig.beeps, beeps);
    QVERIFY(rig.term.noMoreThan(1));
}

inline QVariantList errorArgs(int number, const char *name, const char *st, const QString &description)
{
    return {number, QString::fromLatin1(name), QString::fromLatin1(st), description};
}
