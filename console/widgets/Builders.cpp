/*
 * Creates named controls and reads back the choice made in them. Each control is handed to its
 * parent widget, which deletes it, so callers keep plain pointers.
 */
#include "console/widgets/Builders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace widgets {

QPushButton *button(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

namespace {

// One template serves both box types because their constructors take the same caption and parent.
template <typename Box>
Box *namedBox(QWidget *parent, const QString &name, const QString &caption,
              const QString &toolTip)
{
    auto *b = new Box(caption, parent);
    b->setObjectName(name);
    if (!toolTip.isEmpty())
        b->setToolTip(toolTip);
    return b;
}

} // namespace

QCheckBox *check(QWidget *parent, const QString &name, const QString &caption,
                 const QString &toolTip)
{
    return namedBox<QCheckBox>(parent, name, caption, toolTip);
}

QRadioButton *option(QWidget *parent, const QString &name, const QString &caption,
                     const QString &toolTip)
{
    return namedBox<QRadioButton>(parent, name, caption, toolTip);
}

QLineEdit *edit(QWidget *parent, const QString &name, const QString &text, int width)
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(name);
    if (width > 0)
        e->setFixedWidth(width);
    return e;
}

QString arrayName(const char *name, int index)
{
    // The name is read as Latin-1; arrayName("opt", 2) gives "opt_2".
    return QString::fromLatin1(name) + QLatin1Char('_') + QString::number(index);
}

int chosenIndex(const QList<QRadioButton *> &group)
{
    for (int i = 0; i < group.size(); ++i)
        if (group.at(i)->isChecked())
            return i;
    return -1;
}

int entryIndex(const QComboBox *combo)
{
    // Case counts, so "abc" does not find "ABC". If two entries share a text, the first index
    // comes back even when the second was picked.
    return combo->findText(combo->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

bool ticked(const QCheckBox *box)
{
    // isChecked() would also be true for a partially checked box, hence the comparison of the
    // state.
    return box->checkState() == Qt::Checked;
}

} // namespace widgets
