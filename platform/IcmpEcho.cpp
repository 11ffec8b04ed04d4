/*
 * Sends one ICMP echo request and waits a limited time for the matching reply. echo() parses the
 * address, opens a socket, sends the packet built by echoRequest(), then reads packets until
 * isEchoReply() accepts one or the time runs out. The socket kind chosen at opening decides how
 * received bytes are parsed. Calls share only the sequence counter; each opens and closes its own
 * socket.
 */
#include "platform/IcmpEcho.h"

#include <QElapsedTimer>
#include <QStringList>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

namespace icmp {

namespace {

constexpr quint8 kEchoReply = 0;
constexpr quint8 kEchoRequest = 8;

// Strict dotted IPv4 text (four numbers 0..255); the limited broadcast is refused as the
// original address conversion refused it.
bool parseAddress(const QString &text, in_addr &out)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    quint32 value = 0;
    for (const QString &p : parts) {
        // Empty parts survive the split, so "1..2.3" has four parts and is refused here. Three
        // digits at most keep toUInt() from overflowing.
        if (p.isEmpty() || p.size() > 3)
            return false;
        for (QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        const uint n = p.toUInt();
        if (n > 255)
            return false;
        value = (value << 8) | n;
    }
    if (value == 0xFFFFFFFFu)
        return false;
    out.s_addr = htonl(value);
    return true;
}

// Owns one descriptor and closes it on every return path; a negative value means none. A copy
// would close the same number twice, so copying is deleted.
class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

int openSocket(SocketKind &kind)
{
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd >= 0) {
        kind = SocketKind::Datagram;
        return fd;
    }
    fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd >= 0) {
        kind = SocketKind::Raw;
        return fd;
    }
    kind = SocketKind::None;
    return -1;
}

// Atomic, so concurrent calls draw different numbers; after 65535 it wraps to 0.
quint16 nextSequence()
{
    static std::atomic<quint16> seq{0};
    return ++seq;
}

quint16 be16(const QByteArray &b, qsizetype at)
{
    // Without the quint8 casts a signed char such as 0xFF would extend its sign over the high
    // byte.
    return quint16((quint8(b.at(at)) << 8) | quint8(b.at(at + 1)));
}

} // namespace

quint16 checksum(const QByteArray &bytes)
{
    quint32 sum = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i + 1 < n; i += 2)
        sum += be16(bytes, i);
    // An odd last byte counts as the high half of a word padded with zero.
    if (n % 2)
        sum += quint32(quint8(bytes.at(n - 1))) << 8;
    // Folding can itself carry, hence the loop: 0x1FFFF gives 0x10000, then 1.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum & 0xFFFF);
}

QByteArray echoRequest(quint16 id, quint16 seq)
{
    QByteArray p(8, '\0');
    p[0] = char(kEchoRequest);
    p[4] = char(id >> 8);
    p[5] = char(id & 0xFF);
    p[6] = char(seq >> 8);
    p[7] = char(seq & 0xFF);
    // The sum must be taken last, while bytes 2 and 3 are still zero.
    const quint16 sum = checksum(p);
    p[2] = char(sum >> 8);
    p[3] = char(sum & 0xFF);
    return p;
}

bool isEchoReply(const QByteArray &packet, bool withIpHeader, quint16 id, quint16 seq)
{
    qsizetype at = 0;
    if (withIpHeader) {
        if (packet.size() < 20)
            return false;
        const quint8 versionIhl = quint8(packet.at(0));
        if ((versionIhl >> 4) != 4)
            return false;
        // The low four bits count 32-bit words: 0x45 gives 5 * 4 = 20 bytes, more when there are
        // IP options.
        at = qsizetype(versionIhl & 0x0F) * 4;
        if (at < 20)
            return false;
    }
    // The sizes are signed, so a header length beyond the packet's end gives a negative number and
    // fails here too.
    if (packet.size() - at < 8)
        return false;
    if (quint8(packet.at(at)) != kEchoReply || quint8(packet.at(at + 1)) != 0)
        return false;
    if (be16(packet, at + 6) != seq)
        return false;
    return !withIpHeader || be16(packet, at + 4) == id;
}

SocketKind availableSocketKind()
{
    SocketKind kind = SocketKind::None;
    Fd fd(openSocket(kind));
    return kind;
}

EchoResult echo(const QString &address, int timeoutMs)
{
    in_addr target{};
    if (!parseAddress(address, target))
        return EchoResult::NoAnswer;

    // Opened after parsing, so bad text gives NoAnswer even where no socket can be opened.
    SocketKind kind = SocketKind::None;
    Fd fd(openSocket(kind));
    if (fd.get() < 0)
        return EchoResult::Unavailable;

    const quint16 id = quint16(::getpid() & 0xFFFF);
    const quint16 seq = nextSequence();
    const QByteArray request = echoRequest(id, seq);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = target;
    ssize_t sent;
    do {
        sent = ::sendto(fd.get(), request.constData(), size_t(request.size()), 0,
                        reinterpret_cast<const sockaddr *>(&to), sizeof to);
    } while (sent < 0 && errno == EINTR);
    if (sent != request.size())
        return EchoResult::NoAnswer;

    QElapsedTimer clock;
    clock.start();
    char buffer[1500];
    for (;;) {
        // Recomputed on each pass, so interruptions and unrelated packets don't prolong the wait:
        // with 500 ms allowed and 120 gone, poll() gets 380. A timeout of zero or less ends here,
        // after the request was sent.
        const qint64 left = qint64(qMax(0, timeoutMs)) - clock.elapsed();
        if (left <= 0)
            return EchoResult::NoAnswer;
        pollfd p{fd.get(), POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return EchoResult::NoAnswer;
        }
        if (ready == 0)
            return EchoResult::NoAnswer;
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        // Readiness from poll() doesn't guarantee a packet is still there; a blocking read could
        // outlast the timeout.
        const ssize_t n = ::recvfrom(fd.get(), buffer, sizeof buffer, MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr *>(&from), &fromLen);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            // An error the network reported for the request (unreachable and the like).
            return EchoResult::NoAnswer;
        }
        if (from.sin_addr.s_addr != target.s_addr)
            continue;
        if (isEchoReply(QByteArray(buffer, qsizetype(n)), kind == SocketKind::Raw, id, seq))
            return EchoResult::Answered;
    }
}

} // namespace icmp
