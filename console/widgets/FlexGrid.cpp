/*
 * Presents a QTableWidget through grid coordinates in which a fixed row and column count as row 0
 * and column 0. Cell reads and writes for text and colour go through itemAt(), which subtracts
 * m_fixedRows and m_fixedCols and picks a horizontal header item, a vertical header item or a body
 * item; the corner has no item, so its values are kept in members. m_types holds the type per grid
 * column and decides whether a body cell keeps its value as text or as a check state. Row data
 * sits on the vertical header items. Mouse, click and edit events are passed on as signals in the
 * same coordinates or with the position stored beforehand.
 */
#include "console/widgets/FlexGrid.h"

#include <QFile>
#include <QHeaderView>
#include <QMouseEvent>
#include <QSaveFile>

#include "console/widgets/CutTextTips.h"
#include "console/widgets/GridRows.h"

namespace {
// The role for rowData() on a row's vertical header item. It lies apart from the display and
// colour roles, so the data does not show and does not disturb the header's text.
constexpr int kRowDataRole = Qt::UserRole + 1;
} // namespace

FlexGrid::FlexGrid(QWidget *parent) : QTableWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without tracking, move events arrive just while a button is held, and gridMouseMove would
    // stay silent on plain hovering.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setVisible(true);
    horizontalHeader()->setHighlightSections(false);
    widgets::compactRows(this);
    widgets::CutTextTips::install(this);
    // A grid is one stop of Tab, like any other control; the arrow keys move inside it.
    setTabKeyNavigation(false);

    // The signals drop the cell indices, which count body cells from 0; a receiver asks row() and
    // col(), which add the fixed ones.
    connect(this, &QTableWidget::cellClicked, this, [this] { emit gridClick(); });
    connect(this, &QTableWidget::cellDoubleClicked, this, [this] { emit gridDblClick(); });
    connect(this, &QTableWidget::currentCellChanged, this, [this] { emit rowColChange(); });
}

void FlexGrid::setFixedRows(int n)
{
    // The body rows stay as they are, so rows() changes along with the header: 5 body rows count
    // as 5 without a fixed row and as 6 with one.
    m_fixedRows = qBound(0, n, 1);
    horizontalHeader()->setVisible(m_fixedRows == 1);
    if (m_fitRows)
        widgets::fitRowsToHeight(this);
}

void FlexGrid::setFixedCols(int n)
{
    const int want = qBound(0, n, 1);
    if (want == m_fixedCols)
        return;
    // Keep the visible number of columns: the fixed column is one of them.
    const int total = cols();
    // The total was read under the old count and setCols() subtracts the new one. With 4 columns
    // and the fixed count going from 0 to 1, the body shrinks from 4 to 3 and cols() is still 4.
    m_fixedCols = want;
    verticalHeader()->setVisible(m_fixedCols == 1);
    setCols(total);
}

void FlexGrid::setRows(int n)
{
    // n includes the fixed row, so setRows(1) with one fixed row leaves no body rows; clearRows()
    // relies on this. A smaller n stops at 0.
    setRowCount(qMax(0, n - m_fixedRows));
    if (m_fitRows)
        widgets::fitRowsToHeight(this);
}

void FlexGrid::setRowsFitHeight(bool on)
{
    m_fitRows = on;
    if (on)
        widgets::fitRowsToHeight(this);
    else
        widgets::compactRows(this);
}

// Adds up the frame, the shown headers and the current section sizes. isHidden() tells whether a
// header was switched off, so the answer also holds before the grid itself is on screen, when
// isVisible() would be false for both headers.
QSize FlexGrid::cellsSize() const
{
    const int frame = 2 * frameWidth();
    int w = frame + (verticalHeader()->isHidden() ? 0 : verticalHeader()->width());
    for (int c = 0; c < columnCount(); ++c)
        w += columnWidth(c);
    int h = frame + (horizontalHeader()->isHidden() ? 0 : horizontalHeader()->height());
    for (int r = 0; r < rowCount(); ++r)
        h += rowHeight(r);
    return {w, h};
}

void FlexGrid::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    if (m_fitRows)
        widgets::fitRowsToHeight(this);
}

void FlexGrid::changeEvent(QEvent *event)
{
    QTableWidget::changeEvent(event);
    // Row heights are worked out from the font's line height, so the chosen mode, fitted or
    // compact, is applied again.
    if (event->type() == QEvent::FontChange)
        setRowsFitHeight(m_fitRows);
}

void FlexGrid::setCols(int n)
{
    // The type list grows with the columns but is not cut when they shrink, so a column that comes
    // back has its earlier type.
    setColumnCount(qMax(0, n - m_fixedCols));
    while (m_types.size() < n)
        m_types.append(DataType::Text);
}

