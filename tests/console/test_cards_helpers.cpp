// What the card panels work out from their fields before anything is sent.

#include <QtTest>

#include "console/main_window/CardHelpers.h"
#include "console/main_window/EventHelpers.h"

using namespace cards;

// Checks the helpers that turn panel input into what a card command carries, from parsing a typed
// card number to building the tag used for a retry. Where a check is table driven, QtTest runs the
// slot ending in _data first and then calls the slot of the same name once per row. Two checks
// chain helpers: a tag is built and read back by the time-out side, and a parsed card number is
// mapped to its blacklist cell. The slots share no state, so one can be run alone.
class TestCardsHelpers : public QObject
{
    Q_OBJECT

private slots:
    void cardNumberFromText_data();
    void cardNumberFromText();
    void wholeNumberFromText_data();
    void wholeNumberFromText();
    void timeZones_data();
    void timeZones();
    void classByte_data();
    void classByte();
    void blockOfFive_data();
    void blockOfFive();
    void retryTags_data();
    void retryTags();
    void tagsReadBackByTheTimeOut();
    void blacklistCell_data();
    void blacklistCell();
    void repeatedBlockText();
    void displayNameBytes();
};

// A card is an unsigned 32-bit number held in a signed int, so text above 2147483647 has
// 4294967296 taken off once: 2875432402 becomes -1419534894. What is still outside the int range
// after that, or is no plain decimal number, gives no value.
void TestCardsHelpers::cardNumberFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("card");

    QTest::newRow("start value") << "2875432402" << true << -1419534894;
    QTest::newRow("4294967295") << "4294967295" << true << -1;
    QTest::newRow("2147483647") << "2147483647" << true << 2147483647;
    // The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int, and a
    // streamed value must have exactly the type of its column.
    QTest::newRow("2147483648") << "2147483648" << true << int(-2147483647 - 1);
    QTest::newRow("4294967296") << "4294967296" << true << 0;
    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("blanks around") << "  100 \t" << true << 100;
    QTest::newRow("plus sign") << "+7" << true << 7;
    QTest::newRow("negative stays") << "-5" << true << -5;
    QTest::newRow("smallest signed") << "-2147483648" << true << int(-2147483647 - 1);
    // Ties go to the even neighbour: 100.5 gives 100 and 101.5 gives 102.
    QTest::newRow("half to even down") << "100.5" << true << 100;
    QTest::newRow("half to even up") << "101.5" << true << 102;
    QTest::newRow("fraction") << "7.4" << true << 7;
    // 6442450943 less 4294967296 is 2147483647, the largest int, so it passes. One more leaves
    // 2147483648 after the single reduction and is refused, not reduced again.
    QTest::newRow("above 2^32 after reduce, rounds in range") << "6442450943" << true
                                                              << 2147483647;
    QTest::newRow("past range after the one reduction") << "6442450944" << false << 0;
    QTest::newRow("below signed range") << "-2147483649" << false << 0;
    QTest::newRow("huge") << "99999999999999999999999" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blanks only") << "   " << false << 0;
    QTest::newRow("letters") << "12a" << false << 0;
    QTest::newRow("hex") << "0x10" << false << 0;
    QTest::newRow("inner blank") << "12 34" << false << 0;
    QTest::newRow("inf") << "inf" << false << 0;
    QTest::newRow("nan") << "nan" << false << 0;
}

void TestCardsHelpers::cardNumberFromText()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, card);
    const auto r = CardNumberFromText(text);
    // QCOMPARE leaves the test on a mismatch, so the value below is read only when there is one.
    // Rows that expect none carry a 0 that is not compared.
    QCOMPARE(r.has_value(), ok);
    if (ok)
        QCOMPARE(*r, card);
}

// Unlike a card number, this text must fit a signed int as it stands: 2147483648 is refused
// instead of turning negative, and 1.5 is refused instead of being rounded.
void TestCardsHelpers::wholeNumberFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");

    QTest::newRow("plain") << "19" << true << 19;
    QTest::newRow("blanks") << " 3 " << true << 3;
    QTest::newRow("negative") << "-1" << true << -1;
    QTest::newRow("max") << "2147483647" << true << 2147483647;
    QTest::newRow("past max") << "2147483648" << false << 0;
    QTest::newRow("fraction") << "1.5" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("letters") << "a" << false << 0;
}

void TestCardsHelpers::wholeNumberFromText()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    const auto r = WholeNumberFromText(text);
    QCOMPARE(r.has_value(), ok);
    if (ok)
        QCOMPARE(*r, value);
}

