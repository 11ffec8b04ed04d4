// Result display: every success event of a row's control writes its line into that row,
// marks it online and turns the message blue; nothing else changes.

#include <QtTest>

#include <QLineEdit>

#include <functional>

#include "console/widgets/Inputs.h"
#include "tests/console/ConsoleRig.h"

using Raise = std::function<void(uTandrel &)>;
// Test data columns hold their values through Qt's metatype system. This makes the callable type
// known to it, so that message_data() can store one per row with addColumn and message() can take
// it back with QFETCH.
Q_DECLARE_METATYPE(Raise)

class TestCoreResults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void message_data();
    void message();
    void timeRangeFillsTheMaskedBox();
    void sectorReadFillsTheDataBox();
    void debugLinesChangeNothing();

private:
    // One window with three rows serves the whole run. Cell texts and colours stay behind from
    // test to test, so a test has to set or overwrite whatever it later compares.
    std::unique_ptr<ConsoleRig> rig;
};

// Qt Test runs this before the first test and, if the check on the rig fails, runs none of the
// tests, so they can use the rig without checking it again.
void TestCoreResults::initTestCase()
{
    rig = std::make_unique<ConsoleRig>(3);
    QVERIFY(rig->ok);
}

void TestCoreResults::cleanupTestCase()
{
    rig.reset();
}

