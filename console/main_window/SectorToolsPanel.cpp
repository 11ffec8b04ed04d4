/*
 * Reads and writes one card sector through the selected devices, loads sector keys into them and
 * sets or clears the sector they report. The constructor builds the controls, with key entries
 * partly from the settings, and links each button to its handler. Handlers that need the sector
 * number pass sendComputed two lambdas: the first turns fields into numbers or stops the action,
 * the second sends the command with the results. Both share the handler's locals by reference, so
 * the first has to be finished before the second runs.
 */
#include "console/main_window/SectorToolsPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "console/main_window/PanelHost.h"
#include "console/main_window/PosHelpers.h"
#include "console/widgets/Builders.h"
#include "console/widgets/Inputs.h"
#include "link/uTandrel.h"
#include "platform/Settings.h"

namespace {

// 32 fixed characters and 64 times F make 96, exactly the length the write handler asks for, so
// the starting text passes its test.
const QString kInitialSectorData =
    QStringLiteral("2494223c0199449359869a89937b6822") + QString(64, QLatin1Char('F'));

// The title of the program's own message boxes.
const QString kProgramTitle = QStringLiteral("Norvex_ActiveX_DEMO");

} // namespace

SectorToolsPanel::SectorToolsPanel(PanelHost &host, QWidget *parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("SectorToolsPanel"));
    auto *outer = widgets::tight(new QVBoxLayout(this));
    Frame11 = new QGroupBox(QStringLiteral("自定义读卡并上传:Vemra专用"), this);
    Frame11->setObjectName(QStringLiteral("Frame11"));
    outer->addWidget(Frame11);
    auto *lay = widgets::tight(new QGridLayout(Frame11));

    txtFanNo = widgets::edit(Frame11, QStringLiteral("txtFanNo"), QStringLiteral("6"), 36);
    txtFanNo->setReadOnly(true);
    txtFanNo->setToolTip(QStringLiteral("扇区号"));
    UpDown12 = new inputs::UpDown(txtFanNo, 0, 15, Frame11);
    UpDown12->setObjectName(QStringLiteral("UpDown12"));

    cmbKey = new QComboBox(Frame11);
    cmbKey->setObjectName(QStringLiteral("cmbKey"));
    cmbKey->setEditable(true);
    // A typed key is used but not added to the list on Enter, so the list holds only the entries
    // put in by code.
    cmbKey->setInsertPolicy(QComboBox::NoInsert);
    cmbKey->setToolTip(QStringLiteral("扇区密码"));
    // These entries carry no item data; chosenKey relies on that to return their visible text as
    // the key.
    cmbKey->addItems({QStringLiteral("FFFFFFFFFFFF"), QStringLiteral("B3D7E7C8D3F4"),
                      QStringLiteral("C6F0A9F1F0E4")});
    addPresetKeys();
    cmbKey->setCurrentIndex(0);

    chkTempDW = widgets::check(Frame11, QStringLiteral("chkTempDW"), QStringLiteral("保存设置"));

    cmbKeyAB = new QComboBox(Frame11);
    cmbKeyAB->setObjectName(QStringLiteral("cmbKeyAB"));
    // The number is stored as item data and is what the read and write commands receive: choosing
    // KEYB sends 187. Reordering the entries is harmless to the commands, but the first one is the
    // default.
    const std::pair<const char *, int> selectors[] = {{"KEYA", 170},  {"KEYB", 187},
                                                      {"V1Card", 1},  {"V3Card", 3},
                                                      {"LONGCard", 4}, {"V5Card", 5},
                                                      {"SYS", 255}};
    for (const auto &[text, data] : selectors)
        cmbKeyAB->addItem(QString::fromLatin1(text), data);
    cmbKeyAB->setCurrentIndex(0);

    txtCardSN = widgets::edit(Frame11, QStringLiteral("txtCardSN"), QString(), 110);
    txtCardSN->setToolTip(QStringLiteral("卡片的出厂ID号码"));
    txtCardSN->setStyleSheet(QStringLiteral(
        "QLineEdit { color: yellow; background: black; font-weight: bold; border: none; }"));

    txtWR = new QPlainTextEdit(kInitialSectorData, Frame11);
    txtWR->setObjectName(QStringLiteral("txtWR"));
    // At most 96 characters, however the text gets there.
    connect(txtWR, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = txtWR->toPlainText();
        // setPlainText raises textChanged again, and the strict comparison ends that: 100 pasted
        // characters are cut to 96, and the second pass finds 96 and does nothing. A cut also puts
        // the cursor at the start and clears the undo history.
        if (text.size() > kSectorDataLength)
            txtWR->setPlainText(text.left(kSectorDataLength));
    });

    cmdSetCardSysInfor = widgets::button(Frame11, QStringLiteral("cmdSetCardSysInfor"),
                                       QStringLiteral("                  设置模块上报扇区"));
    cmdClearCardSys = widgets::button(Frame11, QStringLiteral("cmdClearCardSys"),
                                    QStringLiteral("清除模块上报扇区设置"));
    cmdSetCardFanKey = widgets::button(Frame11, QStringLiteral("cmdSetCardFanKey"),
                                     QStringLiteral("读卡模块密码下载         "));
    cmdGetCardFanData = widgets::button(Frame11, QStringLiteral("cmdGetCardFanData"),
                                      QStringLiteral("读扇区内容"));
    cmdSetCardFanData = widgets::button(Frame11, QStringLiteral("cmdSetCardFanData"),
                                      QStringLiteral("写扇区内容"));
    m_host.onClick(cmdSetCardSysInfor, [this] { OnCmdSetCardSysInforClick(); });
    m_host.onClick(cmdClearCardSys, [this] { OnCmdClearCardSysClick(); });
    m_host.onClick(cmdSetCardFanKey, [this] { OnCmdSetCardFanKeyClick(); });
    m_host.onClick(cmdGetCardFanData, [this] { OnCmdGetCardFanDataClick(); });
    m_host.onClick(cmdSetCardFanData, [this] { OnCmdSetCardFanDataClick(); });

    // Key, selector and card number down the left, the buttons on the right.
    lay->addWidget(txtFanNo, 0, 0);
    lay->addWidget(UpDown12, 0, 1);
    lay->addWidget(cmdSetCardSysInfor, 0, 2, 1, 2);
    lay->addWidget(cmbKey, 1, 0, 1, 2);
    lay->addWidget(cmdClearCardSys, 1, 2, 1, 2);
    lay->addWidget(cmbKeyAB, 2, 0, 1, 2);
    lay->addWidget(chkTempDW, 2, 2);
    lay->addWidget(cmdSetCardFanKey, 2, 3);
    lay->addWidget(txtCardSN, 3, 0, 1, 2);
    lay->addWidget(cmdGetCardFanData, 3, 2);
    lay->addWidget(cmdSetCardFanData, 3, 3);
    lay->addWidget(txtWR, 4, 0, 1, 4);
}

