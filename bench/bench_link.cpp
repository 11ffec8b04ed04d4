// Throughput of the device link control: requests framed and sent per second, and POS
// record uploads split, parsed and dispatched per second through the real receive handler,
// beside the floor for the same frame: its bare hex decode and the parse of its record.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QUdpSocket>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include <unistd.h>

#include "link/uTandrel.h"
#include "platform/UdpSocket.h"

namespace {

// A 136-character POS upload frame as terminals send it.
const char kPosUpload[] =
    "HEAD7C0A1B2C3D4E5F0A0105FF"
    "180001D20400001906" "0E021C1D800300102700000700000005002A00"
    "00112233445566778899AABBCCDDEEFF0011223344556677" "00TAIL";

QByteArray request(int n)
{
    QByteArray r = QByteArray::fromHex("A1B2C3D4E5F6FFFF2100");
    while (r.size() < n)
        r.append(char(r.size() & 0xFF));
    return r;
}

void BM_FrameAndSend(benchmark::State &state)
{
    QUdpSocket sink; // never read: the kernel drops what its buffer cannot hold
    sink.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0);
    uTandrel ctl;
    ctl.sockBinds(0, QStringLiteral("127.0.0.1"));
    ctl.setSockRemoteIP(QStringLiteral("127.0.0.2"));
    ctl.setSockRemotePort(sink.localPort());
    int errors = 0;
    QObject::connect(&ctl, &uTandrel::EventError, [&] { ++errors; });
    const QByteArray req = request(int(state.range(0)));
    for (auto _ : state)
        ctl.sockSendFrame(req);
    state.SetItemsProcessed(state.iterations());
    state.counters["errors"] = errors;
}
BENCHMARK(BM_FrameAndSend)->Arg(10)->Arg(58)->Arg(267);

void BM_PosUploadDispatch(benchmark::State &state)
{
    uTandrel ctl;
    ctl.sockBinds(0, QStringLiteral("127.0.0.1"));
    long long records = 0, sum = 0;
    QObject::connect(&ctl, &uTandrel::EventP2PAutoGetPosRecord,
                     [&](int, int cardId, const QString &, int, int account, int, int, int, int, int) {
                         ++records;
                         sum += cardId + account;
                     });
    const QByteArray frame(kPosUpload);
    UdpSocket *sock = ctl.WinsockP2P();
    for (auto _ : state)
        sock->injectDatagram(frame, QStringLiteral("127.0.0.2"), 9000);
    state.SetItemsProcessed(state.iterations());
    if (records != state.iterations())
        state.SkipWithError("not every upload raised its event");
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_PosUploadDispatch);

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The floor of the receive path: the frame's hex between the length field and "00TAIL"
// decoded to bytes, and the ten numbers of its POS record read from them.
void BM_PosUploadFloor(benchmark::State &state)
{
    const QByteArray frame(kPosUpload);
    long long sum = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(frame.constData());
        const char *hex = frame.constData() + 6;
        const qsizetype n = (frame.size() - 12) / 2;
        unsigned char bytes[128];
        bool ok = n <= qsizetype(sizeof bytes);
        for (qsizetype i = 0; ok && i < n; ++i) {
            const int hi = hexDigit(hex[2 * i]), lo = hexDigit(hex[2 * i + 1]);
            ok = hi >= 0 && lo >= 0;
            bytes[i] = static_cast<unsigned char>(hi * 16 + lo);
        }
        const unsigned char *d = bytes + 10;
        auto u16 = [d](int k) { return int(d[k] | d[k + 1] << 8); };
        auto s32 = [d](int k) { return qint32(quint32(d[k]) | quint32(d[k + 1]) << 8 | quint32(d[k + 2]) << 16 | quint32(d[k + 3]) << 24); };
        int fields[15] = {u16(0), d[2],  s32(3), d[7],    d[8],    d[9],    d[10],  d[11],
                          d[12],  d[13], d[14],  s32(16), s32(20), u16(24), u16(26)};
        benchmark::DoNotOptimize(fields);
        sum += ok ? fields[2] + fields[11] : 0;
    }
    state.SetItemsProcessed(state.iterations());
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_PosUploadFloor);

// The console report, and the receive path's rate beside its floor on a line of its own.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const auto it = run.counters.find("items_per_second");
            if (it != run.counters.end())
                m_rates[run.benchmark_name()] = it->second.value;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double path = rate("BM_PosUploadDispatch"), floor = rate("BM_PosUploadFloor");
        if (path > 0 && floor > 0)
            std::printf("POS upload receive path: %.0fk/s per core, floor %.0fk/s, %.1fx the floor\n",
                        path / 1e3, floor / 1e3, floor / path);
    }

private:
    // The median of repeated runs (--benchmark_repetitions) where there is one.
    double rate(const std::string &name)
    {
        const auto median = m_rates.find(name + "_median");
        return median != m_rates.end() ? median->second : m_rates[name];
    }

    std::map<std::string, double> m_rates;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
