/*
 * Builds three pages of terminal commands, for the clock, the card records and the device
 * settings, and sends the command behind a click to the selected terminals. A handler first checks
 * the number fields it needs and returns without sending when one is refused; it then gives
 * SendToSelectedDevices a lambda that issues a single command. These lambdas capture the handler's
 * locals by reference, so they have to run before the handler returns. On the device page several
 * commands share the channel box txtJD and the delay box txtAutoDelay. A timer there repeats the
 * relay command until a second click, or a field that cannot be sent, stops it.
 */
#include "console/main_window/DevicePanels.h"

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

#include <array>

#include "console/main_window/PanelHost.h"
#include "console/widgets/Builders.h"
#include "console/widgets/Inputs.h"
#include "console/widgets/SecretPresets.h"
#include "link/uTandrel.h"
#include "platform/Settings.h"

namespace {

// The setting with the two preset passwords of cmbPassWord ("aaaaaa,bbbbbb"); no built-in
// value.
constexpr const char *kPassWordsSetting = "Console/SuperPasswords";

// Entries 1 to 8 are data as well as captions: setTimeText sends the text of the chosen button as
// the time of day, so they must stay in the form hh:mm:ss. Entry 0 stands for the running clock
// and is not sent as text.
const char *const kSetTimeCaptions[9] = {"系统时间", "06:29:50", "10:59:50", "16:59:50", "23:59:50",
                                         "00:59:50", "20:29:50", "13:29:50", "08:29:50"};

QLineEdit *lineEdit(QWidget *parent, const char *name, const char *text, int width = 60)
{
    return widgets::edit(parent, QString::fromLatin1(name), QString::fromUtf8(text), width);
}

} // namespace

// ---- "设置时间" ---------------------------------------------------------------------------

TimePanel::TimePanel(PanelHost &host, QWidget *parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("pageTime"));
    auto *lay = new QHBoxLayout(this);
    auto *opts = new QGroupBox(this);
    opts->setObjectName(QStringLiteral("frameSetTimeNow"));
    auto *grid = new QGridLayout(opts);
    for (int i = 0; i < 9; ++i) {
        QRadioButton *o = widgets::option(opts, widgets::arrayName("optSetTimeNow", i),
                                          QString::fromUtf8(kSetTimeCaptions[i]));
        optSetTimeNow.append(o);
        // Fills the grid by columns of five: buttons 0 to 4 go into the first column and 5 to 8
        // into the second, so button 7 sits in row 2 of column 1.
        grid->addWidget(o, i % 5, i / 5);
    }
    optSetTimeNow.at(0)->setChecked(true);
    lay->addWidget(opts);
    auto *buttons = new QVBoxLayout;
    cmdGetTime = m_host.commandButton(this, "cmdGetTime", QStringLiteral("获取时间"),
                                      this, &TimePanel::OnCmdGetTimeClick);
    cmdSetTime = m_host.commandButton(this, "cmdSetTime", QStringLiteral("设置时间"),
                                      this, &TimePanel::OnCmdSetTimeClick);
    buttons->addWidget(cmdGetTime);
    buttons->addWidget(cmdSetTime);
    buttons->addStretch(1);
    lay->addLayout(buttons);
    lay->addStretch(1);
}

// The date comes from now in either case; a preset replaces only the time of day. With button 3
// chosen the result is the date of now followed by 16:59:50, whatever the hour. The clock reading
// is a parameter, so the result depends only on it and on the chosen button.
QString TimePanel::setTimeText(const QDateTime &now) const
{
    // A negative result, meaning no chosen button, counts as 0 and gives the system time. It also
    // keeps the at() call below from getting a negative index.
    const int chosen = qMax(0, widgets::chosenIndex(optSetTimeNow));
    if (chosen == 0)
        return now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return now.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
        + optSetTimeNow.at(chosen)->text();
}

void TimePanel::OnCmdGetTimeClick()
{
    m_host.SendToSelectedDevices([](uTandrel &t) { t.DEVP2P_GetTime(); });
}

