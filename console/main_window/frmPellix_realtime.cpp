// Real-time answers to card swipes, delay requests and payment requests.

#include "console/main_window/frmPellix.h"

#include <QDateTimeEdit>

#include "console/main_window/EventHelpers.h"
#include "console/widgets/Builders.h"
#include "platform/LocalClock.h"

namespace {

using widgets::arrayName;

void sendAnswer(uTandrel &ctl, const evh::RTAnswer &a, int ChannelNo, int CardID,
                const QString &DateTime, const QString &pw1, const QString &pw2,
                const QString &infor)
{
    switch (a.method) {
    case evh::RTMethod::Vemra_RTACK:
        ctl.DEVP2P_Vemra_RTACK(ChannelNo, CardID, DateTime, a.Account, a.PosPay, a.Relay, a.Beep,
                               a.BeepDelay, a.BeepCount, a.Interval, infor);
        break;
    case evh::RTMethod::Vemra_RTACK_ByPW:
        ctl.DEVP2P_Vemra_RTACK_ByPW(ChannelNo, CardID, DateTime, a.Account, a.PosPay, a.Relay,
                                    a.Beep, a.BeepDelay, a.BeepCount, a.Interval, pw1, pw2, infor);
        break;
    case evh::RTMethod::PosACK:
        ctl.DEVP2P_PosACK(ChannelNo, CardID, DateTime, a.Account, a.PosPay, a.Relay, a.Beep,
                          a.BeepDelay, a.BeepCount, a.Interval, infor);
        break;
    }
}

} // namespace

void frmPellix::wireEventsRealtime(uTandrel *ctl, int index)
{
    onEvent(ctl, &uTandrel::EventP2PAutoAskDelay, index, &frmPellix::OnTandrelEventP2PAutoAskDelay);
    onEvent(ctl, &uTandrel::EventP2PAutoGetCarded, index,
            &frmPellix::OnTandrelEventP2PAutoGetCarded);
    onEvent(ctl, &uTandrel::EventP2PAutoGetPosRT, index, &frmPellix::OnTandrelEventP2PAutoGetPosRT);
}

QString frmPellix::textOrDefault(const QString &name, const QString &fallback) const
{
    return eventWidget(name) ? eventText(name) : fallback;
}

qint64 frmPellix::startValidityWindow()
{
    // A seconds box that holds no number is put back to 300 first.
    if (!evh::IsNumberText(eventText(QStringLiteral("txtRTSecond"))))
        setEventText(QStringLiteral("txtRTSecond"), QStringLiteral("300"));
    const QDate today = pclock::localNow().date();
    for (int k = 0; k < 2; ++k)
        if (auto *d = qobject_cast<QDateTimeEdit *>(eventWidget(arrayName("DTPicker1", k))))
            d->setDate(today);
    const qint64 now = pclock::localSeconds();
    setEventText(arrayName("txtRTLife", 0), evh::SecondsText(now));
    return now;
}

void frmPellix::showValidityEnd(const std::optional<qint32> &end)
{
    setEventText(arrayName("txtRTLife", 1), end ? evh::SecondsText(*end) : QString());
}

void frmPellix::OnTandrelEventP2PAutoAskDelay(int index, int ChannelNo, int CardID,
                                              const QString &DateTime, int CardSN,
                                              int DelayMintues)
{
    if (!fromRegisteredTerminal(index))
        return;
    const QString sn = evh::UnsignedCardText(CardSN);
    setEventText(QStringLiteral("txtCardSN"), sn);
    showRowResult(index, evh::DelayRequestText(ChannelNo, textOrDefault(QStringLiteral("txtCardSN"), sn),
                                               DelayMintues));

    const qint32 mask = evh::DelayChannelMask(
        ChannelNo, {eventTicked(arrayName("chkJDNo", 0)), eventTicked(arrayName("chkJDNo", 1)),
                    eventTicked(arrayName("chkJDNo", 2))});
    const qint64 now = startValidityWindow();
    const std::optional<qint32> end = evh::DelayEnd(now, DelayMintues);
    showValidityEnd(end);

    uTandrel *ctl = tandrel(index);
    if (!ctl || index < 1)
        return;
    if (!end) {
        showHint(QStringLiteral("第%1行设备：延时超出范围，未应答").arg(index));
        return;
    }
    const QString pw0 = eventText(arrayName("txtRT_PW", 0));
    const QString pw1 = eventText(arrayName("txtRT_PW", 1));
    sendAnswer(*ctl, evh::DelayAnswer(*end, mask, pw0), ChannelNo, CardID, DateTime, pw0, pw1,
               eventText(QStringLiteral("txtRTAck")));
}

