// Record decoding, the checks, the date repair of stored frames and the F1 export, as
// functions over a temporary record database.

#include <QtTest>

#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

#include "console/store/F1Export.h"
#include "console/store/RecordAnalysis.h"
#include "console/store/modADO.h"
#include "tests/console/test_analysis_support.h"

using namespace analysis_test;

// serialAndBalance_data uses QList<DataPosRow> as a test column, and QtTest columns need a
// registered metatype. The macro has to stand at global scope, ahead of that use.
Q_DECLARE_METATYPE(DataPosRow)

namespace {

// Flattens a row to text so that one list comparison covers all its values and a failure shows
// which one differs. The order matters to the expected lists below; a mark's column number in
// these tests is the position here plus one, for example RecordNo at position 9 and column 10.
QStringList fieldsOf(const DataPosRow &r)
{
    return {QString::number(r.UDPReceiveID), r.MAC, QString::number(r.NodeID), QString::number(r.CardID),
            r.DayTime, QString::number(r.AccountFen), QString::number(r.PosPayFen), QString::number(r.PosNo),
            QString::number(r.PosTimes), QString::number(r.RecordNo), QString::number(r.Status)};
}

// Writes marks as row:column:colour in the order the check produced them, so the tests pin that
// order too. A yellow mark in the second row at column 10 reads "1:10:Y"; rows count from 0.
QString marksText(const QList<CellMark> &marks)
{
    QStringList out;
    for (const CellMark &m : marks) {
        const char *colour = m.colour == MarkColour::Yellow ? "Y" : m.colour == MarkColour::Green ? "G" : "R";
        out << QStringLiteral("%1:%2:%3").arg(m.row).arg(m.column).arg(QLatin1String(colour));
    }
    return out.join(QLatin1Char(' '));
}

// A row for the record-number and date checks, with the other fields left at their defaults. The
// default time lies inside the range that dates() checks.
DataPosRow row(int recordNo, const QString &dayTime = QStringLiteral("2012-05-01 10:00:00"))
{
    DataPosRow r;
    r.RecordNo = recordNo;
    r.DayTime = dayTime;
    r.MAC = kMac;
    return r;
}

// A row for the serial and balance checks. Amounts are in hundredths, so 10000 stands for 100.00,
// and they are 64 bits wide to let the tests pass extreme values.
DataPosRow cardRow(int posNo, qint64 accountFen, qint64 payFen, int status = 0)
{
    DataPosRow r;
    r.PosNo = posNo;
    r.AccountFen = accountFen;
    r.PosPayFen = payFen;
    r.Status = status;
    return r;
}

// Decodes and stores every frame as an analysis without a filter does.
QList<qint64> storeAndDecode(const QStringList &frames)
{
    QList<qint64> ids;
    for (const QString &f : frames) {
        qint64 id = 0;
        // An empty list tells the caller that storing failed, which is why the tests compare the
        // number of ids first.
        if (!InsertUDPReceive(f, &id))
            return {};
        // The id is kept even when the frame yields no record, so ids line up with frames by
        // index.
        ids << id;
        StoredFrameDecode d;
        DecodeStoredFrame(f, d);
        if (const auto r = DataPosRowFromDecode(id, d))
            InsertDataPos(*r);
    }
    return ids;
}

} // namespace

// Each data row runs between its own init and cleanup, so a test can count on an empty database,
// while the _data functions run before init and must not touch it. Expected values are literal
// digits rather than results of the code under test wherever the layout itself is being checked.
class TestAnalysisLogic : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void decodeIntoDataPos_data();
    void decodeIntoDataPos();
    void analyseFilter_data();
    void analyseFilter();
    void recordNumbers_data();
    void recordNumbers();
    void dates_data();
    void dates();
    void serialAndBalance_data();
    void serialAndBalance();
    void frameDate_data();
    void frameDate();
    void dateRepairRewritesStoredFrames();
    void queriesFilterAndOrder();

    void f1Line_data();
    void f1Line();
    void f1FileLine_data();
    void f1FileLine();
    void f1FileName_data();
    void f1FileName();

private:
    // Holds the database folder for one test run; replaced in init and removed in cleanup.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestAnalysisLogic::init()
{
    // A new folder for every run keeps rows stored by one case from being read by the next, which
    // the exact row counts below rely on.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QString error;
    QVERIFY2(OpenDB(m_dir->path(), &error), qPrintable(error));
}

void TestAnalysisLogic::cleanup()
{
    // The connection is closed before the folder is deleted, since a platform such as Windows does
    // not let an open database file be removed.
    ProgramDB().close();
    m_dir.reset();
}