void TimePanel::OnCmdSetTimeClick()
{
    // The text is made once, before sending starts, so each call of the lambda passes the same
    // time, even if the terminals are served one after another.
    const QString text = setTimeText(QDateTime::currentDateTime());
    m_host.SendToSelectedDevices([&](uTandrel &t) { t.DEVP2P_SetTime(text); });
}

// ---- "刷卡记录" ---------------------------------------------------------------------------

RecordsPanel::RecordsPanel(PanelHost &host, QWidget *parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("pageRecords"));
    auto *lay = new QGridLayout(this);
    cmdDevRecords = m_host.commandButton(this, "cmdDevRecords", QStringLiteral("获取记录总数"),
                                         this, &RecordsPanel::OnCmdDevRecordsClick);
    cmdDevNewRecords =
        m_host.commandButton(this, "cmdDevNewRecords", QStringLiteral("获取未提取记录总数"), this,
                             &RecordsPanel::OnCmdDevNewRecordsClick);
    txtRecordIndex = lineEdit(this, "txtRecordIndex", "0");
    cmdSetRecordNo = m_host.commandButton(this, "cmdSetRecordNo", QStringLiteral("补采数据"),
                                          this, &RecordsPanel::OnCmdSetRecordNoClick);
    cmdClearRecords = m_host.commandButton(this, "cmdClearRecords", QStringLiteral("清空已提记录"),
                                           this, &RecordsPanel::OnCmdClearRecordsClick);
    // A plain button, unlike its neighbours from commandButton: the panel attaches no handler to
    // it, and a click sends nothing from here.
    cmdDataAnalyse = widgets::button(this, QStringLiteral("cmdDataAnalyse"),
                                     QStringLiteral("记录数据库查询"));
    lay->addWidget(cmdDevRecords, 0, 0);
    lay->addWidget(cmdDevNewRecords, 0, 1);
    auto *re = new QHBoxLayout;
    re->addWidget(new QLabel(QStringLiteral("从"), this));
    re->addWidget(txtRecordIndex);
    re->addWidget(new QLabel(QStringLiteral("开始"), this));
    re->addWidget(cmdSetRecordNo);
    re->addStretch(1);
    lay->addLayout(re, 1, 0, 1, 2);
    lay->addWidget(cmdClearRecords, 2, 0);
    lay->addWidget(cmdDataAnalyse, 2, 1);
    lay->setRowStretch(3, 1);
    lay->setColumnStretch(2, 1);
}

void RecordsPanel::OnCmdDevRecordsClick()
{
    m_host.SendToSelectedDevices([](uTandrel &t) { t.DEVP2P_GetRecordCounts(); });
}

void RecordsPanel::OnCmdDevNewRecordsClick()
{
    m_host.SendToSelectedDevices([](uTandrel &t) { t.DEVP2P_GetNewRecordCounts(); });
}

void RecordsPanel::OnCmdSetRecordNoClick()
{
    // The test below asks whether the box held an acceptable number, not whether that number is
    // zero: the initial index 0 is a value like any other and is sent.
    const std::optional<int> index = m_host.numberField(txtRecordIndex, inputs::kWordRange);
    if (!index)
        return;
    m_host.SendToSelectedDevices([&](uTandrel &t) { t.DEVP2P_SetRecordTheNo(*index); });
}

void RecordsPanel::OnCmdClearRecordsClick()
{
    // The one command on these pages that asks first, because cleared records can no longer be
    // fetched again. Anything but OK returns before a terminal is addressed.
    if (!m_host.messages().askOkCancel(this, QStringLiteral("操作提示"),
                                       QStringLiteral("设备内的刷卡记录可自动覆盖存储，\r\n"
                                                      "通常状况下无需清空记录。\r\n"
                                                      "清空记录将不能再补采,是否要继续操作？"),
                                       MessageBoxes::Icon::Warning))
        return;
    m_host.SendToSelectedDevices([](uTandrel &t) { t.DEVP2P_ClearRecords(); });
}

// ---- "设备控制与设置": layout -------------------------------------------------------------

