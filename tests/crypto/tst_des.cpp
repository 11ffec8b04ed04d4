/*
 * Checks a DES-style block cipher in two settings: the engine's textbook setting against published
 * vectors, and the exported Des and UnDes against pinned results of their own variant. Blocks
 * travel as 8-byte arrays through the des and unDes helpers, or through call, which picks an
 * export by enum value so that one test body can serve several. The exports without a key argument
 * take their keys from environment variables, which init refills before each test row, so a test
 * may change or unset them freely. Random inputs come from fixed seeds, so a failure repeats on
 * the next run.
 */
#include <QtTest>

#include "crypto/DesCore.h"
#include "crypto/PellixDESDLL.h"

#include <array>
#include <random>

using Block = std::array<unsigned char, 8>;
using pellix::deskeys::Which;

namespace {

// Input that does not decode to exactly 8 bytes gives a zero block and no error, so a mistyped
// vector is not reported here but left to the comparison that uses it.
Block fromHex(const QByteArray& hex)
{
    const QByteArray raw = QByteArray::fromHex(hex);
    Block b{};
    if (raw.size() == 8)
        memcpy(b.data(), raw.constData(), 8);
    return b;
}

// Comparisons are made on this text, so expected values in the data tables must be written in
// upper case. The explicit length 8 keeps zero bytes inside the block.
QByteArray toHex(const Block& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), 8).toHex().toUpper();
}

// Test values only; a deployment sets its own.
const QByteArray kTestSysCommDes = "0123456789ABCDEF";
const QByteArray kTestSysCommUnDes = "fedcba9876543210"; // lower case is accepted too
const QByteArray kTestSysDes = "A1B2C3D4E5F60718";

void setTestKeys()
{
    qputenv(pellix::deskeys::kEnvSysCommDes, kTestSysCommDes);
    qputenv(pellix::deskeys::kEnvSysCommUnDes, kTestSysCommUnDes);
    qputenv(pellix::deskeys::kEnvSysDes, kTestSysDes);
}

// Aborts the whole run on a non-zero result: QCOMPARE leaves its function with a plain return,
// which does not compile in one that returns a Block.
Block des(const Block& in, const Block& key)
{
    Block out{};
    if (Des(in.data(), key.data(), out.data()) != 0)
        qFatal("Des returned non-zero");
    return out;
}

Block unDes(const Block& in, const Block& key)
{
    Block out{};
    if (UnDes(in.data(), key.data(), out.data()) != 0)
        qFatal("UnDes returned non-zero");
    return out;
}

// Takes the low 8 bits of one generator draw per byte, eight draws per block. An extra draw in a
// test therefore shifts the keys and blocks that follow it.
Block randomBlock(std::mt19937& rng)
{
    Block b;
    for (auto& c : b)
        c = static_cast<unsigned char>(rng());
    return b;
}

enum class Export { Des, UnDes, SysCommDes, SysCommUnDes, SysDes };

// Calls one export with the test keys (the keyed ones with `key`), returns its result code.
int32_t call(Export e, const unsigned char* in, const Block& key, unsigned char* out)
{
    // The Sys exports have no key parameter, so `key` is ignored for them and the keys set by
    // setTestKeys() apply.
    switch (e) {
    case Export::Des: return Des(in, key.data(), out);
    case Export::UnDes: return UnDes(in, key.data(), out);
    case Export::SysCommDes: return SysCommDes(in, out);
    case Export::SysCommUnDes: return SysCommUnDes(in, out);
    case Export::SysDes: return SysDes(in, out);
    }
    // No listed enumerator gets here. If one is added without a case, -1 makes the callers'
    // comparison with 0 fail.
    return -1;
}

} // namespace

// Needed to use these enums as data columns and in QFETCH. The macro specializes a template, so it
// has to stand at global scope, after the unnamed namespace has closed.
Q_DECLARE_METATYPE(Export)
Q_DECLARE_METATYPE(Which)

class TestDes : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this before each data row as well as before each plain test, so a key that one
    // row unset is back for the next.
    void init() { setTestKeys(); }
    void cleanupTestCase();

    void textbookVectors_data();
    void textbookVectors();
    void knownAnswers_data();
    void knownAnswers();
    void roundTrips();
    void aliasing_data();
    void aliasing();
    void parityBitsUnused();
    void everyOtherKeyBitMatters();
    void libraryKeysFromEnvironment();
    void unsetOrMalformedKey_data();
    void unsetOrMalformedKey();
};

