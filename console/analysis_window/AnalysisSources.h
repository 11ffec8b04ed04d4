#pragma once

// What the analysis window's bound grids read: the stored frames it lists (vsData), the
// F1 lines of the frames an export wrote (vsPosF1) and the lists of decoded records with
// the checks' marks (vsPos, vsUnSureRecorded).

#include <memory>

#include "console/store/FrameListing.h"
#include "console/store/RecordList.h"
#include "console/widgets/BoundGrid.h"

// autoID, UDPData, DateStamp.
class StoredFrameSource : public BoundGridSource
{
public:
    explicit StoredFrameSource(std::shared_ptr<const FrameListing> listing) : m_listing(std::move(listing)) {}
    qint64 rows() const override { return m_listing->rows(); }
    bool read(qint64 first, int count, QList<Row> *rows) const override;

private:
    std::shared_ptr<const FrameListing> m_listing;
};

// One cell: the frame's F1 line.
class F1LineSource : public BoundGridSource
{
public:
    explicit F1LineSource(std::shared_ptr<const FrameListing> listing) : m_listing(std::move(listing)) {}
    qint64 rows() const override { return m_listing->rows(); }
    bool read(qint64 first, int count, QList<Row> *rows) const override;

private:
    std::shared_ptr<const FrameListing> m_listing;
};

// The DataPos columns, coloured by the marks when the grid shows them.
class RecordListSource : public BoundGridSource
{
public:
    RecordListSource(std::shared_ptr<RecordList> list, bool showMarks) : m_list(std::move(list)), m_marks(showMarks) {}
    qint64 rows() const override { return m_list->rows(); }
    bool read(qint64 first, int count, QList<Row> *rows) const override;
    bool write(qint64 row, int column, const QString &text) override;

private:
    std::shared_ptr<RecordList> m_list;
    bool m_marks;
};
