// The system/service, memory-tool, real-time and display panels of the main window, end to
// end: a click, the request on the fake terminals' wire, the confirmation boxes.

#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "console/main_window/MemoryPanel.h"
#include "console/main_window/PublishPanel.h"
#include "console/main_window/RealtimePanel.h"
#include "console/main_window/ServiceHelpers.h"
#include "console/main_window/ServicePanel.h"
#include "console/widgets/Inputs.h"
#include "crypto/PellixDESDLL.h"
#include "platform/CodePage936.h"
#include "platform/LibraryLoader.h"
#include "tests/console/ConsoleRig.h"

namespace {

// The trigger as it is written in the setting. kTriggerValue below is the same number as an int,
// for typing it into a field in decimal; the two have to be changed together.
const QByteArray kTrigger = "0x5A5A0001";
const int kTriggerValue = 0x5A5A0001;
// The guard in its setting form, blanks included, and next to it as the three bytes that a request
// carries in front when the trigger is in use.
const QByteArray kGuard = "C1 D2 E3";
const QByteArray kGuardBytes = QByteArray::fromHex("C1D2E3");
// Sixteen hex digits, the form a usable cipher key has. The refusal rows depart from it: one ends
// in a G, another has just four pairs.
const QByteArray kKey = "0123456789ABCDEF";

QByteArray hex(const char *spaced)
{
    return FakeTerminal::hexBytes(spaced);
}

// The request's data: the bytes behind the 10-byte header.
QByteArray data(const RecordedRequest &r)
{
    // The header holds the terminal's MAC in its first six bytes. A request of exactly 10 bytes
    // has no data, and mid() then returns an empty array.
    return r.bytes.mid(10);
}

// An empty value removes the variable, so a test can tell a missing setting from a wrong one.
void setEnv(const char *name, const QByteArray &value)
{
    if (value.isEmpty())
        qunsetenv(name);
    else
        qputenv(name, value);
}

// Sets or removes both factory settings together, because the lookup gives no trigger when either
// of them is missing.
void setFactory(bool on)
{
    setEnv("PELLIX_FACTORY_TRIGGER", on ? kTrigger : QByteArray());
    setEnv("PELLIX_FACTORY_GUARD", on ? kGuard : QByteArray());
}

// A started command writes its progress into the message column, so an empty column in the
// terminal rows means that no command began. The rows count from 1, like the terminals.
bool rowsUntouched(ConsoleRig &rig)
{
    for (int r = 1; r < rig.grid().rows(); ++r)
        if (!rig.cell(r, frmPellix::colMessage).isEmpty())
            return false;
    return true;
}

// The 100 is passed for the first terminal alone and 0 for the others, so a rig with several
// terminals pays for the wait once. By then a stray request to another terminal has had the same
// time to arrive.
bool nothingSent(ConsoleRig &rig)
{
    for (int r = 1; r < rig.grid().rows(); ++r)
        if (!rig.term(r).noMoreThan(0, r == 1 ? 100 : 0))
            return false;
    return true;
}

} // namespace

// Drives the real main window against fake terminals on the network. A test builds a ConsoleRig
// with as many terminals as it needs, finds controls by object name, fills them, clicks a button
// and then reads what the terminals received, what the message boxes said and what the grid shows.
// A refused command is judged by three things together: its box, untouched rows and no request
// sent. Settings come from environment variables shared by the whole process, so they are set
// before the step that reads them and cleanup() removes them after each test.
class TestServicePanels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    // system and service
    void revealForcedClear();
    void deviceStatus_data();
    void deviceStatus();
    void deviceStatusWithoutTrigger();
    void restart();
    void restartByBroadcast();
    void formatAsksFirst_data();
    void formatAsksFirst();
    void userPassword();
    void userPasswordRefused_data();
    void userPasswordRefused();

    // memory tools
    void memoryCommands_data();
    void memoryCommands();
    void flashReadAdvancesPerTerminal();
    void memoryNothingTicked();
    void memoryRefusesBadFields_data();
    void memoryRefusesBadFields();

    // real-time tab
    void realtimeControlsExist();
    void channelBoxesRewriteAnswerText();
    void allowAndDeny();
    void statusReport();
    void autoParameters_data();
    void autoParameters();
    void autoParametersRefused();

    // publishing tab
    void displayMessage_data();
    void displayMessage();
    void displayRefusesBadField();
    void nameText_data();
    void nameText();

private:
    // Kept as a member so that the folder exists for as long as the tests run; QTemporaryDir
    // deletes it when destroyed.
    QTemporaryDir m_dataDir;
};

void TestServicePanels::initTestCase()
{
    // Settings come from the environment only; the data folder holds no Pellix.ini.
    QVERIFY(m_dataDir.isValid());
    qputenv("PELLIX_DATA_DIR", m_dataDir.path().toLocal8Bit());
}

// Qt Test calls this after each test row, also after a failed one. A failing check returns from
// its test early, so removing the settings at the end of the test itself would leak them into the
// next.
void TestServicePanels::cleanup()
{
    setFactory(false);
    qunsetenv("PELLIX_KEY_SYSCOMMDES");
    qunsetenv("PELLIX_CONSOLE_USERPASSWORDS");
}

// ---- system and service --------------------------------------------------------------

