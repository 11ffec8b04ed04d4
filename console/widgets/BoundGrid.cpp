/*
 * Translates grid coordinates, which include the fixed header row and column, into model
 * coordinates that count data cells from 0, and answers them from a page cache over the bound
 * source. A read goes from the view's data() or from textMatrix() to cell(), which loads the page
 * holding that row unless it is cached. Two row counts run side by side: what the source holds
 * now, and what the view has been told of, which grows in steps. The source emits no signals, so
 * after a change sourceGrew() or sourceChanged() must be called, or stale pages stay in use.
 */
#include "console/widgets/BoundGrid.h"

#include "console/widgets/CutTextTips.h"
#include "console/widgets/GridRows.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QHeaderView>
#include <QItemSelectionModel>

#include <algorithm>
#include <climits>
#include <utility>

namespace {
// Rows read from the source at a time, pages kept, and rows handed to the view at a time.
constexpr int kPageRows = 256;
// With pages of 256 rows this bounds the cache at 4096 rows, however long the list is.
constexpr int kPagesKept = 16;
constexpr int kFetchRows = 1024;
} // namespace

BoundGridSource::~BoundGridSource() = default;

bool BoundGridSource::write(qint64, int, const QString &)
{
    return false;
}

class BoundGridModel : public QAbstractTableModel
{
public:
    explicit BoundGridModel(QObject *parent) : QAbstractTableModel(parent) {}

