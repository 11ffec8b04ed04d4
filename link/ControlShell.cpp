#include "platform/ControlShell.h"

#include "platform/CallError.h"
#include "platform/UdpSocket.h"

namespace {

bool isBlankText(const QString &s)
{
    for (QChar c : s)
        if (c != QLatin1Char(' '))
            return false;
    return true;
}

} // namespace

bool CheckIPFormat(const QString &strIP, QByteArray &outIP)
{
    if (isBlankText(strIP))
        return false;
    const QStringList parts = strIP.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        QString t = parts.at(i).trimmed();
        bool negative = false;
        if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) {
            negative = t.startsWith(QLatin1Char('-'));
            t = t.mid(1);
        }
        if (t.isEmpty())
            return false;
        for (QChar c : t)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        QString digits = t;
        while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        if (digits.size() > 3)
            return false;
        const int value = digits.toInt();
        if ((negative && value != 0) || value > 255)
            return false;
        if (outIP.size() <= i)
            throw CallError(CallError::IndexOutOfRange, QStringLiteral("Subscript out of range"));
        outIP[i] = char(value);
    }
    return true;
}

QVariant sockBindsClose(UdpSocket &socket)
{
    socket.close();
    return {};
}