void TestServicePanels::revealForcedClear()
{
    ConsoleRig rig(1);
    auto *lab = rig.find<QLabel>(QStringLiteral("labInitTimes"));
    auto *chk = rig.find<QCheckBox>(QStringLiteral("chkInitTimes"));
    QVERIFY(lab && chk);
    // isHidden() tells whether the box itself was hidden. isVisible() would also be false when
    // just its tab or window is not showing, and so could not tell the two states apart.
    QVERIFY(chk->isHidden());
    for (int i = 0; i < 9; ++i)
        QTest::mouseClick(lab, Qt::LeftButton);
    // Nine clicks are not enough and the tenth reveals the box. A further click neither hides it
    // again nor stops the count, which therefore ends at 11.
    QVERIFY(chk->isHidden());
    QTest::mouseClick(lab, Qt::LeftButton);
    QVERIFY(!chk->isHidden());
    QTest::mouseClick(lab, Qt::LeftButton);
    QVERIFY(!chk->isHidden());
    QCOMPARE(rig.find<ServicePanel>(QStringLiteral("ServicePanel"))->revealCount(), 11);
}

// The request has three data bytes. With the box clear they are zeros; with it ticked they are the
// guard bytes, which is how a terminal tells a forced clear from a plain status request.
void TestServicePanels::deviceStatus_data()
{
    QTest::addColumn<bool>("forced");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("forced-clear box clear: Init 1") << false << hex("00 00 00");
    QTest::newRow("forced-clear box ticked: the trigger") << true << kGuardBytes;
}

void TestServicePanels::deviceStatus()
{
    QFETCH(bool, forced);
    QFETCH(QByteArray, expected);
    setFactory(true);
    // No row is ticked by hand here, yet both terminals are expected to answer for the click: the
    // rig starts with its rows ticked. Tests that want fewer call tick().
    ConsoleRig rig(2);
    rig.find<QCheckBox>(QStringLiteral("chkInitTimes"))->setChecked(forced);
    QVERIFY(rig.click(QStringLiteral("cmdGetDeviceST")));
    for (int r = 1; r <= 2; ++r) {
        QVERIFY(rig.term(r).waitForRequests(1));
        const RecordedRequest &q = rig.term(r).requests().at(0);
        QCOMPARE(q.code, 0xFA);
        // 13 bytes are the 10-byte header and the three data bytes.
        QCOMPARE(q.bytes.size(), 13);
        QCOMPARE(q.bytes.left(6), QByteArray::fromHex(ConsoleRig::macFor(r).toLatin1()));
        QCOMPARE(data(q), expected);
        QCOMPARE(rig.cell(r, frmPellix::colMessage), QStringLiteral("操作执行中..."));
    }
    QVERIFY(rig.term(1).failures().isEmpty());
}

void TestServicePanels::deviceStatusWithoutTrigger()
{
    // The trigger is a setting with no built-in value: unset, the forced clear is refused.
    ConsoleRig rig(1);
    // setFactory() is not called, so the ticked box asks for a trigger that no setting supplies.
    // The command has to stop with a plain notice, without a Cancel button, that names the
    // setting.
    rig.find<QCheckBox>(QStringLiteral("chkInitTimes"))->setChecked(true);
    QVERIFY(rig.click(QStringLiteral("cmdGetDeviceST")));
    QCOMPARE(rig.boxes.count(), 1);
    QVERIFY(!rig.boxes.last().okCancel);
    QVERIFY(rig.boxes.last().text.contains(QStringLiteral("Factory/Trigger")));
    QVERIFY(rowsUntouched(rig));
    QVERIFY(nothingSent(rig));
}

void TestServicePanels::restart()
{
    ConsoleRig rig(3);
    // Ticking rows 1 and 3 leaves a gap in the middle, so a loop that stops at the first unticked
    // row, or takes the count for the row numbers, would be caught.
    rig.tick({1, 3});
    QVERIFY(rig.click(QStringLiteral("cmdResetDEV")));
    QVERIFY(rig.term(1).waitForRequests(1));
    QVERIFY(rig.term(3).waitForRequests(1));
    QCOMPARE(rig.term(1).requests().at(0).code, 0xFF);
    QCOMPARE(rig.term(3).requests().at(0).bytes.size(), 10);
    // Checked after both ticked terminals have their request, when a wrong one to terminal 2 would
    // be under way as well.
    QVERIFY(rig.term(2).noMoreThan(0));
    QVERIFY(rig.cell(2, frmPellix::colMessage).isEmpty());
}

void TestServicePanels::restartByBroadcast()
{
    ConsoleRig rig(1);
    QStringList sent;
    QObject::connect(rig.ctl(1), &uTandrel::EventDebugMe, [&](const QString &line) {
        if (line.contains(QLatin1String(") --> ")))
            sent << line;
    });
    rig.find<QCheckBox>(QStringLiteral("chkBroadCase"))->setChecked(true);
    QVERIFY(rig.click(QStringLiteral("cmdResetDEV")));
    QCOMPARE(sent.size(), 1);
    // Just the address is replaced by the broadcast one; the port is still that of the row.
    const QString port = QString::number(rig.term(1).port());
    QVERIFY2(sent.at(0).contains(QStringLiteral("--> 255.255.255.255(") + port + QStringLiteral("): HEAD")),
             qPrintable(sent.at(0)));
    // The frame still carries the row's MAC and the restart code.
    QVERIFY(sent.at(0).contains(QStringLiteral("HEAD") + QStringLiteral("44") + ConsoleRig::macFor(1)
                                + QStringLiteral("FFFFFF00")));
    // The broadcast address stays in the element after the send. Each later command thus has to
    // set the row's address again, or it would go to every terminal on the network.
    QCOMPARE(rig.ctl(1)->sockRemoteIP().toString(), QStringLiteral("255.255.255.255"));

    // The next command points the element at the row again.
    QVERIFY(rig.click(QStringLiteral("cmdGetDeviceST")));
    QCOMPARE(rig.ctl(1)->sockRemoteIP().toString(), rig.cell(1, frmPellix::colIP));
    QVERIFY(rig.term(1).waitForRequests(1));
    // Taken as the last request and not the first, since the broadcast may have reached the
    // terminal as well.
    QCOMPARE(rig.term(1).requests().last().code, 0xFA);
}

