// Card answers, the continuous card test and the re-send on time-out.

#include "console/main_window/frmPellix.h"

#include <QDateTime>
#include <QLabel>

#include "console/main_window/BlacklistPanel.h"
#include "console/main_window/CardHelpers.h"
#include "console/main_window/CardPanel.h"
#include "console/main_window/EventHelpers.h"
#include "console/store/modADO.h"
#include "console/widgets/Builders.h"
#include "platform/Beep.h"

// Runs the card answers of the terminals and the continuous card test built on them. An answer
// event lands in its handler, which shows the result, stops the row's time-out and, while
// chkTestAddNo is ticked and chkTestSTOP is not, moves the test card in the VSGridDEV row data on
// and sends the next command. The answer to that command enters the same handler, so the test
// drives itself from answer to answer. Before a send the control gets a tag describing the command
// and its timer is started; if no answer comes, the timer handler rebuilds a command from the tag.
void frmPellix::wireEventsCardtest(uTandrel *ctl, int index)
{
    onEvent(ctl, &uTandrel::EventP2PAddCardToChannelNo, index,
            &frmPellix::OnTandrelEventP2PAddCardToChannelNo);
    onEvent(ctl, &uTandrel::EventP2PEditCardAtChannelNo, index,
            &frmPellix::OnTandrelEventP2PEditCardAtChannelNo);
    onEvent(ctl, &uTandrel::EventP2PGetCardAtChannelNo, index,
            &frmPellix::OnTandrelEventP2PGetCardAtChannelNo);
    onEvent(ctl, &uTandrel::EventP2PAddCardToAllChannel, index,
            &frmPellix::OnTandrelEventP2PAddCardToAllChannel);
    onEvent(ctl, &uTandrel::EventP2PEditCardToAllChannel, index,
            &frmPellix::OnTandrelEventP2PEditCardToAllChannel);
    onEvent(ctl, &uTandrel::EventP2PEditCardToAllChannelVemra, index,
            &frmPellix::OnTandrelEventP2PEditCardToAllChannelVemra);
    onEvent(ctl, &uTandrel::EventP2PGetCardAtAllChannel, index,
            &frmPellix::OnTandrelEventP2PGetCardAtAllChannel);
    onEvent(ctl, &uTandrel::EventP2PAddCardsBlockToAllChannel, index,
            &frmPellix::OnTandrelEventP2PAddCardsBlockToAllChannel);
    onEvent(ctl, &uTandrel::EventP2PEditCardsBlockToAllChannel, index,
            &frmPellix::OnTandrelEventP2PEditCardsBlockToAllChannel);
    onEvent(ctl, &uTandrel::EventTimer, index, &frmPellix::OnTandrelEventTimer);
}

// ---- the answer handler's common steps -----------------------------------------------------

// An answer from another sender than the row's terminal is shown, but the row's test and
// its retry timer are left to the terminal's own answers: a later command sends from them.

void frmPellix::cardAnswerShow(int index, const QString &text)
{
    // Row 0 holds the headings, so a control's row starts at 1. The timer stops first, so a
    // pending time-out cannot fire while the answer is being worked on.
    if (uTandrel *ctl = tandrel(index); ctl && index >= 1 && senderIsRegistered(index))
        ctl->setTimerEnable(false);
    showRowResult(index, text);
}

// Moves the row's test forward by one answer and tells whether it goes on. True does not promise a
// card: a row holding typed text returns true with card empty, and the caller must check both.
// Example: a row with 100 and step 1 holds 101 afterwards, and card is 101.
bool frmPellix::cardAnswerAdvance(int index, qint32 step, bool mayRandom,
                                  std::optional<qint32> &card)
{
    card.reset();
    // The upper bound matters for an answer that arrives after rows were removed: its index may
    // then lie behind the last row.
    if (index < 1 || index >= VSGridDEV->rows() || !tandrel(index) || !senderIsRegistered(index))
        return false;
    // A start cell that holds no readable time leaves the elapsed-time label as it was.
    if (const auto start = evh::CellDateTime(VSGridDEV->textMatrix(index, colTestStart)))
        m_p.card->labTestTimer->setText(evh::TestTimerText(start->secsTo(QDateTime::currentDateTime())));

    const bool testOn = widgets::ticked(m_p.card->chkTestAddNo);
    // A test card that holds no number (a typed text) is not advanced.
    const std::optional<qint32> current = evh::RowDataCard(VSGridDEV->rowData(index));
    // The step is taken before chkTestSTOP is looked at below, so the answer that meets a stop
    // still moves the row's card on.
    if (testOn && current)
        VSGridDEV->setRowData(index, evh::NextCard(*current, step));
    VSGridDEV->setTextMatrix(index, colTestCard, VSGridDEV->rowData(index).toString());

    if (!testOn || widgets::ticked(m_p.card->chkTestSTOP))
        return false;
    // The random number replaces the stepped one in the row data, so the next answer steps from it
    // before another is drawn.
    if (mayRandom && widgets::ticked(m_p.card->chkRnd))
        VSGridDEV->setRowData(index, RandomBetween(0, 65534));
    // Read again, since the step or the random choice may have changed the row data after current
    // was taken.
    card = evh::RowDataCard(VSGridDEV->rowData(index));
    return true;
}

