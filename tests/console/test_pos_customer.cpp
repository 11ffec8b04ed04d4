// The customer panel and the card-sector tools end to end: request bytes on the fake
// terminal's wire, the validity-period card with its retry timer, the sector read and write,
// preset sector keys from the settings, refused values.

#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <functional>

#include "console/main_window/CustomerPanel.h"
#include "console/main_window/SectorToolsPanel.h"
#include "console/widgets/Inputs.h"
#include "tests/console/ConsoleRig.h"
#include "tests/console/test_pos_support.h"
#include "tests/support/FixedClock.h"

using namespace pos_test;

namespace {

// Looks the widget up as a plain QWidget, so one helper reads line edits, mask boxes and the
// sector data box alike.
QString textOf(ConsoleRig &rig, const char *name)
{
    return inputs::textOf(rig.find<QWidget>(QString::fromLatin1(name)));
}

// The data bytes of the one request terminal `row` received after a click.
QByteArray clickAndRead(ConsoleRig &rig, const QString &button, int code, int row = 1)
{
    // Earlier requests are dropped first, so that first() below is the request this click caused.
    // This lets a test call the helper several times on one rig.
    rig.term(row).clear();
    // A failure comes back as text instead of an assertion, because QCOMPARE only leaves the
    // function it stands in. The caller's comparison with the expected bytes then fails and shows
    // the reason.
    if (!rig.click(button) || !rig.term(row).waitForRequests(1))
        return "nothing sent";
    const RecordedRequest r = rig.term(row).requests().first();
    if (r.code != code)
        return "code " + QByteArray::number(r.code, 16);
    // The first ten bytes of the recorded request are skipped. What is left is compared whole, so
    // a missing or surplus data byte fails the test.
    return r.bytes.mid(10);
}

// 32 digits and 64 times F make 96 hex digits, which is 48 bytes. The text is compared with the
// box exactly, so the lower case letters matter.
const QString kInitialSector =
    QStringLiteral("2494223c0199449359869a89937b6822") + QString(64, QLatin1Char('F'));

// 2024-01-11 19:06:40 on the terminals' clock, 0x65A03C40.
constexpr qint64 kBegin = 1705000000;

} // namespace

// Lets QTest keep a Setup in a table column and lets QFETCH take it out again. It has to stand
// outside any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(Setup)

class TestPosCustomer : public QObject
{
    Q_OBJECT
private slots:
    void sends_data();
    void sends();
    void thresholdBoxesShowWhatWasSent();
    void refusals_data();
    void refusals();
    void validityAddThenDeleteNameOnePeriod();
    void validitySecondsWithoutNumberLast300();
    void sectorToolsNeedACardNumber();
    void sectorReadEmptiesTheDataUntilTheAnswer();
    void sectorWriteRefusesIncompleteData();
    void presetKeysComeFromTheSettingsUnderNames();
};

