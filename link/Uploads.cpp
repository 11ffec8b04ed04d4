// Frames the terminals send on their own: heartbeats (03), swipes asking for a decision
// (04), record uploads (05), status reports (06), special-card swipes (07) and real-time
// payment requests (08).

#include "link/Replies.h"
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
        throw replies::ConversionError();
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
        throw replies::ConversionError();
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

void uTandrel::decodeUpload(const wire::ReceivedFrame &frame)
{
    const replies::Reader r = frame.fields();
    const QLatin1StringView code = frame.code();

    if (code == QLatin1String("03")) {
        const int st1 = r.byte(0), st2 = r.byte(1), newRecords = r.u16(2);
        const QString dateTime = r.date6(4);
        emit EventP2PAutoGetHeartBeat(st1, st2, newRecords, dateTime);
        return;
    }

    if (code == QLatin1String("04")) {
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
            emit EventP2PAutoGetCarded(channel, cardId, rec.DateTime, cardSt, cardVx, cardSN, fanData);
        } else {
            const int delay = r.u16(14);
            emit EventP2PAutoAskDelay(channel, cardId, rec.DateTime, cardSN, delay);
        }
        return;
    }

    if (code == QLatin1String("05")) {
        // The second digit of device-type byte 1 tells the record layouts apart.
        const QChar kind = frame.deviceType().size() >= 2 ? QChar(frame.deviceType().at(1)) : QChar();
        if (kind == QLatin1Char('A') || kind == QLatin1Char('B')) {
            PosUpload p;
            if (!readPosUpload(frame.data().toString(), p))
                return;
            if (kind == QLatin1Char('A')) {
                emit EventP2PAutoGetPosRecord(p.channel, p.cardId, p.dateTime, p.cardSt, p.account,
                                              p.pay, p.posNo, p.op, p.index, p.no);
            } else {
                // Terminals that count time report the moment as seconds since 1970.
                const QString end = QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC)
                                        .addSecs(p.account)
                                        .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
                emit EventP2PAutoGetPosTimesRecord(p.channel, p.cardId, p.dateTime, p.cardSt, end,
                                                   p.pay, p.posNo, p.op, p.index, p.no);
            }
        } else {
            AccessRecordFields rec;
            if (!ParseAccessRecord(frame.data().toString(), rec))
                return;
            const int channel = hexField(rec.ChannelNo), cardId = fieldValue(rec.CardID),
                      cardSt = hexField(rec.CardST), index = fieldValue(rec.RecordIndex),
                      no = fieldValue(rec.RecordNo);
            emit EventP2PAutoGetAccessRecord(channel, cardId, rec.DateTime, cardSt, index, no);
        }
        return;
    }

    if (code == QLatin1String("06")) {
        const int st1 = r.byte(0), st2 = r.byte(1), st3 = r.byte(2), st4 = r.byte(3);
        const QString dateTime = r.date6(4);
        const QString statusData = r.text(0, 20);
        emit EventP2PAutoGetStatus(st1, st2, st3, st4, dateTime);
        // The report is acknowledged after the host has seen it; the host's handler may
        // have changed the MAC the answer carries.
        AutoGetStatusOK(statusData);
        return;
    }

    if (code == QLatin1String("07")) {
        const int channel = r.byte(2);
        const QString cardId = r.text(3, 60);
        const QString dateTime = QStringLiteral("&h") + r.hex(2);
        emit EventP2PAutoMCCard(channel, cardId, dateTime);
        return;
    }

    if (code == QLatin1String("08")) {
        PosUpload p;
        if (!readPosUpload(frame.data().toString(), p))
            return;
        const int rtOk = frame.statusIs("F0") ? -1 : 0;
        emit EventP2PAutoGetPosRT(p.channel, p.cardId, p.dateTime, p.cardSt, p.account, p.pay,
                                  p.posNo, p.op, p.index, p.no, rtOk);
        return;
    }
}

QString uTandrel::AutoGetStatusOK(const QString &statusData)
{
    QByteArray request = enc::MacBytes(strLastMAC);
    request.append(char(0xFF)).append(char(0xFF)).append(char(0x06)).append(char(0x00));
    request.append(enc::HexBytes(statusData, int(statusData.size() / 2)));
    sockSendFrame(request);
    return QStringLiteral("OK");
}
