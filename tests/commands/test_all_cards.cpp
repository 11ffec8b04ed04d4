// All-channel and block card commands: request bytes, name slots, argument errors, call
// errors, the Vemra mode flag, and the replies through the fake terminal.

#include <QtTest>

#include <functional>

#include "link/uTandrel.h"
#include "link/uTandrelDispatch.h"
#include "protocol/requests/AllCardRequests.h"
#include "tests/commands/RequestCheck.h"
#include "tests/commands/RoundTrip.h"

namespace {

// Checks each card command as plain bytes from the req builders, as frames sent by uTandrel
// through a Wire, and, for three of them, as calls by dispatch number. The _data slots fill tables
// of closures with expected bytes, texts, error numbers or events, and the slot of the same name
// runs once per row. The five-card constants are matched by index to the hand-written payloads
// below them, so a constant and its payload have to change together. The reply tests go the other
// way: a frame is answered by the terminal side and the signal raised by the control is compared
// as text.
const QString kMac = QStringLiteral("A1B2C3D4E5F6");

// The MAC is written out here a second time and has to stay equal to kMac: the builders get kMac
// while the expected bytes come from this literal. The row titles put the header at 10 bytes,
// since 415 = 10 + 5 + 50 * 8.
QByteArray header(quint8 code)
{
    return payloadHeader("A1B2C3D4E5F6", code);
}

// Card numbers go out as four bytes, lowest first, so 0x11 becomes 11 00 00 00. The -1 shows that
// a negative number is accepted and sent as FF FF FF FF.
const QList<int> kCards{0x11, 0x22, 0x33, 0x44, -1};
// Sixteen hexadecimal digits make eight bytes. Every byte in the list is different, so a swapped
// or shifted card shows up in the comparison.
const QStringList kTimes{"0102030405060708", "1112131415161718", "2122232425262728",
                         "3132333435363738", "4142434445464748"};
// 255 is the largest value the one-byte field takes; callErrors_data uses 256 to cross that limit.
const QList<int> kRights{1, 2, 3, 4, 255};

// One record is 4 bytes of card number, 8 of times and 1 of rights, 13 in all, so five cards take
// 65 bytes. The add and edit block commands share this layout and differ in the command code.
QByteArray fiveCardsPayload()
{
    return hex("11 00 00 00 01 02 03 04 05 06 07 08 01"
               "22 00 00 00 11 12 13 14 15 16 17 18 02"
               "33 00 00 00 21 22 23 24 25 26 27 28 03"
               "44 00 00 00 31 32 33 34 35 36 37 38 04"
               "FF FF FF FF 41 42 43 44 45 46 47 48 FF");
}

// The names cover the ways to fill an eight-byte slot: two double-byte characters (D6 D0 CE C4 in
// GB2312), a short name, an empty one, one that fits exactly and a single letter. Unused bytes are
// sent as 00.
const QStringList kNames{QString::fromUtf8("中文"), "AB", "", "ABCDEFGH", "Z"};
const QStringList kLives{"A1A2A3A4A5A6A7A8", "B1B2B3B4B5B6B7B8", "C1C2C3C4C5C6C7C8",
                         "D1D2D3D4D5D6D7D8", "E1E2E3E4E5E6E7E8"};
const QList<int> kSigns{0, 1, 0, 1, 2};

// These records are 21 bytes: 4 of card number, 8 of name, 8 of life and 1 of sign. vemraWithSlot
// relies on that size to find a name slot.
QByteArray vemraPayload()
{
    return hex("11 00 00 00 D6 D0 CE C4 00 00 00 00 A1 A2 A3 A4 A5 A6 A7 A8 00"
               "22 00 00 00 41 42 00 00 00 00 00 00 B1 B2 B3 B4 B5 B6 B7 B8 01"
               "33 00 00 00 00 00 00 00 00 00 00 00 C1 C2 C3 C4 C5 C6 C7 C8 00"
               "44 00 00 00 41 42 43 44 45 46 47 48 D1 D2 D3 D4 D5 D6 D7 D8 01"
               "FF FF FF FF 5A 00 00 00 00 00 00 00 E1 E2 E3 E4 E5 E6 E7 E8 02");
}

// The Vemra block with one card's name replaced.
QStringList namesWith(int card, const QString &name)
{
    // Works on a copy so that the shared list stays as it is for the other rows. The card index
    // must be 0 to 4, because operator[] does not extend the list.
    QStringList names = kNames;
    names[card] = name;
    return names;
}

QByteArray vemraWithSlot(int card, const QByteArray &slot)
{
    QByteArray payload = vemraPayload();
    // A record is 21 bytes and the name follows the 4-byte card number, so card 3 has its slot at
    // 21 * 3 + 4 = 67. leftJustified pads with 00 but does not shorten, so a slot of more than 8
    // bytes would lengthen the payload and shift everything after it.
    payload.replace(21 * card + 4, 8, slot.leftJustified(8, '\0'));
    return payload;
}

// Five records of `size` bytes: card 0x01010101 * (i + 1), then bytes 0xA0 + 16i + k.
QByteArray fiveRecords(int size)
{
    QByteArray data;
    for (int i = 0; i < 5; ++i) {
        // Four equal bytes read as the same number in either byte order, so these records say
        // nothing about byte order; other rows do that with 34 12 00 00.
        data += QByteArray(4, char(i + 1));
        // Starting k at 4 makes each value tell its record and its offset: record 1, offset 4
        // gives 0xB4. With 13-byte records the last byte of record 0 is 0xA0 + 12 = 172, with
        // 21-byte records 0xA0 + 20 = 180. The largest value used is 0xA0 + 64 + 20 = 244, which
        // still fits in a byte.
        for (int k = 4; k < size; ++k)
            data += char(0xA0 + 16 * i + k);
    }
    return data;
}


} // namespace


// QtTest runs the private slots as tests and takes a slot ending in _data as the table for the
// slot named before that ending. Renaming one of a pair without the other breaks the link between
// them.
class TestAllCards : public QObject
{
    Q_OBJECT

private slots:
    void requestBytes_data();
    void requestBytes();
    void argumentErrors_data();
    void argumentErrors();
    void callErrors_data();
    void callErrors();

    void onTheWire_data();
    void onTheWire();
    void vemraModeAcrossCalls();
    void shortArraysSendNothing();
    void calledByNumber();
    void modeChoosesTheReply_data();
    void modeChoosesTheReply();
    void replies_data();
    void replies();
    void fiveCardArraysPerReply();
};

