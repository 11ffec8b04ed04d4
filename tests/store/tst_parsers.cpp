/*
 * Table-driven tests for the parsers that take a stored frame apart layer by layer, and for the
 * rewriting of the date inside such a frame. The helpers build a frame from the inside out: record
 * data, the plaintext around it, then the body and the head with its length field. A row names its
 * parser; parsers() picks the call by that name and flattens the result with fieldsOf(), so one
 * comparison serves several result types. rewrittenDate() changes the date and decodes the text
 * again, which ties the place of writing to the place of reading.
 */
#include <QtTest>

#include "console/store/StoredFrameParsers.h"

namespace {

// Keeps the digits as text and decodes nothing: "18 00" becomes "1800". Positions in the result
// therefore count digits, two for a byte.
QString hex(const char *spaced)
{
    return QString::fromLatin1(spaced).remove(QLatin1Char(' '));
}

const QString kMac = QStringLiteral("0012A1B2C3D4");
const QString kCipher = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
const QString kFactor = QStringLiteral("FEDCBA9876543210");

// Record data of a POS upload: index 24, channel 01, card 1234, 2025-06-14 02:28:29,
// status 80, device 3, balance 10000, amount 7, serial 5, reserved 42.
const QString kPosData = hex("18 00 01 D2 04 00 00 19 06 0E 02 1C 1D 80 03 00 10 27 00 00 07 00 00 00 05 00 2A 00");
// Access record: index 24, channel 01, card 1234, 2012-12-31 23:59:59, status 0D, number 3,
// then four bytes more, as the access frames carry 20 data bytes.
const QString kAccessData = hex("18 00 01 D2 04 00 00 0C 0C 1F 17 3B 3B 0D 03 00 05 00 00 00");

// Puts 20 characters before the data: 12 of MAC, then two each for the type, 01, 05 and FF. The
// short plaintext rows cut at this 20.
QString plaintext(const QString &type, const QString &data)
{
    return kMac + type + QStringLiteral("01") + QStringLiteral("05") + QStringLiteral("FF") + data;
}

QString body(const QString &type, const QString &data)
{
    return plaintext(type, data) + kCipher + kFactor + QStringLiteral("00TAIL");
}

// A frame as stored: the length field counts from the MAC up to the check field.
QString frame(const QString &type, const QString &data, int lengthField = -1)
{
    // The counted part leaves out the closing 00TAIL, six characters. For the POS record, 20 + 56
    // + 32 + 16 + 6 = 130 characters of body give 124, written 7C.
    const QString b = body(type, data);
    const int length = lengthField >= 0 ? lengthField : int(b.size()) - 6;
    // toUpper() works on the length digits alone, so a type such as 0a reaches the frame in lower
    // case. The length must stay below 256, or a third digit would shift the body.
    return QStringLiteral("HEAD") + QStringLiteral("%1").arg(length, 2, 16, QLatin1Char('0')).toUpper() + b;
}

// Takes the data by value, so the shared constants stay as they are. pos counts digits, not bytes:
// 6 is the card at byte 3, 14 the date at byte 7, 26 the status at byte 13.
QString with(QString data, int pos, const char *spacedHex)
{
    const QString h = hex(spacedHex);
    return data.replace(pos, h.size(), h);
}

// Numbers are stored low byte first: D2 04 00 00 is 0x04D2 = 1234 and 10 27 00 00 is 0x2710 =
// 10000. The status 80 is expected in decimal, 128, while the access list below keeps its status
// as hex digits.
const QStringList kPosFields = {"24", "01", "1234", "2025-06-14 02:28:29", "128", "3", "10000", "7", "5", "42"};
const QStringList kAccessFields = {"24", "01", "1234", "2012-12-31 23:59:59", "0D", "3"};

// The fieldsOf() overloads must list the fields in the order of the expected lists. As failing
// rows compare just the front of the list, that must also be the order in which a parser fills
// them.
QStringList fieldsOf(const StoredFrameParts &p)
{
    return {p.Head, QString::number(p.Length), p.Body, p.Check, p.Tail};
}
QStringList fieldsOf(const StoredBodyParts &p)
{
    return {p.PlainText, p.CipherText, p.NextFactor};
}
QStringList fieldsOf(const FrameCmdParts &p)
{
    return {p.mac, p.type1, p.type2, p.code, p.status, p.data};
}
QStringList fieldsOf(const StoredPosFields &f)
{
    return {f.RecordIndex, f.ChannelNo, f.CardID, f.DateTime, f.CardST,
            f.DeviceNo, f.Account, f.PosPay, f.PosNo, f.Reserved};
}
QStringList fieldsOf(const AccessRecordFields &f)
{
    return {f.RecordIndex, f.ChannelNo, f.CardID, f.DateTime, f.CardST, f.RecordNo};
}

} // namespace

