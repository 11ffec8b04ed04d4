#pragma once

// Shared helpers of the device-event tests: upload frames, the answers read back from the
// fake terminal's wire, and the panel widgets the handlers read.

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QStringList>

#include "console/widgets/Inputs.h"
#include "tests/console/ConsoleRig.h"

namespace evtest {

inline QString le(qint64 v, int bytes)
{
    QString s;
    for (int k = 0; k < bytes; ++k)
        s += QString::asprintf("%02X ", int((quint64(v) >> (8 * k)) & 0xFF));
    return s;
}

// 2025-06-14 02:28:29 as the terminals write it.
inline const char *kDate6 = "19 06 0E 02 1C 1D ";
inline const char *kDateText = "2025-06-14 02:28:29";

// Access record: index, channel, card, date, status, record number (16 bytes).
inline QByteArray accessData(int index, int channel, qint32 card, int cardST, int recordNo)
{
    return FakeTerminal::hexBytes((le(index, 2) + le(channel, 1) + le(card, 4) + kDate6
                                   + le(cardST, 1) + le(recordNo, 2))
                                      .toLatin1()
                                      .constData());
}

// POS record (28 bytes): index, channel, card, date, status, operator, balance, amount,
// card uses, record number.
inline QByteArray posData(int index, int channel, qint32 card, int cardST, qint32 account,
                          qint32 pay, int posNo, int recordNo, int op = 3)
{
    return FakeTerminal::hexBytes((le(index, 2) + le(channel, 1) + le(card, 4) + kDate6
                                   + le(cardST, 1) + le(op, 2) + le(account, 4) + le(pay, 4)
                                   + le(posNo, 2) + le(recordNo, 2))
                                      .toLatin1()
                                      .constData());
}

inline QString frame(int row, int code, int status, const QByteArray &data, int type1 = 0x04)
{
    return FakeTerminal::replyFrame(ConsoleRig::macFor(row), type1, 0x01, code, status, data);
}

inline QStringList storedFrames()
{
    QStringList out;
    QSqlQuery q(ProgramDB());
    q.exec(QStringLiteral("SELECT UDPData FROM UDPReceive ORDER BY autoID"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// A widget of the window by objectName; made (hidden) when no panel has made it yet, so the
// handlers find it either way.
template <typename T>
T *ensure(ConsoleRig &rig, const QString &name)
{
    if (T *w = rig.find<T>(name))
        return w;
    auto *w = new T(&rig.window());
    w->setObjectName(name);
    w->hide();
    return w;
}

inline void setTicked(ConsoleRig &rig, const QString &name, bool on)
{
    ensure<QCheckBox>(rig, name)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Text of a text-like widget of any kind (made as a line edit when missing).
inline QWidget *textWidget(ConsoleRig &rig, const QString &name)
{
    if (QWidget *w = rig.find<QWidget>(name))
        return w;
    return ensure<QLineEdit>(rig, name);
}

inline void setText(ConsoleRig &rig, const QString &name, const QString &text)
{
    inputs::setTextOf(textWidget(rig, name), text);
}

inline QString widgetText(ConsoleRig &rig, const QString &name)
{
    return inputs::textOf(textWidget(rig, name));
}

// A real-time answer as it went out: the fields at their places behind the header.
struct Answer
{
    int code = -1;
    QByteArray mac;
    int channel = -1;
    qint32 card = 0;
    QByteArray date;
    quint32 account = 0, pay = 0;
    int relay = -1, beep = -1, beepDelay = -1, beepCount = -1, interval = -1;
    QByteArray rest; // from byte 36: passwords and/or text
};

inline quint32 rd(const QByteArray &b, int pos, int n)
{
    quint32 v = 0;
    for (int k = n - 1; k >= 0; --k)
        v = (v << 8) | quint8(b.at(pos + k));
    return v;
}

inline Answer answerOf(const RecordedRequest &r)
{
    Answer a;
    const QByteArray &b = r.bytes;
    a.code = r.code;
    if (b.size() < 36)
        return a;
    a.mac = b.left(6);
    a.channel = quint8(b.at(10));
    a.card = qint32(rd(b, 11, 4));
    a.date = b.mid(15, 6);
    a.account = rd(b, 21, 4);
    a.pay = rd(b, 25, 4);
    a.relay = quint8(b.at(29));
    a.beep = int(rd(b, 30, 2));
    a.beepDelay = quint8(b.at(32));
    a.beepCount = quint8(b.at(33));
    a.interval = int(rd(b, 34, 2));
    a.rest = b.mid(36);
    return a;
}

} // namespace evtest
