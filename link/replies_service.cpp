#include "link/Replies.h"
#include "link/uTandrel.h"

namespace {

// The data text of a memory read: twice the length field in characters from d11. A
// length whose character count cannot be a 32-bit number is no reply to take.
QString memoryData(const replies::Reader &r, int length)
{
    if (length < 0 || length >= (1 << 30))
        throw replies::ConversionError();
    return r.hex(11, length);
}

} // namespace

// Replies of the service and memory commands. Called for F0 and FF whatever the status,
// for the others on success only; d0-d2 echo the guard or the operation mark.
void replies::service(uTandrel &ctl, const wire::ReceivedFrame &frame)
{
    const Reader r = frame.fields();
    auto is = [&frame](const char *code) { return frame.code() == QLatin1String(code); };

    if (is("F0")) {
        emit ctl.EventP2PFormatDEV();
    } else if (is("FF")) {
        emit ctl.EventP2PResetDEV();
    } else if (is("F5") || is("F8")) {
        const int address = r.s32(3);
        const int length = r.s32(7);
        const QString data = memoryData(r, length);
        if (is("F5"))
            emit ctl.EventP2PGetFRAMData(address, length, data);
        else
            emit ctl.EventP2PGetFLASHData(address, length, data);
    } else if (is("F6") || is("F9")) {
        const int address = r.s32(3);
        const int length = r.s32(7);
        if (is("F6"))
            emit ctl.EventP2PSetFRAMData(address, length);
        else
            emit ctl.EventP2PSetFLASHData(address, length);
    } else if (is("F7")) {
        const int begin = r.u16(3);
        const int end = r.u16(5);
        emit ctl.EventP2PEraseFLASHFAN(begin, end);
    } else if (is("FA")) {
        emit ctl.EventP2PGetDeviceST(r.hex(0, 6));
    } else if (is("FB")) {
        QStringList parts;
        for (int k = 3; k <= 8; ++k)
            parts << r.hex(k);
        emit ctl.EventP2PSetDeviceMAC(parts.join(QLatin1Char('-')));
    } else if (is("FC")) {
        emit ctl.EventP2PSetDeviceCR(r.hex(3, 16));
    }
}
