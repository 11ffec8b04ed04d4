// The set-up control's receive path: every datagram that reaches its socket.

#include "setup_control/uCorvane.h"

#include "platform/UdpSocket.h"
#include "protocol/Frame.h"

#include <QStringList>

#include <algorithm>

namespace {

const QString kDevReturnError = QStringLiteral("DEV return Error!");

// The data length of a memory read reply: the text it names must be addressable.
int memoryLength(const wire::FrameReader &r)
{
    // In a success reply the address fills bytes 3 to 6 and the length bytes 7 to 10. The field is
    // signed, so a corrupt reply can give a negative length.
    const qint32 len = r.s32(7);
    // The caller asks for two characters per byte, so the limit keeps the doubled length within a
    // signed 32-bit integer: the largest accepted value, 1073741823, gives 2147483646. The
    // exception ends in OnWinsockDataArrival, and no event is raised.
    if (len < 0 || len >= (1 << 30))
        throw wire::ConversionError();
    return len;
}

} // namespace

void uCorvane::OnWinsockDataArrival(int)
{
    try {
        const QByteArray datagram = m_socket->getData();
        if (datagram.isEmpty())
            return;
        // Our own broadcasts come back to us.
        if (m_socket->senderIP() == sockLocalIP())
            return;
        const QString text = QString::fromLatin1(datagram);
        if (DebugMe)
            emit EventDebugMe(QStringLiteral("%1(%2) <-- %3(%4): %5")
                                  .arg(sockLocalIP())
                                  .arg(m_socket->localPort())
                                  .arg(m_socket->senderIP())
                                  .arg(m_socket->senderPort())
                                  .arg(text));
        m_txtReceiver = text;
        if (!wire::ReceivedFrame::isFramed(datagram))
            return;
        // Decoding comes before the remote fields are written, so a frame that fails to convert
        // here leaves the previous sender in place.
        const wire::ReceivedFrame frame = wire::ReceivedFrame::fromCharacter7(datagram);
        m_remoteIP = m_socket->senderIP();
        m_remotePort = m_socket->senderPort();
        m_lastMAC = frame.mac().toString();
        // Must stay last: signals are delivered directly, and handlers may read the sender fields
        // set just above.
        dispatchReply(frame);
    } catch (const SocketError &e) {
        if (e.number == UdpSocket::ErrConnectionReset)
            emit EventError(UdpSocket::ErrConnectionReset, QStringLiteral("EventConnBreak"),
                            QStringLiteral("0"), QStringLiteral("DEV return Error ") + e.description);
    } catch (const wire::ConversionError &) {
        // An undecodable reply raises nothing.
    } catch (...) {
        // Nothing else reaches the host.
    }
}

