// Clock, channel and device control commands: request bytes, argument errors, call
// errors, and round trips of every reply through the fake terminal.
#include <QTest>

#include "crypto/PellixDESDLL.h"
#include "platform/LibraryLoader.h"
#include "protocol/requests/DeviceRequests.h"
#include "tests/commands/RequestCheck.h"
#include "tests/commands/RoundTrip.h"

namespace {

// Twelve hex digits, which make a six-byte MAC. expect() spells out the same digits, so the two
// literals have to change together or the request rows stop matching.
const QString M = QStringLiteral("0011223344AB");

// Expected request for the MAC above, from a command code and spaced hex data. With the data left
// out the request is the ten-byte header alone, which is all that GetTime and SetReAutoStatus
// send.
QString expect(const char *code, const QString &data = {})
{
    return frameBytes("0011223344AB", code, data);
}

// Cipher for the ChangeUserPW rows. It flips the bits of each byte, so the expected block can be
// worked out by hand: 01 becomes FE and EF becomes 10. The length does not change.
QByteArray inverted(const QByteArray &b)
{
    QByteArray out = b;
    // ~c is computed as int because of integer promotion, so the result has to be cast back to
    // char.
    for (char &c : out)
        c = char(~c);
    return out;
}

} // namespace

// QTest pairs the slots by name: it calls X_data() first and then X() once for each row that was
// added. Renaming one slot of a pair without the other cuts the test off from its rows. The two
// changeUserPW tests have no table because they set up the key in the environment themselves.
class TestDevice : public QObject
{
    Q_OBJECT

private slots:
    void requests_data();
    void requests();
    void roundTrips_data();
    void roundTrips();
    void sendFailureStillOK_data();
    void sendFailureStillOK();
    void argumentErrorsSendNothing_data();
    void argumentErrorsSendNothing();
    void changeUserPWEnciphers();
    void changeUserPWWithoutKey();
};

