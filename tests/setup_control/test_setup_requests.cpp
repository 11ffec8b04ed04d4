// The set-up control's requests as they leave its socket: request bytes, argument error
// texts with nothing sent, call errors, and the limits of its own frame sender.

#include <QtTest>

#include "SetupTestSupport.h"
#include "tests/support/FixedClock.h"

using namespace setuptest;

namespace {

// The fixed clock starts each test at this time, and nextRequest() accepts a request only if its
// envelope carries the same value.
constexpr qint64 kTime = 1700000000;
const QString kMac = QStringLiteral("001A2B3C4D5E");

// Upper case, because QByteArray::toHex() gives lower-case digits and the expected strings here
// are written with capitals.
QString hexOf(const QByteArray &b)
{
    return QString::fromLatin1(b.toHex().toUpper());
}

// Data bytes that count up from 00 and start again after FF, so a shifted or missing byte shows in
// a comparison. For 272 bytes that is 544 digits: 00 to FF, then 00 to 0F.
QString repeatHex(int bytes)
{
    QString s;
    for (int i = 0; i < bytes; ++i)
        s += QStringLiteral("%1").arg(i & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    return s;
}

} // namespace

// Each test function and each data row gets its own control and terminal from init(), with the
// control pointed at the terminal's address and port. A test calls the control, then takes
// requests off the terminal one at a time with nextRequest(); nextFrame() gives the full text of
// the one just taken. Tests that expect silence end in expectOnlyGetIPNext(), which relies on the
// order of arrival.
class TestSetupRequests : public QObject
{
    Q_OBJECT

    FixedAdapters m_adapters;
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<uCorvane> m_c;
    std::unique_ptr<FakeTerminal> m_term;

    // The request that reached the terminal next, envelope checked; empty when none came.
    QByteArray nextRequest()
    {
        // The count of requests taken so far is also the index of the next one: with two taken,
        // the wait is for a third and requests().at(2) is read.
        const int seen = m_seen;
        if (!m_term->waitForRequests(seen + 1))
            return {};
        // Counted before the time check, so a request with the wrong time is used up and not
        // returned again by the next call.
        ++m_seen;
        const RecordedRequest &r = m_term->requests().at(seen);
        // A wrong time gives the same empty result as no request at all, so a caller's comparison
        // of bytes fails in both cases.
        if (r.time != quint32(kTime))
            return {};
        return r.bytes;
    }
    // Valid only once nextRequest() has taken a request: with m_seen at 0 the index would be -1.
    QString nextFrame() const { return m_term->requests().at(m_seen - 1).frame; }
    // Requests already taken from the terminal in this test. It must restart at 0 with each new
    // terminal, or nextRequest() would wait for too many.
    int m_seen = 0;

    // A request that is known to go out, to show that nothing went before it.
    void expectOnlyGetIPNext()
    {
        // Callers may have left an empty or malformed MAC, with which DEV_GetIP() would not send.
        m_c->setSockRemoteMAC(kMac);
        QCOMPARE(m_c->DEV_GetIP(), QStringLiteral("OK"));
        // Had an earlier call sent something, that would be the next untaken request and its bytes
        // would show up here. A failed QCOMPARE leaves just this helper and not the caller, so
        // callers make it their last step.
        QCOMPARE(hexOf(nextRequest()), kMac + QStringLiteral("FFFF0200"));
        QVERIFY(m_term->failures().isEmpty());
    }

private slots:
    void init()
    {
        // The clock is set up before the control and released after it in cleanup(), so the fixed
        // time holds for the control's whole life.
        m_clock = std::make_unique<FixedClock>(kTime);
        m_c = std::make_unique<uCorvane>(m_adapters);
        m_term = std::make_unique<FakeTerminal>();
        m_seen = 0;
        QVERIFY(m_term->isBound());
        // Port 0 leaves the choice of a free port to the system; tests that need the number read
        // it back with sockLocalPort().
        QVERIFY(m_c->sockBinds(0, QStringLiteral("127.0.0.1")));
        m_c->setSockRemoteIP(m_term->ip());
        m_c->setSockRemotePort(m_term->port());
    }

