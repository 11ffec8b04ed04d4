// POS parameter commands: request bytes, refused arguments, and the replies through the fake
// terminal.
#include <QTest>

#include <functional>

#include "link/uTandrelDispatch.h"
#include "protocol/CommandTable.h"
#include "protocol/requests/PosRequests.h"
#include "tests/commands/RequestCheck.h"
#include "tests/commands/RoundTrip.h"

namespace {

const QString kMac = QStringLiteral("0A1B2C3D4E5F");

QVariant array(const QList<int> &values)
{
    return QVariant::fromValue(values);
}

QByteArray header(quint8 code)
{
    return payloadHeader("0A1B2C3D4E5F", code);
}

const QList<int> kMoney = {100, 200, 300, 400, 500, 600, 700, 70000};
const QByteArray kMoneyBytes = hex("64000000 C8000000 2C010000 90010000 F4010000 58020000 BC020000 70110100");
const QList<int> kPrice = {100, 110, 111, 103, 0, 0, 0, 65535};
const QList<int> kPrice2 = {1, 11, 101, 301, 0, 0, 0, 0};
const QByteArray kPriceBytes = hex("6400 6E00 6F00 6700 0000 0000 0000 FFFF");
const QByteArray kPrice2Bytes = hex("0100 0B00 6500 2D01 0000 0000 0000 0000");

QList<int> with(QList<int> list, int index, int value)
{
    list[index] = value;
    return list;
}

} // namespace

class TestPos : public QObject
{
    Q_OBJECT

private slots:
    void requestBytes_data();
    void requestBytes();
    void emptyTarget();
    void roundTrips_data();
    void roundTrips();
    void byDispatchNumber();
    void longNameStillOK();
    void matchesCommandTable();
};

