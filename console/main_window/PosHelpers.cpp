/*
 * Converts texts, list indexes and tick boxes into range-checked integers, packed 32-bit words and
 * hex texts, and formats amounts. Most text goes through parseDecimal, which keeps digits as
 * strings, so no value passes through floating point. Functions returning an optional report bad
 * text as nothing, while those that build a message throw CallError. Several packers take their
 * cells by reference and write defaults back into them, so the caller's texts match what was
 * packed, even if a later cell throws.
 */
#include "console/main_window/PosHelpers.h"

#include "console/main_window/CardHelpers.h"
#include "console/store/modADO.h"

namespace poshelp {

namespace {

// Held in 64 bits so that sums and parsed values can be compared before they are narrowed, and so
// that 2 * kInt32Max + 2 in periodEnd does not overflow.
constexpr qint64 kInt32Min = -2147483648LL;
constexpr qint64 kInt32Max = 2147483647LL;

// Accepts ASCII digits only. QChar::isDigit also takes digits of other scripts, for which
// subtracting '0' in wholeValue would give wrong numbers.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Where a fraction lies against one half.
enum class Half { None, Below, Exactly, Above };

// Relies on parseDecimal having removed trailing zeros: "5" is exactly one half, whereas "50"
// would count as above. "49" is below and "501" above.
Half halfOf(const QString &fraction)
{
    if (fraction.isEmpty())
        return Half::None;
    const QChar first = fraction.at(0);
    if (first < QLatin1Char('5'))
        return Half::Below;
    if (first > QLatin1Char('5') || fraction.size() > 1)
        return Half::Above;
    return Half::Exactly;
}

// The whole digits as a number, when they have at most 18 of them (every value a field
// here takes is far below that).
std::optional<qint64> wholeValue(const QString &digits)
{
    // Every 18-digit number fits in 64 bits, so the loop cannot overflow. Empty digits give 0,
    // which is how parseDecimal leaves a zero.
    if (digits.size() > 18)
        return std::nullopt;
    qint64 v = 0;
    for (QChar c : digits)
        v = v * 10 + (c.unicode() - '0');
    return v;
}

QString quoted(const QString &text)
{
    return QStringLiteral("\u201C%1\u201D").arg(text);
}

[[noreturn]] void notANumber(const QString &fieldName, const QString &text, const QString &what)
{
    // The three texts are filled in by one arg call, so a "%1" typed by the operator is not taken
    // for a placeholder.
    throw CallError(CallError::TypeMismatch,
                    QStringLiteral("%1%2%3").arg(fieldName, quoted(text), what));
}

[[noreturn]] void outOfRange(const QString &fieldName, const QString &text, const QString &range)
{
    throw CallError(CallError::Overflow,
                    QStringLiteral("%1%2超出范围%3").arg(fieldName, quoted(text), range));
}

// A whole number in lo..hi from a text, or the field's CallError; both say which range
// the field takes.
qint32 wholeInRange(const QString &text, qint64 lo, qint64 hi, const QString &fieldName)
{
    const QString request = QStringLiteral("：") + inputs::rangeRequest({lo, hi});
    const std::optional<DecimalText> d = parseDecimal(text);
    // "5.0" passes as 5 because its fraction is stripped to nothing; "5.5" is refused as no whole
    // number. More than 18 digits is reported below as out of range instead.
    if (!d || !d->fraction.isEmpty())
        notANumber(fieldName, text, QStringLiteral("不是整数") + request);
    const std::optional<qint64> v = wholeValue(d->whole);
    const qint64 value = v ? (d->negative ? -*v : *v) : 0;
    if (!v || value < lo || value > hi)
        outOfRange(fieldName, text, request);
    return qint32(value);
}

} // namespace

// Takes an optional sign, digits and an optional point with digits, spaces around them allowed. "
// -007.50 " gives negative, whole "7", fraction "5". ".5" and "5." are accepted.
std::optional<DecimalText> parseDecimal(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    DecimalText d;
    if (i < t.size() && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-'))) {
        d.negative = t.at(i) == QLatin1Char('-');
        ++i;
    }
    QString whole;
    while (i < t.size() && isDigit(t.at(i)))
        whole += t.at(i++);
    QString fraction;
    if (i < t.size() && t.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < t.size() && isDigit(t.at(i)))
            fraction += t.at(i++);
    }
    // Unread characters, as in "1e3" or "12a", or a text without a digit, such as "." or "-",
    // refuse the whole text.
    if (i != t.size() || (whole.isEmpty() && fraction.isEmpty()))
        return std::nullopt;