    void cleanup()
    {
        // The control goes first, while the terminal it sends to and the clock still exist.
        m_c.reset();
        m_term.reset();
        m_clock.reset();
    }

    // The search: ten bytes to every terminal, with the debug line and the text box.
    void searchFrame()
    {
        m_c->DebugMe = true;
        QSignalSpy debug(m_c.get(), &uCorvane::EventDebugMe);
        QCOMPARE(m_c->DEV_Search(QStringLiteral("FFFF")), QStringLiteral("OK"));
        // No MAC is set in this test. The search puts six FF bytes in its place, followed by the
        // type FFFF and the code 0000.
        QCOMPARE(hexOf(nextRequest()), QStringLiteral("FFFFFFFFFFFFFFFF0000"));
        const QString frame = nextFrame();
        // Ten request bytes give 2 x 10 + 48 = 68, the hex 44 after HEAD. The whole frame has 80
        // characters, so the length field leaves 12 of them out.
        QCOMPARE(frame.size(), 80);
        QVERIFY(frame.startsWith(QLatin1String("HEAD44FFFFFFFFFFFFFFFF0000")));
        QCOMPARE(m_c->txtSend(), frame);
        QCOMPARE(debug.size(), 1);
        QCOMPARE(debug.at(0).at(0).toString(),
                 QStringLiteral("127.0.0.1(%1) --> %2(%3): %4")
                     .arg(m_c->sockLocalPort().toInt())
                     .arg(m_term->ip())
                     .arg(m_term->port())
                     .arg(frame));
    }

    // The debug line names the remote host exactly as it was set, whatever its text.
    void debugLineNamesHostAsSet()
    {
        m_c->DebugMe = true;
        // The %4 in this host looks like a QString::arg() placeholder. With a chain of arg()
        // calls, as in searchFrame(), the host would go in first and the last call would then
        // replace its %4 with the frame. The expected text is therefore joined with + below.
        m_c->setSockRemoteIP(QStringLiteral("fe80::1%4"));
        QSignalSpy debug(m_c.get(), &uCorvane::EventDebugMe);
        QCOMPARE(m_c->DEV_Search(QStringLiteral("FFFF")), QStringLiteral("OK"));
        QCOMPARE(debug.size(), 1);
        QCOMPARE(debug.at(0).at(0).toString(),
                 "127.0.0.1(" + QString::number(m_c->sockLocalPort().toInt()) + ") --> fe80::1%4("
                     + QString::number(m_term->port()) + "): " + m_c->txtSend());
    }

    // Each row gives a method name, its arguments, the MAC set beforehand and the exact request in
    // hex. Ports, memory addresses, lengths and sectors go out low byte first; IP addresses keep
    // their written order.
    void requestBytes_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("bytes");