void TestServicePanels::formatAsksFirst_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("Cancel") << false;
    QTest::newRow("OK") << true;
}

void TestServicePanels::formatAsksFirst()
{
    QFETCH(bool, ok);
    ConsoleRig rig(2);
    // The answer is queued before the click because the box is shown and answered while the click
    // is still being handled.
    rig.boxes.answerNext(ok);
    QVERIFY(rig.click(QStringLiteral("cmdFormatSys")));
    QCOMPARE(rig.boxes.count(), 1);
    const ScriptedMessageBoxes::Shown box = rig.boxes.last();
    QCOMPARE(box.title, QStringLiteral("操作提示"));
    QVERIFY(box.okCancel);
    QVERIFY(box.icon == MessageBoxes::Icon::Warning);
    QCOMPARE(box.text, QStringLiteral("此操作将清空机内全部刷卡记录和已下载的卡片，\r\n"
                                      "此操作不可恢复，请谨慎使用！\r\n是否要继续操作?"));
    // Cancel has to leave everything as it was: no progress text in the rows and no request on the
    // wire.
    if (!ok) {
        QVERIFY(rowsUntouched(rig));
        QVERIFY(nothingSent(rig));
        return;
    }
    for (int r = 1; r <= 2; ++r) {
        QVERIFY(rig.term(r).waitForRequests(1));
        QCOMPARE(rig.term(r).requests().at(0).code, 0xF0);
        // The format request is the bare header; the code alone makes the terminal act, so the
        // question beforehand is the one barrier in the console.
        QCOMPARE(rig.term(r).requests().at(0).bytes.size(), 10);
    }
}

void TestServicePanels::userPassword()
{
    // Three comma-separated presets. They are in place before the rig is built because the list is
    // already filled when the window is up.
    qputenv("PELLIX_CONSOLE_USERPASSWORDS",
            "01 23 45 67 89 AB CD EF,11 22 33 44 55 66 77 88,A1 A2 A3 A4 A5 A6 A7 A8");
    qputenv("PELLIX_KEY_SYSCOMMDES", kKey);
    ConsoleRig rig(2);
    auto *cmb = rig.find<QComboBox>(QStringLiteral("cmbUserPW"));
    QCOMPARE(cmb->count(), 3);
    // The presets are secrets: listed by name, their values never on screen.
    for (int i = 0; i < cmb->count(); ++i) {
        QCOMPARE(cmb->itemText(i), QStringLiteral("预设密码%1").arg(i + 1));
        QVERIFY(!cmb->itemText(i).contains(QStringLiteral("23 45")));
    }
    QCOMPARE(cmb->currentText(), QStringLiteral("预设密码1"));

    // The expected bytes come from the same cipher library entry that the console's setting feeds.
    // The call takes just the plain and the sealed buffer, no key, so the key setting must be in
    // place first. The test thus shows that the panel seals the password and sends the result, not
    // that the cipher itself is correct.
    const auto des = libload::entryAs<PellixDesSysFn>(libload::kCipherLibrary, "SysCommDes");
    auto sealedOf = [&des](const char *pairs) {
        const QByteArray plain = hex(pairs);
        // The entry writes into a buffer of the caller, which must hold the eight sealed bytes
        // beforehand.
        QByteArray sealed(8, '\0');
        des(reinterpret_cast<const unsigned char *>(plain.constData()),
            reinterpret_cast<unsigned char *>(sealed.data()));
        return sealed;
    };
    // Guards the comparisons below: if the cipher handed its input back, a password sent in the
    // clear would pass them.
    QVERIFY(sealedOf("01 23 45 67 89 AB CD EF") != hex("01 23 45 67 89 AB CD EF"));

    // The first preset, then one typed by the operator (sent as typed).
    QVERIFY(rig.click(QStringLiteral("cmdUserPW")));
    for (int r = 1; r <= 2; ++r) {
        QVERIFY(rig.term(r).waitForRequests(1));
        const RecordedRequest &q = rig.term(r).requests().at(0);
        QCOMPARE(q.code, 0x11);
        QCOMPARE(data(q), sealedOf("01 23 45 67 89 AB CD EF"));
    }
    // Typed text replaces the preset's name in the same box, so the handler has to tell a chosen
    // preset from a typed password.
    cmb->setEditText(QStringLiteral("0F 1E 2D 3C 4B 5A 69 78"));
    QVERIFY(rig.click(QStringLiteral("cmdUserPW")));
    for (int r = 1; r <= 2; ++r) {
        // The terminals keep their earlier requests, so the second click is awaited as a total of
        // two and read at index 1.
        QVERIFY(rig.term(r).waitForRequests(2));
        QCOMPARE(data(rig.term(r).requests().at(1)), sealedOf("0F 1E 2D 3C 4B 5A 69 78"));
    }
}