class TestParsers : public QObject
{
    Q_OBJECT

private slots:
    void parsers_data();
    void parsers();
    void rewrittenDate_data();
    void rewrittenDate();
};

// Fills the table for parsers(), from the outer layer inwards and then the whole chain. An empty
// list in a failing row demands the failure alone, as there is no field to compare.
void TestParsers::parsers_data()
{
    QTest::addColumn<QString>("parser");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("ok");
    // All fields when the parse succeeds; the leading ones (possibly none) when it
    // fails. For the chain: the last layer decoded, the record kind, the record fields.
    QTest::addColumn<QStringList>("fields");

    const QString posFrame = frame(QStringLiteral("0A"), kPosData);
    const QString accessFrame = frame(QStringLiteral("04"), kAccessData);
    // 26 data bytes make a body of 126 characters, for which frame() would compute 120. The field
    // says 100 instead, and the full body is still expected.
    const QString timesFrame = frame(QStringLiteral("0B"), kPosData.left(52), 0x64);
    const QString posBody = body(QStringLiteral("0A"), kPosData);
    const QString posPlain = plaintext(QStringLiteral("0A"), kPosData);
    const QString tail = QStringLiteral("00TAIL");

    // Frame layer.
    QTest::newRow("frame: POS record, 136 characters")
        << "UDPData" << posFrame << true
        << QStringList{"HEAD", "124", posFrame.mid(6), "00", "TAIL"};
    QTest::newRow("frame: access record, 120 characters")
        << "UDPData" << accessFrame << true
        << QStringList{"HEAD", "108", accessFrame.mid(6), "00", "TAIL"};
    QTest::newRow("frame: power-time, length field 64")
        << "UDPData" << timesFrame << true
        << QStringList{"HEAD", "100", timesFrame.mid(6), "00", "TAIL"};
    // A field of 16 cuts the body at 64 characters, 48 more than the field says, while check and
    // tail still come from the end of the text. Where field plus 48 goes past the end, as with 124
    // + 48 = 172 against 130, the body is what is there.
    QTest::newRow("frame: length field shorter than the text")
        << "UDPData" << frame(QStringLiteral("0A"), kPosData, 0x10) << true
        << QStringList{"HEAD", "16", posFrame.mid(6, 64), "00", "TAIL"};
    QTest::newRow("frame: blanks around it")
        << "UDPData" << "   " + posFrame + "  " << true
        << QStringList{"HEAD", "124", posFrame.mid(6), "00", "TAIL"};
    QTest::newRow("frame: lower-case length digits")
        << "UDPData" << QString(posFrame).replace(4, 2, QStringLiteral("7c")) << true
        << QStringList{"HEAD", "124", posFrame.mid(6), "00", "TAIL"};
    // Check and tail are counted from the end even where they run into the head: the last four
    // characters are AD00, the two before them HE.
    QTest::newRow("frame: head and length only")
        << "UDPData" << "HEAD00" << true << QStringList{"HEAD", "0", "", "HE", "AD00"};
    QTest::newRow("frame: length not hex")
        << "UDPData" << QString(posFrame).replace(4, 2, QStringLiteral("7G")) << false << QStringList{"HEAD"};
    // Five characters are one too few for both end pieces, so the check starts at the first
    // character and shares the E with the tail.
    QTest::newRow("frame: one length digit at the end")
        << "UDPData" << "HEAD7" << true << QStringList{"HEAD", "7", "", "HE", "EAD7"};
    QTest::newRow("frame: one length digit, not hex") << "UDPData" << "HEADG" << false << QStringList{"HEAD"};
    QTest::newRow("frame: shorter than 5") << "UDPData" << "HEAD" << false << QStringList{};
    QTest::newRow("frame: blanks only") << "UDPData" << "      " << false << QStringList{};
    QTest::newRow("frame: empty") << "UDPData" << "" << false << QStringList{};

    // Body layer.
    QTest::newRow("body: POS record")
        << "ASCIIPacket" << posBody << true << QStringList{posPlain, kCipher, kFactor};
    QTest::newRow("body: blanks around it")
        << "ASCIIPacket" << "  " + posBody + " " << true << QStringList{posPlain, kCipher, kFactor};
    // 32 of cipher text, 16 of factor and 6 of 00TAIL make 54. That leaves an empty plaintext,
    // which still counts as success; one character less fails.
    QTest::newRow("body: exactly 54 characters")
        << "ASCIIPacket" << kCipher + kFactor + tail << true << QStringList{"", kCipher, kFactor};
    QTest::newRow("body: 53 characters")
        << "ASCIIPacket" << (kCipher + kFactor + tail).mid(1) << false << QStringList{};
    QTest::newRow("body: empty") << "ASCIIPacket" << "" << false << QStringList{};

    // Plaintext layer: the device link's splitter.
    QTest::newRow("plaintext: POS record")
        << "SplitFrameCmd" << posPlain << true << QStringList{kMac, "0A", "01", "05", "FF", kPosData};
    QTest::newRow("plaintext: 20 characters, no data")
        << "SplitFrameCmd" << posPlain.left(20) << true << QStringList{kMac, "0A", "01", "05", "FF", ""};
    QTest::newRow("plaintext: 19 characters") << "SplitFrameCmd" << posPlain.left(19) << false << QStringList{};

    // POS record layer.
    auto pos = [](QStringList f, int i, const char *v) { f[i] = QString::fromLatin1(v); return f; };
    QTest::newRow("POS: upload example") << "PosRecord" << kPosData << true << kPosFields;
    QTest::newRow("POS: lower-case digits") << "PosRecord" << kPosData.toLower() << true << kPosFields;
    QTest::newRow("POS: digits after the record are not read")
        << "PosRecord" << kPosData + "FFFF" << true << kPosFields;
    QTest::newRow("POS: card FF FF FF FF")
        << "PosRecord" << with(kPosData, 6, "FF FF FF FF") << true << pos(kPosFields, 2, "-1");
    // With the low byte first, 80 in front is merely 128. In the last byte, as in the next row, it
    // sets the sign bit of a signed 32-bit number and gives -2147483648.
    QTest::newRow("POS: card 80 00 00 00")
        << "PosRecord" << with(kPosData, 6, "80 00 00 00") << true << pos(kPosFields, 2, "128");
    QTest::newRow("POS: card 00 00 00 80")
        << "PosRecord" << with(kPosData, 6, "00 00 00 80") << true << pos(kPosFields, 2, "-2147483648");
    QTest::newRow("POS: date 2012-12-31 23:59:59")
        << "PosRecord" << with(kPosData, 14, "0C 0C 1F 17 3B 3B") << true << pos(kPosFields, 3, "2012-12-31 23:59:59");
    QTest::newRow("POS: date 2012-03-05 07:08:09")
        << "PosRecord" << with(kPosData, 14, "0C 03 05 07 08 09") << true << pos(kPosFields, 3, "2012-03-05 07:08:09");
    QTest::newRow("POS: leap day")
        << "PosRecord" << with(kPosData, 14, "0C 02 1D 00 00 00") << true << pos(kPosFields, 3, "2012-02-29 00:00:00");
    // The year byte is added to 2000, so FF gives 2000 + 255 = 2255.
    QTest::newRow("POS: latest year")
        << "PosRecord" << with(kPosData, 14, "FF 01 01 00 00 00") << true << pos(kPosFields, 3, "2255-01-01 00:00:00");
    QTest::newRow("POS: status 0D")
        << "PosRecord" << with(kPosData, 26, "0D") << true << pos(kPosFields, 4, "13");
    QTest::newRow("POS: 16-bit 00 01 is 256")
        << "PosRecord" << with(kPosData, 48, "00 01") << true << pos(kPosFields, 8, "256");
    QTest::newRow("POS: balance FF FF FF FF")
        << "PosRecord" << with(kPosData, 32, "FF FF FF FF") << true << pos(kPosFields, 6, "-1");
    // The channel is passed on as text, so its lower case survives, unlike the numbers, which are
    // converted.
    QTest::newRow("POS: channel kept as it stands")
        << "PosRecord" << with(kPosData, 4, "0a") << true << pos(kPosFields, 1, "0a");
    // 1E is day 30. Index, channel and card come before the date, so they must be filled although
    // the parse fails.
    QTest::newRow("POS: 30 February") << "PosRecord" << with(kPosData, 14, "0C 02 1E 00 00 00") << false << kPosFields.mid(0, 3);
    QTest::newRow("POS: 29 February 2013") << "PosRecord" << with(kPosData, 14, "0D 02 1D 00 00 00") << false << QStringList{};
    QTest::newRow("POS: month 0") << "PosRecord" << with(kPosData, 14, "0C 00 01 00 00 00") << false << QStringList{};
    QTest::newRow("POS: month 13") << "PosRecord" << with(kPosData, 14, "0C 0D 01 00 00 00") << false << QStringList{};
    QTest::newRow("POS: day 0") << "PosRecord" << with(kPosData, 14, "0C 01 00 00 00 00") << false << QStringList{};
    QTest::newRow("POS: hour 24") << "PosRecord" << with(kPosData, 14, "0C 01 01 18 00 00") << false << QStringList{};
    QTest::newRow("POS: second 60") << "PosRecord" << with(kPosData, 14, "0C 01 01 00 00 3C") << false << QStringList{};
    QTest::newRow("POS: card not hex") << "PosRecord" << with(kPosData, 8, "G1") << false << kPosFields.mid(0, 2);
    QTest::newRow("POS: status not hex") << "PosRecord" << with(kPosData, 26, "1G") << false << kPosFields.mid(0, 4);
    QTest::newRow("POS: ends before the amount")
        << "PosRecord" << kPosData.left(40) << false << kPosFields.mid(0, 7);
    // 55 of the 56 digits leave the last field one digit short; that is a failure, not a smaller
    // number.
    QTest::newRow("POS: ends inside the last field")
        << "PosRecord" << kPosData.left(55) << false << kPosFields.mid(0, 9);
    QTest::newRow("POS: ends inside the first field") << "PosRecord" << kPosData.left(3) << false << QStringList{};
    QTest::newRow("POS: ends inside the channel") << "PosRecord" << kPosData.left(5) << false << kPosFields.mid(0, 1);
    QTest::newRow("POS: ends inside the date") << "PosRecord" << kPosData.left(25) << false << kPosFields.mid(0, 3);
    QTest::newRow("POS: empty") << "PosRecord" << "" << false << QStringList{};

    // Access record layer: the device link's parser.
    QTest::newRow("access: example") << "AccessRecord" << kAccessData << true << kAccessFields;
    QTest::newRow("access: card FF FF FF FF")
        << "AccessRecord" << with(kAccessData, 6, "FF FF FF FF") << true
        << QStringList{"24", "01", "-1", "2012-12-31 23:59:59", "0D", "3"};
    QTest::newRow("access: ends inside the last field")
        << "AccessRecord" << kAccessData.left(31) << false << kAccessFields.mid(0, 5);

    // The whole chain.
    QTest::newRow("chain: POS frame")
        << "Chain" << posFrame << true << QStringList{"4", "POS"} + kPosFields;
    QTest::newRow("chain: POS frame with blanks")
        << "Chain" << " " + posFrame + " " << true << QStringList{"4", "POS"} + kPosFields;
    QTest::newRow("chain: access frame")
        << "Chain" << accessFrame << true << QStringList{"4", "access"} + kAccessFields;
    // Type 0B is not 0A, so the record is read as access. The first 32 digits have the same layout
    // in both kinds, but the status stays 80 where the POS parser gives 128.
    QTest::newRow("chain: power-time frame read as access")
        << "Chain" << timesFrame << true
        << QStringList{"4", "access", "24", "01", "1234", "2025-06-14 02:28:29", "80", "3"};
    // The type is compared as text, case included, although 0a and 0A are the same number.
    QTest::newRow("chain: lower-case a is not POS")
        << "Chain" << frame(QStringLiteral("0a"), kPosData) << true
        << QStringList{"4", "access", "24", "01", "1234", "2025-06-14 02:28:29", "80", "3"};
    // 40 digits would do for an access record, which ends after 32. Read as POS they stop before
    // the amount, so stage 3, the plaintext, is the last one reached.
    QTest::newRow("chain: POS data ends before its 41st digit")
        << "Chain" << frame(QStringLiteral("0A"), kPosData.left(40)) << false << QStringList{"3", "POS"};
    QTest::newRow("chain: POS impossible date")
        << "Chain" << frame(QStringLiteral("0A"), with(kPosData, 14, "0C 02 1E 00 00 00")) << false << QStringList{"3", "POS"};
    QTest::newRow("chain: access impossible date")
        << "Chain" << frame(QStringLiteral("04"), with(kAccessData, 14, "0C 02 1E 00 00 00")) << false << QStringList{"3", "access"};
    QTest::newRow("chain: access hour 24")
        << "Chain" << frame(QStringLiteral("04"), with(kAccessData, 14, "0C 01 01 18 00 00")) << false << QStringList{"3", "access"};
    // 19 + 54 = 73 characters still make a valid body, so stage 2 is reached before the plaintext
    // proves one character short of its 20.
    QTest::newRow("chain: plaintext too short")
        << "Chain" << "HEAD30" + posPlain.left(19) + kCipher + kFactor + tail << false << QStringList{"2"};
    QTest::newRow("chain: body too short") << "Chain" << "HEAD30" + kCipher + tail << false << QStringList{"1"};
    QTest::newRow("chain: not a frame") << "Chain" << "HEADXY" + posBody << false << QStringList{"0"};
}

