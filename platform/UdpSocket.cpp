/*
 * Wraps a QUdpSocket as an event-driven control that reports failures as thrown SocketError values
 * with Winsock numbers. Arriving datagrams go from onReadyRead through keep to deliver, which
 * stores bytes and sender and then raises dataArrival; refused connections take the same signal
 * through deliverError, and getData then throws. Sending goes through Qt, or through sendFromCard
 * once bindSetup has chosen a card. A nonzero m_cardIndex is what switches both directions to that
 * card, and close() resets it. Handlers run inside the signal and may close or delete the object,
 * so the delivery code checks what is left after each one.
 */
#include "platform/UdpSocket.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QPointer>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace {

// Errors without a case of their own become ErrInvalidArgument. sendFromCard maps errno to the
// same set of numbers, so callers see one numbering on both sending paths.
int winsockNumber(QAbstractSocket::SocketError e)
{
    switch (e) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::RemoteHostClosedError:
        return UdpSocket::ErrConnectionReset;
    case QAbstractSocket::AddressInUseError:
        return UdpSocket::ErrAddressInUse;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return UdpSocket::ErrAddressNotAvailable;
    case QAbstractSocket::DatagramTooLargeError:
        return UdpSocket::ErrMessageTooLong;
    case QAbstractSocket::NetworkError:
        return UdpSocket::ErrNetworkDown;
    case QAbstractSocket::SocketAccessError:
        return UdpSocket::ErrAccess;
    case QAbstractSocket::SocketResourceError:
        return UdpSocket::ErrNoBuffers;
    case QAbstractSocket::TemporaryError:
        return UdpSocket::ErrWouldBlock;
    case QAbstractSocket::HostNotFoundError:
        return UdpSocket::ErrHostNotFound;
    default:
        return UdpSocket::ErrInvalidArgument;
    }
}

// Dotted IPv4 text of an address (IPv4-mapped IPv6 included); the address text otherwise.
QString dotted(const QHostAddress &a)
{
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : a.toString();
}

} // namespace

UdpSocket::UdpSocket(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Winsock"));
}

UdpSocket::~UdpSocket() = default;

bool UdpSocket::isBound() const
{
    return m_socket && m_socket->state() == QAbstractSocket::BoundState;
}

// Needs an existing m_socket, which is used here without a test; the callers make sure of it.
SocketError UdpSocket::lastSocketError() const
{
    return {winsockNumber(m_socket->error()), objectName(), m_socket->errorString()};
}

void UdpSocket::bind(int localPort, const QString &localIp)
{
    if (isBound())
        throw SocketError{ErrInvalidState, objectName(),
                          QStringLiteral("Invalid operation at current state")};
    if (localPort < 0 || localPort > 65535)
        throw SocketError{ErrInvalidArgument, objectName(), QStringLiteral("Invalid port")};

    QHostAddress address(QHostAddress::AnyIPv4);
    if (!localIp.trimmed().isEmpty()) {
        // Parses the text without a name lookup: a host name leaves the protocol unknown and is
        // refused like an address that is not IPv4.
        address = QHostAddress(localIp.trimmed());
        if (address.protocol() != QAbstractSocket::IPv4Protocol)
            throw SocketError{ErrAddressNotAvailable, objectName(),
                              QStringLiteral("Address not available: %1").arg(localIp)};
    }

    // The new socket is bound before it replaces the old one, so a failed bind leaves m_socket and
    // m_localIp as they were.
    auto *sock = new QUdpSocket(this);
    // No ShareAddress/ReuseAddressHint: a taken port must fail, as it does on the
    // terminals' original platform.
    if (!sock->bind(address, quint16(localPort), QAbstractSocket::DontShareAddress)) {
        // Copied before the delete, since the number and text are read from the socket.
        const SocketError err{winsockNumber(sock->error()), objectName(), sock->errorString()};
        delete sock;
        throw err;
    }
    delete m_socket;
    m_socket = sock;
    m_localIp = dotted(m_socket->localAddress());
    connect(m_socket, &QUdpSocket::readyRead, this, &UdpSocket::onReadyRead);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &UdpSocket::onErrorOccurred);
}