// The first three rows have a good key and a bad password, the others a good password and a
// missing or malformed key, so each refusal has a single cause. A malformed key must be reported
// with the place it came from, the environment or Pellix.ini.
void TestServicePanels::userPasswordRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("envKey"); // PELLIX_KEY_SYSCOMMDES; none when empty
    QTest::addColumn<QByteArray>("iniKey"); // [Key] SysCommDes in Pellix.ini; none when empty
    QTest::addColumn<QStringList>("boxMentions");
    const QString pw = QStringLiteral("01 23 45 67 89 AB CD EF");
    const QStringList hexRequest{QStringLiteral("十六进制")};
    QTest::newRow("seven pairs") << "01 23 45 67 89 AB CD" << kKey << QByteArray() << hexRequest;
    QTest::newRow("not hex") << "01 23 45 67 89 AB CD XY" << kKey << QByteArray() << hexRequest;
    QTest::newRow("no presets, empty") << "" << kKey << QByteArray() << hexRequest;
    QTest::newRow("no cipher key") << pw << QByteArray() << QByteArray()
                                   << QStringList{QStringLiteral("Key/SysCommDes")};
    QTest::newRow("malformed key in the environment")
        << pw << QByteArray("0123456789ABCDEG") << QByteArray()
        << QStringList{QStringLiteral("格式错误"), QStringLiteral("PELLIX_KEY_SYSCOMMDES")};
    QTest::newRow("malformed key in Pellix.ini")
        << pw << QByteArray() << QByteArray("12 34 56 78")
        << QStringList{QStringLiteral("格式错误"), QStringLiteral("Pellix.ini [Key] SysCommDes")};
}

void TestServicePanels::userPasswordRefused()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, envKey);
    QFETCH(QByteArray, iniKey);
    QFETCH(QStringList, boxMentions);
    if (!envKey.isEmpty())
        qputenv("PELLIX_KEY_SYSCOMMDES", envKey);
    ConsoleRig rig(1);
    // The file goes into the rig's own data folder, which exists only once the rig is built. The
    // row expects the key to be found anyway, so it must be read no earlier than this. Leaving the
    // block closes the file, which writes the buffered bytes out before the click.
    if (!iniKey.isEmpty()) {
        QFile ini(QDir(rig.dir.path()).filePath(QStringLiteral("Pellix.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Key]\nSysCommDes=" + iniKey + "\n");
    }
    auto *cmb = rig.find<QComboBox>(QStringLiteral("cmbUserPW"));
    QCOMPARE(cmb->count(), 0); // no built-in presets
    cmb->setEditText(text);
    QVERIFY(rig.click(QStringLiteral("cmdUserPW")));
    QCOMPARE(rig.boxes.count(), 1);
    // The texts a box has to contain are checked one by one, and the whole box text is printed
    // when one is absent.
    for (const QString &part : boxMentions)
        QVERIFY2(rig.boxes.last().text.contains(part), qPrintable(rig.boxes.last().text));
    // The notice may name the setting but must not quote its value. An empty entry is skipped
    // because contains() is true for an empty text and would fail the check.
    for (const QByteArray &secret : {envKey, iniKey})
        QVERIFY(secret.isEmpty() || !rig.boxes.last().text.contains(QString::fromLatin1(secret)));
    QVERIFY(rowsUntouched(rig));
    QVERIFY(nothingSent(rig));
}

// ---- memory tools ---------------------------------------------------------------------

void TestServicePanels::memoryCommands_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("init");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("framData");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("addressAfter");

    // The data starts with three bytes: a fixed set for the command when Init is 1, or the guard
    // bytes when Init is empty or equals the trigger. Numbers behind them are little-endian.
    const QByteArray pattern = QByteArray::fromHex(svc::flashTestPattern().toLatin1());
    QTest::newRow("erase 0") << "cmdEraseFlashFAN" << "1" << "0" << "00" << 0xF7
                             << hex("45 52 46 00 00 00 00") << "0";
    QTest::newRow("erase 4095: sector 0") << "cmdEraseFlashFAN" << "1" << "4095" << "00" << 0xF7
                                          << hex("45 52 46 00 00 00 00") << "4095";
    // Erasing sends the sector, not the address, as two equal 16-bit numbers: 4096 / 4096 = 1
    // gives 01 00 01 00. The address field is left as it was.
    QTest::newRow("erase 4096: sector 1") << "cmdEraseFlashFAN" << "1" << "4096" << "00" << 0xF7
                                          << hex("45 52 46 01 00 01 00") << "4096";
    // An empty Init field stands for the trigger from the settings; the next row types the same
    // number in decimal and expects the same guard bytes.
    QTest::newRow("erase with the trigger") << "cmdEraseFlashFAN" << "" << "8192" << "00" << 0xF7
                                            << kGuardBytes + hex("02 00 02 00") << "8192";
    QTest::newRow("trigger typed as a number") << "cmdEraseFlashFAN" << QString::number(kTriggerValue)
                                               << "0" << "00" << 0xF7
                                               << kGuardBytes + hex("00 00 00 00") << "0";
    QTest::newRow("read 0") << "cmdGetFLASHData" << "1" << "0" << "00" << 0xF8
                            << hex("52 44 46 00 00 00 00 00 01 00 00") << "256";
    // The address is four bytes and the length another four: &h1000 travels as 00 10 00 00 and 256
    // as 00 01 00 00. Reading moves the field on by the length, 4096 + 256 = 4352, and leaves it
    // in decimal even when it was typed in hex.
    QTest::newRow("read &h1000") << "cmdGetFLASHData" << "1" << "&h1000" << "00" << 0xF8
                                 << hex("52 44 46 00 10 00 00 00 01 00 00") << "4352";
    QTest::newRow("read with the trigger") << "cmdGetFLASHData" << "" << "0" << "00" << 0xF8
                                           << kGuardBytes + hex("00 00 00 00 00 01 00 00") << "256";
    // Writing sends address, length and then the 256 pattern bytes. Unlike reading it does not
    // advance, so the block just written can be read back from the same field.
    QTest::newRow("write pattern") << "cmdSetFLASHData" << "1" << "512" << "00" << 0xF9
                                   << hex("57 52 46 00 02 00 00 00 01 00 00") + pattern << "512";
    // With 0 in the address field the FRAM frames still carry FE 1F 00 00, which is 0x1FFE, and a
    // length of 1. The write adds the typed byte; the read has the same layout without it.
    QTest::newRow("FRAM write") << "cmdSetFRAMData" << "1" << "0" << "5A" << 0xF6
                                << hex("57 52 46 FE 1F 00 00 01 00 00 00 5A") << "0";
    QTest::newRow("FRAM read") << "cmdGetFRAMData" << "1" << "0" << "00" << 0xF5
                               << hex("52 44 46 FE 1F 00 00 01 00 00 00") << "0";
}

