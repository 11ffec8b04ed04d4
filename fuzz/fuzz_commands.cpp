// The command methods of both controls called through their dispatch tables with arguments
// of any type and value. Every frame that reaches the sender lands on a loopback sink and
// is checked with the frame rules (length field, upper-case hex, time, four FF bytes, MD5,
// "00TAIL", the sender's limit) and the request's header (the target's MAC, type, the
// method's code, 00, its length); a call that fails or returns an argument error text
// sends nothing; the control raises nothing but its log line and its send error.
//
// Input: a clock byte (F0-FF: eight bytes of clock follow, else a fixed reading), a flags
// byte (bit 0: the device link logs nothing), then calls: a byte choosing the control
// (bit 0: the set-up control), the member's dispatch number (4 bytes; one that is not a
// command picks one by its value), the argument count and the arguments, each a type byte
// (0 int, 1 byte, 2 text, 3 byte array, 4 int array, 5 text array, 6 double, 7 Boolean,
// 8 empty) and its value.

#include <QStringList>

#include <vector>

#include "fuzz/FrameCheck.h"
#include "fuzz/FuzzSupport.h"
#include "link/uTandrel.h"
#include "link/uTandrelDispatch.h"
#include "protocol/CommandTable.h"
#include "setup_control/uCorvaneDispatch.h"
#include "tests/setup_control/SetupTestSupport.h"

