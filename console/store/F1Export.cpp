/*
 * Turns a stored frame's text into its export line, as text or as file bytes, and makes the
 * export's file name. F1Line and F1FileLine walk the same table of pieces, so a change to the
 * layout reaches both; F1FileLine falls back on F1Line when a cut holds a character that needs
 * quoting or encoding.
 */
#include "console/store/F1Export.h"

namespace {

// The line, piece by piece: a fixed text, or the frame's characters from..to (counted
// from 1, as far as the text reaches).
struct Piece
{
    const char *text;
    qsizetype from, to;
};
constexpr Piece kF1Pieces[] = {
    {"AUTO", 0, 0},  {nullptr, 12, 17}, {"F1000000000703FFXF0040", 0, 0}, {nullptr, 27, 30},
    {"0000", 0, 0},  {nullptr, 33, 38}, {nullptr, 67, 74},                {nullptr, 59, 66},
    {nullptr, 41, 52}, {nullptr, 75, 78}, {"00", 0, 0},                   {"0020FF008000FFE5OOK0A", 0, 0},
};

QStringView cut(const QString &frame, const Piece &p)
{
    // Counting from 1 and including both ends, 12..17 becomes mid(11, 6). The view borrows the
    // frame's characters, so the frame must outlive it.
    return QStringView(frame).mid(p.from - 1, p.to - p.from + 1);
}

} // namespace

QString F1Line(const QString &f)
{
    QString line;
    line.reserve(101);
    for (const Piece &p : kF1Pieces) {
        if (p.text)
            line += QLatin1String(p.text);
        else
            line += cut(f, p);
    }
    return line;
}

QByteArray F1FileLine(const QString &frameText)
{
    // Plain characters (no comma, quote or line break, none beyond ASCII) go straight into
    // the bytes; any other line takes the general way.
    QByteArray bytes;
    bytes.reserve(104);
    bool plain = true;
    for (const Piece &p : kF1Pieces) {
        if (p.text) {
            bytes += p.text;
            continue;
        }
        for (const QChar c : cut(frameText, p)) {
            const char16_t u = c.unicode();
            if (u >= 0x80 || u == u',' || u == u'"' || u == u'\r' || u == u'\n') {
                plain = false;
                break;
            }
            bytes += char(u);
        }
        // The break above leaves just the inner loop; this one ends the walk, and the half-built
        // bytes are dropped.
        if (!plain)
            break;
    }
    if (plain)
        return bytes + "\r\n";
    QString cell = F1Line(frameText);
    if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')) || cell.contains(QLatin1Char('\n'))
        || cell.contains(QLatin1Char('\r'))) {
        // Quotes are doubled before the outer pair goes on, or that pair would be doubled too: a"b
        // becomes "a""b".
        cell.replace(QLatin1String("\""), QLatin1String("\"\""));
        cell = QLatin1Char('"') + cell + QLatin1Char('"');
    }
    return cell.toUtf8() + "\r\n";
}

QString F1FileName(const QString &lastFrameText, const QDateTime &now)
{
    // The same characters as the 12..17 cut; a shorter frame gives fewer, or none.
    QString mac = lastFrameText.mid(11, 6);
    for (QChar &c : mac) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
        if (!plain)
            c = QLatin1Char('_');
    }
    return QStringLiteral("F1_") + mac + QLatin1Char('_')
           + now.toString(QStringLiteral("yyyyMMdd hhmmss")) + QStringLiteral(".txt");
}
