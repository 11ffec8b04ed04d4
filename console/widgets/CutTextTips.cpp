/*
 * Shows the full text of a table cell, list item or header section as a tooltip when it does not
 * fit the space it is drawn in. An event filter on the viewports catches the tooltip request,
 * finds the cell or section under the pointer and measures its text with the font and rectangle
 * the style would use. Text that fits yields an empty string, and the event then goes on to the
 * view's normal handling.
 */
#include "console/widgets/CutTextTips.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolTip>

#include <climits>

namespace widgets {

namespace {

// The style options the view and its delegate would paint a cell with; Qt keeps the
// functions that fill them protected.
struct ViewAccess : QAbstractItemView
{
    using QAbstractItemView::initViewItemOption;
};
// None of these structs is instantiated. A member pointer named through the using declaration has
// the Qt base class's type, so it can be called on an ordinary delegate.
struct DelegateAccess : QStyledItemDelegate
{
    using QStyledItemDelegate::initStyleOption;
};
struct HeaderAccess : QHeaderView
{
    using QHeaderView::initStyleOptionForIndex;
};

QStyleOptionViewItem cellOption(const QAbstractItemView *view, const QModelIndex &index)
{
    QStyleOptionViewItem opt;
    (view->*(&ViewAccess::initViewItemOption))(&opt);
    // The view's options describe no particular cell, so the rectangle is filled in here.
    opt.rect = view->visualRect(index);
    QAbstractItemDelegate *delegate = view->itemDelegateForIndex(index);
    if (auto *styled = qobject_cast<QStyledItemDelegate *>(delegate)) {
        (styled->*(&DelegateAccess::initStyleOption))(&opt, index);
    } else {
        // A delegate of its own: the model's text in the model's font, as a plain cell.
        const QVariant text = index.data(Qt::DisplayRole);
        if (text.isValid()) {
            opt.features |= QStyleOptionViewItem::HasDisplay;
            opt.text = text.toString();
        }
        const QVariant font = index.data(Qt::FontRole);
        // Attributes set in the model's font win; the rest come from the view's font.
        if (font.isValid())
            opt.font = qvariant_cast<QFont>(font).resolve(opt.font);
        // The metrics do not follow a font assigned to the option, so they are rebuilt.
        opt.fontMetrics = QFontMetrics(opt.font);
    }
    return opt;
}

// Whether text set in font needs more than the room it is drawn into.
bool exceeds(const QFont &font, const QString &text, const QRect &room, bool wrap)
{
    const QFontMetrics fm(font);
    const int wide = wrap ? room.width() : INT_MAX / 4;
    const QRect need = fm.boundingRect(QRect(0, 0, qMax(1, wide), INT_MAX / 4),
                                       wrap ? int(Qt::TextWordWrap) : 0, text);
    return need.width() > room.width() || need.height() > room.height();
}

} // namespace

CutTextTips::CutTextTips(QAbstractItemView *view) : QObject(view), m_view(view)
{
    setObjectName(QStringLiteral("CutTextTips"));
    // Tooltip events reach the viewport, not the view, so the filter sits there. As a child of the
    // view, this object is deleted along with it.
    view->viewport()->installEventFilter(this);
    if (auto *table = qobject_cast<QTableView *>(view)) {
        table->horizontalHeader()->viewport()->installEventFilter(this);
        table->verticalHeader()->viewport()->installEventFilter(this);
    }
}

void CutTextTips::install(QAbstractItemView *view)
{
    // The object name set in the constructor marks a view already served, so a repeated call adds
    // no second filter.
    if (!view || view->findChild<QObject *>(QStringLiteral("CutTextTips"), Qt::FindDirectChildrenOnly))
        return;
    new CutTextTips(view);
}

QString CutTextTips::cutText(const QAbstractItemView *view, const QModelIndex &index)
{
    if (!view || !index.isValid() || index.model() != view->model())
        return {};
    const QStyleOptionViewItem opt = cellOption(view, index);
    if (!(opt.features & QStyleOptionViewItem::HasDisplay) || opt.text.isEmpty() || opt.rect.isEmpty())
        return {};
    const QStyle *style = view->style();
    QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, view);
    // The style draws the text this far in from both sides of its rectangle.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    room.adjust(margin, 0, -margin, 0);
    // A cell that reaches past the viewport (a list item wider than the list, a column
    // scrolled half out of view) shows only what lies inside it.
    const QRect inView = room.intersected(view->viewport()->rect());
    // Only the width is cut: a room 120 wide with 30 scrolled out counts as 90. A row partly
    // hidden at the top or bottom does not count as cut for that reason.
    if (inView.width() < room.width())
        room.setWidth(qMax(0, inView.width()));
    QString text = opt.text;
    // The styled delegate turns line breaks into line separators for drawing; they are turned back
    // so that the lines are measured as lines.
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    const bool wrap = opt.features & QStyleOptionViewItem::WrapText;
    // The tip carries the model's own text, not the delegate's prepared version.
    return exceeds(opt.font, text, room, wrap) ? index.data(Qt::DisplayRole).toString() : QString();
}

QString CutTextTips::cutHeaderText(const QHeaderView *header, int logicalIndex)
{
    if (!header || logicalIndex < 0 || logicalIndex >= header->count()
        || header->isSectionHidden(logicalIndex))
        return {};
    QStyleOptionHeader opt;
    (header->*(&HeaderAccess::initStyleOptionForIndex))(&opt, logicalIndex);
    const int at = header->sectionViewportPosition(logicalIndex);
    const int size = header->sectionSize(logicalIndex);
    opt.rect = header->orientation() == Qt::Horizontal ? QRect(at, 0, size, header->viewport()->height())
                                                        : QRect(0, at, header->viewport()->width(), size);
    const QString text =
        header->model() ? header->model()->headerData(logicalIndex, header->orientation()).toString()
                        : QString();
    // A header without a model has an empty text and leaves here, so the model can be used
    // unchecked below.
    if (text.isEmpty() || opt.rect.isEmpty())
        return {};
    QFont font = header->font();
    const QVariant role =
        header->model()->headerData(logicalIndex, header->orientation(), Qt::FontRole);
    if (role.isValid())
        font = qvariant_cast<QFont>(role).resolve(font);
    // The style's label rectangle is smaller than the section where the style keeps margins.
    const QRect room = header->style()->subElementRect(QStyle::SE_HeaderLabel, &opt, header);
    return exceeds(font, text, room, false) ? text : QString();
}

bool CutTextTips::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QObject::eventFilter(watched, event);
    auto *help = static_cast<QHelpEvent *>(event);
    auto *surface = qobject_cast<QWidget *>(watched);
    QString text;
    QRect area;
    if (watched == m_view->viewport()) {
        const QModelIndex index = m_view->indexAt(help->pos());
        text = cutText(m_view, index);
        area = m_view->visualRect(index);
    } else if (auto *header = qobject_cast<QHeaderView *>(surface ? surface->parentWidget() : nullptr)) {
        // Past the last section this is -1, for which cutHeaderText() returns an empty text.
        const int section = header->logicalIndexAt(help->pos());
        text = cutHeaderText(header, section);
        const int at = header->sectionViewportPosition(section);
        const int size = header->sectionSize(section);
        area = header->orientation() == Qt::Horizontal ? QRect(at, 0, size, surface->height())
                                                       : QRect(0, at, surface->width(), size);
    }
    if (text.isEmpty())
        return false; // the view's own tooltip, if any
    // The tip disappears once the pointer leaves area, so moving to a neighbouring cell asks
    // afresh.
    QToolTip::showText(help->globalPos(), text, surface, area);
    return true;
}

} // namespace widgets
