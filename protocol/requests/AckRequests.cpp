/*
 * Builds the answers to heartbeats, status reports, uploaded records and real-time requests as
 * BuiltRequest values; sending them is left to the caller. Apart from AutoGetStatusOK, which
 * constructs its Request directly, a builder picks a Cmd and hands enc::addressed or
 * enc::unaddressed a lambda that takes a request factory, writes any fields at fixed byte
 * positions and returns the built request. The real-time answers share bytes 10 to 35 through
 * putAnswerFields and differ in what follows: the text at once, or two password digests and then
 * the text.
 */
#include "protocol/requests/AckRequests.h"

namespace req {

namespace {

using commands::Cmd;
using enc::Request;

// Bytes 10-35 shared by the real-time answers.
Request &putAnswerFields(Request &r, int ChannelNo, int CardID, const QString &strDateTime, int Account,
                         int PosPay, int Relay, int Beep, int BeepDelay, int BeepCount, int Interval)
{
    // Each position is the one before plus that field's width: the four-byte card number at 11
    // ends at 14, the six-byte date at 15 ends at 20. Widening a field moves all later ones,
    // including the 36 and 52 used by the callers.
    return r.put(10, enc::U8(ChannelNo))
        .put(11, enc::ID32(CardID))
        .put(15, enc::Date6(strDateTime))
        .put(21, enc::U32LE(Account))
        .put(25, enc::U32LE(PosPay))
        .put(29, enc::U8(Relay))
        .put(30, enc::U16LE(Beep))
        .put(32, enc::U8(BeepDelay))
        .put(33, enc::U8(BeepCount))
        .put(34, enc::U16LE(Interval));
}

// The answer fields and the variable text after them.
template <class MakeRequest>
BuiltRequest answer(MakeRequest request, int ChannelNo, int CardID, const QString &strDateTime,
                    int Account, int PosPay, int Relay, int Beep, int BeepDelay, int BeepCount,
                    int Interval, const QString &strInfor)
{
    Request r = request();
    putAnswerFields(r, ChannelNo, CardID, strDateTime, Account, PosPay, Relay, Beep, BeepDelay,
                    BeepCount, Interval);
    r.putVariableText(36, strInfor);
    return r.built();
}

} // namespace

QByteArray passwordBytes(const QString &password)
{
    if (password.size() > 6)
        throw CallError(CallError::InvalidArgument,
                        QStringLiteral("Invalid procedure call or argument"));
    // "12" becomes "000012" and an empty password six zeros. The length test has to come first, as
    // the pad count would be negative for a longer password.
    const QString padded = QString(6 - password.size(), QLatin1Char('0')) + password;
    QByteArray bytes;
    // Converting one character at a time shows which character takes two bytes; converting the
    // whole text would just give a longer array.
    for (QChar c : padded) {
        const QByteArray code = enc::AnsiText(QString(c));
        if (code.size() != 1)
            throw CallError(CallError::Overflow, QStringLiteral("Overflow"));
        bytes += code;
    }
    return bytes;
}

BuiltRequest GetHeartBeatOK(const QString &lastMac, const QString &)
{
    return enc::unaddressed(Cmd::GetHeartBeatOK, lastMac, [](auto request) { return request().built(); });
}

BuiltRequest AutoGetPosRecordOK(const QString &lastMac, int RecordIndex)
{
    return enc::unaddressed(Cmd::AutoGetPosRecordOK, lastMac, [&](auto request) {
        // The low byte goes first: index 300 is sent as 2C 01 in bytes 10 and 11.
        return request().put(10, enc::U16LE(RecordIndex)).built();
    });
}

BuiltRequest AutoGetStatusOK(const QString &lastMac, const QString &statusData)
{
    constexpr quint8 kStatusReport = 0x06;
    Request r(lastMac, kStatusReport, 10);
    // Two hex characters make one byte, so a text of 20 characters is written as 10 bytes.
    return r.put(10, enc::HexBytes(statusData, int(statusData.size() / 2))).built();
}

BuiltRequest Vemra_RTACK(const QString &mac, int ChannelNo, int CardID, const QString &strDateTime,
                         int Account, int PosPay, int Relay, int Beep, int BeepDelay, int BeepCount,
                         int Interval, const QString &strInfor)
{
    return enc::addressed(Cmd::Vemra_RTACK, mac, [&](auto request) {
        return answer(request, ChannelNo, CardID, strDateTime, Account, PosPay, Relay, Beep,
                      BeepDelay, BeepCount, Interval, strInfor);
    });
}

BuiltRequest Vemra_RTACK_ByPW(const QString &mac, int ChannelNo, int CardID,
                              const QString &strDateTime, int Account, int PosPay, int Relay,
                              int Beep, int BeepDelay, int BeepCount, int Interval,
                              const QString &strPassWord1, const QString &strPassWord2,
                              const QString &strInfor, const Digest &md5)
{
    return enc::addressed(Cmd::Vemra_RTACK_ByPW, mac, [&](auto request) {
        Request r = request();
        putAnswerFields(r, ChannelNo, CardID, strDateTime, Account, PosPay, Relay, Beep, BeepDelay,
                        BeepCount, Interval);
        int pos = 36;
        for (const QString *pw : {&strPassWord1, &strPassWord2}) {
            // passwordBytes runs first, so a password it refuses throws before md5 is called.
            const QByteArray digest = md5(passwordBytes(*pw));
            if (digest.size() < 8)
                throw CallError(CallError::InvalidArgument, QStringLiteral("The digest is too short"));
            // Only the first half of the 16-byte digest is sent. The two halves land at 36 and 44,
            // which leaves pos at 52, where the text begins.
            r.put(pos, digest.left(8));
            pos += 8;
        }
        r.putVariableText(52, strInfor);
        return r.built();
    });
}

BuiltRequest PosACK(const QString &lastMac, int ChannelNo, int CardID, const QString &strDateTime,
                    int Account, int PosPay, int Relay, int Beep, int BeepDelay, int BeepCount,
                    int Interval, const QString &strInfor)
{
    return enc::unaddressed(Cmd::PosACK, lastMac, [&](auto request) {
        return answer(request, ChannelNo, CardID, strDateTime, Account, PosPay, Relay, Beep,
                      BeepDelay, BeepCount, Interval, strInfor);
    });
}

} // namespace req
