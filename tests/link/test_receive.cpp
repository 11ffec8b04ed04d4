// The receive path on the wire: what is dropped, what is kept, the status rules of the
// dispatch table, the EventError texts, the uploads and the status acknowledgement.

#include <QTest>

#include "tests/link/LinkRig.h"
#include "tests/support/FixedClock.h"

namespace {

// A frame with the given payload text standing as it is (lower case, bad digits...).
QString rawFrame(const QString &code, const QString &status, const QString &data,
                 const QString &type = QStringLiteral("0401"))
{
    // The text passed on starts at the MAC: 12 digits of MAC, 4 of type, 2 of code, 2 of status,
    // then the data. In the finished frame HEAD and the two length digits come first, so the MAC
    // starts at character 6 and the data at 6 + 12 + 4 + 2 + 2 = 26.
    return FakeTerminal::frameText(kTermMac + type + code + status + data);
}

// 28 bytes, with numbers low byte first. As a payment they read: 18 is 24, byte 2 is 1, D2 04 00
// 00 is 1234, 19 06 0E 02 1C 1D is 2025-06-14 02:28:29, 80 is 128, 03 is 3, 10 27 00 00 is 10000,
// 07 00 00 00 is 7, 05 00 is 5 and 2A 00 is 42. The access layout needs just the first 16 bytes.
const char *kPosData = "18 00 01 D2 04 00 00 19 06 0E 02 1C 1D 80 03 00 10 27 00 00 07 00 00 00 05 00 2A 00";

} // namespace

// Drives the control through real datagrams. A test builds a LinkRig, sends a frame with
// deliver(), and then compares the recorded events, the beep count, the values the control stored
// and whatever the fake terminal got back. Events raised during the handling are already in the
// log when deliver() returns, so no further wait is needed for them. Comparing the complete list
// of names also catches an event too many. The data functions hold one frame per row, and each row
// gets a fresh rig.
class tst_Receive : public QObject
{
    Q_OBJECT

private slots:
    // ---- what reaches the dispatch at all ----
    void dropsAndKeeps_data()
    {
        QTest::addColumn<QString>("datagram");
        QTest::addColumn<bool>("logged");   // EventDebugMe raised
        QTest::addColumn<bool>("accepted"); // taken as the current frame

        // Code 99 raises no event of its own, so these rows show acceptance alone, with
        // EventDebugMe as the one possible entry in the log.
        const QString ok = LinkRig::reply(0x99, 0xFF, "01 02");
        QTest::newRow("empty") << QString() << false << false;
        QTest::newRow("plain text") << "hello terminal" << true << false;
        QTest::newRow("no HEAD") << QString(ok).replace(0, 4, QStringLiteral("HEAX")) << true << false;
        QTest::newRow("head in lower case") << QString(ok).replace(0, 4, QStringLiteral("head")) << true << false;
        QTest::newRow("no TAIL") << ok.left(ok.size() - 1) + QLatin1Char('X') << true << false;
        // 6 characters in front, 69 zeros and 4 at the end make 79, one too few. The next row has
        // one zero more, reaches the minimum of 80 and is accepted, although its MAC and code are
        // all zeros.
        QTest::newRow("79 characters") << QLatin1String("HEAD44") + QString(69, QLatin1Char('0')) + QLatin1String("TAIL") << true << false;
        QTest::newRow("80 characters") << QLatin1String("HEAD44") + QString(70, QLatin1Char('0')) + QLatin1String("TAIL") << true << true;
        // The two length characters must be hex digits, in either case, but their value is not
        // checked against the real length: G1 is dropped and ff is accepted.
        QTest::newRow("length field not hex") << QString(ok).replace(4, 2, QStringLiteral("G1")) << true << false;
        QTest::newRow("length field not compared") << QString(ok).replace(4, 2, QStringLiteral("ff")) << true << true;
        QTest::newRow("unknown code") << ok << true << true;
        // 5A in upper case is a known code, as errorTexts shows. In lower case the frame is kept
        // but raises nothing beyond the debug event, so codes are matched by case.
        QTest::newRow("lower-case code") << rawFrame("5a", "FF", "3412") << true << true;
    }
    void dropsAndKeeps()
    {
        QFETCH(QString, datagram);
        QFETCH(bool, logged);
        QFETCH(bool, accepted);
        LinkRig rig;
        // With DebugMe on, a datagram that is dropped still leaves a trace in the log, which tells
        // it apart from one ignored earlier, such as the empty one.
        rig.ctl.DebugMe = true;
        // Dropped datagrams count as arrived too, so the wait ends for them as well.
        QVERIFY(rig.deliver(datagram));

        QCOMPARE(rig.log->names(), logged ? QStringList{"EventDebugMe"} : QStringList{});
        QCOMPARE(rig.beeps, 0);
        if (accepted) {
            QCOMPARE(rig.ctl.sockUDPData().toString(), datagram);
            QCOMPARE(rig.ctl.sockRemoteIP().toString(), rig.term.ip());
            QCOMPARE(rig.ctl.sockRemotePort().toInt(), rig.term.port());
            // The rig starts with kHostMac; an accepted frame replaces it with the sender's MAC,
            // taken from the 12 characters after HEAD and the length.
            QCOMPARE(rig.ctl.sockRemoteMAC().toString(), datagram.mid(6, 12));
        } else {
            // No frame was accepted before, so the current frame is still empty, and the MAC and
            // port are the ones the rig has set.
            QCOMPARE(rig.ctl.sockUDPData().toString(), QString());
            QCOMPARE(rig.ctl.sockRemoteMAC().toString(), kHostMac);
            QCOMPARE(rig.ctl.sockRemotePort().toInt(), rig.term.port());
        }
    }

