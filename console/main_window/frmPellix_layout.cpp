// Window layout, resize rules, menus and the switches to the other windows.

#include "console/main_window/frmPellix.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "console/analysis_window/frmDataAnalyse.h"
#include "console/store/UploadBatch.h"
#include "console/main_window/BlacklistPanel.h"
#include "console/main_window/CardPanel.h"
#include "console/main_window/CustomerPanel.h"
#include "console/main_window/DevicePanels.h"
#include "console/main_window/MemoryPanel.h"
#include "console/main_window/PosPanel.h"
#include "console/main_window/PublishPanel.h"
#include "console/main_window/RealtimePanel.h"
#include "console/main_window/SectorToolsPanel.h"
#include "console/main_window/ServicePanel.h"
#include "console/netsetup_window/frmRavlon.h"
#include "console/store/modADO.h"
#include "console/widgets/WindowKeys.h"

namespace {
// The sizes below are in twips, fifteen to a pixel. px divides whole numbers and drops the rest:
// 15600 gives 1040 pixels, 10110 gives 674, and 500 gives 33.
constexpr int kTwipsPerPixel = 15;
constexpr int px(int twips) { return twips / kTwipsPerPixel; }
constexpr int kWidth = 15600;      // the window's outer width, always
constexpr int kMinHeight = 10110;  // its smallest outer height
constexpr int kTabBottomGap = 600; // from the outer height to the tab control's bottom
constexpr int kScreenGap = 500;    // left below a window stretched to the screen's height
constexpr int kTabHeight = 5400;   // height of SSTabCtrl

// Runs a callback on every mouse move over the widgets it watches.
class MouseMoveFilter : public QObject
{
public:
    // The filter belongs to its parent and is deleted with it; whatever the callback captures must
    // live at least as long.
    MouseMoveFilter(std::function<void()> onMove, QObject *parent)
        : QObject(parent), m_onMove(std::move(onMove))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove)
            m_onMove();
        // The base class answers false, so the event still reaches the watched widget and the tabs
        // keep working as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onMove;
};

} // namespace

// Stacks the device grid, the command tabs and the hint line. The grid alone has a stretch factor,
// so all extra height goes to it while the tabs stay fixed at the bottom.
void frmPellix::buildLayout()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    setCentralWidget(central);
    auto *lay = new QVBoxLayout(central);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->setSpacing(4);

    // Creates VSGridDEV, so it must run before the grid is put into the layout on the next line.
    buildDeviceGrid(central);
    lay->addWidget(VSGridDEV, 1);

    SSTabCtrl = new QTabWidget(central);
    SSTabCtrl->setObjectName(QStringLiteral("SSTabCtrl"));
    SSTabCtrl->setFixedHeight(px(kTabHeight));
    lay->addWidget(SSTabCtrl, 0);

    txtMsg = new QLineEdit(central);
    txtMsg->setObjectName(QStringLiteral("txtMsg"));
    txtMsg->setReadOnly(true);
    lay->addWidget(txtMsg, 0);

    buildCommandTabs();
    // Tab goes from the tabs' controls to the hint line, as they lie on the window.
    setTabOrder(SSTabCtrl, txtMsg);

    // A fixed width and a smallest height leave the operator one free direction: the window can
    // only be made taller than 674 pixels, not wider.
    setFixedWidth(px(kWidth));
    setMinimumHeight(px(kMinHeight));
    resize(px(kWidth), px(kMinHeight));
}

// Starts with the heading row alone, so a device row has an index of 1 or more. The handlers rely
// on that when they refuse row 0.
void frmPellix::buildDeviceGrid(QWidget *central)
{
    VSGridDEV = new FlexGrid(central);
    VSGridDEV->setObjectName(QStringLiteral("VSGridDEV"));
    VSGridDEV->setFixedRows(1);
    VSGridDEV->setFixedCols(0);
    VSGridDEV->setCols(kGridCols);
    VSGridDEV->setRows(1);
    VSGridDEV->setColDataType(colSelect, FlexGrid::DataType::Boolean);
    VSGridDEV->setSelectionBehavior(QAbstractItemView::SelectRows);
    const QStringList headers{QStringLiteral("设备MAC"), QStringLiteral("设备(NAT)IP"),
                              QStringLiteral("设备(NAT)端口"), QStringLiteral("PC端口"),
                              QStringLiteral("在线"), QString(), QStringLiteral("状态"),
                              QStringLiteral("选择"), QStringLiteral("测试"), QString()};
    // Headings, widths and the column constants go by position. A new column needs an entry in
    // both lists, since at(c) must not run past the headings.
    const int widths[kGridCols] = {2355, 1320, 1425, 795, 750, 6000, 1155, 615, 855, 960};
    for (int c = 0; c < kGridCols; ++c) {
        VSGridDEV->setTextMatrix(0, c, headers.at(c));
        VSGridDEV->setColWidthTwips(c, widths[c]);
    }
    connect(VSGridDEV, &FlexGrid::gridDblClick, this, [this] { guard([this] { OnVSGridDEVDblClick(); }); });
}

