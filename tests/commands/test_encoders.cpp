// Field encoders of the command requests: every rule, limit and failure kind.
#include <QTest>

#include <functional>

#include "link/uTandrelDispatch.h"
#include "protocol/CommandTable.h"
#include "protocol/Encoders.h"
#include "protocol/requests/AckRequests.h"
#include "protocol/requests/DeviceRequests.h"
#include "protocol/requests/RecordRequests.h"
#include "tests/commands/RequestCheck.h"

namespace {

// Runs f; returns the bytes, or "!<error number>" for a call error.
QByteArray outcome(const std::function<QByteArray()> &f)
{
    // Only CallError becomes a value that a row can expect. Other exceptions pass through and
    // break the test, so they are not mistaken for an encoder's refusal.
    try {
        return f();
    } catch (const CallError &e) {
        return "!" + QByteArray::number(e.number);
    }
}

} // namespace

// Encoders are tested through tables of input and expected bytes, with a failure written as the
// "!" text that outcome() returns. The last three slots look at the whole: the command table must
// name the same methods as the dispatch table, and the requests built here must have the length
// and code that their table rows state.
class TestEncoders : public QObject
{
    Q_OBJECT

private slots:
    void numbers_data();
    void numbers();
    void hexBytes_data();
    void hexBytes();
    void date6_data();
    void date6();
    void time4_data();
    void time4();
    void ansiText_data();
    void ansiText();
    void pin6_data();
    void pin6();
    void elementAt();
    void request();
    void commandTableMatchesDispatchTable();
    void requestsMatchCommandTable_data();
    void requestsMatchCommandTable();
};

void TestEncoders::numbers_data()
{
    QTest::addColumn<QString>("encoder");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("U8 0") << "U8" << 0 << hex("00");
    QTest::newRow("U8 255") << "U8" << 255 << hex("FF");
    QTest::newRow("U8 256") << "U8" << 256 << fails(CallError::Overflow);
    QTest::newRow("U8 -1") << "U8" << -1 << fails(CallError::Overflow);
    QTest::newRow("U16 65535") << "U16LE" << 65535 << hex("FF FF");
    // Low byte first: 258 is 1 * 256 + 2, so it becomes 02 01.
    QTest::newRow("U16 258") << "U16LE" << 258 << hex("02 01");
    QTest::newRow("U16 65536") << "U16LE" << 65536 << fails(CallError::Overflow);
    QTest::newRow("U16 -1") << "U16LE" << -1 << fails(CallError::Overflow);
    // 2147483647 is the largest int, so the top byte cannot go above 7F through this encoder.
    QTest::newRow("U32 max") << "U32LE" << 2147483647 << hex("FF FF FF 7F");
    QTest::newRow("U32 65536") << "U32LE" << 65536 << hex("00 00 01 00");
    QTest::newRow("U32 258") << "U32LE" << 258 << hex("02 01 00 00");
    QTest::newRow("U32 -1") << "U32LE" << -1 << fails(CallError::Overflow);
    QTest::newRow("ID32 258") << "ID32" << 258 << hex("02 01 00 00");
    // ID32 takes negative numbers and keeps their bit pattern, -1 as FF FF FF FF, where U32LE
    // reports an overflow. Swapping the two encoders would go unnoticed for positive values.
    QTest::newRow("ID32 -1") << "ID32" << -1 << hex("FF FF FF FF");
    QTest::newRow("ID32 -2") << "ID32" << -2 << hex("FE FF FF FF");
    // The cast gives the smallest int, -2147483648, whose pattern has just the top bit set.
    QTest::newRow("ID32 min") << "ID32" << int(0x80000000u) << hex("00 00 00 80");
}

void TestEncoders::numbers()
{
    QFETCH(QString, encoder);
    QFETCH(int, value);
    QFETCH(QByteArray, expected);
    const QByteArray got = outcome([&] {
        if (encoder == "U8")
            return enc::U8(value);
        if (encoder == "U16LE")
            return enc::U16LE(value);
        if (encoder == "U32LE")
            return enc::U32LE(value);
        // Names other than the three above end up here, so a misspelt encoder in a row would be
        // tested as ID32 without notice.
        return enc::ID32(value);
    });
    QCOMPARE(got, expected);
}

