// The card panels end to end: fields filled, button clicked, the request on each fake
// terminal's wire, the grid rows and the retry timer of the rows' elements.

#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>

#include "console/main_window/BlacklistPanel.h"
#include "console/main_window/CardPanel.h"
#include "console/widgets/Inputs.h"
#include "tests/console/ConsoleRig.h"

namespace {

using Cell = QPair<int, int>;

// checkBusy compares the message cell with this text as a whole, so it has to match what the panel
// writes there character for character.
const QString kBusy = QStringLiteral("操作执行中...");

// fromHex skips characters that are not hex digits, which lets the spaces stay in the expected
// data. An empty string becomes an empty array, the way the tables say "no data".
QByteArray hex(const QString &spaced) { return QByteArray::fromHex(spaced.toLatin1()); }

// Joins n copies with single spaces and none at the ends, so the result can be glued into longer
// hex strings. repeat("09", 3) gives "09 09 09".
QString repeat(const QString &part, int n)
{
    QStringList parts;
    for (int i = 0; i < n; ++i)
        parts.append(part);
    return parts.join(QLatin1Char(' '));
}

// Eight zero bytes. The card rows use it for an empty time-zone selection, the batch blacklist
// rows for a bit grid with no cell ticked.
const QString kNoZones = repeat(QStringLiteral("00"), 8);

// Request data of a five-card block: per card its number, eight time-zone bytes, rights.
QString blockData(const QList<QString> &cardsLE, const QString &rights)
{
    // Each card takes 4 + 8 + 1 = 13 bytes, so five cards make 65. The caller passes the numbers
    // already in wire order, low byte first.
    QStringList parts;
    for (const QString &c : cardsLE)
        parts.append(c + QLatin1Char(' ') + kNoZones + QLatin1Char(' ') + rights);
    return parts.join(QLatin1Char(' '));
}

void setField(ConsoleRig &rig, const QString &name, const QString &text)
{
    // A failed QVERIFY2 marks the test as failed but returns from this helper only, so the calling
    // test carries on. The message is the field name, which tells which field was missing or
    // refused the text.
    QVERIFY2(inputs::setTextOf(rig.find<QWidget>(name), text), qPrintable(name));
}

// The request terminal `row` received: MAC, device type FF FF, code, data.
void checkRequest(ConsoleRig &rig, int row, int code, const QByteArray &data)
{
    // Each QVERIFY returns on failure, so at(0) below is not reached with an empty list. At most
    // one request is accepted: a test that clicks twice has to clear the terminal in between or
    // read the requests itself.
    QVERIFY(rig.term(row).waitForRequests(1));
    QVERIFY(rig.term(row).noMoreThan(1, 10));
    QVERIFY(rig.term(row).failures().isEmpty());
    const RecordedRequest req = rig.term(row).requests().at(0);
    // The address shows that the request belongs to this row and was not sent with another
    // terminal's MAC.
    QCOMPARE(req.bytes.left(6), hex(ConsoleRig::macFor(row)));
    QCOMPARE(req.code, code);
    // The data starts at offset 10. Both sides are turned into spaced hex text so that a mismatch
    // prints readable bytes.
    QCOMPARE(req.bytes.mid(10).toHex(' ').toUpper(), data.toHex(' ').toUpper());
}

// Nothing on the wire of the given terminals (loopback delivers within a few ms).
bool nothingSent(ConsoleRig &rig, const QList<int> &rows)
{
    // One wait covers all the rows given. An absence can only be tested after leaving the request
    // time to arrive; without the wait the check would pass too early.
    QTest::qWait(40);
    for (int row : rows)
        if (!rig.term(row).requests().isEmpty() || !rig.term(row).failures().isEmpty())
            return false;
    return true;
}

void checkBusy(ConsoleRig &rig, int row)
{
    QCOMPARE(rig.cell(row, frmPellix::colMessage), kBusy);
    QCOMPARE(rig.fore(row, frmPellix::colMessage), kColorRed);
}

// Card steps: the test card and start, the retry tag and a running 1000 ms timer; none of
// them for the other commands.
void checkCardSteps(ConsoleRig &rig, int row, const QVariant &testCard, const QString &tag)
{
    // The test card and the retry tag are separate: a block read or a blacklist download has a
    // valid testCard but an empty tag, so its row gets the card and start time while the timer
    // stays off.
    uTandrel *ctl = rig.ctl(row);
    if (testCard.isValid()) {
        QCOMPARE(rig.grid().rowData(row), testCard);
        // The start time differs from run to run, so it is only parsed with the grid's own format
        // and not compared with a value.
        QVERIFY(QDateTime::fromString(rig.cell(row, frmPellix::colTestStart),
                                      QString::fromLatin1(frmPellix::kTestStartFormat))
                    .isValid());
    } else {
        // This branch expects the row to have had no card step before, because a card left by an
        // earlier click in the same rig would still be there.
        QVERIFY(!rig.grid().rowData(row).isValid());
        QCOMPARE(rig.cell(row, frmPellix::colTestStart), QString());
    }
    QCOMPARE(ctl->TimerTag(), tag);
    QCOMPARE(ctl->TimerEnable().toBool(), !tag.isEmpty());
    // The interval is checked for a stopped timer as well, so commands without a retry must leave
    // it at 1000.
    QCOMPARE(ctl->TimerInterval(), 1000);
}

void checkUntouched(ConsoleRig &rig, int row)
{
    // The state of a row no command has touched: no message, no colour, no card, no start time,
    // timer off. A row given a message beforehand cannot use this check.
    QCOMPARE(rig.cell(row, frmPellix::colMessage), QString());
    QVERIFY(!rig.fore(row, frmPellix::colMessage).isValid());
    QVERIFY(!rig.grid().rowData(row).isValid());
    QCOMPARE(rig.cell(row, frmPellix::colTestStart), QString());
    QVERIFY(!rig.ctl(row)->TimerEnable().toBool());
}

} // namespace

