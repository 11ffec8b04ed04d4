/*
 * Builds the card page and turns its fields into commands for the selected devices. A click
 * handler first reads and checks its inputs; a bad field is reported, gets the focus and ends the
 * handler before anything is sent. Valid inputs pass through the cards helpers, which make the
 * argument texts and retry tags, and the command then goes to PanelHost as a lambda run on a
 * uTandrel. The add and edit variants share one send method with an edit flag, so that command,
 * tag and time-zone form are chosen together. The build methods create the widgets that these
 * handlers read, so they run in the constructor.
 */
#include "console/main_window/CardPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/main_window/CardHelpers.h"
#include "console/main_window/PanelHost.h"
#include "console/widgets/Builders.h"
#include "console/widgets/Inputs.h"
#include "link/uTandrel.h"

namespace {

// Shared title of the message boxes raised by this panel.
const QString kTitle = QStringLiteral("操作提示");
// This tip goes on the plain adds and the next one on the edits, which tells the operator who has
// to deal with repeated cards.
const QString kManualTip = QStringLiteral("注意：需要人工确保无重复下载！");
const QString kSmartTip = QStringLiteral("注意：会自动处理重复卡片，无需人工处理。");
// Used both as the tooltip of the name field and as the tail of the error text in
// OnCmdAddCardNameClick, so the wording has to read well in both places.
const QString kNameTip = QStringLiteral("最长8个字母或4个汉字。");

QPushButton *struckThrough(QPushButton *b)
{
    // Works on a copy of the button's font, so size and family stay as they were. The button is
    // returned so the call can wrap its creation.
    QFont f = b->font();
    f.setStrikeOut(true);
    b->setFont(f);
    return b;
}

// A card command that feeds the continuous test and is re-sent under retryTag on time-out.
PanelHost::SendOptions testCardOptions(qint32 card, const QString &retryTag)
{
    // The card is stored as the signed argument, not as the unsigned number the user typed:
    // 2875432402 is held as -1419534894.
    PanelHost::SendOptions opts;
    opts.testCard = QVariant(card);
    opts.retryTag = retryTag;
    return opts;
}

} // namespace

CardPanel::CardPanel(PanelHost &host, QWidget *parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("CardPanel"));
    buildLayout();
}

QPushButton *CardPanel::button(const char *name, const QString &caption,
                               void (CardPanel::*handler)())
{
    // The host makes the button and receives the member function as its click handler; the panel
    // keeps only the returned pointer.
    return m_host.commandButton(this, name, caption, this, handler);
}

void CardPanel::buildLayout()
{
    // Widgets appear from left to right in the order they are added. Layouts made without a parent
    // are taken over by this one through addLayout.
    auto *lay = new QHBoxLayout(this);
    lay->addLayout(buildCardBox());
    lay->addLayout(buildAllChannelButtons());
    lay->addWidget(buildNameFrame());

    // The card list as a whole.
    auto *listBox = new QVBoxLayout;
    cmdCardDel = button("cmdCardDel", QStringLiteral("删除当前卡片"), &CardPanel::OnCmdCardDelClick);
    cmdCardClear = button("cmdCardClear", QStringLiteral("清空机内卡片"),
                          &CardPanel::OnCmdCardClearClick);
    cmdCards = button("cmdCards", QStringLiteral("机内卡片总数"), &CardPanel::OnCmdCardsClick);
    listBox->addWidget(cmdCardDel);
    listBox->addWidget(cmdCardClear);
    listBox->addWidget(cmdCards);
    listBox->addStretch(1);
    lay->addLayout(listBox);

    // Has to run before the next lines, since it creates the note, Frame5, labTimes and lstTimes
    // that they add to the layout.
    buildSingleChannelFrame();
    lay->addWidget(labSingleChannelNote);
    lay->addWidget(Frame5);
    auto *timesBox = new QVBoxLayout;
    timesBox->addWidget(labTimes);
    timesBox->addWidget(lstTimes);
    lay->addLayout(timesBox);
    // Creates Frame6, so it too has to come before the addWidget call that uses it.
    buildTestOptions();
    lay->addWidget(Frame6);
    lay->addStretch(1);
}