// Arms the time-out, then sends. The order counts: a handler that runs from within send, such as
// the one for a failed send, can still turn the timer off; started afterwards, the timer would
// undo that.
void frmPellix::cardAnswerResend(int index, const QString &tag,
                                 const std::function<void(uTandrel &)> &send)
{
    uTandrel *ctl = tandrel(index);
    if (!ctl)
        return;
    ctl->setTimerTag(tag);
    ctl->setTimerEnable(true);
    send(*ctl);
}

// Common path of the handlers that repeat a command for a single card. tagParts and send receive
// the same number, so the card named in the tag is the card sent.
void frmPellix::cardAnswerNext(int index, bool mayRandom, const QString &method,
                               const std::function<QStringList(qint32 card)> &tagParts,
                               const std::function<void(uTandrel &, qint32 card)> &send)
{
    std::optional<qint32> card;
    // The second test catches the row with typed text, where the test counts as running but there
    // is no number to send.
    if (!cardAnswerAdvance(index, 1, mayRandom, card) || !card)
        return;
    const qint32 c = *card;
    // Capturing by reference is sound here because cardAnswerResend calls the function before it
    // returns and does not keep it.
    cardAnswerResend(index, evh::RetryTag(method, tagParts(c)), [&](uTandrel &t) { send(t, c); });
}

// ---- the nine answers ---------------------------------------------------------------------

void frmPellix::OnTandrelEventP2PAddCardToChannelNo(int index, int ChannelNo, int CardID,
                                                    const QString &PurviewTimes, int Purview)
{
    cardAnswerShow(index, evh::ChannelCardAnswerText(ChannelNo, CardID, PurviewTimes, Purview));
    // The answer reports the time-zone byte in hexadecimal; the add reads decimal (10 to 15
    // would not be read at all). The tag carries what is sent, so a re-send matches it.
    const QString times = cards::AddTimeZoneTextFromAnswer(PurviewTimes);
    cardAnswerNext(
        index, false, QStringLiteral("DEVP2P_AddCardToChannelNo"),
        [&](qint32 card) {
            // On a time-out these parts come back from RetryCallFromTag as channel, card, times
            // and purview, so their order belongs to the tag's format.
            return QStringList{QString::number(ChannelNo), QString::number(card), times,
                               QString::number(Purview)};
        },
        [&](uTandrel &c, qint32 card) {
            c.DEVP2P_AddCardToChannelNo(ChannelNo, card, times, Purview);
        });
}

// The one handler that lets chkRnd choose the next card. CardID from the answer is used for the
// display only; the card to send comes from the row. The time text goes back as it was answered,
// without the conversion made for the add.
void frmPellix::OnTandrelEventP2PEditCardAtChannelNo(int index, int ChannelNo, int CardID,
                                                     const QString &PurviewTimes, int Purview)
{
    cardAnswerShow(index, evh::ChannelCardAnswerText(ChannelNo, CardID, PurviewTimes, Purview));
    cardAnswerNext(
        index, true, QStringLiteral("DEVP2P_EditCardAtChannelNo"),
        [&](qint32 card) {
            return QStringList{QString::number(ChannelNo), QString::number(card), PurviewTimes,
                               QString::number(Purview)};
        },
        [&](uTandrel &c, qint32 card) {
            c.DEVP2P_EditCardAtChannelNo(ChannelNo, card, PurviewTimes, Purview);
        });
}

