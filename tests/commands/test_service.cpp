// Service and memory commands: request bytes with and without the factory trigger, the
// factory settings (environment and Pellix.ini), the sender's length limit, and the
// replies through the fake terminal (failure fields one byte on, silent FA-FC failures).
#include <QTemporaryDir>
#include <QTest>

#include "link/uTandrel.h"
#include "platform/Beep.h"
#include "protocol/requests/ServiceRequests.h"
#include "tests/commands/RequestCheck.h"
#include "tests/commands/RoundTrip.h"

namespace {

const QString M = QStringLiteral("0011223344AB");
// Test values only; the real ones belong to the terminals' service protocol.
constexpr qint32 kTrigger = 0x2468ACE1;
// The settings are parsed from text, so the trigger is also needed in decimal.
const QString kTriggerText = QString::number(kTrigger);
const QString kGuardText = QStringLiteral("5A A5 3C");
const QString kGuard = QStringLiteral("5A A5 3C");

QString expect(const char *code, const QString &data = {})
{
    return frameBytes("0011223344AB", code, data);
}

// Options without factory codes, as when neither setting is present: no Init value is then the
// trigger.
req::ServiceOptions ordinary()
{
    return {req::FactoryCodes{}, kRemoteMacError};
}

req::ServiceOptions factory()
{
    return {req::FactoryCodes::parse(kTriggerText, kGuardText), kRemoteMacError};
}

req::ServiceOptions codes(const QString &trigger, const QString &guard)
{
    return {req::FactoryCodes::parse(trigger, guard), kRemoteMacError};
}

// Environment variables belong to the whole process, so a test that left them set would change the
// outcome of the tests after it.
void clearFactoryEnv()
{
    qunsetenv(req::kFactoryTriggerEnv);
    qunsetenv(req::kFactoryGuardEnv);
}

} // namespace

// initTestCase() runs once before the tests; cleanup() runs after each test function and each
// table row, also after a failed one. The tests share the data folder and the environment, and
// cleanup() removes the factory settings from both.
class TestService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void requests_data();
    void requests();
    void factorySettings_data();
    void factorySettings();
    void settingsReachTheMethods();
    void senderLimit();
    void callErrorsSendNothing();
    void replies_data();
    void replies();
    void silentFailures_data();
    void silentFailures();
    void unreadableReply_data();
    void unreadableReply();

private:
    // The folder is deleted together with the test object, so it exists for as long as a test may
    // write Pellix.ini into it.
    QTemporaryDir m_dataDir;
};

void TestService::initTestCase()
{
    // A data folder of our own, so no Pellix.ini of the user's is read.
    QVERIFY(m_dataDir.isValid());
    qputenv("PELLIX_DATA_DIR", m_dataDir.path().toLocal8Bit());
    clearFactoryEnv();
}

void TestService::cleanup()
{
    // A failing QVERIFY leaves its test at once, so the undoing is done here and not at the end of
    // the tests.
    clearFactoryEnv();
    QFile::remove(m_dataDir.filePath("Pellix.ini"));
    // silentFailures() installs a hook that refers to a local counter; a beep after that function
    // has returned would write to a variable that is gone.
    pbeep::setHook(nullptr);
}

