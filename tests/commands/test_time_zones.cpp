// Time-zone and holiday commands: request bytes, refused arguments, and the replies through
// the fake terminal.
#include <QTest>

#include <functional>

#include "link/uTandrelDispatch.h"
#include "protocol/CommandTable.h"
#include "protocol/requests/TimeZoneRequests.h"
#include "tests/commands/RequestCheck.h"
#include "tests/commands/RoundTrip.h"

namespace {

// Target of the requests built directly. The round trips further down use the terminal's own MAC,
// 0011223344AB.
const QString kMac = QStringLiteral("0A1B2C3D4E5F");

QByteArray header(quint8 code)
{
    return payloadHeader("0A1B2C3D4E5F", code);
}

// A table text: the given entries first, then fill up to count entries.
QString table(const QStringList &first, const QString &fill, int count = 64)
{
    // A first list longer than count is kept whole, since the loop only adds. An empty fill still
    // makes entries: 64 of them are 63 commas with nothing between.
    QStringList all = first;
    while (all.size() < count)
        all << fill;
    return all.join(QLatin1Char(','));
}

// 256 bytes of a 64-entry table of four bytes each, with entries set at their index.
QByteArray table4(const QList<QPair<int, QByteArray>> &entries)
{
    // Entries not named stay zero, which is also how the builders encode an entry they skip. A row
    // therefore lists just the entries that must carry data.
    QByteArray bytes(256, '\0');
    // Entry 2 covers bytes 8 to 11. The replacement must be exactly four bytes long, or the array
    // changes its length and later entries move.
    for (const auto &e : entries)
        bytes.replace(4 * e.first, 4, e.second);
    return bytes;
}

} // namespace

// Tests the time-zone and holiday commands from text argument to event. Request rows compare
// builder results, with bytes and expected errors in one column. Round-trip rows send a call to
// the fake terminal, let it answer and compare the event, its arguments and the number of beeps.
// The remaining slots cover variant return values and calls by dispatch number, where a call error
// comes back in the result.
class TestTimeZones : public QObject
{
    Q_OBJECT

private slots:
    void requestBytes_data();
    void requestBytes();
    void emptyTarget();
    void roundTrips_data();
    void roundTrips();
    void channelMethodsReturnVariants();
    void refusedCallsSendNothing();
    void matchesCommandTable();
};

