// Texts and decisions of the main window's device-event handlers, without a window.

#include <QtTest>

#include "console/main_window/EventHelpers.h"

using namespace evh;

// Needed so that the enum can be a column type in rtAnswers_data(); QTest keeps column values in a
// QVariant.
Q_DECLARE_METATYPE(evh::RTMethod)

class TestEventsHelpers : public QObject
{
    Q_OBJECT

private slots:
    // Each _data slot fills the table for the test of the same name, which then runs once per row.
    // Slots without a partner run once with fixed values.
    void statusTexts_data();
    void statusTexts();
    void recordTexts();
    void yuanText_data();
    void yuanText();
    void mcCardText_data();
    void mcCardText();

    void errorMessages_data();
    void errorMessages();

    void swipeEnd_data();
    void swipeEnd();
    void masks();
    void rtAnswers_data();
    void rtAnswers();
    void payments_data();
    void payments();

    void retryCalls_data();
    void retryCalls();
    void rowDataCard_data();
    void rowDataCard();
    void cellDateTime();

    void blockTexts_data();
    void blockTexts();
    void cardUnderPointer_data();
    void cardUnderPointer();
};

// The kind column chooses one of three text functions, because the same status number reads
// differently in each: 0 is 通过 for access and 消费 for pos.
void TestEventsHelpers::statusTexts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("cardST");
    QTest::addColumn<QString>("text");
    QTest::newRow("access 0") << "access" << 0 << "通过";
    QTest::newRow("access 8") << "access" << 8 << "异常未通过";
    QTest::newRow("access 9") << "access" << 9 << "异常非法卡";
    QTest::newRow("access C0") << "access" << 0xC0 << "ID实时通过";
    QTest::newRow("access 7") << "access" << 7 << "常开通过";
    QTest::newRow("access 6") << "access" << 6 << "常闭未通过";
    QTest::newRow("pos 0") << "pos" << 0 << "消费";
    QTest::newRow("pos 41") << "pos" << 0x41 << "实时退款";
    QTest::newRow("pos AD") << "pos" << 0xAD << "ID赊账异常补助退款";
    QTest::newRow("pos C0") << "pos" << 0xC0 << "实时ID消费";
    // In the "times" rows the text has two parts. 0x21 and 0x60 have bit 0x20 set and begin with
    // 联网; 0x42 and 0x83 have it clear and begin with 断网. The low digit picks the second part.
    QTest::newRow("times 21") << "times" << 0x21 << "联网 卡号+密码开电";
    QTest::newRow("times 42") << "times" << 0x42 << "断网 管理员密码开电";
    // A low digit of 3 has no phrase, so only the first part remains, with its trailing blank.
    QTest::newRow("times 83") << "times" << 0x83 << "断网 ";
    QTest::newRow("times 60") << "times" << 0x60 << "联网 刷卡开电";
}

void TestEventsHelpers::statusTexts()
{
    QFETCH(QString, kind);
    QFETCH(int, cardST);
    QFETCH(QString, text);
    if (kind == "access")
        QCOMPARE(AccessStatusText(cardST), text);
    else if (kind == "pos")
        QCOMPARE(PosStatusText(cardST), text);
    else
        QCOMPARE(PosTimesStatusText(cardST), text);
}

