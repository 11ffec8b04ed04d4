/*
 * Checks the bit helpers BitIsSet and SetBit and the random helper RandomBetween at the edges of a
 * signed 32-bit integer. Qt Test runs each checking function once for every row its _data partner
 * adds. The rows fix one rule for bit numbers outside 0 to 31: reading gives false and writing
 * returns the value unchanged. The random tests cannot expect exact numbers, so they check bounds,
 * reachable ends and variety over many calls.
 */
#include <QtTest>

#include <limits>

#include "console/store/modADO.h"

class TestBits : public QObject
{
    Q_OBJECT

private slots:
    void bitIsSet_data();
    void bitIsSet();
    void setBit_data();
    void setBit();
    void randomBetween_data();
    void randomBetween();
    void randomBetweenVariesBetweenCalls();
};

constexpr qint32 kMin = std::numeric_limits<qint32>::min();
constexpr qint32 kMax = std::numeric_limits<qint32>::max();

void TestBits::bitIsSet_data()
{
    QTest::addColumn<qint32>("value");
    QTest::addColumn<qint32>("bit");
    QTest::addColumn<bool>("set");

    QTest::newRow("bit 3 of 8") << 8 << 3 << true;
    QTest::newRow("bit 2 of 8") << 8 << 2 << false;
    QTest::newRow("bit 0 of 1") << 1 << 0 << true;
    QTest::newRow("bit 0 of 2") << 2 << 0 << false;
    QTest::newRow("bit 30 of -1") << -1 << 30 << true;
    // Bit 31 is the sign bit: set in -1 and in the minimum, clear in the maximum.
    QTest::newRow("bit 31 of -1 (sign)") << -1 << 31 << true;
    QTest::newRow("bit 31 of min") << kMin << 31 << true;
    QTest::newRow("bit 31 of max") << kMax << 31 << false;
    QTest::newRow("bit 30 of min") << kMin << 30 << false;
    QTest::newRow("negative bit of -1") << -1 << -1 << false;
    QTest::newRow("most negative bit of -1") << -1 << kMin << false;
    // A plain shift by 32 or by a negative count is undefined in C++, so these rows need a range
    // check before the shift.
    QTest::newRow("bit 32 of -1") << -1 << 32 << false;
    QTest::newRow("huge bit of -1") << -1 << kMax << false;
}

void TestBits::bitIsSet()
{
    QFETCH(qint32, value);
    QFETCH(qint32, bit);
    QFETCH(bool, set);
    QCOMPARE(BitIsSet(value, bit), set);
}

void TestBits::setBit_data()
{
    QTest::addColumn<qint32>("value");
    QTest::addColumn<qint32>("bit");
    QTest::addColumn<bool>("on");
    QTest::addColumn<qint32>("result");

    QTest::newRow("set bit 2 of 0") << 0 << 2 << true << 4;
    QTest::newRow("clear bit 0 of 7") << 7 << 0 << false << 6;
    QTest::newRow("set bit 7 of 128") << 128 << 7 << true << 128;
    QTest::newRow("clear bit 5 of 0") << 0 << 5 << false << 0;
    QTest::newRow("set bit 0 of 0") << 0 << 0 << true << 1;
    QTest::newRow("set bit 30 of 0") << 0 << 30 << true << 0x40000000;
    QTest::newRow("set bit 31 of 0") << 0 << 31 << true << kMin;
    QTest::newRow("clear bit 31 of -1") << -1 << 31 << false << kMax;
    // Clearing bit 30 of FFFFFFFF leaves BFFFFFFF, which is still negative because the sign bit
    // stays.
    QTest::newRow("clear bit 30 of -1") << -1 << 30 << false << qint32(0xBFFFFFFF);
    QTest::newRow("set negative bit") << 5 << -1 << true << 5;
    QTest::newRow("clear negative bit") << 5 << -3 << false << 5;
    QTest::newRow("set bit 32") << 5 << 32 << true << 5;
    QTest::newRow("clear bit 32 of -1") << -1 << 32 << false << -1;
}

void TestBits::setBit()
{
    QFETCH(qint32, value);
    QFETCH(qint32, bit);
    QFETCH(bool, on);
    QFETCH(qint32, result);
    QCOMPARE(SetBit(value, bit, on), result);
    // Reading the bit back is meaningful only for 0 to 31; for other numbers BitIsSet gives false
    // whatever was asked for.
    if (bit >= 0 && bit <= 31)
        QCOMPARE(BitIsSet(SetBit(value, bit, on), bit), on);
}

void TestBits::randomBetween_data()
{
    QTest::addColumn<qint32>("low");
    QTest::addColumn<qint32>("high");

    QTest::newRow("5 to 5") << 5 << 5;
    QTest::newRow("card test range") << 0 << 65534;
    QTest::newRow("two values") << -1 << 0;
    // Bounds may come in either order, so randomBetween() sorts them before it checks the results.
    QTest::newRow("bounds reversed") << 10 << -10;
    // This range has 2^32 values, a count that does not fit in 32 bits.
    QTest::newRow("whole 32-bit range") << kMin << kMax;
}

void TestBits::randomBetween()
{
    QFETCH(qint32, low);
    QFETCH(qint32, high);
    const qint32 lo = std::min(low, high);
    const qint32 hi = std::max(low, high);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        const qint32 r = RandomBetween(low, high);
        QVERIFY2(r >= lo && r <= hi, qPrintable(QString::number(r)));
        sawLow |= r == lo;
        sawHigh |= r == hi;
    }
    // Both ends are reachable where the range is small enough to hit them.
    if (qint64(hi) - lo < 32) {
        // The widest range that gets here is -10 to 10: 21 values in 2000 draws, about 95 draws
        // each, so missing an end by chance is negligible.
        QVERIFY(sawLow);
        QVERIFY(sawHigh);
    }
}

void TestBits::randomBetweenVariesBetweenCalls()
{
    // Calls in quick succession must not repeat one another (no reseeding per call).
    QSet<qint32> seen;
    for (int i = 0; i < 50; ++i)
        seen.insert(RandomBetween(0, 65534));
    // 50 draws from 65535 values seldom repeat, but a few duplicates are legitimate, so the limit
    // is not 50.
    QVERIFY(seen.size() > 40);
}

QTEST_GUILESS_MAIN(TestBits)
#include "tst_bits.moc"