// Expected lists follow the order of fieldsOf. The leading "7" is the id that the test hands to
// DataPosRowFromDecode, not something read from the frame.
void TestAnalysisLogic::decodeIntoDataPos_data()
{
    QTest::addColumn<QString>("frameText");
    // The DataPos values, or empty for no record.
    QTest::addColumn<QStringList>("expected");

    // The base record for the cases below, which copy it and change only what they test. Channel
    // 0x11 comes out as node 17 and status 0x80 as 128.
    Pos pos;
    pos.index = 24;
    pos.channel = 0x11;
    pos.card = 1234;
    pos.dayTime = QStringLiteral("2012-03-05 07:08:09");
    pos.status = 0x80;
    pos.accountFen = 10000;
    pos.payFen = 550;
    pos.posNo = 5;
    pos.reserved = 42;
    QTest::newRow("POS: reserved field is the record number")
        << posFrame(pos)
        << QStringList{"7", kMac, "17", "1234", "2012-03-05 07:08:09", "10000", "550", "5", "0", "42", "128"};

    // Status 0x81 has bit 0 set, so the amount 550 is stored as -550, while the balance keeps its
    // sign.
    Pos refund = pos;
    refund.status = 0x81;
    QTest::newRow("POS: status bit 0 stores a negative amount")
        << posFrame(refund)
        << QStringList{"7", kMac, "17", "1234", "2012-03-05 07:08:09", "10000", "-550", "5", "0", "42", "129"};

    // Both fields are signed 32-bit values: four FF bytes must read as -1, not as 4294967295.
    Pos negative = pos;
    negative.card = -1;
    negative.accountFen = -20;
    QTest::newRow("POS: card FF FF FF FF and negative balance")
        << posFrame(negative)
        << QStringList{"7", kMac, "17", "-1", "2012-03-05 07:08:09", "-20", "550", "5", "0", "42", "128"};

    // Index 24 and number 3 differ on purpose, so the cases show which of the two fields became
    // the record number. Access records carry no money, hence the zeros for balance, amount and
    // serial.
    Access access;
    access.index = 24;
    access.channel = 2;
    access.card = 99;
    access.dayTime = QStringLiteral("2012-12-31 23:59:59");
    access.status = 0x0D;
    access.number = 3;
    QTest::newRow("access 04: status 0D stored as 13, record number from the last field")
        << accessFrame(access, QStringLiteral("04"))
        << QStringList{"7", kMac, "2", "99", "2012-12-31 23:59:59", "0", "0", "0", "0", "3", "13"};
    QTest::newRow("access 02: record number from the last field")
        << accessFrame(access, QStringLiteral("02"))
        << QStringList{"7", kMac, "2", "99", "2012-12-31 23:59:59", "0", "0", "0", "0", "3", "13"};
    // Type 01 takes 24 from the index, where types 02 and 04 take 3 from the last field.
    QTest::newRow("access 01: record number is the record index")
        << accessFrame(access, QStringLiteral("01"))
        << QStringList{"7", kMac, "2", "99", "2012-12-31 23:59:59", "0", "0", "0", "0", "24", "13"};
    // The data is the valid POS data from above, so the code 0B alone is what rejects the record.
    QTest::newRow("power-time 0B: no record") << frame(QStringLiteral("0B"), posData(pos)) << QStringList{};
    QTest::newRow("device type 03: no record") << accessFrame(access, QStringLiteral("03")) << QStringList{};
    QTest::newRow("lower-case 0a: no record") << frame(QStringLiteral("0a"), posData(pos)) << QStringList{};
    // Characters 4 and 5 of the data hold the channel; G is no hex digit, so the whole record is
    // dropped instead of being stored with a zero channel.
    QTest::newRow("POS channel not hex: no record")
        << frame(QStringLiteral("0A"), posData(pos).replace(4, 2, QStringLiteral("G1"))) << QStringList{};
    // The amount starts at character 40 of the data, so this cut leaves every field before it
    // complete and still gives no record.
    QTest::newRow("POS data ends before the amount")
        << frame(QStringLiteral("0A"), posData(pos).left(40)) << QStringList{};
    QTest::newRow("not a frame") << QStringLiteral("HEADXY") << QStringList{};
}

