#pragma once

// Small input helpers the windows share: reading and writing the text of any text-like
// widget, whole numbers from text fields, the masked time-range edit, the spinner beside a
// number box, the date picker.

#include <QDate>
#include <QDateEdit>
#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <optional>

class QToolButton;

namespace inputs {

// Text of a QLineEdit, QPlainTextEdit, QTextEdit (plain), QComboBox (current/edit text),
// QLabel, QAbstractButton (caption), QSpinBox/QDateTimeEdit (shown text); "" otherwise.
QString textOf(const QWidget *w);
// Sets it; false when the widget is of none of those kinds (or null). A QComboBox takes the
// matching entry when it has one, else its edit text when editable.
bool setTextOf(QWidget *w, const QString &text);

// A whole number written in decimal (blanks around allowed, leading + or -), within the
// given range; nothing for anything else (empty, letters, fractions, out of range).
std::optional<qint64> wholeNumber(const QString &text, qint64 min = INT32_MIN,
                                  qint64 max = INT32_MAX);

// The values a command argument can carry.
struct Range
{
    qint64 min;
    qint64 max;
};
inline constexpr Range kInt32Range{INT32_MIN, INT32_MAX};
inline constexpr Range kByteRange{0, 255};        // one byte
inline constexpr Range kWordRange{0, 65535};      // 16 bits, unsigned
inline constexpr Range kUnsignedRange{0, INT32_MAX}; // 32 bits of a signed argument, not negative
inline std::optional<qint64> wholeNumber(const QString &text, Range range)
{
    return wholeNumber(text, range.min, range.max);
}
// The window's request for a number of the range: "请输入0到255之间的整数。"
QString rangeRequest(Range range);

// Masked edit in the style of the masks the windows are given: '#' is a digit place,
// every other character a literal ("##:##～##:##"). The text reads back with the literals.
void setMask(QLineEdit *edit, const QString &mask);
QLineEdit *makeMaskedEdit(const QString &mask, const QString &text, QWidget *parent);

// A pair of small arrow buttons that step the whole number in a buddy text box within
// [min, max]; a text that is not a number steps from min.
class UpDown : public QWidget
{
    Q_OBJECT
public:
    UpDown(QLineEdit *buddy, qint64 min, qint64 max, QWidget *parent = nullptr);
    void stepBy(int steps);
    QLineEdit *buddy() const { return m_buddy; }

private:
    QLineEdit *m_buddy;
    qint64 m_min, m_max;
};

// A date picker with a drop-down calendar, "yyyy-MM-dd".
QDateEdit *makeDatePicker(const QDate &date, QWidget *parent);

} // namespace inputs
