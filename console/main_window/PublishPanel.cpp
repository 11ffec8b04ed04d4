/*
 * Builds a page with two group boxes, one that sends a message to the display of the selected
 * devices and one that sets a name text, and turns their buttons into device commands. The
 * constructor creates the widgets, gives them their starting values and only then connects
 * signals, so no handler runs while the page is being built. Each send handler first copies what
 * it needs out of the widgets, then hands m_host a lambda that issues the command on a uTandrel.
 * The message handler also checks its three number fields and sends nothing if one is refused.
 */
#include "console/main_window/PublishPanel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "console/main_window/PanelHost.h"
#include "console/main_window/ServiceHelpers.h"
#include "console/widgets/Builders.h"
#include "console/widgets/Inputs.h"
#include "link/uTandrel.h"

namespace {

const QString kTitle = QStringLiteral("操作提示");

using widgets::arrayName;

QLabel *redNote(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("QLabel { color: #FF0000; }"));
    return l;
}

} // namespace

PublishPanel::PublishPanel(PanelHost &host, QWidget *parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("PublishPanel"));
    auto *lay = new QHBoxLayout(this);

    // ---- display message ----
    auto *gMsg = new QGroupBox(this);
    gMsg->setObjectName(QStringLiteral("frameMessage"));
    auto *lm = new QGridLayout(gMsg);
    lm->addWidget(redNote(QStringLiteral("无LCD的门禁设备不支持此命令"), gMsg), 0, 0, 1, 6);
    txtMessage = new QPlainTextEdit(gMsg);
    txtMessage->setObjectName(QStringLiteral("txtMessage"));
    lm->addWidget(txtMessage, 1, 0, 1, 6);

    // Read-only, so the user changes the number only through the UpDown attached below, which is
    // given the range 0 to 255. The box must exist before its UpDown, which takes the pointer.
    auto spinField = [gMsg](const char *name) {
        auto *e = new QLineEdit(QStringLiteral("0"), gMsg);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        e->setMaximumWidth(40);
        return e;
    };
    txtRow = spinField("txtRow");
    txtCol = spinField("txtCol");
    lm->addWidget(new QLabel(QStringLiteral("行"), gMsg), 2, 0);
    lm->addWidget(txtRow, 2, 1);
    lm->addWidget(new inputs::UpDown(txtRow, 0, 255, gMsg), 2, 2);
    lm->addWidget(new QLabel(QStringLiteral("列"), gMsg), 2, 3);
    lm->addWidget(txtCol, 2, 4);
    lm->addWidget(new inputs::UpDown(txtCol, 0, 255, gMsg), 2, 5);

    const char *const flagCaptions[3] = {"重复显示", "清除屏幕", "打开背光"};
    for (int k = 0; k < 3; ++k) {
        auto *c = new QCheckBox(QString::fromUtf8(flagCaptions[k]), gMsg);
        c->setObjectName(arrayName("chkTCPMessage", k));
        // Box 0 (repeat) starts off, boxes 1 (clear) and 2 (backlight) start on.
        c->setChecked(k > 0);
        chkTCPMessage.append(c);
        // Columns 0, 2 and 4, two wide each, fill the six columns of this grid.
        lm->addWidget(c, 3, 2 * k, 1, 2);
    }
    txtMessageInterval = new QLineEdit(QStringLiteral("5"), gMsg);
    txtMessageInterval->setObjectName(QStringLiteral("txtMessageInterval"));
    txtMessageInterval->setMaximumWidth(60);
    lm->addWidget(new QLabel(QStringLiteral("重复间隔"), gMsg), 4, 0, 1, 2);
    lm->addWidget(txtMessageInterval, 4, 2, 1, 2);
    cmdDispalyInfor = new QPushButton(QStringLiteral("信息发布"), gMsg);
    cmdDispalyInfor->setObjectName(QStringLiteral("cmdDispalyInfor"));
    lm->addWidget(cmdDispalyInfor, 4, 4, 1, 2);
    lay->addWidget(gMsg, 1);

    // ---- name texts ----
    auto *gName = new QGroupBox(this);
    gName->setObjectName(QStringLiteral("frameNameInfor"));
    auto *ln = new QGridLayout(gName);
    ln->addWidget(redNote(QStringLiteral("无LCD的门禁设备不支持此命令"), gName), 0, 0, 1, 3);
    ln->addWidget(redNote(QStringLiteral("Vemra双路电源控制器专用"), gName), 1, 1, 1, 2);
    const char *const nameCaptions[3] = {"公司名称", "设备0名称", "设备1名称"};
    for (int k = 0; k < 3; ++k) {
        auto *o = new QRadioButton(QString::fromUtf8(nameCaptions[k]), gName);
        o->setObjectName(arrayName("optNameType", k));
        optNameType.append(o);
        ln->addWidget(o, 2, k);
    }
    // Checked before toggled is connected, so OnOptNameTypeClick does not run for it; the edit
    // below therefore takes sample 0 itself. That sample is dereferenced untested, so
    // nameSample(0) must hold a value.
    optNameType.at(0)->setChecked(true);
    txtNameInfor = new QLineEdit(*svc::nameSample(0), gName);
    txtNameInfor->setObjectName(QStringLiteral("txtNameInfor"));
    ln->addWidget(txtNameInfor, 3, 0, 1, 3);
    cmdSetNameInfor = new QPushButton(QStringLiteral("设置显示名称"), gName);
    cmdSetNameInfor->setObjectName(QStringLiteral("cmdSetNameInfor"));
    ln->addWidget(cmdSetNameInfor, 4, 0, 1, 3);
    ln->setRowStretch(5, 1);
    lay->addWidget(gName, 1);

    m_host.onClick(cmdDispalyInfor, [this] { OnCmdDispalyInforClick(); });
    m_host.onClick(cmdSetNameInfor, [this] { OnCmdSetNameInforClick(); });
    for (int k = 0; k < optNameType.size(); ++k)
        connect(optNameType.at(k), &QRadioButton::toggled, this, [this, k](bool on) {
            // A change of choice raises toggled twice, once for the button going off and once for
            // the one going on. Only the second may load a sample.
            if (on)
                m_host.guard([this, k] { OnOptNameTypeClick(k); });
        });
}

