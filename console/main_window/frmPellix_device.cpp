// The plain device commands: clock, record counters and re-collection, and the device
// control tab (swipe interval, beeper, passwords, channel time zones, work mode, relay,
// AD value, relay test).

#include "console/main_window/frmPellix.h"

#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include "console/widgets/Builders.h"
#include "console/widgets/Inputs.h"
#include "console/widgets/SecretPresets.h"

namespace {

// The setting with the two preset passwords of cmbPassWord ("aaaaaa,bbbbbb"); no built-in
// value.
constexpr const char *kPassWordsSetting = "Console/SuperPasswords";

// The position is the option's index. Entry 0 stands for the current time; the others are appended
// to the date as they are, so they must stay in the form hh:mm:ss.
const char *const kSetTimeCaptions[9] = {"系统时间", "06:29:50", "10:59:50", "16:59:50", "23:59:50",
                                         "00:59:50", "20:29:50", "13:29:50", "08:29:50"};

// The name is read as Latin-1 and so should stay plain ASCII; the text is read as UTF-8 and may
// hold Chinese characters.
QLineEdit *lineEdit(QWidget *parent, const char *name, const char *text, int width = 60)
{
    return widgets::edit(parent, QString::fromLatin1(name), QString::fromUtf8(text), width);
}

// Channels, time-zone index and automatic delay travel as one byte each.
std::optional<std::array<int, 2>> channelAndTimesIndex(frmPellix &w)
{
    // Both values or none: one unusable field gives an empty result, and the time-zone handlers
    // then send nothing at all.
    return w.numberFields(
        {{w.txtChannelNo, inputs::kByteRange}, {w.txtTimesIndex, inputs::kByteRange}});
}

// The channel comes from txtJD here, not from txtChannelNo. The page has two channel boxes:
// txtChannelNo belongs to the time-zone commands, txtJD to beeper, door password, work mode, relay
// and AD value.
std::optional<std::array<int, 2>> channelAndAutoDelay(frmPellix &w)
{
    return w.numberFields(
        {{w.txtJD, inputs::kByteRange}, {w.txtAutoDelay, inputs::kByteRange}});
}

} // namespace

namespace {
// Creates a button and ties its click to a member function of the window through onClick.
QPushButton *makeButton(frmPellix *w, QWidget *parent, const char *name, const char *caption,
                        void (frmPellix::*handler)())
{
    QPushButton *b = widgets::button(parent, QString::fromLatin1(name), QString::fromUtf8(caption));
    // Captured by value, since the click comes long after makeButton has returned and its
    // parameters are gone.
    w->onClick(b, [w, handler] { (w->*handler)(); });
    return b;
}
} // namespace

// Builds the page with the clock commands. It has no parent yet, so whoever receives it must place
// it in a container that takes it over.
QWidget *frmPellix::buildTimePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("pageTime"));
    auto *lay = new QHBoxLayout(page);
    auto *opts = new QGroupBox(page);
    opts->setObjectName(QStringLiteral("frameSetTimeNow"));
    auto *grid = new QGridLayout(opts);
    for (int i = 0; i < 9; ++i) {
        auto *o = new QRadioButton(QString::fromUtf8(kSetTimeCaptions[i]), opts);
        o->setObjectName(QStringLiteral("optSetTimeNow_%1").arg(i));
        // Appended in caption order, because setTimeText uses the position in this list to tell
        // the current time from a fixed one.
        optSetTimeNow.append(o);
        // Fills downwards, five to a column: options 0 to 4 go to column 0, and option 7 goes to
        // row 2 of column 1.
        grid->addWidget(o, i % 5, i / 5);
    }
    // One option is ticked from the start, so a click on the set button has a defined choice: the
    // current time.
    optSetTimeNow.at(0)->setChecked(true);
    lay->addWidget(opts);
    auto *buttons = new QVBoxLayout;
    cmdGetTime = makeButton(this, page, "cmdGetTime", "获取时间", &frmPellix::OnCmdGetTimeClick);
    cmdSetTime = makeButton(this, page, "cmdSetTime", "设置时间", &frmPellix::OnCmdSetTimeClick);
    buttons->addWidget(cmdGetTime);
    buttons->addWidget(cmdSetTime);
    buttons->addStretch(1);
    lay->addLayout(buttons);
    lay->addStretch(1);
    return page;
}

