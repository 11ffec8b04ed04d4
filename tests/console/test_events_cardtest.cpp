// Card answers and the continuous card test, the re-send on time-out, error events, the bit
// grid and the relay-test timer.

#include <QtTest>

#include <QListWidget>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTimer>

#include "console/main_window/BlacklistPanel.h"
#include "tests/console/test_events_support.h"
#include "platform/UdpSocket.h"

using namespace evtest;

namespace {

const QString kTimes = QStringLiteral("0102040810204080");

// Turns spaced hex text such as "D2 04" into raw bytes, so the rows below can show data in the
// order it travels.
QByteArray hex(const QString &spaced)
{
    return FakeTerminal::hexBytes(spaced.toLatin1().constData());
}

// Reads four bytes at pos, counted from the start of the whole datagram, as a signed card number.
// The header takes ten bytes, so an all-channel card sits at 10. A single-channel command puts its
// channel byte first, which moves the card to 11.
qint32 cardAt(const QByteArray &request, int pos)
{
    return qint32(rd(request, pos, 4));
}

// Check-box states of the continuous test: on is chkTestAddNo, stop is chkTestSTOP and rnd is
// chkRnd. The defaults describe a console with the test off, so Test{} in a row means no follow-up
// command is expected.
struct Test
{
    bool on = false;
    bool stop = false;
    bool rnd = false;
};

// Puts the three boxes into the wanted state. The main switch is set first because switching it
// off clears and disables STOP, as testSwitchEnablesStop() checks; a STOP state set before it
// could be lost.
void setTest(ConsoleRig &rig, const Test &t)
{
    setTicked(rig, QStringLiteral("chkTestAddNo"), t.on);
    setTicked(rig, QStringLiteral("chkRnd"), t.rnd);
    // STOP is enabled only while the test is on.
    rig.find<QWidget>(QStringLiteral("chkTestSTOP"))->setEnabled(true);
    setTicked(rig, QStringLiteral("chkTestSTOP"), t.stop);
}

// The row as a card command leaves it: test card, start time, tag, timer armed (long
// interval: no time-out during the test).
void armRow(ConsoleRig &rig, int row, const QVariant &testCard, const QString &tag)
{
    rig.grid().setRowData(row, testCard);
    // The start time lies five seconds back, so an answer finds a valid time in the cell to work
    // out the duration label from.
    rig.grid().setTextMatrix(row, frmPellix::colTestStart,
                             QDateTime::currentDateTime().addSecs(-5).toString(
                                 QString::fromLatin1(frmPellix::kTestStartFormat)));
    // Busy text in red is the known starting state. Tests that expect blue, or expect text and
    // colour to stay, can tell from it whether a handler touched the cell.
    rig.grid().setTextMatrix(row, frmPellix::colMessage, QString::fromUtf8(frmPellix::kBusyText));
    rig.grid().setCellForeColor(row, frmPellix::colMessage, kColorRed);
    uTandrel *c = rig.ctl(row);
    // Tag and interval are in place before the timer is enabled, so it cannot fire with the values
    // of an earlier use. timeOut() shortens the interval afterwards to get real ticks.
    c->setTimerTag(tag);
    c->setTimerInterval(60000);
    c->setTimerEnable(true);
}

bool timerOn(ConsoleRig &rig, int row)
{
    return rig.ctl(row)->TimerEnable().toBool();
}

} // namespace

// Lets Test travel through QTest::addColumn and QFETCH, which store values in a QVariant. The
// macro specialises a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Test)

class TestEventsCardtest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test
    // itself: it fills the table, and the slot without the suffix then runs once for each row.
    void answer_data();
    void answer();
    void randomCardOfChannelEdit();
    void blockAnswerSendsTheNextBlock();
    void continuousTestKeepsTheTimeZoneByte_data();
    void continuousTestKeepsTheTimeZoneByte();
    void timeOut_data();
    void timeOut();
    void errorEndsTheChain_data();
    void errorEndsTheChain();
    void resetConnectionShowsSocketText();
    void testSwitchEnablesStop();
    void bitGridFillAndRead_data();
    void bitGridFillAndRead();
    void bitGridClickAndPointer();
    void relayTestTimer();
    void onlyTheTerminalFillsWhatCommandsSendFrom_data();
    void onlyTheTerminalFillsWhatCommandsSendFrom();
};