void TestEncoders::hexBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("mac") << "0011223344AB" << 6 << hex("00 11 22 33 44 AB");
    QTest::newRow("lower case") << "aabbccddeeff" << 6 << hex("AA BB CC DD EE FF");
    // Only the first n pairs are read, here 12 of the 16 digits. This is also why the junk behind
    // the twelfth digit in the next row does no harm.
    QTest::newRow("16 digits: rest ignored") << "0123456789ABCDEF" << 6 << hex("01 23 45 67 89 AB");
    QTest::newRow("extra junk ignored") << "0011223344ABzz" << 6 << hex("00 11 22 33 44 AB");
    // The sixth pair has one digit left, and a lone digit counts as a value: A becomes 0A. With
    // ten digits the sixth pair is empty, and that fails.
    QTest::newRow("11 digits: last digit alone") << "0011223344A" << 6 << hex("00 11 22 33 44 0A");
    QTest::newRow("10 digits: pair absent") << "0011223344" << 6 << fails(CallError::TypeMismatch);
    QTest::newRow("empty") << "" << 6 << fails(CallError::TypeMismatch);
    QTest::newRow("non-hex first") << "G011223344AB" << 6 << fails(CallError::TypeMismatch);
    QTest::newRow("non-hex second") << "0G11223344AB" << 6 << fails(CallError::TypeMismatch);
    // The pairs are cut at fixed places, so the second one is a blank and a 1. It must not be read
    // as the number 1.
    QTest::newRow("blank inside") << "00 1223344AB" << 6 << fails(CallError::TypeMismatch);
    // The second pair is "-1", which must not pass as a signed number.
    QTest::newRow("separator") << "00-11-22-33-44-AB" << 6 << fails(CallError::TypeMismatch);
    // Unicode counts this character as a digit too, but only the plain ASCII forms are accepted as
    // hex.
    QTest::newRow("full-width digit") << QString::fromUtf8("０0112233445") << 6
                                      << fails(CallError::TypeMismatch);
    // With nothing to read, empty text is no error.
    QTest::newRow("zero bytes") << "" << 0 << QByteArray();
    QTest::newRow("eight bytes") << "0102030405060708" << 8 << hex("01 02 03 04 05 06 07 08");
}

void TestEncoders::hexBytes()
{
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(QByteArray, expected);
    QCOMPARE(outcome([&] { return enc::HexBytes(text, n); }), expected);
    // A MAC is read by the same rules as six hex bytes, so the rows for six bytes serve both
    // functions.
    if (n == 6)
        QCOMPARE(outcome([&] { return enc::MacBytes(text); }), expected);
}

