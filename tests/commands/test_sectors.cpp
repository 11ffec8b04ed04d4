// Card-sector commands: request bytes, argument errors and call errors, and the replies
// through the fake terminal (success events, failure events, unreadable fields).
#include <QTest>

#include "link/uTandrel.h"
#include "platform/Beep.h"
#include "protocol/requests/SectorRequests.h"
#include "tests/commands/RequestCheck.h"
#include "tests/commands/RoundTrip.h"

namespace {

const QString M = QStringLiteral("0011223344AB");
const QString kKey = QStringLiteral("FFFFFFFFFFFF");
// 48 bytes 00, 01, ... 2F as the 96 digits of a sector.
const QString kSector = [] {
    QString s;
    // Each byte is written as two base-16 digits with a leading zero and then upper-cased, so 10
    // becomes 0A. As the 48 bytes all differ, a shifted or swapped byte shows up in a comparison.
    for (int i = 0; i < 48; ++i)
        s += QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
    return s;
}();

QString expect(const char *code, const QString &data = {})
{
    return frameBytes("0011223344AB", code, data);
}

// Cuts the text into pairs and puts a blank before each pair but the first: 000102 becomes 00 01
// 02. The callers pass an even number of digits; an odd one would leave the last digit alone.
QString spaced(const QString &hexText)
{
    QString out;
    for (int i = 0; i < hexText.size(); i += 2)
        out += (i ? QStringLiteral(" ") : QString()) + hexText.mid(i, 2);
    return out;
}

} // namespace

// The request table covers the builders alone. roundTrip() runs the methods of the control against
// the fake terminal, and the two reply tests start from frames as the terminal might send them.
class TestSectors : public QObject
{
    Q_OBJECT

private slots:
    void requests_data();
    void requests();
    void roundTrip();
    void replies_data();
    void replies();
    void unreadableReply_data();
    void unreadableReply();
};

