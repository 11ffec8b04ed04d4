// Single-channel card commands: request bytes, argument errors, call errors, and the
// replies through the fake terminal.

#include <QtTest>

#include <functional>

#include "link/uTandrel.h"
#include "platform/Beep.h"
#include "protocol/requests/SingleCardRequests.h"
#include "tests/commands/RequestCheck.h"
#include "tests/commands/RoundTrip.h"

namespace {

// Twelve hexadecimal digits, six bytes on the wire. The same value is given to Wire below, so a
// request built directly and one sent by the control carry the same header.
const QString kMac = QStringLiteral("A1B2C3D4E5F6");

// PayloadHeader of a request to kMac with the given code.
QByteArray header(quint8 code)
{
    // The digits repeat kMac and have to change together with it. The header is the six MAC bytes,
    // FF FF, the code and 00, as the hand-written row for the 16-digit MAC shows.
    return payloadHeader("A1B2C3D4E5F6", code);
}


} // namespace


// Tests the card commands in two layers. The first six slots call the req functions directly and
// compare bytes, returned error texts or thrown call errors. The others drive a uTandrel control
// against the fake terminal, to see what leaves the control and which events a reply raises. Bad
// input has two outcomes that must stay apart: an empty MAC or date gives a text and no bytes,
// while a number that is out of range or unreadable throws CallError.
class TestSingleCards : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the slot of the same name plus _data and runs it once for each
    // row. A renamed test loses its rows unless both names change.
    void requestBytes_data();
    void requestBytes();
    void argumentErrors_data();
    void argumentErrors();
    void callErrors_data();
    void callErrors();

    void onTheWire_data();
    void onTheWire();
    void nothingLeavesOnErrors();
    void replies_data();
    void replies();
    void unreadableReplyRaisesNothing();
};

