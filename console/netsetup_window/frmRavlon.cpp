/*
 * Shows the terminals found on the network with their address settings, and runs the search that
 * finds them. Choosing a card or pressing the search button binds a local port on that card and
 * broadcasts a request; answers and heartbeats come back as uCorvane events and fill VSGridDEV,
 * one row per MAC. Commands share one timer, whose tag tells the time-out handler which command
 * went unanswered. A search nobody answers is repeated to each registered terminal's address
 * before the window gives up. Signals reach their handlers through guard(), and the card list must
 * be filled before m_loaded lets a selection start a search.
 */
#include "console/netsetup_window/frmRavlon.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QTimer>

#include <stdexcept>

#include "console/netsetup_window/modNetCard.h"
#include "console/store/modADO.h"
#include "console/widgets/MessageBoxes.h"
#include "console/widgets/WindowKeys.h"
#include "platform/AdapterList.h"
#include "platform/IcmpEcho.h"
#include "platform/NeighbourFlush.h"
#include "setup_control/uCorvane.h"

namespace {

constexpr int kTwips = 15; // twips per pixel

// Whole-number division drops the remainder: a height of 6612 twips becomes 440 pixels, not 440.8.
QRect twips(int left, int top, int width, int height)
{
    return QRect(left / kTwips, top / kTwips, width / kTwips, height / kTwips);
}

// vbColor takes blue, green, red from high to low byte, so 0x0080FF is full red with half green.
const QColor kOrange = FlexGrid::vbColor(0x0080FF);
const QColor kMagenta = FlexGrid::vbColor(0xFF00FF);

// Timer tag of a search; OnCorvaneEventTimer() compares with it to tell a search from the other
// commands.
const QString kSearchTag = QStringLiteral("DEV_Search");
const QString kAllMac = QStringLiteral("FFFFFFFFFFFF");
const QString kAllTypes = QStringLiteral("FFFF");

const QString kTextNoCard = QStringLiteral("本机无网卡，不可继续操作！");
const QString kTextSearchDone = QStringLiteral("主动搜索设备操作完毕，转入被动侦听状态等待设备接入...");
const QString kTextSearchNone
    = QStringLiteral("主动搜索设备操作超时，未找到在线设备！转入被动侦听状态等待设备接入...");
const QString kTextNoPort = QStringLiteral("无法在所选网卡上打开通讯端口，不能搜索设备！");

// Time-out texts of the commands of the read and set chains.
QString timeoutText(const QString &tag)
{
    // Tags are matched exactly. A tag that is not listed gives an empty text, on which the
    // time-out handler leaves the status text alone.
    static const std::pair<const char *, const char *> texts[] = {
        {"DEV_GetIP", "读取设备IP地址操作超时！请重试。"},
        {"DEV_SetIP", "设置设备IP地址操作超时！请重试。"},
        {"DEV_GetConnect", "读取设备第二路通讯参数操作超时！请重试。"},
        {"DEV_SetConnect", "设置设备第二路通讯参数操作超时！请重试。"},
        {"DEV_GetConnectRT", "读取设备第三路通讯参数操作超时！请重试。"},
        {"DEV_SetConnectRT", "设置设备第三路通讯参数操作超时！请重试。"},
    };
    for (const auto &[t, text] : texts)
        if (tag == QLatin1String(t))
            return QString::fromUtf8(text);
    return {};
}

// Whether the address belongs to a card of this PC.
bool isLocalAddress(const QString &ip)
{
    // A text that is not an address gives false, so the search does not try to bind ports on it.
    const QHostAddress a(ip.trimmed());
    if (a.isNull())
        return false;
    const QList<QHostAddress> all = QNetworkInterface::allAddresses();
    return all.contains(a);
}

} // namespace

// Exceptions must not travel through Qt's signal delivery, so they end here. What a handler did
// before the throw stays done, and the caller gets no sign of the failure.
void frmRavlon::guard(const std::function<void()> &f)
{
    try {
        f();
    } catch (...) {
        // A failed step ends its handler silently; the window goes on.
    }
}