const QTableWidgetItem *FlexGrid::itemAt(int row, int col) const
{
    // With create false the lookup adds nothing, so dropping const here does not change the grid.
    return const_cast<FlexGrid *>(this)->itemAt(row, col, false);
}

// Turns a grid position into the item behind it. With one fixed row and no fixed column, (0, 2) is
// horizontal header item 2 and (3, 2) is body item (2, 2). Gives null outside the grid, for the
// corner, and for a cell without an item when create is false. A created item belongs to the table
// once it is set.
QTableWidgetItem *FlexGrid::itemAt(int row, int col, bool create)
{
    if (row < 0 || col < 0 || row >= rows() || col >= cols())
        return nullptr;
    const int r = row - m_fixedRows;
    const int c = col - m_fixedCols;
    if (r < 0 && c < 0)
        return nullptr; // the corner has no item
    if (r < 0) {
        QTableWidgetItem *it = horizontalHeaderItem(c);
        if (!it && create) {
            // A header section without an item shows its number; the empty text replaces that
            // number even when the caller is about to set just a colour.
            it = new QTableWidgetItem(QString());
            setHorizontalHeaderItem(c, it);
        }
        return it;
    }
    if (c < 0) {
        QTableWidgetItem *it = verticalHeaderItem(r);
        if (!it && create) {
            it = new QTableWidgetItem(QString());
            setVerticalHeaderItem(r, it);
        }
        return it;
    }
    QTableWidgetItem *it = item(r, c);
    if (!it && create) {
        it = new QTableWidgetItem;
        // Flags go on before the item joins the table, so setting them does not report a changed
        // cell.
        refreshFlags(it, col);
        // A Boolean cell that was never written (only coloured) stays empty: no check box,
        // text "".
        setItem(r, c, it);
    }
    return it;
}

// col is a grid column, fixed one included, as colDataType() expects. A Boolean cell becomes
// tickable instead of editable, so no text editor opens over its check box.
void FlexGrid::refreshFlags(QTableWidgetItem *item, int col)
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_editable) {
        if (colDataType(col) == DataType::Boolean)
            f |= Qt::ItemIsUserCheckable;
        else
            f |= Qt::ItemIsEditable;
    }
    item->setFlags(f);
}

// A cell holds its value in one of two roles and the other is emptied: a leftover text would be
// drawn beside the box, and a leftover check state would keep a box beside the text.
void FlexGrid::applyBoolean(QTableWidgetItem *item, bool isBool, const QString &text)
{
    if (isBool) {
        item->setData(Qt::DisplayRole, QVariant());
        item->setData(Qt::CheckStateRole, readsTrue(text) ? Qt::Checked : Qt::Unchecked);
    } else {
        item->setData(Qt::CheckStateRole, QVariant());
        item->setText(text);
    }
}

bool FlexGrid::readsTrue(const QString &text)
{
    // Surrounding blanks are ignored: " true " and "-1" read as ticked, while "yes", "2" and "" do
    // not.
    const QString t = text.trimmed();
    return t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || t == QLatin1String("-1")
        || t == QLatin1String("1");
}