void TestService::requests_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<QString>("expected");

    const QString overflow = callError(CallError::Overflow);
    const QString mismatch = callError(CallError::TypeMismatch);
    const QString invalid = callError(CallError::InvalidArgument);
    const QString noMac = kRemoteMacError;
    const QString macError = QStringLiteral("strMAC Format Error\uFF01");
    const QString dataError = QStringLiteral("strData Format Error\uFF01");
    const auto o = ordinary();
    const auto f = factory();
    const QString cr = QStringLiteral("000102030405060708090A0B0C0D0E0F");
    // Nine zero bytes: three in the place of the guard and six in the place of the new MAC.
    const QString zeros9 = QStringLiteral("00 00 00 00 00 00 00 00 00");

    // Format and reset: no target test, so an empty MAC fails its conversion.
    QTest::newRow("format") << Build([] { return req::FormatDEV(M); }) << expect("F0");
    QTest::newRow("reset") << Build([] { return req::ResetDEV(M); }) << expect("FF");
    QTest::newRow("format, no target") << Build([] { return req::FormatDEV(""); }) << mismatch;
    QTest::newRow("reset, no target") << Build([] { return req::ResetDEV(""); }) << mismatch;

    // Reads: the read mark, or the guard; address and length as two's complement.
    QTest::newRow("flash read")
        << Build([=] { return req::GetFLASHData("001A2B3C4D5E", 1, 4096, 256, o); })
        << "00 1A 2B 3C 4D 5E FF FF F8 00 52 44 46 00 10 00 00 00 01 00 00";
    // Init 0 is an ordinary value and gives the mark 52 44 46. Address -1 is sent as FF FF FF FF
    // and not refused.
    QTest::newRow("fram read, address -1")
        << Build([=] { return req::GetFRAMData(M, 0, -1, 1, o); })
        << expect("F5", "52 44 46 FF FF FF FF 01 00 00 00");
    // When Init equals the trigger, the guard takes the place of the mark, so the frame keeps its
    // length. 8190 is 0x1FFE, sent as FE 1F 00 00.
    QTest::newRow("fram read, trigger")
        << Build([=] { return req::GetFRAMData(M, kTrigger, 8190, 1, f); })
        << expect("F5", kGuard + " FE 1F 00 00 01 00 00 00");
    // One off the trigger counts as ordinary even with factory codes loaded, so the test is for
    // equality.
    QTest::newRow("flash read, other Init")
        << Build([=] { return req::GetFLASHData(M, kTrigger + 1, 0, 0, f); })
        << expect("F8", "52 44 46 00 00 00 00 00 00 00 00");
    QTest::newRow("flash read, no target") << Build([=] { return req::GetFLASHData("", 1, 0, 0, f); }) << noMac;

    // Writes: the write mark, address, length, then length bytes of the text.
    QTest::newRow("fram write, length 0 ignores the text")
        << Build([=] { return req::SetFRAMData(M, 1, 0, 0, "ZZ", o); })
        << expect("F6", "57 52 46 00 00 00 00 00 00 00 00");
    // The text holds four bytes and the length asks for three: A1 B2 C3 are sent and D4 is
    // dropped.
    QTest::newRow("fram write, surplus ignored")
        << Build([=] { return req::SetFRAMData(M, 1, 0x1FFE, 3, "A1B2C3D4", o); })
        << expect("F6", "57 52 46 FE 1F 00 00 03 00 00 00 A1 B2 C3");
    QTest::newRow("fram write, text short")
        << Build([=] { return req::SetFRAMData(M, 1, 0, 3, "A1B2", o); }) << mismatch;
    // A pair cut off by the end of the text is read as one digit, so B becomes 0B. A byte with no
    // digit left, as in the row above, is a mismatch.
    QTest::newRow("fram write, last digit alone")
        << Build([=] { return req::SetFRAMData(M, 1, 0, 2, "A1B", o); })
        << expect("F6", "57 52 46 00 00 00 00 02 00 00 00 A1 0B");
    QTest::newRow("fram write, not hex")
        << Build([=] { return req::SetFRAMData(M, 1, 0, 2, "A1ZZ", o); }) << mismatch;
    QTest::newRow("flash write, trigger")
        << Build([=] { return req::SetFLASHData(M, kTrigger, 4096, 2, "0102", f); })
        << expect("F9", kGuard + " 00 10 00 00 02 00 00 00 01 02");
    QTest::newRow("flash write, negative length")
        << Build([=] { return req::SetFLASHData(M, 1, 0, -1, "0102", o); }) << invalid;
    // Two digits per byte would make 4294967294, beyond a signed 32-bit number. The expected
    // result is still the plain mismatch, as the text runs out after two bytes.
    QTest::newRow("flash write, huge length, short text")
        << Build([=] { return req::SetFLASHData(M, 1, 0, 2147483647, "0102", o); }) << mismatch;
    QTest::newRow("flash write, no target first")
        << Build([=] { return req::SetFLASHData("", 1, 0, -1, "", o); }) << noMac;

    // Erase: sector numbers as 16 bits, nothing wraps.
    QTest::newRow("erase")
        << Build([=] { return req::EraseFLASHFAN(M, 1, 200, 511, o); })
        << expect("F7", "45 52 46 C8 00 FF 01");
    // The start lies after the end here and the request is still built: the two numbers are
    // checked for their 16-bit range, not for their order.
    QTest::newRow("erase, 65535")
        << Build([=] { return req::EraseFLASHFAN(M, 1, 65535, 0, o); })
        << expect("F7", "45 52 46 FF FF 00 00");
    QTest::newRow("erase, 65536") << Build([=] { return req::EraseFLASHFAN(M, 1, 65536, 0, o); }) << overflow;
    QTest::newRow("erase, end -1") << Build([=] { return req::EraseFLASHFAN(M, 1, 0, -1, o); }) << overflow;
    QTest::newRow("erase, trigger")
        << Build([=] { return req::EraseFLASHFAN(M, kTrigger, 1, 2, f); })
        << expect("F7", kGuard + " 01 00 02 00");

    // The status request has no mark: with an ordinary Init three zero bytes stand where the
    // trigger would put the guard.
    QTest::newRow("status") << Build([=] { return req::GetDeviceST(M, 1, f); }) << expect("FA", "00 00 00");
    QTest::newRow("status, trigger") << Build([=] { return req::GetDeviceST(M, kTrigger, f); })
                                     << expect("FA", kGuard);
    QTest::newRow("status, no target") << Build([=] { return req::GetDeviceST("", kTrigger, f); }) << noMac;
    QTest::newRow("status, the caller's own target text")
        << Build([=] {
               // The lambda holds f as a const copy, so it needs a copy of its own to change the
               // target text. The result shows that the builder takes this text from the options.
               req::ServiceOptions own = f;
               own.targetError = QStringLiteral("Error!strRemoteMAC is NULL.");
               return req::GetDeviceST("", 1, own);
           })
        << "Error!strRemoteMAC is NULL.";

    // New MAC: only with the trigger is it checked and sent.
    QTest::newRow("mac, trigger")
        << Build([=] { return req::SetDeviceMAC(M, kTrigger, "00-1A-2B-3C-4D-5E", f); })
        << expect("FB", kGuard + " 00 1A 2B 3C 4D 5E");
    // Six parts and 17 characters in total, the same as a normal MAC, so the format passes. The
    // last part is 0x5F0, 1520, and does not fit a byte.
    QTest::newRow("mac, trigger, three-digit last part")
        << Build([=] { return req::SetDeviceMAC(M, kTrigger, "a-1b-2c-3d-4e-5f0", f); })
        << overflow;
    // Parts are judged by value and not by digit count: a is 0A and 01b is 1B. The text again has
    // 17 characters.
    QTest::newRow("mac, trigger, one-digit part")
        << Build([=] { return req::SetDeviceMAC(M, kTrigger, "a-01b-2c-3d-4e-5f", f); })
        << expect("FB", kGuard + " 0A 1B 2C 3D 4E 5F");
    QTest::newRow("mac, ordinary Init, empty text")
        << Build([=] { return req::SetDeviceMAC(M, 1, "", f); }) << expect("FB", zeros9);
    QTest::newRow("mac, ordinary Init, not a MAC")
        << Build([=] { return req::SetDeviceMAC(M, 1, "nonsense", f); }) << expect("FB", zeros9);
    QTest::newRow("mac, trigger, colons")
        << Build([=] { return req::SetDeviceMAC(M, kTrigger, "00:1A:2B:3C:4D:5E", f); }) << macError;
    QTest::newRow("mac, trigger, 12 digits")
        << Build([=] { return req::SetDeviceMAC(M, kTrigger, "001A2B3C4D5E", f); }) << macError;
    // 17 characters and five dashes, yet the second part is empty, which is a format error. It is
    // reported although 1A2B would not fit a byte either.
    QTest::newRow("mac, trigger, empty part")
        << Build([=] { return req::SetDeviceMAC(M, kTrigger, "00--1A2B-3C-4D-5E", f); }) << macError;
    QTest::newRow("mac, trigger, not hex")
        << Build([=] { return req::SetDeviceMAC(M, kTrigger, "00-1A-2B-3C-4D-5G", f); }) << macError;
    QTest::newRow("mac, trigger, part above FF")
        << Build([=] { return req::SetDeviceMAC(M, kTrigger, "1A2-2B-3C-4D-5E-6", f); }) << overflow;
    QTest::newRow("mac, no target first")
        << Build([=] { return req::SetDeviceMAC("", kTrigger, "x", f); }) << noMac;

    // CR block: the length is checked whatever Init is; only the trigger sends it.
    QTest::newRow("cr, trigger")
        << Build([=] { return req::SetDeviceCR(M, kTrigger, cr, f); })
        << expect("FC", kGuard + " 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
    // 19 zero bytes, three for the guard and sixteen for the block, so the request is as long as
    // the one with the trigger.
    QTest::newRow("cr, ordinary Init")
        << Build([=] { return req::SetDeviceCR(M, 1, cr, f); })
        << expect("FC", zeros9 + " 00 00 00 00 00 00 00 00 00 00");
    QTest::newRow("cr, 31 characters, ordinary Init")
        << Build([=] { return req::SetDeviceCR(M, 1, cr.left(31), f); }) << dataError;
    QTest::newRow("cr, trigger, not hex")
        << Build([=] { return req::SetDeviceCR(M, kTrigger, QString(32, 'X'), f); }) << mismatch;
    QTest::newRow("cr, no target first") << Build([=] { return req::SetDeviceCR("", 1, "", f); }) << noMac;
}

