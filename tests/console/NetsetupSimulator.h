/*
 * Plays several set-up terminals behind one fake terminal, so that a single socket can stand for
 * many devices. A recorded request goes to one dispatcher, which answers a search for the whole
 * map or finds one terminal by the MAC in the first six bytes. Reads send back the stored
 * parameters; sets overwrite them and echo the data, so a later read shows what was set. The
 * FakeTerminal must outlive the simulator's use of it, because only a reference is kept.
 */
#pragma once

// Terminals of the set-up codes as the fake terminal plays them: each answers the search,
// the reads and the sets of its network parameters for its own MAC.
//
//   FakeTerminal term{0, QStringLiteral("127.0.0.2")};
//   Simulator sim{term};
//   sim.terminals[mac] = SimTerminal{mac};

#include <QByteArray>
#include <QObject>
#include <QString>

#include <map>

#include "tests/support/FakeTerminal.h"

inline QByteArray ipBytes(const QString &dotted)
{
    QByteArray b;
    for (const QString &p : dotted.split(QLatin1Char('.')))
        b.append(char(p.toInt()));
    return b;
}

// Needs four bytes from at onwards; the casts keep a byte such as C0 from printing as a negative
// number.
inline QString dotted(const QByteArray &b, int at)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(quint8(b.at(at)))
        .arg(quint8(b.at(at + 1)))
        .arg(quint8(b.at(at + 2)))
        .arg(quint8(b.at(at + 3)));
}

// Low byte first: 20000 is 0x4E20 and becomes 20 4E.
inline QByteArray le16(int v)
{
    QByteArray b;
    b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
    return b;
}

inline int le16At(const QByteArray &b, int at)
{
    return quint8(b.at(at)) | (quint8(b.at(at + 1)) << 8);
}

// A terminal as the fake terminal plays it.
struct SimTerminal
{
    QString mac;
    bool answers = true; // false: silent to every addressed request
    QString gateway = QStringLiteral("192.168.1.1");
    QString mask = QStringLiteral("255.255.255.0");
    QString pcIP = QStringLiteral("192.168.1.9");
    int pcPort = 20000;
    QString rtIP = QStringLiteral("192.168.1.8");
    int rtPort = 20010;
    QString ip = QStringLiteral("192.168.1.77");
};

// Answers the set-up codes of the terminals it knows, by the MAC of each request.
class Simulator : public QObject
{
public:
    explicit Simulator(FakeTerminal &term) : m_term(term)
    {
        // Passing this as context ends the connection together with the simulator.
        connect(&term, &FakeTerminal::requestReceived, this, [this](const RecordedRequest &r) { answer(r); });
    }

    // Requests are matched against the key, not SimTerminal::mac, so the key must be spelled as
    // FakeTerminal::upperHex spells it.
    std::map<QString, SimTerminal> terminals;
    bool searchAnswers = true;

    static QString searchAnswer(const QString &mac)
    {
        return FakeTerminal::replyFrame(mac, 0x04, 0x01, 0x00, 0xFF, "0A 0B 0C 0D 0E 0F 01 02 03");
    }

private:
    void reply(const RecordedRequest &r, const QString &mac, int code, const QByteArray &data)
    {
        m_term.sendText(FakeTerminal::replyFrame(mac, 0x04, 0x01, code, 0xFF, data), r.senderIp, r.senderPort);
    }

    void answer(const RecordedRequest &r)
    {
        const QString mac = FakeTerminal::upperHex(r.bytes.left(6));
        // The search comes before the lookup because its own MAC bytes play no part in who
        // answers.
        if (r.code == 0x00) {
            if (searchAnswers)
                for (const auto &[m, t] : terminals)
                    if (t.answers)
                        m_term.sendText(searchAnswer(m), r.senderIp, r.senderPort);
            return;
        }
        auto it = terminals.find(mac);
        if (it == terminals.end() || !it->second.answers)
            return;
        SimTerminal &t = it->second;
        // Parameters start after the ten leading bytes of the request.
        const QByteArray d = r.bytes.mid(10);
        switch (r.code) {
        case 0x02:
            reply(r, mac, 0x02, ipBytes(t.gateway) + ipBytes(t.mask));
            break;
        case 0x09:
            reply(r, mac, 0x09, ipBytes(t.pcIP) + le16(t.pcPort) + le16(60000));
            break;
        case 0x12:
            reply(r, mac, 0x12, ipBytes(t.rtIP) + le16(t.rtPort) + le16(60000));
            break;
        case 0x01:
            t.ip = dotted(d, 0);
            t.gateway = dotted(d, 4);
            t.mask = dotted(d, 8);
            reply(r, mac, 0x01, d.left(12));
            break;
        case 0x10:
            // Four address bytes, then the port; the echo also carries two further bytes that are
            // not stored.
            t.pcIP = dotted(d, 0);
            t.pcPort = le16At(d, 4);
            reply(r, mac, 0x10, d.left(8));
            break;
        case 0x11:
            t.rtIP = dotted(d, 0);
            t.rtPort = le16At(d, 4);
            reply(r, mac, 0x11, d.left(8));
            break;
        default:
            break;
        }
    }

    FakeTerminal &m_term;
};