void TestTimeZones::requestBytes_data()
{
    // The column holds either request bytes or the value made by fails(), so good and refused
    // input can share one table and one comparison.
    QTest::addColumn<Build>("build");
    QTest::addColumn<QByteArray>("expected");

    using namespace req;
    // The inner lambdas capture by value because they run later, in requestBytes, when these
    // parameters no longer exist.
    const auto add = [](int ch, int idx, const QString &t) {
        return Build([=] { return AddTimesToChannelNo(kMac, ch, idx, t); });
    };
    // The fixed table indexes 5, 2 and 1 of these three helpers are the byte that follows the
    // header in the expected requests below.
    const auto range = [](const QString &t) {
        return Build([=] { return SetTimesRange(kMac, 5, t); });
    };
    const auto group = [](const QString &t) {
        return Build([=] { return SetTimesGroup(kMac, 2, t); });
    };
    const auto holidays = [](const QString &t) {
        return Build([=] { return SetHolidays(kMac, 1, t); });
    };

    // One range of a channel: the full-width tilde is one character; nothing is range-checked.
    QTest::newRow("add, full-width tilde")
        << add(1, 2, QStringLiteral("08:30\uFF5E17:45")) << header(0x45) + hex("01 02 08 1E 11 2D");
    QTest::newRow("add, ASCII dash")
        << add(1, 2, QStringLiteral("08:30-17:45")) << header(0x45) + hex("01 02 08 1E 11 2D");
    // Four numbers are taken across a separator of four characters: 25, 99, 99 and 0 become 19 63
    // 63 00. An impossible time is sent as it stands.
    QTest::newRow("add, sent as written") << add(255, 0, QStringLiteral("25:99 to 99:00"))
                                          << header(0x45) + hex("FF 00 19 63 63 00");
    // The hour needs two digits. "8:30" is refused and not padded to "08:30".
    QTest::newRow("add, one-digit hour") << add(1, 2, QStringLiteral("8:30-17:45"))
                                         << fails(CallError::TypeMismatch);
    QTest::newRow("add, empty range") << add(1, 2, QString()) << fails(CallError::TypeMismatch);
    // Blanks are not trimmed in this text, so " 8" does not pass for "08".
    QTest::newRow("add, blank in a number") << add(1, 2, QStringLiteral(" 8:30-17:45"))
                                            << fails(CallError::TypeMismatch);
    QTest::newRow("add, channel 256") << add(256, 2, QStringLiteral("08:30-17:45"))
                                      << fails(CallError::Overflow);
    QTest::newRow("add, index -1") << add(1, -1, QStringLiteral("08:30-17:45"))
                                   << fails(CallError::Overflow);
    // The request holds just the two bytes for channel and index. Zero is a valid value for both.
    QTest::newRow("get") << Build([] { return GetTimesAtChannelNo(kMac, 0, 0); })
                         << header(0x46) + hex("00 00");
    QTest::newRow("get, channel 256") << Build([] { return GetTimesAtChannelNo(kMac, 256, 0); })
                                      << fails(CallError::Overflow);
    QTest::newRow("delete") << Build([] { return DelTheTimesAtChannelNo(kMac, 3, 7); })
                            << header(0x47) + hex("03 07");
    QTest::newRow("delete, index 256") << Build([] { return DelTheTimesAtChannelNo(kMac, 3, 256); })
                                       << fails(CallError::Overflow);
    QTest::newRow("bad target MAC")
        << Build([] { return GetTimesAtChannelNo(QStringLiteral("0A1B2C3D4E"), 0, 0); })
        << fails(CallError::TypeMismatch);

    // Table of 64 ranges: invalid entries become zeros; 64 entries are needed, more are ignored.
    QTest::newRow("ranges, all invalid") << range(table({}, QStringLiteral("99:99-99:99")))
                                         << header(0xC1) + hex("05") + QByteArray(256, '\0');
    // Entries 1, 5, 6 and 7 are no valid ranges and stay zero without an error. Entry 2 has one
    // time, which serves as begin and end: 08 1E 08 1E. Entry 3 ends before it begins and is kept
    // as 11 00 08 00. In entry 8 the text between the two times is ignored.
    QTest::newRow("ranges, mixed")
        << range(table({QStringLiteral("00:00-23:59"), QStringLiteral("24:00-25:00"),
                        QStringLiteral("08:30"), QStringLiteral("17:00-08:00"),
                        QStringLiteral("08:30\uFF5E17:45"), QString(),
                        QStringLiteral("8:30-17:45"), QStringLiteral("08:30-17:60"),
                        QStringLiteral("07:00 lunch 13:30")},
                       QString()))
        << header(0xC1) + hex("05")
               + table4({{0, hex("00 00 17 3B")},
                         {2, hex("08 1E 08 1E")},
                         {3, hex("11 00 08 00")},
                         {4, hex("08 1E 11 2D")},
                         {8, hex("07 00 0D 1E")}});
    // A bare hour reads as hh:00, and its one number fills all four bytes.
    QTest::newRow("ranges, bare hours")
        << range(table({QStringLiteral("8"), QStringLiteral("12"), QStringLiteral("00"),
                        QStringLiteral("24"), QStringLiteral("123"), QStringLiteral("1:")},
                       QString()))
        << header(0xC1) + hex("05") + table4({{0, hex("08 08 08 08")}, {1, hex("0C 0C 0C 0C")}});
    // The extra entry "8:30" would raise a type mismatch if it were read, as a later row shows.
    // That the request is built proves that reading stops after entry 64.
    QTest::newRow("ranges, 65th ignored")
        << range(table({}, QStringLiteral("06:00-07:00")) + QStringLiteral(",8:30"))
        << header(0xC1) + hex("05") + hex("06 00 07 00").repeated(64);
    // A table that is too short is refused as a whole; the missing entry is not filled with zeros.
    // The empty text in the next row fails in the same way.
    QTest::newRow("ranges, 63 entries") << range(table({}, QStringLiteral("06:00-07:00"), 63))
                                        << fails(CallError::IndexOutOfRange);
    QTest::newRow("ranges, empty text") << range(QString()) << fails(CallError::IndexOutOfRange);
    // "8:30" is a valid time, so it is not skipped like other bad entries, but its one-digit hour
    // cannot be read in the hh:mm form. Compare "8:30-17:45" in the mixed row, which is merely
    // zeroed.
    QTest::newRow("ranges, valid time not hh:mm") << range(table({QStringLiteral("8:30")}, QString()))
                                                  << fails(CallError::TypeMismatch);
    QTest::newRow("ranges, index 256")
        << Build([] { return SetTimesRange(kMac, 256, table({}, QString())); })
        << fails(CallError::Overflow);

    // Table of 64 group bytes.
    {
        // Distinct values at all 64 places show that the group bytes keep the order of the text
        // and that none is lost.
        QStringList numbers;
        QByteArray bytes;
        for (int k = 1; k <= 64; ++k) {
            numbers << QString::number(k);
            bytes += char(k);
        }
        QTest::newRow("groups, 1 to 64") << group(numbers.join(QLatin1Char(',')))
                                         << header(0xC2) + hex("02") + bytes;
    }
    // An empty entry is 0 and leading zeros are dropped: the first three bytes are 00, 07 and FF,
    // and 61 empty entries complete the 64.
    QTest::newRow("groups, empty and leading zeros")
        << group(table({QString(), QStringLiteral("007"), QStringLiteral("255")}, QString()))
        << header(0xC2) + hex("02 00 07 FF") + QByteArray(61, '\0');
    QTest::newRow("groups, 256") << group(table({QStringLiteral("256")}, QString()))
                                 << fails(CallError::Overflow);
    QTest::newRow("groups, long number") << group(table({QStringLiteral("99999999999999999999")}, QString()))
                                         << fails(CallError::Overflow);
    // This row and the next two allow plain decimal digits only. A blank, a plus sign or a
    // hexadecimal prefix makes the entry a type mismatch, although a lenient number parser would
    // take them.
    QTest::newRow("groups, blank") << group(table({QStringLiteral(" 5")}, QString()))
                                   << fails(CallError::TypeMismatch);
    QTest::newRow("groups, sign") << group(table({QStringLiteral("+5")}, QString()))
                                  << fails(CallError::TypeMismatch);
    QTest::newRow("groups, hexadecimal") << group(table({QStringLiteral("&H10")}, QString()))
                                         << fails(CallError::TypeMismatch);
    QTest::newRow("groups, 63 entries") << group(table({}, QStringLiteral("1"), 63))
                                        << fails(CallError::IndexOutOfRange);
    // Entry 1 holds 300 and the table is also one entry short. The overflow is reported, so
    // entries are converted in turn and the length is not checked beforehand.
    QTest::newRow("groups, 63 entries, earlier fault first")
        << group(table({QStringLiteral("1"), QStringLiteral("300")}, QStringLiteral("1"), 63))
        << fails(CallError::Overflow);

    // Table of 64 holidays.
    QTest::newRow("holidays, all skipped") << holidays(table({}, QStringLiteral("|")))
                                           << header(0xC0) + hex("01") + QByteArray(256, '\0');
    // An entry is a date, a bar and a number. Entries 1 and 4 have no number and are skipped, even
    // with "no date" in front. Entry 2 is sent although February 31 does not exist. Entry 3 shows
    // that the number is trimmed. The fourth date part of entry 5 and the third field of entry 6
    // are ignored.
    QTest::newRow("holidays, mixed")
        << holidays(table({QStringLiteral("26-10-01|1"), QStringLiteral("26-10-01|"),
                           QStringLiteral("26-02-31|1"), QStringLiteral("26-10-01|  2 "),
                           QStringLiteral("no date| "), QStringLiteral("26-10-01-99|3"),
                           QStringLiteral("0-1-2|255|9")},
                          QStringLiteral("|")))
        << header(0xC0) + hex("01")
               + table4({{0, hex("1A 0A 01 01")},
                         {2, hex("1A 02 1F 01")},
                         {3, hex("1A 0A 01 02")},
                         {5, hex("1A 0A 01 03")},
                         {6, hex("00 01 02 FF")}});
    // An empty entry lacks the bar and therefore its second field, which is an error. To leave a
    // place unused the text needs "|", unlike the other two tables, where nothing at all is
    // enough.
    QTest::newRow("holidays, empty entry") << holidays(table({QString()}, QStringLiteral("|")))
                                           << fails(CallError::IndexOutOfRange);
    // The year goes into one byte as written. 2026 does not fit and is not shortened to 26.
    QTest::newRow("holidays, four-digit year")
        << holidays(table({QStringLiteral("2026-10-01|1")}, QStringLiteral("|")))
        << fails(CallError::Overflow);
    // Year, month and day must all be there once the entry has a number; a missing day is an index
    // error.
    QTest::newRow("holidays, two date numbers")
        << holidays(table({QStringLiteral("26-10|1")}, QStringLiteral("|")))
        << fails(CallError::IndexOutOfRange);
    // The month contains the letter O in place of a zero, so it is no number.
    QTest::newRow("holidays, letter in date")
        << holidays(table({QStringLiteral("26-1O-01|1")}, QStringLiteral("|")))
        << fails(CallError::TypeMismatch);
    // Blanks are allowed around the number behind the bar, but not inside the date.
    QTest::newRow("holidays, blank in date")
        << holidays(table({QStringLiteral("26- 10-01|1")}, QStringLiteral("|")))
        << fails(CallError::TypeMismatch);
    QTest::newRow("holidays, number 256")
        << holidays(table({QStringLiteral("26-10-01|256")}, QStringLiteral("|")))
        << fails(CallError::Overflow);
    QTest::newRow("holidays, 63 entries") << holidays(table({}, QStringLiteral("|"), 63))
                                          << fails(CallError::IndexOutOfRange);
}