DeviceControlPanel::DeviceControlPanel(PanelHost &host, QWidget *parent)
    : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("pageDevice"));
    auto *lay = new QGridLayout(this);
    lay->addWidget(buildIntervalGroup(), 0, 0);
    lay->addWidget(buildBeepGroup(), 1, 0);
    lay->addWidget(buildTimesGroup(), 0, 1);
    lay->addWidget(buildRelayGroup(), 1, 1);
    lay->setRowStretch(2, 1);

    // Created stopped; only OnCmdRestJDClick starts it. As a child of the panel it is destroyed
    // along with it, so no tick can reach a panel that is gone.
    tmTestJD = new QTimer(this);
    tmTestJD->setObjectName(QStringLiteral("tmTestJD"));
    tmTestJD->setInterval(2000);
    // A tick comes straight from the event loop, not from a button wired by the host, and Qt does
    // not support exceptions that leave a slot. The handler is therefore entered through the
    // host's guard.
    connect(tmTestJD, &QTimer::timeout, this,
            [this] { m_host.guard([this] { OnTmTestJDTimer(); }); });
}

QGroupBox *DeviceControlPanel::buildIntervalGroup()
{
    // Swipe interval.
    auto *g = new QGroupBox(this);
    auto *li = new QHBoxLayout(g);
    txtCardInterval = lineEdit(g, "txtCardInterval", "0");
    li->addWidget(txtCardInterval);
    // These limits belong to the arrows. Text typed into the box is checked separately, against
    // kUnsignedRange, when the command is sent.
    li->addWidget(new inputs::UpDown(txtCardInterval, 0, INT32_MAX, g));
    li->addWidget(new QLabel(QStringLiteral("秒"), g));
    cmdCardedInterval =
        m_host.commandButton(g, "cmdCardedInterval", QStringLiteral("限制重复刷卡时间间隔"), this,
                             &DeviceControlPanel::OnCmdCardedIntervalClick);
    li->addWidget(cmdCardedInterval);
    return g;
}

QGroupBox *DeviceControlPanel::buildBeepGroup()
{
    // Beeper, channel, passwords.
    auto *g = new QGroupBox(this);
    auto *lb = new QGridLayout(g);
    // This channel box serves more than the beeper. The door password command reads it, and so do
    // the work mode, relay and AD commands, whose buttons sit in the relay group. Only the
    // time-zone commands have a channel box of their own.
    txtJD = lineEdit(g, "txtJD", "0", 40);
    txtBeep = lineEdit(g, "txtBeep", "100", 50);
    txtDelay = lineEdit(g, "txtDelay", "20", 40);
    cmdBeep = m_host.commandButton(g, "cmdBeep", QStringLiteral("控制蜂鸣器"), this,
                                   &DeviceControlPanel::OnCmdBeepClick);
    lb->addWidget(new QLabel(QStringLiteral("通道"), g), 0, 0);
    lb->addWidget(txtJD, 0, 1);
    lb->addWidget(new inputs::UpDown(txtJD, 0, 255, g), 0, 2);
    lb->addWidget(txtBeep, 0, 3);
    lb->addWidget(txtDelay, 0, 4);
    lb->addWidget(cmdBeep, 0, 5);
    cmbPassWord = new QComboBox(g);
    cmbPassWord->setObjectName(QStringLiteral("cmbPassWord"));
    // Editable, so the operator can type a password that is not among the presets; passwordField
    // checks typed and preset values alike.
    cmbPassWord->setEditable(true);
    // Skipping empty parts means that an empty setting gives no presets at all instead of one
    // blank entry, and that a stray comma adds nothing to the list.
    const QStringList presets = m_host.settings()
                                    .value(QString::fromLatin1(kPassWordsSetting))
                                    .split(QLatin1Char(','), Qt::SkipEmptyParts);
    // The second preset is the initial choice.
    secretpresets::fill(cmbPassWord, presets, 1);
    cmdSetPassWord = m_host.commandButton(g, "cmdSetPassWord", QStringLiteral("设置超级密码"),
                                          this, &DeviceControlPanel::OnCmdSetPassWordClick);
    cmdSetChannlePW = m_host.commandButton(g, "cmdSetChannlePW", QStringLiteral("设置开门密码"),
                                           this, &DeviceControlPanel::OnCmdSetChannlePWClick);
    lb->addWidget(cmbPassWord, 1, 0, 1, 3);
    lb->addWidget(cmdSetPassWord, 1, 3, 1, 2);
    lb->addWidget(cmdSetChannlePW, 1, 5);
    return g;
}

