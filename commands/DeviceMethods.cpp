/*
 * Sends the device requests for clock, channels, display, passwords and sound: a req:: builder
 * makes each one for remoteMac(), sendCommand() takes it, and its string is returned unchanged.
 * Arguments pass through without checks of their own here. DEVP2P_ChangeUserPW alone also hands
 * its builder a cipher, sysCommDes(), which needs a key to be configured before the call and
 * throws a CallError otherwise.
 */
#include <cstdlib>
#include <cstring>

#include "crypto/PellixDESDLL.h"
#include "link/uTandrel.h"
#include "platform/LibraryLoader.h"
#include "protocol/requests/DeviceRequests.h"

namespace {

// SysCommDes of the cipher library, bound by name at the first call. The library leaves
// its output untouched when its key is not set, so the key is checked here first: an
// unset key fails the call instead of sending the plain block.
QByteArray sysCommDes(const QByteArray &block)
{
    const auto fn = libload::entryAs<PellixDesSysFn>(libload::kCipherLibrary, "SysCommDes");
    if (!pellixDesKeyConfigured(pellix::deskeys::Which::SysCommDes)) {
        const char *name = pellix::deskeys::kEnvSysCommDes;
        const char *value = std::getenv(name);
        // Both cases end in the same throw; only the wording differs. A missing or empty variable
        // reads as not set, while a value that is present but was not accepted as a key reads as
        // malformed.
        const QString text =
            value && *value
                ? QStringLiteral("The cipher key %1 is malformed (16 hexadecimal digits expected)")
                : QStringLiteral("The cipher key %1 is not set");
        // Only the variable's name goes into the text, so the key value does not end up in an
        // error message. The throw comes before fn runs, so no block is returned.
        throw CallError(CallError::SettingMissing, text.arg(QLatin1String(name)));
    }
    unsigned char in[8];
    unsigned char out[8];
    // Reads exactly 8 bytes, one DES block, whatever the size of the array: the caller must supply
    // at least 8, and bytes after the eighth are ignored.
    memcpy(in, block.constData(), 8);
    // Gives the output a defined value in case fn returns without writing to it; otherwise stray
    // stack bytes could be returned as a sealed block.
    memset(out, 0, sizeof out);
    fn(in, out);
    const QByteArray sealed(reinterpret_cast<const char *>(out), 8);
    // The copy still holds the plain block. The sealed bytes are in their own array by now, so it
    // is no longer needed.
    pellix::deskeys::wipe(in, sizeof in);
    return sealed;
}

} // namespace

QString uTandrel::DEVP2P_GetTime()
{
    return sendCommand(req::GetTime(remoteMac()));
}

QString uTandrel::DEVP2P_SetTime(const QString &strDateTime)
{
    return sendCommand(req::SetTime(remoteMac(), strDateTime));
}

QString uTandrel::DEVP2P_SetChannelWorkMode(int ChannelNo, int WorkMode, int AutoDelay)
{
    return sendCommand(req::SetChannelWorkMode(remoteMac(), ChannelNo, WorkMode, AutoDelay));
}

QString uTandrel::DEVP2P_GetChannelWorkMode(int ChannelNo)
{
    return sendCommand(req::GetChannelWorkMode(remoteMac(), ChannelNo));
}

QString uTandrel::DEVP2P_SetChannelRelay(int ChannelNo, int Status, int AutoDelay)
{
    return sendCommand(req::SetChannelRelay(remoteMac(), ChannelNo, Status, AutoDelay));
}

QString uTandrel::DEVP2P_GetChannelAD(int ChannelNo)
{
    return sendCommand(req::GetChannelAD(remoteMac(), ChannelNo));
}

// Takes four plain ints, as DEVP2P_SetAutoParameter does, so mixing up the two methods or their
// arguments still compiles. The second is AutoCardedInterval here and AutoHeartBeatInterval there.
QString uTandrel::DEVP2P_SetAutoParameterQuenn(int SaveRecordCtrl, int AutoCardedInterval,
                                               int AutoSTInterval, int sysReserved1)
{
    return sendCommand(req::SetAutoParameterQuenn(remoteMac(), SaveRecordCtrl, AutoCardedInterval,
                                                  AutoSTInterval, sysReserved1));
}

QString uTandrel::DEVP2P_SetAutoParameter(int SaveRecordCtrl, int AutoHeartBeatInterval,
                                          int AutoSTInterval, int AutoCaedFanData)
{
    return sendCommand(req::SetAutoParameter(remoteMac(), SaveRecordCtrl, AutoHeartBeatInterval,
                                             AutoSTInterval, AutoCaedFanData));
}

QString uTandrel::DEVP2P_DisplayInfor(int RePaly, int Clear, int BackLED, int Row, int Col,
                                      int Interval, const QString &strInfor)
{
    return sendCommand(
        req::DisplayInfor(remoteMac(), RePaly, Clear, BackLED, Row, Col, Interval, strInfor));
}

QString uTandrel::DEVP2P_SetNameInfor(int sysReserved1, int sysReserved2, int sysReserved3,
                                      int sysReserved4, int sysReserved5, int sysReserved6,
                                      const QString &strInfor)
{
    return sendCommand(req::SetNameInfor(remoteMac(), sysReserved1, sysReserved2, sysReserved3,
                                         sysReserved4, sysReserved5, sysReserved6, strInfor));
}

QString uTandrel::DEVP2P_SetCardedInterval(int Interval)
{
    return sendCommand(req::SetCardedInterval(remoteMac(), Interval));
}

QString uTandrel::DEVP2P_SetChannelPW(int ChannelNo, const QString &PassWord)
{
    return sendCommand(req::SetChannelPW(remoteMac(), ChannelNo, PassWord));
}

QString uTandrel::DEVP2P_SetPassWord(const QString &PassWord)
{
    return sendCommand(req::SetPassWord(remoteMac(), PassWord));
}

QString uTandrel::DEVP2P_SetReAutoStatus()
{
    return sendCommand(req::SetReAutoStatus(remoteMac()));
}

// DelayMS and Counts are 8 bits wide, so a larger int is cut down at the call, before the builder
// can see it: 300 arrives as 44. BeepMS is a full int.
QString uTandrel::DEVP2P_Beep(int ChannelNo, int BeepMS, quint8 DelayMS, quint8 Counts)
{
    return sendCommand(req::Beep(remoteMac(), ChannelNo, BeepMS, DelayMS, Counts));
}

// SendLen is passed on as given, not taken from SendData.size(), so the caller supplies both.
QString uTandrel::DEVP2P_TTLSR(int ChannelNo, int ReceiveLen, int ReceiveTimout, int SendLen,
                               const QByteArray &SendData)
{
    return sendCommand(
        req::TTLSR(remoteMac(), ChannelNo, ReceiveLen, ReceiveTimout, SendLen, SendData));
}

// The cipher goes in as a function, which keeps the library lookup and the key check in
// sysCommDes() and out of the builder.
QString uTandrel::DEVP2P_ChangeUserPW(const QString &NewUserPW)
{
    return sendCommand(req::ChangeUserPW(remoteMac(), NewUserPW, sysCommDes));
}