// Pins the full record lines, including blanks and tabs, since a changed separator would alter
// what the operator sees without breaking anything else.
void TestEventsHelpers::recordTexts()
{
    const qint32 card = -1419534894; // 2875432402 unsigned
    QCOMPARE(AccessCardText(card), QStringLiteral("2875432402"));
    // The card is padded with blanks on the right to ten places, the length of the largest
    // unsigned 32-bit number, so columns stay aligned.
    QCOMPARE(AccessCardText(12), QStringLiteral("12        "));
    // The access record takes the card as finished text, so its padding stays in the line. The two
    // records below take the number itself and show it without padding.
    QCOMPARE(AccessRecordText(1, AccessCardText(12), "2024-05-06 07:08:09", 8, 3),
             QStringLiteral("通道=1\t卡号=12        \t2024-05-06 07:08:09 异常未通过 机号=3"));
    // Amounts come in hundredths: 1234 reads 12.34 and -50 reads -0.50. The negative card number
    // shows as unsigned here too.
    QCOMPARE(PosRecordText(0, card, "2024-05-06 07:08:09", 0x41, 1234, -50, 7),
             QStringLiteral("0 2875432402 2024-05-06 07:08:09 实时退款 余额￥12.34 消费￥-0.50 次数：7"));
    QCOMPARE(PosTimesRecordText(2, 5, "2024-05-06 07:08:09", 0x21, "2024-05-06 08:00:00", 90),
             QStringLiteral("2 5 2024-05-06 07:08:09 联网 卡号+密码开电 截止2024-05-06 08:00:00 耗时90秒"));
    QCOMPARE(HeartBeatText(1, 2, "2024-05-06 07:08:09"),
             QStringLiteral("<--2024-05-06 07:08:09 1-2"));
    QCOMPARE(StatusReportText(1, 2, 3, 4, "2024-05-06 07:08:09"),
             QStringLiteral("1 - 2 - 3 - 4  2024-05-06 07:08:09"));
}

// Amounts are whole hundredths, turned into text with exactly two decimals. The rows cover the
// sign, the leading zero of the decimals and both ends of the 32-bit range.
void TestEventsHelpers::yuanText_data()
{
    QTest::addColumn<qint64>("fen");
    QTest::addColumn<QString>("text");
    QTest::newRow("1234") << qint64(1234) << "12.34";
    // The whole part of -50 / 100 is 0 and carries no sign, so the minus has to be written
    // separately; otherwise this would read 0.50.
    QTest::newRow("-50") << qint64(-50) << "-0.50";
    QTest::newRow("0") << qint64(0) << "0.00";
    QTest::newRow("5") << qint64(5) << "0.05";
    QTest::newRow("1200") << qint64(1200) << "12.00";
    // The value is passed as 64 bits: its positive counterpart, 2147483648, does not fit a signed
    // 32-bit integer.
    QTest::newRow("int min") << qint64(-2147483648LL) << "-21474836.48";
    QTest::newRow("int max") << qint64(2147483647) << "21474836.47";
}

void TestEventsHelpers::yuanText()
{
    QFETCH(qint64, fen);
    QFETCH(QString, text);
    QCOMPARE(YuanText(fen), text);
}

// Two hex digits make one character: 41 42 63 64 reads ABcd. The rows fix what happens to an odd
// digit at the end, to empty text and to text that is not hex.
void TestEventsHelpers::mcCardText_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("text");
    QTest::newRow("60 digits") << QString("30").repeated(30) << QString("0").repeated(30);
    // From seven digits 31, 32 and 33 are read as "123", and the single 4 at the end is dropped.
    QTest::newRow("7 digits, last unread") << "3132334" << "123";
    // With five digits the last one is read on its own: 31 and 32 give "12", and the lone 3
    // becomes the character with code 3, not the digit "3".
    QTest::newRow("5 digits, last read alone") << "31323" << QString("12") + QChar(3);
    QTest::newRow("even") << "41426364" << "ABcd";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("not hex shown as it came") << "31ZZ" << "31ZZ";
}

void TestEventsHelpers::mcCardText()
{
    QFETCH(QString, hex);
    QFETCH(QString, text);
    QCOMPARE(MCCardText(hex), text);
}

