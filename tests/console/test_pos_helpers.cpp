// Words, texts and conversions of the consumption settings page and the customer panel.
#include <QTest>

#include <functional>

#include "console/main_window/PosHelpers.h"

using namespace poshelp;

namespace {

// The outcome of a call that may fail: the value as text, or "error <number>".
QString outcome(const std::function<QString()> &call)
{
    // Turning a CallError into text lets one result column hold both values and failures, so a
    // table can mix good and refused input. Any other exception passes through and fails the test.
    try {
        return call();
    } catch (const CallError &e) {
        return QStringLiteral("error %1").arg(e.number);
    }
}

// Expected where a text is no acceptable number, such as letters or a fraction where a whole count
// is needed.
const QString kTypeMismatch = QStringLiteral("error 13");
// Expected where the text is a proper number but outside the range its field can hold.
const QString kOverflow = QStringLiteral("error 6");

QString hex32(qint32 v)
{
    // The unsigned cast gives a word with its top bit set as eight plain digits: -1 becomes
    // FFFFFFFF. Small words are filled up with zeros, so each hex digit keeps its place.
    return QStringLiteral("%1").arg(quint32(v), 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

class TestPosHelpers : public QObject
{
    Q_OBJECT

private slots:
    void workModeWord_data();
    void workModeWord();
    void cardClassWord();
    void passwordCells_data();
    void passwordCells();
    void payCounts_data();
    void payCounts();
    void classValues_data();
    void classValues();
    void limitInCard();
    void thresholds_data();
    void thresholds();
    void readMode_data();
    void readMode();
    void periodEnd_data();
    void periodEnd();
    void periodSecondsFallsBackTo300();
    void validityText_data();
    void validityText();
    void yuanToFen_data();
    void yuanToFen();
    void fenToYuan_data();
    void fenToYuan();
    void cardArgument_data();
    void cardArgument();
};

// The word is a sum of separate parts. workMode adds its own index, posMode 1 adds 64 (1 + 64 =
// 65) and lockMenu adds 256 (2 + 256 = 258). The two rows with all flags differ by 1, just as
// their workMode does.
void TestPosHelpers::workModeWord_data()
{
    QTest::addColumn<int>("workMode");
    QTest::addColumn<int>("posMode");
    QTest::addColumn<bool>("noWRAccount");
    QTest::addColumn<bool>("noWRCard");
    QTest::addColumn<bool>("lockMenu");
    QTest::addColumn<int>("word");

    QTest::newRow("as the page opens") << 1 << 0 << false << false << false << 1;
    QTest::newRow("retail, offline+rt, all flags") << 0 << 2 << true << true << true << 496;
    QTest::newRow("period, offline+rt, all flags") << 1 << 2 << true << true << true << 497;
    QTest::newRow("real-time, period") << 1 << 1 << false << false << false << 65;
    QTest::newRow("numbered, lock only") << 2 << 0 << false << false << true << 258;
    // An index of -1 means no choice and must add nothing; put into the word as it is, it would
    // set every bit.
    QTest::newRow("nothing chosen") << -1 << -1 << false << false << false << 0;
}

void TestPosHelpers::workModeWord()
{
    QFETCH(int, workMode);
    QFETCH(int, posMode);
    QFETCH(bool, noWRAccount);
    QFETCH(bool, noWRCard);
    QFETCH(bool, lockMenu);
    QFETCH(int, word);
    QCOMPARE(posWorkModeWord(workMode, posMode, noWRAccount, noWRCard, lockMenu), word);
}

void TestPosHelpers::cardClassWord()
{
    // Entry i of the list is bit i, so the first and the last give 1 + 128 = 129. The namespace is
    // written out because this slot has the same name and would hide the helper; the other
    // qualified calls in this class need it for the same reason.
    QCOMPARE(poshelp::cardClassWord({true, false, false, false, false, false, false, true}), 129);
    // A list shorter than eight is accepted, and the entries it lacks count as not set.
    QCOMPARE(poshelp::cardClassWord({}), 0);
    QCOMPARE(poshelp::cardClassWord({true, true, true, true, true, true, true, true}), 255);
}

void TestPosHelpers::passwordCells_data()
{
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("shown");

    // True are the cells 1, 2, 5, 6 and 7: 2 + 4 + 32 + 64 + 128 = 230. A number other than 0
    // counts as true, letter case does not matter, and only the empty cell is rewritten, to
    // "False".
    QTest::newRow("truth texts and numbers")
        << QStringList{"", "True", "-1", "0", "False", "1", "true", "2"} << QStringLiteral("230")
        << QStringList{"False", "True", "-1", "0", "False", "1", "true", "2"};
    QTest::newRow("all empty")
        << QStringList(8, QString()) << QStringLiteral("0") << QStringList(8, QStringLiteral("False"));
    // A text that is neither a truth word nor a number stops the whole conversion; it is not read
    // as false.
    QTest::newRow("no truth value")
        << QStringList{"True", "yes", "0", "0", "0", "0", "0", "0"} << kTypeMismatch
        << QStringList{"True", "yes", "0", "0", "0", "0", "0", "0"};
}

void TestPosHelpers::passwordCells()
{
    QFETCH(QStringList, cells);
    QFETCH(QString, result);
    QFETCH(QStringList, shown);
    // The helper takes the cells by reference and may rewrite them, which is why the lambda
    // captures by reference and the cells are compared afterwards, for refused rows too.
    QCOMPARE(outcome([&] { return QString::number(passwordCheckWord(cells)); }), result);
    QCOMPARE(cells, shown);
}

void TestPosHelpers::payCounts_data()
{
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("shown");

    // Each count takes four bits, the first cell in the lowest digit. The 8 in the last cell sets
    // bit 31, so the word is negative as a signed number and is compared as hex.
    QTest::newRow("one to eight, class 7 in the sign digit")
        << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"} << QStringLiteral("87654321")
        << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"};
    // 15, the largest count, gives the digit F in the third place and " 3 " the digit 3 in the
    // fourth. Cells without a number are rewritten to 0, but one that can be read with its blanks
    // stays as typed.
    QTest::newRow("empty and letters become 0")
        << QStringList{"", "abc", "15", " 3 ", "0", "0", "0", "0"} << QStringLiteral("00003F00")
        << QStringList{"0", "0", "15", " 3 ", "0", "0", "0", "0"};
    // 16 needs a fifth bit and would add 1 to the next class, so it is refused and not cut down.
    QTest::newRow("16 would shift the next class")
        << QStringList{"16", "0", "0", "0", "0", "0", "0", "0"} << kOverflow
        << QStringList{"16", "0", "0", "0", "0", "0", "0", "0"};
    QTest::newRow("negative count")
        << QStringList{"0", "-1", "0", "0", "0", "0", "0", "0"} << kOverflow
        << QStringList{"0", "-1", "0", "0", "0", "0", "0", "0"};
    // 1.5 is a number but no whole count. It is refused, whereas letters in the same cell would
    // become 0.
    QTest::newRow("fraction of a count")
        << QStringList{"1.5", "0", "0", "0", "0", "0", "0", "0"} << kTypeMismatch
        << QStringList{"1.5", "0", "0", "0", "0", "0", "0", "0"};
}

void TestPosHelpers::payCounts()
{
    QFETCH(QStringList, cells);
    QFETCH(QString, result);
    QFETCH(QStringList, shown);
    QCOMPARE(outcome([&] { return hex32(payCountsWord(cells)); }), result);
    QCOMPARE(cells, shown);
}

// Shows what `emptyIsZero` changes: empty and blank cells become 0 with it and are refused without
// it. Letters are refused even when it is set.
void TestPosHelpers::classValues_data()
{
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<bool>("emptyIsZero");
    QTest::addColumn<QString>("result");

    QTest::newRow("price row, blanks are 0")
        << QStringList{"100", "110", "111", "103", "", "  ", "", "0"} << true
        << QStringLiteral("100 110 111 103 0 0 0 0");
    QTest::newRow("price row, letters refused")
        << QStringList{"100", "1x", "", "", "", "", "", ""} << true << kTypeMismatch;
    QTest::newRow("limits, empty refused")
        << QStringList{"0", "0", "", "0", "0", "0", "0", "0"} << false << kTypeMismatch;
    // 2147483648 is one more than the largest signed 32-bit value; the last row holds that largest
    // value itself and passes.
    QTest::newRow("limits, beyond 32 bits")
        << QStringList{"0", "2147483648", "0", "0", "0", "0", "0", "0"} << false << kOverflow;
    // A fraction of zeros is still a whole number, so "5000.00" gives 5000. Negative values pass
    // through as they are.
    QTest::newRow("limits, whole with zero fraction")
        << QStringList{"5000.00", "-1", "0", "0", "0", "0", "0", "2147483647"} << false
        << QStringLiteral("5000 -1 0 0 0 0 0 2147483647");
}

void TestPosHelpers::classValues()
{
    QFETCH(QStringList, cells);
    QFETCH(bool, emptyIsZero);
    QFETCH(QString, result);
    QCOMPARE(outcome([&] {
                 QStringList out;
                 // The values are joined with blanks so that the whole list, its length and order
                 // included, is compared as one text.
                 for (int v : poshelp::classValues(cells, emptyIsZero, QStringLiteral("grid")))
                     out << QString::number(v);
                 return out.join(QLatin1Char(' '));
             }),
             result);
}

void TestPosHelpers::limitInCard()
{
    QCOMPARE(limitInCardText({true, false, false, false}), QStringLiteral("01000000"));
    // The second and fourth flags give 2 + 8 = 0x0A. The text has the lowest byte first, so the
    // flags are in the first two digits and six zeros follow.
    QCOMPARE(limitInCardText({false, true, false, true}), QStringLiteral("0A000000"));
    QCOMPARE(limitInCardText({}), QStringLiteral("00000000"));
}

void TestPosHelpers::thresholds_data()
{
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("shown");

    // The first box is the lowest byte. Read from the right, 000A000A is 10, 0, 10, 0, the order
    // in which the boxes stand.
    QTest::newRow("initial") << QStringList{"10", "0", "10", "0"} << QStringLiteral("000A000A")
                             << QStringList{"10", "0", "10", "0"};
    QTest::newRow("all 255") << QStringList{"255", "255", "255", "255"}
                             << QStringLiteral("FFFFFFFF")
                             << QStringList{"255", "255", "255", "255"};
    // 1 in the second box gives 0x100 and 128 in the fourth gives 0x80000000, which makes the word
    // negative. Letters and the empty box count as 0 and are rewritten to "0".
    QTest::newRow("letters become 0") << QStringList{"ab", "1", "", "128"}
                                      << QStringLiteral("80000100")
                                      << QStringList{"0", "1", "0", "128"};
    // 256 would run over into the next box's byte. The refusal leaves the box as typed.
    QTest::newRow("256 refused") << QStringList{"256", "0", "0", "0"} << kOverflow
                                 << QStringList{"256", "0", "0", "0"};
}

void TestPosHelpers::thresholds()
{
    QFETCH(QStringList, boxes);
    QFETCH(QString, result);
    QFETCH(QStringList, shown);
    QCOMPARE(outcome([&] { return hex32(thresholdWord(boxes)); }), result);
    QCOMPARE(boxes, shown);
}

void TestPosHelpers::readMode_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("autoAndLocal");
    QTest::addColumn<QString>("custom");
    QTest::addColumn<bool>("allFour");
    QTest::addColumn<QString>("result");

    QTest::newRow("initial") << 0 << true << "0" << false << QStringLiteral("00000020");
    // 0x20 for `autoAndLocal` plus index 2 is 0x22, 5 in the second byte adds 0x0500, and the four
    // switches add 0x0F0000.
    QTest::newRow("custom B, 5, all four") << 2 << true << "5" << true << QStringLiteral("000F0522");
    // 255 just fills the second byte; the low byte is index 1 alone, as `autoAndLocal` is off.
    QTest::newRow("custom 255") << 1 << false << "255" << false << QStringLiteral("0000FF01");
    QTest::newRow("custom 256 refused") << 0 << false << "256" << false << kOverflow;
    QTest::newRow("custom letters refused") << 0 << false << "x" << false << kTypeMismatch;
}

void TestPosHelpers::readMode()
{
    QFETCH(int, index);
    QFETCH(bool, autoAndLocal);
    QFETCH(QString, custom);
    QFETCH(bool, allFour);
    QFETCH(QString, result);
    QCOMPARE(outcome([&] {
                 // One column feeds all four switches, so the rows see their bits only together,
                 // as 0 or 0x0F0000.
                 return hex32(readModeWord(index, autoAndLocal, custom, allFour, allFour, allFour,
                                           allFour));
             }),
             result);
}

void TestPosHelpers::periodEnd_data()
{
    QTest::addColumn<int>("begin");
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<QString>("result");

    QTest::newRow("whole") << 1000 << "30" << QStringLiteral("1030");
    // 100 + 30.5 = 130.5 goes to the even neighbour 130.
    QTest::newRow("half to even, down") << 100 << "30.5" << QStringLiteral("130");
    // 101 + 30.5 = 131.5 goes to 132. Rounding the length first would give 30 and an end of 131,
    // so the pair of rows fixes that the sum is rounded and not the length.
    QTest::newRow("half to even, up") << 101 << "30.5" << QStringLiteral("132");
    QTest::newRow("above half") << 100 << "0.51" << QStringLiteral("101");
    // The sum is 99.5 and goes up to the even 100; the next two rows, 98.8 and 98.3, go to the
    // nearest whole number.
    QTest::newRow("negative half") << 100 << "-0.5" << QStringLiteral("100");
    QTest::newRow("negative below half") << 100 << "-1.2" << QStringLiteral("99");
    QTest::newRow("negative above half") << 100 << "-1.7" << QStringLiteral("98");
    // 2147483600 + 100 = 2147483700 passes the largest signed 32-bit value by 53.
    QTest::newRow("end past 32 bits") << 2147483600 << "100" << kOverflow;
    // Twenty digits are more than a 64-bit integer holds. The text is still a number, so the
    // result is an overflow and not a type mismatch.
    QTest::newRow("huge length") << 0 << "99999999999999999999" << kOverflow;
}

void TestPosHelpers::periodEnd()
{
    QFETCH(int, begin);
    QFETCH(QString, seconds);
    QFETCH(QString, result);
    QString text = seconds;
    // Works on a copy because periodSeconds may rewrite its argument. The check after it makes
    // sure that a text holding a number is left exactly as typed.
    const DecimalText length = periodSeconds(text);
    QCOMPARE(text, seconds);
    QCOMPARE(outcome([&] { return QString::number(poshelp::periodEnd(begin, length)); }), result);
}

// A text without a number becomes 300 in both places, in the returned length and in the caller's
// text, so that what is shown and what is used agree.
void TestPosHelpers::periodSecondsFallsBackTo300()
{
    QString text = QStringLiteral("abc");
    const DecimalText length = periodSeconds(text);
    QCOMPARE(text, QStringLiteral("300"));
    QCOMPARE(poshelp::periodEnd(0, length), 300);
}

void TestPosHelpers::validityText_data()
{
    QTest::addColumn<int>("begin");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("text");

    // Begin and end follow each other as eight digits each, with the byte pairs of each value in
    // reverse: 65A03C40 becomes 403CA065.
    QTest::newRow("pairs reversed") << 0x65A03C40 << 0x65A03C5E << "403CA0655E3CA065";
    // 5 and 35 (0x23) still fill eight digits each; without the zeros the second value would not
    // start at the ninth digit.
    QTest::newRow("leading zeros kept") << 5 << 35 << "0500000023000000";
    QTest::newRow("negative begin") << -1 << 0 << "FFFFFFFF00000000";
}

void TestPosHelpers::validityText()
{
    QFETCH(int, begin);
    QFETCH(int, end);
    QFETCH(QString, text);
    QCOMPARE(poshelp::validityText(begin, end), text);
    QCOMPARE(validityRights(false, false), 0);
    // 17 is 0x11: each of the two switches has its own hex digit.
    QCOMPARE(validityRights(true, true), 17);
}

void TestPosHelpers::yuanToFen_data()
{
    QTest::addColumn<QString>("yuan");
    QTest::addColumn<qint64>("fen");
    QTest::addColumn<bool>("ok");

    QTest::newRow("fraction one digit") << "12.5" << qint64(1250) << true;
    QTest::newRow("two digits") << "0.05" << qint64(5) << true;
    // More than two decimals are accepted as long as the surplus ones are zeros.
    QTest::newRow("trailing zeros") << "1.230" << qint64(123) << true;
    QTest::newRow("whole, negative") << "-3" << qint64(-300) << true;
    QTest::newRow("0.1 + 0.2 exactly") << "0.30" << qint64(30) << true;
    // 9223372036854775 is odd and above 2^53, so a double could not hold it. The row fails if the
    // conversion goes through floating point.
    QTest::newRow("large") << "92233720368547.75" << qint64(9223372036854775LL) << true;
    QTest::newRow("leading point, blanks") << " .7 " << qint64(70) << true;
    // Half a fen is refused and not rounded, so an amount is never changed silently.
    QTest::newRow("fraction of a fen") << "0.005" << qint64(0) << false;
    QTest::newRow("letters") << "12a" << qint64(0) << false;
    QTest::newRow("empty") << "" << qint64(0) << false;
    // The yuan amount itself fits 64 bits, but a hundred times as much does not, so the limit has
    // to be checked on the fen.
    QTest::newRow("beyond 64 bits") << "99999999999999999" << qint64(0) << false;
}

void TestPosHelpers::yuanToFen()
{
    QFETCH(QString, yuan);
    QFETCH(qint64, fen);
    QFETCH(bool, ok);
    const std::optional<qint64> got = yuanTextToFen(yuan);
    QCOMPARE(got.has_value(), ok);
    // An empty optional must not be read, so refused rows stop at has_value() and the 0 in their
    // fen column is not used.
    if (ok)
        QCOMPARE(*got, fen);
}

void TestPosHelpers::fenToYuan_data()
{
    QTest::addColumn<qint64>("fen");
    QTest::addColumn<QString>("yuan");

    QTest::newRow("1234") << qint64(1234) << "12.34";
    // -50 / 100 is 0 in whole numbers and has no sign, so the minus must come from the fen amount
    // itself.
    QTest::newRow("-50") << qint64(-50) << "-0.50";
    QTest::newRow("0") << qint64(0) << "0.00";
    QTest::newRow("5") << qint64(5) << "0.05";
    // The most negative value has no positive counterpart in qint64, so a plain negation before
    // formatting would overflow.
    QTest::newRow("most negative") << std::numeric_limits<qint64>::min()
                                   << "-92233720368547758.08";
}

void TestPosHelpers::fenToYuan()
{
    QFETCH(qint64, fen);
    QFETCH(QString, yuan);
    QCOMPARE(fenToYuanText2(fen), yuan);
}

void TestPosHelpers::cardArgument_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");

    // From 2^31 on, 2^32 is taken away once, so that an unsigned card number fits the signed
    // argument with the same bits: 2875432402 - 4294967296 = -1419534894.
    QTest::newRow("above 2^31") << "2875432402" << QStringLiteral("-1419534894");
    QTest::newRow("all ones") << "4294967295" << QStringLiteral("-1");
    QTest::newRow("2^31") << "2147483648" << QStringLiteral("-2147483648");
    // 2^32 itself is reduced to 0 and accepted, not refused.
    QTest::newRow("2^32") << "4294967296" << QStringLiteral("0");
    QTest::newRow("blanks") << " 12 " << QStringLiteral("12");
    QTest::newRow("half to even down") << "2.5" << QStringLiteral("2");
    QTest::newRow("half to even up") << "3.5" << QStringLiteral("4");
    // The value is already above 2^31 - 1 before rounding, so 2^32 is taken away first:
    // -2147483648.6, which rounds to -2147483649 and is out of range. Rounding first would have
    // given a valid 2147483647.
    QTest::newRow("just above 2^31-1, reduced then out") << "2147483647.4" << kOverflow;
    // The reduction happens only once: 6442450944 - 4294967296 = 2147483648 is still too large.
    QTest::newRow("beyond once reduced") << "6442450944" << kOverflow;
    QTest::newRow("no number") << "abc" << kTypeMismatch;
    QTest::newRow("empty") << "" << kTypeMismatch;
}

void TestPosHelpers::cardArgument()
{
    QFETCH(QString, text);
    QFETCH(QString, result);
    QCOMPARE(outcome([&] {
                 return QString::number(cardArgumentFromText(text, QStringLiteral("卡号")));
             }),
             result);
}

// The helpers work on texts and numbers alone, so an application object without a GUI is enough
// and the test needs no display.
QTEST_GUILESS_MAIN(TestPosHelpers)
#include "test_pos_helpers.moc"
