/*
 * Sets up the process for a fuzz target, decodes its input into values and collects the datagrams
 * sent to a loopback port. startProcess comes first, as it sets the environment and creates the
 * application object the sockets need. The beep count and the clock are process-wide and carry
 * over from one input to the next. Input moves one position through bytes it does not own, so the
 * buffer must outlive it.
 */
#include "fuzz/FuzzSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkProxyFactory>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <poll.h>

#include "platform/Beep.h"
#include "platform/LocalClock.h"

namespace fuzz {

namespace {

int g_beeps = 0;
qint64 g_clock = 0;

} // namespace

void failed(const char *file, int line, const char *condition, const QString &detail)
{
    // The detail may hold any character of the input: written whole, NULs included.
    const QByteArray text = detail.toUtf8();
    std::fprintf(stderr, "\nfuzz check failed at %s:%d: %s\n  ", file, line, condition);
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::abort();
}

void startProcess(int *argc, char ***argv)
{
    // A data folder of the process's own: the settings the commands read come from the
    // environment set here and never from a user's Pellix.ini.
    static QTemporaryDir dataDir;
    if (!dataDir.isValid())
        failed(__FILE__, __LINE__, "QTemporaryDir", QStringLiteral("no data folder"));
    qputenv("PELLIX_DATA_DIR", QFile::encodeName(dataDir.path()));
    // Fixture values, so that the password and factory commands build their requests.
    qputenv("PELLIX_KEY_SYSCOMMDES", "0123456789ABCDEF");
    qputenv("PELLIX_KEY_SYSCOMMUNDES", "FEDCBA9876543210");
    qputenv("PELLIX_KEY_SYSDES", "0F1E2D3C4B5A6978");
    qputenv("PELLIX_FACTORY_TRIGGER", "4660");
    qputenv("PELLIX_FACTORY_GUARD", "A1B2C3");
    qputenv("PELLIX_DES_USER_PW", "");

    // Loopback only: no proxy look-up (and no resolver thread) for the sockets.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    // QCoreApplication keeps referring to argc and argv, so both must stay valid while it lives.
    static QCoreApplication app(*argc, *argv);
    pbeep::setHook([] { ++g_beeps; });
    setClock(0);
}

int beeps()
{
    return g_beeps;
}

void setClock(qint64 seconds)
{
    g_clock = seconds;
    pclock::setSource([] { return g_clock; });
}

qint64 clock()
{
    return g_clock;
}

bool clockFits()
{
    return g_clock >= 0 && g_clock <= 2147483647;
}

// ---- input ----

quint8 Input::byte()
{
    return m_pos < m_size ? m_data[m_pos++] : 0;
}

quint16 Input::u16()
{
    // Read in its own statement: the operands of | have no fixed order, so two byte() calls in one
    // expression could swap the bytes. 34 12 gives 0x1234.
    const quint16 low = byte();
    return quint16(low | (quint16(byte()) << 8));
}

qint32 Input::i32()
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v |= quint32(byte()) << (8 * i);
    return qint32(v);
}

qint64 Input::i64()
{
    quint64 v = 0;
    for (int i = 0; i < 8; ++i)
        v |= quint64(byte()) << (8 * i);
    return qint64(v);
}

double Input::f64()
{
    const qint64 bits = i64();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

QByteArray Input::bytes(size_t n)
{
    // Cut to what is left, so a huge count taken from the input neither reads past the end nor
    // allocates more than the input holds.
    const size_t take = qMin(n, m_size - qMin(m_pos, m_size));
    QByteArray out(reinterpret_cast<const char *>(m_data + m_pos), qsizetype(take));
    m_pos += take;
    return out;
}

QByteArray Input::counted()
{
    const quint8 n = byte();
    // FF 05 00 announces five bytes; a direct count reaches 254.
    return bytes(n == 0xFF ? u16() : n);
}

QByteArray Input::rest()
{
    return bytes(m_size);
}

// ---- frame sink ----

FrameSink::FrameSink() : m_socket(std::make_unique<QUdpSocket>())
{
    // Port 0 lets the system pick a free port, which port() then reports.
    if (!m_socket->bind(QHostAddress::LocalHost, 0))
        failed(__FILE__, __LINE__, "bind", QStringLiteral("no loopback socket: %1").arg(m_socket->errorString()));
}

FrameSink::~FrameSink() = default;

quint16 FrameSink::port() const
{
    return m_socket->localPort();
}

QList<QByteArray> FrameSink::take(bool expected)
{
    if (expected && !m_socket->hasPendingDatagrams()) {
        // Blocks on the descriptor without running Qt's event loop. After a timeout the returned
        // list is empty, and the caller has to judge that.
        pollfd p{int(m_socket->socketDescriptor()), POLLIN, 0};
        ::poll(&p, 1, 2000);
    }
    QList<QByteArray> frames;
    while (m_socket->hasPendingDatagrams())
        frames << m_socket->receiveDatagram().data();
    return frames;
}

} // namespace fuzz
