// The device commands of the main window: each button sends its request to every ticked
// terminal, the terminal's answer comes back into the row.

#include <QtTest>

#include <QComboBox>
#include <QPushButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTimer>

#include "console/main_window/DevicePanels.h"
#include "console/widgets/SecretPresets.h"
#include "console/widgets/Inputs.h"
#include "tests/console/ConsoleRig.h"

namespace {

// Drops the ten bytes in front of a request's data. The first six of them are the terminal
// address, which buttonRoundTrip checks separately. A request of exactly ten bytes gives an empty
// array, which is what the commands without arguments are compared with.
QByteArray dataOf(const RecordedRequest &r)
{
    return r.bytes.mid(10);
}

} // namespace

// Qt Test runs the private slots in the order declared here and calls a test once for each row of
// the slot with the same name plus _data. Each test function builds its own ConsoleRig, so grid
// rows, field values, recorded requests and message boxes do not carry over from one run to the
// next.
class TestCoreCommands : public QObject
{
    Q_OBJECT
private slots:
    void buttonRoundTrip_data();
    void buttonRoundTrip();
    void argumentsComeFromTheirFields_data();
    void argumentsComeFromTheirFields();
    void passwordPresetsComeFromTheSettings();
    void onlyTickedRowsInRowOrder();
    void setTimeText_data();
    void setTimeText();
    void setTimeSendsTheChosenTestTime();
    void clearRecordsAsksFirst_data();
    void clearRecordsAsksFirst();
    void refusedRowShowsTheFailureAndNextRowIsServed();
    void passwordBoxRefusedBeforeAnyRow_data();
    void passwordBoxRefusedBeforeAnyRow();
    void badNumberFieldSendsNothing();
    void numberFieldsTakeWhatTheirArgumentCarries_data();
    void numberFieldsTakeWhatTheirArgumentCarries();
    void relayTestTimerSendsRelayCommand();
};

