// The consumption settings page end to end: fields filled, button clicked, request bytes on
// the fake terminal's wire; refused fields and values; the period frame and the hidden frames.

#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

#include <functional>

#include "console/main_window/PosPanel.h"
#include "console/widgets/Inputs.h"
#include "tests/console/ConsoleRig.h"
#include "tests/console/test_pos_support.h"

using namespace pos_test;

namespace {

QByteArray zeros(int n)
{
    return QByteArray(n, '\0');
}

FlexGrid *grid(ConsoleRig &rig, const char *name)
{
    return rig.find<FlexGrid>(QString::fromLatin1(name));
}

} // namespace

// Lets QtTest store a std::function in a data column, so addColumn and QFETCH can carry a row's
// setup step. The macro specialises a Qt template, so it has to stand outside the unnamed
// namespace and before the first use of the type.
Q_DECLARE_METATYPE(Setup)

class TestPosPanel : public QObject
{
    Q_OBJECT
private slots:
    // QtTest pairs a slot with its _data slot by name: the _data one fills the table and the other
    // then runs once for each row. Renaming one without the other breaks the pair.
    void sends_data();
    void sends();
    void emptyAndLetterCountsShowZeroAfterTheClick();
    void refusals_data();
    void refusals();
    void periodFrameFollowsTheTransactionMode();
    void activationChoosesTheSubsidyEntries();
};