// Each row pairs a request builder with the text that outcomeOf() must return for it: a frame, a
// message or the mark of a call error. The builders are stored here and run later in requests(),
// so a failure shows up under the name of its row.
void TestDevice::requests_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<QString>("expected");

    // The kind of failure is part of what is tested: Overflow for a number that does not fit its
    // field, TypeMismatch for text that cannot be read, IndexOutOfRange for a list that ends too
    // early, InvalidArgument for a password of more than six characters.
    const QString overflow = callError(CallError::Overflow);
    const QString mismatch = callError(CallError::TypeMismatch);
    const QString oor = callError(CallError::IndexOutOfRange);
    const QString invalid = callError(CallError::InvalidArgument);
    const QString noMac = kRemoteMacError;
    // The lambdas below capture this by copy. They need to, because they run after this function
    // has returned.
    const req::BlockCipher cipher = inverted;

    QTest::newRow("GetTime") << Build([] { return req::GetTime(M); }) << expect("21");
    // An empty MAC and a short one fail in different ways. The empty one gives the message in
    // noMac, while ten digits leave no pair for the sixth byte and give a type mismatch.
    QTest::newRow("GetTime no mac") << Build([] { return req::GetTime(""); }) << noMac;
    QTest::newRow("GetTime short mac") << Build([] { return req::GetTime("0011223344"); }) << mismatch;
    QTest::newRow("SetReAutoStatus") << Build([] { return req::SetReAutoStatus(M); }) << expect("96");

    // The date travels as six binary bytes with the century dropped: 2026 is 26 or 1A, 12 is 0C,
    // 31 is 1F, 23 is 17 and 59 is 3B.
    QTest::newRow("SetTime")
        << Build([] { return req::SetTime(M, "2026-12-31 23:59:59"); }) << expect("20", "1A 0C 1F 17 3B 3B");
    // An empty date has a message of its own, so it has to be caught before the date encoder,
    // which answers empty text with a type mismatch.
    QTest::newRow("SetTime empty")
        << Build([] { return req::SetTime(M, ""); }) << req::kDateTimeError;
    // Both arguments are bad here and the MAC wins. Checking the date first would change the
    // answer the caller gets.
    QTest::newRow("SetTime empty, no mac first")
        << Build([] { return req::SetTime("", ""); }) << noMac;
    // The text has the right shape, but February has no day 30, so the calendar check refuses it.
    QTest::newRow("SetTime no date")
        << Build([] { return req::SetTime(M, "2026-02-30 00:00:00"); }) << mismatch;

    QTest::newRow("SetChannelWorkMode")
        << Build([] { return req::SetChannelWorkMode(M, 1, 2, 3); }) << expect("40", "01 02 03");
    // The delay has one byte, so 255 is its limit. 256 must fail and not wrap round to 00.
    QTest::newRow("SetChannelWorkMode delay 256")
        << Build([] { return req::SetChannelWorkMode(M, 1, 2, 256); }) << overflow;
    QTest::newRow("SetChannelWorkMode no mac beats overflow")
        << Build([] { return req::SetChannelWorkMode("", 1, 2, 256); }) << noMac;
    // 255 is the largest channel number that fits the byte, and it is passed on without a tighter
    // check. The next row shows that -1 is refused and does not turn into FF.
    QTest::newRow("GetChannelWorkMode")
        << Build([] { return req::GetChannelWorkMode(M, 255); }) << expect("41", "FF");
    QTest::newRow("GetChannelWorkMode -1")
        << Build([] { return req::GetChannelWorkMode(M, -1); }) << overflow;
    QTest::newRow("SetChannelRelay")
        << Build([] { return req::SetChannelRelay(M, 2, 1, 0); }) << expect("42", "02 01 00");
    QTest::newRow("GetChannelAD") << Build([] { return req::GetChannelAD(M, 3); }) << expect("43", "03");

    // Four numbers of four bytes each, low byte first: 0x1FF becomes FF 01 00 00 and 65536 becomes
    // 00 00 01 00.
    QTest::newRow("SetAutoParameter")
        << Build([] { return req::SetAutoParameter(M, 0x1FF, 65536, 0x00050001, 1); })
        << expect("81", "FF 01 00 00  00 00 01 00  01 00 05 00  01 00 00 00");
    QTest::newRow("SetAutoParameter negative word")
        << Build([] { return req::SetAutoParameter(M, 0, -1, 0, 0); }) << overflow;
    // The fan value fills four bytes in the frame but is held to 16 bits, so 65536 overflows
    // although the field would have room for it.
    QTest::newRow("SetAutoParameter fan 65536")
        << Build([] { return req::SetAutoParameter(M, 0, 0, 0, 65536); }) << overflow;
    QTest::newRow("SetAutoParameterQuenn")
        << Build([] { return req::SetAutoParameterQuenn(M, 258, 65535, 3, 4); })
        << expect("80", "02 01 00 00  FF FF 00 00  03 00 00 00  04 00 00 00");
    // The second number stops at 65535 here. SetAutoParameter accepts 65536 in the same place, so
    // the two commands cannot share one range check.
    QTest::newRow("SetAutoParameterQuenn 65536")
        << Build([] { return req::SetAutoParameterQuenn(M, 0, 65536, 0, 0); }) << overflow;

    // Five single bytes, then the interval in two bytes with the low one first (300 is 0x012C, so
    // 2C 01), then the text and a closing 00. Empty text leaves just the closing 00.
    QTest::newRow("DisplayInfor empty")
        << Build([] { return req::DisplayInfor(M, 1, 1, 0, 2, 3, 300, ""); })
        << expect("85", "01 01 00 02 03 2C 01 00");
    // The text is sent in a double-byte code page: each of the two characters takes D6 D0, where
    // UTF-8 would need three bytes.
    QTest::newRow("DisplayInfor two cjk")
        << Build([] { return req::DisplayInfor(M, 0, 0, 0, 0, 0, 0, QString::fromUtf8("中中")); })
        << expect("85", "00 00 00 00 00 00 00 D6 D0 D6 D0 00");
    QTest::newRow("DisplayInfor line break")
        << Build([] { return req::DisplayInfor(M, 0, 0, 0, 0, 0, 0, "a\r\nb"); })
        << expect("85", "00 00 00 00 00 00 00 61 0D 0A 62 00");
    QTest::newRow("DisplayInfor interval 65536")
        << Build([] { return req::DisplayInfor(M, 0, 0, 0, 0, 0, 65536, ""); }) << overflow;
    // The 9s and the 999 are accepted but do not reach the frame. Six zero bytes stand between the
    // first number and the text 41.
    QTest::newRow("SetNameInfor reserved not sent")
        << Build([] { return req::SetNameInfor(M, 2, 9, 9, 9, 9, 999, "A"); })
        << expect("86", "02 00 00 00 00 00 00 41 00");
    // The first number is sent, so it is held to one byte.
    QTest::newRow("SetNameInfor name 256")
        << Build([] { return req::SetNameInfor(M, 256, 0, 0, 0, 0, 0, ""); }) << overflow;

    QTest::newRow("SetCardedInterval")
        << Build([] { return req::SetCardedInterval(M, 258); }) << expect("90", "02 01 00 00");
    QTest::newRow("SetCardedInterval -1")
        << Build([] { return req::SetCardedInterval(M, -1); }) << overflow;

    // One byte per digit, holding its value and not its character code. Short passwords are filled
    // with 00 on the left up to six bytes.
    QTest::newRow("SetPassWord 3 digits")
        << Build([] { return req::SetPassWord(M, "123"); }) << expect("95", "00 00 00 01 02 03");
    // The channel takes one byte in front of the same six password bytes.
    QTest::newRow("SetChannelPW")
        << Build([] { return req::SetChannelPW(M, 1, "123"); }) << expect("94", "01 00 00 00 01 02 03");
    // Too many characters is an invalid argument, whereas a character that is no hex digit, as in
    // the next row, is a type mismatch.
    QTest::newRow("SetPassWord 7 chars")
        << Build([] { return req::SetPassWord(M, "1234567"); }) << invalid;
    QTest::newRow("SetPassWord non-hex")
        << Build([] { return req::SetPassWord(M, "12x"); }) << mismatch;

    // The second number alone has two bytes: 300 goes out as 2C 01. The others take one byte each,
    // 20 as 14.
    QTest::newRow("Beep")
        << Build([] { return req::Beep(M, 1, 300, 20, 3); }) << expect("BB", "01 2C 01 14 03");
    QTest::newRow("Beep 65536")
        << Build([] { return req::Beep(M, 1, 65536, 0, 0); }) << overflow;

    // The count decides what is sent, not the size of the array: with a count of 3 the bytes 04
    // and 05 stay behind. The count itself goes out as the fourth byte.
    QTest::newRow("TTLSR three of five")
        << Build([] { return req::TTLSR(M, 1, 16, 50, 3, QByteArray::fromHex("0102030405")); })
        << expect("BC", "01 10 32 03 01 02 03");
    // Sending the two bytes that exist would contradict the count of 3 in the frame, so the call
    // fails instead.
    QTest::newRow("TTLSR array too short")
        << Build([] { return req::TTLSR(M, 1, 16, 50, 3, QByteArray::fromHex("0102")); }) << oor;
    QTest::newRow("TTLSR nothing to send")
        << Build([] { return req::TTLSR(M, 0, 0, 0, 0, QByteArray()); }) << expect("BC", "00 00 00 00");
    // The array really holds 256 bytes, which rules out the index error. What fails is the count,
    // which does not fit its single byte.
    QTest::newRow("TTLSR SendLen 256")
        << Build([] { return req::TTLSR(M, 0, 0, 0, 256, QByteArray(256, 'x')); }) << overflow;

    QTest::newRow("ChangeUserPW")
        << Build([cipher] { return req::ChangeUserPW(M, "01 23 45 67 89 ab CD ef", cipher); })
        << expect("11", "FE DC BA 98 76 54 32 10");
    // A part may have one digit or leading zeros: 008 reads as 08 and leaves the cipher as F7.
    // Parts after the eighth are ignored, so the last FF has no effect.
    QTest::newRow("ChangeUserPW nine parts, short parts")
        << Build([cipher] { return req::ChangeUserPW(M, "1 2 3 4 5 6 7 008 FF", cipher); })
        << expect("11", "FE FD FC FB FA F9 F8 F7");
    QTest::newRow("ChangeUserPW seven parts")
        << Build([cipher] { return req::ChangeUserPW(M, "01 02 03 04 05 06 07", cipher); }) << oor;
    // The text is split at single blanks, so a double blank produces an empty part, and that is no
    // number. A leading blank fails for the same reason.
    QTest::newRow("ChangeUserPW double blank")
        << Build([cipher] { return req::ChangeUserPW(M, "01  02 03 04 05 06 07 08", cipher); }) << mismatch;
    QTest::newRow("ChangeUserPW leading blank")
        << Build([cipher] { return req::ChangeUserPW(M, " 01 02 03 04 05 06 07 08", cipher); }) << mismatch;
    QTest::newRow("ChangeUserPW non-hex")
        << Build([cipher] { return req::ChangeUserPW(M, "01 02 03 04 05 06 07 0G", cipher); }) << mismatch;
    // 100 is readable hex for 256, so this is an overflow. The row above fails earlier, because 0G
    // cannot be read at all.
    QTest::newRow("ChangeUserPW above FF")
        << Build([cipher] { return req::ChangeUserPW(M, "01 02 03 04 05 06 07 100", cipher); }) << overflow;
    // The key text "x" is bad as well, but the MAC is checked first.
    QTest::newRow("ChangeUserPW no mac")
        << Build([cipher] { return req::ChangeUserPW("", "x", cipher); }) << noMac;
    // A call error thrown inside the cipher reaches the caller with its own number. The builder
    // must not replace it with one of its own.
    QTest::newRow("ChangeUserPW cipher missing")
        << Build([] {
               return req::ChangeUserPW(M, "01 02 03 04 05 06 07 08", [](const QByteArray &) -> QByteArray {
                   throw CallError(CallError::FileNotFound, "missing");
               });
           })
        << callError(CallError::FileNotFound);
}

