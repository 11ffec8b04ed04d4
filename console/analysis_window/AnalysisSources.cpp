/*
 * Feeds the grids by copying one block of stored rows at a time into display cells. Each read
 * fetches into a local list first and touches the caller's rows only after that succeeded, so a
 * failed read returns false and leaves them as they were.
 */
#include "console/analysis_window/AnalysisSources.h"

#include "console/store/F1Export.h"
#include "console/widgets/FlexGrid.h"

bool StoredFrameSource::read(qint64 first, int count, QList<Row> *rows) const
{
    QList<StoredFrameRow> frames;
    if (!m_listing->read(first, count, &frames))
        return false;
    rows->clear();
    rows->reserve(frames.size());
    for (const StoredFrameRow &f : frames)
        rows->append(Row{Cell{QString::number(f.autoID), {}}, Cell{f.UDPData, {}}, Cell{f.DateStamp, {}}});
    return true;
}

bool F1LineSource::read(qint64 first, int count, QList<Row> *rows) const
{
    QList<StoredFrameRow> frames;
    if (!m_listing->read(first, count, &frames))
        return false;
    rows->clear();
    rows->reserve(frames.size());
    for (const StoredFrameRow &f : frames)
        rows->append(Row{Cell{F1Line(f.UDPData), {}}});
    return true;
}

namespace {

// The values carry red in the lowest byte, then green: 0xFFFF is red plus green, hence yellow. Red
// leaves the switch so that the final return also covers a value outside the enum.
QColor markColour(MarkColour c)
{
    switch (c) {
    case MarkColour::Yellow:
        return FlexGrid::vbColor(0xFFFF);
    case MarkColour::Green:
        return FlexGrid::vbColor(0xFF00);
    case MarkColour::Red:
        break;
    }
    return FlexGrid::vbColor(255);
}

} // namespace

bool RecordListSource::read(qint64 first, int count, QList<Row> *rows) const
{
    QList<RecordList::Row> records;
    if (!m_list->read(first, count, &records))
        return false;
    rows->clear();
    rows->reserve(records.size());
    for (const RecordList::Row &r : records) {
        Row row;
        for (int c = 0; c < r.cells.size(); ++c) {
            // Marks count columns from 1 and cells from 0, so cell 0 looks up column 1. Without a
            // mark the cell gets an invalid QColor, meaning no colour of its own.
            const auto mark = m_marks ? RecordList::markAt(r.marks, c + 1) : std::nullopt;
            row.append(Cell{r.cells.at(c), mark ? markColour(*mark) : QColor()});
        }
        rows->append(row);
    }
    return true;
}

bool RecordListSource::write(qint64 row, int column, const QString &text)
{
    // The same shift as in read: source column 0 is column 1 in the list.
    return m_list->setCell(row, column + 1, text);
}