QLayout *CardPanel::buildCardBox()
{
    // Card number and rights.
    auto *cardBox = new QVBoxLayout;
    auto *cardRow = new QHBoxLayout;
    cardRow->addWidget(new QLabel(QStringLiteral("卡号："), this));
    // The field shows the unsigned card number. This start value lies above 2147483647, so
    // cardArgument returns it as a negative number.
    txtCard = new QLineEdit(QStringLiteral("2875432402"), this);
    txtCard->setObjectName(QStringLiteral("txtCard"));
    cardRow->addWidget(txtCard);
    cardBox->addLayout(cardRow);
    chkCardPurview = new QCheckBox(QStringLiteral("权限"), this);
    chkCardPurview->setObjectName(QStringLiteral("chkCardPurview"));
    chkCardPurview->setChecked(true);
    cardBox->addWidget(chkCardPurview);
    cardBox->addStretch(1);
    return cardBox;
}

QLayout *CardPanel::buildAllChannelButtons()
{
    // All-channel downloads; the two plain adds need the operator to avoid repeats.
    cmdAddCardToAllChannel = struckThrough(button("cmdAddCardToAllChannel",
                                                  QStringLiteral("设备级增加卡片（快）"),
                                                  &CardPanel::OnCmdAddCardToAllChannelClick));
    cmdAddCardToAllChannel->setToolTip(kManualTip);
    cmdEditCardToAllChannel = button("cmdEditCardToAllChannel",
                                     QStringLiteral("         设备级             智能增加卡片"),
                                     &CardPanel::OnCmdEditCardToAllChannelClick);
    cmdEditCardToAllChannel->setToolTip(kSmartTip);
    cmdAddCardsBlockToAllChannel = struckThrough(
        button("cmdAddCardsBlockToAllChannel", QStringLiteral(" 批量设备级  增加卡片 （极快）"),
               &CardPanel::OnCmdAddCardsBlockToAllChannelClick));
    cmdAddCardsBlockToAllChannel->setToolTip(kManualTip);
    cmdEditCardsBlockToAllChannel =
        button("cmdEditCardsBlockToAllChannel",
               QStringLiteral("     批量设备级          智能增加卡片  （很快）"),
               &CardPanel::OnCmdEditCardsBlockToAllChannelClick);
    cmdEditCardsBlockToAllChannel->setToolTip(kSmartTip);
    cmdGetCardAtAllChannel = button("cmdGetCardAtAllChannel", QStringLiteral("设备级获取卡片"),
                                    &CardPanel::OnCmdGetCardAtAllChannelClick);

    auto *note = new QLabel(QStringLiteral("非智能命令\n需人工确保\n无重复下载"), this);
    note->setObjectName(QStringLiteral("labManualNote"));
    note->setAutoFillBackground(true);
    note->setStyleSheet(QStringLiteral("QLabel { color: #FF0000; background-color: #C0C0C0; }"));

    auto *allGrid = new QGridLayout;
    allGrid->addWidget(cmdAddCardToAllChannel, 0, 0);
    allGrid->addWidget(cmdAddCardsBlockToAllChannel, 1, 0);
    // The note spans rows 0 and 1, beside the two plain adds it warns about. Moving those buttons
    // to other rows means moving the note with them.
    allGrid->addWidget(note, 0, 1, 2, 1);
    allGrid->addWidget(cmdEditCardToAllChannel, 2, 0);
    allGrid->addWidget(cmdEditCardsBlockToAllChannel, 3, 0);
    allGrid->addWidget(cmdGetCardAtAllChannel, 4, 0);
    return allGrid;
}