// QtTest runs the private slots in the order declared and calls a test once for each row of its
// _data slot. Each test builds its own ConsoleRig, so fields, grid cells and recorded requests
// start afresh for each data row.
class TestCards : public QObject
{
    Q_OBJECT

private slots:
    void cardCommands_data();
    void cardCommands();
    void timeZoneSelection_data();
    void timeZoneSelection();
    void classByte_data();
    void classByte();
    void refusedBeforeAnyRow_data();
    void refusedBeforeAnyRow();
    void clearCardsAsksFirst();
    void onlyTickedRowsEachWithItsOwnSteps();
    void refusedCallShowsInTheRow();
    void armedTimerRaisesTheTag();
    void hiddenPanelsStayHidden();

    void blockRead_data();
    void blockRead();
    void blockReadAnswerFillsTheGrid();
    void batchBlacklist_data();
    void batchBlacklist();
    void singleCardWithGridBlock_data();
    void singleCardWithGridBlock();
};

// ---- card commands (standard page) ------------------------------------------------------

void TestCards::cardCommands_data()
{
    // The values streamed into newRow must follow these columns in number, order and type, and
    // QFETCH must name the same types. Plain literals are stored as QString, while the test card
    // needs its explicit QVariant.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("cardText");
    QTest::addColumn<bool>("purview");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QVariant>("testCard"); // invalid: no card steps
    QTest::addColumn<QString>("tag");

    const QVariant none;
    // Row data and tag hold the card as a signed 32-bit number: 2875432402 - 4294967296 =
    // -1419534894. The wire has the same bits low byte first, D2 9D 63 AB, then the zones and FF
    // for ticked rights.
    QTest::newRow("add all channels, start values")
        << "cmdAddCardToAllChannel" << "2875432402" << true << "0" << 0x61
        << "D2 9D 63 AB " + kNoZones + " FF" << QVariant(-1419534894)
        << "DEVP2P_AddCardToAllChannel|-1419534894|0000000000000000";
    // All 32 bits set read as -1. Clearing the rights box changes the last byte to 00, but the tag
    // of this command carries no rights.
    QTest::newRow("edit all channels, rights cleared, 4294967295")
        << "cmdEditCardToAllChannel" << "4294967295" << false << "0" << 0x62
        << "FF FF FF FF " + kNoZones + " 00" << QVariant(-1)
        << "DEVP2P_EditCardToAllChannel|-1|0000000000000000";
    // The first value past the signed range. It is written as -2147483647 - 1 because the literal
    // 2147483648 does not fit an int. The query sends the card number alone.
    QTest::newRow("query all channels, 2147483648")
        << "cmdGetCardAtAllChannel" << "2147483648" << true << "0" << 0x63 << "00 00 00 80"
        << QVariant(int(-2147483647 - 1)) << "DEVP2P_GetCardAtAllChannel|-2147483648";
    // The field gives the first of five consecutive cards, 100 to 104 (64 to 68 hex). Row data and
    // tag keep only the first, and the tag ends with the rights byte in decimal, 255 for FF.
    QTest::newRow("block add from 100")
        << "cmdAddCardsBlockToAllChannel" << "100" << true << "0" << 0x66
        << blockData({"64 00 00 00", "65 00 00 00", "66 00 00 00", "67 00 00 00", "68 00 00 00"},
                     "FF")
        << QVariant(100) << "DEVP2P_AddCardsBlockToAllChannel|100|0000000000000000|255";
    // Counting up wraps at 32 bits: 4294967294 and 4294967295 are followed by 0, 1 and 2.
    QTest::newRow("block edit from 4294967294, rights cleared")
        << "cmdEditCardsBlockToAllChannel" << "4294967294" << false << "0" << 0x67
        << blockData({"FE FF FF FF", "FF FF FF FF", "00 00 00 00", "01 00 00 00", "02 00 00 00"},
                     "00")
        << QVariant(-2) << "DEVP2P_EditCardsBlockToAllChannel|-2|0000000000000000|0";
    // The third card is 2147483648, one more than a signed int holds, and must go out as 00 00 00
    // 80. The numbering has to carry on through the sign bit.
    QTest::newRow("block add across the signed top")
        << "cmdAddCardsBlockToAllChannel" << "2147483646" << true << "0" << 0x66
        << blockData({"FE FF FF 7F", "FF FF FF 7F", "00 00 00 80", "01 00 00 80", "02 00 00 80"},
                     "FF")
        << QVariant(2147483646) << "DEVP2P_AddCardsBlockToAllChannel|2147483646|0000000000000000|255";
    // The single-channel commands put the channel byte first, then the card, one time-zone byte
    // and the rights. Ticked rights are 01 here, not the FF of the all-channel commands.
    QTest::newRow("channel add")
        << "cmdCardAdd" << "2875432402" << true << "0" << 0x51 << "00 D2 9D 63 AB 00 01"
        << QVariant(-1419534894) << "DEVP2P_AddCardToChannelNo|0|-1419534894|0|1";
    // Blanks around the channel are accepted; " 3 " is sent as 03.
    QTest::newRow("channel edit, channel 3, rights cleared")
        << "cmdCardEdit" << "7" << false << " 3 " << 0x52 << "03 07 00 00 00 00 00"
        << QVariant(7) << "DEVP2P_EditCardAtChannelNo|3|7|0|0";
    // 4294967296 is 2 to the power 32, so its low 32 bits are 0. It is accepted and becomes card 0
    // on the wire, in the row and in the tag.
    QTest::newRow("channel query, 4294967296 is card 0")
        << "cmdCardGet" << "4294967296" << true << "5" << 0x53 << "05 00 00 00 00" << QVariant(0)
        << "DEVP2P_GetCardAtChannelNo|5|0";
    // Start values: class 0 with the rights box ticked gives class byte 1.
    QTest::newRow("named download")
        << "cmdAddCardName" << "2875432402" << true << "0" << 0x62
        << "D2 9D 63 AB D5 C5 C8 FD 00 00 00 00 01" << none << "";
    QTest::newRow("delete") << "cmdCardDel" << " 2875432402 " << true << "0" << 0x59
                            << "D2 9D 63 AB" << none << "";
    // Counting needs no card, so text that the card commands would refuse must not raise a box
    // here.
    QTest::newRow("count") << "cmdCards" << "junk is not read" << true << "0" << 0x50 << ""
                           << none << "";
}

