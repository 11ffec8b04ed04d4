#pragma once

// Tooltips with the whole text of a cell that a view draws cut (elided, or wrapped past
// the cell's height): a record's message in the device grid, a frame text in the analysis
// window's grids, a list item. Works on any item view and its model, whatever the model
// or delegate; the headers of a table view are covered too.
//
//   widgets::CutTextTips::install(view);
//
// A cell whose text is drawn whole keeps what the view shows otherwise: the model's own
// tooltip, else the view's.

#include <QObject>
#include <QString>

class QAbstractItemView;
class QHeaderView;
class QModelIndex;

namespace widgets {

class CutTextTips : public QObject
{
public:
    // Watches the view's viewport (and its headers' when it is a table view); the watcher
    // lives as long as the view. Installing twice changes nothing.
    static void install(QAbstractItemView *view);

    // The whole display text of the cell when the view draws it cut, else "".
    static QString cutText(const QAbstractItemView *view, const QModelIndex &index);
    // The same for a header section.
    static QString cutHeaderText(const QHeaderView *header, int logicalIndex);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit CutTextTips(QAbstractItemView *view);
    QAbstractItemView *m_view;
};

} // namespace widgets
