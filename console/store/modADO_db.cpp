#include "console/store/modADO.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <memory>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include <sqlite3.h>

#include "console/store/SqliteStatement.h"
#include "console/store/WalCheckpointer.h"

namespace {

// Raised when the layout below changes; a file made by a later program is not opened.
constexpr int kSchemaVersion = 1;

// Column definitions. Only names and limits from this file are spliced into the DDL.
QString longCol(const char *name)
{
    return QStringLiteral("%1 INTEGER CHECK (%1 IS NULL OR (typeof(%1) = 'integer' AND "
                          "%1 BETWEEN -2147483648 AND 2147483647))")
        .arg(QLatin1String(name));
}

QString textCol(const char *name, int maxChars)
{
    return QStringLiteral("%1 TEXT CHECK (%1 IS NULL OR (typeof(%1) = 'text' AND length(%1) <= %2))")
        .arg(QLatin1String(name))
        .arg(maxChars);
}

// Only the canonical form of a real date and time passes: SQLite normalises the value
// ("+0 seconds") and the result must give back the same text; garbage gives NULL.
QString dateTimeCol(const char *name, const char *defaultClause = "")
{
    return QStringLiteral("%1 TEXT%2 CHECK (%1 IS strftime('%Y-%m-%d %H:%M:%S', %1, '+0 seconds'))")
        .arg(QLatin1String(name), QLatin1String(defaultClause));
}

// Whole fen; a fractional value (yuan by mistake) is refused.
QString moneyCol(const char *name)
{
    return QStringLiteral("%1 INTEGER CHECK (%1 IS NULL OR typeof(%1) = 'integer')")
        .arg(QLatin1String(name));
}

// The key of a decoded row: the stored frame it came from. The tables have no rowid, so
// a missing key is refused rather than numbered by the database.
QString frameKeyCol()
{
    return QStringLiteral(
        "UDPReceiveID INTEGER NOT NULL PRIMARY KEY CHECK (typeof(UDPReceiveID) = 'integer') "
        "REFERENCES UDPReceive (autoID) ON UPDATE CASCADE ON DELETE CASCADE");
}

QString createTable(const char *name, const QStringList &columns, const char *suffix = "")
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (\n  %2\n)%3")
        .arg(QLatin1String(name), columns.join(QStringLiteral(",\n  ")), QLatin1String(suffix));
}

QStringList schemaStatements()
{
    QStringList s;
    s << createTable("App_Device",
                     {QStringLiteral("autoID INTEGER PRIMARY KEY AUTOINCREMENT"),
                      longCol("RegionID"), textCol("Name", 50), textCol("MAC", 12),
                      textCol("IP", 50), longCol("Port"), textCol("GateWay", 15),
                      textCol("NetMask", 15), textCol("Type", 2), textCol("TypeSub", 2),
                      textCol("PCB", 6), textCol("PRG", 6), textCol("PRD", 6),
                      textCol("PCIP", 50), longCol("PCPort"), textCol("RTPCIP", 50),
                      longCol("RTPCPort"), longCol("Status")});
    s << QStringLiteral("CREATE INDEX IF NOT EXISTS App_Device_RegionID ON App_Device (RegionID)");

    s << createTable("UDPReceive",
                     {QStringLiteral("autoID INTEGER PRIMARY KEY AUTOINCREMENT"),
                      textCol("UDPData", 255),
                      dateTimeCol("DateStamp", " DEFAULT (datetime('now', 'localtime'))")});

    s << createTable("DataPos",
                     {frameKeyCol(), textCol("MAC", 50), longCol("NodeID"), longCol("CardID"),
                      dateTimeCol("DayTime"), moneyCol("Account"), moneyCol("PosPay"),
                      longCol("PosNo"), longCol("PosTimes"), longCol("RecordNo"),
                      longCol("Status")},
                     " WITHOUT ROWID");
    for (const char *col : {"CardID", "DayTime", "MAC", "NodeID", "PosNo", "RecordNo"})
        s << QStringLiteral("CREATE INDEX IF NOT EXISTS DataPos_%1 ON DataPos (%1)").arg(QLatin1String(col));

    s << createTable("DataAccess",
                     {frameKeyCol(), textCol("MAC", 50), longCol("NodeID"), longCol("CardID"),
                      dateTimeCol("DayTime"), longCol("RecordNo")},
                     " WITHOUT ROWID");
    for (const char *col : {"CardID", "DayTime", "MAC", "NodeID", "RecordNo"})
        s << QStringLiteral("CREATE INDEX IF NOT EXISTS DataAccess_%1 ON DataAccess (%1)").arg(QLatin1String(col));
    return s;
}