void TestCards::cardCommands()
{
    QFETCH(QString, button);
    QFETCH(QString, cardText);
    QFETCH(bool, purview);
    QFETCH(QString, channel);
    QFETCH(int, code);
    QFETCH(QString, data);
    QFETCH(QVariant, testCard);
    QFETCH(QString, tag);

    ConsoleRig rig(2);
    QVERIFY(rig.ok);
    setField(rig, "txtCard", cardText);
    setField(rig, "txtChannel", channel);
    // Set explicitly in both directions, since the box starts out ticked.
    rig.find<QCheckBox>("chkCardPurview")->setChecked(purview);

    QVERIFY(rig.click(button));
    // Row state is read for both terminals before any wait for requests, because the retry timers
    // armed by the click go on running during that wait.
    for (int row = 1; row <= 2; ++row) {
        checkCardSteps(rig, row, testCard, tag);
        checkBusy(rig, row);
    }
    for (int row = 1; row <= 2; ++row)
        checkRequest(rig, row, code, hex(data));
    QCOMPARE(rig.boxes.count(), 0);
}

void TestCards::timeZoneSelection_data()
{
    QTest::addColumn<QList<int>>("items");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("tag");

    const QList<int> all{0, 1, 2, 3, 4, 5, 6, 7};
    // Item i stands for bit i, so items 0 and 3 give 1 + 8 = 09. The all-channel commands repeat
    // that byte eight times, and the tag holds the same bytes as 16 hex digits.
    QTest::newRow("items 0 and 3, edit all")
        << QList<int>{0, 3} << "cmdEditCardToAllChannel" << 0x62
        << "01 00 00 00 " + repeat("09", 8) + " FF" << "DEVP2P_EditCardToAllChannel|1|0909090909090909";
    QTest::newRow("all items, edit all reads eight")
        << all << "cmdEditCardToAllChannel" << 0x62 << "01 00 00 00 " + repeat("FF", 8) + " FF"
        << "DEVP2P_EditCardToAllChannel|1|FFFFFFFFFFFFFFFF";
    // The add reads only items 0 to 3, so 1 + 2 + 4 + 8 = 0F although all eight are selected. The
    // edit above reads eight and sends FF.
    QTest::newRow("all items, add all reads four")
        << all << "cmdAddCardToAllChannel" << 0x61 << "01 00 00 00 " + repeat("0F", 8) + " FF"
        << "DEVP2P_AddCardToAllChannel|1|0F0F0F0F0F0F0F0F";
    // The block commands ignore the list: with everything selected the zone bytes and the tag's
    // zone part stay zero.
    QTest::newRow("all items, blocks send none")
        << all << "cmdEditCardsBlockToAllChannel" << 0x67
        << blockData({"01 00 00 00", "02 00 00 00", "03 00 00 00", "04 00 00 00", "05 00 00 00"},
                     "FF")
        << "DEVP2P_EditCardsBlockToAllChannel|1|0000000000000000|255";
    // A channel command has room for one zone byte, so 09 is sent once, between the card and the
    // rights.
    QTest::newRow("items 0 and 3, channel add") << QList<int>{0, 3} << "cmdCardAdd" << 0x51
                                                << "00 01 00 00 00 09 01"
                                                << "DEVP2P_AddCardToChannelNo|0|1|9|1";
    // Byte 10: the add takes decimal text, the edit hexadecimal; both send byte 0A.
    QTest::newRow("items 1 and 3, channel add") << QList<int>{1, 3} << "cmdCardAdd" << 0x51
                                                << "00 01 00 00 00 0A 01"
                                                << "DEVP2P_AddCardToChannelNo|0|1|10|1";
    QTest::newRow("items 1 and 3, channel edit") << QList<int>{1, 3} << "cmdCardEdit" << 0x52
                                                 << "00 01 00 00 00 0A 01"
                                                 << "DEVP2P_EditCardAtChannelNo|0|1|A|1";
    // Like the all-channel add, the channel edit stops after four items and sends 0F, written F in
    // its tag.
    QTest::newRow("all items, channel edit reads four") << all << "cmdCardEdit" << 0x52
                                                        << "00 01 00 00 00 0F 01"
                                                        << "DEVP2P_EditCardAtChannelNo|0|1|F|1";
}