QWidget *CardPanel::buildNameFrame()
{
    // The named download of the attendance and POS terminals.
    auto *nameFrame = new QGroupBox(QStringLiteral("考勤消费机"), this);
    nameFrame->setObjectName(QStringLiteral("FrameCardName"));
    auto *nameLay = new QGridLayout(nameFrame);
    cmbCardClass = new QComboBox(nameFrame);
    cmbCardClass->setObjectName(QStringLiteral("cmbCardClass"));
    // An editable box lets the operator type text that is not in the list. NoInsert keeps such
    // text from becoming an item without class data, and OnCmdAddCardNameClick then refuses it.
    cmbCardClass->setEditable(true);
    cmbCardClass->setInsertPolicy(QComboBox::NoInsert);
    // The class number is stored as item data, and the download reads that data, so the caption
    // can change without changing what is sent.
    for (int i = 0; i < 8; ++i)
        cmbCardClass->addItem(QStringLiteral("卡类-") + QString::number(i), i);
    cmbCardClass->setCurrentIndex(0);
    nameLay->addWidget(cmbCardClass, 0, 0, 1, 2);
    nameLay->addWidget(new QLabel(QStringLiteral("姓名："), nameFrame), 1, 0);
    txtName = new QLineEdit(QStringLiteral("张三"), nameFrame);
    txtName->setObjectName(QStringLiteral("txtName"));
    // This limit counts characters, not bytes: eight Chinese characters pass here but take sixteen
    // bytes. The byte check before sending is therefore still needed.
    txtName->setMaxLength(8);
    txtName->setToolTip(kNameTip);
    nameLay->addWidget(txtName, 1, 1);
    cmdAddCardName = button("cmdAddCardName", QStringLiteral("带姓名智能下载卡片"),
                            &CardPanel::OnCmdAddCardNameClick);
    nameLay->addWidget(cmdAddCardName, 2, 0, 1, 2);
    return nameFrame;
}

void CardPanel::buildSingleChannelFrame()
{
    // One card for one channel per request: slow, kept hidden.
    labSingleChannelNote = new QLabel(QStringLiteral("以下单通道命令效率低，不推荐使用！"), this);
    labSingleChannelNote->setObjectName(QStringLiteral("labSingleChannelNote"));
    labSingleChannelNote->setVisible(false);

    Frame5 = new QGroupBox(QStringLiteral("单通道："), this);
    Frame5->setObjectName(QStringLiteral("Frame5"));
    auto *lay = new QGridLayout(Frame5);
    txtChannel = new QLineEdit(QStringLiteral("0"), Frame5);
    txtChannel->setObjectName(QStringLiteral("txtChannel"));
    auto *spin = new inputs::UpDown(txtChannel, 0, 7, Frame5);
    spin->setObjectName(QStringLiteral("UpDownChannel"));
    lay->addWidget(txtChannel, 0, 0);
    lay->addWidget(spin, 0, 1);
    // Adding a button to the frame's layout makes it a child of Frame5, so hiding or showing the
    // frame covers the three buttons as well.
    cmdCardAdd = button("cmdCardAdd", QStringLiteral("增加下载  卡片"), &CardPanel::OnCmdCardAddClick);
    cmdCardAdd->setToolTip(kManualTip);
    cmdCardEdit = button("cmdCardEdit", QStringLiteral("修改下载   卡片"),
                         &CardPanel::OnCmdCardEditClick);
    cmdCardEdit->setToolTip(kSmartTip);
    cmdCardGet = button("cmdCardGet", QStringLiteral("获取卡片  权限"), &CardPanel::OnCmdCardGetClick);
    lay->addWidget(cmdCardAdd, 1, 0, 1, 2);
    lay->addWidget(cmdCardEdit, 2, 0, 1, 2);
    lay->addWidget(cmdCardGet, 3, 0, 1, 2);
    Frame5->setVisible(false);

    // Time zones 0-7 of the downloads; refilled at every activation. While it stays hidden
    // no item is selected and every time-zone byte is 0.
    labTimes = new QLabel(QStringLiteral("时段选择"), this);
    labTimes->setObjectName(QStringLiteral("labTimes"));
    labTimes->setVisible(false);
    lstTimes = new QListWidget(this);
    lstTimes->setObjectName(QStringLiteral("lstTimes"));
    // In this mode a click toggles one item and leaves the others alone, so several time zones can
    // be chosen together.
    lstTimes->setSelectionMode(QAbstractItemView::MultiSelection);
    // The row position carries the meaning: row i becomes bit i of the time-zone byte, whatever
    // its caption says. Sorting or inserting rows would change the byte.
    for (int i = 0; i < 8; ++i)
        lstTimes->addItem(QStringLiteral("时段-") + QString::number(i));
    lstTimes->setVisible(false);
}

