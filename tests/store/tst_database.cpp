#include <QtTest>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <ctime>
#include <memory>

#include <sys/stat.h>

#include "console/store/WalCheckpointer.h"
#include "console/store/modADO.h"
#include "tests/support/FileModes.h"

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

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The console's tables as they are in the file, read over a connection of its own.
QStringList tablesIn(const QString &path)
{
    QStringList out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kSetup);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                  "name NOT LIKE 'sqlite%' ORDER BY name"));
            while (q.next())
                out << q.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(kSetup);
    return out;
}

const QStringList kConsoleTables{QStringLiteral("App_Device"), QStringLiteral("DataAccess"),
                                 QStringLiteral("DataPos"), QStringLiteral("UDPReceive")};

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
    void takesEmptyNewAndOwnFiles_data();
    void takesEmptyNewAndOwnFiles();
    void missingTablesAreToldBeforeTheyAreMade_data();
    void missingTablesAreToldBeforeTheyAreMade();
    void fileThatCannotBeWrittenIsOpenedForReading_data();
    void fileThatCannotBeWrittenIsOpenedForReading();
    void groupWaitsOnlyAMomentOnALock();
    void logIsCopiedBackByAThreadOfItsOwn();
    void storeFaultOfError_data();
    void storeFaultOfError();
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
    CloseDB();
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
    QTest::addColumn<bool>("fromConsoleFile"); // the statements run on a file OpenDB made
    QTest::addColumn<QStringList>("statements");

    QTest::newRow("not a database") << QByteArray("this is a text file, not a database\n").repeated(200) << false << QStringList{};
    QTest::newRow("stored frames without a date")
        << QByteArray() << false << QStringList{QStringLiteral("CREATE TABLE UDPReceive (autoID INTEGER PRIMARY KEY, UDPData TEXT)")};
    QTest::newRow("decoded rows without cascade")
        << QByteArray() << false
        << QStringList{QStringLiteral("CREATE TABLE UDPReceive (autoID INTEGER PRIMARY KEY AUTOINCREMENT, UDPData TEXT, DateStamp TEXT)"),
                       QStringLiteral("CREATE TABLE DataPos (UDPReceiveID INTEGER PRIMARY KEY, MAC TEXT, NodeID INTEGER, "
                                      "CardID INTEGER, DayTime TEXT, Account INTEGER, PosPay INTEGER, PosNo INTEGER, "
                                      "PosTimes INTEGER, RecordNo INTEGER, Status INTEGER)")};
    QTest::newRow("made by a later version") << QByteArray() << false << QStringList{QStringLiteral("PRAGMA user_version = 9")};
    QTest::newRow("another program's tables")
        << QByteArray() << false
        << QStringList{QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)"),
                       QStringLiteral("INSERT INTO customers (name) VALUES ('Li Wei'), ('Wang Fang')")};
    QTest::newRow("the console's tables beside another")
        << QByteArray() << true << QStringList{QStringLiteral("CREATE TABLE notes (body TEXT)")};
    QTest::newRow("stored frames of another layout beside the terminals")
        << QByteArray() << true
        << QStringList{QStringLiteral("PRAGMA foreign_keys = OFF"), QStringLiteral("DROP TABLE DataPos"),
                       QStringLiteral("DROP TABLE DataAccess"), QStringLiteral("DROP TABLE UDPReceive"),
                       QStringLiteral("CREATE TABLE UDPReceive (autoID INTEGER PRIMARY KEY, Payload BLOB)")};
}

