// Pure helpers of the service, memory and real-time/display panels.
#include <QtTest>

#include "console/main_window/ServiceHelpers.h"

// Checks the conversions between what an operator types or ticks and the numbers, flag words and
// texts that the panels work with. Where a test has a _data function, Qt Test runs that first and
// then calls the test once per row; QFETCH picks the columns by name, so name and type must agree
// in both. Helpers that can refuse their input return an optional, and those tests compare
// has_value() with the ok column before they read the value. The serviceTrigger test is the one
// that touches shared state: it sets environment variables for the lookup and removes the two
// factory settings again.
class TestServiceHelpers : public QObject
{
    Q_OBJECT

private slots:
    void int32FromText_data();
    void int32FromText();
    void flashSector_data();
    void flashSector();
    void flashPatternAndAddress();
    void hexByteText_data();
    void hexByteText();
    void saveRecordCtrl_data();
    void saveRecordCtrl();
    void heartBeatWord_data();
    void heartBeatWord();
    void autoStatusWord_data();
    void autoStatusWord();
    void channelText_data();
    void channelText();
    void fixedTexts();
    void displayFlags();
    void presets_data();
    void presets();
    void userPasswordEncodable_data();
    void userPasswordEncodable();
    void serviceTrigger_data();
    void serviceTrigger();
};

// Each row gives a text, whether it converts, and the number expected. Two notations are covered:
// decimal, where a fraction is rounded to the nearest whole number and a tie goes to the even one
// (2.5 gives 2, 3.5 gives 4), and hex behind &h in either letter case. Refused rows carry 0 as a
// filler that is not compared.
void TestServiceHelpers::int32FromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("decimal") << "4096" << true << 4096;
    QTest::newRow("blanks") << "  12 " << true << 12;
    QTest::newRow("negative") << "-5" << true << -5;
    QTest::newRow("hex lower") << "&h1000" << true << 4096;
    QTest::newRow("hex upper") << "&HfF" << true << 255;
    // Eight hex digits are taken as a 32-bit pattern and not as a magnitude, so FFFFFFFF is -1
    // although 4294967295 would not fit a qint32. A ninth digit, as in the next row, is refused.
    QTest::newRow("hex bit pattern") << "&hFFFFFFFF" << true << -1;
    QTest::newRow("hex too long") << "&h100000000" << false << 0;
    QTest::newRow("hex no digits") << "&h" << false << 0;
    QTest::newRow("hex bad digit") << "&h1G" << false << 0;
    QTest::newRow("half to even down") << "2.5" << true << 2;
    QTest::newRow("half to even up") << "3.5" << true << 4;
    QTest::newRow("max") << "2147483647" << true << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would not have type int.
    QTest::newRow("min") << "-2147483648" << true << int(-2147483647 - 1);
    QTest::newRow("above max") << "2147483648" << false << 0;
    QTest::newRow("below min") << "-2147483649" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
    QTest::newRow("trailing junk") << "12x" << false << 0;
    QTest::newRow("inf") << "inf" << false << 0;
    QTest::newRow("huge") << "1e300" << false << 0;
}

void TestServiceHelpers::int32FromText()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    const std::optional<qint32> v = svc::int32FromText(text);
    QCOMPARE(v.has_value(), ok);
    // An empty optional must not be dereferenced, so the number is compared just for rows that
    // convert.
    if (ok)
        QCOMPARE(*v, value);
}

// A sector spans 4096 addresses. The division truncates toward zero, which the negative rows pin
// down: -1 gives 0, where an arithmetic shift would give -1, and -4097 gives -1. Because -1 lands
// in sector 0, a caller has to check the range before it relies on the result.
void TestServiceHelpers::flashSector_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("sector");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("4095") << 4095 << 0;
    QTest::newRow("4096") << 4096 << 1;
    QTest::newRow("negative truncates toward zero") << -1 << 0;
    QTest::newRow("-4097") << -4097 << -1;
    QTest::newRow("max") << 2147483647 << 524287;
}

void TestServiceHelpers::flashSector()
{
    QFETCH(int, address);
    QFETCH(int, sector);
    QCOMPARE(svc::flashSector(address), sector);
}