void TestService::requests()
{
    QFETCH(Build, build);
    QFETCH(QString, expected);
    QCOMPARE(outcomeOf(build), expected);
}

// How the two settings are read, seen through the status request.
void TestService::factorySettings_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("guard");
    QTest::addColumn<int>("init");
    QTest::addColumn<QString>("expected");

    const QString missing = callError(CallError::SettingMissing);
    const QString plain = expect("FA", "00 00 00");
    const QString guarded = expect("FA", kGuard);

    QTest::newRow("nothing set, Init 0") << "" << "" << 0 << plain;
    QTest::newRow("nothing set, Init -1") << "" << kGuardText << -1 << plain;
    QTest::newRow("decimal") << kTriggerText << kGuardText << kTrigger << guarded;
    QTest::newRow("negative, blanks around") << " -7 " << "5AA53C" << -7 << guarded;
    // A hex trigger may use all 32 bits and is taken as the signed number with that pattern, so
    // 0xFFFFFFFF matches Init -1.
    QTest::newRow("hex bit pattern") << "0xFFFFFFFF" << kGuardText << -1 << guarded;
    // A missing guard does not matter until Init is the trigger; the next row, with the trigger,
    // fails.
    QTest::newRow("no guard, other Init") << kTriggerText << "" << 1 << plain;
    QTest::newRow("no guard, trigger") << kTriggerText << "" << kTrigger << missing;
    QTest::newRow("short guard") << kTriggerText << "5AA5" << kTrigger << missing;
    QTest::newRow("guard not hex") << kTriggerText << "5AA53G" << kTrigger << missing;
    // A trigger that cannot be read fails every call rather than guess.
    QTest::newRow("trigger beyond 32 bits") << "2147483648" << kGuardText << 1 << missing;
    // Decimal 2147483648 in the row above is one more than the largest signed 32-bit number. Both
    // rows use Init 1, so they fail even where the guard is not asked for.
    QTest::newRow("trigger not a number") << "abc" << kGuardText << 1 << missing;
}