    void dropsItsOwnAddress()
    {
        LinkRig rig;
        rig.ctl.DebugMe = true;
        // This sender shares the control's IP address but has a port of its own, so the drop
        // depends on the address and not on the port. The frame itself is a good one: from the
        // terminal's address the same reply raises EventP2PGetTime.
        FakeTerminal self(0, testnet::controlIp());
        QVERIFY(self.isBound());
        QVERIFY(rig.deliver(LinkRig::reply(0x21, 0xFF, "1A 03 05 08 09 0A"), &self));
        QVERIFY(rig.log->entries().isEmpty());
        QCOMPARE(rig.ctl.sockUDPData().toString(), QString());
    }

    void code06KeepsTheLastFrame()
    {
        LinkRig rig;
        // An unknown code with no data is enough to become the current frame, and it is easy to
        // tell from the status reports that follow.
        const QString first = LinkRig::reply(0x99, 0xFF, "");
        QVERIFY(rig.deliver(first));
        QVERIFY(rig.deliver(LinkRig::reply(0x06, 0xFF, "01 02 03 04 1A 03 05 08 09 0A")));
        QCOMPARE(rig.ctl.sockUDPData().toString(), first);
        // A failing status makes no difference for code 06: the earlier frame stays.
        QVERIFY(rig.deliver(LinkRig::reply(0x06, 0x01, "01")));
        QCOMPARE(rig.ctl.sockUDPData().toString(), first);
        const QString third = LinkRig::reply(0x07, 0x01, "05");
        QVERIFY(rig.deliver(third)); // replaced even when its status fails
        QCOMPARE(rig.ctl.sockUDPData().toString(), third);
    }

    // ---- status rules ----
    void statusRules_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<bool>("vemra");
        QTest::addColumn<QStringList>("events");