void PublishPanel::OnCmdDispalyInforClick()
{
    // The order of the boxes matters: 0, 1 and 2 become the repeat, clear and backlight arguments.
    const svc::DisplayFlags flags =
        svc::displayFlags(chkTCPMessage.at(0)->checkState() == Qt::Checked,
                          chkTCPMessage.at(1)->checkState() == Qt::Checked,
                          chkTCPMessage.at(2)->checkState() == Qt::Checked);

    // Row and column travel as one byte each, the interval as 16 bits: refuse before any
    // row is marked what cannot travel.
    struct Field
    {
        QLineEdit *edit;
        const char *name;
        int max;
    };
    const Field fields[3] = {{txtRow, "行", 255}, {txtCol, "列", 255}, {txtMessageInterval, "重复间隔", 65535}};
    int values[3] = {};
    for (int k = 0; k < 3; ++k) {
        // An empty optional is tested first, so *v is read only when there is a number. With 70000
        // as the interval the text still parses as 32 bits but exceeds 65535, so the loop stops
        // there and no device is contacted.
        const std::optional<qint32> v = svc::int32FromText(fields[k].edit->text());
        if (!v || *v < 0 || *v > fields[k].max) {
            m_host.messages().inform(this, kTitle,
                                     QStringLiteral("%1：请输入0到%2之间的数值。")
                                         .arg(QString::fromUtf8(fields[k].name))
                                         .arg(fields[k].max),
                                     MessageBoxes::Icon::Warning);
            fields[k].edit->setFocus();
            return;
        }
        values[k] = *v;
    }
    const QString text = inputs::textOf(txtMessage); // line breaks as CR LF
    // The lambda holds references to this handler's locals, so it must have finished for every
    // device before the handler returns. All devices get the same values, read once above.
    m_host.SendToSelectedDevices([&](uTandrel &t) {
        t.DEVP2P_DisplayInfor(flags.rePlay, flags.clear, flags.backLed, values[0], values[1],
                              values[2], text);
    });
}

void PublishPanel::OnOptNameTypeClick(int Index)
{
    // An index without a sample leaves the text alone; otherwise the sample replaces whatever the
    // user had typed.
    if (const std::optional<QString> sample = svc::nameSample(Index))
        txtNameInfor->setText(*sample);
}

void PublishPanel::OnCmdSetNameInforClick()
{
    // A negative index, meaning no button is chosen, becomes 0, the company name.
    const int nameType = qMax(0, widgets::chosenIndex(optNameType));
    const QString text = txtNameInfor->text();
    m_host.SendToSelectedDevices([&](uTandrel &t) {
        t.DEVP2P_SetNameInfor(nameType, 0, 0, 0, 0, 0, text);
    });
}