// One shared instance, created on the first call. It is handed out by reference, so a change made
// through it reaches windows constructed later without options of their own.
RavlonOptions &frmRavlon::defaultOptions()
{
    static RavlonOptions options;
    return options;
}

frmRavlon::frmRavlon(const psettings::Settings &settings, QWidget *parent)
    : frmRavlon(settings, defaultOptions(), parent)
{
}

// The order matters: the control and the watchdog must exist before connectEvents() uses them, as
// must the widgets from buildLayout(). OnFormLoad() comes last because it can already start a
// search, whose events need their connections.
frmRavlon::frmRavlon(const psettings::Settings &settings, const RavlonOptions &options, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_opts(options)
{
    setObjectName(QStringLiteral("frmRavlon"));
    if (m_opts.adapters)
        Corvane = new uCorvane(*m_opts.adapters, this);
    else
        Corvane = new uCorvane(this);
    Corvane->setObjectName(QStringLiteral("Corvane"));
    m_autoWatchdog = new QTimer(this);
    m_autoWatchdog->setSingleShot(true);
    buildLayout();
    connectEvents();
    // Without a window manager there is no title bar: Escape (and Alt+F4) close it by
    // the close box's path.
    windowkeys::closeOnKeys(this);
    guard([this] { OnFormLoad(); });
}

// Closes the sockets also when the window is destroyed without having been closed. The guard
// matters here, as an exception leaving a destructor ends the program.
frmRavlon::~frmRavlon()
{
    guard([this] { Corvane->sockBindsClose(); });
}

void frmRavlon::buildLayout()
{
    setWindowTitle(QStringLiteral("设备网络参数"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setFixedSize(7815 / kTwips, 9750 / kTwips);
    buildDeviceList();
    buildNetCardBar();
    buildSheetAndButtons();
}

void frmRavlon::buildDeviceList()
{
    VSGridDEV = new FlexGrid(this);
    VSGridDEV->setObjectName(QStringLiteral("VSGridDEV"));
    VSGridDEV->setGeometry(twips(0, 0, 7788, 6612));
    VSGridDEV->setToolTip(QStringLiteral("使用鼠标左键点击列表中的设备，可读取机内网络设置参数。"));
    VSGridDEV->setFixedRows(1);
    VSGridDEV->setFixedCols(0);
    VSGridDEV->setCols(kDevCols);
    VSGridDEV->setRows(1);
    // Only a click makes a row current: keyboard focus alone must not start a read.
    VSGridDEV->setFocusPolicy(Qt::ClickFocus);
    VSGridDEV->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The order is that of the col constants, by which the event handlers write their cells; a
    // column moved here must move there too.
    static const std::pair<const char *, int> columns[kDevCols] = {
        {"设备MAC", 1590}, {"机型", 885},        {"类型", 825},          {"出厂", 990},
        {"PRG", 960},      {"PCB", 960},         {"设备 IP", 1800},      {"设备 NAT IP", 1800},
        {"设备NAT端口", 1245}, {"内网设备", 960}, {"设备网关", 1320},    {"设备子网掩码", 1275},
        {"PC IP", 1320},   {"PC Port", 780},     {"RTPC IP", 1320},      {"RTPC Port", 990},
        {"", 960},
    };
    for (int c = 0; c < kDevCols; ++c) {
        VSGridDEV->setTextMatrix(0, c, QString::fromUtf8(columns[c].first));
        VSGridDEV->setColWidthTwips(c, columns[c].second);
    }
    VSGridDEV->setColDataType(colSameSegment, FlexGrid::DataType::Boolean);
}

void frmRavlon::buildNetCardBar()
{
    // This band lies under fraNetCard and remains visible when the frame is hidden because there
    // is no choice of cards.
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(twips(0, 6696, 7812, 552));
    Label2->setAutoFillBackground(true);
    QPalette orange = Label2->palette();
    orange.setColor(QPalette::Window, kOrange);
    Label2->setPalette(orange);

    fraNetCard = new QFrame(this);
    fraNetCard->setObjectName(QStringLiteral("fraNetCard"));
    fraNetCard->setGeometry(twips(0, 6660, 7785, 552));
    fraNetCard->setAutoFillBackground(true);
    fraNetCard->setPalette(orange);

    Label1 = new QLabel(QStringLiteral("本机存在多网卡时，可能需要指定网卡参数："), fraNetCard);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(24 / kTwips, 216 / kTwips);
    QPalette white = orange;
    white.setColor(QPalette::WindowText, Qt::white);
    Label1->setPalette(white);

    cmbNetCards = new QComboBox(fraNetCard);
    cmbNetCards->setObjectName(QStringLiteral("cmbNetCards"));
    cmbNetCards->setGeometry(4080 / kTwips, 150 / kTwips, 1875 / kTwips, 300 / kTwips);
    // The box shows a text of its own when there is no card, but typing never changes it.
    cmbNetCards->setEditable(true);
    cmbNetCards->setInsertPolicy(QComboBox::NoInsert);
    cmbNetCards->lineEdit()->setReadOnly(true);

    // A child of the window, not of fraNetCard, so it stays when the frame is hidden. Being
    // created after the band and the frame, it is stacked above them.
    chkHaveRT = new QCheckBox(QStringLiteral("具备实时信道"), this);
    chkHaveRT->setObjectName(QStringLiteral("chkHaveRT"));
    chkHaveRT->move(6216 / kTwips, 6876 / kTwips);
    chkHaveRT->setAutoFillBackground(true);
    chkHaveRT->setPalette(orange);
    chkHaveRT->setChecked(false);
}

void frmRavlon::buildSheetAndButtons()
{
    vsgDEV = new FlexGrid(this);
    vsgDEV->setObjectName(QStringLiteral("vsgDEV"));
    // 18 twips lower than given, so that it ends where txtST begins; the rows made as high
    // as the sheet holds all nine of them.
    vsgDEV->setGeometry(twips(36, 7260, 5532, 2190));
    vsgDEV->setToolTip(QStringLiteral("双机鼠标左键，更改网络设置参数。"));
    vsgDEV->setFixedRows(0);
    vsgDEV->setFixedCols(1);
    vsgDEV->setCols(2);
    vsgDEV->setRows(ravlon::SheetRows);
    vsgDEV->setRowsFitHeight(true);
    vsgDEV->setColWidthTwips(0, 1770);
    vsgDEV->setColWidthTwips(1, 885 * 4);
    // Listed in the order of the sheet rows that sheet() and setSheet() address by number.
    static const char *labels[ravlon::SheetRows] = {
        "设备MAC", "设备 IP地址", "设备网关", "设备子网掩码", "PC IP地址",
        "PC 端口", "实时PC IP地址", "实时PC 端口", "PC DDNS虚拟域名",
    };
    for (int r = 0; r < ravlon::SheetRows; ++r)
        vsgDEV->setTextMatrix(r, 0, QString::fromUtf8(labels[r]));

    // The buttons differ in name, caption and top alone; tops 480 twips apart put them 32 pixels
    // apart, each 25 pixels high.
    auto button = [this](const char *name, const char *caption, int top) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(twips(5760, top, 1815, 375));
        return b;
    };
    cmdSearchDEV = button("cmdSearchDEV", "搜索在线的设备", 7440);
    cmdSetAsMyPC = button("cmdSetAsMyPC", "自动匹配网络参数", 7920);
    cmdSetIP = button("cmdSetIP", "更改设备的网络参数", 8400);
    cmdAutoOneKeySet = button("cmdAutoOneKeySet", "AutoSet", 8880);

    txtST = new QLineEdit(this);
    txtST->setObjectName(QStringLiteral("txtST"));
    // 9456 twips give pixel 630, exactly where the sheet ends: its top at 484 plus its height of
    // 146.
    txtST->setGeometry(twips(36, 9456, 7725, 285));
    txtST->setReadOnly(true);
    QFont bold = txtST->font();
    bold.setBold(true);
    txtST->setFont(bold);
}

void frmRavlon::connectEvents()
{
    // Choosing an entry, by the operator or from code, counts as a click; so does the
    // operator choosing the entry already shown (activated alone, no index change).
    connect(cmbNetCards, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loaded)
            return;
        // When the operator picks another entry, Qt sends currentIndexChanged first and activated
        // after it. The flag tells the second signal that the search has already been started.
        m_cardChangeSearched = true;
        // A change made from code is not followed by activated, so the flag is cleared on the next
        // pass of the event loop; left set, it would swallow the operator's next choice of the
        // entry already shown.
        QTimer::singleShot(0, this, [this] { m_cardChangeSearched = false; });
        guard([this] { OnCmbNetCardsClick(); });
    });
    connect(cmbNetCards, &QComboBox::activated, this, [this] {
        const bool searched = m_cardChangeSearched;
        m_cardChangeSearched = false;
        if (m_loaded && !searched)
            guard([this] { OnCmbNetCardsClick(); });
    });
    // Acts only while an automatic run is between its steps; a late tick after the run has ended
    // does nothing.
    connect(m_autoWatchdog, &QTimer::timeout, this, [this] {
        if (blnAutoSetRunning && m_autoStep != AutoStep::Idle)
            setTimedOut();
    });
    connect(cmdSearchDEV, &QPushButton::clicked, this, [this] { guard([this] { OnCmdSearchDEVClick(); }); });
    connect(cmdSetAsMyPC, &QPushButton::clicked, this, [this] { guard([this] { OnCmdSetAsMyPCClick(); }); });
    connect(cmdSetIP, &QPushButton::clicked, this, [this] { guard([this] { OnCmdSetIPClick(); }); });
    connect(cmdAutoOneKeySet, &QPushButton::clicked, this,
            [this] { guard([this] { OnCmdAutoOneKeySetClick(); }); });
    connect(VSGridDEV, &FlexGrid::rowColChange, this, [this] { guard([this] { OnVSGridDEVRowColChange(); }); });
    // cancel is passed by reference through to the handler, which can still refuse an edit that
    // the test here lets pass.
    connect(vsgDEV, &FlexGrid::beforeEdit, this, [this](int row, int col, bool &cancel) {
        // Two fixed columns: nothing of the sheet is editable.
        if (m_sheetFixedCols >= 2 || col < 1) {
            cancel = true;
            return;
        }
        guard([&] { OnVsgDEVBeforeEdit(row, col, cancel); });
    });

    // Capturing the event's arguments by reference is sound in these connections because guard()
    // runs the function before it returns.
    connect(Corvane, &uCorvane::EventSearchDEV, this,
            [this](const QString &a, const QString &b, const QString &c, const QString &d, const QString &e) {
                guard([&] { OnCorvaneEventSearchDEV(a, b, c, d, e); });
            });
    connect(Corvane, &uCorvane::EventAutoGetHeartBeat, this,
            [this](const QString &name, const QString &sub, const QString &edition, const QString &date,
                   const QString &pcb, const QString &gateway, const QString &mask, const QString &devIP,
                   int devPort, const QString &pcIP, int pcPort, const QString &rtIP, int rtPort) {
                guard([&] {
                    OnCorvaneEventAutoGetHeartBeat(name, sub, edition, date, pcb, gateway, mask, devIP, devPort,
                                                   pcIP, pcPort, rtIP, rtPort);
                });
            });
    connect(Corvane, &uCorvane::EventDebugMe, this,
            [this](const QString &m) { guard([&] { OnCorvaneEventDebugMe(m); }); });
    connect(Corvane, &uCorvane::EventTimer, this,
            [this](const QString &tag) { guard([&] { OnCorvaneEventTimer(tag); }); });
    connect(Corvane, &uCorvane::EventGetIP, this,
            [this](const QString &g, const QString &m) { guard([&] { OnCorvaneEventGetIP(g, m); }); });
    connect(Corvane, &uCorvane::EventGetConnect, this, [this](int lp, const QString &ip, int pp) {
        guard([&] { OnCorvaneEventGetConnect(lp, ip, pp); });
    });
    connect(Corvane, &uCorvane::EventGetConnectRT, this, [this](int lp, const QString &ip, int pp) {
        guard([&] { OnCorvaneEventGetConnectRT(lp, ip, pp); });
    });
    connect(Corvane, &uCorvane::EventSetIP, this, [this](const QString &ip, const QString &g, const QString &m) {
        guard([&] { OnCorvaneEventSetIP(ip, g, m); });
    });
    connect(Corvane, &uCorvane::EventSetConnect, this, [this](int lp, const QString &ip, int pp) {
        guard([&] { OnCorvaneEventSetConnect(lp, ip, pp); });
    });
    connect(Corvane, &uCorvane::EventSetConnectRT, this, [this](int lp, const QString &ip, int pp) {
        guard([&] { OnCorvaneEventSetConnectRT(lp, ip, pp); });
    });
}