        // A MAC is set here, yet the request starts with six FF bytes: a search does not use it.
        QTest::newRow("DEV_Search 0401") << QByteArray("DEV_Search") << QVariantList{"0401"} << kMac
                                         << "FFFFFFFFFFFF04010000";
        // The type bytes are the first two and the last two digits of the text, so 0A gives 0A 0A,
        // and ABC in the next row gives AB BC.
        QTest::newRow("DEV_Search one digit pair twice") << QByteArray("DEV_Search") << QVariantList{"0A"}
                                                          << kMac << "FFFFFFFFFFFF0A0A0000";
        QTest::newRow("DEV_Search three digits") << QByteArray("DEV_Search") << QVariantList{"ABC"} << kMac
                                                 << "FFFFFFFFFFFFABBC0000";
        // Neither the argument nor the missing MAC matters to this request: the text leaves no
        // trace in the bytes, and FF bytes stand where the MAC would be.
        QTest::newRow("DEV_GetHeartBeatOK without MAC")
            << QByteArray("DEV_GetHeartBeatOK") << QVariantList{"ignored"} << QString()
            << "FFFFFFFFFFFFFFFF0300";
        QTest::newRow("DEV_SetIP") << QByteArray("DEV_SetIP")
                                   << QVariantList{"192.168.1.10", "192.168.1.1", "255.255.255.0"} << kMac
                                   << kMac + "FFFF0100C0A8010AC0A80101FFFFFF00";
        QTest::newRow("DEV_GetIP") << QByteArray("DEV_GetIP") << QVariantList{} << kMac
                                   << kMac + "FFFF0200";
        QTest::newRow("DEV_GetConnect") << QByteArray("DEV_GetConnect") << QVariantList{} << kMac
                                        << kMac + "FFFF0900";
        // The wire order differs from the argument order: the PC address, then the third argument
        // (0000), then the first (FFFF). Both 0 and 65535 are accepted as ports.
        QTest::newRow("DEV_SetConnect port limits")
            << QByteArray("DEV_SetConnect") << QVariantList{65535, "192.168.1.5", 0} << kMac
            << kMac + "FFFF1000C0A801050000FFFF";
        // Unequal ports show the byte order: 9999 is 270F and goes out as 0F 27, 60000 is EA60 and
        // goes out as 60 EA.
        QTest::newRow("DEV_SetConnectRT") << QByteArray("DEV_SetConnectRT")
                                          << QVariantList{60000, "10.0.0.1", 9999} << kMac
                                          << kMac + "FFFF11000A0000010F2760EA";
        QTest::newRow("DEV_GetConnectRT") << QByteArray("DEV_GetConnectRT") << QVariantList{} << kMac
                                          << kMac + "FFFF1200";
        // An odd last digit counts as a byte of its own, so the final 5 becomes 05. With ten
        // digits the call fails instead; see callErrors_data().
        QTest::newRow("MAC of 11 digits") << QByteArray("DEV_GetIP") << QVariantList{} << "001A2B3C4D5"
                                          << "001A2B3C4D05FFFF0200";
        // Address and length take four bytes each, low byte first: 4096 is hex 1000 and gives
        // 00100000, 256 is hex 100 and gives 00010000.
        QTest::newRow("DEV_GetFLASHData") << QByteArray("DEV_GetFLASHData") << QVariantList{0, 4096, 256}
                                          << kMac << kMac + "FFFFF800524446" "00100000" "00010000";
        // A negative address is not refused; -1 goes out as its 32-bit pattern FFFFFFFF.
        QTest::newRow("DEV_GetFRAMData negative address")
            << QByteArray("DEV_GetFRAMData") << QVariantList{0, -1, 16} << kMac
            << kMac + "FFFFF500524446FFFFFFFF10000000";
        // The length argument decides how much data is sent: of the four bytes given, only A1 B2
        // C3 follow the length 3.
        QTest::newRow("DEV_SetFRAMData") << QByteArray("DEV_SetFRAMData")
                                         << QVariantList{0, 0, 3, "A1B2C3D4"} << kMac
                                         << kMac + "FFFFF6005752460000000003000000A1B2C3";
        // These two numbers have two-byte fields, unlike the four-byte ones above: 200 gives C8 00
        // and 511 (hex 01FF) gives FF 01.
        QTest::newRow("DEV_EraseFLASHFAN") << QByteArray("DEV_EraseFLASHFAN") << QVariantList{0, 200, 511}
                                           << kMac << kMac + "FFFFF700455246C800FF01";
        QTest::newRow("DEV_GetDeviceST") << QByteArray("DEV_GetDeviceST") << QVariantList{0} << kMac
                                         << kMac + "FFFFFA00000000";
        QTest::newRow("DEV_SetDeviceMAC ordinary") << QByteArray("DEV_SetDeviceMAC") << QVariantList{0, ""}
                                                   << kMac << kMac + "FFFFFB00000000000000000000";
        // With 0 as the first argument the digits passed in do not reach the wire: 32 letters A
        // still give 19 zero bytes after FC00.
        QTest::newRow("DEV_SetDeviceCR ordinary")
            << QByteArray("DEV_SetDeviceCR") << QVariantList{0, QString(32, QLatin1Char('A'))} << kMac
            << kMac + "FFFFFC00" + QString(38, QLatin1Char('0'));
        QTest::newRow("DEV_FormatDEV") << QByteArray("DEV_FormatDEV") << QVariantList{} << kMac
                                       << kMac + "FFFFF000";
        QTest::newRow("DEV_ResetDEV") << QByteArray("DEV_ResetDEV") << QVariantList{} << kMac
                                      << kMac + "FFFFFF00";
    }