// Column names of each table, in table order; the windows bind grids by position.
const std::pair<const char *, QStringList> &expectedColumns(int i)
{
    static const std::pair<const char *, QStringList> tables[] = {
        {"App_Device", {"autoID", "RegionID", "Name", "MAC", "IP", "Port", "GateWay", "NetMask",
                        "Type", "TypeSub", "PCB", "PRG", "PRD", "PCIP", "PCPort", "RTPCIP",
                        "RTPCPort", "Status"}},
        {"UDPReceive", {"autoID", "UDPData", "DateStamp"}},
        {"DataPos", {"UDPReceiveID", "MAC", "NodeID", "CardID", "DayTime", "Account", "PosPay",
                     "PosNo", "PosTimes", "RecordNo", "Status"}},
        {"DataAccess", {"UDPReceiveID", "MAC", "NodeID", "CardID", "DayTime", "RecordNo"}},
    };
    return tables[i];
}
constexpr int kTableCount = 4;

bool fail(QString *errorText, const QString &text)
{
    if (errorText)
        *errorText = text;
    return false;
}

bool exec(QSqlQuery &q, const QString &sql, QString *errorText)
{
    if (!q.exec(sql))
        return fail(errorText, q.lastError().text());
    return true;
}

// The columns of a table in order; empty when there is no such table.
bool columnsOf(QSqlDatabase &db, const char *table, QStringList *found, QSqlError *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"));
    q.addBindValue(QString::fromLatin1(table));
    if (!q.exec()) {
        *error = q.lastError();
        return false;
    }
    found->clear();
    while (q.next())
        *found << q.value(0).toString();
    return true;
}

// Whether a decoded-record table links to UDPReceive as the schema makes it.
bool linkFits(QSqlDatabase &db, const char *child, bool *fits, QSqlError *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT \"table\", \"from\", \"to\", on_update, on_delete "
                             "FROM pragma_foreign_key_list(?)"));
    q.addBindValue(QString::fromLatin1(child));
    if (!q.exec()) {
        *error = q.lastError();
        return false;
    }
    QStringList links;
    while (q.next()) {
        QStringList parts;
        for (int c = 0; c < 5; ++c)
            parts << q.value(c).toString();
        links << parts.join(QLatin1Char('/'));
    }
    *fits = links == QStringList{QStringLiteral("UDPReceive/UDPReceiveID/autoID/CASCADE/CASCADE")};
    return true;
}

bool isLinkedTable(const char *table)
{
    return qstrcmp(table, "DataPos") == 0 || qstrcmp(table, "DataAccess") == 0;
}

bool verifyTables(QSqlDatabase &db, QString *errorText)
{
    for (int i = 0; i < kTableCount; ++i) {
        const auto &[table, columns] = expectedColumns(i);
        QStringList found;
        QSqlError e;
        if (!columnsOf(db, table, &found, &e))
            return fail(errorText, e.text());
        if (found != columns)
            return fail(errorText, QStringLiteral("table %1 has the columns (%2), expected (%3)")
                                       .arg(QLatin1String(table), found.join(QLatin1Char(',')),
                                            columns.join(QLatin1Char(','))));
        bool fits = true;
        if (isLinkedTable(table) && !linkFits(db, table, &fits, &e))
            return fail(errorText, e.text());
        if (!fits)
            return fail(errorText, QStringLiteral("table %1 lacks its cascading link to UDPReceive")
                                       .arg(QLatin1String(table)));
    }
    return true;
}

// ---- looking at a file before writing to it ----------------------------------------------

struct Inspection
{
    enum Kind { New, Empty, Console, Incomplete, Refused } kind = New;
    QStringList missing; // Incomplete: the console's tables that are not there
    QString why;         // Refused: in the window's language, naming the file
};