// Each row gives the state before an answer, the answer, and what must follow. The next card is
// the row's stored card plus one, not the card in the answer: the typed "19" leads to 20 although
// the answer carries 1234.
void TestEventsCardtest::answer_data()
{
    QTest::addColumn<Test>("test");
    QTest::addColumn<QVariant>("rowData");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");    // column 5
    QTest::addColumn<QString>("col8");
    QTest::addColumn<QString>("tag");     // empty: nothing sent, tag kept
    QTest::addColumn<QString>("request"); // upper hex of the data sent behind the header

    // Card 1234 in little-endian order (D2 04 00 00 is 0x04D2), then eight time bytes and a last
    // byte of 0. These are the three parts of the expected text.
    const QByteArray all = hex("D2 04 00 00 01 02 04 08 10 20 40 80 00");
    QTest::newRow("all-channel query, test off")
        << Test{} << QVariant(1234) << 0x63 << all << "1234 0102040810204080 0" << "1234" << "" << "";
    // With the test on, 1234 steps to 1235, which is 0x04D3 and goes out as D3 04 00 00. A query
    // sends the card alone, without times.
    QTest::newRow("all-channel query, test on")
        << Test{true} << QVariant(1234) << 0x63 << all << "1234 0102040810204080 0" << "1235"
        << "DEVP2P_GetCardAtAllChannel|1235" << "D3040000";
    QTest::newRow("block read: typed card text")
        << Test{true} << QVariant(QStringLiteral("19")) << 0x63 << all << "1234 0102040810204080 0"
        << "20" << "DEVP2P_GetCardAtAllChannel|20" << "14000000";
    // STOP still lets column 8 step to 1235, but no command goes out and the timer and tag are not
    // renewed.
    QTest::newRow("test on, stopped")
        << Test{true, true} << QVariant(1234) << 0x63 << all << "1234 0102040810204080 0" << "1235" << "" << "";
    // The next add takes its times from the answer. The tag records the answer's last byte, 0,
    // while the data sent ends in FF.
    QTest::newRow("all-channel add")
        << Test{true} << QVariant(7) << 0x61 << all << "1234 0102040810204080 0" << "8"
        << "DEVP2P_AddCardToAllChannel|8|0102040810204080|0" << "080000000102040810204080FF";
    // Stepping from -1 gives 0: the card is a signed 32-bit value, so FFFFFFFF is followed by
    // 00000000.
    QTest::newRow("all-channel edit")
        << Test{true} << QVariant(-1) << 0x62 << all << "1234 0102040810204080 0" << "0"
        << "DEVP2P_EditCardToAllChannel|0|0102040810204080|0" << "000000000102040810204080FF";
    // 2875432402 shows unsigned; the row keeps the signed value.
    QTest::newRow("card above 2^31")
        << Test{true} << QVariant(-1419534894) << 0x63 << hex("D2 9D 63 AB 00 00 00 00 00 00 00 00 FF")
        << "2875432402 0000000000000000 255" << "-1419534893"
        << "DEVP2P_GetCardAtAllChannel|-1419534893" << "D39D63AB";
    // The answer is channel 2, card 0x29 = 41, time zones 03 and a last byte of 1. The cell shows
    // the time zones as two hex digits, "03", while the tag holds "3".
    QTest::newRow("channel add")
        << Test{true} << QVariant(41) << 0x51 << hex("02 29 00 00 00 03 01") << "2 41 03 1" << "42"
        << "DEVP2P_AddCardToChannelNo|2|42|3|1" << "022A0000000301";
    // The answer's card FFFFFFFF shows as 4294967295, yet the next query asks for 42, since the
    // step starts from the 41 kept in the row.
    QTest::newRow("channel query")
        << Test{true} << QVariant(41) << 0x53 << hex("02 FF FF FF FF 03 01") << "2 4294967295 03 1" << "42"
        << "DEVP2P_GetCardAtChannelNo|2|42" << "022A000000";
    // With the test off the answer is still shown, but column 8 stays at 41 and nothing is sent.
    QTest::newRow("channel edit, test off")
        << Test{} << QVariant(41) << 0x52 << hex("02 29 00 00 00 0A 01") << "2 41 0A 1" << "41" << "" << "";
}