void TestCards::timeZoneSelection()
{
    QFETCH(QList<int>, items);
    QFETCH(QString, button);
    QFETCH(int, code);
    QFETCH(QString, data);
    QFETCH(QString, tag);

    ConsoleRig rig(1);
    auto *list = rig.find<QListWidget>("lstTimes");
    // The rows above index the list by position, so its length and the label of the last item are
    // checked before any item is selected.
    QCOMPARE(list->count(), 8);
    QCOMPARE(list->item(7)->text(), QStringLiteral("时段-7"));
    for (int i : items)
        list->item(i)->setSelected(true);
    setField(rig, "txtCard", "1");

    QVERIFY(rig.click(button));
    // The tag is read straight after the click, before checkRequest waits and the timer can run
    // out.
    QCOMPARE(rig.ctl(1)->TimerTag(), tag);
    checkRequest(rig, 1, code, hex(data));
}

void TestCards::classByte_data()
{
    QTest::addColumn<QString>("cardClass");
    QTest::addColumn<bool>("purview");
    QTest::addColumn<int>("classByte");

    // The class number is the high half of the byte and the rights box the lowest bit: class 5
    // gives 5 * 16 = 50 hex, and 51 with the box ticked.
    QTest::newRow("卡类-5, rights cleared") << "卡类-5" << false << 0x50;
    QTest::newRow("卡类-5, rights ticked") << "卡类-5" << true << 0x51;
    QTest::newRow("卡类-7, rights ticked") << "卡类-7" << true << 0x71;
    QTest::newRow("卡类-0, rights cleared") << "卡类-0" << false << 0x00;
}

void TestCards::classByte()
{
    QFETCH(QString, cardClass);
    QFETCH(bool, purview);
    QFETCH(int, classByte);

    ConsoleRig rig(1);
    // The start item is checked first, so that the class byte found later comes from the text set
    // here.
    QCOMPARE(rig.find<QComboBox>("cmbCardClass")->currentText(), QStringLiteral("卡类-0"));
    setField(rig, "cmbCardClass", cardClass);
    rig.find<QCheckBox>("chkCardPurview")->setChecked(purview);
    setField(rig, "txtName", "AB");
    setField(rig, "txtCard", "5");

    QVERIFY(rig.click("cmdAddCardName"));
    // Four card bytes, then the name "AB" as 41 42 filled up with zeros to eight bytes. With the
    // class byte appended below the data is 13 bytes long.
    QByteArray data = hex("05 00 00 00 41 42 00 00 00 00 00 00");
    data.append(char(classByte));
    checkRequest(rig, 1, 0x62, data);
}

void TestCards::refusedBeforeAnyRow_data()
{
    // Each row spoils one field and leaves the others at their start values, so the box can only
    // come from that field.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");

    QTest::newRow("card no number") << "cmdAddCardToAllChannel" << "txtCard" << "12a";
    QTest::newRow("card empty") << "cmdEditCardsBlockToAllChannel" << "txtCard" << "";
    // This is 4294967296 + 2147483648. The range does not end at 32 bits, as 4294967296 itself is
    // accepted by the channel query above.
    QTest::newRow("card past the range") << "cmdCardDel" << "txtCard" << "6442450944";
    QTest::newRow("channel no number") << "cmdCardAdd" << "txtChannel" << "x";
    // One more than a byte can hold; it has to be refused and not cut down to channel 0.
    QTest::newRow("channel past a byte") << "cmdCardGet" << "txtChannel" << "256";
    QTest::newRow("channel negative") << "cmdCardEdit" << "txtChannel" << "-1";
    // The limit counts encoded bytes, not characters: these are only five characters, but even at
    // two bytes each they need 10.
    QTest::newRow("name over 8 bytes") << "cmdAddCardName" << "txtName" << "张三丰李四";
    // The combo box takes typed text, so a class that looks right but matches none of its items
    // has to be caught.
    QTest::newRow("class typed, no item") << "cmdAddCardName" << "cmbCardClass" << "卡类-9";
    QTest::newRow("block read, card no number") << "ccmdGetCardsList" << "txtCard" << "abc";
    QTest::newRow("batch, block no number") << "cmdAddCardsListBlocks" << "txtBlocks" << "x";
    QTest::newRow("batch, count a fraction") << "cmdAddCardsListBlocks" << "txtBlackListLen"
                                             << "1.5";
    // One more than the largest signed 32-bit number, 2147483647, so this text already fails as a
    // number, before the limit on blocks matters.
    QTest::newRow("batch, block past signed 32 bits") << "cmdAddCardsListBlocks" << "txtBlocks"
                                                      << "2147483648";
    QTest::newRow("batch, negative block") << "cmdAddCardsListBlocks" << "txtBlocks" << "-1";
    // A single blank counts as an empty card number.
    QTest::newRow("single, card empty") << "cmdAddOneCardsListBlock" << "txtCard" << " ";
}