Inspection refusedFile(const QString &file, const QString &reason)
{
    return {Inspection::Refused, {},
            QStringLiteral("文件 %1 %2，不能作为本程序的数据库使用；文件未作任何改动。")
                .arg(QDir::toNativeSeparators(file), reason)};
}

// A URI that opens the file for reading without locks or a write-ahead log: the one way
// to read a file in WAL mode whose folder or medium cannot be written.
QString immutableUri(const QString &file)
{
    return QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded)
           + QStringLiteral("?immutable=1");
}

// Whether this process may write the file, asked without opening it: closing a descriptor
// of the file would drop the locks SQLite holds on it for this process.
bool mayWrite(const QString &file)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(file).constData(), W_OK, AT_EACCESS) == 0;
}

bool needsImmutable(const QSqlError &e)
{
    const int primary = e.nativeErrorCode().toInt() & 0xFF;
    return primary == 8 || primary == 14; // read-only, cannot open (the log or its index)
}

// Reads the file's objects over a read-only connection: nothing of it is written.
Inspection inspectOver(QSqlDatabase &db, const QString &file, bool immutable, bool *retryImmutable)
{
    *retryImmutable = false;
    db.setDatabaseName(immutable ? immutableUri(file) : file);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1%2")
                             .arg(kLockWaitMs)
                             .arg(immutable ? QStringLiteral(";QSQLITE_OPEN_URI") : QString()));
    const auto unreadable = [&](const QSqlError &e) {
        if (!immutable && needsImmutable(e)) {
            *retryImmutable = true;
            return Inspection{};
        }
        switch (StoreFaultOf(e)) {
        case StoreFault::Locked:
            return refusedFile(file, QStringLiteral("正被其他程序锁定，无法检查其内容"));
        case StoreFault::Damaged:
            return refusedFile(file, QStringLiteral("不是 SQLite 数据库或已损坏（%1）").arg(e.text()));
        default:
            return refusedFile(file, QStringLiteral("已损坏或无法读取（%1）").arg(e.text()));
        }
    };
    if (!db.open())
        return unreadable(db.lastError());

    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return unreadable(q.lastError());
    const int version = q.value(0).toInt();
    if (version > kSchemaVersion)
        return refusedFile(file, QStringLiteral("由较新版本的程序建立（版本 %1）").arg(version));

    if (!q.exec(QStringLiteral("SELECT type, name FROM sqlite_master "
                               "WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")))
        return unreadable(q.lastError());
    QStringList tables;
    bool anyObject = false;
    while (q.next()) {
        anyObject = true;
        if (q.value(0).toString() == QLatin1String("table"))
            tables << q.value(1).toString();
    }
    if (!anyObject)
        return {Inspection::Empty, {}, {}};

    QStringList ours, others;
    for (int i = 0; i < kTableCount; ++i)
        ours << QLatin1String(expectedColumns(i).first);
    for (const QString &t : std::as_const(tables))
        if (!ours.contains(t))
            others << t;
    if (!others.isEmpty())
        return refusedFile(file, QStringLiteral("含有不属于本程序的数据表（%1）").arg(others.join(QStringLiteral("、"))));

    Inspection out{Inspection::Console, {}, {}};
    for (int i = 0; i < kTableCount; ++i) {
        const auto &[table, columns] = expectedColumns(i);
        QStringList found;
        QSqlError e;
        if (!columnsOf(db, table, &found, &e))
            return unreadable(e);
        if (found.isEmpty()) {
            out.missing << QLatin1String(table);
            continue;
        }
        bool fits = found == columns;
        if (fits && isLinkedTable(table) && !linkFits(db, table, &fits, &e))
            return unreadable(e);
        if (!fits)
            return refusedFile(file, QStringLiteral("中的数据表 %1 与本程序的结构不符").arg(QLatin1String(table)));
    }
    if (out.missing.size() == kTableCount)
        return refusedFile(file, QStringLiteral("不含本程序的数据表"));
    if (!out.missing.isEmpty())
        out.kind = Inspection::Incomplete;
    return out;
}

