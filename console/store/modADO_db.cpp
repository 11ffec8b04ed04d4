#include "console/store/modADO.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <utility>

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

bool readInt(QSqlDatabase &db, const QString &sql, int *value, QString *errorText)
{
    QSqlQuery q(db);
    if (!exec(q, sql, errorText))
        return false;
    if (!q.next())
        return fail(errorText, QStringLiteral("no answer to: ") + sql);
    *value = q.value(0).toInt();
    return true;
}

bool verifyTables(QSqlDatabase &db, QString *errorText)
{
    for (int i = 0; i < kTableCount; ++i) {
        const auto &[table, columns] = expectedColumns(i);
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"));
        q.addBindValue(QString::fromLatin1(table));
        if (!q.exec())
            return fail(errorText, q.lastError().text());
        QStringList found;
        while (q.next())
            found << q.value(0).toString();
        if (found != columns)
            return fail(errorText, QStringLiteral("table %1 has the columns (%2), expected (%3)")
                                       .arg(QLatin1String(table), found.join(QLatin1Char(',')),
                                            columns.join(QLatin1Char(','))));
    }
    for (const char *child : {"DataPos", "DataAccess"}) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT \"table\", \"from\", \"to\", on_update, on_delete "
                                 "FROM pragma_foreign_key_list(?)"));
        q.addBindValue(QString::fromLatin1(child));
        if (!q.exec())
            return fail(errorText, q.lastError().text());
        QStringList links;
        while (q.next()) {
            QStringList parts;
            for (int c = 0; c < 5; ++c)
                parts << q.value(c).toString();
            links << parts.join(QLatin1Char('/'));
        }
        if (links != QStringList{QStringLiteral("UDPReceive/UDPReceiveID/autoID/CASCADE/CASCADE")})
            return fail(errorText, QStringLiteral("table %1 lacks its cascading link to UDPReceive")
                                       .arg(QLatin1String(child)));
    }
    return true;
}

bool prepareSchema(QSqlDatabase &db, QString *errorText)
{
    QSqlQuery q(db);
    // Per connection and outside any transaction; an engine without foreign keys
    // ignores the pragma, so read it back.
    if (!exec(q, QStringLiteral("PRAGMA foreign_keys = ON"), errorText))
        return false;
    int fk = 0;
    if (!readInt(db, QStringLiteral("PRAGMA foreign_keys"), &fk, errorText))
        return false;
    if (fk != 1)
        return fail(errorText, QStringLiteral("the SQLite engine does not enforce foreign keys"));
    // A commit that returned is on the disk: uploads are acknowledged after it.
    if (!exec(q, QStringLiteral("PRAGMA synchronous = FULL"), errorText))
        return false;

    int version = 0;
    if (!readInt(db, QStringLiteral("PRAGMA user_version"), &version, errorText))
        return false;
    if (version > kSchemaVersion)
        return fail(errorText, QStringLiteral("the database was made by a later version (schema %1)")
                                   .arg(version));

    if (!db.transaction())
        return fail(errorText, db.lastError().text());
    const QStringList statements = schemaStatements();
    for (const QString &sql : statements) {
        if (!exec(q, sql, errorText)) {
            db.rollback();
            return false;
        }
    }
    if (version < kSchemaVersion
        && !exec(q, QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion), errorText)) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        const QString text = db.lastError().text();
        db.rollback();
        return fail(errorText, text);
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

// The insert of a stored frame, prepared once per opening of the connection: OpenDB and
// CloseDB drop it, as does any failure that is not the row's own, and so does the end of
// the application (later, QtSql's own statics are gone and it could not be freed).
std::unique_ptr<QSqlQuery> &keptInsert()
{
    static std::unique_ptr<QSqlQuery> q;
    return q;
}

void dropKeptInsert()
{
    keptInsert().reset();
}

