#pragma once

// The analysis window's long work as steps done a slice at a time (SliceClock) on the one
// thread that also stores and acknowledges the terminals' uploads (the decoding reads
// ahead on a thread of its own). A slice reads a page at a time by key, never a whole
// table; whatever it writes to the record database goes in one transaction that it
// commits before it returns, so between two slices no transaction and no statement stays
// open and the uploads' own groups commit as usual.
//
// Each step gives the same rows, marks and counts as the row-by-row work it replaces.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "console/store/FrameListing.h"
#include "console/store/ReadAhead.h"
#include "console/store/RecordAnalysis.h"
#include "console/store/RecordList.h"
#include "console/store/SliceClock.h"
#include "console/store/modADO.h"

// Empties a table a chunk of rows at a time: DataPos, DataAccess, or the stored frames up
// to an autoID (their decoded rows go with them).
class ChunkedDelete
{
public:
    enum class Table { DataPos, DataAccess, StoredFramesUpTo };
    explicit ChunkedDelete(Table table, qint64 highID = 0) : m_table(table), m_highID(highID) {}
    // True once the table holds no more rows to delete, or on a failure (errorText).
    bool step(SliceClock &slice, QString *errorText = nullptr);

private:
    Table m_table;
    qint64 m_highID;
    int m_commitMs = 0; // the last slice's commit
};

// The decoding of AnalyseRecords: every listed frame in autoID order, up to highID; the
// record of each frame that decodes and passes the filter (PassesAnalyseFilter) inserted
// into DataPos. A record the table refuses (its frame already has one) is skipped.
//
// A thread of the pass's own reads and decodes the frames ahead, on a connection of its
// own; the slices, on the program-wide connection, insert the records.
class DecodePass
{
public:
    // On the thread of the program-wide connection, like every slice.
    DecodePass(qint64 highID, QString kind, QString value);
    // Stops the reading and gives the connection back its page cache.
    ~DecodePass();
    DecodePass(const DecodePass &) = delete;
    DecodePass &operator=(const DecodePass &) = delete;
    // True after the last listed frame (or on a failure to read, errorText).
    bool step(SliceClock &slice, QString *errorText = nullptr);
    // Listed frames analysed so far: the last one is row framesDone() of the listing.
    qint64 framesDone() const { return m_done; }

    struct DecodedFrame
    {
        qint64 autoID = 0;
        std::optional<DataPosRow> row; // the record to insert, if the frame gives one
    };

private:
    qint64 m_highID;
    QString m_kind, m_value;
    qint64 m_done = 0;
    int m_commitMs = 0;
    std::optional<qint64> m_cacheSize; // the connection's page cache before the pass
    std::unique_ptr<ReadAhead<DecodedFrame>> m_reader;
};

// The date check's range of days allowed, and whether it repairs the dates outside.
struct DateRange
{
    QDate first;
    QDate last;
    bool repair = false;
};

// A list of DataPos rows built for a grid, with the marks of one check on the way.
class ListBuild
{
public:
    enum class Rows {
        OfMacByRecordNo, // record-number check
        OfMacByFrame,    // date check
        OfCardByPosNo,   // serial and balance check
        AllByRecordNo,   // "装载最后分析过的数据"
    };
    enum class Check { None, RecordNumbers, Dates, Account };

    // mac for the MAC lists, card for the card list.
    ListBuild(Rows rows, Check check, QString mac = {}, std::optional<qint32> card = {},
              DateRange dates = DateRange());
    // Makes the list (outside any transaction).
    bool start(QString *errorText = nullptr);
    // True once every row is listed (or on a failure, errorText).
    bool step(SliceClock &slice, QString *errorText = nullptr);