        // The defaults cover the usual case, plain mode and type 04, so only rows that differ have
        // to spell them out.
        auto row = [](const char *name, int code, int status, const char *data, QStringList events,
                      bool vemra = false, int type1 = 0x04) {
            QTest::newRow(name) << LinkRig::reply(code, status, data, type1) << vemra << events;
        };
        // Ten bytes that serve both as a heartbeat and as a status report. The last six are the
        // date 2026-03-05 08:09:10.
        const char *hb = "01 02 03 00 1A 03 05 08 09 0A";
        row("03 FF raised", 0x03, 0xFF, hb, {"EventP2PAutoGetHeartBeat"});
        // What the terminal sends as an upload is ignored without a sound when its status is not
        // accepted, whereas a failed answer to a command, such as 21 or C1, becomes an EventError.
        // Code 07 belongs to the second group.
        row("03 other ignored", 0x03, 0x01, hb, {});
        row("04 other ignored", 0x04, 0x00, "05 00 01 D2 04 00 00 19 06 0E 02 1C 1D 80 03 00", {});
        row("05 other ignored", 0x05, 0x01, kPosData, {}, false, 0x0A);
        row("06 other ignored", 0x06, 0x01, hb, {});
        row("07 FF raised", 0x07, 0xFF, "00 00 02", {"EventP2PAutoMCCard"});
        row("07 other is an error", 0x07, 0x01, "05", {"EventError"});
        row("08 FF raised", 0x08, 0xFF, kPosData, {"EventP2PAutoGetPosRT"});
        // Code 08 accepts F0 as well as FF. The event is the same, and its last argument tells the
        // two apart: 0 for FF and -1 for F0, as uploadEdgeCases checks.
        row("08 F0 raised", 0x08, 0xF0, kPosData, {"EventP2PAutoGetPosRT"});
        row("08 other ignored", 0x08, 0x01, kPosData, {});
        row("11 other ignored", 0x11, 0x01, "00", {});
        row("FA other ignored", 0xFA, 0x01, "00 00 00 00 00 00", {});
        row("FB other ignored", 0xFB, 0x01, "00 00 00 00 00 00 00 00 00", {});
        row("FC other ignored", 0xFC, 0x01, "00", {});
        // F0 and FF ignore the status altogether, so 01 and even 00 raise the normal event.
        row("F0 any status", 0xF0, 0x01, "", {"EventP2PFormatDEV"});
        row("FF any status", 0xFF, 0x00, "", {"EventP2PResetDEV"});
        row("21 FF raised", 0x21, 0xFF, "1A 03 05 08 09 0A", {"EventP2PGetTime"});
        row("21 other is an error", 0x21, 0x01, "07", {"EventError"});
        row("C1 other is an error", 0xC1, 0x02, "01 03", {"EventError"});
        // The status is compared as text, so ff is not FF. With FF this reply would raise
        // EventP2PGetTime.
        QTest::newRow("lower-case status is a failure")
            << rawFrame("21", "ff", "1A0305080900") << false << QStringList{"EventError"};
    }
    void statusRules()
    {
        QFETCH(QString, frame);
        QFETCH(bool, vemra);
        QFETCH(QStringList, events);
        LinkRig rig;
        rig.ctl.setVemraMode(vemra);
        QVERIFY(rig.deliver(frame));
        QCOMPARE(rig.log->names(), events);
        QCOMPARE(rig.beeps, 0);
        // This holds for each row only because there is none for 06 with status FF: that report is
        // acknowledged, and a row for it would fail here. It has its own test further down.
        QVERIFY(rig.term.noMoreThan(0, 0)); // nothing answered
    }

    // ---- EventError of failure replies ----
    void errorTexts_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<bool>("vemra");
        // The expected number is the reply code in decimal, for example 0x20 as 32. The st column
        // is the first data byte as two hex characters, and the description is built from the
        // bytes behind it in a form that depends on the code.
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("st");
        QTest::addColumn<QString>("description");

        auto row = [](const char *tag, int code, int status, const char *data, bool vemra, int number,
                      const char *name, const char *st, const char *desc) {
            QTest::newRow(tag) << LinkRig::reply(code, status, data) << vemra << number
                               << QString::fromLatin1(name) << QString::fromLatin1(st)
                               << QString::fromLatin1(desc);
        };
        // A failed 07 is reported under the name EventP2PAutoGetStatus, although a good one raises
        // EventP2PAutoMCCard. The description repeats the first byte.
        row("07", 0x07, 0x01, "09", false, 7, "EventP2PAutoGetStatus", "09", "09");
        // The six bytes behind 05 are a date: 1A is 26, 0C is 12, 1F is 31, and 17 3B 3B is
        // 23:59:59.
        row("20", 0x20, 0x01, "05 1A 0C 1F 17 3B 3B", false, 32, "EventP2PSetTime", "05", "2026-12-31 23:59:59");
        row("21", 0x21, 0x01, "07", false, 33, "EventP2PGetTime", "07", "");
        row("30", 0x30, 0x01, "03", false, 48, "EventP2PGetRecordCounts", "03", "");
        // 30 and 3A share one event name, as do 31 and 3B, 50 and 5A and other pairs below. Only
        // the number tells the host which command failed.
        row("3A", 0x3A, 0x01, "03", false, 58, "EventP2PGetRecordCounts", "03", "");
        row("31", 0x31, 0x01, "03", false, 49, "EventP2PGetNewRecordCounts", "03", "");
        row("3B", 0x3B, 0x01, "03", false, 59, "EventP2PGetNewRecordCounts", "03", "");
        row("34", 0x34, 0x02, "04", false, 52, "EventP2PClearRecords", "04", "");
        // Two bytes with the low one first: 10 00 is 16.
        row("39", 0x39, 0x01, "01 10 00", false, 57, "EventP2PSetRecordTheNo", "01", "16");
        // Codes 40 to 43 list their bytes as hex pairs, so 03 stays 03 and leading zeros are kept.
        row("40", 0x40, 0x01, "09 01 03 00", false, 64, "EventP2PSetChannelWorkMode", "09", "01,03,00");
        row("41", 0x41, 0x01, "09 02", false, 65, "EventP2PGetChannelWorkMode", "09", "02");
        row("42", 0x42, 0x00, "01 02 00 05", false, 66, "EventP2PSetChannelRelay", "01", "02,00,05");
        row("43", 0x43, 0x01, "09 03", false, 67, "EventP2PGetChannelAD", "09", "03");
        // Codes 45 to 47 list their bytes in decimal, each followed by a comma. The last comma is
        // part of the expected text: 01 10 gives "1,16,".
        row("45", 0x45, 0x01, "05 01 02", false, 69, "EventP2PAddTimesToChannelNo", "05", "1,2,");
        row("46", 0x46, 0x01, "05 01 10", false, 70, "EventP2PGetTimesAtChannelNo", "05", "1,16,");
        row("47", 0x47, 0x01, "05 03 07", false, 71, "EventP2PDelTimesAtChannelNo", "05", "3,7,");
        row("50", 0x50, 0x01, "01", false, 80, "EventP2PGetCardCounts", "01", "");
        row("5A", 0x5A, 0x01, "01", false, 90, "EventP2PGetCardCounts", "01", "");
        // Mixed forms in one text: the channel in decimal, 34 12 00 00 as 0x1234 = 4660, then 0F
        // left as hex, then the last byte in decimal.
        row("51", 0x51, 0x01, "02 01 34 12 00 00 0F 01", false, 81, "EventP2PAddCardToChannelNo", "02", "1,4660,0F,1");
        // Card numbers are signed 32-bit values, so FF FF FF FF reads as -1. The rows for 59 and
        // 63 expect the same.
        row("52", 0x52, 0x01, "02 01 FF FF FF FF 0A 02", false, 82, "EventP2PEditCardAtChannelNo", "02", "1,-1,0A,2");
        row("53", 0x53, 0x01, "02 03 34 12 00 00", false, 83, "EventP2PGetCardAtChannelNo", "02", "3,4660");
        row("54", 0x54, 0x02, "06", false, 84, "EventP2PClearCards", "06", "");
        row("55", 0x55, 0x01, "0B", false, 85, "EventP2PSetCardLife", "0B", "0B");
        row("56", 0x56, 0x01, "0C", false, 86, "EventP2PSetCardLifeBolto", "0C", "0C");
        row("59", 0x59, 0x02, "01 FF FF FF FF", false, 89, "EventP2PDelTheCard", "01", "-1");
        // The eight bytes behind the card number are copied as one hex string, while the last byte
        // is converted: FF gives 255.
        row("61", 0x61, 0x01, "02 34 12 00 00 0A 0B 0C 0D 0E 0F 1A 1B FF", false, 97,
            "EventP2PAddCardToAllChannel", "02", "4660,0A0B0C0D0E0F1A1B,255");
        row("62 plain", 0x62, 0x01, "02 34 12 00 00 0A 0B 0C 0D 0E 0F 1A 1B 03", false, 98,
            "EventP2PEditCardToAllChannel", "02", "4660,0A0B0C0D0E0F1A1B,3");
        // Vemra mode changes both the event name and the layout: behind the card number come two
        // groups of eight bytes, and no single byte at the end. Code 57 follows the same rule; for
        // 67 only the name changes.
        row("62 Vemra", 0x62, 0x01, "07 01 00 00 00 4A 4B 00 00 00 00 00 00 A1 B2 C3 D4 E5 F6 A7 B8", true, 98,
            "EventP2PEditCardToAllChannelVemra", "07", "1,4A4B000000000000,A1B2C3D4E5F6A7B8");
        row("57 plain", 0x57, 0x01, "02 34 12 00 00 0A 0B 0C 0D 0E 0F 1A 1B 03", false, 87,
            "EventP2PEditCardToAllChannel", "02", "4660,0A0B0C0D0E0F1A1B,3");
        row("57 Vemra", 0x57, 0x01, "07 01 00 00 00 4A 4B 00 00 00 00 00 00 A1 B2 C3 D4 E5 F6 A7 B8", true, 87,
            "EventP2PEditCardToAllChannelVemra", "07", "1,4A4B000000000000,A1B2C3D4E5F6A7B8");
        row("63", 0x63, 0x01, "01 FF FF FF FF", false, 99, "EventP2PGetCardAtAllChannel", "01", "-1");
        // The byte 01 between the detail byte and the number does not appear in the text; only 03
        // 00 00 00 does, as 3.
        row("64", 0x64, 0x01, "05 01 03 00 00 00", false, 100, "EventP2PAddCardsBlocksBitList", "05", "3");
        row("66", 0x66, 0x01, "05", false, 102, "EventP2PAddCardsBlockToAllChannel", "05", "");
        row("67 plain", 0x67, 0x01, "05", false, 103, "EventP2PEditCardsBlockToAllChannel", "05", "");
        row("67 Vemra", 0x67, 0x01, "05", true, 103, "EventP2PEditCardsBlockToAllChannelVemra", "05", "");
        row("6A", 0x6A, 0x01, "05", false, 106, "EventP2PAddCardListToChannelNo", "05", "");
        row("70", 0x70, 0x01, "05", false, 112, "EventP2PSetCardFanKeyA", "05", "");
        // The bytes behind 05 are left out of the description, yet the channel is still converted:
        // conversionFailuresBeep shows that an unreadable one stops the event.
        row("71", 0x71, 0x01, "05 01 02 03 04", false, 113, "EventP2PGetCardFanData", "05", "");
        row("72", 0x72, 0x02, "05 01 02 03 04", false, 114, "EventP2PSetCardFanData", "05", "");
        row("75", 0x75, 0x01, "05", false, 117, "EventP2PSetCardSysInfor", "05", "");
        row("77", 0x77, 0x01, "05", false, 119, "EventP2PClearCardSysInfor", "05", "");
        row("80", 0x80, 0x01, "05", false, 128, "EventP2PSetAutoParameter", "05", "");
        row("81", 0x81, 0x01, "05", false, 129, "EventP2PSetAutoParameter", "05", "");
        row("85", 0x85, 0x01, "05", false, 133, "EventP2PDisplayInfor", "05", "");
        row("86", 0x86, 0x01, "05", false, 134, "EventP2PSetNameInfor", "05", "");
        row("90", 0x90, 0x01, "05", false, 144, "EventP2PSetCardedInterval", "05", "");
        row("94", 0x94, 0x01, "05", false, 148, "EventP2PSetPassWord", "05", "");
        row("95", 0x95, 0x01, "05", false, 149, "EventP2PSetPassWord", "05", "");
        row("96", 0x96, 0x01, "05", false, 150, "EventP2PMakeAutoGetStatus", "05", "");
        row("A0", 0xA0, 0x01, "05", false, 160, "EventP2PSetPosWorkMode", "05", "");
        row("A1", 0xA1, 0x01, "05", false, 161, "EventP2PSetPosCardClass", "05", "");
        row("A2", 0xA2, 0x01, "05", false, 162, "EventP2PSetPosLimitInCard", "05", "");
        row("A3", 0xA3, 0x01, "05", false, 163, "EventP2PSetPosParameter", "05", "");
        row("A4", 0xA4, 0x01, "05", false, 164, "EventP2PSetPosTimesPrice", "05", "");
        // Only the detail byte is given here, and the numbers that would follow it are reported as
        // 0.
        row("A8", 0xA8, 0x01, "05", false, 168, "EventP2PSetPosNumberNamePrice", "05", "0,0");
        row("A9", 0xA9, 0x01, "05", false, 169, "EventP2PClearPosNumberList", "05", "0");
        row("AA", 0xAA, 0x01, "05", false, 170, "EventP2PSetPosSubsidyParameter", "05", "");
        row("AB", 0xAB, 0x01, "05", false, 171, "EventP2PSetPosParameterNew", "05", "");
        row("AC", 0xAC, 0x01, "05", false, 172, "EventP2PSetPosTimeCardClassParameter", "05", "");
        row("BB", 0xBB, 0x01, "05", false, 187, "EventP2PBeep", "05", "");
        row("BC", 0xBC, 0x01, "00 10", false, 188, "EventP2PTTLSR", "00", "16");
        row("C0", 0xC0, 0x01, "7F 01", false, 192, "EventP2PSetHolidaysToDevice", "7F", "1");
        row("C1", 0xC1, 0x01, "7F 03", false, 193, "EventP2PSetTimesToDevice", "7F", "3");
        row("C2", 0xC2, 0x01, "7F 04", false, 194, "EventP2PSetTimesGroupToDevice", "7F", "4");
        // Three bytes behind the detail byte are skipped. Then 00 10 00 00 is 0x1000 = 4096 and 04
        // 00 00 00 is 4.
        row("F5", 0xF5, 0x01, "03 00 00 00 00 10 00 00 04 00 00 00", false, 245, "EventP2PGetFRAMData", "03", "4096,4");
        row("F6", 0xF6, 0x01, "03 00 00 00 FF FF FF FF 04 00 00 00", false, 246, "EventP2PSetFRAMData", "03", "-1,4");
        // Here the two values have 16 bits each and are unsigned: 05 00 is 5, and FF FF is 65535
        // rather than -1.
        row("F7", 0xF7, 0x02, "02 00 00 00 05 00 FF FF", false, 247, "EventP2PEraseFLASHFAN", "02", "5,65535");
        row("F8", 0xF8, 0x01, "03 00 00 00 00 01 00 00 10 00 00 00", false, 248, "EventP2PGetFLASHData", "03", "256,16");
        row("F9", 0xF9, 0x03, "03 00 00 00 00 01 00 00 10 00 00 00", false, 249, "EventP2PSetFLASHData", "03", "256,16");
        // Parts that are copied keep the case of the frame, 7f here and 0f in the next row, while
        // parts that are converted read the same in either case.
        QTest::newRow("C2 lower-case detail") << rawFrame("C2", "01", "7f04") << false << 194
                                              << "EventP2PSetTimesGroupToDevice" << "7f" << "4";
        QTest::newRow("51 lower-case echo") << rawFrame("51", "01", "0201341200000f01") << false << 81
                                            << "EventP2PAddCardToChannelNo" << "02" << "1,4660,0f,1";
    }
    void errorTexts()
    {
        QFETCH(QString, frame);
        QFETCH(bool, vemra);
        QFETCH(int, number);
        QFETCH(QString, name);
        QFETCH(QString, st);
        QFETCH(QString, description);
        LinkRig rig;
        rig.ctl.setVemraMode(vemra);
        QVERIFY(rig.deliver(frame));
        // Exactly one event: a failure must not raise the command's normal event as well.
        QCOMPARE(rig.log->names(), QStringList{"EventError"});
        const QVariantList e = rig.log->last("EventError");
        QCOMPARE(e.at(0).toInt(), number);
        QCOMPARE(e.at(1).toString(), name);
        QCOMPARE(e.at(2).toString(), st);
        QCOMPARE(e.at(3).toString(), description);
        QCOMPARE(rig.beeps, 0);
    }

    // ---- failures inside a branch: a beep and no event ----
    void conversionFailuresBeep_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::newRow("39 failure with an unreadable index") << rawFrame("39", "01", "01ZZ00");
        QTest::newRow("71 failure with an unreadable channel") << rawFrame("71", "01", "05XX");
        // The bad digit is in the first data byte, which the error text shows as two characters.
        // For BC that byte has to be readable as a number too.
        QTest::newRow("BC failure with an unreadable channel") << rawFrame("BC", "01", "G010");
        // The minute is 0Z. One bad byte in the date is enough to suppress the whole event.
        QTest::newRow("heartbeat with a bad date") << rawFrame("03", "FF", "01020300" "1A0305080Z0A");
        // A report that cannot be read must not be acknowledged either, which the check on the
        // terminal at the end of the test proves.
        QTest::newRow("status report with a bad byte") << rawFrame("06", "FF", "0Q020304" "1A030508090A");
        QTest::newRow("access upload with a bad channel") << rawFrame("05", "FF", "1800ZZD204000019060E021C1D800300");
        QTest::newRow("F7 failure reading a bad trailer")
            << FakeTerminal::frameText(kTermMac + QLatin1String("0401F702"),
                                       QLatin1String("0200000005ZZ") + QString(36, QLatin1Char('0')));
    }
    void conversionFailuresBeep()
    {
        QFETCH(QString, frame);
        LinkRig rig;
        QVERIFY(rig.deliver(frame));
        QCOMPARE(rig.log->names(), QStringList{});
        QCOMPARE(rig.beeps, 1);
        // The sender is stored before the data is converted, so a failure there leaves the new MAC
        // in place and not kHostMac.
        QCOMPARE(rig.ctl.sockRemoteMAC().toString(), kTermMac); // what was stored before stays
        QVERIFY(rig.term.noMoreThan(0, 0));
    }

    void connectionResetIsReported()
    {
        LinkRig rig;
        // No wait follows, so the error has to be handled inside this call. 10054 appears twice in
        // the event, as the number and as text.
        rig.ctl.WinsockP2P()->injectError(10054, QStringLiteral("Connection reset by peer"));
        QCOMPARE(rig.log->names(), QStringList{"EventError"});
        QCOMPARE(rig.log->last("EventError"),
                 (QVariantList{10054, QStringLiteral("EventP2PConnBreak"), QStringLiteral("10054"),
                               QStringLiteral("Connection reset by peer")}));
        rig.log->clear();
        rig.ctl.WinsockP2P()->injectError(10050, QStringLiteral("Network is down"));
        QVERIFY(rig.log->entries().isEmpty());
        // The counter was not reset in between, so 1 also proves that the connection reset itself
        // did not beep.
        QCOMPARE(rig.beeps, 1);
        // the next datagram is handled normally
        QVERIFY(rig.deliver(LinkRig::reply(0x07, 0x01, "05")));
        QCOMPARE(rig.log->names(), QStringList{"EventError"});
    }

    // ---- uploads ----
    void posUploads()
    {
        LinkRig rig;
        // One payload is sent under three device types, and the type alone decides which event is
        // raised and how the bytes are read: 0A for payments, 0B for payments by times, 04 for
        // access.
        QVERIFY(rig.deliver(LinkRig::reply(0x05, 0xFF, kPosData, 0x0A)));
        QCOMPARE(rig.log->names(), QStringList{"EventP2PAutoGetPosRecord"});
        QCOMPARE(rig.log->last("EventP2PAutoGetPosRecord"),
                 (QVariantList{1, 1234, QStringLiteral("2025-06-14 02:28:29"), 128, 10000, 7, 5, 3, 24, 42}));

        rig.log->clear();
        // For 0B the four bytes that gave 10000 before are read as seconds since 1970-01-01: 2
        // hours, 46 minutes and 40 seconds.
        QVERIFY(rig.deliver(LinkRig::reply(0x05, 0xFF, kPosData, 0x0B)));
        QCOMPARE(rig.log->names(), QStringList{"EventP2PAutoGetPosTimesRecord"});
        QCOMPARE(rig.log->last("EventP2PAutoGetPosTimesRecord"),
                 (QVariantList{1, 1234, QStringLiteral("2025-06-14 02:28:29"), 128,
                               QStringLiteral("1970-01-01 02:46:40"), 7, 5, 3, 24, 42}));

        rig.log->clear();
        // The access layout stops after the first 16 bytes; the amount and what follows it are
        // ignored.
        QVERIFY(rig.deliver(LinkRig::reply(0x05, 0xFF, kPosData, 0x04)));
        QCOMPARE(rig.log->names(), QStringList{"EventP2PAutoGetAccessRecord"});
        QCOMPARE(rig.log->last("EventP2PAutoGetAccessRecord"),
                 (QVariantList{1, 1234, QStringLiteral("2025-06-14 02:28:29"), 128, 24, 3}));

        // The layout is chosen by the upper-case letter only.
        rig.log->clear();
        // 0a is not recognised as a payment type, so the frame falls through to the access layout.
        // The type goes in by rawFrame, because the letter has to stay in lower case.
        QVERIFY(rig.deliver(rawFrame("05", "FF", FakeTerminal::upperHex(FakeTerminal::hexBytes(kPosData)),
                                     QStringLiteral("0a01"))));
        QCOMPARE(rig.log->names(), QStringList{"EventP2PAutoGetAccessRecord"});

        // The frame stays readable during the event, for the host to store.
        QCOMPARE(rig.ctl.sockUDPData().toString().mid(26, 56),
                 FakeTerminal::upperHex(FakeTerminal::hexBytes(kPosData)));
    }

    void uploadEdgeCases_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QVariantList>("args");
        // 48 bytes, or 96 hex digits, which the swipe event hands on as text.
        const char *sector = "00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF"
                             "00112233445566778899AABBCCDDEEFF";
        // The part shared by swipes and delay requests: 1, card 1234, the date, 128, 3, and then
        // 78 56 34 12, which is 0x12345678 with the low byte first.
        const QString swipe = QStringLiteral("01D204000019060E021C1D80" "0300" "78563412");
        QTest::newRow("swipe with CardVx 5")
            << rawFrame("04", "FF", QStringLiteral("0500") + swipe + QString::fromLatin1(sector))
            << "EventP2PAutoGetCarded"
            << QVariantList{1, 1234, QStringLiteral("2025-06-14 02:28:29"), 128, 5, 0x12345678,
                            QString::fromLatin1(sector)};
        // The sector data is sent just the same, but with 0 in the first byte the event carries an
        // empty text in its place.
        QTest::newRow("swipe with CardVx 0")
            << rawFrame("04", "FF", QStringLiteral("0000") + swipe + QString::fromLatin1(sector))
            << "EventP2PAutoGetCarded"
            << QVariantList{1, 1234, QStringLiteral("2025-06-14 02:28:29"), 128, 0, 0x12345678, QString()};
        // The second byte, 01 instead of 00, turns the same record into a delay request. Its event
        // has fewer arguments: 128 is left out, and the 3 comes last.
        QTest::newRow("delay request")
            << rawFrame("04", "FF", QStringLiteral("0501") + swipe)
            << "EventP2PAutoAskDelay"
            << QVariantList{1, 1234, QStringLiteral("2025-06-14 02:28:29"), 0x12345678, 3};
        // Exactly 16 bytes, the shortest access record that is accepted. The card number is signed
        // and gives -1.
        QTest::newRow("card FF FF FF FF")
            << rawFrame("05", "FF", QStringLiteral("180001FFFFFFFF19060E021C1D800300"))
            << "EventP2PAutoGetAccessRecord"
            << QVariantList{1, -1, QStringLiteral("2025-06-14 02:28:29"), 128, 24, 3};
        // The third and fourth byte form one number with the low byte first: 34 12 is 4660.
        QTest::newRow("heartbeat")
            << LinkRig::reply(0x03, 0xFF, "01 02 34 12 1A 03 05 08 09 0A")
            << "EventP2PAutoGetHeartBeat"
            << QVariantList{1, 2, 4660, QStringLiteral("2026-03-05 08:09:10")};
        // The third byte is passed twice, as the number 2 and as the text &h02 at the end.
        QTest::newRow("special card")
            << rawFrame("07", "FF", QStringLiteral("000002") + QString(60, QLatin1Char('7')))
            << "EventP2PAutoMCCard"
            << QVariantList{2, QString(60, QLatin1Char('7')), QStringLiteral("&h02")};
        QTest::newRow("real-time payment FF")
            << LinkRig::reply(0x08, 0xFF, kPosData, 0x0A) << "EventP2PAutoGetPosRT"
            << QVariantList{1, 1234, QStringLiteral("2025-06-14 02:28:29"), 128, 10000, 7, 5, 3, 24, 42, 0};
        QTest::newRow("real-time payment F0")
            << LinkRig::reply(0x08, 0xF0, kPosData, 0x0A) << "EventP2PAutoGetPosRT"
            << QVariantList{1, 1234, QStringLiteral("2025-06-14 02:28:29"), 128, 10000, 7, 5, 3, 24, 42, -1};
        // 15 bytes, one short of the access layout. The record is ignored without a beep, unlike
        // one that is long enough but cannot be read.
        QTest::newRow("short record raises nothing")
            << LinkRig::reply(0x05, 0xFF, "18 00 01 D2 04 00 00 19 06 0E 02 1C 1D 80 03", 0x04)
            << QString() << QVariantList{};
        // 18 bytes would do for an access record, but type 0A asks for the payment layout, which
        // goes on behind them.
        QTest::newRow("short POS record raises nothing")
            << LinkRig::reply(0x05, 0xFF, "18 00 01 D2 04 00 00 19 06 0E 02 1C 1D 80 03 00 10 27", 0x0A)
            << QString() << QVariantList{};
    }
    void uploadEdgeCases()
    {
        QFETCH(QString, frame);
        QFETCH(QString, event);
        QFETCH(QVariantList, args);
        LinkRig rig;
        QVERIFY(rig.deliver(frame));
        // An empty event name stands for a record that must raise nothing at all.
        QCOMPARE(rig.log->names(), event.isEmpty() ? QStringList{} : QStringList{event});
        if (!event.isEmpty())
            QCOMPARE(rig.log->last(event.toLatin1().constData()), args);
        QCOMPARE(rig.beeps, 0);
        QVERIFY(rig.term.noMoreThan(0, 0)); // the control answers none of these itself
    }

    void statusReportIsRaisedThenAcknowledged()
    {
        LinkRig rig;
        // The fixed clock makes the time of the acknowledgement predictable; it is compared with
        // 100000 below.
        FixedClock clock(100000);
        rig.ctl.DebugMe = true;
        // Starts at -1, so that a handler which never ran is not taken for one that saw no
        // requests.
        int requestsSeenInHandler = -1;
        QObject::connect(&rig.ctl, &uTandrel::EventP2PAutoGetStatus, [&] {
            requestsSeenInHandler = int(rig.term.requests().size());
        });
        const char *data = "01 02 03 04 1A 03 05 08 09 0A EE";
        QVERIFY(rig.deliver(LinkRig::reply(0x06, 0xFF, data)));
        // The first debug event belongs to the frame received and the second to the
        // acknowledgement sent. Their places around the status event show that the host is told
        // first and the terminal answered afterwards.
        QCOMPARE(rig.log->names(), (QStringList{"EventDebugMe", "EventP2PAutoGetStatus", "EventDebugMe"}));
        QCOMPARE(rig.log->last("EventP2PAutoGetStatus"),
                 (QVariantList{1, 2, 3, 4, QStringLiteral("2026-03-05 08:09:10")}));
        QVERIFY(rig.log->last("EventDebugMe").at(0).toString().contains(QStringLiteral(" --> %1(").arg(rig.term.ip())));
        QCOMPARE(requestsSeenInHandler, 0);

        // The acknowledgement travels over a socket, so it may arrive only after deliver() has
        // returned.
        QVERIFY(rig.term.waitForRequests(1));
        const RecordedRequest &ack = rig.term.requests().first();
        // The answer holds the terminal's MAC, FFFF where the report had its type 0401, code 06,
        // 00, and the first ten data bytes echoed. The eleventh byte, EE, is not sent back.
        QCOMPARE(FakeTerminal::upperHex(ack.bytes),
                 kTermMac + QLatin1String("FFFF0600") + QLatin1String("010203041A030508090A"));
        QCOMPARE(ack.time, 100000u);
        QVERIFY(rig.term.failures().isEmpty());
    }

    void statusAckCarriesTheMacTheHandlerSet()
    {
        LinkRig rig;
        // The handler changes the address while the event is being raised. The acknowledgement
        // takes the MAC as it stands after the event, so a host that sets it in this handler also
        // changes where the answer is addressed.
        QObject::connect(&rig.ctl, &uTandrel::EventP2PAutoGetStatus,
                         [&] { rig.ctl.setSockRemoteMAC(QStringLiteral("112233445566")); });
        QVERIFY(rig.deliver(LinkRig::reply(0x06, 0xFF, "01 02 03 04 1A 03 05 08 09 0A")));
        QVERIFY(rig.term.waitForRequests(1));
        // The first ten bytes are the six of the MAC and the four fixed ones behind it; the echoed
        // data is left to the test above.
        QCOMPARE(FakeTerminal::upperHex(rig.term.requests().first().bytes.left(10)),
                 QStringLiteral("112233445566FFFF0600"));
    }
};

QTEST_GUILESS_MAIN(tst_Receive)
#include "test_receive.moc"