// A read changes nothing on the terminal, so channel and card are enough for both the command and
// its tag.
void frmPellix::OnTandrelEventP2PGetCardAtChannelNo(int index, int ChannelNo, int CardID,
                                                    const QString &PurviewTimes, int Purview)
{
    cardAnswerShow(index, evh::ChannelCardAnswerText(ChannelNo, CardID, PurviewTimes, Purview));
    cardAnswerNext(
        index, false, QStringLiteral("DEVP2P_GetCardAtChannelNo"),
        [&](qint32 card) { return QStringList{QString::number(ChannelNo), QString::number(card)}; },
        [&](uTandrel &c, qint32 card) { c.DEVP2P_GetCardAtChannelNo(ChannelNo, card); });
}

void frmPellix::OnTandrelEventP2PAddCardToAllChannel(int index, int CardID,
                                                     const QString &AllPurviewTimes,
                                                     int AllPurviews)
{
    cardAnswerShow(index, evh::AllChannelAnswerText(CardID, AllPurviewTimes, AllPurviews));
    cardAnswerNext(
        index, false, QStringLiteral("DEVP2P_AddCardToAllChannel"),
        [&](qint32 card) {
            return QStringList{QString::number(card), AllPurviewTimes, QString::number(AllPurviews)};
        },
        [&](uTandrel &c, qint32 card) { c.DEVP2P_AddCardToAllChannel(card, AllPurviewTimes, 255); });
}

void frmPellix::OnTandrelEventP2PEditCardToAllChannel(int index, int CardID,
                                                      const QString &AllPurviewTimes,
                                                      int AllPurviews)
{
    cardAnswerShow(index, evh::AllChannelAnswerText(CardID, AllPurviewTimes, AllPurviews));
    cardAnswerNext(
        index, false, QStringLiteral("DEVP2P_EditCardToAllChannel"),
        [&](qint32 card) {
            return QStringList{QString::number(card), AllPurviewTimes, QString::number(AllPurviews)};
        },
        [&](uTandrel &c, qint32 card) { c.DEVP2P_EditCardToAllChannel(card, AllPurviewTimes, 255); });
}

// Name and second text are carried over unchanged from card to card, so a running test writes the
// same pair to each following number.
void frmPellix::OnTandrelEventP2PEditCardToAllChannelVemra(int index, int CardID,
                                                           const QString &TheName,
                                                           const QString &TheOneLife,
                                                           int AllPurviews)
{
    Q_UNUSED(AllPurviews);
    cardAnswerShow(index, evh::VemraAnswerText(CardID, TheName, TheOneLife));
    cardAnswerNext(
        index, false, QStringLiteral("DEVP2P_EditCardToAllChannelVemra"),
        [&](qint32 card) { return QStringList{QString::number(card), TheName, TheOneLife}; },
        [&](uTandrel &c, qint32 card) {
            c.DEVP2P_EditCardToAllChannelVemra(card, TheName, TheOneLife, 0);
        });
}

// The grid is filled before the next read goes out, so it shows this answer's bits whether the
// test continues or ends here.
void frmPellix::OnTandrelEventP2PGetCardAtAllChannel(int index, int CardID,
                                                     const QString &AllPurviewTimes,
                                                     int AllPurviews)
{
    cardAnswerShow(index, evh::AllChannelAnswerText(CardID, AllPurviewTimes, AllPurviews));
    // The block read shows its result here, test or no test; the batch download sends the
    // grid, so only the row's terminal fills it.
    if (senderIsRegistered(index))
        m_p.blacklist->fillBitGrid(AllPurviewTimes);
    cardAnswerNext(
        index, false, QStringLiteral("DEVP2P_GetCardAtAllChannel"),
        [](qint32 card) { return QStringList{QString::number(card)}; },
        [](uTandrel &c, qint32 card) { c.DEVP2P_GetCardAtAllChannel(card); });
}

