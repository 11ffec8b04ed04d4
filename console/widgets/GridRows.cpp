/*
 * Sets the row and header heights of a table view from its font and converts column widths between
 * twips and pixels. compactRows() gives the normal height and puts the shared header style in
 * place, without which labels would be clipped in such low rows; fitRowsToHeight() then shrinks
 * rows to the room there is, down to a text line.
 */
#include "console/widgets/GridRows.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTableView>

namespace widgets {

namespace {

// The application's style, except that a header label takes the whole height of its
// section: the style's margin above and below would clip a text line in a row that is
// only a little higher than the line.
class HeaderLabelStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    QRect subElementRect(SubElement element, const QStyleOption *option,
                         const QWidget *widget) const override
    {
        QRect r = QProxyStyle::subElementRect(element, option, widget);
        // Just top and bottom are widened; left and right keep the style's margin.
        if (element == SE_HeaderLabel && option && r.isValid()) {
            r.setTop(option->rect.top());
            r.setBottom(option->rect.bottom());
        }
        return r;
    }
};

QStyle *headerStyle()
{
    // One for the program, made from the application's style when first needed.
    static QPointer<QStyle> style;
    // setStyle() does not take ownership, so the application owns the style. The QPointer turns
    // null once it is deleted.
    if (!style) {
        style = new HeaderLabelStyle(QApplication::style()->name());
        style->setParent(qApp);
    }
    return style;
}

} // namespace

int gridRowHeight(const QFontMetrics &metrics)
{
    return metrics.height() + 2;
}

void compactRows(QTableView *view)
{
    const QFontMetrics fm = view->fontMetrics();
    const int row = gridRowHeight(fm);
    QHeaderView *columns = view->horizontalHeader();
    QHeaderView *rows = view->verticalHeader();
    for (QHeaderView *h : {columns, rows})
        if (h->style() != headerStyle())
            h->setStyle(headerStyle());
    rows->setMinimumSectionSize(fm.height());
    rows->setDefaultSectionSize(row);
    columns->setFixedHeight(row);
}

bool fitRowsToHeight(QTableView *view)
{
    const QFontMetrics fm = view->fontMetrics();
    QHeaderView *columns = view->horizontalHeader();
    QHeaderView *rows = view->verticalHeader();
    // The header counts as one more row while it is shown. A hidden header and no rows would make
    // the division below divide by zero.
    const int count = rows->count() + (columns->isHidden() ? 0 : 1);
    if (count == 0)
        return true;
    const int room = view->contentsRect().height();
    // With a line height of 16 and 7 rows, 120 pixels give 17 each and fit; 100 pixels give 14,
    // which is raised to 16 and returns false.
    int each = qMin(gridRowHeight(fm), room / count);
    const bool fits = each >= fm.height();
    if (!fits)
        each = fm.height();
    // The minimum is lowered if needed, not raised, and comes first so that the new default lies
    // within it.
    rows->setMinimumSectionSize(qMin(rows->minimumSectionSize(), each));
    rows->setDefaultSectionSize(each);
    // The default serves rows added later; the loop sets those already there.
    for (int r = 0; r < rows->count(); ++r)
        rows->resizeSection(r, each);
    columns->setFixedHeight(each);
    return fits;
}

namespace {
constexpr int kTwipsPerPixel = 15;
}

void setColumnWidthTwips(QTableView *view, int fixedCols, int col, int twips)
{
    // Whole pixels: 1510 twips become 100 pixels and read back as 1500. Negative widths become 0.
    const int px = qMax(0, twips / kTwipsPerPixel);
    if (col < fixedCols)
        view->verticalHeader()->setFixedWidth(px);
    else
        view->setColumnWidth(col - fixedCols, px);
}

int columnWidthTwips(const QTableView *view, int fixedCols, int col)
{
    if (col < fixedCols)
        return view->verticalHeader()->width() * kTwipsPerPixel;
    return view->columnWidth(col - fixedCols) * kTwipsPerPixel;
}

} // namespace widgets