// ---- helpers ----

void frmRavlon::setStatus(const QString &text, const QColor &color)
{
    txtST->setText(text);
    // A text longer than the line shows its beginning, the whole of it as the tooltip.
    txtST->setCursorPosition(0);
    // Eight pixels are held back from the inner width: with 500 available, a text wider than 492
    // gets the tooltip. A shorter text clears the tooltip left by an earlier one.
    const bool cut = txtST->fontMetrics().horizontalAdvance(text) > txtST->contentsRect().width() - 8;
    txtST->setToolTip(cut ? text : QString());
    setStatusColor(color);
}

// Separate from setStatus() so that the time-out handler can turn the present text red without
// replacing it.
void frmRavlon::setStatusColor(const QColor &color)
{
    QPalette p = txtST->palette();
    p.setColor(QPalette::Text, color);
    txtST->setPalette(p);
}

QColor frmRavlon::statusColor() const
{
    return txtST->palette().color(QPalette::Text);
}

// Returns 0 when no terminal is current; row 0 is the heading, so it never stands for one.
int frmRavlon::currentRow() const
{
    const int r = VSGridDEV->row();
    return r >= 1 && r < VSGridDEV->rows() ? r : 0;
}

// Takes the 0 of currentRow() and findRow() as "no row" and clears the current cell; a row past
// the end does the same.
void frmRavlon::selectRow(int row)
{
    if (row <= 0 || row >= VSGridDEV->rows())
        VSGridDEV->setCurrentCell(-1, -1);
    else
        VSGridDEV->setRow(row);
}