// Item i of the list sets bit i, and items from itemsRead on are ignored. Items 0 and 3 give 1 + 8
// = 9. The string form writes the byte as two hex digits eight times over, while the decimal and
// hex texts have no leading zero.
void TestCardsHelpers::timeZones_data()
{
    QTest::addColumn<QList<bool>>("selected");
    QTest::addColumn<int>("itemsRead");
    QTest::addColumn<int>("byte");
    QTest::addColumn<QString>("string");
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("hex");

    const QList<bool> none(8, false);
    const QList<bool> all(8, true);
    const QList<bool> zeroAndThree{true, false, false, true, false, false, false, false};

    QTest::newRow("none") << none << 8 << 0 << "0000000000000000" << "0" << "0";
    // Eight items are asked for but the list has none: missing items count as not selected.
    QTest::newRow("empty list") << QList<bool>{} << 8 << 0 << "0000000000000000" << "0" << "0";
    QTest::newRow("items 0 and 3") << zeroAndThree << 4 << 9 << "0909090909090909" << "9" << "9";
    QTest::newRow("all, eight read") << all << 8 << 255 << "FFFFFFFFFFFFFFFF" << "255" << "FF";
    QTest::newRow("all, four read") << all << 4 << 15 << "0F0F0F0F0F0F0F0F" << "15" << "F";
    QTest::newRow("items 1 and 3") << QList<bool>{false, true, false, true} << 4 << 10
                                   << "0A0A0A0A0A0A0A0A" << "10" << "A";
}

void TestCardsHelpers::timeZones()
{
    QFETCH(QList<bool>, selected);
    QFETCH(int, itemsRead);
    QFETCH(int, byte);
    const quint8 b = TimeZoneByte(selected, itemsRead);
    QCOMPARE(int(b), byte);
    QTEST(TimeZoneString(b), "string");
    QTEST(TimeZoneDecimalText(b), "decimal");
    QTEST(TimeZoneHexText(b), "hex");
}

// The class sits in the high four bits and the rights flag in the lowest one: class 5 ticked is 5
// * 16 + 1 = 81, or 0x51.
void TestCardsHelpers::classByte_data()
{
    QTest::addColumn<int>("cardClass");
    QTest::addColumn<bool>("rights");
    QTest::addColumn<int>("byte");

    QTest::newRow("class 0, ticked (start values)") << 0 << true << 1;
    QTest::newRow("class 3, ticked") << 3 << true << 0x31;
    QTest::newRow("class 5, cleared") << 5 << false << 0x50;
    QTest::newRow("class 5, ticked") << 5 << true << 0x51;
    QTest::newRow("class 7, ticked") << 7 << true << 0x71;
    QTest::newRow("only the low four bits count") << 0x13 << false << 0x30;
}

void TestCardsHelpers::classByte()
{
    QFETCH(int, cardClass);
    QFETCH(bool, rights);
    QTEST(int(ClassByte(cardClass, rights)), "byte");
}

// The five cards follow each other as unsigned numbers and wrap at both borders. From -2, which is
// 4294967294, the third card is 0; after 2147483647 comes -2147483648, a step that would be
// undefined as signed addition.
void TestCardsHelpers::blockOfFive_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<QList<int>>("cards");

    QTest::newRow("from 100") << 100 << QList<int>{100, 101, 102, 103, 104};
    QTest::newRow("from 4294967294") << -2 << QList<int>{-2, -1, 0, 1, 2};
    QTest::newRow("across the signed top")
        << 2147483646 << QList<int>{2147483646, 2147483647, int(-2147483647 - 1),
                                    -2147483647, -2147483646};
}

void TestCardsHelpers::blockOfFive()
{
    QFETCH(int, first);
    QFETCH(QList<int>, cards);
    const CardBlock b = BlockOfFive(first, 255);
    QCOMPARE(b.cards, cards);
    QCOMPARE(b.purviewTimes, QStringList(5, QStringLiteral("0000000000000000")));
    QCOMPARE(b.purviews, QList<int>(5, 255));
}

void TestCardsHelpers::retryTags_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("expected");

    const QString none = QStringLiteral("0000000000000000");
    QTest::newRow("all-channel query") << TagGetCardAtAllChannel(1234)
                                       << "DEVP2P_GetCardAtAllChannel|1234";
    QTest::newRow("all-channel add, card above signed")
        << TagAddCardToAllChannel(-1419534894, none)
        << "DEVP2P_AddCardToAllChannel|-1419534894|0000000000000000";
    QTest::newRow("all-channel edit") << TagEditCardToAllChannel(5, "FFFFFFFFFFFFFFFF")
                                      << "DEVP2P_EditCardToAllChannel|5|FFFFFFFFFFFFFFFF";
    // A block tag holds just the first card, one time string and one purview. The other four cards
    // have to be worked out again by whoever reads the tag.
    QTest::newRow("block add") << TagAddCardsBlockToAllChannel(BlockOfFive(100, 255))
                               << "DEVP2P_AddCardsBlockToAllChannel|100|0000000000000000|255";
    QTest::newRow("block edit") << TagEditCardsBlockToAllChannel(BlockOfFive(-2, 0))
                                << "DEVP2P_EditCardsBlockToAllChannel|-2|0000000000000000|0";
    QTest::newRow("channel add") << TagAddCardToChannelNo(3, 77, "9", 1)
                                 << "DEVP2P_AddCardToChannelNo|3|77|9|1";
    QTest::newRow("channel edit") << TagEditCardAtChannelNo(0, -1, "F", 0)
                                  << "DEVP2P_EditCardAtChannelNo|0|-1|F|0";
    QTest::newRow("channel query") << TagGetCardAtChannelNo(7, 42)
                                   << "DEVP2P_GetCardAtChannelNo|7|42";
}