// Each row stores a closure, not a finished request, so the builder runs inside requestBytes and a
// failure is reported against its row. Closures that need a local value capture it by copy,
// because this function has returned by the time they run.
void TestAllCards::requestBytes_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<QByteArray>("expected");

    const QString zhongwen = QString::fromUtf8("中文");

    // 4660 is 0x1234 and is sent as 34 12 00 00. The times text is sent in the order it is
    // written, without any byte swap.
    QTest::newRow("AddCardToAllChannel")
        << Build([] { return req::AddCardToAllChannel(kMac, 4660, "0A0B0C0D0E0F1A1B", 255); })
        << header(0x61) + hex("34 12 00 00 0A 0B 0C 0D 0E 0F 1A 1B FF");
    // Lower-case digits give the same bytes as upper-case ones.
    QTest::newRow("EditCardToAllChannel")
        << Build([] { return req::EditCardToAllChannel(kMac, 4660, "0a0b0c0d0e0f1a1b", 255); })
        << header(0x62) + hex("34 12 00 00 0A 0B 0C 0D 0E 0F 1A 1B FF");
    // An odd digit count is accepted here: the pairs give 11 to 77 and the single digit left over,
    // 8, becomes 08. With 14 digits the eighth byte has no digit at all, and callErrors_data
    // expects a type mismatch.
    QTest::newRow("AddCardToAllChannel, 15 digits: last byte from one digit")
        << Build([] { return req::AddCardToAllChannel(kMac, 1, "112233445566778", 0); })
        << header(0x61) + hex("01 00 00 00 11 22 33 44 55 66 77 08 00");
    // This command shares code 62 with EditCardToAllChannel; the name slot takes the place of the
    // eight bytes of times.
    QTest::newRow("AddCardWithName 中文")
        << Build([zhongwen] { return req::AddCardWithName(kMac, 1, zhongwen, 3); })
        << header(0x62) + hex("01 00 00 00 D6 D0 CE C4 00 00 00 00 03");
    QTest::newRow("AddCardWithName AB")
        << Build([] { return req::AddCardWithName(kMac, 1, "AB", 3); })
        << header(0x62) + hex("01 00 00 00 41 42 00 00 00 00 00 00 03");
    QTest::newRow("AddCardWithName empty")
        << Build([] { return req::AddCardWithName(kMac, 1, "", 3); })
        << header(0x62) + hex("01 00 00 00 00 00 00 00 00 00 00 00 03");
    // Nine bytes are tolerated and the ninth is dropped; a tenth raises an index error in
    // callErrors_data. Nine is also the distance from the start of the slot to the end of the
    // record, 8 + 1.
    QTest::newRow("AddCardWithName nine bytes: eight sent")
        << Build([] { return req::AddCardWithName(kMac, 1, "ABCDEFGHI", 3); })
        << header(0x62) + hex("01 00 00 00 41 42 43 44 45 46 47 48 03");
    QTest::newRow("AddCardWithName four double-byte characters")
        << Build([] { return req::AddCardWithName(kMac, 1, QString::fromUtf8("中文中文"), 0); })
        << header(0x62) + hex("01 00 00 00 D6 D0 CE C4 D6 D0 CE C4 00");
    QTest::newRow("EditCardToAllChannelVemra")
        << Build([zhongwen] { return req::EditCardToAllChannelVemra(kMac, 1, zhongwen, "0011223344556677", 9); })
        << header(0x62) + hex("01 00 00 00 D6 D0 CE C4 00 00 00 00 00 11 22 33 44 55 66 77 09");
    QTest::newRow("EditCardToAllChannelVemra, life of 15 digits")
        << Build([] { return req::EditCardToAllChannelVemra(kMac, 1, "A", "001122334455667", 0); })
        << header(0x62) + hex("01 00 00 00 41 00 00 00 00 00 00 00 00 11 22 33 44 55 66 07 00");
    // The longest name accepted here is 17 bytes, which matches the 8 + 8 + 1 bytes from the start
    // of the slot to the end of the record. 18 bytes is an index error in callErrors_data.
    QTest::newRow("EditCardToAllChannelVemra, 17-byte name: eight sent")
        << Build([] { return req::EditCardToAllChannelVemra(kMac, 1, "ABCDEFGHIJKLMNOPQ", "0011223344556677", 5); })
        << header(0x62) + hex("01 00 00 00 41 42 43 44 45 46 47 48 00 11 22 33 44 55 66 77 05");
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, so a
    // plain minus sign in front of it would give a wider type.
    QTest::newRow("GetCardAtAllChannel")
        << Build([] { return req::GetCardAtAllChannel(kMac, -2147483647 - 1); })
        << header(0x63) + hex("00 00 00 80");
    // The list length takes two bytes, so 300 = 0x012C is sent as 2C 01. The rights text is turned
    // into one byte and repeated 125 times, whatever the list length says.
    QTest::newRow("AddCardListToChannelNo FF")
        << Build([] { return req::AddCardListToChannelNo(kMac, 2, 100, 300, "FF"); })
        << header(0x63) + hex("02 64 00 00 00 2C 01") + QByteArray(125, '\xFF');
    QTest::newRow("AddCardListToChannelNo F")
        << Build([] { return req::AddCardListToChannelNo(kMac, 2, 100, 65535, "f"); })
        << header(0x63) + hex("02 64 00 00 00 FF FF") + QByteArray(125, '\x0F');
    // The value of the text counts, not its number of digits: "000A" is 10 and fits in a byte,
    // while "100" is 256 and overflows in callErrors_data.
    QTest::newRow("AddCardListToChannelNo 000A")
        << Build([] { return req::AddCardListToChannelNo(kMac, 0, 0, 0, "000A"); })
        << header(0x63) + hex("00 00 00 00 00 00 00") + QByteArray(125, '\x0A');
    QTest::newRow("AddCardsBlocksBitList one block")
        << Build([] { return req::AddCardsBlocksBitList(kMac, 1, 3, "FF00000000000001"); })
        << header(0x64) + hex("01 03 00 00 00 FF 00 00 00 00 00 00 01");
    // 65536 is the highest block number accepted, one more than two bytes can hold, so this row
    // also shows that the field is four bytes wide: 00 00 01 00. 65537 is refused in
    // argumentErrors_data.
    QTest::newRow("AddCardsBlocksBitList BlockNo 65536")
        << Build([] { return req::AddCardsBlocksBitList(kMac, 2, 65536, "0102030405060708a1a2a3a4a5a6a7a8"); })
        << header(0x64) + hex("02 00 00 01 00 01 02 03 04 05 06 07 08 A1 A2 A3 A4 A5 A6 A7 A8");
    // The block number is limited upwards but not below zero: -1 passes and is sent as FF FF FF
    // FF.
    QTest::newRow("AddCardsBlocksBitList BlockNo -1")
        << Build([] { return req::AddCardsBlocksBitList(kMac, 1, -1, "0000000000000000"); })
        << header(0x64) + hex("01 FF FF FF FF 00 00 00 00 00 00 00 00");
    {
        // Block i consists of eight bytes of value i, for example sixteen digits "0101..." for
        // block 1, so a block that is lost or out of place can be seen in the comparison. 50
        // blocks is the largest count allowed and makes 800 digits or 400 bytes.
        QString digits;
        QByteArray blocks;
        for (int i = 0; i < 50; ++i) {
            digits += QStringLiteral("%1").arg(i, 2, 16, QChar(u'0')).repeated(8);
            blocks += QByteArray(8, char(i));
        }
        QTest::newRow("AddCardsBlocksBitList 50 blocks: 415 bytes")
            << Build([digits] { return req::AddCardsBlocksBitList(kMac, 50, 0, digits); })
            << header(0x64) + hex("32 00 00 00 00") + blocks;
    }
    QTest::newRow("AddCardsBlockToAllChannel")
        << Build([] { return req::AddCardsBlockToAllChannel(kMac, kCards, kTimes, kRights); })
        << header(0x66) + fiveCardsPayload();
    QTest::newRow("EditCardsBlockToAllChannel")
        << Build([] { return req::EditCardsBlockToAllChannel(kMac, kCards, kTimes, kRights); })
        << header(0x67) + fiveCardsPayload();
    // The sixth elements are invalid on purpose: "zz" is not hexadecimal and 999 does not fit in a
    // byte. The row passes only if elements after the fifth are ignored without being converted.
    QTest::newRow("AddCardsBlockToAllChannel, six elements: first five sent")
        << Build([] {
               return req::AddCardsBlockToAllChannel(kMac, kCards + QList<int>{9}, kTimes + QStringList{"zz"},
                                                     kRights + QList<int>{999});
           })
        << header(0x66) + fiveCardsPayload();
    QTest::newRow("EditCardsBlockToAllChannelVemra")
        << Build([] { return req::EditCardsBlockToAllChannelVemra(kMac, kCards, kNames, kLives, kSigns); })
        << header(0x67) + vemraPayload();
    QTest::newRow("Vemra block, card 0 name of 21 bytes: eight sent")
        << Build([] { return req::EditCardsBlockToAllChannelVemra(kMac, kCards, namesWith(0, "ABCDEFGHIJKLMNOPQRSTU"), kLives, kSigns); })
        << header(0x67) + vemraWithSlot(0, "ABCDEFGH");
    // The name is 7 letters and 7 double-byte characters, 21 bytes. The eighth byte of the slot is
    // then D6, the first half of the first double-byte character, and it is sent as it is.
    QTest::newRow("Vemra block, card 3 name of 21 bytes ending in half a character")
        << Build([] { return req::EditCardsBlockToAllChannelVemra(kMac, kCards, namesWith(3, QString::fromUtf8("ABCDEFG中文文文文文文")), kLives, kSigns); })
        << header(0x67) + vemraWithSlot(3, hex("41 42 43 44 45 46 47 D6"));
    // One more letter makes the name 22 bytes and changes the result: the half character is left
    // out and the slot ends in 00. Together with the 21-byte row this pins the length at which the
    // cut starts to respect characters.
    QTest::newRow("Vemra block, card 1 name of 22 bytes: cut at a character")
        << Build([] { return req::EditCardsBlockToAllChannelVemra(kMac, kCards, namesWith(1, QString::fromUtf8("ABCDEFG中文文文文文文A")), kLives, kSigns); })
        << header(0x67) + vemraWithSlot(1, "ABCDEFG");
    // 50 letters and 25 double-byte characters make 100 bytes. A long name in a card before the
    // last is shortened, not refused.
    QTest::newRow("Vemra block, card 2 name of 100 bytes: cut to the slot")
        << Build([] { return req::EditCardsBlockToAllChannelVemra(kMac, kCards, namesWith(2, QString(50, u'x') + QString::fromUtf8("中").repeated(25)), kLives, kSigns); })
        << header(0x67) + vemraWithSlot(2, "xxxxxxxx");
    // 400 bytes of name still give no error here. Four whole characters fill the eight bytes, so
    // no half character can arise.
    QTest::newRow("Vemra block, card 0 name of 200 double-byte characters")
        << Build([] { return req::EditCardsBlockToAllChannelVemra(kMac, kCards, namesWith(0, QString::fromUtf8("中").repeated(200)), kLives, kSigns); })
        << header(0x67) + vemraWithSlot(0, hex("D6 D0 D6 D0 D6 D0 D6 D0"));
    // The last card has a limit the earlier ones do not: 17 bytes pass and 18 raise an index
    // error, as the row in callErrors_data shows.
    QTest::newRow("Vemra block, last card name of 17 bytes: eight sent")
        << Build([] { return req::EditCardsBlockToAllChannelVemra(kMac, kCards, namesWith(4, "ABCDEFGHIJKLMNOPQ"), kLives, kSigns); })
        << header(0x67) + vemraWithSlot(4, "ABCDEFGH");
}

