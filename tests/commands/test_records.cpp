// Record commands and their replies: request bytes, TotalRecordCounts, failures.
#include <QTest>

#include "protocol/requests/RecordRequests.h"
#include "tests/commands/RequestCheck.h"
#include "tests/commands/RoundTrip.h"

namespace {

// The target MAC as 12 digits without separators. It has to agree with the literal inside
// expect(), because the builders get M and the expected frames get the literal.
const QString M = QStringLiteral("0011223344AB");

// Puts an expected frame together from the target, a command code and optional data in spaced hex.
// As the spelled-out row for GetRecord shows, a frame is the six MAC bytes, FF FF, the code, a 00
// byte and then the data.
QString expect(const char *code, const QString &data = {})
{
    return frameBytes("0011223344AB", code, data);
}

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot ending in _data fills a
// table, and the slot of the same name without the ending then runs once per row, so the two names
// must be changed together.
class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    void requests_data();
    void requests();
    void roundTrips_data();
    void roundTrips();
    void countsStoredBeforeEvent_data();
    void countsStoredBeforeEvent();
    void countsFollowLastReply();
    void recordRequestsHaveNoReply();
};

// The rows store functions and not results, so the builders run later, inside outcomeOf(). That
// lets an expected call error be a plain text in the same column as the expected bytes.
void TestRecords::requests_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<QString>("expected");

    const QString overflow = callError(CallError::Overflow);

    QTest::newRow("GetRecordCounts") << Build([] { return req::GetRecordCounts(M); }) << expect("30");
    QTest::newRow("GetNewRecordCounts") << Build([] { return req::GetNewRecordCounts(M); }) << expect("31");
    QTest::newRow("GetRecord") << Build([] { return req::GetRecord(M); })
                               << QStringLiteral("00 11 22 33 44 AB FF FF 33 00");
    QTest::newRow("ClearRecords") << Build([] { return req::ClearRecords(M); }) << expect("34");
    QTest::newRow("GetRecordsBlock") << Build([] { return req::GetRecordsBlock(M); }) << expect("35");
    // 258 is 0x0102 and goes out low byte first, as 02 01. The unequal bytes would expose a
    // swapped order.
    QTest::newRow("GetRecordTheNo") << Build([] { return req::GetRecordTheNo(M, 258); })
                                    << expect("32", "02 01");
    QTest::newRow("SetRecordTheNo 0") << Build([] { return req::SetRecordTheNo(M, 0); })
                                      << expect("39", "00 00");
    QTest::newRow("SetRecordTheNo 258") << Build([] { return req::SetRecordTheNo(M, 258); })
                                        << expect("39", "02 01");
    // 65535 is the last index that fits two bytes. The rows for 65536 and -1 expect an overflow
    // error instead of a value cut down to 00 00 or FF FF.
    QTest::newRow("SetRecordTheNo 65535") << Build([] { return req::SetRecordTheNo(M, 65535); })
                                          << expect("39", "FF FF");
    QTest::newRow("SetRecordTheNo 65536") << Build([] { return req::SetRecordTheNo(M, 65536); }) << overflow;
    QTest::newRow("SetRecordTheNo -1") << Build([] { return req::SetRecordTheNo(M, -1); }) << overflow;
    QTest::newRow("GetRecordTheNo 65536") << Build([] { return req::GetRecordTheNo(M, 65536); }) << overflow;

    // The target test comes before everything, also before an out-of-range index.
    const QString noMac = kRemoteMacError;
    QTest::newRow("no mac: counts") << Build([] { return req::GetRecordCounts(""); }) << noMac;
    QTest::newRow("no mac: new counts") << Build([] { return req::GetNewRecordCounts(""); }) << noMac;
    QTest::newRow("no mac: record") << Build([] { return req::GetRecord(""); }) << noMac;
    QTest::newRow("no mac: clear") << Build([] { return req::ClearRecords(""); }) << noMac;
    QTest::newRow("no mac: block") << Build([] { return req::GetRecordsBlock(""); }) << noMac;
    QTest::newRow("no mac: get no") << Build([] { return req::GetRecordTheNo("", -1); }) << noMac;
    QTest::newRow("no mac: set no") << Build([] { return req::SetRecordTheNo("", 70000); }) << noMac;
}

void TestRecords::requests()
{
    QFETCH(Build, build);
    QFETCH(QString, expected);
    QCOMPARE(outcomeOf(build), expected);
}

