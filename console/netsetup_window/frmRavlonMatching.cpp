/*
 * Fits a terminal's parameter sheet to the PC's network without touching the window or the
 * registrations. MatchParameters drives the rest: it normalises the port texts, picks one PC port
 * for both channels, then looks for a terminal address in the PC's network and only then fills in
 * addresses, mask and gateway. The port and address searches share one rule: a value is usable
 * when nobody is registered with it, or when its single registration belongs to this MAC. Only an
 * unregistered address is also probed.
 */
#include "console/netsetup_window/frmRavlonMatching.h"

#include "console/netsetup_window/modNetCard.h"

namespace ravlon {

QString NormalisePortText(const QString &text)
{
    const QString t = text.trimmed();
    const std::optional<qint64> v = modNetCard::WholeNumberValue(t);
    // 65535 passes here, but ChoosePCPort accepts starts only up to 65534 and then begins at
    // 20000.
    if (!v || *v <= 0 || *v >= 65536)
        return QString::number(kDefaultPort);
    return t;
}

std::optional<int> ChoosePCPort(const QString &sheetPort, const QList<RegisteredDevice> &registered,
                                const QString &mac)
{
    const std::optional<qint64> v = modNetCard::WholeNumberValue(sheetPort);
    qint64 p = v.value_or(kDefaultPort);
    if (p > 65534 || p < 1)
        p = kDefaultPort;
    // Counts upward without wrapping, so ports below the start are not tried. With 20000
    // registered to another terminal and 20001 only to this one, the result is 20001.
    for (; p <= 65534; ++p) {
        int count = 0;
        bool ownRow = false;
        for (const RegisteredDevice &d : registered)
            if (d.PCPort && *d.PCPort == p) {
                ++count;
                // Holds the verdict for the last match only, so it means something only together
                // with count == 1.
                ownRow = d.MAC == mac;
            }
        if (count == 0 || (count == 1 && ownRow))
            return int(p);
    }
    return std::nullopt;
}

AddressChoice ChooseDeviceAddress(const QString &pcIP, const QString &deviceIP, const QString &mac,
                                  const QList<RegisteredDevice> &registered, const Probe &probe)
{
    AddressChoice out;
    const QStringList pc = pcIP.split(QLatin1Char('.'));
    const QStringList dev = deviceIP.split(QLatin1Char('.'));
    // Returns the default outcome, BadAddress. The terminal's first three parts are not used; only
    // its last part sets the start.
    if (pc.size() < 4 || dev.size() < 4)
        return out;
    const std::optional<qint64> last = modNetCard::WholeNumberValue(dev.at(3));
    if (!last)
        return out;
    const QString prefix = pc.at(0) + QLatin1Char('.') + pc.at(1) + QLatin1Char('.') + pc.at(2) + QLatin1Char('.');

    qint64 n = *last;
    QSet<qint64> tried;
    for (;;) {
        // Must precede the tried check, so that the wrapped value is the one looked up. Starting
        // at 200, the order is 200 to 254, then 10 to 199, and 200 again ends the search. Values 1
        // to 9 come up only when the start is below 10.
        if (n >= 255 || n < 1)
            n = 10;
        if (tried.contains(n)) {
            out.outcome = AddressChoice::NoFreeAddress;
            return out;
        }
        tried.insert(n);
        const QString candidate = prefix + QString::number(n);
        int count = 0;
        bool ownRow = false;
        for (const RegisteredDevice &d : registered)
            if (d.IP == candidate) {
                ++count;
                ownRow = d.MAC == mac;
            }
        // The terminal may itself be online at this address, and its own answer would look like a
        // conflict.
        if (count == 1 && ownRow) {
            out.outcome = AddressChoice::Chosen;
            out.address = candidate;
            return out;
        }
        if (count == 0) {
            out.probed << candidate;
            icmp::EchoResult r = icmp::EchoResult::NoAnswer;
            try {
                r = probe ? probe(candidate) : icmp::EchoResult::Unavailable;
            } catch (...) {
                r = icmp::EchoResult::NoAnswer; // a probe that fails is no answer
            }
            // Ends the search at once, as further candidates could not be checked either. An empty
            // probe lands here too.
            if (r == icmp::EchoResult::Unavailable) {
                out.outcome = AddressChoice::ProbeUnavailable;
                return out;
            }
            if (r == icmp::EchoResult::NoAnswer) {
                out.outcome = AddressChoice::Chosen;
                out.address = candidate;
                return out;
            }
        }
        ++n;
    }
}

MatchResult MatchParameters(QStringList &sheet, const LocalCard &pc,
                            const QList<RegisteredDevice> &registered, const Probe &probe)
{
    MatchResult result;
    // The fixed row indexes below need all the rows to exist.
    while (sheet.size() < SheetRows)
        sheet << QString();

    sheet[RowPCPort] = NormalisePortText(sheet.at(RowPCPort));
    sheet[RowRTPCPort] = NormalisePortText(sheet.at(RowRTPCPort));

    const std::optional<int> port = ChoosePCPort(sheet.at(RowPCPort), registered, sheet.at(RowMAC));
    if (!port) {
        result.gaveUp = true;
        result.statusText = kTextNoFreePort;
        return result;
    }
    sheet[RowPCPort] = QString::number(*port);
    sheet[RowRTPCPort] = QString::number(*port);

    const QStringList parts = pc.ip.split(QLatin1Char('.'));
    const QStringList devParts = sheet.at(RowIP).split(QLatin1Char('.'));
    // Also protects the parts used for the default gateway below. gaveUp stays false here.
    if (parts.size() < 4 || devParts.size() < 4 || !modNetCard::WholeNumberValue(devParts.at(3)))
        return result; // as any error: the sheet keeps the ports, the status its text

    const AddressChoice choice = ChooseDeviceAddress(pc.ip, sheet.at(RowIP), sheet.at(RowMAC), registered, probe);
    switch (choice.outcome) {
    case AddressChoice::Chosen:
        break;
    case AddressChoice::BadAddress:
        result.statusText = kTextCheckingAddresses;
        return result;
    case AddressChoice::NoFreeAddress:
        result.gaveUp = true;
        result.statusText = kTextNoFreeAddress;
        return result;
    case AddressChoice::ProbeUnavailable:
        result.gaveUp = true;
        result.statusText = kTextProbeUnavailable;
        return result;
    }

    sheet[RowIP] = choice.address;
    sheet[RowPCIP] = pc.ip;
    sheet[RowRTPCIP] = pc.ip;
    sheet[RowNetMask] = pc.mask.isEmpty() ? QString::fromLatin1(kDefaultMask) : pc.mask;
    sheet[RowGateWay] = !pc.gateway.isEmpty()
        ? pc.gateway
        : parts.at(0) + QLatin1Char('.') + parts.at(1) + QLatin1Char('.') + parts.at(2) + QStringLiteral(".1");
    result.done = true;
    result.statusText = kTextMatched;
    result.statusBlue = true;
    return result;
}

} // namespace ravlon
