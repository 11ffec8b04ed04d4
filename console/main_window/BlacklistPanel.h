#pragma once

// Blacklist bit-list commands: page "BIT位流水号版" of Tab3, with the bit grid VSFlexGrid1.
// Bit-list terminals keep their blacklist as 64-card blocks of eight bytes; the grid shows
// one block. The card number and the rights box are those of the "标准版" page.

#include <QString>
#include <QWidget>

class CardPanel;
class FlexGrid;
class PanelHost;
class QLabel;
class QLineEdit;
class QPushButton;

class BlacklistPanel : public QWidget
{
    Q_OBJECT
public:
    BlacklistPanel(PanelHost &host, CardPanel &cards, QWidget *parent = nullptr);

    // ---- handlers ----
    void OnCcmdGetCardsListClick();
    void OnCmdAddCardsListBlocksClick();
    void OnCmdAddOneCardsListBlockClick();
    void OnVSFlexGrid1Click();
    void OnVSFlexGrid1MouseMove();

    // The bit grid's eight bytes as sixteen hex digits (row 1 first, bit c-1 in column c).
    QString bitGridBlockText() const;
    // Every bit cell from a sixteen-digit block text ("True"/"False").
    void fillBitGrid(const QString &blockText);

    // ---- widgets (objectName = member name) ----
    QLabel *labCardID = nullptr;
    FlexGrid *VSFlexGrid1 = nullptr;
    QLineEdit *txtBlocks = nullptr;
    QLineEdit *txtBlackListLen = nullptr;
    QPushButton *ccmdGetCardsList = nullptr;
    QPushButton *cmdAddCardsListBlocks = nullptr;
    QPushButton *cmdAddOneCardsListBlock = nullptr;

private:
    QPushButton *button(const char *name, const QString &caption,
                        void (BlacklistPanel::*handler)());
    // Empties the bit cells (no text, no colour) and labels the byte rows "1".."8".
    void emptyGrid();

    PanelHost &m_host;
    CardPanel &m_cards;
};