void TestAllCards::requestBytes()
{
    QFETCH(Build, build);
    QFETCH(QByteArray, expected);
    checkBuilt(build, expected);
}

// Rows without a MAC carry other bad arguments as well, such as 999 for a one-byte field, to prove
// that the MAC is checked before anything else. These failures come back as a text in the result;
// those in callErrors_data are exceptions.
void TestAllCards::argumentErrors_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<QString>("text");

    // The texts end in a full-width exclamation mark, U+FF01. It is part of the comparison, so an
    // ASCII one would fail.
    const QString mac = QStringLiteral("strRemoteMAC Format Error\uFF01");
    const QString blocksLen = QStringLiteral("BlocksLen Error\uFF01");
    const QString blockNo = QStringLiteral("BlockNo Too Big\uFF01");
    const QString purviews = QStringLiteral("Purviews Len Not As BlocksLen\uFF01");
    const QList<int> none;

    QTest::newRow("AddCardToAllChannel no MAC") << Build([] { return req::AddCardToAllChannel({}, 1, "", 999); }) << mac;
    QTest::newRow("EditCardToAllChannel no MAC") << Build([] { return req::EditCardToAllChannel({}, 1, "", 999); }) << mac;
    QTest::newRow("AddCardWithName no MAC") << Build([] { return req::AddCardWithName({}, 1, QString(40, u'x'), 999); }) << mac;
    QTest::newRow("EditCardToAllChannelVemra no MAC")
        << Build([] { return req::EditCardToAllChannelVemra({}, 1, "", "", 999); }) << mac;
    QTest::newRow("GetCardAtAllChannel no MAC") << Build([] { return req::GetCardAtAllChannel({}, 1); }) << mac;
    QTest::newRow("AddCardListToChannelNo no MAC")
        << Build([] { return req::AddCardListToChannelNo({}, 999, 1, -1, ""); }) << mac;
    QTest::newRow("AddCardsBlocksBitList no MAC before BlocksLen")
        << Build([] { return req::AddCardsBlocksBitList({}, 0, 70000, "x"); }) << mac;
    // With a MAC the empty arrays would raise an index error; without one the text is returned
    // before the arrays are read.
    QTest::newRow("AddCardsBlockToAllChannel no MAC, short arrays")
        << Build([none] { return req::AddCardsBlockToAllChannel({}, none, {}, none); }) << mac;
    QTest::newRow("EditCardsBlockToAllChannel no MAC")
        << Build([] { return req::EditCardsBlockToAllChannel({}, kCards, kTimes, kRights); }) << mac;
    QTest::newRow("EditCardsBlockToAllChannelVemra no MAC")
        << Build([] { return req::EditCardsBlockToAllChannelVemra({}, kCards, kNames, kLives, kSigns); }) << mac;
    // All three arguments are wrong, which fixes the order: the block count is reported before the
    // block number and the digits.
    QTest::newRow("BlocksLen 0") << Build([] { return req::AddCardsBlocksBitList(kMac, 0, 70000, "x"); }) << blocksLen;
    // 816 digits are exactly 51 * 16, so the digit count agrees with the block count and the limit
    // of 50 alone is at work.
    QTest::newRow("BlocksLen 51") << Build([] { return req::AddCardsBlocksBitList(kMac, 51, 1, QString(816, u'0')); }) << blocksLen;
    // The single digit "x" is wrong too, so the block number must be checked before the length of
    // the digits.
    QTest::newRow("BlockNo 65537") << Build([] { return req::AddCardsBlocksBitList(kMac, 1, 65537, "x"); }) << blockNo;
    // Two blocks need exactly 32 digits. The rows at 31 and 33 show that the odd last digit
    // allowed for a times text is not allowed here.
    QTest::newRow("BlocksLen 2, 31 digits")
        << Build([] { return req::AddCardsBlocksBitList(kMac, 2, 1, QString(31, u'0')); }) << purviews;
    QTest::newRow("BlocksLen 2, 33 digits")
        << Build([] { return req::AddCardsBlocksBitList(kMac, 2, 1, QString(33, u'0')); }) << purviews;
}

