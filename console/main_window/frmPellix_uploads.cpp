// Uploaded records, heartbeats, status and card reports: stored, acknowledged, shown.

#include "console/main_window/frmPellix.h"

#include <QHostAddress>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>

#include "console/main_window/CardPanel.h"
#include "console/main_window/EventHelpers.h"
#include "console/store/UploadBatch.h"
#include "console/store/modADO.h"
#include "platform/UdpSocket.h"

// The index passed with each connection is both the control's number and its row in VSGridDEV, so
// a handler gets from an event to its row without a search.
void frmPellix::wireEventsUploads(uTandrel *ctl, int index)
{
    onEvent(ctl, &uTandrel::EventP2PAutoGetAccessRecord, index,
            &frmPellix::OnTandrelEventP2PAutoGetAccessRecord);
    onEvent(ctl, &uTandrel::EventP2PAutoGetPosRecord, index,
            &frmPellix::OnTandrelEventP2PAutoGetPosRecord);
    onEvent(ctl, &uTandrel::EventP2PAutoGetPosTimesRecord, index,
            &frmPellix::OnTandrelEventP2PAutoGetPosTimesRecord);
    onEvent(ctl, &uTandrel::EventP2PAutoGetHeartBeat, index,
            &frmPellix::OnTandrelEventP2PAutoGetHeartBeat);
    onEvent(ctl, &uTandrel::EventP2PAutoGetStatus, index,
            &frmPellix::OnTandrelEventP2PAutoGetStatus);
    onEvent(ctl, &uTandrel::EventP2PAutoMCCard, index, &frmPellix::OnTandrelEventP2PAutoMCCard);
    // Connected after the element's own receive handler: runs once it has handled a datagram
    // (and acknowledged a status report).
    connect(ctl->WinsockP2P(), &UdpSocket::dataArrival, this, [this, index] { afterDatagram(index); });
}

// ---- who may upload --------------------------------------------------------------------

namespace {

// Tolerant conversion lets an IPv4 address equal its IPv4-mapped IPv6 form, which a text
// comparison would miss. If either text does not parse, the trimmed texts are compared, so two
// empty texts count as equal; callers therefore check that the row's address is not empty first.
bool sameAddress(const QString &a, const QString &b)
{
    const QHostAddress x(a.trimmed()), y(b.trimmed());
    if (!x.isNull() && !y.isNull())
        return x.isEqual(y, QHostAddress::TolerantConversion);
    return a.trimmed() == b.trimmed();
}

// One normal form for the grid, the lookup table and the sender: " ab12 " becomes "AB12".
// Separators inside the text are kept, so both sides must write them alike.
QString macKey(const QString &mac)
{
    return mac.trimmed().toUpper();
}

} // namespace

// MAC and IP must both match the control's own row. Row 0 holds the headings, hence the lower
// bound of 1, and a row lacking either value matches nobody.
bool frmPellix::senderIsRegistered(int index) const
{
    const uTandrel *ctl = tandrel(index);
    if (!ctl || index < 1 || index >= VSGridDEV->rows())
        return false;
    const QString rowIp = VSGridDEV->textMatrix(index, colIP).trimmed();
    const QString rowMac = macKey(VSGridDEV->textMatrix(index, colMAC));
    return !rowIp.isEmpty() && !rowMac.isEmpty()
        && macKey(ctl->sockRemoteMAC().toString()) == rowMac
        && sameAddress(ctl->sockRemoteIP().toString(), rowIp);
}

// Finds a row other than index that carries both this MAC and this IP. Returns 0 for none, which
// cannot be mistaken for a row because the table is filled from row 1 on.
int frmPellix::registeredRowOf(int index, const QString &ip, const QString &mac)
{
    // Looked up by MAC: a flood of forged datagrams must not cost a pass over every row each.
    if (!m_rowsByMacBuilt) {
        m_rowsByMac.clear();
        for (int r = 1; r < VSGridDEV->rows(); ++r)
            m_rowsByMac.insert(macKey(VSGridDEV->textMatrix(r, colMAC)), r);
        m_rowsByMacBuilt = true;
    }
    const QString key = macKey(mac);
    if (key.isEmpty())
        return 0;
    int found = 0;
    // Several rows may hold the same MAC, so every entry under the key is looked at before
    // deciding.
    for (auto it = m_rowsByMac.constFind(key); it != m_rowsByMac.cend() && it.key() == key; ++it) {
        const int r = it.value();
        // The table can be older than the grid. A row that has since gone or taken another MAC is
        // skipped here, while a MAC entered after the build is found only once m_rowsByMacBuilt
        // has been reset.
        if (r == index || r >= VSGridDEV->rows()
            || macKey(VSGridDEV->textMatrix(r, colMAC)) != key)
            continue;
        const QString rowIp = VSGridDEV->textMatrix(r, colIP).trimmed();
        // Entries do not come in a promised row order, so the lowest row is kept: if rows 7 and 3
        // both match, the result is 3.
        if (!rowIp.isEmpty() && sameAddress(ip, rowIp) && (found == 0 || r < found))
            found = r;
    }
    return found;
}