// Runs once after the last test, when init no longer follows, and takes the test keys out of the
// process environment.
void TestDes::cleanupTestCase()
{
    qunsetenv(pellix::deskeys::kEnvSysCommDes);
    qunsetenv(pellix::deskeys::kEnvSysCommUnDes);
    qunsetenv(pellix::deskeys::kEnvSysDes);
}

void TestDes::textbookVectors_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("cipher");
    QTest::newRow("worked example") << QByteArray("133457799BBCDFF1") << QByteArray("0123456789ABCDEF")
                                    << QByteArray("85E813540F0AB405");
    QTest::newRow("zero output") << QByteArray("0E329232EA6D0D73") << QByteArray("8787878787878787")
                                 << QByteArray("0000000000000000");
    QTest::newRow("Now is t") << QByteArray("0123456789ABCDEF") << QByteArray("4E6F772069732074")
                              << QByteArray("3FA40E8A984D4815");
    QTest::newRow("zero plain") << QByteArray("10316E028C8F3B4A") << QByteArray("0000000000000000")
                                << QByteArray("82DCBAFBDEAB6602");
    QTest::newRow("single bit") << QByteArray("0101010101010101") << QByteArray("8000000000000000")
                                << QByteArray("95F8A5E5DD31D900");
}

// The engine's textbook setting reproduces published vectors, which anchors the tables and
// the bit handling; the library's cipher must not reproduce them.
void TestDes::textbookVectors()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, cipher);
    const Block k = fromHex(key), p = fromHex(plain);
    Block out{};
    pellix::des::encipher(p.data(), k.data(), out.data(), pellix::des::kTextbook);
    QCOMPARE(toHex(out), cipher);
    // Deciphers in place, with `out` as both input and output, so this also covers overlapping
    // buffers in the engine itself.
    pellix::des::decipher(out.data(), k.data(), out.data(), pellix::des::kTextbook);
    QCOMPARE(toHex(out), plain);

    // For the first row the textbook result is 85E813540F0AB405, while Des gives D172A2135BDCCB97,
    // as pinned in knownAnswers_data().
    QVERIFY(toHex(des(p, k)) != cipher);
    QVERIFY(toHex(unDes(fromHex(cipher), k)) != plain);
}

void TestDes::knownAnswers_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QByteArray>("desOut");
    QTest::addColumn<QByteArray>("unDesOut");
    // Both results start from the same `block`: unDesOut is UnDes applied to the input, not to
    // desOut. The inverse relation is left to roundTrips().
    QTest::newRow("worked example inputs") << QByteArray("133457799BBCDFF1") << QByteArray("0123456789ABCDEF")
                                           << QByteArray("D172A2135BDCCB97") << QByteArray("F413B81E856A38F0");
    QTest::newRow("all zero") << QByteArray("0000000000000000") << QByteArray("0000000000000000")
                              << QByteArray("ACEC93D9A7C03C98") << QByteArray("5CDC63E65BC03C64");
    QTest::newRow("all one") << QByteArray("FFFFFFFFFFFFFFFF") << QByteArray("FFFFFFFFFFFFFFFF")
                             << QByteArray("53136C26583FC367") << QByteArray("A3239C19A43FC39B");
    QTest::newRow("mixed") << QByteArray("A1B2C3D4E5F60718") << QByteArray("1122334455667788")
                           << QByteArray("D361E47DA626D316") << QByteArray("4BD8F5D3E4EBF800");
}

// Pinned results of this cipher, so no rewrite changes them unnoticed.
void TestDes::knownAnswers()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, block);
    QFETCH(QByteArray, desOut);
    QFETCH(QByteArray, unDesOut);
    const Block k = fromHex(key), b = fromHex(block);
    QCOMPARE(toHex(des(b, k)), desOut);
    QCOMPARE(toHex(unDes(b, k)), unDesOut);
}

