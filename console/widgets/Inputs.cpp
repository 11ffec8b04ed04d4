/*
 * Reads and writes the text of input widgets without the caller knowing their kind, and builds
 * masked, stepped and date inputs. textOf() and setTextOf() try the widget types in turn.
 * wholeNumber() is the strict number check, which UpDown also uses to read its line edit before
 * stepping it.
 */
#include "console/widgets/Inputs.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace inputs {

// Null and unknown widgets both give "", so the result does not tell them from an empty box.
QString textOf(const QWidget *w)
{
    if (!w)
        return {};
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    // Multi-line boxes give their line breaks as CR LF, the bytes the terminals expect.
    if (auto *e = qobject_cast<const QPlainTextEdit *>(w))
        return e->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    if (auto *e = qobject_cast<const QTextEdit *>(w))
        return e->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    if (auto *c = qobject_cast<const QComboBox *>(w))
        return c->currentText();
    if (auto *l = qobject_cast<const QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    if (auto *s = qobject_cast<const QAbstractSpinBox *>(w))
        return s->text();
    return {};
}

// Returns whether the text was taken: false for null, for a kind not handled here, and for a fixed
// combo box that lacks the text.
bool setTextOf(QWidget *w, const QString &text)
{
    if (!w)
        return false;
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        e->setText(text);
        return true;
    }
    if (auto *e = qobject_cast<QPlainTextEdit *>(w)) {
        e->setPlainText(text);
        return true;
    }
    if (auto *e = qobject_cast<QTextEdit *>(w)) {
        e->setPlainText(text);
        return true;
    }
    if (auto *c = qobject_cast<QComboBox *>(w)) {
        // An existing entry is selected, which keeps the index in step with the text; free text is
        // a fallback for editable boxes.
        const int i = c->findText(text);
        if (i >= 0)
            c->setCurrentIndex(i);
        else if (c->isEditable())
            c->setEditText(text);
        else
            return false;
        return true;
    }
    if (auto *l = qobject_cast<QLabel *>(w)) {
        l->setText(text);
        return true;
    }
    if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        b->setText(text);
        return true;
    }
    return false;
}

// Both bounds are included. " 42 " gives 42, while "4.5", "" and a number too big for 64 bits give
// nothing.
std::optional<qint64> wholeNumber(const QString &text, qint64 min, qint64 max)
{
    const QString t = text.trimmed();
    // The longest 64-bit value, the minimum with its sign, has 20 characters.
    if (t.isEmpty() || t.size() > 20)
        return std::nullopt;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok, 10);
    if (!ok || v < min || v > max)
        return std::nullopt;
    return v;
}

QString rangeRequest(Range range)
{
    return QStringLiteral("请输入%1到%2之间的整数。").arg(range.min).arg(range.max);
}

void setMask(QLineEdit *edit, const QString &mask)
{
    QString qt;
    for (const QChar ch : mask) {
        // '#' becomes Qt's optional digit, so "##:##" turns into "99:99" and places may stay
        // empty.
        if (ch == QLatin1Char('#'))
            qt += QLatin1Char('9');
        else if (QStringLiteral("AaNnXx90Dd#HhBb><!{}[]\\;").contains(ch))
            qt += QLatin1Char('\\') + ch; // a literal that is a mask character in Qt
        else
            qt += ch;
    }
    edit->setInputMask(qt);
}

QLineEdit *makeMaskedEdit(const QString &mask, const QString &text, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    setMask(e, mask);
    // The mask must be set first so that the text is fitted into it.
    e->setText(text);
    return e;
}

UpDown::UpDown(QLineEdit *buddy, qint64 min, qint64 max, QWidget *parent)
    : QWidget(parent), m_buddy(buddy), m_min(min), m_max(max)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto *up = new QToolButton(this);
    auto *down = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    for (QToolButton *b : {up, down}) {
        // Holding a button down repeats its click and goes on stepping.
        b->setAutoRepeat(true);
        b->setFixedSize(16, 11);
        lay->addWidget(b);
    }
    connect(up, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(down, &QToolButton::clicked, this, [this] { stepBy(-1); });
}

void UpDown::stepBy(int steps)
{
    if (!m_buddy)
        return;
    // Halving the limits leaves room to add steps without overflow.
    const std::optional<qint64> v = wholeNumber(m_buddy->text(), INT64_MIN / 2, INT64_MAX / 2);
    // With a range of 1 to 10, "10" stepped up stays 10, "50" stepped down becomes 10, and text
    // that is no number becomes 1.
    const qint64 next = v ? qBound(m_min, *v + steps, m_max) : m_min;
    m_buddy->setText(QString::number(next));
}

QDateEdit *makeDatePicker(const QDate &date, QWidget *parent)
{
    auto *d = new QDateEdit(date, parent);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

} // namespace inputs