void TestCardsHelpers::retryTags()
{
    QFETCH(QString, tag);
    QFETCH(QString, expected);
    QCOMPARE(tag, expected);
}

void TestCardsHelpers::tagsReadBackByTheTimeOut()
{
    // The time-out handler re-sends what the tag names: the command as the button sent it.
    using K = evh::RetryCall;
    const QString none = QStringLiteral("0000000000000000");

    K c = evh::RetryCallFromTag(TagAddCardToAllChannel(-1419534894, none));
    QCOMPARE(c.kind, K::AddCardToAllChannel);
    QCOMPARE(c.card, -1419534894);
    QCOMPARE(c.times, none);

    c = evh::RetryCallFromTag(TagGetCardAtAllChannel(-1));
    QCOMPARE(c.kind, K::GetCardAtAllChannel);
    QCOMPARE(c.card, -1);

    // Starting near the signed top makes the reader wrap as BlockOfFive did: the third card of
    // both lists must be -2147483648.
    const CardBlock block = BlockOfFive(2147483646, 255);
    c = evh::RetryCallFromTag(TagEditCardsBlockToAllChannel(block));
    QCOMPARE(c.kind, K::EditCardsBlockToAllChannel);
    QCOMPARE(c.cards, block.cards);
    QCOMPARE(c.timesList, block.purviewTimes);
    QCOMPARE(c.purviews, block.purviews);

    // The time text travels as it stands: 10 is sent as A and must come back as A, not as a number
    // or the 16-digit string.
    c = evh::RetryCallFromTag(TagEditCardAtChannelNo(3, 77, TimeZoneHexText(10), 1));
    QCOMPARE(c.kind, K::EditCardAtChannelNo);
    QCOMPARE(c.channel, 3);
    QCOMPARE(c.card, 77);
    QCOMPARE(c.times, QStringLiteral("A"));
    QCOMPARE(c.purview, 1);

    c = evh::RetryCallFromTag(TagGetCardAtChannelNo(7, 42));
    QCOMPARE(c.kind, K::GetCardAtChannelNo);
    QCOMPARE(c.channel, 7);
    QCOMPARE(c.card, 42);
}

// A block covers 64 cards as 8 rows of 8 cells, with rows and columns counted from 1 and blocks
// from 0. Card 100 is block 1 with 36 left over; 36 is 4 * 8 + 4, so row 5, column 5.
void TestCardsHelpers::blacklistCell_data()
{
    QTest::addColumn<QString>("cardText");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<uint>("block");

    QTest::newRow("100") << "100" << 5 << 5 << 1u;
    QTest::newRow("63") << "63" << 8 << 8 << 0u;
    QTest::newRow("64") << "64" << 1 << 1 << 1u;
    QTest::newRow("95") << "95" << 4 << 8 << 1u;
    QTest::newRow("2875432402") << "2875432402" << 3 << 3 << 44928631u;
    QTest::newRow("4294967295") << "4294967295" << 8 << 8 << 67108863u;
}

void TestCardsHelpers::blacklistCell()
{
    QFETCH(QString, cardText);
    const auto card = CardNumberFromText(cardText);
    QVERIFY(card);
    // The parsed card can be negative, and dividing it as such would give a wrong block and cell,
    // so it goes back to unsigned first.
    const quint32 n = UnsignedCard(*card);
    QTEST(CellRowOfCard(n), "row");
    QTEST(CellColumnOfCard(n), "column");
    QTEST(uint(BlockOfCard(n)), "block");
}

void TestCardsHelpers::repeatedBlockText()
{
    const QString block = QStringLiteral("0100000000000000");
    QCOMPARE(RepeatedBlockText(block, 3), block + block + block);
    QCOMPARE(RepeatedBlockText(block, 3).size(), 48);
    QCOMPARE(RepeatedBlockText(block, 0), QString());
    QCOMPARE(RepeatedBlockText(block, -4), QString());
    // A count no terminal takes is refused by the method; the text stays small.
    QVERIFY(RepeatedBlockText(block, 2147483647).size() <= 51 * 16);
}

// The length is counted in bytes, two for a Chinese character and one for an ASCII letter: one
// letter and four characters give 1 + 4 * 2 = 9, where UTF-8 would give 13.
void TestCardsHelpers::displayNameBytes()
{
    QCOMPARE(DisplayNameBytes(QStringLiteral("ABCDEFGH")), 8);
    QCOMPARE(DisplayNameBytes(QStringLiteral("张三丰李")), 8);
    QCOMPARE(DisplayNameBytes(QStringLiteral("张三丰李四")), 10);
    QCOMPARE(DisplayNameBytes(QStringLiteral("a张三丰李")), 9);
}

QTEST_GUILESS_MAIN(TestCardsHelpers)
#include "test_cards_helpers.moc"
