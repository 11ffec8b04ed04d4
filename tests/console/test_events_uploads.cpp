// Uploaded records are stored, then acknowledged; heartbeats answered; reports shown.

#include <QtTest>

#include "tests/console/test_events_support.h"

using namespace evtest;

namespace {

// Sends every frame (terminal row, frame text, PC port of row) before the event loop runs,
// so that all of them are waiting when it does.
struct Waiting
{
    FakeTerminal *from;
    QString text;
    int toRow;
};
void sendAllAtOnce(ConsoleRig &rig, const QList<Waiting> &frames)
{
    for (const Waiting &w : frames)
        w.from->sendText(w.text, testnet::controlIp(), rig.ctl(w.toRow)->sockLocalPort().toInt());
}

QList<int> acknowledgedIndexes(const FakeTerminal &term, const QString &mac)
{
    QList<int> out;
    for (const RecordedRequest &r : term.requests())
        if (r.code == 0x05 && r.bytes.left(6) == QByteArray::fromHex(mac.toLatin1()))
            out << int(rd(r.bytes, 10, 2));
    return out;
}

} // namespace

class TestEventsUploads : public QObject
{
    Q_OBJECT
private slots:
    void recordStoredThenAcknowledged_data();
    void recordStoredThenAcknowledged();
    void recordNotStoredIsNotAcknowledged_data();
    void recordNotStoredIsNotAcknowledged();
    void resentRecordIsStoredOnceAndAcknowledgedAgain();
    void framesThatDifferAreEachStored_data();
    void framesThatDifferAreEachStored();
    void anotherRowsTerminalIsNotedOnItsOwnRow_data();
    void anotherRowsTerminalIsNotedOnItsOwnRow();
    void onlyTheRegisteredSenderIsServed_data();
    void onlyTheRegisteredSenderIsServed();
    void rowWithoutAddressServesNobody_data();
    void rowWithoutAddressServesNobody();
    void forgedStatusReportIsNotAcknowledged_data();
    void forgedStatusReportIsNotAcknowledged();
    void genuineTerminalServedWhileForgedUploadsArrive();
    void uploadsWaitingTogetherAreStoredBeforeAnyIsAcknowledged();
    void acknowledgementGoesToTheUploadsOwnSender_data();
    void acknowledgementGoesToTheUploadsOwnSender();
    void refusedFrameFailsAloneInItsGroup();
    void groupThatDoesNotCommitIsNotAcknowledged();
    void floodOnOneSocketDoesNotHoldBackTheOthers();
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
    QTest::addColumn<QString>("reason");
    // 60 bytes beyond the record make a frame of 256 characters: more than UDPData holds.
    QTest::newRow("frame too long") << false << posData(5, 1, 1234, 0, 1000, 1, 1, 1) + QByteArray(60, '\0')
                                    << QStringLiteral("数据库不接受此记录");
    QTest::newRow("database closed") << true << posData(5, 1, 1234, 0, 1000, 1, 1, 1)
                                     << QStringLiteral("数据库未打开");
}

void TestEventsUploads::recordNotStoredIsNotAcknowledged()
{
    QFETCH(bool, closeDb);
    QFETCH(QByteArray, data);
    QFETCH(QString, reason);
    ConsoleRig rig(1);
    QVERIFY(rig.ok);
    const QString f = frame(1, 0x05, 0xFF, data, 0x0A);
    if (closeDb)
        ProgramDB().close();
    else
        QVERIFY(f.size() > 255);

    QVERIFY(rig.deliver(1, f));
    // The row says in red that the record was not stored, why, and that the terminal, which
    // keeps it, sends it again.
    const QString message = rig.cell(1, frmPellix::colMessage);
    QVERIFY2(message.startsWith(QStringLiteral("记录保存失败，未确认：") + reason), qPrintable(message));
    QVERIFY2(message.endsWith(QStringLiteral("。设备将重发此记录。")), qPrintable(message));
    QCOMPARE(rig.fore(1, frmPellix::colMessage), kColorRed);
    QVERIFY(rig.find<QLineEdit>(QStringLiteral("txtMsg"))->text().contains(QStringLiteral("未确认")));
    QVERIFY(rig.term(1).noMoreThan(0, 200));
    if (!closeDb)
        QCOMPARE(storedFrames(), QStringList{});
}