// Checks both orders, since each function must undo the other on arbitrary blocks. Plain ifs with
// QFAIL are used so that the message names the key and block that failed.
void TestDes::roundTrips()
{
    std::mt19937 rng(20240611);
    for (int i = 0; i < 3000; ++i) {
        const Block k = randomBlock(rng), x = randomBlock(rng);
        const Block enc = des(x, k);
        if (unDes(enc, k) != x)
            QFAIL(qPrintable("UnDes(Des(x)) != x for key " + toHex(k) + " block " + toHex(x)));
        if (des(unDes(x, k), k) != x)
            QFAIL(qPrintable("Des(UnDes(x)) != x for key " + toHex(k) + " block " + toHex(x)));
        // Without the mirrored round (textbook deciphering) the cipher is not undone.
        if (i < 50) {
            Block t{};
            pellix::des::decipher(enc.data(), k.data(), t.data(), pellix::des::kTextbook);
            QVERIFY(t != x);
        }
    }
}

void TestDes::aliasing_data()
{
    QTest::addColumn<Export>("which");
    QTest::newRow("Des") << Export::Des;
    QTest::newRow("UnDes") << Export::UnDes;
    QTest::newRow("SysCommDes") << Export::SysCommDes;
    QTest::newRow("SysCommUnDes") << Export::SysCommUnDes;
    QTest::newRow("SysDes") << Export::SysDes;
}

// Input and output may be the same buffer: the in-place result must equal the one written to a
// separate block. An export that stored output bytes before it had read the whole input would fail
// here.
void TestDes::aliasing()
{
    QFETCH(Export, which);
    std::mt19937 rng(7);
    for (int i = 0; i < 20; ++i) {
        const Block k = randomBlock(rng), x = randomBlock(rng);
        Block separate{};
        QCOMPARE(call(which, x.data(), k, separate.data()), 0);
        // Rules out an export that merely copies its input, which would satisfy the in-place
        // comparison below.
        QVERIFY(separate != x);
        Block inPlace = x;
        QCOMPARE(call(which, inPlace.data(), k, inPlace.data()), 0);
        QCOMPARE(toHex(inPlace), toHex(separate));
    }
}

// The unused bit is the top one, 0x80, of each key byte, whereas standard DES keeps parity in the
// lowest bit, 0x01. Even rounds flip it in a random subset of the bytes: a mask of 0x05 changes
// bytes 0 and 2.
void TestDes::parityBitsUnused()
{
    std::mt19937 rng(11);
    for (int i = 0; i < 200; ++i) {
        const Block k = randomBlock(rng), x = randomBlock(rng);
        Block k2 = k;
        const unsigned mask = rng() & 0xFF;
        for (int byte = 0; byte < 8; ++byte)
            if (mask & (1u << byte) || i % 2) // odd rounds: flip every parity bit
                k2[byte] ^= 0x80;
        QCOMPARE(toHex(des(x, k2)), toHex(des(x, k)));
        QCOMPARE(toHex(unDes(x, k2)), toHex(unDes(x, k)));
    }
}

// Complements parityBitsUnused(): flips bits 0 to 6 of each key byte one at a time, 56 altered
// keys per trial, and requires both directions to change. A key schedule that dropped a bit would
// leave one output equal to its base.
void TestDes::everyOtherKeyBitMatters()
{
    std::mt19937 rng(13);
    for (int trial = 0; trial < 4; ++trial) {
        const Block k = randomBlock(rng), x = randomBlock(rng);
        const Block base = des(x, k), baseUn = unDes(x, k);
        for (int byte = 0; byte < 8; ++byte)
            for (int bit = 0; bit < 7; ++bit) {
                Block k2 = k;
                k2[byte] ^= static_cast<unsigned char>(1u << bit);
                if (des(x, k2) == base || unDes(x, k2) == baseUn)
                    QFAIL(qPrintable(QString("key byte %1 bit %2 has no effect").arg(byte).arg(bit)));
            }
    }
}

