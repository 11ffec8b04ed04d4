#include "link/uTandrel.h"

#include "link/Replies.h"
#include "link/uTandrelDispatch.h"
#include "platform/Beep.h"
#include "platform/LibraryLoader.h"
#include "platform/LocalClock.h"
#include "platform/UdpSocket.h"
#include "platform/Variants.h"
#include "protocol/modTandrel.h"

#include <QPointer>
#include <QTimer>

#include <cmath>
#include <cstdint>

namespace {

const QString kSendErrorName = QStringLiteral("EventUDPSendP2P");
const QString kSource = QStringLiteral("Tandrel");
constexpr int kSendBufferSize = 1025;

using Md5Fn = int32_t (*)(const unsigned char *data, int32_t len, unsigned char *out16);

[[noreturn]] void typeMismatch()
{
    throw CallError(CallError::TypeMismatch, QStringLiteral("Type mismatch"));
}

void appendHex(QString &out, const unsigned char *bytes, qsizetype n)
{
    static const char16_t digits[] = u"0123456789ABCDEF";
    const qsizetype at = out.size();
    out.resize(at + 2 * n);
    QChar *p = out.data() + at;
    for (qsizetype i = 0; i < n; ++i) {
        *p++ = QChar(digits[bytes[i] >> 4]);
        *p++ = QChar(digits[bytes[i] & 0x0F]);
    }
}

} // namespace

uTandrel::uTandrel(QObject *parent)
    : QObject(parent), bytSendBuffer(kSendBufferSize, '\0')
{
    static const bool registered = [] {
        dispatch::registerTable(tandrel::dispatchTable());
        return true;
    }();
    Q_UNUSED(registered);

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
    if (milliseconds < 0)
        throw CallError(CallError::InvalidArgument, QStringLiteral("Invalid property value"));
    m_timerInterval = milliseconds;
    applyTimer();
}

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
    try {
        m_socket->setRemotePort(port);
    } catch (const SocketError &e) {
        throw CallError(CallError::InvalidArgument, e.description);
    }
    m_storedRemotePort = port;
}

void uTandrel::setSockRemoteIP(const QVariant &value)
{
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
    strLastMAC = strRemoteMAC;
}

bool uTandrel::sockBinds(int vPC_P2PLocalPort, const QString &vPC_LocatIP)
{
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
    const qsizetype n = request.size();
    if (n + 8 > kSendBufferSize) {
        raiseSendError(CallError::IndexOutOfRange, kSource, QStringLiteral("Subscript out of range"));
        return;
    }
    auto *buf = reinterpret_cast<unsigned char *>(bytSendBuffer.data());
    memcpy(buf, request.constData(), size_t(n));

    const qint64 t = pclock::localSeconds();
    if (t < 0 || t > 2147483647) {
        raiseSendError(CallError::Overflow, kSource, QStringLiteral("Overflow"));
        return;
    }
    buf[n] = uchar(t % 256);
    buf[n + 1] = uchar((t % 65536) / 256);
    buf[n + 2] = uchar((t / 65536) % 256);
    buf[n + 3] = uchar((t / 65536) / 256);
    memset(buf + n + 4, 0xFF, 4);

    unsigned char digest[16];
    try {
        const auto md5 = libload::entryAs<Md5Fn>(libload::kDigestLibrary, "MD5TheData");
        md5(buf, int32_t(n + 8), digest);
    } catch (const CallError &e) {
        raiseSendError(e.number, kSource, e.description);
        return;
    }

    const qsizetype lengthValue = (2 * n + 48) & 0xFF;
    QString frame;
    frame.reserve(2 * n + 60);
    frame.append(QLatin1String("HEAD"));
    const unsigned char ll = uchar(lengthValue);
    appendHex(frame, &ll, 1);
    appendHex(frame, buf, n + 8);
    appendHex(frame, digest, 16);
    frame.append(QLatin1String("00TAIL"));

    if (DebugMe)
        emit EventDebugMe(m_socket->localIP() + QLatin1Char('(') + QString::number(m_socket->localPort())
                          + QLatin1String(") --> ") + m_socket->remoteHost() + QLatin1Char('(')
                          + QString::number(m_socket->remotePort()) + QLatin1String("): ") + frame);
    try {
        m_socket->sendData(frame);
    } catch (const SocketError &e) {
        raiseSendError(e.number, e.source, e.description);
    }
}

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
        if (!self)
            return;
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
    const QString text = m_socket->getData();
    if (text.isEmpty())
        return;
    const QString senderIp = m_socket->senderIP();
    const int senderPort = m_socket->senderPort();
    if (m_socket->localIP() == senderIp)
        return; // our own datagram
    if (DebugMe)
        emit EventDebugMe(m_socket->localIP() + QLatin1Char('(') + QString::number(m_socket->localPort())
                          + QLatin1String(") <-- ") + senderIp + QLatin1Char('(')
                          + QString::number(senderPort) + QLatin1String("): ") + text);
    if (!text.startsWith(QLatin1String("HEAD")) || !text.endsWith(QLatin1String("TAIL")))
        return;

    FrameTextParts textParts;
    FrameBodyParts bodyParts;
    FrameCmdParts cmd;
    if (!SplitFrameText(text, textParts) || !SplitFrameBody(textParts.body, bodyParts)
        || !SplitFrameCmd(bodyParts.cmdPart, cmd))
        return;

    if (cmd.code != QLatin1String("06"))
        m_lastFrame = text;
    // The sender becomes what sockRemoteIP/Port/MAC read back; where the next request
    // goes stays as the host set it.
    m_storedRemoteIP = senderIp;
    m_storedRemotePort = senderPort;
    strLastMAC = cmd.mac;
    m_replyFrame = text;
    dispatchReply(cmd);
}
