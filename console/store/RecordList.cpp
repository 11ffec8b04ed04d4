/*
 * Keeps a list of decoded records in an SQLite file of its own, attached to the program-wide
 * connection under a numbered schema name. Appending gives each row the current row count as its
 * pos, so positions run from 0 without gaps and a page is a plain range of pos. The marks of a row
 * travel as one integer with two bits per column. The object owns the file: destroying it detaches
 * the schema and then removes the file, also when create() gives up halfway.
 */
#include "console/store/RecordList.h"

#include "console/store/SqliteStatement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

bool fail(QString *errorText, const QString &text)
{
    if (errorText)
        *errorText = text;
    return false;
}

int nextNumber()
{
    // The number makes the schema name unique within the process. No lock guards it, so lists must
    // be created from one thread at a time.
    static int n = 0;
    return ++n;
}

// Gives "c1, c2" and so on up to c11, the names create() gives the table; append() binds and
// read() takes its values in this order.
QString columnList()
{
    QStringList c;
    for (int i = 1; i <= DataPosColumnCount; ++i)
        c << QStringLiteral("c%1").arg(i);
    return c.join(QStringLiteral(", "));
}

} // namespace

RecordList::RecordList(int number, QString path) : m_number(number), m_path(std::move(path)) {}

QString RecordList::table() const
{
    // Names made here, never from outside input.
    return QStringLiteral("list_%1.rows").arg(m_number);
}

std::shared_ptr<RecordList> RecordList::create(QString *errorText)
{
    if (!ProgramDB().isOpen()) {
        fail(errorText, QStringLiteral("the record database is not open"));
        return nullptr;
    }
    const int n = nextNumber();
    const QString path = QDir(QDir::tempPath())
                             .filePath(QStringLiteral("pellix-list-%1-%2.db")
                                           .arg(QCoreApplication::applicationPid())
                                           .arg(n));
    // A file left by an earlier process with the same id would already hold a table of this name,
    // and the CREATE TABLE below would fail.
    QFile::remove(path);
    // From here on each early return destroys the list, which cleans up the file.
    std::shared_ptr<RecordList> list(new RecordList(n, path));
    QSqlQuery q(ProgramDB());
    // The path can be bound as a value, but a schema name cannot, so the number goes into the
    // text.
    q.prepare(QStringLiteral("ATTACH DATABASE ? AS list_%1").arg(n));
    q.addBindValue(path);
    if (!q.exec()) {
        fail(errorText, q.lastError().text());
        return nullptr;
    }
    // Set at once, so that a failure in the statements below still detaches the file.
    list->m_attached = true;
    const QString schema = QStringLiteral("list_%1").arg(n);
    QStringList cols;
    for (int i = 1; i <= DataPosColumnCount; ++i)
        cols << QStringLiteral("c%1").arg(i); // no affinity: numbers stay numbers, texts texts
    // Without a journal SQLite cannot undo changes to this file, so a caller must not count on a
    // rollback to take appended rows back.
    for (const QString &sql : {QStringLiteral("PRAGMA %1.journal_mode = OFF").arg(schema),
                               QStringLiteral("PRAGMA %1.synchronous = OFF").arg(schema),
                               QStringLiteral("CREATE TABLE %1 (pos INTEGER PRIMARY KEY, %2, marks INTEGER)")
                                   .arg(list->table(), cols.join(QStringLiteral(", ")))}) {
        if (!q.exec(sql)) {
            fail(errorText, q.lastError().text());
            return nullptr;
        }
    }
    return list;
}

RecordList::~RecordList()
{
    // Detaching comes first, because the connection holds the file open until then and some
    // platforms refuse to remove an open file.
    if (m_attached && ProgramDB().isOpen()) {
        QSqlQuery q(ProgramDB());
        q.exec(QStringLiteral("DETACH DATABASE list_%1").arg(m_number));
    }
    QFile::remove(m_path);
}

// Only a reference is kept, so the list must outlive its Appender.
RecordList::Appender::Appender(RecordList &list) : m_list(list) {}

// Defined here because the header only declares SqliteStatement, and unique_ptr needs the full
// type to delete it.
RecordList::Appender::~Appender() = default;