void UdpSocket::bindSetup(int localPort, const QString &localIp)
{
    const QHostAddress address(localIp.trimmed());
    if (localIp.trimmed().isEmpty() || address == QHostAddress(QHostAddress::AnyIPv4)) {
        bind(localPort, localIp);
        return;
    }
    if (isBound())
        throw SocketError{ErrInvalidState, objectName(),
                          QStringLiteral("Invalid operation at current state")};
    if (address.protocol() != QAbstractSocket::IPv4Protocol)
        throw SocketError{ErrAddressNotAvailable, objectName(),
                          QStringLiteral("Address not available: %1").arg(localIp)};

    // The card that holds the address.
    int index = 0;
    // Stays 0 when the card's entry has no broadcast address; sendFromCard and keep test for that
    // 0 before they compare.
    quint32 broadcast = 0;
    const QList<QNetworkInterface> cards = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &card : cards) {
        for (const QNetworkAddressEntry &entry : card.addressEntries()) {
            if (entry.ip() == address) {
                index = card.index();
                broadcast = entry.broadcast().toIPv4Address();
            }
        }
    }
    // Interface indexes start at 1, so 0 means that no card holds the address.
    if (index <= 0)
        throw SocketError{ErrAddressNotAvailable, objectName(),
                          QStringLiteral("Address not available: %1").arg(localIp)};

    // The card fields are set after this succeeds, so a port that is taken leaves them untouched.
    // No event loop runs in between, so no datagram is delivered before the card filter is in
    // force.
    bind(localPort, QString());
    const int on = 1;
    ::setsockopt(int(m_socket->socketDescriptor()), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    m_cardIndex = index;
    m_cardAddress = address.toIPv4Address();
    m_cardBroadcast = broadcast;
    m_localIp = dotted(address);
}

