#pragma once

// Small builders the windows' panels share: controls made with their objectName (the
// name the handlers and tests know them by), the names of control-array elements, and the
// chosen entry of an option group or a combo box.

#include <QList>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace widgets {

QPushButton *button(QWidget *parent, const QString &name, const QString &caption);
QCheckBox *check(QWidget *parent, const QString &name, const QString &caption,
                 const QString &toolTip = QString());
QRadioButton *option(QWidget *parent, const QString &name, const QString &caption,
                     const QString &toolTip = QString());
// A text box `width` pixels wide (0: as wide as its layout makes it).
QLineEdit *edit(QWidget *parent, const QString &name, const QString &text, int width = 60);

// "name_index", the objectName of element `index` of a control array.
QString arrayName(const char *name, int index);

// Index of the chosen option of a group, -1 when none is chosen.
int chosenIndex(const QList<QRadioButton *> &group);
// Index of the entry whose text the (editable) combo box shows, -1 for a typed text that
// is no entry.
int entryIndex(const QComboBox *combo);
// A check box counts as ticked when its value is 1 (fully checked).
bool ticked(const QCheckBox *box);

// The layout of a dense frame: small margins and spacing, so that its controls fit the
// page the window gives it. Returns the layout.
template <class Layout>
Layout *tight(Layout *layout, int margin = 4, int spacing = 3)
{
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace widgets
