#pragma once

// The stored frames a window lists: every row of UDPReceive up to the highest autoID at the
// moment the listing starts (frames stored later join the next listing). Rows are read a
// page at a time, by autoID, never all at once; the listing keeps only the autoID that
// opens each page, so its memory is a few bytes per page whatever the table holds.
//
// autoIDs only grow and no row is deleted while a window lists them (emptying the table
// closes the window), so a page always holds the same frames; a frame's text may change
// (date repair), and a page read afterwards shows the new one.

#include <QList>
#include <QString>
#include <QtGlobal>

#include <vector>

#include "console/store/RecordAnalysis.h"
#include "console/store/SliceClock.h"

class FrameListing
{
public:
    static constexpr int kPageRows = 256;

    // Takes the bounds of the table now (two look-ups). An empty table is counted at once.
    bool start(QString *errorText = nullptr);
    // Counts the rows, a page per unit of the slice; true once all are counted (or the
    // count failed: errorText then says why and the listing holds what it counted).
    bool count(SliceClock &slice, QString *errorText = nullptr);

    // Built instead from the frames a pass reads in order (the export): each one in turn,
    // then finish().
    void startFilling(qint64 highID);
    void add(qint64 autoID);
    void finish();

    bool counted() const { return m_counted; }
    // The rows counted so far: every row once counted().
    qint64 rows() const { return m_rows; }
    // The highest autoID listed (0 when the table was empty).
    qint64 highID() const { return m_highID; }

    // Rows first .. first + count - 1 (0-based), as far as they are counted.
    bool read(qint64 first, int count, QList<StoredFrameRow> *rows, QString *errorText = nullptr) const;
    // The row (0-based) that lists autoID, or -1 when none (or not counted yet).
    qint64 rowOf(qint64 autoID) const;

private:
    qint64 m_highID = 0;
    std::vector<qint64> m_pageStarts; // autoID of rows 0, kPageRows, 2 * kPageRows ...
    qint64 m_rows = 0;
    bool m_counted = false;
};
