/*
 * Builds a group box of three text fields and five buttons that send FLASH and FRAM commands to
 * the ticked terminals. A click passes through the host's guard to its handler, which calls
 * checkInputs and, if nothing is refused, hands SendToSelectedDevices a lambda that runs per row.
 * That lambda converts the fields again through initValue and addressValue, so the text fields are
 * the only state shared between rows. A bad field is told in a box before the loop, while inside
 * it a CallError refuses just the current row.
 */
#include "console/main_window/MemoryPanel.h"

#include "console/widgets/Builders.h"
#include "console/widgets/Inputs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/main_window/PanelHost.h"
#include "console/main_window/ServiceHelpers.h"
#include "link/uTandrel.h"
#include "platform/CallError.h"

namespace {

const QString kTitle = QStringLiteral("操作提示");

} // namespace

// The host is kept as a reference, so it must outlive the panel and its buttons.
MemoryPanel::MemoryPanel(PanelHost &host, QWidget *parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("MemoryPanel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    frmFLASH = new QGroupBox(this);
    frmFLASH->setObjectName(QStringLiteral("frmFLASH"));
    outer->addWidget(frmFLASH);
    auto *lay = new QGridLayout(frmFLASH);

    auto edit = [this](const char *name, const QString &text) {
        return widgets::edit(frmFLASH, QString::fromLatin1(name), text, 0);
    };
    txtInitCode = edit("txtInitCode", QString());
    txtInitCode->setPlaceholderText(QStringLiteral("服务触发值"));
    txtFlashAddress = edit("txtFlashAddress", QStringLiteral("0"));
    txtFRAMData = edit("txtFRAMData", QStringLiteral("00"));

    // Each button shows its name without the "cmd".
    auto button = [this](const char *name, void (MemoryPanel::*handler)()) {
        // This overload of commandButton binds the handler to this panel and runs it through
        // guard, so an exception from a handler does not escape into Qt's event loop.
        return m_host.commandButton(frmFLASH, name, QString::fromLatin1(name).mid(3), this, handler);
    };
    cmdEraseFlashFAN = button("cmdEraseFlashFAN", &MemoryPanel::OnCmdEraseFlashFANClick);
    cmdGetFLASHData = button("cmdGetFLASHData", &MemoryPanel::OnCmdGetFLASHDataClick);
    cmdSetFLASHData = button("cmdSetFLASHData", &MemoryPanel::OnCmdSetFLASHDataClick);
    cmdSetFRAMData = button("cmdSetFRAMData", &MemoryPanel::OnCmdSetFRAMDataClick);
    cmdGetFRAMData = button("cmdGetFRAMData", &MemoryPanel::OnCmdGetFRAMDataClick);

    lay->addWidget(txtInitCode, 0, 0);
    lay->addWidget(txtFlashAddress, 1, 0);
    lay->addWidget(cmdEraseFlashFAN, 1, 1);
    lay->addWidget(cmdGetFLASHData, 2, 0);
    lay->addWidget(cmdSetFLASHData, 2, 1);
    lay->addWidget(txtFRAMData, 3, 0);
    lay->addWidget(cmdSetFRAMData, 3, 1);
    lay->addWidget(cmdGetFRAMData, 4, 1);
}

// Checks stop at the first refusal, in the order Init, address, FRAM data, so the operator sees
// one box at a time. The flags name the fields the command uses; Init is checked for every
// command.
bool MemoryPanel::checkInputs(bool address, bool framData)
{
    // Returns false in every case, so a check can tell the operator and leave in one statement.
    // The selected text is replaced by the next typing.
    auto refuse = [this](QLineEdit *field, const QString &text) {
        m_host.messages().inform(this, kTitle, text, MessageBoxes::Icon::Warning);
        field->setFocus();
        field->selectAll();
        return false;
    };
    // An empty Init field passes only when the trigger setting has a value; otherwise the box
    // shows the lookup's own problem text.
    if (txtInitCode->text().trimmed().isEmpty()) {
        const svc::TriggerLookup trigger = svc::serviceTrigger();
        if (!trigger.value)
            return refuse(txtInitCode, trigger.problem);
    } else if (!svc::int32FromText(txtInitCode->text())) {
        return refuse(txtInitCode, QStringLiteral("Init 值须为32位整数（十进制，或以 &h 开头的十六进制）。"));
    }
    if (address && !svc::int32FromText(txtFlashAddress->text()))
        return refuse(txtFlashAddress, QStringLiteral("地址须为32位整数（十进制，或以 &h 开头的十六进制）。"));
    if (framData && !svc::isHexByteText(txtFRAMData->text()))
        return refuse(txtFRAMData, QStringLiteral("FRAM 数据须为两位十六进制数（00 到 FF）。"));
    return true;
}

// Does the same empty-or-typed choice as checkInputs, but throws instead of opening a box, because
// it runs inside the row loop.
int MemoryPanel::initValue() const
{
    if (txtInitCode->text().trimmed().isEmpty()) {
        const svc::TriggerLookup trigger = svc::serviceTrigger();
        if (!trigger.value)
            throw CallError(CallError::SettingMissing, trigger.problem);
        return *trigger.value;
    }
    const std::optional<qint32> v = svc::int32FromText(txtInitCode->text());
    if (!v)
        throw CallError(CallError::TypeMismatch, QStringLiteral("Init 值不是32位整数，未发送"));
    return *v;
}

// Vouches only for a 32-bit value; the tighter limit for erasing is tested in
// OnCmdEraseFlashFANClick.
int MemoryPanel::addressValue() const
{
    const std::optional<qint32> v = svc::int32FromText(txtFlashAddress->text());
    if (!v)
        throw CallError(CallError::Overflow, QStringLiteral("地址不是32位整数，未发送"));
    return *v;
}

// The inputs are read again for every row, after the row's element has been pointed.

void MemoryPanel::OnCmdEraseFlashFANClick()
{
    if (!checkInputs(true, false))
        return;
    // The sector number travels as 16 bits.
    const std::optional<qint32> address = svc::int32FromText(txtFlashAddress->text());
    // With 4096-byte sectors this is 65536 * 4096 - 1 = 268435455, the last byte of sector 65535.
    const qint64 lastAddress = qint64(65536) * svc::kFlashSectorSize - 1;
    if (!address || *address < 0 || *address > lastAddress) {
        const QString text = QStringLiteral("地址：") + inputs::rangeRequest({0, lastAddress});
        m_host.messages().inform(this, kTitle, text, MessageBoxes::Icon::Warning);
        txtFlashAddress->setFocus();
        return;
    }
    m_host.SendToSelectedDevices([this](uTandrel &t) {
        // Init is read in its own statement, here and in the FLASH handlers below, so its error
        // comes first when both fields are bad; C++ leaves the evaluation order of call arguments
        // open.
        const int init = initValue();
        const int sector = svc::flashSector(addressValue());
        t.DEVP2P_EraseFLASHFAN(init, sector, sector);
    });
}

void MemoryPanel::OnCmdGetFLASHDataClick()
{
    if (!checkInputs(true, false))
        return;
    m_host.SendToSelectedDevices([this](uTandrel &t) {
        const int init = initValue();
        t.DEVP2P_GetFLASHData(init, addressValue(), svc::kFlashBlockSize);
        // The next ticked terminal is asked for the following block.
        txtFlashAddress->setText(svc::nextFlashAddressText(addressValue()));
    });
}

void MemoryPanel::OnCmdSetFLASHDataClick()
{
    if (!checkInputs(true, false))
        return;
    // Built once so that all rows get the same pattern. Capturing it by reference works because
    // the rows are served before SendToSelectedDevices returns. Unlike the read, this handler
    // leaves the address field alone.
    const QString pattern = svc::flashTestPattern();
    m_host.SendToSelectedDevices([this, &pattern](uTandrel &t) {
        const int init = initValue();
        t.DEVP2P_SetFLASHData(init, addressValue(), svc::kFlashBlockSize, pattern);
    });
}

void MemoryPanel::OnCmdSetFRAMDataClick()
{
    // FRAM commands use a fixed address and length, so the address field may hold anything here.
    if (!checkInputs(false, true))
        return;
    m_host.SendToSelectedDevices([this](uTandrel &t) {
        const int init = initValue();
        // One copy of the text is both checked and sent, so the two cannot differ.
        const QString data = txtFRAMData->text();
        if (!svc::isHexByteText(data))
            throw CallError(CallError::TypeMismatch, QStringLiteral("FRAM 数据不是两位十六进制数，未发送"));
        t.DEVP2P_SetFRAMData(init, svc::kFramAddress, svc::kFramLength, data.trimmed());
    });
}

void MemoryPanel::OnCmdGetFRAMDataClick()
{
    if (!checkInputs(false, false))
        return;
    m_host.SendToSelectedDevices([this](uTandrel &t) {
        t.DEVP2P_GetFRAMData(initValue(), svc::kFramAddress, svc::kFramLength);
    });
}
