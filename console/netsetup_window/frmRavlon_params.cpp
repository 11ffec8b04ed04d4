// Reading and setting a terminal's network parameters, the sheet's editing rule and the
// registration in App_Device.

#include "console/netsetup_window/frmRavlon.h"

#include <QCheckBox>
#include <QSqlQuery>
#include <QVariant>

#include "console/netsetup_window/modNetCard.h"
#include "console/store/modADO.h"
#include "console/widgets/MessageBoxes.h"
#include "setup_control/uCorvane.h"

using namespace ravlon;

namespace {

const QString kTextSelectFirst = QStringLiteral("首先请在设备列表中选择设备，然后再进行操作。");
const QString kTextNotSupported = QStringLiteral("当前设备不支持此参数");
const QString kTextReadOK = QStringLiteral("读取设备内部通讯设置参数成功!");
const QString kTextSetOK = QStringLiteral("[设置设备]命令执行成功，已经更新数据库中的设备信息。");
const QString kTextSetNotRegistered
    = QStringLiteral("[设置设备]命令执行成功，但未能更新数据库中的设备信息！");

// The terminal's own port in both connection settings.
constexpr int kDeviceLocalPort = 20000;

// A port of the sheet the set button accepts: a whole number above 0 and below 65535.
bool isSheetPort(const QString &text)
{
    // Both ends are shut out: "1" and "65534" pass, "0" and "65535" do not. Text that is no number
    // fails too, among it the kTextNotSupported the read chain writes into the real-time rows.
    const std::optional<qint64> v = modNetCard::WholeNumberValue(text.trimmed());
    return v && *v > 0 && *v < 65535;
}

// A whole number of the sheet or the list as the commands take it.
int toPort(const QString &text)
{
    // Throws instead of returning a default, so a blank or wrong cell can never go out as port 0.
    // The range test comes before the narrowing to int; huge values arrive held at 10^15 and are
    // refused by it as well.
    const std::optional<qint64> v = modNetCard::WholeNumberValue(text);
    if (!v || *v < INT32_MIN || *v > INT32_MAX)
        throw std::runtime_error("not a whole number");
    return int(*v);
}

} // namespace

// ---- read chain ----

void frmRavlon::OnVSGridDEVRowColChange()
{
    // Starts the read chain: DEV_GetIP, then DEV_GetConnect, then DEV_GetConnectRT, each sent by
    // the handler of the reply before it. Row 0 stands for no selection, which is why AutoSet
    // selects row 0 first to make the same terminal's row change again.
    const int r = currentRow();
    if (r == 0 || VSGridDEV->rows() <= 1)
        return;
    // Cleared before anything is sent, so a terminal that does not answer is not shown with the
    // values of the one selected before it.
    for (int i = RowIP; i < SheetRows; ++i)
        setSheet(i, QString());

    if (sameSegment(r)) {
        pointAtBroadcast();
        Corvane->setSockRemoteMAC(VSGridDEV->textMatrix(r, colMAC));
        setSheetFixedCols(1);
        setStatus(QStringLiteral("请稍候,正在读取机内参数设置..."), kColorRed);
        arm(QStringLiteral("DEV_GetIP"));
        Corvane->DEV_GetIP();
        return;
    }
    // A terminal behind a router: its last heartbeat's values, nothing can be changed.
    static const int fromColumns[] = {colMAC, colNatIP, colGateWay, colNetMask, colPCIP, colPCPort, colRTPCIP,
                                      colRTPCPort};
    // The position in fromColumns is the sheet row, so the array has to stay in the order of the
    // sheet's rows. This branch sends nothing and does not report the read as done; autoSetRead()
    // takes that as the sign to skip the terminal.
    for (int i = 0; i < 8; ++i)
        setSheet(i, VSGridDEV->textMatrix(r, fromColumns[i]));
    setSheetFixedCols(2);
    setStatus(QStringLiteral("注意：此设备已跨网段，网络参数不可更改，直接点击【设置并注册】即可加入系统之内。"),
              kColorBlue);
}