// Runs once before message(). Each row pairs a callable that raises one success event on the
// control it is given with the exact text that event must leave in the message cell. To cover
// another event, add a row here; message() needs no change.
void TestCoreResults::message_data()
{
    QTest::addColumn<Raise>("raise");
    QTest::addColumn<QString>("text");

    const QString done = QStringLiteral("操作成功！");
    // Filler for the events that carry lists. The lambdas capture it by value because they run in
    // message(), after this function has returned and its locals are gone.
    const QList<int> eight{1, 2, 3, 4, 5, 6, 7, 8};
    QTest::newRow("GetTime") << Raise([](uTandrel &t) { emit t.EventP2PGetTime(QStringLiteral("2026-03-05 08:09:10")); })
                             << QStringLiteral("2026-03-05 08:09:10");
    QTest::newRow("SetTime") << Raise([](uTandrel &t) { emit t.EventP2PSetTime(QStringLiteral("2024-01-02 03:04:05")); })
                             << QStringLiteral("2024-01-02 03:04:05");
    // Expects an empty cell. message() first writes the "in progress" text there, so this row
    // passes only if the event really clears it.
    QTest::newRow("ChangeUserPW clears") << Raise([](uTandrel &t) { emit t.EventP2PChangeUserPW(); }) << QString();
    QTest::newRow("SetReAutoStatus") << Raise([](uTandrel &t) { emit t.EventP2PSetReAutoStatus(); }) << done;
    QTest::newRow("ClearRecords") << Raise([](uTandrel &t) { emit t.EventP2PClearRecords(); }) << done;
    // The number 9 is not part of the expected line: this event, like several below that carry
    // arguments, answers with the plain success text.
    QTest::newRow("SetRecordTheNo") << Raise([](uTandrel &t) { emit t.EventP2PSetRecordTheNo(9); }) << done;
    QTest::newRow("ClearCards") << Raise([](uTandrel &t) { emit t.EventP2PClearCards(); }) << done;
    QTest::newRow("DelTimesAtChannelNo") << Raise([](uTandrel &t) { emit t.EventP2PDelTimesAtChannelNo(1, 2); }) << done;
    QTest::newRow("Beep") << Raise([](uTandrel &t) { emit t.EventP2PBeep(0, 100, 20, 3); }) << done;
    QTest::newRow("ClearCardSysInfor") << Raise([](uTandrel &t) { emit t.EventP2PClearCardSysInfor(1); }) << done;
    QTest::newRow("ClearPosNumberList") << Raise([](uTandrel &t) { emit t.EventP2PClearPosNumberList(1); }) << done;
    QTest::newRow("SetNameInfor") << Raise([](uTandrel &t) { emit t.EventP2PSetNameInfor(); }) << done;
    QTest::newRow("DisplayInfor") << Raise([](uTandrel &t) { emit t.EventP2PDisplayInfor(); }) << done;
    QTest::newRow("SetPassWord") << Raise([](uTandrel &t) { emit t.EventP2PSetPassWord(); }) << done;
    QTest::newRow("FormatDEV") << Raise([](uTandrel &t) { emit t.EventP2PFormatDEV(); }) << done;
    QTest::newRow("ResetDEV") << Raise([](uTandrel &t) { emit t.EventP2PResetDEV(); }) << QStringLiteral("重启设备成功！");
    // Counts are printed signed, so -5 stays -5, unlike the card number in the DelTheCard row.
    QTest::newRow("GetRecordCounts") << Raise([](uTandrel &t) { emit t.EventP2PGetRecordCounts(-5); })
                                     << QStringLiteral("总记录数: -5");
    QTest::newRow("GetNewRecordCounts") << Raise([](uTandrel &t) { emit t.EventP2PGetNewRecordCounts(7); })
                                        << QStringLiteral("新记录数: 7");
    // 65536 is one more than 16 bits can hold; a count cut to that size would show 0.
    QTest::newRow("GetCardCounts") << Raise([](uTandrel &t) { emit t.EventP2PGetCardCounts(65536); })
                                   << QStringLiteral("卡片数量: 65536");
    // The card number is shown as unsigned 32 bits: -1 becomes 4294967295, which is 2^32 - 1.
    QTest::newRow("DelTheCard -1 unsigned") << Raise([](uTandrel &t) { emit t.EventP2PDelTheCard(-1); })
                                            << QStringLiteral("4294967295");
    QTest::newRow("SetCardedInterval") << Raise([](uTandrel &t) { emit t.EventP2PSetCardedInterval(30); }) << "30";
    QTest::newRow("SetChannelRelay") << Raise([](uTandrel &t) { emit t.EventP2PSetChannelRelay(1, 0, 3); }) << "1 0 3";
    QTest::newRow("SetChannelWorkMode") << Raise([](uTandrel &t) { emit t.EventP2PSetChannelWorkMode(1, 2, 3); }) << "1 2 3";
    // The second argument picks the word, 0 for 常开 and 1 for 常闭, and the third is printed as
    // seconds.
    QTest::newRow("GetChannelWorkMode 0") << Raise([](uTandrel &t) { emit t.EventP2PGetChannelWorkMode(0, 0, 3); })
                                          << QStringLiteral("0 常开 3秒");
    QTest::newRow("GetChannelWorkMode 1") << Raise([](uTandrel &t) { emit t.EventP2PGetChannelWorkMode(0, 1, 3); })
                                          << QStringLiteral("0 常闭 3秒");
    // Mode 3 has no word. The word is left empty but the spaces on both sides of it stay, hence
    // the two blanks in the expected text.
    QTest::newRow("GetChannelWorkMode other") << Raise([](uTandrel &t) { emit t.EventP2PGetChannelWorkMode(1, 3, 5); })
                                              << QStringLiteral("1  5秒");
    // The middle argument, 99, must not appear; only the first and the last are shown.
    QTest::newRow("GetChannelAD") << Raise([](uTandrel &t) { emit t.EventP2PGetChannelAD(2, 99, 512); })
                                  << QStringLiteral("2 AD=512");
    QTest::newRow("AddTimesToChannelNo") << Raise([](uTandrel &t) { emit t.EventP2PAddTimesToChannelNo(1, 2, QStringLiteral("08:00~17:30")); })
                                         << QStringLiteral("1 2 08:00~17:30");
    // Here the card number stays signed: -2 is printed as -2. The two ways of printing differ from
    // event to event, so they can't be unified without changing these lines.
    QTest::newRow("AddCardListToChannelNo signed")
        << Raise([](uTandrel &t) { emit t.EventP2PAddCardListToChannelNo(0, -2, 64); })
        << QStringLiteral("起始卡号：-2    名单长度：64");
    // The text turns the arguments round: the second, 10, is printed first as the starting block,
    // and the first, 3, comes after it as the length.
    QTest::newRow("AddCardsBlocksBitList")
        << Raise([](uTandrel &t) { emit t.EventP2PAddCardsBlocksBitList(3, 10, QString()); })
        << QStringLiteral("起始块号：10    块长度：3");
    QTest::newRow("SetCardLife signed")
        << Raise([](uTandrel &t) { emit t.EventP2PSetCardLife(-1, QStringLiteral("2024-01-01 00:00:00"), QStringLiteral("2025-01-01 00:00:00"), 2); })
        << QStringLiteral("-1 2024-01-01 00:00:00~2025-01-01 00:00:00 2");
    QTest::newRow("SetCardLifeBolto")
        << Raise([](uTandrel &t) { emit t.EventP2PSetCardLifeBolto(5, QStringLiteral("0000-00-00 00:00"), QStringLiteral("0000-00-00 00:00")); })
        << QStringLiteral("5 0000-00-00 00:00~0000-00-00 00:00");
    // The third argument packs two numbers: 30 * 65536 + 1 gives 30 before the 秒 and the remainder
    // 1 after it.
    QTest::newRow("SetAutoParameter")
        << Raise([](uTandrel &t) { emit t.EventP2PSetAutoParameter(255, 10, 30 * 65536 + 1, 0); })
        << QStringLiteral("255 10 30秒1 0");
    // Pins division that rounds towards zero: -65537 / 65536 is -1 with remainder -1. A shift and
    // a mask would give -2 and 65535 instead.
    QTest::newRow("SetAutoParameter negative")
        << Raise([](uTandrel &t) { emit t.EventP2PSetAutoParameter(0, 0, -65537, 0); })
        << QStringLiteral("0 0 -1秒-1 0");
    QTest::newRow("SetPosWorkMode") << Raise([](uTandrel &t) { emit t.EventP2PSetPosWorkMode(3); })
                                    << QStringLiteral("消费工作模式：3");
    QTest::newRow("SetPosCardClass") << Raise([](uTandrel &t) { emit t.EventP2PSetPosCardClass(QStringLiteral("0F000000")); })
                                     << QStringLiteral("限制：0F000000");
    QTest::newRow("SetPosLimitInCard") << Raise([](uTandrel &t) { emit t.EventP2PSetPosLimitInCard(QStringLiteral("01020304")); })
                                       << QStringLiteral("卡内限制：01020304");
    QTest::newRow("SetPosTimesPrice") << Raise([](uTandrel &t) { emit t.EventP2PSetPosTimesPrice(100, 200, 300, 400); })
                                      << QStringLiteral("100 200 300 400");
    // Only the first two amounts are displayed; the two zeros have no place in the text.
    QTest::newRow("SetPosParameter") << Raise([](uTandrel &t) { emit t.EventP2PSetPosParameter(500, 3000, 0, 0); })
                                     << QStringLiteral("单次限额=500分   累计限额=3000分");
    QTest::newRow("SetPosNumberNamePrice")
        << Raise([](uTandrel &t) { emit t.EventP2PSetPosNumberNamePrice(3, 250, QStringLiteral("米饭")); })
        << QStringLiteral("编号3 米饭: ￥250分");
    QTest::newRow("SetPosTimeCardClassParameter")
        << Raise([eight](uTandrel &t) { emit t.EventP2PSetPosTimeCardClassParameter(2, QStringLiteral("午餐"), QStringLiteral("11:00~13:00"), eight, eight); })
        << QStringLiteral("2: 午餐 11:00~13:00");
    // The values 9 and 5 are passed but not displayed, and neither is the list. Distinct numbers
    // make a mix-up between neighbouring arguments show, for instance 5 printed as the interval in
    // place of 10.
    QTest::newRow("SetPosParameterNew")
        << Raise([eight](uTandrel &t) { emit t.EventP2PSetPosParameterNew(1, 0, 1, 9, 2000, 5, 10, eight); })
        << QStringLiteral("补贴=1 有效期限=0 启用密码=1 次限额=2000分  刷卡间隔=10秒");
    QTest::newRow("SetPosSubsidyParameter")
        << Raise([eight](uTandrel &t) { emit t.EventP2PSetPosSubsidyParameter(1, 4, 15, 0, 2000, 9000, 10, eight); })
        << QStringLiteral("扇区=4 发放日期=15 单次限额=2000分  累计限额=9000分  刷卡间隔=10秒");
    // The leading 0 is not shown. The equals signs are full-width, and the first gap is an
    // ideographic space while the others are ordinary blanks; the comparison is exact, so all of
    // these count.
    QTest::newRow("SetCardSysInfor")
        << Raise([](uTandrel &t) { emit t.EventP2PSetCardSysInfor(0, 1, 2, 3, 4, 5, 6); })
        << QStringLiteral("地址＝1\u3000系统＝2 类型＝3 主扇＝4 应扇＝5 固定＝6");
    // The sector number is shown, but the twelve characters of the key come out as twelve
    // asterisks.
    QTest::newRow("SetCardFanKey hides the key")
        << Raise([](uTandrel &t) { emit t.EventP2PSetCardFanKey(0, 3, QStringLiteral("FFFFFFFFFFFF"), 1); })
        << QStringLiteral("3 ************");
    QTest::newRow("SetCardFanData unsigned")
        << Raise([](uTandrel &t) { emit t.EventP2PSetCardFanData(0, -1, 2, 0); })
        << QStringLiteral("写卡4294967295 扇区（2） 操作成功！");
    QTest::newRow("TTLSR dump") << Raise([](uTandrel &t) { emit t.EventP2PTTLSR(0, 3, QByteArray::fromHex("0AFF01")); })
                                << QStringLiteral("0 LEN=3: 0AFF01");
    // The length printed is the one the event reports, 5, even though a single byte came with it;
    // the dump shows just the bytes that are there.
    QTest::newRow("TTLSR length beyond the bytes")
        << Raise([](uTandrel &t) { emit t.EventP2PTTLSR(1, 5, QByteArray::fromHex("0A")); })
        << QStringLiteral("1 LEN=5: 0A");
    // The text is read as 16-bit words with the low byte first: 0100 is 1, 0200 is 2 and 0300 is
    // 3.
    QTest::newRow("GetDeviceST") << Raise([](uTandrel &t) { emit t.EventP2PGetDeviceST(QStringLiteral("010002000300")); })
                                 << QStringLiteral("ST=1\t\t运行=2\t\tWD=3");
    // The bytes 00 80 make 0x8000, shown unsigned as 32768. Only two words are given, so the third
    // value falls back to 0.
    QTest::newRow("GetDeviceST high words unsigned")
        << Raise([](uTandrel &t) { emit t.EventP2PGetDeviceST(QStringLiteral("FFFF0080")); })
        << QStringLiteral("ST=65535\t\t运行=32768\t\tWD=0");
    // Text that can't be read as hexadecimal is shown as it came, after the first label, without
    // the other two.
    QTest::newRow("GetDeviceST not hexadecimal")
        << Raise([](uTandrel &t) { emit t.EventP2PGetDeviceST(QStringLiteral("XYZ")); })
        << QStringLiteral("ST=XYZ");
    // Both values are 32-bit words, low byte first and unsigned: 01000000 is 1, and FFFFFFFF is
    // 4294967295 rather than -1.
    QTest::newRow("GetCommST") << Raise([](uTandrel &t) { emit t.EventP2PGetCommST(QStringLiteral("01000000"), QStringLiteral("FFFFFFFF")); })
                               << QStringLiteral("1 : 4294967295");
    QTest::newRow("SetDeviceMAC") << Raise([](uTandrel &t) { emit t.EventP2PSetDeviceMAC(QStringLiteral("00-11-22-33-44-55")); })
                                  << QStringLiteral("MAC：00-11-22-33-44-55");
    QTest::newRow("EraseFLASHFAN") << Raise([](uTandrel &t) { emit t.EventP2PEraseFLASHFAN(1, 4); })
                                   << QStringLiteral("擦除FLASH成功！ 扇区区间：1-4");
    QTest::newRow("GetFLASHData") << Raise([](uTandrel &t) { emit t.EventP2PGetFLASHData(4096, 2, QStringLiteral("ABCD")); })
                                  << QStringLiteral("读FLASH成功！ 地址：4096, 长度：2数据：ABCD");
    QTest::newRow("SetFLASHData") << Raise([](uTandrel &t) { emit t.EventP2PSetFLASHData(16, 1); })
                                  << QStringLiteral("写FLASH成功！ 地址：16, 长度：1");
    QTest::newRow("GetFRAMData") << Raise([](uTandrel &t) { emit t.EventP2PGetFRAMData(8, 1, QStringLiteral("7F")); })
                                 << QStringLiteral("读FRAM成功！ 地址：8, 长度：1数据：7F");
    QTest::newRow("SetFRAMData") << Raise([](uTandrel &t) { emit t.EventP2PSetFRAMData(8, 1); })
                                 << QStringLiteral("写FRAM成功！ 地址：8, 长度：1");
}

