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
#include "console/main_window/frmPellix.h"
#include "console/widgets/FlexGrid.h"
#include "console/widgets/Inputs.h"
#include "link/uTandrel.h"

namespace {

const QString kTitle = QStringLiteral("操作提示");
constexpr int kBitColTwips = 250;

} // namespace

BlacklistPanel::BlacklistPanel(frmPellix &host, QWidget *parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("BlacklistPanel"));
    auto *lay = new QHBoxLayout(this);

    // The bit grid and the label naming the card under the pointer. Every activation sets
    // the grid up afresh; the window's bit-grid handlers toggle its cells.
    auto *gridBox = new QVBoxLayout;
    labCardID = new QLabel(QStringLiteral("卡号："), this);
    labCardID->setObjectName(QStringLiteral("labCardID"));
    labCardID->setFrameShape(QFrame::Box);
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
    VSFlexGrid1->setFixedCols(1);
    VSFlexGrid1->setCols(9);
    VSFlexGrid1->setRows(9);
    for (int c = 1; c <= 8; ++c) {
        VSFlexGrid1->setColWidthTwips(c, kBitColTwips);
        VSFlexGrid1->setColDataType(c, FlexGrid::DataType::Boolean);
    }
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
    fields->setRowStretch(5, 1);
    lay->addLayout(fields);
    lay->addStretch(1);
}

QPushButton *BlacklistPanel::button(const char *name, const QString &caption,
                                    void (BlacklistPanel::*handler)())
{
    auto *b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    connect(b, &QPushButton::clicked, this,
            [this, handler] { m_host.guard([&] { (this->*handler)(); }); });
    return b;
}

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
    const auto card = m_host.cardPanel->cardArgument();
    if (!card)
        return;
    const quint32 n = cards::UnsignedCard(*card);
    // The block comes back into the grid (answer handler); the asked card stays blue.
    emptyGrid();
    const int row = cards::CellRowOfCard(n), col = cards::CellColumnOfCard(n);
    VSFlexGrid1->setRow(row);
    VSFlexGrid1->setCol(col);
    VSFlexGrid1->setCellBackColor(row, col, kColorBlue);

    const qint32 block = qint32(cards::BlockOfCard(n)); // below 2^26: fits
    frmPellix::SendOptions opts;
    opts.testCard = QVariant(m_host.cardPanel->txtCard->text());
    m_host.SendToSelectedDevices([block](uTandrel &t) { t.DEVP2P_GetCardAtAllChannel(block); },
                                 opts);
}

void BlacklistPanel::OnCmdAddCardsListBlocksClick()
{
    const auto card = m_host.cardPanel->cardArgument();
    if (!card)
        return;
    // What the command takes: 1 to 50 blocks from a block number up to 65536.
    const inputs::Range countRange{1, 50}, blockRange{0, 65536};
    const auto count = inputs::wholeNumber(txtBlackListLen->text(), countRange);
    const auto first = inputs::wholeNumber(txtBlocks->text(), blockRange);
    QLineEdit *bad = !count ? txtBlackListLen : !first ? txtBlocks : nullptr;
    if (bad) {
        m_host.messages().inform(this, kTitle,
                                 inputs::rangeRequest(!count ? countRange : blockRange),
                                 MessageBoxes::Icon::Warning);
        bad->setFocus();
        bad->selectAll();
        return;
    }
    const QString list = cards::RepeatedBlockText(m_host.bitGridBlockText(), *count);
    const qint32 blocksLen = qint32(*count), blockNo = qint32(*first);
    frmPellix::SendOptions opts;
    opts.testCard = QVariant(*card);
    m_host.SendToSelectedDevices(
        [&](uTandrel &t) { t.DEVP2P_AddCardsBlocksBitList(blocksLen, blockNo, list); }, opts);
}

void BlacklistPanel::OnCmdAddOneCardsListBlockClick()
{
    const auto card = m_host.cardPanel->cardArgument();
    if (!card)
        return;
    const int purviews = cards::AllChannelRights(m_host.cardPanel->purviewTicked());
    const QString times = m_host.bitGridBlockText();
    const qint32 c = *card;
    frmPellix::SendOptions opts;
    opts.testCard = QVariant(c);
    m_host.SendToSelectedDevices(
        [&](uTandrel &t) { t.DEVP2P_EditCardToAllChannel(c, times, purviews); }, opts);
}