void TestEncoders::date6_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("system form") << "2026-03-05 08:09:10" << hex("1A 03 05 08 09 0A");
    QTest::newRow("end of year") << "2026-12-31 23:59:59" << hex("1A 0C 1F 17 3B 3B");
    // The year byte is the year modulo 100: 1999 gives 99 or 63, and 2000 gives 00. The century is
    // lost in the request.
    QTest::newRow("1999") << "1999-01-02 03:04:05" << hex("63 01 02 03 04 05");
    QTest::newRow("2000") << "2000-01-01 00:00:00" << hex("00 01 01 00 00 00");
    QTest::newRow("leap day") << "2024-02-29 12:00:00" << hex("18 02 1D 0C 00 00");
    // A time that is left out is sent as midnight, and seconds that are left out as 00.
    QTest::newRow("date only") << "2026-03-05" << hex("1A 03 05 00 00 00");
    QTest::newRow("no seconds") << "2026-03-05 08:09" << hex("1A 03 05 08 09 00");
    // Slashes work like dashes, and month, day and hour may have a single digit.
    QTest::newRow("slashes short") << "2026/3/5 8:09:10" << hex("1A 03 05 08 09 0A");
    QTest::newRow("slashes date") << "2026/12/31" << hex("1A 0C 1F 00 00 00");
    QTest::newRow("dashes short") << "2026-3-5 8:9:1" << hex("1A 03 05 08 09 01");

    // Text that is no date fails in one way whatever the reason: wrong shape, a day the calendar
    // does not have, or a time out of range.
    const QByteArray tm = fails(CallError::TypeMismatch);
    QTest::newRow("empty") << "" << tm;
    QTest::newRow("words") << "tomorrow" << tm;
    // 2026 is not divisible by 4, so February ends on the 28th. The same day is accepted for 2024
    // above.
    QTest::newRow("not leap") << "2026-02-29 00:00:00" << tm;
    QTest::newRow("day 32") << "2026-01-32 00:00:00" << tm;
    QTest::newRow("month 13") << "2026-13-01 00:00:00" << tm;
    QTest::newRow("month 0") << "2026-00-01 00:00:00" << tm;
    QTest::newRow("hour 24") << "2026-01-01 24:00:00" << tm;
    QTest::newRow("minute 60") << "2026-01-01 00:60:00" << tm;
    QTest::newRow("second 60") << "2026-01-01 00:00:60" << tm;
    // The second separator has to be the same as the first.
    QTest::newRow("mixed separators") << "2026-01/01" << tm;
    QTest::newRow("two-digit year") << "26-01-01 00:00:00" << tm;
    QTest::newRow("leading blank") << " 2026-01-01 00:00:00" << tm;
    QTest::newRow("trailing blank") << "2026-01-01 00:00:00 " << tm;
    QTest::newRow("time only") << "08:09:10" << tm;
    // Once a time is begun it needs its minutes. Seconds alone may be left out.
    QTest::newRow("hour only") << "2026-01-01 08" << tm;
    QTest::newRow("three-digit day") << "2026-01-001" << tm;
    QTest::newRow("T separator") << "2026-01-01T00:00:00" << tm;
    QTest::newRow("trailing colon") << "2026-01-01 00:00:" << tm;
}

void TestEncoders::date6()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(outcome([&] { return enc::Date6(text); }), expected);
}

void TestEncoders::time4_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    // Hours and minutes of the start and the end, one binary byte each: 30 is 1E, 17 is 11 and 45
    // is 2D.
    QTest::newRow("plain") << "08:30-17:45" << hex("08 1E 11 2D");
    QTest::newRow("full-width tilde") << QString::fromUtf8("08:30～17:45") << hex("08 1E 11 2D");
    // The first time is taken from the front of the text and the second from its last five
    // characters. What stands between the digits does not matter, nor how long the middle part is.
    QTest::newRow("separators ignored") << "08x30 to 17y45" << hex("08 1E 11 2D");
    // The digits are converted as they are, 99 to 63. Impossible times are not caught here.
    QTest::newRow("no range check") << "99:99-99:99" << hex("63 63 63 63");
    // Five characters are enough. Front and end are then the same piece, so the start is also sent
    // as the end.
    QTest::newRow("shortest") << "08:30" << hex("08 1E 08 1E");
    // The fixed places are why a one-digit hour fails: the first pair would be "8:".
    QTest::newRow("one-digit hour") << "8:30-17:45" << fails(CallError::TypeMismatch);
    QTest::newRow("blank pair") << "  :30-17:45" << fails(CallError::TypeMismatch);
    QTest::newRow("too short") << "08:3" << fails(CallError::TypeMismatch);
    QTest::newRow("empty") << "" << fails(CallError::TypeMismatch);
    QTest::newRow("mask prompt") << "__:__-__:__" << fails(CallError::TypeMismatch);
}

void TestEncoders::time4()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(outcome([&] { return enc::Time4(text); }), expected);
}

void TestEncoders::ansiText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("ascii and cjk") << QString::fromUtf8("A中") << hex("41 D6 D0");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("line break") << "a\r\nb" << hex("61 0D 0A 62");
    // A character that the code page does not have is replaced by a question mark, 3F, and is not
    // reported as an error.
    QTest::newRow("unrepresentable") << QString::fromUtf8("x\u0E01y") << hex("78 3F 79");
}