void TestDevice::requests()
{
    QFETCH(Build, build);
    QFETCH(QString, expected);
    QCOMPARE(outcomeOf(build), expected);
}

// A row holds the call, the request bytes, the terminal's reply, the event name, the event
// arguments and a number that is 1 in the rows expecting no event and 0 in the others. This order
// must follow addRoundTripColumns(). Replies with status FF report success. The rows with status
// 00 to 03 lead to EventError, where the first data byte is the error code and the bytes after it
// may give details.
void TestDevice::roundTrips_data()
{
    addRoundTripColumns();

    const QString when = QStringLiteral("2026-03-05 08:09:10");
    const QString eoy = QStringLiteral("2026-12-31 23:59:59");

    QTest::newRow("GetTime")
        << Call([](uTandrel &c) { return c.DEVP2P_GetTime(); }) << expect("21")
        << termFrame(0x21, 0xFF, "1A 03 05 08 09 0A") << QByteArray("EventP2PGetTime") << QVariantList{when} << 0;
    // The year is read as 2000 plus the byte, so 00 has to come back as 2000 and not as an empty
    // date.
    QTest::newRow("GetTime year 2000")
        << Call([](uTandrel &c) { return c.DEVP2P_GetTime(); }) << expect("21")
        << termFrame(0x21, 0xFF, "00 01 02 03 04 05") << QByteArray("EventP2PGetTime")
        << QVariantList{QStringLiteral("2000-01-02 03:04:05")} << 0;
    // This reply has no data, so the six date bytes are taken from the trailer behind it, here
    // filled with FF. They are shown without a range check: 2000 + 255 gives the year 2255, and
    // the other fields read 255.
    QTest::newRow("GetTime date from the trailer")
        << Call([](uTandrel &c) { return c.DEVP2P_GetTime(); }) << expect("21")
        << FakeTerminal::replyFrame(kTermMac, 0xFF, 0xFF, 0x21, 0xFF, QByteArray(), QByteArray(24, '\xFF'))
        << QByteArray("EventP2PGetTime") << QVariantList{QStringLiteral("2255-255-255 255:255:255")} << 0;
    // The first argument of EventError is the command code in decimal, 0x21 being 33. The second
    // is the name of an event, and the error byte follows as hex text.
    QTest::newRow("GetTime failure")
        << Call([](uTandrel &c) { return c.DEVP2P_GetTime(); }) << expect("21")
        << termFrame(0x21, 0x01, "07") << QByteArray("EventError")
        << errorArgs(33, "EventP2PGetTime", "07", {}) << 0;
    QTest::newRow("SetTime")
        << Call([](uTandrel &c) { return c.DEVP2P_SetTime("2026-12-31 23:59:59"); })
        << expect("20", "1A 0C 1F 17 3B 3B") << termFrame(0x20, 0xFF, "1A 0C 1F 17 3B 3B")
        << QByteArray("EventP2PSetTime") << QVariantList{eoy} << 0;
    // Behind the error byte 05 the reply repeats the six date bytes. They are turned back into
    // date text for the event.
    QTest::newRow("SetTime failure")
        << Call([](uTandrel &c) { return c.DEVP2P_SetTime("2026-12-31 23:59:59"); })
        << expect("20", "1A 0C 1F 17 3B 3B") << termFrame(0x20, 0x01, "05 1A 0C 1F 17 3B 3B")
        << QByteArray("EventError") << errorArgs(32, "EventP2PSetTime", "05", eoy) << 0;
    QTest::newRow("SetChannelWorkMode")
        << Call([](uTandrel &c) { return c.DEVP2P_SetChannelWorkMode(1, 2, 3); })
        << expect("40", "01 02 03") << termFrame(0x40, 0xFF, "01 02 03")
        << QByteArray("EventP2PSetChannelWorkMode") << QVariantList{1, 2, 3} << 0;
    // The repeated arguments are passed on as two-digit hex joined by commas, so 01 03 00 becomes
    // "01,03,00". Success events carry plain numbers instead.
    QTest::newRow("SetChannelWorkMode failure")
        << Call([](uTandrel &c) { return c.DEVP2P_SetChannelWorkMode(1, 3, 0); })
        << expect("40", "01 03 00") << termFrame(0x40, 0x02, "0A 01 03 00")
        << QByteArray("EventError") << errorArgs(64, "EventP2PSetChannelWorkMode", "0A", "01,03,00") << 0;
    QTest::newRow("GetChannelWorkMode")
        << Call([](uTandrel &c) { return c.DEVP2P_GetChannelWorkMode(2); })
        << expect("41", "02") << termFrame(0x41, 0xFF, "02 01 03")
        << QByteArray("EventP2PGetChannelWorkMode") << QVariantList{2, 1, 3} << 0;
    QTest::newRow("GetChannelWorkMode failure")
        << Call([](uTandrel &c) { return c.DEVP2P_GetChannelWorkMode(2); })
        << expect("41", "02") << termFrame(0x41, 0x00, "01 02")
        << QByteArray("EventError") << errorArgs(65, "EventP2PGetChannelWorkMode", "01", "02") << 0;
    QTest::newRow("SetChannelRelay")
        << Call([](uTandrel &c) { return c.DEVP2P_SetChannelRelay(1, 2, 5); })
        << expect("42", "01 02 05") << termFrame(0x42, 0xFF, "01 02 05")
        << QByteArray("EventP2PSetChannelRelay") << QVariantList{1, 2, 5} << 0;
    QTest::newRow("SetChannelRelay failure")
        << Call([](uTandrel &c) { return c.DEVP2P_SetChannelRelay(2, 0, 5); })
        << expect("42", "02 00 05") << termFrame(0x42, 0x00, "01 02 00 05")
        << QByteArray("EventError") << errorArgs(66, "EventP2PSetChannelRelay", "01", "02,00,05") << 0;
    QTest::newRow("GetChannelAD")
        << Call([](uTandrel &c) { return c.DEVP2P_GetChannelAD(2); })
        << expect("43", "02") << termFrame(0x43, 0xFF, "02 00 7F")
        << QByteArray("EventP2PGetChannelAD") << QVariantList{2, 0, 127} << 0;
    QTest::newRow("GetChannelAD failure")
        << Call([](uTandrel &c) { return c.DEVP2P_GetChannelAD(2); })
        << expect("43", "02") << termFrame(0x43, 0x00, "01 02")
        << QByteArray("EventError") << errorArgs(67, "EventP2PGetChannelAD", "01", "02") << 0;
    // -1 & 0x7FFFFFFF is 2147483647, the largest value the call can take, as negative words are
    // refused. In the reply the second word 0A 00 01 00 is reported as 10, so its upper half is
    // dropped, while the third, FF FF FF FF, is read as 32 bits and gives -1.
    QTest::newRow("SetAutoParameter 32-bit status word")
        << Call([](uTandrel &c) { return c.DEVP2P_SetAutoParameter(3, 65536, -1 & 0x7FFFFFFF, 1); })
        << expect("81", "03 00 00 00 00 00 01 00 FF FF FF 7F 01 00 00 00")
        << termFrame(0x81, 0xFF, "03 00 00 00 0A 00 01 00 FF FF FF FF 01 00 00 00")
        << QByteArray("EventP2PSetAutoParameter") << QVariantList{3, 10, -1, 1} << 0;
    // The same reply word FF FF FF FF gives 65535 here, because code 80 keeps just the lower 16
    // bits. Both commands raise EventP2PSetAutoParameter, so a listener cannot tell them apart by
    // the event name.
    QTest::newRow("SetAutoParameterQuenn 16-bit status")
        << Call([](uTandrel &c) { return c.DEVP2P_SetAutoParameterQuenn(3, 10, 65535, 0); })
        << expect("80", "03 00 00 00 0A 00 00 00 FF FF 00 00 00 00 00 00")
        << termFrame(0x80, 0xFF, "03 00 00 00 0A 00 00 00 FF FF FF FF 01 00 00 00")
        << QByteArray("EventP2PSetAutoParameter") << QVariantList{3, 10, 65535, 1} << 0;
    QTest::newRow("SetAutoParameter failure")
        << Call([](uTandrel &c) { return c.DEVP2P_SetAutoParameter(0, 0, 0, 0); })
        << expect("81", "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00") << termFrame(0x81, 0x01, "09")
        << QByteArray("EventError") << errorArgs(129, "EventP2PSetAutoParameter", "09", {}) << 0;
    QTest::newRow("DisplayInfor")
        << Call([](uTandrel &c) { return c.DEVP2P_DisplayInfor(1, 1, 1, 0, 0, 5, QString::fromUtf8("中")); })
        << expect("85", "01 01 01 00 00 05 00 D6 D0 00") << termFrame(0x85, 0xFF, "")
        << QByteArray("EventP2PDisplayInfor") << QVariantList{} << 0;
    QTest::newRow("DisplayInfor failure")
        << Call([](uTandrel &c) { return c.DEVP2P_DisplayInfor(0, 0, 0, 0, 0, 0, ""); })
        << expect("85", "00 00 00 00 00 00 00 00") << termFrame(0x85, 0x03, "03")
        << QByteArray("EventError") << errorArgs(133, "EventP2PDisplayInfor", "03", {}) << 0;
    QTest::newRow("SetNameInfor")
        << Call([](uTandrel &c) { return c.DEVP2P_SetNameInfor(1, 7, 7, 7, 7, 7, "AB"); })
        << expect("86", "01 00 00 00 00 00 00 41 42 00") << termFrame(0x86, 0xFF, "")
        << QByteArray("EventP2PSetNameInfor") << QVariantList{} << 0;
    QTest::newRow("SetNameInfor failure")
        << Call([](uTandrel &c) { return c.DEVP2P_SetNameInfor(1, 0, 0, 0, 0, 0, ""); })
        << expect("86", "01 00 00 00 00 00 00 00") << termFrame(0x86, 0x03, "03")
        << QByteArray("EventError") << errorArgs(134, "EventP2PSetNameInfor", "03", {}) << 0;
    QTest::newRow("SetCardedInterval")
        << Call([](uTandrel &c) { return c.DEVP2P_SetCardedInterval(300); })
        << expect("90", "2C 01 00 00") << termFrame(0x90, 0xFF, "2C 01 00 00")
        << QByteArray("EventP2PSetCardedInterval") << QVariantList{300} << 0;
    QTest::newRow("SetCardedInterval failure")
        << Call([](uTandrel &c) { return c.DEVP2P_SetCardedInterval(1); })
        << expect("90", "01 00 00 00") << termFrame(0x90, 0x01, "01")
        << QByteArray("EventError") << errorArgs(144, "EventP2PSetCardedInterval", "01", {}) << 0;
    // Both password commands raise EventP2PSetPassWord. On failure the number still separates
    // them: 148 is 0x94 and 149 is 0x95.
    QTest::newRow("SetChannelPW answers as SetPassWord")
        << Call([](uTandrel &c) { return c.DEVP2P_SetChannelPW(1, "123"); })
        << expect("94", "01 00 00 00 01 02 03") << termFrame(0x94, 0xFF, "")
        << QByteArray("EventP2PSetPassWord") << QVariantList{} << 0;
    QTest::newRow("SetChannelPW failure")
        << Call([](uTandrel &c) { return c.DEVP2P_SetChannelPW(1, "1"); })
        << expect("94", "01 00 00 00 00 00 01") << termFrame(0x94, 0x01, "01")
        << QByteArray("EventError") << errorArgs(148, "EventP2PSetPassWord", "01", {}) << 0;
    QTest::newRow("SetPassWord")
        << Call([](uTandrel &c) { return c.DEVP2P_SetPassWord("ABCDEF"); })
        << expect("95", "0A 0B 0C 0D 0E 0F") << termFrame(0x95, 0xFF, "")
        << QByteArray("EventP2PSetPassWord") << QVariantList{} << 0;
    // An empty password is no argument error. It is sent as six zero bytes, and the failure here
    // comes from the reply.
    QTest::newRow("SetPassWord failure")
        << Call([](uTandrel &c) { return c.DEVP2P_SetPassWord(""); })
        << expect("95", "00 00 00 00 00 00") << termFrame(0x95, 0x01, "02")
        << QByteArray("EventError") << errorArgs(149, "EventP2PSetPassWord", "02", {}) << 0;
    QTest::newRow("SetReAutoStatus")
        << Call([](uTandrel &c) { return c.DEVP2P_SetReAutoStatus(); }) << expect("96")
        << termFrame(0x96, 0xFF, "") << QByteArray("EventP2PSetReAutoStatus") << QVariantList{} << 0;
    // The name reported on failure differs from the event raised on success,
    // EventP2PSetReAutoStatus. Code that compares these names depends on both spellings.
    QTest::newRow("SetReAutoStatus failure")
        << Call([](uTandrel &c) { return c.DEVP2P_SetReAutoStatus(); }) << expect("96")
        << termFrame(0x96, 0x01, "04") << QByteArray("EventError")
        << errorArgs(150, "EventP2PMakeAutoGetStatus", "04", {}) << 0;
    // The first two arguments are passed as int and the last two as quint8. 300 is put together
    // again from 2C 01.
    QTest::newRow("Beep")
        << Call([](uTandrel &c) { return c.DEVP2P_Beep(1, 300, 20, 3); })
        << expect("BB", "01 2C 01 14 03") << termFrame(0xBB, 0xFF, "01 2C 01 14 03")
        << QByteArray("EventP2PBeep")
        << QVariantList{1, 300, QVariant::fromValue(quint8(20)), QVariant::fromValue(quint8(3))} << 0;
    QTest::newRow("Beep failure")
        << Call([](uTandrel &c) { return c.DEVP2P_Beep(1, 300, 20, 3); })
        << expect("BB", "01 2C 01 14 03") << termFrame(0xBB, 0x01, "01")
        << QByteArray("EventError") << errorArgs(187, "EventP2PBeep", "01", {}) << 0;
    // The reply repeats the channel, then gives a count and that many bytes: 02 announces 41 42,
    // which arrive as "AB".
    QTest::newRow("TTLSR")
        << Call([](uTandrel &c) { return c.DEVP2P_TTLSR(0, 2, 10, 1, QByteArray("\x55")); })
        << expect("BC", "00 02 0A 01 55") << termFrame(0xBC, 0xFF, "00 02 41 42")
        << QByteArray("EventP2PTTLSR") << QVariantList{0, 2, QByteArray("AB")} << 0;
    QTest::newRow("TTLSR read nothing: no event")
        << Call([](uTandrel &c) { return c.DEVP2P_TTLSR(0, 2, 10, 0, QByteArray()); })
        << expect("BC", "00 02 0A 00") << termFrame(0xBC, 0xFF, "00 00") << QByteArray() << QVariantList{} << 1;
    // The detail behind the error byte is decimal in this event: hex 10 is reported as "16", where
    // the channel commands would keep the hex digits.
    QTest::newRow("TTLSR failure")
        << Call([](uTandrel &c) { return c.DEVP2P_TTLSR(0, 16, 10, 0, QByteArray()); })
        << expect("BC", "00 10 0A 00") << termFrame(0xBC, 0x01, "E1 10")
        << QByteArray("EventError") << errorArgs(188, "EventP2PTTLSR", "E1", "16") << 0;
    // The count byte FF announces 255 bytes, but just 25 pairs of digits stand before TAIL. The
    // data cannot be read in full, so no event is raised.
    QTest::newRow("TTLSR data past the text: no event")
        << Call([](uTandrel &c) { return c.DEVP2P_TTLSR(0, 2, 10, 0, QByteArray()); })
        << expect("BC", "00 02 0A 00")
        << QStringLiteral("HEAD1C0011223344ABFFFFBCFF00FF") + QString(48, QLatin1Char('0')) + QStringLiteral("00TAIL")
        << QByteArray() << QVariantList{} << 1;
}

