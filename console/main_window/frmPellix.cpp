#include "console/main_window/frmPellix.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSqlError>
#include <QShowEvent>
#include <QSqlQuery>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVersionNumber>
#include <QWindow>

#include <exception>

#include "console/main_window/BlacklistPanel.h"
#include "console/main_window/CardPanel.h"
#include "console/main_window/DevicePanels.h"
#include "console/main_window/PosPanel.h"
#include "console/main_window/PublishPanel.h"
#include "console/main_window/RealtimePanel.h"
#include "console/main_window/SectorToolsPanel.h"
#include "console/store/UploadBatch.h"
#include "console/store/modADO.h"
#include "console/widgets/Inputs.h"
#include "platform/FileHandles.h"
#include "platform/UdpSocket.h"

namespace {

// Texts the activation puts into the command panels' inputs.
const QString kMessageSample = QStringLiteral(
    "每行可显示10个汉字,超出长度会自动换行.\r\n\r\n支持回车符和换行符.");
const QString kRTAckSample = QStringLiteral(
    "姓名: 实时姓名\r\n编号: CRC-12345\r\n由服务器实时控制\r\n通道 = 0 + 1");
const QString kNameSample0 = QStringLiteral("  智能IC卡ARM刷卡机");

// Datagrams a group of uploads takes in from each socket before it is stored: terminals
// keep one or two uploads outstanding, and a flood waits for the next group.
constexpr int kWaitingReadsPerSocket = 8;

// Handles the program needs besides its terminals' sockets, on top of those open when the
// rows are bound (the database, the lock file, the window system's connections, the
// threads running then). Measured beyond those, with uploads committing, the analysis
// window checking and exporting, and windows painting: at most 5 at once (the journal and
// the folder synced after it, the export file, the cipher library loading). The rest is
// room for SQLite's temporary files when it sorts a large table, and for what the window
// system opens later.
constexpr int kHandleReserve = 32;

// The reserve, with one wake-up handle for each thread Qt's thread pool may start: the
// painting starts them on demand, and GLib ends the program when a new thread cannot have
// its wake-up handle.
int handleReserve()
{
    return kHandleReserve + qMax(QThreadPool::globalInstance()->maxThreadCount(),
                                 QThread::idealThreadCount());
}

QString versionText()
{
    return QVersionNumber(NORVEX_VERSION_MAJOR, NORVEX_VERSION_MINOR, NORVEX_VERSION_REVISION)
        .toString();
}

} // namespace

frmPellix::frmPellix(const psettings::Settings &settings, QWidget *parent)
    : QMainWindow(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("frmPellix"));
    // Each group of uploads first takes in every datagram already waiting on the
    // controls' sockets, a few per socket, through the ordinary receive path.
    m_uploads = new UploadBatch(this);
    m_uploads->setIntake([this] {
        QList<UdpSocket *> sockets;
        sockets.reserve(Tandrel.size());
        for (qsizetype i = 1; i < Tandrel.size(); ++i)
            sockets.append(Tandrel.at(i)->WinsockP2P());
        UdpSocket::readWaiting(sockets, kWaitingReadsPerSocket);
    });
    buildLayout();
    buildMenus();
    wireTab3MouseMove();
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
            &frmPellix::onFocusWindowChanged);
    OnFormLoad();
}

frmPellix::~frmPellix()
{
    // Uploads still queued are stored and acknowledged while their controls exist.
    m_uploads->setIntake(nullptr);
    m_uploads->flush();
    // Sockets close with their controls; the template goes too.
    qDeleteAll(Tandrel);
    Tandrel.clear();
}

uTandrel *frmPellix::tandrel(int index) const
{
    return index >= 0 && index < Tandrel.size() ? Tandrel.at(index) : nullptr;
}

void frmPellix::showHint(const QString &text)
{
    if (txtMsg)
        txtMsg->setText(text);
}

void frmPellix::showRowResult(int row, const QString &text)
{
    if (row < 1 || row >= VSGridDEV->rows())
        return;
    VSGridDEV->setCellForeColor(row, colMessage, kColorBlue);
    VSGridDEV->setTextMatrix(row, colOnline, QStringLiteral("在线"));
    VSGridDEV->setTextMatrix(row, colMessage, text);
}

void frmPellix::showRowMessage(int row, const QString &text)
{
    if (row < 1 || row >= VSGridDEV->rows())
        return;
    VSGridDEV->setTextMatrix(row, colMessage, text);
}