// Adds up to three keys from the settings, which may be separated by blanks or commas. Only
// entries of exactly twelve hex digits count.
void SectorToolsPanel::addPresetKeys()
{
    static const QRegularExpression key(QStringLiteral("^[0-9A-Fa-f]{12}$"));
    const QStringList keys = m_host.settings()
                                 .value(QString::fromLatin1(kSectorKeysSetting))
                                 .split(QRegularExpression(QStringLiteral("[\\s,]+")),
                                        Qt::SkipEmptyParts);
    int shown = 0;
    for (const QString &k : keys) {
        if (shown == 3)
            break;
        if (!key.match(k).hasMatch())
            continue; // a malformed entry is left out; its value is never shown
        // Counted after the format test, so labels run without gaps: if the first entry is
        // malformed, the second becomes number 1.
        ++shown;
        // The list shows just the numbered label; the key itself sits in the item data, where
        // chosenKey finds it.
        cmbKey->addItem(QStringLiteral("预设密钥%1").arg(shown), k.toUpper());
    }
}

namespace {

// The sector number travels as one byte.
qint32 sectorNumber(const QLineEdit *box)
{
    // The range passed is that of a byte, wider than the 0 to 15 of the UpDown. The caption names
    // the field.
    return poshelp::wholeField(box->text(), inputs::kByteRange, QStringLiteral("扇区号"));
}

} // namespace

