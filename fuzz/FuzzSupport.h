#pragma once

// What the fuzz targets share: the process set-up, a reader of the fuzz input, the failed
// check that aborts (so libFuzzer keeps the input, and the replay test fails), the fixed
// clock and a loopback sink that receives every frame a control sends.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

class QUdpSocket;

namespace fuzz {

// Reports the check with the input's context and aborts.
[[noreturn]] void failed(const char *file, int line, const char *condition, const QString &detail);

#define FUZZ_REQUIRE(condition, detail)                                                           \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::fuzz::failed(__FILE__, __LINE__, #condition, (detail));                              \
    } while (0)

// Once per process: an application object (sockets and timers need one), a data folder of
// its own (no user's Pellix.ini is read), fixture cipher keys and factory settings so the
// commands that need them get past their settings, a silent beep that counts.
void startProcess(int *argc, char ***argv);

// Beeps since the process started.
int beeps();

// The local clock the frame sender reads, fixed by the target.
void setClock(qint64 seconds);
qint64 clock();
// A reading inside 1970-01-01 00:00:00 .. 2038-01-19 03:14:07, the frame's time field.
bool clockFits();

// Reads the fuzz input front to back; past its end every read gives zeros / nothing.
class Input
{
public:
    Input(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    bool atEnd() const { return m_pos >= m_size; }
    quint8 byte();
    quint16 u16();
    qint32 i32();
    qint64 i64();
    double f64();
    QByteArray bytes(size_t n);
    // A byte count (FF: a 16-bit count follows), then that many bytes.
    QByteArray counted();
    QByteArray rest();

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// A loopback socket that the controls send to: every frame they send lands here.
class FrameSink
{
public:
    FrameSink();
    ~FrameSink();

    quint16 port() const;
    // The frames that arrived; when `expected` is set, waits (up to two seconds) for the
    // first one, as a datagram on loopback may be queued a moment after the send returns.
    QList<QByteArray> take(bool expected);

private:
    std::unique_ptr<QUdpSocket> m_socket;
};

} // namespace fuzz
