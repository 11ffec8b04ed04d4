#include "setup_control/uCorvane.h"

#include <QCoreApplication>
#include <QTimer>

#include <optional>

#include "platform/AdapterList.h"
#include "platform/CallError.h"
#include "platform/Settings.h"
#include "platform/UdpSocket.h"
#include "platform/Variants.h"
#include "protocol/Encoders.h"
#include "protocol/Frame.h"
#include "setup_control/uCorvaneDispatch.h"

namespace {

// A request may fill the sender's work buffer (indexes 0..300) less the time and the
// four FF bytes.
constexpr qsizetype kMaxRequestBytes = 301 - 8;

[[noreturn]] void typeMismatch()
{
    throw CallError(CallError::TypeMismatch, QStringLiteral("Type mismatch"));
}

} // namespace

uCorvane::uCorvane(QObject *parent) : QObject(parent)
{
    const adapters::KernelAdapterSource kernel;
    construct(kernel);
}

uCorvane::uCorvane(const adapters::AdapterSource &source, QObject *parent) : QObject(parent)
{
    construct(source);
}

uCorvane::~uCorvane() = default;

void uCorvane::construct(const adapters::AdapterSource &source)
{
    static const bool registered = [] {
        dispatch::registerTable(corvane::dispatchTable());
        return true;
    }();
    Q_UNUSED(registered);

    setObjectName(QStringLiteral("uCorvane"));

    // The default password is a deployment setting with no built-in value.
    const QStringList args = QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
    m_desUserPW = psettings::Settings(psettings::dataDir(args)).value(QLatin1String(kDesUserPwSetting));

    m_socket = new UdpSocket(this);
    connect(m_socket, &UdpSocket::dataArrival, this, &uCorvane::OnWinsockDataArrival);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("tmTimer"));
    connect(m_timer, &QTimer::timeout, this, &uCorvane::OnTmTimerTimer);

    AllNetCards = adapters::GetAllNetCards(source);
    m_defaultLocalIP = adapters::defaultLocalAddress(source);
    const std::optional<QStringList> card = findLocalCard(sockLocalIP());
    setLocalCard(card.value_or(QStringList()));
}

// ---- local card ----

std::optional<QStringList> uCorvane::findLocalCard(const QString &ip) const
{
    // Every entry is looked at; with several entries of one address the last wins. An
    // entry too short to hold the fields that are read fails the call.
    std::optional<QStringList> chosen;
    for (const QString &entry : AllNetCards.split(QLatin1Char('|'))) {
        if (entry.isEmpty())
            continue;
        const QStringList f = entry.split(QLatin1Char(','));
        if (f.size() < 2 || (f.at(1) == ip && f.size() < 4))
            throw CallError(CallError::IndexOutOfRange, QStringLiteral("Subscript out of range"));
        if (f.at(1) == ip)
            chosen = f;
    }
    return chosen;
}

void uCorvane::setLocalCard(const QStringList &fields)
{
    m_localMAC = fields.value(0);
    m_localIP = fields.value(1);
    m_localIPMark = fields.value(2);
    m_localGateWay = fields.value(3);
    m_labPCMAC = m_localMAC;
    m_labPC = QStringLiteral("IP=") + m_localIP;
}

// ---- properties ----

QVariant uCorvane::TimerEnable() const
{
    return QVariant(m_timerEnabled);
}

void uCorvane::setTimerEnable(const QVariant &value)
{
    m_timerEnabled = variantToBoolean(value);
    applyTimer();
}

int uCorvane::timerIntervalValue() const
{
    return m_timerInterval;
}

void uCorvane::setTimerInterval(int milliseconds)
{
    if (milliseconds < 0)
        throw CallError(CallError::InvalidArgument, QStringLiteral("Invalid property value"));
    m_timerInterval = milliseconds;
    applyTimer();
}

void uCorvane::applyTimer()
{
    // An interval of 0 keeps the timer enabled but silent.
    if (m_timerEnabled && m_timerInterval > 0)
        m_timer->start(m_timerInterval);
    else
        m_timer->stop();
}

void uCorvane::setDESUserPW(const QString &text)
{
    m_desUserPW = text;
}

QString uCorvane::sockLocalIP() const
{
    return m_socket->isBound() ? m_socket->localIP() : m_defaultLocalIP;
}

QString uCorvane::sockLocalMAC() const
{
    const QStringList parts = m_localMAC.split(QLatin1Char('-'));
    if (parts.size() < 6)
        throw CallError(CallError::IndexOutOfRange, QStringLiteral("Subscript out of range"));
    return parts.mid(0, 6).join(QString());
}

QVariant uCorvane::sockLocalPort() const
{
    return QVariant(m_socket->localPort());
}

void uCorvane::setSockRemotePort(const QVariant &value)
{
    const int port = variantToInt32(value);
    try {
        m_socket->setRemotePort(port);
    } catch (const SocketError &e) {
        throw CallError(CallError::InvalidArgument, e.description);
    }
    m_remotePort = port;
}

void uCorvane::setSockRemoteIP(const QVariant &value)
{
    if (value.isValid() && !value.canConvert<QString>())
        typeMismatch();
    const QString host = value.toString();
    m_socket->setRemoteHost(host);
    m_remoteIP = host;
}

void uCorvane::setSockRemoteMAC(const QVariant &value)
{
    if (value.isValid() && !value.canConvert<QString>())
        typeMismatch();
    const QString mac = value.toString();
    m_remoteMAC = mac;
    m_lastMAC = mac;
}

// ---- socket ----

bool uCorvane::sockBinds(int lngLocalPort, const QString &vLocalIP)
{
    try {
        // The adapter list is read first: when it cannot be read nothing is bound.
        const std::optional<QStringList> card = findLocalCard(vLocalIP);
        m_socket->bindSetup(lngLocalPort, vLocalIP);
        // The card of the bound address; none (empty fields) when no entry holds it.
        setLocalCard(card.value_or(QStringList()));
        return true;
    } catch (...) {
        return false;
    }
}

// ---- timer ----

void uCorvane::OnTmTimerTimer()
{
    // Runs from the event loop: nothing may escape into it.
    try {
        emit EventTimer(m_timerTag);
    } catch (...) {
    }
}

// ---- frame sender ----

QString uCorvane::sendRequest(const BuiltRequest &request)
{
    if (request.isError())
        return request.errorText;
    sockSendFrame(request.bytes);
    return QStringLiteral("OK");
}

void uCorvane::sockSendFrame(const QByteArray &request)
{
    // Every failure here is dropped: the request method has returned "OK" regardless.
    try {
        const QByteArray frame = wire::requestFrame(request, kMaxRequestBytes);
        m_txtSend = QString::fromLatin1(frame);
        // One substitution pass: the host's text may itself hold "%n".
        if (DebugMe)
            emit EventDebugMe(QStringLiteral("%1(%2) --> %3(%4): %5")
                                  .arg(sockLocalIP(), QString::number(m_socket->localPort()),
                                       m_socket->remoteHost(), QString::number(m_socket->remotePort()),
                                       m_txtSend));
        m_socket->sendData(frame);
    } catch (...) {
    }
}