void TestAllCards::argumentErrors()
{
    QFETCH(Build, build);
    QFETCH(QString, text);
    const BuiltRequest r = build();
    QCOMPARE(r.errorText, text);
    // An error text has to come with empty bytes, so that no half-built request goes along with
    // it.
    QVERIFY(r.bytes.isEmpty());
}

// Covers values that pass the argument checks but cannot be turned into bytes. The kinds are a
// number too large for its field, text that is not usable hexadecimal, and an array or name of the
// wrong length.
void TestAllCards::callErrors_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<int>("number");

    // The numbers are held as int because QtTest requires each value in a row to have the type its
    // column was declared with.
    const int overflow = CallError::Overflow, mismatch = CallError::TypeMismatch,
              index = CallError::IndexOutOfRange;
    const QList<int> four{1, 2, 3, 4};
    const QStringList fourTexts = kTimes.mid(0, 4);

    QTest::newRow("AllPurviews 256") << Build([] { return req::AddCardToAllChannel(kMac, 1, "0000000000000000", 256); }) << overflow;
    QTest::newRow("AllPurviewTimes 14 digits") << Build([] { return req::EditCardToAllChannel(kMac, 1, "00000000000000", 0); }) << mismatch;
    QTest::newRow("AllPurviewTimes not hexadecimal") << Build([] { return req::AddCardToAllChannel(kMac, 1, "000000000000000G", 0); }) << mismatch;
    // Rights are not wrapped the way card numbers are: -1 is an overflow here, not FF.
    QTest::newRow("ThePurview -1") << Build([] { return req::AddCardWithName(kMac, 1, "A", -1); }) << overflow;
    QTest::newRow("AddCardWithName ten bytes") << Build([] { return req::AddCardWithName(kMac, 1, "ABCDEFGHIJ", 0); }) << index;
    // The limit counts encoded bytes, not characters: eight letters and one double-byte character
    // are nine characters but ten bytes.
    QTest::newRow("AddCardWithName double-byte ninth and tenth")
        << Build([] { return req::AddCardWithName(kMac, 1, QString::fromUtf8("ABCDEFGH中"), 0); }) << index;
    QTest::newRow("EditCardToAllChannelVemra 18-byte name")
        << Build([] { return req::EditCardToAllChannelVemra(kMac, 1, QString(18, u'x'), "0011223344556677", 0); }) << index;
    QTest::newRow("TheOneLife 14 digits")
        << Build([] { return req::EditCardToAllChannelVemra(kMac, 1, "A", "00112233445566", 0); }) << mismatch;
    QTest::newRow("Vemra AllPurviews 256")
        << Build([] { return req::EditCardToAllChannelVemra(kMac, 1, "A", "0011223344556677", 256); }) << overflow;
    QTest::newRow("card list ChannelNo 256") << Build([] { return req::AddCardListToChannelNo(kMac, 256, 1, 1, "1"); }) << overflow;
    QTest::newRow("card list ListLen 65536") << Build([] { return req::AddCardListToChannelNo(kMac, 1, 1, 65536, "1"); }) << overflow;
    QTest::newRow("card list ListLen -1") << Build([] { return req::AddCardListToChannelNo(kMac, 1, 1, -1, "1"); }) << overflow;
    QTest::newRow("card list Purviews 100") << Build([] { return req::AddCardListToChannelNo(kMac, 1, 1, 1, "100"); }) << overflow;
    QTest::newRow("card list Purviews empty") << Build([] { return req::AddCardListToChannelNo(kMac, 1, 1, 1, ""); }) << mismatch;
    QTest::newRow("card list Purviews not hexadecimal") << Build([] { return req::AddCardListToChannelNo(kMac, 1, 1, 1, "1G"); }) << mismatch;
    // 31 zeros and the X make the 32 digits two blocks need, so the length check passes and the
    // failure comes from converting the last digit.
    QTest::newRow("bit list not hexadecimal")
        << Build([] { return req::AddCardsBlocksBitList(kMac, 2, 1, QString(31, u'0') + "X"); }) << mismatch;
    QTest::newRow("block: CardID of four")
        << Build([four] { return req::AddCardsBlockToAllChannel(kMac, four, kTimes, kRights); }) << index;
    QTest::newRow("block: times of four")
        << Build([fourTexts] { return req::EditCardsBlockToAllChannel(kMac, kCards, fourTexts, kRights); }) << index;
    QTest::newRow("block: rights of four")
        << Build([four] { return req::AddCardsBlockToAllChannel(kMac, kCards, kTimes, four); }) << index;
    // Four good cards do not help: one bad value in the fifth fails the whole call.
    QTest::newRow("block: rights 256 in the last card")
        << Build([] { return req::AddCardsBlockToAllChannel(kMac, kCards, kTimes, {1, 2, 3, 4, 256}); }) << overflow;
    QTest::newRow("block: bad times in the last card")
        << Build([] { return req::EditCardsBlockToAllChannel(kMac, kCards, kTimes.mid(0, 4) + QStringList{"0"}, kRights); }) << mismatch;
    QTest::newRow("Vemra block: signs of four")
        << Build([four] { return req::EditCardsBlockToAllChannelVemra(kMac, kCards, kNames, kLives, four); }) << index;
    // mid(1) drops the first name and leaves four valid ones, so the missing fifth element is the
    // one thing wrong.
    QTest::newRow("Vemra block: names of four")
        << Build([] { return req::EditCardsBlockToAllChannelVemra(kMac, kCards, kNames.mid(1), kLives, kSigns); }) << index;
    QTest::newRow("Vemra block: sign 256")
        << Build([] { return req::EditCardsBlockToAllChannelVemra(kMac, kCards, kNames, kLives, {0, 0, 256, 0, 0}); }) << overflow;
    QTest::newRow("Vemra block: last card name of 18 bytes")
        << Build([] { return req::EditCardsBlockToAllChannelVemra(kMac, kCards, namesWith(4, QString(18, u'x')), kLives, kSigns); }) << index;
    QTest::newRow("Vemra block: bad life")
        << Build([] { return req::EditCardsBlockToAllChannelVemra(kMac, kCards, kNames, {"", "", "", "", ""}, kSigns); }) << mismatch;
}