// Delivers one success answer to row 1 and checks the display first, then either silence or the
// follow-up command. Row 2 exists to show that an answer changes and triggers nothing outside its
// own row.
void TestEventsCardtest::answer()
{
    QFETCH(Test, test);
    QFETCH(QVariant, rowData);
    QFETCH(int, code);
    QFETCH(QByteArray, data);
    QFETCH(QString, text);
    QFETCH(QString, col8);
    QFETCH(QString, tag);
    QFETCH(QString, request);
    ConsoleRig rig(2);
    setTest(rig, test);
    armRow(rig, 1, rowData, QStringLiteral("before"));

    // Status 0xFF marks success; the error tests send 0x01 in the same place.
    QVERIFY(rig.deliver(1, rig.reply(1, code, 0xFF, data.toHex(' ').constData())));
    QCOMPARE(rig.cell(1, frmPellix::colMessage), text);
    QCOMPARE(rig.fore(1, frmPellix::colMessage), kColorBlue);
    QCOMPARE(rig.cell(1, frmPellix::colOnline), QStringLiteral("在线"));
    QCOMPARE(rig.cell(1, frmPellix::colTestCard), col8);
    QVERIFY(widgetText(rig, QStringLiteral("labTestTimer")).startsWith(QStringLiteral("测试持续：")));
    QCOMPARE(rig.cell(2, frmPellix::colOnline), QStringLiteral("未知"));
    // No follow-up expected: the answer must have switched the retry timer off and left the tag as
    // armRow() set it. The wait gives a wrongly sent command time to arrive.
    if (tag.isEmpty()) {
        QVERIFY(!timerOn(rig, 1));
        QCOMPARE(rig.ctl(1)->TimerTag(), QStringLiteral("before"));
        QVERIFY(rig.term(1).noMoreThan(0, 150));
        return;
    }
    // The tag must describe the command just sent and the timer must run again, because the
    // time-out handler rebuilds a lost command from the tag alone.
    QCOMPARE(rig.ctl(1)->TimerTag(), tag);
    QVERIFY(timerOn(rig, 1));
    QVERIFY(rig.term(1).waitForRequests(1));
    const RecordedRequest &r = rig.term(1).requests().at(0);
    QCOMPARE(r.code, code);
    // Dropping the ten header bytes leaves the data. The comparison is exact, so extra bytes at
    // the end would fail as well.
    QCOMPARE(FakeTerminal::upperHex(r.bytes.mid(10)), request);
    QVERIFY(rig.term(2).noMoreThan(0, 0));
}

void TestEventsCardtest::randomCardOfChannelEdit()
{
    ConsoleRig rig(1);
    setTest(rig, Test{true, false, true});
    // The row holds 41 and an empty tag, so a tag found later can only come from the answer's
    // handler.
    armRow(rig, 1, 41, QString());
    QVERIFY(rig.deliver(1, rig.reply(1, 0x52, 0xFF, "02 29 00 00 00 0A 01")));
    // Column 8 shows the stepped card; the random one is sent and named in the tag.
    QCOMPARE(rig.cell(1, frmPellix::colTestCard), QStringLiteral("42"));
    // Five parts are expected: the command name, channel, card, time zones and the last byte.
    const QStringList parts = rig.ctl(1)->TimerTag().split(QLatin1Char('|'));
    QCOMPARE(parts.size(), 5);
    QCOMPARE(parts.at(0), QStringLiteral("DEVP2P_EditCardAtChannelNo"));
    const int card = parts.at(2).toInt();
    // The random card has to lie in 0 to 65534. Its value is unknown beforehand, so the checks
    // below compare the places it is kept in with each other.
    QVERIFY(card >= 0 && card <= 65534);
    // The random card also becomes the row's stored card, so the row data, the tag and the
    // datagram agree even though column 8 shows 42.
    QCOMPARE(rig.grid().rowData(1).toInt(), card);
    QVERIFY(rig.term(1).waitForRequests(1));
    QCOMPARE(cardAt(rig.term(1).requests().at(0).bytes, 11), card);
}

// Item i of lstTimes stands for bit i of the time-zone byte: items 1 and 3 give 2 + 8 = 0x0A, and
// items 0 to 3 give 0x0F. Both values need a hex letter, so reading the byte back as decimal
// digits would show up.
void TestEventsCardtest::continuousTestKeepsTheTimeZoneByte_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QList<int>>("items"); // of lstTimes
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("timeZones");
    QTest::newRow("add, 0A") << "cmdCardAdd" << QList<int>{1, 3} << 0x51 << 0x0A;
    QTest::newRow("add, 0F") << "cmdCardAdd" << QList<int>{0, 1, 2, 3} << 0x51 << 0x0F;
    QTest::newRow("edit, 0A") << "cmdCardEdit" << QList<int>{1, 3} << 0x52 << 0x0A;
    QTest::newRow("edit, 0F") << "cmdCardEdit" << QList<int>{0, 1, 2, 3} << 0x52 << 0x0F;
}

