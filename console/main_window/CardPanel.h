#pragma once

// Card commands: page "标准版" of Tab3 on the page "卡片权限". Downloads a card on all
// channels (singly or five at a time) or on one channel, with a display name and class,
// reads a card back, deletes one, clears all and counts them. The single-channel frame
// Frame5, the time-zone list lstTimes and the card-test options Frame6 live here too and
// stay hidden.

#include <QList>
#include <QWidget>

#include <optional>
#include <utility>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class PanelHost;

class CardPanel : public QWidget
{
    Q_OBJECT
public:
    CardPanel(PanelHost &host, QWidget *parent = nullptr);

    // ---- handlers (one per button) ----
    void OnCmdAddCardToAllChannelClick();
    void OnCmdEditCardToAllChannelClick();
    void OnCmdAddCardsBlockToAllChannelClick();
    void OnCmdEditCardsBlockToAllChannelClick();
    void OnCmdGetCardAtAllChannelClick();
    void OnCmdAddCardNameClick();
    void OnCmdCardAddClick();
    void OnCmdCardEditClick();
    void OnCmdCardGetClick();
    void OnCmdCardDelClick();
    void OnCmdCardClearClick();
    void OnCmdCardsClick();
    // The continuous test's STOP box is open only while the test box is ticked.
    void OnChkTestAddNoClick();

    // The card argument of txtCard; nothing (and the operator told) when the text is no
    // card number. The blacklist tab reads the same box.
    std::optional<qint32> cardArgument();
    // Whether item i of lstTimes counts as selected (a selected or checked item).
    QList<bool> timeZoneSelection() const;
    bool purviewTicked() const;

    // ---- widgets (objectName = member name) ----
    QLineEdit *txtCard = nullptr;
    QCheckBox *chkCardPurview = nullptr;
    QComboBox *cmbCardClass = nullptr;
    QLineEdit *txtName = nullptr;
    QPushButton *cmdAddCardToAllChannel = nullptr;
    QPushButton *cmdEditCardToAllChannel = nullptr;
    QPushButton *cmdAddCardsBlockToAllChannel = nullptr;
    QPushButton *cmdEditCardsBlockToAllChannel = nullptr;
    QPushButton *cmdGetCardAtAllChannel = nullptr;
    QPushButton *cmdAddCardName = nullptr;
    QPushButton *cmdCardDel = nullptr;
    QPushButton *cmdCardClear = nullptr;
    QPushButton *cmdCards = nullptr;
    // hidden
    QGroupBox *Frame5 = nullptr;
    QLabel *labSingleChannelNote = nullptr;
    QLineEdit *txtChannel = nullptr;
    QPushButton *cmdCardAdd = nullptr;
    QPushButton *cmdCardEdit = nullptr;
    QPushButton *cmdCardGet = nullptr;
    QLabel *labTimes = nullptr;
    QListWidget *lstTimes = nullptr;
    QGroupBox *Frame6 = nullptr;
    QCheckBox *chkTestAddNo = nullptr;
    QCheckBox *chkRnd = nullptr;
    QCheckBox *chkTestSTOP = nullptr;
    QLabel *labTestTimer = nullptr;

private:
    void buildLayout();
    QLayout *buildCardBox();
    QLayout *buildAllChannelButtons();
    QWidget *buildNameFrame();
    void buildSingleChannelFrame();
    void buildTestOptions();
    QPushButton *button(const char *name, const QString &caption, void (CardPanel::*handler)());
    quint8 timeZoneByte(int itemsRead) const;
    std::optional<qint32> channelArgument();
    // The card, then the channel: nothing once one of them is refused.
    std::optional<std::pair<qint32, qint32>> cardAndChannelArguments();
    void sendAllChannel(bool edit);
    void sendBlock(bool edit);
    void sendSingleChannel(bool edit);

    PanelHost &m_host;
};