// Builds the page for the record counters, re-collection and clearing. Like the time page it is
// handed back without a parent.
QWidget *frmPellix::buildRecordsPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("pageRecords"));
    auto *lay = new QGridLayout(page);
    cmdDevRecords = makeButton(this, page, "cmdDevRecords", "获取记录总数",
                               &frmPellix::OnCmdDevRecordsClick);
    cmdDevNewRecords = makeButton(this, page, "cmdDevNewRecords", "获取未提取记录总数",
                                  &frmPellix::OnCmdDevNewRecordsClick);
    txtRecordIndex = lineEdit(page, "txtRecordIndex", "0");
    cmdSetRecordNo = makeButton(this, page, "cmdSetRecordNo", "补采数据",
                                &frmPellix::OnCmdSetRecordNoClick);
    cmdClearRecords = makeButton(this, page, "cmdClearRecords", "清空已提记录",
                                 &frmPellix::OnCmdClearRecordsClick);
    cmdDataAnalyse = makeButton(this, page, "cmdDataAnalyse", "记录数据库查询",
                                &frmPellix::OnCmdDataAnalyseClick);
    lay->addWidget(cmdDevRecords, 0, 0);
    lay->addWidget(cmdDevNewRecords, 0, 1);
    auto *re = new QHBoxLayout;
    re->addWidget(new QLabel(QStringLiteral("从"), page));
    re->addWidget(txtRecordIndex);
    re->addWidget(new QLabel(QStringLiteral("开始"), page));
    re->addWidget(cmdSetRecordNo);
    re->addStretch(1);
    // The row with the start number spans both button columns, so its width does not push the two
    // buttons above it apart.
    lay->addLayout(re, 1, 0, 1, 2);
    lay->addWidget(cmdClearRecords, 2, 0);
    lay->addWidget(cmdDataAnalyse, 2, 1);
    lay->setRowStretch(3, 1);
    lay->setColumnStretch(2, 1);
    return page;
}