    // The table is flat, so a valid parent has no children. The view is told of m_exposed rows,
    // not of total().
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_exposed); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_columns; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::BackgroundRole))
            return {};
        const BoundGridSource::Cell *c = cell(index.row(), index.column());
        if (!c)
            return {};
        if (role == Qt::DisplayRole)
            return c->text;
        // An invalid colour becomes an empty QVariant, which leaves the view its usual background.
        return c->back.isValid() ? QVariant(QBrush(c->back)) : QVariant();
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Vertical)
            return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
        // value() gives an empty string past the end, so a column without a header text shows
        // blank instead of a number.
        if (role == Qt::DisplayRole)
            return m_headers.value(section);
        if (role == Qt::BackgroundRole && m_headerBack.contains(section))
            return QBrush(m_headerBack.value(section));
        return {};
    }

    bool canFetchMore(const QModelIndex &parent) const override { return !parent.isValid() && m_exposed < total(); }

    void fetchMore(const QModelIndex &parent) override
    {
        // With 1024 rows exposed out of 5000, this asks for rows up to 2047; the last step is cut
        // short at row 4999 by exposeTo().
        if (!parent.isValid())
            exposeTo(m_exposed + kFetchRows - 1);
    }

    qint64 total() const { return m_source ? m_source->rows() : 0; }

    // Hands the view the rows up to row (and a little beyond), as far as the source holds them.
    void exposeTo(qint64 row)
    {
        // The view counts rows in int.
        const qint64 last = std::min({row, total() - 1, qint64(INT_MAX - 1)});
        // An empty source gives last = -1, and a row already exposed gives a last below m_exposed.
        // Either would announce a backward insert range to the view.
        if (last < m_exposed)
            return;
        beginInsertRows(QModelIndex(), int(m_exposed), int(last));
        m_exposed = last + 1;
        endInsertRows();
    }

    void bind(std::shared_ptr<BoundGridSource> source)
    {
        if (m_exposed > 0) {
            // The old source is dropped before the removal ends, so a view reacting to it finds
            // total() at 0 and cannot fetch from the old list. Removing the rows also leaves no
            // current cell.
            beginRemoveRows(QModelIndex(), 0, int(m_exposed - 1));
            m_exposed = 0;
            m_source.reset();
            m_pages.clear();
            m_recent.clear();
            endRemoveRows();
        }
        m_source = std::move(source);
        // Pages can be cached while no row is exposed, because cell() goes by total(), so they are
        // cleared on this path too.
        m_pages.clear();
        m_recent.clear();
        m_knownTotal = total();
        exposeTo(kFetchRows - 1);
    }

    // Drops the cached pages from the old end to the new one. Growing from 300 rows to 600 covers
    // pages 1 and 2: page 1 was read with 44 rows and would go on showing the rest as empty.
    void grew()
    {
        // A page read up to the old end may have been read short.
        for (qint64 p = m_knownTotal / kPageRows; p <= (total() - 1) / kPageRows && !m_pages.isEmpty(); ++p)
            if (m_pages.remove(p))
                m_recent.removeOne(p);
        m_knownTotal = total();
        // Beyond the first batch nothing is inserted here; canFetchMore() sees the larger total
        // and the view asks when it scrolls down.
        if (m_exposed < kFetchRows)
            exposeTo(kFetchRows - 1);
    }

    void changed(qint64 row)
    {
        if (row < 0) {
            m_pages.clear();
            m_recent.clear();
            if (m_exposed > 0)
                emit dataChanged(index(0, 0), index(int(m_exposed - 1), m_columns - 1));
            return;
        }
        if (m_pages.remove(row / kPageRows))
            m_recent.removeOne(row / kPageRows);
        // The view knows nothing of rows from m_exposed on, so for those dropping the page is
        // enough.
        if (row < m_exposed)
            emit dataChanged(index(int(row), 0), index(int(row), m_columns - 1));
    }

    void setColumns(int n)
    {
        // BoundGrid subtracts its fixed column first, so 0 columns with a header column arrives
        // here as -1.
        n = std::max(0, n);
        if (n > m_columns) {
            beginInsertColumns(QModelIndex(), m_columns, n - 1);
            m_columns = n;
            endInsertColumns();
        } else if (n < m_columns) {
            beginRemoveColumns(QModelIndex(), n, m_columns - 1);
            m_columns = n;
            endRemoveColumns();
        }
        // Cached rows were read for the old column count, so they are read again for the new one.
        m_pages.clear();
        m_recent.clear();
    }

    // The pointer leads into a cached page and holds only until the cache next changes, which
    // another call may cause by loading a page. Null means a cell out of range, a page that could
    // not be read or a row with too few cells.
    const BoundGridSource::Cell *cell(qint64 row, int col) const
    {
        if (!m_source || row < 0 || row >= total() || col < 0 || col >= m_columns)
            return nullptr;
        const QList<BoundGridSource::Row> *page = pageOf(row / kPageRows);
        const qint64 at = row % kPageRows;
        if (!page || at >= page->size() || col >= page->at(at).size())
            return nullptr;
        return &(*page)[at][col];
    }

    bool write(qint64 row, int col, const QString &text)
    {
        if (!m_source || row < 0 || row >= total() || col < 0 || col >= m_columns)
            return false;
        if (!m_source->write(row, col, text))
            return false;
        // The cached page still has the old text. Dropping it makes the next read show what the
        // source actually stored.
        changed(row);
        return true;
    }

    QString header(int section) const { return m_headers.value(section); }
    void setHeader(int section, const QString &text)
    {
        // Gaps are filled with empty texts, so headers can be set in any order. setColumns() does
        // not trim this list: a column removed and added back shows its old header.
        while (m_headers.size() <= section)
            m_headers.append(QString());
        m_headers[section] = text;
        emit headerDataChanged(Qt::Horizontal, section, section);
    }
    QColor headerBack(int section) const { return m_headerBack.value(section); }
    void setHeaderBack(int section, const QColor &c)
    {
        m_headerBack.insert(section, c);
        emit headerDataChanged(Qt::Horizontal, section, section);
    }

    std::shared_ptr<BoundGridSource> source() const { return m_source; }

