/*
 * Checks the two built shared libraries from outside: first that their dynamic symbol tables hold
 * exactly the expected names, then that those names can be resolved at run time and called through
 * the function pointer types. Known results confirm that the resolved functions work.
 */
#include <QtTest>

#include "crypto/MD5.h"
#include "crypto/PellixDESDLL.h"

#include <QLibrary>
#include <QProcess>
#include <QStandardPaths>

class TestExports : public QObject {
    Q_OBJECT
private slots:
    void exactExportList_data();
    void exactExportList();
    void resolvableByName();
};

void TestExports::exactExportList_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("expected");
    // Expected names must be in sorted order, because the list from nm is sorted before the
    // comparison: SysCommDes precedes SysDes since C sorts before D.
    QTest::newRow("cipher") << QStringLiteral(PELLIX_DES_LIBRARY_FILE)
                            << QStringList{"Des", "SysCommDes", "SysCommUnDes", "SysDes", "UnDes"};
    QTest::newRow("digest") << QStringLiteral(PELLIX_MD5_LIBRARY_FILE) << QStringList{"MD5TheData"};
}

void TestExports::exactExportList()
{
    QFETCH(QString, file);
    QFETCH(QStringList, expected);
    const QString nm = QStandardPaths::findExecutable("nm");
    if (nm.isEmpty())
        QSKIP("nm is not installed");

    QProcess p;
    // Lists dynamic symbols without the imported ones, so an extra export fails the test just as a
    // missing one does.
    p.start(nm, {"-D", "--defined-only", file});
    // Blocks without an event loop, which QTEST_APPLESS_MAIN does not provide. It also returns
    // false if nm could not be started.
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());

    QStringList names;
    const auto lines = QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        // A defined symbol prints as address, type and name; shorter lines are skipped. Cutting at
        // '@' drops a version suffix, so Des@@V1 would count as Des.
        const QStringList fields = line.split(' ', Qt::SkipEmptyParts);
        if (fields.size() >= 3)
            names << fields.last().section('@', 0, 0);
    }
    names.sort();
    QCOMPARE(names, expected);
}

// The controls bind the exports by name at run time.
void TestExports::resolvableByName()
{
    QLibrary md5(QStringLiteral(PELLIX_MD5_LIBRARY_FILE));
    QVERIFY2(md5.load(), qPrintable(md5.errorString()));
    // resolve() returns null for an unknown name, hence the check before the call.
    auto digest = reinterpret_cast<MD5TheDataFn>(md5.resolve("MD5TheData"));
    QVERIFY(digest);
    unsigned char out[16];
    QCOMPARE(digest(reinterpret_cast<const unsigned char*>("abc"), 3, out), 16);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(out), 16).toHex(),
             QByteArray("900150983cd24fb0d6963f7d28e17f72"));

    QLibrary des(QStringLiteral(PELLIX_DES_LIBRARY_FILE));
    QVERIFY2(des.load(), qPrintable(des.errorString()));
    auto enc = reinterpret_cast<PellixDesKeyedFn>(des.resolve("Des"));
    auto dec = reinterpret_cast<PellixDesKeyedFn>(des.resolve("UnDes"));
    QVERIFY(enc && dec);
    for (const char* name : {"SysDes", "SysCommDes", "SysCommUnDes"})
        QVERIFY2(des.resolve(name), name);
    const QByteArray key = QByteArray::fromHex("133457799BBCDFF1");
    const QByteArray plain = QByteArray::fromHex("0123456789ABCDEF");
    unsigned char block[8];
    QCOMPARE(enc(reinterpret_cast<const unsigned char*>(plain.constData()),
                 reinterpret_cast<const unsigned char*>(key.constData()), block), 0);
    // The same value is pinned in tst_des.cpp, so a deliberate change to the cipher must update
    // both.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(block), 8).toHex().toUpper(),
             QByteArray("D172A2135BDCCB97"));
    QCOMPARE(dec(block, reinterpret_cast<const unsigned char*>(key.constData()), block), 0);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(block), 8), plain);
}

QTEST_APPLESS_MAIN(TestExports)
#include "tst_exports.moc"