void TestEventsUploads::resentRecordIsStoredOnceAndAcknowledgedAgain()
{
    // A terminal that did not hear the acknowledgement sends the record again: it hears
    // the acknowledgement again, and the table keeps one copy.
    ConsoleRig rig(2);
    QVERIFY(rig.ok);
    const QString f = frame(1, 0x05, 0xFF, accessData(3, 1, 99, 0, 1));
    QVERIFY(rig.deliver(1, f));
    QVERIFY(rig.term(1).waitForRequests(1));
    QVERIFY(rig.deliver(1, f));
    QVERIFY(rig.deliver(1, f));
    QVERIFY(rig.term(1).waitForRequests(3));
    QVERIFY(rig.term(1).noMoreThan(3));
    QCOMPARE(acknowledgedIndexes(rig.term(1), ConsoleRig::macFor(1)), (QList<int>{3, 3, 3}));
    QCOMPARE(storedFrames(), QStringList{f});
    QCOMPARE(rig.fore(1, frmPellix::colMessage), kColorBlue);

    // Copies waiting together in one group: stored once, acknowledged once.
    const QString g = frame(2, 0x05, 0xFF, accessData(4, 1, 99, 0, 1));
    sendAllAtOnce(rig, {{&rig.term(2), g, 2}, {&rig.term(2), g, 2}, {&rig.term(2), g, 2}});
    QVERIFY(rig.term(2).waitForRequests(1));
    QTRY_COMPARE(storedFrames(), (QStringList{f, g}));
    QVERIFY(rig.term(2).noMoreThan(1, 300));
}

void TestEventsUploads::framesThatDifferAreEachStored_data()
{
    QTest::addColumn<int>("secondRow");     // terminal that sends the second frame
    QTest::addColumn<QString>("second");    // its frame; the first is `base` of terminal 1
    const QString base = frame(1, 0x05, 0xFF, accessData(3, 1, 99, 0, 1));
    QString trailer = base;
    trailer[trailer.size() - 7] = QLatin1Char('1'); // one character of the trailer
    QTest::newRow("another record index") << 1 << frame(1, 0x05, 0xFF, accessData(4, 1, 99, 0, 1));
    QTest::newRow("one character of the trailer") << 1 << trailer;
    // The same record text from another registered terminal (another MAC) is its own.
    QTest::newRow("another terminal") << 2 << frame(2, 0x05, 0xFF, accessData(3, 1, 99, 0, 1));
}

void TestEventsUploads::framesThatDifferAreEachStored()
{
    QFETCH(int, secondRow);
    QFETCH(QString, second);
    ConsoleRig rig(2);
    QVERIFY(rig.ok);
    const QString first = frame(1, 0x05, 0xFF, accessData(3, 1, 99, 0, 1));
    QVERIFY(first != second);
    QVERIFY(rig.deliver(1, first));
    QVERIFY(rig.deliver(secondRow, second));
    QCOMPARE(storedFrames(), (QStringList{first, second}));
    QVERIFY(rig.term(1).waitForRequests(secondRow == 1 ? 2 : 1));
    QVERIFY(rig.term(secondRow).waitForRequests(secondRow == 1 ? 2 : 1));
}

void TestEventsUploads::anotherRowsTerminalIsNotedOnItsOwnRow_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("record") << 0x05 << accessData(3, 1, 99, 0, 1);
    QTest::newRow("heartbeat") << 0x03 << FakeTerminal::hexBytes("01 02 34 12 1A 03 05 08 09 0A");
    QTest::newRow("status report") << 0x06 << FakeTerminal::hexBytes("01 02 03 04 1A 03 05 08 09 0A");
}