void TestCards::refusedBeforeAnyRow()
{
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(QString, text);

    ConsoleRig rig(2);
    setField(rig, field, text);
    QVERIFY(rig.click(button));

    // One box although two rows are ticked: the fields are checked once, ahead of the loop over
    // the rows.
    QCOMPARE(rig.boxes.count(), 1);
    QCOMPARE(rig.boxes.last().title, QStringLiteral("操作提示"));
    QVERIFY(!rig.boxes.last().okCancel);
    for (int row = 1; row <= 2; ++row)
        checkUntouched(rig, row);
    QVERIFY(nothingSent(rig, {1, 2}));
    // The bit grid is not touched either.
    auto *grid = rig.find<FlexGrid>("VSFlexGrid1");
    // A block read empties the cells and colours one of them, so "False" and no colour here mean
    // that the refusal came before the grid was reset.
    QCOMPARE(grid->textMatrix(1, 1), QStringLiteral("False"));
    QVERIFY(!grid->cellBackColor(1, 1).isValid());
}

void TestCards::clearCardsAsksFirst()
{
    ConsoleRig rig(2);
    const QString text = QStringLiteral("此操作将清空机内全部已下载的卡片，\r\n"
                                        "此操作不可恢复，请谨慎使用！\r\n是否要继续操作？");
    // Cancel: nothing changes.
    QVERIFY(rig.click("cmdCardClear"));
    // No answer was queued for this click, and the box then counts as cancelled.
    QCOMPARE(rig.boxes.count(), 1);
    QCOMPARE(rig.boxes.last().title, QStringLiteral("操作提示"));
    QCOMPARE(rig.boxes.last().text, text);
    QVERIFY(rig.boxes.last().okCancel);
    QCOMPARE(rig.boxes.last().icon, MessageBoxes::Icon::Warning);
    for (int row = 1; row <= 2; ++row)
        checkUntouched(rig, row);
    QVERIFY(nothingSent(rig, {1, 2}));

    // No row ticked: still asked, nothing sent.
    rig.tick({});
    // The answer must be queued before the click, because the box is answered while the click is
    // still being handled.
    rig.boxes.answerNext(true);
    QVERIFY(rig.click("cmdCardClear"));
    QCOMPARE(rig.boxes.count(), 2);
    for (int row = 1; row <= 2; ++row)
        checkUntouched(rig, row);
    QVERIFY(nothingSent(rig, {1, 2}));

    // OK: every ticked terminal, no card steps.
    rig.tick({1, 2});
    rig.boxes.answerNext(true);
    QVERIFY(rig.click("cmdCardClear"));
    QCOMPARE(rig.boxes.count(), 3);
    for (int row = 1; row <= 2; ++row) {
        checkBusy(rig, row);
        // Clearing names no card, so the row gets neither test card nor start time, and no retry
        // is armed.
        checkCardSteps(rig, row, QVariant(), QString());
        // checkRequest accepts one request in total, so it would also catch a late one from the
        // two clicks before. The command carries no data.
        checkRequest(rig, row, 0x54, QByteArray());
    }
}

void TestCards::onlyTickedRowsEachWithItsOwnSteps()
{
    // Three rows with the middle one left out show that rows are chosen by their tick and not by
    // their position.
    ConsoleRig rig(3);
    rig.tick({1, 3});
    // A message put there beforehand shows that the command does not even clear a row that is not
    // ticked.
    rig.grid().setTextMatrix(2, frmPellix::colMessage, QStringLiteral("earlier"));
    setField(rig, "txtCard", "100");
    QVERIFY(rig.click("cmdAddCardsBlockToAllChannel"));

    const QString tag = QStringLiteral("DEVP2P_AddCardsBlockToAllChannel|100|0000000000000000|255");
    for (int row : {1, 3}) {
        checkBusy(rig, row);
        checkCardSteps(rig, row, QVariant(100), tag);
        QVERIFY(rig.term(row).waitForRequests(1));
        // The code is enough here; the bytes of this same block are compared in cardCommands.
        QCOMPARE(rig.term(row).requests().at(0).code, 0x66);
    }
    QCOMPARE(rig.cell(2, frmPellix::colMessage), QStringLiteral("earlier"));
    QVERIFY(!rig.fore(2, frmPellix::colMessage).isValid());
    QVERIFY(!rig.grid().rowData(2).isValid());
    QVERIFY(!rig.ctl(2)->TimerEnable().toBool());
    QVERIFY(nothingSent(rig, {2}));
}

