// The device link control's receive handler fed one datagram, in both modes of the
// control (the last card edit plain or Vemra). Whatever arrives, the control raises exactly
// the events a second reading of the frame gives, with the same arguments, beeps exactly
// when a field it must read is no number, answers a status report with exactly the frame
// the rules give, and keeps the sender's MAC and the frame text as the rules say.

#include <QDateTime>

#include "fuzz/FrameCheck.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/ReplyCheck.h"
#include "protocol/Hex.h"
#include "link/uTandrel.h"
#include "link/uTandrelReplies.h"
#include "platform/UdpSocket.h"

namespace {

using fuzz::Event;
using fuzz::Fields;
using fuzz::Reply;

const QString kHostMac = QStringLiteral("A1B2C3D4E5F6");
const QString kSender = QStringLiteral("10.0.0.9");
constexpr int kSenderPort = 9000;
// 2026-03-05 08:09:10 on the local calendar.
constexpr qint64 kClock = 1772698150;
// The device link's sender takes up to 1017 request bytes.
constexpr qsizetype kMaxRequest = 1017;

// The cuts of the device link: "HEAD" and "TAIL" exactly, two hex digits of length, the
// body between them less blanks, its last 48 characters the trailer, then the payload.
std::optional<Reply> linkReading(const QByteArray &d)
{
    if (!d.startsWith("HEAD") || !d.endsWith("TAIL") || d.size() < 12)
        return std::nullopt;
    if (phex::digit(QLatin1Char(d.at(4))) < 0 || phex::digit(QLatin1Char(d.at(5))) < 0)
        return std::nullopt;
    qsizetype begin = 6, end = d.size() - 6;
    while (begin < end && d.at(begin) == ' ')
        ++begin;
    while (end > begin && d.at(end - 1) == ' ')
        --end;
    if (end - begin < 48 + 20)
        return std::nullopt;
    return Reply{d, begin, end - 48};
}

// What a control raises for one datagram, and whether it beeps.
struct Expectation
{
    QList<Event> events;
    bool beep = false;
};

Expectation unreadable()
{
    return {{}, true};
}

// Two characters that are a byte, or the conversion failure of the upload's event.
int hexPair(const QString &chars)
{
    return chars.size() == 2 ? fuzz::hexNumber(chars).value_or(-1) : -1;
}

// The access record of a swipe or an upload: whether all six fields are there.
bool accessRecord(const Fields &data)
{
    return data.number(0, 2) && data.chars(2, 2).size() == 2 && data.number(3, 4) && data.date(7)
        && data.chars(13, 2).size() == 2 && data.number(14, 2);
}

// A swipe reads its record from the data, and the rest at its place in the frame.
Expectation swipe(const Reply &r)
{
    const Fields data = r.data(), f = r.whole();
    if (r.status() != QLatin1String("FF") || !accessRecord(data))
        return {};
    const std::optional<qint32> cardVx = f.number(0, 2), cardSN = f.number(16, 4), cardId = f.number(3, 4);
    const int channel = f.byte(2);
    if (!cardVx || !cardSN || !cardId || channel < 0)
        return unreadable();
    const QString fan = *cardVx != 0 ? f.chars(20, 96) : QString();
    const QString date = *data.date(7);
    if (f.byte(1) == 0) {
        const int cardSt = f.byte(13);
        if (cardSt < 0)
            return unreadable();
        return {{{"EventP2PAutoGetCarded", {channel, *cardId, date, cardSt, *cardVx, *cardSN, fan}}}};
    }
    const std::optional<qint32> delay = f.number(14, 2);
    if (!delay)
        return unreadable();
    return {{{"EventP2PAutoAskDelay", {channel, *cardId, date, *cardSN, *delay}}}};
}

// A POS record's ten fields, in the order of the upload events.
std::optional<QVariantList> posRecord(const Fields &data, bool &unreadableField)
{
    const bool complete = data.number(0, 2) && data.chars(2, 2).size() == 2 && data.number(3, 4)
        && data.date(7) && data.chars(13, 2).size() == 2 && data.chars(14, 2).size() == 2
        && data.number(16, 4) && data.number(20, 4) && data.number(24, 2) && data.lastU16();
    if (!complete)
        return std::nullopt;
    const int channel = hexPair(data.chars(2, 2)), cardSt = hexPair(data.chars(13, 2)),
              op = hexPair(data.chars(14, 2));
    if (channel < 0 || cardSt < 0 || op < 0) {
        unreadableField = true;
        return std::nullopt;
    }
    return QVariantList{channel, *data.number(3, 4), *data.date(7), cardSt, *data.number(16, 4),
                        *data.number(20, 4), *data.number(24, 2), op, *data.number(0, 2), *data.lastU16()};
}

Expectation record(const Reply &r)
{
    if (r.status() != QLatin1String("FF"))
        return {};
    const Fields data = r.data();
    const QString type = r.deviceType();
    const QChar kind = type.size() == 2 ? type.at(1) : QChar();
    if (kind == QLatin1Char('A') || kind == QLatin1Char('B')) {
        bool bad = false;
        std::optional<QVariantList> p = posRecord(data, bad);
        if (!p)
            return bad ? unreadable() : Expectation{};
        if (kind == QLatin1Char('A'))
            return {{{"EventP2PAutoGetPosRecord", *p}}};
        // Account is a moment in seconds since 1970 for terminals that count time.
        (*p)[4] = QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC)
                      .addSecs((*p)[4].toInt())
                      .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        return {{{"EventP2PAutoGetPosTimesRecord", *p}}};
    }
    if (!accessRecord(data))
        return {};
    const int channel = hexPair(data.chars(2, 2)), cardSt = hexPair(data.chars(13, 2));
    if (channel < 0 || cardSt < 0)
        return unreadable();
    return {{{"EventP2PAutoGetAccessRecord",
              {channel, *data.number(3, 4), *data.date(7), cardSt, *data.number(0, 2), *data.number(14, 2)}}}};
}

