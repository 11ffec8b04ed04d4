/*
 * Turns the arguments of a device command into request bytes at fixed offsets, the first argument
 * at byte 10. Commands without arguments go through enc::headerOnly; the others hand
 * enc::addressed a lambda, which gets a request factory, places encoded fields with put and
 * finishes with built. A lambda can instead return an argument error or let a CallError escape, so
 * a half-filled request does not reach the caller. The offsets are the wire layout, and no state
 * is kept between calls.
 */
#include "protocol/requests/DeviceRequests.h"

#include "protocol/Hex.h"

namespace req {

namespace {

using commands::Cmd;
using enc::addressed;

// 16 bits in a 4-byte slot; the high half stays 00 00.
QByteArray u16Slot(int value)
{
    // 300 (0x012C) becomes 2C 01 00 00. The result must stay four bytes long, because callers
    // place the next field four bytes further on.
    return enc::U16LE(value) + QByteArray(2, '\0');
}

BuiltRequest threeBytes(Cmd method, const QString &mac, int a, int b, int c)
{
    return addressed(method, mac, [&](auto request) {
        return request().put(10, enc::U8(a)).put(11, enc::U8(b)).put(12, enc::U8(c)).built();
    });
}

BuiltRequest channelOnly(Cmd method, const QString &mac, int channel)
{
    return addressed(method, mac, [&](auto request) { return request().put(10, enc::U8(channel)).built(); });
}

// Being noreturn, it can end a branch that has no value to return. The text is read as Latin-1, so
// messages must keep to that character set.
[[noreturn]] void fail(CallError::Kind kind, const char *text)
{
    throw CallError(kind, QString::fromLatin1(text));
}

} // namespace

BuiltRequest GetTime(const QString &mac)
{
    return enc::headerOnly(Cmd::GetTime, mac);
}

BuiltRequest SetTime(const QString &mac, const QString &strDateTime)
{
    return addressed(Cmd::SetTime, mac, [&](auto request) {
        // Tested before request() is called, so an empty text comes back as an argument error and
        // does not reach enc::Date6. Both returns must have the same type, since the lambda's
        // return type is deduced.
        if (strDateTime.isEmpty())
            return BuiltRequest::error(kDateTimeError);
        return request().put(10, enc::Date6(strDateTime)).built();
    });
}

BuiltRequest SetChannelWorkMode(const QString &mac, int ChannelNo, int WorkMode, int AutoDelay)
{
    return threeBytes(Cmd::SetChannelWorkMode, mac, ChannelNo, WorkMode, AutoDelay);
}

BuiltRequest GetChannelWorkMode(const QString &mac, int ChannelNo)
{
    return channelOnly(Cmd::GetChannelWorkMode, mac, ChannelNo);
}

BuiltRequest SetChannelRelay(const QString &mac, int ChannelNo, int Status, int AutoDelay)
{
    return threeBytes(Cmd::SetChannelRelay, mac, ChannelNo, Status, AutoDelay);
}

BuiltRequest GetChannelAD(const QString &mac, int ChannelNo)
{
    return channelOnly(Cmd::GetChannelAD, mac, ChannelNo);
}

BuiltRequest SetAutoParameterQuenn(const QString &mac, int SaveRecordCtrl, int AutoCardedInterval,
                                   int AutoSTInterval, int sysReserved1)
{
    return addressed(Cmd::SetAutoParameterQuenn, mac, [&](auto request) {
        return request()
            .put(10, u16Slot(SaveRecordCtrl))
            .put(14, u16Slot(AutoCardedInterval))
            .put(18, u16Slot(AutoSTInterval))
            .put(22, u16Slot(sysReserved1))
            .built();
    });
}

BuiltRequest SetAutoParameter(const QString &mac, int SaveRecordCtrl, int AutoHeartBeatInterval,
                              int AutoSTInterval, int AutoCaedFanData)
{
    return addressed(Cmd::SetAutoParameter, mac, [&](auto request) {
        // The two intervals use their whole slots as 32-bit numbers: 70000 (0x00011170) goes out
        // as 70 11 01 00, which u16Slot could not carry.
        return request()
            .put(10, u16Slot(SaveRecordCtrl))
            .put(14, enc::U32LE(AutoHeartBeatInterval))
            .put(18, enc::U32LE(AutoSTInterval))
            .put(22, u16Slot(AutoCaedFanData))
            .built();
    });
}

BuiltRequest DisplayInfor(const QString &mac, int RePaly, int Clear, int BackLED, int Row, int Col,
                          int Interval, const QString &strInfor)
{
    return addressed(Cmd::DisplayInfor, mac, [&](auto request) {
        enc::Request r = request();
        r.put(10, enc::U8(RePaly))
            .put(11, enc::U8(Clear))
            .put(12, enc::U8(BackLED))
            .put(13, enc::U8(Row))
            .put(14, enc::U8(Col))
            .put(15, enc::U16LE(Interval));
        r.putVariableText(17, strInfor);
        return r.built();
    });
}

BuiltRequest SetNameInfor(const QString &mac, int sysReserved1, int, int, int, int, int,
                          const QString &strInfor)
{
    // Only the first value says which name is set; the other five are not sent.
    return addressed(Cmd::SetNameInfor, mac, [&](auto request) {
        enc::Request r = request();
        // Bytes 11 to 16 stay as request() made them; the text still starts at 17, as in
        // DisplayInfor.
        r.put(10, enc::U8(sysReserved1));
        r.putVariableText(17, strInfor);
        return r.built();
    });
}

BuiltRequest SetCardedInterval(const QString &mac, int Interval)
{
    return addressed(Cmd::SetCardedInterval, mac,
                     [&](auto request) { return request().put(10, enc::U32LE(Interval)).built(); });
}

BuiltRequest SetChannelPW(const QString &mac, int ChannelNo, const QString &PassWord)
{
    return addressed(Cmd::SetChannelPW, mac, [&](auto request) {
        return request().put(10, enc::U8(ChannelNo)).put(11, enc::Pin6(PassWord)).built();
    });
}

BuiltRequest SetPassWord(const QString &mac, const QString &PassWord)
{
    return addressed(Cmd::SetPassWord, mac,
                     [&](auto request) { return request().put(10, enc::Pin6(PassWord)).built(); });
}

BuiltRequest SetReAutoStatus(const QString &mac)
{
    return enc::headerOnly(Cmd::SetReAutoStatus, mac);
}

BuiltRequest Beep(const QString &mac, int ChannelNo, int BeepMS, quint8 DelayMS, quint8 Counts)
{
    return addressed(Cmd::Beep, mac, [&](auto request) {
        // DelayMS and Counts are quint8, so they fit a byte by type and are copied directly; the
        // int arguments go through the encoders.
        return request()
            .put(10, enc::U8(ChannelNo))
            .put(11, enc::U16LE(BeepMS))
            .put(13, QByteArray(1, char(DelayMS)))
            .put(14, QByteArray(1, char(Counts)))
            .built();
    });
}

BuiltRequest TTLSR(const QString &mac, int ChannelNo, int ReceiveLen, int ReceiveTimout, int SendLen,
                   const QByteArray &SendData)
{
    return addressed(Cmd::TTLSR, mac, [&](auto request) {
        enc::Request r = request();
        r.put(10, enc::U8(ChannelNo))
            .put(11, enc::U8(ReceiveLen))
            .put(12, enc::U8(ReceiveTimout))
            .put(13, enc::U8(SendLen));
        // SendLen, not the size of SendData, sets how many bytes follow: with SendLen 3 and five
        // bytes of data, the first three go out at 14 to 16.
        QByteArray data(SendLen, '\0');
        for (int i = 0; i < SendLen; ++i)
            data[i] = char(enc::elementAt(SendData, i));
        return r.put(14, data).built();
    });
}

QByteArray userKeyBlock(const QString &NewUserPW)
{
    // split keeps empty parts, so a doubled blank among the first eight parts ends in a type
    // mismatch instead of being skipped.
    const QStringList parts = NewUserPW.split(QLatin1Char(' '));
    if (parts.size() < 8)
        fail(CallError::IndexOutOfRange, "Subscript out of range");
    QByteArray block(8, '\0');
    for (int i = 0; i < 8; ++i) {
        const QString &part = parts.at(i);
        if (part.isEmpty())
            fail(CallError::TypeMismatch, "Type mismatch");
        // Digits accumulate from the left: A5 gives 10 * 16 + 5 = 165, and leading zeros do no
        // harm. 1FF reaches 511, stays there and fails as an overflow, while 1FFG fails as a
        // mismatch.
        int value = 0;
        for (QChar c : part) {
            const int d = phex::digit(c);
            if (d < 0)
                fail(CallError::TypeMismatch, "Type mismatch");
            // Once above FF the part can only fail, but every character is still
            // looked at so a later non-digit reports as a mismatch.
            value = value > 0xFF ? value : value * 16 + d;
        }
        if (value > 0xFF)
            fail(CallError::Overflow, "Overflow");
        block[i] = char(value);
    }
    return block;
}

BuiltRequest ChangeUserPW(const QString &mac, const QString &NewUserPW, const BlockCipher &sysCommDes)
{
    return addressed(Cmd::ChangeUserPW, mac, [&](auto request) {
        enc::Request r = request();
        // The key text is parsed before the cipher is called, so a malformed text fails without
        // involving the cipher.
        QByteArray block = userKeyBlock(NewUserPW);
        QByteArray sealed = sysCommDes(block);
        // The plain key bytes are overwritten as soon as the sealed block exists, before the size
        // check can throw.
        block.fill('\0');
        // The sealed block has to fill bytes 10 to 17 exactly, so a result of another size is
        // refused.
        if (sealed.size() != 8)
            fail(CallError::InvalidArgument, "The cipher gave no 8-byte block");
        return r.put(10, sealed).built();
    });
}

} // namespace req
