/*
 * Compiles one statement on the connection chosen for the calling thread and drives it through
 * SQLite's C calls. Callers bind, then step with next or run, then read columns, and reset before
 * another round. A failed compile leaves a null statement, which binding, stepping and column
 * reading check for.
 */
#include "console/store/SqliteStatement.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include "console/store/modADO.h"

#include <utility>

namespace {

// The thread's own connection, while it has one.
thread_local bool t_scoped = false;
thread_local sqlite3 *t_connection = nullptr;

} // namespace

// The old pair is saved here and put back by the destructor, so scopes nest; they must end in
// reverse order, on the thread that made them.
SqliteConnectionScope::SqliteConnectionScope(sqlite3 *db)
    : m_previous(std::exchange(t_connection, db)), m_wasScoped(std::exchange(t_scoped, true))
{
}

SqliteConnectionScope::~SqliteConnectionScope()
{
    t_connection = m_previous;
    t_scoped = m_wasScoped;
}

SqliteStatement::SqliteStatement(const char *sql)
{
    prepare(QByteArray(sql));
}

SqliteStatement::SqliteStatement(const QString &sql)
{
    prepare(sql.toUtf8());
}

sqlite3 *SqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

void SqliteStatement::prepare(const QByteArray &sql)
{
    // The flag decides, not the pointer: a scope with a null connection must fail here, not fall
    // back to the program-wide one.
    m_db = t_scoped ? t_connection : SqliteHandle(ProgramDB());
    if (!m_db) {
        m_error = QStringLiteral("the record database is not open");
        return;
    }
    if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

void SqliteStatement::bind(int i, qint64 value)
{
    if (m_stmt)
        sqlite3_bind_int64(m_stmt, i, value);
}

void SqliteStatement::bind(int i, const QString &value)
{
    // The length is in bytes, two per UTF-16 unit; SQLite takes its own copy, so value need not
    // outlive this call.
    if (m_stmt)
        sqlite3_bind_text16(m_stmt, i, value.utf16(), int(value.size() * 2), SQLITE_TRANSIENT);
}

bool SqliteStatement::next()
{
    if (!m_stmt)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
    return false;
}

bool SqliteStatement::run()
{
    m_refused = false;
    if (!m_stmt)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW)
        return true;
    m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
    // The low byte is the primary code: 2067, a unique violation, gives 19, SQLITE_CONSTRAINT.
    m_refused = (rc & 0xFF) == SQLITE_CONSTRAINT;
    return false;
}

void SqliteStatement::reset()
{
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        // A reset alone keeps the old values; once cleared, a parameter not bound again is NULL.
        sqlite3_clear_bindings(m_stmt);
    }
}

bool SqliteStatement::isNull(int column) const
{
    return !m_stmt || sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 SqliteStatement::int64(int column) const
{
    return m_stmt ? sqlite3_column_int64(m_stmt, column) : 0;
}

QString SqliteStatement::text(int column) const
{
    if (!m_stmt)
        return {};
    const void *p = sqlite3_column_text16(m_stmt, column);
    // Asked after the text call, which converts to UTF-16, so the count fits that form: 6 bytes
    // make 3 units.
    const int bytes = sqlite3_column_bytes16(m_stmt, column);
    return p ? QString(reinterpret_cast<const QChar *>(p), bytes / 2) : QString();
}

int SqliteStatement::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}
