#pragma once

#include <QByteArray>
#include <QString>

// The system's ANSI code page 936: texts sent to terminals are converted to it (a
// double-byte character as two bytes, lead byte first) and bytes from terminals back.
namespace cp936 {

// True when the platform's converter for code page 936 is available.
bool available();

QByteArray fromUnicode(const QString &text);
QString toUnicode(const QByteArray &bytes);

} // namespace cp936