void TestSectors::requests_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<QString>("expected");

    const QString overflow = callError(CallError::Overflow);
    const QString mismatch = callError(CallError::TypeMismatch);
    const QString noMac = kRemoteMacError;
    // The full-width exclamation mark U+FF01 is part of the returned text, so an ASCII one would
    // not compare equal.
    const QString keyError = QStringLiteral("strKey Format Error\uFF01");
    const QString dataError = QStringLiteral("strFanData Format Error\uFF01");

    // Sector key: the length is measured without surrounding blanks, the bytes are read
    // from the text as passed.
    QTest::newRow("key") << Build([=] { return req::SetCardFanKey(M, 0, 6, kKey, 1); })
                         << expect("70", "00 06 FF FF FF FF FF FF 01");
    QTest::newRow("key, lower case")
        << Build([] { return req::SetCardFanKey(M, 1, 2, "a0a1a2a3a4a5", 0); })
        << expect("70", "01 02 A0 A1 A2 A3 A4 A5 00");
    // A wrong length is an argument error and comes back as the result text; a pair that cannot be
    // read as hex is a call error, TypeMismatch.
    QTest::newRow("key, 11 digits")
        << Build([] { return req::SetCardFanKey(M, 0, 6, "FFFFFFFFFFF", 1); }) << keyError;
    QTest::newRow("key, 13 digits")
        << Build([] { return req::SetCardFanKey(M, 0, 6, "FFFFFFFFFFFFF", 1); }) << keyError;
    QTest::newRow("key, blanks after")
        << Build([] { return req::SetCardFanKey(M, 0, 6, "0102030405FF  ", 1); })
        << expect("70", "00 06 01 02 03 04 05 FF 01");
    // The trimmed length is 12, so the length test passes, but reading starts at the first
    // character, where the first pair is two blanks.
    QTest::newRow("key, blanks before")
        << Build([] { return req::SetCardFanKey(M, 0, 6, "  0102030405FF", 1); }) << mismatch;
    // Twelve characters with the blank counted, so the length passes; the fourth pair, a blank and
    // a 4, is what fails.
    QTest::newRow("key, blank inside")
        << Build([] { return req::SetCardFanKey(M, 0, 6, "010203 405FF", 1); }) << mismatch;
    QTest::newRow("key, not hex")
        << Build([] { return req::SetCardFanKey(M, 0, 6, "GGGGGGGGGGGG", 1); }) << mismatch;
    QTest::newRow("key, channel 256")
        << Build([=] { return req::SetCardFanKey(M, 256, 6, kKey, 1); }) << overflow;
    QTest::newRow("key, flag -1") << Build([=] { return req::SetCardFanKey(M, 0, 6, kKey, -1); })
                                  << overflow;
    QTest::newRow("key, no target first")
        << Build([] { return req::SetCardFanKey("", 999, 6, "F", 1); }) << noMac;

    // The card number is sent as a 32-bit two's complement value, low byte first, so -1 is FF FF
    // FF FF. The channel, the sector and the key kind take one byte each; 170 is AA.
    QTest::newRow("read") << Build([] { return req::GetCardFanData(M, 0, -1, 6, 170); })
                          << expect("71", "00 FF FF FF FF 06 AA");
    // 0x80000000 is the lowest signed 32-bit number. Just its top bit is set, so the 80 must come
    // last of the four bytes.
    QTest::newRow("read, card -2147483648")
        << Build([] { return req::GetCardFanData(M, 3, int(0x80000000u), 255, 1); })
        << expect("71", "03 00 00 00 80 FF 01");
    QTest::newRow("read, key kind 256")
        << Build([] { return req::GetCardFanData(M, 0, 1, 6, 256); }) << overflow;
    QTest::newRow("read, no target") << Build([] { return req::GetCardFanData("", 0, 1, 6, 256); })
                                     << noMac;

    QTest::newRow("write") << Build([=] { return req::SetCardFanData(M, 0, -1, 6, 0xBB, kSector); })
                           << expect("72", "00 FF FF FF FF 06 BB " + spaced(kSector));
    QTest::newRow("write, blanks around")
        << Build([=] { return req::SetCardFanData(M, 0, 1, 6, 0xAA, kSector + "   "); })
        << expect("72", "00 01 00 00 00 06 AA " + spaced(kSector));
    QTest::newRow("write, 95 digits")
        << Build([=] { return req::SetCardFanData(M, 0, 1, 6, 0xAA, kSector.left(95)); }) << dataError;
    QTest::newRow("write, 97 digits")
        << Build([=] { return req::SetCardFanData(M, 0, 1, 6, 0xAA, kSector + "0"); }) << dataError;
    // replace() changes the string it is called on, hence the copy of the constant. Position 90 is
    // the first digit of 2D; the length stays 96 and the pair of a blank and D fails to convert.
    QTest::newRow("write, blank inside")
        << Build([=] { return req::SetCardFanData(M, 0, 1, 6, 0xAA, QString(kSector).replace(90, 1, " ")); })
        << mismatch;
    QTest::newRow("write, sector 256")
        << Build([=] { return req::SetCardFanData(M, 0, 1, 256, 0xAA, kSector); }) << overflow;
    QTest::newRow("write, no target first")
        << Build([] { return req::SetCardFanData("", 0, 1, 6, 0xAA, "short"); }) << noMac;

    QTest::newRow("system settings")
        << Build([] { return req::SetCardSysInfor(M, 0, 1, 5, 3, 6, 6, 0); })
        << expect("75", "00 01 05 03 06 06 00");
    // The last of the seven settings is out of range here and the first in the next row, so the
    // range test has to cover both ends of the list.
    QTest::newRow("system settings, last 256")
        << Build([] { return req::SetCardSysInfor(M, 0, 1, 5, 3, 6, 6, 256); }) << overflow;
    QTest::newRow("system settings, first -1")
        << Build([] { return req::SetCardSysInfor(M, -1, 1, 5, 3, 6, 6, 0); }) << overflow;
    QTest::newRow("system settings, no target")
        << Build([] { return req::SetCardSysInfor("", 0, 1, 5, 3, 6, 6, 0); }) << noMac;

    QTest::newRow("clear") << Build([] { return req::ClearCardSysInfor(M, 2); }) << expect("77", "02");
    QTest::newRow("clear, no target") << Build([] { return req::ClearCardSysInfor("", 2); }) << noMac;
    // 0011 is not empty and so passes the target test; it fails later, when six bytes are to be
    // read from it.
    QTest::newRow("clear, short target")
        << Build([] { return req::ClearCardSysInfor("0011", 2); }) << mismatch;
}

