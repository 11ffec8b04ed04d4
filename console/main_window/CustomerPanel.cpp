/*
 * Lays out three frames of input widgets side by side and turns their contents into commands for
 * the selected terminals. A click reaches its handler through the host. Where a command argument
 * has to be worked out from the widgets, the handler gives sendComputed two lambdas: the first
 * reads the boxes and computes, the second issues the command. The results pass between them in
 * locals captured by reference, so both lambdas have to run before the handler returns. The
 * validity frame also keeps state between clicks: an add writes its start into the date and time
 * boxes, and a later delete reads it back from there.
 */
#include "console/main_window/CustomerPanel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeZone>
#include <QVBoxLayout>

#include "console/main_window/EventHelpers.h"
#include "console/main_window/PanelHost.h"
#include "console/main_window/PosHelpers.h"
#include "console/widgets/Builders.h"
#include "console/widgets/Inputs.h"
#include "link/uTandrel.h"
#include "platform/LocalClock.h"

namespace {

using widgets::arrayName;

// Used both to write the time boxes and to parse them again, so an added start time can be read
// back by a delete. It has to stay in step with the ##:##:## mask of MaskEdBox1.
constexpr const char *kTimeFormat = "hh:mm:ss";

// A count of the terminals' clock back to its calendar reading.
QDateTime readingOf(qint32 seconds)
{
    // The count already is a wall-clock reading, so it is unpacked as UTC to keep the PC's zone
    // and daylight saving out of it: 86399 reads 23:59:59 on any machine. Local time here would
    // shift the boxes by the zone offset.
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
}

} // namespace

CustomerPanel::CustomerPanel(PanelHost &host, QWidget *parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("CustomerPanel"));
    auto *lay = widgets::tight(new QHBoxLayout(this));
    lay->addWidget(buildThresholdFrame(this));
    lay->addWidget(buildValidityFrame(this));
    lay->addWidget(buildReadModeFrame(this));
    lay->addStretch(1);

    // The voice-module frame: kept, but nothing in the window shows it.
    cmdTTLSend = widgets::button(this, QStringLiteral("cmdTTLSend"),
                               QStringLiteral("Vemra TTL串口转发语音"));
    m_host.onClick(cmdTTLSend, [this] { OnCmdTTLSendClick(); });
    // The button belongs to no layout but is a child of the panel, so without this explicit hide
    // it would appear together with the panel, on top of the frames.
    cmdTTLSend->setVisible(false);
}

// The four boxes follow the headings from left to right: indexes 0 and 1 belong to the first
// output, 2 and 3 to the second. OnCmdADThresholdClick passes their texts on in this list order,
// so the order in which they are appended is part of what gets sent.
QWidget *CustomerPanel::buildThresholdFrame(QWidget *parent)
{
    Frame26 = new QGroupBox(parent);
    Frame26->setObjectName(QStringLiteral("Frame26"));
    auto *lay = widgets::tight(new QGridLayout(Frame26));
    lay->addWidget(new QLabel(QStringLiteral("【       第1路输出        】【       第2路输出       】"),
                              Frame26),
                   0, 0, 1, 4);
    lay->addWidget(new QLabel(QStringLiteral("【记功阀值|关电阀值】【记功阀值|关电阀值】"), Frame26),
                   1, 0, 1, 4);
    const char *const initial[4] = {"10", "0", "10", "0"};
    const QString workTip =
        QStringLiteral("阀值有效范围【0~255】,0=不管负载是否运行，都记录为有功输出。");
    const QString offTip =
        QStringLiteral("阀值有效范围【0~255】,0=无论负载是否正在运行，都可以强制关闭。");
    for (int i = 0; i < 4; ++i) {
        QLineEdit *e = widgets::edit(Frame26, arrayName("txtADThreshold", i),
                                   QString::fromLatin1(initial[i]), 50);
        // Even indexes are the recording thresholds, odd ones the switch-off thresholds: box 2,
        // the first of the second output, gets workTip, and box 3 gets offTip.
        e->setToolTip(i % 2 == 0 ? workTip : offTip);
        txtADThreshold << e;
        lay->addWidget(e, 2, i);
    }
    cmdADThreshold = widgets::button(Frame26, QStringLiteral("cmdADThreshold"),
                                   QStringLiteral("设置负载检测阀值"));
    m_host.onClick(cmdADThreshold, [this] { OnCmdADThresholdClick(); });
    lay->addWidget(cmdADThreshold, 3, 0, 1, 4);
    lay->setRowStretch(4, 1);
    return Frame26;
}