// Builds the control page as four groups in a two-by-two grid. The input boxes are members because
// the click handlers read them at the moment of sending; nothing typed here reaches a device
// before a button is clicked.
QWidget *frmPellix::buildDevicePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("pageDevice"));
    auto *lay = new QGridLayout(page);

    // Swipe interval.
    auto *gInterval = new QGroupBox(page);
    auto *li = new QHBoxLayout(gInterval);
    txtCardInterval = lineEdit(gInterval, "txtCardInterval", "0");
    li->addWidget(txtCardInterval);
    // The arrows bound only their own steps. Typed text can still be anything, which is why the
    // handler checks the field again.
    li->addWidget(new inputs::UpDown(txtCardInterval, 0, INT32_MAX, gInterval));
    li->addWidget(new QLabel(QStringLiteral("秒"), gInterval));
    cmdCardedInterval = makeButton(this, gInterval, "cmdCardedInterval", "限制重复刷卡时间间隔",
                                   &frmPellix::OnCmdCardedIntervalClick);
    li->addWidget(cmdCardedInterval);
    lay->addWidget(gInterval, 0, 0);

    // Beeper, channel, passwords.
    auto *gBeep = new QGroupBox(page);
    auto *lb = new QGridLayout(gBeep);
    // This box is read by several handlers, also by those whose buttons stand in the relay group,
    // so changing it here changes the channel of those commands too.
    txtJD = lineEdit(gBeep, "txtJD", "0", 40);
    txtBeep = lineEdit(gBeep, "txtBeep", "100", 50);
    txtDelay = lineEdit(gBeep, "txtDelay", "20", 40);
    cmdBeep = makeButton(this, gBeep, "cmdBeep", "控制蜂鸣器", &frmPellix::OnCmdBeepClick);
    lb->addWidget(new QLabel(QStringLiteral("通道"), gBeep), 0, 0);
    lb->addWidget(txtJD, 0, 1);
    lb->addWidget(new inputs::UpDown(txtJD, 0, 255, gBeep), 0, 2);
    lb->addWidget(txtBeep, 0, 3);
    lb->addWidget(txtDelay, 0, 4);
    lb->addWidget(cmdBeep, 0, 5);
    cmbPassWord = new QComboBox(gBeep);
    cmbPassWord->setObjectName(QStringLiteral("cmbPassWord"));
    // Editable, so a password outside the presets can be typed; passwordField therefore checks the
    // text whatever its source.
    cmbPassWord->setEditable(true);
    // Empty parts are dropped, so a doubled or trailing comma adds no blank entry. With the form
    // \"aaaaaa,bbbbbb\" the list has two entries, and index 1 selects bbbbbb.
    const QStringList presets = m_settings.value(QString::fromLatin1(kPassWordsSetting))
                                    .split(QLatin1Char(','), Qt::SkipEmptyParts);
    // The second preset is the initial choice.
    secretpresets::fill(cmbPassWord, presets, 1);
    cmdSetPassWord = makeButton(this, gBeep, "cmdSetPassWord", "设置超级密码",
                                &frmPellix::OnCmdSetPassWordClick);
    cmdSetChannlePW = makeButton(this, gBeep, "cmdSetChannlePW", "设置开门密码",
                                 &frmPellix::OnCmdSetChannlePWClick);
    lb->addWidget(cmbPassWord, 1, 0, 1, 3);
    lb->addWidget(cmdSetPassWord, 1, 3, 1, 2);
    lb->addWidget(cmdSetChannlePW, 1, 5);
    lay->addWidget(gBeep, 1, 0);

    // Channel time zones.
    auto *gTimes = new QGroupBox(page);
    auto *lt = new QGridLayout(gTimes);
    txtChannelNo = lineEdit(gTimes, "txtChannelNo", "0", 40);
    txtTimesIndex = lineEdit(gTimes, "txtTimesIndex", "0", 40);
    // The # places take digits, and the initial text covers the whole day. The text is later sent
    // together with its separators, so mask and command must agree on this form.
    mebTimesOne = inputs::makeMaskedEdit(QStringLiteral("##:##～##:##"),
                                         QStringLiteral("00:00～23:59"), gTimes);
    mebTimesOne->setObjectName(QStringLiteral("mebTimesOne"));
    mebTimesOne->setFixedWidth(110);
    cmdTimesClear = makeButton(this, gTimes, "cmdTimesClear", "清空时段", &frmPellix::OnCmdTimesClearClick);
    cmdTimesGet = makeButton(this, gTimes, "cmdTimesGet", "获取时段", &frmPellix::OnCmdTimesGetClick);
    cmdTimesSet = makeButton(this, gTimes, "cmdTimesSet", "设置时段", &frmPellix::OnCmdTimesSetClick);
    lt->addWidget(new QLabel(QStringLiteral("通道"), gTimes), 0, 0);
    lt->addWidget(txtChannelNo, 0, 1);
    lt->addWidget(new QLabel(QStringLiteral("时段"), gTimes), 0, 2);
    lt->addWidget(txtTimesIndex, 0, 3);
    lt->addWidget(mebTimesOne, 0, 4);
    lt->addWidget(cmdTimesClear, 1, 0, 1, 2);
    lt->addWidget(cmdTimesGet, 1, 2, 1, 2);
    lt->addWidget(cmdTimesSet, 1, 4);
    lay->addWidget(gTimes, 0, 1);

    // Work mode, relay, AD value, relay test.
    auto *gRelay = new QGroupBox(page);
    auto *lr = new QGridLayout(gRelay);
    // The order is part of the command: the position of the chosen option is sent as the mode, 0
    // for 开, 1 for 关 and 2 for 自动.
    const char *modes[3] = {"开", "关", "自动"};
    for (int i = 0; i < 3; ++i) {
        auto *o = new QRadioButton(QString::fromUtf8(modes[i]), gRelay);
        o->setObjectName(QStringLiteral("optWorkMode_%1").arg(i));
        optWorkMode.append(o);
        lr->addWidget(o, 0, i);
    }
    optWorkMode.at(2)->setChecked(true);
    txtAutoDelay = lineEdit(gRelay, "txtAutoDelay", "3", 40);
    lr->addWidget(txtAutoDelay, 0, 3);
    cmdSetCtrlRemote = makeButton(this, gRelay, "cmdSetCtrlRemote", "设置工作模式",
                                  &frmPellix::OnCmdSetCtrlRemoteClick);
    cmdGetCtrlRemote = makeButton(this, gRelay, "cmdGetCtrlRemote", "获取工作模式",
                                  &frmPellix::OnCmdGetCtrlRemoteClick);
    cmdSetRelay = makeButton(this, gRelay, "cmdSetRelay", "控制继电器", &frmPellix::OnCmdSetRelayClick);
    cmdGetChannelAD = makeButton(this, gRelay, "cmdGetChannelAD", "获取AD数值",
                                 &frmPellix::OnCmdGetChannelADClick);
    cmdRestJD = makeButton(this, gRelay, "cmdRestJD", "连续测试继电器开闭", &frmPellix::OnCmdRestJDClick);
    lr->addWidget(cmdSetCtrlRemote, 1, 0, 1, 2);
    lr->addWidget(cmdGetCtrlRemote, 1, 2, 1, 2);
    lr->addWidget(cmdSetRelay, 2, 0, 1, 2);
    lr->addWidget(cmdGetChannelAD, 2, 2, 1, 2);
    lr->addWidget(cmdRestJD, 3, 0, 1, 4);
    lay->addWidget(gRelay, 1, 1);
    lay->setRowStretch(2, 1);
    return page;
}