void TestPos::requestBytes_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<QByteArray>("expected");

    using namespace req;

    QTest::newRow("work mode 258") << Build([] { return SetPosWorkMode(kMac, 258); })
                                   << header(0xA0) + hex("02 01 00 00");
    QTest::newRow("work mode -1") << Build([] { return SetPosWorkMode(kMac, -1); })
                                  << fails(CallError::Overflow);
    QTest::newRow("card class 3") << Build([] { return SetPosCardClass(kMac, 3); })
                                  << header(0xA1) + hex("03 00 00 00");
    QTest::newRow("card class -1") << Build([] { return SetPosCardClass(kMac, -1); })
                                   << header(0xA1) + hex("FF FF FF FF");
    QTest::newRow("limit in card")
        << Build([] { return SetPosLimitInCard(kMac, QStringLiteral("01000000")); })
        << header(0xA2) + hex("01 00 00 00");
    QTest::newRow("limit in card, extra ignored, cut pair")
        << Build([] { return SetPosLimitInCard(kMac, QStringLiteral("a1b2c3d")); })
        << header(0xA2) + hex("A1 B2 C3 0D");
    QTest::newRow("limit in card, missing pair")
        << Build([] { return SetPosLimitInCard(kMac, QStringLiteral("0100")); })
        << fails(CallError::TypeMismatch);
    QTest::newRow("limit in card, no hex")
        << Build([] { return SetPosLimitInCard(kMac, QStringLiteral("0100000G")); })
        << fails(CallError::TypeMismatch);

    QTest::newRow("parameter") << Build([] { return SetPosParameter(kMac, 5000, 20000, 0, 0); })
                               << header(0xA3) + hex("88130000 204E0000 00000000 00000000");
    QTest::newRow("parameter, reserved") << Build([] { return SetPosParameter(kMac, 0, 0, 1, 65535); })
                                         << header(0xA3) + hex("00000000 00000000 01000000 FFFF0000");
    QTest::newRow("parameter, reserved 65536")
        << Build([] { return SetPosParameter(kMac, 5000, 20000, 65536, 0); })
        << fails(CallError::Overflow);
    QTest::newRow("parameter, negative amount")
        << Build([] { return SetPosParameter(kMac, 5000, -1, 0, 0); }) << fails(CallError::Overflow);

    QTest::newRow("times price") << Build([] { return SetPosTimesPrice(kMac, 500, 0, 0, 0); })
                                 << header(0xA4) + hex("F4010000") + QByteArray(12, '\0');
    QTest::newRow("times price, all four")
        << Build([] { return SetPosTimesPrice(kMac, 1, 2, 3, 65535); })
        << header(0xA4) + hex("01000000 02000000 03000000 FFFF0000");
    QTest::newRow("times price 65536")
        << Build([] { return SetPosTimesPrice(kMac, 100, 400, 65536, 200); })
        << fails(CallError::Overflow);

    QTest::newRow("number name price")
        << Build([] { return SetPosNumberNamePrice(kMac, 1, 1000, QStringLiteral("A\u4E2D")); })
        << header(0xA8) + hex("0100 000000 E803 41D6D0 00");
    QTest::newRow("number name price, empty name")
        << Build([] { return SetPosNumberNamePrice(kMac, 65535, 0, QString()); })
        << header(0xA8) + hex("FFFF 000000 0000 00");
    QTest::newRow("number name price, price 65536")
        << Build([] { return SetPosNumberNamePrice(kMac, 1, 65536, QStringLiteral("A")); })
        << fails(CallError::Overflow);
    QTest::newRow("number name price, number -1")
        << Build([] { return SetPosNumberNamePrice(kMac, -1, 1, QStringLiteral("A")); })
        << fails(CallError::Overflow);

    QTest::newRow("clear list") << Build([] { return ClearPosNumberList(kMac, 3); })
                                << header(0xA9) + hex("03");
    QTest::newRow("clear list 256") << Build([] { return ClearPosNumberList(kMac, 256); })
                                    << fails(CallError::Overflow);

    // Subsidy: four bytes, three unsigned 32-bit fields, eight amounts.
    QTest::newRow("subsidy")
        << Build([] { return SetPosSubsidyParameter(kMac, 1, 15, 31, 0x80, 5000, 20000, 3, kMoney); })
        << header(0xAA) + hex("01 0F 1F 80 88130000 204E0000 03000000") + kMoneyBytes;
    QTest::newRow("subsidy, ten elements")
        << Build([] {
               return SetPosSubsidyParameter(kMac, 0, 0, 0, 0, 0, 0, 0, kMoney + QList<int>{-1, -1});
           })
        << header(0xAA) + hex("00000000 00000000 00000000 00000000") + kMoneyBytes;
    QTest::newRow("subsidy, negative amount")
        << Build([] { return SetPosSubsidyParameter(kMac, 0, 0, 0, 0, 0, 0, 0, with(kMoney, 7, -1)); })
        << fails(CallError::Overflow);
    QTest::newRow("subsidy, negative interval")
        << Build([] { return SetPosSubsidyParameter(kMac, 0, 0, 0, 0, 0, 0, -1, kMoney); })
        << fails(CallError::Overflow);
    QTest::newRow("subsidy, sector 256")
        << Build([] { return SetPosSubsidyParameter(kMac, 0, 256, 0, 0, 0, 0, 0, kMoney); })
        << fails(CallError::Overflow);
    // A short array is refused before any other field is looked at.
    QTest::newRow("subsidy, seven elements")
        << Build([] { return SetPosSubsidyParameter(kMac, 999, 0, 0, 0, 0, 0, 0, kMoney.first(7)); })
        << fails(CallError::IndexOutOfRange);

    // New parameter: the payment-count word takes every bit pattern.
    QTest::newRow("parameter new")
        << Build([] { return SetPosParameterNew(kMac, 1, 1, 0xFF, 7, 5000, -1, 3600, kMoney); })
        << header(0xAB) + hex("01 01 FF 07 88130000 FFFFFFFF 100E0000") + kMoneyBytes;
    QTest::newRow("parameter new, negative limit")
        << Build([] { return SetPosParameterNew(kMac, 0, 0, 0, 0, 0, 0, 0, with(kMoney, 0, -5)); })
        << fails(CallError::Overflow);
    QTest::newRow("parameter new, check 256")
        << Build([] { return SetPosParameterNew(kMac, 0, 0, 256, 0, 0, 0, 0, kMoney); })
        << fails(CallError::Overflow);
    QTest::newRow("parameter new, empty array")
        << Build([] { return SetPosParameterNew(kMac, 0, 0, 999, 0, 0, 0, 0, {}); })
        << fails(CallError::IndexOutOfRange);

    // Time slot: name in four bytes, range or FF FF FF FF, two 16-bit price tables.
    const auto slot = [](const QString &name, const QString &range, const QList<int> &p1 = kPrice,
                         const QList<int> &p2 = kPrice2, int index = 2) {
        return Build([=] { return SetPosTimeCardClassParameter(kMac, index, name, range, p1, p2); });
    };
    const QByteArray prices = kPriceBytes + kPrice2Bytes;
    QTest::newRow("slot, console default")
        << slot(QStringLiteral("\u65E9\u9910"), QStringLiteral("06:00\uFF5E08:59"))
        << header(0xAC) + hex("02 D4E7B2CD 0600083B") + prices;
    QTest::newRow("slot, short name, dash")
        << slot(QStringLiteral("AB"), QStringLiteral("07:30-09:00"))
        << header(0xAC) + hex("02 41420000 071E0900") + prices;
    QTest::newRow("slot, mixed name")
        << slot(QStringLiteral("A\u9910"), QStringLiteral("12:00"))
        << header(0xAC) + hex("02 41B2CD00 0C000C00") + prices;
    QTest::newRow("slot, name cut to four bytes")
        << slot(QStringLiteral("\u65E9\u5348\u665A"), QStringLiteral("00:00-23:59"))
        << header(0xAC) + hex("02 D4E7CEE7 0000173B") + prices;
    QTest::newRow("slot, empty range")
        << slot(QStringLiteral("AB"), QString()) << header(0xAC) + hex("02 41420000 FFFFFFFF") + prices;
    QTest::newRow("slot, range no time")
        << slot(QStringLiteral("AB"), QStringLiteral("24:00-25:00"))
        << header(0xAC) + hex("02 41420000 FFFFFFFF") + prices;
    QTest::newRow("slot, head no time")
        << slot(QStringLiteral("AB"), QStringLiteral("8:30-09:00"))
        << header(0xAC) + hex("02 41420000 FFFFFFFF") + prices;
    QTest::newRow("slot, range as the reply writes it")
        << slot(QStringLiteral("AB"), QStringLiteral("255:255~255:255"))
        << header(0xAC) + hex("02 41420000 FFFFFFFF") + prices;
    QTest::newRow("slot, time not hh:mm")
        << slot(QStringLiteral("AB"), QStringLiteral("8:30")) << fails(CallError::TypeMismatch);
    QTest::newRow("slot, 40-byte name")
        << slot(QString(40, QLatin1Char('N')), QStringLiteral("07:30-09:00"))
        << header(0xAC) + hex("02 4E4E4E4E 071E0900") + prices;
    QTest::newRow("slot, 41-byte name")
        << slot(QString(41, QLatin1Char('N')), QStringLiteral("07:30-09:00"))
        << fails(CallError::IndexOutOfRange);
    QTest::newRow("slot, 21 double-byte characters")
        << slot(QString(21, QChar(0x9910)), QStringLiteral("07:30-09:00"))
        << fails(CallError::IndexOutOfRange);
    QTest::newRow("slot, price 70000 does not wrap")
        << slot(QStringLiteral("AB"), QStringLiteral("07:30-09:00"), with(kPrice, 3, 70000))
        << fails(CallError::Overflow);
    QTest::newRow("slot, price 65536")
        << slot(QStringLiteral("AB"), QStringLiteral("07:30-09:00"), kPrice, with(kPrice2, 7, 65536))
        << fails(CallError::Overflow);
    QTest::newRow("slot, price -65536")
        << slot(QStringLiteral("AB"), QStringLiteral("07:30-09:00"), with(kPrice, 0, -65536))
        << fails(CallError::Overflow);
    QTest::newRow("slot, price -1")
        << slot(QStringLiteral("AB"), QStringLiteral("07:30-09:00"), kPrice, with(kPrice2, 0, -1))
        << fails(CallError::Overflow);
    QTest::newRow("slot, index 256")
        << slot(QStringLiteral("AB"), QStringLiteral("07:30-09:00"), kPrice, kPrice2, 256)
        << fails(CallError::Overflow);
    QTest::newRow("slot, short second table")
        << slot(QString(41, QLatin1Char('N')), QStringLiteral("8:30"), kPrice, kPrice2.first(7), 256)
        << fails(CallError::IndexOutOfRange);
}