// Checks the decoded row first and then its way through the database, so a failure shows which of
// the two steps changed a value.
void TestAnalysisLogic::decodeIntoDataPos()
{
    QFETCH(QString, frameText);
    QFETCH(QStringList, expected);

    StoredFrameDecode d;
    DecodeStoredFrame(frameText, d);
    // The id is passed through unchanged; any number would do here because nothing is stored yet.
    const auto r = DataPosRowFromDecode(7, d);
    QCOMPARE(r.has_value(), !expected.isEmpty());
    if (!r)
        return;
    QCOMPARE(fieldsOf(*r), expected);

    // The database takes the row as it is, and gives it back unchanged.
    qint64 id = 0;
    QVERIFY(InsertUDPReceive(frameText, &id));
    // The row now takes the id of the frame just stored, in place of the made-up 7.
    DataPosRow stored = *r;
    stored.UDPReceiveID = id;
    QString error;
    QVERIFY2(InsertDataPos(stored, &error), qPrintable(error));
    QList<DataPosRow> rows;
    QVERIFY(ReadAllDataPos(&rows));
    // Exactly one row, because the database was created for this data row alone.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(fieldsOf(rows[0]), fieldsOf(stored));
}

// The tested row has kMac and card -5. The MAC is compared as exact text, but the card text is
// read as a number, so blanks around it do no harm.
void TestAnalysisLogic::analyseFilter_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("kept");

    QTest::newRow("MAC equal") << "MAC" << kMac << true;
    QTest::newRow("MAC other") << "MAC" << "0012A1B2C3D5" << false;
    QTest::newRow("MAC compared case-sensitively") << "MAC" << kMac.toLower() << false;
    QTest::newRow("MAC with blanks is another text") << "MAC" << " " + kMac << false;
    QTest::newRow("card equal") << "CardID" << "-5" << true;
    QTest::newRow("card with blanks around") << "CardID" << " -5 " << true;
    QTest::newRow("card other") << "CardID" << "5" << false;
    QTest::newRow("card text no number") << "CardID" << "abc" << false;
    QTest::newRow("card empty") << "CardID" << "" << false;
    // 4294967291 is 2^32 - 5 and would turn into -5 if it were cut to 32 bits, so it must be
    // refused rather than matched.
    QTest::newRow("card beyond 32 bits") << "CardID" << "4294967291" << false;
    QTest::newRow("no filter") << "" << "anything" << true;
    // The kind is case-sensitive as well: "mac" is not "MAC", so it filters nothing and the row is
    // kept.
    QTest::newRow("other kind, no filter") << "mac" << "x" << true;
}

void TestAnalysisLogic::analyseFilter()
{
    QFETCH(QString, kind);
    QFETCH(QString, value);
    QFETCH(bool, kept);
    DataPosRow r;
    r.MAC = kMac;
    r.CardID = -5;
    QCOMPARE(PassesAnalyseFilter(kind, value, r), kept);
}

// Each neighbouring pair must rise by exactly 1. A pair that does not counts once and marks both
// of its rows in column 10, so 5 6 8 marks rows 1 and 2.
void TestAnalysisLogic::recordNumbers_data()
{
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<int>("count");

    QTest::newRow("5 6 8: one gap") << QList<int>{5, 6, 8} << "1:10:Y 2:10:Y" << 1;
    // The numbers do not wrap at 16 bits: 0 after 65535 counts as an error like any other step.
    QTest::newRow("65535 then 0 is a gap") << QList<int>{65535, 0} << "0:10:Y 1:10:Y" << 1;
    QTest::newRow("contiguous") << QList<int>{1, 2, 3, 4} << "" << 0;
    QTest::newRow("repeated number") << QList<int>{7, 7} << "0:10:Y 1:10:Y" << 1;
    // Row 1 ends the first bad pair and starts the second, so it is marked twice; marks are not
    // merged.
    QTest::newRow("two gaps share a row") << QList<int>{1, 3, 5} << "0:10:Y 1:10:Y 1:10:Y 2:10:Y" << 2;
    // Adding 1 to 2147483647 overflows an int, so the comparison must not be done by a plain
    // 32-bit addition.
    QTest::newRow("largest number, no overflow") << QList<int>{2147483647, 2147483647} << "0:10:Y 1:10:Y" << 1;
    QTest::newRow("one record") << QList<int>{9} << "" << 0;
    QTest::newRow("none") << QList<int>{} << "" << 0;
}

void TestAnalysisLogic::recordNumbers()
{
    QFETCH(QList<int>, numbers);
    QFETCH(QString, marks);
    QFETCH(int, count);
    QList<DataPosRow> rows;
    for (int n : numbers)
        rows << row(n);
    const RecordNoCheck c = CheckRecordNumbers(rows);
    QCOMPARE(marksText(c.marks), marks);
    QCOMPARE(c.count, count);
    QCOMPARE(RecordNoErrorText(c.count), QStringLiteral("记录号错: ") + QString::number(count));
}