void TestEventsUploads::anotherRowsTerminalIsNotedOnItsOwnRow()
{
    // Row 2 was registered with row 1's PC port: it could not bind, and its terminal's
    // datagrams reach row 1. They are neither stored nor answered (an answer would go to
    // terminal 1); row 2 says where its data went, row 1 keeps its text.
    QFETCH(int, code);
    QFETCH(QByteArray, data);
    ConsoleRig rig({RigDevice{}, RigDevice{0, true, false}});
    QVERIFY(rig.ok);
    QCOMPARE(rig.cell(2, frmPellix::colMessage), QString::fromUtf8(frmPellix::kPortErrorText));
    rig.grid().setTextMatrix(1, frmPellix::colMessage, QStringLiteral("keep"));
    QVERIFY(rig.deliver(2, frame(2, code, 0xFF, data), 1));

    QCOMPARE(rig.cell(1, frmPellix::colMessage), QStringLiteral("keep"));
    QCOMPARE(rig.cell(1, frmPellix::colOnline), QStringLiteral("未知"));
    QCOMPARE(rig.cell(2, frmPellix::colMessage),
             QStringLiteral("此设备的数据发到了第1行设备的PC端口%1，未被接收：请点击【搜索设备】菜单，"
                            "然后更改此设备的[PC端口]参数！")
                 .arg(rig.pcPorts.at(0)));
    QCOMPARE(rig.fore(2, frmPellix::colMessage), kColorRed);
    QCOMPARE(rig.cell(2, frmPellix::colOnline), QStringLiteral("未知"));
    QCOMPARE(storedFrames(), QStringList{});
    QVERIFY(rig.term(1).noMoreThan(0, 200));
    QVERIFY(rig.term(2).noMoreThan(0, 0));
}

namespace {

// A frame of terminal 1 with its MAC characters replaced.
QString withMac(const QString &f, const QString &mac)
{
    QString out = f;
    out.replace(6, 12, mac);
    return out;
}

} // namespace

void TestEventsUploads::onlyTheRegisteredSenderIsServed_data()
{
    QTest::addColumn<QString>("sender"); // address the datagram comes from
    QTest::addColumn<QString>("mac");    // MAC characters of the frame
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("served");
    const QString mac = ConsoleRig::macFor(1);
    const QString other = ConsoleRig::macFor(7);
    for (int code : {0x05, 0x03, 0x08}) {
        const QByteArray tag = QByteArray::number(code, 16);
        QTest::newRow(tag + ": registered") << testnet::terminalIp() << mac << code << true;
        QTest::newRow(tag + ": MAC in lower case") << testnet::terminalIp() << mac.toLower() << code << true;
        QTest::newRow(tag + ": another address") << testnet::address(3) << mac << code << false;
        QTest::newRow(tag + ": another MAC") << testnet::terminalIp() << other << code << false;
    }
}

void TestEventsUploads::onlyTheRegisteredSenderIsServed()
{
    QFETCH(QString, sender);
    QFETCH(QString, mac);
    QFETCH(int, code);
    QFETCH(bool, served);
    ConsoleRig rig(1);
    QVERIFY(rig.ok);
    rig.grid().setTextMatrix(1, frmPellix::colMessage, QStringLiteral("keep"));
    const QByteArray data = code == 0x05   ? accessData(0x0304, 1, 99, 0, 1)
                            : code == 0x03 ? FakeTerminal::hexBytes("01 02 34 12 1A 03 05 08 09 0A")
                                           : posData(9, 1, 1234, 0, 1000, 300, 5, 42);
    const QString f = withMac(frame(1, code, 0xFF, data, code == 0x08 ? 0x0A : 0x04), mac);
    std::unique_ptr<FakeTerminal> forger;
    if (sender != rig.term(1).ip()) {
        forger = std::make_unique<FakeTerminal>(0, sender);
        QVERIFY(forger->isBound());
    }
    QVERIFY(rig.deliverFrom(forger ? *forger : rig.term(1), f, 1));

    if (!served) {
        QVERIFY(rig.cell(1, frmPellix::colMessage)
                    .startsWith(QStringLiteral("已忽略未登记来源的数据（来源IP=") + sender));
        QCOMPARE(rig.cell(1, frmPellix::colOnline), QStringLiteral("未知"));
        QCOMPARE(storedFrames(), QStringList{});
        QVERIFY(rig.term(1).noMoreThan(0, 200));
        if (forger)
            QVERIFY(forger->noMoreThan(0, 0));
        QCOMPARE(rig.boxes.count(), 0);
        return;
    }
    QCOMPARE(rig.cell(1, frmPellix::colOnline), QStringLiteral("在线"));
    QVERIFY(rig.term(1).waitForRequests(1));
    QVERIFY(rig.term(1).noMoreThan(1));
    const RecordedRequest &answer = rig.term(1).requests().at(0);
    QCOMPARE(answer.code, code);
    if (code == 0x05) {
        QCOMPARE(storedFrames(), QStringList{f});
        QCOMPARE(answer.bytes.mid(10, 2), QByteArray::fromHex("0403"));
    }
}