// The message depends on event name and error code together. The write column tells whether the
// cell gets a text at all, and beep whether the handler should sound.
void TestEventsHelpers::errorMessages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("write");
    QTest::addColumn<bool>("beep");
    QTest::addColumn<QString>("text");
    // Short names for the texts that occur in several rows; texts used less often are written out
    // where they stand.
    const QString N = "当前设备没有此通道！", S = "已没有空间！", W = "工作模式参数错误！",
                  C = "当前通道还未下载此卡！", F = "操作失败！";
    // Connection and send errors have no code table: the description passed in is the message,
    // whatever the code.
    QTest::newRow("conn break") << "EventP2PConnBreak" << "10054" << true << false << "desc";
    QTest::newRow("send") << "EventUDPSendP2P" << "" << true << false << "desc";
    QTest::newRow("add ch 01") << "EventP2PAddCardToChannelNo" << "01" << true << false << N;
    QTest::newRow("edit ch 02") << "EventP2PEditCardAtChannelNo" << "02" << true << false << S;
    QTest::newRow("add ch 09") << "EventP2PAddCardToChannelNo" << "09" << true << false << F;
    // Code 01 means a missing channel only where the command names one. For the all-channel add it
    // falls back to the general failure text, and for the all-channel edit below it means a wrong
    // validity period.
    QTest::newRow("add all 01") << "EventP2PAddCardToAllChannel" << "01" << true << false << F;
    QTest::newRow("add block 02") << "EventP2PAddCardsBlockToAllChannel" << "02" << true << false << S;
    QTest::newRow("edit block 03") << "EventP2PEditCardsBlockToAllChannel" << "03" << true << false << F;
    QTest::newRow("edit all 01") << "EventP2PEditCardToAllChannel" << "01" << true << false << "有效期错误！";
    QTest::newRow("vemra 01") << "EventP2PEditCardToAllChannelVemra" << "01" << true << false << "有效期错误！";
    // A beep goes with "card not downloaded" answers only: code 02 of the two queries and of the
    // delete. The same queries with 01 stay silent.
    QTest::newRow("get ch 02") << "EventP2PGetCardAtChannelNo" << "02" << true << true << C;
    QTest::newRow("get ch 01") << "EventP2PGetCardAtChannelNo" << "01" << true << false << N;
    QTest::newRow("get all 02") << "EventP2PGetCardAtAllChannel" << "02" << true << true << C;
    QTest::newRow("del 02") << "EventP2PDelTheCard" << "02" << true << true << "此卡还未下载！";
    QTest::newRow("del 01") << "EventP2PDelTheCard" << "01" << true << false << F;
    QTest::newRow("clear 01") << "EventP2PClearCards" << "01" << true << false << F;
    QTest::newRow("set mode 02") << "EventP2PSetChannelWorkMode" << "02" << true << false << W;
    QTest::newRow("get mode 02") << "EventP2PGetChannelWorkMode" << "02" << true << false << F;
    QTest::newRow("relay 02") << "EventP2PSetChannelRelay" << "02" << true << false << W;
    // Setting the relay gives the work-mode text for 07 as well as for 02, so this command does
    // not tell the two codes apart.
    QTest::newRow("relay 07") << "EventP2PSetChannelRelay" << "07" << true << false << W;
    QTest::newRow("add times 02") << "EventP2PAddTimesToChannelNo" << "02" << true << false << "当前通道没有此时段！";
    QTest::newRow("add times 03") << "EventP2PAddTimesToChannelNo" << "03" << true << false << "时段格式错误！";
    // An unlisted code of this command writes nothing, so the cell keeps its text. Reading time
    // ranges, by contrast, answers an unlisted code with the general failure text.
    QTest::newRow("add times 04") << "EventP2PAddTimesToChannelNo" << "04" << false << false << "";
    QTest::newRow("get times 03") << "EventP2PGetTimesAtChannelNo" << "03" << true << false << "当前通道时段未设置！";
    QTest::newRow("get times 05") << "EventP2PGetTimesAtChannelNo" << "05" << true << false << F;
    QTest::newRow("del times 02") << "EventP2PDelTimesAtChannelNo" << "02" << true << false << "当前通道没有此时段！";
    QTest::newRow("subsidy 01") << "EventP2PSetPosSubsidyParameter" << "01" << true << false << "所指定的补助扇区号错误！";
    QTest::newRow("subsidy 02") << "EventP2PSetPosSubsidyParameter" << "02" << false << false << "";
    // Here the description is the received length and is added to the end of the fixed text.
    QTest::newRow("ttl") << "EventP2PTTLSR" << "01" << true << false << "TTL串口转发后接收超时！已收数据长度=desc";
    QTest::newRow("other") << "EventP2PGetTime" << "01" << true << false << "EventP2PGetTime 操作失败！";
    // Names are compared with case. A lower-case name matches no entry and gets the general text,
    // which begins with the name as it was given.
    QTest::newRow("case matters") << "eventp2pclearcards" << "01" << true << false << "eventp2pclearcards 操作失败！";
}

