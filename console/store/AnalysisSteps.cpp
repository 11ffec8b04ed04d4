#include "console/store/AnalysisSteps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <sqlite3.h>

#include "console/store/F1Export.h"
#include "console/store/SqliteStatement.h"
#include "console/store/StoredFrameParsers.h"

namespace {

bool fail(QString *errorText, const QString &text)
{
    if (errorText)
        *errorText = text;
    return false;
}

// Rows read by one statement: a page, so no statement runs long.
constexpr int kPage = 256;
// Rows deleted by one statement.
constexpr int kDeleteChunk = 128;

// A commit appends every page the slice changed to the database's log. A slice that
// writes works at least kLeastWorkMs, and about three times as long as its last commit
// took, up to kMostWorkMs: commits then take a small part of the time, and the slice with
// its commit and the next upload's flush of its pages leaves room, within what the
// terminals may wait, for the disk's own stalls (here up to some 70 ms now and then, with
// no analysis running).
constexpr int kLeastWorkMs = 12;
constexpr int kMostWorkMs = 25;

void stretchForCommit(SliceClock &slice, int lastCommitMs)
{
    slice.stretch(qBound(kLeastWorkMs, 3 * lastCommitMs, kMostWorkMs));
}

// One transaction around a slice's writes, committed (or, failing that, rolled back)
// before the slice returns; the commit's duration goes to *commitMs.
//
// A slice that writes only what the next analysis builds again from the stored frames
// (decoded records, their emptying, the lists) does not wait for the disk at its commit:
// the next upload's commit flushes the log, and this one with it, before its records are
// acknowledged. A slice that changes stored frames commits on the disk.
class SliceTransaction
{
public:
    enum class Writes { StoredFrames, DerivedOnly };
    SliceTransaction(int *commitMs, Writes writes) : m_commitMs(commitMs), m_derived(writes == Writes::DerivedOnly) {}

    bool begin(QString *errorText)
    {
        m_db = ProgramDB();
        if (!m_db.isOpen())
            return fail(errorText, QStringLiteral("the record database is not open"));
        // Outside a transaction: the setting is the connection's.
        if (m_derived)
            QSqlQuery(m_db).exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        if (!m_db.transaction()) {
            restoreSynchronous();
            return fail(errorText, m_db.lastError().text());
        }
        m_open = true;
        return true;
    }
    bool commit(QString *errorText)
    {
        if (!m_open)
            return true;
        m_open = false;
        QElapsedTimer clock;
        clock.start();
        const bool ok = m_db.commit();
        *m_commitMs = int(clock.elapsed());
        QString why;
        if (!ok) {
            why = m_db.lastError().text();
            m_db.rollback();
        }
        restoreSynchronous();
        return ok || fail(errorText, why);
    }
    ~SliceTransaction()
    {
        if (!m_open)
            return;
        m_db.rollback();
        restoreSynchronous();
    }

private:
    void restoreSynchronous()
    {
        if (m_derived && m_db.isOpen())
            QSqlQuery(m_db).exec(QStringLiteral("PRAGMA synchronous = FULL"));
    }

    int *m_commitMs;
    bool m_derived;
    QSqlDatabase m_db;
    bool m_open = false;
};

// The columns of DataPos in table order, from column 0 of a statement.
DataPosRow dataPosOf(const SqliteStatement &q)
{
    DataPosRow r;
    r.UDPReceiveID = q.int64(0);
    r.MAC = q.text(1);
    r.NodeID = qint32(q.int64(2));
    r.CardID = qint32(q.int64(3));
    r.DayTime = q.text(4);
    r.AccountFen = q.int64(5);
    r.PosPayFen = q.int64(6);
    r.PosNo = qint32(q.int64(7));
    r.PosTimes = qint32(q.int64(8));
    r.RecordNo = qint32(q.int64(9));
    r.Status = qint32(q.int64(10));
    return r;
}

void bindDataPos(SqliteStatement &q, const DataPosRow &row)
{
    q.bind(1, row.UDPReceiveID);
    q.bind(2, row.MAC);
    q.bind(3, row.NodeID);
    q.bind(4, row.CardID);
    q.bind(5, row.DayTime);
    q.bind(6, row.AccountFen);
    q.bind(7, row.PosPayFen);
    q.bind(8, row.PosNo);
    q.bind(9, row.PosTimes);
    q.bind(10, row.RecordNo);
    q.bind(11, row.Status);
}

} // namespace

// ---- ChunkedDelete -----------------------------------------------------------------------