QWidget *CustomerPanel::buildValidityFrame(QWidget *parent)
{
    Frame17 = new QGroupBox(parent);
    Frame17->setObjectName(QStringLiteral("Frame17"));
    auto *lay = widgets::tight(new QGridLayout(Frame17));

    txtCardIDVemra = widgets::edit(Frame17, QStringLiteral("txtCardIDVemra"), QStringLiteral("1"), 90);
    txtNameVemra = widgets::edit(Frame17, QStringLiteral("txtNameVemra"), QStringLiteral("张三丰"), 90);
    // The limit counts UTF-16 units, not bytes: the three characters of the initial name use three
    // of the four places, and a Latin letter uses one as well.
    txtNameVemra->setMaxLength(4);
    txtNameVemra->setToolTip(QStringLiteral("最长四个汉字。"));
    lay->addWidget(new QLabel(QStringLiteral("卡号:"), Frame17), 0, 0);
    lay->addWidget(txtCardIDVemra, 0, 1);
    lay->addWidget(new QLabel(QStringLiteral("姓名："), Frame17), 0, 2);
    lay->addWidget(txtNameVemra, 0, 3);

    auto *delGroup = new QButtonGroup(Frame17);
    optDel << widgets::option(Frame17, arrayName("optDel", 0), QStringLiteral("增加有效期"))
           << widgets::option(Frame17, arrayName("optDel", 1), QStringLiteral("删除有效期"));
    delGroup->addButton(optDel[0], 0);
    delGroup->addButton(optDel[1], 1);
    // The handler looks at optDel[1] alone, so this start value means that a delete needs a
    // deliberate choice by the operator.
    optDel[0]->setChecked(true);
    lay->addWidget(optDel[0], 1, 0, 1, 2);
    lay->addWidget(optDel[1], 1, 2);
    lay->addWidget(new QLabel(QStringLiteral("本测试自动删除刚下载的有效期。"), Frame17), 1, 3);

    Frame24 = new QGroupBox(QStringLiteral("预约设备："), Frame17);
    Frame24->setObjectName(QStringLiteral("Frame24"));
    auto *l24 = widgets::tight(new QHBoxLayout(Frame24));
    auto *channelGroup = new QButtonGroup(Frame24);
    for (int k = 0; k < 2; ++k) {
        QRadioButton *o = widgets::option(Frame24, arrayName("optChannel", k),
                                        QStringLiteral("设备-%1").arg(k));
        channelGroup->addButton(o, k);
        optChannel << o;
        l24->addWidget(o);
    }
    // Only optChannel[1] is read later; having it unchecked is what selects device 0.
    optChannel[0]->setChecked(true);
    lay->addWidget(Frame24, 2, 0, 1, 4);

    // "本测试以当前系统时间 +                  秒为截止有效期。" with the seconds box in its gap.
    auto *secondsRow = new QHBoxLayout;
    secondsRow->addWidget(new QLabel(QStringLiteral("本测试以当前系统时间 +"), Frame17));
    txtSecond = widgets::edit(Frame17, QStringLiteral("txtSecond"), QStringLiteral("30"), 60);
    secondsRow->addWidget(txtSecond);
    secondsRow->addWidget(new QLabel(QStringLiteral("秒为截止有效期。"), Frame17));
    secondsRow->addStretch(1);
    lay->addLayout(secondsRow, 3, 0, 1, 4);

    const QDate today = pclock::localNow().date();
    for (int k = 0; k < 2; ++k) {
        QDateEdit *d = inputs::makeDatePicker(today, Frame17);
        d->setObjectName(arrayName("DTPicker1", k));
        DTPicker1 << d;
        // The time boxes start without a time, while the date pickers beside them start at today.
        // A delete tried before an add has filled them, or before the operator has typed a start
        // time, is therefore refused in OnCmdCardLifeClick.
        QLineEdit *m = widgets::edit(Frame17, arrayName("MaskEdBox1", k), QString(), 80);
        inputs::setMask(m, QStringLiteral("##:##:##"));
        MaskEdBox1 << m;
        lay->addWidget(d, 4 + k, 0, 1, 2);
        lay->addWidget(m, 4 + k, 2);
    }

    cmdCardLife = widgets::button(Frame17, QStringLiteral("cmdCardLife"),
                                QStringLiteral("智能下载卡片和起止有效期限"));
    m_host.onClick(cmdCardLife, [this] { OnCmdCardLifeClick(); });
    lay->addWidget(cmdCardLife, 6, 0, 1, 4);
    return Frame17;
}