// A row that came from a heartbeat has an empty cell here until a search answer marks it. The
// empty cell is written as "False" on the first look, so this call can change the grid.
bool frmRavlon::sameSegment(int row)
{
    if (VSGridDEV->textMatrix(row, colSameSegment).isEmpty())
        VSGridDEV->setTextMatrix(row, colSameSegment, QStringLiteral("False"));
    return VSGridDEV->textMatrix(row, colSameSegment) == QLatin1String("True");
}

// With the box unticked the result is true for every MAC. With it ticked, only a MAC beginning
// with 0090 gives true.
bool frmRavlon::hasNoRealTimeChannel(const QString &mac) const
{
    return !chkHaveRT->isChecked() || mac.startsWith(QLatin1String("0090"));
}

// Exact text comparison, case included; the first match wins and 0 means not found.
int frmRavlon::findRow(const QString &mac) const
{
    for (int r = 1; r < VSGridDEV->rows(); ++r)
        if (VSGridDEV->textMatrix(r, colMAC) == mac)
            return r;
    return 0;
}

// Needed before a command meant for all terminals, since the direct search and the heartbeat
// answer leave the control pointed at a single one.
void frmRavlon::pointAtBroadcast()
{
    Corvane->setSockRemoteIP(m_opts.broadcastIP);
    Corvane->setSockRemotePort(m_opts.terminalPort);
}