// The range is 2012-01-01 to 2012-12-31 with both days included in full. A repair sets a suspect
// row to one second after the row above it, and the count covers suspect rows whether or not they
// could be repaired.
void TestAnalysisLogic::dates_data()
{
    QTest::addColumn<QStringList>("dayTimes");
    QTest::addColumn<bool>("repair");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("shown");    // DayTime of every row afterwards
    QTest::addColumn<QList<int>>("repairedRows");

    // The first and third times are the last and first second inside the range; the other two miss
    // it by one second.
    const QStringList edge{"2012-12-31 23:59:59", "2013-01-01 00:00:00", "2012-01-01 00:00:00",
                           "2011-12-31 23:59:59"};
    QTest::newRow("range edges, no repair")
        << edge << false << "1:5:Y 3:5:Y" << 2 << edge << QList<int>{};

    // Row 2 builds on the already repaired row 1, not on its old 2099 date: 10:00:00 leads to
    // 10:00:01 and then 10:00:02.
    const QStringList run{"2012-05-01 10:00:00", "2099-01-01 00:00:00", "2099-01-01 00:00:00"};
    QTest::newRow("repair: a run after a good record counts on")
        << run << true << "1:5:Y 2:5:Y" << 2
        << QStringList{"2012-05-01 10:00:00", "2012-05-01 10:00:01", "2012-05-01 10:00:02"} << QList<int>{1, 2};
    // With nothing above to count from, row 0 is marked but keeps its date. Row 1 is in range, so
    // the bad date above does not affect it.
    QTest::newRow("repair: first record has no record above")
        << QStringList{"2099-01-01 00:00:00", "2012-05-01 10:00:00"} << true << "0:5:Y" << 1
        << QStringList{"2099-01-01 00:00:00", "2012-05-01 10:00:00"} << QList<int>{};
    // The repaired time is 2013-01-01, which is itself outside the range. It is still written, and
    // the row counts only once.
    QTest::newRow("repair: crossing midnight and year")
        << QStringList{"2012-12-31 23:59:59", "2000-01-01 00:00:00"} << true << "1:5:Y" << 1
        << QStringList{"2012-12-31 23:59:59", "2013-01-01 00:00:00"} << QList<int>{1};
    // One second after 2255-12-31 23:59:59 falls in 2256, but the frame's year byte ends at 2000 +
    // 255. Row 1 is therefore marked without a repair, and row 0 has no row above.
    QTest::newRow("repair: a date the frame cannot hold is not written")
        << QStringList{"2255-12-31 23:59:59", "2255-12-31 23:59:59"} << true << "0:5:Y 1:5:Y" << 2
        << QStringList{"2255-12-31 23:59:59", "2255-12-31 23:59:59"} << QList<int>{};
    QTest::newRow("all inside") << QStringList{"2012-06-01 12:00:00"} << true << "" << 0
                                << QStringList{"2012-06-01 12:00:00"} << QList<int>{};
}

void TestAnalysisLogic::dates()
{
    QFETCH(QStringList, dayTimes);
    QFETCH(bool, repair);
    QFETCH(QString, marks);
    QFETCH(int, count);
    QFETCH(QStringList, shown);
    QFETCH(QList<int>, repairedRows);

    QList<DataPosRow> rows;
    for (int i = 0; i < dayTimes.size(); ++i) {
        rows << row(i, dayTimes[i]);
        // Ids start at 100 so that they cannot be confused with row indexes when the repairs are
        // compared.
        rows.back().UDPReceiveID = 100 + i;
    }
    // CheckDates changes the rows it is given when it repairs, so the displayed times are read
    // from the same list afterwards.
    const DateCheck c = CheckDates(rows, QDate(2012, 1, 1), QDate(2012, 12, 31), repair);
    QCOMPARE(marksText(c.marks), marks);
    QCOMPARE(c.count, count);
    QStringList got;
    for (const DataPosRow &r : rows)
        got << r.DayTime;
    QCOMPARE(got, shown);
    QList<int> repaired;
    for (const DateRepair &rep : c.repairs) {
        repaired << rep.row;
        // A repair must name both the grid row and the stored frame that belongs to it, and its
        // new time must equal the one now shown in that row.
        QCOMPARE(rep.UDPReceiveID, qint64(100 + rep.row));
        QCOMPARE(DBDateTimeText(rep.newDayTime), shown[rep.row]);
    }
    QCOMPARE(repaired, repairedRows);
    QCOMPARE(SuspectDateText(c.count), QStringLiteral("可疑记录: ") + QString::number(count));
}