    // Zeros that carry no value are dropped, so callers can take two empty parts as zero and the
    // part sizes as counts of significant digits.
    qsizetype lead = 0;
    while (lead < whole.size() && whole.at(lead) == QLatin1Char('0'))
        ++lead;
    d.whole = whole.mid(lead);
    qsizetype end = fraction.size();
    while (end > 0 && fraction.at(end - 1) == QLatin1Char('0'))
        --end;
    d.fraction = fraction.left(end);
    if (d.whole.isEmpty() && d.fraction.isEmpty())
        d.negative = false; // "-0" is 0
    return d;
}

bool isNumber(const QString &text)
{
    return parseDecimal(text).has_value();
}

std::optional<qint32> wholeInt32(const QString &text)
{
    const std::optional<DecimalText> d = parseDecimal(text);
    if (!d || !d->fraction.isEmpty())
        return std::nullopt;
    const std::optional<qint64> v = wholeValue(d->whole);
    if (!v)
        return std::nullopt;
    // Negating in 64 bits lets "-2147483648" through, whose magnitude alone exceeds the 32-bit
    // maximum.
    const qint64 value = d->negative ? -*v : *v;
    if (value < kInt32Min || value > kInt32Max)
        return std::nullopt;
    return qint32(value);
}

qint32 wholeField(const QString &text, inputs::Range range, const QString &fieldName)
{
    return wholeInRange(text, range.min, range.max, fieldName);
}

// The two words are tried first, then any number counts as true unless it is zero: "-2" is true,
// "0.00" false, "abc" nothing.
std::optional<bool> truthValue(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    const std::optional<DecimalText> d = parseDecimal(t);
    if (!d)
        return std::nullopt;
    return !(d->whole.isEmpty() && d->fraction.isEmpty());
}

std::optional<qint64> yuanTextToFen(const QString &text)
{
    const std::optional<DecimalText> d = parseDecimal(text);
    // Counts digits after trailing zeros are gone, so "1.500" is accepted and "1.505" refused, not
    // rounded.
    if (!d || d->fraction.size() > 2)
        return std::nullopt;
    // 16 digits of yuan keep yuan * 100 + fen well inside 64 bits.
    if (d->whole.size() > 16)
        return std::nullopt;
    const qint64 yuan = wholeValue(d->whole).value_or(0);
    // Padding makes both digits present: "12.5" gives "50", hence 12 * 100 + 5 * 10 + 0 = 1250.
    const QString cents = (d->fraction + QStringLiteral("00")).left(2);
    const qint64 fen = yuan * 100 + (cents.at(0).unicode() - '0') * 10 + (cents.at(1).unicode() - '0');
    return d->negative ? -fen : fen;
}