// Starts the time-out of a command under its tag. There is one timer, so arming again replaces the
// tag of the command before.
void frmRavlon::arm(const QString &tag)
{
    m_stepSent = true;
    // The watchdog gets twice the command's time: with a time-out of 3000 ms it fires after 6000
    // ms, leaving the command's own time-out to come first.
    if (blnAutoSetRunning)
        m_autoWatchdog->start(2 * m_opts.commandTimeoutMs);
    Corvane->setTimerTag(tag);
    Corvane->setTimerInterval(m_opts.commandTimeoutMs);
    Corvane->setTimerEnable(true);
}

QString frmRavlon::sheet(int row) const
{
    return vsgDEV->textMatrix(row, 1);
}

void frmRavlon::setSheet(int row, const QString &text)
{
    vsgDEV->setTextMatrix(row, 1, text);
}

// The count is kept apart from the grid, whose own setting stays at one fixed column; the
// beforeEdit connection reads it and refuses all edits from 2 upward.
void frmRavlon::setSheetFixedCols(int n)
{
    m_sheetFixedCols = n;
    // The value column looks like a label column while it cannot be edited.
    const QColor back = n >= 2 ? palette().color(QPalette::Button) : QColor();
    for (int r = 0; r < vsgDEV->rows(); ++r)
        vsgDEV->setCellBackColor(r, 1, back);
}