// Each row pairs the exact request data a button must send with a reply and the text that reply
// must leave in the message cell. Where a field is named, its value is set before the click;
// otherwise the panel's initial values are what is sent.
void TestCoreCommands::buttonRoundTrip_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");   // objectName of a field set first ("" none)
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("replyData");
    QTest::addColumn<QString>("message");

    auto hex = [](const char *h) { return FakeTerminal::hexBytes(h); };
    const QString done = QStringLiteral("操作成功！");
    // The reply is six plain binary bytes, not BCD: 1A is 26 and becomes 2026, then month 3, day 5
    // and 08:09:10.
    QTest::newRow("cmdGetTime") << "cmdGetTime" << "" << "" << 0x21 << QByteArray()
                                << hex("1A 03 05 08 09 0A") << QStringLiteral("2026-03-05 08:09:10");
    // The count is two bytes, low byte first: 0A 00 is 10. Read the other way round it would be
    // 2560.
    QTest::newRow("cmdDevRecords") << "cmdDevRecords" << "" << "" << 0x30 << QByteArray()
                                   << hex("0A 00") << QStringLiteral("总记录数: 10");
    QTest::newRow("cmdDevNewRecords") << "cmdDevNewRecords" << "" << "" << 0x31 << QByteArray()
                                      << hex("05 00") << QStringLiteral("新记录数: 5");
    // 258 is 0x0102, so low byte first it travels as 02 01. Two different bytes make a swapped
    // order visible, which a small number would not do as clearly.
    QTest::newRow("cmdSetRecordNo") << "cmdSetRecordNo" << "txtRecordIndex" << "258" << 0x39
                                    << hex("02 01") << hex("02 01") << done;
    QTest::newRow("cmdCardedInterval") << "cmdCardedInterval" << "txtCardInterval" << "7" << 0x90
                                       << hex("07 00 00 00") << hex("07 00 00 00") << QStringLiteral("7");
    // No field is set, so this row also pins the panel's initial values: channel 0, length 64 00 =
    // 100, delay 14 = 20, then a closing 03.
    QTest::newRow("cmdBeep initial values") << "cmdBeep" << "" << "" << 0xBB << hex("00 64 00 14 03")
                                            << hex("00 64 00 14 03") << done;
    // Every digit of the password takes a byte of its own with the digit's value, not its
    // character code: "1" is sent as 01, not 31.
    QTest::newRow("cmdSetPassWord") << "cmdSetPassWord" << "cmbPassWord" << "123456" << 0x95
                                    << hex("01 02 03 04 05 06") << QByteArray() << done;
    // Same password box as cmdSetPassWord, but the channel byte goes in front, so the data is
    // seven bytes long.
    QTest::newRow("cmdSetChannlePW") << "cmdSetChannlePW" << "cmbPassWord" << "123456" << 0x94
                                     << hex("00 01 02 03 04 05 06") << QByteArray() << done;
    QTest::newRow("cmdTimesClear") << "cmdTimesClear" << "txtTimesIndex" << "3" << 0x47
                                   << hex("00 03") << hex("00 03") << done;
    // After channel 0 and index 0 come start and end as hour and minute bytes: 08 00 is 08:00, and
    // 11 1E is 17:30.
    QTest::newRow("cmdTimesGet") << "cmdTimesGet" << "" << "" << 0x46 << hex("00 00")
                                 << hex("00 00 08 00 11 1E") << QStringLiteral("0 0 08:00~17:30");
    // The field separates the two times with the full-width ～, while the answer is shown with a
    // plain ~. The request carries neither, only the four numbers.
    QTest::newRow("cmdTimesSet") << "cmdTimesSet" << "mebTimesOne" << "08:30～17:45" << 0x45
                                 << hex("00 00 08 1E 11 2D") << hex("00 00 08 1E 11 2D")
                                 << QStringLiteral("0 0 08:30~17:45");
    // The reading after the channel byte is high byte first, unlike the record counts: 00 7B is
    // 123. Low byte first would give 31488.
    QTest::newRow("cmdGetChannelAD") << "cmdGetChannelAD" << "txtJD" << "1" << 0x43 << hex("01")
                                     << hex("01 00 7B") << QStringLiteral("1 AD=123");
    // The middle byte 02 is the work mode, from optWorkMode_2, which the test checks for all
    // buttons but cmdSetRelay.
    QTest::newRow("cmdSetCtrlRemote initial values") << "cmdSetCtrlRemote" << "" << "" << 0x40
                                                     << hex("00 02 03") << hex("00 02 03")
                                                     << QStringLiteral("0 2 3");
    // The same three bytes as the cmdSetCtrlRemote reply are worded here: mode 2 becomes 自动 and
    // the delay gets its unit.
    QTest::newRow("cmdGetCtrlRemote") << "cmdGetCtrlRemote" << "" << "" << 0x41 << hex("00")
                                      << hex("00 02 03") << QStringLiteral("0 自动 3秒");
    QTest::newRow("cmdSetRelay sends status 0") << "cmdSetRelay" << "txtAutoDelay" << "5" << 0x42
                                                << hex("00 00 05") << hex("00 00 05")
                                                << QStringLiteral("0 0 5");
}

// Runs one button against two rows that are both served by the click, then answers only the first.
// That shows the request going to each row's terminal and the reply changing just the row it
// belongs to.
void TestCoreCommands::buttonRoundTrip()
{
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(int, code);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, replyData);
    QFETCH(QString, message);

    ConsoleRig rig(2);
    if (!field.isEmpty())
        QVERIFY(inputs::setTextOf(rig.find(field), value));
    // "开" chosen must not change the relay's status byte.
    rig.find<QRadioButton>(QStringLiteral("optWorkMode_0"))->setChecked(button == QLatin1String("cmdSetRelay"));
    if (button != QLatin1String("cmdSetRelay"))
        rig.find<QRadioButton>(QStringLiteral("optWorkMode_2"))->setChecked(true);

    // The cells are read straight after the click, before anything waits for the terminals, so the
    // rows must already be marked in red when the click returns.
    QVERIFY(rig.click(button));
    for (int r = 1; r <= 2; ++r) {
        QCOMPARE(rig.cell(r, frmPellix::colMessage), QStringLiteral("操作执行中..."));
        QCOMPARE(rig.fore(r, frmPellix::colMessage), kColorRed);
        QVERIFY(rig.term(r).waitForRequests(1));
        // waitForRequests is content with one request or more; this second look is what catches a
        // command sent twice to the same terminal.
        QVERIFY(rig.term(r).noMoreThan(1, 20));
        QVERIFY(rig.term(r).failures().isEmpty());
        const RecordedRequest req = rig.term(r).requests().at(0);
        QCOMPARE(req.code, code);
        // The request opens with the six address bytes of its own row, so a request built with
        // another row's address fails here.
        QCOMPARE(req.bytes.left(6), QByteArray::fromHex(ConsoleRig::macFor(r).toLatin1()));
        QCOMPARE(dataOf(req), data);
    }
    // The answer is built with row 1's address and the code of the request just checked, so it can
    // be matched to the waiting command of that row.
    const QString frame = FakeTerminal::replyFrame(ConsoleRig::macFor(1), 0x04, 0x01, code, 0xFF,
                                                   replyData);
    QVERIFY(rig.deliver(1, frame));
    QCOMPARE(rig.cell(1, frmPellix::colOnline), QStringLiteral("在线"));
    QCOMPARE(rig.cell(1, frmPellix::colMessage), message);
    QCOMPARE(rig.fore(1, frmPellix::colMessage), kColorBlue);
    // The other row still waits.
    QCOMPARE(rig.cell(2, frmPellix::colMessage), QStringLiteral("操作执行中..."));
    QCOMPARE(rig.cell(2, frmPellix::colOnline), QStringLiteral("未知"));
}