void TestCards::refusedCallShowsInTheRow()
{
    // Row 1 has no port, so its element cannot be pointed at it: the row says the
    // command failed and no retry waits for an answer; row 2 is served as usual.
    ConsoleRig rig(2);
    {
        // The braces end the query's life before the window is activated again. The MAC picks out
        // the device of row 1, and row 2 keeps its port.
        QSqlQuery q(ProgramDB());
        q.prepare(QStringLiteral("UPDATE App_Device SET Port = NULL WHERE MAC = ?"));
        q.addBindValue(ConsoleRig::macFor(1));
        QVERIFY(q.exec());
    }
    // Activation has to follow the update and precede the click, so that the window works with the
    // missing port.
    rig.window().OnFormActivate();
    QVERIFY(rig.click("cmdCardGet"));
    // Only the prefix is fixed; the reason after it is left open.
    QVERIFY(rig.cell(1, frmPellix::colMessage).startsWith(QStringLiteral("操作失败：")));
    QCOMPARE(rig.fore(1, frmPellix::colMessage), kColorRed);
    QVERIFY(!rig.ctl(1)->TimerEnable().toBool());
    // The message field names the row as well, so the failure can be traced to its terminal.
    QVERIFY(rig.find<QLineEdit>("txtMsg")->text().startsWith(QStringLiteral("第1行设备：")));
    checkBusy(rig, 2);
    checkCardSteps(rig, 2, QVariant(-1419534894), QStringLiteral("DEVP2P_GetCardAtChannelNo|0|-1419534894"));
    // No field was set, so this is the start state: channel 0 followed by the start card.
    checkRequest(rig, 2, 0x53, hex("00 D2 9D 63 AB"));
    QVERIFY(nothingSent(rig, {1}));
}

void TestCards::armedTimerRaisesTheTag()
{
    // No answer: one interval later the element names the overdue command.
    ConsoleRig rig(1);
    // The spy is connected before the click, so a timer event arriving during the wait for the
    // request is recorded too.
    QSignalSpy timer(rig.ctl(1), &uTandrel::EventTimer);
    QVERIFY(rig.click("cmdGetCardAtAllChannel"));
    QVERIFY(rig.term(1).waitForRequests(1));
    // Three intervals of 1000 ms leave room for a slow machine.
    QVERIFY(timer.wait(3000));
    QCOMPARE(timer.first().at(0).toString(),
             QStringLiteral("DEVP2P_GetCardAtAllChannel|-1419534894"));
}

void TestCards::hiddenPanelsStayHidden()
{
    ConsoleRig rig(1);
    // isVisible() is true only when all parents are shown too. Without the shown window and the
    // two selected pages the checks for hidden widgets would pass whatever the panel did.
    rig.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window()));
    // Show the standard page: its own buttons are visible, the hidden panels are not.
    rig.find<QTabWidget>("SSTabCtrl")->setCurrentIndex(3);
    rig.find<QTabWidget>("Tab3")->setCurrentWidget(rig.find<CardPanel>("CardPanel"));
    // These two visible buttons prove that the page is really on display, which gives the checks
    // for hidden widgets their meaning.
    QVERIFY(rig.find<QWidget>("cmdAddCardToAllChannel")->isVisible());
    QVERIFY(rig.find<QWidget>("cmdAddCardName")->isVisible());
    for (const char *name : {"Frame5", "cmdCardAdd", "txtChannel", "lstTimes", "labTimes",
                             "labSingleChannelNote", "Frame6", "chkTestAddNo"})
        QVERIFY2(!rig.find<QWidget>(QString::fromLatin1(name))->isVisible(), name);
    // Several tests rely on these start values without setting them; their D2 9D 63 AB and
    // -1419534894 come from here. If the start card changes, those rows change with it.
    QCOMPARE(rig.find<QLineEdit>("txtCard")->text(), QStringLiteral("2875432402"));
    QVERIFY(rig.find<QCheckBox>("chkCardPurview")->isChecked());
}

// ---- blacklist bit-list page -------------------------------------------------------------

void TestCards::blockRead_data()
{
    // A block covers 64 cards. Block is card / 64, row is (card % 64) / 8 + 1 and column is card %
    // 8 + 1. Card 100 is in block 1 with 36 left over, hence row 5, column 5.
    QTest::addColumn<QString>("cardText");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("block");

    QTest::newRow("card 100") << "100" << true << 5 << 5 << "01 00 00 00";
    // Card 63 is the last cell of block 0 and card 64 the first of block 1, so the two rows pin
    // the edge between blocks.
    QTest::newRow("card 63") << "63" << true << 8 << 8 << "00 00 00 00";
    QTest::newRow("card 64") << "64" << true << 1 << 1 << "01 00 00 00";
    QTest::newRow("card 95") << "95" << true << 4 << 8 << "01 00 00 00";
    // 2875432402 is 44928631 * 64 + 18. The block number is 02AD8E77 hex, sent low byte first, and
    // 18 falls in row 3, column 3. The card must be treated as unsigned for this.
    QTest::newRow("card 2875432402") << "2875432402" << true << 3 << 3 << "77 8E AD 02";
    // Without a ticked row nothing is sent, but the grid is still reset and marked.
    QTest::newRow("no row ticked") << "100" << false << 5 << 5 << "";
}