void TestSingleCards::requestBytes_data()
{
    // The column holds a callable, not a finished request, so the builder runs inside the test
    // function where its result or exception can be checked.
    QTest::addColumn<Build>("build");
    QTest::addColumn<QByteArray>("expected");

    // Commands without arguments consist of the header alone.
    QTest::newRow("GetCardCounts") << Build([] { return req::GetCardCounts(kMac); }) << header(0x50);
    QTest::newRow("ClearCards") << Build([] { return req::ClearCards(kMac); }) << header(0x54);
    // Card 4660 is 0x1234 and goes out as four bytes, lowest first: 34 12 00 00. The times text
    // "15" is read as decimal here and becomes 0F. The channel comes first and the last argument
    // ends the request.
    QTest::newRow("AddCardToChannelNo, times decimal")
        << Build([] { return req::AddCardToChannelNo(kMac, 1, 4660, "15", 1); })
        << header(0x51) + hex("01 34 12 00 00 0F 01");
    // The same arguments as in the row above, but the edit command reads "15" as hexadecimal, so
    // the byte is 15. The two commands must not share one number parser.
    QTest::newRow("EditCardAtChannelNo, times hexadecimal")
        << Build([] { return req::EditCardAtChannelNo(kMac, 1, 4660, "15", 1); })
        << header(0x52) + hex("01 34 12 00 00 15 01");
    // The upper limits of the byte arguments. Card -1 is sent as its 32-bit pattern FF FF FF FF,
    // so a negative card number is valid input and not an overflow.
    QTest::newRow("AddCardToChannelNo 255, card -1")
        << Build([] { return req::AddCardToChannelNo(kMac, 255, -1, "255", 0); })
        << header(0x51) + hex("FF FF FF FF FF FF 00");
    QTest::newRow("AddCardToChannelNo, blanks around the number")
        << Build([] { return req::AddCardToChannelNo(kMac, 1, 1, " 15 ", 0); })
        << header(0x51) + hex("01 01 00 00 00 0F 00");
    // Blanks are trimmed and leading zeros do not count against the two hexadecimal digits that
    // fit a byte: " 00a " gives 0A, whereas "100" is refused further down.
    QTest::newRow("EditCardAtChannelNo, blanks and leading zeros")
        << Build([] { return req::EditCardAtChannelNo(kMac, 1, 1, " 00a ", 0); })
        << header(0x52) + hex("01 01 00 00 00 0A 00");
    // This row and the next two fix that letter case and a missing leading zero make no
    // difference: "0F" and "f" both give 0F, and "FF" is the largest accepted value.
    QTest::newRow("EditCardAtChannelNo 0F")
        << Build([] { return req::EditCardAtChannelNo(kMac, 0, 7, "0F", 0); })
        << header(0x52) + hex("00 07 00 00 00 0F 00");
    QTest::newRow("EditCardAtChannelNo f")
        << Build([] { return req::EditCardAtChannelNo(kMac, 0, 7, "f", 0); })
        << header(0x52) + hex("00 07 00 00 00 0F 00");
    QTest::newRow("EditCardAtChannelNo FF")
        << Build([] { return req::EditCardAtChannelNo(kMac, 0, 7, "FF", 0); })
        << header(0x52) + hex("00 07 00 00 00 FF 00");
    // The cast gives the most negative int. Its bytes 00 00 00 80 show that the card's top bit
    // survives the signed parameter.
    QTest::newRow("GetCardAtChannelNo, card of 2^31")
        << Build([] { return req::GetCardAtChannelNo(kMac, 3, int(0x80000000u)); })
        << header(0x53) + hex("03 00 00 00 80");
    QTest::newRow("DelTheCard -2")
        << Build([] { return req::DelTheCard(kMac, -2); }) << header(0x59) + hex("FE FF FF FF");
    // After the four card bytes come two times of six bytes each: year within the century, month,
    // day, hour, minute, second. 2024-01-01 00:00:00 is 18 01 01 00 00 00 and 2025-12-31 23:59:59
    // is 19 0C 1F 17 3B 3B. The life index 02 closes the request.
    QTest::newRow("SetCardLife")
        << Build([] { return req::SetCardLife(kMac, 7, "2024-01-01 00:00:00", "2025-12-31 23:59:59", 2); })
        << header(0x55) + hex("07 00 00 00 18 01 01 00 00 00 19 0C 1F 17 3B 3B 02");
    QTest::newRow("SetCardLifeBolto: same bytes, no life index")
        << Build([] { return req::SetCardLifeBolto(kMac, 7, "2024-01-01 00:00:00", "2025-12-31 23:59:59"); })
        << header(0x56) + hex("07 00 00 00 18 01 01 00 00 00 19 0C 1F 17 3B 3B");
    // A date without a time means midnight. The year byte keeps the last two digits, so 1999
    // becomes 99, hexadecimal 63, and the century is lost.
    QTest::newRow("SetCardLife, date only")
        << Build([] { return req::SetCardLife(kMac, 1, "1999-12-31", "2026-03-05 08:09:10", 0); })
        << header(0x55) + hex("01 00 00 00 63 0C 1F 00 00 00 1A 03 05 08 09 0A 00");
    // A begin that is not empty but is no date raises no error. It clears all twelve period bytes,
    // the valid end included, while the card and the life index are still sent.
    QTest::newRow("SetCardLife, begin no date: open period")
        << Build([] { return req::SetCardLife(kMac, 1, "abc", "2025-12-31 23:59:59", 9); })
        << header(0x55) + hex("01 00 00 00") + QByteArray(12, '\0') + hex("09");
    // February 30 does not exist, so the end counts as no date and the readable begin is zeroed
    // along with it. One bad date is enough to open the whole period.
    QTest::newRow("SetCardLifeBolto, end no date: open period")
        << Build([] { return req::SetCardLifeBolto(kMac, 1, "2024-01-01 00:00:00", "2025-02-30"); })
        << header(0x56) + hex("01 00 00 00") + QByteArray(12, '\0');
    // The expected header is written out because the target differs from kMac. The digits 0708 are
    // dropped without an error, while a MAC that is too short is refused as a type mismatch.
    QTest::newRow("MAC of 16 digits uses the first 12")
        << Build([] { return req::DelTheCard("0102030405060708", 1); })
        << hex("01 02 03 04 05 06 FF FF 59 00 01 00 00 00");
}