void TestEventsUploads::rowWithoutAddressServesNobody_data()
{
    QTest::addColumn<int>("sender"); // 0: the terminal's own address, else testnet::address(n)
    QTest::addColumn<int>("code");
    for (int code : {0x05, 0x03, 0x06, 0x08}) {
        const QByteArray tag = QByteArray::number(code, 16);
        QTest::newRow(tag + ": from the terminal's address") << 0 << code;
        QTest::newRow(tag + ": from another address") << 3 << code;
    }
}

void TestEventsUploads::rowWithoutAddressServesNobody()
{
    // A row whose IP is empty has no registered terminal: whoever sends its MAC, nothing
    // is stored or answered, and the row says how to register the address.
    QFETCH(int, sender);
    QFETCH(int, code);
    ConsoleRig rig(1);
    {
        QSqlQuery q(ProgramDB());
        QVERIFY(q.exec(QStringLiteral("UPDATE App_Device SET IP = ''")));
    }
    rig.window().OnFormActivate();
    std::unique_ptr<FakeTerminal> elsewhere;
    if (sender)
        elsewhere = std::make_unique<FakeTerminal>(0, testnet::address(sender));
    FakeTerminal &from = elsewhere ? *elsewhere : rig.term(1);
    const QByteArray data = code == 0x05   ? accessData(1, 1, 99, 0, 1)
                            : code == 0x08 ? posData(9, 1, 1234, 0, 1000, 300, 5, 42)
                                           : FakeTerminal::hexBytes("01 02 03 04 1A 03 05 08 09 0A");
    QVERIFY(rig.deliverFrom(from, frame(1, code, 0xFF, data, code == 0x08 ? 0x0A : 0x04), 1));

    QCOMPARE(storedFrames(), QStringList{});
    QCOMPARE(rig.cell(1, frmPellix::colMessage),
             QStringLiteral("此设备未登记IP地址，已忽略收到的数据（来源IP=%1，MAC=%2）：请点击【搜索设备】菜单，"
                            "选中此设备后点击【更改设备的网络参数】进行登记！")
                 .arg(from.ip(), ConsoleRig::macFor(1)));
    QCOMPARE(rig.fore(1, frmPellix::colMessage), kColorRed);
    QCOMPARE(rig.cell(1, frmPellix::colOnline), QStringLiteral("未知"));
    QVERIFY(from.noMoreThan(0, 200));
    QVERIFY(rig.term(1).noMoreThan(0, 0));
}

void TestEventsUploads::forgedStatusReportIsNotAcknowledged_data()
{
    QTest::addColumn<int>("sender"); // 0: the terminal's own address on another port
    QTest::addColumn<QString>("mac");
    QTest::newRow("the terminal's MAC from another address") << 3 << ConsoleRig::macFor(1);
    QTest::newRow("another MAC from another address") << 3 << ConsoleRig::macFor(7);
    QTest::newRow("another MAC from the terminal's address") << 0 << ConsoleRig::macFor(7);
}