void frmRavlon::OnCorvaneEventGetIP(const QString &strDEV_GateWay, const QString &strDEV_NetMask)
{
    Corvane->setTimerEnable(false);
    const int r = currentRow();
    setSheet(RowMAC, Corvane->sockRemoteMAC().toString());
    // The reply brings only the gateway and the mask; the terminal's address comes from the device
    // list, which OnCorvaneEventSetIP() keeps up to date.
    setSheet(RowIP, VSGridDEV->textMatrix(r, colDevIP));
    setSheet(RowGateWay, strDEV_GateWay);
    setSheet(RowNetMask, strDEV_NetMask);
    setStatus(QStringLiteral("请稍候,正在获取第二路通讯参数..."), kColorRed);
    if (r && sameSegment(r)) {
        pointAtBroadcast();
        vsgDEV->setEditable(true);
    }
    Corvane->setSockRemoteMAC(VSGridDEV->textMatrix(r, colMAC));
    arm(QStringLiteral("DEV_GetConnect"));
    Corvane->DEV_GetConnect();
}

void frmRavlon::OnCorvaneEventGetConnect(int, const QString &strPC_IP, int lngPCLocalPort)
{
    Corvane->setTimerEnable(false);
    setSheet(RowPCIP, strPC_IP);
    setSheet(RowPCPort, QString::number(lngPCLocalPort));
    // For a terminal without a real-time channel the chain ends with this second reply: both
    // real-time rows get the text instead of values, and the read counts as done.
    if (hasNoRealTimeChannel(Corvane->sockRemoteMAC().toString())) {
        setSheet(RowRTPCIP, kTextNotSupported);
        setSheet(RowRTPCPort, kTextNotSupported);
        setStatus(kTextReadOK, kColorBlue);
        setReadDone();
        return;
    }
    setStatus(QStringLiteral("请稍候,正在获取第三路通讯参数..."), kColorRed);
    pointAtBroadcast();
    Corvane->DEV_GetConnectRT();
    arm(QStringLiteral("DEV_GetConnectRT"));
}

void frmRavlon::OnCorvaneEventGetConnectRT(int, const QString &strPC_IP, int lngPCLocalPort)
{
    Corvane->setTimerEnable(false);
    setSheet(RowRTPCIP, strPC_IP);
    setSheet(RowRTPCPort, QString::number(lngPCLocalPort));
    setStatus(kTextReadOK, kColorBlue);
    // Reported last, when the sheet is filled: AutoSet goes on to match and set from the sheet's
    // values.
    setReadDone();
}

// ---- sheet editing ----

void frmRavlon::OnVsgDEVBeforeEdit(int, int, bool &cancel)
{
    // With no terminal selected the edit is left as it is; cancel is only ever turned on here,
    // never off.
    const int r = currentRow();
    if (r == 0)
        return;
    if (!sameSegment(r))
        cancel = true;
}

// ---- set chain ----

void frmRavlon::OnCmdSetIPClick()
{
    // Starts the set chain: DEV_SetIP, DEV_SetConnect, DEV_SetConnectRT, then the registration.
    // AutoSet calls this too, and a return without a command sent makes it skip the terminal, so a
    // refusal has to leave its reason in the status line.
    const int r = currentRow();
    if (r == 0) {
        setStatus(kTextSelectFirst, kColorRed);
        return;
    }
    if (!sameSegment(r)) {
        // Behind a router the terminal itself is not touched; only its row in App_Device is
        // written, from the values of its last heartbeat.
        if (pcPortConfirmed(r))
            RegisterDevice();
        return;
    }

    // Each CheckIPFormat() call gets this same buffer and its content is not used afterwards; only
    // the passed or failed result counts.
    QByteArray ip(4, '\0');
    const bool rt = chkHaveRT->isChecked();
    const std::pair<bool, const char *> checks[] = {
        {Corvane->CheckIPFormat(sheet(RowIP), ip), "【设备IP地址】参数错误！"},
        {Corvane->CheckIPFormat(sheet(RowGateWay), ip), "【设备网关】参数错误！"},
        {Corvane->CheckIPFormat(sheet(RowNetMask), ip), "设备【子网掩码】参数错误！"},
        {isSheetPort(sheet(RowPCPort)), "【PC 端口】参数错误！"},
        {!rt || isSheetPort(sheet(RowRTPCPort)), "【实时PC 端口】参数错误！"},
        {!rt || Corvane->CheckIPFormat(sheet(RowPCIP), ip), "主动上报远程【PC IP地址】参数错误！"},
        {!rt || Corvane->CheckIPFormat(sheet(RowRTPCIP), ip), "主动上报远程【实时PC IP地址】参数错误！"},
    };
    // All checks have run by now; the order of the table decides which text is shown. With a wrong
    // gateway and a wrong PC port, the user sees the gateway's text first.
    for (const auto &[passed, text] : checks)
        if (!passed) {
            setStatus(QString::fromUtf8(text), kColorRed);
            return;
        }
    // Asked after the format checks and before the first command, so the question appears only for
    // a sheet that can be sent, and a refusal leaves the terminal unchanged.
    if (!pcPortConfirmed(r))
        return;

    pointAtBroadcast();
    Corvane->setSockRemoteMAC(VSGridDEV->textMatrix(r, colMAC));
    arm(QStringLiteral("DEV_SetIP"));
    Corvane->DEV_SetIP(sheet(RowIP), sheet(RowGateWay), sheet(RowNetMask));
    setStatus(QStringLiteral("请稍候,正在执行[设置设备]命令..."), kColorRed);
}