void TestSingleCards::requestBytes()
{
    QFETCH(Build, build);
    QFETCH(QByteArray, expected);
    checkBuilt(build, expected);
}

void TestSingleCards::argumentErrors_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<QString>("text");

    // The texts end in a full-width exclamation mark, U+FF01. It is written as an escape so that
    // the comparison does not depend on the encoding of this source file.
    const QString mac = QStringLiteral("strRemoteMAC Format Error\uFF01");
    const QString begin = QStringLiteral("strDateTimeB Format Error\uFF01");
    const QString end = QStringLiteral("strDateTimeE Format Error\uFF01");

    // The empty target comes first, whatever else is wrong.
    QTest::newRow("GetCardCounts no MAC") << Build([] { return req::GetCardCounts({}); }) << mac;
    QTest::newRow("ClearCards no MAC") << Build([] { return req::ClearCards({}); }) << mac;
    // Channel 999, times "xx" and -5 would each raise a call error on their own. Getting the MAC
    // text back proves that the target is checked before any of them is converted.
    QTest::newRow("AddCardToChannelNo no MAC")
        << Build([] { return req::AddCardToChannelNo({}, 999, 1, "xx", -5); }) << mac;
    QTest::newRow("EditCardAtChannelNo no MAC")
        << Build([] { return req::EditCardAtChannelNo({}, 999, 1, "xx", -5); }) << mac;
    QTest::newRow("GetCardAtChannelNo no MAC")
        << Build([] { return req::GetCardAtChannelNo({}, 999, 1); }) << mac;
    QTest::newRow("DelTheCard no MAC") << Build([] { return req::DelTheCard({}, 1); }) << mac;
    QTest::newRow("SetCardLife no MAC")
        << Build([] { return req::SetCardLife({}, 1, {}, {}, 999); }) << mac;
    QTest::newRow("SetCardLifeBolto no MAC")
        << Build([] { return req::SetCardLifeBolto({}, 1, {}, {}); }) << mac;
    // Both dates are empty and the life index is out of range. The begin is reported, which fixes
    // the order begin, end, life index.
    QTest::newRow("SetCardLife begin empty before end empty")
        << Build([] { return req::SetCardLife(kMac, 1, {}, {}, 999); }) << begin;
    // With a begin present the empty end is reported, still ahead of the overflow that 999 would
    // raise.
    QTest::newRow("SetCardLife end empty")
        << Build([] { return req::SetCardLife(kMac, 1, "2024-01-01", {}, 999); }) << end;
    QTest::newRow("SetCardLifeBolto begin empty")
        << Build([] { return req::SetCardLifeBolto(kMac, 1, {}, "2024-01-01"); }) << begin;
    // "x" is no date, but it is not empty either, so it passes this check and the end is the one
    // reported. Only emptiness gives an error text; an unreadable date opens the period instead.
    QTest::newRow("SetCardLifeBolto end empty")
        << Build([] { return req::SetCardLifeBolto(kMac, 1, "x", {}); }) << end;
}

void TestSingleCards::argumentErrors()
{
    QFETCH(Build, build);
    QFETCH(QString, text);
    // The builder has to return normally here. An exception would mean that a text error had
    // turned into a call error.
    const BuiltRequest r = build();
    QCOMPARE(r.errorText, text);
    // A caller must be able to tell a refusal from a request, so no partly built bytes may come
    // with the text.
    QVERIFY(r.bytes.isEmpty());
}

