#pragma once

// System and service commands: page "系统" (running status with the hidden forced-clear
// box, restart, optionally by broadcast, format, user password of enciphering terminals).

#include <QWidget>

class PanelHost;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class ServicePanel : public QWidget
{
    Q_OBJECT
public:
    ServicePanel(PanelHost &host, QWidget *parent = nullptr);

    void OnCmdGetDeviceSTClick();
    void OnLabInitTimesClick();
    void OnCmdResetDEVClick();
    void OnCmdFormatSysClick();
    void OnCmdUserPWClick();

    // The password cmbUserPW stands for: a preset's value when one of the presets is
    // shown by its name, else the text as typed.
    QString chosenUserPW() const;

    // Clicks counted on labInitTimes so far.
    qint32 revealCount() const { return m_revealCount; }

    QPushButton *cmdGetDeviceST = nullptr;
    QLabel *labInitTimes = nullptr;
    QCheckBox *chkInitTimes = nullptr;
    QPushButton *cmdResetDEV = nullptr;
    QCheckBox *chkBroadCase = nullptr;
    QPushButton *cmdFormatSys = nullptr;
    QComboBox *cmbUserPW = nullptr;
    QPushButton *cmdUserPW = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PanelHost &m_host;
    qint32 m_revealCount = 0;
};