// Throws when the table cannot be read, so that a failed read is not taken for an empty table. A
// null PCPort leaves the field at its initial value.
QList<ravlon::RegisteredDevice> frmRavlon::registeredDevices() const
{
    QList<ravlon::RegisteredDevice> out;
    QSqlQuery q(ProgramDB());
    if (!q.exec(QStringLiteral("SELECT MAC, IP, PCPort FROM App_Device ORDER BY autoID")))
        throw std::runtime_error("App_Device cannot be read");
    while (q.next()) {
        ravlon::RegisteredDevice d;
        d.MAC = q.value(0).toString();
        d.IP = q.value(1).toString();
        if (!q.value(2).isNull())
            d.PCPort = q.value(2).toLongLong();
        out << d;
    }
    return out;
}

// ---- load and unload ----

void frmRavlon::OnFormLoad()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        // The screen's own origin is added so that the window lands on that screen: at a width of
        // 1920 and a window of 521, it starts 699 pixels from the left edge.
        move(s.left() + (s.width() - width()) / 2, s.top() + (s.height() - height()) / 2);
    }

    Corvane->DebugMe = true;
    fraNetCard->hide();

    const QString list = m_opts.localAddresses ? modNetCard::GetLocalIPList(*m_opts.localAddresses)
                                               : modNetCard::GetLocalIPList();
    const QStringList parts = list.split(QLatin1Char(','));
    QStringList cards;
    // The part after the last comma is not taken: "A,B," splits into A, B and an empty text, and
    // the loop sees A and B.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        if (parts.at(i) != QLatin1String("0.0.0.0") && parts.at(i) != QLatin1String("127.0.0.1"))
            cards << parts.at(i);

    {
        // Filling an empty box selects its first entry. That signal is blocked and the index set
        // back to -1, so that choosing entry 0 below is a real change and starts the search.
        const QSignalBlocker block(cmbNetCards);
        cmbNetCards->addItems(cards);
        cmbNetCards->setCurrentIndex(-1);
    }
    // Must be set before the selections below, which the index handler would otherwise ignore.
    m_loaded = true;

    if (cards.isEmpty()) {
        cmbNetCards->setEditText(kTextNoCard);
        return;
    }
    if (cards.size() == 1) {
        cmbNetCards->setCurrentIndex(0); // a selection counts as a click: the search starts
        return;
    }
    fraNetCard->show();
    // Read before entry 0 is selected: that selection starts a search, which saves entry 0 as the
    // chosen card and would overwrite the remembered one.
    const QString remembered = modNetCard::LoadNetCardIP(m_settings.dataDir());
    cmbNetCards->setCurrentIndex(0);
    const int i = int(cards.indexOf(remembered));
    if (!remembered.isEmpty() && i >= 0) {
        modNetCard::strNetCardIP = remembered;
        // For a remembered card further down the list this starts a second search, which closes
        // the ports of the first. If it is entry 0 the index does not change and no second search
        // follows.
        cmbNetCards->setCurrentIndex(i);
    }
}

// If OnFormUnload() throws before setting cancel, the flag is still false and the window closes.
void frmRavlon::closeEvent(QCloseEvent *event)
{
    bool cancel = false;
    guard([&] { OnFormUnload(cancel); });
    if (cancel)
        event->ignore();
    else
        event->accept();
}