void frmRavlon::OnCorvaneEventSetIP(const QString &strDEV_IP, const QString &, const QString &)
{
    Corvane->setTimerEnable(false);
    // The row is looked up by the MAC of the terminal that answered, not taken from the selection;
    // 0 means it is not in the list. The new address must be stored here, as the next read shows
    // it from this column.
    if (const int row = findRow(Corvane->sockRemoteMAC().toString()))
        VSGridDEV->setTextMatrix(row, colDevIP, strDEV_IP);
    const QString pcIP = sheet(RowPCIP);
    const int pcPort = toPort(sheet(RowPCPort));
    setStatus(QStringLiteral("请稍候,正在设置第二路通讯参数..."), kColorRed);
    const int r = currentRow();
    if (r && sameSegment(r)) {
        pointAtBroadcast();
        vsgDEV->setEditable(true);
    }
    Corvane->setSockRemoteMAC(VSGridDEV->textMatrix(r, colMAC));
    arm(QStringLiteral("DEV_SetConnect"));
    Corvane->DEV_SetConnect(kDeviceLocalPort, pcIP, pcPort);
}

void frmRavlon::OnCorvaneEventSetConnect(int, const QString &, int)
{
    Corvane->setTimerEnable(false);
    // Same split as in the read chain: without a real-time channel this is the last reply, so the
    // registration and the end of the chain happen here.
    if (hasNoRealTimeChannel(Corvane->sockRemoteMAC().toString())) {
        // Registered only once the terminal has confirmed its last setting. RegisterDevice()
        // writes its own status text, which the next line replaces.
        const bool saved = RegisterDevice();
        setStatus(saved ? kTextSetOK : kTextSetNotRegistered, saved ? kColorBlue : kColorRed);
        setSetDone();
        return;
    }
    setStatus(QStringLiteral("请稍候,正在设置第三路通讯参数..."), kColorRed);
    const QString rtIP = sheet(RowRTPCIP);
    const int rtPort = toPort(sheet(RowRTPCPort));
    pointAtBroadcast();
    arm(QStringLiteral("DEV_SetConnectRT"));
    Corvane->DEV_SetConnectRT(kDeviceLocalPort, rtIP, rtPort);
}

void frmRavlon::OnCorvaneEventSetConnectRT(int, const QString &, int)
{
    Corvane->setTimerEnable(false);
    const bool saved = RegisterDevice();
    setStatus(saved ? kTextSetOK : kTextSetNotRegistered, saved ? kColorBlue : kColorRed);
    // Reported even when the database row was not saved: the terminal has its settings, and
    // AutoSet moves on to the next one.
    setSetDone();
}

// ---- registration ----

QString frmRavlon::terminalOnSheetPcPort(const QString &mac) const
{
    // Gives the MAC of the registered terminal with the lowest autoID that uses the sheet's PC
    // address and port. Empty text means no clash, but also an incomplete pair or a failed query,
    // and pcPortConfirmed() then goes on without asking.
    const QString pcIP = sheet(RowPCIP).trimmed();
    const std::optional<qint64> pcPort = modNetCard::WholeNumberValue(sheet(RowPCPort).trimmed());
    if (pcIP.isEmpty() || !pcPort)
        return {};
    // The main window binds each terminal's row to its PC address and port: of two rows on
    // the same pair only one can hear its terminal.
    QSqlQuery q(ProgramDB());
    // MACs are compared trimmed and in upper case, so a terminal's own row is not taken for
    // another's because of its spelling.
    q.prepare(QStringLiteral("SELECT MAC FROM App_Device WHERE PCPort = ? AND TRIM(PCIP) = ? "
                             "AND UPPER(TRIM(MAC)) <> UPPER(TRIM(?)) ORDER BY autoID LIMIT 1"));
    q.addBindValue(*pcPort);
    q.addBindValue(pcIP);
    q.addBindValue(mac);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0).toString();
}

