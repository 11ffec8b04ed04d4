// Acknowledgements and real-time answers: request bytes, which MAC each answer
// carries, password digests, and the sender's failure on an oversized answer.
#include <QCryptographicHash>
#include <QTest>

#include "protocol/requests/AckRequests.h"
#include "tests/commands/RequestCheck.h"
#include "tests/commands/RoundTrip.h"

namespace {

// The same MAC as kTermMac, so expect() also fits requests sent to the default target of a Rig.
const QString M = QStringLiteral("0011223344AB");

QString expect(const char *code, const QString &data = {})
{
    return frameBytes("0011223344AB", code, data);
}

// Handed to the ByPW builder as its digest function, so the builder's padding and cutting can be
// tested apart from the control's own digest.
QByteArray md5(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

// The answers carry only the first 8 of the 16 MD5 bytes. The argument must already be padded to
// six characters, because nothing is padded here.
QString digest8(const char *sixBytes)
{
    return QString::fromLatin1(md5(sixBytes).left(8).toHex(' ').toUpper());
}

// Bytes 10-35 of the answers for the arguments used throughout.
const QString kFields = QStringLiteral(
    "02 FF FF FF FF 1A 03 05 08 09 0A 10 27 00 00 64 00 00 00 01 2C 01 14 03 0A 00");

} // namespace

// Qt Test runs the private slots as tests and feeds requests() from requests_data() by the name
// suffix. The builder tests need no socket; the others each set up their own control and fake
// terminal, so no last sender carries over from one test to the next.
class TestAcks : public QObject
{
    Q_OBJECT

private slots:
    void requests_data();
    void requests();
    void answersFromTheHandler();
    void targets();
    void noLastSender();
    void passwordDigestsOnTheWire();
    void oversizedAnswerStillOK();
};

// Two kinds of refusal appear in the expected column: a thrown CallError is written as "!" and its
// number, while an error returned by the builder is its plain text.
void TestAcks::requests_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<QString>("expected");

    const QString overflow = callError(CallError::Overflow);
    const QString mismatch = callError(CallError::TypeMismatch);
    const QString invalid = callError(CallError::InvalidArgument);
    const req::Digest digest = md5;
    // Goes out as 1A 03 05 08 09 0A, the year counted from 2000 (26 = 1A). The builds run after
    // this function has returned, so they capture the pointer by value; the literal itself stays
    // valid.
    const char *when = "2026-03-05 08:09:10";

    // The text argument is not sent: the request is the ten-byte header alone.
    QTest::newRow("GetHeartBeatOK") << Build([] { return req::GetHeartBeatOK(M, "anything"); })
                                    << expect("03");
    QTest::newRow("GetHeartBeatOK no last mac")
        << Build([] { return req::GetHeartBeatOK("", "OK"); }) << mismatch;
    // 258 is 0x0102 and goes out low byte first, as 02 01. The next rows test the edges of this
    // 16-bit field: 65535 fits, 65536 and -1 overflow.
    QTest::newRow("AutoGetPosRecordOK 258")
        << Build([] { return req::AutoGetPosRecordOK(M, 258); }) << expect("05", "02 01");
    QTest::newRow("AutoGetPosRecordOK 65535")
        << Build([] { return req::AutoGetPosRecordOK(M, 65535); }) << expect("05", "FF FF");
    QTest::newRow("AutoGetPosRecordOK 65536")
        << Build([] { return req::AutoGetPosRecordOK(M, 65536); }) << overflow;
    QTest::newRow("AutoGetPosRecordOK -1")
        << Build([] { return req::AutoGetPosRecordOK(M, -1); }) << overflow;
    QTest::newRow("AutoGetPosRecordOK no last mac")
        << Build([] { return req::AutoGetPosRecordOK("", 1); }) << mismatch;