void TestTimeZones::requestBytes()
{
    QFETCH(Build, build);
    QFETCH(QByteArray, expected);
    // Both sides are turned into spaced hexadecimal so that a mismatch can be read byte by byte in
    // the test output.
    QCOMPARE(requestOutcome(build).toHex(' '), expected.toHex(' '));
}

// The empty target is refused before any other argument is looked at.
void TestTimeZones::emptyTarget()
{
    using namespace req;
    // The index values 999 and -1 and the text "bad" are wrong in themselves. If any of them were
    // looked at first, the outcome would be a call error and not the MAC text.
    const QString bad = QStringLiteral("bad");
    const QList<Build> calls = {
        [&] { return AddTimesToChannelNo(QString(), 999, -1, bad); },
        [&] { return GetTimesAtChannelNo(QString(), 999, -1); },
        [&] { return DelTheTimesAtChannelNo(QString(), 999, -1); },
        [&] { return SetTimesRange(QString(), 999, bad); },
        [&] { return SetTimesGroup(QString(), 999, bad); },
        [&] { return SetHolidays(QString(), 999, bad); },
    };
    // The "text:" prefix is how requestOutcome marks a returned error text, which keeps it apart
    // from bytes and from call errors.
    for (const Build &call : calls)
        QCOMPARE(requestOutcome(call), "text:" + kRemoteMacError.toUtf8());
}

