/*
 * Tests MD5TheData against known digests, at the lengths where padding changes shape, and for its
 * handling of empty or negative lengths. The digestHex helpers call it and turn the 16 output
 * bytes into text; further tests check that calls do not influence each other and that nothing is
 * written past the digest.
 */
#include <QtTest>

#include "crypto/MD5.h"

#include <vector>

namespace {

// Returns lower-case hex, so expected digests must be lower case too. `result` is optional and
// receives the function's return value, which the tests expect to be 16, the digest length.
QByteArray digestHex(const unsigned char* data, int32_t len, int32_t* result = nullptr)
{
    unsigned char out[16];
    const int32_t r = MD5TheData(data, len, out);
    if (result)
        *result = r;
    return QByteArray(reinterpret_cast<const char*>(out), 16).toHex();
}

QByteArray digestHex(const QByteArray& data)
{
    return digestHex(reinterpret_cast<const unsigned char*>(data.constData()),
                     static_cast<int32_t>(data.size()));
}

// Deterministic filler; stored at an odd address so whole blocks are read from
// an unaligned caller buffer.
std::vector<unsigned char> pattern(int n)
{
    // One byte longer than asked: the data starts at index 1, so callers pass data() + 1 with
    // length n. The values wrap modulo 256: i = 0 gives 11, i = 7 gives 270 - 256 = 14.
    std::vector<unsigned char> v(static_cast<size_t>(n) + 1);
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i) + 1] = static_cast<unsigned char>(i * 37 + 11);
    return v;
}

const QByteArray kEmptyDigest = "d41d8cd98f00b204e9800998ecf8427e";

} // namespace

class TestMD5 : public QObject {
    Q_OBJECT
private slots:
    void rfcSuite_data();
    void rfcSuite();
    void boundaryLengths_data();
    void boundaryLengths();
    void emptyAndNegativeLength_data();
    void emptyAndNegativeLength();
    void requestShapedInput();
    void noStateBetweenCalls();
    void outputIsExactly16Bytes();
};

void TestMD5::rfcSuite_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("digest");
    QTest::newRow("empty") << QByteArray("") << kEmptyDigest;
    QTest::newRow("a") << QByteArray("a") << QByteArray("0cc175b9c0f1b6a831c399e269772661");
    QTest::newRow("abc") << QByteArray("abc") << QByteArray("900150983cd24fb0d6963f7d28e17f72");
    QTest::newRow("message digest") << QByteArray("message digest")
                                    << QByteArray("f96b697d7cb7938d525a2f31aaf161d0");
    QTest::newRow("alphabet") << QByteArray("abcdefghijklmnopqrstuvwxyz")
                              << QByteArray("c3fcd3d76192e4007dfb496cca67e13b");
    QTest::newRow("alphanumeric")
        << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
        << QByteArray("d174ab98d277d9f5a5611c2c9f419d9f");
    QTest::newRow("digits x8") << QByteArray("1234567890").repeated(8)
                               << QByteArray("57edf4a22be3c955ac49da2e2107b67a");
    QTest::newRow("a x 1000000") << QByteArray(1000000, 'a')
                                 << QByteArray("7707d6ae4e027c70eea2a935c2296f21");
}

void TestMD5::rfcSuite()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, digest);
    QCOMPARE(digestHex(input), digest);
}

// MD5 appends one 0x80 byte, zeros and an 8-byte length, filling up to a multiple of 64. With 55
// bytes that makes 55 + 1 + 8 = 64, a single block; 56 bytes need 65 and so take a second block.
// 119 is 64 + 55, the same tight fit one block later.
void TestMD5::boundaryLengths_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("digest");
    // Pad of 1 byte, pad spilling into a further block, exact blocks and one past them.
    QTest::newRow("55") << 55 << QByteArray("d872aa0473a24da995ce4ac518ade767");
    QTest::newRow("56") << 56 << QByteArray("e23567645846677c205de80f9779081b");
    QTest::newRow("63") << 63 << QByteArray("4775b66278a8fc132ff80923378216cd");
    QTest::newRow("64") << 64 << QByteArray("71e123b70c7aa64826fcfe472694cd1c");
    QTest::newRow("65") << 65 << QByteArray("5949948f26e35203661075214faa3966");
    QTest::newRow("119") << 119 << QByteArray("87f72c7241c5fe218bb4df8c0aba3232");
}

void TestMD5::boundaryLengths()
{
    QFETCH(int, length);
    QFETCH(QByteArray, digest);
    const auto buf = pattern(length);
    int32_t result = 0;
    QCOMPARE(digestHex(buf.data() + 1, length, &result), digest);
    QCOMPARE(result, 16);
}

void TestMD5::emptyAndNegativeLength_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("zero") << 0;
    QTest::newRow("minus one") << -1;
    // Negating this value overflows a 32-bit int, so an implementation must test the sign instead
    // of flipping it.
    QTest::newRow("most negative") << int(INT32_MIN);
}

// A length of zero or below counts as empty input: the digest is that of no bytes and the result
// is still 16, not an error code.
void TestMD5::emptyAndNegativeLength()
{
    QFETCH(int, length);
    // Nothing may be read: a null pointer must be fine.
    int32_t result = 0;
    QCOMPARE(digestHex(nullptr, length, &result), kEmptyDigest);
    QCOMPARE(result, 16);
}

void TestMD5::requestShapedInput()
{
    // Request bytes, 4 little-endian time bytes, four FF bytes: what the frame sender digests.
    const QByteArray request = QByteArray::fromHex("7A0019FFFFFFFFFFFF0001");
    const QByteArray input = request + QByteArray::fromHex("109F6D2E") + QByteArray(4, '\xFF');
    // 11 request bytes plus 4 and 4 make 19. fromHex skips invalid digits silently, so a typo in
    // the time bytes could otherwise shorten the input unnoticed.
    QCOMPARE(input.size(), request.size() + 8);
    QCOMPARE(digestHex(input), QByteArray("ee86d3630d1e3701051443f296dfbc68"));
}

void TestMD5::noStateBetweenCalls()
{
    const QByteArray abc = "abc";
    const QByteArray first = digestHex(abc);
    const auto buf = pattern(119);
    // 61 bytes stop 3 short of a full 64-byte block. The digest itself is not needed; what counts
    // is that the next call for "abc" still matches the first.
    digestHex(buf.data() + 1, 61); // leaves a half-filled block behind in a stateful design
    QCOMPARE(digestHex(abc), first);
}

void TestMD5::outputIsExactly16Bytes()
{
    // The last 4 bytes are a guard area: filled with A5 beforehand, they must be unchanged after
    // the call.
    unsigned char out[20];
    memset(out, 0xA5, sizeof out);
    QCOMPARE(MD5TheData(reinterpret_cast<const unsigned char*>("abc"), 3, out), 16);
    for (size_t i = 16; i < sizeof out; ++i)
        QCOMPARE(out[i], static_cast<unsigned char>(0xA5));
}

QTEST_APPLESS_MAIN(TestMD5)
#include "tst_md5.moc"