namespace {

// A call error in the window's language; the control's own (English) text in brackets.
QString callErrorText(const CallError &e)
{
    QString kind;
    switch (e.number) {
    case CallError::Overflow: kind = QStringLiteral("参数超出范围"); break;
    case CallError::TypeMismatch: kind = QStringLiteral("参数格式错误"); break;
    case CallError::IndexOutOfRange: kind = QStringLiteral("参数不完整"); break;
    case CallError::InvalidArgument: kind = QStringLiteral("参数无效"); break;
    case CallError::FileNotFound:
    case CallError::EntryNotFound: kind = QStringLiteral("程序库不可用"); break;
    case CallError::SettingMissing: kind = QStringLiteral("缺少设置"); break;
    default: kind = QStringLiteral("调用失败（%1）").arg(e.number); break;
    }
    if (e.description.isEmpty())
        return kind;
    bool ascii = true;
    for (const QChar c : e.description)
        ascii = ascii && c.unicode() < 0x80;
    if (!ascii)
        return e.description;
    return kind + QStringLiteral("（") + e.description + QStringLiteral("）");
}

} // namespace

std::optional<QString> frmPellix::failureOf(const std::function<void()> &f)
{
    try {
        f();
        return std::nullopt;
    } catch (const CallError &e) {
        return callErrorText(e);
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("未知错误");
    }
}

bool frmPellix::guard(const std::function<void()> &f, int row)
{
    const std::optional<QString> why = failureOf(f);
    if (!why)
        return true;
    showHint(row > 0 ? QStringLiteral("第%1行设备：%2").arg(row).arg(*why) : *why);
    return false;
}

// ---- load and activation -------------------------------------------------------------

void frmPellix::OnFormLoad()
{
    setWindowTitle(QString::fromLatin1(kCaption) + QStringLiteral(" v") + versionText());

    // Element 0: the template, never bound and never used for a terminal.
    auto *templ = new uTandrel;
    Tandrel.append(templ);

    QString why;
    DBOpenState state;
    const auto sayMissing = [this](const QString &file, const QStringList &tables) {
        messages().inform(this, QStringLiteral("操作提示"),
                          QStringLiteral("数据库 %1 中的数据表 %2 已不存在，其中保存的数据已经丢失。"
                                         "现在重新建立空的数据表。")
                              .arg(QDir::toNativeSeparators(file), tables.join(QStringLiteral("、"))),
                          MessageBoxes::Icon::Warning);
    };
    if (!OpenDB(m_settings.dataDir(), &why, &state, sayMissing)) {
        messages().inform(this, QStringLiteral("操作提示"),
                          QStringLiteral("数据库打开失败：") + why, MessageBoxes::Icon::Warning);
    } else if (state.readOnly) {
        const QString file = QDir::toNativeSeparators(DBFilePath(m_settings.dataDir()));
        // Said once the window serves its terminals: the box waits for the operator, the
        // terminals' heartbeats do not.
        QTimer::singleShot(0, this, [this, file] {
            messages().inform(this, QStringLiteral("操作提示"),
                              QStringLiteral("数据库文件 %1 不能写入（只读）。程序继续运行并应答设备，"
                                             "但上传的记录暂时不能保存，也不会确认，设备会重发。"
                                             "文件可以写入后，无需重新启动，记录即恢复保存。")
                                  .arg(file),
                              MessageBoxes::Icon::Warning);
        });
    }

    if (m_p.card->cmbCardClass->count() > 0)
        m_p.card->cmbCardClass->setCurrentIndex(0);
}

void frmPellix::resetPanelInputs()
{
    // Bit grid of the blacklist tab: 9 x 9, headers "0".."7", cells "False".
    FlexGrid *g = m_p.blacklist->VSFlexGrid1;
    g->setCols(9);
    g->setRows(9);
    for (int c = 1; c <= 8; ++c) {
        g->setColWidthTwips(c, 250);
        g->setColDataType(c, FlexGrid::DataType::Boolean);
    }
    for (int r = 1; r <= 8; ++r)
        for (int c = 1; c <= 8; ++c)
            g->setTextMatrix(r, c, QStringLiteral("False"));
    for (int i = 1; i <= 8; ++i) {
        g->setTextMatrix(i, 0, QString::number(i - 1));
        g->setTextMatrix(0, i, QString::number(i - 1));
    }
    for (int i = 0; i < m_p.realtime->lstRecordBeSaved->count(); ++i) {
        QListWidgetItem *it = m_p.realtime->lstRecordBeSaved->item(i);
        it->setSelected(true);
        if (it->flags() & Qt::ItemIsUserCheckable)
            it->setCheckState(Qt::Checked);
    }
    m_p.publish->txtMessage->setPlainText(kMessageSample);
    m_p.realtime->txtRTAck->setPlainText(kRTAckSample);
    m_p.card->lstTimes->clear();
    for (int i = 0; i < 8; ++i)
        m_p.card->lstTimes->addItem(QStringLiteral("时段-") + QString::number(i));
    inputs::setMask(m_p.device->mebTimesOne, QStringLiteral("##:##～##:##"));
    m_p.device->mebTimesOne->setText(QStringLiteral("00:00～23:59"));
    auto selectIndex = [](QComboBox *c, int index) {
        if (c->count() > index)
            c->setCurrentIndex(index);
    };
    selectIndex(m_p.sectorTools->cmbKey, 0);
    selectIndex(m_p.sectorTools->cmbKeyAB, 0);
    selectIndex(m_p.pos->cmbPos2, 0);
    selectIndex(m_p.pos->cmbPos2Cls, 1);
}

