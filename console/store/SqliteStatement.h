#pragma once

// A statement run through SQLite's own interface, for the loops that go through every row
// of a large table: QtSql's binding and value conversions cost more than SQLite's work on
// the row. It runs on the program-wide connection, sharing its transaction with the QtSql
// statements, unless the thread has a connection of its own (SqliteConnectionScope). A
// statement lives within one slice of work: the connection may be closed and opened again
// between two slices.

#include <QString>
#include <QtGlobal>

struct sqlite3;
struct sqlite3_stmt;
class QSqlDatabase;

// The SQLite handle under an open QtSql connection (null when it is not open).
sqlite3 *SqliteHandle(const QSqlDatabase &db);

class SqliteStatement
{
public:
    explicit SqliteStatement(const char *sql);
    explicit SqliteStatement(const QString &sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    // False (with the reason in error()) when the connection is not open or the statement
    // does not compile.
    bool ok() const { return m_stmt != nullptr; }
    QString error() const { return m_error; }

    // Parameters counted from 1.
    void bind(int i, qint64 value);
    void bind(int i, const QString &value);

    // The next row: true while there is one; false at the end or on an error (error()).
    bool next();
    // Runs a statement that returns no rows: true when it ran; false on an error, which
    // for a row the table's rules refuse (refused()) undoes that statement alone.
    bool run();
    bool refused() const { return m_refused; }
    // Ready to run again with new parameters.
    void reset();

    bool isNull(int column) const;
    qint64 int64(int column) const;
    QString text(int column) const;
    // Rows the last run changed.
    int changes() const;

private:
    void prepare(const QByteArray &sql);

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_error;
    bool m_refused = false;
};

// Within its lifetime, the statements of this thread run on db instead of the program-wide
// connection (db null: the thread has none, and they fail).
class SqliteConnectionScope
{
public:
    explicit SqliteConnectionScope(sqlite3 *db);
    ~SqliteConnectionScope();
    SqliteConnectionScope(const SqliteConnectionScope &) = delete;
    SqliteConnectionScope &operator=(const SqliteConnectionScope &) = delete;

private:
    sqlite3 *m_previous;
    bool m_wasScoped;
};