void TestParsers::parsers()
{
    QFETCH(QString, parser);
    QFETCH(QString, input);
    QFETCH(bool, ok);
    QFETCH(QStringList, fields);

    bool result = false;
    QStringList got;
    if (parser == QLatin1String("UDPData")) {
        StoredFrameParts p;
        result = ParseUDPData(input, p);
        got = fieldsOf(p);
    } else if (parser == QLatin1String("ASCIIPacket")) {
        StoredBodyParts p;
        result = ParseASCIIPacket(input, p);
        got = fieldsOf(p);
    } else if (parser == QLatin1String("SplitFrameCmd")) {
        FrameCmdParts p;
        result = SplitFrameCmd(input, p);
        got = fieldsOf(p);
    } else if (parser == QLatin1String("PosRecord")) {
        StoredPosFields f;
        result = ParseStoredPosRecord(input, f);
        got = fieldsOf(f);
    } else if (parser == QLatin1String("AccessRecord")) {
        AccessRecordFields f;
        result = ParseAccessRecord(input, f);
        got = fieldsOf(f);
    } else {
        // A parser name that matches none of the branches above also lands here, so a new name in
        // the table needs its own branch.
        StoredFrameDecode d;
        result = DecodeStoredFrame(input, d);
        const bool pos = d.kind == StoredFrameDecode::PosRecord;
        got = QStringList{QString::number(int(d.stage)), pos ? QStringLiteral("POS") : QStringLiteral("access")}
              + (pos ? fieldsOf(d.pos) : fieldsOf(d.access));
        // The stage and the return value must agree: true goes with Record, false with an earlier
        // stage.
        QCOMPARE(d.stage == StoredFrameDecode::Record, result);
    }

    QCOMPARE(result, ok);
    // A successful row must match in full. A failing one compares as many leading fields as it
    // lists, so what the parser left in the later ones is not examined.
    if (ok)
        QCOMPARE(got, fields);
    else
        QCOMPARE(got.mid(0, fields.size()), fields);
}