QGroupBox *DeviceControlPanel::buildTimesGroup()
{
    // Channel time zones.
    auto *g = new QGroupBox(this);
    auto *lt = new QGridLayout(g);
    // Separate from txtJD on purpose of layout and use: changing the channel here does not affect
    // the beeper, password or relay commands.
    txtChannelNo = lineEdit(g, "txtChannelNo", "0", 40);
    txtTimesIndex = lineEdit(g, "txtTimesIndex", "0", 40);
    // Starts with the whole day. The separator in the mask and in the initial text is the
    // full-width tilde, and the two must match for the text to fit the mask.
    mebTimesOne = inputs::makeMaskedEdit(QStringLiteral("##:##～##:##"),
                                         QStringLiteral("00:00～23:59"), g);
    mebTimesOne->setObjectName(QStringLiteral("mebTimesOne"));
    mebTimesOne->setFixedWidth(110);
    cmdTimesClear = m_host.commandButton(g, "cmdTimesClear", QStringLiteral("清空时段"),
                                         this, &DeviceControlPanel::OnCmdTimesClearClick);
    cmdTimesGet = m_host.commandButton(g, "cmdTimesGet", QStringLiteral("获取时段"),
                                       this, &DeviceControlPanel::OnCmdTimesGetClick);
    cmdTimesSet = m_host.commandButton(g, "cmdTimesSet", QStringLiteral("设置时段"),
                                       this, &DeviceControlPanel::OnCmdTimesSetClick);
    lt->addWidget(new QLabel(QStringLiteral("通道"), g), 0, 0);
    lt->addWidget(txtChannelNo, 0, 1);
    lt->addWidget(new QLabel(QStringLiteral("时段"), g), 0, 2);
    lt->addWidget(txtTimesIndex, 0, 3);
    lt->addWidget(mebTimesOne, 0, 4);
    lt->addWidget(cmdTimesClear, 1, 0, 1, 2);
    lt->addWidget(cmdTimesGet, 1, 2, 1, 2);
    lt->addWidget(cmdTimesSet, 1, 4);
    return g;
}

QGroupBox *DeviceControlPanel::buildRelayGroup()
{
    // Work mode, relay, AD value, relay test.
    auto *g = new QGroupBox(this);
    auto *lr = new QGridLayout(g);
    // The position is the mode number that OnCmdSetCtrlRemoteClick sends: 0 for on, 1 for off, 2
    // for automatic. Changing the order changes the meaning of the buttons.
    const char *modes[3] = {"开", "关", "自动"};
    for (int i = 0; i < 3; ++i) {
        QRadioButton *o = widgets::option(g, widgets::arrayName("optWorkMode", i),
                                          QString::fromUtf8(modes[i]));
        optWorkMode.append(o);
        lr->addWidget(o, 0, i);
    }
    optWorkMode.at(2)->setChecked(true);
    // Read by two commands, setting the work mode and switching the relay, so an edit made for one
    // also applies to the other.
    txtAutoDelay = lineEdit(g, "txtAutoDelay", "3", 40);
    lr->addWidget(txtAutoDelay, 0, 3);
    cmdSetCtrlRemote = m_host.commandButton(g, "cmdSetCtrlRemote", QStringLiteral("设置工作模式"),
                                            this, &DeviceControlPanel::OnCmdSetCtrlRemoteClick);
    cmdGetCtrlRemote = m_host.commandButton(g, "cmdGetCtrlRemote", QStringLiteral("获取工作模式"),
                                            this, &DeviceControlPanel::OnCmdGetCtrlRemoteClick);
    cmdSetRelay = m_host.commandButton(g, "cmdSetRelay", QStringLiteral("控制继电器"),
                                       this, &DeviceControlPanel::OnCmdSetRelayClick);
    cmdGetChannelAD = m_host.commandButton(g, "cmdGetChannelAD", QStringLiteral("获取AD数值"),
                                           this, &DeviceControlPanel::OnCmdGetChannelADClick);
    cmdRestJD = m_host.commandButton(g, "cmdRestJD", QStringLiteral("连续测试继电器开闭"),
                                     this, &DeviceControlPanel::OnCmdRestJDClick);
    lr->addWidget(cmdSetCtrlRemote, 1, 0, 1, 2);
    lr->addWidget(cmdGetCtrlRemote, 1, 2, 1, 2);
    lr->addWidget(cmdSetRelay, 2, 0, 1, 2);
    lr->addWidget(cmdGetChannelAD, 2, 2, 1, 2);
    lr->addWidget(cmdRestJD, 3, 0, 1, 4);
    return g;
}