void TestDevice::roundTrips()
{
    roundTripRow();
}

void TestDevice::sendFailureStillOK_data()
{
    QTest::addColumn<bool>("withDestination");
    QTest::addColumn<QString>("text");
    // -1 leaves the error number unchecked.
    QTest::addColumn<int>("errNumber");

    // 999 text bytes make a 1017-byte request, the most the sender takes.
    QTest::newRow("no destination") << false << QString() << -1;
    // Ten header bytes, seven fixed bytes, 1000 for the text and the closing 00 make 1018, one
    // more than fits.
    QTest::newRow("request of 1018 bytes") << true << QString(1000, QLatin1Char('x')) << 9;
}

// The return value says that the arguments were accepted, not that the request left. A send that
// fails still returns OK and is reported through EventError.
void TestDevice::sendFailureStillOK()
{
    QFETCH(bool, withDestination);
    QFETCH(QString, text);
    QFETCH(int, errNumber);

    Rig rig;
    QVERIFY(rig.ready());
    if (!withDestination)
        rig.ctl.setSockRemoteIP(QString());
    QCOMPARE(rig.ctl.DEVP2P_DisplayInfor(0, 0, 0, 0, 0, 0, text), QStringLiteral("OK"));
    // Raised during the call, before it returned.
    QCOMPARE(rig.events(), QStringList{QStringLiteral("EventError")});
    const QVariantList e = rig.log->last("EventError");
    // A failed send names EventUDPSendP2P here, while an error reply from the terminal names an
    // event of the command.
    QCOMPARE(e.at(1).toString(), QStringLiteral("EventUDPSendP2P"));
    if (errNumber >= 0)
        QCOMPARE(e.at(0).toInt(), errNumber);
    QVERIFY(rig.term.noMoreThan(0));

    // The longest request still leaves.
    QCOMPARE(rig.ctl.DEVP2P_DisplayInfor(0, 0, 0, 0, 0, 0, QString(999, QLatin1Char('x'))),
             QStringLiteral("OK"));
    // Without a destination the second call returns OK too, but nothing can arrive, so the size is
    // checked in the other row. The wait must come first, as at(0) needs a recorded request.
    if (withDestination) {
        QVERIFY(rig.term.waitForRequests(1));
        QCOMPARE(rig.term.requests().at(0).bytes.size(), 1017);
    }
}

