#include "console/store/F1Export.h"

namespace {

// Frame characters from..to, counted from 1, as far as the text reaches.
QString chars(const QString &frame, qsizetype from, qsizetype to)
{
    return frame.mid(from - 1, to - from + 1);
}

} // namespace

QString F1Line(const QString &f)
{
    return QStringLiteral("AUTO") + chars(f, 12, 17) + QStringLiteral("F1000000000703FFXF0040")
           + chars(f, 27, 30) + QStringLiteral("0000") + chars(f, 33, 38) + chars(f, 67, 74)
           + chars(f, 59, 66) + chars(f, 41, 52) + chars(f, 75, 78) + QStringLiteral("00")
           + QStringLiteral("0020FF008000FFE5OOK0A");
}

QByteArray F1FileLine(const QString &frameText)
{
    QString cell = F1Line(frameText);
    if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')) || cell.contains(QLatin1Char('\n'))
        || cell.contains(QLatin1Char('\r'))) {
        cell.replace(QLatin1String("\""), QLatin1String("\"\""));
        cell = QLatin1Char('"') + cell + QLatin1Char('"');
    }
    return cell.toUtf8() + "\r\n";
}

QString F1FileName(const QString &lastFrameText, const QDateTime &now)
{
    QString mac = chars(lastFrameText, 12, 17);
    for (QChar &c : mac) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
        if (!plain)
            c = QLatin1Char('_');
    }
    return QStringLiteral("F1_") + mac + QLatin1Char('_')
           + now.toString(QStringLiteral("yyyyMMdd hhmmss")) + QStringLiteral(".txt");
}