private:
    const QList<BoundGridSource::Row> *pageOf(qint64 page) const
    {
        auto it = m_pages.find(page);
        if (it == m_pages.end()) {
            QList<BoundGridSource::Row> rows;
            // A failed read is kept as an empty page, so repaints don't ask the source again until
            // that page is dropped.
            if (!m_source->read(page * kPageRows, kPageRows, &rows))
                rows.clear();
            // Evicting before the insert means the new page cannot be the one thrown out, and the
            // iterator taken below stays valid.
            if (m_pages.size() >= kPagesKept && !m_recent.isEmpty())
                m_pages.remove(m_recent.takeFirst());
            it = m_pages.insert(page, rows);
        }
        // Moves the page to the most recently used end. m_recent lists the keys of m_pages, so
        // code that removes from one must remove from the other.
        m_recent.removeOne(page);
        m_recent.append(page);
        return &it.value();
    }

    std::shared_ptr<BoundGridSource> m_source;
    qint64 m_exposed = 0;
    qint64 m_knownTotal = 0; // the source's rows when last looked at
    int m_columns = 0;
    QStringList m_headers;
    QHash<int, QColor> m_headerBack;
    mutable QHash<qint64, QList<BoundGridSource::Row>> m_pages;
    mutable QList<qint64> m_recent; // least recently used first
};