void TestAllCards::callErrors()
{
    QFETCH(Build, build);
    QFETCH(int, number);
    checkCallError(build, number);
}

// These closures take the control and no MAC; the Wire is given that. The expected bytes are those
// of the builder rows, which ties the methods of the control to the same format.
void TestAllCards::onTheWire_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QByteArray>("expected");

    // 50 blocks of the same 16 digits, 800 in all, to match the block count passed in the row that
    // uses them.
    QString digits;
    for (int i = 0; i < 50; ++i)
        digits += QStringLiteral("0123456789ABCDEF");

    QTest::newRow("DEVP2P_AddCardToAllChannel")
        << Call([](uTandrel &c) { return c.DEVP2P_AddCardToAllChannel(4660, "0A0B0C0D0E0F1A1B", 255); })
        << header(0x61) + hex("34 12 00 00 0A 0B 0C 0D 0E 0F 1A 1B FF");
    QTest::newRow("DEVP2P_EditCardToAllChannel")
        << Call([](uTandrel &c) { return c.DEVP2P_EditCardToAllChannel(4660, "0A0B0C0D0E0F1A1B", 255); })
        << header(0x62) + hex("34 12 00 00 0A 0B 0C 0D 0E 0F 1A 1B FF");
    QTest::newRow("DEVP2P_AddCardWithName")
        << Call([](uTandrel &c) { return c.DEVP2P_AddCardWithName(1, QString::fromUtf8("中文"), 3); })
        << header(0x62) + hex("01 00 00 00 D6 D0 CE C4 00 00 00 00 03");
    QTest::newRow("DEVP2P_EditCardToAllChannelVemra")
        << Call([](uTandrel &c) { return c.DEVP2P_EditCardToAllChannelVemra(1, "AB", "0011223344556677", 1); })
        << header(0x62) + hex("01 00 00 00 41 42 00 00 00 00 00 00 00 11 22 33 44 55 66 77 01");
    QTest::newRow("DEVP2P_GetCardAtAllChannel")
        << Call([](uTandrel &c) { return c.DEVP2P_GetCardAtAllChannel(-1); }) << header(0x63) + hex("FF FF FF FF");
    // The 142 bytes are the 10-byte header, 7 bytes of fields and the 125 repeated rights bytes.
    QTest::newRow("DEVP2P_AddCardListToChannelNo: 142 bytes")
        << Call([](uTandrel &c) { return c.DEVP2P_AddCardListToChannelNo(2, 100, 300, "FF"); })
        << header(0x63) + hex("02 64 00 00 00 2C 01") + QByteArray(125, '\xFF');
    QTest::newRow("DEVP2P_AddCardsBlocksBitList: 415 bytes")
        << Call([digits](uTandrel &c) { return c.DEVP2P_AddCardsBlocksBitList(50, 7, digits); })
        << header(0x64) + hex("32 07 00 00 00") + hex("01 23 45 67 89 AB CD EF").repeated(50);
    QTest::newRow("DEVP2P_AddCardsBlockToAllChannel")
        << Call([](uTandrel &c) { return c.DEVP2P_AddCardsBlockToAllChannel(kCards, kTimes, kRights); })
        << header(0x66) + fiveCardsPayload();
    QTest::newRow("DEVP2P_EditCardsBlockToAllChannel")
        << Call([](uTandrel &c) { return c.DEVP2P_EditCardsBlockToAllChannel(kCards, kTimes, kRights); })
        << header(0x67) + fiveCardsPayload();
    QTest::newRow("DEVP2P_EditCardsBlockToAllChannelVemra")
        << Call([](uTandrel &c) { return c.DEVP2P_EditCardsBlockToAllChannelVemra(kCards, kNames, kLives, kSigns); })
        << header(0x67) + vemraPayload();
}

