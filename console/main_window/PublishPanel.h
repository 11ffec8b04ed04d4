#pragma once

// Display settings: page "信息发布" (a message for the terminals' display, the name texts).

#include <QList>
#include <QWidget>

class PanelHost;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class PublishPanel : public QWidget
{
    Q_OBJECT
public:
    PublishPanel(PanelHost &host, QWidget *parent = nullptr);

    void OnCmdDispalyInforClick();
    void OnOptNameTypeClick(int Index);
    void OnCmdSetNameInforClick();

    QPlainTextEdit *txtMessage = nullptr;
    QLineEdit *txtRow = nullptr;
    QLineEdit *txtCol = nullptr;
    QList<QCheckBox *> chkTCPMessage; // "chkTCPMessage_0" 重复显示, _1 清除屏幕, _2 打开背光
    QLineEdit *txtMessageInterval = nullptr;
    QPushButton *cmdDispalyInfor = nullptr;
    QList<QRadioButton *> optNameType; // "optNameType_0" .. "_2"
    QLineEdit *txtNameInfor = nullptr;
    QPushButton *cmdSetNameInfor = nullptr;

private:
    PanelHost &m_host;
};
