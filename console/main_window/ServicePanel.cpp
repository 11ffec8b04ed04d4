/*
 * Builds the page of system commands and sends each one to the rows ticked in the device list. A
 * click handler first settles everything that could stop the command, such as a confirmation, a
 * trigger value or a password, and returns with a message if it fails. Only then does it hand a
 * callback to the host's SendToSelectedDevices, which runs it once for each row it can send to.
 * The only state kept besides the widgets is the click count that brings up the forced-clear box.
 */
#include "console/main_window/ServicePanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <limits>

#include "console/main_window/PanelHost.h"
#include "console/main_window/ServiceHelpers.h"
#include "console/widgets/Builders.h"
#include "console/widgets/SecretPresets.h"
#include "crypto/DesKeys.h"
#include "link/uTandrel.h"
#include "platform/Settings.h"

namespace {

const QString kTitle = QStringLiteral("操作提示");
const QString kBroadcastIP = QStringLiteral("255.255.255.255");

// The parent owns the label, so callers place it in the layout and keep no pointer. Word wrap lets
// the long warnings fold instead of widening the page.
QLabel *redLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("QLabel { color: #FF0000; }"));
    return l;
}

} // namespace

ServicePanel::ServicePanel(PanelHost &host, QWidget *parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("ServicePanel"));
    auto *lay = new QGridLayout(this);

    auto button = [this](const char *name, const QString &caption, void (ServicePanel::*handler)()) {
        return m_host.commandButton(this, name, caption, this, handler);
    };

    cmdGetDeviceST = button("cmdGetDeviceST", QStringLiteral("设备运行状态"), &ServicePanel::OnCmdGetDeviceSTClick);
    labInitTimes = new QLabel(this);
    labInitTimes->setObjectName(QStringLiteral("labInitTimes"));
    // The label has no text, so without a minimum size there would be hardly any area to click.
    labInitTimes->setMinimumSize(24, 20);
    // A QLabel has no clicked signal; its mouse events are picked up in eventFilter instead.
    labInitTimes->installEventFilter(this);
    chkInitTimes = new QCheckBox(QStringLiteral("强制清除归零"), this);
    chkInitTimes->setObjectName(QStringLiteral("chkInitTimes"));
    // Placed in the layout like the others but hidden, so OnLabInitTimesClick only has to make it
    // visible.
    chkInitTimes->setVisible(false);
    lay->addWidget(cmdGetDeviceST, 0, 0);
    lay->addWidget(labInitTimes, 0, 1);
    lay->addWidget(chkInitTimes, 0, 2);

    cmdResetDEV = button("cmdResetDEV", QStringLiteral("重启动设备"), &ServicePanel::OnCmdResetDEVClick);
    chkBroadCase = new QCheckBox(
        QStringLiteral("广播方式发送（注意：可解决因路由表更新延迟造成的通讯故障，但是不能跨网关。）"), this);
    chkBroadCase->setObjectName(QStringLiteral("chkBroadCase"));
    chkBroadCase->setStyleSheet(QStringLiteral("QCheckBox { color: #FF0000; }"));
    lay->addWidget(cmdResetDEV, 1, 0);
    lay->addWidget(chkBroadCase, 1, 1, 1, 3);

    cmdFormatSys = button("cmdFormatSys", QStringLiteral("格式化系统"), &ServicePanel::OnCmdFormatSysClick);
    lay->addWidget(cmdFormatSys, 2, 0);
    lay->addWidget(redLabel(QStringLiteral("升级固件程序后，请执行此命令，注意此操作会清空机内的全部刷卡记录和卡片！"), this),
                   2, 1, 1, 3);

    // Presets are a setting with no built-in value (Console/UserPasswords). They are listed
    // under a name, the password itself kept as the entry's data: never on screen.
    cmbUserPW = new QComboBox(this);
    cmbUserPW->setObjectName(QStringLiteral("cmbUserPW"));
    cmbUserPW->setEditable(true);
    // Without this, pressing Enter in the editable box would add the typed password to the list in
    // the clear.
    cmbUserPW->setInsertPolicy(QComboBox::NoInsert);
    cmbUserPW->setStyleSheet(QStringLiteral("QComboBox { color: #FF8000; }"));
    cmbUserPW->setMinimumWidth(200);
    const QStringList presets = svc::userPasswordPresets(m_host.settings());
    secretpresets::fill(cmbUserPW, presets, 0);
    cmdUserPW = button("cmdUserPW", QStringLiteral("更改密码"), &ServicePanel::OnCmdUserPWClick);
    lay->addWidget(cmbUserPW, 3, 0);
    lay->addWidget(cmdUserPW, 3, 1);
    lay->addWidget(redLabel(QStringLiteral("3DES+MD5高级加密型设备专用"), this), 3, 2, 1, 2);

    lay->setColumnStretch(3, 1);
    // Spare height goes to the empty row 4 and spare width to column 3, which keeps the controls
    // together at the top left.
    lay->setRowStretch(4, 1);
}

