// Uploaded records are stored, then acknowledged; heartbeats answered; reports shown.

#include <QtTest>

#include "tests/console/test_events_support.h"

using namespace evtest;

class TestEventsUploads : public QObject
{
    Q_OBJECT
private slots:
    void recordStoredThenAcknowledged_data();
    void recordStoredThenAcknowledged();
    void recordNotStoredIsNotAcknowledged_data();
    void recordNotStoredIsNotAcknowledged();
    void repeatedRecordsAreEachStored();
    void recordFromAnotherTerminalGoesToTheElementsRow();
    void heartBeatAlwaysAnswered();
    void statusReportShownAndAcknowledgedByControl();
    void cardReport();
};

void TestEventsUploads::recordStoredThenAcknowledged_data()
{
    QTest::addColumn<int>("type1");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("recordIndex");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("txtCard");
    const qint32 bigCard = -1419534894; // 2875432402
    QTest::newRow("access")
        << 0x04 << accessData(0x1234, 1, bigCard, 8, 3) << 0x1234
        << QStringLiteral("通道=1\t卡号=2875432402\t2025-06-14 02:28:29 异常未通过 机号=3")
        << QStringLiteral("2875432402");
    QTest::newRow("access, short card padded")
        << 0x04 << accessData(7, 0, 12, 0xC0, 9) << 7
        << QStringLiteral("通道=0\t卡号=12        \t2025-06-14 02:28:29 ID实时通过 机号=9")
        << QStringLiteral("12        ");
    QTest::newRow("pos")
        << 0x0A << posData(0x0102, 2, 1234, 0x41, 1234, -50, 5, 42) << 0x0102
        << QStringLiteral("2 1234 2025-06-14 02:28:29 实时退款 余额￥12.34 消费￥-0.50 次数：5")
        << QStringLiteral("1234");
    // Time terminals carry the end as seconds since 1970 in the balance field.
    QTest::newRow("pos times")
        << 0x0B << posData(24, 1, bigCard, 0x21, 3600, 90, 5, 42) << 24
        << QStringLiteral("1 2875432402 2025-06-14 02:28:29 联网 卡号+密码开电 截止1970-01-01 01:00:00 耗时90秒")
        << QStringLiteral("2875432402");
}

void TestEventsUploads::recordStoredThenAcknowledged()
{
    QFETCH(int, type1);
    QFETCH(QByteArray, data);
    QFETCH(int, recordIndex);
    QFETCH(QString, text);
    QFETCH(QString, txtCard);
    ConsoleRig rig(2);
    QVERIFY(rig.ok);
    textWidget(rig, QStringLiteral("txtCard"));
    const QString f = frame(1, 0x05, 0xFF, data, type1);

    QVERIFY(rig.deliver(1, f));
    QCOMPARE(rig.cell(1, frmPellix::colMessage), text);
    QCOMPARE(rig.fore(1, frmPellix::colMessage), kColorBlue);
    QCOMPARE(rig.cell(1, frmPellix::colOnline), QStringLiteral("在线"));
    QCOMPARE(widgetText(rig, QStringLiteral("txtCard")), txtCard);
    QCOMPARE(storedFrames(), QStringList{f});

    QVERIFY(rig.term(1).waitForRequests(1));
    QVERIFY(rig.term(1).noMoreThan(1));
    const RecordedRequest &ack = rig.term(1).requests().at(0);
    QCOMPARE(ack.code, 0x05);
    QCOMPARE(ack.bytes.size(), 12);
    QCOMPARE(ack.bytes.left(6), QByteArray::fromHex(ConsoleRig::macFor(1).toLatin1()));
    QCOMPARE(ack.bytes.mid(10, 2), QByteArray::fromHex(le(recordIndex, 2).remove(' ').toLatin1()));
    QCOMPARE(rig.cell(2, frmPellix::colOnline), QStringLiteral("未知"));
}

void TestEventsUploads::recordNotStoredIsNotAcknowledged_data()
{
    QTest::addColumn<bool>("closeDb");
    QTest::addColumn<QByteArray>("data");
    // 60 bytes beyond the record make a frame of 256 characters: more than UDPData holds.
    QTest::newRow("frame too long") << false << posData(5, 1, 1234, 0, 1000, 1, 1, 1) + QByteArray(60, '\0');
    QTest::newRow("database closed") << true << posData(5, 1, 1234, 0, 1000, 1, 1, 1);
}

void TestEventsUploads::recordNotStoredIsNotAcknowledged()
{
    QFETCH(bool, closeDb);
    QFETCH(QByteArray, data);
    ConsoleRig rig(1);
    QVERIFY(rig.ok);
    const QString f = frame(1, 0x05, 0xFF, data, 0x0A);
    if (closeDb)
        ProgramDB().close();
    else
        QVERIFY(f.size() > 255);

    QVERIFY(rig.deliver(1, f));
    // The row shows the record, marked red; the terminal keeps it to send again.
    QVERIFY(rig.cell(1, frmPellix::colMessage).startsWith(QStringLiteral("1 1234 ")));
    QCOMPARE(rig.fore(1, frmPellix::colMessage), kColorRed);
    QVERIFY(rig.window().txtMsg->text().contains(QStringLiteral("未确认")));
    QVERIFY(rig.term(1).noMoreThan(0, 200));
    if (!closeDb)
        QCOMPARE(storedFrames(), QStringList{});
}