// Two checks run over each neighbouring pair. A serial gap puts one green mark on the earlier row,
// column 8; a wrong balance puts red marks on both balances, column 6, and on the later amount,
// column 7.
void TestAnalysisLogic::serialAndBalance_data()
{
    QTest::addColumn<QList<DataPosRow>>("rows");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<int>("serials");
    QTest::addColumn<int>("balances");

    QTest::newRow("serials 10 11 13, bit 0 clear")
        << QList<DataPosRow>{cardRow(10, 1000, 0), cardRow(11, 1000, 0), cardRow(13, 1000, 0)}
        << "1:8:G" << 1 << 0;
    // The same serials as above, but status bit 0 on the later record exempts the pair from the
    // serial check.
    QTest::newRow("serials 10 11 13, bit 0 set on the later record")
        << QList<DataPosRow>{cardRow(10, 1000, 0), cardRow(11, 1000, 0), cardRow(13, 1000, 0, 1)}
        << "" << 0 << 0;
    QTest::newRow("serial 65535 then 0 is a gap")
        << QList<DataPosRow>{cardRow(65535, 1000, 0), cardRow(0, 1000, 0)} << "0:8:G" << 1 << 0;
    QTest::newRow("balance 100.00 less 5.50 is 94.50")
        << QList<DataPosRow>{cardRow(1, 10000, 0), cardRow(2, 9450, 550)} << "" << 0 << 0;
    // The later balance must be the earlier one less the later amount: 10000 - 550 = 9450, so 9400
    // fails.
    QTest::newRow("balance 100.00 less 5.50 is not 94.00")
        << QList<DataPosRow>{cardRow(1, 10000, 0), cardRow(2, 9400, 550)}
        << "0:6:R 1:6:R 1:7:R" << 0 << 1;
    // Subtracting a negative amount adds it: 10000 - (-550) = 10550.
    QTest::newRow("refund: negative amount makes the balance grow")
        << QList<DataPosRow>{cardRow(1, 10000, 0), cardRow(2, 10550, -550, 1)} << "" << 0 << 0;
    // Serial 3 follows 1 and 9000 is not 9450, so both checks report the pair, the serial mark
    // coming first.
    QTest::newRow("serial and balance on the same pair")
        << QList<DataPosRow>{cardRow(1, 10000, 0), cardRow(3, 9000, 550)}
        << "0:8:G 0:6:R 1:6:R 1:7:R" << 1 << 1;
    // -2147483648 - 2147483647 is -4294967295, which only fits in more than 32 bits; the check
    // must compute it there.
    QTest::newRow("extreme amounts do not overflow")
        << QList<DataPosRow>{cardRow(1, -2147483648LL, 0), cardRow(2, 2147483647LL, 2147483647LL)}
        << "0:6:R 1:6:R 1:7:R" << 0 << 1;
    QTest::newRow("one record") << QList<DataPosRow>{cardRow(1, 5, 5)} << "" << 0 << 0;
}

void TestAnalysisLogic::serialAndBalance()
{
    QFETCH(QList<DataPosRow>, rows);
    QFETCH(QString, marks);
    QFETCH(int, serials);
    QFETCH(int, balances);
    const AccountCheck c = CheckSerialAndBalance(rows);
    QCOMPARE(marksText(c.marks), marks);
    QCOMPARE(c.serialCount, serials);
    QCOMPARE(c.balanceCount, balances);
    QCOMPARE(SerialErrorText(serials), QStringLiteral("卡流水错: ") + QString::number(serials));
    QCOMPARE(BalanceErrorText(balances), QStringLiteral("记账错误: ") + QString::number(balances));
}

