#include "link/Uploads.h"

#include <QDateTime>

#include "link/uTandrel.h"
#include "protocol/Records.h"

namespace {

using records::hexValue;
using Record = records::Record<QLatin1StringView>;

// A POS record's fields as the events carry them. A record that does not read raises
// nothing; a two-digit field that is no hex number fails the datagram (ConversionError).
struct PosUpload
{
    QString dateTime;
    int channel, cardId, cardSt, account, pay, posNo, op, index, no;
};

std::optional<PosUpload> readPosUpload(const wire::ReceivedFrame &frame)
{
    const Record r = records::readRecord(frame.data(), records::kPosRecord);
    if (!r.complete(records::kPosRecord))
        return std::nullopt;
    return PosUpload{wire::dateTimeText(r.at[3].date),
                     hexValue(r.at[1].chars), r.at[2].number,
                     hexValue(r.at[4].chars), r.at[6].number,
                     r.at[7].number,          r.at[8].number,
                     hexValue(r.at[5].chars), r.at[0].number,
                     r.at[9].number};
}

// The access record of a swipe or an upload; empty when it does not read.
std::optional<Record> readAccess(const wire::ReceivedFrame &frame)
{
    const Record r = records::readRecord(frame.data(), records::kAccessRecord);
    if (!r.complete(records::kAccessRecord))
        return std::nullopt;
    return r;
}

} // namespace

namespace uploads {

void swipe(QObject &control, const wire::ReceivedFrame &frame, const replies::ReplyRow &)
{
    auto &ctl = static_cast<uTandrel &>(control);
    const std::optional<Record> rec = readAccess(frame);
    if (!rec)
        return;
    const QString dateTime = wire::dateTimeText(rec->at[3].date);
    const wire::FrameReader r = frame.fields();
    const int cardVx = r.u16(0);
    const int cardSN = r.s32(16);
    // 48 bytes of card sector data when the swipe carries them; a short frame gives
    // what stands there.
    const QString fanData = cardVx != 0 ? r.text(20, 96) : QString();
    const int channel = r.byte(2);
    const int cardId = r.s32(3);
    if (r.byte(1) == 0) {
        const int cardSt = r.byte(13);
        emit ctl.EventP2PAutoGetCarded(channel, cardId, dateTime, cardSt, cardVx, cardSN, fanData);
    } else {
        const int delay = r.u16(14);
        emit ctl.EventP2PAutoAskDelay(channel, cardId, dateTime, cardSN, delay);
    }
}

void record(QObject &control, const wire::ReceivedFrame &frame, const replies::ReplyRow &)
{
    auto &ctl = static_cast<uTandrel &>(control);
    // The second digit of the device type tells the record layouts apart.
    const QLatin1StringView type = frame.deviceType();
    const char kind = type.size() >= 2 ? type.at(1).toLatin1() : '\0';
    if (kind == 'A' || kind == 'B') {
        const std::optional<PosUpload> p = readPosUpload(frame);
        if (!p)
            return;
        if (kind == 'A') {
            emit ctl.EventP2PAutoGetPosRecord(p->channel, p->cardId, p->dateTime, p->cardSt, p->account,
                                              p->pay, p->posNo, p->op, p->index, p->no);
            return;
        }
        // Terminals that count time report the moment as seconds since 1970.
        const QString end = QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC)
                                .addSecs(p->account)
                                .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        emit ctl.EventP2PAutoGetPosTimesRecord(p->channel, p->cardId, p->dateTime, p->cardSt, end,
                                               p->pay, p->posNo, p->op, p->index, p->no);
        return;
    }
    const std::optional<Record> rec = readAccess(frame);
    if (!rec)
        return;
    const int channel = hexValue(rec->at[1].chars), cardSt = hexValue(rec->at[4].chars);
    emit ctl.EventP2PAutoGetAccessRecord(channel, rec->at[2].number, wire::dateTimeText(rec->at[3].date),
                                         cardSt, rec->at[0].number, rec->at[5].number);
}

void realTime(QObject &control, const wire::ReceivedFrame &frame, const replies::ReplyRow &)
{
    auto &ctl = static_cast<uTandrel &>(control);
    const std::optional<PosUpload> p = readPosUpload(frame);
    if (!p)
        return;
    const int rtOk = frame.statusIs("F0") ? -1 : 0;
    emit ctl.EventP2PAutoGetPosRT(p->channel, p->cardId, p->dateTime, p->cardSt, p->account, p->pay,
                                  p->posNo, p->op, p->index, p->no, rtOk);
}

} // namespace uploads
