/*
 * Builds the page for real-time answers and terminal function parameters, and sends two commands
 * from it: a status report trigger and the parameter set. The constructor calls the frame
 * builders, which fill the member widgets and lists, and wires the handlers last because they
 * index those lists. The allow/deny choice and the channel boxes both write the answer text, so
 * the order of statements in their handlers decides which text remains. The parameter handler
 * packs its fields into words first and sends only when all of them could be made.
 */
#include "console/main_window/RealtimePanel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QtMath>

#include <array>

#include "console/main_window/PanelHost.h"
#include "console/main_window/ServiceHelpers.h"
#include "console/widgets/Builders.h"
#include "link/uTandrel.h"

namespace {

const QString kTitle = QStringLiteral("操作提示");

using widgets::arrayName;
using widgets::ticked;

// A text box at most `width` pixels wide.
QLineEdit *lineEdit(QWidget *parent, const QString &name, const QString &text, int width = 60)
{
    QLineEdit *e = widgets::edit(parent, name, text, 0);
    e->setMaximumWidth(width);
    return e;
}

} // namespace

RealtimePanel::RealtimePanel(PanelHost &host, QWidget *parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("RealtimePanel"));
    auto *lay = widgets::tight(new QGridLayout(this));
    // The answer frame fills the left column over both rows; the parameter frame and the trigger
    // button share the second. The stretch on row 1 and on the empty column 2 takes up spare room,
    // so the frames keep their size at the top left.
    lay->addWidget(buildAnswerFrame(), 0, 0, 2, 1, Qt::AlignTop);
    lay->addWidget(buildParameterFrame(), 0, 1, Qt::AlignTop);

    cmdGetST = new QPushButton(QStringLiteral("触发主动上报状态信息"), this);
    cmdGetST->setObjectName(QStringLiteral("cmdGetST"));
    lay->addWidget(cmdGetST, 1, 1, Qt::AlignLeft | Qt::AlignTop);
    lay->setRowStretch(1, 1);
    lay->setColumnStretch(2, 1);
    // Must stay last. The builders set check states, and with the signals connected earlier those
    // changes would run handlers that use widgets not yet created.
    wireHandlers();
}

QWidget *RealtimePanel::buildAnswerFrame()
{
    // ---- real-time answers ----
    auto *gAck = new QGroupBox(this);
    gAck->setObjectName(QStringLiteral("frameRTAck"));
    auto *la = widgets::tight(new QGridLayout(gAck));
    la->addWidget(new QLabel(QStringLiteral("实时消费应答显示信息："), gAck), 0, 0);

    auto *optBox = new QWidget(gAck); // its own parent keeps the pair exclusive
    auto *lo = new QHBoxLayout(optBox);
    lo->setContentsMargins(0, 0, 0, 0);
    const char *const optCaptions[2] = {"允许", "禁止"};
    for (int k = 0; k < 2; ++k) {
        auto *o = new QRadioButton(QString::fromUtf8(optCaptions[k]), optBox);
        o->setObjectName(arrayName("optRTAck", k));
        optRTAck.append(o);
        lo->addWidget(o);
    }
    // No handler is connected yet, so this does not set the beep label; the label gets its allow
    // text directly in its constructor call.
    optRTAck.at(0)->setChecked(true);
    labRTBeep = new QLabel(svc::rtBeepAllowText(), optBox);
    labRTBeep->setObjectName(QStringLiteral("labRTBeep"));
    lo->addWidget(labRTBeep);
    lo->addStretch(1);
    la->addWidget(optBox, 0, 1);

    // Four lines of answer text in view, without a scroll bar.
    txtRTAck = new QPlainTextEdit(gAck);
    txtRTAck->setObjectName(QStringLiteral("txtRTAck"));
    // The margin is a real number, rounded up so that the last line is not clipped. With a line
    // height of 16, a margin of 4 and a frame of 1 the height is 4*16 + 2*4 + 2*1 + 4 = 78 pixels,
    // the last 4 being slack.
    const int margin = qCeil(txtRTAck->document()->documentMargin());
    txtRTAck->setFixedHeight(4 * txtRTAck->fontMetrics().height() + 2 * margin + 2 * txtRTAck->frameWidth() + 4);
    la->addWidget(txtRTAck, 1, 0, 1, 2);
    la->addWidget(buildChannelFrame(gAck), 2, 0, 1, 2);

    chkNetPower2 = new QCheckBox(QStringLiteral("设备为双口电控则必须选中此项。"), gAck);
    chkNetPower2->setObjectName(QStringLiteral("chkNetPower2"));
    chkNetPower2->setChecked(true);
    chkStopRTACK = new QCheckBox(QStringLiteral("停止实时应答（方便测试脱机功能）  "), gAck);
    chkStopRTACK->setObjectName(QStringLiteral("chkStopRTACK"));
    chkSetAccount = new QCheckBox(QStringLiteral("实时消费回写账户余额"), gAck);
    chkSetAccount->setObjectName(QStringLiteral("chkSetAccount"));
    txtSetAccount = lineEdit(gAck, QStringLiteral("txtSetAccount"), QStringLiteral("1000000"), 90);
    txtAutoGetPosRT = new QLineEdit(gAck);
    txtAutoGetPosRT->setObjectName(QStringLiteral("txtAutoGetPosRT"));
    txtAutoGetPosRT->setReadOnly(true);
    la->addWidget(chkNetPower2, 3, 0, 1, 2);
    la->addWidget(chkStopRTACK, 4, 0, 1, 2);
    auto *account = new QHBoxLayout;
    account->addWidget(chkSetAccount);
    account->addWidget(txtSetAccount);
    account->addStretch(1);
    la->addLayout(account, 5, 0, 1, 2);
    la->addWidget(txtAutoGetPosRT, 6, 0, 1, 2);
    return gAck;
}