QString fenToYuanText2(qint64 fen)
{
    // Magnitude in unsigned arithmetic: the most negative value has no positive twin.
    const quint64 magnitude = fen < 0 ? quint64(0) - quint64(fen) : quint64(fen);
    // The sign is written separately so that small negative amounts keep it: -5 becomes "-0.05".
    // The remainder is padded to two digits.
    return QStringLiteral("%1%2.%3")
        .arg(fen < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

qint32 posWorkModeWord(int workModeIndex, int posModeIndex, bool noWRAccount, bool noWRCard,
                       bool lockMenu)
{
    // An index outside 0 to 2, such as the -1 of a list without a selection, counts as 0. The mode
    // needs only the two lowest bits, clear of positions 4 to 8 used below.
    qint32 word = (workModeIndex >= 0 && workModeIndex <= 2) ? workModeIndex : 0;
    word = SetBit(word, 8, lockMenu);
    word = SetBit(word, 7, noWRCard);
    switch (posModeIndex) {
    case 0:
        word = SetBit(word, 6, false);
        break;
    case 1:
        word = SetBit(word, 6, true);
        break;
    case 2:
        word = SetBit(word, 6, true);
        word = SetBit(word, 5, true);
        break;
    default:
        break;
    }
    return SetBit(word, 4, noWRAccount);
}

qint32 cardClassWord(const std::array<bool, 8> &ticked)
{
    qint32 word = 0;
    for (int k = 0; k < 8; ++k)
        word = SetBit(word, k, ticked[size_t(k)]);
    return word;
}

qint32 passwordCheckWord(QStringList &cells)
{
    qint32 word = 0;
    for (int c = 0; c < 8 && c < cells.size(); ++c) {
        // Only a truly empty cell is defaulted; one holding spaces is refused by truthValue. Cells
        // absent from a short list leave their positions at 0.
        if (cells[c].isEmpty())
            cells[c] = QStringLiteral("False");
        const std::optional<bool> on = truthValue(cells[c]);
        if (!on)
            notANumber(QStringLiteral("超限验密码卡类%1").arg(c), cells[c],
                       QStringLiteral("不是True或False"));
        word = SetBit(word, c, *on);
    }
    return word;
}

qint32 payCountsWord(QStringList &cells)
{
    quint32 bits = 0;
    for (int c = 0; c < 8 && c < cells.size(); ++c) {
        // Any text that is no number becomes "0" in the caller's list, but a number that does not
        // fit, such as "16" or "1.5", throws.
        if (!isNumber(cells[c]))
            cells[c] = QStringLiteral("0");
        const qint32 count =
            wholeInRange(cells[c], 0, 15, QStringLiteral("消费限次数卡类%1").arg(c));
        // Each class takes four bits, which the 0 to 15 limit fills exactly. Counts 3, 0, 15 give
        // 3 + 15 * 256 = 3843. Unsigned arithmetic is needed because class 7 reaches the sign bit.
        bits |= quint32(count) << (4 * c);
    }
    return qint32(bits);
}

QList<int> classValues(const QStringList &cells, bool emptyIsZero, const QString &fieldName,
                       inputs::Range range)
{
    // The result has eight entries however many cells there are; skipped ones keep this 0.
    QList<int> values(8, 0);
    for (int c = 0; c < 8; ++c) {
        // A missing cell is treated as an empty one, so without emptyIsZero it throws as not a
        // number.
        const QString text = c < cells.size() ? cells[c] : QString();
        if (emptyIsZero && text.trimmed().isEmpty())
            continue;
        values[c] = wholeField(text, range, QStringLiteral("%1卡类%2").arg(fieldName).arg(c));
    }
    return values;
}

QString limitInCardText(const std::array<bool, 4> &ticked)
{
    qint32 flags = 0;
    for (int k = 0; k < 4; ++k)
        flags = SetBit(flags, k, ticked[size_t(k)]);
    // Two hex digits and six zeros make eight characters: flags of 15 give "0F000000".
    return QStringLiteral("%1").arg(flags, 2, 16, QLatin1Char('0')).toUpper()
           + QStringLiteral("000000");
}

qint32 thresholdWord(QStringList &boxes)
{
    quint32 bits = 0;
    for (int i = 0; i < 4 && i < boxes.size(); ++i) {
        if (!isNumber(boxes[i]))
            boxes[i] = QStringLiteral("0");
        const qint32 v = wholeInRange(boxes[i], 0, 255, QStringLiteral("负载检测阀值%1").arg(i));
        // One byte per box, box 0 lowest: 10 and 20 in the first two give 10 + 20 * 256 = 5130.
        // The 255 limit keeps a value out of its neighbour's byte.
        bits |= quint32(v) << (8 * i);
    }
    return qint32(bits);
}

qint32 readModeWord(int readModeIndex, bool autoAndLocal, const QString &readModeText,
                    bool lockMenu, bool ledOn, bool keyNoBeep, bool noNeedPushOnKey)
{
    qint32 word = (readModeIndex >= 0 && readModeIndex <= 2) ? readModeIndex : 0;
    word = SetBit(word, 5, autoAndLocal);
    word = SetBit(word, 16, lockMenu);
    word = SetBit(word, 17, ledOn);
    word = SetBit(word, 18, keyNoBeep);
    word = SetBit(word, 19, noNeedPushOnKey);
    // Text that is no number throws here, whereas thresholdWord turns it into 0.
    const qint32 custom = wholeInRange(readModeText, 0, 255, QStringLiteral("自定义A"));
    // The custom value fills bits 8 to 15, which nothing above uses, so adding cannot carry into a
    // flag. Mode 2 with custom 3 and no flags gives 2 + 768 = 770.
    return word + custom * 256;
}

DecimalText periodSeconds(QString &secondsText)
{
    std::optional<DecimalText> d = parseDecimal(secondsText);
    if (!d) {
        // The default is written back so the caller sees the seconds actually used. It always
        // parses, which makes the dereference below valid.
        secondsText = QStringLiteral("300");
        d = parseDecimal(secondsText);
    }
    return *d;
}

// Adds the length to begin and rounds to the nearest second, with a tie going to the even one: 100
// + 2.5 gives 102, 101 + 2.5 gives 104.
qint32 periodEnd(qint32 begin, const DecimalText &length)
{
    const std::optional<qint64> whole = wholeValue(length.whole);
    const auto overflow = [&]() -> qint32 {
        throw CallError(CallError::Overflow,
                        QStringLiteral("有效期截止时间超出范围（秒数%1%2）")
                            .arg(length.negative ? QStringLiteral("-") : QString(),
                                 length.whole.isEmpty() ? QStringLiteral("0") : length.whole));
    };
    // Two 32-bit values lie at most 4294967295 apart, so a length above 4294967296 cannot end in
    // range. The limit also keeps the sums below far from 64-bit overflow.
    if (!whole || *whole > 2 * kInt32Max + 2)
        return overflow();
    // begin ± (whole + fraction) = floor + rest, 0 <= rest < 1.
    qint64 floorValue = 0;
    Half rest = halfOf(length.fraction);
    if (!length.negative) {
        floorValue = qint64(begin) + *whole;
    } else {
        // Subtracting a fraction lands in the second below, with the rest mirrored: 100 - 2.25
        // gives floor 97 and rest 0.75, which rounds up to 98.
        floorValue = qint64(begin) - *whole;
        if (rest != Half::None) {
            floorValue -= 1;
            // 1 - fraction against one half.
            rest = rest == Half::Below ? Half::Above : rest == Half::Above ? Half::Below : rest;
        }
    }
    qint64 end = floorValue;
    // Comparing the remainder with 0 also recognises negative odd numbers, whose remainder is -1.
    if (rest == Half::Above || (rest == Half::Exactly && floorValue % 2 != 0))
        ++end;
    if (end < kInt32Min || end > kInt32Max)
        return overflow();
    return qint32(end);
}

qint32 validitySeconds(qint64 seconds)
{
    if (seconds < kInt32Min || seconds > kInt32Max)
        throw CallError(CallError::Overflow,
                        QStringLiteral("有效期时间超出范围（%1秒）").arg(seconds));
    return qint32(seconds);
}

// Writes begin, then end, each as four bytes with the lowest first, 16 hex digits in all. A value
// of 258 becomes "02010000"; negative values go out as their unsigned bit pattern.
QString validityText(qint32 begin, qint32 end)
{
    QString text;
    for (qint32 value : {begin, end}) {
        const quint32 bits = quint32(value);
        for (int b = 0; b < 4; ++b)
            text += QStringLiteral("%1").arg((bits >> (8 * b)) & 0xFFu, 2, 16, QLatin1Char('0'));
    }
    return text.toUpper();
}

int validityRights(bool deleteMode, bool deviceOne)
{
    return (deviceOne ? 16 : 0) | (deleteMode ? 1 : 0);
}

QByteArray voiceFrame()
{
    static const char bytes[] = {'\xFD', '\x00', '\x07', '\x01', '\x01',
                                 '\xC4', '\xFA', '\xBA', '\xC3', '\xBD'};
    // The length is given explicitly because the second byte is zero, where a constructor reading
    // a C string would stop.
    return QByteArray(bytes, sizeof bytes);
}

qint32 cardArgumentFromText(const QString &text, const QString &fieldName)
{
    if (const std::optional<qint32> card = cards::CardNumberFromText(text))
        return *card;
    // Reached only when the card conversion failed; it picks between the two messages. Both
    // helpers are [[noreturn]], so no return is needed at the end.
    if (!isNumber(text))
        notANumber(fieldName, text, QStringLiteral("不是卡号"));
    outOfRange(fieldName, text, QStringLiteral("：") + inputs::rangeRequest({0, 4294967295LL}));
}

} // namespace poshelp