void TestParsers::rewrittenDate_data()
{
    QTest::addColumn<QString>("frameText");
    QTest::addColumn<QStringList>("fields"); // the record read back from the rewritten text

    const QString posFrame = frame(QStringLiteral("0A"), kPosData);
    const QString accessFrame = frame(QStringLiteral("04"), kAccessData);
    QStringList pos = kPosFields, access = kAccessFields;
    pos[3] = access[3] = QStringLiteral("2012-05-01 10:00:01");
    // Blanks after the length field open the body; the parsers read the record after them.
    const auto blanksInBody = [](const QString &f, int n) { return f.left(6) + QString(n, QLatin1Char(' ')) + f.mid(6); };

    QTest::newRow("POS frame") << posFrame << pos;
    QTest::newRow("POS frame, leading blanks") << "  " + posFrame << pos;
    // The length field keeps 7C although the body is now three characters longer. The date moves
    // from position 40 of the frame to 43, so a fixed offset would miss it.
    QTest::newRow("POS frame, blanks after the length field") << blanksInBody(posFrame, 3) << pos;
    QTest::newRow("access frame, a blank after the length field") << blanksInBody(accessFrame, 1) << access;
    QTest::newRow("POS frame, blanks everywhere") << " " + blanksInBody(posFrame, 2) + " " << pos;
}

// The date repair writes the new date where the parsers read the record's date, and
// changes nothing else.
void TestParsers::rewrittenDate()
{
    QFETCH(QString, frameText);
    QFETCH(QStringList, fields);

    const std::optional<QString> text = FrameTextWithDate(frameText, QDateTime(QDate(2012, 5, 1), QTime(10, 0, 1)));
    QVERIFY(text.has_value());
    StoredFrameDecode d;
    QVERIFY(DecodeStoredFrame(*text, d));
    QCOMPARE(d.kind == StoredFrameDecode::PosRecord ? fieldsOf(d.pos) : fieldsOf(d.access), fields);
    // Must come before the loop, which reads both texts at the same index.
    QCOMPARE(text->size(), frameText.size());
    int changed = 0;
    for (qsizetype i = 0; i < text->size(); ++i)
        changed += text->at(i) != frameText.at(i);
    // Six date bytes are 12 digits, but fewer may differ: from 19060E021C1D to 0C05010A0001 nine
    // change, as three zeros stay.
    QVERIFY(changed <= 12);
}

QTEST_GUILESS_MAIN(TestParsers)
#include "tst_parsers.moc"