void TestAllCards::onTheWire()
{
    QFETCH(Call, call);
    QFETCH(QByteArray, expected);
    Wire w(kMac);
    // QVERIFY leaves the test on failure, so the rest never runs on a link that was not bound.
    QVERIFY(w.bound);
    QCOMPARE(call(w.ctl), QStringLiteral("OK"));
    const QByteArray sent = w.sent(1);
    // The size is compared first, so a request that is too long or too short is reported by two
    // numbers before the long hex texts are compared.
    QCOMPARE(sent.size(), expected.size());
    QCOMPARE(sent.toHex(' '), expected.toHex(' '));
    QVERIFY(w.terminal.noMoreThan(1));
}

// Follows the mode flag through a chain of calls on one control, so the order of the lines
// matters. Of the commands called here, the two Vemra edits set it and DEVP2P_EditCardToAllChannel
// clears it; the rest leave it alone.
void TestAllCards::vemraModeAcrossCalls()
{
    Wire w(kMac);
    QVERIFY(w.bound);
    uTandrel &c = w.ctl;
    int sent = 0;
    // The command has already run when its result is passed in, so the lambda counts it and then
    // waits until the terminal has that many requests. Calls expected to fail must stay outside
    // it, or the count would no longer match.
    auto ok = [&](const QString &result) {
        ++sent;
        return result == QStringLiteral("OK") && w.terminal.waitForRequests(sent);
    };

    QCOMPARE(c.vemraMode(), false);
    QVERIFY(ok(c.DEVP2P_AddCardWithName(1, "A", 0)));
    QCOMPARE(c.vemraMode(), false);
    // A call error leaves the flag: nothing was built.
    QVERIFY_THROWS_EXCEPTION(CallError, c.DEVP2P_EditCardToAllChannelVemra(1, "A", "00112233445566", 0));
    QCOMPARE(c.vemraMode(), false);
    QVERIFY(ok(c.DEVP2P_EditCardToAllChannelVemra(1, "A", "0011223344556677", 0)));
    QCOMPARE(c.vemraMode(), true);
    // The plain block edit does not clear the flag, although its Vemra counterpart sets it.
    // DEVP2P_AddCardWithName on the next line also leaves it set, although it shares code 62 with
    // the command that clears it.
    QVERIFY(ok(c.DEVP2P_EditCardsBlockToAllChannel(kCards, kTimes, kRights)));
    QVERIFY(ok(c.DEVP2P_AddCardWithName(1, "A", 0)));
    QVERIFY(ok(c.DEVP2P_AddCardToAllChannel(1, "0011223344556677", 0)));
    QVERIFY(ok(c.DEVP2P_AddCardsBlockToAllChannel(kCards, kTimes, kRights)));
    QVERIFY(ok(c.DEVP2P_GetCardAtAllChannel(1)));
    QVERIFY(ok(c.DEVP2P_AddCardListToChannelNo(1, 1, 1, "1")));
    QVERIFY(ok(c.DEVP2P_AddCardsBlocksBitList(1, 1, "0011223344556677")));
    QCOMPARE(c.vemraMode(), true);
    // 256 overflows the rights byte, so this call fails before it can clear the flag. The same
    // command with valid rights clears it two lines further on.
    QVERIFY_THROWS_EXCEPTION(CallError, c.DEVP2P_EditCardToAllChannel(1, "0011223344556677", 256));
    QCOMPARE(c.vemraMode(), true);
    QVERIFY(ok(c.DEVP2P_EditCardToAllChannel(1, "0011223344556677", 0)));
    QCOMPARE(c.vemraMode(), false);
    QVERIFY(ok(c.DEVP2P_EditCardsBlockToAllChannelVemra(kCards, kNames, kLives, kSigns)));
    QCOMPARE(c.vemraMode(), true);

    // An argument error text leaves it too.
    c.setSockRemoteMAC(QString());
    QCOMPARE(c.DEVP2P_EditCardToAllChannel(1, "0011223344556677", 0), QStringLiteral("strRemoteMAC Format Error\uFF01"));
    QCOMPARE(c.vemraMode(), true);
    // The total still equals the successful calls, so neither the two exceptions nor the argument
    // error put anything on the wire.
    QVERIFY(w.terminal.noMoreThan(sent));

    // Set before the hand-over, even when the send then fails.
    uTandrel unbound;
    // The MAC is needed here: without it the call would return the format error and leave the flag
    // false. The result is OK even though this control has no Wire behind it, so OK does not prove
    // that anything was delivered.
    unbound.setSockRemoteMAC(kMac);
    QCOMPARE(unbound.DEVP2P_EditCardsBlockToAllChannelVemra(kCards, kNames, kLives, kSigns), QStringLiteral("OK"));
    QCOMPARE(unbound.vemraMode(), true);
}

void TestAllCards::shortArraysSendNothing()
{
    Wire w(kMac);
    QVERIFY(w.bound);
    const QList<int> four{1, 2, 3, 4};
    // Gives true for a CallError with the index number and false for another number or for no
    // exception at all. Exceptions of other types pass through and are not taken for a match.
    auto indexError = [](const std::function<void()> &call) {
        try {
            call();
        } catch (const CallError &e) {
            return e.number == CallError::IndexOutOfRange;
        }
        return false;
    };
    QVERIFY(indexError([&] { w.ctl.DEVP2P_AddCardsBlockToAllChannel(four, kTimes, kRights); }));
    QVERIFY(indexError([&] { w.ctl.DEVP2P_EditCardsBlockToAllChannel(kCards, kTimes.mid(1), kRights); }));
    QVERIFY(indexError([&] { w.ctl.DEVP2P_EditCardsBlockToAllChannelVemra(kCards, kNames, kLives, four); }));
    // Empty arrays are an index error as well, not a block without cards.
    QVERIFY(indexError([&] { w.ctl.DEVP2P_EditCardsBlockToAllChannelVemra({}, {}, {}, {}); }));
    // Two of the four calls above are Vemra edits, which would have set the flag had they got as
    // far as a request.
    QCOMPARE(w.ctl.vemraMode(), false);
    QVERIFY(w.terminal.noMoreThan(0));
}