// Each row prepares the panel, names a button and gives the request code and the complete data
// that must follow. The panel's opening state is part of the expectation wherever the setup is
// `none`.
void TestPosCustomer::sends_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("data");

    // Declared as Setup rather than auto because QTest checks that a streamed value has exactly
    // the column's type. A bare lambda has its own type, which is why the other rows wrap theirs
    // in Setup(...).
    const Setup none = [](ConsoleRig &) {};
    auto all255 = [](ConsoleRig &r) {
        // The temporary strings live until the end of the whole setText call, so the pointer from
        // constData() stays valid for its duration.
        for (int i = 0; i < 4; ++i)
            setText(r, QStringLiteral("txtADThreshold_%1").arg(i).toLatin1().constData(),
                    QStringLiteral("255"));
    };

    // One byte for each box in box order: 10, 0, 10, 0.
    QTest::newRow("thresholds as the panel opens") << none << "cmdADThreshold" << 0xA1
                                                   << hex("0A 00 0A 00");
    QTest::newRow("thresholds all 255") << Setup(all255) << "cmdADThreshold" << 0xA1
                                        << hex("FF FF FF FF");
    QTest::newRow("reading parameters as the panel opens") << none << "cmdSetReadMode" << 0xA0
                                                           << hex("20 00 00 00");
    // The first byte is 0x20 from the opening state plus 2 for the chosen option, the second is
    // the typed 5, and the third has one bit for each ticked box, 1+2+4+8 = 0x0F.
    QTest::newRow("custom B, custom number 5, all four customer boxes")
        << Setup([](ConsoleRig &r) {
               r.click("optReadMode_2");
               setText(r, "txtReadmode", QStringLiteral("5"));
               tickBox(r, "chkVemraLockMnue");
               tickBox(r, "chkVemraLEDOn");
               tickBox(r, "chkVemraKeyNoBeep");
               tickBox(r, "chkVemraNoNeedPushOnKey");
           })
        << "cmdSetReadMode" << 0xA0 << hex("22 05 0F 00");
    QTest::newRow("module report sector") << none << "cmdSetCardSysInfor" << 0x75
                                          << hex("00 01 05 03 06 06 00");
    // The box opens at 6, as the row above shows. Ten steps down would give -4, but the value
    // stops at 0, and both bytes that carried 06 change together.
    QTest::newRow("module report sector stepped to 0")
        << Setup([](ConsoleRig &r) { r.find<inputs::UpDown>(QStringLiteral("UpDown12"))->stepBy(-10); })
        << "cmdSetCardSysInfor" << 0x75 << hex("00 01 05 03 00 00 00");
    QTest::newRow("clear module settings") << none << "cmdClearCardSys" << 0x77 << hex("00");
    QTest::newRow("first published key") << none << "cmdSetCardFanKey" << 0x70
                                         << hex("00 06 FF FF FF FF FF FF 00");
    // Digits typed in lower case give the same key bytes, and the ticked box turns the last byte
    // from 00 into 01.
    QTest::newRow("typed key, kept in the module")
        << Setup([](ConsoleRig &r) {
               r.find<QComboBox>(QStringLiteral("cmbKey"))->setEditText(QStringLiteral("a1b2c3d4e5f6"));
               tickBox(r, "chkTempDW");
           })
        << "cmdSetCardFanKey" << 0x70 << hex("00 06 A1 B2 C3 D4 E5 F6 01");
    // 2875432402 is 0xAB639DD2 and goes out low byte first. It is above 2^31, so this row also
    // covers a number that is negative as a signed 32-bit value. The second entry of the key list
    // gives the closing BB.
    QTest::newRow("sector read with KEYB")
        << Setup([](ConsoleRig &r) {
               setText(r, "txtCardSN", QStringLiteral("2875432402"));
               r.find<QComboBox>(QStringLiteral("cmbKeyAB"))->setCurrentIndex(1);
           })
        << "cmdGetCardFanData" << 0x71 << hex("00 D2 9D 63 AB 06 BB");
    // Card number 12 becomes 0C 00 00 00, entry 6 of the key list gives FF, and the 48 bytes of
    // the data box follow unchanged.
    QTest::newRow("sector write of the initial data")
        << Setup([](ConsoleRig &r) {
               setText(r, "txtCardSN", QStringLiteral("12"));
               r.find<QComboBox>(QStringLiteral("cmbKeyAB"))->setCurrentIndex(6);
           })
        << "cmdSetCardFanData" << 0x72
        << hex("00 0C 00 00 00 06 FF") + QByteArray::fromHex(kInitialSector.toLatin1());
    QTest::newRow("hidden voice frame") << none << "cmdTTLSend" << 0xBC
                                        << hex("00 01 0A 0A FD 00 07 01 01 C4 FA BA C3 BD");
}

void TestPosCustomer::sends()
{
    QFETCH(Setup, setup);
    QFETCH(QString, button);
    QFETCH(int, code);
    QFETCH(QByteArray, data);

    ConsoleRig rig(1);
    QVERIFY(rig.ok);
    setup(rig);
    // Both sides are turned into spaced hex so that a mismatch is readable. An error text from
    // clickAndRead also appears as hex here, as the codes of its letters.
    QCOMPARE(clickAndRead(rig, button, code).toHex(' ').toUpper(), data.toHex(' ').toUpper());
    // clickAndRead waits for at least one request; this makes sure that the click did not send a
    // second.
    QVERIFY(rig.term(1).noMoreThan(1));
    QCOMPARE(rig.cell(1, frmPellix::colMessage), kBusy);
    QCOMPARE(rig.boxes.count(), 0);
}

// Text that is no number is sent as 0, and the box is rewritten to 0 so that the operator sees the
// value that went out. A valid entry stays as typed.
void TestPosCustomer::thresholdBoxesShowWhatWasSent()
{
    ConsoleRig rig(1);
    QVERIFY(rig.ok);
    setText(rig, "txtADThreshold_0", QStringLiteral("ab"));
    setText(rig, "txtADThreshold_3", QStringLiteral("128"));
    // Boxes 1 and 2 still hold their opening 0 and 10, so the bytes are 0 for "ab", 0, 10 and 128.
    QCOMPARE(clickAndRead(rig, QStringLiteral("cmdADThreshold"), 0xA1), hex("00 00 0A 80"));
    QCOMPARE(textOf(rig, "txtADThreshold_0"), QStringLiteral("0"));
    QCOMPARE(textOf(rig, "txtADThreshold_3"), QStringLiteral("128"));
}