void TestPos::requestBytes()
{
    QFETCH(Build, build);
    QFETCH(QByteArray, expected);
    QCOMPARE(requestOutcome(build).toHex(' '), expected.toHex(' '));
}

// The empty target is refused before any other argument is looked at.
void TestPos::emptyTarget()
{
    using namespace req;
    const QString bad = QStringLiteral("bad");
    const QList<int> none;
    const QList<Build> calls = {
        [&] { return SetPosWorkMode(QString(), -1); },
        [&] { return SetPosCardClass(QString(), -1); },
        [&] { return SetPosLimitInCard(QString(), bad); },
        [&] { return SetPosParameter(QString(), -1, -1, -1, -1); },
        [&] { return SetPosTimesPrice(QString(), -1, -1, -1, -1); },
        [&] { return SetPosNumberNamePrice(QString(), -1, -1, bad); },
        [&] { return ClearPosNumberList(QString(), -1); },
        [&] { return SetPosSubsidyParameter(QString(), -1, -1, -1, -1, -1, -1, -1, none); },
        [&] { return SetPosParameterNew(QString(), -1, -1, -1, -1, -1, -1, -1, none); },
        [&] { return SetPosTimeCardClassParameter(QString(), -1, bad, bad, none, none); },
    };
    for (const Build &call : calls)
        QCOMPARE(requestOutcome(call), "text:" + kRemoteMacError.toUtf8());
}

