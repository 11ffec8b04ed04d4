#include "platform/UdpSocket.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QPointer>
#include <QUdpSocket>

namespace {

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
        address = QHostAddress(localIp.trimmed());
        if (address.protocol() != QAbstractSocket::IPv4Protocol)
            throw SocketError{ErrAddressNotAvailable, objectName(),
                              QStringLiteral("Address not available: %1").arg(localIp)};
    }

    auto *sock = new QUdpSocket(this);
    // No ShareAddress/ReuseAddressHint: a taken port must fail, as it does on the
    // terminals' original platform.
    if (!sock->bind(address, quint16(localPort), QAbstractSocket::DontShareAddress)) {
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

void UdpSocket::close()
{
    if (m_socket) {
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
    if (port < 0 || port > 65535)
        throw SocketError{ErrInvalidArgument, objectName(), QStringLiteral("Invalid port")};
    m_remotePort = port;
}

void UdpSocket::sendData(const QString &text)
{
    const QHostAddress to(m_remoteHost.trimmed());
    if (to.protocol() != QAbstractSocket::IPv4Protocol)
        throw SocketError{ErrHostNotFound, objectName(),
                          QStringLiteral("Host not found: %1").arg(m_remoteHost)};
    if (m_remotePort <= 0)
        throw SocketError{ErrAddressNotAvailable, objectName(),
                          QStringLiteral("Address not available: port %1").arg(m_remotePort)};
    if (!m_socket) {
        // Like the original control, a send on an unbound socket binds it implicitly.
        bind(0, QString());
    }
    QNetworkDatagram datagram(text.toLatin1(), to, quint16(m_remotePort));
    m_sending = true;
    const qint64 written = m_socket->writeDatagram(datagram);
    m_sending = false;
    if (written < 0)
        throw lastSocketError();
}

QString UdpSocket::getData() const
{
    if (m_hasError)
        throw m_error;
    return QString::fromLatin1(m_data);
}

QString UdpSocket::localIP() const
{
    return m_localIp;
}

int UdpSocket::localPort() const
{
    return m_socket ? int(m_socket->localPort()) : 0;
}

bool UdpSocket::keep(const QNetworkDatagram &) const
{
    return true;
}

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
    while (self && sock && sock == m_socket && sock->hasPendingDatagrams()) {
        const QNetworkDatagram d = sock->receiveDatagram();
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

void UdpSocket::injectDatagram(const QByteArray &bytes, const QString &senderIp, int senderPort)
{
    deliver(bytes, senderIp, senderPort);
}

void UdpSocket::injectError(int number, const QString &description)
{
    deliverError({number, objectName(), description});
}