BoundGrid::BoundGrid(QWidget *parent) : QTableView(parent), m_model(new BoundGridModel(this))
{
    setModel(m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setVisible(true);
    horizontalHeader()->setHighlightSections(false);
    // Rows as high as the windows' other grids; of one height, so the view never measures them.
    widgets::compactRows(this);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    widgets::CutTextTips::install(this);
    // A grid is one stop of Tab, like any other control; the arrow keys move inside it.
    setTabKeyNavigation(false);

    connect(this, &QAbstractItemView::clicked, this, [this] { emit gridClick(); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { emit gridDblClick(); });
    // The selection model comes from setModel() above, so this connection has to follow it;
    // replacing the model later would leave it on the old one.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { emit rowColChange(); });
}

BoundGrid::~BoundGrid() = default;

void BoundGrid::setFixedRows(int n)
{
    // Only the numbering shifts: the first data row is 1 with a header row and 0 without. The
    // model needs no change.
    m_fixedRows = qBound(0, n, 1);
    horizontalHeader()->setVisible(m_fixedRows == 1);
}

void BoundGrid::setFixedCols(int n)
{
    const int want = qBound(0, n, 1);
    if (want == m_fixedCols)
        return;
    // cols() depends on m_fixedCols, so the total is taken before the switch. With 6 columns,
    // turning the header column on leaves 5 data columns and a total of 6.
    const int total = cols();
    m_fixedCols = want;
    verticalHeader()->setVisible(m_fixedCols == 1);
    setCols(total);
}

int BoundGrid::rows() const
{
    // A view counts its rows in int.
    return int(std::min<qint64>(m_model->total(), INT_MAX - 1)) + m_fixedRows;
}

int BoundGrid::cols() const
{
    return m_model->columnCount() + m_fixedCols;
}

void BoundGrid::setCols(int n)
{
    m_model->setColumns(n - m_fixedCols);
}

void BoundGrid::bind(std::shared_ptr<BoundGridSource> source)
{
    m_model->bind(std::move(source));
}

std::shared_ptr<BoundGridSource> BoundGrid::source() const
{
    return m_model->source();
}

void BoundGrid::sourceGrew()
{
    m_model->grew();
}

void BoundGrid::sourceChanged()
{
    m_model->changed(-1);
}

void BoundGrid::sourceChanged(int row)
{
    // The model takes a negative row to mean the whole list, so header row 0, which would become
    // -1, must not get through.
    if (row >= m_fixedRows)
        m_model->changed(row - m_fixedRows);
}

QString BoundGrid::textMatrix(int row, int col) const
{
    if (row < 0 || col < 0 || row >= rows() || col >= cols())
        return {};
    if (row < m_fixedRows && col < m_fixedCols)
        return m_corner;
    if (col < m_fixedCols)
        return {};
    if (row < m_fixedRows)
        return m_model->header(col - m_fixedCols);
    const BoundGridSource::Cell *c = m_model->cell(row - m_fixedRows, col - m_fixedCols);
    return c ? c->text : QString();
}

void BoundGrid::setTextMatrix(int row, int col, const QString &text)
{
    // Rows past the end are not checked here; the model's write() refuses them.
    if (row < 0 || col < 0 || col >= cols())
        return;
    if (row < m_fixedRows && col < m_fixedCols)
        m_corner = text;
    else if (row < m_fixedRows)
        m_model->setHeader(col - m_fixedCols, text);
    else if (col >= m_fixedCols)
        m_model->write(row - m_fixedRows, col - m_fixedCols, text);
}

QColor BoundGrid::cellBackColor(int row, int col) const
{
    if (row < 0 || col < 0 || row >= rows() || col >= cols())
        return {};
    if (row < m_fixedRows && col < m_fixedCols)
        return m_cornerBack;
    if (col < m_fixedCols)
        return {};
    if (row < m_fixedRows)
        return m_model->headerBack(col - m_fixedCols);
    const BoundGridSource::Cell *c = m_model->cell(row - m_fixedRows, col - m_fixedCols);
    return c ? c->back : QColor();
}

void BoundGrid::setCellBackColor(int row, int col, const QColor &color)
{
    if (row < 0 || col < 0 || col >= cols())
        return;
    if (row < m_fixedRows && col < m_fixedCols)
        m_cornerBack = color;
    else if (row < m_fixedRows)
        m_model->setHeaderBack(col - m_fixedCols, color);
}

int BoundGrid::row() const
{
    const QModelIndex i = currentIndex();
    // Without a current cell this is 0 with a header row and -1 without one.
    return i.isValid() ? i.row() + m_fixedRows : m_fixedRows - 1;
}

int BoundGrid::col() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() + m_fixedCols : m_fixedCols - 1;
}

QModelIndex BoundGrid::indexOf(int row, int col)
{
    const int r = row - m_fixedRows;
    if (r < 0 || r >= m_model->total() || m_model->columnCount() == 0)
        return {};
    // The model gives no valid index for a row the view has not been handed, so the rows up to r
    // are exposed first. Grid row 5000 under a header row exposes model rows up to 4999.
    m_model->exposeTo(r);
    if (r >= m_model->rowCount())
        return {};
    return m_model->index(r, qBound(0, col - m_fixedCols, m_model->columnCount() - 1));
}

void BoundGrid::setRow(int row)
{
    const QModelIndex cur = currentIndex();
    // Keeps the current column, or takes the first data column when no cell is current. A row out
    // of range leaves the current cell alone.
    const QModelIndex i = indexOf(row, cur.isValid() ? cur.column() + m_fixedCols : m_fixedCols);
    if (i.isValid())
        setCurrentIndex(i);
}

void BoundGrid::setCol(int col)
{
    const QModelIndex cur = currentIndex();
    const int c = col - m_fixedCols;
    if (c < 0 || c >= m_model->columnCount())
        return;
    // With no current cell the first data row is used; if the grid has no rows the index is
    // invalid and no cell becomes current.
    setCurrentIndex(m_model->index(cur.isValid() ? cur.row() : 0, c));
}

void BoundGrid::showRowAtTop(int row)
{
    setRow(row);
    const QModelIndex i = currentIndex();
    // setRow() ignores a row out of range, and the current cell is then some other row that must
    // not be scrolled to.
    if (i.isValid() && i.row() == row - m_fixedRows)
        scrollTo(i, QAbstractItemView::PositionAtTop);
}

void BoundGrid::setColWidthTwips(int col, int twips)
{
    widgets::setColumnWidthTwips(this, m_fixedCols, col, twips);
}

int BoundGrid::colWidthTwips(int col) const
{
    return widgets::columnWidthTwips(this, m_fixedCols, col);
}