void TestPos::roundTrips_data()
{
    addRoundTripColumns();

    const auto sent = [](int code, const QByteArray &data) {
        return spaced(payloadHeader("0011223344AB", code) + data);
    };
    const auto failure = [](int number, const char *name, const char *description = "") {
        return errorArgs(number, name, "05", QString::fromLatin1(description));
    };

    const auto workMode = Call([](uTandrel &c) { return c.DEVP2P_SetPosWorkMode(258); });
    QTest::newRow("work mode") << workMode << sent(0xA0, hex("02 01 00 00"))
                               << termFrame(0xA0, 0xFF, hex("02 01 00 00"))
                               << QByteArray("EventP2PSetPosWorkMode") << QVariantList{258} << 0;
    QTest::newRow("work mode, all bits") << workMode << sent(0xA0, hex("02 01 00 00"))
                                         << termFrame(0xA0, 0xFF, hex("FF FF FF FF"))
                                         << QByteArray("EventP2PSetPosWorkMode") << QVariantList{-1} << 0;
    QTest::newRow("work mode, failure") << workMode << sent(0xA0, hex("02 01 00 00"))
                                        << termFrame(0xA0, 0x01, hex("05 02 01 00 00"))
                                        << QByteArray("EventError")
                                        << failure(160, "EventP2PSetPosWorkMode") << 0;

    // Masks come back as the frame's characters, in frame order and letter case.
    const auto cardClass = Call([](uTandrel &c) { return c.DEVP2P_SetPosCardClass(3); });
    QTest::newRow("card class") << cardClass << sent(0xA1, hex("03 00 00 00"))
                                << termFrame(0xA1, 0xFF, hex("03 00 00 00"))
                                << QByteArray("EventP2PSetPosCardClass")
                                << QVariantList{QStringLiteral("03000000")} << 0;
    const auto limit = Call([](uTandrel &c) { return c.DEVP2P_SetPosLimitInCard(QStringLiteral("0a0b0c0d")); });
    QTest::newRow("limit in card")
        << limit << sent(0xA2, hex("0A 0B 0C 0D"))
        << FakeTerminal::frameText(QStringLiteral("0011223344ABFFFFA2FF0a0b0c0d"))
        << QByteArray("EventP2PSetPosLimitInCard") << QVariantList{QStringLiteral("0a0b0c0d")} << 0;
    QTest::newRow("limit in card, failure") << limit << sent(0xA2, hex("0A 0B 0C 0D"))
                                            << termFrame(0xA2, 0x02, hex("05")) << QByteArray("EventError")
                                            << failure(162, "EventP2PSetPosLimitInCard") << 0;

    const auto parameter = Call([](uTandrel &c) { return c.DEVP2P_SetPosParameter(5000, 20000, 1, 2); });
    const QString parameterSent = sent(0xA3, hex("88130000 204E0000 01000000 02000000"));
    QTest::newRow("parameter") // the bytes after each 16-bit field are not read
        << parameter << parameterSent << termFrame(0xA3, 0xFF, hex("88130000 204E0000 0100FFFF 0200FFFF"))
        << QByteArray("EventP2PSetPosParameter") << QVariantList{5000, 20000, 1, 2} << 0;
    QTest::newRow("parameter, failure") << parameter << parameterSent << termFrame(0xA3, 0x01, hex("05"))
                                        << QByteArray("EventError")
                                        << failure(163, "EventP2PSetPosParameter") << 0;

    const auto timesPrice = Call([](uTandrel &c) { return c.DEVP2P_SetPosTimesPrice(500, 1, 2, 65535); });
    const QString timesPriceSent = sent(0xA4, hex("F4010000 01000000 02000000 FFFF0000"));
    QTest::newRow("times price")
        << timesPrice << timesPriceSent << termFrame(0xA4, 0xFF, hex("F401FFFF 01000000 02000000 FFFF0000"))
        << QByteArray("EventP2PSetPosTimesPrice") << QVariantList{500, 1, 2, 65535} << 0;
    QTest::newRow("times price, failure") << timesPrice << timesPriceSent << termFrame(0xA4, 0x01, hex("05"))
                                          << QByteArray("EventError")
                                          << failure(164, "EventP2PSetPosTimesPrice") << 0;

    const auto namePrice = Call([](uTandrel &c) {
        return c.DEVP2P_SetPosNumberNamePrice(1, 1000, QStringLiteral("A\u4E2D"));
    });
    const QString namePriceSent = sent(0xA8, hex("0100 000000 E803 41D6D0 00"));
    QTest::newRow("number name price")
        << namePrice << namePriceSent << termFrame(0xA8, 0xFF, hex("0100 000000 E803 41D6D0 00"))
        << QByteArray("EventP2PSetPosNumberNamePrice")
        << QVariantList{1, 1000, QStringLiteral("A\u4E2D")} << 0;
    QTest::newRow("number name price, name of fourteen bytes at most")
        << namePrice << namePriceSent
        << termFrame(0xA8, 0xFF, hex("0100 000000 E803") + QByteArray(20, 'N') + '\0')
        << QByteArray("EventP2PSetPosNumberNamePrice") << QVariantList{1, 1000, QString(14, QLatin1Char('N'))}
        << 0;
    QTest::newRow("number name price, failure")
        << namePrice << namePriceSent << termFrame(0xA8, 0x01, hex("05 0100 000000 E803")) << QByteArray("EventError")
        << failure(168, "EventP2PSetPosNumberNamePrice", "0,0") << 0;

    const auto clearList = Call([](uTandrel &c) { return c.DEVP2P_ClearPosNumberList(3); });
    QTest::newRow("clear list") << clearList << sent(0xA9, hex("03")) << termFrame(0xA9, 0xFF, hex("03"))
                                << QByteArray("EventP2PClearPosNumberList") << QVariantList{3} << 0;
    QTest::newRow("clear list, failure") << clearList << sent(0xA9, hex("03")) << termFrame(0xA9, 0x01, hex("05 03"))
                                         << QByteArray("EventError")
                                         << failure(169, "EventP2PClearPosNumberList", "0") << 0;

    const QByteArray subsidyData = hex("01 0F 1F 80 88130000 204E0000 03000000") + kMoneyBytes;
    const auto subsidy = Call([](uTandrel &c) {
        return c.DEVP2P_SetPosSubsidyParameter(1, 15, 31, 0x80, 5000, 20000, 3, kMoney);
    });
    QTest::newRow("subsidy") << subsidy << sent(0xAA, subsidyData) << termFrame(0xAA, 0xFF, subsidyData)
                             << QByteArray("EventP2PSetPosSubsidyParameter")
                             << QVariantList{1, 15, 31, 0x80, 5000, 20000, 3, array(kMoney)} << 0;
    QTest::newRow("subsidy, failure") << subsidy << sent(0xAA, subsidyData) << termFrame(0xAA, 0x01, hex("05"))
                                      << QByteArray("EventError")
                                      << failure(170, "EventP2PSetPosSubsidyParameter") << 0;

    const QByteArray newData = hex("01 01 FF 07 88130000 FFFFFFFF 100E0000") + kMoneyBytes;
    const auto parameterNew = Call([](uTandrel &c) {
        return c.DEVP2P_SetPosParameterNew(1, 1, 0xFF, 7, 5000, -1, 3600, kMoney);
    });
    QTest::newRow("parameter new")
        << parameterNew << sent(0xAB, newData)
        << termFrame(0xAB, 0xFF, newData.left(newData.size() - 4) + hex("FFFFFF7F"))
        << QByteArray("EventP2PSetPosParameterNew")
        << QVariantList{1, 1, 255, 7, 5000, -1, 3600, array(with(kMoney, 7, 2147483647))} << 0;
    QTest::newRow("parameter new, cut short") // d40 on lies in "00TAIL"
        << parameterNew << sent(0xAB, newData) << termFrame(0xAB, 0xFF, newData.left(16))
        << QByteArray() << QVariantList{} << 1;
    QTest::newRow("parameter new, failure")
        << parameterNew << sent(0xAB, newData) << termFrame(0xAB, 0x01, hex("05"))
        << QByteArray("EventError") << failure(171, "EventP2PSetPosParameterNew") << 0;

    const auto slot = Call([](uTandrel &c) {
        return c.DEVP2P_SetPosTimeCardClassParameter(2, QStringLiteral("\u65E9\u9910"),
                                                     QStringLiteral("07:30\uFF5E09:00"), kPrice, kPrice2);
    });
    const QByteArray slotData = hex("02 D4E7B2CD 071E0900") + kPriceBytes + kPrice2Bytes;
    QTest::newRow("slot") << slot << sent(0xAC, slotData) << termFrame(0xAC, 0xFF, slotData)
                          << QByteArray("EventP2PSetPosTimeCardClassParameter")
                          << QVariantList{2, QStringLiteral("\u65E9\u9910"), QStringLiteral("07:30~09:00"),
                                          array(kPrice), array(kPrice2)}
                          << 0;
    QTest::newRow("slot, no range, short name")
        << slot << sent(0xAC, slotData)
        << termFrame(0xAC, 0xFF, hex("07 41420000 FFFFFFFF") + kPriceBytes + kPrice2Bytes)
        << QByteArray("EventP2PSetPosTimeCardClassParameter")
        << QVariantList{7, QStringLiteral("AB"), QStringLiteral("255:255~255:255"), array(kPrice),
                        array(kPrice2)}
        << 0;
    QTest::newRow("slot, failure") << slot << sent(0xAC, slotData) << termFrame(0xAC, 0x01, hex("05"))
                                   << QByteArray("EventError")
                                   << failure(172, "EventP2PSetPosTimeCardClassParameter") << 0;
}

