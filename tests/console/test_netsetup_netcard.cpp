// This PC's address list, the network-card address check and NetCardInfo.ini.

#include <QtTest>

#include <QTemporaryDir>

#include "console/netsetup_window/modNetCard.h"

using namespace modNetCard;

namespace {

// Stands in for the system's address table. An empty optional means the table could not be read,
// an empty list that it was read and held nothing.
class FixedAddresses : public LocalAddressSource
{
public:
    explicit FixedAddresses(std::optional<QList<QByteArray>> rows) : m_rows(std::move(rows)) {}
    std::optional<QList<QByteArray>> addresses() const override { return m_rows; }

private:
    std::optional<QList<QByteArray>> m_rows;
};

// Packs an address as four raw bytes, first part first, the form in which the source hands over
// its rows.
QByteArray ip(quint8 a, quint8 b, quint8 c, quint8 d)
{
    // The casts are needed because parts above 127 may not fit a signed char, and braces refuse a
    // narrowing conversion.
    const char bytes[4] = {char(a), char(b), char(c), char(d)};
    return QByteArray(bytes, 4);
}

QList<QByteArray> rows(int n)
{
    QList<QByteArray> out;
    for (int i = 0; i < n; ++i)
        out << ip(10, 0, 0, quint8(i + 1));
    return out;
}

QString listOf(int n)
{
    QString out;
    for (int i = 0; i < n; ++i)
        out += QStringLiteral("10.0.0.%1,").arg(i + 1);
    return out;
}

} // namespace

class TestNetCard : public QObject
{
    Q_OBJECT

private slots:
    // Parts above 127 must print as unsigned numbers, and zero parts must still print as "0".
    void ipBytesToText()
    {
        const quint8 a[4] = {192, 168, 0, 1};
        QCOMPARE(IPBytesToText(a), QStringLiteral("192.168.0.1"));
        const quint8 b[4] = {0, 0, 0, 0};
        QCOMPARE(IPBytesToText(b), QStringLiteral("0.0.0.0"));
        const quint8 c[4] = {255, 10, 7, 254};
        QCOMPARE(IPBytesToText(c), QStringLiteral("255.10.7.254"));
    }

    // The list is all or nothing. Eleven rows are the most it takes: with twelve the result is
    // empty, not cut to eleven. No rows and an unreadable table give the same empty text, so a
    // caller cannot tell them apart.
    void localIPList_data()
    {
        QTest::addColumn<std::optional<QList<QByteArray>>>("table");
        QTest::addColumn<QString>("list");
        QTest::newRow("one card and loopback")
            << std::optional<QList<QByteArray>>({ip(192, 168, 1, 20), ip(127, 0, 0, 1)})
            << "192.168.1.20,127.0.0.1,";
        QTest::newRow("system order kept, 0.0.0.0 kept")
            << std::optional<QList<QByteArray>>({ip(127, 0, 0, 1), ip(0, 0, 0, 0), ip(10, 1, 2, 3)})
            << "127.0.0.1,0.0.0.0,10.1.2.3,";
        QTest::newRow("11 rows") << std::optional<QList<QByteArray>>(rows(11)) << listOf(11);
        QTest::newRow("12 rows: empty") << std::optional<QList<QByteArray>>(rows(12)) << "";
        QTest::newRow("no address") << std::optional<QList<QByteArray>>(QList<QByteArray>()) << "";
        QTest::newRow("unreadable") << std::optional<QList<QByteArray>>() << "";
        QTest::newRow("short row: empty")
            << std::optional<QList<QByteArray>>({ip(10, 0, 0, 1), QByteArray("\x0a\x00", 2)}) << "";
    }

    void localIPList()
    {
        QFETCH(std::optional<QList<QByteArray>>, table);
        QFETCH(QString, list);
        QCOMPARE(GetLocalIPList(FixedAddresses(table)), list);
    }

    // The kernel's list holds the loopback address and ends with a comma.
    void kernelList()
    {
        // Without an argument the function reads the addresses of the machine running the test.
        const QString list = GetLocalIPList();
        if (list.isEmpty())
            QSKIP("this system lists more than 11 IPv4 addresses or none");
        QVERIFY(list.endsWith(QLatin1Char(',')));
        QVERIFY(list.split(QLatin1Char(',')).contains(QStringLiteral("127.0.0.1")));
    }