void TestCards::blockRead()
{
    QFETCH(QString, cardText);
    QFETCH(bool, ticked);
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QString, block);

    ConsoleRig rig(2);
    if (!ticked)
        rig.tick({});
    auto *grid = rig.find<FlexGrid>("VSFlexGrid1");
    // A ticked cell makes sure that the read really empties old content.
    grid->setTextMatrix(2, 2, QStringLiteral("True"));
    setField(rig, "txtCard", cardText);
    QVERIFY(rig.click("ccmdGetCardsList"));

    // Emptied, relabelled, the asked card's cell current and blue.
    QCOMPARE(grid->rows(), 9);
    QCOMPARE(grid->cols(), 9);
    for (int r = 1; r <= 8; ++r) {
        QCOMPARE(grid->textMatrix(r, 0), QString::number(r));
        for (int c = 1; c <= 8; ++c) {
            QCOMPARE(grid->textMatrix(r, c), QString());
            // Only the asked card's cell may be coloured; a mark left elsewhere would point to the
            // wrong card.
            if (r != row || c != col)
                QVERIFY(!grid->cellBackColor(r, c).isValid());
        }
    }
    QCOMPARE(grid->cellBackColor(row, col), kColorBlue);
    // The current cell matters beyond display: the click handler called at the end of this test
    // works on it.
    QCOMPARE(grid->row(), row);
    QCOMPARE(grid->col(), col);

    for (int r = 1; r <= 2; ++r) {
        if (!ticked) {
            checkUntouched(rig, r);
            QVERIFY(nothingSent(rig, {r}));
            continue;
        }
        checkBusy(rig, r);
        // The card text as typed, no retry.
        checkCardSteps(rig, r, QVariant(cardText), QString());
        // The code is the same 0x63 as in the query at all channels, but the data is the block
        // number instead of the card.
        checkRequest(rig, r, 0x63, hex(block));
    }

    // The blue cell is as empty as the others: a first click clears it, a second ticks it.
    rig.find<BlacklistPanel>("BlacklistPanel")->OnVSFlexGrid1Click();
    QCOMPARE(grid->textMatrix(row, col), QStringLiteral("False"));
    rig.find<BlacklistPanel>("BlacklistPanel")->OnVSFlexGrid1Click();
    QCOMPARE(grid->textMatrix(row, col), QStringLiteral("True"));
    // Ticking and clearing change the text only; the blue mark stays.
    QCOMPARE(grid->cellBackColor(row, col), kColorBlue);
}

void TestCards::blockReadAnswerFillsTheGrid()
{
    ConsoleRig rig(1);
    setField(rig, "txtCard", "100");
    QVERIFY(rig.click("ccmdGetCardsList"));
    QVERIFY(rig.term(1).waitForRequests(1));
    // The answer holds block number 1, eight bytes of bits and a closing FF. The first bit byte FF
    // fills row 1, and the last one, 01, ticks only column 1 of row 8.
    QVERIFY(rig.deliver(1, rig.reply(1, 0x63, 0xFF, "01 00 00 00 FF 00 00 00 00 00 00 01 FF")));

    auto *grid = rig.find<FlexGrid>("VSFlexGrid1");
    for (int c = 1; c <= 8; ++c) {
        QCOMPARE(grid->textMatrix(1, c), QStringLiteral("True"));
        QCOMPARE(grid->textMatrix(5, c), QStringLiteral("False"));
    }
    QCOMPARE(grid->textMatrix(8, 1), QStringLiteral("True"));
    QCOMPARE(grid->textMatrix(8, 2), QStringLiteral("False"));
    // Filling in the answer keeps the mark on card 100, although its own bit is clear.
    QCOMPARE(grid->cellBackColor(5, 5), kColorBlue);
    // The batch download now sends the block just read.
    QVERIFY(rig.click("cmdAddCardsListBlocks"));
    QVERIFY(rig.term(1).waitForRequests(2));
    // The second request is read directly because checkRequest allows only one. It carries the
    // grid just read, but the block number 19 (13 hex) from the start field and not the block 1
    // that was read.
    QCOMPARE(rig.term(1).requests().at(1).bytes.mid(10).toHex(' ').toUpper(),
             QByteArray("01 13 00 00 00 FF 00 00 00 00 00 00 01"));
}