// Two kinds of refusal are told apart by `told`. With true, one message box appears and the rows
// stay untouched; with false, no box appears but the rows show kBusy. In neither case is anything
// sent.
void TestPosCustomer::refusals_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("told"); // a box says which field cannot be sent; else rows red

    QTest::newRow("threshold beyond a byte")
        << Setup([](ConsoleRig &r) { setText(r, "txtADThreshold_1", QStringLiteral("256")); })
        << "cmdADThreshold" << true;
    QTest::newRow("custom number beyond a byte")
        << Setup([](ConsoleRig &r) { setText(r, "txtReadmode", QStringLiteral("256")); })
        << "cmdSetReadMode" << true;
    // Letters are refused here, while the same letters in a threshold box count as 0.
    QTest::newRow("custom number holding letters")
        << Setup([](ConsoleRig &r) { setText(r, "txtReadmode", QStringLiteral("x")); })
        << "cmdSetReadMode" << true;
    QTest::newRow("validity card number holding letters")
        << Setup([](ConsoleRig &r) { setText(r, "txtCardIDVemra", QStringLiteral("1a")); })
        << "cmdCardLife" << true;
    // 6442450944 is 2^32 + 2^31. Taking 2^32 away once leaves 2147483648, still one above the
    // largest signed 32-bit value. 4294967295, in contrast, is accepted and becomes -1.
    QTest::newRow("validity card number beyond 32 bits")
        << Setup([](ConsoleRig &r) { setText(r, "txtCardIDVemra", QStringLiteral("6442450944")); })
        << "cmdCardLife" << true;
    // 1705000000 + 2147483647 = 3852483647, which no longer fits a signed 32-bit count, although
    // the length alone does.
    QTest::newRow("validity end past the 32-bit count")
        << Setup([](ConsoleRig &r) { setText(r, "txtSecond", QStringLiteral("2147483647")); })
        << "cmdCardLife" << true;
    // A delete takes its period from the boxes, and before a first add there is none in them.
    QTest::newRow("delete with no begin time in the box")
        << Setup([](ConsoleRig &r) { r.click("optDel_1"); }) << "cmdCardLife" << true;
    QTest::newRow("short key")
        << Setup([](ConsoleRig &r) {
               r.find<QComboBox>(QStringLiteral("cmbKey"))->setEditText(QStringLiteral("FFFF"));
           })
        << "cmdSetCardFanKey" << false;
    QTest::newRow("sector card number beyond 32 bits")
        << Setup([](ConsoleRig &r) { setText(r, "txtCardSN", QStringLiteral("99999999999")); })
        << "cmdGetCardFanData" << true;
}

void TestPosCustomer::refusals()
{
    QFETCH(Setup, setup);
    QFETCH(QString, button);
    QFETCH(bool, told);

    // Set before the rig exists and kept until the end, so the period in the 32-bit row is
    // reckoned from kBegin and not from the real time.
    FixedClock clock(kBegin);
    // Two terminals, so that a refusal is seen to hold for each row and not just the first.
    ConsoleRig rig(2);
    QVERIFY(rig.ok);
    setup(rig);
    QVERIFY(rig.click(button));
    for (int row = 1; row <= 2; ++row) {
        QVERIFY(rig.term(row).noMoreThan(0));
        QCOMPARE(rig.cell(row, frmPellix::colMessage), told ? QString() : kBusy);
        // Nothing left, so no retry timer waits for an answer.
        QCOMPARE(rig.ctl(row)->TimerEnable().toBool(), false);
        // A sent validity card leaves its number in the row data, so an invalid value shows that
        // no card was put down for a later retry.
        QCOMPARE(rig.grid().rowData(row).isValid(), false);
    }
    QCOMPARE(rig.boxes.count(), told ? 1 : 0);
}