namespace {

const QString kMac = QStringLiteral("0A1B2C3D4E5F");
constexpr qint64 kClock = 1772698150; // 2026-03-05 08:09:10 on the local calendar
constexpr int kMostCalls = 8;

// The argument error texts of the command methods and of the set-up requests.
const QStringList kErrorTexts = {
    QStringLiteral("strRemoteMAC Format Error\uFF01"), QStringLiteral("strDateTime Format Error\uFF01"),
    QStringLiteral("strDateTimeB Format Error\uFF01"), QStringLiteral("strDateTimeE Format Error\uFF01"),
    QStringLiteral("strKey Format Error\uFF01"), QStringLiteral("strFanData Format Error\uFF01"),
    QStringLiteral("strMAC Format Error\uFF01"), QStringLiteral("strData Format Error\uFF01"),
    QStringLiteral("BlocksLen Error\uFF01"), QStringLiteral("BlockNo Too Big\uFF01"),
    QStringLiteral("Purviews Len Not As BlocksLen\uFF01"), QStringLiteral("Error!strRemoteMAC is NULL."),
    QStringLiteral("strDEV_IP Format Error\uFF01"), QStringLiteral("strDEV_GateWay Format Error\uFF01"),
    QStringLiteral("strDEV_NetMask Format Error\uFF01"), QStringLiteral("Error strRemoteMAC is NULL!"),
    QStringLiteral("Error lngDEVlocalPort Number!"), QStringLiteral("strPC_IP Format Error\uFF01"),
};

// Call errors a member may fail with: invalid argument, overflow, index out of range,
// type mismatch, and a call with the wrong number of arguments.
bool knownCallError(int number)
{
    return number == CallError::InvalidArgument || number == CallError::Overflow
        || number == CallError::IndexOutOfRange || number == CallError::TypeMismatch
        || number == dispatch::kWrongArgCount;
}

struct Member
{
    const dispatch::Row *row;
    QByteArray name;
};

struct Control
{
    QObject *object;
    const dispatch::Table *table;
    qsizetype maxRequest;
    std::vector<Member> members;
    EventLog *log;
};

uTandrel *g_link = nullptr;
uCorvane *g_setup = nullptr;
fuzz::FrameSink *g_sink = nullptr;
Control g_controls[2];

// Every method but the two that bind or close the socket, and the target MAC.
std::vector<Member> membersOf(const dispatch::Table &table)
{
    std::vector<Member> out;
    for (const dispatch::Row &row : table.rows) {
        const QByteArray name(row.name);
        const bool method = row.kind == dispatch::Kind::Method && name != "sockBinds" && name != "sockBindsClose";
        if (method || name == "sockRemoteMAC")
            out.push_back({&row, name});
    }
    return out;
}

QVariant argument(fuzz::Input &in)
{
    switch (in.byte() % 9) {
    case 0:
        return in.i32();
    case 1:
        return QVariant::fromValue(quint8(in.byte()));
    case 2:
        return QString::fromUtf8(in.counted());
    case 3:
        return in.counted();
    case 4: {
        QList<int> list;
        for (int n = in.byte() % 16; n > 0; --n)
            list << in.i32();
        return QVariant::fromValue(list);
    }
    case 5: {
        QStringList list;
        for (int n = in.byte() % 16; n > 0; --n)
            list << QString::fromUtf8(in.counted());
        return list;
    }
    case 6:
        return in.f64();
    case 7:
        return bool(in.byte() & 1);
    default:
        return QVariant();
    }
}

// Code, fixed length and growth of a method's request.
std::optional<commands::CommandRow> shapeOf(bool setup, const QByteArray &name)
{
    if (setup) {
        for (const commands::CommandRow &row : commands::setupCommandTable())
            if (name == row.method)
                return row;
        if (!name.startsWith("DEV_"))
            return std::nullopt;
        const commands::CommandRow *row = commands::commandRow(QLatin1String("DEVP2P_") + QLatin1String(name.mid(4)));
        return row ? std::optional(*row) : std::nullopt;
    }
    const commands::CommandRow *row = commands::commandRow(QString::fromLatin1(name));
    return row ? std::optional(*row) : std::nullopt;
}

// The header and length of a request the method sent.
void checkRequest(bool setup, const QByteArray &name, const QString &mac, const QVariantList &args,
                  const QByteArray &request)
{
    const QString r = QString::fromLatin1(name + ' ' + request.toHex());
    const std::optional<commands::CommandRow> shape = shapeOf(setup, name);
    FUZZ_REQUIRE(shape.has_value(), r);
    // The set-up control's search and heartbeat answer go to every terminal.
    const bool broadcast = setup && (name == "DEV_Search" || name == "DEV_GetHeartBeatOK");
    const std::optional<QByteArray> target = broadcast ? QByteArray(6, '\xFF') : fuzz::macBytes(mac);
    FUZZ_REQUIRE(target && request.left(6) == *target, r + QStringLiteral(" to ") + mac);
    FUZZ_REQUIRE(quint8(request.at(8)) == shape->code && request.at(9) == 0, r);
    if (name != "DEV_Search") {
        FUZZ_REQUIRE(request.mid(6, 2) == "\xFF\xFF", r);
    } else if (args.value(0).metaType() == QMetaType::fromType<QString>()) {
        // The type bytes: the first two and the last two characters of the type text.
        const QString type = args.value(0).toString();
        const std::optional<int> b6 = fuzz::hexNumber(type.left(2)), b7 = fuzz::hexNumber(type.right(2));
        FUZZ_REQUIRE(b6 && b7 && quint8(request.at(6)) == *b6 && quint8(request.at(7)) == *b7, r);
    }
    const qsizetype extra = request.size() - shape->length;
    bool lengthOk = extra == 0;
    switch (shape->growth) {
    case commands::Growth::None:
        break;
    case commands::Growth::EightPerBlock:
        lengthOk = extra >= 0 && extra % 8 == 0;
        break;
    default:
        lengthOk = extra >= 0;
        break;
    }
    FUZZ_REQUIRE(lengthOk, r);
}

// Dotted text the address check passed: four numbers 0..255, the bytes it wrote.
void checkAddress(const QVariantList &args, const dispatch::Result &result)
{
    if (!result.ok || !result.value.toBool())
        return;
    const QStringList parts = args.value(0).toString().split(QLatin1Char('.'));
    const QByteArray out = args.value(1).toByteArray();
    FUZZ_REQUIRE(parts.size() == 4 && out.size() >= 4, args.value(0).toString());
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int v = parts[i].trimmed().toInt(&ok);
        FUZZ_REQUIRE(ok && v >= 0 && v <= 255 && quint8(out.at(i)) == v, args.value(0).toString());
    }
}

// What a call raised: the log line of its send, and the send's own error (device link only).
struct Raised
{
    QString logged;
    int lines = 0;
    int sendErrors = 0;
};

Raised raisedBy(const EventLog &log, bool setup, const QString &context)
{
    Raised r;
    for (const EventLog::Entry &e : log.entries()) {
        if (e.name == "EventDebugMe") {
            r.logged = e.args.value(0).toString();
            ++r.lines;
            continue;
        }
        const int number = e.args.value(0).toInt();
        FUZZ_REQUIRE(!setup && e.name == "EventError" && e.args.value(1).toString() == QLatin1String("EventUDPSendP2P")
                         && (number == CallError::IndexOutOfRange || number == CallError::Overflow),
                     context + QStringLiteral(" raised ") + QString::fromLatin1(e.name));
        ++r.sendErrors;
    }
    return r;
}

QString currentMac(bool setup)
{
    return setup ? g_setup->sockRemoteMAC().toString() : g_link->remoteMac();
}