void TestDevice::argumentErrorsSendNothing_data()
{
    QTest::addColumn<QString>("targetMac");
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("outcome");

    const QString noMac = kRemoteMacError;
    QTest::newRow("no target") << QString() << Call([](uTandrel &c) { return c.DEVP2P_GetTime(); }) << noMac;
    // 300 does not fit the channel byte either, but the absent target is reported first.
    QTest::newRow("no target, bad channel")
        << QString() << Call([](uTandrel &c) { return c.DEVP2P_GetChannelAD(300); }) << noMac;
    QTest::newRow("empty date")
        << kTermMac << Call([](uTandrel &c) { return c.DEVP2P_SetTime(""); }) << req::kDateTimeError;
    // The rig accepts a malformed target. The mismatch appears when a call has to turn it into
    // bytes.
    QTest::newRow("target of ten digits")
        << QStringLiteral("0011223344") << Call([](uTandrel &c) { return c.DEVP2P_GetTime(); })
        << callError(CallError::TypeMismatch);
    QTest::newRow("delay 256")
        << kTermMac << Call([](uTandrel &c) { return c.DEVP2P_SetChannelWorkMode(1, 0, 256); })
        << callError(CallError::Overflow);
    QTest::newRow("no date")
        << kTermMac << Call([](uTandrel &c) { return c.DEVP2P_SetTime("31.12.2026"); })
        << callError(CallError::TypeMismatch);
    QTest::newRow("password of seven")
        << kTermMac << Call([](uTandrel &c) { return c.DEVP2P_SetPassWord("1234567"); })
        << callError(CallError::InvalidArgument);
    QTest::newRow("short send array")
        << kTermMac << Call([](uTandrel &c) { return c.DEVP2P_TTLSR(0, 0, 0, 3, QByteArray(2, 'x')); })
        << callError(CallError::IndexOutOfRange);
    // The key parts are read before the cipher key is needed: this test sets no key and still
    // expects the index error, not SettingMissing.
    QTest::newRow("user key of seven pairs")
        << kTermMac << Call([](uTandrel &c) { return c.DEVP2P_ChangeUserPW("01 02 03 04 05 06 07"); })
        << callError(CallError::IndexOutOfRange);
}

