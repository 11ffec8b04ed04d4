#include "protocol/requests/AckRequests.h"

namespace req {

namespace {

using enc::Request;

// Bytes 10-35 shared by the real-time answers.
void putAnswerFields(Request &r, int ChannelNo, int CardID, const QString &strDateTime, int Account,
                     int PosPay, int Relay, int Beep, int BeepDelay, int BeepCount, int Interval)
{
    r.put(10, enc::U8(ChannelNo))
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

BuiltRequest answer(const QString &mac, quint8 code, int ChannelNo, int CardID,
                    const QString &strDateTime, int Account, int PosPay, int Relay, int Beep,
                    int BeepDelay, int BeepCount, int Interval, const QString &strInfor)
{
    Request r(mac, code, 37);
    putAnswerFields(r, ChannelNo, CardID, strDateTime, Account, PosPay, Relay, Beep, BeepDelay,
                    BeepCount, Interval);
    r.putVariableText(36, strInfor);
    return BuiltRequest::ok(r.bytes());
}

} // namespace

QByteArray passwordBytes(const QString &password)
{
    if (password.size() > 6)
        throw CallError(CallError::InvalidArgument,
                        QStringLiteral("Invalid procedure call or argument"));
    const QString padded = QString(6 - password.size(), QLatin1Char('0')) + password;
    QByteArray bytes;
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
    return BuiltRequest::ok(Request(lastMac, 0x03, 10).bytes());
}

BuiltRequest AutoGetPosRecordOK(const QString &lastMac, int RecordIndex)
{
    Request r(lastMac, 0x05, 12);
    r.put(10, enc::U16LE(RecordIndex));
    return BuiltRequest::ok(r.bytes());
}

BuiltRequest Vemra_RTACK(const QString &mac, int ChannelNo, int CardID, const QString &strDateTime,
                         int Account, int PosPay, int Relay, int Beep, int BeepDelay, int BeepCount,
                         int Interval, const QString &strInfor)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    return answer(mac, 0x04, ChannelNo, CardID, strDateTime, Account, PosPay, Relay, Beep,
                  BeepDelay, BeepCount, Interval, strInfor);
}

BuiltRequest Vemra_RTACK_ByPW(const QString &mac, int ChannelNo, int CardID,
                              const QString &strDateTime, int Account, int PosPay, int Relay,
                              int Beep, int BeepDelay, int BeepCount, int Interval,
                              const QString &strPassWord1, const QString &strPassWord2,
                              const QString &strInfor, const Digest &md5)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    Request r(mac, 0x08, 53);
    putAnswerFields(r, ChannelNo, CardID, strDateTime, Account, PosPay, Relay, Beep, BeepDelay,
                    BeepCount, Interval);
    int pos = 36;
    for (const QString *pw : {&strPassWord1, &strPassWord2}) {
        const QByteArray digest = md5(passwordBytes(*pw));
        if (digest.size() < 8)
            throw CallError(CallError::InvalidArgument, QStringLiteral("The digest is too short"));
        r.put(pos, digest.left(8));
        pos += 8;
    }
    r.putVariableText(52, strInfor);
    return BuiltRequest::ok(r.bytes());
}

BuiltRequest PosACK(const QString &lastMac, int ChannelNo, int CardID, const QString &strDateTime,
                    int Account, int PosPay, int Relay, int Beep, int BeepDelay, int BeepCount,
                    int Interval, const QString &strInfor)
{
    return answer(lastMac, 0x08, ChannelNo, CardID, strDateTime, Account, PosPay, Relay, Beep,
                  BeepDelay, BeepCount, Interval, strInfor);
}

} // namespace req