// ---- handlers ----------------------------------------------------------------------------

QString frmPellix::setTimeText(const QDateTime &now) const
{
    // With no option ticked chosenIndex gives a negative value, which would be an invalid list
    // position; qMax turns it into 0, the current time.
    const int chosen = qMax(0, widgets::chosenIndex(optSetTimeNow));
    if (chosen == 0)
        return now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // Only the time of day is replaced, the date stays that of now. Option 2 gives today's date, a
    // blank and 10:59:50.
    return now.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
        + optSetTimeNow.at(chosen)->text();
}

void frmPellix::OnCmdGetTimeClick()
{
    SendToSelectedDevices([](uTandrel &t) { t.DEVP2P_GetTime(); });
}

void frmPellix::OnCmdSetTimeClick()
{
    // Taken once before the sending starts, so all selected devices get the same text however long
    // the round takes.
    const QString text = setTimeText(QDateTime::currentDateTime());
    SendToSelectedDevices([&](uTandrel &t) { t.DEVP2P_SetTime(text); });
}

void frmPellix::OnCmdDevRecordsClick()
{
    SendToSelectedDevices([](uTandrel &t) { t.DEVP2P_GetRecordCounts(); });
}

void frmPellix::OnCmdDevNewRecordsClick()
{
    SendToSelectedDevices([](uTandrel &t) { t.DEVP2P_GetNewRecordCounts(); });
}

void frmPellix::OnCmdSetRecordNoClick()
{
    // The number is checked before the round begins, so a bad field stops the command for all
    // selected devices and not after some of them were served.
    const std::optional<int> index = numberField(txtRecordIndex, inputs::kWordRange);
    if (!index)
        return;
    SendToSelectedDevices([&](uTandrel &t) { t.DEVP2P_SetRecordTheNo(*index); });
}

void frmPellix::OnCmdClearRecordsClick()
{
    // Anything but OK leaves the records alone. The question comes before the round, so it is
    // asked once and not per device.
    if (!messages().askOkCancel(this, QStringLiteral("操作提示"),
                                QStringLiteral("设备内的刷卡记录可自动覆盖存储，\r\n"
                                               "通常状况下无需清空记录。\r\n"
                                               "清空记录将不能再补采,是否要继续操作？"),
                                MessageBoxes::Icon::Warning))
        return;
    SendToSelectedDevices([](uTandrel &t) { t.DEVP2P_ClearRecords(); });
}

void frmPellix::OnCmdCardedIntervalClick()
{
    const std::optional<int> interval = numberField(txtCardInterval, inputs::kUnsignedRange);
    if (!interval)
        return;
    SendToSelectedDevices([&](uTandrel &t) { t.DEVP2P_SetCardedInterval(*interval); });
}

void frmPellix::OnCmdBeepClick()
{
    // The result keeps the order of this list, and the names below are bound by position: a field
    // moved here must be moved there too.
    const auto v = numberFields({{txtJD, inputs::kByteRange},
                                 {txtBeep, inputs::kWordRange},
                                 {txtDelay, inputs::kByteRange}});
    if (!v)
        return;
    const auto [channel, beepMs, delay] = *v;
    SendToSelectedDevices([&](uTandrel &t) {
        // The cast of delay loses nothing, because its field was held to the byte range above.
        t.DEVP2P_Beep(channel, beepMs, quint8(delay), quint8(3));
    });
}