// The date is six bytes written as twelve hex digits: year less 2000, month, day, hour, minute,
// second. For example, 2012-05-01 10:00:01 becomes 0C 05 01 0A 00 01.
void TestAnalysisLogic::frameDate_data()
{
    QTest::addColumn<QString>("frameText");
    QTest::addColumn<QString>("dayTime");
    QTest::addColumn<QString>("expected"); // empty: nothing written

    Pos p;
    p.dayTime = QStringLiteral("2099-01-01 00:00:00");
    const QString f = posFrame(p);
    // Index 40 counts from 0, so this replaces characters 41 to 52. The text is taken by value
    // because replace edits in place.
    auto at41 = [](QString text, const char *digits) { return text.replace(40, 12, QLatin1String(digits)); };

    QTest::newRow("2012-05-01 10:00:01") << f << "2012-05-01 10:00:01" << at41(f, "0C05010A0001");
    QTest::newRow("upper-case hex") << f << "2031-12-31 23:59:59" << at41(f, "1F0C1F173B3B");
    QTest::newRow("year 2255") << f << "2255-01-01 00:00:00" << at41(f, "FF0101000000");
    // Two blanks in front shift the date by two places; the position counts from the first
    // character after them.
    QTest::newRow("leading blanks kept, date after them")
        << "  " + f << "2012-05-01 10:00:01" << "  " + at41(f, "0C05010A0001");
    QTest::newRow("access frame: same place")
        << accessFrame(Access{}) << "2012-05-01 10:00:01" << at41(accessFrame(Access{}), "0C05010A0001");
    QTest::newRow("year 2256 cannot be written") << f << "2256-01-01 00:00:00" << "";
    QTest::newRow("year 1999 cannot be written") << f << "1999-12-31 23:59:59" << "";
    // With 51 characters the last digit of the second is absent and nothing is written; 52
    // characters are just enough.
    QTest::newRow("text ends inside the date") << f.left(51) << "2012-05-01 10:00:01" << "";
    QTest::newRow("text ends with the date") << f.left(52) << "2012-05-01 10:00:01"
                                             << at41(f.left(52), "0C05010A0001");
}

void TestAnalysisLogic::frameDate()
{
    QFETCH(QString, frameText);
    QFETCH(QString, dayTime);
    QFETCH(QString, expected);
    const auto got = FrameTextWithDate(frameText, DBDateTimeFromText(dayTime));
    QCOMPARE(got.has_value(), !expected.isEmpty());
    if (got)
        QCOMPARE(*got, expected);
}

void TestAnalysisLogic::dateRepairRewritesStoredFrames()
{
    Pos good, bad1, bad2;
    good.dayTime = QStringLiteral("2012-05-01 10:00:00");
    good.reserved = 1;
    bad1.dayTime = QStringLiteral("2099-01-01 00:00:00");
    bad1.reserved = 2;
    bad2.dayTime = QStringLiteral("2099-01-01 00:00:00");
    bad2.reserved = 3;
    const QStringList frames{posFrame(good), posFrame(bad1), posFrame(bad2)};
    // The order of storing matters: the good record comes first, so the two bad ones have a valid
    // time to count from.
    const QList<qint64> ids = storeAndDecode(frames);
    QCOMPARE(ids.size(), 3);

    QList<DataPosRow> rows;
    // Passing false reads the rows in the order they were stored, so row indexes match the ids and
    // frames lists.
    QVERIFY(ReadDataPosByMAC(kMac, false, &rows));
    QCOMPARE(rows.size(), 3);
    const DateCheck c = CheckDates(rows, QDate(2012, 1, 1), QDate(2012, 12, 31), true);
    QCOMPARE(c.repairs.size(), 2);
    for (const DateRepair &rep : c.repairs) {
        QString text, error;
        QVERIFY2(RepairStoredFrameDate(rep.UDPReceiveID, rep.newDayTime, &text, &error), qPrintable(error));
        // The text handed back must be what the database now holds, so a caller can show it
        // without reading again.
        QCOMPARE(storedText(rep.UDPReceiveID), text);
    }

    // The stored frames carry the new date digits at characters 41-52 and nothing else changed.
    QCOMPARE(storedText(ids[0]), frames[0]);
    QCOMPARE(storedText(ids[1]), QString(frames[1]).replace(40, 12, QStringLiteral("0C05010A0001")));
    QCOMPARE(storedText(ids[2]), QString(frames[2]).replace(40, 12, QStringLiteral("0C05010A0002")));

    // DataPos keeps the old dates until the next analysis rebuilds it from the frames.
    QList<DataPosRow> again;
    QVERIFY(ReadDataPosByMAC(kMac, false, &again));
    QCOMPARE(again[1].DayTime, QStringLiteral("2099-01-01 00:00:00"));
    StoredFrameDecode d;
    QVERIFY(DecodeStoredFrame(storedText(ids[2]), d));
    QCOMPARE(d.pos.DateTime, QStringLiteral("2012-05-01 10:00:02"));

    // A frame that is gone, or holds no date, is reported.
    QString error;
    // An id well beyond the three just stored, so no frame is found.
    QVERIFY(!RepairStoredFrameDate(ids[2] + 100, c.repairs[0].newDayTime, nullptr, &error));
    QVERIFY(!error.isEmpty());
    qint64 shortId = 0;
    QVERIFY(InsertUDPReceive(QStringLiteral("HEAD10SHORT"), &shortId));
    QVERIFY(!RepairStoredFrameDate(shortId, c.repairs[0].newDayTime, nullptr, &error));
    // A refused repair leaves the stored text untouched.
    QCOMPARE(storedText(shortId), QStringLiteral("HEAD10SHORT"));
}