void frmRavlon::OnFormUnload(bool &cancel)
{
    // An automatic run must finish first; closing now would take the sockets away in the middle of
    // its steps.
    if (blnAutoSetRunning) {
        cancel = true;
        return;
    }
    blnSearchRetried = false;
    Corvane->sockBindsClose();
    // Terminals that changed their address are looked up afresh.
    if (m_opts.flushNeighbours)
        m_opts.flushNeighbours(modNetCard::strNetCardIP);
    else
        neighbour::flushNeighbourCache(modNetCard::strNetCardIP);
    // The main window comes back when this window is gone (its owner shows it).
}

// ---- network card and search ----

void frmRavlon::OnCmbNetCardsClick()
{
    OnCmdSearchDEVClick();
}

// Checks and remembers the card, binds a port on it, then broadcasts the search. Answers arrive in
// OnCorvaneEventSearchDEV(), silence in OnCorvaneEventTimer().
void frmRavlon::OnCmdSearchDEVClick()
{
    const QString card = cmbNetCards->currentText();
    const modNetCard::NetCardIPCheck check = modNetCard::CheckNetCardIPText(card);
    if (!check.ok) {
        MessageBoxes::current().inform(this, check.title, check.text,
                                       check.informationIcon ? MessageBoxes::Icon::Information
                                                             : MessageBoxes::Icon::None);
        return;
    }
    // Kept for the whole window: OnFormUnload() uses it to choose the card whose neighbour entries
    // are flushed.
    modNetCard::strNetCardIP = card;
    modNetCard::SaveNetCardIP(m_settings.dataDir()); // the search goes on when it cannot be saved

    // From the first port downward, the first that can be bound on the card.
    guard([this] { Corvane->sockBindsClose(); });
    // Stays false when the address is no longer one of this PC's, so no port is tried. Otherwise
    // the loop counts down, for instance 5000, 4999, 4998, and ends at the first success or after
    // port 1.
    bool bound = false;
    if (isLocalAddress(card))
        for (int port = m_opts.firstLocalPort; port >= 1 && !bound; --port)
            bound = Corvane->sockBinds(port, card);
    if (!bound) {
        setStatus(kTextNoPort, kColorRed);
        return;
    }

    guard([this] {
        Corvane->setSockRemoteIP(m_opts.broadcastIP);
        Corvane->setSockRemotePort(m_opts.terminalPort);
        Corvane->setSockRemoteMAC(kAllMac);
        // Armed before sending, so that the timer is already running when an answer comes to stop
        // it.
        arm(kSearchTag);
        Corvane->DEV_Search(kAllTypes);
    });
}

void frmRavlon::OnCorvaneEventSearchDEV(const QString &strDEV_Name, const QString &strDEV_SubName,
                                        const QString &strDEV_Edition, const QString &strDEV_Date,
                                        const QString &strDEV_PCB)
{
    // One answer is enough to call the search successful, so the time-out and with it the direct
    // search are called off. Further terminals are still added as they answer.
    Corvane->setTimerEnable(false);
    const QString mac = Corvane->sockRemoteMAC().toString();
    // A terminal already listed keeps its cells, which a heartbeat may have filled in more detail;
    // it is merely marked as reached by the search.
    if (const int r = findRow(mac)) {
        VSGridDEV->setTextMatrix(r, colSameSegment, QStringLiteral("True"));
        return;
    }
    const QString ip = Corvane->sockRemoteIP().toString();
    const QString port = QString::number(Corvane->sockRemotePort().toInt());
    // Cell by cell: the MAC is datagram text and may hold any character, a tab included.
    const QString texts[] = {mac, strDEV_Name, strDEV_SubName, strDEV_Edition, strDEV_Date, strDEV_PCB, ip,
                             ip, port, QStringLiteral("True")};
    // The texts are written by position, so colMAC to colSameSegment must stay consecutive. A
    // search answer gives no separate local address, so the sender's IP fills both address
    // columns.
    const int r = VSGridDEV->addItem(QString());
    for (int c = colMAC; c <= colSameSegment; ++c)
        VSGridDEV->setTextMatrix(r, c, texts[c]);
    setStatus(kTextSearchDone, kColorBlue);
}

