#pragma once

// Memory tools: frame frmFLASH on the page "系统", kept hidden. Reads and writes the
// terminals' FLASH (by byte, erased by 4096-byte sector) and FRAM.
//
// txtInitCode: the Init value of every memory command. Left empty (its initial state) it
// stands for the service trigger value, which is a setting and never shown; any number
// typed there is sent as it is.

#include <QWidget>

#include <optional>

class PanelHost;
class QGroupBox;
class QLineEdit;
class QPushButton;

class MemoryPanel : public QWidget
{
    Q_OBJECT
public:
    MemoryPanel(PanelHost &host, QWidget *parent = nullptr);

    void OnCmdEraseFlashFANClick();
    void OnCmdGetFLASHDataClick();
    void OnCmdSetFLASHDataClick();
    void OnCmdSetFRAMDataClick();
    void OnCmdGetFRAMDataClick();

    QGroupBox *frmFLASH = nullptr;
    QLineEdit *txtInitCode = nullptr;
    QLineEdit *txtFlashAddress = nullptr;
    QLineEdit *txtFRAMData = nullptr;
    QPushButton *cmdEraseFlashFAN = nullptr;
    QPushButton *cmdGetFLASHData = nullptr;
    QPushButton *cmdSetFLASHData = nullptr;
    QPushButton *cmdSetFRAMData = nullptr;
    QPushButton *cmdGetFRAMData = nullptr;

private:
    // Before the loop: every field the command uses can be converted; otherwise the
    // operator is told and nothing is sent.
    bool checkInputs(bool address, bool framData);
    // In the loop, per row: the current values (a CallError refuses the row).
    int initValue() const;
    int addressValue() const;

    PanelHost &m_host;
};