void TestServicePanels::memoryCommands()
{
    QFETCH(QString, button);
    QFETCH(QString, init);
    QFETCH(QString, address);
    QFETCH(QString, framData);
    QFETCH(int, code);
    QFETCH(QByteArray, expected);
    QFETCH(QString, addressAfter);
    setFactory(true);
    ConsoleRig rig(1);
    MemoryPanel *m = rig.find<MemoryPanel>(QStringLiteral("MemoryPanel"));
    QVERIFY(m->isHidden()); // the tools stay hidden; their handlers work all the same
    QVERIFY(m->txtInitCode->text().isEmpty()); // the trigger is never shown
    // The three fields are set for each button, also those it does not use, so a row depends on no
    // start value.
    m->txtInitCode->setText(init);
    m->txtFlashAddress->setText(address);
    m->txtFRAMData->setText(framData);
    QVERIFY(rig.click(button));
    QCOMPARE(rig.boxes.count(), 0);
    QVERIFY(rig.term(1).waitForRequests(1));
    const RecordedRequest &q = rig.term(1).requests().at(0);
    QCOMPARE(q.code, code);
    // Both sides are turned into hex text, which makes a difference readable when the comparison
    // fails.
    QCOMPARE(FakeTerminal::upperHex(data(q)), FakeTerminal::upperHex(expected));
    QCOMPARE(m->txtFlashAddress->text(), addressAfter);
    QVERIFY(rig.term(1).failures().isEmpty());
}

void TestServicePanels::flashReadAdvancesPerTerminal()
{
    ConsoleRig rig(4);
    // Row 3 is left out. The address must advance per request and not per row, so terminal 4 gets
    // 512 and not 768.
    rig.tick({1, 2, 4});
    MemoryPanel *m = rig.find<MemoryPanel>(QStringLiteral("MemoryPanel"));
    // With 1 in the field no trigger is looked up, so this test runs without the factory settings.
    m->txtInitCode->setText(QStringLiteral("1"));
    QVERIFY(rig.click(QStringLiteral("cmdGetFLASHData")));
    const int rows[3] = {1, 2, 4};
    for (int k = 0; k < 3; ++k) {
        QVERIFY(rig.term(rows[k]).waitForRequests(1));
        QByteArray address(4, '\0'); // k * 256, little-endian
        // k * 256 in little-endian is k in the second byte: for k = 2 the address is 00 02 00 00.
        address[1] = char(k);
        // The address follows the three leading bytes, hence offset 3.
        QCOMPARE(data(rig.term(rows[k]).requests().at(0)).mid(3, 4), address);
    }
    QVERIFY(rig.term(3).noMoreThan(0));
    // Three reads of 256 bytes leave the field at 768, where the next click goes on.
    QCOMPARE(m->txtFlashAddress->text(), QStringLiteral("768"));
}

void TestServicePanels::memoryNothingTicked()
{
    ConsoleRig rig(2);
    rig.tick({});
    MemoryPanel *m = rig.find<MemoryPanel>(QStringLiteral("MemoryPanel"));
    m->txtInitCode->setText(QStringLiteral("1"));
    QVERIFY(rig.click(QStringLiteral("cmdGetFLASHData")));
    // The field keeps its start value 0: the address moves with requests, and a click that sends
    // none must not skip a block.
    QCOMPARE(m->txtFlashAddress->text(), QStringLiteral("0"));
    QVERIFY(nothingSent(rig));
}

void TestServicePanels::memoryRefusesBadFields_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("init");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("framData");
    QTest::addColumn<QString>("boxMentions");
    // Init is empty and the factory settings are not set, so there is nothing to fall back on and
    // the box names the missing setting.
    QTest::newRow("no trigger set") << "cmdGetFRAMData" << "" << "0" << "00" << "Factory/Trigger";
    QTest::newRow("Init not a number") << "cmdGetFRAMData" << "x1" << "0" << "00" << "Init";
    QTest::newRow("address not a number") << "cmdGetFLASHData" << "1" << "abc" << "00" << "地址";
    QTest::newRow("address beyond 32 bits") << "cmdEraseFlashFAN" << "1" << "2147483648" << "00" << "地址";
    // The sector number travels as 16 bits: -1 would otherwise erase sector 0.
    QTest::newRow("erase address -1") << "cmdEraseFlashFAN" << "1" << "-1" << "00"
                                      << "请输入0到268435455之间的整数。";
    // 268435455 / 4096 gives sector 65535, the last one that fits 16 bits. One address more gives
    // 65536, whose low 16 bits are 0.
    QTest::newRow("erase past sector 65535") << "cmdEraseFlashFAN" << "1" << "268435456" << "00"
                                             << "请输入0到268435455之间的整数。";
    // The bad byte is paired with a valid Init and address, so the refusal can come from the FRAM
    // field alone.
    QTest::newRow("FRAM one digit") << "cmdSetFRAMData" << "1" << "0" << "5" << "FRAM";
    QTest::newRow("FRAM not hex") << "cmdSetFRAMData" << "1" << "0" << "ZZ" << "FRAM";
}