void call(fuzz::Input &in)
{
    const bool setup = in.byte() & 1;
    Control &c = g_controls[setup ? 1 : 0];
    const quint32 number = quint32(in.i32());
    const Member *member = nullptr;
    for (const Member &m : c.members)
        if (m.row->number == number)
            member = &m;
    if (!member)
        member = &c.members[number % c.members.size()];
    QVariantList args;
    for (int n = in.byte() % 16; n > 0; --n)
        args << argument(in);

    const QString mac = currentMac(setup);
    const bool vemraBefore = g_link->vemraMode();
    c.log->clear();
    const QVariantList sent = args;
    const dispatch::Result result = dispatch::invoke(c.object, *c.table, member->row->number, args);
    const QString context = QString::fromLatin1(member->name) + QStringLiteral(" -> ")
        + (result.ok ? result.value.toString() : QString::number(result.errorNumber));

    FUZZ_REQUIRE(result.ok || knownCallError(result.errorNumber), context + QLatin1Char(' ') + result.errorDescription);
    const bool method = member->row->kind == dispatch::Kind::Method;
    const bool ok = method && result.ok && result.value.toString() == QLatin1String("OK");
    if (result.ok && method && member->name != "CheckIPFormat")
        FUZZ_REQUIRE(ok || kErrorTexts.contains(result.value.toString()), context);
    if (member->name == "CheckIPFormat")
        checkAddress(args, result);

    const Raised raised = raisedBy(*c.log, setup, context);
    const int lines = raised.lines, sendErrors = raised.sendErrors;
    const QString &logged = raised.logged;
    const bool logs = setup || g_link->DebugMe;
    const bool sends = logs ? lines == 1 : ok && sendErrors == 0;
    FUZZ_REQUIRE(lines <= (logs && ok ? 1 : 0) && sendErrors <= (ok ? 1 : 0) && !(sends && sendErrors),
                 context + QStringLiteral(": %1 log lines, %2 send errors").arg(lines).arg(sendErrors));
    // The device link reports every frame it could not send; the set-up control drops it.
    FUZZ_REQUIRE(setup || !ok || sends || sendErrors == 1, context);
    FUZZ_REQUIRE(!sends || fuzz::clockFits(), context);

    const QList<QByteArray> frames = g_sink->take(sends);
    FUZZ_REQUIRE(frames.size() == (sends ? 1 : 0), context + QStringLiteral(": %1 frames").arg(frames.size()));
    if (sends) {
        const QByteArray &frame = frames.first();
        const QByteArray request = fuzz::checkRequestFrame(frame, c.maxRequest, fuzz::clock());
        checkRequest(setup, member->name, mac, sent, request);
        FUZZ_REQUIRE(!logs || logged.endsWith(QStringLiteral("): ") + QString::fromLatin1(frame)), logged);
        FUZZ_REQUIRE(!setup || g_setup->txtSend() == QString::fromLatin1(frame), context);
    }

    // Only a card edit that goes out sets the mode in which replies 57, 62 and 67 are read.
    bool vemra = vemraBefore;
    if (!setup && ok && member->name.startsWith("DEVP2P_EditCardToAllChannel"))
        vemra = member->name.endsWith("Vemra");
    else if (!setup && ok && member->name == "DEVP2P_EditCardsBlockToAllChannelVemra")
        vemra = true;
    FUZZ_REQUIRE(g_link->vemraMode() == vemra, context);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::startProcess(argc, argv);
    g_sink = new fuzz::FrameSink;
    g_link = new uTandrel;
    g_setup = new uCorvane(setuptest::FixedAdapters());
    for (QObject *ctl : {static_cast<QObject *>(g_link), static_cast<QObject *>(g_setup)}) {
        ctl->setProperty("sockRemoteIP", QStringLiteral("127.0.0.1"));
        ctl->setProperty("sockRemotePort", g_sink->port());
    }
    g_controls[0] = {g_link, &tandrel::dispatchTable(), 1017, membersOf(tandrel::dispatchTable()), new EventLog(g_link)};
    g_controls[1] = {g_setup, &corvane::dispatchTable(), 293, membersOf(corvane::dispatchTable()), new EventLog(g_setup)};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const quint8 clock = in.byte();
    fuzz::setClock(clock >= 0xF0 ? in.i64() : kClock);
    const quint8 flags = in.byte();
    g_link->DebugMe = !(flags & 1);
    g_setup->DebugMe = true;
    g_link->setSockRemoteMAC(kMac);
    g_setup->setSockRemoteMAC(kMac);
    g_link->setVemraMode(false);
    for (int i = 0; i < kMostCalls && !in.atEnd(); ++i)
        call(in);
    return 0;
}