void TestCoreCommands::argumentsComeFromTheirFields_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("data");

    // Every field holds a value of its own (see the test), so a field read for another
    // shows on the wire.
    auto hex = [](const char *h) { return FakeTerminal::hexBytes(h); };
    // 513 is 0x0201, sent low byte first as 01 02.
    QTest::newRow("cmdSetRecordNo") << "cmdSetRecordNo" << hex("01 02");
    // 70000 is 0x00011170, sent as 70 11 01 00. It needs more than 16 bits, so an interval cut to
    // two bytes would show.
    QTest::newRow("cmdCardedInterval") << "cmdCardedInterval" << hex("70 11 01 00");
    // Channel 2 from txtJD, then 300 = 0x012C as 2C 01 from txtBeep, 7 from txtDelay, and a last
    // 03 that none of the fields set by the test supplies.
    QTest::newRow("cmdBeep") << "cmdBeep" << hex("02 2C 01 07 03");
    QTest::newRow("cmdSetPassWord") << "cmdSetPassWord" << hex("06 05 04 03 02 01");
    QTest::newRow("cmdSetChannlePW") << "cmdSetChannlePW" << hex("02 06 05 04 03 02 01");
    // The time-zone commands take their channel from txtChannelNo (4), not from txtJD (2), which
    // the other channel commands use.
    QTest::newRow("cmdTimesClear") << "cmdTimesClear" << hex("04 06");
    QTest::newRow("cmdTimesGet") << "cmdTimesGet" << hex("04 06");
    // 07:05 and 18:10 become 07 05 12 0A, after channel 4 and index 6.
    QTest::newRow("cmdTimesSet") << "cmdTimesSet" << hex("04 06 07 05 12 0A");
    QTest::newRow("cmdGetChannelAD") << "cmdGetChannelAD" << hex("02");
    // The delay is 9 from txtAutoDelay; a 07 here would mean that txtDelay, the beep's field, was
    // read instead.
    QTest::newRow("cmdSetCtrlRemote") << "cmdSetCtrlRemote" << hex("02 01 09");
    QTest::newRow("cmdGetCtrlRemote") << "cmdGetCtrlRemote" << hex("02");
    // The middle byte stays 00 although work mode 1 is chosen: the relay command does not take its
    // status from the mode buttons.
    QTest::newRow("cmdSetRelay") << "cmdSetRelay" << hex("02 00 09");
}

