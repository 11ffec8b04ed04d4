#pragma once

// A control bound to this test's control address and pointed at a fake terminal on its
// terminal address (testnet): a command leaves through the real sender, the terminal
// answers with a given frame, and the control's events are logged.

#include <QTest>

#include <functional>

#include "link/uTandrel.h"
#include "link/uTandrelDispatch.h"
#include "platform/Beep.h"
#include "protocol/CommandTable.h"
#include "tests/commands/RequestCheck.h"
#include "tests/support/EventLog.h"
#include "tests/support/EventRecorder.h"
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
        bound = ctl.sockBinds(0, testnet::controlIp());
        ctl.setSockRemoteIP(testnet::terminalIp());
        ctl.setSockRemotePort(term.port());
        ctl.setSockRemoteMAC(targetMac);
        pbeep::setHook([this] { ++beeps; });
    }
    ~Rig() { pbeep::setHook(nullptr); }

    bool ready() const { return bound && term.isBound(); }
    int port() const { return ctl.sockLocalPort().toInt(); }

    void answer(const QString &frame) { term.sendText(frame, testnet::controlIp(), port()); }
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

// A reply frame from the rig's terminal (kTermMac, device type FF FF).
inline QString termFrame(int code, int status, const QByteArray &data)
{
    return FakeTerminal::replyFrame(kTermMac, 0xFF, 0xFF, code, status, data);
}

inline QString termFrame(int code, int status, const char *dataHex)
{
    return FakeTerminal::replyFrame(kTermMac, 0xFF, 0xFF, code, status, dataHex);
}

// The columns of a roundTrip() table; tables in which nothing beeps leave "beeps" out.
inline void addRoundTripColumns(bool withBeeps = true)
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QByteArray>("event");
    QTest::addColumn<QVariantList>("args");
    if (withBeeps)
        QTest::addColumn<int>("beeps");
}

// roundTrip() on the current row of such a table.
inline void roundTripRow(bool withBeeps = true)
{
    QFETCH(Call, call);
    QFETCH(QString, request);
    QFETCH(QString, reply);
    QFETCH(QByteArray, event);
    QFETCH(QVariantList, args);
    if (withBeeps) {
        QFETCH(int, beeps);
        roundTrip(call, request, reply, event, args, beeps);
    } else {
        roundTrip(call, request, reply, event, args);
    }
}

inline QVariantList errorArgs(int number, const char *name, const char *st, const QString &description)
{
    return {number, QString::fromLatin1(name), QString::fromLatin1(st), description};
}

// A control bound on the control address, pointed at a fake terminal with the given MAC;
// for tests that drive the terminal's answers themselves.
struct Wire
{
    FakeTerminal terminal;
    uTandrel ctl;
    bool bound = false;

    explicit Wire(const QString &mac)
    {
        bound = terminal.isBound() && ctl.sockBinds(0, testnet::controlIp());
        ctl.setSockRemoteIP(terminal.ip());
        ctl.setSockRemotePort(terminal.port());
        ctl.setSockRemoteMAC(mac);
    }
    void answer(const QString &frame)
    {
        terminal.sendText(frame, testnet::controlIp(), ctl.sockLocalPort().toInt());
    }
    // The count-th request (1-based) once it has come, or empty.
    QByteArray sent(int count)
    {
        if (!terminal.waitForRequests(count) || !terminal.failures().isEmpty())
            return {};
        return terminal.requests().at(count - 1).bytes;
    }
    // Spaced upper-case hex of the last request, or empty.
    QString lastRequest() const
    {
        return terminal.requests().isEmpty()
            ? QString()
            : QString::fromLatin1(terminal.requests().last().bytes.toHex(' ').toUpper());
    }
};

// A reply frame from terminal 01-02-03-04-05-AB, device type 12 34.
inline QString reply(int code, int status, const QByteArray &data)
{
    return FakeTerminal::replyFrame(QStringLiteral("0102030405AB"), 0x12, 0x34, code, status, data);
}

inline QString reply(int code, int status, const char *dataHex)
{
    return reply(code, status, FakeTerminal::hexBytes(dataHex));
}

// Replaces the characters of data byte k in a reply frame (letter case, bad digits).
inline QString withDataChars(QString frame, int k, const QString &chars)
{
    frame.replace(26 + 2 * k, chars.size(), chars);
    return frame;
}

// "Name(arg, ...)" of every event but the log lines, in the order raised.
inline QStringList rendered(const EventLog &log)
{
    QStringList out;
    for (const EventLog::Entry &e : log.entries()) {
        if (e.name == "EventDebugMe")
            continue;
        QStringList args;
        for (const QVariant &v : e.args)
            args << (v.metaType() == QMetaType::fromType<QString>()
                         ? QLatin1Char('"') + v.toString() + QLatin1Char('"')
                         : v.toString());
        out << QString::fromLatin1(e.name) + QLatin1Char('(') + args.join(QStringLiteral(", "))
                   + QLatin1Char(')');
    }
    return out;
}

// The terminal sends `frame`; exactly `event` ("Name(args)") is raised.
inline void replyRaises(const QString &mac, const QString &frame, const QString &event)
{
    Wire w(mac);
    QVERIFY(w.bound);
    EventLog log(&w.ctl);
    w.answer(frame);
    QTRY_VERIFY_WITH_TIMEOUT(!rendered(log).isEmpty(), 2000);
    QCOMPARE(rendered(log), QStringList{event});
}

// The same, with the event written by EventRecorder (arrays in brackets).
inline void replyRecords(const QString &mac, const QString &frame, const QString &event)
{
    Wire w(mac);
    QVERIFY(w.bound);
    EventRecorder events(&w.ctl);
    w.answer(frame);
    QTRY_VERIFY_WITH_TIMEOUT(events.count() > 0, 2000);
    QCOMPARE(events.raised(), QStringList{event});
}

// The terminal sends `frame`; the control beeps once and raises nothing.
inline void replyOnlyBeeps(const QString &mac, const QString &frame)
{
    Wire w(mac);
    QVERIFY(w.bound);
    int beeps = 0;
    pbeep::setHook([&beeps] { ++beeps; });
    struct Unhook
    {
        ~Unhook() { pbeep::setHook(nullptr); }
    } unhook;
    EventLog log(&w.ctl);
    w.answer(frame);
    QTRY_COMPARE_WITH_TIMEOUT(beeps, 1, 2000);
    QCOMPARE(rendered(log), QStringList());
}

// The method's request has the length and code of its command row, and its dispatch row
// is well formed.
inline void checkCommandRow(const char *name, const Build &build)
{
    const commands::CommandRow *row = commands::commandRow(QLatin1String(name));
    QVERIFY2(row, name);
    const QByteArray bytes = requestOutcome(build);
    QCOMPARE(bytes.size(), row->length);
    QCOMPARE(quint8(bytes.at(8)), row->code);
    bool found = false;
    for (const dispatch::Row &d : tandrel::dispatchTable().rows) {
        if (qstrcmp(d.name, name) == 0) {
            QCOMPARE(dispatch::checkRow(tandrel::dispatchTable(), d), QString());
            found = true;
        }
    }
    QVERIFY2(found, name);
}
