#pragma once

// Field encodings of the command requests. Every function either returns the bytes or
// throws CallError (overflow, type mismatch, index out of range, invalid argument);
// nothing wraps silently.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/CallError.h"
#include "protocol/CommandTable.h"

struct BuiltRequest;

namespace enc {

QByteArray U8(int value);                       // 0..255
QByteArray U16LE(int value);                    // 0..65535
QByteArray U32LE(int value);                    // 0..2147483647
QByteArray ID32(int value);                     // any value, two's complement, LSB first
QByteArray HexBytes(const QString &text, int n); // n bytes from hex pairs; extra text ignored
QByteArray MacBytes(const QString &macText);    // = HexBytes(text, 6)
QByteArray Date6(const QString &dateTime);      // YY MM DD hh mm ss
QByteArray Time4(const QString &range);         // hh mm hh mm of "hh:mm-hh:mm"
QByteArray AnsiText(const QString &text);       // code page 936 bytes, no terminator
QByteArray Pin6(const QString &text);           // six digit values, left-padded with 0

// Dotted IPv4 text to four bytes in outIP[0..3]. False for any format fault: an empty or
// blank text, not exactly four parts, a part that is not numeric (decimal digits with an
// optional sign and surrounding blanks) or outside 0..255. Bytes of earlier parts stay
// written when a later part fails. An outIP without the index a part needs fails the
// call: CallError IndexOutOfRange.
bool CheckIPFormat(const QString &strIP, QByteArray &outIP);

// Element i of an array argument read at absolute index i; a missing element fails
// the call (index out of range).
int elementAt(const QList<int> &array, int index);
QString elementAt(const QStringList &array, int index);
quint8 elementAt(const QByteArray &array, int index);

// A request under construction: zero-filled, PayloadHeader in bytes 0-9, fields placed
// at absolute byte positions. Writing past the end grows the request (variable texts).
class Request
{
public:
    Request(const QString &macText, quint8 code, int length);
    // The code and fixed length of the method's row of the command table.
    Request(const QString &macText, commands::Cmd method);
    Request(const QString &macText, commands::SetupCmd method);

    Request &put(int pos, const QByteArray &field);
    // Variable text: the bytes and one closing 00 from pos; returns the text byte count.
    int putVariableText(int pos, const QString &text);

    int size() const { return m_bytes.size(); }
    const QByteArray &bytes() const { return m_bytes; }
    ::BuiltRequest built() const;

private:
    QByteArray m_bytes;
};

} // namespace enc

// What a request builder hands back: either an argument error text (nothing is sent)
// or the request bytes. Call errors are thrown, never returned.
struct BuiltRequest
{
    QString errorText;
    QByteArray bytes;

    static BuiltRequest error(const QString &text) { return {text, {}}; }
    static BuiltRequest ok(const QByteArray &b) { return {{}, b}; }
    bool isError() const { return !errorText.isEmpty(); }
};

// The argument error texts end in a full-width exclamation mark.
inline const QString kRemoteMacError = QStringLiteral("strRemoteMAC Format Error\uFF01");

inline BuiltRequest enc::Request::built() const
{
    return BuiltRequest::ok(m_bytes);
}

namespace enc {

// The road of a request: `fill` checks the method's own arguments (returning an error
// text) and then makes the request with the maker it is given, which converts the MAC and
// writes the header from the command table; the fields follow. An addressed request first
// tests the target: an empty MAC text refuses the call with `refusal` before any argument
// is looked at. Without that test, an empty MAC fails its conversion.
template <class Method, class Fill>
BuiltRequest addressed(Method method, const QString &mac, const QString &refusal, Fill &&fill)
{
    if (mac.isEmpty())
        return BuiltRequest::error(refusal);
    return fill([&] { return Request(mac, method); });
}

template <class Method, class Fill>
BuiltRequest addressed(Method method, const QString &mac, Fill &&fill)
{
    return addressed(method, mac, kRemoteMacError, std::forward<Fill>(fill));
}

template <class Method, class Fill>
BuiltRequest unaddressed(Method method, const QString &mac, Fill &&fill)
{
    return fill([&] { return Request(mac, method); });
}

// An addressed request of the header alone.
template <class Method>
BuiltRequest headerOnly(Method method, const QString &mac, const QString &refusal = kRemoteMacError)
{
    return addressed(method, mac, refusal, [](auto request) { return request().built(); });
}

} // namespace enc