void TestSectors::requests()
{
    QFETCH(Build, build);
    QFETCH(QString, expected);
    QCOMPARE(outcomeOf(build), expected);
}

// The methods hand their requests to the sender: the terminal gets exactly the bytes;
// an argument error or a call error sends nothing.
void TestSectors::roundTrip()
{
    Wire w(M);
    QVERIFY(w.bound);
    EventLog log(&w.ctl);

    QCOMPARE(w.ctl.DEVP2P_SetCardFanKey(0, 6, kKey, 1), QStringLiteral("OK"));
    QCOMPARE(w.ctl.DEVP2P_SetCardFanKey(0, 6, "FFF", 1), QStringLiteral("strKey Format Error\uFF01"));
    QVERIFY_THROWS_EXCEPTION(CallError, w.ctl.DEVP2P_GetCardFanData(0, 1, 6, 300));
    QCOMPARE(w.ctl.DEVP2P_SetCardFanData(1, 0x01020304, 7, 0xAA, kSector), QStringLiteral("OK"));
    QCOMPARE(w.ctl.DEVP2P_ClearCardSysInfor(2), QStringLiteral("OK"));
    // Five calls were made and three returned OK. Waiting for three requests and then checking
    // that no more follow shows that the two refused calls sent nothing.
    QVERIFY(w.terminal.waitForRequests(3));
    QVERIFY(w.terminal.noMoreThan(3));
    QVERIFY(w.terminal.failures().isEmpty());
    QCOMPARE(FakeTerminal::upperHex(w.terminal.requests().at(0).bytes),
             QStringLiteral("0011223344ABFFFF700000 06FFFFFFFFFFFF01").remove(' '));
    // 10 head bytes, 1 for the channel, 4 for the card, 1 for the sector, 1 for the key kind and
    // 48 of data make 65.
    QCOMPARE(w.terminal.requests().at(1).bytes.size(), 65);
    // Skips the 10 head bytes. The card 0x01020304 appears as 04 03 02 01.
    QCOMPARE(FakeTerminal::upperHex(w.terminal.requests().at(1).bytes.mid(10)),
             QStringLiteral("0104030201 07AA").remove(' ') + kSector);
    QCOMPARE(FakeTerminal::upperHex(w.terminal.requests().at(2).bytes),
             QStringLiteral("0011223344ABFFFF770002"));

    w.answer(reply(0x70, 0xFF, "00 06 FF FF FF FF FF FF 01"));
    QTRY_VERIFY_WITH_TIMEOUT(log.count("EventP2PSetCardFanKey") == 1, 2000);
    QCOMPARE(rendered(log), QStringList{"EventP2PSetCardFanKey(0, 6, \"FFFFFFFFFFFF\", 1)"});
}