void TestCards::batchBlacklist_data()
{
    // The data is a count byte, the first block number in four bytes, low byte first, and then
    // eight grid bytes per block. Each grid row is one byte, with column 1 as its lowest bit.
    QTest::addColumn<QList<Cell>>("cells");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("data"); // empty: refused with a box, nothing sent

    QTest::newRow("start fields, empty grid") << QList<Cell>{} << "1" << "19"
                                              << "01 13 00 00 00 " + kNoZones;
    // The one grid on the page is sent for each block, so a count of 3 repeats the same eight
    // bytes three times.
    QTest::newRow("cell 1,1 three times")
        << QList<Cell>{{1, 1}} << "3" << "19"
        << "03 13 00 00 00 " + repeat(QStringLiteral("01 00 00 00 00 00 00 00"), 3);
    // Row 2, column 8 is the top bit of the second byte, 80; row 8, column 1 is the lowest bit of
    // the eighth, 01.
    QTest::newRow("cell 2,8 and 8,1") << QList<Cell>{{2, 8}, {8, 1}} << "1" << "0"
                                      << "01 00 00 00 00 00 80 00 00 00 00 00 01";
    // The highest block number accepted; 65537 is refused in the last row of this table.
    QTest::newRow("block 65536 goes") << QList<Cell>{} << "1" << "65536"
                                      << "01 00 00 01 00 " + kNoZones;
    // The upper limit of the count, 32 hex. The data comes to 1 + 4 + 50 * 8 = 405 bytes.
    QTest::newRow("50 blocks") << QList<Cell>{} << "50" << "19"
                               << "32 13 00 00 00 " + repeat(kNoZones, 50);
    QTest::newRow("count 0 refused") << QList<Cell>{} << "0" << "19" << "";
    QTest::newRow("count 51 refused") << QList<Cell>{} << "51" << "19" << "";
    // This count still fits a signed 32-bit number, so the range of 1 to 50 must stop it and not
    // the number check.
    QTest::newRow("huge count refused") << QList<Cell>{} << "2147483647" << "19" << "";
    QTest::newRow("block 65537 refused") << QList<Cell>{} << "1" << "65537" << "";
}

void TestCards::batchBlacklist()
{
    QFETCH(QList<Cell>, cells);
    QFETCH(QString, count);
    QFETCH(QString, first);
    QFETCH(QString, data);

    ConsoleRig rig(2);
    auto *grid = rig.find<FlexGrid>("VSFlexGrid1");
    for (const Cell &c : cells)
        grid->setTextMatrix(c.first, c.second, QStringLiteral("True"));
    setField(rig, "txtBlackListLen", count);
    setField(rig, "txtBlocks", first);
    QVERIFY(rig.click("cmdAddCardsListBlocks"));

    // An empty data column selects the refusal path, so no accepted row may leave it empty.
    if (data.isEmpty()) {
        // What the command cannot take is refused before any row is marked.
        QCOMPARE(rig.boxes.count(), 1);
        QVERIFY(rig.boxes.last().text.startsWith(QStringLiteral("请输入")));
        for (int row = 1; row <= 2; ++row)
            checkUntouched(rig, row);
        QVERIFY(nothingSent(rig, {1, 2}));
        return;
    }
    for (int row = 1; row <= 2; ++row) {
        checkBusy(rig, row);
        // The row records the card from the card field even though the data does not contain it,
        // and no retry is armed.
        checkCardSteps(rig, row, QVariant(-1419534894), QString());
        checkRequest(rig, row, 0x64, hex(data));
    }
    QCOMPARE(rig.boxes.count(), 0);
}

void TestCards::singleCardWithGridBlock_data()
{
    // The data is the card, the eight grid bytes and the rights, FF when ticked and 00 when not.
    QTest::addColumn<bool>("purview");
    QTest::addColumn<bool>("afterBlockRead"); // cells empty
    QTest::addColumn<QList<Cell>>("cells");
    QTest::addColumn<QString>("data");

    QTest::newRow("cell 2,8, rights cleared")
        << false << false << QList<Cell>{{2, 8}}
        << "D2 9D 63 AB 00 80 00 00 00 00 00 00 00";
    // Columns 1 to 8 of row 1 add up to FF, and row 8, column 8 alone gives 80 in the last grid
    // byte.
    QTest::newRow("rows 1 and 8 full, rights ticked")
        << true << false
        << QList<Cell>{{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}, {8, 8}}
        << "D2 9D 63 AB FF 00 00 00 00 00 00 80 FF";
    QTest::newRow("empty cells count as clear")
        << true << true << QList<Cell>{{3, 1}} << "D2 9D 63 AB 00 00 01 00 00 00 00 00 FF";
}

void TestCards::singleCardWithGridBlock()
{
    QFETCH(bool, purview);
    QFETCH(bool, afterBlockRead);
    QFETCH(QList<Cell>, cells);
    QFETCH(QString, data);

    ConsoleRig rig(1);
    if (afterBlockRead) {
        // The read leaves the cells empty instead of "False", and an empty cell must be sent as a
        // clear bit just the same.
        QVERIFY(rig.click("ccmdGetCardsList"));
        QVERIFY(rig.term(1).waitForRequests(1));
        // The read's request has to go, since checkRequest looks at the first one and accepts no
        // second.
        rig.term(1).clear();
    }
    auto *grid = rig.find<FlexGrid>("VSFlexGrid1");
    for (const Cell &c : cells)
        grid->setTextMatrix(c.first, c.second, QStringLiteral("True"));
    rig.find<QCheckBox>("chkCardPurview")->setChecked(purview);
    QVERIFY(rig.click("cmdAddOneCardsListBlock"));

    checkBusy(rig, 1);
    // After a block read the row still holds the card as typed text; this command must replace it
    // with the signed number.
    checkCardSteps(rig, 1, QVariant(-1419534894), QString());
    checkRequest(rig, 1, 0x62, hex(data));
}

// QTEST_MAIN supplies main() with the application object the widgets need. The class is declared
// in a .cpp file, so its moc output has to be included here, after the declaration.
QTEST_MAIN(TestCards)
#include "test_cards.moc"