void TestRecords::roundTrips_data()
{
    addRoundTripColumns(false);

    const Call counts = [](uTandrel &c) { return c.DEVP2P_GetRecordCounts(); };
    const Call newCounts = [](uTandrel &c) { return c.DEVP2P_GetNewRecordCounts(); };
    const Call clear = [](uTandrel &c) { return c.DEVP2P_ClearRecords(); };
    const Call setNo = [](uTandrel &c) { return c.DEVP2P_SetRecordTheNo(16); };

    // A row streams the call, the expected request, the reply, the event name and the event
    // arguments, in the order of the columns. The reply's FF is the success status, and 34 12 is
    // read low byte first as 0x1234, which is 4660.
    QTest::newRow("30") << counts << expect("30") << termFrame(0x30, 0xFF, "34 12")
                        << QByteArray("EventP2PGetRecordCounts") << QVariantList{4660};
    // The same request may be answered with code 3A, whose count has four bytes. It raises the
    // same event as 30.
    QTest::newRow("3A") << counts << expect("30") << termFrame(0x3A, 0xFF, "34 12 00 00")
                        << QByteArray("EventP2PGetRecordCounts") << QVariantList{4660};
    // The four bytes are taken as a signed 32-bit number, so FF FF FF FF arrives as -1.
    QTest::newRow("3A -1") << counts << expect("30") << termFrame(0x3A, 0xFF, "FF FF FF FF")
                           << QByteArray("EventP2PGetRecordCounts") << QVariantList{-1};
    QTest::newRow("31") << newCounts << expect("31") << termFrame(0x31, 0xFF, "05 00")
                        << QByteArray("EventP2PGetNewRecordCounts") << QVariantList{5};
    QTest::newRow("3B") << newCounts << expect("31") << termFrame(0x3B, 0xFF, "00 00 01 00")
                        << QByteArray("EventP2PGetNewRecordCounts") << QVariantList{65536};
    QTest::newRow("34") << clear << expect("34") << termFrame(0x34, 0xFF, "")
                        << QByteArray("EventP2PClearRecords") << QVariantList{};
    QTest::newRow("39") << setNo << expect("39", "10 00") << termFrame(0x39, 0xFF, "10 00")
                        << QByteArray("EventP2PSetRecordTheNo") << QVariantList{16};

    // Status 01 turns the reply into EventError. Its arguments are the reply code in decimal (0x30
    // is 48), the name of the event that success would have raised, the first data byte as detail
    // text, and a description, left empty here.
    QTest::newRow("30 failure") << counts << expect("30") << termFrame(0x30, 0x01, "02")
                                << QByteArray("EventError")
                                << errorArgs(48, "EventP2PGetRecordCounts", "02", {});
    // The error carries the code of the reply, 0x3A or 58, and not the 0x30 that was requested.
    QTest::newRow("3A failure") << counts << expect("30") << termFrame(0x3A, 0x01, "02")
                                << QByteArray("EventError")
                                << errorArgs(58, "EventP2PGetRecordCounts", "02", {});
    QTest::newRow("31 failure") << newCounts << expect("31") << termFrame(0x31, 0x01, "02")
                                << QByteArray("EventError")
                                << errorArgs(49, "EventP2PGetNewRecordCounts", "02", {});
    QTest::newRow("3B failure") << newCounts << expect("31") << termFrame(0x3B, 0x01, "02")
                                << QByteArray("EventError")
                                << errorArgs(59, "EventP2PGetNewRecordCounts", "02", {});
    QTest::newRow("34 failure") << clear << expect("34") << termFrame(0x34, 0x01, "02")
                                << QByteArray("EventError")
                                << errorArgs(52, "EventP2PClearRecords", "02", {});
    // Here the index follows the detail byte: 01 is the detail, and 10 00 is read as 16 and
    // becomes the description.
    QTest::newRow("39 failure") << setNo << expect("39", "10 00") << termFrame(0x39, 0x01, "01 10 00")
                                << QByteArray("EventError")
                                << errorArgs(57, "EventP2PSetRecordTheNo", "01", QStringLiteral("16"));
}

void TestRecords::roundTrips()
{
    roundTripRow(false);
}