// Fills all fields first and then presses a single button, so the data rows can tell which field
// fed which byte.
void TestCoreCommands::argumentsComeFromTheirFields()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, data);

    ConsoleRig rig(1);
    const QList<QPair<const char *, const char *>> fields{
        {"txtRecordIndex", "513"}, {"txtCardInterval", "70000"}, {"txtJD", "2"},
        {"txtBeep", "300"},        {"txtDelay", "7"},            {"txtChannelNo", "4"},
        {"txtTimesIndex", "6"},    {"txtAutoDelay", "9"},        {"cmbPassWord", "654321"},
        {"mebTimesOne", "07:05～18:10"}};
    for (const auto &f : fields)
        QVERIFY2(inputs::setTextOf(rig.find(QString::fromLatin1(f.first)), QString::fromUtf8(f.second)),
                 f.first);
    // Mode 1 must reach cmdSetCtrlRemote as its second byte and must not reach cmdSetRelay.
    rig.find<QRadioButton>(QStringLiteral("optWorkMode_1"))->setChecked(true);

    QVERIFY(rig.click(button));
    QVERIFY(rig.term(1).waitForRequests(1));
    QVERIFY(rig.term(1).failures().isEmpty());
    QCOMPARE(dataOf(rig.term(1).requests().at(0)), data);
}

// Compares a window opened after the setting was written with the rig's own window, which has no
// presets.
void TestCoreCommands::passwordPresetsComeFromTheSettings()
{
    ConsoleRig rig(0);
    {
        // The inner block ends the QSettings object's life before the second window is built; its
        // destructor writes pending changes, so the window finds the value in the ini file.
        QSettings ini(QDir(rig.dir.path()).filePath(QStringLiteral("Pellix.ini")),
                      QSettings::IniFormat);
        ini.setValue(QStringLiteral("Console/SuperPasswords"), QStringLiteral("135790,246801"));
    }
    frmPellix w(rig.settings);
    auto *presetBox = w.findChild<QComboBox *>(QStringLiteral("cmbPassWord"));
    QCOMPARE(presetBox->count(), 2);
    // Listed by name only: a preset password is never shown.
    QCOMPARE(presetBox->itemText(0), QStringLiteral("预设密码1"));
    QCOMPARE(presetBox->itemText(1), QStringLiteral("预设密码2"));
    // The second preset is the initial choice, and its value is what is sent.
    QCOMPARE(presetBox->currentText(), QStringLiteral("预设密码2"));
    // The box shows only a label, so the password has to be looked up from the selected entry:
    // 预设密码2 stands for 246801, the second item of the comma-separated setting.
    QCOMPARE(secretpresets::chosen(presetBox), QStringLiteral("246801"));
    // No setting: no preset and nothing typed in.
    QCOMPARE(rig.find<QComboBox>(QStringLiteral("cmbPassWord"))->count(), 0);
    QCOMPARE(rig.find<QComboBox>(QStringLiteral("cmbPassWord"))->currentText(), QString());
}

void TestCoreCommands::onlyTickedRowsInRowOrder()
{
    // Rows 1 and 3 point at the same terminal, so its wire shows the order.
    ConsoleRig rig(3);
    {
        QSqlQuery q(ProgramDB());
        // Only the port of row 3 is changed. Its address stays its own, which is how the two
        // requests arriving at terminal 1 are told apart below.
        q.prepare(QStringLiteral("UPDATE App_Device SET Port = ? WHERE MAC = ?"));
        q.addBindValue(rig.term(1).port());
        q.addBindValue(ConsoleRig::macFor(3));
        QVERIFY(q.exec());
    }
    // The ports were changed in the database behind the window's back; activating the form makes
    // it work with the new ones.
    rig.window().OnFormActivate();
    // A marker text, so that a row wrongly set to "in progress" or emptied by the click is
    // noticed.
    rig.grid().setTextMatrix(2, frmPellix::colMessage, QStringLiteral("untouched"));
    rig.tick({1, 3});
    QVERIFY(rig.click(QStringLiteral("cmdGetTime")));
    QVERIFY(rig.term(1).waitForRequests(2));
    QCOMPARE(rig.term(1).requests().at(0).bytes.left(6), QByteArray::fromHex(ConsoleRig::macFor(1).toLatin1()));
    QCOMPARE(rig.term(1).requests().at(1).bytes.left(6), QByteArray::fromHex(ConsoleRig::macFor(3).toLatin1()));
    QVERIFY(rig.term(2).noMoreThan(0));
    QCOMPARE(rig.cell(2, frmPellix::colMessage), QStringLiteral("untouched"));
    // An invalid QColor means that no text colour was ever set for this cell.
    QVERIFY(!rig.fore(2, frmPellix::colMessage).isValid());
    QCOMPARE(rig.cell(3, frmPellix::colMessage), QStringLiteral("操作执行中..."));

    // No row ticked: nothing is sent.
    rig.tick({});
    // Forgets the two requests already recorded; otherwise the check for zero requests would count
    // them.
    rig.term(1).clear();
    QVERIFY(rig.click(QStringLiteral("cmdGetTime")));
    QVERIFY(rig.term(1).noMoreThan(0));
}

