/*
 * Lets the operator edit an 8 by 8 grid of bits and send it to the selected devices, or ask them
 * for the block a card lies in. The grid itself holds the bits as the texts "True" and "False":
 * clicks toggle them, fillBitGrid writes a block into them and bitGridBlockText reads them back
 * for both downloads. Each command first asks the card panel for a card and does nothing without
 * one, then sends through the host. Reading a block only empties the grid and sends the request;
 * the bits come later with the answer.
 */
#include "console/main_window/BlacklistPanel.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/main_window/CardHelpers.h"
#include "console/main_window/CardPanel.h"
#include "console/main_window/EventHelpers.h"
#include "console/main_window/PanelHost.h"
#include "console/widgets/Builders.h"
#include "console/widgets/FlexGrid.h"
#include "console/widgets/Inputs.h"
#include "link/uTandrel.h"

namespace {

const QString kTitle = QStringLiteral("操作提示");
// A twip is 1/1440 inch, so a bit column is about 17 pixels wide at 96 dpi.
constexpr int kBitColTwips = 250;

} // namespace

BlacklistPanel::BlacklistPanel(PanelHost &host, CardPanel &cards, QWidget *parent)
    : QWidget(parent), m_host(host), m_cards(cards)
{
    setObjectName(QStringLiteral("BlacklistPanel"));
    auto *lay = new QHBoxLayout(this);

    // The bit grid and the label naming the card under the pointer. Every activation sets
    // the grid up afresh; a click toggles a bit cell.
    auto *gridBox = new QVBoxLayout;
    labCardID = new QLabel(QStringLiteral("卡号："), this);
    labCardID->setObjectName(QStringLiteral("labCardID"));
    labCardID->setFrameShape(QFrame::Box);
    // Without this the label would not paint its own Window colour, and the white text would stand
    // on the panel's background.
    labCardID->setAutoFillBackground(true);
    QPalette pal = labCardID->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Shadow));
    pal.setColor(QPalette::WindowText, Qt::white);
    labCardID->setPalette(pal);
    QFont bold = labCardID->font();
    bold.setBold(true);
    labCardID->setFont(bold);
    gridBox->addWidget(labCardID);

    VSFlexGrid1 = new FlexGrid(this);
    VSFlexGrid1->setObjectName(QStringLiteral("VSFlexGrid1"));
    // Column 0 carries the row numbers and row 0 is the heading, so the 9 by 9 grid leaves cells 1
    // to 8 in each direction for the 64 bits.
    VSFlexGrid1->setFixedCols(1);
    VSFlexGrid1->setCols(9);
    VSFlexGrid1->setRows(9);
    for (int c = 1; c <= 8; ++c) {
        VSFlexGrid1->setColWidthTwips(c, kBitColTwips);
        VSFlexGrid1->setColDataType(c, FlexGrid::DataType::Boolean);
    }
    connect(VSFlexGrid1, &FlexGrid::gridClick, this,
            [this] { m_host.guard([this] { OnVSFlexGrid1Click(); }); });
    connect(VSFlexGrid1, &FlexGrid::gridMouseMove, this,
            [this] { m_host.guard([this] { OnVSFlexGrid1MouseMove(); }); });
    gridBox->addWidget(VSFlexGrid1, 1);
    lay->addLayout(gridBox, 1);

    // Block range of the batch download.
    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("块起始号:"), this), 0, 0);
    txtBlocks = new QLineEdit(QStringLiteral("19"), this);
    txtBlocks->setObjectName(QStringLiteral("txtBlocks"));
    txtBlocks->setToolTip(QStringLiteral("0~65535"));
    fields->addWidget(txtBlocks, 0, 1);
    auto *blocksSpin = new inputs::UpDown(txtBlocks, 0, 65535, this);
    blocksSpin->setObjectName(QStringLiteral("UpDownBlocks"));
    fields->addWidget(blocksSpin, 0, 2);
    fields->addWidget(new QLabel(QStringLiteral("块总长度:"), this), 1, 0);
    txtBlackListLen = new QLineEdit(QStringLiteral("1"), this);
    txtBlackListLen->setObjectName(QStringLiteral("txtBlackListLen"));
    txtBlackListLen->setToolTip(QStringLiteral("1~50"));
    fields->addWidget(txtBlackListLen, 1, 1);
    auto *lenSpin = new inputs::UpDown(txtBlackListLen, 1, 50, this);
    lenSpin->setObjectName(QStringLiteral("UpDownBlackListLen"));
    fields->addWidget(lenSpin, 1, 2);

    ccmdGetCardsList = button("ccmdGetCardsList", QStringLiteral("读取该卡所在块的全部名单"),
                              &BlacklistPanel::OnCcmdGetCardsListClick);
    cmdAddCardsListBlocks = button("cmdAddCardsListBlocks", QStringLiteral("批量下载黑名单"),
                                   &BlacklistPanel::OnCmdAddCardsListBlocksClick);
    cmdAddOneCardsListBlock = button("cmdAddOneCardsListBlock",
                                     QStringLiteral("单卡下载流水号名单"),
                                     &BlacklistPanel::OnCmdAddOneCardsListBlockClick);
    fields->addWidget(ccmdGetCardsList, 2, 0, 1, 3);
    fields->addWidget(cmdAddCardsListBlocks, 3, 0, 1, 3);
    fields->addWidget(cmdAddOneCardsListBlock, 4, 0, 1, 3);
    // The empty row below the buttons takes the spare height and keeps the fields together at the
    // top.
    fields->setRowStretch(5, 1);
    lay->addLayout(fields);
    lay->addStretch(1);
}