QWidget *RealtimePanel::buildChannelFrame(QWidget *gAck)
{
    auto *gJD = new QGroupBox(QStringLiteral("Vemra专用：输出通道（有效期截止时间 = 当前时间 + 有效秒数）"), gAck);
    gJD->setObjectName(QStringLiteral("frameJDNo"));
    auto *lj = widgets::tight(new QGridLayout(gJD));
    // The channels and the seconds on one line, the two passwords on the next, then the
    // validity the last answer gave.
    auto *channels = new QHBoxLayout;
    const char *const jdCaptions[3] = {"设备0", "设备1", "3号继电器"};
    for (int k = 0; k < 3; ++k) {
        auto *c = new QCheckBox(QString::fromUtf8(jdCaptions[k]), gJD);
        c->setObjectName(arrayName("chkJDNo", k));
        // Devices 0 and 1 start on and the relay off, which agrees with the allow choice made in
        // buildAnswerFrame.
        c->setChecked(k < 2);
        chkJDNo.append(c);
        channels->addWidget(c);
    }
    channels->addStretch(1);
    txtRTSecond = lineEdit(gJD, QStringLiteral("txtRTSecond"), QStringLiteral("60"), 50);
    channels->addWidget(new QLabel(QStringLiteral("有效秒数："), gJD));
    channels->addWidget(txtRTSecond);
    channels->addWidget(new QLabel(QStringLiteral("秒"), gJD));
    lj->addLayout(channels, 0, 0, 1, 4);
    for (int k = 0; k < 2; ++k) {
        auto *pw = lineEdit(gJD, arrayName("txtRT_PW", k), QString(), 90);
        pw->setEchoMode(QLineEdit::Password); // a secret: not shown on screen
        txtRT_PW.append(pw);
        // Label and box of password k go to columns 2k and 2k+1, so the pair fills the four
        // columns that the channel line above spans.
        lj->addWidget(new QLabel(k == 0 ? QStringLiteral("密码1：") : QStringLiteral("密码2："), gJD), 1, 2 * k);
        lj->addWidget(pw, 1, 2 * k + 1);
    }
    const char *const lifeCaptions[2] = {"开始有效期：", "截止有效期："};
    for (int k = 0; k < 2; ++k) {
        auto *e = lineEdit(gJD, arrayName("txtRTLife", k), QString(), 160);
        e->setReadOnly(true);
        txtRTLife.append(e);
        lj->addWidget(new QLabel(QString::fromUtf8(lifeCaptions[k]), gJD), 2 + k, 0);
        lj->addWidget(e, 2 + k, 1, 1, 3);
    }
    return gJD;
}