bool ChunkedDelete::step(SliceClock &slice, QString *errorText)
{
    QString sql;
    switch (m_table) {
    case Table::DataPos:
        sql = QStringLiteral("DELETE FROM DataPos WHERE UDPReceiveID IN (SELECT UDPReceiveID FROM DataPos LIMIT ?)");
        break;
    case Table::DataAccess:
        sql = QStringLiteral(
            "DELETE FROM DataAccess WHERE UDPReceiveID IN (SELECT UDPReceiveID FROM DataAccess LIMIT ?)");
        break;
    case Table::StoredFramesUpTo:
        sql = QStringLiteral("DELETE FROM UDPReceive WHERE autoID IN "
                             "(SELECT autoID FROM UDPReceive WHERE autoID <= ? ORDER BY autoID LIMIT ?)");
        break;
    }
    stretchForCommit(slice, m_commitMs);
    SliceTransaction tx(&m_commitMs, m_table == Table::StoredFramesUpTo ? SliceTransaction::Writes::StoredFrames
                                                                         : SliceTransaction::Writes::DerivedOnly);
    if (!tx.begin(errorText))
        return true;
    QSqlQuery q(ProgramDB());
    if (!q.prepare(sql)) {
        fail(errorText, q.lastError().text());
        return true;
    }
    bool done = false;
    while (!done && slice.more()) {
        int at = 0;
        if (m_table == Table::StoredFramesUpTo)
            q.bindValue(at++, m_highID);
        q.bindValue(at, kDeleteChunk);
        if (!q.exec()) {
            fail(errorText, q.lastError().text());
            return true;
        }
        done = q.numRowsAffected() < kDeleteChunk;
    }
    q.finish();
    if (!tx.commit(errorText))
        return true;
    return done;
}

// ---- DecodePass --------------------------------------------------------------------------

DecodePass::DecodePass(qint64 highID, QString kind, QString value)
    : m_highID(highID), m_kind(std::move(kind)), m_value(std::move(value))
{
    // DataPos and its indexes take rows all over their pages: a page cache that holds a
    // slice's worth of them spares reading pages again and writing them out before the
    // commit. Its size, kibibytes, while the pass lives.
    QSqlQuery q(ProgramDB());
    if (q.exec(QStringLiteral("PRAGMA cache_size")) && q.next()) {
        m_cacheSize = q.value(0).toLongLong();
        q.exec(QStringLiteral("PRAGMA cache_size = -32768"));
    }
    // The frames are read and decoded ahead, in autoID order.
    m_reader = std::make_unique<ReadAhead<DecodedFrame>>(
        ReaderDBFileOfProgramDB(),
        [highID = m_highID, kind = m_kind, value = m_value, lastID = std::numeric_limits<qint64>::min()](
            std::vector<DecodedFrame> *page, QString *errorText) mutable {
            SqliteStatement q("SELECT autoID, UDPData FROM UDPReceive WHERE autoID > ? AND autoID <= ? "
                              "ORDER BY autoID LIMIT ?");
            q.bind(1, lastID);
            q.bind(2, highID);
            q.bind(3, kPage);
            page->reserve(kPage);
            StoredFrameDecode decoded;
            while (q.next()) {
                const qint64 id = q.int64(0);
                DecodeStoredFrame(q.text(1), decoded);
                auto row = DataPosRowFromDecode(id, decoded);
                if (row && !PassesAnalyseFilter(kind, value, *row))
                    row.reset();
                page->push_back({id, std::move(row)});
                lastID = id;
            }
            if (!q.error().isEmpty())
                return fail(errorText, q.error());
            return page->size() == size_t(kPage);
        });
}

DecodePass::~DecodePass()
{
    m_reader.reset();
    if (m_cacheSize && ProgramDB().isOpen()) {
        QSqlQuery q(ProgramDB());
        q.exec(QStringLiteral("PRAGMA cache_size = %1").arg(*m_cacheSize));
    }
}

