#pragma once

// Card-sector tools: frame Frame11 "自定义读卡并上传:Vemra专用" on the page "实时上报" —
// set up and clear the sector a channel's reader module reports, download a sector key into
// the module, read and write one sector of a card. Every command goes to channel 0.
//
// Preset keys beyond the three published card keys come from the setting
// [Console] SectorKeys (up to three keys of 12 hexadecimal digits, separated by blanks or
// commas; no built-in value). They are listed under a name, never in the clear.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class PanelHost;

namespace inputs {
class UpDown;
}

class SectorToolsPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kSectorKeysSetting = "Console/SectorKeys";
    static constexpr int kSectorDataLength = 96;

    SectorToolsPanel(PanelHost &host, QWidget *parent = nullptr);

    // ---- handlers ----
    void OnCmdSetCardSysInforClick();
    void OnCmdClearCardSysClick();
    void OnCmdSetCardFanKeyClick();
    void OnCmdGetCardFanDataClick();
    void OnCmdSetCardFanDataClick();

    // The key cmbKey stands for: a preset's key when one of the setting's presets is shown,
    // else the text as it stands.
    QString chosenKey() const;

    // ---- widgets (objectName = member name) ----
    QGroupBox *Frame11 = nullptr;
    QLineEdit *txtFanNo = nullptr;
    inputs::UpDown *UpDown12 = nullptr;
    QComboBox *cmbKey = nullptr;
    QCheckBox *chkTempDW = nullptr;
    QComboBox *cmbKeyAB = nullptr;
    QLineEdit *txtCardSN = nullptr;
    QPlainTextEdit *txtWR = nullptr;
    QPushButton *cmdSetCardSysInfor = nullptr;
    QPushButton *cmdClearCardSys = nullptr;
    QPushButton *cmdSetCardFanKey = nullptr;
    QPushButton *cmdGetCardFanData = nullptr;
    QPushButton *cmdSetCardFanData = nullptr;

private:
    void addPresetKeys();

    PanelHost &m_host;
};