void CardPanel::buildTestOptions()
{
    // The continuous card test's options; the window keeps the frame hidden. The answer
    // handlers read them.
    Frame6 = new QGroupBox(QStringLiteral("测试选项："), this);
    Frame6->setObjectName(QStringLiteral("Frame6"));
    Frame6->setToolTip(QStringLiteral("选中[连续测试]，可进行连续递增卡号下载测试。"));
    auto *lay = new QVBoxLayout(Frame6);
    chkTestAddNo = new QCheckBox(QStringLiteral("连续测试"), Frame6);
    chkTestAddNo->setObjectName(QStringLiteral("chkTestAddNo"));
    chkRnd = new QCheckBox(QStringLiteral("随机测试"), Frame6);
    chkRnd->setObjectName(QStringLiteral("chkRnd"));
    chkTestSTOP = new QCheckBox(QStringLiteral("STOP"), Frame6);
    chkTestSTOP->setObjectName(QStringLiteral("chkTestSTOP"));
    chkTestSTOP->setToolTip(QStringLiteral("连续测试时【禁止\\允许】测试。"));
    // Starts disabled because the continuous test starts unticked; OnChkTestAddNoClick keeps the
    // two in step from then on.
    chkTestSTOP->setEnabled(false);
    labTestTimer = new QLabel(QStringLiteral("持续:"), Frame6);
    labTestTimer->setObjectName(QStringLiteral("labTestTimer"));
    lay->addWidget(chkTestAddNo);
    lay->addWidget(chkRnd);
    lay->addWidget(chkTestSTOP);
    lay->addWidget(labTestTimer);
    Frame6->setVisible(false);
    // Also when code changes the box, as a click would.
    connect(chkTestAddNo, &QCheckBox::stateChanged, this,
            [this] { m_host.guard([this] { OnChkTestAddNoClick(); }); });
}

void CardPanel::OnChkTestAddNoClick()
{
    // STOP is usable only while the continuous test is ticked. Unticking the test also clears
    // STOP, so a later test does not begin with a leftover stop.
    const bool on = widgets::ticked(chkTestAddNo);
    chkTestSTOP->setEnabled(on);
    if (!on)
        chkTestSTOP->setCheckState(Qt::Unchecked);
}

// ---- inputs -----------------------------------------------------------------------------

std::optional<qint32> CardPanel::cardArgument()
{
    // Callers have to test the optional and not the number, because card 0 is valid. An empty
    // result means the operator has already been told, so callers just return without a second
    // message.
    const auto card = cards::CardNumberFromText(txtCard->text());
    if (!card) {
        m_host.messages().inform(this, kTitle,
                                 QStringLiteral("卡号错误：请输入0到4294967295之间的卡号。"),
                                 MessageBoxes::Icon::Warning);
        // With the bad text focused and selected, the next keystroke replaces it.
        txtCard->setFocus();
        txtCard->selectAll();
    }
    return card;
}

std::optional<qint32> CardPanel::channelArgument()
{
    // The channel travels as one byte.
    const auto channel = inputs::wholeNumber(txtChannel->text(), inputs::kByteRange);
    // Follows the same contract as cardArgument: the message and the focus are dealt with here,
    // and an empty result tells the caller to stop.
    if (!channel) {
        m_host.messages().inform(this, kTitle,
                                 QStringLiteral("通道号错误：")
                                     + inputs::rangeRequest(inputs::kByteRange),
                                 MessageBoxes::Icon::Warning);
        txtChannel->setFocus();
        txtChannel->selectAll();
        return std::nullopt;
    }
    return qint32(*channel);
}

std::optional<std::pair<qint32, qint32>> CardPanel::cardAndChannelArguments()
{
    // The card is checked first and a failure returns at once, so two bad fields produce one
    // message at a time. The pair holds the card first and the channel second.
    const auto card = cardArgument();
    if (!card)
        return std::nullopt;
    const auto channel = channelArgument();
    if (!channel)
        return std::nullopt;
    return std::pair{*card, *channel};
}

QList<bool> CardPanel::timeZoneSelection() const
{
    // One entry per row, in row order, because TimeZoneByte uses the position as the bit number. A
    // row counts when it is highlighted, or when it has a user check box that is fully ticked.
    QList<bool> selected;
    for (int i = 0; i < lstTimes->count(); ++i) {
        const QListWidgetItem *it = lstTimes->item(i);
        selected.append(it->isSelected()
                        || ((it->flags() & Qt::ItemIsUserCheckable)
                            && it->checkState() == Qt::Checked));
    }
    return selected;
}

quint8 CardPanel::timeZoneByte(int itemsRead) const
{
    // Rows from itemsRead on are ignored even when selected: with rows 1 and 5 selected, reading
    // four gives 2 and reading eight gives 34.
    return cards::TimeZoneByte(timeZoneSelection(), itemsRead);
}

