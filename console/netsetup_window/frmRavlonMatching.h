#pragma once

// The automatic parameter matching of the network set-up window, as pure functions over
// the parameter sheet's values, the registered terminals and an address probe.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "platform/IcmpEcho.h"

namespace ravlon {

// Rows of the parameter sheet vsgDEV.
enum SheetRow : int {
    RowMAC = 0,
    RowIP = 1,
    RowGateWay = 2,
    RowNetMask = 3,
    RowPCIP = 4,
    RowPCPort = 5,
    RowRTPCIP = 6,
    RowRTPCPort = 7,
    RowDDNS = 8,
    SheetRows = 9,
};

inline constexpr int kDefaultPort = 20000;
inline constexpr const char *kDefaultMask = "255.255.255.0";

// What the matching needs of a registered terminal (a row of App_Device).
struct RegisteredDevice
{
    QString MAC;
    QString IP;
    std::optional<qint64> PCPort;
};

// Whether an address is in use: one echo.
using Probe = std::function<icmp::EchoResult(const QString &address)>;

// A port text the matching keeps, else "20000": a whole number above 0 and below 65536.
QString NormalisePortText(const QString &text);

// The PC port for the terminal: from the sheet's port upward (above 65534: 20000) the
// first that no other terminal is registered with. Nothing when every port up to 65534 is
// taken.
std::optional<int> ChoosePCPort(const QString &sheetPort, const QList<RegisteredDevice> &registered,
                                const QString &mac);

// The outcome of looking for a terminal address in the PC's network.
struct AddressChoice
{
    enum Outcome {
        Chosen,           // address holds the candidate
        BadAddress,       // the PC's or the terminal's address has not four parts
        NoFreeAddress,    // every candidate is registered to another terminal or answers
        ProbeUnavailable, // the echo could not be sent: nothing can be called free
    };
    Outcome outcome = BadAddress;
    QString address;
    QStringList probed; // the candidates probed, in order
};

// Candidates a.b.c.n of the PC address a.b.c.d, n from the last part of the terminal's
// address upward, starting again at 10 after 254 (and at 10 for a last part below 1);
// each candidate is tried once. A candidate registered to this terminal is taken without
// a probe, one registered to another terminal (or to several) is skipped, an unregistered
// one is probed and taken when nobody answers.
AddressChoice ChooseDeviceAddress(const QString &pcIP, const QString &deviceIP, const QString &mac,
                                  const QList<RegisteredDevice> &registered, const Probe &probe);

// The local card of the set-up control as the matching sees it.
struct LocalCard
{
    QString ip;      // sockLocalIP
    QString mask;    // sockLocalIPMark, may be empty
    QString gateway; // sockLocalGateWay, may be empty
};

// The result of the whole matching on the sheet.
struct MatchResult
{
    bool done = false;
    // No free port or address, or no echo could be sent: the sheet is not fit to be sent
    // to the terminal (unlike an unreadable address, which the set button's checks catch).
    bool gaveUp = false;
    // The status line afterwards; empty: unchanged.
    QString statusText;
    bool statusBlue = false;
};

inline const QString kTextCheckingAddresses = QStringLiteral("请稍候，正在检测设备IP地址冲突...");
inline const QString kTextMatched
    = QStringLiteral("自动分配完毕，可单击【设置设备】将参数下载至设备。");
inline const QString kTextNoFreeAddress
    = QStringLiteral("自动分配失败：本网段内没有空闲的设备IP地址！");
inline const QString kTextNoFreePort = QStringLiteral("自动分配失败：没有空闲的PC端口！");
inline const QString kTextProbeUnavailable
    = QStringLiteral("自动分配失败：本机不允许发送ICMP回显请求，无法检测设备IP地址冲突！");

// Runs the matching on the sheet values (SheetRows texts), writing what each step gives
// as it goes: ports first, the address, gateway and mask only when an address was found.
// A failing step leaves what was written before it.
MatchResult MatchParameters(QStringList &sheet, const LocalCard &pc,
                            const QList<RegisteredDevice> &registered, const Probe &probe);

} // namespace ravlon