void TestServiceHelpers::flashPatternAndAddress()
{
    // The pattern is 256 bytes written as 512 hex digits, with the byte at position b holding the
    // value b. Size, both ends and then each decoded byte are checked. The uchar casts in the loop
    // matter where char is signed: 0xFF would otherwise read as -1.
    const QString p = svc::flashTestPattern();
    QCOMPARE(p.size(), 512);
    QVERIFY(p.startsWith(QLatin1String("000102030405060708090A0B0C0D0E0F10")));
    QVERIFY(p.endsWith(QLatin1String("FDFEFF")));
    QCOMPARE(QByteArray::fromHex(p.toLatin1()).size(), 256);
    for (int b = 0; b < 256; ++b)
        QCOMPARE(uchar(QByteArray::fromHex(p.toLatin1()).at(b)), uchar(b));

    // The next address is the current one plus 256, the length of one pattern: 4096 becomes 4352.
    QCOMPARE(svc::nextFlashAddressText(0), QStringLiteral("256"));
    QCOMPARE(svc::nextFlashAddressText(4096), QStringLiteral("4352"));
    // No wrap at the top: the text then fails the next conversion.
    QCOMPARE(svc::nextFlashAddressText(2147483647), QStringLiteral("2147483903"));
    // 2147483647 + 256 is 2147483903, which is beyond qint32, so int32FromText returns nothing for
    // it. A step past the top therefore ends in a refusal and not in a negative address.
    QVERIFY(!svc::int32FromText(svc::nextFlashAddressText(2147483647)));
}

// A byte is exactly two hex digits in either letter case; blanks around them are ignored. A single
// digit is refused and not padded with a zero.
void TestServiceHelpers::hexByteText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::newRow("00") << "00" << true;
    QTest::newRow("aF") << "aF" << true;
    QTest::newRow("blanks") << " 5A " << true;
    QTest::newRow("one digit") << "5" << false;
    QTest::newRow("three digits") << "123" << false;
    QTest::newRow("not hex") << "G0" << false;
    QTest::newRow("empty") << "" << false;
}

void TestServiceHelpers::hexByteText()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QCOMPARE(svc::isHexByteText(text), ok);
}

// The word is built from the unticked boxes: box i contributes bit i when it is clear, and the
// white list adds bit 8. All ticked gives 0, boxes 0 and 7 clear give 1 + 128 = 129, and none
// ticked with the white list gives 255 + 256 = 511.
void TestServiceHelpers::saveRecordCtrl_data()
{
    QTest::addColumn<QList<bool>>("ticks");
    QTest::addColumn<bool>("whiteList");
    QTest::addColumn<int>("word");
    const QList<bool> all(8, true);
    QTest::newRow("all ticked") << all << false << 0;
    QTest::newRow("all ticked, white list") << all << true << 256;
    QList<bool> okOpen = all;
    okOpen[0] = false;
    okOpen[7] = false;
    QTest::newRow("ISOK and ISOPEN unticked") << okOpen << false << 129;
    QTest::newRow("none ticked, white list") << QList<bool>(8, false) << true << 511;
}

void TestServiceHelpers::saveRecordCtrl()
{
    QFETCH(QList<bool>, ticks);
    QFETCH(bool, whiteList);
    QFETCH(int, word);
    // The helper takes a fixed array of eight, while the data column is a QList, so the ticks are
    // copied over by index. A row must supply at least eight entries, or at() asserts.
    std::array<bool, 8> a{};
    for (int i = 0; i < 8; ++i)
        a[std::size_t(i)] = ticks.at(i);
    QCOMPARE(svc::saveRecordCtrl(a, whiteList), word);
}

// The word is first + second * 256 + third * 65536, summed before it is rounded, half to even. So
// 30, 0, 5 gives 0x05001E, a first value of 256 carries into the next byte, and 0.5 in the second
// place counts as 128 while 0.5 in the first rounds to 0.
void TestServiceHelpers::heartBeatWord_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("word");
    QTest::newRow("initial") << QStringList{"10", "10", "10"} << true << 0x0A0A0A;
    QTest::newRow("30 0 5") << QStringList{"30", "0", "5"} << true << 0x05001E;
    QTest::newRow("carry into next byte") << QStringList{"256", "0", "0"} << true << 0x000100;
    QTest::newRow("fraction half to even") << QStringList{"0.5", "0", "0"} << true << 0;
    QTest::newRow("fraction of a higher byte") << QStringList{"0", "0.5", "0"} << true << 128;
    QTest::newRow("not a number") << QStringList{"10", "x", "10"} << false << 0;
    QTest::newRow("empty") << QStringList{"", "10", "10"} << false << 0;
    QTest::newRow("negative sum") << QStringList{"-1", "0", "0"} << false << 0;
    // 40000 * 65536 is 2621440000, above the qint32 maximum, so the sum is refused. The limit
    // applies to the sum and not to the single fields, as the last row shows with 2147483647 in
    // the first one.
    QTest::newRow("too big") << QStringList{"0", "0", "40000"} << false << 0;
    QTest::newRow("largest") << QStringList{"2147483647", "0", "0"} << true << 2147483647;
}