// The panels on the tabs; the window keeps those whose widgets its handlers use.
void frmPellix::buildCommandTabs()
{
    // The time and records panels are not kept in m_p; apart from the one button wired below, they
    // stay reachable only as children of the tab control.
    auto *timePanel = new TimePanel(*this, SSTabCtrl);
    auto *recordsPanel = new RecordsPanel(*this, SSTabCtrl);
    auto *devicePanel = m_p.device = new DeviceControlPanel(*this, SSTabCtrl);
    onClick(recordsPanel->cmdDataAnalyse, [this] { OnCmdDataAnalyseClick(); });
    SSTabCtrl->addTab(timePanel, QStringLiteral("设置时间"));
    SSTabCtrl->addTab(recordsPanel, QStringLiteral("刷卡记录"));
    SSTabCtrl->addTab(devicePanel, QStringLiteral("设备控制与设置"));

    SSTabCtrl->addTab(buildCardsPage(), QStringLiteral("卡片权限"));

    auto *posPanel = m_p.pos = new PosPanel(*this, SSTabCtrl);
    SSTabCtrl->addTab(posPanel, QStringLiteral("消费设置"));

    SSTabCtrl->addTab(buildRealtimePage(), QStringLiteral("实时上报"));

    auto *publishPanel = m_p.publish = new PublishPanel(*this, SSTabCtrl);
    SSTabCtrl->addTab(publishPanel, QStringLiteral("信息发布"));

    SSTabCtrl->addTab(buildSystemPage(), QStringLiteral("系统"));
}

QWidget *frmPellix::buildCardsPage()
{
    // "卡片权限": the notice and the inner card tabs.
    auto *cardsPage = new QWidget;
    cardsPage->setObjectName(QStringLiteral("pageCards"));
    auto *cardsLay = new QVBoxLayout(cardsPage);
    cardsLay->setContentsMargins(4, 4, 4, 4);
    cardsLay->setSpacing(2);
    auto *notice = new QLabel(QStringLiteral("以下权限操作命令需配合特定的设备固件程序使用！"), cardsPage);
    notice->setObjectName(QStringLiteral("labCardsNotice"));
    notice->setStyleSheet(QStringLiteral("color: red;"));
    cardsLay->addWidget(notice);
    Tab3 = new QTabWidget(cardsPage);
    Tab3->setObjectName(QStringLiteral("Tab3"));
    cardsLay->addWidget(Tab3, 1);
    auto *customerPanel = m_p.customer = new CustomerPanel(*this, Tab3);
    auto *cardPanel = m_p.card = new CardPanel(*this, Tab3);
    // Takes a reference to the card panel, so that panel must be created first and must not be
    // replaced while this one lives.
    m_p.blacklist = new BlacklistPanel(*this, *cardPanel, Tab3);
    Tab3->addTab(customerPanel, QStringLiteral("Vemra专用"));
    Tab3->addTab(cardPanel, QStringLiteral("标准版"));
    Tab3->addTab(m_p.blacklist, QStringLiteral("BIT位流水号版"));

    return cardsPage;
}

// Places the realtime list beside the sector tools; the list alone stretches, the tools keep the
// width they ask for.
QWidget *frmPellix::buildRealtimePage()
{
    auto *rtPage = new QWidget;
    rtPage->setObjectName(QStringLiteral("pageRealtime"));
    auto *rtLay = new QHBoxLayout(rtPage);
    rtLay->setContentsMargins(0, 0, 0, 0);
    rtLay->setSpacing(0);
    auto *realtime = m_p.realtime = new RealtimePanel(*this, rtPage);
    auto *sectorTools = m_p.sectorTools = new SectorToolsPanel(*this, rtPage);
    rtLay->addWidget(realtime, 1);
    rtLay->addWidget(sectorTools, 0);

    return rtPage;
}

QWidget *frmPellix::buildSystemPage()
{
    auto *sysPage = new QWidget;
    sysPage->setObjectName(QStringLiteral("pageSystem"));
    auto *sysLay = new QHBoxLayout(sysPage);
    sysLay->setContentsMargins(0, 0, 0, 0);
    auto *service = new ServicePanel(*this, sysPage);
    auto *memory = new MemoryPanel(*this, sysPage);
    sysLay->addWidget(service, 1);
    sysLay->addWidget(memory, 0);
    memory->setVisible(false); // the memory tools stay hidden
    return sysPage;
}

