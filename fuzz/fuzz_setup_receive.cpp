// The set-up control's receive path fed one datagram, on a PC with a fixed adapter list.
// Whatever arrives, the control raises exactly the events a second reading of the frame
// gives, with the same arguments, sends nothing, never beeps, and keeps the sender's MAC
// and the text it received as the rules say.

#include "fuzz/FuzzSupport.h"
#include "fuzz/ReplyCheck.h"
#include "platform/UdpSocket.h"
#include "setup_control/uCorvaneReplies.h"
#include "tests/setup_control/SetupTestSupport.h"

namespace {

using fuzz::Reply;

const QString kHostMac = QStringLiteral("A1B2C3D4E5F6");
const QString kSender = QStringLiteral("10.0.0.9");
constexpr int kSenderPort = 9000;

struct Setup
{
    uCorvane ctl{setuptest::FixedAdapters()};
    EventLog log{&ctl};
    fuzz::FrameSink sink;

    Setup()
    {
        ctl.setSockRemoteIP(QStringLiteral("127.0.0.1"));
        ctl.setSockRemotePort(sink.port());
        ctl.DebugMe = true;
    }
};

Setup *g_setup = nullptr;

// The set-up control's reading: "HEAD" and "TAIL" exactly, the payload from character 7 to
// the end of the text.
std::optional<Reply> setupReading(const QByteArray &d)
{
    if (!d.startsWith("HEAD") || !d.endsWith("TAIL"))
        return std::nullopt;
    return Reply{d, qMin<qsizetype>(6, d.size()), d.size()};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::startProcess(argc, argv);
    g_setup = new Setup;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray datagram(reinterpret_cast<const char *>(data), qsizetype(size));
    Setup &s = *g_setup;
    const QString receivedBefore = s.ctl.txtReceiver();
    s.ctl.setSockRemoteMAC(kHostMac);
    s.log.clear();
    const int beepsBefore = fuzz::beeps();

    s.ctl.socketForTest().injectDatagram(datagram, kSender, kSenderPort);

    const std::optional<Reply> reply = setupReading(datagram);
    const replies::ReplyRow *row = reply ? fuzz::rowOf(corvane::replyTable(), *reply, false) : nullptr;
    // A field that cannot be read drops the reply without a word.
    const QList<fuzz::Event> expected = row ? fuzz::expectedOfRow(*reply, *row).value_or(QList<fuzz::Event>())
                                            : QList<fuzz::Event>();
    fuzz::compareEvents(s.log.entries(), expected, datagram);
    FUZZ_REQUIRE(fuzz::beeps() == beepsBefore, QStringLiteral("the set-up control beeped"));
    FUZZ_REQUIRE(s.sink.take(false).isEmpty(), QStringLiteral("a reply made the set-up control send"));

    FUZZ_REQUIRE(s.ctl.sockRemoteMAC().toString() == (reply ? reply->mac() : kHostMac),
                 s.ctl.sockRemoteMAC().toString());
    FUZZ_REQUIRE(s.ctl.txtReceiver() == (datagram.isEmpty() ? receivedBefore : QString::fromLatin1(datagram)),
                 QStringLiteral("txtReceiver"));
    int lines = 0;
    for (const EventLog::Entry &e : s.log.entries()) {
        if (e.name != "EventDebugMe")
            continue;
        ++lines;
        const QString line = e.args.value(0).toString();
        FUZZ_REQUIRE(line.endsWith(QStringLiteral("<-- 10.0.0.9(9000): ") + QString::fromLatin1(datagram)), line);
    }
    FUZZ_REQUIRE(lines == (datagram.isEmpty() ? 0 : 1), QStringLiteral("%1 log lines").arg(lines));
    return 0;
}