// As hosts call them: by dispatch number, arrays in variants.
void TestAllCards::calledByNumber()
{
    Wire w(kMac);
    QVERIFY(w.bound);
    const dispatch::Table &table = tandrel::dispatchTable();

    // A QStringList converts to a variant by itself, while a QList<int> has to be wrapped with
    // fromValue.
    QVariantList args{QVariant::fromValue(kCards), kNames, kLives, QVariant::fromValue(kSigns)};
    dispatch::Result r = dispatch::invoke(&w.ctl, table, 0x60030069, args);
    QVERIFY2(r.ok, qPrintable(r.errorDescription));
    QCOMPARE(r.value.toString(), QStringLiteral("OK"));
    QCOMPARE(w.sent(1).toHex(' '), (header(0x67) + vemraPayload()).toHex(' '));
    QCOMPARE(w.ctl.vemraMode(), true);

    // Four cards raise the same index error as a direct call, but invoke catches it and hands it
    // back in the result with ok set to false.
    args = {QVariant::fromValue(QList<int>{1, 2, 3, 4}), kTimes, QVariant::fromValue(kRights)};
    r = dispatch::invoke(&w.ctl, table, 0x60030027, args);
    QVERIFY(!r.ok);
    QCOMPARE(r.errorNumber, int(CallError::IndexOutOfRange));

    args = {1, QString::fromUtf8("中文"), 3};
    r = dispatch::invoke(&w.ctl, table, 0x60030029, args);
    QCOMPARE(r.value.toString(), QStringLiteral("OK"));
    // This is request 2, not 3, because the failed call in between sent nothing.
    QCOMPARE(w.sent(2).toHex(' '), (header(0x62) + hex("01 00 00 00 D6 D0 CE C4 00 00 00 00 03")).toHex(' '));
    QVERIFY(w.terminal.noMoreThan(2));
}

// Codes 62, 57 and 67 each answer to two events, and the mode of the control decides which. Rows
// come in pairs with the same code and opposite modes; the rows with 0xFF expect the normal event,
// those with 0x01 or 0x02 expect EventError.
void TestAllCards::modeChoosesTheReply_data()
{
    QTest::addColumn<bool>("vemra");
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("event");

    const char *plainCard = "34 12 00 00 0A 0B 0C 0D 0E 0F 1A 1B FF";
    const char *vemraCard = "01 00 00 00 D6 D0 CE C4 00 00 00 00 A1 B2 C3 D4 E5 F6 A7 B8 03";
    const QString plainEvent = "EventP2PEditCardToAllChannel(4660, \"0A0B0C0D0E0F1A1B\", 255)";
    // The name is reported as the hex digits of the raw slot, zero padding included, and not as
    // text. The last argument is 0 although the record ends in 03, so this event does not carry
    // that byte.
    const QString vemraEvent = "EventP2PEditCardToAllChannelVemra(1, \"D6D0CEC400000000\", \"A1B2C3D4E5F6A7B8\", 0)";

    QTest::newRow("62 plain") << false << reply(0x62, 0xFF, plainCard) << plainEvent;
    QTest::newRow("57 plain") << false << reply(0x57, 0xFF, plainCard) << plainEvent;
    QTest::newRow("62 Vemra") << true << reply(0x62, 0xFF, vemraCard) << vemraEvent;
    QTest::newRow("57 Vemra") << true << reply(0x57, 0xFF, vemraCard) << vemraEvent;
    // The numbers follow from fiveRecords: 16843009 is 0x01010101, the times of card 0 run from A4
    // to AB, and its rights are 0xAC = 172.
    QTest::newRow("67 plain") << false << reply(0x67, 0xFF, fiveRecords(13))
        << "EventP2PEditCardsBlockToAllChannel([16843009 33686018 50529027 67372036 84215045], "
           "[A4A5A6A7A8A9AAAB B4B5B6B7B8B9BABB C4C5C6C7C8C9CACB D4D5D6D7D8D9DADB E4E5E6E7E8E9EAEB], "
           "[172 188 204 220 236])";
    // With 21-byte records the name of card 0 is A4 to AB, its life AC to B3 and its sign 0xB4 =
    // 180. Reading them with the 13-byte layout would shift every card after the first.
    QTest::newRow("67 Vemra") << true << reply(0x67, 0xFF, fiveRecords(21))
        << "EventP2PEditCardsBlockToAllChannelVemra([16843009 33686018 50529027 67372036 84215045], "
           "[A4A5A6A7A8A9AAAB B4B5B6B7B8B9BABB C4C5C6C7C8C9CACB D4D5D6D7D8D9DADB E4E5E6E7E8E9EAEB], "
           "[ACADAEAFB0B1B2B3 BCBDBEBFC0C1C2C3 CCCDCECFD0D1D2D3 DCDDDEDFE0E1E2E3 ECEDEEEFF0F1F2F3], "
           "[180 196 212 228 244])";

    // EventError gives the code in decimal, 0x62 = 98, then the name of the event that would have
    // been raised. The first payload byte follows as "02", and the fields after it are joined with
    // commas.
    QTest::newRow("62 plain failure") << false << reply(0x62, 0x02, "02 34 12 00 00 0A 0B 0C 0D 0E 0F 1A 1B FF")
        << "EventError(98, \"EventP2PEditCardToAllChannel\", \"02\", \"4660,0A0B0C0D0E0F1A1B,255\")";
    QTest::newRow("57 plain failure") << false << reply(0x57, 0x02, "02 34 12 00 00 0A 0B 0C 0D 0E 0F 1A 1B 07")
        << "EventError(87, \"EventP2PEditCardToAllChannel\", \"02\", \"4660,0A0B0C0D0E0F1A1B,7\")";
    // After the error byte come the card number, name and life, but no sign byte, so the text has
    // three fields where the plain failure also has three with the rights last.
    QTest::newRow("62 Vemra failure") << true
        << reply(0x62, 0x01, "07 01 00 00 00 4A 4B 00 00 00 00 00 00 A1 B2 C3 D4 E5 F6 A7 B8")
        << "EventError(98, \"EventP2PEditCardToAllChannelVemra\", \"07\", \"1,4A4B000000000000,A1B2C3D4E5F6A7B8\")";
    QTest::newRow("57 Vemra failure") << true
        << reply(0x57, 0x01, "07 FF FF FF FF 4A 4B 00 00 00 00 00 00 A1 B2 C3 D4 E5 F6 A7 B8")
        << "EventError(87, \"EventP2PEditCardToAllChannelVemra\", \"07\", \"-1,4A4B000000000000,A1B2C3D4E5F6A7B8\")";
    // The payload is the error byte alone, which leaves the last text empty.
    QTest::newRow("67 plain failure") << false << reply(0x67, 0x01, "05")
        << "EventError(103, \"EventP2PEditCardsBlockToAllChannel\", \"05\", \"\")";
    QTest::newRow("67 Vemra failure") << true << reply(0x67, 0x01, "05")
        << "EventError(103, \"EventP2PEditCardsBlockToAllChannelVemra\", \"05\", \"\")";
}