void TestRecords::countsStoredBeforeEvent_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QByteArray>("event");
    QTest::addColumn<int>("expected");

    QTest::newRow("30") << 0x30 << "34 12" << QByteArray("EventP2PGetRecordCounts") << 4660;
    QTest::newRow("3A") << 0x3A << "FF FF FF FF" << QByteArray("EventP2PGetRecordCounts") << -1;
    QTest::newRow("31") << 0x31 << "05 00" << QByteArray("EventP2PGetNewRecordCounts") << 5;
    QTest::newRow("3B") << 0x3B << "07 00 00 00" << QByteArray("EventP2PGetNewRecordCounts") << 7;
    QTest::newRow("39") << 0x39 << "10 00" << QByteArray("EventP2PSetRecordTheNo") << 16;
}

void TestRecords::countsStoredBeforeEvent()
{
    QFETCH(int, code);
    QFETCH(QString, data);
    QFETCH(QByteArray, event);
    QFETCH(int, expected);

    Rig rig;
    QVERIFY(rig.ready());
    // A start value that no row expects, so the comparison fails if the handler did not run.
    int seen = 12345;
    // Read the property inside the host's handler, as the hosts do.
    auto read = [&rig, &seen](int) { seen = rig.ctl.property("TotalRecordCounts").toInt(); };
    // Without a context object Qt calls the functor directly during the emit. The count therefore
    // has to be stored before the signal is raised, or seen would get the old value.
    QObject::connect(&rig.ctl, &uTandrel::EventP2PGetRecordCounts, read);
    QObject::connect(&rig.ctl, &uTandrel::EventP2PGetNewRecordCounts, read);
    QObject::connect(&rig.ctl, &uTandrel::EventP2PSetRecordTheNo, read);

    rig.answer(code, 0xFF, data.toLatin1().constData());
    QVERIFY(rig.waitFor(event.constData()));
    QCOMPARE(seen, expected);
    QCOMPARE(rig.ctl.TotalRecordCounts(), expected);
}

void TestRecords::countsFollowLastReply()
{
    Rig rig;
    QVERIFY(rig.ready());
    rig.answer(0x30, 0xFF, "34 12");
    rig.answer(0x31, 0xFF, "05 00");
    QVERIFY(rig.waitFor("EventP2PGetNewRecordCounts"));
    QCOMPARE(rig.ctl.TotalRecordCounts(), 5);

    // Neither a clear nor a failure touches it; a reply that cannot be read neither.
    rig.answer(0x34, 0xFF, "");
    // The failure data holds 34 12 behind the detail byte, so a handler that stored a count before
    // looking at the status would leave something other than 5.
    rig.answer(0x30, 0x01, "02 34 12");
    rig.answer(0x39, 0x01, "01");
    // Written out by hand because the count 3G12 is not hex. Unlike the two failures before it,
    // this reply raises no event and accounts for the one beep counted below.
    rig.answer(FakeTerminal::frameText(QStringLiteral("0011223344ABFFFF30FF3G12"), QString(48, QLatin1Char('0'))));
    QVERIFY(rig.settle());
    // The unreadable reply is absent from the list. EventP2PGetTime appears with settle() and
    // stands last, behind the replies under test; no reply sent by this test itself would raise
    // it.
    QCOMPARE(rig.events(), (QStringList{"EventP2PGetRecordCounts", "EventP2PGetNewRecordCounts",
                                        "EventP2PClearRecords", "EventError", "EventError",
                                        "EventP2PGetTime"}));
    QCOMPARE(rig.ctl.TotalRecordCounts(), 5);
    QCOMPARE(rig.beeps, 1);
}

void TestRecords::recordRequestsHaveNoReply()
{
    Rig rig;
    QVERIFY(rig.ready());
    QCOMPARE(rig.ctl.DEVP2P_GetRecord(), QStringLiteral("OK"));
    QCOMPARE(rig.ctl.DEVP2P_GetRecordsBlock(), QStringLiteral("OK"));
    QCOMPARE(rig.ctl.DEVP2P_GetRecordTheNo(258), QStringLiteral("OK"));
    QVERIFY(rig.term.waitForRequests(3));
    QCOMPARE(rig.sentRequest(0), QStringLiteral("00 11 22 33 44 AB FF FF 33 00"));
    QCOMPARE(rig.sentRequest(1), expect("35"));
    QCOMPARE(rig.sentRequest(2), expect("32", "02 01"));

    // These codes raise no event even with the success status and data: after settle() the list
    // holds nothing but its closing EventP2PGetTime.
    for (int code : {0x32, 0x33, 0x35})
        rig.answer(code, 0xFF, "01 02 03 04");
    QVERIFY(rig.settle());
    QCOMPARE(rig.events(), QStringList{QStringLiteral("EventP2PGetTime")});
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRecords)
#include "test_records.moc"
