#pragma once

// A list of decoded records as the analysis window shows one: the values of the DataPos
// columns and the marks of the checks, row by row. It lives in a database file of its own
// in the temporary folder, attached to the program-wide connection, so that a list of
// millions of records costs the program no memory, keeps what it showed when DataPos
// changes, and is dropped at once (detached and removed) when no grid shows it any more.
//
// Filled by appending, inside the caller's transactions or outside them; read a page at a
// time, as the grid's texts (numbers in decimal, amounts in yuan). The file takes no disk
// flushes: it is rebuilt from DataPos whenever it is needed.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <optional>

#include "console/store/RecordAnalysis.h"

class SqliteStatement;

class RecordList
{
public:
    // An empty list; null (with the reason) when its file cannot be made or attached. Not
    // within a transaction.
    static std::shared_ptr<RecordList> create(QString *errorText = nullptr);
    ~RecordList();
    RecordList(const RecordList &) = delete;
    RecordList &operator=(const RecordList &) = delete;

    // Appends rows, within one slice of work.
    class Appender
    {
    public:
        explicit Appender(RecordList &list);
        ~Appender();
        bool append(const DataPosRow &row, quint32 marks, QString *errorText = nullptr);

    private:
        RecordList &m_list;
        std::unique_ptr<SqliteStatement> m_insert;
    };
    qint64 rows() const { return m_rows; }

    struct Row
    {
        QStringList cells;
        quint32 marks = 0;
    };
    // Rows first .. first + count - 1 (0-based).
    bool read(qint64 first, int count, QList<Row> *rows, QString *errorText = nullptr) const;
    // Replaces one cell by a text (column 1-based).
    bool setCell(qint64 row, int column, const QString &text, QString *errorText = nullptr);

    // Marks: two bits per column, the colour a check gives the cell.
    static quint32 withMark(quint32 marks, int column, MarkColour colour);
    static std::optional<MarkColour> markAt(quint32 marks, int column);

private:
    RecordList(int number, QString path);
    QString table() const;

    int m_number;
    QString m_path;
    bool m_attached = false;
    qint64 m_rows = 0;
};