QWidget *RealtimePanel::buildParameterFrame()
{
    // ---- function parameters ----
    auto *gPar = new QGroupBox(this);
    gPar->setObjectName(QStringLiteral("frameAutoParameter"));
    auto *lp = widgets::tight(new QGridLayout(gPar));
    lp->addWidget(new QLabel(QStringLiteral("记录存储过滤设置"), gPar), 0, 0);
    lstRecordBeSaved = new QListWidget(gPar);
    lstRecordBeSaved->setObjectName(QStringLiteral("lstRecordBeSaved"));
    for (const QString &item : svc::recordFilterItems()) {
        auto *it = new QListWidgetItem(item, lstRecordBeSaved);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        // An item shows a check box only once it has a check state, so this line is needed as well
        // as the flag. Every record kind starts as one to be stored.
        it->setCheckState(Qt::Checked);
    }
    // All eight items in view, each whole.
    lstRecordBeSaved->setFixedSize(
        lstRecordBeSaved->sizeHintForColumn(0) + 2 * lstRecordBeSaved->frameWidth() + 4,
        lstRecordBeSaved->sizeHintForRow(0) * lstRecordBeSaved->count() + 2 * lstRecordBeSaved->frameWidth());
    lstRecordBeSaved->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstRecordBeSaved->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Spans rows 1 to 6, beside the heartbeat, door and report settings that take the same rows in
    // columns 1 to 3.
    lp->addWidget(lstRecordBeSaved, 1, 0, 6, 1, Qt::AlignTop);
    chkBWSelect = new QCheckBox(QStringLiteral("白名单版本"), gPar);
    chkBWSelect->setObjectName(QStringLiteral("chkBWSelect"));
    lp->addWidget(chkBWSelect, 7, 0);

    const char *const hbCaptions[3] = {"第一路心跳包频率:", "第二路心跳包频率:", "第三路心跳包频率:"};
    for (int k = 0; k < 3; ++k) {
        auto *e = lineEdit(gPar, arrayName("txtHeartBeat", k), QStringLiteral("10"), 50);
        e->setToolTip(QStringLiteral("0=禁止"));
        txtHeartBeat.append(e);
        lp->addWidget(new QLabel(QString::fromUtf8(hbCaptions[k]), gPar), 1 + k, 1);
        lp->addWidget(e, 1 + k, 2);
        lp->addWidget(new QLabel(QStringLiteral("秒"), gPar), 1 + k, 3);
    }
    txtMCTimeout = lineEdit(gPar, QStringLiteral("txtMCTimeout"), QStringLiteral("0"), 50);
    txtMCTimeout->setToolTip(QStringLiteral("0=禁止"));
    lp->addWidget(new QLabel(QStringLiteral("开门超时报警延时:"), gPar), 4, 1);
    lp->addWidget(txtMCTimeout, 4, 2);
    lp->addWidget(new QLabel(QStringLiteral("秒"), gPar), 4, 3);
    chkAutoST = new QCheckBox(QStringLiteral("主动上报状态数据"), gPar);
    chkAutoST->setObjectName(QStringLiteral("chkAutoST"));
    chkAutoST->setChecked(true);
    chkAutoCardData = new QCheckBox(QStringLiteral("主动上报扇区数据"), gPar);
    chkAutoCardData->setObjectName(QStringLiteral("chkAutoCardData"));
    lp->addWidget(chkAutoST, 5, 1, 1, 3);
    lp->addWidget(chkAutoCardData, 6, 1, 1, 3);
    cmdSetAutoParameter = new QPushButton(QStringLiteral("功能参数设置"), gPar);
    cmdSetAutoParameter->setObjectName(QStringLiteral("cmdSetAutoParameter"));
    lp->addWidget(cmdSetAutoParameter, 7, 1, 1, 3);
    return gPar;
}

// Called once, after all frames exist. Connecting twice would run each handler twice for one
// change.
void RealtimePanel::wireHandlers()
{
    // Handlers. A box changed from code raises its click as a user's click would, so the
    // answer text follows every change of the channel boxes.
    for (int k = 0; k < chkJDNo.size(); ++k)
        connect(chkJDNo.at(k), &QCheckBox::stateChanged, this,
                [this, k] { m_host.guard([this, k] { OnChkJDNoClick(k); }); });
    for (int k = 0; k < optRTAck.size(); ++k)
        connect(optRTAck.at(k), &QRadioButton::toggled, this, [this, k](bool on) {
            // toggled also comes from the button that loses the choice; acting on that one too
            // would write both texts in turn.
            if (on)
                m_host.guard([this, k] { OnOptRTAckClick(k); });
        });
    m_host.onClick(cmdGetST, [this] { OnCmdGetSTClick(); });
    m_host.onClick(cmdSetAutoParameter, [this] { OnCmdSetAutoParameterClick(); });
}