void TestServicePanels::memoryRefusesBadFields()
{
    QFETCH(QString, button);
    QFETCH(QString, init);
    QFETCH(QString, address);
    QFETCH(QString, framData);
    QFETCH(QString, boxMentions);
    ConsoleRig rig(1);
    MemoryPanel *m = rig.find<MemoryPanel>(QStringLiteral("MemoryPanel"));
    m->txtInitCode->setText(init);
    m->txtFlashAddress->setText(address);
    m->txtFRAMData->setText(framData);
    QVERIFY(rig.click(button));
    QCOMPARE(rig.boxes.count(), 1);
    QVERIFY2(rig.boxes.last().text.contains(boxMentions), qPrintable(rig.boxes.last().text));
    // The refused text stays in the field for the operator to correct.
    QCOMPARE(m->txtFlashAddress->text(), address);
    QVERIFY(rowsUntouched(rig));
    QVERIFY(nothingSent(rig));
}

// ---- real-time tab --------------------------------------------------------------------

void TestServicePanels::realtimeControlsExist()
{
    // The real-time answers find these by name.
    ConsoleRig rig(1);
    // The start values are checked along with the names, since an answer uses them until the
    // operator changes something. Controls that form a group carry their index as a suffix, as in
    // chkJDNo_0.
    QCOMPARE(rig.find<QLineEdit>(QStringLiteral("txtRTSecond"))->text(), QStringLiteral("60"));
    QCOMPARE(rig.find<QLineEdit>(QStringLiteral("txtSetAccount"))->text(), QStringLiteral("1000000"));
    QVERIFY(rig.find<QCheckBox>(QStringLiteral("chkNetPower2"))->isChecked());
    QVERIFY(!rig.find<QCheckBox>(QStringLiteral("chkStopRTACK"))->isChecked());
    QCOMPARE(rig.find<QCheckBox>(QStringLiteral("chkStopRTACK"))->text(),
             QStringLiteral("停止实时应答（方便测试脱机功能）  "));
    QVERIFY(!rig.find<QCheckBox>(QStringLiteral("chkSetAccount"))->isChecked());
    for (int k = 0; k < 2; ++k) {
        QVERIFY(rig.find<QLineEdit>(QStringLiteral("txtRT_PW_%1").arg(k))->text().isEmpty());
        QVERIFY(rig.find<QLineEdit>(QStringLiteral("txtRTLife_%1").arg(k))->isReadOnly());
    }
    QVERIFY(rig.find<QLineEdit>(QStringLiteral("txtAutoGetPosRT")));
    QVERIFY(rig.find<QRadioButton>(QStringLiteral("optRTAck_0"))->isChecked());
    QCOMPARE(rig.find<QLabel>(QStringLiteral("labRTBeep"))->text(), QStringLiteral("长鸣一声"));
    QVERIFY(rig.find<QCheckBox>(QStringLiteral("chkJDNo_0"))->isChecked());
    QVERIFY(rig.find<QCheckBox>(QStringLiteral("chkJDNo_1"))->isChecked());
    QVERIFY(!rig.find<QCheckBox>(QStringLiteral("chkJDNo_2"))->isChecked());
    // Multi-line text is read with CR LF line breaks, as the terminals take it.
    QCOMPARE(inputs::textOf(rig.find<QWidget>(QStringLiteral("txtRTAck"))),
             QStringLiteral("姓名: 实时姓名\r\n编号: CRC-12345\r\n由服务器实时控制\r\n通道 = 0 + 1"));
}

void TestServicePanels::channelBoxesRewriteAnswerText()
{
    ConsoleRig rig(1);
    RealtimePanel *p = rig.find<RealtimePanel>(QStringLiteral("RealtimePanel"));
    // toPlainText() separates lines with a single line feed, not the CR LF that inputs::textOf()
    // gives, so the split is on that character.
    auto lastLine = [p] { return p->txtRTAck->toPlainText().split(QLatin1Char('\n')).last(); };

    p->chkJDNo.at(2)->click(); // box 2 rewrites the text, its list unchanged
    QCOMPARE(inputs::textOf(p->txtRTAck), svc::rtAckChannelText(true, true));
    // Boxes 0 and 1 start ticked. The clicks run through the remaining combinations: box 1 off
    // leaves 0, box 0 off leaves none, box 1 on again leaves 1.
    p->chkJDNo.at(1)->click();
    QCOMPARE(lastLine(), QStringLiteral("通道= 0"));
    p->chkJDNo.at(0)->click();
    QCOMPARE(lastLine(), QStringLiteral("通道= "));
    p->chkJDNo.at(1)->click();
    QCOMPARE(lastLine(), QStringLiteral("通道= 1"));
}

void TestServicePanels::allowAndDeny()
{
    ConsoleRig rig(1);
    RealtimePanel *p = rig.find<RealtimePanel>(QStringLiteral("RealtimePanel"));
    // Choosing deny clears both channel boxes, and the deny text has to be what remains
    // afterwards, although a change of those boxes rewrites the text too.
    p->optRTAck.at(1)->click();
    QVERIFY(!p->chkJDNo.at(0)->isChecked());
    QVERIFY(!p->chkJDNo.at(1)->isChecked());
    QCOMPARE(inputs::textOf(p->txtRTAck), svc::rtAckDenyText());
    QCOMPARE(p->labRTBeep->text(), QStringLiteral("短促鸣叫三声"));

    // Ticking the boxes again rewrites the text from them: the channel text wins.
    p->optRTAck.at(0)->click();
    QVERIFY(p->chkJDNo.at(0)->isChecked());
    QVERIFY(p->chkJDNo.at(1)->isChecked());
    QCOMPARE(p->labRTBeep->text(), QStringLiteral("长鸣一声"));
    QCOMPARE(inputs::textOf(p->txtRTAck), svc::rtAckChannelText(true, true));

    // Allow while both boxes are ticked keeps the allow text.
    p->optRTAck.at(1)->setChecked(true);
    // Ticks the boxes by hand while deny is chosen. The click on allow then finds both already
    // ticked and changes neither, so no box rewrites the text after the option has set it.
    p->chkJDNo.at(0)->setChecked(true);
    p->chkJDNo.at(1)->setChecked(true);
    p->optRTAck.at(0)->click();
    QCOMPARE(inputs::textOf(p->txtRTAck), svc::rtAckAllowText());
}

