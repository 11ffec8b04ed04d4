#pragma once

// Helpers of the set-up control's tests: fixed adapter lists, reply frames as a terminal
// writes them, calls by dispatch number and the events as text.

#include <QTest>
#include <QUdpSocket>

#include "platform/AdapterList.h"
#include "platform/CallError.h"
#include "platform/Dispatch.h"
#include "setup_control/uCorvane.h"
#include "setup_control/uCorvaneDispatch.h"
#include "tests/support/EventLog.h"
#include "tests/support/FakeTerminal.h"

namespace setuptest {

// A PC with one card, 192.168.1.5 on eth0, the default route through 192.168.1.1.
class FixedAdapters : public adapters::AdapterSource
{
public:
    QList<adapters::NetInterface> interfaces() const override
    {
        adapters::NetInterface nif;
        nif.name = QStringLiteral("eth0");
        nif.index = 2;
        nif.mac = QByteArray::fromHex("001A2B3C4D5E");
        nif.ipv4 << adapters::Ipv4Address{QStringLiteral("192.168.1.5"), QStringLiteral("255.255.255.0")};
        return {nif};
    }
    QList<adapters::DefaultRoute> defaultRoutes() const override
    {
        return {adapters::DefaultRoute{QStringLiteral("eth0"), QStringLiteral("192.168.1.1"), 0}};
    }
};

// A PC without any card.
class NoAdapters : public adapters::AdapterSource
{
public:
    QList<adapters::NetInterface> interfaces() const override { return {}; }
    QList<adapters::DefaultRoute> defaultRoutes() const override { return {}; }
};

// A reply as a terminal frames it: "HEAD", length field, MAC, type, code, status, data
// (all as they are to stand), the 48-character trailer and "00TAIL".
inline QString replyFrame(const QString &mac, const QString &type, const QString &code,
                          const QString &status, const QString &data)
{
    return FakeTerminal::frameText(mac + type + code + status + data);
}

// The dispatch number of a member or an event of the control.
inline quint32 numberOf(const char *name, bool event = false)
{
    for (const dispatch::Row &r : corvane::dispatchTable().rows)
        if (qstrcmp(r.name, name) == 0 && (r.kind == dispatch::Kind::Event) == event)
            return r.number;
    qFatal("no dispatch row %s", name);
}

// Calls a member by name through the dispatch table.
inline dispatch::Result call(uCorvane &c, const char *name, QVariantList args = {})
{
    return dispatch::invoke(&c, numberOf(name), args);
}

// The control's events since the log was cleared, but EventDebugMe, as "Name(arg,...)".
inline QStringList eventTexts(const EventLog &log)
{
    QStringList out;
    for (const EventLog::Entry &e : log.entries()) {
        if (e.name == "EventDebugMe")
            continue;
        QStringList a;
        for (const QVariant &v : e.args)
            a << v.toString();
        out << QString::fromLatin1(e.name) + QLatin1Char('(') + a.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return out;
}

// The debug lines since the log was cleared.
inline QStringList debugLines(const EventLog &log)
{
    QStringList out;
    for (const EventLog::Entry &e : log.entries())
        if (e.name == "EventDebugMe")
            out << e.args.at(0).toString();
    return out;
}

} // namespace setuptest