// Rebuilds the answer text from boxes 0 and 1 together, whichever box changed, so the index is not
// needed. Box 2 has no part in the text, yet changing it runs this too and replaces anything typed
// into the answer box.
void RealtimePanel::OnChkJDNoClick(int Index)
{
    Q_UNUSED(Index);
    txtRTAck->setPlainText(svc::rtAckChannelText(ticked(chkJDNo.at(0)), ticked(chkJDNo.at(1))));
}

// Sets text, beep label and boxes 0 and 1 to match the choice. Each box that really changes raises
// stateChanged, and OnChkJDNoClick then rewrites the answer text at once.
void RealtimePanel::OnOptRTAckClick(int Index)
{
    if (Index == 0) {
        // Written before the boxes, so it remains only if both were already on. Coming from deny,
        // where both are off, the first box gives the channel text for (on, off) and the second
        // the one for (on, on), which is what stays.
        txtRTAck->setPlainText(svc::rtAckAllowText());
        labRTBeep->setText(svc::rtBeepAllowText());
        chkJDNo.at(0)->setCheckState(Qt::Checked);
        chkJDNo.at(1)->setCheckState(Qt::Checked);
    } else if (Index == 1) {
        // The boxes go first here: clearing them writes a channel text, which the deny text must
        // then replace. With the order reversed the deny text would be lost.
        chkJDNo.at(0)->setCheckState(Qt::Unchecked);
        chkJDNo.at(1)->setCheckState(Qt::Unchecked);
        txtRTAck->setPlainText(svc::rtAckDenyText());
        labRTBeep->setText(svc::rtBeepDenyText());
    }
}

void RealtimePanel::OnCmdGetSTClick()
{
    m_host.SendToSelectedDevices([](uTandrel &t) { t.DEVP2P_SetReAutoStatus(); });
}

void RealtimePanel::OnCmdSetAutoParameterClick()
{
    // Starts all false, and the loop is bounded by both the array and the list: a shorter list
    // leaves the missing places false, and items past the eighth are not read.
    std::array<bool, 8> items{};
    for (int i = 0; i < 8 && i < lstRecordBeSaved->count(); ++i)
        items[std::size_t(i)] = lstRecordBeSaved->item(i)->checkState() == Qt::Checked;
    // The eight ticks and the whitelist box travel together in this one number.
    const int saveRecordCtrl = svc::saveRecordCtrl(items, ticked(chkBWSelect));

    // Fields that cannot make their 32-bit word are refused before any row is marked.
    const std::optional<qint32> heartBeat =
        svc::heartBeatWord(txtHeartBeat.at(0)->text(), txtHeartBeat.at(1)->text(),
                           txtHeartBeat.at(2)->text());
    // The three frequencies share one word and the helper does not tell which of them failed, so
    // the focus goes to the first box. The delay is checked only after this passes, so the user
    // sees one message at a time.
    if (!heartBeat) {
        m_host.messages().inform(this, kTitle,
                                 QStringLiteral("心跳包频率须为数值（0=禁止），三路合计不能超出范围。"),
                                 MessageBoxes::Icon::Warning);
        txtHeartBeat.at(0)->setFocus();
        return;
    }
    // The door delay and the status report tick are combined in a single word. A missing result is
    // put down to the delay, the only typed part, so the focus goes there.
    const std::optional<qint32> autoST = svc::autoStatusWord(txtMCTimeout->text(), ticked(chkAutoST));
    if (!autoST) {
        m_host.messages().inform(this, kTitle,
                                 QStringLiteral("开门超时报警延时须为0到32767之间的数值（0=禁止）。"),
                                 MessageBoxes::Icon::Warning);
        txtMCTimeout->setFocus();
        return;
    }
    const int autoCardData = ticked(chkAutoCardData) ? 1 : 0;
    // Both optionals have been tested by now, so they can be dereferenced. The lambda refers to
    // locals and must be done before this handler returns.
    m_host.SendToSelectedDevices([&](uTandrel &t) {
        t.DEVP2P_SetAutoParameter(saveRecordCtrl, *heartBeat, *autoST, autoCardData);
    });
}
