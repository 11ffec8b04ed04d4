// Real-time answers: card swipes, delay requests and payment requests, seen on the wire.

#include <QtTest>

#include <QCryptographicHash>
#include <QDateEdit>

#include "tests/console/test_events_support.h"
#include "platform/UdpSocket.h"
#include "tests/support/FixedClock.h"

using namespace evtest;

namespace {

// The row tests build their expected Unix times from this value, and swipe() and delayRequest()
// freeze the clock at it. The date texts they compare are this moment plus the validity period: 60
// seconds more gives 13:47:40.
constexpr qint64 kNow = 1000000; // 1970-01-12 13:46:40
// The six date bytes swipe() expects to find unchanged in the answer.
const QByteArray kDateBytes = QByteArray::fromHex("19060E021C1D");

// A swipe (kind 0) or delay request (kind 1) of code 04: card vx, kind, channel, card, date,
// status, minutes, serial.
QByteArray swipeData(int kind, int channel, qint32 card, qint32 serial, int minutes,
                     const QByteArray &sector = {})
{
    // The first byte is 5 when sector data follows and 0 when there is none. The serial goes last
    // among the fixed fields, and the raw sector bytes are appended after the hex text has been
    // converted.
    QByteArray b = FakeTerminal::hexBytes((le(sector.isEmpty() ? 0 : 5, 1) + le(kind, 1)
                                           + le(channel, 1) + le(card, 4) + kDate6 + "80 "
                                           + le(minutes, 2) + le(serial, 4))
                                              .toLatin1()
                                              .constData());
    return b + sector;
}

// One set of values for the window's real-time controls, written by apply(). The defaults describe
// an allowing, dual setup with empty passwords, so a test row changes just the members it is
// about.
struct RTSettings
{
    bool allow = true;
    bool dual = true;
    bool stop = false;
    // Output boxes 0, 1 and 2. The expected relay byte gives box k the value 1 << k, so this
    // default yields 1 + 2 = 3 for a dual swipe.
    QList<bool> jd{true, true, false};
    QString pw0, pw1;
    // Kept as text so that a row can enter something that is not a number.
    QString seconds = QStringLiteral("60");
    bool setAccount = false;
    QString account = QStringLiteral("1000000");
};

} // namespace

// Needed for addColumn<RTSettings> and QFETCH. The macro specialises a Qt template and must stand
// at global scope, which is why the unnamed namespace is closed before it and reopened after it.
Q_DECLARE_METATYPE(RTSettings)

