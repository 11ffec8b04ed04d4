#pragma once

// The rules every frame a control sends must keep, checked with nothing of the kit's own
// codec: "HEAD", the length field (the low byte of 2n + 48), the n request bytes, the time
// (least significant byte first), four FF bytes and the MD5 digest of those n + 8 bytes,
// all as upper-case hex, then "00TAIL"; 10 <= n <= the sender's limit.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace fuzz {

// The request bytes of a frame sent while the clock read `time`; aborts on any fault.
QByteArray checkRequestFrame(const QByteArray &frame, qsizetype maxRequest, qint64 time);

// The six MAC bytes a request to that MAC text carries: pair k from characters 2k+1 and
// 2k+2 (either case), a pair cut to one character by the end of the text giving that one
// digit; nothing when a pair is absent or holds a character that is no hex digit.
std::optional<QByteArray> macBytes(const QString &mac);

// The value of one or more hex digits (either case); nothing for an empty text or any other
// character.
std::optional<int> hexNumber(QStringView digits);

} // namespace fuzz