Inspection inspect(const QString &file)
{
    const QFileInfo info(file);
    if (!info.exists())
        return {Inspection::New, {}, {}};
    if (!info.isFile())
        return refusedFile(file, QStringLiteral("不是普通文件"));
    if (info.size() == 0)
        return {Inspection::New, {}, {}};
    const QString name = QStringLiteral("modADO_inspect");
    Inspection out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // A file that cannot be written is read without a log index: made now, that
        // would take the file's mode and stay unwritable after the file is writable again.
        bool retry = false;
        out = inspectOver(db, file, !mayWrite(file), &retry);
        db.close();
        if (retry) {
            out = inspectOver(db, file, true, &retry);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

// ---- the program-wide connection ----------------------------------------------------------

// Bumped by every OpenDB and CloseDB: the store's connection follows the program-wide one.
int g_generation = 0;
// The program-wide connection was opened for reading only.
bool g_programReadOnly = false;

void stopCheckpointer()
{
    WalCheckpointer::setCurrent(nullptr);
}

// For a file the program writes.
void startCheckpointer(const QString &file)
{
    // Its thread ends before the application does.
    static const bool stopAtEnd = (qAddPostRoutine(stopCheckpointer), true);
    Q_UNUSED(stopAtEnd);
    stopCheckpointer();
    WalCheckpointer::setCurrent(WalCheckpointer::start(file));
}

QString lockWaitOption()
{
    return QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kLockWaitMs);
}

// Per connection and outside any transaction: foreign keys (an engine without them ignores
// the pragma, so it is read back) and commits that are on the disk when they return,
// since uploads are acknowledged after their commit.
bool setUpConnection(QSqlDatabase &db, QString *errorText, QSqlError *error = nullptr)
{
    QSqlQuery q(db);
    const auto run = [&](const QString &sql) {
        if (q.exec(sql))
            return true;
        if (error)
            *error = q.lastError();
        return fail(errorText, q.lastError().text());
    };
    if (!run(QStringLiteral("PRAGMA foreign_keys = ON")) || !run(QStringLiteral("PRAGMA foreign_keys")))
        return false;
    if (!q.next() || q.value(0).toInt() != 1)
        return fail(errorText, QStringLiteral("the SQLite engine does not enforce foreign keys"));
    if (!run(QStringLiteral("PRAGMA synchronous = FULL")))
        return false;
    // The log is copied back into the file by the checkpointer's thread, not by a commit.
    if (sqlite3 *handle = SqliteHandle(db))
        WalCheckpointer::installLogHook(handle);
    return true;
}

// Creates what the inspection found missing and writes the schema version, which is also
// the proof that the file takes a write. *readOnly when it does not.
bool prepareSchema(QSqlDatabase &db, const Inspection &seen, bool *readOnly, QString *readOnlyWhy,
                   QString *errorText)
{
    *readOnly = false;
    if (!setUpConnection(db, errorText))
        return false;
    // A reader never holds back a writer in this mode; a file that cannot be written
    // keeps the mode it has.
    QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode = WAL"));

    const bool makeTables = seen.kind != Inspection::Console;
    QSqlQuery q(db);
    QSqlError failed;
    bool began = false;
    if (q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        began = true;
        QStringList statements = makeTables ? schemaStatements() : QStringList{};
        statements << QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion);
        for (const QString &sql : std::as_const(statements)) {
            if (!q.exec(sql)) {
                failed = q.lastError();
                break;
            }
        }
        if (!failed.isValid() && !db.commit())
            failed = db.lastError();
    } else {
        failed = q.lastError();
    }
    if (failed.isValid()) {
        if (began)
            db.rollback();
        const StoreFault fault = StoreFaultOf(failed);
        // Locked now: the tables are all there, and the store finds out later whether the
        // file takes its writes.
        if (fault == StoreFault::Locked && !makeTables)
            return verifyTables(db, errorText);
        if (fault != StoreFault::ReadOnly)
            return fail(errorText, failed.text());
        if (makeTables)
            return fail(errorText, QStringLiteral("文件 %1 不能写入，无法建立本程序的数据表（%2）")
                                       .arg(QDir::toNativeSeparators(db.databaseName()), failed.text()));
        *readOnly = true;
        *readOnlyWhy = failed.text();
    }
    return verifyTables(db, errorText);
}