void TestEncoders::ansiText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    // Called without outcome(), as none of the rows expects this encoder to fail.
    QCOMPARE(enc::AnsiText(text), expected);
}

void TestEncoders::pin6_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("four digits") << "1234" << hex("00 00 01 02 03 04");
    // No digits give the same bytes as "000000", so the two cannot be told apart once encoded.
    QTest::newRow("empty") << "" << hex("00 00 00 00 00 00");
    QTest::newRow("hex digits") << "AbCdEf" << hex("0A 0B 0C 0D 0E 0F");
    QTest::newRow("six") << "987654" << hex("09 08 07 06 05 04");
    QTest::newRow("seven") << "1234567" << fails(CallError::InvalidArgument);
    // Too long and not hex at once: the length is checked first and decides the kind of error.
    QTest::newRow("seven non-hex") << "123456G" << fails(CallError::InvalidArgument);
    QTest::newRow("non-hex") << "12G4" << fails(CallError::TypeMismatch);
    QTest::newRow("blank") << "12 4" << fails(CallError::TypeMismatch);
}

void TestEncoders::pin6()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(outcome([&] { return enc::Pin6(text); }), expected);
}

void TestEncoders::elementAt()
{
    const QList<int> ints{7, 8};
    QCOMPARE(enc::elementAt(ints, 1), 8);
    const QStringList texts{"a"};
    QCOMPARE(enc::elementAt(texts, 0), QStringLiteral("a"));
    const QByteArray bytes = hex("05 FF");
    // Bytes come back unsigned. Read as a signed char, FF would be -1.
    QCOMPARE(enc::elementAt(bytes, 1), quint8(0xFF));

    const QByteArray oor = fails(CallError::IndexOutOfRange);
    QCOMPARE(outcome([&] { return QByteArray::number(enc::elementAt(ints, 2)); }), oor);
    // A negative index is an error like one past the end and does not count from the back.
    QCOMPARE(outcome([&] { return QByteArray::number(enc::elementAt(ints, -1)); }), oor);
    QCOMPARE(outcome([&] { return enc::elementAt(QStringList{}, 0).toLatin1(); }), oor);
    QCOMPARE(outcome([&] { return QByteArray::number(enc::elementAt(QByteArray(), 0)); }), oor);
}

void TestEncoders::request()
{
    // The constructor fills the whole length at once: six MAC bytes, FF FF, the code at offset 8,
    // a 00, and zeros up to 18 bytes. Data starts at offset 10.
    enc::Request r("0011223344AB", 0x85, 18);
    QCOMPARE(r.bytes(), hex("00 11 22 33 44 AB FF FF 85 00 00 00 00 00 00 00 00 00"));

    r.put(10, hex("01 02"));
    QCOMPARE(r.size(), 18);
    // A variable text grows the request by its bytes and one 00, keeping what is written.
    QCOMPARE(r.putVariableText(17, QString::fromUtf8("A中")), 3);
    QCOMPARE(r.bytes(), hex("00 11 22 33 44 AB FF FF 85 00 01 02 00 00 00 00 00 41 D6 D0 00"));

    enc::Request e("FFFFFFFFFFFF", 0x86, 18);
    // With empty text the byte at offset 17, already 00, serves as the closing one, so the request
    // keeps its 18 bytes.
    QCOMPARE(e.putVariableText(17, QString()), 0);
    QCOMPARE(e.size(), 18);

    // A MAC that cannot be read fails the construction.
    QCOMPARE(outcome([] { return enc::Request("", 0x21, 10).bytes(); }),
             fails(CallError::TypeMismatch));
    QCOMPARE(outcome([] { return enc::Request("0011223344", 0x21, 10).bytes(); }),
             fails(CallError::TypeMismatch));
    QCOMPARE(enc::Request("0011223344A", 0x21, 10).bytes(),
             hex("00 11 22 33 44 0A FF FF 21 00"));
}