void TestDes::libraryKeysFromEnvironment()
{
    // The first call asks about all three keys together, the second about a single one.
    QVERIFY(pellixDesKeysConfigured());
    QVERIFY(pellixDesKeyConfigured(Which::SysCommDes));
    const Block kComm = fromHex(kTestSysCommDes), kCommUn = fromHex(kTestSysCommUnDes),
                kSys = fromHex(kTestSysDes);
    std::mt19937 rng(17);
    for (int i = 0; i < 100; ++i) {
        const Block x = randomBlock(rng);
        Block a{}, b{}, c{};
        QCOMPARE(SysCommDes(x.data(), a.data()), 0);
        QCOMPARE(SysCommUnDes(x.data(), b.data()), 0);
        QCOMPARE(SysDes(x.data(), c.data()), 0);
        // Ties each export to its direction and its own variable by comparing with the keyed
        // functions: SysCommDes and SysDes encipher, SysCommUnDes deciphers. Two keys swapped
        // inside the library would show here.
        QCOMPARE(toHex(a), toHex(des(x, kComm)));
        QCOMPARE(toHex(b), toHex(unDes(x, kCommUn)));
        QCOMPARE(toHex(c), toHex(des(x, kSys)));

        Block back{};
        SysCommUnDes(a.data(), back.data());
        QVERIFY(back != x); // the two keys differ
    }

    // A key change in the environment takes effect at the next call.
    const Block x = fromHex("0011223344556677");
    // SysDes has already run 100 times with the old key, so a key cached at first use would fail
    // the comparison below.
    qputenv(pellix::deskeys::kEnvSysDes, "133457799BBCDFF1");
    Block out{};
    SysDes(x.data(), out.data());
    QCOMPARE(toHex(out), toHex(des(x, fromHex("133457799BBCDFF1"))));
}

void TestDes::unsetOrMalformedKey_data()
{
    QTest::addColumn<Which>("which");
    QTest::addColumn<Export>("exportFn");
    QTest::addColumn<bool>("unset");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("SysCommDes unset") << Which::SysCommDes << Export::SysCommDes << true << QByteArray();
    QTest::newRow("SysCommUnDes unset") << Which::SysCommUnDes << Export::SysCommUnDes << true << QByteArray();
    QTest::newRow("SysDes unset") << Which::SysDes << Export::SysDes << true << QByteArray();
    QTest::newRow("empty") << Which::SysDes << Export::SysDes << false << QByteArray("");
    // The length must be exactly 16 digits: 15 are not padded and 17 are not cut short.
    QTest::newRow("15 digits") << Which::SysCommDes << Export::SysCommDes << false << QByteArray("0123456789ABCDE");
    QTest::newRow("17 digits") << Which::SysCommDes << Export::SysCommDes << false << QByteArray("0123456789ABCDEF0");
    QTest::newRow("not hex") << Which::SysCommUnDes << Export::SysCommUnDes << false << QByteArray("0123456789ABCDEG");
    // Exactly 16 characters long, so a length check alone would accept it; the x has to be
    // rejected as a non-digit.
    QTest::newRow("0x prefix") << Which::SysDes << Export::SysDes << false << QByteArray("0x0123456789ABCD");
    // Holds 16 valid digits around the blank. QByteArray::fromHex skips such characters and would
    // yield 8 bytes, so a parser relying on it alone would let this value through.
    QTest::newRow("blank inside") << Which::SysDes << Export::SysDes << false << QByteArray("01234567 89ABCDEF");
    QTest::newRow("trailing blank") << Which::SysCommDes << Export::SysCommDes << false << QByteArray("0123456789ABCDEF ");
}

void TestDes::unsetOrMalformedKey()
{
    QFETCH(Which, which);
    QFETCH(Export, exportFn);
    QFETCH(bool, unset);
    QFETCH(QByteArray, value);
    const char* name = pellix::deskeys::envName(which);
    if (unset)
        qunsetenv(name);
    else
        qputenv(name, value);

    // One bad key turns the overall answer to false, yet the other two must still count as
    // configured on their own.
    QVERIFY(!pellixDesKeyConfigured(which));
    QVERIFY(!pellixDesKeysConfigured());
    for (Which other : {Which::SysCommDes, Which::SysCommUnDes, Which::SysDes})
        if (other != which)
            QVERIFY(pellixDesKeyConfigured(other));

    const Block x = fromHex("0123456789ABCDEF");
    // The result code is 0 even without a usable key, so the A5 fill is what shows that the output
    // was left untouched. A caller learns about the missing key from pellixDesKeyConfigured(), not
    // from the result.
    Block out = fromHex("A5A5A5A5A5A5A5A5");
    QCOMPARE(call(exportFn, x.data(), Block{}, out.data()), 0);
    QCOMPARE(toHex(out), QByteArray("A5A5A5A5A5A5A5A5"));
    // Called in place, the same rule means that the buffer still holds its input afterwards, not
    // enciphered.
    Block inPlace = x;
    QCOMPARE(call(exportFn, inPlace.data(), Block{}, inPlace.data()), 0);
    QCOMPARE(toHex(inPlace), toHex(x));
}

// Creates no application object, as nothing here needs an event loop. The .moc include has to
// follow because the Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(TestDes)
#include "tst_des.moc"