// The data column holds just the payload, which sends() compares from byte 10 of the request.
// Numbers wider than a byte are written low byte first, so 5000 (0x1388) appears as 88 13 00 00.
void TestPosPanel::sends_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("data");

    // For rows that send what the page holds when it opens, which pins the default values of the
    // fields.
    const Setup none = [](ConsoleRig &) {};

    QTest::newRow("work mode as the page opens")
        << none << "cmdSetPosWorkMode" << 0xA0 << hex("01 00 00 00");
    // Read low byte first this is 0x01F0. The low four bits drop from 1 to 0 with
    // optPosWorkMode_0, and the other two choices and flags are packed into the bits above.
    QTest::newRow("retail, offline plus real-time, all three flags")
        << Setup([](ConsoleRig &r) {
               r.click("optPosWorkMode_0");
               r.click("optPosMode_2");
               tickBox(r, "chkNoWRAccount");
               tickBox(r, "chkNoWRCard");
               tickBox(r, "chkLockMnue");
           })
        << "cmdSetPosWorkMode" << 0xA0 << hex("F0 01 00 00");
    // 0x41 is the 0x01 of the untouched page plus 0x40 for optPosMode_1.
    QTest::newRow("real-time with period prices")
        << Setup([](ConsoleRig &r) { r.click("optPosMode_1"); }) << "cmdSetPosWorkMode" << 0xA0
        << hex("41 00 00 00");
    // One bit per box, by its index: bit 0 gives 01 and bit 7 gives 80, together 81.
    QTest::newRow("card classes 0 and 7")
        << Setup([](ConsoleRig &r) {
               tickBox(r, "chkCardType_0");
               tickBox(r, "chkCardType_7");
           })
        << "cmdSetPosCardClass" << 0xA1 << hex("81 00 00 00");
    // The last 32 zeros are the eight daily limits, four bytes each. The 8 before them hold the
    // counts and the card interval.
    QTest::newRow("parameters as the page opens")
        << none << "cmdPosParameter" << 0xAB << hex("00 00 00 00 88 13 00 00") + zeros(8 + 32);
    // The grid columns start at 1 but the bits at 0, so ticking columns 1 and 8 gives mask 81. Two
    // counts share a byte with the lower column in the low half: 1 and 2 become 21, 7 and 8 become
    // 87. The limits 100 to 800 follow as 32-bit numbers.
    QTest::newRow("parameters: subsidy purse, passwords 0 and 7, counts 1 to 8, limits")
        << Setup([](ConsoleRig &r) {
               r.click("optPosSelfOrSubsidy_1");
               tickBox(r, "chkPosLeft");
               grid(r, "vsPosParameter_1")->setTextMatrix(0, 1, QStringLiteral("True"));
               grid(r, "vsPosParameter_1")->setTextMatrix(0, 8, QStringLiteral("True"));
               for (int c = 1; c <= 8; ++c) {
                   grid(r, "vsPosParameter_2")->setTextMatrix(0, c, QString::number(c));
                   grid(r, "vsPosParameter_0")->setTextMatrix(1, c, QString::number(c * 100));
               }
               // The blanks around the number are deliberate: the field must still be read as
               // 1200, which is B0 04 00 00.
               setText(r, "txtPosMAXPay", QStringLiteral(" 1200 "));
               setText(r, "txtPosCardInterval", QStringLiteral("3"));
           })
        << "cmdPosParameter" << 0xAB
        << hex("01 01 81 00 B0 04 00 00 21 43 65 87 03 00 00 00"
               " 64 00 00 00 C8 00 00 00 2C 01 00 00 90 01 00 00"
               " F4 01 00 00 58 02 00 00 BC 02 00 00 20 03 00 00");
    // The eight subsidy amounts the page opens with, 10000 to 80000 in steps of 10000. They need
    // 32 bits each, as 70000 (0x11170) no longer fits 16.
    const QByteArray amounts = hex("10 27 00 00 20 4E 00 00 30 75 00 00 40 9C 00 00"
                                   " 50 C3 00 00 60 EA 00 00 70 11 01 00 80 38 01 00");
    QTest::newRow("subsidy as the page opens")
        << none << "cmdPos2" << 0xAA << hex("01 04 0F 81") + zeros(12) + amounts;
    QTest::newRow("subsidy with typed texts that are no entries, sector stepped to its top")
        << Setup([](ConsoleRig &r) {
               r.find<QComboBox>(QStringLiteral("cmbPos2"))->setEditText(QStringLiteral("全部"));
               r.find<QComboBox>(QStringLiteral("cmbPos2Cls"))->setEditText(QStringLiteral("也许"));
               // Twenty steps overshoot the range: the second byte moves from 04 just to 0F, not
               // to 24.
               r.find<inputs::UpDown>(QStringLiteral("UpDown13"))->stepBy(20);
           })
        << "cmdPos2" << 0xAA << hex("00 0F 0F 7F") + zeros(12) + amounts;
    // The payload is the period number, four bytes, the span as start hour, start minute, end hour
    // and end minute (06 00 08 3B is 06:00 to 08:59), then eight 16-bit prices from vsPrice_0 and
    // eight from vsPrice_1.
    QTest::newRow("period 0 as the page opens")
        << none << "cmdSetPosTimesPrice_0" << 0xAC
        << hex("00 D4 E7 B2 CD 06 00 08 3B"
               " 64 00 6E 00 6F 00 67 00 00 00 00 00 00 00 00 00"
               " 01 00 0B 00 65 00 2D 01 00 00 00 00 00 00 00 00");
    QTest::newRow("period 6 as the page opens")
        << none << "cmdSetPosTimesPrice_6" << 0xAC
        << hex("06 43 B2 CD 00 00 00 02 3B"
               " BC 02 02 03 09 03 BF 02 00 00 00 00 00 00 00 00"
               " 07 00 4D 00 C3 02 33 01 00 00 00 00 00 00 00 00");
    // Period n is read from grid row n + 1, so period 1 uses row 2. The blank price is sent as 0
    // rather than refused, 65535 is the largest price that fits and lands in the last two bytes,
    // and 10:30~13:15 becomes 0A 1E 0D 0F.
    QTest::newRow("period 1, a blank price and its own span")
        << Setup([](ConsoleRig &r) {
               grid(r, "vsPrice_0")->setTextMatrix(2, 1, QStringLiteral("   "));
               grid(r, "vsPrice_1")->setTextMatrix(2, 7, QStringLiteral("65535"));
               grid(r, "vsPosTimes")->setTextMatrix(2, 1, QStringLiteral("10:30~13:15"));
           })
        << "cmdSetPosTimesPrice_1" << 0xAC
        << hex("01 D6 D0 B2 CD 0A 1E 0D 0F"
               " C8 00 00 00 DE 00 CB 00 00 00 00 00 00 00 00 00"
               " 02 00 16 00 CA 00 2E 01 00 00 00 00 00 00 FF FF");
    // A span text that can't be read as times is not refused: all four time bytes become FF and
    // the prices are sent as usual.
    QTest::newRow("period whose span is no time range")
        << Setup([](ConsoleRig &r) {
               grid(r, "vsPosTimes")->setTextMatrix(8, 1, QStringLiteral("全天"));
           })
        << "cmdSetPosTimesPrice_7" << 0xAC
        << hex("07 44 B2 CD 00 FF FF FF FF"
               " 20 03 70 03 78 03 23 03 00 00 00 00 00 00 00 00"
               " 08 00 58 00 28 03 34 01 00 00 00 00 00 00 00 00");
    QTest::newRow("hidden: in-card limit, box 0")
        << Setup([](ConsoleRig &r) { tickBox(r, "chkLimitInCard_0"); }) << "cmdSetLimitInCard"
        << 0xA2 << hex("01 00 00 00");
    // The prices 100, 400, 500 and 200 take four bytes each here, yet a value beyond 16 bits is
    // refused, as the last row of refusals_data shows.
    QTest::newRow("hidden: the four old prices")
        << none << "cmdSetPosPrice" << 0xA4 << hex("64 00 00 00 90 01 00 00 F4 01 00 00 C8 00 00 00");
}