bool CardPanel::purviewTicked() const
{
    // A partially checked box counts as not ticked.
    return chkCardPurview->checkState() == Qt::Checked;
}

// ---- handlers ---------------------------------------------------------------------------

void CardPanel::sendAllChannel(bool edit)
{
    // Both the fast add and the smart edit run through here. The edit flag picks the number of
    // time zones read, the tag and the device command, and these three have to stay matched.
    const auto card = cardArgument();
    if (!card)
        return;
    // The edit reads all eight time zones, the plain add only the first four.
    const QString times = cards::TimeZoneString(timeZoneByte(edit ? 8 : 4));
    // The value is 255 or 0, a different scale from the 1 or 0 of the single-channel commands.
    const int rights = cards::AllChannelRights(purviewTicked());
    const qint32 c = *card;
    // The tag is built from the same c and times that the command sends, so a repeat under it
    // refers to the same download. The rights are not part of this tag.
    const PanelHost::SendOptions opts = testCardOptions(
        c, edit ? cards::TagEditCardToAllChannel(c, times) : cards::TagAddCardToAllChannel(c, times));
    // The lambda refers to locals of this method, so it is valid only while the method is running
    // and must not be stored for later.
    m_host.SendToSelectedDevices(
        [&](uTandrel &t) {
            if (edit)
                t.DEVP2P_EditCardToAllChannel(c, times, rights);
            else
                t.DEVP2P_AddCardToAllChannel(c, times, rights);
        },
        opts);
}

void CardPanel::OnCmdAddCardToAllChannelClick() { sendAllChannel(false); }
void CardPanel::OnCmdEditCardToAllChannelClick() { sendAllChannel(true); }

void CardPanel::sendBlock(bool edit)
{
    // The typed card is the first of five consecutive numbers: 2875432402 stands for 2875432402 to
    // 2875432406. Time zones are not read from the list here, because BlockOfFive fills in the
    // empty set for each card.
    const auto card = cardArgument();
    if (!card)
        return;
    const cards::CardBlock block =
        cards::BlockOfFive(*card, cards::AllChannelRights(purviewTicked()));
    // The test card and the tag both name the block's first card, not its last. Code that steps on
    // from the test card has to allow for the block's length.
    const PanelHost::SendOptions opts =
        testCardOptions(*card, edit ? cards::TagEditCardsBlockToAllChannel(block)
                                    : cards::TagAddCardsBlockToAllChannel(block));
    m_host.SendToSelectedDevices(
        [&](uTandrel &t) {
            // The three lists run in parallel: entry i of each describes the same card, so they
            // have to keep equal lengths.
            if (edit)
                t.DEVP2P_EditCardsBlockToAllChannel(block.cards, block.purviewTimes,
                                                    block.purviews);
            else
                t.DEVP2P_AddCardsBlockToAllChannel(block.cards, block.purviewTimes,
                                                   block.purviews);
        },
        opts);
}

void CardPanel::OnCmdAddCardsBlockToAllChannelClick() { sendBlock(false); }
void CardPanel::OnCmdEditCardsBlockToAllChannelClick() { sendBlock(true); }

void CardPanel::OnCmdGetCardAtAllChannelClick()
{
    const auto card = cardArgument();
    if (!card)
        return;
    // The plain copy is captured by value, so this lambda does not depend on the optional or on
    // the text field.
    const qint32 c = *card;
    m_host.SendToSelectedDevices([c](uTandrel &t) { t.DEVP2P_GetCardAtAllChannel(c); },
                                 testCardOptions(c, cards::TagGetCardAtAllChannel(c)));
}