void TestAllCards::modeChoosesTheReply()
{
    QFETCH(bool, vemra);
    QFETCH(QString, frame);
    QFETCH(QString, event);
    Wire w(kMac);
    QVERIFY(w.bound);
    // The mode is whatever the last edit command on the wire chose; to reach the plain
    // mode, go through the Vemra one first.
    QCOMPARE(w.ctl.DEVP2P_EditCardToAllChannelVemra(1, "A", "0011223344556677", 0), QStringLiteral("OK"));
    if (!vemra)
        QCOMPARE(w.ctl.DEVP2P_EditCardToAllChannel(1, "0011223344556677", 0), QStringLiteral("OK"));
    // Waits for one or two requests, depending on the mode, so that the commands are off the wire
    // before the answer is sent.
    QVERIFY(w.terminal.waitForRequests(vemra ? 1 : 2));

    // The recorder has to exist before the answer goes out, since a signal raised earlier is not
    // replayed to it.
    EventRecorder events(&w.ctl);
    w.answer(frame);
    QTRY_VERIFY_WITH_TIMEOUT(events.count() > 0, 2000);
    // Comparing the whole list catches a second event as well, for example the plain and the Vemra
    // one both raised for one frame.
    QCOMPARE(events.raised(), QStringList{event});
    QCOMPARE(w.ctl.vemraMode(), vemra); // read, never written, by the receive path
}

void TestAllCards::replies_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("event");

    const char *card = "34 12 00 00 0A 0B 0C 0D 0E 0F 1A 1B FF";
    QTest::newRow("61 added") << reply(0x61, 0xFF, card)
                              << "EventP2PAddCardToAllChannel(4660, \"0A0B0C0D0E0F1A1B\", 255)";
    QTest::newRow("63 asked") << reply(0x63, 0xFF, card)
                              << "EventP2PGetCardAtAllChannel(4660, \"0A0B0C0D0E0F1A1B\", 255)";
    // The payload is one byte of block count, four of block number and 2 * 8 bytes of bits, which
    // come back as 32 digits in one text.
    QTest::newRow("64 bit list, eight bytes a block")
        << reply(0x64, 0xFF, "02 03 00 00 00 FF 00 00 00 00 00 00 01 10 20 30 40 50 60 70 80")
        << "EventP2PAddCardsBlocksBitList(2, 3, \"FF000000000000011020304050607080\")";
    QTest::newRow("66 five cards") << reply(0x66, 0xFF, fiveRecords(13))
        << "EventP2PAddCardsBlockToAllChannel([16843009 33686018 50529027 67372036 84215045], "
           "[A4A5A6A7A8A9AAAB B4B5B6B7B8B9BABB C4C5C6C7C8C9CACB D4D5D6D7D8D9DADB E4E5E6E7E8E9EAEB], "
           "[172 188 204 220 236])";
    // DEVP2P_AddCardListToChannelNo sends code 63, but its event belongs to replies with code 6A;
    // a 63 reply raises the EventP2PGetCardAtAllChannel event above. The list length 2C 01 is read
    // back as 300.
    QTest::newRow("6A card list") << reply(0x6A, 0xFF, "02 64 00 00 00 2C 01")
                                  << "EventP2PAddCardListToChannelNo(2, 100, 300)";

    QTest::newRow("61 failure") << reply(0x61, 0x01, "02 34 12 00 00 0A 0B 0C 0D 0E 0F 1A 1B FF")
        << "EventError(97, \"EventP2PAddCardToAllChannel\", \"02\", \"4660,0A0B0C0D0E0F1A1B,255\")";
    QTest::newRow("63 failure") << reply(0x63, 0x01, "01 FF FF FF FF")
                                << "EventError(99, \"EventP2PGetCardAtAllChannel\", \"01\", \"-1\")";
    // After the error byte 05 the payload holds the block count 1 and the block number 3, and the
    // text reports just the block number.
    QTest::newRow("64 failure") << reply(0x64, 0x01, "05 01 03 00 00 00")
                                << "EventError(100, \"EventP2PAddCardsBlocksBitList\", \"05\", \"3\")";
    QTest::newRow("66 failure") << reply(0x66, 0x01, "05")
                                << "EventError(102, \"EventP2PAddCardsBlockToAllChannel\", \"05\", \"\")";
    QTest::newRow("6A failure") << reply(0x6A, 0x01, "06")
                                << "EventError(106, \"EventP2PAddCardListToChannelNo\", \"06\", \"\")";
}

void TestAllCards::replies()
{
    QFETCH(QString, frame);
    QFETCH(QString, event);
    replyRecords(kMac, frame, event);
}

// Two replies in a row must give two separate events with five elements in each array. Arrays that
// were kept between replies and added to would hold ten the second time.
void TestAllCards::fiveCardArraysPerReply()
{
    Wire w(kMac);
    QVERIFY(w.bound);
    QSignalSpy spy(&w.ctl, &uTandrel::EventP2PAddCardsBlockToAllChannel);
    QByteArray second = fiveRecords(13);
    // Records are 13 bytes, so the number of card 2 starts at 2 * 13 = 26. Replacing four bytes
    // with four keeps the other records in place.
    second.replace(26, 4, hex("FF FF FF FF")); // card 2
    w.answer(reply(0x66, 0xFF, fiveRecords(13)));
    w.answer(reply(0x66, 0xFF, second));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 2000);
    for (const QVariantList &args : spy) {
        QCOMPARE(args.at(0).value<QList<int>>().size(), 5);
        QCOMPARE(args.at(1).toStringList().size(), 5);
        QCOMPARE(args.at(2).value<QList<int>>().size(), 5);
    }
    // The first event must still hold its own number for card 2 after the second has arrived, so
    // the later reply did not overwrite the recorded arrays.
    QCOMPARE(spy.at(0).at(0).value<QList<int>>().at(2), 0x03030303);
    // The extra parentheses keep the commas of the braced list from being taken as separators of
    // macro arguments.
    QCOMPARE(spy.at(1).at(0).value<QList<int>>(), (QList<int>{0x01010101, 0x02020202, -1, 0x04040404, 0x05050505}));
}

// Runs the tests with a QCoreApplication, so no display is needed while the event loop the waits
// depend on is there. The .moc include has to follow because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestAllCards)
#include "test_all_cards.moc"