void TestEventsUploads::forgedStatusReportIsNotAcknowledged()
{
    // The element acknowledges a status report itself, after the window's handler; for a
    // forged one the handler leaves it no MAC to answer, and nothing goes out.
    QFETCH(int, sender);
    QFETCH(QString, mac);
    ConsoleRig rig(1);
    QVERIFY(rig.ok);
    FakeTerminal forger(0, sender ? testnet::address(sender) : rig.term(1).ip());
    const QString report = FakeTerminal::replyFrame(mac, 0x04, 0x01, 0x06, 0xFF,
                                                    "01 02 03 04 1A 03 05 08 09 0A");
    QVERIFY(rig.deliverFrom(forger, report, 1));
    QVERIFY(rig.cell(1, frmPellix::colMessage).startsWith(QStringLiteral("已忽略未登记来源的数据")));
    QCOMPARE(rig.cell(1, frmPellix::colOnline), QStringLiteral("未知"));
    QVERIFY(rig.term(1).noMoreThan(0, 200));
    QVERIFY(forger.noMoreThan(0, 0));
    // Commands still address the row's terminal.
    QCOMPARE(rig.ctl(1)->remoteMac(), ConsoleRig::macFor(1));

    // A forged report waiting together with the terminal's swipe: the swipe's answer, which
    // addresses the MAC the window set, still carries the terminal's.
    setTicked(rig, QStringLiteral("chkNetPower2"), true);
    setTicked(rig, QStringLiteral("chkStopRTACK"), false);
    const QByteArray swipe = FakeTerminal::hexBytes("00 00 01 05 00 00 00 19 06 0E 02 1C 1D 80 00 00 09 00 00 00");
    forger.sendText(report, testnet::controlIp(), rig.ctl(1)->sockLocalPort().toInt());
    QVERIFY(rig.deliver(1, frame(1, 0x04, 0xFF, swipe)));
    QVERIFY(rig.term(1).waitForRequests(1));
    QVERIFY(rig.term(1).noMoreThan(1));
    QCOMPARE(rig.term(1).requests().at(0).code, 0x04);
    QCOMPARE(rig.term(1).requests().at(0).bytes.left(6), QByteArray::fromHex(ConsoleRig::macFor(1).toLatin1()));
    QVERIFY(forger.noMoreThan(0, 0));

    // The terminal's own report is acknowledged.
    QVERIFY(rig.deliver(1, rig.reply(1, 0x06, 0xFF, "01 02 03 04 1A 03 05 08 09 0A")));
    QVERIFY(rig.term(1).waitForRequests(2));
    const RecordedRequest &ack = rig.term(1).requests().at(1);
    QCOMPARE(FakeTerminal::upperHex(ack.bytes), ConsoleRig::macFor(1) + QStringLiteral("FFFF0600010203041A030508090A"));
}

void TestEventsUploads::genuineTerminalServedWhileForgedUploadsArrive()
{
    // Forged records (the terminal's own MAC, indexes of the forger's choosing) from another
    // address, ten to every genuine one: only the genuine ones are stored, and the terminal
    // gets exactly their acknowledgements.
    ConsoleRig rig(1);
    FakeTerminal forger(0, testnet::address(3));
    QStringList genuine;
    for (int i = 1; i <= 4; ++i) {
        for (int k = 0; k < 10; ++k)
            QVERIFY(rig.deliverFrom(forger, frame(1, 0x05, 0xFF, accessData(1000 + 10 * i + k, 1, 5, 0, 1)), 1));
        genuine << frame(1, 0x05, 0xFF, accessData(i, 1, 77, 0, 1));
        QVERIFY(rig.deliver(1, genuine.last()));
        QVERIFY(rig.cell(1, frmPellix::colMessage).contains(QStringLiteral("卡号=77")));
    }
    QCOMPARE(storedFrames(), genuine);
    QVERIFY(rig.term(1).waitForRequests(4));
    QVERIFY(rig.term(1).noMoreThan(4));
    for (int i = 1; i <= 4; ++i)
        QCOMPARE(rig.term(1).requests().at(i - 1).bytes.mid(10, 2),
                 QByteArray::fromHex(le(i, 2).remove(' ').toLatin1()));
    QVERIFY(forger.noMoreThan(0, 0));
}