QSqlQuery *frameInsert(QString *errorText)
{
    std::unique_ptr<QSqlQuery> &q = keptInsert();
    if (q)
        return q.get();
    static const bool dropAtEnd = (qAddPostRoutine(dropKeptInsert), true);
    Q_UNUSED(dropAtEnd);
    q = std::make_unique<QSqlQuery>(ProgramDB());
    if (!q->prepare(QStringLiteral("INSERT INTO UDPReceive (UDPData) VALUES (?)"))) {
        fail(errorText, q->lastError().text());
        q.reset();
        return nullptr;
    }
    return q.get();
}

// A row the table's rules refuse (SQLite's primary result code 19, a constraint): the
// statement is undone alone and the transaction goes on.
bool refusedByTable(const QSqlError &e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok && (code & 0xFF) == 19;
}

// One frame through the kept insert. False with *rowRefused set when only this row is
// refused; false without it when the statement or the connection failed.
bool insertFrame(const QString &frameText, qint64 *newAutoID, QString *errorText,
                 bool *rowRefused = nullptr)
{
    QSqlQuery *q = frameInsert(errorText);
    if (!q)
        return false;
    q->bindValue(0, frameText);
    if (q->exec()) {
        if (newAutoID)
            *newAutoID = q->lastInsertId().toLongLong();
        return true;
    }
    const QSqlError e = q->lastError();
    const bool refused = refusedByTable(e);
    if (rowRefused)
        *rowRefused = refused;
    if (!refused)
        keptInsert().reset();
    return fail(errorText, e.text());
}

} // namespace

QString DBFilePath(const QString &folderOrFile)
{
    const QFileInfo info(folderOrFile);
    if (info.isDir() || folderOrFile.endsWith(QLatin1Char('/')) || folderOrFile.endsWith(QDir::separator()))
        return QDir(folderOrFile).filePath(QLatin1String(kDBFileName));
    return folderOrFile;
}

bool OpenDB(const QString &folderOrFile, QString *errorText)
{
    const QString connection = QLatin1String(kDBConnectionName);
    QSqlDatabase db = QSqlDatabase::contains(connection)
                          ? QSqlDatabase::database(connection, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    // The connection held before ends here, whatever becomes of this open.
    keptInsert().reset();
    db.close();
    if (!db.isValid())
        return fail(errorText, QStringLiteral("the SQLite driver of QtSql is not available"));
    if (folderOrFile.isEmpty())
        return fail(errorText, QStringLiteral("no database path given"));

    const QString file = DBFilePath(folderOrFile);
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(errorText, QStringLiteral("cannot create the folder %1").arg(folder));

    db.setDatabaseName(file);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        return fail(errorText, db.lastError().text());
    if (!prepareSchema(db, errorText)) {
        db.close();
        return false;
    }
    return true;
}

void CloseDB()
{
    keptInsert().reset();
    const QString connection = QLatin1String(kDBConnectionName);
    if (QSqlDatabase::contains(connection))
        QSqlDatabase::database(connection, false).close();
}

QSqlDatabase ProgramDB()
{
    return QSqlDatabase::database(QLatin1String(kDBConnectionName), false);
}

bool InsertUDPReceive(const QString &frameText, qint64 *newAutoID, QString *errorText)
{
    return connected(errorText) && insertFrame(frameText, newAutoID, errorText);
}

bool InsertUDPReceiveGroup(const QStringList &frames, QStringList *refused, QString *errorText)
{
    refused->fill(QString(), frames.size());
    if (!connected(errorText))
        return false;
    QSqlDatabase db = ProgramDB();
    if (!db.transaction())
        return fail(errorText, db.lastError().text());
    for (qsizetype i = 0; i < frames.size(); ++i) {
        QString why;
        bool rowRefused = false;
        if (insertFrame(frames.at(i), nullptr, &why, &rowRefused))
            continue;
        if (!rowRefused) {
            db.rollback();
            return fail(errorText, why);
        }
        (*refused)[i] = why;
    }
    if (!db.commit()) {
        const QString why = db.lastError().text();
        db.rollback();
        return fail(errorText, why);
    }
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