void CardPanel::OnCmdAddCardNameClick()
{
    // Card, class and name are checked in that order, and the first failure ends the handler, so
    // nothing is sent with only some of the inputs valid.
    const auto card = cardArgument();
    if (!card)
        return;
    // Typed text that names no class has no item data: nothing to send.
    const int item = cmbCardClass->findText(cmbCardClass->currentText());
    // The lookup goes by the visible text because the current index of an editable box can still
    // point to an earlier item after typing. findText matches the whole text and its case by
    // default, and gives -1 when no item fits.
    if (item < 0) {
        m_host.messages().inform(this, kTitle, QStringLiteral("请从列表中选择卡类。"),
                                 MessageBoxes::Icon::Warning);
        cmbCardClass->setFocus();
        return;
    }
    // Class and rights share one number here: item 3 with the box ticked gives 49, and without it
    // 48.
    const qint32 classByte =
        cards::ClassByte(cmbCardClass->itemData(item).toInt(), purviewTicked());
    const QString name = txtName->text();
    // The terminal's name field holds 8 bytes; a longer name would be cut or refused.
    if (cards::DisplayNameBytes(name) > cards::kDisplayNameField) {
        m_host.messages().inform(this, kTitle, QStringLiteral("姓名") + kNameTip,
                                 MessageBoxes::Icon::Warning);
        txtName->setFocus();
        txtName->selectAll();
        return;
    }
    const qint32 c = *card;
    // Unlike the other card downloads, this one passes no options, so it sets neither a test card
    // nor a retry tag.
    m_host.SendToSelectedDevices(
        [&](uTandrel &t) { t.DEVP2P_AddCardWithName(c, name, classByte); });
}

void CardPanel::sendSingleChannel(bool edit)
{
    const auto args = cardAndChannelArguments();
    if (!args)
        return;
    // The pair arrives as card, channel, while the device commands and tags below take channel,
    // card. Both are qint32, so the compiler would not notice a swap.
    const auto [c, ch] = *args;
    // The add and the edit both read the first four rows, so the byte is at most 15. Rows 1 and 3
    // give 10, which the add sends as "10" and the edit as "A"; mixing up the two forms would
    // select other time zones.
    const quint8 zones = timeZoneByte(4);
    // The add reads its time-zone text as decimal, the edit as hexadecimal.
    const QString times = edit ? cards::TimeZoneHexText(zones) : cards::TimeZoneDecimalText(zones);
    // A single channel takes 1 or 0, since there is only one channel to grant.
    const int purview = cards::SingleChannelRights(purviewTicked());
    const PanelHost::SendOptions opts =
        testCardOptions(c, edit ? cards::TagEditCardAtChannelNo(ch, c, times, purview)
                                : cards::TagAddCardToChannelNo(ch, c, times, purview));
    // The command gets the same channel, card, times and purview that went into the tag; change
    // the two together.
    m_host.SendToSelectedDevices(
        [&](uTandrel &t) {
            if (edit)
                t.DEVP2P_EditCardAtChannelNo(ch, c, times, purview);
            else
                t.DEVP2P_AddCardToChannelNo(ch, c, times, purview);
        },
        opts);
}

void CardPanel::OnCmdCardAddClick() { sendSingleChannel(false); }
void CardPanel::OnCmdCardEditClick() { sendSingleChannel(true); }

void CardPanel::OnCmdCardGetClick()
{
    const auto args = cardAndChannelArguments();
    if (!args)
        return;
    // Here too the card comes out of the pair first and goes into the call second. The rights box
    // and the time-zone list play no part in this query.
    const auto [c, ch] = *args;
    m_host.SendToSelectedDevices([c, ch](uTandrel &t) { t.DEVP2P_GetCardAtChannelNo(ch, c); },
                                 testCardOptions(c, cards::TagGetCardAtChannelNo(ch, c)));
}

void CardPanel::OnCmdCardDelClick()
{
    const auto card = cardArgument();
    if (!card)
        return;
    // Deletion goes by card number alone. No test card is set, so the command does not take part
    // in the continuous test.
    const qint32 c = *card;
    m_host.SendToSelectedDevices([c](uTandrel &t) { t.DEVP2P_DelTheCard(c); });
}

void CardPanel::OnCmdCardClearClick()
{
    // The question is asked before any device is contacted, because the clearing cannot be undone.
    // Any new path to DEVP2P_ClearCards needs the same question in front of it.
    const QString text = QStringLiteral("此操作将清空机内全部已下载的卡片，\r\n"
                                        "此操作不可恢复，请谨慎使用！\r\n"
                                        "是否要继续操作？");
    if (!m_host.messages().askOkCancel(this, kTitle, text, MessageBoxes::Icon::Warning))
        return;
    m_host.SendToSelectedDevices([](uTandrel &t) { t.DEVP2P_ClearCards(); });
}

void CardPanel::OnCmdCardsClick()
{
    // Needs no input, so it works even while the card field holds unusable text.
    m_host.SendToSelectedDevices([](uTandrel &t) { t.DEVP2P_GetCardCounts(); });
}