bool DecodePass::step(SliceClock &slice, QString *errorText)
{
    stretchForCommit(slice, m_commitMs);
    SliceTransaction tx(&m_commitMs, SliceTransaction::Writes::DerivedOnly);
    if (!tx.begin(errorText))
        return true;
    SqliteStatement insert("INSERT INTO DataPos (UDPReceiveID, MAC, NodeID, CardID, DayTime, Account, PosPay, "
                           "PosNo, PosTimes, RecordNo, Status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!insert.ok()) {
        fail(errorText, insert.error());
        return true;
    }
    // The reader is well ahead but for its first page: waited for within the slice.
    bool end = false;
    QString why;
    while (slice.more()) {
        const DecodedFrame *f = m_reader->next(slice.deadline(), &end, &why);
        if (!f)
            break;
        if (f->row) {
            insert.reset();
            bindDataPos(insert, *f->row);
            // Refused when the frame has its record already: skipped, as is any other row
            // the table refuses.
            insert.run();
        }
        ++m_done;
    }
    if (!why.isEmpty()) {
        fail(errorText, why);
        return true;
    }
    const bool done = end;
    if (!tx.commit(errorText))
        return true;
    return done;
}

// ---- ListBuild ---------------------------------------------------------------------------

ListBuild::ListBuild(Rows rows, Check check, QString mac, std::optional<qint32> card, DateRange dates)
    : m_rows(rows), m_check(check), m_mac(std::move(mac)), m_card(card), m_dates(dates)
{
    // The frame order has no ordering column to be NULL.
    m_nullPhase = rows != Rows::OfMacByFrame;
}

bool ListBuild::start(QString *errorText)
{
    m_list = RecordList::create(errorText);
    // A card text that is no number matches no record.
    if (m_rows == Rows::OfCardByPosNo && !m_card)
        m_done = true;
    return m_list != nullptr;
}

const char *ListBuild::orderColumn() const
{
    switch (m_rows) {
    case Rows::OfMacByRecordNo:
    case Rows::AllByRecordNo:
        return "RecordNo";
    case Rows::OfCardByPosNo:
        return "PosNo";
    case Rows::OfMacByFrame:
        break;
    }
    return nullptr;
}

bool ListBuild::readPage(QList<ListedRow> *rows, QString *errorText)
{
    // The ordered lists walk the index of their ordering column (it ends in the key) and
    // tell the rows of their terminal or card apart, so that a page is never more than
    // kPage index entries however the rows lie; the date check's list is one terminal's
    // by frame, straight from the index on MAC.
    const char *order = orderColumn();
    const char *keep = "1";
    if (m_rows == Rows::OfMacByRecordNo)
        keep = "MAC = ?1";
    else if (m_rows == Rows::OfCardByPosNo)
        keep = "CardID = ?1";
    QString where, orderBy;
    if (!order) {
        where = QStringLiteral("MAC = ?1 AND UDPReceiveID > ?3");
        orderBy = QStringLiteral("UDPReceiveID");
    } else if (m_nullPhase) {
        where = QStringLiteral("%1 IS NULL AND UDPReceiveID > ?3").arg(QLatin1String(order));
        orderBy = QStringLiteral("UDPReceiveID");
    } else {
        where = QStringLiteral("(%1, UDPReceiveID) > (?2, ?3)").arg(QLatin1String(order));
        orderBy = QStringLiteral("%1, UDPReceiveID").arg(QLatin1String(order));
    }
    SqliteStatement q(QStringLiteral("SELECT UDPReceiveID, MAC, NodeID, CardID, DayTime, Account, PosPay, PosNo, "
                                     "PosTimes, RecordNo, Status, coalesce(%1, 0) FROM DataPos WHERE %2 "
                                     "ORDER BY %3 LIMIT ?4")
                          .arg(QLatin1String(keep), where, orderBy));
    if (!q.ok())
        return fail(errorText, q.error());
    if (m_rows == Rows::OfMacByRecordNo || m_rows == Rows::OfMacByFrame)
        q.bind(1, m_mac);
    else if (m_rows == Rows::OfCardByPosNo)
        q.bind(1, qint64(*m_card));
    q.bind(2, m_lastOrder);
    q.bind(3, m_lastID);
    q.bind(4, kPage);
    rows->clear();
    while (q.next())
        rows->append({dataPosOf(q), q.int64(11) != 0});
    if (!q.error().isEmpty())
        return fail(errorText, q.error());
    m_pageIsLast = rows->size() < kPage;
    return true;
}

void ListBuild::passed(const DataPosRow &row)
{
    m_lastID = row.UDPReceiveID;
    m_lastOrder = m_rows == Rows::OfCardByPosNo ? row.PosNo : row.RecordNo;
}

void ListBuild::pageUsedUp()
{
    if (!m_pageIsLast)
        return;
    if (orderColumn() && m_nullPhase) {
        m_nullPhase = false;
        m_lastID = std::numeric_limits<qint64>::min();
        m_lastOrder = std::numeric_limits<qint64>::min();
    } else {
        m_done = true;
    }
}