// A bad argument reaches the caller in one of two ways, as a returned message or as a thrown
// CallError. Both are folded into one string, "!" plus the number having the form that callError()
// produces. The terminal must see no request, and no event may be raised.
void TestDevice::argumentErrorsSendNothing()
{
    QFETCH(QString, targetMac);
    QFETCH(Call, call);
    QFETCH(QString, outcome);

    Rig rig(targetMac);
    QVERIFY(rig.ready());
    QString got;
    try {
        got = call(rig.ctl);
    } catch (const CallError &e) {
        got = QStringLiteral("!%1").arg(e.number);
    }
    QCOMPARE(got, outcome);
    QVERIFY(rig.term.noMoreThan(0));
    QVERIFY(rig.events().isEmpty());
}

namespace {

// Sixteen hex digits for the eight bytes of a DES key. The text goes into the environment, and the
// decoded bytes go into the direct call that works out the expected block.
const char *kTestKey = "0123456789ABCDEF";

// Sets or removes the key variable for the length of a scope and puts the earlier state back at
// the end, even when a QVERIFY returns early. The initialisers save the old state before the
// constructor body changes it, so that order must stay.
class KeyEnv
{
public:
    explicit KeyEnv(const char *value)
        : m_had(qEnvironmentVariableIsSet(pellix::deskeys::kEnvSysCommDes)),
          m_old(qgetenv(pellix::deskeys::kEnvSysCommDes))
    {
        // Null removes the variable, which is a different case from setting it to an empty text.
        if (value)
            qputenv(pellix::deskeys::kEnvSysCommDes, value);
        else
            qunsetenv(pellix::deskeys::kEnvSysCommDes);
    }
    ~KeyEnv()
    {
        // qgetenv() returns an empty array both for an unset and for an empty variable. m_had
        // keeps the two apart, so that a variable that was not there is removed again.
        if (m_had)
            qputenv(pellix::deskeys::kEnvSysCommDes, m_old);
        else
            qunsetenv(pellix::deskeys::kEnvSysCommDes);
    }

private:
    bool m_had;
    QByteArray m_old;
};

} // namespace