void TestSingleCards::callErrors_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<int>("number");

    // The column is declared as int and Qt Test requires the exact column type, so the enumerators
    // are converted to int once here.
    const int overflow = CallError::Overflow, mismatch = CallError::TypeMismatch;
    // Numeric arguments go into one byte. 256 and -1 are the nearest values outside 0 to 255 and
    // must raise an overflow, not wrap to 00 or FF.
    QTest::newRow("ChannelNo 256") << Build([] { return req::AddCardToChannelNo(kMac, 256, 1, "1", 0); }) << overflow;
    QTest::newRow("ChannelNo -1") << Build([] { return req::GetCardAtChannelNo(kMac, -1, 1); }) << overflow;
    QTest::newRow("Purview 256") << Build([] { return req::EditCardAtChannelNo(kMac, 1, 1, "1", 256); }) << overflow;
    // Both dates are valid, so neither date check can hide the overflow of the life index.
    QTest::newRow("IndexLife 256")
        << Build([] { return req::SetCardLife(kMac, 1, "2024-01-01", "2024-01-02", 256); }) << overflow;
    // The counterpart of the edit row that accepts "0F": in the add command the text is decimal,
    // and a letter makes it no number at all.
    QTest::newRow("add times 0F is no decimal")
        << Build([] { return req::AddCardToChannelNo(kMac, 1, 1, "0F", 0); }) << mismatch;
    QTest::newRow("add times empty") << Build([] { return req::AddCardToChannelNo(kMac, 1, 1, "", 0); }) << mismatch;
    QTest::newRow("add times 256") << Build([] { return req::AddCardToChannelNo(kMac, 1, 1, "256", 0); }) << overflow;
    // "-1" is a readable number outside the byte range, hence an overflow and not a type mismatch.
    QTest::newRow("add times -1") << Build([] { return req::AddCardToChannelNo(kMac, 1, 1, "-1", 0); }) << overflow;
    // Twenty nines exceed even a 64-bit integer. The parser must still report a number that is too
    // large, not text that is no number.
    QTest::newRow("add times many digits")
        << Build([] { return req::AddCardToChannelNo(kMac, 1, 1, "99999999999999999999", 0); }) << overflow;
    // Read as hexadecimal, "100" is 256, one more than a byte holds.
    QTest::newRow("edit times 100") << Build([] { return req::EditCardAtChannelNo(kMac, 1, 1, "100", 0); }) << overflow;
    QTest::newRow("edit times empty") << Build([] { return req::EditCardAtChannelNo(kMac, 1, 1, "", 0); }) << mismatch;
    QTest::newRow("edit times G") << Build([] { return req::EditCardAtChannelNo(kMac, 1, 1, "G", 0); }) << mismatch;
    // A MAC that is present but too short throws, unlike an empty one, which returns the format
    // text.
    QTest::newRow("MAC of 10 digits") << Build([] { return req::GetCardCounts("A1B2C3D4E5"); }) << mismatch;
    QTest::newRow("MAC not hexadecimal") << Build([] { return req::ClearCards("A1B2C3D4E5GG"); }) << mismatch;
}

void TestSingleCards::callErrors()
{
    QFETCH(Build, build);
    QFETCH(int, number);
    checkCallError(build, number);
}