void TestEventsUploads::repeatedRecordsAreEachStored()
{
    ConsoleRig rig(1);
    const QString f = frame(1, 0x05, 0xFF, accessData(3, 1, 99, 0, 1));
    QVERIFY(rig.deliver(1, f));
    QVERIFY(rig.deliver(1, f));
    QCOMPARE(storedFrames(), (QStringList{f, f}));
    QVERIFY(rig.term(1).waitForRequests(2));
    QVERIFY(rig.term(1).noMoreThan(2));
}

void TestEventsUploads::recordFromAnotherTerminalGoesToTheElementsRow()
{
    ConsoleRig rig(2);
    const QString f = frame(2, 0x05, 0xFF, accessData(3, 1, 99, 0, 1));
    QVERIFY(rig.deliver(2, f, 1));
    QVERIFY(rig.cell(1, frmPellix::colMessage).contains(QStringLiteral("卡号=99")));
    QCOMPARE(rig.cell(2, frmPellix::colMessage), QString());
    // Acknowledged with the sender's MAC, through the element's own remote address.
    QVERIFY(rig.term(1).waitForRequests(1));
    QCOMPARE(rig.term(1).requests().at(0).code, 0x05);
    QCOMPARE(rig.term(1).requests().at(0).bytes.left(6),
             QByteArray::fromHex(ConsoleRig::macFor(2).toLatin1()));
}

void TestEventsUploads::heartBeatAlwaysAnswered()
{
    ConsoleRig rig(1);
    // The stop switch of the real-time answers does not apply to heartbeats.
    setTicked(rig, QStringLiteral("chkStopRTACK"), true);
    rig.grid().setTextMatrix(1, frmPellix::colMessage, QStringLiteral("keep"));
    QVERIFY(rig.deliver(1, rig.reply(1, 0x03, 0xFF, "01 02 34 12 1A 03 05 08 09 0A")));
    QVERIFY(rig.term(1).waitForRequests(1));
    const RecordedRequest &r = rig.term(1).requests().at(0);
    QCOMPARE(r.code, 0x03);
    QCOMPARE(r.bytes.size(), 10);
    QCOMPARE(r.bytes.left(6), QByteArray::fromHex(ConsoleRig::macFor(1).toLatin1()));
    QCOMPARE(rig.cell(1, frmPellix::colOnline), QStringLiteral("在线"));
    QCOMPARE(rig.fore(1, frmPellix::colOnline), kColorBlue);
    QCOMPARE(rig.cell(1, frmPellix::colMessage), QStringLiteral("keep"));
    QCOMPARE(rig.window().txtMsg->text(), QStringLiteral("<--2026-03-05 08:09:10 1-2"));
    QCOMPARE(storedFrames(), QStringList{});
}

void TestEventsUploads::statusReportShownAndAcknowledgedByControl()
{
    ConsoleRig rig(1);
    rig.grid().setTextMatrix(1, frmPellix::colMessage, QStringLiteral("keep"));
    QVERIFY(rig.deliver(1, rig.reply(1, 0x06, 0xFF, "01 02 03 04 1A 03 05 08 09 0A")));
    QCOMPARE(rig.cell(1, frmPellix::colOnline), QStringLiteral("在线"));
    QCOMPARE(rig.cell(1, frmPellix::colMessage), QStringLiteral("keep"));
    QCOMPARE(rig.fore(1, frmPellix::colMessage), kColorBlue);
    QCOMPARE(rig.fore(1, frmPellix::colTestStart), kColorBlue);
    QCOMPARE(rig.window().txtMsg->text(), QStringLiteral("1 - 2 - 3 - 4  2026-03-05 08:09:10"));
    // Only the control's own acknowledgement goes out.
    QVERIFY(rig.term(1).waitForRequests(1));
    QVERIFY(rig.term(1).noMoreThan(1));
    QCOMPARE(rig.term(1).requests().at(0).code, 0x06);
}

void TestEventsUploads::cardReport()
{
    ConsoleRig rig(1);
    // 30 character codes: 60 hex digits in the frame, each pair one character.
    const QByteArray text = "1234567890ABCDEFGHIJKLMNOPQRST";
    QVERIFY(rig.deliver(1, frame(1, 0x07, 0xFF, FakeTerminal::hexBytes("00 00 02") + text)));
    QCOMPARE(rig.cell(1, frmPellix::colMessage), QString::fromLatin1(text));
    QCOMPARE(rig.fore(1, frmPellix::colMessage), kColorBlue);
    QCOMPARE(rig.cell(1, frmPellix::colOnline), QStringLiteral("在线"));
    QVERIFY(rig.term(1).noMoreThan(0, 100));
    QCOMPARE(storedFrames(), QStringList{});
}

QTEST_MAIN(TestEventsUploads)
#include "test_events_uploads.moc"