void TestEncoders::commandTableMatchesDispatchTable()
{
    const QList<commands::CommandRow> &rows = commands::commandTable();
    // A fixed count, to be raised on purpose when a command is added to the table.
    QCOMPARE(rows.size(), 78);

    QSet<QString> methods;
    for (const commands::CommandRow &row : rows) {
        // Checked before the insert, since a set would swallow a repeated name without a sign.
        QVERIFY2(!methods.contains(QLatin1String(row.method)), row.method);
        methods.insert(QLatin1String(row.method));
        // Compares addresses: the lookup has to return the table's own row, not a copy of it or
        // another row of the same name.
        QCOMPARE(commands::commandRow(QLatin1String(row.method)), &row);
    }
    QSet<QString> dispatched;
    for (const dispatch::Row &row : tandrel::dispatchTable().rows)
        if (row.kind == dispatch::Kind::Method && QByteArray(row.name).startsWith("DEVP2P_"))
            dispatched.insert(QLatin1String(row.name));
    // Equal sets cover both directions: a command without a dispatch row fails, and so does a
    // dispatched DEVP2P_ method without a command row.
    QCOMPARE(dispatched, methods);
    QCOMPARE(commands::commandRow(QStringLiteral("DEVP2P_Nothing")), nullptr);

    // The methods built here resolve to invokable members of the right arity.
    const QList<QByteArray> ours{
        "DEVP2P_GetHeartBeatOK", "DEVP2P_Vemra_RTACK", "DEVP2P_AutoGetPosRecordOK",
        "DEVP2P_Vemra_RTACK_ByPW", "DEVP2P_PosACK", "DEVP2P_ChangeUserPW", "DEVP2P_SetTime",
        "DEVP2P_GetTime", "DEVP2P_GetRecordCounts", "DEVP2P_GetNewRecordCounts",
        "DEVP2P_GetRecordTheNo", "DEVP2P_GetRecord", "DEVP2P_ClearRecords",
        "DEVP2P_GetRecordsBlock", "DEVP2P_SetRecordTheNo", "DEVP2P_SetChannelWorkMode",
        "DEVP2P_GetChannelWorkMode", "DEVP2P_SetChannelRelay", "DEVP2P_GetChannelAD",
        "DEVP2P_SetAutoParameterQuenn", "DEVP2P_SetAutoParameter", "DEVP2P_DisplayInfor",
        "DEVP2P_SetNameInfor", "DEVP2P_SetCardedInterval", "DEVP2P_SetChannelPW",
        "DEVP2P_SetPassWord", "DEVP2P_SetReAutoStatus", "DEVP2P_Beep", "DEVP2P_TTLSR"};
    // The loop skips names it does not know, so a misspelt entry in the list above would simply
    // not be checked. Counting the matches brings that to light.
    int checked = 0;
    for (const dispatch::Row &row : tandrel::dispatchTable().rows) {
        if (!ours.contains(QByteArray(row.name)))
            continue;
        QCOMPARE(dispatch::checkRow(tandrel::dispatchTable(), row), QString());
        ++checked;
    }
    QCOMPARE(checked, int(ours.size()));
}