// The statements below need the connection; say so instead of letting QtSql warn.
bool connected(QString *errorText)
{
    if (ProgramDB().isOpen())
        return true;
    return fail(errorText, QStringLiteral("the record database is not open"));
}

bool run(QSqlQuery &q, QString *errorText)
{
    if (!q.exec())
        return fail(errorText, q.lastError().text());
    return true;
}

// ---- the store's connection -----------------------------------------------------------------

// Uploads are written over a connection of their own, so that opening it again (after the
// file could not be written) leaves the windows' connection and its row sets alone. The
// insert is prepared once per opening; CloseDB drops both, and so does the end of the
// application (later, QtSql's own statics are gone and it could not be freed).
constexpr char kStoreConnectionName[] = "modADO_store";

struct StoreConnection
{
    std::unique_ptr<QSqlQuery> insert;
    int generation = -1; // of the program-wide connection it was opened for
    bool reopen = false;
};

StoreConnection &storeConnection()
{
    static StoreConnection s;
    return s;
}

void closeStoreConnection()
{
    StoreConnection &s = storeConnection();
    s.insert.reset();
    s.generation = -1;
    const QString name = QLatin1String(kStoreConnectionName);
    if (QSqlDatabase::contains(name))
        QSqlDatabase::database(name, false).close();
}

// The kept insert on an open store connection; nullptr, with the reason, when the
// connection cannot be opened or does not hold the table.
QSqlQuery *storeInsert(QString *errorText, StoreFault *fault)
{
    StoreConnection &s = storeConnection();
    if (!ProgramDB().isOpen()) {
        closeStoreConnection();
        *fault = StoreFault::NotOpen;
        fail(errorText, QStringLiteral("the record database is not open"));
        return nullptr;
    }
    if (s.insert && s.generation == g_generation && !s.reopen)
        return s.insert.get();

    closeStoreConnection();
    static const bool closeAtEnd = (qAddPostRoutine(closeStoreConnection), true);
    Q_UNUSED(closeAtEnd);
    const QString name = QLatin1String(kStoreConnectionName);
    QSqlDatabase db = QSqlDatabase::contains(name)
                          ? QSqlDatabase::database(name, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    // The file the windows opened, as a plain path (not the URI of a read-only opening).
    db.setDatabaseName(ProgramDB().databaseName().startsWith(QLatin1String("file:"))
                           ? QUrl(ProgramDB().databaseName()).toLocalFile()
                           : ProgramDB().databaseName());
    db.setConnectOptions(lockWaitOption());
    // Opened now, it would be opened for reading only and make a log index in the file's
    // mode, which would keep it unwritable after the file is writable again.
    if (!mayWrite(db.databaseName())) {
        *fault = StoreFault::ReadOnly;
        fail(errorText, QStringLiteral("the file %1 cannot be written").arg(db.databaseName()));
        return nullptr;
    }
    const auto failWith = [&](const QSqlError &e) -> QSqlQuery * {
        *fault = StoreFaultOf(e);
        if (*fault == StoreFault::Refused || *fault == StoreFault::None)
            *fault = StoreFault::Other;
        fail(errorText, e.text());
        db.close();
        return nullptr;
    };
    if (!db.open())
        return failWith(db.lastError());
    QString why;
    QSqlError e;
    if (!setUpConnection(db, &why, &e))
        return failWith(e.isValid() ? e : QSqlError(why, {}, QSqlError::ConnectionError, QStringLiteral("1")));
    QStringList found;
    if (!columnsOf(db, "UDPReceive", &found, &e))
        return failWith(e);
    if (found != expectedColumns(1).second) {
        *fault = StoreFault::Damaged;
        fail(errorText, QStringLiteral("table UDPReceive is missing or has other columns"));
        db.close();
        return nullptr;
    }
    auto q = std::make_unique<QSqlQuery>(db);
    if (!q->prepare(QStringLiteral("INSERT INTO UDPReceive (UDPData) VALUES (?)")))
        return failWith(q->lastError());
    s.insert = std::move(q);
    s.generation = g_generation;
    s.reopen = false;
    return s.insert.get();
}

// Once the store writes again, the windows' connection, opened for reading only, is opened
// anew so that they see what is stored from now on. No row set outlives a pass of the
// event loop, and the store runs between passes.
void reopenProgramForWriting()
{
    g_programReadOnly = false;
    QSqlDatabase db = ProgramDB();
    const QString file = QSqlDatabase::database(QLatin1String(kStoreConnectionName), false).databaseName();
    const QString oldName = db.databaseName();
    const QString oldOptions = db.connectOptions();
    db.close();
    db.setDatabaseName(file);
    db.setConnectOptions(lockWaitOption());
    QString why;
    if (db.open() && setUpConnection(db, &why)) {
        startCheckpointer(file);
        return;
    }
    // Read as before.
    db.close();
    db.setDatabaseName(oldName);
    db.setConnectOptions(oldOptions);
    g_programReadOnly = db.open();
}

// A failure that a new connection may cure: the file could not be written, was replaced,
// gave an I/O error or lost its table.
bool reopenCures(StoreFault fault)
{
    return fault == StoreFault::ReadOnly || fault == StoreFault::Damaged || fault == StoreFault::Other;
}

} // namespace