// Acknowledges the heartbeat, then updates the terminal's row or adds one. The same-segment mark
// is not touched, because a heartbeat does not prove that a search reaches the terminal.
void frmRavlon::OnCorvaneEventAutoGetHeartBeat(const QString &DEV_Name, const QString &DEV_SubName,
                                               const QString &DEV_Edition, const QString &DEV_Date,
                                               const QString &DEV_PCB, const QString &DEV_GateWay,
                                               const QString &DEV_NetMask, const QString &DEVlocalIP,
                                               int /*DEVlocalPort*/, const QString &strPC_IP, int PCLocalPort,
                                               const QString &RTPC_IP, int RTPCLocalPort)
{
    // A received datagram does not change where requests go: the acknowledgement is
    // pointed at the terminal that sent the heartbeat.
    const QString senderIP = Corvane->sockRemoteIP().toString();
    const QVariant senderPort = Corvane->sockRemotePort();
    const QString mac = Corvane->sockRemoteMAC().toString();
    // These look like no-ops but are not: the getters give the source of the datagram, the setters
    // the destination of what is sent next.
    Corvane->setSockRemoteIP(senderIP);
    Corvane->setSockRemotePort(senderPort);
    Corvane->DEV_GetHeartBeatOK(QStringLiteral("OK"));

    int r = findRow(mac);
    if (!r)
        r = VSGridDEV->addItem(QString());
    const QString texts[] = {mac,      DEV_Name, DEV_SubName, DEV_Edition, DEV_Date, DEV_PCB, DEVlocalIP, senderIP,
                             QString::number(senderPort.toInt())};
    for (int c = colMAC; c <= colNatPort; ++c)
        VSGridDEV->setTextMatrix(r, c, texts[c]);
    VSGridDEV->setTextMatrix(r, colGateWay, DEV_GateWay);
    VSGridDEV->setTextMatrix(r, colNetMask, DEV_NetMask);
    VSGridDEV->setTextMatrix(r, colPCIP, strPC_IP);
    VSGridDEV->setTextMatrix(r, colPCPort, QString::number(PCLocalPort));
    VSGridDEV->setTextMatrix(r, colRTPCIP, RTPC_IP);
    VSGridDEV->setTextMatrix(r, colRTPCPort, QString::number(RTPCLocalPort));

    for (int c = colName; c <= colSameSegment; ++c)
        VSGridDEV->setCellForeColor(r, c, kColorBlue);
    // The terminal reports one address and its datagram comes from another, as behind address
    // translation. Set after the loop, which would paint this cell blue again.
    if (senderIP != DEVlocalIP)
        VSGridDEV->setCellForeColor(r, colDevIP, kMagenta);
}

void frmRavlon::OnCorvaneEventDebugMe(const QString &)
{
}

// A search passes through here twice: the first time-out sends the direct requests, the second
// reports the outcome. The other commands only get their time-out text.
void frmRavlon::OnCorvaneEventTimer(const QString &vTag)
{
    Corvane->setTimerEnable(false);
    setTimedOut();
    setStatusColor(kColorRed);

    if (vTag == kSearchTag) {
        if (!blnSearchRetried) {
            // Nobody answered the broadcast: ask every registered terminal directly.
            QSqlQuery q(ProgramDB());
            q.setForwardOnly(true);
            if (!q.exec(QStringLiteral("SELECT IP FROM App_Device ORDER BY autoID")))
                return;
            while (q.next()) {
                Corvane->setSockRemoteIP(q.value(0).toString());
                Corvane->setSockRemotePort(m_opts.terminalPort);
                Corvane->setSockRemoteMAC(kAllMac);
                arm(kSearchTag);
                Corvane->DEV_Search(kAllTypes);
            }
            blnSearchRetried = true;
        } else {
            blnSearchRetried = false;
            // One row is the heading alone, so nothing was found; with two or more rows the search
            // counts as done, even if those terminals came by heartbeat.
            setStatus(VSGridDEV->rows() <= 1 ? kTextSearchNone : kTextSearchDone, kColorRed);
        }
        return;
    }
    const QString text = timeoutText(vTag);
    if (!text.isEmpty())
        setStatus(text, kColorRed);
}

bool frmRavlon::ping(const QString &address)
{
    // Every result other than an answer, errors included, counts as not reachable.
    return icmp::echo(address, 500) == icmp::EchoResult::Answered;
}