namespace {

// Writes each member to its control. Call it after the rig exists and before a frame is delivered,
// because the answer is built from what the controls hold at that time.
void apply(ConsoleRig &rig, const RTSettings &s)
{
    // The options first: choosing one rewrites the outputs and the answer text.
    ensure<QRadioButton>(rig, QStringLiteral("optRTAck_0"))->setChecked(s.allow);
    ensure<QRadioButton>(rig, QStringLiteral("optRTAck_1"))->setChecked(!s.allow);
    for (int k = 0; k < 3; ++k)
        setTicked(rig, QStringLiteral("chkJDNo_%1").arg(k), s.jd.at(k));
    setTicked(rig, QStringLiteral("chkNetPower2"), s.dual);
    setTicked(rig, QStringLiteral("chkStopRTACK"), s.stop);
    setTicked(rig, QStringLiteral("chkSetAccount"), s.setAccount);
    setText(rig, QStringLiteral("txtSetAccount"), s.account);
    setText(rig, QStringLiteral("txtRT_PW_0"), s.pw0);
    setText(rig, QStringLiteral("txtRT_PW_1"), s.pw1);
    setText(rig, QStringLiteral("txtRTSecond"), s.seconds);
    // Has to come after the option buttons, which would replace it. The one-letter text also fixes
    // the length of the answer's tail, on which methodOf() depends.
    setText(rig, QStringLiteral("txtRTAck"), QStringLiteral("A"));
}

// Method by code and length: 04 = Vemra_RTACK; 08 with two digests = ByPW, else PosACK.
QString methodOf(const Answer &a)
{
    if (a.code == 0x04)
        return QStringLiteral("RTACK");
    // Both kinds share code 08, so length decides: two 8-byte digests plus the text "A" and its
    // zero byte make 18. A different txtRTAck text in apply() would change that sum, and this
    // number must change with it.
    return a.rest.size() == 18 ? QStringLiteral("ByPW") : QStringLiteral("PosACK");
}

// The two password digests of a ByPW answer: txtRT_PW(0) first, then txtRT_PW(1).
QByteArray digests(const QString &pw0, const QString &pw1)
{
    // Pads on the left with zeros to six characters, then keeps the first 8 bytes of the MD5. "1"
    // is hashed as "000001", an empty password as "000000", and a single blank as five zeros and
    // the blank, so blanks are not trimmed.
    auto d = [](const QString &pw) {
        return QCryptographicHash::hash(pw.rightJustified(6, QLatin1Char('0')).toLatin1(),
                                        QCryptographicHash::Md5)
            .left(8);
    };
    return d(pw0) + d(pw1);
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to get its rows. The tests share one path: build a ConsoleRig, set the controls with
// apply(), deliver a frame as if from a terminal, then check the window and the answer the fake
// terminal received. Each test builds its own rig, so rows do not inherit settings from one
// another.
class TestEventsRealtime : public QObject
{
    Q_OBJECT
private slots:
    void swipe_data();
    void swipe();
    void swipeFillsCardBoxesEvenWhenStopped();
    void delayRequest_data();
    void delayRequest();
    void payment_data();
    void payment();
    void paymentRepeatsAndFlags();
    void answeredThroughThePortTheRequestCameFrom_data();
    void answeredThroughThePortTheRequestCameFrom();
};

void TestEventsRealtime::swipe_data()
{
    QTest::addColumn<RTSettings>("s");
    QTest::addColumn<QString>("method"); // empty: no answer
    QTest::addColumn<QList<int>>("fields"); // account pay relay beep delay count interval
    QTest::addColumn<QString>("lifeEnd");
    // With the default 60 seconds this is 1000060, used for both the account and pay fields of an
    // allowed dual answer.
    const int end = int(kNow + 60);
    // Each row stores a copy of s, so later edits do not alter earlier rows. They do carry forward
    // to the following rows until s is reset.
    RTSettings s;
    s.pw0 = "1";
    s.pw1 = "2";
    QTest::newRow("dual, allow, passwords") << s << "ByPW" << QList<int>{end, end, 3, 300, 0, 1, 3}
                                            << "1970-01-12 13:47:40";
    // For a swipe, a second password of blanks counts as missing and the answer falls back to
    // RTACK. The delay request rows treat a blank first password differently.
    s.pw1 = "  ";
    QTest::newRow("dual, allow, a blank password") << s << "RTACK" << QList<int>{end, end, 3, 300, 0, 1, 3}
                                                   << "1970-01-12 13:47:40";
    // With no box ticked the expected relay byte is 128, not 0.
    s.jd = {false, false, false};
    QTest::newRow("dual, allow, no output ticked") << s << "RTACK" << QList<int>{end, end, 128, 300, 0, 1, 3}
                                                   << "1970-01-12 13:47:40";
    s.jd = {false, false, true};
    // Text that is not a number makes the period 300 seconds: 1000300, or 13:51:40. Only box 2 is
    // ticked here, hence relay 4.
    s.seconds = "abc";
    QTest::newRow("seconds not a number") << s << "RTACK"
                                          << QList<int>{int(kNow + 300), int(kNow + 300), 4, 300, 0, 1, 3}
                                          << "1970-01-12 13:51:40";
    s = RTSettings();
    // A refusal sends 0 for account and pay and beeps three times, yet the validity end shown in
    // the window is still computed.
    s.allow = false;
    QTest::newRow("dual, deny") << s << "RTACK" << QList<int>{0, 0, 3, 100, 30, 3, 3} << "1970-01-12 13:47:40";
    s = RTSettings();
    s.dual = false;
    QTest::newRow("single, allow") << s << "PosACK" << QList<int>{0, 0, 1, 500, 0, 1, 3} << "1970-01-12 13:47:40";
    s.allow = false;
    QTest::newRow("single, deny") << s << "PosACK" << QList<int>{0, 0, 0, 100, 30, 3, 3} << "1970-01-12 13:47:40";
    s = RTSettings();
    s.stop = true;
    QTest::newRow("stopped") << s << "" << QList<int>{} << "";
}

void TestEventsRealtime::swipe()
{
    QFETCH(RTSettings, s);
    QFETCH(QString, method);
    QFETCH(QList<int>, fields);
    QFETCH(QString, lifeEnd);
    // The clock must be fixed before the frame is delivered, since the expected end times are
    // counted from kNow.
    FixedClock clock(kNow);
    ConsoleRig rig(1);
    apply(rig, s);
    // A marker text: in the stopped row it must survive, which shows that the validity boxes were
    // left alone and not merely set to the same value.
    setText(rig, QStringLiteral("txtRTLife_1"), QStringLiteral("before"));
    rig.grid().setTextMatrix(1, frmPellix::colMessage, QStringLiteral("keep"));

    QVERIFY(rig.deliver(1, frame(1, 0x04, 0xFF, swipeData(0, 1, -1, 0x12345678, 0))));
    // A swipe does not touch the device grid.
    QCOMPARE(rig.cell(1, frmPellix::colMessage), QStringLiteral("keep"));
    QCOMPARE(rig.cell(1, frmPellix::colOnline), QStringLiteral("未知"));
    if (method.isEmpty()) {
        QVERIFY(rig.term(1).noMoreThan(0, 200));
        QCOMPARE(widgetText(rig, QStringLiteral("txtRTLife_1")), QStringLiteral("before"));
        return;
    }
    QCOMPARE(widgetText(rig, QStringLiteral("txtRTLife_0")),
             QStringLiteral("1970-01-12 13:46:40"));
    QCOMPARE(widgetText(rig, QStringLiteral("txtRTLife_1")), lifeEnd);
    // The unusable entry is also replaced in the window by the period that was really applied.
    if (s.seconds == "abc")
        QCOMPARE(widgetText(rig, QStringLiteral("txtRTSecond")), QStringLiteral("300"));
    // Waiting for one request and then allowing no more than one proves that a swipe gets exactly
    // one answer.
    QVERIFY(rig.term(1).waitForRequests(1));
    QVERIFY(rig.term(1).noMoreThan(1));
    const Answer a = answerOf(rig.term(1).requests().at(0));
    QCOMPARE(methodOf(a), method);
    QCOMPARE(a.mac, QByteArray::fromHex(ConsoleRig::macFor(1).toLatin1()));
    QCOMPARE(a.channel, 1);
    QCOMPARE(a.card, -1);
    QCOMPARE(a.date, kDateBytes);
    // The extra parentheses keep the preprocessor from taking the commas inside the braces as
    // macro argument separators.
    QCOMPARE((QList<int>{int(a.account), int(a.pay), a.relay, a.beep, a.beepDelay, a.beepCount,
                         a.interval}),
             fields);
    // The length is given explicitly because the text ends in a zero byte, which a plain C string
    // would drop.
    QVERIFY(a.rest.endsWith(QByteArray("A\0", 2)));
    if (method == QLatin1String("ByPW"))
        QCOMPARE(a.rest.left(16), digests(s.pw0, s.pw1));
}

// Stopping answers must not stop the display. Serial and card are shown as unsigned 32-bit
// numbers: -2 becomes 4294967294 and -1419534894 becomes 2875432402. The 48 sector bytes of 0x11
// appear as 96 hex digits.
void TestEventsRealtime::swipeFillsCardBoxesEvenWhenStopped()
{
    ConsoleRig rig(1);
    RTSettings s;
    s.stop = true;
    apply(rig, s);
    const QByteArray sector(48, '\x11');
    QVERIFY(rig.deliver(1, frame(1, 0x04, 0xFF, swipeData(0, 0, -1419534894, -2, 0, sector))));
    QCOMPARE(widgetText(rig, QStringLiteral("txtCardSN")), QStringLiteral("4294967294"));
    QCOMPARE(widgetText(rig, QStringLiteral("txtCardIDVemra")),
             QStringLiteral("2875432402"));
    QCOMPARE(widgetText(rig, QStringLiteral("txtWR")), QString(96, QLatin1Char('1')));
    QVERIFY(rig.term(1).noMoreThan(0, 200));
}

// Here the relay is the bit of the requesting channel, provided its output box is ticked: channel
// 1 gives 2, while channel 2 gives 0 because box 2 is unticked by default. Only the first password
// decides between ByPW and RTACK.
void TestEventsRealtime::delayRequest_data()
{
    QTest::addColumn<RTSettings>("s");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("relay");
    RTSettings s;
    s.pw0 = "1";
    QTest::newRow("password given") << s << 1 << "ByPW" << 2;
    // A single blank is enough to select ByPW, and the second password may stay empty. Both are
    // still hashed into the answer.
    s.pw0 = " ";
    QTest::newRow("blank password counts") << s << 0 << "ByPW" << 1;
    s.pw0.clear();
    s.pw1 = "9";
    QTest::newRow("no first password") << s << 2 << "RTACK" << 0;
    // The stop and deny settings, which change the answer to a swipe, have no effect on a delay
    // request.
    s.stop = true;
    s.allow = false;
    QTest::newRow("answered when stopped and denying") << s << 1 << "RTACK" << 2;
    QTest::newRow("channel without a box") << s << 5 << "RTACK" << 0;
}

void TestEventsRealtime::delayRequest()
{
    QFETCH(RTSettings, s);
    QFETCH(int, channel);
    QFETCH(QString, method);
    QFETCH(int, relay);
    FixedClock clock(kNow);
    ConsoleRig rig(1);
    apply(rig, s);
    // Start from a date far from the fixed clock, so that the later comparison fails if the
    // request does not move the pickers to the current day.
    for (int k = 0; k < 2; ++k)
        ensure<QDateEdit>(rig, QStringLiteral("DTPicker1_%1").arg(k))->setDate(QDate(2020, 1, 1));
    QVERIFY(rig.deliver(1, frame(1, 0x04, 0xFF, swipeData(1, channel, 77, 0x12345678, 3))));
    for (int k = 0; k < 2; ++k)
        QCOMPARE(rig.find<QDateTimeEdit>(QStringLiteral("DTPicker1_%1").arg(k))->date(),
                 QDate(1970, 1, 12));
    // The serial 0x12345678 is shown in decimal as 305419896. Unlike a swipe, a delay request
    // writes to the device grid and marks the row online.
    QCOMPARE(rig.cell(1, frmPellix::colMessage),
             QStringLiteral("通道%1 CardID=305419896 请求延时3分钟").arg(channel));
    QCOMPARE(rig.fore(1, frmPellix::colMessage), kColorBlue);
    QCOMPARE(rig.cell(1, frmPellix::colOnline), QStringLiteral("在线"));
    // The end comes from the three minutes requested, not from the 60 seconds in the settings:
    // 13:46:40 plus 180 seconds.
    QCOMPARE(widgetText(rig, QStringLiteral("txtRTLife_1")),
             QStringLiteral("1970-01-12 13:49:40"));
    QVERIFY(rig.term(1).waitForRequests(1));
    const Answer a = answerOf(rig.term(1).requests().at(0));
    QCOMPARE(methodOf(a), method);
    QCOMPARE(a.channel, channel);
    QCOMPARE(a.card, 77);
    QCOMPARE((QList<int>{int(a.account), int(a.pay), a.relay, a.beep, a.beepDelay, a.beepCount,
                         a.interval}),
             (QList<int>{int(kNow + 180), int(kNow + 180), relay, 300, 0, 1, 3}));
    if (method == QLatin1String("ByPW"))
        QCOMPARE(a.rest.left(16), digests(s.pw0, s.pw1));
}

// Amounts are in hundredths, as the displayed text shows: 1000 reads 10.00. The first expected
// field is the new balance: 1000 - 300 = 700 for a payment and 1000 + 300 = 1300 for a refund.
void TestEventsRealtime::payment_data()
{
    QTest::addColumn<RTSettings>("s");
    QTest::addColumn<int>("account");
    QTest::addColumn<int>("pay");
    QTest::addColumn<int>("cardST");
    QTest::addColumn<QList<int>>("fields"); // -1: no answer
    RTSettings s;
    QTest::newRow("pay") << s << 1000 << 300 << 0 << QList<int>{700, 300, 1, 500, 0, 1, 3};
    QTest::newRow("refund") << s << 1000 << 300 << 1 << QList<int>{1300, 300, 1, 500, 0, 1, 3};
    // A balance below the price is refused: 9999999 in the account field, relay 0 and the
    // three-beep signal.
    QTest::newRow("short") << s << 200 << 300 << 0 << QList<int>{9999999, 300, 0, 100, 30, 3, 3};
    // With this card status the balance comes back unchanged although the payment is accepted.
    QTest::newRow("ID card") << s << 1000 << 300 << 0x80 << QList<int>{1000, 300, 1, 500, 0, 1, 3};
    s.setAccount = true;
    QTest::newRow("write-back") << s << 1000 << 300 << 0 << QList<int>{1000000, 300, 1, 500, 0, 1, 3};
    // The shortage test wins over the fixed write-back amount, so 1000000 is not sent here.
    QTest::newRow("write-back, short") << s << 200 << 300 << 0 << QList<int>{9999999, 300, 0, 100, 30, 3, 3};
    s = RTSettings();
    s.allow = false;
    QTest::newRow("deny") << s << 1000 << 300 << 0 << QList<int>{1000, 300, 0, 100, 30, 3, 3};
    s = RTSettings();
    s.stop = true;
    QTest::newRow("stopped") << s << 1000 << 300 << 0 << QList<int>{-1};
}

void TestEventsRealtime::payment()
{
    QFETCH(RTSettings, s);
    QFETCH(int, account);
    QFETCH(int, pay);
    QFETCH(int, cardST);
    QFETCH(QList<int>, fields);
    ConsoleRig rig(1);
    apply(rig, s);
    // The message must stay while its colour and the online state change, so the grid is touched
    // without a new text being written.
    rig.grid().setTextMatrix(1, frmPellix::colMessage, QStringLiteral("keep"));
    QVERIFY(rig.deliver(1, frame(1, 0x08, 0xFF, posData(9, 1, 1234, cardST, account, pay, 5, 42),
                                 0x0A)));
    QCOMPARE(rig.cell(1, frmPellix::colMessage), QStringLiteral("keep"));
    QCOMPARE(rig.fore(1, frmPellix::colMessage), kColorBlue);
    QCOMPARE(rig.cell(1, frmPellix::colOnline), QStringLiteral("在线"));
    QCOMPARE(widgetText(rig, QStringLiteral("txtCard")), QStringLiteral("1234"));
    QCOMPARE(widgetText(rig, QStringLiteral("txtAutoGetPosRT")),
             QStringLiteral("通道=1 卡号=1234 2025-06-14 02:28:29 状态=%1 余额￥%2 消费￥3.00 卡使用次数=5")
                 .arg(cardST)
                 .arg(account == 1000 ? QStringLiteral("10.00") : QStringLiteral("2.00")));
    // This exit comes after the display checks on purpose: a stopped console must still show the
    // payment, it just does not answer.
    if (fields == QList<int>{-1}) {
        QVERIFY(rig.term(1).noMoreThan(0, 200));
        return;
    }
    QVERIFY(rig.term(1).waitForRequests(1));
    const Answer a = answerOf(rig.term(1).requests().at(0));
    QCOMPARE(methodOf(a), QStringLiteral("PosACK"));
    QCOMPARE(a.card, 1234);
    QCOMPARE((QList<int>{int(a.account), int(a.pay), a.relay, a.beep, a.beepDelay, a.beepCount,
                         a.interval}),
             fields);
    QCOMPARE(storedFrames(), QStringList{}); // a request is not a record
}

// Walks through what counts as a repeat. The steps build on each other, because the console
// remembers the last request of a row and the request counts are cumulative.
void TestEventsRealtime::paymentRepeatsAndFlags()
{
    ConsoleRig rig(2);
    apply(rig, RTSettings());
    const QByteArray data = posData(9, 1, 1234, 0, 1000, 300, 5, 42);
    // Sent with status F0: ignored altogether.
    QVERIFY(rig.deliver(1, frame(1, 0x08, 0xF0, data, 0x0A)));
    QCOMPARE(rig.cell(1, frmPellix::colOnline), QStringLiteral("未知"));
    QVERIFY(rig.term(1).noMoreThan(0, 100));

    // The same data as the ignored F0 frame is answered now, so that frame was not remembered as a
    // request already seen.
    QVERIFY(rig.deliver(1, frame(1, 0x08, 0xFF, data, 0x0A)));
    QVERIFY(rig.term(1).waitForRequests(1));
    // The same request again from the same row: dropped.
    QVERIFY(rig.deliver(1, frame(1, 0x08, 0xFF, data, 0x0A)));
    QVERIFY(rig.term(1).noMoreThan(1, 200));
    // From another row: handled.
    QVERIFY(rig.deliver(2, frame(2, 0x08, 0xFF, data, 0x0A)));
    QVERIFY(rig.term(2).waitForRequests(1));
    // A different record from the first row again: handled.
    QVERIFY(rig.deliver(1, frame(1, 0x08, 0xFF, posData(10, 1, 1234, 0, 1000, 300, 5, 42), 0x0A)));
    QVERIFY(rig.term(1).waitForRequests(2));
}

// The rows cover each kind of request that is answered. The passwords stay empty, so a dual swipe
// and the delay request expect code 04, and a single swipe expects 08.
void TestEventsRealtime::answeredThroughThePortTheRequestCameFrom_data()
{
    // A terminal behind a router that changes its outside port: the registered address,
    // another port.
    QTest::addColumn<bool>("dual");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("answerCode");
    QTest::newRow("swipe, RTACK") << true << 0x04 << swipeData(0, 1, 77, 9, 0) << 0x04;
    QTest::newRow("swipe, PosACK") << false << 0x04 << swipeData(0, 1, 77, 9, 0) << 0x08;
    QTest::newRow("delay request") << true << 0x04 << swipeData(1, 1, 77, 9, 3) << 0x04;
    QTest::newRow("payment") << true << 0x08 << posData(9, 1, 1234, 0, 1000, 300, 5, 42) << 0x08;
    QTest::newRow("heartbeat") << true << 0x03 << FakeTerminal::hexBytes("01 02 34 12 1A 03 05 08 09 0A")
                               << 0x03;
}

void TestEventsRealtime::answeredThroughThePortTheRequestCameFrom()
{
    QFETCH(bool, dual);
    QFETCH(int, code);
    QFETCH(QByteArray, data);
    QFETCH(int, answerCode);
    ConsoleRig rig(1);
    QVERIFY(rig.ok);
    RTSettings s;
    s.dual = dual;
    apply(rig, s);
    FakeTerminal outside(0, rig.term(1).ip());
    // Precondition: with equal ports the test could not tell which of the two sockets was
    // answered.
    QVERIFY(outside.isBound() && outside.port() != rig.term(1).port());
    QVERIFY(rig.deliverFrom(outside, frame(1, code, 0xFF, data, code == 0x08 ? 0x0A : 0x04), 1));

    QVERIFY(outside.waitForRequests(1));
    QVERIFY(outside.noMoreThan(1));
    // Checked after the outside socket has its answer, so a copy sent to the registered port as
    // well would be noticed.
    QVERIFY(rig.term(1).noMoreThan(0, 0));
    const RecordedRequest &r = outside.requests().at(0);
    QCOMPARE(r.code, answerCode);
    QCOMPARE(r.bytes.left(6), QByteArray::fromHex(ConsoleRig::macFor(1).toLatin1()));
    // The element's commands still go where the window pointed them.
    QCOMPARE(rig.ctl(1)->WinsockP2P()->remoteHost(), rig.term(1).ip());
    // Answering must not redirect the element's own socket. If it did, later commands would go to
    // the port of whichever request came last.
    QCOMPARE(rig.ctl(1)->WinsockP2P()->remotePort(), rig.term(1).port());
    QCOMPARE(rig.ctl(1)->remoteMac(), ConsoleRig::macFor(1));
}

// The moc file is included after this because the Q_OBJECT class is defined in a .cpp file.
// Without it the class's meta-object code would be missing at link time.
QTEST_MAIN(TestEventsRealtime)
#include "test_events_realtime.moc"