    void requestBytes()
    {
        QFETCH(QByteArray, method);
        QFETCH(QVariantList, args);
        QFETCH(QString, mac);
        QFETCH(QString, bytes);
        m_c->setSockRemoteMAC(mac);
        // The result keeps two outcomes apart: ok is false when the call itself fails, while an
        // answer such as "OK" or an error text arrives in value.
        const dispatch::Result r = call(*m_c, method.constData(), args);
        QVERIFY2(r.ok, qPrintable(r.errorDescription));
        QCOMPARE(r.value.toString(), QStringLiteral("OK"));
        // The request has to be taken before the next line, because nextFrame() looks up the one
        // nextRequest() took last.
        QCOMPARE(hexOf(nextRequest()), bytes);
        QCOMPARE(m_c->txtSend(), nextFrame());
    }

    void errorTexts_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("text");

        // U+FF01 is the full-width exclamation mark. The format errors end in it, while the NULL
        // and port texts use ASCII punctuation, so the two must not be swapped.
        const QString fw = QStringLiteral("\uFF01");
        // All three addresses are bad too, so this answer shows that the MAC is checked first.
        QTest::newRow("SetIP: no MAC before bad addresses")
            << QByteArray("DEV_SetIP") << QVariantList{"x", "y", "z"} << QString()
            << "Error!strRemoteMAC is NULL.";
        QTest::newRow("SetIP: address") << QByteArray("DEV_SetIP")
                                        << QVariantList{"1.2.3", "192.168.1.1", "255.255.255.0"} << kMac
                                        << "strDEV_IP Format Error" + fw;
        // The address passes, and 256 is one above the largest value a part may have, so the error
        // names the gateway.
        QTest::newRow("SetIP: gateway after a good address")
            << QByteArray("DEV_SetIP") << QVariantList{"192.168.1.10", "192.168.1.256", "255.255.255.0"}
            << kMac << "strDEV_GateWay Format Error" + fw;
        QTest::newRow("SetIP: mask") << QByteArray("DEV_SetIP")
                                     << QVariantList{"192.168.1.10", "192.168.1.1", "255.255.255"} << kMac
                                     << "strDEV_NetMask Format Error" + fw;
        // There are four parts, so it is the negative one that is refused and not the count.
        QTest::newRow("SetIP: negative part") << QByteArray("DEV_SetIP")
                                              << QVariantList{"1.-2.3.4", "192.168.1.1", "255.255.255.0"}
                                              << kMac << "strDEV_IP Format Error" + fw;
        QTest::newRow("GetIP: no MAC") << QByteArray("DEV_GetIP") << QVariantList{} << QString()
                                       << "Error!strRemoteMAC is NULL.";
        QTest::newRow("GetConnect: no MAC") << QByteArray("DEV_GetConnect") << QVariantList{} << QString()
                                            << "Error!strRemoteMAC is NULL.";
        QTest::newRow("GetConnectRT: no MAC") << QByteArray("DEV_GetConnectRT") << QVariantList{}
                                              << QString() << "Error!strRemoteMAC is NULL.";
        // The MAC comes before the ports and the address here as well, but the wording differs
        // from the texts of the rows above.
        QTest::newRow("SetConnect: no MAC") << QByteArray("DEV_SetConnect")
                                            << QVariantList{70000, "x", -1} << QString()
                                            << "Error strRemoteMAC is NULL!";
        QTest::newRow("SetConnect: device port 65536") << QByteArray("DEV_SetConnect")
                                                       << QVariantList{65536, "192.168.1.5", 9999} << kMac
                                                       << "Error lngDEVlocalPort Number!";
        // A bad third argument gives the same text as a bad first one, and both ports are checked
        // before the address.
        QTest::newRow("SetConnect: PC port -1 before the address")
            << QByteArray("DEV_SetConnect") << QVariantList{9999, "bad", -1} << kMac
            << "Error lngDEVlocalPort Number!";
        QTest::newRow("SetConnect: PC address") << QByteArray("DEV_SetConnect")
                                                << QVariantList{9999, "192.168.1", 9999} << kMac
                                                << "strPC_IP Format Error" + fw;
        QTest::newRow("SetConnectRT: PC address") << QByteArray("DEV_SetConnectRT")
                                                  << QVariantList{9999, "", 9999} << kMac
                                                  << "strPC_IP Format Error" + fw;
        QTest::newRow("service: no MAC") << QByteArray("DEV_GetFLASHData") << QVariantList{0, 0, 16}
                                         << QString() << "strRemoteMAC Format Error" + fw;
        // One digit short of 32. The length is checked even though the first argument is 0, for
        // which requestBytes_data() shows the digits are not sent.
        QTest::newRow("service: CR of 31 digits") << QByteArray("DEV_SetDeviceCR")
                                                  << QVariantList{0, QString(31, QLatin1Char('0'))} << kMac
                                                  << "strData Format Error" + fw;
    }

    void errorTexts()
    {
        QFETCH(QByteArray, method);
        QFETCH(QVariantList, args);
        QFETCH(QString, mac);
        QFETCH(QString, text);
        m_c->setSockRemoteMAC(mac);
        // A refused call must leave the text box as it was, so its content is kept for comparison.
        const QString before = m_c->txtSend();
        const dispatch::Result r = call(*m_c, method.constData(), args);
        // An argument error is an ordinary return value: the call succeeds and the text is its
        // result.
        QVERIFY2(r.ok, qPrintable(r.errorDescription));
        QCOMPARE(r.value.toString(), text);
        QCOMPARE(m_c->txtSend(), before);
        expectOnlyGetIPNext();
    }

    // Arguments that cannot be converted fail the call and send nothing.
    void callErrors_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<int>("number");

        QTest::newRow("empty device type") << QByteArray("DEV_Search") << QVariantList{""} << kMac
                                           << int(CallError::TypeMismatch);
        QTest::newRow("device type not hex") << QByteArray("DEV_Search") << QVariantList{"G1FF"} << kMac
                                             << int(CallError::TypeMismatch);
        // Ten digits leave nothing for the sixth MAC byte. The addresses are bad as well, so the
        // call error shows that the MAC is converted before they are checked.
        QTest::newRow("MAC too short, before the addresses")
            << QByteArray("DEV_SetIP") << QVariantList{"bad", "bad", "bad"} << "001A2B3C4D"
            << int(CallError::TypeMismatch);
        QTest::newRow("MAC not hex") << QByteArray("DEV_GetConnect") << QVariantList{} << "001A2B3C4DXX"
                                     << int(CallError::TypeMismatch);
        // A missing MAC is a call error for this method, whereas DEV_GetIP and others answer with
        // a text.
        QTest::newRow("format without MAC") << QByteArray("DEV_FormatDEV") << QVariantList{} << QString()
                                            << int(CallError::TypeMismatch);
        // The sector goes out in two bytes, so 65536 is the first value that does not fit.
        QTest::newRow("sector above 65535") << QByteArray("DEV_EraseFLASHFAN") << QVariantList{0, 65536, 1}
                                            << kMac << int(CallError::Overflow);
    }

    void callErrors()
    {
        QFETCH(QByteArray, method);
        QFETCH(QVariantList, args);
        QFETCH(QString, mac);
        QFETCH(int, number);
        m_c->setSockRemoteMAC(mac);
        const dispatch::Result r = call(*m_c, method.constData(), args);
        QVERIFY(!r.ok);
        QCOMPARE(r.errorNumber, number);
        expectOnlyGetIPNext();
    }

    // The sender's buffer holds 293 request bytes: 272 data bytes of a memory write.
    void bufferLimit_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("datalen");
        QTest::addColumn<bool>("sent");
        // 21 bytes come before the data: MAC 6, FFFF 2, code 2, three fixed bytes, address 4 and
        // length 4. 21 + 272 = 293 just fits; 273 makes 294.
        QTest::newRow("FLASH 272") << QByteArray("DEV_SetFLASHData") << 272 << true;
        QTest::newRow("FLASH 273") << QByteArray("DEV_SetFLASHData") << 273 << false;
        QTest::newRow("FRAM 272") << QByteArray("DEV_SetFRAMData") << 272 << true;
        QTest::newRow("FRAM 273") << QByteArray("DEV_SetFRAMData") << 273 << false;
    }

    void bufferLimit()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, datalen);
        QFETCH(bool, sent);
        m_c->setSockRemoteMAC(kMac);
        // Sent first so that the text box holds a known frame; the refused case below checks that
        // it is still there.
        m_c->DEV_GetIP();
        QVERIFY(!nextRequest().isEmpty());
        const QString previous = nextFrame();
        const dispatch::Result r = call(*m_c, method.constData(), {0, 0, datalen, repeatHex(datalen)});
        QVERIFY(r.ok);
        // The answer is "OK" for both lengths, so only the terminal and the text box tell whether
        // the request went out.
        QCOMPARE(r.value.toString(), QStringLiteral("OK"));
        if (sent) {
            const QByteArray req = nextRequest();
            QCOMPARE(req.size(), 21 + datalen);
            QCOMPARE(hexOf(req.mid(21)), repeatHex(datalen));
        } else {
            QCOMPARE(m_c->txtSend(), previous);
            expectOnlyGetIPNext();
        }
    }

    // 104 request bytes give 2 x 104 + 48 = 256 characters: the length field wraps to 00.
    void lengthFieldWraps()
    {
        m_c->setSockRemoteMAC(kMac);
        // 21 bytes before the data plus 83 data bytes make the 104.
        QCOMPARE(m_c->DEV_SetFRAMData(0, 0, 83, repeatHex(83)), QStringLiteral("OK"));
        QCOMPARE(nextRequest().size(), 104);
        // 256 is hex 100 and the field has two digits, so only the low 00 remains. The request
        // still arrives whole, as the size check above shows.
        QCOMPARE(nextFrame().mid(4, 2), QStringLiteral("00"));
    }

    // A clock outside the four-byte time field: "OK", nothing sent, nothing raised.
    void clockOutOfRange()
    {
        m_c->setSockRemoteMAC(kMac);
        QSignalSpy errors(m_c.get(), &uCorvane::EventError);
        m_clock->set(-1);
        const QString result = m_c->DEV_GetConnect();
        // Set back before the checks, because expectOnlyGetIPNext() needs a request that goes out
        // and carries kTime.
        m_clock->set(kTime);
        QCOMPARE(result, QStringLiteral("OK"));
        // This control has sent nothing yet, so an empty text box means that no frame was put
        // there.
        QCOMPARE(m_c->txtSend(), QString());
        QCOMPARE(errors.size(), 0);
        expectOnlyGetIPNext();
    }

    // Without a bind and without a destination every request still answers "OK".
    void unboundAndNoDestination()
    {
        // A separate control, because the one from init() is already bound and has a destination.
        uCorvane c(m_adapters);
        c.setSockRemoteMAC(kMac);
        QCOMPARE(c.DEV_GetIP(), QStringLiteral("OK"));
        QCOMPARE(c.DEV_Search(QStringLiteral("FFFF")), QStringLiteral("OK"));
        // The text box receives the search frame even though no destination was set.
        QVERIFY(c.txtSend().startsWith(QLatin1String("HEAD44FFFFFFFFFFFF")));
    }
};

QTEST_GUILESS_MAIN(TestSetupRequests)
#include "test_setup_requests.moc"