void TestServiceHelpers::heartBeatWord()
{
    QFETCH(QStringList, texts);
    QFETCH(bool, ok);
    QFETCH(int, word);
    const std::optional<qint32> v = svc::heartBeatWord(texts[0], texts[1], texts[2]);
    QCOMPARE(v.has_value(), ok);
    if (ok)
        QCOMPARE(*v, word);
}

// The delay fills the upper 16 bits and the tick is bit 0: 60 is 0x3C, so 60 with the tick gives
// 0x003C0001. The largest delay is 32767, since 32768 * 65536 no longer fits a qint32.
void TestServiceHelpers::autoStatusWord_data()
{
    QTest::addColumn<QString>("delay");
    QTest::addColumn<bool>("autoStatus");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("word");
    QTest::newRow("initial") << "0" << true << true << 1;
    QTest::newRow("60 ticked") << "60" << true << true << 0x003C0001;
    QTest::newRow("60 clear") << "60" << false << true << 0x003C0000;
    QTest::newRow("too big") << "32768" << false << false << 0;
    QTest::newRow("negative") << "-1" << true << false << 0;
    QTest::newRow("empty") << "" << true << false << 0;
}

void TestServiceHelpers::autoStatusWord()
{
    QFETCH(QString, delay);
    QFETCH(bool, autoStatus);
    QFETCH(bool, ok);
    QFETCH(int, word);
    const std::optional<qint32> v = svc::autoStatusWord(delay, autoStatus);
    QCOMPARE(v.has_value(), ok);
    if (ok)
        QCOMPARE(*v, word);
}

void TestServiceHelpers::channelText_data()
{
    QTest::addColumn<bool>("c0");
    QTest::addColumn<bool>("c1");
    QTest::addColumn<QString>("lastLine");
    QTest::newRow("both") << true << true << QStringLiteral("通道= 0 + 1");
    QTest::newRow("0 only") << true << false << QStringLiteral("通道= 0");
    QTest::newRow("1 only") << false << true << QStringLiteral("通道= 1");
    // With no channel chosen the line keeps its label and the blank after the equals sign.
    QTest::newRow("none") << false << false << QStringLiteral("通道= ");
}

void TestServiceHelpers::channelText()
{
    QFETCH(bool, c0);
    QFETCH(bool, c1);
    QFETCH(QString, lastLine);
    const QString t = svc::rtAckChannelText(c0, c1);
    QCOMPARE(t, QStringLiteral("姓名: 实时姓名\r\n编号: CRC-12345\r\n由由服务器实时控制\r\n") + lastLine);
}

void TestServiceHelpers::fixedTexts()
{
    // These texts are compared character by character, including the CR LF breaks and the padding
    // blanks at the ends of some samples, so trimming one of them in the helper fails here.
    QCOMPARE(svc::rtAckAllowText(),
             QStringLiteral("人员: 合法\r\n此屏信息可随意显示\r\n由服务器实时控制\r\n允许此卡使用."));
    QCOMPARE(svc::rtAckDenyText(),
             QStringLiteral("人员: 无权\r\n此屏信息可随意显示\r\n由服务器实时控制\r\n禁止此卡使用!"));
    QCOMPARE(svc::formatConfirmText(),
             QStringLiteral("此操作将清空机内全部刷卡记录和已下载的卡片，\r\n此操作不可恢复，请谨慎使用！\r\n是否要继续操作?"));
    QCOMPARE(svc::recordFilterItems().size(), 8);
    QCOMPARE(svc::recordFilterItems().at(1), QStringLiteral("ISNOEXIST "));
    QCOMPARE(*svc::nameSample(0), QStringLiteral("  智能IC卡ARM刷卡机"));
    QCOMPARE(*svc::nameSample(1), QStringLiteral(" 设备1-温度测试仪  "));
    QCOMPARE(*svc::nameSample(2), QStringLiteral(" 设备2-高分子显微镜"));
    // An index outside 0 to 2 yields no sample, on either side of the range.
    QVERIFY(!svc::nameSample(3));
    QVERIFY(!svc::nameSample(-1));
}