// ---- "设备控制与设置": handlers -----------------------------------------------------------

void DeviceControlPanel::OnCmdCardedIntervalClick()
{
    const std::optional<int> interval = m_host.numberField(txtCardInterval, inputs::kUnsignedRange);
    if (!interval)
        return;
    m_host.SendToSelectedDevices([&](uTandrel &t) { t.DEVP2P_SetCardedInterval(*interval); });
}

void DeviceControlPanel::OnCmdBeepClick()
{
    // The three fields are checked together, and one refused field stops the whole command. The
    // values come back in the order of this list, which the unpacking below relies on.
    const auto v = m_host.numberFields({{txtJD, inputs::kByteRange},
                                        {txtBeep, inputs::kWordRange},
                                        {txtDelay, inputs::kByteRange}});
    if (!v)
        return;
    const auto [channel, beepMs, delay] = *v;
    m_host.SendToSelectedDevices([&](uTandrel &t) {
        // The narrowing of delay loses nothing, since the field was checked against the byte
        // range. The last argument is fixed at 3; the panel has no field for it.
        t.DEVP2P_Beep(channel, beepMs, quint8(delay), quint8(3));
    });
}

// Gives both password commands the same check. When nothing comes back the operator has already
// been told, so callers just return.
std::optional<QString> DeviceControlPanel::passwordField()
{
    // An empty box would set the terminal's password to 000000 without a word: the
    // command pads a short password with zeros.
    static const QRegularExpression digits(QStringLiteral("^[0-9A-Fa-f]{1,6}$"));
    // Taken through secretpresets, the counterpart of the fill in buildBeepGroup, and not from the
    // combo box directly. One to six hexadecimal digits pass: 12AB does, while 12345G and a text
    // of seven digits do not.
    const QString pw = secretpresets::chosen(cmbPassWord);
    if (digits.match(pw).hasMatch())
        return pw;
    m_host.messages().inform(this, QStringLiteral("操作提示"),
                             QStringLiteral("密码不能为空，须为1到6位数字（0-9、A-F）。"),
                             MessageBoxes::Icon::Warning);
    // Puts the cursor back into the box so that the password can be corrected at once.
    cmbPassWord->setFocus();
    return std::nullopt;
}

void DeviceControlPanel::OnCmdSetPassWordClick()
{
    const std::optional<QString> pw = passwordField();
    if (!pw)
        return;
    m_host.SendToSelectedDevices([&](uTandrel &t) { t.DEVP2P_SetPassWord(*pw); });
}

void DeviceControlPanel::OnCmdSetChannlePWClick()
{
    // The channel comes first, so a refused channel ends the click before passwordField can raise
    // a message of its own.
    const std::optional<int> channel = m_host.numberField(txtJD, inputs::kByteRange);
    if (!channel)
        return;
    const std::optional<QString> pw = passwordField();
    if (!pw)
        return;
    m_host.SendToSelectedDevices([&](uTandrel &t) { t.DEVP2P_SetChannelPW(*channel, *pw); });
}

namespace {

// Channels, time-zone index and automatic delay travel as one byte each.
std::optional<std::array<int, 2>> bytePair(PanelHost &host, QLineEdit *first, QLineEdit *second)
{
    // The values keep the order of the arguments, so callers can unpack them by position. If
    // either field is refused, neither value is returned.
    return host.numberFields({{first, inputs::kByteRange}, {second, inputs::kByteRange}});
}

} // namespace

