#include "protocol/requests/DeviceRequests.h"

#include "protocol/Hex.h"

namespace req {

namespace {

using enc::Request;

// 16 bits in a 4-byte slot; the high half stays 00 00.
QByteArray u16Slot(int value)
{
    return enc::U16LE(value) + QByteArray(2, '\0');
}

BuiltRequest headerOnly(const QString &mac, quint8 code)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    return BuiltRequest::ok(Request(mac, code, 10).bytes());
}

BuiltRequest threeBytes(const QString &mac, quint8 code, int a, int b, int c)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    Request r(mac, code, 13);
    r.put(10, enc::U8(a)).put(11, enc::U8(b)).put(12, enc::U8(c));
    return BuiltRequest::ok(r.bytes());
}

BuiltRequest channelOnly(const QString &mac, quint8 code, int channel)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    Request r(mac, code, 11);
    r.put(10, enc::U8(channel));
    return BuiltRequest::ok(r.bytes());
}

[[noreturn]] void fail(CallError::Kind kind, const char *text)
{
    throw CallError(kind, QString::fromLatin1(text));
}

} // namespace

BuiltRequest GetTime(const QString &mac)
{
    return headerOnly(mac, 0x21);
}

BuiltRequest SetTime(const QString &mac, const QString &strDateTime)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    if (strDateTime.isEmpty())
        return BuiltRequest::error(kDateTimeError);
    Request r(mac, 0x20, 16);
    r.put(10, enc::Date6(strDateTime));
    return BuiltRequest::ok(r.bytes());
}

BuiltRequest SetChannelWorkMode(const QString &mac, int ChannelNo, int WorkMode, int AutoDelay)
{
    return threeBytes(mac, 0x40, ChannelNo, WorkMode, AutoDelay);
}

BuiltRequest GetChannelWorkMode(const QString &mac, int ChannelNo)
{
    return channelOnly(mac, 0x41, ChannelNo);
}

BuiltRequest SetChannelRelay(const QString &mac, int ChannelNo, int Status, int AutoDelay)
{
    return threeBytes(mac, 0x42, ChannelNo, Status, AutoDelay);
}

BuiltRequest GetChannelAD(const QString &mac, int ChannelNo)
{
    return channelOnly(mac, 0x43, ChannelNo);
}

BuiltRequest SetAutoParameterQuenn(const QString &mac, int SaveRecordCtrl, int AutoCardedInterval,
                                   int AutoSTInterval, int sysReserved1)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    Request r(mac, 0x80, 26);
    r.put(10, u16Slot(SaveRecordCtrl))
        .put(14, u16Slot(AutoCardedInterval))
        .put(18, u16Slot(AutoSTInterval))
        .put(22, u16Slot(sysReserved1));
    return BuiltRequest::ok(r.bytes());
}

BuiltRequest SetAutoParameter(const QString &mac, int SaveRecordCtrl, int AutoHeartBeatInterval,
                              int AutoSTInterval, int AutoCaedFanData)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    Request r(mac, 0x81, 26);
    r.put(10, u16Slot(SaveRecordCtrl))
        .put(14, enc::U32LE(AutoHeartBeatInterval))
        .put(18, enc::U32LE(AutoSTInterval))
        .put(22, u16Slot(AutoCaedFanData));
    return BuiltRequest::ok(r.bytes());
}

BuiltRequest DisplayInfor(const QString &mac, int RePaly, int Clear, int BackLED, int Row, int Col,
                          int Interval, const QString &strInfor)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    Request r(mac, 0x85, 18);
    r.put(10, enc::U8(RePaly))
        .put(11, enc::U8(Clear))
        .put(12, enc::U8(BackLED))
        .put(13, enc::U8(Row))
        .put(14, enc::U8(Col))
        .put(15, enc::U16LE(Interval));
    r.putVariableText(17, strInfor);
    return BuiltRequest::ok(r.bytes());
}

BuiltRequest SetNameInfor(const QString &mac, int sysReserved1, int, int, int, int, int,
                          const QString &strInfor)
{
    // Only the first value says which name is set; the other five are not sent.
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    Request r(mac, 0x86, 18);
    r.put(10, enc::U8(sysReserved1));
    r.putVariableText(17, strInfor);
    return BuiltRequest::ok(r.bytes());
}

BuiltRequest SetCardedInterval(const QString &mac, int Interval)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    Request r(mac, 0x90, 14);
    r.put(10, enc::U32LE(Interval));
    return BuiltRequest::ok(r.bytes());
}

BuiltRequest SetChannelPW(const QString &mac, int ChannelNo, const QString &PassWord)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    Request r(mac, 0x94, 17);
    r.put(10, enc::U8(ChannelNo)).put(11, enc::Pin6(PassWord));
    return BuiltRequest::ok(r.bytes());
}

BuiltRequest SetPassWord(const QString &mac, const QString &PassWord)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    Request r(mac, 0x95, 16);
    r.put(10, enc::Pin6(PassWord));
    return BuiltRequest::ok(r.bytes());
}

BuiltRequest SetReAutoStatus(const QString &mac)
{
    return headerOnly(mac, 0x96);
}

BuiltRequest Beep(const QString &mac, int ChannelNo, int BeepMS, quint8 DelayMS, quint8 Counts)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    Request r(mac, 0xBB, 15);
    r.put(10, enc::U8(ChannelNo))
        .put(11, enc::U16LE(BeepMS))
        .put(13, QByteArray(1, char(DelayMS)))
        .put(14, QByteArray(1, char(Counts)));
    return BuiltRequest::ok(r.bytes());
}

BuiltRequest TTLSR(const QString &mac, int ChannelNo, int ReceiveLen, int ReceiveTimout, int SendLen,
                   const QByteArray &SendData)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    Request r(mac, 0xBC, 14);
    r.put(10, enc::U8(ChannelNo))
        .put(11, enc::U8(ReceiveLen))
        .put(12, enc::U8(ReceiveTimout))
        .put(13, enc::U8(SendLen));
    QByteArray data(SendLen, '\0');
    for (int i = 0; i < SendLen; ++i)
        data[i] = char(enc::elementAt(SendData, i));
    r.put(14, data);
    return BuiltRequest::ok(r.bytes());
}

QByteArray userKeyBlock(const QString &NewUserPW)
{
    const QStringList parts = NewUserPW.split(QLatin1Char(' '));
    if (parts.size() < 8)
        fail(CallError::IndexOutOfRange, "Subscript out of range");
    QByteArray block(8, '\0');
    for (int i = 0; i < 8; ++i) {
        const QString &part = parts.at(i);
        if (part.isEmpty())
            fail(CallError::TypeMismatch, "Type mismatch");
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
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    Request r(mac, 0x11, 18);
    QByteArray block = userKeyBlock(NewUserPW);
    QByteArray sealed = sysCommDes(block);
    block.fill('\0');
    if (sealed.size() != 8)
        fail(CallError::InvalidArgument, "The cipher gave no 8-byte block");
    r.put(10, sealed);
    return BuiltRequest::ok(r.bytes());
}

} // namespace req
