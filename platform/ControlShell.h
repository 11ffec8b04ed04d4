#pragma once

// Shell routines both controls share (compiled from link/ControlShell.cpp into each).

#include <QByteArray>
#include <QString>
#include <QVariant>

class UdpSocket;

// A host's value as a 32-bit integer, the way the original interface converted its
// variants: numbers (rounded), numeric texts, empty = 0; CallError (type mismatch,
// overflow) otherwise.
int variantToInt32(const QVariant &v);
// A host's value as a Boolean: Booleans, numbers, "True"/"False" and numeric texts;
// CallError (type mismatch) otherwise.
bool variantToBoolean(const QVariant &v);

// Dotted IPv4 text to four bytes in outIP[0..3]. False for any format fault: an empty or
// blank text, not exactly four parts, a part that is not numeric (decimal digits with an
// optional sign and surrounding blanks) or outside 0..255. Bytes of earlier parts stay
// written when a later part fails. An outIP without the index a part needs fails the
// call: CallError IndexOutOfRange.
bool CheckIPFormat(const QString &strIP, QByteArray &outIP);

// Closes the socket; returns an empty value.
QVariant sockBindsClose(UdpSocket &socket);