void TestDatabase::refusesFilesItCannotUse()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, fromConsoleFile);
    QFETCH(QStringList, statements);

    const QString file = m_dir->filePath(QStringLiteral("Pellix.db"));
    if (!raw.isEmpty()) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(raw);
    } else {
        if (fromConsoleFile) {
            QVERIFY(OpenDB(file));
            CloseDB();
        }
        makeFile(file, statements);
    }
    const QByteArray before = bytesOf(file);
    QVERIFY(!before.isEmpty());

    QVERIFY(OpenDB(m_dir->filePath(QStringLiteral("good.db"))));
    QString error;
    bool told = false;
    QVERIFY(!OpenDB(m_dir->path(), &error, nullptr, [&](const QString &, const QStringList &) { told = true; }));
    QVERIFY(!told);
    // Said in the window's language, naming the file.
    QVERIFY2(error.contains(file) && error.contains(QStringLiteral("未作任何改动")), qPrintable(error));
    QVERIFY(!ProgramDB().isOpen());
    QVERIFY(!InsertUDPReceive(frame(136)));
    QStringList refused;
    StoreFault fault = StoreFault::None;
    QVERIFY(!InsertUDPReceiveGroup({frame(136)}, &refused, nullptr, &fault));
    QCOMPARE(fault, StoreFault::NotOpen);
    // Byte for byte as it was.
    QCOMPARE(bytesOf(file), before);
}

void TestDatabase::takesEmptyNewAndOwnFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("no file") << "none";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("SQLite file without tables") << "no tables";
    QTest::newRow("the console's file") << "console";
}

void TestDatabase::takesEmptyNewAndOwnFiles()
{
    QFETCH(QString, kind);
    const QString file = m_dir->filePath(QStringLiteral("Pellix.db"));
    if (kind == QLatin1String("empty"))
        QVERIFY(QFile(file).open(QIODevice::WriteOnly));
    else if (kind == QLatin1String("no tables"))
        makeFile(file, {QStringLiteral("PRAGMA user_version = 0"), QStringLiteral("CREATE TABLE t (x)"),
                        QStringLiteral("DROP TABLE t")});
    else if (kind == QLatin1String("console")) {
        QVERIFY(OpenDB(file));
        QVERIFY(runSql(QStringLiteral("INSERT INTO App_Device (MAC) VALUES ('AABBCCDDEEFF')")));
        CloseDB();
    }
    bool told = false;
    DBOpenState state;
    QString error;
    QVERIFY2(OpenDB(m_dir->path(), &error, &state, [&](const QString &, const QStringList &) { told = true; }),
             qPrintable(error));
    QVERIFY(!told);
    QVERIFY(!state.readOnly);
    QCOMPARE(tablesIn(file), kConsoleTables);
    QCOMPARE(count("App_Device"), kind == QLatin1String("console") ? 1 : 0);
    // A reader of another program never holds back a commit.
    QSqlQuery q(ProgramDB());
    QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
    QVERIFY(q.exec(QStringLiteral("PRAGMA synchronous")) && q.next());
    QCOMPARE(q.value(0).toInt(), 2); // FULL
}

void TestDatabase::missingTablesAreToldBeforeTheyAreMade_data()
{
    QTest::addColumn<QStringList>("dropped");
    QTest::newRow("stored frames") << QStringList{QStringLiteral("UDPReceive")};
    QTest::newRow("decoded records") << QStringList{QStringLiteral("DataAccess"), QStringLiteral("DataPos")};
    QTest::newRow("registered terminals") << QStringList{QStringLiteral("App_Device")};
}

void TestDatabase::missingTablesAreToldBeforeTheyAreMade()
{
    QFETCH(QStringList, dropped);
    const QString file = m_dir->filePath(QStringLiteral("Pellix.db"));
    QVERIFY(OpenDB(file));
    QVERIFY(runSql(QStringLiteral("INSERT INTO App_Device (MAC) VALUES ('AABBCCDDEEFF')")));
    QVERIFY(InsertUDPReceive(frame(136)));
    CloseDB();
    QStringList drops{QStringLiteral("PRAGMA foreign_keys = OFF")};
    for (const QString &t : dropped)
        drops << QStringLiteral("DROP TABLE %1").arg(t);
    makeFile(file, drops);

    QStringList toldTables, tablesWhenTold;
    QString toldFile;
    QVERIFY(OpenDB(m_dir->path(), nullptr, nullptr, [&](const QString &f, const QStringList &tables) {
        toldFile = f;
        toldTables = tables;
        tablesWhenTold = tablesIn(f);
    }));
    QCOMPARE(toldFile, file);
    QStringList expected = dropped;
    expected.sort();
    toldTables.sort();
    QCOMPARE(toldTables, expected);
    // Told before anything was made.
    for (const QString &t : dropped)
        QVERIFY(!tablesWhenTold.contains(t));
    QCOMPARE(tablesIn(file), kConsoleTables);
    QCOMPARE(count("App_Device"), dropped.contains(QStringLiteral("App_Device")) ? 0 : 1);
    QCOMPARE(count("UDPReceive"), dropped.contains(QStringLiteral("UDPReceive")) ? 0 : 1);
}