void TestEventsHelpers::errorMessages()
{
    QFETCH(QString, name);
    QFETCH(QString, code);
    QFETCH(bool, write);
    QFETCH(bool, beep);
    QFETCH(QString, text);
    const ErrorMessage m = ErrorEventMessage(name, code, "desc");
    QCOMPARE(m.write, write);
    QCOMPARE(m.beep, beep);
    // With write false the caller must not use the text, so its content is left open.
    if (write)
        QCOMPARE(m.text, text);
}

// The end is the base time 1000000 plus the typed seconds, rounded to a whole number. An end of -1
// marks input that is a number but leads to no valid end.
void TestEventsHelpers::swipeEnd_data()
{
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<bool>("number");
    QTest::addColumn<qint64>("end");
    QTest::newRow("60") << "60" << true << qint64(1000060);
    QTest::newRow("blanks") << " 60 " << true << qint64(1000060);
    // Halves go to the even neighbour: 0.5 becomes 0 and 1.5 becomes 2. The usual rounding away
    // from zero would give 1 for the first.
    QTest::newRow("half to even down") << "0.5" << true << qint64(1000000);
    QTest::newRow("half to even up") << "1.5" << true << qint64(1000002);
    QTest::newRow("fraction") << "2.7" << true << qint64(1000003);
    QTest::newRow("abc") << "abc" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    // 1e12 seconds counts as a number, yet the sum is far beyond a 32-bit time, so no end is
    // returned.
    QTest::newRow("too far") << "1e12" << true << qint64(-1);
}

void TestEventsHelpers::swipeEnd()
{
    QFETCH(QString, seconds);
    QFETCH(bool, number);
    QFETCH(qint64, end);
    QCOMPARE(IsNumberText(seconds), number);
    const auto e = SwipeEnd(1000000, seconds);
    // Two cases must give an empty result: text that is no number, and an end out of range.
    // IsNumberText() tells them apart for the caller.
    if (!number || end < 0)
        QVERIFY(!e);
    else
        QCOMPARE(qint64(*e), end);
}

void TestEventsHelpers::masks()
{
    // Each ticked output is one bit, so the first two give 1 + 2 = 3 and the third alone gives 4.
    // With none ticked the mask is 128 and not 0.
    QCOMPARE(SwipeOutputMask({false, false, false}), 128);
    QCOMPARE(SwipeOutputMask({true, true, false}), 3);
    QCOMPARE(SwipeOutputMask({false, false, true}), 4);
    QCOMPARE(DelayChannelMask(0, {false, false, false}), 0);
    // The result has only the bit of the channel asked for, and only if its box is ticked: channel
    // 1 gives 1 << 1 = 2. An unticked channel or an index outside the list, such as 5 or -1, gives
    // 0.
    QCOMPARE(DelayChannelMask(1, {true, true, false}), 2);
    QCOMPARE(DelayChannelMask(2, {true, true, false}), 0);
    QCOMPARE(DelayChannelMask(5, {true, true, true}), 0);
    QCOMPARE(DelayChannelMask(-1, {true, true, true}), 0);
    // The delay counts in minutes: 1000 + 5 * 60 = 1300.
    QCOMPARE(*DelayEnd(1000, 5), 1300);
    // 100 minutes add 6000 seconds, and 2147489000 is above the 32-bit limit of 2147483647, so
    // there is no end instead of a wrapped, negative one.
    QVERIFY(!DelayEnd(2147483000, 100));
    // Seconds count from 1970 and are shown without a time-zone shift, so the expected text is the
    // same on a machine set to any zone.
    QCOMPARE(SecondsText(0), QStringLiteral("1970-01-01 00:00:00"));
    QCOMPARE(SecondsText(1700000000), QStringLiteral("2023-11-14 22:13:20"));
}

