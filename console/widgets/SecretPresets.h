#pragma once

// Preset secrets (passwords) offered in an editable combo box. The entries are listed by
// name and the value rides along as the entry's data, so a preset is never shown on screen;
// what the operator types is taken as typed.

#include <QComboBox>
#include <QString>
#include <QStringList>

namespace secretpresets {

// Lists the presets as "预设密码1".."预设密码N" and chooses entry `initial` (none when it is
// out of range, with an empty text).
inline void fill(QComboBox *box, const QStringList &values, int initial)
{
    box->setInsertPolicy(QComboBox::NoInsert);
    for (int i = 0; i < values.size(); ++i)
        box->addItem(QStringLiteral("预设密码%1").arg(i + 1), values.at(i).trimmed());
    if (initial >= 0 && initial < values.size()) {
        box->setCurrentIndex(initial);
    } else {
        box->setCurrentIndex(-1);
        box->setEditText(QString());
    }
}

// The secret the box stands for: the preset's value when its name is shown, else the text.
inline QString chosen(const QComboBox *box)
{
    const int i = box->findText(box->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    const QVariant preset = i >= 0 ? box->itemData(i) : QVariant();
    return preset.isValid() ? preset.toString() : box->currentText();
}

} // namespace secretpresets