void TestTimeZones::roundTrips_data()
{
    // A row holds the call, the request expected at the terminal, the frame it answers with, the
    // event name, the event arguments and the number of beeps, in this order.
    addRoundTripColumns();

    const auto sent = [](int code, const char *data) {
        return spaced(payloadHeader("0011223344AB", code) + hex(data));
    };
    // The channel methods return a variant while Call hands back a string, hence toString(). The
    // table methods further down return their text directly.
    const auto add = Call([](uTandrel &c) {
        return c.DEVP2P_AddTimesToChannelNo(1, 2, QStringLiteral("08:30\uFF5E17:45")).toString();
    });
    const QString addSent = sent(0x45, "01 02 08 1E 11 2D");
    const auto get = Call([](uTandrel &c) { return c.DEVP2P_GetTimesAtChannelNo(0, 10).toString(); });
    const QString getSent = sent(0x46, "00 0A");
    const auto del = Call([](uTandrel &c) { return c.DEVP2P_DelTheTimesAtChannelNo(3, 7).toString(); });
    const QString delSent = sent(0x47, "03 07");

    // The request was written with a full-width tilde, but the event text has the ASCII one. It is
    // put together from the reply bytes, not taken from the argument.
    QTest::newRow("add") << add << addSent << termFrame(0x45, 0xFF, "01 02 08 1E 11 2D")
                         << QByteArray("EventP2PAddTimesToChannelNo")
                         << QVariantList{1, 2, QStringLiteral("08:30~17:45")} << 0;
    // Hour byte 64 is 100 and is printed in full, while 05 is padded to two digits. The reply is
    // not checked against the clock.
    QTest::newRow("add, hour byte 100") << add << addSent << termFrame(0x45, 0xFF, "01 02 64 00 05 3B")
                                        << QByteArray("EventP2PAddTimesToChannelNo")
                                        << QVariantList{1, 2, QStringLiteral("100:00~05:59")} << 0;
    // The data ends after channel and index, so the four time bytes are read from the trailer: 07
    // 08 09 0A gives 07:08~09:10. The twenty zero bytes bring the trailer to 24.
    QTest::newRow("add, times from the trailer")
        << add << addSent
        << FakeTerminal::replyFrame(kTermMac, 0xFF, 0xFF, 0x45, 0xFF, hex("01 02"),
                                    hex("07 08 09 0A") + QByteArray(20, '\0'))
        << QByteArray("EventP2PAddTimesToChannelNo")
        << QVariantList{1, 2, QStringLiteral("07:08~09:10")} << 0;
    // Status 01 is a failure. Code 0x45 is reported as 69, then the event name, the detail byte 05
    // and the echoed channel and index. For the channel commands this list ends in a comma.
    QTest::newRow("add, failure") << add << addSent << termFrame(0x45, 0x01, "05 01 02")
                                  << QByteArray("EventError")
                                  << errorArgs(69, "EventP2PAddTimesToChannelNo", "05", QStringLiteral("1,2,"))
                                  << 0;
    QTest::newRow("add, no number") // the receive path beeps and raises nothing
        << add << addSent
        << FakeTerminal::frameText(QStringLiteral("0011223344ABFFFF45FF0102081E112Z"))
        << QByteArray() << QVariantList{} << 1;
    // The index byte 0A is handed over as the number 10, and the times keep their leading zeros.
    QTest::newRow("get") << get << getSent << termFrame(0x46, 0xFF, "00 0A 00 05 17 3B")
                         << QByteArray("EventP2PGetTimesAtChannelNo")
                         << QVariantList{0, 10, QStringLiteral("00:05~23:59")} << 0;
    // Byte 10 is hexadecimal and means 16. The call asked for index 10, yet the event reports what
    // the terminal sent; the reply is not matched against the request.
    QTest::newRow("get, index byte 10") << get << getSent << termFrame(0x46, 0xFF, "00 10 00 05 17 3B")
                                        << QByteArray("EventP2PGetTimesAtChannelNo")
                                        << QVariantList{0, 16, QStringLiteral("00:05~23:59")} << 0;
    // The terminal's detail byte is passed on in its own letter case.
    QTest::newRow("get, failure") << get << getSent << FakeTerminal::frameText(QStringLiteral("0011223344ABFFFF46027f000A"))
                                  << QByteArray("EventError")
                                  << errorArgs(70, "EventP2PGetTimesAtChannelNo", "7f", QStringLiteral("0,10,"))
                                  << 0;
    // The event name has no "The", unlike the method name. Hosts connect by this exact spelling.
    QTest::newRow("delete") << del << delSent << termFrame(0x47, 0xFF, "03 07")
                            << QByteArray("EventP2PDelTimesAtChannelNo") << QVariantList{3, 7} << 0;
    QTest::newRow("delete, failure") << del << delSent << termFrame(0x47, 0x03, "01 03 07")
                                     << QByteArray("EventError")
                                     << errorArgs(71, "EventP2PDelTimesAtChannelNo", "01", QStringLiteral("3,7,"))
                                     << 0;

    const auto ranges = Call([](uTandrel &c) {
        return c.DEVP2P_SetTimesRange(3, table({QStringLiteral("00:00-23:59")}, QString()));
    });
    // One index byte and 256 table bytes. Just the first range is set: 00 00 17 3B is 00:00 to
    // 23:59.
    const QString rangesSent =
        spaced(hex("0011223344AB FFFF C1 00 03") + table4({{0, hex("00 00 17 3B")}}));
    QTest::newRow("ranges") << ranges << rangesSent << termFrame(0xC1, 0xFF, "03")
                            << QByteArray("EventP2PSetTimesToDevice") << QVariantList{3} << 0;
    // For the table commands the echoed argument is the index alone, without the closing comma of
    // the channel commands. Code 0xC1 is 193.
    QTest::newRow("ranges, failure") << ranges << rangesSent << termFrame(0xC1, 0x01, "09 03")
                                     << QByteArray("EventError")
                                     << errorArgs(193, "EventP2PSetTimesToDevice", "09", QStringLiteral("3"))
                                     << 0;

    // An empty entry between two numbers must keep its place: 01 00 03, followed by 61 zeros from
    // the fill.
    const auto groups = Call([](uTandrel &c) {
        return c.DEVP2P_SetTimesGroup(4, table({QStringLiteral("1"), QString(), QStringLiteral("3")},
                                               QStringLiteral("0")));
    });
    const QString groupsSent =
        spaced(hex("0011223344AB FFFF C2 00 04 01 00 03") + QByteArray(61, '\0'));
    QTest::newRow("groups") << groups << groupsSent << termFrame(0xC2, 0xFF, "04")
                            << QByteArray("EventP2PSetTimesGroupToDevice") << QVariantList{4} << 0;
    QTest::newRow("groups, failure")
        << groups << groupsSent << termFrame(0xC2, 0x01, "7F 04") << QByteArray("EventError")
        << errorArgs(194, "EventP2PSetTimesGroupToDevice", "7F", QStringLiteral("4")) << 0;

    // The skipped first entry still takes up its four bytes, so the holiday lands at entry 1 and
    // does not move to the front.
    const auto holidays = Call([](uTandrel &c) {
        return c.DEVP2P_SetHolidays(1, table({QStringLiteral("|"), QStringLiteral("26-10-01|1")},
                                             QStringLiteral("|")));
    });
    const QString holidaysSent =
        spaced(hex("0011223344AB FFFF C0 00 01") + table4({{1, hex("1A 0A 01 01")}}));
    QTest::newRow("holidays") << holidays << holidaysSent << termFrame(0xC0, 0xFF, "01")
                              << QByteArray("EventP2PSetHolidaysToDevice") << QVariantList{1} << 0;
    QTest::newRow("holidays, failure")
        << holidays << holidaysSent << termFrame(0xC0, 0x05, "0B 01") << QByteArray("EventError")
        << errorArgs(192, "EventP2PSetHolidaysToDevice", "0B", QStringLiteral("1")) << 0;
}