void TestDatabase::fileThatCannotBeWrittenIsOpenedForReading_data()
{
    QTest::addColumn<bool>("fileReadOnly");
    QTest::addColumn<bool>("folderReadOnly");
    QTest::newRow("file") << true << false;
    // The write-ahead log cannot be made beside it: the file is read without it.
    QTest::newRow("folder") << false << true;
    QTest::newRow("file and folder") << true << true;
}

void TestDatabase::fileThatCannotBeWrittenIsOpenedForReading()
{
    QFETCH(bool, fileReadOnly);
    QFETCH(bool, folderReadOnly);
    const QString folder = m_dir->filePath(QStringLiteral("data"));
    const QString file = folder + QStringLiteral("/Pellix.db");
    QVERIFY(OpenDB(folder + QLatin1Char('/')));
    QVERIFY(runSql(QStringLiteral("INSERT INTO App_Device (MAC) VALUES ('AABBCCDDEEFF')")));
    CloseDB();
    const auto writable = [&] {
        ::chmod(QFile::encodeName(file).constData(), 0644);
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    };
    const auto restore = qScopeGuard(writable);
    if (fileReadOnly)
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0444) == 0);
    if (folderReadOnly)
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
    const QByteArray before = bytesOf(file);

    filemodes::Hold modes;
    DBOpenState state;
    QString error;
    QVERIFY2(OpenDB(folder + QLatin1Char('/'), &error, &state), qPrintable(error));
    QVERIFY(state.readOnly);
    QVERIFY(!state.readOnlyWhy.isEmpty());
    QCOMPARE(count("App_Device"), 1);
    QStringList refused;
    StoreFault fault = StoreFault::None;
    QVERIFY(!InsertUDPReceiveGroup({frame(136)}, &refused, &error, &fault));
    QVERIFY2(fault == StoreFault::ReadOnly, qPrintable(error));
    QCOMPARE(bytesOf(file), before);
    // Nothing was made beside it that would keep it unwritable afterwards.
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        QVERIFY(!QFileInfo::exists(file + QLatin1String(suffix)));

    // Writable again: the store opens its connection anew and stores, without a new OpenDB.
    writable();
    QVERIFY2(InsertUDPReceiveGroup({frame(136), frame(120)}, &refused, &error, &fault), qPrintable(error));
    QCOMPARE(fault, StoreFault::None);
    // The windows' connection, opened for reading only, sees what is stored from now on.
    QCOMPARE(count("UDPReceive"), 2);
    QVERIFY(runSql(QStringLiteral("INSERT INTO App_Device (MAC) VALUES ('AABBCCDDEEF0')")));
    QVERIFY(OpenDB(folder + QLatin1Char('/'), &error, &state));
    QVERIFY(!state.readOnly);
    QCOMPARE(count("UDPReceive"), 2);
    QCOMPARE(count("App_Device"), 2);
}