void TestPos::roundTrips()
{
    roundTripRow();
}

// Hosts call by number with arrays in variants; a refused call comes back as its error
// and sends nothing.
void TestPos::byDispatchNumber()
{
    Rig rig;
    QVERIFY(rig.ready());
    const auto &table = tandrel::dispatchTable();

    QVariantList args{2, QStringLiteral("AB"), QStringLiteral("07:30-09:00"), array(kPrice),
                      array(kPrice2 + QList<int>{-1})};
    dispatch::Result r = dispatch::invoke(&rig.ctl, table, 0x6003003F, args);
    QVERIFY(r.ok);
    QCOMPARE(r.value.toString(), QStringLiteral("OK"));
    QVERIFY(rig.term.waitForRequests(1));
    QCOMPARE(rig.sentRequest(0),
             spaced(hex("0011223344AB FFFF AC 00 02 41420000 071E0900") + kPriceBytes + kPrice2Bytes));

    QVariantList shortArray{0, 0, 0, 0, 0, 0, 0, array(kMoney.first(7))};
    r = dispatch::invoke(&rig.ctl, table, 0x6003003D, shortArray);
    QVERIFY(!r.ok);
    QCOMPARE(r.errorNumber, int(CallError::IndexOutOfRange));

    QVariantList wideSlotPrice{2, QStringLiteral("AB"), QStringLiteral("07:30-09:00"),
                               array(with(kPrice, 0, 70000)), array(kPrice2)};
    r = dispatch::invoke(&rig.ctl, table, 0x6003003F, wideSlotPrice);
    QVERIFY(!r.ok);
    QCOMPARE(r.errorNumber, int(CallError::Overflow));

    QVERIFY(rig.term.noMoreThan(1));
    QVERIFY(rig.events().isEmpty());
}

