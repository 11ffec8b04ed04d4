/*
 * Turns each acknowledgement call into one request and sends it: a req:: builder makes the request
 * from the arguments, sendCommand() takes it, and the string that comes back goes to the caller
 * unchanged. No argument is checked here. The calls differ in the address they pass: the first
 * four methods use lastMac(), the two Vemra_RTACK methods use remoteMac(). Only the ByPW form
 * needs a digest, which it hands to its builder as a function.
 */
#include "crypto/MD5.h"
#include "link/uTandrel.h"
#include "platform/LibraryLoader.h"
#include "protocol/requests/AckRequests.h"

namespace {

// MD5TheData of the digest library, bound by name at the first call.
QByteArray md5TheData(const QByteArray &data)
{
    const auto fn = libload::entryAs<MD5TheDataFn>(libload::kDigestLibrary, "MD5TheData");
    unsigned char out[16] = {};
    fn(reinterpret_cast<const unsigned char *>(data.constData()), int32_t(data.size()), out);
    // The length is given because a digest may hold zero bytes, where a plain C string would end.
    // The constructor copies the bytes, so the local array may go out of scope.
    return QByteArray(reinterpret_cast<const char *>(out), 16);
}

} // namespace

QString uTandrel::AutoGetStatusOK(const QString &statusData)
{
    return sendCommand(req::AutoGetStatusOK(lastMac(), statusData));
}

QString uTandrel::DEVP2P_GetHeartBeatOK(const QString &strData)
{
    return sendCommand(req::GetHeartBeatOK(lastMac(), strData));
}

QString uTandrel::DEVP2P_AutoGetPosRecordOK(int RecordIndex)
{
    return sendCommand(req::AutoGetPosRecordOK(lastMac(), RecordIndex));
}

QString uTandrel::DEVP2P_PosACK(int ChannelNo, int CardID, const QString &strDateTime, int Account,
                                int PosPay, int Relay, int Beep, int BeepDelay, int BeepCount,
                                int Interval, const QString &strInfor)
{
    return sendCommand(req::PosACK(lastMac(), ChannelNo, CardID, strDateTime, Account, PosPay,
                                   Relay, Beep, BeepDelay, BeepCount, Interval, strInfor));
}

QString uTandrel::DEVP2P_Vemra_RTACK(int ChannelNo, int CardID, const QString &strDateTime,
                                     int Account, int PosPay, int Relay, int Beep, int BeepDelay,
                                     int BeepCount, int Interval, const QString &strInfor)
{
    return sendCommand(req::Vemra_RTACK(remoteMac(), ChannelNo, CardID, strDateTime, Account,
                                        PosPay, Relay, Beep, BeepDelay, BeepCount, Interval,
                                        strInfor));
}

// strPassWord1, strPassWord2 and strInfor are three strings in a row, so a swapped pair still
// compiles. md5TheData is passed uncalled: the builder decides what gets digested.
QString uTandrel::DEVP2P_Vemra_RTACK_ByPW(int ChannelNo, int CardID, const QString &strDateTime,
                                          int Account, int PosPay, int Relay, int Beep,
                                          int BeepDelay, int BeepCount, int Interval,
                                          const QString &strPassWord1, const QString &strPassWord2,
                                          const QString &strInfor)
{
    return sendCommand(req::Vemra_RTACK_ByPW(remoteMac(), ChannelNo, CardID, strDateTime, Account,
                                             PosPay, Relay, Beep, BeepDelay, BeepCount, Interval,
                                             strPassWord1, strPassWord2, strInfor, md5TheData));
}