// Runs once for each row of message_data(). It puts the grid into a known state, raises the event
// on the control of row 2, then compares that row and both of its neighbours.
void TestCoreResults::message()
{
    QFETCH(Raise, raise);
    QFETCH(QString, text);

    FlexGrid &g = rig->grid();
    // Every start value differs from what the event must produce, so an update that doesn't happen
    // is noticed. Without this reset the results of the previous data row would still stand, and a
    // missing blue or 在线 could pass.
    for (int r = 1; r <= 3; ++r) {
        g.setTextMatrix(r, frmPellix::colOnline, QStringLiteral("未知"));
        g.setTextMatrix(r, frmPellix::colMessage, QStringLiteral("操作执行中..."));
        g.setCellForeColor(r, frmPellix::colMessage, kColorRed);
        // The colour of the online cell must survive: the event changes its text but not its
        // colour.
        g.setCellForeColor(r, frmPellix::colOnline, Qt::darkGreen);
    }
    // Row 2 has a neighbour on either side, so an event written one row too high or too low lands
    // in a row that is checked below.
    raise(*rig->ctl(2));
    QCOMPARE(rig->cell(2, frmPellix::colMessage), text);
    QCOMPARE(rig->cell(2, frmPellix::colOnline), QStringLiteral("在线"));
    QCOMPARE(rig->fore(2, frmPellix::colMessage), kColorBlue);
    QCOMPARE(rig->fore(2, frmPellix::colOnline), QColor(Qt::darkGreen));
    for (int r : {1, 3}) {
        QCOMPARE(rig->cell(r, frmPellix::colMessage), QStringLiteral("操作执行中..."));
        QCOMPARE(rig->cell(r, frmPellix::colOnline), QStringLiteral("未知"));
        QCOMPARE(rig->fore(r, frmPellix::colMessage), kColorRed);
    }
}