void TestSingleCards::onTheWire_data()
{
    // The callable takes the control as its argument because the test function makes a new one for
    // each row.
    QTest::addColumn<Call>("call");
    QTest::addColumn<QByteArray>("expected");

    // These rows repeat the builder's expected bytes through the control's public methods. They
    // catch arguments passed on in the wrong order or a method tied to the wrong builder.
    QTest::newRow("DEVP2P_GetCardCounts") << Call([](uTandrel &c) { return c.DEVP2P_GetCardCounts(); }) << header(0x50);
    QTest::newRow("DEVP2P_AddCardToChannelNo")
        << Call([](uTandrel &c) { return c.DEVP2P_AddCardToChannelNo(1, 4660, "15", 1); })
        << header(0x51) + hex("01 34 12 00 00 0F 01");
    QTest::newRow("DEVP2P_EditCardAtChannelNo")
        << Call([](uTandrel &c) { return c.DEVP2P_EditCardAtChannelNo(1, 4660, "15", 1); })
        << header(0x52) + hex("01 34 12 00 00 15 01");
    QTest::newRow("DEVP2P_GetCardAtChannelNo")
        << Call([](uTandrel &c) { return c.DEVP2P_GetCardAtChannelNo(2, -1); })
        << header(0x53) + hex("02 FF FF FF FF");
    QTest::newRow("DEVP2P_ClearCards") << Call([](uTandrel &c) { return c.DEVP2P_ClearCards(); }) << header(0x54);
    QTest::newRow("DEVP2P_SetCardLife")
        << Call([](uTandrel &c) { return c.DEVP2P_SetCardLife(7, "2024-01-01 00:00:00", "2025-12-31 23:59:59", 2); })
        << header(0x55) + hex("07 00 00 00 18 01 01 00 00 00 19 0C 1F 17 3B 3B 02");
    // The end "abc" is no date, so the open period of twelve zero bytes is also reached through
    // the control, and the call still returns OK.
    QTest::newRow("DEVP2P_SetCardLifeBolto")
        << Call([](uTandrel &c) { return c.DEVP2P_SetCardLifeBolto(7, "2024-01-01 00:00:00", "abc"); })
        << header(0x56) + hex("07 00 00 00") + QByteArray(12, '\0');
    // 4000000000 is 0xEE6B2800 and becomes a negative int. The bytes 00 28 6B EE show that large
    // card numbers arrive unchanged.
    QTest::newRow("DEVP2P_DelTheCard")
        << Call([](uTandrel &c) { return c.DEVP2P_DelTheCard(int(4000000000u)); })
        << header(0x59) + hex("00 28 6B EE");
}

void TestSingleCards::onTheWire()
{
    QFETCH(Call, call);
    QFETCH(QByteArray, expected);
    Wire w(kMac);
    QVERIFY(w.bound);
    QCOMPARE(call(w.ctl), QStringLiteral("OK"));
    QVERIFY(w.terminal.waitForRequests(1));
    // The terminal's own failures are checked before its requests, so a frame it could not accept
    // is reported with its text and not merely as a wrong count.
    QVERIFY2(w.terminal.failures().isEmpty(), qPrintable(w.terminal.failures().join(u'\n')));
    // Exactly one request may arrive. The check also protects the call to first() in the next line
    // from an empty list.
    QCOMPARE(w.terminal.requests().size(), 1);
    QCOMPARE(w.terminal.requests().first().bytes.toHex(' '), expected.toHex(' '));
}

void TestSingleCards::nothingLeavesOnErrors()
{
    Wire w(kMac);
    QVERIFY(w.bound);
    // The recorder is attached before the first call, so an event raised during any of the refused
    // calls is counted.
    EventRecorder events(&w.ctl);

    // Date errors come back as the method's return text, while the next two calls must throw. Both
    // kinds have to leave the wire silent.
    QCOMPARE(w.ctl.DEVP2P_SetCardLife(1, "", "2024-01-01", 0), QStringLiteral("strDateTimeB Format Error\uFF01"));
    QCOMPARE(w.ctl.DEVP2P_SetCardLifeBolto(1, "2024-01-01", ""), QStringLiteral("strDateTimeE Format Error\uFF01"));
    QVERIFY_THROWS_EXCEPTION(CallError, w.ctl.DEVP2P_AddCardToChannelNo(1, 1, "0F", 0));
    QVERIFY_THROWS_EXCEPTION(CallError, w.ctl.DEVP2P_GetCardAtChannelNo(256, 1));

    // This control has a bound socket and the terminal's address but no MAC. The missing target is
    // therefore the one reason why nothing is sent.
    uTandrel noTarget;
    QVERIFY(noTarget.sockBinds(0, testnet::controlIp()));
    noTarget.setSockRemoteIP(w.terminal.ip());
    noTarget.setSockRemotePort(w.terminal.port());
    QCOMPARE(noTarget.DEVP2P_ClearCards(), QStringLiteral("strRemoteMAC Format Error\uFF01"));

    // Checked once after all the calls, so a request from either control would show up here.
    QVERIFY(w.terminal.noMoreThan(0));
    QCOMPARE(events.count(), 0);
}