// Must run when the three card pages are already in Tab3: the loop takes the pages present at that
// moment, and one added later would not be watched.
void frmPellix::wireTab3MouseMove()
{
    // Over Tab3's own surface (its tab bar and the bare page backgrounds), not over the
    // controls placed on it.
    auto *filter = new MouseMoveFilter([this] { guard([this] { OnTab3MouseMove(); }); }, Tab3);
    QList<QWidget *> surfaces{Tab3, Tab3->tabBar()};
    for (int i = 0; i < Tab3->count(); ++i)
        surfaces.append(Tab3->widget(i));
    for (QWidget *w : surfaces) {
        if (!w)
            continue;
        // Without tracking Qt reports moves only while a button is held down, and the label would
        // not change on a plain pass of the mouse.
        w->setMouseTracking(true);
        w->installEventFilter(filter);
    }
}

// Puts the prompt back once the mouse has left the grid for the surface around it.
void frmPellix::OnTab3MouseMove()
{
    m_p.blacklist->labCardID->setText(QStringLiteral("卡号：请选择黑名单卡号。"));
}

void frmPellix::buildMenus()
{
    menuSearchDEV = menuBar()->addAction(QStringLiteral("搜索设备"));
    menuSearchDEV->setObjectName(QStringLiteral("menuSearchDEV"));
    connect(menuSearchDEV, &QAction::triggered, this, [this] { guard([this] { OnMenuSearchDEVClick(); }); });

    mDEL = menuBar()->addMenu(QStringLiteral("删除设备"));
    mDEL->setObjectName(QStringLiteral("mDEL"));
    menuDelDEV = mDEL->addAction(QStringLiteral("删除当前设备"));
    menuDelDEV->setObjectName(QStringLiteral("menuDelDEV"));
    menuDelALLDEV = mDEL->addAction(QStringLiteral("删除全部设备"));
    menuDelALLDEV->setObjectName(QStringLiteral("menuDelALLDEV"));
    connect(menuDelDEV, &QAction::triggered, this, [this] { guard([this] { OnMenuDelDEVClick(); }); });
    connect(menuDelALLDEV, &QAction::triggered, this, [this] { guard([this] { OnMenuDelALLDEVClick(); }); });
    windowkeys::openMenuBarOnKeys(menuBar());
}

// ---- resize ----------------------------------------------------------------------------

void frmPellix::resizeEvent(QResizeEvent *event)
{
    // The base class goes first, so the layout works with the new size before the window's own
    // rule may change it again.
    QMainWindow::resizeEvent(event);
    guard([this] { OnFormResize(); });
}

void frmPellix::OnFormResize()
{
    // The fixed width, the smallest height and the tab control kept at the bottom come from
    // the layout; here only a maximised window is turned into a tall normal one.
    if (m_inResize || (windowState() & Qt::WindowMinimized))
        return;
    if (!(windowState() & Qt::WindowMaximized))
        return;
    m_inResize = true;
    setWindowState(windowState() & ~Qt::WindowMaximized);
    const QScreen *scr = screen() ? screen() : QGuiApplication::primaryScreen();
    const int screenHeight = scr ? scr->availableGeometry().height() : px(kMinHeight);
    // The height left for a tall window. With 1080 usable pixels this is 1080 - 33 = 1047; with
    // 700 it is 667, less than the minimum of 674, so the small size is taken below.
    const int tall = screenHeight - px(kScreenGap);
    if (height() < px(kMinHeight) || height() > tall || tall < px(kMinHeight)) {
        resize(px(kWidth), px(kMinHeight));
    } else {
        // Only the vertical place changes: the window goes to the top of the usable area, so its
        // new height fits above the gap.
        move(x(), scr ? scr->availableGeometry().top() : 0);
        resize(px(kWidth), tall);
    }
    m_inResize = false;
}

// ---- menus -----------------------------------------------------------------------------

void frmPellix::OnMenuDelALLDEVClick()
{
    if (!messages().askOkCancel(this, QStringLiteral("操作提示"),
                                QStringLiteral("此操作将删除全部设备，并且不能恢复！\r\n是否要继续操作？"),
                                MessageBoxes::Icon::Warning))
        return;
    QSqlQuery q(ProgramDB());
    // The database comes first. If the delete fails, the error is shown and the grid keeps its
    // rows, so display and table do not drift apart.
    if (!q.exec(QStringLiteral("DELETE FROM App_Device"))) {
        showHint(QStringLiteral("删除设备失败：") + q.lastError().text());
        return;
    }
    VSGridDEV->clearRows();
    OnFormActivate();
}