QPushButton *BlacklistPanel::button(const char *name, const QString &caption,
                                    void (BlacklistPanel::*handler)())
{
    return m_host.commandButton(this, name, caption, this, handler);
}

// Shrinking to one row is what discards the old texts and colours; setting nine rows on a grid
// that already has nine would keep them. The row numbers go with them and are written again. The
// bit cells are left empty, not "False".
void BlacklistPanel::emptyGrid()
{
    VSFlexGrid1->setRows(1);
    VSFlexGrid1->setCols(9);
    VSFlexGrid1->setRows(9);
    for (int r = 1; r <= 8; ++r)
        VSFlexGrid1->setTextMatrix(r, 0, QString::number(r));
}

void BlacklistPanel::OnCcmdGetCardsListClick()
{
    const auto card = m_cards.cardArgument();
    if (!card)
        return;
    const quint32 n = cards::UnsignedCard(*card);
    // The block comes back into the grid (answer handler); the asked card stays blue.
    emptyGrid();
    // Marked only after emptyGrid, which would take the colour away again.
    const int row = cards::CellRowOfCard(n), col = cards::CellColumnOfCard(n);
    VSFlexGrid1->setRow(row);
    VSFlexGrid1->setCol(col);
    VSFlexGrid1->setCellBackColor(row, col, kColorBlue);

    // A block covers 64 cards, so the 2^32 unsigned card numbers give blocks 0 to 67108863.
    const qint32 block = qint32(cards::BlockOfCard(n)); // below 2^26: fits
    PanelHost::SendOptions opts;
    opts.testCard = QVariant(m_cards.txtCard->text());
    m_host.SendToSelectedDevices([block](uTandrel &t) { t.DEVP2P_GetCardAtAllChannel(block); },
                                 opts);
}

