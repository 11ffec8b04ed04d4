// The set-up control's reply table against its receive path: every row is the one its code
// finds, raises the event it names on success, and does what its status rule says with a
// failure status.

#include <QtTest>

#include "platform/UdpSocket.h"
#include "SetupTestSupport.h"
#include "setup_control/uCorvaneReplies.h"

using namespace setuptest;

Q_DECLARE_METATYPE(const replies::ReplyRow *)

namespace {

// Every data byte 01: enough bytes for the longest layout.
QByteArray replyBytes(const replies::ReplyRow &row, int status)
{
    return FakeTerminal::replyFrame(QStringLiteral("001A2B3C4D5E"), 0x04, 0x01, row.code, status,
                                    QByteArray(40, '\x01'))
        .toLatin1();
}

QStringList raised(uCorvane &c, EventLog &log, const QByteArray &frame)
{
    log.clear();
    c.socketForTest().injectDatagram(frame, QStringLiteral("127.0.0.2"), 9999);
    return log.names({QStringLiteral("EventDebugMe")});
}

} // namespace

class TestSetupReplyTable : public QObject
{
    Q_OBJECT

private slots:
    void everyRow_data()
    {
        QTest::addColumn<const replies::ReplyRow *>("row");
        for (const replies::ReplyRow &row : corvane::replyTable())
            QTest::newRow(QByteArray::number(row.code, 16).toUpper().rightJustified(2, '0').constData()) << &row;
    }
    void everyRow()
    {
        QFETCH(const replies::ReplyRow *, row);
        FixedAdapters adapters;
        uCorvane c(adapters);
        EventLog log(&c);

        const QByteArray success = replyBytes(*row, 0xFF);
        QCOMPARE(replies::find(corvane::replyTable(), wire::ReceivedFrame::fromCharacter7(success), false), row);
        const QStringList events = raised(c, log, success);
        QCOMPARE(events, QStringList{QString::fromLatin1(row->event().name())});

        const QStringList failed = raised(c, log, replyBytes(*row, 0x01));
        switch (row->other) {
        case replies::Other::Error:
            QCOMPARE(failed, QStringList{"EventError"});
            QCOMPARE(log.last("EventError").at(0).toInt(), int(row->code));
            QCOMPARE(log.last("EventError").at(1).toString(), QString::fromLatin1(row->failure.name));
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
};

QTEST_GUILESS_MAIN(TestSetupReplyTable)
#include "test_setup_reply_table.moc"