// An add fixes the period from the clock and writes it into the boxes; a later delete must name
// that same period. The test moves the clock between the two to tell a stored period from a new
// one.
void TestPosCustomer::validityAddThenDeleteNameOnePeriod()
{
    FixedClock clock(kBegin);
    ConsoleRig rig(1);
    QVERIFY(rig.ok);
    // The largest unsigned 32-bit number goes out as FF FF FF FF, while the timer tag and the row
    // data hold it as the signed -1.
    setText(rig, "txtCardIDVemra", QStringLiteral("4294967295"));
    setText(rig, "txtNameVemra", QStringLiteral("张三丰"));

    // Three characters of two bytes each in the GB encoding, filled up with zeros to eight bytes.
    const QByteArray name = hex("D5 C5 C8 FD B7 E1 00 00");
    // Begin 0x65A03C40 and end 0x65A03C5E, each low byte first. The difference is 0x1E, the 30
    // seconds the panel opens with.
    const QByteArray life = hex("40 3C A0 65 5E 3C A0 65");
    QCOMPARE(clickAndRead(rig, QStringLiteral("cmdCardLife"), 0x62),
             hex("FF FF FF FF") + name + life + hex("00"));
    // The tag keeps what a retry needs: the call's name, the signed card number, the name as text
    // and the period as the same 16 hex digits that were sent.
    QCOMPARE(rig.ctl(1)->TimerTag(),
             QStringLiteral("DEVP2P_EditCardToAllChannelVemra|-1|张三丰|403CA0655E3CA065"));
    QCOMPARE(rig.ctl(1)->TimerEnable().toBool(), true);
    QCOMPARE(rig.ctl(1)->TimerInterval(), 1000);
    QCOMPARE(rig.grid().rowData(1).toInt(), -1);
    QVERIFY(!rig.cell(1, frmPellix::colTestStart).isEmpty());
    QCOMPARE(rig.find<QDateEdit>(QStringLiteral("DTPicker1_0"))->date(), QDate(2024, 1, 11));
    QCOMPARE(rig.find<QDateEdit>(QStringLiteral("DTPicker1_1"))->date(), QDate(2024, 1, 11));
    QCOMPARE(textOf(rig, "MaskEdBox1_0"), QStringLiteral("19:06:40"));
    QCOMPARE(textOf(rig, "MaskEdBox1_1"), QStringLiteral("19:07:10"));

    // Later, the delete names the very period the boxes show.
    clock.set(kBegin + 100);
    QVERIFY(rig.click("optDel_1"));
    QVERIFY(rig.click("optChannel_1"));
    // The period bytes are unchanged although the clock is 100 seconds on; a begin read from the
    // clock again would start with A4. Only the last byte differs, 0x11 for delete and the channel
    // option together.
    QCOMPARE(clickAndRead(rig, QStringLiteral("cmdCardLife"), 0x62),
             hex("FF FF FF FF") + name + life + hex("11"));
    QCOMPARE(textOf(rig, "MaskEdBox1_1"), QStringLiteral("19:07:10"));
}

void TestPosCustomer::validitySecondsWithoutNumberLast300()
{
    FixedClock clock(kBegin);
    ConsoleRig rig(1);
    QVERIFY(rig.ok);
    setText(rig, "txtSecond", QStringLiteral("半分钟"));
    const QByteArray data = clickAndRead(rig, QStringLiteral("cmdCardLife"), 0x62);
    // The period follows four bytes of card number and eight of name, hence offset 12. The end is
    // 0x65A03C40 + 300 (0x12C) = 0x65A03D6C.
    QCOMPARE(data.mid(12, 8), hex("40 3C A0 65 6C 3D A0 65"));
    QCOMPARE(textOf(rig, "txtSecond"), QStringLiteral("300"));
}

// A card number of blanks counts as none: both buttons do nothing, without a request, a message or
// a box. The read must also leave the data box alone, which it would empty if it were sent.
void TestPosCustomer::sectorToolsNeedACardNumber()
{
    ConsoleRig rig(1);
    QVERIFY(rig.ok);
    setText(rig, "txtCardSN", QStringLiteral("   "));
    QVERIFY(rig.click("cmdGetCardFanData"));
    QVERIFY(rig.click("cmdSetCardFanData"));
    QVERIFY(rig.term(1).noMoreThan(0));
    QCOMPARE(rig.cell(1, frmPellix::colMessage), QString());
    QCOMPARE(textOf(rig, "txtWR"), kInitialSector);
    QCOMPARE(rig.boxes.count(), 0);
}