void TestService::factorySettings()
{
    QFETCH(QString, trigger);
    QFETCH(QString, guard);
    QFETCH(int, init);
    QFETCH(QString, expected);
    const auto options = codes(trigger, guard);
    QCOMPARE(outcomeOf([&] { return req::GetDeviceST(M, init, options); }), expected);

    // An error about the settings names them, never their values.
    try {
        // outcomeOf() returned a text, so the call is made again to get at the exception itself.
        // Rows without an error leave the try block with nothing more to check.
        req::GetDeviceST(M, init, options);
    } catch (const CallError &e) {
        // An empty text is contained in every string, so without the second condition a row with
        // no trigger would fail here if it threw.
        QVERIFY(!e.description.contains(trigger.trimmed()) || trigger.trimmed().isEmpty());
        QVERIFY(!e.description.contains(QStringLiteral("5AA5")));
        QVERIFY(e.description.contains(QStringLiteral("PELLIX_FACTORY")));
    }
}

// The control reads the settings at each call: the environment, else Pellix.ini in the
// data folder; with neither, no Init is the trigger.
void TestService::settingsReachTheMethods()
{
    // The same control serves the whole test, so each change of settings below reaches a control
    // that has already been used.
    Wire w(M);
    QVERIFY(w.bound);
    const QString mac = QStringLiteral("00-1A-2B-3C-4D-5E");

    QCOMPARE(w.ctl.DEVP2P_SetDeviceMAC(kTrigger, mac), QStringLiteral("OK"));
    QVERIFY(w.terminal.waitForRequests(1));
    QCOMPARE(w.lastRequest(), expect("FB", "00 00 00 00 00 00 00 00 00"));

    qputenv(req::kFactoryTriggerEnv, kTriggerText.toLatin1());
    qputenv(req::kFactoryGuardEnv, kGuardText.toLatin1());
    QCOMPARE(w.ctl.DEVP2P_SetDeviceMAC(kTrigger, mac), QStringLiteral("OK"));
    QVERIFY(w.terminal.waitForRequests(2));
    QCOMPARE(w.lastRequest(), expect("FB", kGuard + " 00 1A 2B 3C 4D 5E"));
    QCOMPARE(w.ctl.DEVP2P_SetDeviceMAC(1, mac), QStringLiteral("OK"));
    QVERIFY(w.terminal.waitForRequests(3));
    QCOMPARE(w.lastRequest(), expect("FB", "00 00 00 00 00 00 00 00 00"));
    // The factory settings are still in force, so the MAC text is checked and refused. Nothing is
    // sent, which is why the next request is number four.
    QCOMPARE(w.ctl.DEVP2P_SetDeviceMAC(kTrigger, "001A2B3C4D5E"), QStringLiteral("strMAC Format Error\uFF01"));
    clearFactoryEnv();

    QFile ini(m_dataDir.filePath("Pellix.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Text));
    ini.write("[Factory]\nTrigger=-12345\nGuard=010203\n");
    // close() writes out the buffered text; before that the control could read an empty or partial
    // file.
    ini.close();
    QCOMPARE(w.ctl.DEVP2P_GetDeviceST(-12345), QStringLiteral("OK"));
    QVERIFY(w.terminal.waitForRequests(4));
    QCOMPARE(w.lastRequest(), expect("FA", "01 02 03"));
    QCOMPARE(w.ctl.DEVP2P_EraseFLASHFAN(-12345, 1, 1), QStringLiteral("OK"));
    QVERIFY(w.terminal.waitForRequests(5));
    QCOMPARE(w.lastRequest(), expect("F7", "01 02 03 01 00 01 00"));

    // The environment wins over the file.
    qputenv(req::kFactoryGuardEnv, "AABBCC");
    // Just the guard is in the environment now. Init -12345 still counts as the trigger, so the
    // trigger comes from the file: the two settings are looked up separately.
    QCOMPARE(w.ctl.DEVP2P_GetDeviceST(-12345), QStringLiteral("OK"));
    QVERIFY(w.terminal.waitForRequests(6));
    QCOMPARE(w.lastRequest(), expect("FA", "AA BB CC"));
    QVERIFY(w.terminal.noMoreThan(6));
    QVERIFY(w.terminal.failures().isEmpty());
}

// 996 data bytes fill the largest request; one more is refused by the sender: the method
// still returns "OK", the failure comes as EventError and nothing leaves.
void TestService::senderLimit()
{
    Wire w(M);
    QVERIFY(w.bound);
    EventLog log(&w.ctl);
    QString data;
    for (int i = 0; i < 997; ++i)
        data += QStringLiteral("%1").arg(i % 256, 2, 16, QLatin1Char('0'));

    QCOMPARE(w.ctl.DEVP2P_SetFLASHData(1, 4096, 996, data), QStringLiteral("OK"));
    QVERIFY(w.terminal.waitForRequests(1));
    const QByteArray sent = w.terminal.requests().at(0).bytes;
    // 10 head bytes, 3 for the mark, 4 for the address, 4 for the length and 996 of data make
    // 1017.
    QCOMPARE(sent.size(), 1017);
    // The length stands at 10 + 3 + 4 = 17, and 996 is 0x03E4, low byte first E4 03 00 00. The
    // data starts four bytes later, at 21.
    QCOMPARE(sent.mid(17, 4), QByteArray::fromHex("E4030000"));
    QCOMPARE(sent.mid(21), QByteArray::fromHex(data.left(2 * 996).toLatin1()));
    QVERIFY(log.entries().isEmpty());

    QCOMPARE(w.ctl.DEVP2P_SetFRAMData(1, 0, 997, data), QStringLiteral("OK"));
    // Checked without waiting, so the sender has to raise the error before the method returns.
    QCOMPARE(log.count("EventError"), 1);
    const QVariantList e = log.last("EventError");
    QCOMPARE(e.at(0).toInt(), 9);
    // The error names the sending step and not the FRAM command, since the request itself could be
    // built.
    QCOMPARE(e.at(1).toString(), QStringLiteral("EventUDPSendP2P"));
    QVERIFY(w.terminal.noMoreThan(1));
}

// Call errors leave before anything is sent; argument errors come back as text.
void TestService::callErrorsSendNothing()
{
    Wire w(M);
    QVERIFY(w.bound);
    EventLog log(&w.ctl);

    QVERIFY_THROWS_EXCEPTION(CallError, w.ctl.DEVP2P_SetFLASHData(1, 0, -1, ""));
    QVERIFY_THROWS_EXCEPTION(CallError, w.ctl.DEVP2P_SetFRAMData(1, 0, 2147483647, "00"));
    QVERIFY_THROWS_EXCEPTION(CallError, w.ctl.DEVP2P_EraseFLASHFAN(1, 0, 65536));
    QCOMPARE(w.ctl.DEVP2P_SetDeviceCR(1, "0"), QStringLiteral("strData Format Error\uFF01"));

    // A second control without a target MAC, pointed at the same terminal, so that anything it
    // sent would be counted by the check at the end.
    uTandrel noTarget;
    QVERIFY(noTarget.sockBinds(0, testnet::controlIp()));
    noTarget.setSockRemoteIP(w.terminal.ip());
    noTarget.setSockRemotePort(w.terminal.port());
    QVERIFY_THROWS_EXCEPTION(CallError, noTarget.DEVP2P_FormatDEV());
    QVERIFY_THROWS_EXCEPTION(CallError, noTarget.DEVP2P_ResetDEV());
    QCOMPARE(noTarget.DEVP2P_GetFLASHData(1, 0, 256), kRemoteMacError);

    QVERIFY(w.terminal.noMoreThan(0));
    // The log listens to w.ctl and does not see events of noTarget.
    QVERIFY(log.entries().isEmpty());
}

void TestService::replies_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("event");

    // Format and reset: the event whatever the status.
    QTest::newRow("F0") << reply(0xF0, 0xFF, "") << "EventP2PFormatDEV()";
    QTest::newRow("F0 status 01") << reply(0xF0, 0x01, "") << "EventP2PFormatDEV()";
    QTest::newRow("FF status 01") << reply(0xFF, 0x01, "") << "EventP2PResetDEV()";

    QTest::newRow("F5 read")
        << reply(0xF5, 0xFF, "52 44 46 00 10 00 00 04 00 00 00 0A 0B 0C 0D")
        << "EventP2PGetFRAMData(4096, 4, \"0A0B0C0D\")";
    QTest::newRow("F8 length 0") << reply(0xF8, 0xFF, "52 44 46 00 20 00 00 00 00 00 00")
                                 << "EventP2PGetFLASHData(8192, 0, \"\")";
    // Fewer data bytes than the length: the text runs into the trailer.
    QTest::newRow("F8 data short")
        << reply(0xF8, 0xFF, "52 44 46 00 00 00 00 20 00 00 00 AB")
        << "EventP2PGetFLASHData(0, 32, \"AB" + QString(48, '0') + "00TAIL\")";
    QTest::newRow("F6 address -1") << reply(0xF6, 0xFF, "57 52 46 FF FF FF FF 01 00 00 00")
                                   << "EventP2PSetFRAMData(-1, 1)";
    QTest::newRow("F9 written") << reply(0xF9, 0xFF, "57 52 46 00 10 00 00 00 01 00 00")
                                << "EventP2PSetFLASHData(4096, 256)";
    // Sector numbers are two bytes without a sign: FF FF is 65535 and not -1, unlike the four-byte
    // address above.
    QTest::newRow("F7 erased") << reply(0xF7, 0xFF, "45 52 46 FF FF 01 00")
                               << "EventP2PEraseFLASHFAN(65535, 1)";
    QTest::newRow("FA status") << withDataChars(reply(0xFA, 0xFF, "00 11 22 33 44 AB"), 5, "ab")
                               << "EventP2PGetDeviceST(\"0011223344ab\")";
    // The first three data bytes are left out of the event, and the dashes are added on the way,
    // since the frame has none.
    QTest::newRow("FB new MAC") << reply(0xFB, 0xFF, "5A A5 3C 00 1A 2B 3C 4D 5E")
                                << "EventP2PSetDeviceMAC(\"00-1A-2B-3C-4D-5E\")";
    QTest::newRow("FC CR block")
        << reply(0xFC, 0xFF, "5A A5 3C 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F")
        << "EventP2PSetDeviceCR(\"000102030405060708090A0B0C0D0E0F\")";

    // Failures: d0 is the detail, the echoed fields stand one byte further on.
    QTest::newRow("F9 failure")
        << reply(0xF9, 0x03, "03 57 52 46 00 01 00 00 10 00 00 00")
        << "EventError(249, \"EventP2PSetFLASHData\", \"03\", \"256,16\")";
    // Byte 0 is the detail 02, bytes 1 to 3 are the mark, and the sectors start at byte 4: 10 00
    // is 16 and 20 00 is 32. In a success they start at byte 3.
    QTest::newRow("F7 failure")
        << reply(0xF7, 0x02, "02 45 52 46 10 00 20 00")
        << "EventError(247, \"EventP2PEraseFLASHFAN\", \"02\", \"16,32\")";
    QTest::newRow("F5 failure")
        << reply(0xF5, 0x00, "E5 52 44 46 FF FF FF FF 04 00 00 00")
        << "EventError(245, \"EventP2PGetFRAMData\", \"E5\", \"-1,4\")";
    QTest::newRow("F6 failure")
        << reply(0xF6, 0x01, "01 57 52 46 FE 1F 00 00 01 00 00 00")
        << "EventError(246, \"EventP2PSetFRAMData\", \"01\", \"8190,1\")";
    // A failure with a negative length is still reported: only the success reads data.
    QTest::newRow("F8 failure")
        << reply(0xF8, 0x01, "07 52 44 46 00 10 00 00 FF FF FF FF")
        << "EventError(248, \"EventP2PGetFLASHData\", \"07\", \"4096,-1\")";
}

void TestService::replies()
{
    QFETCH(QString, frame);
    QFETCH(QString, event);
    replyRaises(M, frame, event);
}

// FA, FB and FC with another status raise nothing, not even EventError. A later reset
// reply marks the point where everything before it has been handled.
void TestService::silentFailures_data()
{
    QTest::addColumn<QString>("frame");
    QTest::newRow("FA") << reply(0xFA, 0x01, "00 11 22 33 44 55");
    QTest::newRow("FB") << reply(0xFB, 0x01, "5A A5 3C 00 1A 2B 3C 4D 5E");
    QTest::newRow("FC") << reply(0xFC, 0x00, "5A A5 3C 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
    // An unreadable field makes an F7 failure beep, but here not even that happens.
    QTest::newRow("FB unreadable") << withDataChars(reply(0xFB, 0x02, "5A"), 0, "ZZ");
}

void TestService::silentFailures()
{
    QFETCH(QString, frame);
    Wire w(M);
    QVERIFY(w.bound);
    int beeps = 0;
    pbeep::setHook([&beeps] { ++beeps; });
    EventLog log(&w.ctl);
    w.answer(frame);
    w.answer(reply(0xFF, 0xFF, ""));
    QTRY_VERIFY_WITH_TIMEOUT(log.count("EventP2PResetDEV") == 1, 2000);
    QCOMPARE(rendered(log), QStringList{"EventP2PResetDEV()"});
    QCOMPARE(beeps, 0);
}

// Unreadable numbers, and a read whose length cannot be a data text, beep and raise
// nothing.
void TestService::unreadableReply_data()
{
    QTest::addColumn<QString>("frame");
    QTest::newRow("F5 length -1") << reply(0xF5, 0xFF, "52 44 46 00 10 00 00 FF FF FF FF");
    // 00 00 00 40 is 0x40000000, 2^30 bytes. At two digits a byte the text would need 2^31
    // characters, one more than a signed 32-bit length can count.
    QTest::newRow("F8 length 2^30") << reply(0xF8, 0xFF, "52 44 46 00 10 00 00 00 00 00 40");
    QTest::newRow("F6 address not hex")
        << withDataChars(reply(0xF6, 0xFF, "57 52 46 00 10 00 00 01 00 00 00"), 4, "1G");
    // The failure's description needs both sector numbers, so an unreadable one suppresses
    // EventError too.
    QTest::newRow("F7 failure, sector not hex")
        << withDataChars(reply(0xF7, 0x02, "02 45 52 46 10 00 20 00"), 6, "Z0");
}

void TestService::unreadableReply()
{
    QFETCH(QString, frame);
    replyOnlyBeeps(M, frame);
}

QTEST_GUILESS_MAIN(TestService)
#include "test_service.moc"
