/*
 * Connects a host with terminals over a UDP socket and adds a timer of its own. Requests pass
 * through sendCommand to sockSendFrame, which frames, logs and sends them and reports failures as
 * EventError. Arriving datagrams pass through OnWinsockP2PDataArrival to receiveDatagram, which
 * checks and splits them, stores the sender and hands the frame to replies::dispatch. The stored
 * remote address is kept apart from the socket's target: the setters change both, a received frame
 * only the first. The timer and arrival slots let no exception into the event loop.
 */
#include "link/uTandrel.h"

#include "link/uTandrelDispatch.h"
#include "link/uTandrelReplies.h"
#include "platform/Beep.h"
#include "platform/UdpSocket.h"
#include "platform/Variants.h"
#include "protocol/Frame.h"

#include <QPointer>
#include <QTimer>

#include <optional>

namespace {

// Given to EventError for framing and sending failures alike; a handler tells them apart by number
// and source.
const QString kSendErrorName = QStringLiteral("EventUDPSendP2P");
const QString kSource = QStringLiteral("Tandrel");
// The sender's work buffer holds 1025 bytes: the request, the time and four FF bytes.
constexpr qsizetype kMaxRequestBytes = 1025 - 8;

[[noreturn]] void typeMismatch()
{
    throw CallError(CallError::TypeMismatch, QStringLiteral("Type mismatch"));
}

} // namespace

uTandrel::uTandrel(QObject *parent) : QObject(parent)
{
    // A static local is initialised once, so the dispatch table is registered by the first control
    // and not again by later ones.
    static const bool registered = [] {
        dispatch::registerTable(tandrel::dispatchTable());
        return true;
    }();
    Q_UNUSED(registered);

    // Socket and timer are children of the control, so Qt deletes them with it and the destructor
    // has nothing to do.
    m_socket = new UdpSocket(this);
    m_socket->setObjectName(QStringLiteral("WinsockP2P"));
    connect(m_socket, &UdpSocket::dataArrival, this, &uTandrel::OnWinsockP2PDataArrival);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("tmTimer"));
    connect(m_timer, &QTimer::timeout, this, &uTandrel::OnTmTimerTimer);
}

uTandrel::~uTandrel() = default;

// ---- timer ----

QVariant uTandrel::TimerEnable() const
{
    return m_timerEnabled;
}

void uTandrel::setTimerEnable(const QVariant &value)
{
    m_timerEnabled = variantToBoolean(value);
    applyTimer();
}

void uTandrel::setTimerInterval(int milliseconds)
{
    // Tested before storing, so a refused value leaves the old interval and the running timer as
    // they were.
    if (milliseconds < 0)
        throw CallError(CallError::InvalidArgument, QStringLiteral("Invalid property value"));
    m_timerInterval = milliseconds;
    applyTimer();
}

// QTimer::start begins the interval anew on a running timer, so setting either property, even to
// the same value, postpones the next tick.
void uTandrel::applyTimer()
{
    // Interval 0 keeps the timer enabled but silent, as the original timer does.
    if (m_timerEnabled && m_timerInterval > 0)
        m_timer->start(m_timerInterval);
    else
        m_timer->stop();
}

void uTandrel::OnTmTimerTimer()
{
    // Runs from the event loop: nothing may escape into it.
    try {
        emit EventTimer(m_timerTag);
    } catch (...) {
        pbeep::beep();
    }
}

// ---- socket properties ----

QString uTandrel::sockLocalIP() const
{
    return m_socket->localIP();
}

QVariant uTandrel::sockLocalPort() const
{
    return m_socket->localPort();
}

void uTandrel::setSockRemotePort(const QVariant &value)
{
    const int port = variantToInt32(value);
    // The socket takes the port first. If it refuses, the caller gets a CallError and the stored
    // port keeps its old value.
    try {
        m_socket->setRemotePort(port);
    } catch (const SocketError &e) {
        throw CallError(CallError::InvalidArgument, e.description);
    }
    m_storedRemotePort = port;
}

void uTandrel::setSockRemoteIP(const QVariant &value)
{
    // An invalid QVariant is let through and becomes an empty string; only a value that cannot be
    // turned into text is a type mismatch.
    if (value.isValid() && !value.canConvert<QString>())
        typeMismatch();
    const QString ip = value.toString();
    m_socket->setRemoteHost(ip);
    m_storedRemoteIP = ip;
}

void uTandrel::setSockRemoteMAC(const QVariant &value)
{
    if (value.isValid() && !value.canConvert<QString>())
        typeMismatch();
    strRemoteMAC = value.toString();
    // Both are set, so the value reads back at once. A received frame later replaces strLastMAC
    // and leaves strRemoteMAC alone.
    strLastMAC = strRemoteMAC;
}