QColor FlexGrid::vbColor(quint32 bgr)
{
    // Red is the lowest byte: 255 gives pure red and 0xFF0000 pure blue. Bits above the lower 24
    // are ignored.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

QString FlexGrid::textMatrix(int row, int col) const
{
    // The lower bounds matter: -1 is also less than the fixed count and would otherwise pass for
    // the corner.
    if (row < m_fixedRows && col < m_fixedCols && row >= 0 && col >= 0)
        return m_corner;
    const QTableWidgetItem *it = itemAt(row, col);
    if (!it)
        return {};
    // Header cells of a Boolean column hold plain text, so the check state is consulted for body
    // cells alone. No check state means that nothing was written, which reads as "" and not as
    // "False".
    if (row >= m_fixedRows && col >= m_fixedCols && colDataType(col) == DataType::Boolean) {
        const QVariant v = it->data(Qt::CheckStateRole);
        if (!v.isValid())
            return {};
        return v.toInt() == Qt::Checked ? QStringLiteral("True") : QStringLiteral("False");
    }
    return it->text();
}

void FlexGrid::setTextMatrix(int row, int col, const QString &text)
{
    if (row < m_fixedRows && col < m_fixedCols && row >= 0 && col >= 0) {
        m_corner = text;
        return;
    }
    QTableWidgetItem *it = itemAt(row, col, true);
    if (!it)
        return;
    const bool isBool = row >= m_fixedRows && col >= m_fixedCols
        && colDataType(col) == DataType::Boolean;
    // The column's type at this moment decides how the text is stored; "1" in a Boolean column is
    // kept as a tick and reads back as "True".
    applyBoolean(it, isBool, text);
}

QColor FlexGrid::cellForeColor(int row, int col) const
{
    if (row < m_fixedRows && col < m_fixedCols && row >= 0 && col >= 0)
        return m_cornerFore;
    // Reading makes no item, so asking for the colour of an untouched cell leaves it untouched.
    const QTableWidgetItem *it = itemAt(row, col);
    if (!it)
        return {};
    const QVariant v = it->data(Qt::ForegroundRole);
    return v.isValid() ? v.value<QBrush>().color() : QColor();
}

void FlexGrid::setCellForeColor(int row, int col, const QColor &color)
{
    if (row < m_fixedRows && col < m_fixedCols && row >= 0 && col >= 0) {
        m_cornerFore = color;
        return;
    }
    // An invalid colour is the grid's own text colour again.
    if (QTableWidgetItem *it = itemAt(row, col, true))
        it->setData(Qt::ForegroundRole, color.isValid() ? QVariant(QBrush(color)) : QVariant());
}

QColor FlexGrid::cellBackColor(int row, int col) const
{
    if (row < m_fixedRows && col < m_fixedCols && row >= 0 && col >= 0)
        return m_cornerBack;
    const QTableWidgetItem *it = itemAt(row, col);
    if (!it)
        return {};
    const QVariant v = it->data(Qt::BackgroundRole);
    return v.isValid() ? v.value<QBrush>().color() : QColor();
}

void FlexGrid::setCellBackColor(int row, int col, const QColor &color)
{
    if (row < m_fixedRows && col < m_fixedCols && row >= 0 && col >= 0) {
        m_cornerBack = color;
        return;
    }
    // An invalid colour is the grid's own background again (a brush of it would paint
    // black).
    if (QTableWidgetItem *it = itemAt(row, col, true))
        it->setData(Qt::BackgroundRole, color.isValid() ? QVariant(QBrush(color)) : QVariant());
}

void FlexGrid::setColDataType(int col, DataType type)
{
    if (col < 0)
        return;
    // A type may be set before its column exists: the list is padded with Text up to col, and a
    // later setCols() keeps the entry.
    while (m_types.size() <= col)
        m_types.append(DataType::Text);
    if (m_types[col] == type)
        return;
    // Stored before the cells are converted, because refreshFlags() looks the type up again.
    m_types[col] = type;
    if (col < m_fixedCols)
        return;
    for (int r = m_fixedRows; r < rows(); ++r) {
        QTableWidgetItem *it = itemAt(r, col, false);
        if (!it)
            continue;
        // The value is taken from the role that the old type used, before applyBoolean() empties
        // it. A text "1" turned Boolean becomes a tick, and turned back to Text it reads "True".
        const QString before = type == DataType::Boolean ? it->text()
                                                         : (it->data(Qt::CheckStateRole).toInt() == Qt::Checked
                                                                ? QStringLiteral("True")
                                                                : QStringLiteral("False"));
        applyBoolean(it, type == DataType::Boolean, before);
        refreshFlags(it, col);
    }
}

FlexGrid::DataType FlexGrid::colDataType(int col) const
{
    return col >= 0 && col < m_types.size() ? m_types.at(col) : DataType::Text;
}

// Finds the vertical header item that carries the row's data, whether or not that header is shown.
// The table moves header items together with their rows, which keeps the data with its row on
// insertion and removal. Fixed rows have none.
QTableWidgetItem *FlexGrid::rowDataItem(int row, bool create)
{
    const int r = row - m_fixedRows;
    if (r < 0 || r >= rowCount())
        return nullptr;
    QTableWidgetItem *it = verticalHeaderItem(r);
    if (!it && create) {
        it = new QTableWidgetItem(QString());
        setVerticalHeaderItem(r, it);
    }
    return it;
}

QVariant FlexGrid::rowData(int row) const
{
    const QTableWidgetItem *it = const_cast<FlexGrid *>(this)->rowDataItem(row, false);
    return it ? it->data(kRowDataRole) : QVariant();
}

void FlexGrid::setRowData(int row, const QVariant &value)
{
    if (QTableWidgetItem *it = rowDataItem(row, true))
        it->setData(kRowDataRole, value);
}

int FlexGrid::addItem(const QString &tabSeparated, int row)
{
    // An index inside the fixed rows or past the end means append. With one fixed row and rows()
    // at 3, the values -1, 0 and 7 all give 3.
    int r = row < m_fixedRows || row > rows() ? rows() : row;
    insertRow(r - m_fixedRows);
    const QStringList parts = tabSeparated.split(QLatin1Char('\t'));
    for (int c = 0; c < cols(); ++c) {
        // Boolean cells are written even when the text has too few parts, so that the new row
        // shows an unticked box there. Text cells without a part get no item, and parts beyond the
        // last column are dropped.
        if (colDataType(c) == DataType::Boolean && c >= m_fixedCols)
            setTextMatrix(r, c, c < parts.size() ? parts.at(c) : QString());
        else if (c < parts.size())
            setTextMatrix(r, c, parts.at(c));
    }
    return r;
}

void FlexGrid::removeItem(int row)
{
    const int r = row - m_fixedRows;
    if (r >= 0 && r < rowCount())
        removeRow(r);
}

int FlexGrid::row() const
{
    const int r = currentRow();
    // With no current cell this is the index just before the body: 0 with a fixed row, -1 without.
    return r < 0 ? m_fixedRows - 1 : r + m_fixedRows;
}

void FlexGrid::setRow(int row)
{
    const int r = row - m_fixedRows;
    if (r < 0 || r >= rowCount())
        return;
    // The current column is kept, or the first one is taken when there is no current cell. A fixed
    // or missing row leaves the selection alone.
    const int c = qMax(0, currentColumn());
    setCurrentCell(r, qMin(c, qMax(0, columnCount() - 1)));
}

int FlexGrid::col() const
{
    const int c = currentColumn();
    return c < 0 ? m_fixedCols - 1 : c + m_fixedCols;
}

void FlexGrid::setCol(int col)
{
    const int c = col - m_fixedCols;
    if (c < 0 || c >= columnCount())
        return;
    setCurrentCell(qMax(0, currentRow()), c);
}

void FlexGrid::setColWidthTwips(int col, int twips)
{
    widgets::setColumnWidthTwips(this, m_fixedCols, col, twips);
}

int FlexGrid::colWidthTwips(int col) const
{
    return widgets::columnWidthTwips(this, m_fixedCols, col);
}

void FlexGrid::setEditable(bool on)
{
    m_editable = on;
    setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed
                       : QAbstractItemView::NoEditTriggers);
    // Flags belong to the items, so existing ones must be updated here; items made later by
    // itemAt() get theirs from m_editable.
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            if (QTableWidgetItem *it = item(r, c))
                refreshFlags(it, c + m_fixedCols);
}