void TestDevice::changeUserPWEnciphers()
{
    // Declared before the rig, so it is destroyed after it and the key stays set for as long as
    // the rig lives.
    KeyEnv key(kTestKey);
    Rig rig;
    QVERIFY(rig.ready());
    // Nine pairs are given and the ninth, 77, is dropped. That leaves 10 header bytes and one
    // block of 8, the 18 bytes checked below.
    QCOMPARE(rig.ctl.DEVP2P_ChangeUserPW("01 23 45 67 89 AB CD EF 77"), QStringLiteral("OK"));
    QVERIFY(rig.term.waitForRequests(1));
    const QByteArray sent = rig.term.requests().at(0).bytes;
    QCOMPARE(sent.size(), 18);
    QCOMPARE(sent.left(10), QByteArray::fromHex("0011223344ABFFFF1100"));

    // The keyed export with the same key gives the same block: SysCommDes used the
    // configured key on the eight pairs.
    const QByteArray block = QByteArray::fromHex("0123456789ABCDEF");
    const QByteArray keyBytes = QByteArray::fromHex(kTestKey);
    const auto des = libload::entryAs<PellixDesKeyedFn>(libload::kCipherLibrary, "Des");
    unsigned char out[8] = {};
    des(reinterpret_cast<const unsigned char *>(block.constData()),
        reinterpret_cast<const unsigned char *>(keyBytes.constData()), out);
    QCOMPARE(sent.mid(10), QByteArray(reinterpret_cast<const char *>(out), 8));
    // Comparing with the direct call is not enough if both left the block as it was. This makes
    // sure that the plain pairs were not sent.
    QVERIFY(sent.mid(10) != block);

    rig.answer(0x11, 0xFF, "");
    QVERIFY(rig.waitFor("EventP2PChangeUserPW"));
    QCOMPARE(rig.log->last("EventP2PChangeUserPW"), QVariantList{});

    // A failed change raises nothing.
    rig.answer(0x11, 0x01, "01");
    // The test asks for no time, so the EventP2PGetTime in the list below comes from settle(). An
    // event for the failed change would stand between the two names.
    QVERIFY(rig.settle());
    QCOMPARE(rig.events(), (QStringList{"EventP2PChangeUserPW", "EventP2PGetTime"}));
}