bool ServicePanel::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested before the cast, which is valid only for a mouse event. Releases are
    // counted because the second press of a double click arrives as a different event type, while
    // its release does not, so fast clicking still counts every click.
    if (watched == labInitTimes && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // The handler runs inside guard because an exception must not travel through Qt's event
        // dispatch.
        m_host.guard([this] { OnLabInitTimesClick(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ServicePanel::OnLabInitTimesClick()
{
    // The counter only grows; it stops at the top of its range rather than wrapping.
    if (m_revealCount < std::numeric_limits<qint32>::max())
        ++m_revealCount;
    // The tenth click shows the box. Nothing in this class hides it again, so later clicks change
    // nothing on screen.
    if (m_revealCount == svc::kRevealClicks)
        chkInitTimes->setVisible(true);
}

void ServicePanel::OnCmdGetDeviceSTClick()
{
    // The ordinary request carries 1; the ticked box replaces it with the service trigger value.
    int init = svc::kStatusInit;
    if (chkInitTimes->checkState() != Qt::Unchecked) {
        const svc::TriggerLookup trigger = svc::serviceTrigger();
        // Stops here rather than falling back to 1, so the operator is not left believing that a
        // forced clear was sent.
        if (!trigger.value) {
            m_host.messages().inform(this, kTitle, trigger.problem, MessageBoxes::Icon::Warning);
            return;
        }
        init = *trigger.value;
    }
    m_host.SendToSelectedDevices([init](uTandrel &t) { t.DEVP2P_GetDeviceST(init); });
}

void ServicePanel::OnCmdResetDEVClick()
{
    m_host.SendToSelectedDevices([this](uTandrel &t) {
        // Broadcast reaches a terminal whose route is not learnt yet; port and MAC stay the row's.
        if (chkBroadCase->checkState() == Qt::Checked)
            t.setSockRemoteIP(kBroadcastIP);
        t.DEVP2P_ResetDEV();
    });
}

void ServicePanel::OnCmdFormatSysClick()
{
    // Asked once for the whole selection, before any row is touched; Cancel leaves the list as it
    // was.
    if (!m_host.messages().askOkCancel(this, kTitle, svc::formatConfirmText(),
                                       MessageBoxes::Icon::Warning))
        return;
    m_host.SendToSelectedDevices([](uTandrel &t) { t.DEVP2P_FormatDEV(); });
}

QString ServicePanel::chosenUserPW() const
{
    // Password code must read the box through here: currentText() would give a preset's display
    // name instead of its password.
    return secretpresets::chosen(cmbUserPW);
}

void ServicePanel::OnCmdUserPWClick()
{
    const QString text = chosenUserPW();
    // Checked before any row is marked: a text the control cannot encode, or no key to
    // encipher it with, would leave every row red without a word.
    if (!svc::userPasswordEncodable(text)) {
        m_host.messages().inform(
            this, kTitle,
            QStringLiteral("新密码格式错误：请输入8组以空格分隔的十六进制数（例如 01 23 45 67 89 AB CD EF）。"),
            MessageBoxes::Icon::Warning);
        cmbUserPW->setFocus();
        return;
    }
    // A key that is set but is no key says so, naming the setting (never its value).
    const psettings::CipherKey key =
        psettings::cipherKey(m_host.settings(), QLatin1String(psettings::kKeySysCommDes));
    // Tested before the check for a missing key, so a key that is present but malformed gets a
    // message of its own.
    if (key.state == psettings::CipherKey::State::Malformed) {
        m_host.messages().inform(
            this, kTitle,
            QStringLiteral("通讯加密密钥格式错误：%1 应为16位十六进制数，无法更改密码。")
                .arg(key.origin),
            MessageBoxes::Icon::Warning);
        return;
    }
    if (!pellix::deskeys::configured(pellix::deskeys::Which::SysCommDes)) {
        m_host.messages().inform(
            this, kTitle,
            QStringLiteral("未设置通讯加密密钥（设置项 %1 或环境变量 %2），无法更改密码。")
                .arg(QLatin1String(psettings::kKeySysCommDes),
                     QLatin1String(pellix::deskeys::kEnvSysCommDes)),
            MessageBoxes::Icon::Warning);
        return;
    }
    // Capturing text by reference works because the callbacks run before SendToSelectedDevices
    // returns; a deferred send would need its own copy.
    m_host.SendToSelectedDevices([&text](uTandrel &t) { t.DEVP2P_ChangeUserPW(text); });
}