// The option number is the suffix of the optSetTimeNow_ radio button. Option 0 keeps the given
// time; the others shown keep the date and replace the time of day.
void TestCoreCommands::setTimeText_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("text");
    QTest::newRow("system time") << 0 << "2024-03-05 07:08:09";
    QTest::newRow("06:29:50") << 1 << "2024-03-05 06:29:50";
    QTest::newRow("23:59:50") << 4 << "2024-03-05 23:59:50";
    QTest::newRow("08:29:50") << 8 << "2024-03-05 08:29:50";
}

void TestCoreCommands::setTimeText()
{
    QFETCH(int, option);
    QFETCH(QString, text);
    ConsoleRig rig(0);
    rig.find<QRadioButton>(QStringLiteral("optSetTimeNow_%1").arg(option))->setChecked(true);
    auto *page = rig.find<TimePanel>(QStringLiteral("pageTime"));
    QVERIFY(page);
    // The moment is passed in rather than read from the clock, so the expected texts can be fixed
    // strings.
    QCOMPARE(page->setTimeText(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))), text);
}

// Checks the same choice on the wire, where the date is today's and only the time of day is fixed.
void TestCoreCommands::setTimeSendsTheChosenTestTime()
{
    ConsoleRig rig(2);
    rig.find<QRadioButton>(QStringLiteral("optSetTimeNow_1"))->setChecked(true);
    const QDate today = QDate::currentDate();
    QVERIFY(rig.click(QStringLiteral("cmdSetTime")));
    QByteArray want;
    // One byte per part, with the year counted from 2000: 2024 would be sent as 24.
    want.append(char(today.year() - 2000)).append(char(today.month())).append(char(today.day()));
    want.append(char(6)).append(char(29)).append(char(50));
    for (int r = 1; r <= 2; ++r) {
        QVERIFY(rig.term(r).waitForRequests(1));
        QCOMPARE(rig.term(r).requests().at(0).code, 0x20);
        QCOMPARE(dataOf(rig.term(r).requests().at(0)), want);
    }
    // The reply's date is deliberately independent of today's: 18 03 05 06 1D 32 is 2024-03-05
    // 06:29:50, so the row must show what the terminal answered and not what was sent.
    QVERIFY(rig.deliver(2, rig.reply(2, 0x20, 0xFF, "18 03 05 06 1D 32")));
    QCOMPARE(rig.cell(2, frmPellix::colMessage), QStringLiteral("2024-03-05 06:29:50"));
}

void TestCoreCommands::clearRecordsAsksFirst_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void TestCoreCommands::clearRecordsAsksFirst()
{
    QFETCH(bool, ok);
    ConsoleRig rig(2);
    // The answer is queued before the click, because the question is put and answered while the
    // click is being handled.
    rig.boxes.answerNext(ok);
    QVERIFY(rig.click(QStringLiteral("cmdClearRecords")));
    QCOMPARE(rig.boxes.count(), 1);
    QCOMPARE(rig.boxes.last().title, QStringLiteral("操作提示"));
    QCOMPARE(rig.boxes.last().text, QStringLiteral("设备内的刷卡记录可自动覆盖存储，\r\n通常状况下无需清空记录。\r\n"
                                                   "清空记录将不能再补采,是否要继续操作？"));
    QCOMPARE(rig.boxes.last().icon, MessageBoxes::Icon::Warning);
    // After Cancel nothing is sent and the row is not even marked as in progress.
    if (!ok) {
        QVERIFY(rig.term(1).noMoreThan(0));
        QCOMPARE(rig.cell(1, frmPellix::colMessage), QString());
        return;
    }
    for (int r = 1; r <= 2; ++r) {
        QVERIFY(rig.term(r).waitForRequests(1));
        QCOMPARE(rig.term(r).requests().at(0).code, 0x34);
    }
    // This command's answer carries no data, so the row shows the general success text.
    QVERIFY(rig.deliver(1, rig.reply(1, 0x34, 0xFF, "")));
    QCOMPARE(rig.cell(1, frmPellix::colMessage), QStringLiteral("操作成功！"));

    // No row ticked: the question still comes first.
    rig.tick({});
    rig.boxes.answerNext(true);
    QVERIFY(rig.click(QStringLiteral("cmdClearRecords")));
    // The count runs on from the first question, so 2 means exactly one more box.
    QCOMPARE(rig.boxes.count(), 2);
}