// The gate in front of every upload handler. Besides answering yes or no it leaves a red note for
// a refused sender, so callers just return on false. The control's own row is tried first, because
// that test needs no table.
bool frmPellix::fromRegisteredTerminal(int index)
{
    if (senderIsRegistered(index))
        return true;
    uTandrel *ctl = tandrel(index);
    if (!ctl || index < 1 || index >= VSGridDEV->rows())
        return false;
    const QString senderIp = ctl->sockRemoteIP().toString();
    const QString senderMac = ctl->sockRemoteMAC().toString();
    if (const int owner = registeredRowOf(index, senderIp, senderMac)) {
        // Another row's terminal reports to this row's PC port: that row says so, this row
        // keeps its text.
        VSGridDEV->setCellForeColor(owner, colMessage, kColorRed);
        VSGridDEV->setTextMatrix(owner, colMessage,
                                 QString::fromUtf8(kOtherRowPortText)
                                     .arg(index)
                                     .arg(VSGridDEV->textMatrix(index, colPCPort).trimmed()));
        return false;
    }
    // A row without an IP can never match, so its note says that the address is missing instead of
    // calling the sender unregistered. Both texts take the sender's IP and MAC.
    const bool noAddress = VSGridDEV->textMatrix(index, colIP).trimmed().isEmpty();
    VSGridDEV->setCellForeColor(index, colMessage, kColorRed);
    VSGridDEV->setTextMatrix(index, colMessage,
                             QString::fromUtf8(noAddress ? kNoAddressText : kUnregisteredSenderText)
                                 .arg(senderIp, senderMac));
    return false;
}

// ---- answers ----------------------------------------------------------------------------

frmPellix::Sender frmPellix::senderOf(const uTandrel &ctl)
{
    // A copy by value, taken while the datagram is still the current one, so that an answer can be
    // sent after the control has received others.
    return {ctl.sockRemoteIP().toString(), ctl.sockRemotePort(), ctl.sockRemoteMAC().toString()};
}

// Points the control at the given sender for the length of one send call, then puts the earlier
// destination back.
void frmPellix::answerTo(uTandrel &ctl, const Sender &sender,
                         const std::function<void(uTandrel &)> &send)
{
    const UdpSocket &socket = *ctl.WinsockP2P();
    // The destination is read from the socket, since the control's sockRemoteIP() is what
    // senderOf() takes as the source of the last datagram.
    const QString host = socket.remoteHost();
    const int port = socket.remotePort();
    // An answer given after other frames arrived (a record acknowledged once stored) still
    // carries its own sender's MAC; an answer given at once leaves the MACs alone.
    const bool otherMac = ctl.lastMac() != sender.mac;
    const QString mac = ctl.remoteMac();
    // A scope guard puts the destination back even when send throws; otherwise later requests of
    // this control would go to the sender just answered.
    const auto restore = qScopeGuard([&] {
        ctl.setSockRemoteIP(host);
        ctl.setSockRemotePort(port);
        if (otherMac)
            ctl.setSockRemoteMAC(mac);
    });
    ctl.setSockRemoteIP(sender.ip);
    ctl.setSockRemotePort(sender.port);
    if (otherMac)
        ctl.setSockRemoteMAC(sender.mac);
    send(ctl);
}