void TestDatabase::logIsCopiedBackByAThreadOfItsOwn()
{
    // One commit of about twice the pages the checkpointer waits for, and well under what a
    // committing connection copies by itself: only the thread brings them into the file.
    // A row of 240 hex digits takes some 260 bytes, 15 to a page.
    const int rows = 30 * WalCheckpointer::kThreadFrames;
    const qint64 bytes = qint64(rows) * 240;
    QVERIFY(rows / 15 < WalCheckpointer::kMostFrames / 2);
    const QString file = m_dir->filePath(QStringLiteral("Pellix.db"));
    QVERIFY(OpenDB(file));
    const qint64 before = QFileInfo(file).size();
    QVERIFY(runSql(QStringLiteral("INSERT INTO UDPReceive (UDPData) WITH RECURSIVE n(i) AS "
                                  "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                  "SELECT hex(randomblob(120)) FROM n")
                       .arg(rows)));
    QVERIFY(QFileInfo(file + QStringLiteral("-wal")).size() > bytes);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() > before + bytes, 10000);
    QCOMPARE(count("UDPReceive"), rows);
}

void TestDatabase::groupWaitsOnlyAMomentOnALock()
{
    QVERIFY(OpenDB(m_dir->path()));
    const QString other = QStringLiteral("other_program");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), other);
        db.setDatabaseName(ProgramDB().databaseName());
        QVERIFY(db.open());
        QSqlQuery q(db);
        QStringList refused;
        StoreFault fault = StoreFault::None;

        // A long read does not hold back a commit.
        QVERIFY(q.exec(QStringLiteral("BEGIN")));
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM UDPReceive")) && q.next());
        QVERIFY(InsertUDPReceiveGroup({frame(136)}, &refused, nullptr, &fault));
        q.finish();
        QVERIFY(q.exec(QStringLiteral("COMMIT")));

        // A writer's lock: the group fails after a short wait, and commits once it is gone.
        QVERIFY(q.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        QElapsedTimer waited;
        waited.start();
        QVERIFY(!InsertUDPReceiveGroup({frame(120)}, &refused, nullptr, &fault));
        const qint64 ms = waited.elapsed();
        qInfo("a group waited %lld ms on the lock of another connection", ms);
        QCOMPARE(fault, StoreFault::Locked);
        // Generous against a loaded machine; a wait of seconds is what this guards against.
        QVERIFY2(ms < 2000, qPrintable(QString::number(ms)));
        QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
        QVERIFY(InsertUDPReceiveGroup({frame(120)}, &refused, nullptr, &fault));
        db.close();
    }
    QSqlDatabase::removeDatabase(other);
    QCOMPARE(count("UDPReceive"), 2);
}

void TestDatabase::storeFaultOfError_data()
{
    QTest::addColumn<QString>("code"); // SQLite's extended result code
    QTest::addColumn<int>("fault");
    const auto row = [](const char *name, const char *code, StoreFault f) {
        QTest::newRow(name) << QString::fromLatin1(code) << int(f);
    };
    row("constraint", "19", StoreFault::Refused);
    row("check constraint", "275", StoreFault::Refused);
    row("busy", "5", StoreFault::Locked);
    row("busy in recovery", "261", StoreFault::Locked);
    row("locked", "6", StoreFault::Locked);
    row("read-only", "8", StoreFault::ReadOnly);
    row("read-only folder", "1544", StoreFault::ReadOnly);
    row("moved", "1032", StoreFault::ReadOnly);
    row("cannot open", "14", StoreFault::ReadOnly);
    row("disk full", "13", StoreFault::DiskFull);
    row("corrupt", "11", StoreFault::Damaged);
    row("not a database", "26", StoreFault::Damaged);
    row("I/O error on write", "778", StoreFault::Other);
    row("no code", "", StoreFault::Other);
}

void TestDatabase::storeFaultOfError()
{
    QFETCH(QString, code);
    QFETCH(int, fault);
    QCOMPARE(int(StoreFaultOf(QSqlError(QStringLiteral("driver"), QStringLiteral("db"),
                                        QSqlError::StatementError, code))),
             fault);
    QCOMPARE(StoreFaultOf(QSqlError()), StoreFault::None);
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