void TestEventsCardtest::continuousTestKeepsTheTimeZoneByte()
{
    // From the button on: each success answer sends the next card with the same time-zone
    // byte, and a time-out after an answer sends that card again, byte unchanged.
    QFETCH(QString, button);
    QFETCH(QList<int>, items);
    QFETCH(int, code);
    QFETCH(int, timeZones);
    ConsoleRig rig(1);
    setTest(rig, Test{true});
    // The real list, card box and button are used here instead of armRow(), so the tag and timer
    // are those the command itself sets.
    auto *list = rig.find<QListWidget>(QStringLiteral("lstTimes"));
    for (int i : items)
        list->item(i)->setSelected(true);
    setText(rig, QStringLiteral("txtCard"), QStringLiteral("41"));
    QVERIFY(rig.click(button));

    // Request n carries card 40 + n: 41 from the button, then 42 and 43 from the answers. The
    // third gets no answer, which leaves its retry timer running.
    for (int n = 1; n <= 3; ++n) {
        QVERIFY(rig.term(1).waitForRequests(n));
        const QByteArray sent = rig.term(1).requests().at(n - 1).bytes;
        // Byte 8 of the header is the command code. The time-zone byte is at 15: ten header bytes,
        // one channel byte and four card bytes come before it.
        QCOMPARE(sent.at(8), char(code));
        QCOMPARE(cardAt(sent, 11), 40 + n);
        QCOMPARE(quint8(sent.at(15)), quint8(timeZones));
        if (n < 3)
            QVERIFY(rig.deliver(1, rig.reply(1, code, 0xFF, sent.mid(10).toHex(' ').constData())));
    }
    // Checked before the time-out, so that the fourth request can be taken for the repeat and not
    // for a surplus follow-up.
    QVERIFY(rig.term(1).noMoreThan(3, 0));
    // No answer to card 43: the time-out sends it again.
    QVERIFY(rig.term(1).waitForRequests(4, 3000));
    const QByteArray again = rig.term(1).requests().at(3).bytes;
    QCOMPARE(cardAt(again, 11), 43);
    QCOMPARE(quint8(again.at(15)), quint8(timeZones));
    // With the test off, a further tick only beeps and stops the timer, so no more repeats go out.
    setTicked(rig, QStringLiteral("chkTestAddNo"), false);
}

// A block answer holds five records of 13 bytes: four for the card, eight for the times and one
// more. The row's card 100 is the first of the block, so the next block starts at 105.
void TestEventsCardtest::blockAnswerSendsTheNextBlock()
{
    ConsoleRig rig(1);
    setTest(rig, Test{true});
    armRow(rig, 1, 100, QString());
    QString data;
    // The last time byte of record k is k itself. Five different values reveal a handler that
    // copies one record's times to the whole block.
    for (int k = 0; k < 5; ++k)
        data += le(100 + k, 4) + "00 00 00 00 00 00 00 0" + QString::number(k) + " " + le(255, 1);
    QVERIFY(rig.deliver(1, rig.reply(1, 0x66, 0xFF, data.toLatin1().constData())));
    QCOMPARE(rig.cell(1, frmPellix::colMessage), QStringLiteral("操作成功！"));
    // The stored card moves on by the block size: 100 + 5 = 105.
    QCOMPARE(rig.cell(1, frmPellix::colTestCard), QStringLiteral("105"));
    // The tag names the block just confirmed.
    QCOMPARE(rig.ctl(1)->TimerTag(),
             QStringLiteral("DEVP2P_AddCardsBlockToAllChannel|100|0000000000000000|255"));
    QVERIFY(rig.term(1).waitForRequests(1));
    const RecordedRequest &r = rig.term(1).requests().at(0);
    QCOMPARE(r.code, 0x66);
    // Record k starts at 10 + 13 * k. Its last time byte lies 4 + 7 = 11 further on, so for k = 2
    // the card is at 36 and the byte at 47.
    for (int k = 0; k < 5; ++k) {
        QCOMPARE(cardAt(r.bytes, 10 + 13 * k), 105 + k);
        QCOMPARE(quint8(r.bytes.at(10 + 13 * k + 11)), quint8(k)); // the event's times, unchanged
    }
}