void TestSingleCards::replies_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("event");

    // Code 50 carries a count of 16 bits, lowest byte first: 34 12 is 0x1234, or 4660. Code 5A
    // carries 32 bits and raises the same event.
    QTest::newRow("50 count") << reply(0x50, 0xFF, "34 12") << "EventP2PGetCardCounts(4660)";
    QTest::newRow("5A count of 32 bits") << reply(0x5A, 0xFF, "34 12 00 00") << "EventP2PGetCardCounts(4660)";
    // The 32-bit count is handed over as a signed number, so all FF arrives as -1.
    QTest::newRow("5A all FF") << reply(0x5A, 0xFF, "FF FF FF FF") << "EventP2PGetCardCounts(-1)";
    // Data byte 5 is the time range. Replacing its characters by "0f" shows that it reaches the
    // event as text in its own letter case, not converted to a number and back.
    QTest::newRow("51 added, time range as it came")
        << withDataChars(reply(0x51, 0xFF, "01 34 12 00 00 0F 01"), 5, "0f")
        << "EventP2PAddCardToChannelNo(1, 4660, \"0f\", 1)";
    QTest::newRow("52 edited") << reply(0x52, 0xFF, "03 FF FF FF FF 15 00")
                               << "EventP2PEditCardAtChannelNo(3, -1, \"15\", 0)";
    QTest::newRow("53 asked") << reply(0x53, 0xFF, "01 34 12 00 00 0F 0A")
                              << "EventP2PGetCardAtChannelNo(1, 4660, \"0F\", 10)";
    QTest::newRow("54 cleared") << reply(0x54, 0xFF, "") << "EventP2PClearCards()";
    // The begin date is zero although its seconds byte is 05 and the end is a full date. Both
    // times are then given as zeros, in a shorter form without seconds.
    QTest::newRow("55 no period")
        << reply(0x55, 0xFF, "07 00 00 00 00 00 00 00 00 05 19 0C 1F 17 3B 3B 02")
        << "EventP2PSetCardLife(7, \"0000-00-00 00:00\", \"0000-00-00 00:00\", 2)";
    // With no begin date neither the begin's seconds nor the end date are looked at.
    QTest::newRow("55 no period, rest unreadable")
        << withDataChars(withDataChars(reply(0x55, 0xFF, "07 00 00 00 00 00 00 00 00 05 19 0C 1F 17 3B 3B 02"), 9, "ZZ"),
                         10, "ZZ")
        << "EventP2PSetCardLife(7, \"0000-00-00 00:00\", \"0000-00-00 00:00\", 2)";
    // The begin lies after the end. Replies are passed on as they came, with no check of their
    // order.
    QTest::newRow("55 period")
        << reply(0x55, 0xFF, "07 00 00 00 18 0C 1F 17 3B 3B 18 01 02 03 04 05 09")
        << "EventP2PSetCardLife(7, \"2024-12-31 23:59:59\", \"2024-01-02 03:04:05\", 9)";
    // The zero form depends on the begin alone. A zero end after a real begin is formatted field
    // by field, which gives year 2000 with month and day 00.
    QTest::newRow("55 zero end after a begin")
        << reply(0x55, 0xFF, "07 00 00 00 18 01 01 00 00 00 00 00 00 00 00 00 00")
        << "EventP2PSetCardLife(7, \"2024-01-01 00:00:00\", \"2000-00-00 00:00:00\", 0)";
    // The year is 2000 plus the byte, so 64 gives 2100, and month FF is printed as 255. Fields are
    // padded to two digits but neither cut nor checked against the calendar.
    QTest::newRow("56 three-digit fields")
        << reply(0x56, 0xFF, "FF FF FF FF 64 FF 01 00 00 00 18 01 02 03 04 05")
        << "EventP2PSetCardLifeBolto(-1, \"2100-255-01 00:00:00\", \"2024-01-02 03:04:05\")";
    QTest::newRow("59 deleted") << reply(0x59, 0xFF, "34 12 00 00") << "EventP2PDelTheCard(4660)";
    // With no data the four card bytes are read from the trailer behind it, which gives 0 here. A
    // short reply still raises its event.
    QTest::newRow("59 short reply reads the trailer") << reply(0x59, 0xFF, "") << "EventP2PDelTheCard(0)";

    // A status other than FF makes the reply a failure. EventError gets the code in decimal (0x50
    // is 80), the name of the normal event, the detail byte as text and the echoed arguments.
    QTest::newRow("50 failure") << reply(0x50, 0x01, "03") << "EventError(80, \"EventP2PGetCardCounts\", \"03\", \"\")";
    QTest::newRow("5A failure") << reply(0x5A, 0x01, "03") << "EventError(90, \"EventP2PGetCardCounts\", \"03\", \"\")";
    // Status 00 is a failure too. The detail byte 02 comes first, so the echoed arguments start
    // one byte later than in a successful reply.
    QTest::newRow("51 failure")
        << reply(0x51, 0x00, "02 01 34 12 00 00 0F 01")
        << "EventError(81, \"EventP2PAddCardToChannelNo\", \"02\", \"1,4660,0F,1\")";
    QTest::newRow("52 failure")
        << withDataChars(reply(0x52, 0x00, "02 01 FF FF FF FF 0F 01"), 6, "0f")
        << "EventError(82, \"EventP2PEditCardAtChannelNo\", \"02\", \"1,-1,0f,1\")";
    QTest::newRow("53 failure") << reply(0x53, 0x02, "04 09 34 12 00 00")
                                << "EventError(83, \"EventP2PGetCardAtChannelNo\", \"04\", \"9,4660\")";
    QTest::newRow("54 failure") << reply(0x54, 0x02, "07") << "EventError(84, \"EventP2PClearCards\", \"07\", \"\")";
    // For both life commands the last argument repeats the detail byte; card 7 in this reply is
    // not reported.
    QTest::newRow("55 failure") << reply(0x55, 0x02, "05 07 00 00 00")
                                << "EventError(85, \"EventP2PSetCardLife\", \"05\", \"05\")";
    QTest::newRow("56 failure") << reply(0x56, 0x02, "0A") << "EventError(86, \"EventP2PSetCardLifeBolto\", \"0A\", \"0A\")";
    QTest::newRow("59 failure") << reply(0x59, 0x02, "01 FF FF FF FF")
                                << "EventError(89, \"EventP2PDelTheCard\", \"01\", \"-1\")";
}

void TestSingleCards::replies()
{
    QFETCH(QString, frame);
    QFETCH(QString, event);
    replyRecords(kMac, frame, event);
}

void TestSingleCards::unreadableReplyRaisesNothing()
{
    Wire w(kMac);
    QVERIFY(w.bound);
    int beeps = 0;
    pbeep::setHook([&beeps] { ++beeps; });
    EventRecorder events(&w.ctl);
    // Data byte 2 belongs to the card number. "ZZ" is not hexadecimal, so the reply cannot be
    // decoded.
    w.answer(withDataChars(reply(0x53, 0xFF, "01 34 12 00 00 0F 0A"), 2, "ZZ"));
    // The beep shows that the reply has been received and rejected. Without this wait the event
    // count would be zero simply because nothing had arrived yet.
    QTRY_COMPARE_WITH_TIMEOUT(beeps, 1, 2000);
    pbeep::setHook(nullptr);
    QCOMPARE(events.count(), 0);
}

QTEST_GUILESS_MAIN(TestSingleCards)
#include "test_single_cards.moc"