void UdpSocket::close()
{
    m_cardIndex = 0;
    m_cardAddress = 0;
    m_cardBroadcast = 0;
    if (m_socket) {
        // Disconnected first, so that closing cannot call back into this object. The delete is
        // deferred because close() may be called from a dataArrival handler, while the socket's
        // own signal is still on the stack; the null m_socket then ends the loop in onReadyRead.
        m_socket->disconnect(this);
        m_socket->close();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_localIp.clear();
}

void UdpSocket::setRemoteHost(const QString &host)
{
    m_remoteHost = host;
}

void UdpSocket::setRemotePort(int port)
{
    // Port 0 is accepted here and refused later by sendData.
    if (port < 0 || port > 65535)
        throw SocketError{ErrInvalidArgument, objectName(), QStringLiteral("Invalid port")};
    m_remotePort = port;
}

void UdpSocket::sendData(const QByteArray &bytes)
{
    const QHostAddress to(m_remoteHost.trimmed());
    if (to.protocol() != QAbstractSocket::IPv4Protocol)
        throw SocketError{ErrHostNotFound, objectName(),
                          QStringLiteral("Host not found: %1").arg(m_remoteHost)};
    if (m_remotePort <= 0)
        throw SocketError{ErrAddressNotAvailable, objectName(),
                          QStringLiteral("Address not available: port %1").arg(m_remotePort)};
    // The implicit bind takes any free port on every address. After close() the card index is 0,
    // so such a send takes the plain path even if the socket was in set-up mode before.
    if (!m_socket) {
        // Like the original control, a send on an unbound socket binds it implicitly.
        bind(0, QString());
    }
    if (m_cardIndex > 0) {
        sendFromCard(bytes, to.toIPv4Address(), quint16(m_remotePort));
        return;
    }
    QNetworkDatagram datagram(bytes, to, quint16(m_remotePort));
    // A failing write can raise errorOccurred before it returns. The flag keeps onErrorOccurred
    // from raising dataArrival for an error that is thrown below.
    m_sending = true;
    const qint64 written = m_socket->writeDatagram(datagram);
    m_sending = false;
    if (written < 0)
        throw lastSocketError();
}

const QByteArray &UdpSocket::getData() const
{
    // The flag is set while deliverError raises its signal, so the error is thrown to a handler
    // that reads at that time.
    if (m_hasError)
        throw m_error;
    return m_data;
}

int UdpSocket::localPort() const
{
    return m_socket ? int(m_socket->localPort()) : 0;
}

void UdpSocket::sendFromCard(const QByteArray &bytes, quint32 to, quint16 port)
{
    sockaddr_in dst{};
    // Port and addresses are kept in host byte order in this class and are turned into network
    // order here.
    dst.sin_family = AF_INET;
    dst.sin_port = htons(port);
    dst.sin_addr.s_addr = htonl(to);

    iovec iov{const_cast<char *>(bytes.constData()), size_t(bytes.size())};
    msghdr msg{};
    msg.msg_name = &dst;
    msg.msg_namelen = sizeof dst;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;

    // The source address is the card's; a broadcast also leaves through the card's
    // interface, whatever the routes say.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr *c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    // Zeroed, so an interface index that is not set below leaves the choice of interface to the
    // routes.
    in_pktinfo info{};
    info.ipi_spec_dst.s_addr = htonl(m_cardAddress);
    if (to == 0xFFFFFFFFu || (m_cardBroadcast != 0 && to == m_cardBroadcast))
        info.ipi_ifindex = m_cardIndex;
    std::memcpy(CMSG_DATA(c), &info, sizeof info);

    const ssize_t sent = ::sendmsg(int(m_socket->socketDescriptor()), &msg, MSG_NOSIGNAL);
    if (sent == ssize_t(bytes.size()))
        return;
    // Saved at once, because later calls may change errno.
    const int e = errno;
    int number = ErrInvalidArgument;
    switch (e) {
    case EACCES: number = ErrAccess; break;
    case EMSGSIZE: number = ErrMessageTooLong; break;
    case ENOBUFS: case ENOMEM: number = ErrNoBuffers; break;
    case EAGAIN: number = ErrWouldBlock; break;
    case ENETDOWN: case ENETUNREACH: case EHOSTUNREACH: number = ErrNetworkDown; break;
    case ECONNREFUSED: number = ErrConnectionReset; break;
    case EADDRNOTAVAIL: number = ErrAddressNotAvailable; break;
    default: break;
    }
    throw SocketError{number, objectName(), QString::fromLocal8Bit(std::strerror(e))};
}

bool UdpSocket::keep(const QNetworkDatagram &datagram) const
{
    if (m_cardIndex <= 0)
        return true;
    // Only what arrived on the card: sent to its address, or broadcast on its interface.
    bool ok = false;
    // Fails when the datagram carries no IPv4 destination; it is then dropped, since its card
    // cannot be told.
    const quint32 dst = datagram.destinationAddress().toIPv4Address(&ok);
    if (!ok)
        return false;
    if (dst == m_cardAddress)
        return true;
    const bool broadcast = dst == 0xFFFFFFFFu || (m_cardBroadcast != 0 && dst == m_cardBroadcast);
    return broadcast && int(datagram.interfaceIndex()) == m_cardIndex;
}

// The fields are filled before the signal because directly connected handlers read them during it.
// Nothing is touched after the emit, as a handler may have deleted this object.
void UdpSocket::deliver(const QByteArray &bytes, const QString &ip, int port)
{
    m_data = bytes;
    m_senderIp = ip;
    m_senderPort = port;
    m_hasError = false;
    emit dataArrival(int(bytes.size()));
}

void UdpSocket::deliverError(const SocketError &error)
{
    m_data.clear();
    m_hasError = true;
    m_error = error;
    // Tells after the signal whether a handler has deleted this object; the flag is reset only if
    // it still exists.
    QPointer<UdpSocket> self(this);
    emit dataArrival(0);
    if (self)
        m_hasError = false;
}

void UdpSocket::onReadyRead()
{
    if (m_reading)
        return; // a handler that spins the event loop must not re-enter
    m_reading = true;
    QPointer<UdpSocket> self(this);
    QPointer<QUdpSocket> sock(m_socket);
    // Checked anew after each delivery: self for a deleted object, sock for a deleted socket, and
    // the comparison with m_socket for a close() or a new bind inside the handler. self comes
    // first because m_socket is a member.
    while (self && sock && sock == m_socket && sock->hasPendingDatagrams()) {
        const QNetworkDatagram d = sock->receiveDatagram();
        // A refused connection is passed on as a receive error; other failures end this round
        // without a signal.
        if (!d.isValid()) {
            if (sock->error() == QAbstractSocket::ConnectionRefusedError)
                deliverError(lastSocketError());
            break;
        }
        if (keep(d))
            deliver(d.data(), dotted(d.senderAddress()), d.senderPort());
    }
    if (self)
        m_reading = false;
}

void UdpSocket::onErrorOccurred()
{
    // A refused connection reported outside a read reaches the receive handler the way
    // the original control reports it: as an error while reading.
    // A failed send is reported by sendData itself.
    if (m_socket && m_socket->error() == QAbstractSocket::ConnectionRefusedError && !m_reading
        && !m_sending)
        deliverError(lastSocketError());
}

// Skips the card filter in keep() and needs no bound socket.
void UdpSocket::injectDatagram(const QByteArray &bytes, const QString &senderIp, int senderPort)
{
    deliver(bytes, senderIp, senderPort);
}

void UdpSocket::injectError(int number, const QString &description)
{
    deliverError({number, objectName(), description});
}