bool FlexGrid::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::MouseMove) {
        const auto *me = static_cast<QMouseEvent *>(event);
        const QModelIndex idx = indexAt(me->position().toPoint());
        // The position is stored before the signal goes out, since receivers read it through
        // mouseRow() and mouseCol(). Over empty space below or beside the cells both are -1.
        m_mouseRow = idx.isValid() ? idx.row() + m_fixedRows : -1;
        m_mouseCol = idx.isValid() ? idx.column() + m_fixedCols : -1;
        emit gridMouseMove();
    } else if (event->type() == QEvent::Leave) {
        m_mouseRow = m_mouseCol = -1;
    }
    return QTableWidget::viewportEvent(event);
}

bool FlexGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // The view also calls this for triggers that are not enabled; the test keeps beforeEdit to
    // attempts that could open an editor. The answer comes back through the reference, so a
    // receiver must be connected directly.
    if (index.isValid() && m_editable && trigger != QAbstractItemView::NoEditTriggers
        && (editTriggers() & trigger)) {
        bool cancel = false;
        emit beforeEdit(index.row() + m_fixedRows, index.column() + m_fixedCols, cancel);
        if (cancel)
            return false;
    }
    return QTableWidget::edit(index, trigger, event);
}

bool FlexGrid::saveGrid(const QString &path, QChar separator, QString *errorText) const
{
    // QSaveFile writes to a temporary file and replaces the target on commit(), so a failed save
    // leaves an earlier file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (errorText)
            *errorText = f.errorString();
        return false;
    }
    auto quote = [separator](const QString &cell) {
        if (!cell.contains(separator) && !cell.contains(QLatin1Char('"'))
            && !cell.contains(QLatin1Char('\n')) && !cell.contains(QLatin1Char('\r')))
            return cell;
        QString q = cell;
        // Quotes inside a quoted cell are doubled: a"b is written as "a""b".
        q.replace(QLatin1String("\""), QLatin1String("\"\""));
        return QLatin1Char('"') + q + QLatin1Char('"');
    };
    QByteArray out;
    for (int r = 0; r < rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < cols(); ++c)
            cells << quote(textMatrix(r, c));
        out += cells.join(separator).toUtf8();
        out += "\r\n";
    }
    // A short write and a failed commit are reported alike; errorText may be null.
    if (f.write(out) != out.size() || !f.commit()) {
        if (errorText)
            *errorText = f.errorString();
        return false;
    }
    return true;
}