    // Shows the 26 bytes of kFields: -1 becomes FF FF FF FF, 10000 (0x2710) becomes 10 27 00 00,
    // and 300 (0x012C) becomes 2C 01. An empty text still leaves its closing 00.
    QTest::newRow("Vemra_RTACK empty text")
        << Build([when] { return req::Vemra_RTACK(M, 2, -1, when, 10000, 100, 1, 300, 20, 3, 10, ""); })
        << expect("04", kFields + " 00");
    // The Chinese character goes out as its two GBK bytes D6 D0, not as three UTF-8 bytes.
    QTest::newRow("Vemra_RTACK text")
        << Build([when] {
               return req::Vemra_RTACK(M, 2, -1, when, 10000, 100, 1, 300, 20, 3, 10,
                                       QString::fromUtf8("A中"));
           })
        << expect("04", kFields + " 41 D6 D0 00");
    // An empty target MAC gives an error text here, whereas PosACK throws a type mismatch for an
    // empty last sender.
    QTest::newRow("Vemra_RTACK no mac")
        << Build([when] { return req::Vemra_RTACK("", 2, -1, when, 1, 1, 1, 1, 1, 1, 1, ""); })
        << kRemoteMacError;
    QTest::newRow("Vemra_RTACK empty date")
        << Build([] { return req::Vemra_RTACK(M, 2, -1, "", 1, 1, 1, 1, 1, 1, 1, ""); }) << mismatch;
    // Here -1 overflows, though the second argument accepts the same value.
    QTest::newRow("Vemra_RTACK negative account")
        << Build([when] { return req::Vemra_RTACK(M, 2, -1, when, -1, 1, 1, 1, 1, 1, 1, ""); })
        << overflow;
    QTest::newRow("Vemra_RTACK negative pay")
        << Build([when] { return req::Vemra_RTACK(M, 2, -1, when, 1, -5, 1, 1, 1, 1, 1, ""); })
        << overflow;
    QTest::newRow("Vemra_RTACK relay 256")
        << Build([when] { return req::Vemra_RTACK(M, 2, -1, when, 1, 1, 256, 1, 1, 1, 1, ""); })
        << overflow;
    QTest::newRow("Vemra_RTACK interval 65536")
        << Build([when] { return req::Vemra_RTACK(M, 2, -1, when, 1, 1, 1, 1, 1, 1, 65536, ""); })
        << overflow;

    // The body equals that of Vemra_RTACK; only the code differs, 08 instead of 04.
    QTest::newRow("PosACK")
        << Build([when] { return req::PosACK(M, 2, -1, when, 10000, 100, 1, 300, 20, 3, 10, "A"); })
        << expect("08", kFields + " 41 00");
    QTest::newRow("PosACK no last mac")
        << Build([when] { return req::PosACK("", 2, -1, when, 1, 1, 1, 1, 1, 1, 1, ""); }) << mismatch;

    // An empty password is digested as six zeros, so the two digest fields keep their 16 bytes and
    // the text still starts at byte 52.
    const QString zeros = digest8("000000");
    QTest::newRow("ByPW empty passwords")
        << Build([when, digest] {
               return req::Vemra_RTACK_ByPW(M, 2, -1, when, 10000, 100, 1, 300, 20, 3, 10, "", "",
                                            "", digest);
           })
        << expect("08", kFields + " " + zeros + " " + zeros + " 00");
    // Short passwords are filled with zeros on the left: "12" becomes "000012".
    QTest::newRow("ByPW padded passwords")
        << Build([when, digest] {
               return req::Vemra_RTACK_ByPW(M, 2, -1, when, 10000, 100, 1, 300, 20, 3, 10, "12",
                                            "abcdef", "A", digest);
           })
        << expect("08", kFields + " " + digest8("000012") + " " + digest8("abcdef") + " 41 00");
    QTest::newRow("ByPW seven characters")
        << Build([when, digest] {
               return req::Vemra_RTACK_ByPW(M, 2, -1, when, 1, 1, 1, 1, 1, 1, 1, "1234567", "", "",
                                            digest);
           })
        << invalid;
    // Two characters are within the length limit, so this row fails on the double-byte character
    // and not on the length.
    QTest::newRow("ByPW double-byte character")
        << Build([when, digest] {
               return req::Vemra_RTACK_ByPW(M, 2, -1, when, 1, 1, 1, 1, 1, 1, 1, "",
                                            QString::fromUtf8("1中"), "", digest);
           })
        << overflow;
    QTest::newRow("ByPW no mac")
        << Build([when, digest] {
               return req::Vemra_RTACK_ByPW("", 2, -1, when, 1, 1, 1, 1, 1, 1, 1, "", "", "", digest);
           })
        << kRemoteMacError;
    // An error thrown by the digest function must pass through the builder unchanged. Both
    // passwords are empty, so the row also shows that the digest is still asked for then.
    QTest::newRow("ByPW digest missing")
        << Build([when] {
               return req::Vemra_RTACK_ByPW(M, 2, -1, when, 1, 1, 1, 1, 1, 1, 1, "", "", "",
                                            [](const QByteArray &) -> QByteArray {
                                                throw CallError(CallError::EntryNotFound, "missing");
                                            });
           })
        << callError(CallError::EntryNotFound);
}