void frmPellix::unloadElements()
{
    while (Tandrel.size() > 1)
        delete Tandrel.takeLast();
    m_macAfterDatagram.clear();
    m_rowsByMacBuilt = false;
}

void frmPellix::OnFormActivate()
{
    m_activatePending = false;
    if (!m_settings.dataDir().isEmpty())
        QDir::setCurrent(m_settings.dataDir());

    resetPanelInputs();
    m_uploads->flush();
    unloadElements();
    VSGridDEV->clearRows();
    m_storeFailures.clear();

    QSqlDatabase db = ProgramDB();
    if (!db.isOpen()) {
        showHint(QStringLiteral("数据库未打开，设备列表为空。"));
        return;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral(
            "SELECT MAC, IP, Port, PCPort, PCIP, Status FROM App_Device ORDER BY autoID"))) {
        showHint(QStringLiteral("读取设备列表失败：") + q.lastError().text());
        return;
    }
    // Handles the sockets may take: whatever the limit leaves once the program's other
    // needs are set aside. Rows beyond it stay unbound and say why.
    qint64 spareHandles = fhandles::available() - handleReserve();
    bool any = false;
    while (q.next()) {
        any = true;
        const QVariant mac = q.value(0), ip = q.value(1), port = q.value(2), pcPort = q.value(3),
                       pcIp = q.value(4), status = q.value(5);
        const int r = VSGridDEV->addItem(QStringList{mac.toString(), ip.toString(),
                                                     port.toString(), pcPort.toString(),
                                                     QStringLiteral("未知"), QString(), QString(),
                                                     QStringLiteral("True")}
                                             .join(QLatin1Char('\t')));
        if (!status.isNull() && status.toInt() == 1) {
            VSGridDEV->setTextMatrix(r, colOnline, QStringLiteral("停用"));
            VSGridDEV->setTextMatrix(r, colSelect, QStringLiteral("False"));
        }

        auto *ctl = new uTandrel;
        Tandrel.append(ctl); // index r
        wireEvents(ctl, r);

        // A row without its PC address, or whose PC port is no port (0 would bind any free
        // one, text reads as 0), cannot be bound: it gets the port error like any failed bind.
        const std::optional<qint64> localPort =
            pcPort.isNull() ? std::nullopt : inputs::wholeNumber(pcPort.toString(), 1, 65535);
        const bool bindable = localPort && !pcIp.isNull() && !pcIp.toString().isEmpty();
        bool bound = false;
        bool noHandle = false;
        if (bindable && spareHandles <= 0) {
            noHandle = true;
        } else if (bindable) {
            bound = guard([&] { bound = ctl->sockBinds(int(*localPort), pcIp.toString()); }, r)
                && bound;
            if (bound)
                --spareHandles;
            else
                noHandle = fhandles::available() <= handleReserve();
        }
        if (bound) {
            bound = guard(
                [&] {
                    ctl->setSockRemotePort(port);
                    ctl->setSockRemoteMAC(mac.toString());
                    ctl->setSockRemoteIP(ip.toString());
                    ctl->DebugMe = true;
                },
                r);
        } else {
            VSGridDEV->setCellForeColor(r, colMessage, kColorRed);
            VSGridDEV->setTextMatrix(r, colMessage,
                                     noHandle ? QString::fromUtf8(kNoHandleText)
                                                    .arg(fhandles::softLimit())
                                              : QString::fromUtf8(kPortErrorText));
        }
    }
    if (!any)
        return;
    m_p.publish->txtNameInfor->setText(kNameSample0);
}

