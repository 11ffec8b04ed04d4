/*
 * Plays a terminal on a UDP socket: it checks and records the request frames that arrive and
 * builds the frames a test sends back. Datagrams pass from onReadyRead() through decodeRequest()
 * into m_requests or, with a reason, into m_failures. The wait functions count these lists while
 * QTest::qWait() runs the event loop that fills them. Replies composed by replyFrame() or
 * frameText() leave through the same socket.
 */
#include "tests/support/FakeTerminal.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

namespace {

bool isUpperHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// Owns the characters kAddress points to, so it must live as long and be defined above it: objects
// in one source file are initialised in order.
const QByteArray terminalAddressText = testnet::terminalIp().toLatin1();

} // namespace

const char *const FakeTerminal::kAddress = terminalAddressText.constData();

FakeTerminal::FakeTerminal(int port, const QString &address, QObject *parent)
    : QObject(parent), m_address(address), m_socket(new QUdpSocket(this))
{
    // The address is not shared, so a second socket on the same port fails to bind. That shows in
    // isBound(), not here.
    m_socket->bind(QHostAddress(address), quint16(port),
                   QAbstractSocket::DontShareAddress);
    connect(m_socket, &QUdpSocket::readyRead, this, &FakeTerminal::onReadyRead);
}

FakeTerminal::~FakeTerminal() = default;

bool FakeTerminal::isBound() const
{
    return m_socket->state() == QAbstractSocket::BoundState;
}

int FakeTerminal::port() const
{
    return m_socket->localPort();
}

void FakeTerminal::clear()
{
    m_requests.clear();
    m_failures.clear();
}

bool FakeTerminal::waitForRequests(int count, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    // Rejected frames count towards ending the wait, so a bad request does not use up the whole
    // timeout. The result counts accepted ones alone.
    while (m_requests.size() + m_failures.size() < count && t.elapsed() < timeoutMs)
        QTest::qWait(5);
    return m_requests.size() >= count;
}

bool FakeTerminal::noMoreThan(int count, int settleMs)
{
    QTest::qWait(settleMs);
    return m_requests.size() <= count;
}

void FakeTerminal::sendText(const QString &text, const QString &toIp, int toPort)
{
    sendBytes(text.toLatin1(), toIp, toPort);
}

void FakeTerminal::sendBytes(const QByteArray &bytes, const QString &toIp, int toPort)
{
    m_socket->writeDatagram(bytes, QHostAddress(toIp), quint16(toPort));
}

void FakeTerminal::onReadyRead()
{
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_socket->receiveDatagram();
        const QString text = QString::fromLatin1(d.data());
        RecordedRequest r;
        QString why;
        if (!decodeRequest(text, r, &why)) {
            m_failures << why + QLatin1String(": ") + text;
            continue;
        }
        bool ok = false;
        r.senderIp = QHostAddress(d.senderAddress().toIPv4Address(&ok)).toString();
        r.senderPort = d.senderPort();
        m_requests << r;
        emit requestReceived(r);
    }
}

bool FakeTerminal::decodeRequest(const QString &frame, RecordedRequest &out, QString *why)
{
    auto fail = [why](const char *reason) {
        if (why)
            *why = QString::fromLatin1(reason);
        return false;
    };
    if (!frame.startsWith(QLatin1String("HEAD")))
        return fail("no HEAD");
    if (!frame.endsWith(QLatin1String("00TAIL")))
        return fail("no 00TAIL");
    // 60 characters are fixed: HEAD, 2 of length, 16 for time and FF bytes, 32 of digest and
    // 00TAIL. At least 80 means a payload of 10 bytes or more, which keeps byte 8, the code, in
    // range.
    if (frame.size() < 80 || (frame.size() - 60) % 2 != 0)
        return fail("bad frame length");
    for (qsizetype i = 4; i < frame.size() - 6; ++i)
        if (!isUpperHex(frame.at(i)))
            return fail("not upper-case hexadecimal");
    const qsizetype n = (frame.size() - 60) / 2;
    const int lengthField = frame.mid(4, 2).toInt(nullptr, 16);
    // Counts the digits between the length field and 00TAIL, low byte only: 10 payload bytes give
    // 20 + 48 = 68, written 44, and 104 bytes wrap to 00.
    if (lengthField != int((2 * n + 48) & 0xFF))
        return fail("wrong length field");
    const QByteArray all = QByteArray::fromHex(frame.mid(6, 2 * (n + 8)).toLatin1());
    const QByteArray digest = QByteArray::fromHex(frame.mid(6 + 2 * (n + 8), 32).toLatin1());
    if (all.mid(n + 4, 4) != QByteArray(4, char(0xFF)))
        return fail("no FF FF FF FF after the time");
    // The digest covers the payload, the time and the four FF bytes. out is filled after this last
    // check, so a rejected frame leaves it untouched.
    if (QCryptographicHash::hash(all, QCryptographicHash::Md5) != digest)
        return fail("wrong digest");
    out.frame = frame;
    out.bytes = all.left(n);
    out.code = quint8(out.bytes.at(8));
    // The time is stored low byte first; unsigned bytes keep values from 80 up from being
    // sign-extended.
    const auto *t = reinterpret_cast<const unsigned char *>(all.constData() + n);
    out.time = quint32(t[0]) | quint32(t[1]) << 8 | quint32(t[2]) << 16 | quint32(t[3]) << 24;
    return true;
}

QString FakeTerminal::upperHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QByteArray FakeTerminal::hexBytes(const char *spacedHex)
{
    return QByteArray::fromHex(QByteArray(spacedHex).replace(' ', ""));
}

QString FakeTerminal::replyFrame(const QString &mac, int type1, int type2, int code, int status,
                                 const QByteArray &data, const QByteArray &trailer)
{
    // Pads a short MAC with zero bytes or cuts a long one to six, so the type bytes stay at offset
    // 6.
    QByteArray payload = QByteArray::fromHex(mac.toLatin1()).leftJustified(6, '\0', true);
    payload.append(char(type1)).append(char(type2)).append(char(code)).append(char(status));
    payload += data;
    const QString body = upperHex(payload) + upperHex(trailer);
    const int ll = int(body.size() & 0xFF);
    return QLatin1String("HEAD") + QString::asprintf("%02X", ll) + body + QLatin1String("00TAIL");
}

// Takes the payload as text and leaves it unchanged, so a frame can also carry characters that are
// not hex digits.
QString FakeTerminal::frameText(const QString &payloadText, const QString &trailerText)
{
    const QString body = payloadText + trailerText;
    return QLatin1String("HEAD") + QString::asprintf("%02X", int(body.size() & 0xFF)) + body
        + QLatin1String("00TAIL");
}

QString FakeTerminal::replyFrame(const QString &mac, int type1, int type2, int code, int status,
                                 const char *dataHex)
{
    return replyFrame(mac, type1, type2, code, status, hexBytes(dataHex));
}