void TestSectors::replies_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("event");

    QByteArray sector;
    for (int i = 0; i < 48; ++i)
        sector += char(i);

    QTest::newRow("70 key set") << reply(0x70, 0xFF, "00 06 FF FF FF FF FF FF 01")
                                << "EventP2PSetCardFanKey(0, 6, \"FFFFFFFFFFFF\", 1)";
    // withDataChars() overwrites data byte 2, A0, with a0. The event shows a0 among upper-case
    // digits, so the key is passed on as the characters received and not converted to bytes and
    // back.
    QTest::newRow("70 key as the terminal wrote it")
        << withDataChars(reply(0x70, 0xFF, "02 01 A0 A1 A2 A3 A4 A5 00"), 2, "a0")
        << "EventP2PSetCardFanKey(2, 1, \"a0A1A2A3A4A5\", 0)";
    QTest::newRow("71 sector read")
        << reply(0x71, 0xFF, FakeTerminal::hexBytes("00 FF FF FF FF 06 AA") + sector)
        << "EventP2PGetCardFanData(0, -1, 6, 170, \"" + kSector + "\")";
    // A short reply: the sector text runs into the trailer and stops at the frame's end.
    QTest::newRow("71 short reply")
        << reply(0x71, 0xFF, "01 04 03 02 01 07 BB")
        << "EventP2PGetCardFanData(1, 16909060, 7, 187, \"" + QString(48, '0') + "00TAIL\")";
    // The answer to a write does not repeat the 48 data bytes, so the event has four arguments and
    // no sector text.
    QTest::newRow("72 sector written") << reply(0x72, 0xFF, "00 FF FF FF FF 06 AA")
                                       << "EventP2PSetCardFanData(0, -1, 6, 170)";
    QTest::newRow("75 settings") << reply(0x75, 0xFF, "00 01 05 03 06 06 00")
                                 << "EventP2PSetCardSysInfor(0, 1, 5, 3, 6, 6, 0)";
    QTest::newRow("77 cleared") << reply(0x77, 0xFF, "02") << "EventP2PClearCardSysInfor(2)";

    // Failures: the terminal's detail byte in d0, no description, no success event.
    QTest::newRow("70 failure, name with A") << reply(0x70, 0x01, "E1 06 FF FF FF FF FF FF 01")
                                             << "EventError(112, \"EventP2PSetCardFanKeyA\", \"E1\", \"\")";
    // The reported code is the reply code in decimal, 0x71 being 113. Status 00 counts as a
    // failure, as do 01 and 02 in the other rows; FF marks success.
    QTest::newRow("71 failure") << reply(0x71, 0x00, "03 00 FF FF FF FF 06 AA")
                                << "EventError(113, \"EventP2PGetCardFanData\", \"03\", \"\")";
    QTest::newRow("72 failure") << reply(0x72, 0x02, "04 00 FF FF FF FF 06 AA")
                                << "EventError(114, \"EventP2PSetCardFanData\", \"04\", \"\")";
    QTest::newRow("75 failure") << reply(0x75, 0x02, "05 00 01 05 03 06 06 00")
                                << "EventError(117, \"EventP2PSetCardSysInfor\", \"05\", \"\")";
    QTest::newRow("77 failure") << reply(0x77, 0x00, "06 02")
                                << "EventError(119, \"EventP2PClearCardSysInfor\", \"06\", \"\")";
}

void TestSectors::replies()
{
    QFETCH(QString, frame);
    QFETCH(QString, event);
    replyRaises(M, frame, event);
}

// A numeric field that cannot be read raises nothing, the failure reply included (the
// channel, and for 71 and 72 the card, are read before the status).
void TestSectors::unreadableReply_data()
{
    QTest::addColumn<QString>("frame");

    // Data byte 8 is the flag. G1 is not hex, and the success event is dropped as a whole though
    // the other fields are readable.
    QTest::newRow("70 bad flag") << withDataChars(reply(0x70, 0xFF, "00 06 FF FF FF FF FF FF 01"), 8, "G1");
    QTest::newRow("75 bad setting") << withDataChars(reply(0x75, 0xFF, "00 01 05 03 06 06 00"), 6, "0X");
    // Byte 3 lies inside the four card bytes. In replies_data() the same kind of frame with a
    // readable card raises EventError.
    QTest::newRow("72 failure, bad card") << withDataChars(reply(0x72, 0x01, "04 00 FF FF FF FF 06 AA"), 3, "ZZ");
    // Byte 0 gives the detail 06 in the readable 77 failure; as -- it stops the reply before any
    // EventError.
    QTest::newRow("77 failure, no data") << withDataChars(reply(0x77, 0x01, "06"), 0, "--");
}

void TestSectors::unreadableReply()
{
    QFETCH(QString, frame);
    replyOnlyBeeps(M, frame);
}

QTEST_GUILESS_MAIN(TestSectors)
#include "test_sectors.moc"