void TestAcks::requests()
{
    QFETCH(Build, build);
    QFETCH(QString, expected);
    QCOMPARE(outcomeOf(build), expected);
}

namespace {

// Differs from the Rig's target MAC, so a request shows whether it went to the last sender or to
// the target.
const QString kOther = QStringLiteral("AABBCCDDEEFF");
const char *kHeartBeat = "01 02 05 00 1A 03 05 08 09 0A";

} // namespace

// The hosts answer from inside the event handler: the answer carries the sender's MAC.
void TestAcks::answersFromTheHandler()
{
    Rig rig;
    QVERIFY(rig.ready());
    QString returned;
    // The slot runs while the event is being raised, so the sender's MAC must be stored before the
    // control emits it.
    QObject::connect(&rig.ctl, &uTandrel::EventP2PAutoGetHeartBeat,
                     [&](int, int, int, const QString &) {
                         returned = rig.ctl.DEVP2P_GetHeartBeatOK(QStringLiteral("OK"));
                     });
    rig.answer(0x03, 0xFF, kHeartBeat, kOther);
    QVERIFY(rig.waitFor("EventP2PAutoGetHeartBeat"));
    QCOMPARE(rig.log->last("EventP2PAutoGetHeartBeat"),
             (QVariantList{1, 2, 5, QStringLiteral("2026-03-05 08:09:10")}));
    QCOMPARE(returned, QStringLiteral("OK"));
    QVERIFY(rig.term.waitForRequests(1));
    QCOMPARE(rig.sentRequest(), QStringLiteral("AA BB CC DD EE FF FF FF 03 00"));
}

// Hears a heartbeat from kOther while the target is kTermMac, then reads the MAC at the start of
// each request to see which of the two an answer used.
void TestAcks::targets()
{
    const char *when = "2026-03-05 08:09:10";
    Rig rig;
    QVERIFY(rig.ready());
    rig.answer(0x03, 0xFF, kHeartBeat, kOther);
    QVERIFY(rig.waitFor("EventP2PAutoGetHeartBeat"));

    // The last sender for three of them, the host's target for the other two.
    QCOMPARE(rig.ctl.DEVP2P_AutoGetPosRecordOK(258), QStringLiteral("OK"));
    QCOMPARE(rig.ctl.DEVP2P_PosACK(2, -1, when, 10000, 100, 1, 300, 20, 3, 10, ""), QStringLiteral("OK"));
    QCOMPARE(rig.ctl.DEVP2P_Vemra_RTACK(2, -1, when, 10000, 100, 1, 300, 20, 3, 10, ""), QStringLiteral("OK"));
    QCOMPARE(rig.ctl.DEVP2P_Vemra_RTACK_ByPW(2, -1, when, 10000, 100, 1, 300, 20, 3, 10, "", "", ""),
             QStringLiteral("OK"));
    QVERIFY(rig.term.waitForRequests(4));
    QCOMPARE(rig.sentRequest(0), frameBytes("AABBCCDDEEFF", "05", "02 01"));
    QCOMPARE(rig.sentRequest(1), frameBytes("AABBCCDDEEFF", "08", kFields + " 00"));
    QCOMPARE(rig.sentRequest(2), frameBytes("0011223344AB", "04", kFields + " 00"));
    // The digests after the fields are checked by length only: 10 header bytes, 26 of fields, two
    // digests of 8 and the closing 00 make 53.
    QVERIFY(rig.sentRequest(3).startsWith(frameBytes("0011223344AB", "08", kFields)));
    QCOMPARE(rig.term.requests().at(3).bytes.size(), 53);

    // No target: the Vemra answers refuse even though a sender is known; PosACK goes out.
    rig.term.clear();
    // The target is cleared before the second heartbeat, so a sender is certainly known when the
    // Vemra answers refuse. The log still holds the first heartbeat, hence the wait for a count of
    // 2.
    rig.ctl.setSockRemoteMAC(QString());
    rig.answer(0x03, 0xFF, kHeartBeat, kOther);
    QVERIFY(rig.waitFor("EventP2PAutoGetHeartBeat", 2));
    QCOMPARE(rig.ctl.DEVP2P_Vemra_RTACK(2, -1, when, 1, 1, 1, 1, 1, 1, 1, ""), kRemoteMacError);
    QCOMPARE(rig.ctl.DEVP2P_Vemra_RTACK_ByPW(2, -1, when, 1, 1, 1, 1, 1, 1, 1, "", "", ""),
             kRemoteMacError);
    QCOMPARE(rig.ctl.DEVP2P_PosACK(2, -1, when, 10000, 100, 1, 300, 20, 3, 10, ""), QStringLiteral("OK"));
    QVERIFY(rig.term.waitForRequests(1));
    QVERIFY(rig.term.noMoreThan(1));
    QCOMPARE(rig.sentRequest(0), frameBytes("AABBCCDDEEFF", "08", kFields + " 00"));
}