void TestServicePanels::statusReport()
{
    ConsoleRig rig(2);
    QVERIFY(rig.click(QStringLiteral("cmdGetST")));
    for (int r = 1; r <= 2; ++r) {
        QVERIFY(rig.term(r).waitForRequests(1));
        QCOMPARE(rig.term(r).requests().at(0).code, 0x96);
        // The status request is the bare 10-byte header.
        QCOMPARE(rig.term(r).requests().at(0).bytes.size(), 10);
    }
}

void TestServicePanels::autoParameters_data()
{
    QTest::addColumn<QList<int>>("untick");
    QTest::addColumn<bool>("whiteList");
    QTest::addColumn<QStringList>("heartBeats");
    QTest::addColumn<QString>("alarmDelay");
    QTest::addColumn<bool>("autoST");
    QTest::addColumn<bool>("autoCardData");
    QTest::addColumn<QByteArray>("expected");
    // The 16 data bytes are four little-endian 32-bit words: the record filter, the heartbeat
    // intervals, the alarm delay with the status tick, and the sector data tick. The first three
    // follow svc::saveRecordCtrl, svc::heartBeatWord and svc::autoStatusWord. Three intervals of
    // 10 give 0A 0A 0A 00.
    QTest::newRow("initial") << QList<int>{} << false << QStringList{"10", "10", "10"} << "0" << true
                             << false << hex("00 00 00 00 0A 0A 0A 00 01 00 00 00 00 00 00 00");
    QTest::newRow("white list") << QList<int>{} << true << QStringList{"10", "10", "10"} << "0" << true
                                << false << hex("00 01 00 00 0A 0A 0A 00 01 00 00 00 00 00 00 00");
    // Items 0 and 7 unticked set bits 0 and 7, which is 129 or 81 in hex.
    QTest::newRow("ISOK and ISOPEN unticked")
        << QList<int>{0, 7} << false << QStringList{"10", "10", "10"} << "0" << true << false
        << hex("81 00 00 00 0A 0A 0A 00 01 00 00 00 00 00 00 00");
    // The delay of 60 is 3C in the upper half of its word, next to the status tick in bit 0: 01 00
    // 3C 00.
    QTest::newRow("intervals and sector data")
        << QList<int>{} << false << QStringList{"30", "0", "5"} << "60" << true << true
        << hex("00 00 00 00 1E 00 05 00 01 00 3C 00 01 00 00 00");
    // 300 is 0x012C, so the first interval spills into the byte of the second and travels as 2C
    // 01. With the status tick off, the delay of 1 stands alone as 00 00 01 00.
    QTest::newRow("carry and no status report")
        << QList<int>{} << false << QStringList{"300", "0", "0"} << "1" << false << false
        << hex("00 00 00 00 2C 01 00 00 00 00 01 00 00 00 00 00");
}

void TestServicePanels::autoParameters()
{
    QFETCH(QList<int>, untick);
    QFETCH(bool, whiteList);
    QFETCH(QStringList, heartBeats);
    QFETCH(QString, alarmDelay);
    QFETCH(bool, autoST);
    QFETCH(bool, autoCardData);
    QFETCH(QByteArray, expected);
    ConsoleRig rig(2);
    RealtimePanel *p = rig.find<RealtimePanel>(QStringLiteral("RealtimePanel"));
    // The list starts fully ticked, so a row names just the items to clear. An item's place in the
    // list is its bit in the filter word.
    for (int i : untick)
        p->lstRecordBeSaved->item(i)->setCheckState(Qt::Unchecked);
    p->chkBWSelect->setChecked(whiteList);
    for (int k = 0; k < 3; ++k)
        p->txtHeartBeat.at(k)->setText(heartBeats.at(k));
    p->txtMCTimeout->setText(alarmDelay);
    p->chkAutoST->setChecked(autoST);
    p->chkAutoCardData->setChecked(autoCardData);
    QVERIFY(rig.click(QStringLiteral("cmdSetAutoParameter")));
    for (int r = 1; r <= 2; ++r) {
        QVERIFY(rig.term(r).waitForRequests(1));
        const RecordedRequest &q = rig.term(r).requests().at(0);
        QCOMPARE(q.code, 0x81);
        QCOMPARE(FakeTerminal::upperHex(data(q)), FakeTerminal::upperHex(expected));
    }
}

void TestServicePanels::autoParametersRefused()
{
    ConsoleRig rig(1);
    RealtimePanel *p = rig.find<RealtimePanel>(QStringLiteral("RealtimePanel"));
    p->txtHeartBeat.at(1)->setText(QStringLiteral("ten"));
    QVERIFY(rig.click(QStringLiteral("cmdSetAutoParameter")));
    QCOMPARE(rig.boxes.count(), 1);
    // The interval is put right before the delay is made wrong, so the second box must come from
    // the delay: 40000 is above the limit of 32767. The box count runs on from the first refusal.
    p->txtHeartBeat.at(1)->setText(QStringLiteral("10"));
    p->txtMCTimeout->setText(QStringLiteral("40000"));
    QVERIFY(rig.click(QStringLiteral("cmdSetAutoParameter")));
    QCOMPARE(rig.boxes.count(), 2);
    QVERIFY(rowsUntouched(rig));
    QVERIFY(nothingSent(rig));
}