void TestPosPanel::sends()
{
    QFETCH(Setup, setup);
    QFETCH(QString, button);
    QFETCH(int, code);
    QFETCH(QByteArray, data);

    ConsoleRig rig(1);
    QVERIFY(rig.ok);
    setup(rig);
    QVERIFY(rig.click(button));
    QVERIFY(rig.term(1).waitForRequests(1));
    const RecordedRequest &r = rig.term(1).requests().first();
    QCOMPARE(r.code, code);
    // A request starts with the terminal's six MAC bytes. The four bytes after them are not
    // checked here, and the payload begins at byte 10.
    QCOMPARE(r.bytes.left(6).toHex().toUpper(), ConsoleRig::macFor(1).toLatin1());
    QCOMPARE(r.bytes.mid(10).toHex(' ').toUpper(), data.toHex(' ').toUpper());
    // Checked after the first request has arrived, so one click that sent twice would fail here.
    QVERIFY(rig.term(1).noMoreThan(1));
    QCOMPARE(rig.cell(1, frmPellix::colMessage), kBusy);
    QCOMPARE(rig.boxes.count(), 0);
}

// Unlike the pay limit, a count that is empty or holds letters is taken as 0, and the click writes
// that 0 back into the grid so the page shows what was sent.
void TestPosPanel::emptyAndLetterCountsShowZeroAfterTheClick()
{
    ConsoleRig rig(1);
    QVERIFY(rig.ok);
    FlexGrid *counts = grid(rig, "vsPosParameter_2");
    counts->setTextMatrix(0, 1, QString());
    counts->setTextMatrix(0, 2, QStringLiteral("abc"));
    counts->setTextMatrix(0, 3, QStringLiteral("15"));
    QVERIFY(rig.click("cmdPosParameter"));
    QVERIFY(rig.term(1).waitForRequests(1));
    // Byte 18 is payload byte 8, where the counts start. Columns 1 and 2 give 00. Column 3 holds
    // 15, the most four bits can carry, and with the untouched column 4 gives 0F.
    QCOMPARE(rig.term(1).requests().first().bytes.mid(18, 4), hex("00 0F 00 00"));
    QCOMPARE(counts->textMatrix(0, 1), QStringLiteral("0"));
    QCOMPARE(counts->textMatrix(0, 2), QStringLiteral("0"));
    QCOMPARE(counts->textMatrix(0, 3), QStringLiteral("15"));
    QCOMPARE(grid(rig, "vsPosParameter_1")->textMatrix(0, 4), QStringLiteral("False"));
}