// Each tag is the full input of a repeat. Rows with code -1 expect a beep and no datagram, either
// because the test is off or stopped, or because the tag gives no command that can be repeated.
void TestEventsCardtest::timeOut_data()
{
    QTest::addColumn<Test>("test");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("code"); // -1: nothing sent
    QTest::addColumn<QString>("request");
    QTest::newRow("test off: beep only") << Test{} << "DEVP2P_GetCardAtAllChannel|5" << -1 << "";
    QTest::newRow("stopped: beep only") << Test{true, true} << "DEVP2P_GetCardAtAllChannel|5" << -1 << "";
    QTest::newRow("query again") << Test{true} << "DEVP2P_GetCardAtAllChannel|5" << 0x63 << "05000000";
    // The tag has no fourth part, so the last byte sent is 255 (FF). Card -2 goes out as FE FF FF
    // FF.
    QTest::newRow("two-part edit sent with purviews 255")
        << Test{true} << "DEVP2P_EditCardToAllChannel|-2|00000000000000FF" << 0x62
        << "FEFFFFFF00000000000000FFFF";
    QTest::newRow("channel add")
        << Test{true} << "DEVP2P_AddCardToChannelNo|1|9|3|1" << 0x51 << "01090000000301";
    // A block tag names only the first card. The repeat counts up from it, 0x64 to 0x68 for 100 to
    // 104, and gives all five records the same times and last byte.
    QTest::newRow("block from its first card")
        << Test{true} << "DEVP2P_EditCardsBlockToAllChannel|100|0000000000000001|255" << 0x67
        << "640000000000000000000001FF650000000000000000000001FF660000000000000000000001FF"
           "670000000000000000000001FF680000000000000000000001FF";
    QTest::newRow("validity period not repeated")
        << Test{true} << "DEVP2P_EditCardToAllChannelVemra|1|AB|0000000000000000" << -1 << "";
    QTest::newRow("card part no number") << Test{true} << "DEVP2P_GetCardAtAllChannel|x" << -1 << "";
}

// Lets the row's timer really run out. A beep comes with the first tick in both cases; what
// differs is whether a command follows and the timer goes on.
void TestEventsCardtest::timeOut()
{
    QFETCH(Test, test);
    QFETCH(QString, tag);
    QFETCH(int, code);
    QFETCH(QString, request);
    ConsoleRig rig(1);
    setTest(rig, test);
    armRow(rig, 1, 5, tag);
    // Replaces the long interval set by armRow(), so ticks come within the waits below.
    rig.ctl(1)->setTimerInterval(100);
    QTRY_COMPARE_WITH_TIMEOUT(rig.beeps, 1, 1000);
    // The first tick must have switched the timer off. The wait lasts longer than two intervals,
    // so a timer still running would beep again. The busy text stays, as a time-out writes no
    // result.
    if (code < 0) {
        QVERIFY(!timerOn(rig, 1));
        QVERIFY(rig.term(1).noMoreThan(0, 250));
        QCOMPARE(rig.beeps, 1);
        QCOMPARE(rig.cell(1, frmPellix::colMessage), QString::fromUtf8(frmPellix::kBusyText));
        return;
    }
    // Sent again on every tick until an answer comes; the tag stays.
    QVERIFY(rig.term(1).waitForRequests(2, 1000));
    // Stops the repeats before tag and data are compared, so no further tick falls between the
    // checks.
    rig.ctl(1)->setTimerEnable(false);
    QCOMPARE(rig.ctl(1)->TimerTag(), tag);
    for (int k = 0; k < 2; ++k) {
        QCOMPARE(rig.term(1).requests().at(k).code, code);
        QCOMPARE(FakeTerminal::upperHex(rig.term(1).requests().at(k).bytes.mid(10)), request);
    }
    // One beep per tick, so two requests mean at least two beeps. More are possible, since another
    // tick may come before the timer is stopped.
    QVERIFY(rig.beeps >= 2);
}