StoreFault StoreFaultOf(const QSqlError &error)
{
    if (!error.isValid())
        return StoreFault::None;
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    if (!ok)
        return StoreFault::Other;
    switch (code & 0xFF) {
    case 19: return StoreFault::Refused;   // constraint
    case 5:                                // busy
    case 6: return StoreFault::Locked;     // locked
    case 3:                                // no permission
    case 8:                                // read-only (also: moved, folder read-only)
    case 14: return StoreFault::ReadOnly;  // cannot open (a journal in a read-only folder)
    case 13: return StoreFault::DiskFull;
    case 11:                               // corrupt
    case 26: return StoreFault::Damaged;   // not a database
    default: return StoreFault::Other;
    }
}

QString DBFilePath(const QString &folderOrFile)
{
    const QFileInfo info(folderOrFile);
    if (info.isDir() || folderOrFile.endsWith(QLatin1Char('/')) || folderOrFile.endsWith(QDir::separator()))
        return QDir(folderOrFile).filePath(QLatin1String(kDBFileName));
    return folderOrFile;
}

bool OpenDB(const QString &folderOrFile, QString *errorText, DBOpenState *state,
            const BeforeRecreating &beforeRecreating)
{
    // Before SQLite's first use: its allocations then keep no statistics, which would take
    // one lock for the whole process on every allocation of every thread's connection.
    static const bool configured = (sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0), true);
    Q_UNUSED(configured);
    if (state)
        *state = {};
    const QString connection = QLatin1String(kDBConnectionName);
    QSqlDatabase db = QSqlDatabase::contains(connection)
                          ? QSqlDatabase::database(connection, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    // The connection held before ends here, whatever becomes of this open.
    ++g_generation;
    g_programReadOnly = false;
    stopCheckpointer();
    closeStoreConnection();
    db.close();
    if (!db.isValid())
        return fail(errorText, QStringLiteral("the SQLite driver of QtSql is not available"));
    if (folderOrFile.isEmpty())
        return fail(errorText, QStringLiteral("no database path given"));

    const QString file = DBFilePath(folderOrFile);
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(errorText, QStringLiteral("cannot create the folder %1").arg(folder));

    const Inspection seen = inspect(file);
    if (seen.kind == Inspection::Refused)
        return fail(errorText, seen.why);

    bool readOnly = false;
    QString readOnlyWhy;
    QString why;
    if (QFileInfo::exists(file) && !mayWrite(file)) {
        readOnlyWhy = QStringLiteral("the file cannot be written");
        why = readOnlyWhy;
    } else {
        if (seen.kind == Inspection::Incomplete && beforeRecreating)
            beforeRecreating(file, seen.missing);
        db.setDatabaseName(file);
        db.setConnectOptions(lockWaitOption());
        if (!db.open())
            return fail(errorText, QStringLiteral("无法打开数据库文件 %1（%2）")
                                       .arg(QDir::toNativeSeparators(file), db.lastError().text()));
        if (prepareSchema(db, seen, &readOnly, &readOnlyWhy, &why)) {
            g_programReadOnly = readOnly;
            if (!readOnly)
                startCheckpointer(file);
            if (state) {
                state->readOnly = readOnly;
                state->readOnlyWhy = readOnlyWhy;
            }
            return true;
        }
        db.close();
    }
    // A file that cannot be written (or whose folder or medium cannot take its log) is read
    // without locks or a log index; the store finds out by itself when it can be written
    // again, and the first store then opens this connection anew.
    if (seen.kind != Inspection::Console)
        return fail(errorText, QStringLiteral("文件 %1 不能写入，无法建立本程序的数据表（%2）")
                                   .arg(QDir::toNativeSeparators(file), why));
    db.setDatabaseName(immutableUri(file));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI;") + lockWaitOption());
    QString again;
    if (!db.open() || !setUpConnection(db, &again) || !verifyTables(db, &again)) {
        db.close();
        return fail(errorText, why);
    }
    g_programReadOnly = true;
    if (state) {
        state->readOnly = true;
        state->readOnlyWhy = readOnlyWhy.isEmpty() ? why : readOnlyWhy;
    }
    return true;
}