bool ListBuild::flushPending(RecordList::Appender &out, QString *errorText)
{
    if (!m_pending)
        return true;
    const bool ok = out.append(*m_pending, m_pendingMarks, errorText);
    m_pendingMarks = 0;
    return ok;
}

bool ListBuild::take(const DataPosRow &incoming, RecordList::Appender &out, QString *errorText)
{
    DataPosRow row = incoming;
    quint32 marks = 0;
    switch (m_check) {
    case Check::None:
        break;
    case Check::RecordNumbers:
        if (m_pending && RecordNumbersBreak(*m_pending, row)) {
            m_pendingMarks = RecordList::withMark(m_pendingMarks, ColRecordNo, MarkColour::Yellow);
            marks = RecordList::withMark(marks, ColRecordNo, MarkColour::Yellow);
            ++m_count;
        }
        break;
    case Check::Account:
        if (m_pending) {
            const AccountFaults f = CheckAccountPair(*m_pending, row);
            if (f.serial) {
                m_pendingMarks = RecordList::withMark(m_pendingMarks, ColPosNo, MarkColour::Green);
                ++m_count;
            }
            if (f.balance) {
                m_pendingMarks = RecordList::withMark(m_pendingMarks, ColAccount, MarkColour::Red);
                marks = RecordList::withMark(marks, ColAccount, MarkColour::Red);
                marks = RecordList::withMark(marks, ColPosPay, MarkColour::Red);
                ++m_balanceCount;
            }
        }
        break;
    case Check::Dates: {
        const DateVerdict v = CheckDate(row, m_pending ? &*m_pending : nullptr, m_dates.first, m_dates.last,
                                        m_dates.repair);
        if (!v.outside)
            break;
        marks = RecordList::withMark(marks, ColDayTime, MarkColour::Yellow);
        ++m_count;
        if (!v.repaired.isValid())
            break;
        // The list shows the new date, and the next row's repair builds on it, whether or
        // not the stored frame takes it.
        row.DayTime = DBDateTimeText(v.repaired);
        QString text, why;
        if (RepairStoredFrameDate(row.UDPReceiveID, v.repaired, &text, &why))
            m_repaired.append({row.UDPReceiveID, text});
        else
            m_failed << QString::number(row.UDPReceiveID) + QStringLiteral(": ") + why;
        break;
    }
    }
    if (!flushPending(out, errorText))
        return false;
    m_pending = row;
    m_pendingMarks = marks;
    return true;
}

bool ListBuild::produce(std::vector<ListedRow> *page, QString *errorText)
{
    if (m_done)
        return false;
    QList<ListedRow> rows;
    if (!readPage(&rows, errorText))
        return false;
    page->reserve(size_t(rows.size()));
    for (const ListedRow &row : std::as_const(rows)) {
        page->push_back(row);
        passed(row.first);
    }
    pageUsedUp();
    return !m_done;
}

bool ListBuild::step(SliceClock &slice, QString *errorText)
{
    if (!m_list)
        return true;
    // The rows are read ahead, in the list's order.
    if (!m_reader)
        m_reader = std::make_unique<ReadAhead<ListedRow>>(
            ReaderDBFileOfProgramDB(),
            [this](std::vector<ListedRow> *page, QString *error) { return produce(page, error); });
    stretchForCommit(slice, m_commitMs);
    SliceTransaction tx(&m_commitMs, m_check == Check::Dates && m_dates.repair ? SliceTransaction::Writes::StoredFrames
                                                                              : SliceTransaction::Writes::DerivedOnly);
    if (!tx.begin(errorText))
        return true;
    RecordList::Appender out(*m_list);
    // Waited for within the slice: the reader is well ahead but for its first page.
    QString why;
    while (!m_finished && slice.more()) {
        const ListedRow *r = m_reader->next(slice.deadline(), &m_finished, &why);
        if (!r)
            break;
        if (r->second && !take(r->first, out, errorText))
            return true;
    }
    if (!why.isEmpty()) {
        fail(errorText, why);
        return true;
    }
    if (m_finished && !flushPending(out, errorText))
        return true;
    if (!tx.commit(errorText))
        return true;
    return m_finished;
}

// ---- F1ExportFile ------------------------------------------------------------------------

namespace {
// Lines waiting for the writer, at most: the slices wait beyond.
constexpr qint64 kMostQueuedBytes = 8 * 1024 * 1024;
} // namespace

F1ExportFile::F1ExportFile(QString folder, qint64 highID) : m_folder(std::move(folder)), m_highID(highID) {}