// ---- publishing tab -------------------------------------------------------------------

void TestServicePanels::displayMessage_data()
{
    QTest::addColumn<QList<bool>>("boxes");
    QTest::addColumn<int>("rowSteps");
    QTest::addColumn<QByteArray>("flagsRowColInterval");
    // Seven bytes: three flags, the row, the column and the interval as a 16-bit little-endian
    // number, here 5. A ticked box sends 00 and a clear one 01, so the start state clear, ticked,
    // ticked becomes 01 00 00.
    QTest::newRow("initial") << QList<bool>{false, true, true} << 0 << hex("01 00 00 00 00 05 00");
    QTest::newRow("all ticked, row 2") << QList<bool>{true, true, true} << 2 << hex("00 00 00 02 00 05 00");
    QTest::newRow("all clear") << QList<bool>{false, false, false} << 0 << hex("01 01 01 00 00 05 00");
}

void TestServicePanels::displayMessage()
{
    QFETCH(QList<bool>, boxes);
    QFETCH(int, rowSteps);
    QFETCH(QByteArray, flagsRowColInterval);
    ConsoleRig rig(1);
    PublishPanel *p = rig.find<PublishPanel>(QStringLiteral("PublishPanel"));
    for (int k = 0; k < 3; ++k)
        p->chkTCPMessage.at(k)->setChecked(boxes.at(k));
    QVERIFY(p->txtRow->isReadOnly());
    // The row field is read-only and is changed through its spinner. value(0) returns null when
    // there is no spinner, where indexing would assert, and the buddy check makes sure that the
    // first one found belongs to the row field.
    auto *spinner = p->findChildren<inputs::UpDown *>().value(0);
    QVERIFY(spinner && spinner->buddy() == p->txtRow);
    // A step of 0 leaves the row at its start value; the row with 2 steps expects 02 in the fourth
    // byte.
    spinner->stepBy(rowSteps);
    QVERIFY(rig.click(QStringLiteral("cmdDispalyInfor")));
    QVERIFY(rig.term(1).waitForRequests(1));
    const RecordedRequest &q = rig.term(1).requests().at(0);
    QCOMPARE(q.code, 0x85);
    // The activation's sample text, line breaks as 0D 0A, then one 00.
    const QByteArray text = cp936::fromUnicode(QStringLiteral(
        "每行可显示10个汉字,超出长度会自动换行.\r\n\r\n支持回车符和换行符."));
    // Confirms that the line breaks came through the code page conversion as bytes, so the
    // comparison below really covers them.
    QVERIFY(text.contains("\r\n\r\n"));
    QCOMPARE(FakeTerminal::upperHex(data(q)),
             FakeTerminal::upperHex(flagsRowColInterval + text + QByteArray(1, '\0')));
}

void TestServicePanels::displayRefusesBadField()
{
    ConsoleRig rig(1);
    PublishPanel *p = rig.find<PublishPanel>(QStringLiteral("PublishPanel"));
    // The interval travels in two bytes, so 65535 is the largest value and 65536 would arrive as
    // 0.
    p->txtMessageInterval->setText(QStringLiteral("65536"));
    QVERIFY(rig.click(QStringLiteral("cmdDispalyInfor")));
    QCOMPARE(rig.boxes.count(), 1);
    QVERIFY(rig.boxes.last().text.contains(QStringLiteral("重复间隔")));
    QVERIFY(rowsUntouched(rig));
    QVERIFY(nothingSent(rig));
}

void TestServicePanels::nameText_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("sample");
    // The option number is both the index of the sample and the first byte of the request. The
    // blanks around the samples are part of the name and have to reach the terminal.
    QTest::newRow("company") << 0 << QStringLiteral("  智能IC卡ARM刷卡机");
    QTest::newRow("device 0") << 1 << QStringLiteral(" 设备1-温度测试仪  ");
    QTest::newRow("device 1") << 2 << QStringLiteral(" 设备2-高分子显微镜");
}

void TestServicePanels::nameText()
{
    QFETCH(int, option);
    QFETCH(QString, sample);
    ConsoleRig rig(1);
    PublishPanel *p = rig.find<PublishPanel>(QStringLiteral("PublishPanel"));
    if (option == 0) {
        // From another option back to the first, so the sample is put in by the click.
        p->optNameType.at(2)->click();
        p->txtNameInfor->setText(QStringLiteral("x"));
    }
    p->optNameType.at(option)->click();
    QCOMPARE(p->txtNameInfor->text(), sample);
    QVERIFY(rig.click(QStringLiteral("cmdSetNameInfor")));
    QVERIFY(rig.term(1).waitForRequests(1));
    const RecordedRequest &q = rig.term(1).requests().at(0);
    QCOMPARE(q.code, 0x86);
    // The data is the option number, six zero bytes, the name in code page 936 and a closing 00.
    QCOMPARE(FakeTerminal::upperHex(data(q)),
             FakeTerminal::upperHex(QByteArray(1, char(option)) + QByteArray(6, '\0')
                                    + cp936::fromUnicode(sample) + QByteArray(1, '\0')));
}

// The panels are widgets, so this main creates a QApplication, unlike the one used for the pure
// helpers.
QTEST_MAIN(TestServicePanels)
#include "test_service_panels.moc"