// The rows decide which of three answer methods is used and with which values. In the args lists
// an allowed delay or dual swipe carries the end time 5000 twice, in Account and PosPay.
void TestEventsHelpers::rtAnswers_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("dual");
    QTest::addColumn<bool>("allow");
    QTest::addColumn<QString>("pw0");
    QTest::addColumn<QString>("pw1");
    QTest::addColumn<evh::RTMethod>("method");
    QTest::addColumn<QList<int>>("args"); // Account PosPay Relay Beep BeepDelay BeepCount Interval
    const int end = 5000;
    QTest::newRow("delay, pw") << "delay" << true << true << "1" << "" << RTMethod::Vemra_RTACK_ByPW
                               << QList<int>{end, end, 2, 300, 0, 1, 3};
    // For a delay a single blank counts as a password. For a swipe, blanks alone count as none, as
    // the "blank" row further down shows.
    QTest::newRow("delay, blank pw counts") << "delay" << true << true << " " << "" << RTMethod::Vemra_RTACK_ByPW
                                            << QList<int>{end, end, 2, 300, 0, 1, 3};
    // Only the first password matters for a delay; the 9 in the second column does not lead to the
    // password method.
    QTest::newRow("delay, no pw") << "delay" << true << true << "" << "9" << RTMethod::Vemra_RTACK
                                  << QList<int>{end, end, 2, 300, 0, 1, 3};
    QTest::newRow("swipe dual allow pw") << "swipe" << true << true << "1" << "2" << RTMethod::Vemra_RTACK_ByPW
                                         << QList<int>{end, end, 3, 300, 0, 1, 3};
    QTest::newRow("swipe dual allow blank") << "swipe" << true << true << "1" << "  " << RTMethod::Vemra_RTACK
                                            << QList<int>{end, end, 3, 300, 0, 1, 3};
    // A denied dual swipe sends 0 for both end times and three short beeps, but keeps the relay
    // mask 3 it was given.
    QTest::newRow("swipe dual deny") << "swipe" << true << false << "1" << "2" << RTMethod::Vemra_RTACK
                                     << QList<int>{0, 0, 3, 100, 30, 3, 3};
    // Without dual the answer is a PosACK: the relay is 1 or 0 for allow or deny, and neither the
    // mask 3 nor the end time passed in is used.
    QTest::newRow("swipe allow") << "swipe" << false << true << "" << "" << RTMethod::PosACK
                                 << QList<int>{0, 0, 1, 500, 0, 1, 3};
    QTest::newRow("swipe deny") << "swipe" << false << false << "" << "" << RTMethod::PosACK
                                << QList<int>{0, 0, 0, 100, 30, 3, 3};
}

void TestEventsHelpers::rtAnswers()
{
    QFETCH(QString, request);
    QFETCH(bool, dual);
    QFETCH(bool, allow);
    QFETCH(QString, pw0);
    QFETCH(QString, pw1);
    QFETCH(evh::RTMethod, method);
    QFETCH(QList<int>, args);
    // DelayAnswer() takes no dual or allow, so those two columns have no effect in the delay rows.
    const RTAnswer a = request == "delay" ? DelayAnswer(5000, 2, pw0)
                                          : SwipeAnswer(dual, allow, 5000, 3, pw0, pw1);
    QCOMPARE(a.method, method);
    // The outer parentheses keep the commas inside the braces from being taken as separators of
    // the macro's arguments.
    QCOMPARE((QList<int>{a.Account, a.PosPay, a.Relay, a.Beep, a.BeepDelay, a.BeepCount, a.Interval}),
             args);
}