void TestTimeZones::roundTrips()
{
    roundTripRow();
}

// The three channel methods hand back a variant holding the text, also when called by
// their dispatch numbers.
void TestTimeZones::channelMethodsReturnVariants()
{
    Rig rig;
    QVERIFY(rig.ready());
    const QVariant ok = rig.ctl.DEVP2P_GetTimesAtChannelNo(0, 0);
    // The type is checked apart from the text because toString() would also convert other types,
    // and a host sees the difference.
    QCOMPARE(ok.metaType(), QMetaType::fromType<QString>());
    QCOMPARE(ok.toString(), QStringLiteral("OK"));

    QVariantList args{1, 2, QStringLiteral("08:30-17:45")};
    // Goes through the dispatch table, as a host that calls by number does. The request with code
    // 45 checked below shows that this number leads to the add method.
    const dispatch::Result added =
        dispatch::invoke(&rig.ctl, tandrel::dispatchTable(), 0x60030033, args);
    QVERIFY(added.ok);
    QCOMPARE(added.value.metaType(), QMetaType::fromType<QString>());
    QCOMPARE(added.value.toString(), QStringLiteral("OK"));
    // The direct call above has already sent request 0, so the dispatched one is the second, at
    // index 1.
    QVERIFY(rig.term.waitForRequests(2));
    QCOMPARE(rig.sentRequest(1), spaced(hex("0011223344AB FFFF 45 00 01 02 08 1E 11 2D")));

    // A control without a target must return its refusal as a string variant too, and send
    // nothing.
    Rig noTarget{QString()};
    QVERIFY(noTarget.ready());
    const QVariant refused = noTarget.ctl.DEVP2P_DelTheTimesAtChannelNo(0, 0);
    QCOMPARE(refused.metaType(), QMetaType::fromType<QString>());
    QCOMPARE(refused.toString(), kRemoteMacError);
    QVERIFY(noTarget.term.noMoreThan(0));
}