// The single data byte of an error answer is its error code. The same code reads differently per
// command, which is why 02 appears with several texts. The two "text kept" rows expect the busy
// text armRow() wrote.
void TestEventsCardtest::errorEndsTheChain_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("errorCode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("beeps");
    QTest::newRow("card not downloaded") << 0x59 << "02" << "此卡还未下载！" << 1;
    QTest::newRow("not on this channel") << 0x53 << "02" << "当前通道还未下载此卡！" << 1;
    QTest::newRow("no room") << 0x66 << "02" << "已没有空间！" << 0;
    QTest::newRow("relay mode") << 0x42 << "02" << "工作模式参数错误！" << 0;
    QTest::newRow("time zone, other code: text kept") << 0x45 << "04" << "操作执行中..." << 0;
    QTest::newRow("subsidy 02: text kept") << 0xAA << "02" << "操作执行中..." << 0;
    QTest::newRow("any other event") << 0x21 << "01" << "EventP2PGetTime 操作失败！" << 0;
}

// The continuous test is on and the row has a tag that could be repeated, so only the error answer
// can explain why the timer stops and nothing more is sent.
void TestEventsCardtest::errorEndsTheChain()
{
    QFETCH(int, code);
    QFETCH(QString, errorCode);
    QFETCH(QString, text);
    QFETCH(int, beeps);
    ConsoleRig rig(1);
    setTest(rig, Test{true});
    armRow(rig, 1, 5, QStringLiteral("DEVP2P_GetCardAtAllChannel|5"));
    QVERIFY(rig.deliver(1, rig.reply(1, code, 0x01, errorCode.toLatin1().constData())));
    QVERIFY(!timerOn(rig, 1));
    QCOMPARE(rig.cell(1, frmPellix::colMessage), text);
    // No colour change and no online mark.
    QCOMPARE(rig.fore(1, frmPellix::colMessage), kColorRed);
    QCOMPARE(rig.cell(1, frmPellix::colOnline), QStringLiteral("未知"));
    QCOMPARE(rig.beeps, beeps);
    QVERIFY(rig.term(1).noMoreThan(0, 150));
}

void TestEventsCardtest::resetConnectionShowsSocketText()
{
    ConsoleRig rig(1);
    armRow(rig, 1, 5, QStringLiteral("DEVP2P_GetCardAtAllChannel|5"));
    // A socket error takes another way in than an error answer: its description goes into the cell
    // as it is, and the retry timer must stop as well.
    rig.ctl(1)->WinsockP2P()->injectError(10054, QStringLiteral("connection reset"));
    QCOMPARE(rig.cell(1, frmPellix::colMessage), QStringLiteral("connection reset"));
    QVERIFY(!timerOn(rig, 1));
}

void TestEventsCardtest::testSwitchEnablesStop()
{
    ConsoleRig rig(1);
    auto *on = rig.find<QCheckBox>(QStringLiteral("chkTestAddNo"));
    auto *stop = rig.find<QAbstractButton>(QStringLiteral("chkTestSTOP"));
    QVERIFY(on && stop);
    // STOP starts disabled and follows the main switch. Switching the test off must also untick
    // it, or the next test would start out stopped.
    QVERIFY(!stop->isEnabled());
    on->click();
    QVERIFY(stop->isEnabled());
    stop->click();
    QVERIFY(stop->isChecked());
    on->setCheckState(Qt::Unchecked); // set by code: handled as a click
    QVERIFY(!stop->isEnabled());
    QVERIFY(!stop->isChecked());
}

// The text holds one byte per grid row, and column c is bit c - 1 of it. In "0000a0..." the third
// byte is A0, bits 5 and 7, which gives 2 * 8 + 5 = 21 and 23.
void TestEventsCardtest::bitGridFillAndRead_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<QList<int>>("set"); // (r-1)*8 + (c-1)
    QTest::newRow("after activation") << "" << QList<int>{};
    QTest::newRow("cell 1,1") << "0100000000000000" << QList<int>{0};
    QTest::newRow("cell 2,8") << "0080000000000000" << QList<int>{15};
    QTest::newRow("FF..01") << "FF00000000000001" << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 56};
    QTest::newRow("lower case") << "0000a00000000000" << QList<int>{21, 23};
}