void TestDevice::changeUserPWWithoutKey()
{
    // The cast is needed because a braced list in a range-for must have a single element type, and
    // nullptr next to a string literal does not give one. "0123" stands for a key that is set but
    // too short.
    for (const char *value : {static_cast<const char *>(nullptr), "0123"}) {
        KeyEnv key(value);
        Rig rig;
        QVERIFY(rig.ready());
        try {
            rig.ctl.DEVP2P_ChangeUserPW("01 23 45 67 89 AB CD EF");
            QFAIL("the call went through without a key");
        } catch (const CallError &e) {
            // A missing and a malformed key share one error number, so the description has to tell
            // them apart.
            QCOMPARE(e.number, int(CallError::SettingMissing));
            // The text of the error must not give away the configured value.
            QVERIFY(!e.description.contains(QLatin1String("0123")));
            // Which setting, and whether it is missing or no key.
            QVERIFY(e.description.contains(QLatin1String("PELLIX_KEY_SYSCOMMDES")));
            QVERIFY(e.description.contains(QLatin1String(value ? "malformed" : "not set")));
        }
        QVERIFY(rig.term.noMoreThan(0));
        QVERIFY(rig.events().isEmpty());
    }
}

// Runs the tests under a QCoreApplication, so no display is needed. The class is defined in a
// .cpp, so its moc code has to be included after it for the Q_OBJECT parts to link.
QTEST_GUILESS_MAIN(TestDevice)
#include "test_device.moc"