void BlacklistPanel::OnCmdAddCardsListBlocksClick()
{
    // The card is no part of the bit list and goes along only as testCard, yet without one nothing
    // is sent.
    const auto card = m_cards.cardArgument();
    if (!card)
        return;
    // What the command takes: 1 to 50 blocks from a block number up to 65536.
    const inputs::Range countRange{1, 50}, blockRange{0, 65536};
    const auto count = inputs::wholeNumber(txtBlackListLen->text(), countRange);
    const auto first = inputs::wholeNumber(txtBlocks->text(), blockRange);
    // Picks one field to complain about, the length first. With "0" as length and "70000" as
    // start, the message gives the range 1 to 50; the start number is reported at the next click,
    // once the length is right.
    QLineEdit *bad = !count ? txtBlackListLen : !first ? txtBlocks : nullptr;
    if (bad) {
        m_host.messages().inform(this, kTitle,
                                 inputs::rangeRequest(!count ? countRange : blockRange),
                                 MessageBoxes::Icon::Warning);
        bad->setFocus();
        bad->selectAll();
        return;
    }
    // All blocks get the same pattern: a length of 3 from block 19 sends the grid's 64 bits three
    // times over.
    const QString list = cards::RepeatedBlockText(bitGridBlockText(), *count);
    // Both values passed their range checks, at most 50 and 65536, so the narrowing loses nothing.
    const qint32 blocksLen = qint32(*count), blockNo = qint32(*first);
    PanelHost::SendOptions opts;
    opts.testCard = QVariant(*card);
    m_host.SendToSelectedDevices(
        [&](uTandrel &t) { t.DEVP2P_AddCardsBlocksBitList(blocksLen, blockNo, list); }, opts);
}

void BlacklistPanel::OnCmdAddOneCardsListBlockClick()
{
    const auto card = m_cards.cardArgument();
    if (!card)
        return;
    const int purviews = cards::AllChannelRights(m_cards.purviewTicked());
    // The same grid text is used differently here: it goes out as the times argument of a single
    // card's edit, together with the ticked rights, and not as a run of blocks.
    const QString times = bitGridBlockText();
    const qint32 c = *card;
    PanelHost::SendOptions opts;
    opts.testCard = QVariant(c);
    m_host.SendToSelectedDevices(
        [&](uTandrel &t) { t.DEVP2P_EditCardToAllChannel(c, times, purviews); }, opts);
}

// ---- the bit grid ------------------------------------------------------------------------

QString BlacklistPanel::bitGridBlockText() const
{
    // Cells are collected row by row, so cell (r, c) gets index (r - 1) * 8 + (c - 1): (1, 1) is
    // 0, (2, 3) is 10 and (8, 8) is 63. fillBitGrid uses the same order; change both together or a
    // block read and sent back would be scrambled.
    QStringList cells;
    for (int r = 1; r <= 8; ++r)
        for (int c = 1; c <= 8; ++c)
            cells.append(VSFlexGrid1->textMatrix(r, c));
    return evh::BlockTextFromCells(cells);
}

void BlacklistPanel::fillBitGrid(const QString &blockText)
{
    // Must yield at least 64 entries, because at() does not allow an index past the end. Only
    // texts are replaced, so the blue mark of the asked card stays.
    const QStringList cells = evh::CellsFromBlockText(blockText);
    for (int r = 1; r <= 8; ++r)
        for (int c = 1; c <= 8; ++c)
            VSFlexGrid1->setTextMatrix(r, c, cells.at((r - 1) * 8 + (c - 1)));
}

void BlacklistPanel::OnVSFlexGrid1Click()
{
    // Clicks on the headings, row 0 or column 0, change nothing.
    const int r = VSFlexGrid1->row(), c = VSFlexGrid1->col();
    if (r < 1 || c < 1)
        return;
    // An empty cell (after a block read) counts as clear.
    const bool set = VSFlexGrid1->textMatrix(r, c) == QLatin1String("False");
    // Here set is the state the cell gets, not the one it had: "False" becomes "True", and
    // anything else, an empty cell included, becomes "False".
    VSFlexGrid1->setTextMatrix(r, c, set ? QStringLiteral("True") : QStringLiteral("False"));
}

void BlacklistPanel::OnVSFlexGrid1MouseMove()
{
    // The card is worked out from the start block in txtBlocks and the cell under the pointer, not
    // from the card field. When there is no text for that position, the label keeps its last one.
    const auto label = evh::CardUnderPointerText(txtBlocks->text(), VSFlexGrid1->mouseRow(),
                                                 VSFlexGrid1->mouseCol());
    if (label)
        labCardID->setText(*label);
}