F1ExportFile::~F1ExportFile()
{
    if (m_writer.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_abort = true;
        }
        m_wake.notify_all();
        m_writer.join();
    }
    if (m_fd >= 0)
        ::close(m_fd);
    // An export that did not finish leaves no file behind.
    if (!m_tempPath.isEmpty())
        QFile::remove(m_tempPath);
}

bool F1ExportFile::start(QString *errorText)
{
    static int n = 0;
    const QString path = QDir(m_folder).filePath(
        QStringLiteral(".F1_export-%1-%2.part").arg(QCoreApplication::applicationPid()).arg(++n));
    m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0)
        return fail(errorText, QString::fromLocal8Bit(std::strerror(errno)));
    m_tempPath = path;
    m_listing.startFilling(m_highID);
    m_writer = std::thread([this] { writeLoop(); });
    return true;
}

void F1ExportFile::writeLoop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_abort || m_noMore || !m_queue.empty(); });
        if (m_abort)
            return;
        if (m_queue.empty()) {
            // Every line is written: on the disk before the file takes its name.
            const int fd = m_fd;
            lock.unlock();
            const bool synced = ::fdatasync(fd) == 0;
            const QString why = synced ? QString() : QString::fromLocal8Bit(std::strerror(errno));
            lock.lock();
            m_writeError = why;
            m_written = true;
            return;
        }
        const QByteArray chunk = std::move(m_queue.front());
        m_queue.pop_front();
        const int fd = m_fd;
        lock.unlock();
        qsizetype done = 0;
        QString why;
        while (done < chunk.size()) {
            const ssize_t n = ::write(fd, chunk.constData() + done, size_t(chunk.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                why = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
                break;
            }
            done += n;
        }
        // Each chunk goes to the disk before the next is written: a backlog of the file's
        // data would be flushed with (and hold up) the record database's next commit, the
        // one that lets the terminals be acknowledged.
        if (why.isEmpty()) {
            ::sync_file_range(fd, m_fileBytes, done,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
            m_fileBytes += done;
        }
        lock.lock();
        m_queuedBytes -= chunk.size();
        if (!why.isEmpty()) {
            m_writeError = why;
            m_written = true;
            return;
        }
    }
}

bool F1ExportFile::step(SliceClock &slice, QString *errorText)
{
    m_waiting = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_written) {
            if (!m_writeError.isEmpty())
                fail(errorText, m_writeError);
            return true;
        }
        m_waiting = m_allRead || m_queuedBytes >= kMostQueuedBytes;
    }
    if (m_waiting)
        return false;

    SqliteStatement q("SELECT autoID, UDPData FROM UDPReceive WHERE autoID > ? AND autoID <= ? ORDER BY autoID LIMIT ?");
    if (!q.ok()) {
        fail(errorText, q.error());
        return true;
    }
    QByteArray out;
    bool sliceOver = false;
    while (!m_allRead && !sliceOver) {
        q.reset();
        q.bind(1, m_lastID);
        q.bind(2, m_highID);
        q.bind(3, kPage);
        int read = 0;
        while (q.next()) {
            ++read;
            if (!slice.more()) {
                sliceOver = true;
                break;
            }
            m_lastID = q.int64(0);
            m_lastText = q.text(1);
            m_listing.add(m_lastID);
            out += F1FileLine(m_lastText);
        }
        if (!q.error().isEmpty()) {
            fail(errorText, q.error());
            return true;
        }
        if (!sliceOver && read < kPage)
            m_allRead = true;
    }
    q.reset();
    if (m_allRead)
        m_listing.finish();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queuedBytes += out.size();
        if (!out.isEmpty())
            m_queue.push_back(std::move(out));
        m_noMore = m_allRead;
    }
    m_wake.notify_all();
    return false;
}

bool F1ExportFile::finish(const QDateTime &now, QString *path, QString *errorText)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_written || !m_writeError.isEmpty())
            return fail(errorText, m_written ? m_writeError : QStringLiteral("the export was not written"));
    }
    m_writer.join();
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0)
        return fail(errorText, QString::fromLocal8Bit(std::strerror(errno)));
    const QString target = QDir(m_folder).filePath(F1FileName(m_lastText, now));
    // Replaces a file of the same name, as saving over it did.
    if (std::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(target).constData()) != 0)
        return fail(errorText, QString::fromLocal8Bit(std::strerror(errno)));
    m_tempPath.clear();
    *path = target;
    return true;
}
