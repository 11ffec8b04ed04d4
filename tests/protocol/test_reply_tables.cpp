// Both controls' reply tables against their receive paths: every row is the one its code
// finds, raises the event it names on success, and does what its status rule says with a
// failure status (EventError named as the row says, nothing, or the event all the same).

#include <QTest>

#include "link/uTandrel.h"
#include "link/uTandrelReplies.h"
#include "platform/Beep.h"
#include "platform/UdpSocket.h"
#include "setup_control/uCorvane.h"
#include "setup_control/uCorvaneReplies.h"
#include "tests/support/EventLog.h"
#include "tests/support/FakeTerminal.h"

Q_DECLARE_METATYPE(const replies::ReplyRow *)

namespace {

// Every data byte 01: enough bytes for the longest layout, and every count 1.
QByteArray replyBytes(const replies::ReplyRow &row, int status)
{
    return FakeTerminal::replyFrame(QStringLiteral("0A1B2C3D4E5F"), 0x04, 0x01, row.code, status,
                                    QByteArray(120, '\x01'))
        .toLatin1();
}

// The events (but the log lines) a datagram raises, delivered as the socket delivers it.
QStringList raised(UdpSocket &socket, EventLog &log, const QByteArray &datagram)
{
    log.clear();
    socket.injectDatagram(datagram, QStringLiteral("127.0.0.2"), 9999);
    return log.names({QStringLiteral("EventDebugMe")});
}

void addRows(std::span<const replies::ReplyRow> table)
{
    QTest::addColumn<const replies::ReplyRow *>("row");
    for (const replies::ReplyRow &row : table) {
        const char *mode = row.mode == replies::Mode::Vemra ? " Vemra"
            : row.mode == replies::Mode::Plain            ? " plain"
                                                           : "";
        QTest::newRow(QByteArray(QByteArray::number(row.code, 16).toUpper().rightJustified(2, '0') + mode).constData())
            << &row;
    }
}

// A success reply raises the row's event (for a row decoded by the control's own function:
// one event, not EventError); a failure reply what the row's status rule says.
void checkRow(std::span<const replies::ReplyRow> table, const replies::ReplyRow &row, UdpSocket &socket,
              EventLog &log, bool vemra)
{
    const QByteArray success = replyBytes(row, 0xFF);
    QCOMPARE(replies::find(table, wire::ReceivedFrame::fromCharacter7(success), vemra), &row);
    const QStringList events = raised(socket, log, success);
    QCOMPARE(events.size(), 1);
    if (row.event)
        QCOMPARE(events.first(), QString::fromLatin1(row.event().name()));
    else
        QVERIFY(events.first() != QLatin1String("EventError"));

    const QStringList failed = raised(socket, log, replyBytes(row, 0x01));
    switch (row.other) {
    case replies::Other::Error:
        QCOMPARE(failed, QStringList{"EventError"});
        QCOMPARE(log.last("EventError").at(0).toInt(), int(row.code));
        QCOMPARE(log.last("EventError").at(1).toString(), QString::fromLatin1(row.failure.name));
        break;
    case replies::Other::Always:
        QCOMPARE(failed, events);
        break;
    case replies::Other::Ignored:
    case replies::Other::F0Too:
        QCOMPARE(failed, QStringList());
        break;
    }
}

} // namespace

class tst_ReplyTables : public QObject
{
    Q_OBJECT

private slots:
    void deviceLink_data() { addRows(tandrel::replyTable()); }
    void deviceLink()
    {
        QFETCH(const replies::ReplyRow *, row);
        FakeTerminal terminal; // where the status report's acknowledgement goes
        uTandrel ctl;
        ctl.setSockRemoteIP(terminal.ip());
        ctl.setSockRemotePort(terminal.port());
        const bool vemra = row->mode == replies::Mode::Vemra;
        ctl.setVemraMode(vemra);
        EventLog log(&ctl);
        int beeps = 0;
        pbeep::setHook([&beeps] { ++beeps; });
        checkRow(tandrel::replyTable(), *row, *ctl.WinsockP2P(), log, vemra);
        pbeep::setHook(nullptr);
        QCOMPARE(beeps, 0);
    }

    void setupControl_data() { addRows(corvane::replyTable()); }
    void setupControl()
    {
        QFETCH(const replies::ReplyRow *, row);
        uCorvane ctl;
        EventLog log(&ctl);
        checkRow(corvane::replyTable(), *row, ctl.socketForTest(), log, false);
    }
};

QTEST_GUILESS_MAIN(tst_ReplyTables)
#include "test_reply_tables.moc"
