#include <QtTest>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <ctime>
#include <memory>

#include "console/store/modADO.h"

namespace {

const QString kSetup = QStringLiteral("tst_setup");

// Runs one statement on the program-wide connection with positional values.
bool runSql(const QString &sql, const QVariantList &values = {}, QString *error = nullptr)
{
    QSqlQuery q(ProgramDB());
    if (!q.prepare(sql)) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
    const bool ok = q.exec();
    if (!ok && error)
        *error = q.lastError().text();
    return ok;
}

qint64 count(const char *table)
{
    QSqlQuery q(ProgramDB());
    if (!q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

QString frame(int length, QChar fill = QLatin1Char('0'))
{
    return QStringLiteral("HEAD7C") + QString(length - 10, fill) + QStringLiteral("TAIL");
}

DataPosRow posRow(qint64 frameId)
{
    DataPosRow r;
    r.UDPReceiveID = frameId;
    r.MAC = QStringLiteral("0012A1B2C3D4");
    r.NodeID = 1;
    r.CardID = -1;
    r.DayTime = QStringLiteral("2012-12-31 23:59:59");
    r.AccountFen = 10000;
    r.PosPayFen = -550;
    r.PosNo = 11;
    r.RecordNo = 42;
    r.Status = 1;
    return r;
}

// A file in the folder, made by other means than OpenDB.
void makeFile(const QString &path, const QStringList &statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kSetup);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString &sql : statements)
            QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(kSetup);
}

} // namespace

class TestDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void createsMissingFileWithSchema();
    void newFrameGetsIdAndLocalDateStamp();
    void cascadesFromStoredFrames();
    void rowsAcceptedAndRefused_data();
    void rowsAcceptedAndRefused();
    void reopenKeepsDataAndEnforcesForeignKeys();
    void refusesFilesItCannotUse_data();
    void refusesFilesItCannotUse();
    void storedValuesComeBackExact();
    void dateTimeStoredForm_data();
    void dateTimeStoredForm();
    void fenToYuanText_data();
    void fenToYuanText();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDatabase::initTestCase()
{
    // A zone eight hours from UTC, so a default taken in UTC cannot pass for local time.
    qputenv("TZ", "CST-8");
    tzset();
}

void TestDatabase::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestDatabase::cleanup()
{
    ProgramDB().close();
    m_dir.reset();
}