void TestServiceHelpers::displayFlags()
{
    // The flags are inverted: a ticked box gives 0 and a clear one gives 1. Here the first box is
    // clear and the others are ticked, hence 1, 0, 0.
    const svc::DisplayFlags initial = svc::displayFlags(false, true, true);
    QCOMPARE(initial.rePlay, 1);
    QCOMPARE(initial.clear, 0);
    QCOMPARE(initial.backLed, 0);
    const svc::DisplayFlags none = svc::displayFlags(false, false, false);
    QCOMPARE(none.rePlay + none.clear + none.backLed, 3);
    const svc::DisplayFlags all = svc::displayFlags(true, true, true);
    QCOMPARE(all.rePlay + all.clear + all.backLed, 0);
}

// Entries are separated by commas and trimmed outside, while the blanks between the pairs stay.
// Empty entries vanish, so an unset setting gives an empty list and not a list with one empty
// text.
void TestServiceHelpers::presets_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("unset") << QString() << QStringList();
    QTest::newRow("three") << "01 02 03 04 05 06 07 08, 11 12 13 14 15 16 17 18 ,21 22 23 24 25 26 27 28"
                           << QStringList{"01 02 03 04 05 06 07 08", "11 12 13 14 15 16 17 18",
                                          "21 22 23 24 25 26 27 28"};
    QTest::newRow("empty entries dropped") << ",,a," << QStringList{"a"};
}

void TestServiceHelpers::presets()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, entries);
    QCOMPARE(svc::presetEntries(setting), entries);
}

// A password is eight blank-separated hex pairs, thus eight bytes. Too few pairs or a pair that is
// not hex makes the whole text unusable.
void TestServiceHelpers::userPasswordEncodable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::newRow("eight pairs") << "01 23 45 67 89 AB CD EF" << true;
    QTest::newRow("seven pairs") << "01 23 45 67 89 AB CD" << false;
    QTest::newRow("bad pair") << "01 23 45 67 89 AB CD XY" << false;
    QTest::newRow("empty") << "" << false;
}

void TestServiceHelpers::userPasswordEncodable()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QCOMPARE(svc::userPasswordEncodable(text), ok);
}

// The trigger is a number in decimal or 0x notation, the guard is hex pairs with or without
// blanks. Both settings have to be present: a good trigger without a guard still yields no value,
// and the problem text names the setting at fault.
void TestServiceHelpers::serviceTrigger_data()
{
    QTest::addColumn<QByteArray>("trigger");
    QTest::addColumn<QByteArray>("guard");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("problemNames");
    QTest::newRow("both set") << QByteArray("0x12345678") << QByteArray("A1 B2 C3") << true
                              << 0x12345678 << QString();
    QTest::newRow("decimal") << QByteArray("-7") << QByteArray("A1B2C3") << true << -7 << QString();
    QTest::newRow("trigger unset") << QByteArray() << QByteArray("A1B2C3") << false << 0
                                   << QStringLiteral("Factory/Trigger");
    QTest::newRow("trigger unreadable") << QByteArray("zz") << QByteArray("A1B2C3") << false << 0
                                        << QStringLiteral("Factory/Trigger");
    QTest::newRow("guard unset") << QByteArray("5") << QByteArray() << false << 0
                                 << QStringLiteral("Factory/Guard");
}

void TestServiceHelpers::serviceTrigger()
{
    QFETCH(QByteArray, trigger);
    QFETCH(QByteArray, guard);
    QFETCH(bool, ok);
    QFETCH(int, value);
    QFETCH(QString, problemNames);
    // The data folder must not supply values of its own.
    QTemporaryDir dir;
    qputenv("PELLIX_DATA_DIR", dir.path().toLocal8Bit());
    // An empty array removes the variable instead of setting it to an empty text, so the "unset"
    // rows really run without it.
    const auto setEnv = [](const char *name, const QByteArray &v) {
        if (v.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, v);
    };
    setEnv("PELLIX_FACTORY_TRIGGER", trigger);
    setEnv("PELLIX_FACTORY_GUARD", guard);
    const svc::TriggerLookup t = svc::serviceTrigger();
    // Cleared before the first check, because a failing QCOMPARE returns from the function at once
    // and would leave the settings behind.
    qunsetenv("PELLIX_FACTORY_TRIGGER");
    qunsetenv("PELLIX_FACTORY_GUARD");
    QCOMPARE(t.value.has_value(), ok);
    if (ok) {
        QCOMPARE(*t.value, value);
        QVERIFY(t.problem.isEmpty());
    } else {
        QVERIFY(t.problem.contains(problemNames));
        // The problem text never carries a value.
        QVERIFY(trigger.isEmpty() || !t.problem.contains(QString::fromLatin1(trigger)));
    }
}

// The helpers need no window, so a main without a GUI application is enough.
QTEST_GUILESS_MAIN(TestServiceHelpers)
#include "test_service_helpers.moc"