void TestAnalysisLogic::queriesFilterAndOrder()
{
    const QString otherMac = QStringLiteral("0012A1B2C3FF");
    // Record numbers, serials and storing order all differ from one another, so each query's
    // result shows which order it used. Card 77 occurs under both MACs, and card 78 once.
    Pos a, b, c, d;
    a.reserved = 9; a.posNo = 3; a.card = 77;
    b.reserved = 4; b.posNo = 1; b.card = 77;
    c.reserved = 6; c.posNo = 2; c.card = 78;
    d.reserved = 1; d.posNo = 5; d.card = 77;
    const QList<qint64> ids = storeAndDecode({posFrame(a), posFrame(b), posFrame(c), posFrame(d, otherMac)});
    QCOMPARE(ids.size(), 4);
    QCOMPARE(count("DataPos"), 4);

    auto numbers = [](const QList<DataPosRow> &rows, int DataPosRow::*field) {
        QList<int> out;
        for (const DataPosRow &r : rows)
            out << r.*field;
        return out;
    };
    QList<DataPosRow> rows;
    QVERIFY(ReadDataPosByMAC(kMac, true, &rows));
    // True sorts by record number, while false below gives 9 4 6, the order of storing.
    QCOMPARE(numbers(rows, &DataPosRow::RecordNo), (QList<int>{4, 6, 9}));
    QVERIFY(ReadDataPosByMAC(kMac, false, &rows));
    QCOMPARE(numbers(rows, &DataPosRow::RecordNo), (QList<int>{9, 4, 6}));
    QVERIFY(ReadDataPosByCard(77, &rows));
    // The card query spans MACs: serial 5 belongs to the record of the other terminal.
    QCOMPARE(numbers(rows, &DataPosRow::PosNo), (QList<int>{1, 3, 5}));
    QVERIFY(ReadAllDataPos(&rows));
    // Sorted by record number over all terminals, which puts the other terminal's record 1 first.
    QCOMPARE(numbers(rows, &DataPosRow::RecordNo), (QList<int>{1, 4, 6, 9}));
    // A MAC text is a bound value, never spliced into the statement.
    QVERIFY(ReadDataPosByMAC(QStringLiteral("' OR '1'='1"), true, &rows));
    // The list held four rows from the previous query, so a read also has to clear what was there.
    QVERIFY(rows.isEmpty());

    QList<StoredFrameRow> frames;
    QVERIFY(ReadStoredFrames(&frames));
    QCOMPARE(frames.size(), 4);
    QCOMPARE(frames[0].autoID, ids[0]);
    QCOMPARE(frames[0].UDPData, posFrame(a));
    QVERIFY(DBDateTimeFromText(frames[0].DateStamp).isValid());

    // A closed database makes the read fail with an error text, which an empty result alone would
    // not show; the later close in cleanup is then a repeat.
    ProgramDB().close();
    QString error;
    QVERIFY(!ReadStoredFrames(&frames, &error));
    QVERIFY(!error.isEmpty());
}

// An F1 line consists of 53 fixed characters and 48 cut from the frame, 101 in all. Each cut that
// runs past the end of the text gives fewer characters, without padding.
void TestAnalysisLogic::f1Line_data()
{
    QTest::addColumn<QString>("frameText");
    QTest::addColumn<QString>("line");

    Pos p;
    // Every byte has a different value, so a swapped or shifted field shows up in the line. The
    // card's highest byte, 04, does not appear in it: 0x04AABBCC is written as CCBBAA.
    p.index = 0x0102;
    p.card = 0x04AABBCC;
    p.dayTime = QStringLiteral("2012-05-01 10:00:01");
    p.accountFen = 0x11223344;
    p.payFen = 0x55667788;
    p.posNo = 0x0A0B;
    const QString pos = posFrame(p);
    QCOMPARE(pos.size(), 136);
    // Numbers keep the frame's digits and byte order; amount before balance.
    QTest::newRow("POS record frame")
        << pos
        << QStringLiteral("AUTO") + QStringLiteral("1B2C3D") + QStringLiteral("F1000000000703FFXF0040")
               + QStringLiteral("0201") + QStringLiteral("0000") + QStringLiteral("CCBBAA")
               + QStringLiteral("88776655") + QStringLiteral("44332211") + QStringLiteral("0C05010A0001")
               + QStringLiteral("0B0A") + QStringLiteral("00") + QStringLiteral("0020FF008000FFE5OOK0A");
    // Of the card only three digits are left, at 32 to 34; amount, balance, date and serial
    // vanish, and the fixed parts close up.
    QTest::newRow("frame ends inside the card")
        << pos.left(35)
        << QStringLiteral("AUTO1B2C3DF1000000000703FFXF0040") + pos.mid(26, 4) + QStringLiteral("0000")
               + pos.mid(32, 3) + QStringLiteral("00") + QStringLiteral("0020FF008000FFE5OOK0A");
    QTest::newRow("text shorter than every cut")
        << QStringLiteral("HEAD")
        << QStringLiteral("AUTOF1000000000703FFXF0040000000") + QStringLiteral("0020FF008000FFE5OOK0A");
}

