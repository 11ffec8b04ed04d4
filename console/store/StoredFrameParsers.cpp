#include "console/store/StoredFrameParsers.h"

#include "console/store/modADO.h"

#include <QDate>
#include <QTime>

namespace {

// The device link writes whatever the date bytes say; a stored record must carry a date
// that exists, or it could not be checked or stored.
bool isRealDateTime(const QString &text)
{
    QDate date;
    QTime time;
    return ReadDateTimeText(text, &date, &time);
}

} // namespace

bool DecodeStoredFrame(const QString &frameText, StoredFrameDecode &out)
{
    out = StoredFrameDecode{};
    if (!ParseUDPData(frameText, out.frame))
        return false;
    out.stage = StoredFrameDecode::Frame;
    if (!ParseASCIIPacket(out.frame.Body, out.body))
        return false;
    out.stage = StoredFrameDecode::Body;
    if (!SplitFrameCmd(out.body.PlainText, out.cmd))
        return false;
    out.stage = StoredFrameDecode::Plaintext;
    // Only a device type ending in "A" is a POS record; the power-time terminals ("B")
    // are read with the access layout.
    out.kind = out.cmd.type1.endsWith(QLatin1Char('A')) ? StoredFrameDecode::PosRecord
                                                        : StoredFrameDecode::AccessRecord;
    const bool ok = out.kind == StoredFrameDecode::PosRecord ? ParseStoredPosRecord(out.cmd.data, out.pos)
                                                             : ParseAccessRecord(out.cmd.data, out.access)
                                                                   && isRealDateTime(out.access.DateTime);
    if (!ok)
        return false;
    out.stage = StoredFrameDecode::Record;
    return true;
}
