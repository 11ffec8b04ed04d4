// The device link's reply table against its receive path: every row is the one its code
// finds, raises the event it names on success, and does what its status rule says with a
// failure status (EventError named as the row says, nothing, or the event all the same).

#include <QTest>

#include "link/uTandrelReplies.h"
#include "tests/link/LinkRig.h"

Q_DECLARE_METATYPE(const replies::ReplyRow *)

namespace {

// Every data byte 01: enough bytes for the longest layout, and every count 1.
QByteArray replyBytes(const replies::ReplyRow &row, int status)
{
    return LinkRig::reply(row.code, status, QByteArray(120, '\x01').toHex(' ').constData()).toLatin1();
}

QStringList raised(LinkRig &rig, const QByteArray &frame)
{
    rig.log->clear();
    rig.ctl.WinsockP2P()->injectDatagram(frame, rig.term.ip(), rig.term.port());
    return rig.log->names({QStringLiteral("EventDebugMe")});
}

} // namespace

class tst_ReplyTable : public QObject
{
    Q_OBJECT

private slots:
    void everyRow_data()
    {
        QTest::addColumn<const replies::ReplyRow *>("row");
        for (const replies::ReplyRow &row : tandrel::replyTable()) {
            const QByteArray tag = QByteArray::number(row.code, 16).toUpper().rightJustified(2, '0')
                + (row.mode == replies::Mode::Vemra ? " Vemra" : row.mode == replies::Mode::Plain ? " plain" : "");
            QTest::newRow(tag.constData()) << &row;
        }
    }
    void everyRow()
    {
        QFETCH(const replies::ReplyRow *, row);
        LinkRig rig;
        const bool vemra = row->mode == replies::Mode::Vemra;
        rig.ctl.setVemraMode(vemra);

        const QByteArray success = replyBytes(*row, 0xFF);
        QCOMPARE(replies::find(tandrel::replyTable(), *wire::ReceivedFrame::split(success), vemra), row);
        const QStringList events = raised(rig, success);
        QCOMPARE(events.size(), 1);
        if (row->event)
            QCOMPARE(events.first(), QString::fromLatin1(row->event().name()));
        else
            QVERIFY(events.first() != QLatin1String("EventError"));

        const QStringList failed = raised(rig, replyBytes(*row, 0x01));
        switch (row->other) {
        case replies::Other::Error:
            QCOMPARE(failed, QStringList{"EventError"});
            QCOMPARE(rig.log->last("EventError").at(0).toInt(), int(row->code));
            QCOMPARE(rig.log->last("EventError").at(1).toString(), QString::fromLatin1(row->failure.name));
            break;
        case replies::Other::Always:
            QCOMPARE(failed, events);
            break;
        case replies::Other::Ignored:
        case replies::Other::F0Too:
            QCOMPARE(failed, QStringList());
            break;
        }
        QCOMPARE(rig.beeps, 0);
    }
};

QTEST_GUILESS_MAIN(tst_ReplyTable)
#include "test_reply_table.moc"