void TestEventsCardtest::bitGridFillAndRead()
{
    QFETCH(QString, block);
    QFETCH(QList<int>, set);
    ConsoleRig rig(1);
    auto *g = rig.find<FlexGrid>(QStringLiteral("VSFlexGrid1"));
    auto *blacklist = rig.find<BlacklistPanel>(QStringLiteral("BlacklistPanel"));
    QVERIFY(g && blacklist);
    // An empty block skips the fill and so checks the grid as the window sets it up: 64 cells with
    // the text "False", not empty cells.
    if (!block.isEmpty())
        blacklist->fillBitGrid(block);
    for (int r = 1; r <= 8; ++r)
        for (int c = 1; c <= 8; ++c)
            QCOMPARE(g->textMatrix(r, c), set.contains((r - 1) * 8 + c - 1) ? QStringLiteral("True")
                                                                             : QStringLiteral("False"));
    // Reading the grid back must give the same block in upper case, whatever the case it was
    // filled with.
    QCOMPARE(blacklist->bitGridBlockText(),
             block.isEmpty() ? QStringLiteral("0000000000000000") : block.toUpper());
}

void TestEventsCardtest::bitGridClickAndPointer()
{
    ConsoleRig rig(1);
    auto *g = rig.find<FlexGrid>(QStringLiteral("VSFlexGrid1"));
    auto *blacklist = rig.find<BlacklistPanel>(QStringLiteral("BlacklistPanel"));
    QVERIFY(g && blacklist);
    // The click handler works on the grid's current cell, so row and column are set before it is
    // called directly. Row 2, column 8 is bit 7 of the second byte, hence 80; the second call
    // clears it.
    g->setRow(2);
    g->setCol(8);
    blacklist->OnVSFlexGrid1Click();
    QCOMPARE(blacklist->bitGridBlockText(), QStringLiteral("0080000000000000"));
    blacklist->OnVSFlexGrid1Click();
    QCOMPARE(blacklist->bitGridBlockText(), QStringLiteral("0000000000000000"));

    setText(rig, QStringLiteral("txtBlocks"), QStringLiteral("19"));
    // The pointer over Tab3's own surface.
    auto *tab3 = rig.find<QTabWidget>(QStringLiteral("Tab3"));
    QVERIFY(tab3);
    // The event is sent straight to the tab widget, so this step needs no visible window. Leaving
    // the grid for the tab's surface must put the prompt back in the label.
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), tab3->mapToGlobal(QPointF(1, 1)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tab3, &move);
    QCOMPARE(widgetText(rig, QStringLiteral("labCardID")), QStringLiteral("卡号：请选择黑名单卡号。"));
    // Cell rectangles and real mouse events need a window that is shown and laid out, with the
    // grid's page in front.
    rig.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window()));
    // Bring the grid's page to the front.
    for (QTabWidget *tab : {rig.find<QTabWidget>(QStringLiteral("SSTabCtrl")), tab3})
        for (int i = 0; tab && i < tab->count(); ++i)
            if (tab->widget(i)->isAncestorOf(g))
                tab->setCurrentIndex(i);
    QVERIFY(QTest::qWaitFor([&] { return g->isVisible(); }, 1000));
    // Pointer over row 2, column 3 of block 19.
    const QRect cell = g->visualRect(g->model()->index(2 - g->fixedRows(), 3 - g->fixedCols()));
    QTest::mouseMove(g->viewport(), cell.center());
    QTRY_COMPARE(widgetText(rig, QStringLiteral("labCardID")), QStringLiteral("卡号：1226"));
    // A real click on bit cell (3, 5) ticks exactly that bit; a second click clears it.
    const QRect c35 = g->visualRect(g->model()->index(3 - g->fixedRows(), 5 - g->fixedCols()));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, c35.center());
    QCOMPARE(blacklist->bitGridBlockText(), QStringLiteral("0000100000000000"));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, c35.center() + QPoint(0, 1));
    QCOMPARE(blacklist->bitGridBlockText(), QStringLiteral("0000000000000000"));
}

// The button works as a switch for the timer: the first click starts the repeated relay command,
// the second stops it. Only terminal 2 is ticked, so terminal 1 must receive nothing.
void TestEventsCardtest::relayTestTimer()
{
    ConsoleRig rig(2);
    rig.tick({2});
    auto *t = rig.find<QTimer>(QStringLiteral("tmTestJD"));
    QVERIFY(t);
    // The normal interval is checked before it is shortened, as the rest of the test no longer
    // shows it.
    QCOMPARE(t->interval(), 2000);
    QVERIFY(!t->isActive());
    t->setInterval(50); // the test's clock runs faster
    QVERIFY(rig.click(QStringLiteral("cmdRestJD")));
    QVERIFY(t->isActive());
    // Sent again on every tick, answered or not, to the ticked terminals only.
    QVERIFY(rig.term(2).waitForRequests(2, 1000));
    QVERIFY(rig.click(QStringLiteral("cmdRestJD")));
    QVERIFY(!t->isActive());
    QCOMPARE(rig.term(2).requests().at(0).code, 0x42);
    QCOMPARE(rig.term(2).requests().at(1).code, 0x42);
    QVERIFY(rig.term(1).noMoreThan(0, 0));
}