bool frmRavlon::pcPortConfirmed(int row)
{
    const QString other = terminalOnSheetPcPort(VSGridDEV->textMatrix(row, colMAC));
    if (other.isEmpty())
        return true;
    const QString port = sheet(RowPCPort).trimmed();
    const QString text = QStringLiteral("【PC 端口】%1（PC IP地址 %2）已由已登记的设备 %3 使用。\n"
                                        "两台设备使用同一PC端口时，主窗口只能接收其中一台设备的数据。")
                             .arg(port, sheet(RowPCIP).trimmed(), other);
    // AutoSet runs unattended, so it is not asked: a clash counts as refused, and the status text
    // below stays while the terminal is skipped.
    if (!blnAutoSetRunning
        && MessageBoxes::current().askOkCancel(this, QStringLiteral("操作提示"),
                                               text + QStringLiteral("\n\n仍要保存此设置吗？"),
                                               MessageBoxes::Icon::Warning))
        return true;
    setStatus(QStringLiteral("【PC 端口】%1 已由设备 %2 使用，请更改此参数！").arg(port, other), kColorRed);
    return false;
}

bool frmRavlon::RegisterDevice()
{
    // Writes the selected list row and the sheet to App_Device, updating the terminal's row or
    // inserting one. Every failure comes back as false, exceptions included.
    const int r = currentRow();
    if (r == 0) {
        setStatus(QStringLiteral("首先请在上边网格中选择指定设备，然后再作操作。"), kColorRed);
        return false;
    }
    try {
        const QString mac = VSGridDEV->textMatrix(r, colMAC);
        const QString devIP = sheet(RowIP);
        const QString pcIP = sheet(RowPCIP);
        // Without the terminal's and the PC's address there is nothing to register.
        if (devIP.isEmpty() || pcIP.isEmpty())
            return false;
        // A MAC beginning with "0090" is stored with port 20000; any other takes the list's
        // colNatPort, and a cell there that is no number throws and ends in the catch below.
        const int port = mac.startsWith(QLatin1String("0090")) ? kDeviceLocalPort
                                                               : toPort(VSGridDEV->textMatrix(r, colNatPort));
        const int pcPort = toPort(sheet(RowPCPort));

        QSqlDatabase db = ProgramDB();
        QSqlQuery find(db);
        // If a MAC is stored more than once, the row with the lowest autoID is the one updated.
        find.prepare(QStringLiteral("SELECT autoID FROM App_Device WHERE MAC = ? ORDER BY autoID LIMIT 1"));
        find.addBindValue(mac);
        if (!find.exec())
            return false;
        const bool exists = find.next();
        const QVariant autoID = exists ? find.value(0) : QVariant();
        // The autoID is copied out first, because finish() drops the result; it also releases the
        // read before the write on the same connection.
        find.finish();

        QSqlQuery save(db);
        save.prepare(exists ? QStringLiteral("UPDATE App_Device SET MAC = ?, Type = ?, TypeSub = ?, IP = ?, "
                                             "GateWay = ?, NetMask = ?, Port = ?, PCIP = ?, PCPort = ? "
                                             "WHERE autoID = ?")
                            : QStringLiteral("INSERT INTO App_Device (MAC, Type, TypeSub, IP, GateWay, NetMask, "
                                             "Port, PCIP, PCPort) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // Both statements name their nine columns in the same order, so these binds serve either
        // one; a column added to one must be added to the other. The autoID is the tenth value,
        // for the UPDATE alone.
        save.addBindValue(mac);
        save.addBindValue(VSGridDEV->textMatrix(r, colName));
        save.addBindValue(VSGridDEV->textMatrix(r, colSubName));
        save.addBindValue(devIP);
        save.addBindValue(sheet(RowGateWay));
        save.addBindValue(sheet(RowNetMask));
        save.addBindValue(port);
        save.addBindValue(pcIP);
        save.addBindValue(pcPort);
        if (exists)
            save.addBindValue(autoID);
        if (!save.exec())
            return false;
        setStatus(QStringLiteral("[登记设备]命令执行完毕!"), kColorBlue);
        return true;
    } catch (...) {
        return false;
    }
}
