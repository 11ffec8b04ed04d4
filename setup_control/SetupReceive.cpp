// The set-up control's receive path: every datagram that reaches its socket.

#include "setup_control/uCorvane.h"

#include "platform/UdpSocket.h"
#include "protocol/Frame.h"
#include "setup_control/uCorvaneReplies.h"

// The byte count from the signal is not used; the datagram itself tells whether there is anything
// to handle.
void uCorvane::OnWinsockDataArrival(int)
{
    try {
        const QByteArray datagram = m_socket->getData();
        if (datagram.isEmpty())
            return;
        // Our own broadcasts come back to us.
        if (m_socket->senderIP() == sockLocalIP())
            return;
        // Latin-1 turns each byte into one character, so binary content keeps its length in the
        // debug message and in txtReceiver.
        const QString text = QString::fromLatin1(datagram);
        if (DebugMe)
            emit EventDebugMe(QStringLiteral("%1(%2) <-- %3(%4): %5")
                                  .arg(sockLocalIP())
                                  .arg(m_socket->localPort())
                                  .arg(m_socket->senderIP())
                                  .arg(m_socket->senderPort())
                                  .arg(text));
        // Stored before the framing test, so txtReceiver also shows datagrams that are then
        // ignored as unframed.
        m_txtReceiver = text;
        if (!wire::ReceivedFrame::isFramed(datagram))
            return;
        const wire::ReceivedFrame frame = wire::ReceivedFrame::fromCharacter7(datagram);
        // The sender is recorded before dispatch so that an event handler reading sockRemoteIP,
        // sockRemotePort or sockRemoteMAC sees the terminal that answered. m_remoteMAC is left
        // alone and stays the target of requests.
        m_remoteIP = m_socket->senderIP();
        m_remotePort = m_socket->senderPort();
        m_lastMAC = frame.mac().toString();
        replies::dispatch(*this, corvane::replyTable(), frame);
    } catch (const SocketError &e) {
        // Other socket errors end here without an event.
        if (e.number == UdpSocket::ErrConnectionReset)
            emit EventError(UdpSocket::ErrConnectionReset, QStringLiteral("EventConnBreak"),
                            QStringLiteral("0"), QStringLiteral("DEV return Error ") + e.description);
    } catch (const wire::ConversionError &) {
        // An undecodable reply raises nothing.
    } catch (...) {
        // Nothing else reaches the host.
    }
}