// The balance column is the Account value sent back. It is the new balance when approved, 9999999
// when the amount is not covered or leaves the 32-bit range, and the unchanged account when allow
// is false.
void TestEventsHelpers::payments_data()
{
    QTest::addColumn<bool>("allow");
    QTest::addColumn<int>("account");
    QTest::addColumn<int>("pay");
    QTest::addColumn<int>("cardST");
    QTest::addColumn<QString>("setAccount"); // "-" for unticked
    QTest::addColumn<bool>("approved");
    QTest::addColumn<int>("balance");
    QTest::newRow("pay") << true << 1000 << 300 << 0 << "-" << true << 700;
    // Status 1 turns the payment into a refund: 1000 + 300 = 1300.
    QTest::newRow("refund") << true << 1000 << 300 << 1 << "-" << true << 1300;
    QTest::newRow("short") << true << 200 << 300 << 0 << "-" << false << 9999999;
    // With 0x80 in the status the account is not charged: 1000 stays 1000. For the same reason the
    // ID row with a write-back is approved although 200 is less than 300.
    QTest::newRow("ID card") << true << 1000 << 300 << 0x80 << "-" << true << 1000;
    QTest::newRow("zero balance") << true << 0 << 300 << 0 << "-" << true << 0;
    // A written-back balance replaces the computed 700. It does not help a short account: the
    // cover check on 200 against 300 still refuses.
    QTest::newRow("write back") << true << 1000 << 300 << 0 << "1000000" << true << 1000000;
    QTest::newRow("write back, short") << true << 200 << 300 << 0 << "1000000" << false << 9999999;
    QTest::newRow("write back, ID") << true << 200 << 300 << 0x80 << "1000000" << true << 1000000;
    // Text that is no number counts as if nothing were to be written back, so the computed 700 is
    // sent.
    QTest::newRow("write back not a number") << true << 1000 << 300 << 0 << "abc" << true << 700;
    QTest::newRow("deny") << false << 1000 << 300 << 0 << "1000000" << false << 1000;
    // 2147483000 + 1000 = 2147484000 exceeds 2147483647. The sum has to be formed in more than 32
    // bits to notice this; the next row does the same at the lower end.
    QTest::newRow("refund past 32 bits") << true << 2147483000 << 1000 << 1 << "-" << false << 9999999;
    QTest::newRow("pay below int min") << true << -2147483000 << 2000 << 0 << "-" << false << 9999999;
}

void TestEventsHelpers::payments()
{
    QFETCH(bool, allow);
    QFETCH(int, account);
    QFETCH(int, pay);
    QFETCH(int, cardST);
    QFETCH(QString, setAccount);
    QFETCH(bool, approved);
    QFETCH(int, balance);
    // The dash stands for an unticked box and becomes an empty optional, which keeps it apart from
    // a ticked box with unusable text.
    const std::optional<QString> set = setAccount == "-" ? std::nullopt
                                                         : std::optional<QString>(setAccount);
    const RTAnswer a = PaymentAnswer(allow, account, pay, cardST, set);
    QCOMPARE(a.method, RTMethod::PosACK);
    QCOMPARE(a.Account, balance);
    QCOMPARE(a.PosPay, pay);
    QCOMPARE(a.Relay, approved ? 1 : 0);
    // An approval is one long beep, a refusal three short ones; the interval is 3 in both.
    QCOMPARE((QList<int>{a.Beep, a.BeepDelay, a.BeepCount, a.Interval}),
             approved ? QList<int>({500, 0, 1, 3}) : QList<int>({100, 30, 3, 3}));
}