// A time range read from the device goes to two places: unchanged into the message cell, and into
// the masked box, where the "~" appears as the mask's full-width "～".
void TestCoreResults::timeRangeFillsTheMaskedBox()
{
    QLineEdit *meb = rig->find<QLineEdit>(QStringLiteral("mebTimesOne"));
    emit rig->ctl(1)->EventP2PGetTimesAtChannelNo(1, 2, QStringLiteral("08:00~17:30"));
    QCOMPARE(rig->cell(1, frmPellix::colMessage), QStringLiteral("1 2 08:00~17:30"));
    QCOMPARE(meb->text(), QStringLiteral("08:00～17:30"));
    // A range that does not fit the mask: the message still stands.
    emit rig->ctl(1)->EventP2PGetTimesAtChannelNo(1, 2, QStringLiteral("x"));
    QCOMPARE(rig->cell(1, frmPellix::colMessage), QStringLiteral("1 2 x"));
}

// The data of a sector read goes into the box named txtWR, while the message cell gets only the
// card and sector numbers. The card number is unsigned here: -2 is shown as 4294967294.
void TestCoreResults::sectorReadFillsTheDataBox()
{
    auto *box = rig->window().findChild<QLineEdit *>(QStringLiteral("txtWR"));
    // The box may be some other kind of widget than a line edit, so a second search accepts any
    // widget of that name, and textOf() reads its text whatever it is.
    QWidget *any = box ? static_cast<QWidget *>(box)
                       : rig->window().findChild<QWidget *>(QStringLiteral("txtWR"));
    if (!any) { // until the sector tools have their own
        box = new QLineEdit(&rig->window());
        box->setObjectName(QStringLiteral("txtWR"));
        any = box;
    }
    const QString data(96, QLatin1Char('A'));
    emit rig->ctl(3)->EventP2PGetCardFanData(0, -2, 5, 0, data);
    QCOMPARE(rig->cell(3, frmPellix::colMessage), QStringLiteral("读卡4294967294 扇区（5） 操作成功！"));
    QCOMPARE(inputs::textOf(any), data);
}

// A debug line is not an answer from the device, so it must neither replace the message nor mark
// the row online.
void TestCoreResults::debugLinesChangeNothing()
{
    rig->grid().setTextMatrix(1, frmPellix::colMessage, QStringLiteral("same"));
    rig->grid().setTextMatrix(1, frmPellix::colOnline, QStringLiteral("未知"));
    emit rig->ctl(1)->EventDebugMe(QStringLiteral("127.0.0.1(1) --> 127.0.0.2(2): HEAD..."));
    QCOMPARE(rig->cell(1, frmPellix::colMessage), QStringLiteral("same"));
    QCOMPARE(rig->cell(1, frmPellix::colOnline), QStringLiteral("未知"));
}

// Supplies a main() with a QApplication, which the window needs. The include after it brings in
// the moc output, required because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestCoreResults)
#include "test_core_results.moc"
