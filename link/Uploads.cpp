#include "link/Uploads.h"
#include "link/uTandrel.h"
#include "protocol/Hex.h"
#include "protocol/modTandrel.h"

#include <QDateTime>

namespace {

// Two hexadecimal digits as a byte value.
int hexField(const QString &twoChars)
{
    const int v = twoChars.size() == 2 ? phex::byteAt(twoChars, 0) : -1;
    if (v < 0)
        throw wire::ConversionError();
    return v;
}

// A parsed record field back as a number: decimal, or "&h" and two hex digits.
int fieldValue(const QString &text)
{
    if (text.startsWith(QLatin1String("&h")))
        return hexField(text.mid(2));
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok)
        throw wire::ConversionError();
    return v;
}

// A POS record upload's fields as the events carry them.
struct PosUpload
{
    QString dateTime;
    int channel, cardId, cardSt, account, pay, posNo, op, index, no;
};

// False when the record does not parse; a field that does not read back as a number
// throws ConversionError.
bool readPosUpload(const QString &data, PosUpload &out)
{
    PosRecordFields rec;
    if (!ParsePosRecord(data, rec))
        return false;
    out = PosUpload{rec.DateTime,
                    fieldValue(rec.ChannelNo), fieldValue(rec.CardID),
                    fieldValue(rec.CardST),    fieldValue(rec.Account),
                    fieldValue(rec.PosPay),    fieldValue(rec.PosNo),
                    fieldValue(rec.OperateID), fieldValue(rec.RecordIndex),
                    fieldValue(rec.RecordNo)};
    return true;
}

} // namespace

namespace uploads {

void swipe(QObject &control, const wire::ReceivedFrame &frame, const replies::ReplyRow &)
{
    auto &ctl = static_cast<uTandrel &>(control);
    const wire::FrameReader r = frame.fields();
    AccessRecordFields rec;
    if (!ParseAccessRecord(frame.data().toString(), rec))
        return;
    const int cardVx = r.u16(0);
    const int cardSN = r.s32(16);
    // 48 bytes of card sector data when the swipe carries them; a short frame gives
    // what stands there.
    const QString fanData = cardVx != 0 ? r.text(20, 96) : QString();
    const int channel = r.byte(2);
    const int cardId = r.s32(3);
    if (r.byte(1) == 0) {
        const int cardSt = r.byte(13);
        emit ctl.EventP2PAutoGetCarded(channel, cardId, rec.DateTime, cardSt, cardVx, cardSN, fanData);
    } else {
        const int delay = r.u16(14);
        emit ctl.EventP2PAutoAskDelay(channel, cardId, rec.DateTime, cardSN, delay);
    }
}

void record(QObject &control, const wire::ReceivedFrame &frame, const replies::ReplyRow &)
{
    auto &ctl = static_cast<uTandrel &>(control);
    // The second digit of device-type byte 1 tells the record layouts apart.
    const QChar kind = frame.deviceType().size() >= 2 ? QChar(frame.deviceType().at(1)) : QChar();
    if (kind == QLatin1Char('A') || kind == QLatin1Char('B')) {
        PosUpload p;
        if (!readPosUpload(frame.data().toString(), p))
            return;
        if (kind == QLatin1Char('A')) {
            emit ctl.EventP2PAutoGetPosRecord(p.channel, p.cardId, p.dateTime, p.cardSt, p.account,
                                              p.pay, p.posNo, p.op, p.index, p.no);
        } else {
            // Terminals that count time report the moment as seconds since 1970.
            const QString end = QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC)
                                    .addSecs(p.account)
                                    .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            emit ctl.EventP2PAutoGetPosTimesRecord(p.channel, p.cardId, p.dateTime, p.cardSt, end,
                                                   p.pay, p.posNo, p.op, p.index, p.no);
        }
    } else {
        AccessRecordFields rec;
        if (!ParseAccessRecord(frame.data().toString(), rec))
            return;
        const int channel = hexField(rec.ChannelNo), cardId = fieldValue(rec.CardID),
                  cardSt = hexField(rec.CardST), index = fieldValue(rec.RecordIndex),
                  no = fieldValue(rec.RecordNo);
        emit ctl.EventP2PAutoGetAccessRecord(channel, cardId, rec.DateTime, cardSt, index, no);
    }
}

void realTime(QObject &control, const wire::ReceivedFrame &frame, const replies::ReplyRow &)
{
    auto &ctl = static_cast<uTandrel &>(control);
    PosUpload p;
    if (!readPosUpload(frame.data().toString(), p))
        return;
    const int rtOk = frame.statusIs("F0") ? -1 : 0;
    emit ctl.EventP2PAutoGetPosRT(p.channel, p.cardId, p.dateTime, p.cardSt, p.account, p.pay,
                                  p.posNo, p.op, p.index, p.no, rtOk);
}

} // namespace uploads

