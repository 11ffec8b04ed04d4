#include "link/Replies.h"
#include "link/uTandrel.h"

// Success replies of the clock, channel and device control commands. Every argument is
// read before its event is raised, so a field that cannot be read raises nothing.
void replies::device(uTandrel &ctl, const wire::ReceivedFrame &frame)
{
    const Reader r = frame.fields();
    auto is = [&frame](const char *code) { return frame.code() == QLatin1String(code); };

    if (is("11")) {
        emit ctl.EventP2PChangeUserPW();
    } else if (is("20")) {
        emit ctl.EventP2PSetTime(r.date6(0));
    } else if (is("21")) {
        emit ctl.EventP2PGetTime(r.date6(0));
    } else if (is("40") || is("41") || is("42") || is("43")) {
        const int channel = r.byte(0);
        const int second = r.byte(1);
        const int third = r.byte(2);
        if (is("40"))
            emit ctl.EventP2PSetChannelWorkMode(channel, second, third);
        else if (is("41"))
            emit ctl.EventP2PGetChannelWorkMode(channel, second, third);
        else if (is("42"))
            emit ctl.EventP2PSetChannelRelay(channel, second, third);
        else
            emit ctl.EventP2PGetChannelAD(channel, second, third);
    } else if (is("80") || is("81")) {
        // One event for both layouts: reply 81 carries a 32-bit status word.
        const int saveRecordCtrl = r.u16(0);
        const int cardedInterval = r.u16(4);
        const int stInterval = is("81") ? r.s32(8) : r.u16(8);
        const int cardFanData = r.u16(12);
        emit ctl.EventP2PSetAutoParameter(saveRecordCtrl, cardedInterval, stInterval, cardFanData);
    } else if (is("85")) {
        emit ctl.EventP2PDisplayInfor();
    } else if (is("86")) {
        emit ctl.EventP2PSetNameInfor();
    } else if (is("90")) {
        emit ctl.EventP2PSetCardedInterval(r.s32(0));
    } else if (is("94") || is("95")) {
        // The channel password is confirmed like the super password.
        emit ctl.EventP2PSetPassWord();
    } else if (is("96")) {
        emit ctl.EventP2PSetReAutoStatus();
    } else if (is("BB")) {
        const int channel = r.byte(0);
        const int beepMs = r.u16(1);
        const quint8 delayMs = quint8(r.byte(3));
        const quint8 counts = quint8(r.byte(4));
        emit ctl.EventP2PBeep(channel, beepMs, delayMs, counts);
    } else if (is("BC")) {
        const int channel = r.byte(0);
        const int receiveLen = r.byte(1);
        // A pass-through that read nothing raises no event: the received-data array
        // is never made empty.
        if (receiveLen == 0)
            throw ConversionError();
        QByteArray data(receiveLen, '\0');
        for (int i = 0; i < receiveLen; ++i)
            data[i] = char(r.byte(2 + i));
        emit ctl.EventP2PTTLSR(channel, receiveLen, data);
    }
}
