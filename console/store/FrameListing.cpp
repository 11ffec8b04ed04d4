/*
 * Maps row numbers of the stored frames to autoIDs by keeping the autoID that opens each page of
 * kPageRows rows, so a read seeks to its page and skips less than a page. The page starts come
 * either from start and then repeated calls of count, or from startFilling, add for each frame and
 * finish. Both ways fix a highest autoID, so frames stored later don't change the listing.
 */
#include "console/store/FrameListing.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace {

bool fail(QString *errorText, const QString &text)
{
    if (errorText)
        *errorText = text;
    return false;
}

} // namespace

bool FrameListing::start(QString *errorText)
{
    *this = FrameListing();
    if (!ProgramDB().isOpen()) {
        // Marked as counted on failure too, so a later count returns at once instead of looking
        // for a page start that isn't there.
        m_counted = true;
        return fail(errorText, QStringLiteral("the record database is not open"));
    }
    QSqlQuery q(ProgramDB());
    q.setForwardOnly(true);
    // Each bound on its own: together in one SELECT they would scan the whole table.
    if (!q.exec(QStringLiteral("SELECT (SELECT min(autoID) FROM UDPReceive), (SELECT max(autoID) FROM UDPReceive)"))
        || !q.next()) {
        m_counted = true;
        return fail(errorText, q.lastError().text());
    }
    // min() over an empty table is NULL: the listing is complete with no rows.
    if (q.value(0).isNull()) {
        m_counted = true;
        return true;
    }
    m_pageStarts.push_back(q.value(0).toLongLong());
    m_highID = q.value(1).toLongLong();
    return true;
}

// Needs a successful start first. Returns true when finished or failed, false when the slice is
// used up; the next call goes on from the last page start found.
bool FrameListing::count(SliceClock &slice, QString *errorText)
{
    if (m_counted)
        return true;
    QSqlQuery next(ProgramDB());
    next.setForwardOnly(true);
    // The autoID that opens the next page: kPageRows rows on from the last page's start.
    if (!next.prepare(QStringLiteral("SELECT autoID FROM UDPReceive WHERE autoID > ? AND autoID <= ? "
                                     "ORDER BY autoID LIMIT 1 OFFSET ?"))) {
        m_counted = true;
        return fail(errorText, next.lastError().text());
    }
    while (slice.more()) {
        next.bindValue(0, m_pageStarts.back());
        next.bindValue(1, m_highID);
        // The page's first row is already excluded by autoID > ?, hence one less. With pages of
        // 100 rows, skipping 99 lands on the 101st row, which opens the next page.
        next.bindValue(2, kPageRows - 1);
        if (!next.exec()) {
            m_counted = true;
            return fail(errorText, next.lastError().text());
        }
        if (next.next()) {
            m_pageStarts.push_back(next.value(0).toLongLong());
            // The page just opened isn't counted yet, as its length is unknown; the full pages
            // before it can already be read.
            m_rows = qint64(m_pageStarts.size() - 1) * kPageRows;
            continue;
        }
        // The last page: fewer than kPageRows + 1 rows from its start.
        QSqlQuery tail(ProgramDB());
        tail.setForwardOnly(true);
        tail.prepare(QStringLiteral("SELECT count(*) FROM UDPReceive WHERE autoID >= ? AND autoID <= ?"));
        tail.addBindValue(m_pageStarts.back());
        tail.addBindValue(m_highID);
        m_counted = true;
        if (!tail.exec() || !tail.next())
            return fail(errorText, tail.lastError().text());
        m_rows = qint64(m_pageStarts.size() - 1) * kPageRows + tail.value(0).toLongLong();
        return true;
    }
    return false;
}

void FrameListing::startFilling(qint64 highID)
{
    *this = FrameListing();
    m_highID = highID;
}

// Frames must come in ascending autoID order with none left out, because read and rowOf count the
// table's own rows from these starts.
void FrameListing::add(qint64 autoID)
{
    if (m_rows % kPageRows == 0)
        m_pageStarts.push_back(autoID);
    ++m_rows;
}

void FrameListing::finish()
{
    m_counted = true;
}

bool FrameListing::read(qint64 first, int count, QList<StoredFrameRow> *rows, QString *errorText) const
{
    rows->clear();
    // A range outside the listing is no error: it gives no rows and true.
    if (first < 0 || first >= m_rows || count <= 0)
        return true;
    count = int(qMin<qint64>(count, m_rows - first));
    const qint64 page = first / kPageRows;
    QSqlQuery q(ProgramDB());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT autoID, UDPData, DateStamp FROM UDPReceive WHERE autoID >= ? AND autoID <= ? "
                             "ORDER BY autoID LIMIT ? OFFSET ?"));
    q.addBindValue(m_pageStarts[size_t(page)]);
    q.addBindValue(m_highID);
    q.addBindValue(count);
    // With pages of 100 rows, row 250 is in page 2, at offset 50 from its start.
    q.addBindValue(first - page * kPageRows);
    if (!q.exec())
        return fail(errorText, q.lastError().text());
    while (q.next())
        rows->append(StoredFrameRow{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
    return true;
}

// Gives -1 for a frame outside the listing, not in the table or not yet counted, and when the
// query fails.
qint64 FrameListing::rowOf(qint64 autoID) const
{
    if (m_pageStarts.empty() || autoID < m_pageStarts.front() || autoID > m_highID)
        return -1;
    // The first start beyond autoID, so its page is the one before. With starts 1, 140 and 300,
    // autoID 140 finds index 2 and gives page 1. The check against the first start keeps the page
    // from being -1.
    const auto it = std::upper_bound(m_pageStarts.begin(), m_pageStarts.end(), autoID);
    const qint64 page = qint64(it - m_pageStarts.begin()) - 1;
    QSqlQuery q(ProgramDB());
    q.setForwardOnly(true);
    // The rows of its page before it, if the frame is there at all.
    q.prepare(QStringLiteral("SELECT (SELECT count(*) FROM UDPReceive WHERE autoID >= ? AND autoID < ?), "
                             "EXISTS (SELECT 1 FROM UDPReceive WHERE autoID = ?)"));
    q.addBindValue(m_pageStarts[size_t(page)]);
    q.addBindValue(autoID);
    q.addBindValue(autoID);
    if (!q.exec() || !q.next() || !q.value(1).toBool())
        return -1;
    const qint64 row = page * kPageRows + q.value(0).toLongLong();
    // While counting goes on, a frame in the last page opened lies beyond m_rows.
    return row < m_rows ? row : -1;
}