// Empties the control's remote MAC for the rest of this datagram. afterDatagram() puts the saved
// one back, which is why it has to run after the control's own receive handler.
void frmPellix::withholdStatusAcknowledgement(int index)
{
    uTandrel *ctl = tandrel(index);
    if (!ctl || index < 1)
        return;
    // The first saved value is kept: a second call before afterDatagram() would otherwise save the
    // empty MAC and lose the real one.
    if (!m_macAfterDatagram.contains(index))
        m_macAfterDatagram.insert(index, ctl->remoteMac());
    ctl->setSockRemoteMAC(QString());
}

void frmPellix::afterDatagram(int index)
{
    if (m_macAfterDatagram.isEmpty())
        return;
    const auto it = m_macAfterDatagram.constFind(index);
    if (it == m_macAfterDatagram.cend())
        return;
    // Copied before the erase, which invalidates the iterator. The entry is removed first, so it
    // is gone even if setting the MAC fails.
    const QString mac = it.value();
    m_macAfterDatagram.erase(it);
    if (uTandrel *ctl = tandrel(index))
        guard([&] { ctl->setSockRemoteMAC(mac); }, index);
}

// ---- records ----------------------------------------------------------------------------

void frmPellix::keepStoreFailureShown(int row)
{
    // m_storeFailures holds, by row, the text of a store failure that is still open. Handlers that
    // write or recolour the message cell call this afterwards, so that the failure stays visible;
    // without an entry nothing changes.
    const auto it = m_storeFailures.constFind(row);
    if (it == m_storeFailures.cend() || row < 1 || row >= VSGridDEV->rows())
        return;
    VSGridDEV->setCellForeColor(row, colMessage, kColorRed);
    VSGridDEV->setTextMatrix(row, colMessage, *it);
}

// True means that the record was queued, not that it was stored. The acknowledgement is sent from
// the first callback, after storing; the second callback sends none.
bool frmPellix::storeAndAcknowledge(int index, int RecordIndex)
{
    uTandrel *ctl = tandrel(index);
    if (!ctl || index < 1)
        return false;
    // Read before the next call, which may cover the cell with a failure text. The success
    // callback shows this text again once the failure is over, so callers must show the record
    // first.
    const QString recordText = VSGridDEV->textMatrix(index, colMessage);
    keepStoreFailureShown(index);
    // The terminal deletes what it sees acknowledged: a record that is not stored must not be.
    const Sender sender = senderOf(*ctl);
    // The control may be destroyed while the record waits in the queue; the callbacks then find a
    // null pointer and stop.
    const QPointer<uTandrel> target(ctl);
    // Resends are recognised per registered terminal.
    const QString source = VSGridDEV->textMatrix(index, colMAC).trimmed().toUpper()
                           + QLatin1Char('@') + VSGridDEV->textMatrix(index, colIP).trimmed();
    m_uploads->enqueue(
        source, ctl->sockUDPData().toString(),
        [this, target, sender, index, RecordIndex, recordText] {
            if (!target)
                return;
            guard(
                [&] {
                    // RecordIndex names the record being acknowledged, and the sender saved on
                    // arrival is used, not whoever sent the latest datagram.
                    answerTo(*target, sender,
                             [&](uTandrel &c) { c.DEVP2P_AutoGetPosRecordOK(RecordIndex); });
                },
                index);
            // A store failure shown in the row ends with this store.
            if (m_storeFailures.remove(index))
                showRowResult(index, recordText);
        },
        [this, target, index](StoreFault fault, const QString &why) {
            // Rows built anew since the record arrived belong to other controls.
            if (!target || index >= VSGridDEV->rows())
                return;
            const QString text = evh::StoreFailureText(fault);
            // Entered before keepStoreFailureShown(), which reads the text from this table.
            m_storeFailures.insert(index, text);
            keepStoreFailureShown(index);
            showHint(QStringLiteral("第%1行设备：%2（%3）").arg(index).arg(text, why));
        });
    return true;
}

void frmPellix::OnTandrelEventP2PAutoGetAccessRecord(int index, int ChannelNo, int CardID,
                                                     const QString &DateTime, int CardST,
                                                     int RecordIndex, int RecordNo)
{
    // Tested before anything else, so that a refused sender changes neither the card box nor the
    // store.
    if (!fromRegisteredTerminal(index))
        return;
    const QString card = evh::AccessCardText(CardID);
    m_p.card->txtCard->setText(card);
    // Shown before storing, because storeAndAcknowledge() picks up the row's message text.
    showRowResult(index, evh::AccessRecordText(ChannelNo, card, DateTime, CardST, RecordNo));
    storeAndAcknowledge(index, RecordIndex);
}