void TestPosCustomer::sectorReadEmptiesTheDataUntilTheAnswer()
{
    ConsoleRig rig(1);
    QVERIFY(rig.ok);
    setText(rig, "txtCardSN", QStringLiteral("12"));
    QCOMPARE(clickAndRead(rig, QStringLiteral("cmdGetCardFanData"), 0x71), hex("00 0C 00 00 00 06 AA"));
    // The box is emptied when the read goes out, so old data cannot be taken for the card's
    // answer.
    QCOMPARE(textOf(rig, "txtWR"), QString());

    // The answer of a write would be refused now: the data box is empty.
    QVERIFY(rig.click("cmdSetCardFanData"));
    QCOMPARE(rig.boxes.count(), 1);

    const QString sector = QStringLiteral("00112233445566778899AABBCCDDEEFF").repeated(3);
    // The reply repeats the seven data bytes of the request and then carries the 48 sector bytes.
    const QByteArray reply = hex("00 0C 00 00 00 06 AA") + QByteArray::fromHex(sector.toLatin1());
    QVERIFY(rig.deliver(1, FakeTerminal::replyFrame(ConsoleRig::macFor(1), 0x04, 0x01, 0x71, 0xFF,
                                                    reply)));
    QCOMPARE(textOf(rig, "txtWR"), sector);
    // The seven leading bytes are cut off; the rest shows that a write sends back exactly what the
    // read put into the box.
    QCOMPARE(clickAndRead(rig, QStringLiteral("cmdSetCardFanData"), 0x72).mid(7),
             QByteArray::fromHex(sector.toLatin1()));
}

void TestPosCustomer::sectorWriteRefusesIncompleteData()
{
    ConsoleRig rig(2);
    QVERIFY(rig.ok);
    setText(rig, "txtCardSN", QStringLiteral("12"));
    auto *wr = rig.find<QPlainTextEdit>(QStringLiteral("txtWR"));
    // 95 digits is one short of the 96 that make 48 bytes, the nearest incomplete case.
    wr->setPlainText(kInitialSector.left(95));
    QVERIFY(rig.click("cmdSetCardFanData"));
    QCOMPARE(rig.boxes.count(), 1);
    QCOMPARE(rig.boxes.last().title, QStringLiteral("Norvex_ActiveX_DEMO"));
    QCOMPARE(rig.boxes.last().text, QStringLiteral("请连续写入3个扇区48个字节！"));
    QCOMPARE(rig.boxes.last().okCancel, false);
    for (int row = 1; row <= 2; ++row) {
        QVERIFY(rig.term(row).noMoreThan(0));
        QCOMPARE(rig.cell(row, frmPellix::colMessage), QString());
    }

    // The box never holds more than one sector block's 96 digits.
    wr->setPlainText(kInitialSector + QStringLiteral("0123"));
    // 100 digits are offered and the first 96 stay; the surplus is cut from the end.
    QCOMPARE(wr->toPlainText(), kInitialSector);
}

void TestPosCustomer::presetKeysComeFromTheSettingsUnderNames()
{
    const QByteArray env = psettings::envName(QString::fromLatin1(SectorToolsPanel::kSectorKeysSetting));
    // Blanks and commas both separate entries. "zz" is no key and is passed over, which leaves
    // four usable ones.
    qputenv(env.constData(), "112233445566, zz 0a0b0c0d0e0f 998877665544 AABBCCDDEEFF");
    ConsoleRig rig(1);
    // The setting is read while the rig is built, so it can go right afterwards. Doing it before
    // QVERIFY matters: a failed check returns at once and would leave the variable set for later
    // tests.
    qunsetenv(env.constData());
    QVERIFY(rig.ok);

    auto *keys = rig.find<QComboBox>(QStringLiteral("cmbKey"));
    QStringList shown;
    for (int i = 0; i < keys->count(); ++i)
        shown << keys->itemText(i);
    // Published keys appear as digits, preset keys just under a numbered name. Three of the four
    // usable presets are listed and the last is left out.
    QCOMPARE(shown, (QStringList{"FFFFFFFFFFFF", "B3D7E7C8D3F4", "C6F0A9F1F0E4", "预设密钥1",
                                 "预设密钥2", "预设密钥3"}));

    keys->setCurrentIndex(4);
    QCOMPARE(keys->currentText(), QStringLiteral("预设密钥2"));
    // The entry's text is a name, yet the bytes sent are the key behind it. It is the second
    // usable key, so the skipped "zz" did not use up a number.
    QCOMPARE(clickAndRead(rig, QStringLiteral("cmdSetCardFanKey"), 0x70),
             hex("00 06 0A 0B 0C 0D 0E 0F 00"));

    // Activation goes back to the first published key.
    rig.window().OnFormActivate();
    QCOMPARE(keys->currentIndex(), 0);
    QCOMPARE(clickAndRead(rig, QStringLiteral("cmdSetCardFanKey"), 0x70),
             hex("00 06 FF FF FF FF FF FF 00"));
}

// Creates the QApplication that the widgets need. The moc file is included because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(TestPosCustomer)
#include "test_pos_customer.moc"