void TestDatabase::createsMissingFileWithSchema()
{
    const QString folder = m_dir->filePath(QStringLiteral("data/sub"));
    QVERIFY(!QFileInfo::exists(folder));
    QString error;
    QVERIFY2(OpenDB(folder + QLatin1Char('/'), &error), qPrintable(error));
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/Pellix.db")));
    QCOMPARE(ProgramDB().databaseName(), folder + QStringLiteral("/Pellix.db"));

    QSqlQuery q(ProgramDB());
    QVERIFY(q.exec(QStringLiteral("PRAGMA foreign_keys")) && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    for (const char *table : {"App_Device", "UDPReceive", "DataPos", "DataAccess"})
        QCOMPARE(count(table), 0);
    // Grids bind by position, so the column order belongs to the schema.
    QCOMPARE(ProgramDB().record(QStringLiteral("DataPos")).fieldName(5), QStringLiteral("Account"));
    QCOMPARE(ProgramDB().record(QStringLiteral("App_Device")).count(), 18);
}

void TestDatabase::newFrameGetsIdAndLocalDateStamp()
{
    QVERIFY(OpenDB(m_dir->path()));
    qint64 first = 0, second = 0;
    QVERIFY(InsertUDPReceive(frame(136), &first));
    QVERIFY(InsertUDPReceive(frame(120), &second));
    QVERIFY(first > 0);
    QCOMPARE(second, first + 1);

    QSqlQuery q(ProgramDB());
    q.prepare(QStringLiteral("SELECT UDPData, DateStamp FROM UDPReceive WHERE autoID = ?"));
    q.addBindValue(first);
    QVERIFY(q.exec() && q.next());
    QCOMPARE(q.value(0).toString(), frame(136));
    const QString stampText = q.value(1).toString();
    const QDateTime stamp = DBDateTimeFromText(stampText);
    QVERIFY2(stamp.isValid(), qPrintable(stampText));
    const QDateTime now = DBDateTimeFromText(DBDateTimeText(QDateTime::currentDateTime()));
    QVERIFY2(qAbs(stamp.secsTo(now)) <= 5, qPrintable(stampText));

    // Ids are not handed out again after the frames are gone.
    QVERIFY(DeleteStoredFrames());
    qint64 third = 0;
    QVERIFY(InsertUDPReceive(frame(136), &third));
    QVERIFY(third > second);
}

void TestDatabase::cascadesFromStoredFrames()
{
    QVERIFY(OpenDB(m_dir->path()));
    qint64 a = 0, b = 0;
    QVERIFY(InsertUDPReceive(frame(136), &a));
    QVERIFY(InsertUDPReceive(frame(120), &b));
    QString error;
    QVERIFY2(InsertDataPos(posRow(a), &error), qPrintable(error));
    QVERIFY(InsertDataPos(posRow(b)));
    QVERIFY(runSql(QStringLiteral("INSERT INTO DataAccess (UDPReceiveID, MAC) VALUES (?, ?)"),
                   {b, QStringLiteral("0012A1B2C3D4")}));

    // A changed frame id is carried to its decoded rows.
    QVERIFY(runSql(QStringLiteral("UPDATE UDPReceive SET autoID = ? WHERE autoID = ?"), {b + 100, b}));
    QSqlQuery q(ProgramDB());
    QVERIFY(q.exec(QStringLiteral("SELECT UDPReceiveID FROM DataAccess")) && q.next());
    QCOMPARE(q.value(0).toLongLong(), b + 100);
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM DataPos WHERE UDPReceiveID = %1").arg(b + 100)) && q.next());
    QCOMPARE(q.value(0).toInt(), 1);

    // Deleting one frame takes only its own decoded rows.
    QVERIFY(runSql(QStringLiteral("DELETE FROM UDPReceive WHERE autoID = ?"), {a}));
    QCOMPARE(count("DataPos"), 1);
    QCOMPARE(count("DataAccess"), 1);

    QVERIFY(DeleteStoredFrames());
    QCOMPARE(count("UDPReceive"), 0);
    QCOMPARE(count("DataPos"), 0);
    QCOMPARE(count("DataAccess"), 0);
}

void TestDatabase::rowsAcceptedAndRefused_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<bool>("accepted");

    // Fixture: frames 1 and 2 stored, frame 1 decoded, one device with MAC AABBCCDDEEFF.
    const QString frameSql = QStringLiteral("INSERT INTO UDPReceive (UDPData) VALUES (?)");
    const QString stampSql = QStringLiteral("INSERT INTO UDPReceive (UDPData, DateStamp) VALUES ('x', ?)");
    const QString posSql = QStringLiteral(
        "INSERT INTO DataPos (UDPReceiveID, MAC, DayTime, Account, PosPay, CardID) VALUES (?, ?, ?, ?, ?, ?)");
    const QString accessSql = QStringLiteral("INSERT INTO DataAccess (UDPReceiveID, DayTime) VALUES (?, ?)");
    const QString deviceSql = QStringLiteral(
        "INSERT INTO App_Device (MAC, IP, Port, GateWay, Type, PCPort) VALUES (?, ?, ?, ?, ?, ?)");
    const QString mac = QStringLiteral("AABBCCDDEEFF");
    const QString day = QStringLiteral("2012-12-31 23:59:59");
    const QVariant null;

    QTest::newRow("frame of 255 characters") << frameSql << QVariantList{frame(255)} << true;
    QTest::newRow("frame of 256 characters") << frameSql << QVariantList{frame(256)} << false;
    QTest::newRow("frame of 255 non-ASCII characters")
        << frameSql << QVariantList{QString(255, QChar(0x4E2D))} << true;
    QTest::newRow("frame as bytes") << frameSql << QVariantList{QByteArray("HEAD00TAIL")} << false;
    QTest::newRow("stamp given in stored form") << stampSql << QVariantList{day} << true;
    QTest::newRow("stamp 30 February") << stampSql << QVariantList{QStringLiteral("2012-02-30 00:00:00")} << false;
    QTest::newRow("stamp in ISO form") << stampSql << QVariantList{QStringLiteral("2012-12-31T23:59:59")} << false;

    QTest::newRow("decoded row for frame 2") << posSql << QVariantList{2, mac, day, 10000, -550, -1} << true;
    QTest::newRow("second decoded row for frame 1") << posSql << QVariantList{1, mac, day, 0, 0, 0} << false;
    QTest::newRow("decoded row of no frame") << posSql << QVariantList{999, mac, day, 0, 0, 0} << false;
    QTest::newRow("decoded row without frame id") << posSql << QVariantList{null, mac, day, 0, 0, 0} << false;
    QTest::newRow("frame id as text") << posSql << QVariantList{QStringLiteral("two"), mac, day, 0, 0, 0} << false;
    QTest::newRow("MAC of 50 characters") << posSql << QVariantList{2, QString(50, QLatin1Char('A')), day, 0, 0, 0} << true;
    QTest::newRow("MAC of 51 characters") << posSql << QVariantList{2, QString(51, QLatin1Char('A')), day, 0, 0, 0} << false;
    QTest::newRow("impossible record date") << posSql << QVariantList{2, mac, QStringLiteral("2012-02-30 10:00:00"), 0, 0, 0} << false;
    QTest::newRow("hour 24") << posSql << QVariantList{2, mac, QStringLiteral("2012-01-01 24:00:00"), 0, 0, 0} << false;
    QTest::newRow("amount with a fraction") << posSql << QVariantList{2, mac, day, 0, 5.5, 0} << false;
    QTest::newRow("amount as decimal text") << posSql << QVariantList{2, mac, day, QStringLiteral("12.50"), 0, 0} << false;
    QTest::newRow("amount beyond 32 bits") << posSql << QVariantList{2, mac, day, 0, qint64(2147483648LL), 0} << true;
    QTest::newRow("card beyond 32 bits") << posSql << QVariantList{2, mac, day, 0, 0, qint64(4294967295LL)} << false;
    QTest::newRow("card as number text") << posSql << QVariantList{2, mac, day, 0, 0, QStringLiteral("-2147483648")} << true;

    QTest::newRow("access row for frame 2") << accessSql << QVariantList{2, day} << true;
    QTest::newRow("access row of no frame") << accessSql << QVariantList{3, day} << false;

    QTest::newRow("device with a known MAC") << deviceSql << QVariantList{mac, QStringLiteral("192.168.1.10"), 8000, null, QStringLiteral("0A"), 9000} << true;
    QTest::newRow("device MAC of 13 characters") << deviceSql << QVariantList{mac + QLatin1Char('0'), null, null, null, null, null} << false;
    QTest::newRow("gateway of 16 characters") << deviceSql << QVariantList{mac, null, null, QStringLiteral("192.168.100.2540"), null, null} << false;
    QTest::newRow("type of 3 characters") << deviceSql << QVariantList{mac, null, null, null, QStringLiteral("0A1"), null} << false;
    QTest::newRow("port from cell text") << deviceSql << QVariantList{mac, null, QStringLiteral("60000"), null, null, null} << true;
    QTest::newRow("port not a number") << deviceSql << QVariantList{mac, null, QStringLiteral("60x"), null, null, null} << false;
    QTest::newRow("port beyond 32 bits") << deviceSql << QVariantList{mac, null, null, null, null, qint64(2147483648LL)} << false;
}