void TestCoreCommands::refusedRowShowsTheFailureAndNextRowIsServed()
{
    // Row 1's port is no number: pointing its element fails, and the row says so instead of
    // waiting for an answer that cannot come; row 2 is still served.
    ConsoleRig rig(2);
    {
        QSqlQuery q(ProgramDB());
        q.prepare(QStringLiteral("UPDATE App_Device SET Port = NULL WHERE MAC = ?"));
        q.addBindValue(ConsoleRig::macFor(1));
        QVERIFY(q.exec());
    }
    // Makes the window take over the missing port before the click.
    rig.window().OnFormActivate();
    QVERIFY(rig.click(QStringLiteral("cmdGetTime")));
    QVERIFY(rig.cell(1, frmPellix::colMessage).startsWith(QStringLiteral("操作失败：参数")));
    QCOMPARE(rig.fore(1, frmPellix::colMessage), kColorRed);
    QCOMPARE(rig.cell(2, frmPellix::colMessage), QStringLiteral("操作执行中..."));
    // The message line names the failed row by its number, since the cell text alone does not say
    // which device it was.
    QVERIFY(rig.find<QLineEdit>(QStringLiteral("txtMsg"))->text().startsWith(QStringLiteral("第1行设备：")));
    QVERIFY(rig.term(2).waitForRequests(1));

    // A password the method cannot carry is refused before any row is marked.
    rig.term(2).clear();
    rig.grid().setTextMatrix(2, frmPellix::colMessage, QStringLiteral("earlier"));
    rig.find<QComboBox>(QStringLiteral("cmbPassWord"))->setEditText(QStringLiteral("12345G"));
    QVERIFY(rig.click(QStringLiteral("cmdSetPassWord")));
    QVERIFY(rig.term(2).noMoreThan(0));
    QCOMPARE(rig.cell(2, frmPellix::colMessage), QStringLiteral("earlier"));
    // One box in the whole test: it belongs to the refused password. The failure of row 1 was
    // reported in its cell and in txtMsg without a box.
    QCOMPARE(rig.boxes.count(), 1);
}

void TestCoreCommands::passwordBoxRefusedBeforeAnyRow_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    // Both buttons read the same box, so each gets the same five bad texts. The button name is
    // part of the row name to keep the ten names distinct.
    for (const char *button : {"cmdSetPassWord", "cmdSetChannlePW"}) {
        QTest::newRow(QByteArray(button) + ", no preset and nothing typed") << button << "";
        QTest::newRow(QByteArray(button) + ", blanks") << button << "   ";
        QTest::newRow(QByteArray(button) + ", seven digits") << button << "1234567";
        QTest::newRow(QByteArray(button) + ", not a digit") << button << "12345G";
        QTest::newRow(QByteArray(button) + ", blank inside") << button << "123 45";
    }
}

void TestCoreCommands::passwordBoxRefusedBeforeAnyRow()
{
    // Without the preset setting the box starts empty; one click must not set the
    // terminal's password to 000000.
    QFETCH(QString, button);
    QFETCH(QString, text);
    ConsoleRig rig(2);
    QComboBox *box = rig.find<QComboBox>(QStringLiteral("cmbPassWord"));
    QCOMPARE(box->currentText(), QString());
    // With an empty text the box is left untouched, so that case tests it exactly as the window
    // opens it.
    if (!text.isEmpty())
        box->setEditText(text);
    QVERIFY(rig.click(button));
    QCOMPARE(rig.boxes.count(), 1);
    QCOMPARE(rig.boxes.last().title, QStringLiteral("操作提示"));
    // The box is a plain notice without a Cancel choice, unlike the question before clearing
    // records.
    QVERIFY(!rig.boxes.last().okCancel);
    for (int r = 1; r <= 2; ++r) {
        QCOMPARE(rig.cell(r, frmPellix::colMessage), QString());
        // The longer wait is needed only once: while row 1 is being watched, the same time passes
        // for row 2.
        QVERIFY(rig.term(r).noMoreThan(0, r == 1 ? 100 : 0));
    }
}