    // The checks run in a fixed order: first four parts, then each part within 0-255, then the
    // last part within 1-254. Only the first failure is reported, and a wrong number of parts
    // comes without the information icon.
    void checkNetCardIP_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("info");
        const QString format = QStringLiteral("网络IP地址格式错误，正确格式为xxx.xxx.xxx.xxx\r\n例如：192.168.0.1");
        const QString range = QStringLiteral("网络IP地址段必须是在［0-255］范围内的数字。");
        const QString dPart = QStringLiteral("网络IP地址D段必须是在［1-254］范围内的数字。");
        const QString formatTitle = QStringLiteral("网络地址格式错误");
        const QString partTitle = QStringLiteral("网络IP地址段格式错误");
        QTest::newRow("good") << "192.168.0.1" << true << "" << "" << false;
        QTest::newRow("254") << "10.0.0.254" << true << "" << "" << false;
        QTest::newRow("three parts") << "192.168.0" << false << formatTitle << format << false;
        QTest::newRow("five parts") << "1.2.3.4.5" << false << formatTitle << format << false;
        QTest::newRow("empty") << "" << false << formatTitle << format << false;
        // The notice shown when there is no card has no dots, so it fails as a wrong number of
        // parts.
        QTest::newRow("no card text") << "本机无网卡，不可继续操作！" << false << formatTitle << format << false;
        QTest::newRow("256") << "192.168.0.256" << false << partTitle << range << true;
        QTest::newRow("letter") << "192.168.x.1" << false << partTitle << range << true;
        // The empty part still counts, so this text has four parts and fails the range check, not
        // the format check.
        QTest::newRow("empty part") << "192..0.1" << false << partTitle << range << true;
        QTest::newRow("negative") << "192.-1.0.1" << false << partTitle << range << true;
        // 300 breaks the range and the final 0 breaks the rule for the D part; the range message
        // comes first.
        QTest::newRow("range before D") << "300.1.1.0" << false << partTitle << range << true;
        QTest::newRow("D 0") << "192.168.0.0" << false << partTitle << dPart << true;
        QTest::newRow("D 255") << "192.168.0.255" << false << partTitle << dPart << true;
    }

    void checkNetCardIP()
    {
        QFETCH(QString, ip);
        QFETCH(bool, ok);
        const NetCardIPCheck c = CheckNetCardIPText(ip);
        QCOMPARE(c.ok, ok);
        // For a good address only the ok flag is compared; the other columns are fillers there.
        if (!ok) {
            QTEST(c.title, "title");
            QTEST(c.text, "text");
            QTEST(c.informationIcon, "info");
        }
    }

    // Blanks are dropped at the ends but not accepted inside, and a sign needs digits after it.
    // Where "numeric" is false the value is a filler that is not compared.
    void wholeNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<qint64>("value");
        QTest::newRow("plain") << "20000" << true << qint64(20000);
        QTest::newRow("blanks") << "  77 " << true << qint64(77);
        QTest::newRow("sign") << "-5" << true << qint64(-5);
        QTest::newRow("leading zeros") << "007" << true << qint64(7);
        // Thirty digits do not fit a qint64; the value is held at 10^15 instead of overflowing or
        // being refused.
        QTest::newRow("huge is held") << "123456789012345678901234567890" << true << qint64(1000000000000000LL);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("sign alone") << "-" << false << qint64(0);
        QTest::newRow("letters") << "abc" << false << qint64(0);
        QTest::newRow("fraction") << "1.5" << false << qint64(0);
        QTest::newRow("inner blank") << "1 2" << false << qint64(0);
    }

    void wholeNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, numeric);
        const std::optional<qint64> v = WholeNumberValue(text);
        QCOMPARE(v.has_value(), numeric);
        if (numeric)
            QTEST(*v, "value");
    }

    // SaveNetCardIP takes the address from the shared strNetCardIP, while the tests read it back
    // from LoadNetCardIP's return value. Both get the data folder, not the file's path.
    void settingsFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("NetCardInfo.ini"));
        QCOMPARE(NetCardFilePath(dir.path()), path);

        // No file: nothing remembered.
        QCOMPARE(LoadNetCardIP(dir.path()), QString());

        strNetCardIP = QStringLiteral("192.168.1.20");
        QVERIFY(SaveNetCardIP(dir.path()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file holds just the address and one line feed.
        QCOMPARE(f.readAll(), QByteArray("192.168.1.20\n"));
        // The same QFile is opened again below, and open() fails on a file that is still open.
        f.close();
        QCOMPARE(LoadNetCardIP(dir.path()), QStringLiteral("192.168.1.20"));

        // The first line counts, trimmed; the others are ignored.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Leading blanks, the trailing blank and tab, and the carriage return before the line feed
        // must all go.
        f.write("   10.0.0.5 \t\r\n192.168.1.1\r\nrest\r\n");
        f.close();
        QCOMPARE(LoadNetCardIP(dir.path()), QStringLiteral("10.0.0.5"));

        // An empty file has no line.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.close();
        QCOMPARE(LoadNetCardIP(dir.path()), QString());

        // Saving an empty address remembers nothing.
        strNetCardIP.clear();
        // Saving without an address still succeeds; it is the way to forget the old one.
        QVERIFY(SaveNetCardIP(dir.path()));
        QCOMPARE(LoadNetCardIP(dir.path()), QString());
    }

    void settingsFileUnusable()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A folder in the file's place: cannot be read or written.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("NetCardInfo.ini")));
        // Loading gives the same empty text as for a missing file, so only saving reports the
        // trouble.
        QCOMPARE(LoadNetCardIP(dir.path()), QString());
        strNetCardIP = QStringLiteral("10.0.0.5");
        QVERIFY(!SaveNetCardIP(dir.path()));
        // A data folder that does not exist.
        QVERIFY(!SaveNetCardIP(dir.filePath(QStringLiteral("missing/deeper"))));
        // The variable outlives this test, so it is emptied to keep the address out of later ones.
        strNetCardIP.clear();
    }
};

QTEST_GUILESS_MAIN(TestNetCard)
#include "test_netsetup_netcard.moc"