// The common path of the three time-zone buttons: it reads channel and index once, checks them,
// and then lets send issue the particular command. A new time-zone command needs only its own
// lambda.
void DeviceControlPanel::sendTimesCommand(
    const std::function<void(uTandrel &, int channel, int timesIndex)> &send)
{
    const auto v = bytePair(m_host, txtChannelNo, txtTimesIndex);
    if (!v)
        return;
    const auto [channel, index] = *v;
    m_host.SendToSelectedDevices([&](uTandrel &t) { send(t, channel, index); });
}

void DeviceControlPanel::OnCmdTimesClearClick()
{
    sendTimesCommand([](uTandrel &t, int channel, int index) {
        t.DEVP2P_DelTheTimesAtChannelNo(channel, index);
    });
}

void DeviceControlPanel::OnCmdTimesGetClick()
{
    sendTimesCommand([](uTandrel &t, int channel, int index) {
        t.DEVP2P_GetTimesAtChannelNo(channel, index);
    });
}

void DeviceControlPanel::OnCmdTimesSetClick()
{
    // The period goes on as the masked box gives it; sendTimesCommand checks only the channel and
    // the index.
    const QString times = mebTimesOne->text();
    sendTimesCommand([&](uTandrel &t, int channel, int index) {
        t.DEVP2P_AddTimesToChannelNo(channel, index, times);
    });
}

void DeviceControlPanel::OnCmdGetChannelADClick()
{
    const std::optional<int> channel = m_host.numberField(txtJD, inputs::kByteRange);
    if (!channel)
        return;
    m_host.SendToSelectedDevices([&](uTandrel &t) { t.DEVP2P_GetChannelAD(*channel); });
}

void DeviceControlPanel::OnCmdSetCtrlRemoteClick()
{
    const auto v = bytePair(m_host, txtJD, txtAutoDelay);
    if (!v)
        return;
    const auto [channel, delay] = *v;
    // With automatic chosen this is 2. The lower bound keeps a negative index from being sent when
    // no button is chosen.
    const int mode = qMax(0, widgets::chosenIndex(optWorkMode));
    m_host.SendToSelectedDevices(
        [&](uTandrel &t) { t.DEVP2P_SetChannelWorkMode(channel, mode, delay); });
}

void DeviceControlPanel::OnCmdGetCtrlRemoteClick()
{
    const std::optional<int> channel = m_host.numberField(txtJD, inputs::kByteRange);
    if (!channel)
        return;
    m_host.SendToSelectedDevices([&](uTandrel &t) { t.DEVP2P_GetChannelWorkMode(*channel); });
}

// Runs for a click and for each tick of the relay test, so the fields are read afresh every time
// and a channel changed during the test applies from the next tick. With 300 as the channel, the
// test is stopped first and the operator is then told once.
void DeviceControlPanel::OnCmdSetRelayClick()
{
    // A running relay test stops on a field it cannot send, before the box is shown: its
    // ticks would otherwise raise one box after another.
    if (tmTestJD->isActive()
        && (!inputs::wholeNumber(txtJD->text(), inputs::kByteRange)
            || !inputs::wholeNumber(txtAutoDelay->text(), inputs::kByteRange)))
        tmTestJD->stop();
    // Reads the same two fields with the same range as the check above. If the two drifted apart,
    // a refused field could leave the timer running and bring up a message every two seconds.
    const auto v = bytePair(m_host, txtJD, txtAutoDelay);
    if (!v)
        return;
    const auto [channel, delay] = *v;
    // Status 0 on every click: the panel has no control for the relay status.
    m_host.SendToSelectedDevices(
        [&](uTandrel &t) { t.DEVP2P_SetChannelRelay(channel, 0, delay); });
}

void DeviceControlPanel::OnCmdRestJDClick()
{
    // The button is a toggle. Starting only arms the timer, so the first relay command goes out
    // one interval, two seconds, after the click; stopping sends nothing to the terminals.
    if (tmTestJD->isActive())
        tmTestJD->stop();
    else
        tmTestJD->start();
}

void DeviceControlPanel::OnTmTestJDTimer()
{
    // Goes through the click handler so that a tick gets the same field checks and can stop its
    // own timer.
    OnCmdSetRelayClick();
}