bool uTandrel::sockBinds(int vPC_P2PLocalPort, const QString &vPC_LocatIP)
{
    // Any failure becomes false; its reason is not passed on.
    try {
        m_socket->bind(vPC_P2PLocalPort, vPC_LocatIP);
        return true;
    } catch (...) {
        return false;
    }
}

QVariant uTandrel::sockBindsClose()
{
    m_socket->close();
    return {};
}

bool uTandrel::CheckIPFormat(const QString &strIP, QByteArray &outIP)
{
    return enc::CheckIPFormat(strIP, outIP);
}

// ---- frame sender ----

void uTandrel::raiseSendError(int number, const QString &source, const QString &description)
{
    emit EventError(number, kSendErrorName, source, description);
}

void uTandrel::sockSendFrame(const QByteArray &request)
{
    QByteArray frame;
    try {
        frame = wire::requestFrame(request, kMaxRequestBytes);
    } catch (const CallError &e) {
        // A request that cannot be framed ends here, neither logged nor sent.
        raiseSendError(e.number, kSource, e.description);
        return;
    }
    // The log line goes out before the send, so a send that fails is logged too.
    if (DebugMe)
        emit EventDebugMe(m_socket->localIP() + QLatin1Char('(') + QString::number(m_socket->localPort())
                          + QLatin1String(") --> ") + m_socket->remoteHost() + QLatin1Char('(')
                          + QString::number(m_socket->remotePort()) + QLatin1String("): ")
                          + QLatin1StringView(frame));
    // Only a SocketError becomes an event; any other exception goes on to the caller.
    try {
        m_socket->sendData(frame);
    } catch (const SocketError &e) {
        raiseSendError(e.number, e.source, e.description);
    }
}

// OK means that the request was built and given to the sender. A failed send still returns OK and
// is reported through EventError, and the terminal's answer arrives later as an event of its own.
QString uTandrel::sendCommand(const BuiltRequest &r)
{
    if (r.isError())
        return r.errorText;
    sockSendFrame(r.bytes);
    return QStringLiteral("OK");
}

// ---- receive path ----

void uTandrel::OnWinsockP2PDataArrival(int)
{
    // One error trap over the whole handling, the host's event handlers included; it
    // runs from the event loop, so nothing may escape.
    QPointer<uTandrel> self(this);
    try {
        receiveDatagram();
    } catch (const SocketError &e) {
        // A host handler run inside receiveDatagram may have deleted this control. The pointer is
        // then null, and emitting from here would use a dead object.
        if (!self)
            return;
        // A reset is the one socket error the host hears of; its number is passed twice, as a
        // number and as the source text.
        if (e.number == UdpSocket::ErrConnectionReset) {
            try {
                emit EventError(e.number, QStringLiteral("EventP2PConnBreak"),
                                QString::number(e.number), e.description);
            } catch (...) {
                pbeep::beep();
            }
        } else {
            pbeep::beep();
        }
    } catch (...) {
        pbeep::beep();
    }
}

void uTandrel::receiveDatagram()
{
    const QByteArray datagram = m_socket->getData();
    if (datagram.isEmpty())
        return;
    // Kept in locals before an event is raised, so the address stored below belongs to this
    // datagram even if a debug handler uses the socket.
    const QString senderIp = m_socket->senderIP();
    const int senderPort = m_socket->senderPort();
    // Only the address is compared, so a datagram from another program at the same address is
    // dropped too, whatever its port.
    if (m_socket->localIP() == senderIp)
        return; // our own datagram
    if (DebugMe)
        emit EventDebugMe(m_socket->localIP() + QLatin1Char('(') + QString::number(m_socket->localPort())
                          + QLatin1String(") <-- ") + senderIp + QLatin1Char('(')
                          + QString::number(senderPort) + QLatin1String("): ")
                          + QLatin1StringView(datagram));
    // The debug line is already out, so datagrams dropped here or by split still show in it, but
    // they change no stored value.
    if (!wire::ReceivedFrame::isFramed(datagram))
        return;
    const std::optional<wire::ReceivedFrame> frame = wire::ReceivedFrame::split(datagram);
    if (!frame)
        return;

    // A frame 06 does not replace the text sockUDPData returns, yet it updates the sender and is
    // dispatched like the others.
    if (!frame->codeIs("06"))
        m_lastFrame = datagram;
    // The sender becomes what sockRemoteIP/Port/MAC read back; where the next request
    // goes stays as the host set it.
    m_storedRemoteIP = senderIp;
    m_storedRemotePort = senderPort;
    if (strLastMAC != frame->mac())
        strLastMAC = frame->mac().toString();
    // Comes after the stores above, so a handler of the reply's event reads the frame and sender
    // that belong to it.
    replies::dispatch(*this, tandrel::replyTable(), *frame, blnVemraMode);
}

QVariant uTandrel::sockUDPData() const
{
    // Latin-1 maps each byte to one character, so bytes above 7F come through unchanged.
    return QString::fromLatin1(m_lastFrame);
}