void CloseDB()
{
    ++g_generation;
    stopCheckpointer();
    closeStoreConnection();
    const QString connection = QLatin1String(kDBConnectionName);
    if (QSqlDatabase::contains(connection))
        QSqlDatabase::database(connection, false).close();
}

ReaderDBFile ReaderDBFileOfProgramDB()
{
    ReaderDBFile file;
    const QSqlDatabase db = ProgramDB();
    if (!db.isOpen())
        return file;
    const QString options = db.connectOptions();
    file.readOnly = options.contains(QLatin1String("QSQLITE_OPEN_READONLY"));
    file.uri = options.contains(QLatin1String("QSQLITE_OPEN_URI"));
    file.name = file.uri ? db.databaseName().toUtf8() : QFile::encodeName(db.databaseName());
    return file;
}

sqlite3 *OpenReaderDB(const ReaderDBFile &file, QString *errorText)
{
    if (file.name.isEmpty()) {
        fail(errorText, QStringLiteral("the record database is not open"));
        return nullptr;
    }
    sqlite3 *db = nullptr;
    // In the program-wide connection's mode: it is known to work on this file.
    const int flags = (file.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE)
                      | (file.uri ? SQLITE_OPEN_URI : 0) | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.name.constData(), &db, flags, nullptr) != SQLITE_OK) {
        fail(errorText, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory"));
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kLockWaitMs);
    return db;
}

QSqlDatabase ProgramDB()
{
    return QSqlDatabase::database(QLatin1String(kDBConnectionName), false);
}

bool InsertUDPReceive(const QString &frameText, qint64 *newAutoID, QString *errorText)
{
    if (!connected(errorText))
        return false;
    QSqlQuery q(ProgramDB());
    q.prepare(QStringLiteral("INSERT INTO UDPReceive (UDPData) VALUES (?)"));
    q.addBindValue(frameText);
    if (!run(q, errorText))
        return false;
    if (newAutoID)
        *newAutoID = q.lastInsertId().toLongLong();
    return true;
}

bool InsertUDPReceiveGroup(const QStringList &frames, QStringList *refused, QString *errorText,
                           StoreFault *fault)
{
    StoreFault dummy = StoreFault::None;
    StoreFault &kind = fault ? *fault : dummy;
    kind = StoreFault::None;
    refused->fill(QString(), frames.size());
    QSqlQuery *insert = storeInsert(errorText, &kind);
    if (!insert)
        return false;
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(kStoreConnectionName), false);
    const auto failWith = [&](const QSqlError &e) {
        db.rollback();
        kind = StoreFaultOf(e);
        if (kind == StoreFault::Refused || kind == StoreFault::None)
            kind = StoreFault::Other;
        if (reopenCures(kind))
            storeConnection().reopen = true;
        return fail(errorText, e.text());
    };
    if (!db.transaction())
        return failWith(db.lastError());
    for (qsizetype i = 0; i < frames.size(); ++i) {
        insert->bindValue(0, frames.at(i));
        if (insert->exec())
            continue;
        const QSqlError e = insert->lastError();
        if (StoreFaultOf(e) != StoreFault::Refused)
            return failWith(e);
        // The row's own fault: the statement is undone alone and the transaction goes on.
        (*refused)[i] = e.text();
    }
    if (!db.commit())
        return failWith(db.lastError());
    if (g_programReadOnly)
        reopenProgramForWriting();
    return true;
}