void TestEventsUploads::uploadsWaitingTogetherAreStoredBeforeAnyIsAcknowledged()
{
    ConsoleRig rig(3);
    QVERIFY(rig.ok);
    // How many frames are stored at the moment each acknowledgement leaves (the send is
    // logged just before it goes).
    QList<int> storedAtAck;
    for (int r = 1; r <= 3; ++r)
        QObject::connect(rig.ctl(r), &uTandrel::EventDebugMe, [&](const QString &line) {
            if (line.contains(QStringLiteral(" --> ")))
                storedAtAck << int(storedFrames().size());
        });
    QList<Waiting> frames;
    QStringList sent;
    for (int k = 1; k <= 3; ++k) {
        for (int r = 1; r <= 3; ++r) {
            frames.append({&rig.term(r), frame(r, 0x05, 0xFF, accessData(10 * r + k, 1, 99, 0, 1)), r});
            sent << frames.last().text;
        }
    }
    sendAllAtOnce(rig, frames);

    for (int r = 1; r <= 3; ++r) {
        QVERIFY(rig.term(r).waitForRequests(3));
        QVERIFY(rig.term(r).noMoreThan(3, 0));
        // Each terminal hears its own records, in the order it sent them.
        QCOMPARE(acknowledgedIndexes(rig.term(r), ConsoleRig::macFor(r)),
                 (QList<int>{10 * r + 1, 10 * r + 2, 10 * r + 3}));
        QCOMPARE(rig.fore(r, frmPellix::colMessage), kColorBlue);
    }
    QCOMPARE(storedAtAck, QList<int>(9, 9));
    QStringList stored = storedFrames();
    stored.sort();
    sent.sort();
    QCOMPARE(stored, sent);
}

void TestEventsUploads::acknowledgementGoesToTheUploadsOwnSender_data()
{
    QTest::addColumn<bool>("fromAnotherPort");
    // A frame of another sender heard by the same control after the upload, before the
    // group is stored: the acknowledgement still carries the upload's MAC.
    QTest::newRow("another sender heard since") << false;
    // The terminal's address, but not the port registered for it.
    QTest::newRow("sent from another port") << true;
}

void TestEventsUploads::acknowledgementGoesToTheUploadsOwnSender()
{
    QFETCH(bool, fromAnotherPort);
    ConsoleRig rig(1);
    QVERIFY(rig.ok);
    FakeTerminal otherPort(0, rig.term(1).ip());
    FakeTerminal forger(0, testnet::address(3));
    FakeTerminal &sender = fromAnotherPort ? otherPort : rig.term(1);
    const QString upload = frame(1, 0x05, 0xFF, accessData(0x0506, 1, 99, 0, 1));
    sendAllAtOnce(rig, {{&sender, upload, 1},
                        {&forger, frame(7, 0x05, 0xFF, accessData(0x0708, 1, 99, 0, 1)), 1}});

    QVERIFY(sender.waitForRequests(1));
    QVERIFY(sender.noMoreThan(1));
    QCOMPARE(acknowledgedIndexes(sender, ConsoleRig::macFor(1)), QList<int>{0x0506});
    QCOMPARE(storedFrames(), QStringList{upload});
    QVERIFY(forger.noMoreThan(0, 0));
    if (fromAnotherPort)
        QVERIFY(rig.term(1).noMoreThan(0, 0));
    // Commands still go where the window points them.
    QCOMPARE(rig.ctl(1)->WinsockP2P()->remotePort(), rig.term(1).port());
    QCOMPARE(rig.ctl(1)->remoteMac(), ConsoleRig::macFor(1));
}

void TestEventsUploads::refusedFrameFailsAloneInItsGroup()
{
    ConsoleRig rig(2);
    QVERIFY(rig.ok);
    // 256 characters: more than UDPData holds.
    const QString tooLong = frame(1, 0x05, 0xFF, posData(5, 1, 1234, 0, 1000, 1, 1, 1) + QByteArray(60, '\0'), 0x0A);
    const QString good = frame(2, 0x05, 0xFF, accessData(6, 1, 99, 0, 1));
    sendAllAtOnce(rig, {{&rig.term(1), tooLong, 1}, {&rig.term(2), good, 2}});

    QVERIFY(rig.term(2).waitForRequests(1));
    QCOMPARE(acknowledgedIndexes(rig.term(2), ConsoleRig::macFor(2)), QList<int>{6});
    QVERIFY(rig.term(1).noMoreThan(0));
    QCOMPARE(rig.fore(1, frmPellix::colMessage), kColorRed);
    QCOMPARE(rig.fore(2, frmPellix::colMessage), kColorBlue);
    QVERIFY(rig.find<QLineEdit>(QStringLiteral("txtMsg"))->text().startsWith(QStringLiteral("第1行设备：记录保存失败，未确认")));
    QCOMPARE(storedFrames(), QStringList{good});
}