QWidget *CustomerPanel::buildReadModeFrame(QWidget *parent)
{
    Frame18 = new QGroupBox(parent);
    Frame18->setObjectName(QStringLiteral("Frame18"));
    auto *lay = widgets::tight(new QGridLayout(Frame18));

    auto *group = new QButtonGroup(Frame18);
    // The position in this array is the number handed to readModeWord, 0 to 2 from top to bottom.
    // Reordering the captions changes what a choice sends.
    const char *const captions[3] = {"物理ID号码", "自定义A", "自定义B"};
    for (int i = 0; i < 3; ++i) {
        QRadioButton *o = widgets::option(Frame18, arrayName("optReadMode", i),
                                        QString::fromUtf8(captions[i]));
        group->addButton(o, i);
        optReadMode << o;
        lay->addWidget(o, i, 0);
    }
    optReadMode[0]->setChecked(true);
    txtReadmode = widgets::edit(Frame18, QStringLiteral("txtReadmode"), QStringLiteral("0"), 50);
    lay->addWidget(txtReadmode, 1, 1);

    chkAutoAndLocal = widgets::check(Frame18, QStringLiteral("chkAutoAndLocal"),
                                   QStringLiteral("实时+本机模式"));
    chkAutoAndLocal->setChecked(true);
    chkVemraLockMnue = widgets::check(Frame18, QStringLiteral("chkVemraLockMnue"),
                                    QStringLiteral("锁定菜单"),
                                    QStringLiteral("锁定消费机按键菜单，避免人为误操作。"));
    chkVemraLEDOn = widgets::check(Frame18, QStringLiteral("chkVemraLEDOn"), QStringLiteral("背景灯常亮"));
    chkVemraKeyNoBeep = widgets::check(Frame18, QStringLiteral("chkVemraKeyNoBeep"),
                                     QStringLiteral("禁止按键鸣叫"));
    chkVemraNoNeedPushOnKey = widgets::check(Frame18, QStringLiteral("chkVemraNoNeedPushOnKey"),
                                           QStringLiteral("刷卡直接开电"));
    // The three options fill rows 0 to 2, so the five check boxes take rows 3 to 7 and leave row
    // at 8 for the button.
    int row = 3;
    for (QCheckBox *c : {chkAutoAndLocal, chkVemraLockMnue, chkVemraLEDOn, chkVemraKeyNoBeep,
                         chkVemraNoNeedPushOnKey})
        lay->addWidget(c, row++, 0, 1, 2);

    cmdSetReadMode = widgets::button(Frame18, QStringLiteral("cmdSetReadMode"),
                                   QStringLiteral("设置读卡工作参数"));
    m_host.onClick(cmdSetReadMode, [this] { OnCmdSetReadModeClick(); });
    lay->addWidget(cmdSetReadMode, row, 0, 1, 2);
    return Frame18;
}

// ---- handlers ------------------------------------------------------------------------------

void CustomerPanel::OnCmdADThresholdClick()
{
    qint32 word = 0;
    m_host.sendComputed(
        this,
        [&] {
            // thresholdWord works on copies of the texts and may change them, which lets the loop
            // further down see which boxes need correcting.
            QStringList boxes;
            for (QLineEdit *e : txtADThreshold)
                boxes << e->text();
            // A failure is held back instead of leaving the lambda at once, so that the corrected
            // texts still reach the boxes. It is thrown again afterwards for sendComputed, and
            // word is not used as a result.
            std::optional<CallError> failed;
            try {
                word = poshelp::thresholdWord(boxes);
            } catch (const CallError &e) {
                failed = e;
            }
            // Boxes that held no number show the 0 they stand for.
            for (int i = 0; i < txtADThreshold.size(); ++i)
                if (txtADThreshold[i]->text() != boxes.at(i))
                    txtADThreshold[i]->setText(boxes.at(i));
            if (failed)
                throw *failed;
        },
        [&](uTandrel &t) { t.DEVP2P_SetPosCardClass(word); });
}