// Turns one decoded frame into at most one event. The code selects a row of the table, the status
// selects the success or failure form, and the payload is read at fixed byte offsets that differ
// by code.
void uCorvane::dispatchReply(const wire::ReceivedFrame &frame)
{
    const wire::FrameReader r = frame.fields();
    const QLatin1StringView code = frame.code();
    const bool success = frame.statusIs("FF");

    // Codes compare as the frame's two characters, exactly.
    enum Kind { Search, SetIP, GetIP, HeartBeat, GetConnect, SetConnect, SetConnectRT,
                // GetConnect, SetConnect, SetConnectRT and GetConnectRT must stay adjacent and in
                // this order, because their distance from GetConnect indexes the names array
                // further down.
                GetConnectRT, Format, GetFRAM, SetFRAM, Erase, GetFLASH, SetFLASH, DeviceST,
                DeviceMAC, DeviceCR, Reset };
    static const struct { const char *code; Kind kind; } codes[] = {
        {"00", Search},     {"01", SetIP},        {"02", GetIP},        {"03", HeartBeat},
        {"09", GetConnect}, {"10", SetConnect},   {"11", SetConnectRT}, {"12", GetConnectRT},
        {"F0", Format},     {"F5", GetFRAM},      {"F6", SetFRAM},      {"F7", Erase},
        {"F8", GetFLASH},   {"F9", SetFLASH},     {"FA", DeviceST},     {"FB", DeviceMAC},
        {"FC", DeviceCR},   {"FF", Reset},
    };
    const auto *row = std::find_if(std::begin(codes), std::end(codes),
                                   [&code](const auto &c) { return code == QLatin1String(c.code); });
    // A code missing from the table is dropped silently, even when its status reports a failure.
    if (row == std::end(codes))
        return;
    // Becomes ErrNumber in every EventError raised by this method, so the host can tell which
    // command failed.
    const int errNumber = frame.codeValue();

    // The failure of a set-up request names the event it would have raised.
    auto setupError = [&](const char *eventName) {
        emit EventError(errNumber, QString::fromLatin1(eventName), QStringLiteral("0"), kDevReturnError);
    };
    // A failed memory command reports the terminal's status byte and the echoed
    // request, which starts one byte later than in a success reply.
    auto memoryError32 = [&](const char *eventName) {
        // Byte 0 is the status, and the echoed address and length sit at 4 and 8 instead of 3 and
        // 7. A failed access to address 256 with length 16 gives the description "256,16".
        const QString st = r.hex(0, 1);
        const QString description = QStringLiteral("%1,%2").arg(r.s32(4)).arg(r.s32(8));
        emit EventError(errNumber, QString::fromLatin1(eventName), st, description);
    };

    switch (row->kind) {
    case Search:
        // Three groups of three bytes follow one another at offsets 0, 3 and 6: edition, date and
        // PCB in the event's terms.
        if (success)
            emit EventSearchDEV(frame.deviceType().toString(), frame.subclass().toString(), r.hex(0, 3), r.hex(3, 3),
                                r.hex(6, 3));
        else
            setupError("EventSearchDEV");
        return;
    case SetIP:
        if (success) {
            const QString ip = r.dotted(0), gateway = r.dotted(4), mask = r.dotted(8);
            emit EventSetIP(ip, gateway, mask);
        } else {
            setupError("EventSetIP");
        }
        return;
    case GetIP:
        if (success) {
            // This reply holds no terminal address, only gateway and mask. The host can take the
            // address from sockRemoteIP, which was set to the sender before dispatch.
            const QString gateway = r.dotted(0), mask = r.dotted(4);
            emit EventGetIP(gateway, mask);
        } else {
            setupError("EventGetIP");
        }
        return;
    case HeartBeat:
        // A heartbeat without the success status is ignored, with no EventError.
        if (success) {
            // After nine identification bytes come gateway, mask, then three address and port
            // pairs of six bytes each: PC at 17, device at 23, RT at 29. The last port ends at
            // byte 34. The event passes the device pair before the PC pair, unlike the payload.
            const QString gateway = r.dotted(9), mask = r.dotted(13), pcIp = r.dotted(17);
            const int pcPort = r.u16(21);
            const QString devIp = r.dotted(23);
            const int devPort = r.u16(27);
            const QString rtIp = r.dotted(29);
            const int rtPort = r.u16(33);
            emit EventAutoGetHeartBeat(frame.deviceType().toString(), frame.subclass().toString(), r.hex(0, 3), r.hex(3, 3),
                                       r.hex(6, 3), gateway, mask, devIp, devPort, pcIp,
                                       pcPort, rtIp, rtPort);
        }
        return;
    case GetConnect:
    case SetConnect:
    case SetConnectRT:
    case GetConnectRT: {
        static const char *const names[] = {"EventGetConnect", "EventSetConnect",
                                            "EventSetConnectRT", "EventGetConnectRT"};
        // Relies on the enum order: SetConnectRT lies two after GetConnect, so it picks names[2],
        // "EventSetConnectRT".
        const int which = row->kind - GetConnect;
        if (!success) {
            setupError(names[which]);
            return;
        }
        // All four replies share one layout: PC address in bytes 0 to 3, PC port in 4 and 5,
        // device port in 6 and 7. The device port comes last in the payload but first in the
        // event.
        const int devPort = r.u16(6);
        const QString pcIp = r.dotted(0);
        const int pcPort = r.u16(4);
        switch (row->kind) {
        case GetConnect: emit EventGetConnect(devPort, pcIp, pcPort); break;
        case SetConnect: emit EventSetConnect(devPort, pcIp, pcPort); break;
        case SetConnectRT: emit EventSetConnectRT(devPort, pcIp, pcPort); break;
        // Only GetConnectRT can reach the default, since the outer case labels admit just these
        // four kinds.
        default: emit EventGetConnectRT(devPort, pcIp, pcPort); break;
        }
        return;
    }
    case Format:
        // Raised whatever the status, so the event shows that the terminal answered, not that
        // formatting succeeded.
        emit EventFormatDEV();
        return;
    case GetFRAM:
    case GetFLASH: {
        const bool fram = row->kind == GetFRAM;
        if (!success) {
            memoryError32(fram ? "EventGetFRAMData" : "EventGetFLASHData");
            return;
        }
        const qint32 address = r.s32(3);
        const int len = memoryLength(r);
        // The text starts right after the length field and takes two characters per byte, so a
        // length of 16 reads 32 characters. The product is widened to 64 bits before the
        // multiplication.
        const QString datas = r.text(11, 2 * qint64(len));
        if (fram)
            emit EventGetFRAMData(address, len, datas);
        else
            emit EventGetFLASHData(address, len, datas);
        return;
    }
    case SetFRAM:
    case SetFLASH: {
        const bool fram = row->kind == SetFRAM;
        if (!success) {
            memoryError32(fram ? "EventSetFRAMData" : "EventSetFLASHData");
            return;
        }
        // No text is read here, so the length skips memoryLength() and goes to the host as the
        // terminal sent it.
        const qint32 address = r.s32(3), len = r.s32(7);
        if (fram)
            emit EventSetFRAMData(address, len);
        else
            emit EventSetFLASHData(address, len);
        return;
    }
    case Erase:
        if (success) {
            // The two sector numbers are 16-bit, at offsets 3 and 5. The failure form shifts them
            // by one byte to 4 and 6, as with the memory commands, but needs its own code because
            // memoryError32 reads 32-bit fields.
            const int begin = r.u16(3), end = r.u16(5);
            emit EventEraseFLASHFAN(begin, end);
        } else {
            const QString st = r.hex(0, 1);
            const QString description = QStringLiteral("%1,%2").arg(r.u16(4)).arg(r.u16(6));
            emit EventError(errNumber, QStringLiteral("EventEraseFLASHFAN"), st, description);
        }
        return;
    case DeviceST:
        // Failure raises no event for this code, nor for DeviceMAC and DeviceCR below, so a host
        // waiting for an answer needs its own timeout.
        if (success)
            emit EventGetDeviceST(r.hex(0, 6));
        return;
    case DeviceMAC:
        if (success) {
            QStringList pairs;
            // Bytes 3 to 8 are the six address bytes, read singly so they can be joined with
            // dashes, as in "00-11-22-33-44-55".
            for (int k = 3; k <= 8; ++k)
                pairs << r.hex(k, 1);
            emit EventSetDeviceMAC(pairs.join(QLatin1Char('-')));
        }
        return;
    case DeviceCR:
        if (success)
            emit EventSetDeviceCR(r.hex(3, 16));
        return;
    case Reset:
        // As with Format, the status is not examined.
        emit EventResetDEV();
        return;
    }
}