void TestEncoders::requestsMatchCommandTable_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<Build>("build");

    const QString m = QStringLiteral("0011223344AB");
    const auto cipher = [](const QByteArray &b) { return b; };
    const auto digest = [](const QByteArray &) { return QByteArray(16, 'd'); };
    const char *when = "2026-03-05 08:09:10";
    // The name is used twice, as the label of the row and as the key for the table lookup. The
    // builders capture by value because they run after this function has ended.
    auto row = [](const char *name, Build b) { QTest::newRow(name) << QString::fromLatin1(name) << b; };

    row("DEVP2P_GetHeartBeatOK", [=] { return req::GetHeartBeatOK(m, {}); });
    row("DEVP2P_Vemra_RTACK", [=] { return req::Vemra_RTACK(m, 0, 0, when, 0, 0, 0, 0, 0, 0, 0, {}); });
    row("DEVP2P_AutoGetPosRecordOK", [=] { return req::AutoGetPosRecordOK(m, 0); });
    row("DEVP2P_Vemra_RTACK_ByPW", [=] {
        return req::Vemra_RTACK_ByPW(m, 0, 0, when, 0, 0, 0, 0, 0, 0, 0, {}, {}, {}, digest);
    });
    row("DEVP2P_PosACK", [=] { return req::PosACK(m, 0, 0, when, 0, 0, 0, 0, 0, 0, 0, {}); });
    // Eight parts of one digit give eight bytes, and the cipher above returns its input, so the
    // block has its full size.
    row("DEVP2P_ChangeUserPW", [=] { return req::ChangeUserPW(m, "0 0 0 0 0 0 0 0", cipher); });
    row("DEVP2P_SetTime", [=] { return req::SetTime(m, when); });
    row("DEVP2P_GetTime", [=] { return req::GetTime(m); });
    row("DEVP2P_GetRecordCounts", [=] { return req::GetRecordCounts(m); });
    row("DEVP2P_GetNewRecordCounts", [=] { return req::GetNewRecordCounts(m); });
    row("DEVP2P_GetRecordTheNo", [=] { return req::GetRecordTheNo(m, 0); });
    row("DEVP2P_GetRecord", [=] { return req::GetRecord(m); });
    row("DEVP2P_ClearRecords", [=] { return req::ClearRecords(m); });
    row("DEVP2P_GetRecordsBlock", [=] { return req::GetRecordsBlock(m); });
    row("DEVP2P_SetRecordTheNo", [=] { return req::SetRecordTheNo(m, 0); });
    row("DEVP2P_SetChannelWorkMode", [=] { return req::SetChannelWorkMode(m, 0, 0, 0); });
    row("DEVP2P_GetChannelWorkMode", [=] { return req::GetChannelWorkMode(m, 0); });
    row("DEVP2P_SetChannelRelay", [=] { return req::SetChannelRelay(m, 0, 0, 0); });
    row("DEVP2P_GetChannelAD", [=] { return req::GetChannelAD(m, 0); });
    row("DEVP2P_SetAutoParameterQuenn", [=] { return req::SetAutoParameterQuenn(m, 0, 0, 0, 0); });
    row("DEVP2P_SetAutoParameter", [=] { return req::SetAutoParameter(m, 0, 0, 0, 0); });
    row("DEVP2P_DisplayInfor", [=] { return req::DisplayInfor(m, 0, 0, 0, 0, 0, 0, {}); });
    row("DEVP2P_SetNameInfor", [=] { return req::SetNameInfor(m, 0, 0, 0, 0, 0, 0, {}); });
    row("DEVP2P_SetCardedInterval", [=] { return req::SetCardedInterval(m, 0); });
    row("DEVP2P_SetChannelPW", [=] { return req::SetChannelPW(m, 0, {}); });
    row("DEVP2P_SetPassWord", [=] { return req::SetPassWord(m, {}); });
    row("DEVP2P_SetReAutoStatus", [=] { return req::SetReAutoStatus(m); });
    row("DEVP2P_Beep", [=] { return req::Beep(m, 0, 0, 0, 0); });
    row("DEVP2P_TTLSR", [=] { return req::TTLSR(m, 0, 0, 0, 0, {}); });
}

// With empty texts and nothing to pass through, every request has its table length.
void TestEncoders::requestsMatchCommandTable()
{
    QFETCH(QString, method);
    QFETCH(Build, build);
    const commands::CommandRow *row = commands::commandRow(method);
    // The checks stand in this order because the later lines depend on them: row is dereferenced
    // below, and offset 8 exists only in a request that was built.
    QVERIFY(row);
    const BuiltRequest r = build();
    QVERIFY(!r.isError());
    QCOMPARE(int(r.bytes.size()), row->length);
    // The code sits at offset 8, behind the six MAC bytes and FF FF.
    QCOMPARE(quint8(r.bytes.at(8)), row->code);
}

QTEST_GUILESS_MAIN(TestEncoders)
#include "test_encoders.moc"