Expectation realTime(const Reply &r)
{
    const QString status = r.status();
    if (status != QLatin1String("FF") && status != QLatin1String("F0"))
        return {};
    bool bad = false;
    std::optional<QVariantList> p = posRecord(r.data(), bad);
    if (!p)
        return bad ? unreadable() : Expectation{};
    *p << (status == QLatin1String("F0") ? -1 : 0);
    return {{{"EventP2PAutoGetPosRT", *p}}};
}

Expectation expectationOf(const std::optional<Reply> &reply, bool vemra)
{
    if (!reply)
        return {};
    const replies::ReplyRow *row = fuzz::rowOf(tandrel::replyTable(), *reply, vemra);
    if (!row)
        return {};
    switch (row->code) {
    case 0x04:
        return swipe(*reply);
    case 0x05:
        return record(*reply);
    case 0x08:
        return realTime(*reply);
    default:
        break;
    }
    const std::optional<QList<Event>> events = fuzz::expectedOfRow(*reply, *row);
    return events ? Expectation{*events} : unreadable();
}

struct Link
{
    uTandrel ctl;
    EventLog log{&ctl};
    bool vemra;

    Link(bool vemraMode, quint16 sinkPort) : vemra(vemraMode)
    {
        ctl.setSockRemoteIP(QStringLiteral("127.0.0.1"));
        ctl.setSockRemotePort(sinkPort);
        ctl.setVemraMode(vemra);
        // One of the two logs what it receives, so both roads are taken.
        ctl.DebugMe = vemra;
    }
};

fuzz::FrameSink *g_sink = nullptr;
Link *g_links[2] = {};

// A status report is answered with the report's first ten data bytes, to its sender's MAC.
void checkAcknowledgement(const Reply *reply, const Expectation &e, bool beeped)
{
    const bool acknowledges = !e.events.isEmpty() && e.events.first().name == "EventP2PAutoGetStatus";
    const std::optional<QByteArray> mac = acknowledges ? fuzz::macBytes(reply->mac()) : std::nullopt;
    const QList<QByteArray> frames = g_sink->take(mac.has_value());
    FUZZ_REQUIRE(frames.size() == (mac ? 1 : 0), QStringLiteral("%1 frames sent").arg(frames.size()));
    FUZZ_REQUIRE(beeped == (e.beep || (acknowledges && !mac)), QStringLiteral("beep %1").arg(beeped));
    if (!mac)
        return;
    const QByteArray request = fuzz::checkRequestFrame(frames.first(), kMaxRequest, kClock);
    const QByteArray expected = *mac + QByteArray::fromHex("FFFF0600")
        + QByteArray::fromHex(reply->text.mid(26, 20));
    FUZZ_REQUIRE(request == expected, QString::fromLatin1(request.toHex()));
}

void deliver(Link &link, const QByteArray &datagram)
{
    const QString udpDataBefore = link.ctl.sockUDPData().toString();
    link.ctl.setSockRemoteMAC(kHostMac);
    link.log.clear();
    const int beepsBefore = fuzz::beeps();

    link.ctl.WinsockP2P()->injectDatagram(datagram, kSender, kSenderPort);

    const std::optional<Reply> reply = linkReading(datagram);
    const Expectation e = expectationOf(reply, link.vemra);
    fuzz::compareEvents(link.log.entries(), e.events, datagram);
    checkAcknowledgement(reply ? &*reply : nullptr, e, fuzz::beeps() != beepsBefore);

    // The sender becomes the current terminal; the frame text is kept but for a status report.
    const QString mac = reply ? reply->mac() : kHostMac;
    FUZZ_REQUIRE(link.ctl.sockRemoteMAC().toString() == mac, link.ctl.sockRemoteMAC().toString());
    const bool keeps = reply && reply->code() != QLatin1String("06");
    FUZZ_REQUIRE(link.ctl.sockUDPData().toString() == (keeps ? QString::fromLatin1(datagram) : udpDataBefore),
                 QStringLiteral("sockUDPData"));

    // One log line per datagram that is not empty, with the datagram as it came.
    int received = 0;
    for (const EventLog::Entry &entry : link.log.entries()) {
        const QString line = entry.args.value(0).toString();
        if (entry.name != "EventDebugMe" || !line.contains(QLatin1String(" <-- ")))
            continue;
        ++received;
        FUZZ_REQUIRE(line.endsWith(QStringLiteral("<-- 10.0.0.9(9000): ") + QString::fromLatin1(datagram)), line);
    }
    FUZZ_REQUIRE(received == (link.ctl.DebugMe && !datagram.isEmpty() ? 1 : 0), QStringLiteral("log lines"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::startProcess(argc, argv);
    fuzz::setClock(kClock);
    g_sink = new fuzz::FrameSink;
    g_links[0] = new Link(false, g_sink->port());
    g_links[1] = new Link(true, g_sink->port());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray datagram(reinterpret_cast<const char *>(data), qsizetype(size));
    for (Link *link : g_links)
        deliver(*link, datagram);
    return 0;
}