void TestPosPanel::refusals_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("button");
    // Each is told in a box before any row is marked, and nothing is sent.

    QTest::newRow("pay limit holding letters")
        << Setup([](ConsoleRig &r) { setText(r, "txtPosMAXPay", QStringLiteral("5千")); })
        << "cmdPosParameter";
    QTest::newRow("fen price with a fraction")
        << Setup([](ConsoleRig &r) { grid(r, "vsPrice_0")->setTextMatrix(1, 0, QStringLiteral("1.5")); })
        << "cmdSetPosTimesPrice_0";
    // An empty daily limit is refused, while a blank price or an empty count is sent as 0.
    QTest::newRow("empty daily limit")
        << Setup([](ConsoleRig &r) { grid(r, "vsPosParameter_0")->setTextMatrix(1, 1, QString()); })
        << "cmdPosParameter";
    QTest::newRow("negative pay limit")
        << Setup([](ConsoleRig &r) { setText(r, "txtPosMAXPay", QStringLiteral("-1")); })
        << "cmdPosParameter";
    QTest::newRow("count that does not fit four bits")
        << Setup([](ConsoleRig &r) { grid(r, "vsPosParameter_2")->setTextMatrix(0, 3, QStringLiteral("16")); })
        << "cmdPosParameter";
    QTest::newRow("price beyond 16 bits")
        << Setup([](ConsoleRig &r) { grid(r, "vsPrice_1")->setTextMatrix(1, 0, QStringLiteral("65536")); })
        << "cmdSetPosTimesPrice_0";
    // 2147483648 is 2^31, one past the largest signed 32-bit number, so the signed range is the
    // limit.
    QTest::newRow("subsidy amount beyond 32 bits")
        << Setup([](ConsoleRig &r) { grid(r, "vsPos2Money")->setTextMatrix(1, 8, QStringLiteral("2147483648")); })
        << "cmdPos2";
    QTest::newRow("subsidy day beyond a byte")
        << Setup([](ConsoleRig &r) { setText(r, "txtPOS2_1", QStringLiteral("256")); })
        << "cmdPos2";
    QTest::newRow("old price beyond 16 bits")
        << Setup([](ConsoleRig &r) { setText(r, "txtPosOrderMoney4", QStringLiteral("70000")); })
        << "cmdSetPosPrice";
}

void TestPosPanel::refusals()
{
    QFETCH(Setup, setup);
    QFETCH(QString, button);

    // Two terminals, so that the single box expected below also proves the refusal is told once
    // and not once per terminal.
    ConsoleRig rig(2);
    QVERIFY(rig.ok);
    setup(rig);
    QVERIFY(rig.click(button));
    for (int row = 1; row <= 2; ++row) {
        QVERIFY(rig.term(row).noMoreThan(0));
        QCOMPARE(rig.cell(row, frmPellix::colMessage), QString());
    }
    QCOMPARE(rig.boxes.count(), 1);
}

void TestPosPanel::periodFrameFollowsTheTransactionMode()
{
    ConsoleRig rig(1);
    QVERIFY(rig.ok);
    auto *frame = rig.find<QGroupBox>(QStringLiteral("frPayTimes"));
    // isHidden() tells whether the widget itself was hidden, whatever its parents' state, so the
    // check doesn't depend on the page being on screen.
    QVERIFY(frame && !frame->isHidden());
    QVERIFY(rig.find<QWidget>(QStringLiteral("optPosWorkMode_2"))->isHidden());
    QVERIFY(rig.find<QWidget>(QStringLiteral("Frame15"))->isHidden());
    QVERIFY(rig.find<QWidget>(QStringLiteral("Frame19"))->isHidden());

    QVERIFY(rig.click("optPosWorkMode_0"));
    QVERIFY(frame->isHidden());
    QVERIFY(rig.click("optPosWorkMode_1"));
    QVERIFY(!frame->isHidden());
    // This option is hidden on the page, yet choosing it must still hide the period frame. Mode 1
    // is the one that shows it.
    QVERIFY(rig.click("optPosWorkMode_2"));
    QVERIFY(frame->isHidden());
    // Nothing is sent by choosing a mode.
    QVERIFY(rig.term(1).noMoreThan(0));
}

void TestPosPanel::activationChoosesTheSubsidyEntries()
{
    ConsoleRig rig(1);
    QVERIFY(rig.ok);
    auto *pos2 = rig.find<QComboBox>(QStringLiteral("cmbPos2"));
    auto *cls = rig.find<QComboBox>(QStringLiteral("cmbPos2Cls"));
    QCOMPARE(pos2->currentText(), QStringLiteral("禁用"));
    QCOMPARE(cls->currentText(), QStringLiteral("是"));
    // Both boxes are moved off their opening entries first. Otherwise the checks after
    // OnFormActivate() would pass even if it did nothing.
    pos2->setCurrentIndex(2);
    cls->setCurrentIndex(0);
    rig.window().OnFormActivate();
    QCOMPARE(pos2->currentIndex(), 0);
    QCOMPARE(cls->currentIndex(), 1);
}

QTEST_MAIN(TestPosPanel)
#include "test_pos_panel.moc"