void CustomerPanel::OnCmdSetReadModeClick()
{
    qint32 word = 0;
    m_host.sendComputed(
        this,
        [&] {
            // The last four arguments are plain bools in a row: menu lock, backlight, silent keys,
            // power on without a key press. The compiler would not notice a swap, so keep the
            // order in step with readModeWord.
            word = poshelp::readModeWord(widgets::chosenIndex(optReadMode),
                                         chkAutoAndLocal->isChecked(), txtReadmode->text(),
                                         chkVemraLockMnue->isChecked(), chkVemraLEDOn->isChecked(),
                                         chkVemraKeyNoBeep->isChecked(),
                                         chkVemraNoNeedPushOnKey->isChecked());
        },
        [&](uTandrel &t) { t.DEVP2P_SetPosWorkMode(word); });
}

void CustomerPanel::OnCmdCardLifeClick()
{
    qint32 card = 0;
    QString oneLife;
    int rights = 0;
    // Read once, before the computation, so that the command and the retry tag carry the same
    // name.
    const QString name = txtNameVemra->text();
    PanelHost::SendOptions options; // filled by the computation, read after it
    m_host.sendComputed(
        this,
        [&] {
            card = poshelp::cardArgumentFromText(txtCardIDVemra->text(), QStringLiteral("卡号"));
            // periodSeconds may rewrite this copy. The box is set only when the text really
            // changed.
            QString seconds = txtSecond->text();
            const poshelp::DecimalText length = poshelp::periodSeconds(seconds);
            if (seconds != txtSecond->text())
                txtSecond->setText(seconds);

            const bool deleting = optDel[1]->isChecked();
            qint32 begin = 0;
            if (!deleting) {
                begin = poshelp::validitySeconds(pclock::localSeconds());
            } else {
                // The period the boxes show, as the add before it wrote them.
                const QTime time = QTime::fromString(MaskEdBox1[0]->text(),
                                                     QLatin1String(kTimeFormat));
                // Catches an empty box as well as an impossible time such as 25:00:00. Throwing
                // here leaves the date and time boxes as they were.
                if (!time.isValid())
                    throw CallError(CallError::TypeMismatch,
                                    QStringLiteral("开始时间“%1”不是时间（hh:mm:ss）")
                                        .arg(MaskEdBox1[0]->text()));
                // Date and time are joined and then go through validitySeconds just like the
                // current time of an add, so both kinds of start are on the same scale.
                begin = poshelp::validitySeconds(pclock::secondsOf(DTPicker1[0]->date(), time));
            }
            // The end is worked out from the start and the seconds box in both cases; the end date
            // and time boxes are only written. A delete thus arrives at the end of an earlier add
            // only while the seconds box holds the same length.
            const qint32 end = poshelp::periodEnd(begin, length);
            // Only an add fills the boxes. A delete leaves them alone, so the same period can be
            // deleted again.
            if (!deleting) {
                const QDateTime b = readingOf(begin);
                const QDateTime e = readingOf(end);
                DTPicker1[0]->setDate(b.date());
                DTPicker1[1]->setDate(e.date());
                MaskEdBox1[0]->setText(b.time().toString(QLatin1String(kTimeFormat)));
                MaskEdBox1[1]->setText(e.time().toString(QLatin1String(kTimeFormat)));
            }
            oneLife = poshelp::validityText(begin, end);
            // Adding and deleting use the same terminal command; the choice between them and the
            // chosen device travel in this value.
            rights = poshelp::validityRights(deleting, optChannel[1]->isChecked());
            options.testCard = QVariant(card);
            // The tag repeats the name of the command sent below and its card, name and period as
            // strings. Renaming or changing that call means changing the tag too.
            options.retryTag = evh::RetryTag(QStringLiteral("DEVP2P_EditCardToAllChannelVemra"),
                                             {QString::number(card), name, oneLife});
        },
        [&](uTandrel &t) { t.DEVP2P_EditCardToAllChannelVemra(card, name, oneLife, rights); },
        options);
}

void CustomerPanel::OnCmdTTLSendClick()
{
    // Nothing here depends on a widget, so the frame is built directly and sent without
    // sendComputed. The length argument is taken from the frame itself, which keeps the two in
    // agreement.
    const QByteArray frame = poshelp::voiceFrame();
    m_host.SendToSelectedDevices(
        [&](uTandrel &t) { t.DEVP2P_TTLSR(0, 1, 10, int(frame.size()), frame); });
}