// A tag is the command name and its arguments, divided by "|". A tag that cannot be repeated gives
// the kind None, and the zeros in those rows are only placeholders.
void TestEventsHelpers::retryCalls_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("card");
    QTest::addColumn<QString>("times");
    QTest::addColumn<int>("purview");
    QTest::newRow("add ch") << "DEVP2P_AddCardToChannelNo|1|-5|3|1" << int(RetryCall::AddCardToChannelNo) << 1 << -5 << "3" << 1;
    // The time zones stay text: "A" is handed on as it stands and not turned into a number here.
    QTest::newRow("edit ch") << "DEVP2P_EditCardAtChannelNo|0|7|A|0" << int(RetryCall::EditCardAtChannelNo) << 0 << 7 << "A" << 0;
    QTest::newRow("get ch") << "DEVP2P_GetCardAtChannelNo|2|9" << int(RetryCall::GetCardAtChannelNo) << 2 << 9 << "" << 0;
    QTest::newRow("add all, two parts") << "DEVP2P_AddCardToAllChannel|12|0000000000000000" << int(RetryCall::AddCardToAllChannel) << 0 << 12 << "0000000000000000" << 255;
    // For the single-card all-channel commands the fourth part is not read: the tag says 0 and the
    // call gets 255. The block commands below do take theirs, as the 0 of "edit block" shows.
    QTest::newRow("edit all, purviews ignored") << "DEVP2P_EditCardToAllChannel|12|00000000000000FF|0" << int(RetryCall::EditCardToAllChannel) << 0 << 12 << "00000000000000FF" << 255;
    QTest::newRow("get all") << "DEVP2P_GetCardAtAllChannel|1234" << int(RetryCall::GetCardAtAllChannel) << 0 << 1234 << "" << 0;
    QTest::newRow("block") << "DEVP2P_AddCardsBlockToAllChannel|100|0000000000000000|255" << int(RetryCall::AddCardsBlockToAllChannel) << 0 << 100 << "0000000000000000" << 255;
    // The block starts one below the largest signed number, so its third card wraps to -2147483648
    // instead of making the tag invalid.
    QTest::newRow("edit block") << "DEVP2P_EditCardsBlockToAllChannel|2147483646|0000000000000000|0" << int(RetryCall::EditCardsBlockToAllChannel) << 0 << 2147483646 << "0000000000000000" << 0;
    QTest::newRow("vemra not repeated") << "DEVP2P_EditCardToAllChannelVemra|1|ab|0000000000000000" << int(RetryCall::None) << 0 << 0 << "" << 0;
    QTest::newRow("empty") << "" << int(RetryCall::None) << 0 << 0 << "" << 0;
    QTest::newRow("card no number") << "DEVP2P_GetCardAtAllChannel|abc" << int(RetryCall::None) << 0 << 0 << "" << 0;
    QTest::newRow("part missing") << "DEVP2P_GetCardAtChannelNo|1" << int(RetryCall::None) << 0 << 0 << "" << 0;
    // Tags hold cards as signed numbers. 4294967295 does not fit and is refused; the same card
    // would be written as -1.
    QTest::newRow("card past 32 bits") << "DEVP2P_GetCardAtAllChannel|4294967295" << int(RetryCall::None) << 0 << 0 << "" << 0;
}

void TestEventsHelpers::retryCalls()
{
    QFETCH(QString, tag);
    QFETCH(int, kind);
    QFETCH(int, channel);
    QFETCH(int, card);
    QFETCH(QString, times);
    QFETCH(int, purview);
    const RetryCall c = RetryCallFromTag(tag);
    QCOMPARE(int(c.kind), kind);
    // Nothing is sent for None, so the other members are not compared.
    if (c.kind == RetryCall::None)
        return;
    QCOMPARE(c.channel, channel);
    QCOMPARE(c.card, card);
    if (c.kind == RetryCall::AddCardsBlockToAllChannel
        || c.kind == RetryCall::EditCardsBlockToAllChannel) {
        // The card list is compared with BlockCards() itself; rowDataCard() checks that function
        // with fixed numbers. Times and last byte are one value repeated five times.
        QCOMPARE(c.cards, BlockCards(card));
        QCOMPARE(c.timesList, QStringList(5, times));
        QCOMPARE(c.purviews, QList<int>(5, purview));
    } else {
        QCOMPARE(c.times, times);
        QCOMPARE(c.purview, purview);
    }
}

// The row's stored card may be a number, typed text or nothing at all. Nothing counts as card 0,
// while text that is no number gives no card, so the two must not be mixed up.
void TestEventsHelpers::rowDataCard_data()
{
    QTest::addColumn<QVariant>("rowData");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("card");
    QTest::newRow("empty") << QVariant() << true << 0;
    QTest::newRow("number") << QVariant(-1419534894) << true << -1419534894;
    QTest::newRow("typed text") << QVariant(QStringLiteral("19")) << true << 19;
    QTest::newRow("no number") << QVariant(QStringLiteral("x1")) << false << 0;
}

void TestEventsHelpers::rowDataCard()
{
    QFETCH(QVariant, rowData);
    QFETCH(bool, ok);
    QFETCH(int, card);
    const auto c = RowDataCard(rowData);
    QCOMPARE(bool(c), ok);
    if (ok)
        QCOMPARE(*c, card);
    // The step after the largest card wraps to the smallest, which plain signed addition does not
    // guarantee in C++. The expected value is written as a difference because 2147483648 does not
    // fit an int.
    QCOMPARE(NextCard(2147483647, 1), qint32(-2147483647 - 1));
    // A block beginning below zero runs on through 0 without a gap.
    QCOMPARE(BlockCards(-2), (QList<int>{-2, -1, 0, 1, 2}));
}