// Here the control has neither heard a terminal nor been given a remote MAC, so there is no
// address to answer to. The error must reach the caller as an exception, with no event raised and
// nothing sent.
void TestAcks::noLastSender()
{
    FakeTerminal term;
    uTandrel ctl;
    QVERIFY(ctl.sockBinds(0, testnet::controlIp()));
    ctl.setSockRemoteIP(testnet::terminalIp());
    ctl.setSockRemotePort(term.port());
    EventLog *log = new EventLog(&ctl);

    const QList<std::function<QString()>> calls{
        [&] { return ctl.DEVP2P_GetHeartBeatOK(QStringLiteral("OK")); },
        [&] { return ctl.DEVP2P_AutoGetPosRecordOK(1); },
        [&] { return ctl.DEVP2P_PosACK(2, -1, "2026-03-05 08:09:10", 1, 1, 1, 1, 1, 1, 1, ""); },
    };
    for (const auto &call : calls) {
        try {
            call();
            QFAIL("an answer without a sender went out");
        } catch (const CallError &e) {
            QCOMPARE(e.number, int(CallError::TypeMismatch));
        }
    }
    QVERIFY(term.noMoreThan(0));
    QVERIFY(log->entries().isEmpty());
}

// Uses the control's own digest instead of md5(). "12" and "000012" must give the same eight
// bytes, since the first is padded to the second.
void TestAcks::passwordDigestsOnTheWire()
{
    Rig rig;
    QVERIFY(rig.ready());
    QCOMPARE(rig.ctl.DEVP2P_Vemra_RTACK_ByPW(2, -1, "2026-03-05 08:09:10", 10000, 100, 1, 300, 20, 3,
                                             10, "12", "000012", QString::fromUtf8("A中")),
             QStringLiteral("OK"));
    QVERIFY(rig.term.waitForRequests(1));
    const QString d = digest8("000012");
    QCOMPARE(rig.sentRequest(), expect("08", kFields + " " + d + " " + d + " 41 D6 D0 00"));
}

// Finds the size limit from both sides. With 981 characters the request has 10 + 26 + 981 + 1 =
// 1018 bytes and is refused; with 980 it has 1017 and goes out. The refusal shows only in
// EventError, as the call returns "OK" both times.
void TestAcks::oversizedAnswerStillOK()
{
    Rig rig;
    QVERIFY(rig.ready());
    const char *when = "2026-03-05 08:09:10";
    // No heartbeat came in, yet PosACK is expected to work, unlike in noLastSender(); the Rig has
    // set a remote MAC.
    QCOMPARE(rig.ctl.DEVP2P_PosACK(2, -1, when, 1, 1, 1, 1, 1, 1, 1, QString(981, QLatin1Char('x'))),
             QStringLiteral("OK"));
    // Checked without waiting, so the event has to be raised before the call returns.
    QCOMPARE(rig.events(), QStringList{QStringLiteral("EventError")});
    QCOMPARE(rig.log->last("EventError").at(0).toInt(), 9);
    QCOMPARE(rig.log->last("EventError").at(1).toString(), QStringLiteral("EventUDPSendP2P"));
    QVERIFY(rig.term.noMoreThan(0));

    QCOMPARE(rig.ctl.DEVP2P_PosACK(2, -1, when, 1, 1, 1, 1, 1, 1, 1, QString(980, QLatin1Char('x'))),
             QStringLiteral("OK"));
    QVERIFY(rig.term.waitForRequests(1));
    QCOMPARE(rig.term.requests().at(0).bytes.size(), 1017);
}

// Runs with a QCoreApplication: the sockets get their event loop and no display is needed.
QTEST_GUILESS_MAIN(TestAcks)
#include "test_acks.moc"