void TestCoreCommands::badNumberFieldSendsNothing()
{
    ConsoleRig rig(1);
    // cmdBeep reads all three fields, so one button covers the four kinds of bad input: letters,
    // nothing, one above a byte's 255, and a fraction.
    const QList<QPair<QString, QString>> cases{{"txtJD", "abc"}, {"txtJD", ""},
                                               {"txtDelay", "256"}, {"txtBeep", "1.5"}};
    for (const auto &c : cases) {
        // Keeps the count below at one box per case.
        rig.boxes.clear();
        QLineEdit *f = rig.find<QLineEdit>(c.first);
        const QString before = f->text();
        f->setText(c.second);
        QVERIFY(rig.click(QStringLiteral("cmdBeep")));
        QCOMPARE(rig.boxes.count(), 1);
        QCOMPARE(rig.boxes.last().okCancel, false);
        QCOMPARE(rig.cell(1, frmPellix::colMessage), QString());
        // Puts the good value back, so that in the next case just one field is wrong and the box
        // is due to that field.
        f->setText(before);
    }
    // A single look after the loop covers all four clicks, since any request sent by one of them
    // would still be recorded.
    QVERIFY(rig.term(1).noMoreThan(0));
}

void TestCoreCommands::numberFieldsTakeWhatTheirArgumentCarries_data()
{
    // Each field with the first value its argument cannot carry: one byte (channels,
    // time-zone index, delays, sector), 16 bits (record index, beep length, prices), 32
    // bits that must not be negative (intervals, amounts), the block list's own limits.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("range"); // "min..max" the box names

    // The upper limit of u32 is 2147483647, the largest signed 32-bit number, not the largest
    // unsigned one.
    const QString byte = "0..255", word = "0..65535", u32 = "0..2147483647";
    QTest::newRow("record index 65536") << "cmdSetRecordNo" << "txtRecordIndex" << "65536" << word;
    QTest::newRow("record index -1") << "cmdSetRecordNo" << "txtRecordIndex" << "-1" << word;
    QTest::newRow("beep length 65536") << "cmdBeep" << "txtBeep" << "65536" << word;
    QTest::newRow("beep channel 256") << "cmdBeep" << "txtJD" << "256" << byte;
    QTest::newRow("beep delay 256") << "cmdBeep" << "txtDelay" << "256" << byte;
    QTest::newRow("door password channel 256") << "cmdSetChannlePW" << "txtJD" << "256" << byte;
    QTest::newRow("AD channel -1") << "cmdGetChannelAD" << "txtJD" << "-1" << byte;
    QTest::newRow("work mode channel 256") << "cmdSetCtrlRemote" << "txtJD" << "256" << byte;
    QTest::newRow("work mode delay 256") << "cmdSetCtrlRemote" << "txtAutoDelay" << "256" << byte;
    QTest::newRow("read work mode channel -1") << "cmdGetCtrlRemote" << "txtJD" << "-1" << byte;
    QTest::newRow("relay delay -1") << "cmdSetRelay" << "txtAutoDelay" << "-1" << byte;
    QTest::newRow("swipe interval -1") << "cmdCardedInterval" << "txtCardInterval" << "-1" << u32;
    QTest::newRow("time-zone channel 256") << "cmdTimesClear" << "txtChannelNo" << "256" << byte;
    QTest::newRow("time-zone index 256") << "cmdTimesGet" << "txtTimesIndex" << "256" << byte;
    QTest::newRow("time-zone index 300") << "cmdTimesSet" << "txtTimesIndex" << "300" << byte;
    QTest::newRow("POS pay limit -1") << "cmdPosParameter" << "txtPosMAXPay" << "-1" << u32;
    QTest::newRow("POS interval -1") << "cmdPosParameter" << "txtPosCardInterval" << "-1" << u32;
    QTest::newRow("subsidy sector 256") << "cmdPos2" << "txtPOS2_0" << "256" << byte;
    QTest::newRow("subsidy day 256") << "cmdPos2" << "txtPOS2_1" << "256" << byte;
    QTest::newRow("old price 65536") << "cmdSetPosPrice" << "txtPosOrderMoney1" << "65536" << word;
    QTest::newRow("card channel 256") << "cmdCardGet" << "txtChannel" << "256" << byte;
    QTest::newRow("card sector 256") << "cmdSetCardFanKey" << "txtFanNo" << "256" << byte;
    // The lower limit is 1 here, so a range text with a fixed 0 would fail on this row.
    QTest::newRow("blacklist blocks 51") << "cmdAddCardsListBlocks" << "txtBlackListLen" << "51"
                                         << "1..50";
    // 65536 itself is still allowed, one more than a 16-bit field takes, so this range cannot be
    // replaced by word.
    QTest::newRow("blacklist first block 65537") << "cmdAddCardsListBlocks" << "txtBlocks"
                                                 << "65537" << "0..65536";
}