// Returns the chosen or typed password when it is one to six hexadecimal digits, otherwise tells
// the operator and returns nothing. \"12\" and \"00AF\" pass; an empty text, \"12G\" and
// \"1234567\" do not. The text is not padded here, that is left to the command.
std::optional<QString> frmPellix::passwordField()
{
    // An empty box would set the terminal's password to 000000 without a word: the
    // command pads a short password with zeros.
    static const QRegularExpression digits(QStringLiteral("^[0-9A-Fa-f]{1,6}$"));
    const QString pw = secretpresets::chosen(cmbPassWord);
    if (digits.match(pw).hasMatch())
        return pw;
    messages().inform(this, QStringLiteral("操作提示"),
                      QStringLiteral("密码不能为空，须为1到6位数字（0-9、A-F）。"),
                      MessageBoxes::Icon::Warning);
    // The focus goes back to the box after the message, so the entry can be corrected at once.
    cmbPassWord->setFocus();
    return std::nullopt;
}

void frmPellix::OnCmdSetPassWordClick()
{
    const std::optional<QString> pw = passwordField();
    if (!pw)
        return;
    SendToSelectedDevices([&](uTandrel &t) { t.DEVP2P_SetPassWord(*pw); });
}

void frmPellix::OnCmdSetChannlePWClick()
{
    // Channel first, password second, each with its own return: with both wrong the operator meets
    // one message per click.
    const std::optional<int> channel = numberField(txtJD, inputs::kByteRange);
    if (!channel)
        return;
    const std::optional<QString> pw = passwordField();
    if (!pw)
        return;
    SendToSelectedDevices([&](uTandrel &t) { t.DEVP2P_SetChannelPW(*channel, *pw); });
}

void frmPellix::OnCmdTimesClearClick()
{
    const auto v = channelAndTimesIndex(*this);
    if (!v)
        return;
    const auto [channel, index] = *v;
    SendToSelectedDevices([&](uTandrel &t) { t.DEVP2P_DelTheTimesAtChannelNo(channel, index); });
}

void frmPellix::OnCmdTimesGetClick()
{
    const auto v = channelAndTimesIndex(*this);
    if (!v)
        return;
    const auto [channel, index] = *v;
    SendToSelectedDevices([&](uTandrel &t) { t.DEVP2P_GetTimesAtChannelNo(channel, index); });
}

void frmPellix::OnCmdTimesSetClick()
{
    const auto v = channelAndTimesIndex(*this);
    if (!v)
        return;
    const auto [channel, index] = *v;
    // Read once before the round, so each selected device receives the same period. Its content is
    // not checked here beyond what the mask enforces.
    const QString times = mebTimesOne->text();
    SendToSelectedDevices([&](uTandrel &t) { t.DEVP2P_AddTimesToChannelNo(channel, index, times); });
}

void frmPellix::OnCmdGetChannelADClick()
{
    const std::optional<int> channel = numberField(txtJD, inputs::kByteRange);
    if (!channel)
        return;
    SendToSelectedDevices([&](uTandrel &t) { t.DEVP2P_GetChannelAD(*channel); });
}

void frmPellix::OnCmdSetCtrlRemoteClick()
{
    const auto v = channelAndAutoDelay(*this);
    if (!v)
        return;
    const auto [channel, delay] = *v;
    // No ticked option counts as 0. The delay is checked and sent with every mode, so a bad delay
    // field also blocks 开 and 关.
    const int mode = qMax(0, widgets::chosenIndex(optWorkMode));
    SendToSelectedDevices([&](uTandrel &t) { t.DEVP2P_SetChannelWorkMode(channel, mode, delay); });
}

void frmPellix::OnCmdGetCtrlRemoteClick()
{
    const std::optional<int> channel = numberField(txtJD, inputs::kByteRange);
    if (!channel)
        return;
    SendToSelectedDevices([&](uTandrel &t) { t.DEVP2P_GetChannelWorkMode(*channel); });
}

void frmPellix::OnCmdSetRelayClick()
{
    // A running relay test stops on a field it cannot send, before the box is shown: its
    // ticks would otherwise raise one box after another.
    if (tmTestJD->isActive()
        && (!inputs::wholeNumber(txtJD->text(), inputs::kByteRange)
            || !inputs::wholeNumber(txtAutoDelay->text(), inputs::kByteRange)))
        tmTestJD->stop();
    const auto v = channelAndAutoDelay(*this);
    if (!v)
        return;
    const auto [channel, delay] = *v;
    // Status 0 on every click: the panel has no control for the relay status.
    SendToSelectedDevices([&](uTandrel &t) { t.DEVP2P_SetChannelRelay(channel, 0, delay); });
}

// One button starts and stops the test. start() without an argument uses the interval already set
// on the timer.
void frmPellix::OnCmdRestJDClick()
{
    if (tmTestJD->isActive())
        tmTestJD->stop();
    else
        tmTestJD->start();
}