// A price-list name of 999 bytes makes the longest request the sender takes (18 + 999 = 1017
// bytes); one byte more is refused by the sender, reported as its error, and the call still
// says "OK".
void TestPos::longNameStillOK()
{
    Rig rig;
    QVERIFY(rig.ready());
    QCOMPARE(rig.ctl.DEVP2P_SetPosNumberNamePrice(1, 1000, QString(1000, QLatin1Char('x'))),
             QStringLiteral("OK"));
    QCOMPARE(rig.events(), QStringList{QStringLiteral("EventError")});
    QCOMPARE(rig.log->last("EventError").at(1).toString(), QStringLiteral("EventUDPSendP2P"));

    QCOMPARE(rig.ctl.DEVP2P_SetPosNumberNamePrice(1, 1000, QString(999, QLatin1Char('x'))),
             QStringLiteral("OK"));
    QVERIFY(rig.term.waitForRequests(1));
    const QByteArray sent = rig.term.requests().at(0).bytes;
    QCOMPARE(sent.size(), 1017);
    QCOMPARE(sent.mid(8, 9).toHex(' '), hex("A8 00 0100 000000 E803").toHex(' '));
    QCOMPARE(sent.back(), '\0');
    QVERIFY(rig.term.noMoreThan(1));
}

// Each method resolves by its dispatch number and builds a request of its code and length
// (the price list's name adds its bytes).
void TestPos::matchesCommandTable()
{
    using namespace req;
    const QList<int> zeros(8, 0);
    const QList<QPair<const char *, Build>> methods = {
        {"DEVP2P_SetPosWorkMode", [] { return SetPosWorkMode(kMac, 0); }},
        {"DEVP2P_SetPosCardClass", [] { return SetPosCardClass(kMac, 0); }},
        {"DEVP2P_SetPosLimitInCard", [] { return SetPosLimitInCard(kMac, QStringLiteral("00000000")); }},
        {"DEVP2P_SetPosParameter", [] { return SetPosParameter(kMac, 0, 0, 0, 0); }},
        {"DEVP2P_SetPosTimesPrice", [] { return SetPosTimesPrice(kMac, 0, 0, 0, 0); }},
        {"DEVP2P_SetPosNumberNamePrice", [] { return SetPosNumberNamePrice(kMac, 0, 0, QString()); }},
        {"DEVP2P_ClearPosNumberList", [] { return ClearPosNumberList(kMac, 0); }},
        {"DEVP2P_SetPosSubsidyParameter", [=] { return SetPosSubsidyParameter(kMac, 0, 0, 0, 0, 0, 0, 0, zeros); }},
        {"DEVP2P_SetPosParameterNew", [=] { return SetPosParameterNew(kMac, 0, 0, 0, 0, 0, 0, 0, zeros); }},
        {"DEVP2P_SetPosTimeCardClassParameter",
         [=] { return SetPosTimeCardClassParameter(kMac, 0, QString(), QString(), zeros, zeros); }},
    };
    for (const auto &[name, build] : methods) {
        checkCommandRow(name, build);
        if (QTest::currentTestFailed())
            return;
    }
}

QTEST_GUILESS_MAIN(TestPos)
#include "test_pos.moc"