// A call error leaves the control with nothing sent; a host calling by number gets it back.
void TestTimeZones::refusedCallsSendNothing()
{
    Rig rig;
    QVERIFY(rig.ready());
    // The table is one entry short. A direct call lets the error out as a C++ exception.
    QVERIFY_THROWS_EXCEPTION(CallError,
                             rig.ctl.DEVP2P_SetTimesRange(0, table({}, QString(), 63)));
    QVERIFY_THROWS_EXCEPTION(CallError,
                             rig.ctl.DEVP2P_AddTimesToChannelNo(1, 2, QStringLiteral("8:30-17:45")));

    // A four-digit year overflows its byte, so this call gets as far as the builder before it
    // fails.
    QVariantList args{0, table({QStringLiteral("2026-10-01|1")}, QStringLiteral("|"))};
    // The same kind of error does not escape as an exception here. The result has ok set to false
    // and carries the error number for the host.
    const dispatch::Result r = dispatch::invoke(&rig.ctl, tandrel::dispatchTable(), 0x60030057, args);
    QVERIFY(!r.ok);
    QCOMPARE(r.errorNumber, int(CallError::Overflow));
    // Covers all three refused calls together: no request reached the terminal and no event was
    // raised.
    QVERIFY(rig.term.noMoreThan(0));
    QVERIFY(rig.events().isEmpty());
}