    std::shared_ptr<RecordList> list() const { return m_list; }
    // Record-number gaps, dates out of range, serial gaps.
    int count() const { return m_count; }
    int balanceCount() const { return m_balanceCount; }
    // Stored frames whose date the last step repaired, with their new texts.
    QList<std::pair<qint64, QString>> takeRepairedFrames() { return std::exchange(m_repaired, {}); }
    // Repairs that could not be written: "autoID: why".
    const QStringList &failedRepairs() const { return m_failed; }

private:
    using ListedRow = std::pair<DataPosRow, bool>; // a row, and whether the list takes it

    // On the reader's thread: the next page of rows in the list's order, false after the
    // last. Only it uses the reading's key and phase.
    bool produce(std::vector<ListedRow> *page, QString *errorText);
    const char *orderColumn() const;
    // A page of rows in the list's order, each with whether the list takes it.
    bool readPage(QList<ListedRow> *rows, QString *errorText);
    // The key moves past a row once it is read; a page used up may end a phase.
    void passed(const DataPosRow &row);
    void pageUsedUp();
    bool take(const DataPosRow &row, RecordList::Appender &out, QString *errorText);
    bool flushPending(RecordList::Appender &out, QString *errorText);

    Rows m_rows;
    Check m_check;
    QString m_mac;
    std::optional<qint32> m_card;
    DateRange m_dates;
    std::shared_ptr<RecordList> m_list;

    // The reading. Rows whose ordering column is NULL come first, by frame; then the rest
    // by the key.
    bool m_nullPhase = true;
    qint64 m_lastOrder = std::numeric_limits<qint64>::min();
    qint64 m_lastID = std::numeric_limits<qint64>::min();
    bool m_pageIsLast = false;
    bool m_done = false; // every row read

    bool m_finished = false; // every row taken
    int m_commitMs = 0;

    // The row above, as shown (its repaired date), held back until its marks are known.
    std::optional<DataPosRow> m_pending;
    quint32 m_pendingMarks = 0;
    int m_count = 0;
    int m_balanceCount = 0;
    QList<std::pair<qint64, QString>> m_repaired;
    QStringList m_failed;
    std::unique_ptr<ReadAhead<ListedRow>> m_reader; // last: it goes first
};

// The F1 export of the listed frames: every frame up to highID in autoID order, one line
// each, into a temporary file in the folder that takes its name when finished, as the
// whole file used to be written at once: the name from the last frame and the time of the
// finish, the bytes the grid's comma-separated save gave. The lines are built in slices;
// a thread of the export's own writes them and puts them on the disk, so that a slow disk
// holds up neither the slices nor the terminals.
class F1ExportFile
{
public:
    F1ExportFile(QString folder, qint64 highID);
    // Stops and joins the writer; a file not finished is removed.
    ~F1ExportFile();
    F1ExportFile(const F1ExportFile &) = delete;
    F1ExportFile &operator=(const F1ExportFile &) = delete;

    bool start(QString *errorText = nullptr);
    // True once every frame is written and on the disk (or on a failure, errorText).
    bool step(SliceClock &slice, QString *errorText = nullptr);
    // True while the slices have nothing to do but wait for the writer.
    bool waiting() const { return m_waiting; }
    // Names the written file; its path in *path.
    bool finish(const QDateTime &now, QString *path, QString *errorText = nullptr);
    // The frames written, in order.
    const FrameListing &listing() const { return m_listing; }

private:
    void writeLoop();

    QString m_folder;
    QString m_tempPath;
    qint64 m_highID;
    qint64 m_lastID = std::numeric_limits<qint64>::min();
    QString m_lastText;
    FrameListing m_listing;
    bool m_allRead = false;
    bool m_waiting = false;

    // The writer's own.
    qint64 m_fileBytes = 0;
    // Shared with the writer, under m_mutex.
    int m_fd = -1;
    std::thread m_writer;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<QByteArray> m_queue;
    qint64 m_queuedBytes = 0;
    bool m_noMore = false;
    bool m_abort = false;
    bool m_written = false;
    QString m_writeError;
};