void frmPellix::OnMenuDelDEVClick()
{
    const int r = VSGridDEV->row();
    // Row 0 is the heading and a negative row means no selection; neither names a device.
    if (r <= 0) {
        messages().inform(this, QStringLiteral("操作提示"),
                          QStringLiteral(" 请首先在网格中选中要删除的设备。"),
                          MessageBoxes::Icon::Warning);
        return;
    }
    // Read before the question and kept, so the address shown to the operator is the one that is
    // deleted.
    const QString mac = VSGridDEV->textMatrix(r, colMAC);
    if (!messages().askOkCancel(this, QStringLiteral("操作提示"),
                                QStringLiteral("此操作将删除设备：\r\nMAC＝") + mac
                                    + QStringLiteral("\r\n是否要继续操作？"),
                                MessageBoxes::Icon::Warning))
        return;
    QSqlQuery q(ProgramDB());
    // The address is bound as a value and not joined into the statement, so its characters cannot
    // change the SQL.
    q.prepare(QStringLiteral("DELETE FROM App_Device WHERE MAC = ?"));
    q.addBindValue(mac);
    if (!q.exec()) {
        showHint(QStringLiteral("删除设备失败：") + q.lastError().text());
        return;
    }
    // The row goes only after the table entry is gone. Rows below move up by one, so r must not be
    // used after this line.
    VSGridDEV->removeItem(r);
    OnFormActivate();
}

namespace {

// Shared by closeProgram and the callback that follows the set-up window; a main window cannot
// hold it, since it may be deleted by then.
bool g_programEnding = false;

} // namespace

void frmPellix::closeProgram()
{
    // Set before any window closes: the end of a set-up window would otherwise bring up a new main
    // window while the program is ending.
    g_programEnding = true;
    // The list is a copy, so closing windows does not disturb the loop. A window already being
    // swapped out is passed over.
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (auto *main = qobject_cast<frmPellix *>(w); main && !main->m_swapping)
            main->close();
    QCoreApplication::quit();
}

void frmPellix::OnMenuSearchDEVClick()
{
    // The set-up window replaces this one; closing it brings up a fresh main window, which
    // loads and activates again.
    auto *ravlon = new frmRavlon(m_settings);
    ravlon->setAttribute(Qt::WA_DeleteOnClose);
    const psettings::Settings settings = m_settings;
    // The receiver is qApp and not this window, which is deleted long before the set-up window
    // closes. For the same reason the settings are captured as a copy.
    connect(ravlon, &QObject::destroyed, qApp, [settings] {
        if (g_programEnding)
            return;
        auto *main = new frmPellix(settings);
        main->setAttribute(Qt::WA_DeleteOnClose);
        main->show();
    });
    if (m_analyse)
        m_analyse->close();
    // Shown before this window closes, because Qt by default ends the program when the last
    // visible window is closed.
    ravlon->show();
    // Must be set before close(): closeEvent reads it to tell the change of windows from the
    // operator ending the program.
    m_swapping = true;
    // Deletion on close is deferred to the event loop, so the members used after close() in this
    // method are still there.
    setAttribute(Qt::WA_DeleteOnClose);
    close();
    // Sockets free at once, so the set-up window can use the ports.
    unloadElements();
    // The keyboard goes to the set-up window, also where no window manager hands it on.
    ravlon->activateWindow();
}

void frmPellix::OnCmdDataAnalyseClick()
{
    // At most one analysis window at a time: a second click brings the open one to the front
    // instead of creating another.
    if (!m_analyse) {
        auto *analyse = new frmDataAnalyse(m_settings);
        m_analyse = analyse;
        m_analyse->setAttribute(Qt::WA_DeleteOnClose);
        // Between two slices of its long work the terminals are served: none waits for two
        // slices in a row to be acknowledged.
        analyse->setServeTerminals([uploads = QPointer<UploadBatch>(m_uploads)] {
            if (uploads)
                uploads->flush();
        });
        // Its closing gives the keyboard back here, also where no window manager does.
        connect(m_analyse, &QObject::destroyed, this, [this] {
            // Not during a change of windows, when the keyboard is meant for the set-up window.
            if (isVisible() && !m_swapping)
                activateWindow();
        });
    }
    m_analyse->show();
    m_analyse->raise();
    m_analyse->activateWindow();
}

void frmPellix::closeEvent(QCloseEvent *event)
{
    // The relay test stops first, so no further tick sends a command from a window that is
    // closing. This also happens when the window is only being swapped.
    m_p.device->tmTestJD->stop();
    QMainWindow::closeEvent(event);
    // A refused close leaves the program running, and in a swap the set-up window carries on.
    if (!event->isAccepted() || m_swapping)
        return;
    // The operator closed the console: the program ends.
    if (m_analyse)
        m_analyse->close();
    QCoreApplication::quit();
}
