// Real-time answers to card swipes, delay requests and payment requests.

#include "console/main_window/frmPellix.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "console/main_window/CardPanel.h"
#include "console/main_window/CustomerPanel.h"
#include "console/main_window/EventHelpers.h"
#include "console/main_window/RealtimePanel.h"
#include "console/main_window/SectorToolsPanel.h"
#include "console/widgets/Builders.h"
#include "console/widgets/Inputs.h"
#include "platform/LocalClock.h"

namespace {

// Turns the answer's method into one of three calls on the control. The account, amount, relay and
// beep values go through in the same order in each call, but the two passwords reach the
// Vemra_RTACK_ByPW call alone. There is no default branch, so a method added to RTMethod sends
// nothing until it gets a case here.
void callAnswer(uTandrel &ctl, const evh::RTAnswer &a, int ChannelNo, int CardID,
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

// The call goes out on the control that answerTo hands to the lambda, which need not be ctl
// itself. The lambda holds its arguments by reference, so it has to run before this method
// returns.
void frmPellix::sendAnswer(uTandrel &ctl, const evh::RTAnswer &a, int ChannelNo, int CardID,
                           const QString &DateTime, const QString &pw1, const QString &pw2,
                           const QString &infor)
{
    // Through the port the request came from: a terminal behind a router that changes its
    // outside port waits there.
    answerTo(ctl, senderOf(ctl), [&](uTandrel &c) {
        callAnswer(c, a, ChannelNo, CardID, DateTime, pw1, pw2, infor);
    });
}

// Ties the three request signals of one control to their handlers. The index travels along as the
// handlers' first argument and is the row they check, mark and name in hints.
void frmPellix::wireEventsRealtime(uTandrel *ctl, int index)
{
    onEvent(ctl, &uTandrel::EventP2PAutoAskDelay, index, &frmPellix::OnTandrelEventP2PAutoAskDelay);
    onEvent(ctl, &uTandrel::EventP2PAutoGetCarded, index,
            &frmPellix::OnTandrelEventP2PAutoGetCarded);
    onEvent(ctl, &uTandrel::EventP2PAutoGetPosRT, index, &frmPellix::OnTandrelEventP2PAutoGetPosRT);
}

// Returns the same clock value it shows as the start, so the end a caller works out from it
// matches the box. It has to run before txtRTSecond is read for the end: a text such as "abc" is
// 300 by then.
qint64 frmPellix::startValidityWindow()
{
    // A seconds box that holds no number is put back to 300 first.
    if (!evh::IsNumberText(m_p.realtime->txtRTSecond->text()))
        m_p.realtime->txtRTSecond->setText(QStringLiteral("300"));
    const QDate today = pclock::localNow().date();
    for (QDateEdit *d : m_p.customer->DTPicker1)
        d->setDate(today);
    const qint64 now = pclock::localSeconds();
    m_p.realtime->txtRTLife[0]->setText(evh::SecondsText(now));
    return now;
}

// An empty end clears the box, so the end of an earlier request does not stay beside the new
// start.
void frmPellix::showValidityEnd(const std::optional<qint32> &end)
{
    m_p.realtime->txtRTLife[1]->setText(end ? evh::SecondsText(*end) : QString());
}

// The position in the array is the position of the check box; the mask functions receive the ticks
// in this order.
std::array<bool, 3> frmPellix::outputChannelsTicked() const
{
    return {widgets::ticked(m_p.realtime->chkJDNo[0]), widgets::ticked(m_p.realtime->chkJDNo[1]),
            widgets::ticked(m_p.realtime->chkJDNo[2])};
}

// The boxes and the row are filled before the control and the end are checked, so a request that
// gets no answer is still shown.
void frmPellix::OnTandrelEventP2PAutoAskDelay(int index, int ChannelNo, int CardID,
                                              const QString &DateTime, int CardSN,
                                              int DelayMintues)
{
    if (!fromRegisteredTerminal(index))
        return;
    m_p.sectorTools->txtCardSN->setText(evh::UnsignedCardText(CardSN));
    showRowResult(index, evh::DelayRequestText(ChannelNo, m_p.sectorTools->txtCardSN->text(), DelayMintues));

    const qint32 mask = evh::DelayChannelMask(ChannelNo, outputChannelsTicked());
    const qint64 now = startValidityWindow();
    const std::optional<qint32> end = evh::DelayEnd(now, DelayMintues);
    showValidityEnd(end);

    uTandrel *ctl = tandrel(index);
    if (!ctl || index < 1)
        return;
    // An end that cannot be given as a 32-bit value stops the answer: the terminal gets nothing,
    // and the hint names the row instead.
    if (!end) {
        showHint(QStringLiteral("第%1行设备：延时超出范围，未应答").arg(index));
        return;
    }
    const QString pw0 = m_p.realtime->txtRT_PW[0]->text();
    const QString pw1 = m_p.realtime->txtRT_PW[1]->text();
    sendAnswer(*ctl, evh::DelayAnswer(*end, mask, pw0), ChannelNo, CardID, DateTime, pw0, pw1,
               inputs::textOf(m_p.realtime->txtRTAck));
}

// With chkStopRTACK ticked the card boxes are still filled, but the method leaves before
// startValidityWindow, so the validity boxes and dates stay as they were.
void frmPellix::OnTandrelEventP2PAutoGetCarded(int index, int ChannelNo, int CardID,
                                               const QString &DateTime, int CardST, int CardVx,
                                               int CardSN, const QString &FanData)
{
    if (!fromRegisteredTerminal(index))
        return;
    Q_UNUSED(CardST);
    Q_UNUSED(CardVx);
    m_p.sectorTools->txtCardSN->setText(evh::UnsignedCardText(CardSN));
    m_p.customer->txtCardIDVemra->setText(evh::UnsignedCardText(CardID));
    m_p.sectorTools->txtWR->setPlainText(FanData);
    if (widgets::ticked(m_p.realtime->chkStopRTACK))
        return;

    const qint32 mask = evh::SwipeOutputMask(outputChannelsTicked());
    const qint64 now = startValidityWindow();
    const std::optional<qint32> end = evh::SwipeEnd(now, m_p.realtime->txtRTSecond->text());
    showValidityEnd(end);

    uTandrel *ctl = tandrel(index);
    if (!ctl || index < 1)
        return;
    const bool dual = widgets::ticked(m_p.realtime->chkNetPower2);
    const bool allow = m_p.realtime->optRTAck[0]->isChecked();
    // Just the combination of dual and allow needs a valid end. In the other cases the answer
    // still goes out, and a missing end is passed to SwipeAnswer as 0.
    if (dual && allow && !end) {
        showHint(QStringLiteral("第%1行设备：有效期超出范围，未应答").arg(index));
        return;
    }
    const QString pw0 = m_p.realtime->txtRT_PW[0]->text();
    const QString pw1 = m_p.realtime->txtRT_PW[1]->text();
    sendAnswer(*ctl, evh::SwipeAnswer(dual, allow, end.value_or(0), mask, pw0, pw1), ChannelNo,
               CardID, DateTime, pw0, pw1, inputs::textOf(m_p.realtime->txtRTAck));
}

void frmPellix::OnTandrelEventP2PAutoGetPosRT(int index, int ChannelNo, int CardID,
                                              const QString &DateTime, int CardST, int Account,
                                              int PosPay, int PosNo, int OperateID,
                                              int RecordIndex, int RecordNo, int PosRTOK)
{
    if (!fromRegisteredTerminal(index))
        return;
    Q_UNUSED(OperateID);
    // Requests with a nonzero PosRTOK end here, before a box, the row or m_lastPayment is touched.
    if (PosRTOK != 0)
        return;
    m_p.card->txtCard->setText(evh::UnsignedCardText(CardID));

    // A payment is known by row, record index, record number, card and time. Just the latest one
    // is kept: in the sequence A, A, B, A the second is dropped, while the fourth is handled again
    // because B has replaced A.
    const LastPayment key{index, RecordIndex, RecordNo, CardID, DateTime};
    if (key == m_lastPayment)
        return;
    m_lastPayment = key;

    // The upper bound keeps the cell writes inside the grid; the payment text below is shown
    // whatever the row.
    if (index >= 1 && index < VSGridDEV->rows()) {
        VSGridDEV->setCellForeColor(index, colMessage, kColorBlue);
        VSGridDEV->setTextMatrix(index, colOnline, QStringLiteral("在线"));
    }
    m_p.realtime->txtAutoGetPosRT->setText(evh::PaymentText(ChannelNo, m_p.card->txtCard->text(), DateTime,
                                                  CardST, Account, PosPay, PosNo));
    if (widgets::ticked(m_p.realtime->chkStopRTACK))
        return;

    uTandrel *ctl = tandrel(index);
    if (!ctl || index < 1)
        return;
    // Unset means the box is unticked, which PaymentAnswer can tell apart from a ticked box with
    // an empty text.
    std::optional<QString> setAccount;
    if (widgets::ticked(m_p.realtime->chkSetAccount))
        setAccount = m_p.realtime->txtSetAccount->text();
    const bool allow = m_p.realtime->optRTAck[0]->isChecked();
    // No password boxes are read for payments; callAnswer would need the two texts just for
    // Vemra_RTACK_ByPW.
    sendAnswer(*ctl, evh::PaymentAnswer(allow, Account, PosPay, CardST, setAccount), ChannelNo,
               CardID, DateTime, QString(), QString(), inputs::textOf(m_p.realtime->txtRTAck));
}