bool RecordList::Appender::append(const DataPosRow &row, quint32 marks, QString *errorText)
{
    // Prepared at the first row and reused for the following ones. The 13 holes are pos, the 11
    // columns and marks.
    if (!m_insert) {
        QStringList holes(DataPosColumnCount + 2, QStringLiteral("?"));
        m_insert = std::make_unique<SqliteStatement>(QStringLiteral("INSERT INTO %1 (pos, %2, marks) VALUES (%3)")
                                                         .arg(m_list.table(), columnList(),
                                                              holes.join(QStringLiteral(", "))));
    }
    SqliteStatement &q = *m_insert;
    if (!q.ok())
        return fail(errorText, q.error());
    // The values as DataPos holds them; read() writes them as the grid shows them.
    q.reset();
    // The count before this row is its position: the first row gets 0.
    q.bind(1, m_list.m_rows);
    q.bind(2, row.UDPReceiveID);
    q.bind(3, row.MAC);
    q.bind(4, row.NodeID);
    q.bind(5, row.CardID);
    q.bind(6, row.DayTime);
    q.bind(7, row.AccountFen);
    q.bind(8, row.PosPayFen);
    q.bind(9, row.PosNo);
    q.bind(10, row.PosTimes);
    q.bind(11, row.RecordNo);
    q.bind(12, row.Status);
    q.bind(13, qint64(marks));
    if (!q.run())
        return fail(errorText, q.error());
    // Raised only after the insert succeeded, so a failed append leaves no gap in the positions.
    ++m_list.m_rows;
    return true;
}

bool RecordList::read(qint64 first, int count, QList<Row> *rows, QString *errorText) const
{
    rows->clear();
    // A range outside the list is no error: the result is empty and true.
    if (first < 0 || count <= 0 || first >= m_rows)
        return true;
    QSqlQuery q(ProgramDB());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1, marks FROM %2 WHERE pos >= ? AND pos < ? ORDER BY pos")
                  .arg(columnList(), table()));
    q.addBindValue(first);
    // The end is exclusive: first 256 with count 256 reads positions 256 to 511, or fewer at the
    // end of the list.
    q.addBindValue(first + count);
    if (!q.exec())
        return fail(errorText, q.lastError().text());
    while (q.next()) {
        Row r;
        for (int i = 0; i < DataPosColumnCount; ++i) {
            const QVariant v = q.value(i);
            // Amounts are whole fen, shown in yuan; a cell replaced by a text shows the text.
            const bool amount = i + 1 == ColAccount || i + 1 == ColPosPay;
            // The stored type decides: an integer 1250 in an amount column is shown as yuan, while
            // a text put there by setCell() is shown as it stands.
            r.cells << (amount && v.typeId() == QMetaType::LongLong ? FenToYuanText(v.toLongLong()) : v.toString());
        }
        r.marks = quint32(q.value(DataPosColumnCount).toLongLong());
        rows->append(r);
    }
    return true;
}

bool RecordList::setCell(qint64 row, int column, const QString &text, QString *errorText)
{
    // The column is checked because it becomes part of the statement text below.
    if (row < 0 || row >= m_rows || column < 1 || column > DataPosColumnCount)
        return fail(errorText, QStringLiteral("no cell %1, %2").arg(row).arg(column));
    QSqlQuery q(ProgramDB());
    q.prepare(QStringLiteral("UPDATE %1 SET c%2 = ? WHERE pos = ?").arg(table()).arg(column));
    q.addBindValue(text);
    q.addBindValue(row);
    if (!q.exec())
        return fail(errorText, q.lastError().text());
    return true;
}

quint32 RecordList::withMark(quint32 marks, int column, MarkColour colour)
{
    if (column < 1 || column > DataPosColumnCount)
        return marks;
    // Code 0 is left for a cell without a mark.
    const quint32 code = colour == MarkColour::Yellow ? 1 : colour == MarkColour::Green ? 2 : 3;
    const int shift = 2 * (column - 1);
    // The old code is cleared first, so the latest colour wins instead of mixing with it. For
    // column 5 the shift is 8: yellow gives 256, and green set afterwards gives 512, not 768,
    // which would read as red. Column 11 ends at bit 21, well within 32 bits.
    return (marks & ~(quint32(3) << shift)) | (code << shift);
}

std::optional<MarkColour> RecordList::markAt(quint32 marks, int column)
{
    if (column < 1 || column > DataPosColumnCount)
        return std::nullopt;
    // Undoes the packing of withMark(): 512 for column 5 shifts down to 2, which is green.
    switch ((marks >> (2 * (column - 1))) & 3) {
    case 1:
        return MarkColour::Yellow;
    case 2:
        return MarkColour::Green;
    case 3:
        return MarkColour::Red;
    default:
        return std::nullopt;
    }
}