void frmPellix::OnTandrelEventP2PAutoGetPosRecord(int index, int ChannelNo, int CardID,
                                                  const QString &DateTime, int CardST, int Account,
                                                  int PosPay, int PosNo, int OperateID,
                                                  int RecordIndex, int RecordNo)
{
    if (!fromRegisteredTerminal(index))
        return;
    Q_UNUSED(OperateID);
    Q_UNUSED(RecordNo);
    m_p.card->txtCard->setText(evh::UnsignedCardText(CardID));
    showRowResult(index, evh::PosRecordText(ChannelNo, CardID, DateTime, CardST, Account, PosPay,
                                            PosNo));
    storeAndAcknowledge(index, RecordIndex);
}

void frmPellix::OnTandrelEventP2PAutoGetPosTimesRecord(int index, int ChannelNo, int CardID,
                                                       const QString &DateTime, int CardST,
                                                       const QString &DateTimeE, int PosTimesPay,
                                                       int PosNo, int OperateID, int RecordIndex,
                                                       int RecordNo)
{
    if (!fromRegisteredTerminal(index))
        return;
    Q_UNUSED(PosNo);
    Q_UNUSED(OperateID);
    Q_UNUSED(RecordNo);
    m_p.card->txtCard->setText(evh::UnsignedCardText(CardID));
    showRowResult(index, evh::PosTimesRecordText(ChannelNo, CardID, DateTime, CardST, DateTimeE,
                                                 PosTimesPay));
    storeAndAcknowledge(index, RecordIndex);
}

// ---- heartbeats and reports ----------------------------------------------------------------

void frmPellix::OnTandrelEventP2PAutoGetHeartBeat(int index, int ST1, int ST2, int NewRecords,
                                                  const QString &DateTime)
{
    if (!fromRegisteredTerminal(index))
        return;
    Q_UNUSED(NewRecords);
    // Answered first, whatever the window's switches.
    if (uTandrel *ctl = tandrel(index); ctl && index >= 1)
        guard(
            [ctl] {
                answerTo(*ctl, senderOf(*ctl),
                         [](uTandrel &c) { c.DEVP2P_GetHeartBeatOK(QStringLiteral("OK")); });
            },
            index);
    if (index >= 1 && index < VSGridDEV->rows()) {
        VSGridDEV->setCellForeColor(index, colOnline, kColorBlue);
        VSGridDEV->setTextMatrix(index, colOnline, QStringLiteral("在线"));
    }
    showHint(evh::HeartBeatText(ST1, ST2, DateTime));
}

void frmPellix::OnTandrelEventP2PAutoGetStatus(int index, int ST1, int ST2, int ST3, int ST4,
                                               const QString &DateTime)
{
    // The control acknowledges the report itself once this returns. A report from another
    // sender leaves its note and is not acknowledged: the acknowledgement would carry the
    // sender's bytes to the registered terminal.
    if (!fromRegisteredTerminal(index)) {
        // Returning alone would not be enough, since the control acknowledges by itself after this
        // handler.
        withholdStatusAcknowledgement(index);
        return;
    }
    if (index >= 1 && index < VSGridDEV->rows()) {
        VSGridDEV->setCellForeColor(index, colMessage, kColorBlue);
        VSGridDEV->setCellForeColor(index, colTestStart, kColorBlue);
        VSGridDEV->setTextMatrix(index, colOnline, QStringLiteral("在线"));
    }
    // The message cell has just been turned blue; an open store failure gets its red and its text
    // back.
    keepStoreFailureShown(index);
    showHint(evh::StatusReportText(ST1, ST2, ST3, ST4, DateTime));
}

void frmPellix::OnTandrelEventP2PAutoMCCard(int index, int ChannelNo, const QString &CardID,
                                            const QString &DateTime)
{
    if (!fromRegisteredTerminal(index))
        return;
    Q_UNUSED(ChannelNo);
    Q_UNUSED(DateTime);
    showRowResult(index, evh::MCCardText(CardID));
    // Called after showRowResult(), which would otherwise leave the card text over an open store
    // failure. This report is neither queued nor acknowledged here.
    keepStoreFailureShown(index);
}
