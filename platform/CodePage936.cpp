/*
 * Converts in both directions with Qt's GBK converter, created anew per call so that no state
 * carries over.
 */
#include "platform/CodePage936.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace cp936 {

bool available()
{
    return QStringEncoder("GBK").isValid();
}

QByteArray fromUnicode(const QString &text)
{
    QStringEncoder enc("GBK");
    if (!enc.isValid())
        return text.toLatin1(); // no converter: ASCII still goes through unchanged
    return enc.encode(text);
}

QString toUnicode(const QByteArray &bytes)
{
    QStringDecoder dec("GBK");
    // The fallback maps each byte to one character, so a double-byte character becomes two.
    if (!dec.isValid())
        return QString::fromLatin1(bytes);
    return dec.decode(bytes);
}

} // namespace cp936