// Returns the stored key when the current entry has item data, otherwise the visible text. A
// preset label thus yields its twelve digits, while a built-in entry or a typed key is returned as
// it stands, without a format check.
QString SectorToolsPanel::chosenKey() const
{
    const int i = widgets::entryIndex(cmbKey);
    const QVariant preset = i >= 0 ? cmbKey->itemData(i) : QVariant();
    return preset.isValid() ? preset.toString() : cmbKey->currentText();
}

void SectorToolsPanel::OnCmdSetCardSysInforClick()
{
    int fanNo = 0;
    // The sector is passed twice, so with 6 in the box the call is (0, 1, 5, 3, 6, 6, 0).
    m_host.sendComputed(
        this, [&] { fanNo = sectorNumber(txtFanNo); },
        [&](uTandrel &t) { t.DEVP2P_SetCardSysInfor(0, 1, 5, 3, fanNo, fanNo, 0); });
}

void SectorToolsPanel::OnCmdClearCardSysClick()
{
    m_host.SendToSelectedDevices([](uTandrel &t) { t.DEVP2P_ClearCardSysInfor(0); });
}

void SectorToolsPanel::OnCmdSetCardFanKeyClick()
{
    int fanNo = 0;
    // Key and tick are read once before sending, so every selected device gets the same pair.
    const QString key = chosenKey();
    const int keep = chkTempDW->isChecked() ? 1 : 0;
    m_host.sendComputed(
        this, [&] { fanNo = sectorNumber(txtFanNo); },
        [&](uTandrel &t) { t.DEVP2P_SetCardFanKey(0, fanNo, key, keep); });
}

void SectorToolsPanel::OnCmdGetCardFanDataClick()
{
    // A blank card number ends the click without a message and before txtWR is touched.
    if (txtCardSN->text().trimmed().isEmpty())
        return;
    int card = 0, fanNo = 0;
    const int keyAB = cmbKeyAB->currentData().toInt();
    m_host.sendComputed(
        this,
        [&] {
            card = poshelp::cardArgumentFromText(txtCardSN->text(), QStringLiteral("卡片的出厂ID号码"));
            fanNo = sectorNumber(txtFanNo);
            // The answer writes the sector's digits here.
            txtWR->clear();
        },
        [&](uTandrel &t) { t.DEVP2P_GetCardFanData(0, card, fanNo, keyAB); });
}

void SectorToolsPanel::OnCmdSetCardFanDataClick()
{
    if (txtCardSN->text().trimmed().isEmpty())
        return;
    int card = 0, fanNo = 0;
    const int keyAB = cmbKeyAB->currentData().toInt();
    // Copied before the send, so the length tested below is that of the very text that is written.
    const QString data = txtWR->toPlainText();
    m_host.sendComputed(
        this,
        [&] {
            card = poshelp::cardArgumentFromText(txtCardSN->text(), QStringLiteral("卡片的出厂ID号码"));
            // Two digits make a byte, so 96 characters are the 48 bytes the message speaks of.
            // Longer text has already been cut by the textChanged handler, so in practice this
            // catches text that is too short, such as 95 characters.
            if (data.size() != kSectorDataLength) {
                m_host.messages().inform(window(), kProgramTitle,
                                         QStringLiteral("请连续写入3个扇区48个字节！"),
                                         MessageBoxes::Icon::None);
                // The user has just been told why, so this only leaves the first lambda, and the
                // write below is not reached.
                throw PanelHost::Stop{};
            }
            fanNo = sectorNumber(txtFanNo);
        },
        [&](uTandrel &t) { t.DEVP2P_SetCardFanData(0, card, fanNo, keyAB, data); });
}