void TestEventsHelpers::cellDateTime()
{
    const auto d = CellDateTime("2024-05-06 07:08:09");
    QVERIFY(d);
    QCOMPARE(*d, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    // Text in the short format of the current locale is accepted too. Only success is checked, as
    // such a format may leave out the seconds.
    QVERIFY(CellDateTime(QLocale().toString(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)),
                                            QLocale::ShortFormat)));
    QVERIFY(!CellDateTime(""));
    QVERIFY(!CellDateTime("abc"));
    QCOMPARE(TestTimerText(42), QStringLiteral("测试持续：42"));
}

// The table is read in both directions: cells to text and text to cells. An entry k means row k /
// 8 + 1 and column k % 8 + 1, so 56 is the first cell of row 8, bit 0 of the last byte.
void TestEventsHelpers::blockTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("setCells"); // (r-1)*8 + (c-1)
    QTest::newRow("none") << "0000000000000000" << QList<int>{};
    QTest::newRow("cell 1,1") << "0100000000000000" << QList<int>{0};
    QTest::newRow("cell 2,8") << "0080000000000000" << QList<int>{15};
    QTest::newRow("FF...01") << "FF00000000000001" << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 56};
    QTest::newRow("all") << "FFFFFFFFFFFFFFFF" << [] { QList<int> l; for (int k = 0; k < 64; ++k) l << k; return l; }();
}

void TestEventsHelpers::blockTexts()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, setCells);
    // Starts with 64 clear cells in row order and ticks those listed, using the same "True" and
    // "False" texts the grid holds.
    QStringList cells(64, QStringLiteral("False"));
    for (int k : setCells)
        cells[k] = QStringLiteral("True");
    QCOMPARE(BlockTextFromCells(cells), text);
    QCOMPARE(CellsFromBlockText(text), cells);
    QCOMPARE(CellsFromBlockText(text.toLower()), cells);
    // Empty cells (after a block read) count as clear.
    QStringList emptied = cells;
    // Makes the clear cells empty and leaves the ticked ones alone; the resulting text must not
    // change.
    for (QString &c : emptied)
        if (c == QLatin1String("False"))
            c.clear();
    QCOMPARE(BlockTextFromCells(emptied), text);
}

// A block covers 64 cards, so the card is block * 64 + (row - 1) * 8 + (col - 1). For block 19 the
// last cell gives 1216 + 63 = 1279. Row 0 and column 0 are labels and hold no card.
void TestEventsHelpers::cardUnderPointer_data()
{
    QTest::addColumn<QString>("blocks");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("label"); // "-" for no change
    QTest::newRow("19, 2,3") << "19" << 2 << 3 << "卡号：1226";
    QTest::newRow("19, 8,8") << "19" << 8 << 8 << "卡号：1279";
    QTest::newRow("label row") << "19" << 0 << 3 << "-";
    QTest::newRow("label col") << "19" << 3 << 0 << "-";
    // A block text that is no number still changes the label, but leaves it without a card.
    QTest::newRow("no number") << "x" << 1 << 1 << "卡号：";
    // 2147483647 * 64 + 63 = 137438953471 needs 64-bit arithmetic; in 32 bits the product would
    // overflow.
    QTest::newRow("big block") << "2147483647" << 8 << 8 << "卡号：137438953471";
}

void TestEventsHelpers::cardUnderPointer()
{
    QFETCH(QString, blocks);
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QString, label);
    const auto l = CardUnderPointerText(blocks, row, col);
    // An empty result means the label keeps its old text, which is different from the label
    // without a number.
    if (label == "-")
        QVERIFY(!l);
    else
        QCOMPARE(*l, label);
}

// Supplies main(). The moc output has to be included in this .cpp, since the class with Q_OBJECT
// is declared here.
QTEST_MAIN(TestEventsHelpers)
#include "test_events_helpers.moc"