void TestAnalysisLogic::f1Line()
{
    QFETCH(QString, frameText);
    QFETCH(QString, line);
    QCOMPARE(F1Line(frameText), line);
    // From 78 characters on, all cuts lie inside the frame and the line has its full length.
    if (frameText.size() >= 78) {
        QCOMPARE(F1Line(frameText).size(), 101);
        QVERIFY(F1Line(frameText).startsWith(QStringLiteral("AUTO") + frameText.mid(11, 6)
                                             + QStringLiteral("F1000000000703FFXF0040")));
        QVERIFY(F1Line(frameText).endsWith(QStringLiteral("0020FF008000FFE5OOK0A")));
    }
}

// Quoting follows CSV rules: a comma, quote or line break puts the whole line in quotes, and a
// quote inside is doubled.
void TestAnalysisLogic::f1FileLine_data()
{
    QTest::addColumn<QString>("frameText");
    QTest::addColumn<QByteArray>("bytes");

    const QString pos = posFrame(Pos{});
    const QByteArray line = F1Line(pos).toLatin1();
    QTest::newRow("plain: the line and CR LF") << pos << line + "\r\n";
    // The copy keeps pos intact for the next cases. Frame character 12 lands at 5 in the line,
    // after "AUTO" and the cut's first character.
    QTest::newRow("a comma: quoted")
        << QString(pos).replace(12, 1, QLatin1Char(',')) << "\"" + QByteArray(line).replace(5, 1, ",") + "\"\r\n";
    QTest::newRow("a quote: doubled and quoted")
        << QString(pos).replace(40, 1, QLatin1Char('"'))
        << "\"" + QByteArray(line).replace(62, 1, "\"\"") + "\"\r\n";
    QTest::newRow("a line break: quoted") << QString(pos).replace(27, 1, QLatin1Char('\n'))
                                          << "\"" + QByteArray(line).replace(33, 1, "\n") + "\"\r\n";
    // A datagram's bytes are stored one character each; beyond ASCII they go out in UTF-8.
    QTest::newRow("a byte beyond ASCII: UTF-8")
        << QString(pos).replace(66, 1, QChar(0xE9)) << QByteArray(line).replace(46, 1, "\xC3\xA9") + "\r\n";
    QTest::newRow("text shorter than every cut") << QStringLiteral("HEAD") << F1Line(QStringLiteral("HEAD")).toLatin1() + "\r\n";
}

void TestAnalysisLogic::f1FileLine()
{
    QFETCH(QString, frameText);
    QFETCH(QByteArray, bytes);
    QCOMPARE(F1FileLine(frameText), bytes);
}

// The six characters are those from index 11 on, the same ones that follow "AUTO" in the line.
void TestAnalysisLogic::f1FileName_data()
{
    QTest::addColumn<QString>("lastFrame");
    QTest::addColumn<QString>("name");

    QTest::newRow("characters 12-17 of the frame") << posFrame(Pos{}) << "F1_1B2C3D_20240305 070809.txt";
    QTest::newRow("no frame listed") << "" << "F1__20240305 070809.txt";
    // Only indexes 11 and 12 exist in this 13-character text, so the name carries just "1B".
    QTest::newRow("short frame") << "HEAD7C0012A1B" << "F1_1B_20240305 070809.txt";
    // The six characters are "/../..", and each slash and dot becomes an underscore.
    QTest::newRow("path characters never leave the folder")
        << "HEAD7C00120/../.." << "F1_" + QString(6, QLatin1Char('_')) + "_20240305 070809.txt";
}

void TestAnalysisLogic::f1FileName()
{
    QFETCH(QString, lastFrame);
    QFETCH(QString, name);
    // A fixed time is passed in, so the name does not depend on the clock.
    QCOMPARE(F1FileName(lastFrame, QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))), name);
}

// No window is opened here, so a core application is enough, and the tests run without a display.
QTEST_GUILESS_MAIN(TestAnalysisLogic)
#include "test_analysis_logic.moc"
