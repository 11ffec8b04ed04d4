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

QCheckBox *check(QWidget *parent, const QString &name, const QString &caption,
                 const QString &toolTip)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    if (!toolTip.isEmpty())
        c->setToolTip(toolTip);
    return c;
}

QRadioButton *option(QWidget *parent, const QString &name, const QString &caption,
                     const QString &toolTip)
{
    auto *o = new QRadioButton(caption, parent);
    o->setObjectName(name);
    if (!toolTip.isEmpty())
        o->setToolTip(toolTip);
    return o;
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
    return combo->findText(combo->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

bool ticked(const QCheckBox *box)
{
    return box->checkState() == Qt::Checked;
}

} // namespace widgets