void frmPellix::OnVSGridDEVDblClick()
{
    const int r = VSGridDEV->row();
    if (r <= 0)
        return;
    const bool on = FlexGrid::readsTrue(VSGridDEV->textMatrix(r, colSelect));
    VSGridDEV->setTextMatrix(r, colSelect, on ? QStringLiteral("False") : QStringLiteral("True"));
}

void frmPellix::onFocusWindowChanged()
{
    // The window counts as activated again only after another of the program's windows
    // (not a message box, menu or other dialog) had the focus.
    QWidget *w = QApplication::activeWindow();
    if (w && w != this && w->isWindow() && !w->inherits("QDialog")
        && (w->windowType() == Qt::Window))
        m_activatePending = true;
}

void frmPellix::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Start-up does not wait for the window system to activate the window: without a
    // window manager (kiosk, bare X, VNC) it never does, and nothing would listen.
    if (m_startedUp)
        return;
    m_startedUp = true;
    // Nor does it give the window the keyboard: keys would go to whatever lies under the
    // mouse pointer, or nowhere.
    activateWindow();
    if (m_activatePending)
        guard([this] { OnFormActivate(); });
}

void frmPellix::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_activatePending)
        guard([this] { OnFormActivate(); });
    else if (event->type() == QEvent::WindowStateChange)
        guard([this] { OnFormResize(); });
}

// ---- sending -------------------------------------------------------------------------

int frmPellix::SendToSelectedDevices(const std::function<void(uTandrel &)> &send,
                                     const SendOptions &options)
{
    const int count = VSGridDEV->rows();
    int visited = 0;
    QStringList unbound;
    for (int r = 1; r < count; ++r) {
        if (!FlexGrid::readsTrue(VSGridDEV->textMatrix(r, colSelect)))
            continue;
        ++visited;
        uTandrel *ctl = tandrel(r);
        // A row whose socket is not bound cannot hear its terminal: a request sent from
        // some other port would be answered there, and the row keeps saying why it is not
        // bound instead.
        if (ctl && !ctl->WinsockP2P()->isBound()) {
            unbound << QString::number(r);
            continue;
        }
        if (options.testCard) {
            VSGridDEV->setRowData(r, *options.testCard);
            VSGridDEV->setTextMatrix(
                r, colTestStart,
                QDateTime::currentDateTime().toString(QString::fromLatin1(kTestStartFormat)));
        }
        VSGridDEV->setCellForeColor(r, colMessage, kColorRed);
        VSGridDEV->setTextMatrix(r, colMessage, QString::fromUtf8(kBusyText));
        if (!ctl)
            continue;
        const std::optional<QString> why = failureOf([&] {
            ctl->setSockRemoteIP(VSGridDEV->textMatrix(r, colIP));
            ctl->setSockRemotePort(VSGridDEV->textMatrix(r, colPort));
            ctl->setSockRemoteMAC(VSGridDEV->textMatrix(r, colMAC));
            if (!options.retryTag.isEmpty()) {
                ctl->setTimerTag(options.retryTag);
                ctl->setTimerInterval(1000);
                ctl->setTimerEnable(true);
            }
            send(*ctl);
        });
        if (why) {
            // Nothing went out for this row: it says so, and no retry waits for an answer.
            if (!options.retryTag.isEmpty())
                failureOf([ctl] { ctl->setTimerEnable(false); });
            showHint(QStringLiteral("第%1行设备：%2").arg(r).arg(*why));
            VSGridDEV->setTextMatrix(r, colMessage, QStringLiteral("操作失败：") + *why);
        }
    }
    if (!unbound.isEmpty())
        showHint(QStringLiteral("第%1行设备的端口未绑定，未发送命令。")
                     .arg(unbound.join(QStringLiteral("、"))));
    return visited;
}

std::optional<int> frmPellix::numberField(QLineEdit *field, inputs::Range range)
{
    const std::optional<qint64> v = inputs::wholeNumber(field->text(), range);
    if (v)
        return int(*v);
    messages().inform(this, QStringLiteral("操作提示"), inputs::rangeRequest(range),
                      MessageBoxes::Icon::Warning);
    field->setFocus();
    field->selectAll();
    return std::nullopt;
}

// ---- event wiring ----------------------------------------------------------------------

void frmPellix::wireEvents(uTandrel *ctl, int index)
{
    wireEventsResults(ctl, index);
    wireEventsUploads(ctl, index);
    wireEventsRealtime(ctl, index);
    wireEventsErrors(ctl, index);
    wireEventsCardtest(ctl, index);
}