void TestDatabase::rowsAcceptedAndRefused()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    QFETCH(bool, accepted);

    QVERIFY(OpenDB(m_dir->path()));
    qint64 id1 = 0, id2 = 0;
    QVERIFY(InsertUDPReceive(frame(136), &id1));
    QVERIFY(InsertUDPReceive(frame(120), &id2));
    QCOMPARE(id1, 1);
    QCOMPARE(id2, 2);
    QVERIFY(InsertDataPos(posRow(1)));
    QVERIFY(runSql(QStringLiteral("INSERT INTO App_Device (MAC) VALUES (?)"), {QStringLiteral("AABBCCDDEEFF")}));

    QString error;
    QCOMPARE(runSql(sql, values, &error), accepted);
    if (!accepted)
        QVERIFY(!error.isEmpty());
}

void TestDatabase::reopenKeepsDataAndEnforcesForeignKeys()
{
    const QString file = m_dir->filePath(QStringLiteral("Pellix.db"));
    QVERIFY(OpenDB(m_dir->path()));
    qint64 id = 0;
    QVERIFY(InsertUDPReceive(frame(136), &id));
    QVERIFY(InsertDataPos(posRow(id)));

    // Another database first: OpenDB replaces the connection it held.
    QVERIFY(OpenDB(m_dir->filePath(QStringLiteral("other.db"))));
    QCOMPARE(count("UDPReceive"), 0);

    // Opened again by file path: the data is there and foreign keys are on again.
    QString error;
    QVERIFY2(OpenDB(file, &error), qPrintable(error));
    QCOMPARE(ProgramDB().databaseName(), file);
    QCOMPARE(count("UDPReceive"), 1);
    QCOMPARE(count("DataPos"), 1);
    DataPosRow orphan = posRow(id + 1);
    QVERIFY(!InsertDataPos(orphan, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!InsertUDPReceive(frame(256)));
    QVERIFY(UpdateUDPData(id, frame(130)));
    QVERIFY(!UpdateUDPData(id + 1, frame(130), &error));
    QVERIFY(DeleteStoredFrames());
    QCOMPARE(count("DataPos"), 0);
}

void TestDatabase::refusesFilesItCannotUse_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QStringList>("statements");

    QTest::newRow("not a database") << QByteArray("this is a text file, not a database\n").repeated(200) << QStringList{};
    QTest::newRow("stored frames without a date")
        << QByteArray() << QStringList{QStringLiteral("CREATE TABLE UDPReceive (autoID INTEGER PRIMARY KEY, UDPData TEXT)")};
    QTest::newRow("decoded rows without cascade")
        << QByteArray()
        << QStringList{QStringLiteral("CREATE TABLE UDPReceive (autoID INTEGER PRIMARY KEY AUTOINCREMENT, UDPData TEXT, DateStamp TEXT)"),
                       QStringLiteral("CREATE TABLE DataPos (UDPReceiveID INTEGER PRIMARY KEY, MAC TEXT, NodeID INTEGER, "
                                      "CardID INTEGER, DayTime TEXT, Account INTEGER, PosPay INTEGER, PosNo INTEGER, "
                                      "PosTimes INTEGER, RecordNo INTEGER, Status INTEGER)")};
    QTest::newRow("made by a later version") << QByteArray() << QStringList{QStringLiteral("PRAGMA user_version = 9")};
}

