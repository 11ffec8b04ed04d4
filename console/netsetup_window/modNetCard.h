#pragma once

// This PC's IPv4 addresses, the check of an address chosen as the local network card,
// and the remembered choice of card (NetCardInfo.ini in the data folder).

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace modNetCard {

// The network-card address last chosen in the set-up window; empty at program start.
extern QString strNetCardIP;

inline constexpr char kNetCardFileName[] = "NetCardInfo.ini";
// More addresses than this make the list empty, as the address table held 11 rows.
inline constexpr int kMaxLocalAddresses = 11;

// Dotted text of 4 address bytes in memory (network) order.
QString IPBytesToText(const quint8 bytes[4]);

// This PC's IPv4 addresses in the system's order, 4 bytes each in network order;
// nothing when they cannot be read.
class LocalAddressSource
{
public:
    virtual ~LocalAddressSource() = default;
    virtual std::optional<QList<QByteArray>> addresses() const = 0;
};

// Reads the addresses of every interface from the kernel (loopback included).
class KernelAddressSource : public LocalAddressSource
{
public:
    std::optional<QList<QByteArray>> addresses() const override;
};

// Every address as dotted text followed by ",", e.g. "192.168.1.20,127.0.0.1,". Empty
// text when there is no address, the list cannot be read, an entry is not 4 bytes, or
// there are more than kMaxLocalAddresses addresses.
QString GetLocalIPList(const LocalAddressSource &source);
QString GetLocalIPList();

// The outcome of checking an address text as a network-card address; when it fails, the
// message box to show.
struct NetCardIPCheck
{
    bool ok = true;
    QString text;
    QString title;
    bool informationIcon = false;
};
NetCardIPCheck CheckNetCardIPText(const QString &ip);

// A whole number written in decimal digits (blanks around it and a sign allowed); values
// beyond ±10^15 are held at that bound. Nothing for any other text.
std::optional<qint64> WholeNumberValue(const QString &text);

// <dataDir>/NetCardInfo.ini
QString NetCardFilePath(const QString &dataDir);
// The first line of the file, trimmed; empty text when there is no file, no line or the
// file cannot be read.
QString LoadNetCardIP(const QString &dataDir);
// Writes strNetCardIP as the file's one line. False when the file cannot be written.
bool SaveNetCardIP(const QString &dataDir);

} // namespace modNetCard