void TestEventsUploads::groupThatDoesNotCommitIsNotAcknowledged()
{
    ConsoleRig rig(2);
    QVERIFY(rig.ok);
    const QString first = frame(1, 0x05, 0xFF, accessData(1, 1, 99, 0, 1));
    const QString second = frame(2, 0x05, 0xFF, accessData(2, 1, 99, 0, 1));
    // Another connection holding the write lock keeps the group from committing.
    const QString holder = QStringLiteral("holder");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holder);
        db.setDatabaseName(ProgramDB().databaseName());
        QVERIFY(db.open());
        QSqlQuery hold(db);
        QVERIFY(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
        sendAllAtOnce(rig, {{&rig.term(1), first, 1}, {&rig.term(2), second, 2}});

        QTRY_COMPARE(rig.fore(2, frmPellix::colMessage), kColorRed);
        QCOMPARE(rig.fore(1, frmPellix::colMessage), kColorRed);
        for (int r = 1; r <= 2; ++r)
            QCOMPARE(rig.cell(r, frmPellix::colMessage),
                     QStringLiteral("记录保存失败，未确认：数据库被其他程序锁定。设备将重发此记录。"));
        QVERIFY(rig.find<QLineEdit>(QStringLiteral("txtMsg"))->text().contains(QStringLiteral("记录保存失败，未确认")));
        QVERIFY(rig.term(1).noMoreThan(0));
        QVERIFY(rig.term(2).noMoreThan(0, 0));
        QCOMPARE(storedFrames(), QStringList{});
        QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
    }
    QSqlDatabase::removeDatabase(holder);

    // The group is tried again on a later pass: stored and acknowledged without a resend,
    // and the rows show their records again.
    QVERIFY(rig.term(1).waitForRequests(1, 10000));
    QVERIFY(rig.term(2).waitForRequests(1, 10000));
    QCOMPARE(storedFrames(), (QStringList{first, second}));
    QCOMPARE(rig.fore(1, frmPellix::colMessage), kColorBlue);
    QVERIFY(rig.cell(1, frmPellix::colMessage).startsWith(QStringLiteral("通道=1\t卡号=99")));

    // Terminal 1 had sent it again meanwhile: acknowledged again, not stored again.
    QVERIFY(rig.deliver(1, first));
    QVERIFY(rig.term(1).waitForRequests(2));
    QCOMPARE(storedFrames(), (QStringList{first, second}));
}

void TestEventsUploads::floodOnOneSocketDoesNotHoldBackTheOthers()
{
    ConsoleRig rig(2);
    QVERIFY(rig.ok);
    int storedWhenRow2Acknowledged = -1;
    QObject::connect(rig.ctl(2), &uTandrel::EventDebugMe, [&](const QString &line) {
        if (line.contains(QStringLiteral(" --> ")))
            storedWhenRow2Acknowledged = int(storedFrames().size());
    });
    constexpr int kFlood = 150;
    QList<Waiting> frames;
    for (int k = 1; k <= kFlood; ++k)
        frames.append({&rig.term(1), frame(1, 0x05, 0xFF, accessData(k, 1, 99, 0, 1)), 1});
    frames.append({&rig.term(2), frame(2, 0x05, 0xFF, accessData(7, 1, 99, 0, 1)), 2});
    sendAllAtOnce(rig, frames);

    QVERIFY(rig.term(1).waitForRequests(kFlood, 10000));
    QVERIFY(rig.term(2).waitForRequests(1));
    // Terminal 2's record went out with one of the first groups, not after the flood.
    QVERIFY2(storedWhenRow2Acknowledged > 0 && storedWhenRow2Acknowledged < kFlood / 2,
             qPrintable(QString::number(storedWhenRow2Acknowledged)));
    QCOMPARE(storedFrames().size(), kFlood + 1);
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
    QCOMPARE(rig.find<QLineEdit>(QStringLiteral("txtMsg"))->text(), QStringLiteral("<--2026-03-05 08:09:10 1-2"));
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
    QCOMPARE(rig.find<QLineEdit>(QStringLiteral("txtMsg"))->text(), QStringLiteral("1 - 2 - 3 - 4  2026-03-05 08:09:10"));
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