// Only one field is out of range and the others keep their initial values, so the range in the box
// has to come from that field.
void TestCoreCommands::numberFieldsTakeWhatTheirArgumentCarries()
{
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, range);
    ConsoleRig rig(2);
    QVERIFY(inputs::setTextOf(rig.find(field), value));
    QVERIFY(rig.click(button));

    // Splits the range into the two numbers of the message: "1..50" must appear as 请输入1到50之间的整数。
    // The text is searched for, not compared whole, so the box may say more around it.
    const QStringList limits = range.split(QStringLiteral(".."));
    QCOMPARE(rig.boxes.count(), 1);
    QVERIFY2(rig.boxes.last().text.contains(
                 QStringLiteral("请输入%1到%2之间的整数。").arg(limits.at(0), limits.at(1))),
             qPrintable(rig.boxes.last().text));
    for (int r = 1; r <= 2; ++r) {
        QCOMPARE(rig.cell(r, frmPellix::colMessage), QString());
        // No colour means the row was not marked first and emptied afterwards.
        QVERIFY(!rig.fore(r, frmPellix::colMessage).isValid());
        QVERIFY(rig.term(r).noMoreThan(0, r == 1 ? 100 : 0));
    }
}

// Follows the repeating relay test through its three cases: running and stopped by the same
// button, running with nothing ticked, and stopped by itself on a bad field.
void TestCoreCommands::relayTestTimerSendsRelayCommand()
{
    ConsoleRig rig(1);
    auto *timer = rig.find<QTimer>(QStringLiteral("tmTestJD"));
    QVERIFY(timer);
    // Shortened to 30 ms so that several ticks fit into the short waits below.
    timer->setInterval(30);
    QVERIFY(!timer->isActive());
    QVERIFY(rig.click(QStringLiteral("cmdRestJD")));
    QVERIFY(timer->isActive());
    QCOMPARE(rig.find<QPushButton>(QStringLiteral("cmdRestJD"))->text(), QStringLiteral("连续测试继电器开闭"));
    // Waiting for two requests shows that the command repeats and is not sent just once.
    QVERIFY(rig.term(1).waitForRequests(2));
    QCOMPARE(rig.term(1).requests().at(1).code, 0x42);
    QVERIFY(rig.click(QStringLiteral("cmdRestJD")));
    QVERIFY(!timer->isActive());

    // Running with no row ticked: ticks send nothing.
    rig.tick({});
    rig.term(1).clear();
    QVERIFY(rig.click(QStringLiteral("cmdRestJD")));
    // 150 ms is about five ticks, time enough for a request to show up if unticked rows were
    // served.
    QVERIFY(rig.term(1).noMoreThan(0, 150));
    QVERIFY(rig.click(QStringLiteral("cmdRestJD")));

    // A field it cannot send stops the test with one box.
    rig.tick({1});
    rig.find<QLineEdit>(QStringLiteral("txtJD"))->setText(QStringLiteral("x"));
    QVERIFY(rig.click(QStringLiteral("cmdRestJD")));
    // Keeps the event loop running until the timer stops, since the bad field may be noticed on a
    // tick and not in the click itself.
    QTRY_VERIFY(!timer->isActive());
    // More than three further intervals; a timer still running would open another box in that time
    // and the count below would exceed one.
    QTest::qWait(100);
    QCOMPARE(rig.boxes.count(), 1);
    QVERIFY(rig.term(1).noMoreThan(0));
}

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because a Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(TestCoreCommands)
#include "test_core_commands.moc"