// The rows cover the answers that fill something a later command reads, plus an error answer,
// which stops the retry timer. Their names say which of these the terminal's own reply changes.
void TestEventsCardtest::onlyTheTerminalFillsWhatCommandsSendFrom_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("text"); // column 5, whoever sent it
    // The text shows card 5 from 05 00 00 00 and sector 6 from the byte after it; 48 data bytes of
    // 11 come last.
    const QString sector = QStringLiteral("00 05 00 00 00 06 AA ") + QStringLiteral("11 ").repeated(48);
    QTest::newRow("sector read: txtWR") << 0x71 << 0xFF << sector << "读卡5 扇区（6） 操作成功！";
    // The times are plain binary, not decimal digits in hex: 11 1E is 17 and 30, shown as 17:30.
    QTest::newRow("time range read: mebTimesOne") << 0x46 << 0xFF << "01 02 08 00 11 1E" << "1 2 08:00~17:30";
    QTest::newRow("block read: bit grid, test card, next card")
        << 0x63 << 0xFF << "D2 04 00 00 01 02 04 08 10 20 40 80 00" << "1234 0102040810204080 0";
    QTest::newRow("card edit: test card, next card") << 0x52 << 0xFF << "02 29 00 00 00 0A 01" << "2 41 0A 1";
    QTest::newRow("error answer: retry timer") << 0x53 << 0x01 << "02" << "当前通道还未下载此卡！";
}

void TestEventsCardtest::onlyTheTerminalFillsWhatCommandsSendFrom()
{
    // A reply of the row's MAC from another address is shown in the row, but what a later
    // command sends from stays as it was: the sector box, the time-range box, the bit
    // grid, the continuous test's card and the row's retry timer. The terminal's own
    // reply changes them.
    QFETCH(int, code);
    QFETCH(int, status);
    QFETCH(QString, data);
    QFETCH(QString, text);
    ConsoleRig rig(1);
    QVERIFY(rig.ok);
    setTest(rig, Test{true});
    armRow(rig, 1, 1234, QStringLiteral("DEVP2P_GetCardAtAllChannel|1234"));
    auto *blacklist = rig.find<BlacklistPanel>(QStringLiteral("BlacklistPanel"));
    QVERIFY(blacklist);
    // Collects the seven values in one list, so a single comparison covers them and a failure
    // names the entry that differs.
    const auto state = [&] {
        return QStringList{widgetText(rig, QStringLiteral("txtWR")),
                           widgetText(rig, QStringLiteral("mebTimesOne")),
                           blacklist->bitGridBlockText(),
                           rig.grid().rowData(1).toString(),
                           rig.cell(1, frmPellix::colTestCard),
                           rig.ctl(1)->TimerTag(),
                           timerOn(rig, 1) ? QStringLiteral("on") : QStringLiteral("off")};
    };
    const QStringList before = state();
    const QString reply = rig.reply(1, code, status, data.toLatin1().constData());

    // A second sender with its own address. It delivers exactly the text the terminal sends later,
    // so the sender's address is the only difference between the two halves.
    FakeTerminal forger(0, testnet::address(3));
    QVERIFY(rig.deliverFrom(forger, reply, 1));
    QCOMPARE(rig.cell(1, frmPellix::colMessage), text);
    QCOMPARE(state(), before);
    // The continuous test is on, so an accepted card answer would have sent the next card. Neither
    // the terminal nor the other sender may get one.
    QVERIFY(rig.term(1).noMoreThan(0, 150));
    QVERIFY(forger.noMoreThan(0, 0));

    QVERIFY(rig.deliver(1, reply));
    QCOMPARE(rig.cell(1, frmPellix::colMessage), text);
    // It is enough that one of the seven values changes, since each answer fills different ones;
    // the error row, for instance, turns the timer entry to "off".
    QVERIFY(state() != before);
    QVERIFY(forger.noMoreThan(0, 0));
}

// Supplies main() with the application object the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(TestEventsCardtest)
#include "test_events_cardtest.moc"