bool UpdateUDPData(qint64 autoID, const QString &frameText, QString *errorText)
{
    if (!connected(errorText))
        return false;
    QSqlQuery q(ProgramDB());
    q.prepare(QStringLiteral("UPDATE UDPReceive SET UDPData = ? WHERE autoID = ?"));
    q.addBindValue(frameText);
    q.addBindValue(autoID);
    if (!run(q, errorText))
        return false;
    if (q.numRowsAffected() != 1)
        return fail(errorText, QStringLiteral("no stored frame %1").arg(autoID));
    return true;
}

bool InsertDataPos(const DataPosRow &row, QString *errorText)
{
    if (!connected(errorText))
        return false;
    QSqlQuery q(ProgramDB());
    q.prepare(QStringLiteral(
        "INSERT INTO DataPos (UDPReceiveID, MAC, NodeID, CardID, DayTime, Account, PosPay, "
        "PosNo, PosTimes, RecordNo, Status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    q.addBindValue(row.UDPReceiveID);
    q.addBindValue(row.MAC);
    q.addBindValue(row.NodeID);
    q.addBindValue(row.CardID);
    q.addBindValue(row.DayTime);
    q.addBindValue(row.AccountFen);
    q.addBindValue(row.PosPayFen);
    q.addBindValue(row.PosNo);
    q.addBindValue(row.PosTimes);
    q.addBindValue(row.RecordNo);
    q.addBindValue(row.Status);
    return run(q, errorText);
}

bool DeleteDecodedRecords(QString *errorText)
{
    if (!connected(errorText))
        return false;
    QSqlQuery q(ProgramDB());
    return exec(q, QStringLiteral("DELETE FROM DataPos"), errorText)
           && exec(q, QStringLiteral("DELETE FROM DataAccess"), errorText);
}

bool DeleteStoredFrames(QString *errorText)
{
    if (!connected(errorText))
        return false;
    QSqlQuery q(ProgramDB());
    return exec(q, QStringLiteral("DELETE FROM UDPReceive"), errorText);
}

QString DBDateTimeText(const QDateTime &dateTime)
{
    return dateTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

bool ReadDateTimeText(QStringView text, QDate *date, QTime *time)
{
    // By hand: the general date parser costs more than the rest of a record's checking.
    if (text.size() != 19 || text[4] != u'-' || text[7] != u'-' || text[10] != u' ' || text[13] != u':'
        || text[16] != u':')
        return false;
    auto number = [text](qsizetype at, qsizetype digits, int *value) {
        int v = 0;
        for (qsizetype i = at; i < at + digits; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + (c - u'0');
        }
        *value = v;
        return true;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!number(0, 4, &y) || !number(5, 2, &mo) || !number(8, 2, &d) || !number(11, 2, &h) || !number(14, 2, &mi)
        || !number(17, 2, &s))
        return false;
    const QDate dd(y, mo, d);
    if (!dd.isValid() || h > 23 || mi > 59 || s > 59)
        return false;
    *date = dd;
    *time = QTime(h, mi, s);
    return true;
}

QDateTime DBDateTimeFromText(const QString &text)
{
    // Read in UTC: as local time, a reading inside a daylight-saving gap would not exist.
    QDate date;
    QTime time;
    if (!ReadDateTimeText(text, &date, &time))
        return {};
    const QDateTime t(date, time, Qt::UTC);
    return DBDateTimeText(t) == text ? t : QDateTime();
}

QString FenToYuanText(qint64 fen)
{
    // Magnitude in unsigned arithmetic: the most negative value has no positive twin.
    const quint64 magnitude = fen < 0 ? quint64(0) - quint64(fen) : quint64(fen);
    const quint64 yuan = magnitude / 100;
    const quint64 cents = magnitude % 100;
    QString text = fen < 0 ? QStringLiteral("-") : QString();
    text += QString::number(yuan);
    if (cents != 0) {
        text += QLatin1Char('.');
        text += QLatin1Char(char('0' + cents / 10));
        if (cents % 10 != 0)
            text += QLatin1Char(char('0' + cents % 10));
    }
    return text;
}