// Shared by the add and the edit of a block, which differ only in the method name and the command
// called. The lists come from the answer and not from the row, so the sequence continues from what
// the terminal confirmed.
void frmPellix::cardBlockAnswer(int index, bool add, const QList<int> &CardID,
                                const QStringList &AllPurviewTimes, const QList<int> &AllPurviews)
{
    cardAnswerShow(index, QStringLiteral("操作成功！"));
    // The row's card steps by 5 but the next block follows the block just confirmed.
    std::optional<qint32> card;
    // Used for its verdict and its side effects on the row: a row card of 100 becomes 105, but the
    // number returned in card is not sent.
    if (!cardAnswerAdvance(index, 5, false, card))
        return;
    // The tag below reads the first entry of each list, and at(0) on an empty list is not allowed.
    // Leaving here ends the test, as the timer is already off.
    if (CardID.isEmpty() || AllPurviewTimes.isEmpty() || AllPurviews.isEmpty())
        return;
    const QString method = add ? QStringLiteral("DEVP2P_AddCardsBlockToAllChannel")
                               : QStringLiteral("DEVP2P_EditCardsBlockToAllChannel");
    const QString tag = evh::RetryTag(method, {QString::number(CardID.at(0)), AllPurviewTimes.at(0),
                                               QString::number(AllPurviews.at(0))});
    // Each card moves on by the block's length of five: 10, 11, 12, 13, 14 is followed by 15, 16,
    // 17, 18, 19. The time texts and purviews are reused as answered.
    QList<int> next;
    for (int c : CardID)
        next.append(evh::NextCard(c, 5));
    cardAnswerResend(index, tag, [&](uTandrel &c) {
        if (add)
            c.DEVP2P_AddCardsBlockToAllChannel(next, AllPurviewTimes, AllPurviews);
        else
            c.DEVP2P_EditCardsBlockToAllChannel(next, AllPurviewTimes, AllPurviews);
    });
}

void frmPellix::OnTandrelEventP2PAddCardsBlockToAllChannel(int index, const QList<int> &CardID,
                                                           const QStringList &AllPurviewTimes,
                                                           const QList<int> &AllPurviews)
{
    cardBlockAnswer(index, true, CardID, AllPurviewTimes, AllPurviews);
}

void frmPellix::OnTandrelEventP2PEditCardsBlockToAllChannel(int index, const QList<int> &CardID,
                                                            const QStringList &AllPurviewTimes,
                                                            const QList<int> &AllPurviews)
{
    cardBlockAnswer(index, false, CardID, AllPurviewTimes, AllPurviews);
}

// ---- time-out ----------------------------------------------------------------------------

void frmPellix::OnTandrelEventTimer(int index, const QString &vTag)
{
    uTandrel *ctl = tandrel(index);
    if (!ctl || index < 1)
        return;
    // Off first, so that a time-out which ends in one of the returns below does not come again. It
    // is switched on once more only when a command really goes out.
    ctl->setTimerEnable(false);
    const evh::RetryCall call = evh::RetryCallFromTag(vTag);
    // The beep marks every time-out of a valid row, also when the test has been stopped and
    // nothing is sent again.
    pbeep::beep();
    // The same two ticks that cardAnswerAdvance asks for, so a test stopped while a command was
    // pending is not revived by its time-out.
    if (widgets::ticked(m_p.card->chkTestSTOP) || !widgets::ticked(m_p.card->chkTestAddNo))
        return;
    // A tag that names no repeated command, or a part that holds no number: nothing is sent.
    if (call.kind == evh::RetryCall::None)
        return;
    // Started before the command, as in cardAnswerResend. No new tag is set, because the command
    // sent is the one the tag describes; the card in the row is not advanced either.
    ctl->setTimerEnable(true);
    switch (call.kind) {
    case evh::RetryCall::AddCardToChannelNo:
        ctl->DEVP2P_AddCardToChannelNo(call.channel, call.card, call.times, call.purview);
        break;
    case evh::RetryCall::EditCardAtChannelNo:
        ctl->DEVP2P_EditCardAtChannelNo(call.channel, call.card, call.times, call.purview);
        break;
    case evh::RetryCall::GetCardAtChannelNo:
        ctl->DEVP2P_GetCardAtChannelNo(call.channel, call.card);
        break;
    case evh::RetryCall::AddCardToAllChannel:
        ctl->DEVP2P_AddCardToAllChannel(call.card, call.times, call.purview);
        break;
    case evh::RetryCall::EditCardToAllChannel:
        ctl->DEVP2P_EditCardToAllChannel(call.card, call.times, call.purview);
        break;
    case evh::RetryCall::GetCardAtAllChannel:
        ctl->DEVP2P_GetCardAtAllChannel(call.card);
        break;
    case evh::RetryCall::AddCardsBlockToAllChannel:
        ctl->DEVP2P_AddCardsBlockToAllChannel(call.cards, call.timesList, call.purviews);
        break;
    case evh::RetryCall::EditCardsBlockToAllChannel:
        ctl->DEVP2P_EditCardsBlockToAllChannel(call.cards, call.timesList, call.purviews);
        break;
    // Already left above; the case keeps the switch complete, so a compiler can warn when a new
    // kind is added without a branch.
    case evh::RetryCall::None:
        break;
    }
}