void frmPellix::OnTandrelEventP2PAutoGetCarded(int index, int ChannelNo, int CardID,
                                               const QString &DateTime, int CardST, int CardVx,
                                               int CardSN, const QString &FanData)
{
    if (!fromRegisteredTerminal(index))
        return;
    Q_UNUSED(CardST);
    Q_UNUSED(CardVx);
    setEventText(QStringLiteral("txtCardSN"), evh::UnsignedCardText(CardSN));
    setEventText(QStringLiteral("txtCardIDVemra"), evh::UnsignedCardText(CardID));
    setEventText(QStringLiteral("txtWR"), FanData);
    if (eventTicked(QStringLiteral("chkStopRTACK")))
        return;

    const qint32 mask = evh::SwipeOutputMask({eventTicked(arrayName("chkJDNo", 0)),
                                              eventTicked(arrayName("chkJDNo", 1)),
                                              eventTicked(arrayName("chkJDNo", 2))});
    const qint64 now = startValidityWindow();
    const std::optional<qint32> end = evh::SwipeEnd(now, eventText(QStringLiteral("txtRTSecond")));
    showValidityEnd(end);

    uTandrel *ctl = tandrel(index);
    if (!ctl || index < 1)
        return;
    const bool dual = eventTicked(QStringLiteral("chkNetPower2"));
    const bool allow = eventTicked(arrayName("optRTAck", 0));
    if (dual && allow && !end) {
        showHint(QStringLiteral("第%1行设备：有效期超出范围，未应答").arg(index));
        return;
    }
    const QString pw0 = eventText(arrayName("txtRT_PW", 0));
    const QString pw1 = eventText(arrayName("txtRT_PW", 1));
    sendAnswer(*ctl, evh::SwipeAnswer(dual, allow, end.value_or(0), mask, pw0, pw1), ChannelNo,
               CardID, DateTime, pw0, pw1, eventText(QStringLiteral("txtRTAck")));
}

void frmPellix::OnTandrelEventP2PAutoGetPosRT(int index, int ChannelNo, int CardID,
                                              const QString &DateTime, int CardST, int Account,
                                              int PosPay, int PosNo, int OperateID,
                                              int RecordIndex, int RecordNo, int PosRTOK)
{
    if (!fromRegisteredTerminal(index))
        return;
    Q_UNUSED(OperateID);
    if (PosRTOK != 0)
        return;
    const QString card = evh::UnsignedCardText(CardID);
    setEventText(QStringLiteral("txtCard"), card);

    const LastPayment key{index, RecordIndex, RecordNo, CardID, DateTime};
    if (key == m_lastPayment)
        return;
    m_lastPayment = key;

    if (index >= 1 && index < VSGridDEV->rows()) {
        VSGridDEV->setCellForeColor(index, colMessage, kColorBlue);
        VSGridDEV->setTextMatrix(index, colOnline, QStringLiteral("在线"));
    }
    setEventText(QStringLiteral("txtAutoGetPosRT"),
                 evh::PaymentText(ChannelNo, textOrDefault(QStringLiteral("txtCard"), card),
                                  DateTime, CardST, Account, PosPay, PosNo));
    if (eventTicked(QStringLiteral("chkStopRTACK")))
        return;

    uTandrel *ctl = tandrel(index);
    if (!ctl || index < 1)
        return;
    std::optional<QString> setAccount;
    if (eventTicked(QStringLiteral("chkSetAccount")))
        setAccount = eventText(QStringLiteral("txtSetAccount"));
    const bool allow = eventTicked(arrayName("optRTAck", 0));
    sendAnswer(*ctl, evh::PaymentAnswer(allow, Account, PosPay, CardST, setAccount), ChannelNo,
               CardID, DateTime, QString(), QString(), eventText(QStringLiteral("txtRTAck")));
}
