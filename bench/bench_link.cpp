// Throughput of the device link control: requests framed and sent per second, and POS
// record uploads split, parsed and dispatched per second through the real receive handler.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QUdpSocket>

#include "link/uTandrel.h"
#include "platform/UdpSocket.h"

namespace {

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
    // A 136-character POS upload frame as terminals send it.
    const QByteArray frame =
        "HEAD7C0A1B2C3D4E5F0A0105FF"
        "180001D20400001906" "0E021C1D800300102700000700000005002A00"
        "00112233445566778899AABBCCDDEEFF0011223344556677" "00TAIL";
    UdpSocket *sock = ctl.WinsockP2P();
    for (auto _ : state)
        sock->injectDatagram(frame, QStringLiteral("127.0.0.2"), 9000);
    state.SetItemsProcessed(state.iterations());
    if (records != state.iterations())
        state.SkipWithError("not every upload raised its event");
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_PosUploadDispatch);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