// Each method resolves by its dispatch number and builds a request of its code and length.
void TestTimeZones::matchesCommandTable()
{
    using namespace req;
    // Sixty-four empty entries are valid for ranges and groups and give zeros. Holidays need "|"
    // in each entry, so that builder gets a table of its own.
    const QString blank = table({}, QString());
    const QList<QPair<const char *, Build>> methods = {
        {"DEVP2P_AddTimesToChannelNo", [] { return AddTimesToChannelNo(kMac, 0, 0, QStringLiteral("00:00-00:00")); }},
        {"DEVP2P_GetTimesAtChannelNo", [] { return GetTimesAtChannelNo(kMac, 0, 0); }},
        {"DEVP2P_DelTheTimesAtChannelNo", [] { return DelTheTimesAtChannelNo(kMac, 0, 0); }},
        {"DEVP2P_SetTimesRange", [=] { return SetTimesRange(kMac, 0, blank); }},
        {"DEVP2P_SetTimesGroup", [=] { return SetTimesGroup(kMac, 0, blank); }},
        {"DEVP2P_SetHolidays", [] { return SetHolidays(kMac, 0, table({}, QStringLiteral("|"))); }},
    };
    // The name has to match the method in the command table exactly, as checkCommandRow looks the
    // row up by it.
    for (const auto &[name, build] : methods) {
        checkCommandRow(name, build);
        // A failed check inside a helper leaves the helper but not this function. Without this
        // test the loop would go on and report further failures after the first.
        if (QTest::currentTestFailed())
            return;
    }
}

// Runs the slots with a core application and no window system. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTimeZones)
#include "test_time_zones.moc"