void TestDatabase::refusesFilesItCannotUse()
{
    QFETCH(QByteArray, raw);
    QFETCH(QStringList, statements);

    const QString file = m_dir->filePath(QStringLiteral("Pellix.db"));
    if (!raw.isEmpty()) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(raw);
    } else {
        makeFile(file, statements);
    }
    const QByteArray before = [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();

    QVERIFY(OpenDB(m_dir->filePath(QStringLiteral("good.db"))));
    QString error;
    QVERIFY(!OpenDB(m_dir->path(), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!ProgramDB().isOpen());
    QVERIFY(!InsertUDPReceive(frame(136)));
    if (!raw.isEmpty()) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
}

void TestDatabase::storedValuesComeBackExact()
{
    QVERIFY(OpenDB(m_dir->path()));
    qint64 id = 0;
    QVERIFY(InsertUDPReceive(frame(136), &id));
    DataPosRow row = posRow(id);
    row.AccountFen = 2147483647;
    row.PosPayFen = -qint64(2147483648LL); // refund of the most negative amount
    row.CardID = std::numeric_limits<qint32>::min();
    QVERIFY(InsertDataPos(row));

    QSqlQuery q(ProgramDB());
    QVERIFY(q.exec(QStringLiteral("SELECT Account, PosPay, CardID, DayTime, typeof(Account) FROM DataPos")) && q.next());
    QCOMPARE(q.value(0).toLongLong(), 2147483647LL);
    QCOMPARE(q.value(1).toLongLong(), -2147483648LL);
    QCOMPARE(q.value(2).toLongLong(), qint64(std::numeric_limits<qint32>::min()));
    QCOMPARE(q.value(3).toString(), QStringLiteral("2012-12-31 23:59:59"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("integer"));
    QCOMPARE(DBDateTimeText(QDateTime(QDate(2012, 5, 1), QTime(10, 0, 1))), QStringLiteral("2012-05-01 10:00:01"));
}

void TestDatabase::dateTimeStoredForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("oneSecondLater"); // empty: not a stored DateTime

    QTest::newRow("date repair example") << "2012-05-01 10:00:00" << "2012-05-01 10:00:01";
    QTest::newRow("end of year") << "2012-12-31 23:59:59" << "2013-01-01 00:00:00";
    QTest::newRow("leap day") << "2012-02-29 12:00:00" << "2012-02-29 12:00:01";
    // Device clocks do not skip or repeat an hour for daylight saving.
    QTest::newRow("inside a local spring gap") << "2012-03-25 02:30:00" << "2012-03-25 02:30:01";
    QTest::newRow("into a local spring gap") << "2012-03-25 01:59:59" << "2012-03-25 02:00:00";
    QTest::newRow("local autumn overlap") << "2012-10-28 02:59:59" << "2012-10-28 03:00:00";
    QTest::newRow("30 February") << "2012-02-30 10:00:01" << "";
    QTest::newRow("hour 24") << "2012-01-01 24:00:00" << "";
    QTest::newRow("one-digit month") << "2012-1-01 10:00:00" << "";
    QTest::newRow("ISO form") << "2012-01-01T10:00:00" << "";
    QTest::newRow("empty") << "" << "";
}

void TestDatabase::dateTimeStoredForm()
{
    QFETCH(QString, text);
    QFETCH(QString, oneSecondLater);
    const bool stored = !oneSecondLater.isEmpty();

    // A zone with daylight saving (last Sundays of March and October).
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
    const QDateTime t = DBDateTimeFromText(text);
    const QString back = DBDateTimeText(t);
    const QString later = DBDateTimeText(t.addSecs(1));
    qputenv("TZ", "CST-8");
    tzset();

    QCOMPARE(t.isValid(), stored);
    if (stored) {
        QCOMPARE(back, text);
        QCOMPARE(later, oneSecondLater);
    }
    // The helper and the column check agree on what a stored DateTime is.
    QVERIFY(OpenDB(m_dir->path()));
    QCOMPARE(runSql(QStringLiteral("INSERT INTO UDPReceive (UDPData, DateStamp) VALUES ('x', ?)"), {text}), stored);
}

void TestDatabase::fenToYuanText_data()
{
    QTest::addColumn<qint64>("fen");
    QTest::addColumn<QString>("yuan");

    QTest::newRow("1250") << qint64(1250) << QStringLiteral("12.5");
    QTest::newRow("1200") << qint64(1200) << QStringLiteral("12");
    QTest::newRow("5") << qint64(5) << QStringLiteral("0.05");
    QTest::newRow("-50") << qint64(-50) << QStringLiteral("-0.5");
    QTest::newRow("-5") << qint64(-5) << QStringLiteral("-0.05");
    QTest::newRow("0") << qint64(0) << QStringLiteral("0");
    QTest::newRow("1234567") << qint64(1234567) << QStringLiteral("12345.67");
    QTest::newRow("int64 min") << std::numeric_limits<qint64>::min() << QStringLiteral("-92233720368547758.08");
}

void TestDatabase::fenToYuanText()
{
    QFETCH(qint64, fen);
    QFETCH(QString, yuan);
    QCOMPARE(FenToYuanText(fen), yuan);
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
