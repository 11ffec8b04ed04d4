#include "console/analysis_window/frmDataAnalyse.h"

#include <QApplication>
#include <QWindow>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <exception>

#include "console/analysis_window/AnalysisSources.h"
#include "console/store/SliceClock.h"
#include "console/widgets/Inputs.h"
#include "console/widgets/WindowKeys.h"

namespace {

constexpr int kTwipsPerPixel = 15;

QRect twips(int left, int top, int width, int height)
{
    return QRect(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel, height / kTwipsPerPixel);
}

template <class W>
W *place(W *w, const char *name, const QRect &geometry)
{
    w->setObjectName(QLatin1String(name));
    w->setGeometry(geometry);
    return w;
}

QLabel *redLabel(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *l = place(new QLabel(text, parent), name, geometry);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, FlexGrid::vbColor(0x000000FF));
    l->setPalette(p);
    return l;
}

FlexGrid *layoutGrid(QWidget *parent, const char *name, const QRect &geometry, const QStringList &headers,
                     const QString &label, const QList<int> &widths)
{
    auto *g = place(new FlexGrid(parent), name, geometry);
    g->setFixedRows(1);
    g->setFixedCols(1);
    g->setCols(int(headers.size()));
    g->setRows(2);
    for (int c = 0; c < headers.size(); ++c)
        g->setTextMatrix(0, c, headers[c]);
    g->setTextMatrix(1, 0, label);
    for (int c = 0; c < widths.size(); ++c)
        g->setColWidthTwips(c, widths[c]);
    // Both rows in view at the given height, the last column reaching to the right edge
    // (it gives up the few pixels the others take beyond the grid's width).
    g->setRowsFitHeight(true);
    g->horizontalHeader()->setStretchLastSection(true);
    // The header keeps a stretched last column at least as wide as it was set: set it
    // narrow, the stretch gives it the rest.
    if (g->cols() > g->fixedCols() + 1)
        g->horizontalHeader()->resizeSection(g->cols() - 1 - g->fixedCols(),
                                             g->horizontalHeader()->minimumSectionSize());
    return g;
}

// The width a cell needs to show text whole: the text and the cell's margins.
int cellWidth(const FlexGrid *g, const QString &text)
{
    return g->fontMetrics().horizontalAdvance(text) + 8;
}

// n hexadecimal digits of the widest kind in the grid's font.
QString widestHex(const FlexGrid *g, int n)
{
    QChar widest = QLatin1Char('0');
    for (const QChar c : QStringLiteral("0123456789ABCDEF"))
        if (g->fontMetrics().horizontalAdvance(c) > g->fontMetrics().horizontalAdvance(widest))
            widest = c;
    return QString(n, widest);
}

// Widens column col (given `twips` wide) to show n hexadecimal digits whole, taking the
// pixels from column donor (-1: the last column, which fills what is left).
void widenForHex(FlexGrid *g, int col, int twips, int n, int donor)
{
    const int more = cellWidth(g, widestHex(g, n)) - twips / kTwipsPerPixel;
    if (more <= 0)
        return;
    g->setColWidthTwips(col, twips + more * kTwipsPerPixel);
    if (donor >= 0)
        g->setColWidthTwips(donor, g->colWidthTwips(donor) - more * kTwipsPerPixel);
}

BoundGrid *boundGrid(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *g = place(new BoundGrid(parent), name, geometry);
    g->setFixedRows(1);
    g->setFixedCols(1);
    g->setCols(1);
    return g;
}

const QStringList kPosHeaders = {"逻辑记录号", "通道号", "卡号", "消费时间", "消费状态",
                                 "设备逻辑机号", "账户余额", "消费现金", "消费流水号", "系统保留"};
const QStringList kAccessHeaders = {"逻辑记录号", "通道号", "卡号", "出入时间", "出入状态", "设备机号"};
// The widest values of the record fields, in the order of the headers.
// ("DD": two hexadecimal digits, the widest taken.)
const QStringList kPosWidest = {"65535", "DD", "4294967295", "2099-12-31 23:59:59", "255",
                                "65535", "-21474836.48", "-21474836.48", "65535", "65535"};
const QStringList kAccessWidest = {"65535", "DD", "4294967295", "2099-12-31 23:59:59", "DD", "65535"};
const QStringList kDataPosNames = {"UDPReceiveID", "MAC", "NodeID", "CardID", "DayTime", "Account",
                                   "PosPay", "PosNo", "PosTimes", "RecordNo", "Status"};

} // namespace

frmDataAnalyse::frmDataAnalyse(const psettings::Settings &settings, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_settings(settings)
{
    setObjectName(QStringLiteral("frmDataAnalyse"));
    setWindowTitle(QStringLiteral("Pellix ActiveX DEMO v7"));
    setFixedSize(13005 / kTwipsPerPixel, 8895 / kTwipsPerPixel);
    buildLayout();
    // Without a window manager there is no title bar: Escape (and Alt+F4) close it by
    // the close box's path.
    windowkeys::closeOnKeys(this);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { onFocusWindowChanged(); });
    m_listing = std::make_shared<FrameListing>();
    guard([this] { OnFormLoad(); });
}

frmDataAnalyse::~frmDataAnalyse() = default;

void frmDataAnalyse::guard(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::exception &e) {
        txtDataEx->setPlainText(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        txtDataEx->setPlainText(QStringLiteral("操作失败"));
    }
}

namespace {

// The two record-number checks share their tip.
QString recordNoTip()
{
    return QStringLiteral("依据记录存储的物理备查号，检查是否漏采了数据或是记录物理号不连续．");
}

} // namespace

void frmDataAnalyse::buildLayout()
{
    buildCheckBar();
    buildFrameGrids();
    buildRecordTabs();
    buildExportBar();
    wireHandlers();
}

void frmDataAnalyse::buildCheckBar()
{
    cmdCheckRecordNo = place(new QPushButton(QStringLiteral("Check [RecordNo] By MAC"), this), "cmdCheckRecordNo",
                             twips(30, 0, 2295, 315));
    cmdCheckRecordNo->setToolTip(recordNoTip());
    cmdCheckAccount = place(new QPushButton(QStringLiteral("Check [PosNo,Account] By Card"), this),
                            "cmdCheckAccount", twips(2550, 0, 2835, 315));
    cmdCheckAccount->setToolTip(
        QStringLiteral("依据账户余额、消费金额以及卡片消费流水号，检查账户消费是否平帐。"));

    // Filled only by this window's handlers.
    // 15 twips narrower than given, so that it ends where labErr begins.
    txtMAC = place(new QLineEdit(this), "txtMAC", twips(30, 330, 1380, 255));
    txtMAC->setEnabled(false);
    labErr = redLabel(this, "labErr", QStringLiteral("记录号错:0"), twips(1410, 330, 1365, 255));
    txtCardID = place(new QLineEdit(this), "txtCardID", twips(2820, 330, 1395, 255));
    txtCardID->setEnabled(false);
    labErr1 = redLabel(this, "labErr1", QStringLiteral("记账错误: 0"), twips(5490, 0, 1365, 255));
    labErr2 = redLabel(this, "labErr2", QStringLiteral("卡流水错: 0"), twips(5490, 300, 1365, 255));
    labErr3 = redLabel(this, "labErr3", QStringLiteral("可疑记录:0"), twips(6900, 150, 1365, 255));

    // A text line high (195 twips is a pixel less).
    chkCls = place(new QCheckBox(QStringLiteral("分析前先清空历史"), this), "chkCls", twips(8370, 180, 1815, 210));
    chkCls->setChecked(true);
    chkStop = place(new QPushButton(QStringLiteral("停止计算"), this), "chkStop", twips(10380, 90, 1635, 405));
    chkStop->setCheckable(true);
    cmdCls = place(new QPushButton(QStringLiteral("清除数据"), this), "cmdCls", twips(12060, 90, 915, 375));
}

void frmDataAnalyse::buildFrameGrids()
{
    vsData = boundGrid(this, "vsData", twips(0, 750, 12945, 2055));
    vsData->setToolTip(QStringLiteral("双击，获得卡号和MAC"));
    vsData->setCols(4);
    vsData->setTextMatrix(0, 1, QStringLiteral("autoID"));
    vsData->setTextMatrix(0, 2, QStringLiteral("UDPData"));
    vsData->setTextMatrix(0, 3, QStringLiteral("DateStamp"));
    vsData->setColWidthTwips(0, 240);
    vsData->setColWidthTwips(1, 900);
    vsData->setColWidthTwips(2, 9300);
    vsData->setColWidthTwips(3, 2200);

    vsDatalayout1 = layoutGrid(this, "vsDatalayout1", twips(0, 2880, 12975, 555),
                               {"", "报头", "长度", "ASCII报文", "校验", "报尾"}, QStringLiteral("UDPData"),
                               {960, 675, 930, 9045, 645, 675});
    vsDatalayout2 = layoutGrid(this, "vsDatalayout2", twips(0, 3450, 13005, 555),
                               {"", "数据包明文", "数据包密文", "下次流加密因子"}, QStringLiteral("ASCII报文"),
                               {960, 9000, 1500, 1500});
    // The 16 digits of the factor whole, at the expense of the plaintext, which no column
    // could hold.
    widenForHex(vsDatalayout2, 3, 1500, 16, 1);
    vsDatalayout3 = layoutGrid(this, "vsDatalayout3", twips(0, 4020, 12975, 555),
                               {"", "MAC", "设备类型", "设备子类", "命令", "状态", " 数据"},
                               QStringLiteral("数据包明文"), {960, 1185, 960, 960, 960, 960, 7005});
    widenForHex(vsDatalayout3, 1, 1185, 12, -1);
    vsDatalayout4 = layoutGrid(this, "vsDatalayout4", twips(0, 4590, 12975, 555), {""}, QStringLiteral("数据"),
                               {960});
}

void frmDataAnalyse::buildRecordTabs()
{
    // 15 twips lower than given, so that it ends where txtDataEx begins.
    SSTab1 = place(new QTabWidget(this), "SSTab1", twips(0, 5190, 13005, 2430));
    auto *tab0 = new QWidget;
    auto *tab1 = new QWidget;
    SSTab1->addTab(tab0, QStringLiteral("记录"));
    SSTab1->addTab(tab1, QStringLiteral("未记帐记录"));
    // Places inside the pages: the tab strip takes the top of the control.
    Command1 = place(new QPushButton(QStringLiteral("装载最后分析过的数据"), tab0), "Command1",
                     twips(4050, 15, 2175, 300));
    // Each a pixel lower than it was, as the tab control is.
    vsPos = boundGrid(tab0, "vsPos", twips(0, 330, 12840, 1680));
    vsUnSureRecorded = boundGrid(tab1, "vsUnSureRecorded", twips(45, 30, 12840, 1980));
    for (BoundGrid *g : {vsPos, vsUnSureRecorded}) {
        g->setCols(1 + DataPosColumnCount);
        for (int c = 1; c <= DataPosColumnCount; ++c)
            g->setTextMatrix(0, c, kDataPosNames[c - 1]);
        g->setColWidthTwips(0, 240);
    }
}

void frmDataAnalyse::buildExportBar()
{
    txtDataEx = place(new QPlainTextEdit(this), "txtDataEx", twips(0, 7620, 12975, 525));
    {
        QPalette p = txtDataEx->palette();
        p.setColor(QPalette::Base, QApplication::palette().color(QPalette::Button));
        txtDataEx->setPalette(p);
    }
    cmdOutputF1 = place(new QPushButton(QStringLiteral("按照F1格式导出数据"), this), "cmdOutputF1",
                        twips(120, 8310, 1935, 405));
    vsPosF1 = place(new BoundGrid(this), "vsPosF1", twips(2130, 8250, 2535, 525));
    vsPosF1->setFixedRows(0);
    vsPosF1->setFixedCols(0);
    vsPosF1->setCols(1);

    // The date pickers and chkAutoFIX grown to show their dates and text whole.
    DTPicker1[0] = place(inputs::makeDatePicker(QDate(2012, 1, 1), this), "DTPicker1_0",
                         twips(6030, 8370, 1350, 315));
    DTPicker1[1] = place(inputs::makeDatePicker(QDate(2012, 12, 31), this), "DTPicker1_1",
                         twips(7470, 8370, 1350, 315));
    chkAutoFIX = place(new QCheckBox(QStringLiteral("自动修正错误日期"), this), "chkAutoFIX",
                       twips(8910, 8460, 1785, 210));
    cmdCheckDayTime = place(new QPushButton(QStringLiteral("Check [DayTime] By MAC"), this), "cmdCheckDayTime",
                            twips(10800, 8340, 2055, 405));
    cmdCheckDayTime->setToolTip(recordNoTip());
}

void frmDataAnalyse::wireHandlers()
{
    auto on = [this](auto *sender, auto signal, void (frmDataAnalyse::*handler)()) {
        connect(sender, signal, this, [this, handler] { guard([this, handler] { (this->*handler)(); }); });
    };
    on(vsData, &BoundGrid::rowColChange, &frmDataAnalyse::OnVsDataRowColChange);
    on(vsData, &BoundGrid::gridClick, &frmDataAnalyse::OnVsDataClick);
    on(vsData, &BoundGrid::gridDblClick, &frmDataAnalyse::OnVsDataDblClick);
    on(vsDatalayout1, &FlexGrid::gridClick, &frmDataAnalyse::OnVsDatalayout1Click);
    on(vsDatalayout2, &FlexGrid::gridClick, &frmDataAnalyse::OnVsDatalayout2Click);
    on(vsDatalayout3, &FlexGrid::gridClick, &frmDataAnalyse::OnVsDatalayout3Click);
    on(vsDatalayout4, &FlexGrid::gridClick, &frmDataAnalyse::OnVsDatalayout4Click);
    on(vsPos, &BoundGrid::gridClick, &frmDataAnalyse::OnVsPosClick);
    on(cmdCheckRecordNo, &QPushButton::clicked, &frmDataAnalyse::OnCmdCheckRecordNoClick);
    on(cmdCheckAccount, &QPushButton::clicked, &frmDataAnalyse::OnCmdCheckAccountClick);
    on(cmdCheckDayTime, &QPushButton::clicked, &frmDataAnalyse::OnCmdCheckDayTimeClick);
    on(Command1, &QPushButton::clicked, &frmDataAnalyse::OnCommand1Click);
    on(cmdCls, &QPushButton::clicked, &frmDataAnalyse::OnCmdClsClick);
    on(cmdOutputF1, &QPushButton::clicked, &frmDataAnalyse::OnCmdOutputF1Click);
}

// ---- load, activation, closing -------------------------------------------------------

void frmDataAnalyse::OnFormLoad()
{
    // Columns may be dragged to a new place by their headers; a header click sorts nothing.
    vsPos->horizontalHeader()->setSectionsMovable(true);
    vsPos->setSortingEnabled(false);
}

void frmDataAnalyse::onFocusWindowChanged()
{
    // Activated again only after another of the program's windows (not a message box or
    // other dialog) had the focus.
    QWidget *w = QApplication::activeWindow();
    if (w && w != this && w->isWindow() && !w->inherits("QDialog") && w->windowType() == Qt::Window)
        m_activatePending = true;
}

void frmDataAnalyse::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_activatePending)
        guard([this] { OnFormActivate(); });
}

void frmDataAnalyse::OnFormActivate()
{
    // Requerying under running work would change the rows it walks; the next activation
    // catches up.
    if (m_analysing)
        return;
    m_activatePending = false;

    // The rows up to the highest autoID now; counted in slices, the first one now.
    auto listing = std::make_shared<FrameListing>();
    QString error;
    if (!listing->start(&error))
        txtDataEx->setPlainText(QStringLiteral("读取记录失败：") + error);
    m_listing = listing;
    {
        // Binding is no move of the operator's; the current row ends on the header.
        const QSignalBlocker block(vsData);
        vsData->bind(std::make_shared<StoredFrameSource>(listing));
    }
    m_decodedRow = -1;
    vsData->scrollToTop();
    setColourLinks();
    countSlice(++m_countRun);
}

void frmDataAnalyse::countSlice(quint64 run)
{
    if (run != m_countRun)
        return;
    serveTerminals();
    if (run != m_countRun)
        return;
    SliceClock slice(m_pacing.sliceMs, m_pacing.maxUnits);
    QString error;
    const bool done = m_listing->count(slice, &error);
    vsData->sourceGrew();
    if (!error.isEmpty())
        txtDataEx->setPlainText(QStringLiteral("读取记录失败：") + error);
    if (done) {
        setWindowTitle(QStringLiteral("记录总数：") + QString::number(m_listing->rows()));
        return;
    }
    QTimer::singleShot(0, this, [this, run] { guard([this, run] { countSlice(run); }); });
}

void frmDataAnalyse::setColourLinks()
{
    vsData->setCellBackColor(0, 2, FlexGrid::vbColor(0xC0C0FF));
    vsDatalayout1->setCellBackColor(1, 0, FlexGrid::vbColor(0xC0C0FF));
    vsDatalayout1->setCellBackColor(0, 3, FlexGrid::vbColor(0xFFFF));
    vsDatalayout2->setCellBackColor(1, 0, FlexGrid::vbColor(0xFFFF));
    vsDatalayout2->setCellBackColor(0, 1, FlexGrid::vbColor(0xFF00));
    vsDatalayout3->setCellBackColor(1, 0, FlexGrid::vbColor(0xFF00));
    vsDatalayout3->setCellBackColor(0, 6, FlexGrid::vbColor(0xFFFF80));
    vsDatalayout4->setCellBackColor(1, 0, FlexGrid::vbColor(0xFFFF80));
}

void frmDataAnalyse::closeEvent(QCloseEvent *event)
{
    // Emptying UDPReceive goes on to its end and closes the window itself.
    if (m_closingRefused) {
        event->ignore();
        return;
    }
    // Work must not go on over a closed window.
    if (m_analysing)
        endJob();
    ++m_countRun;
    guard([this] { OnFormUnload(); });
    QWidget::closeEvent(event);
}

void frmDataAnalyse::OnFormUnload()
{
    // Nothing is held open between two reads; the lists go with the window.
}

void frmDataAnalyse::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    if (!childAt(event->position().toPoint()))
        guard([this] { OnFormDblClick(); });
}

void frmDataAnalyse::OnFormDblClick()
{
    // The record lists cover the layout grids, for good while the window stays open.
    SSTab1->setGeometry(vsDatalayout1->x(), vsDatalayout1->y(), SSTab1->width(), 4725 / kTwipsPerPixel);
    vsPos->resize(vsPos->width(), 4750 / kTwipsPerPixel);
}

// ---- frame browser -------------------------------------------------------------------

void frmDataAnalyse::OnVsDataRowColChange()
{
    decodeRow(vsData->row());
}

void frmDataAnalyse::decodeRow(int row)
{
    if (row < 1)
        return; // the header row is no frame
    StoredFrameDecode d;
    DecodeStoredFrame(vsData->textMatrix(row, 2), d);
    m_decoded = d;
    m_decodedRow = row;

    // Each layer that decoded is shown; the grids of the layers after a failure keep
    // what they showed.
    if (d.stage >= StoredFrameDecode::Frame) {
        const QStringList v{d.frame.Head, QString::number(d.frame.Length), d.frame.Body, d.frame.Check,
                            d.frame.Tail};
        for (int c = 0; c < v.size(); ++c)
            vsDatalayout1->setTextMatrix(1, c + 1, v[c]);
    }
    if (d.stage >= StoredFrameDecode::Body) {
        const QStringList v{d.body.PlainText, d.body.CipherText, d.body.NextFactor};
        for (int c = 0; c < v.size(); ++c)
            vsDatalayout2->setTextMatrix(1, c + 1, v[c]);
    }
    if (d.stage >= StoredFrameDecode::Plaintext) {
        const QStringList v{d.cmd.mac, d.cmd.type1, d.cmd.type2, d.cmd.code, d.cmd.status, d.cmd.data};
        for (int c = 0; c < v.size(); ++c)
            vsDatalayout3->setTextMatrix(1, c + 1, v[c]);
    }
    if (d.stage != StoredFrameDecode::Record)
        return;

    QStringList headers, values;
    if (d.kind == StoredFrameDecode::PosRecord) {
        headers = kPosHeaders;
        const StoredPosFields &f = d.pos;
        values = {f.RecordIndex, f.ChannelNo, f.CardID, f.DateTime, f.CardST, f.DeviceNo,
                  FenToYuanText(f.Account.toLongLong()), FenToYuanText(f.PosPay.toLongLong()), f.PosNo,
                  f.Reserved};
    } else {
        headers = kAccessHeaders;
        const AccessRecordFields &f = d.access;
        values = {f.RecordIndex, f.ChannelNo, f.CardID, f.DateTime, f.CardST, f.RecordNo};
    }
    vsDatalayout4->setCols(int(headers.size()) + 1);
    for (int c = 0; c < headers.size(); ++c) {
        vsDatalayout4->setTextMatrix(0, c + 1, headers[c]);
        vsDatalayout4->setTextMatrix(1, c + 1, values[c]);
    }
    sizeRecordColumns(d.kind == StoredFrameDecode::PosRecord ? kPosWidest : kAccessWidest);
}

void frmDataAnalyse::sizeRecordColumns(const QStringList &widest)
{
    // Each column as wide as its header or its widest value; the time column at least its
    // 1600 twips.
    for (int c = 1; c < vsDatalayout4->cols(); ++c) {
        QString value = widest.value(c - 1);
        if (value == QLatin1String("DD"))
            value = widestHex(vsDatalayout4, 2);
        int px = qMax(cellWidth(vsDatalayout4, vsDatalayout4->textMatrix(0, c)), cellWidth(vsDatalayout4, value));
        if (c == 4)
            px = qMax(px, 1600 / kTwipsPerPixel);
        vsDatalayout4->setColWidthTwips(c, px * kTwipsPerPixel);
    }
}

void frmDataAnalyse::showDetail(const QString &header, const QString &text)
{
    txtDataEx->setPlainText(header + QStringLiteral(": ") + text);
}

void frmDataAnalyse::OnVsDataClick()
{
    const int c = vsData->col();
    showDetail(vsData->textMatrix(0, c), vsData->textMatrix(vsData->row(), c));
}

void frmDataAnalyse::OnVsDatalayout1Click()
{
    showDetail(vsDatalayout1->textMatrix(0, vsDatalayout1->col()),
               vsDatalayout1->textMatrix(vsDatalayout1->row(), vsDatalayout1->col()));
}

void frmDataAnalyse::OnVsDatalayout2Click()
{
    showDetail(vsDatalayout2->textMatrix(0, vsDatalayout2->col()),
               vsDatalayout2->textMatrix(vsDatalayout2->row(), vsDatalayout2->col()));
}

void frmDataAnalyse::OnVsDatalayout3Click()
{
    showDetail(vsDatalayout3->textMatrix(0, vsDatalayout3->col()),
               vsDatalayout3->textMatrix(vsDatalayout3->row(), vsDatalayout3->col()));
    txtMAC->setText(vsDatalayout3->textMatrix(1, 1));
}

void frmDataAnalyse::OnVsDatalayout4Click()
{
    if (vsDatalayout4->cols() < 2)
        return; // no record shown yet
    showDetail(vsDatalayout4->textMatrix(0, vsDatalayout4->col()),
               vsDatalayout4->textMatrix(vsDatalayout4->row(), vsDatalayout4->col()));
    txtCardID->setText(vsDatalayout4->textMatrix(1, 3));
}

void frmDataAnalyse::OnVsDataDblClick()
{
    txtMAC->setText(vsDatalayout3->textMatrix(1, 1));
    if (vsDatalayout4->cols() >= 2)
        txtCardID->setText(vsDatalayout4->textMatrix(1, 3));
}

void frmDataAnalyse::OnVsPosClick()
{
    const int r = vsPos->row();
    if (r < 1)
        return;
    const QString id = vsPos->textMatrix(r, ColUDPReceiveID);
    bool ok = false;
    const qint64 autoID = id.toLongLong(&ok);
    // A record whose frame is not listed (stored after the list was read, or gone): the
    // selection stays.
    const qint64 at = ok && QString::number(autoID) == id ? m_listing->rowOf(autoID) : -1;
    if (at < 0 || at >= vsData->rows() - 1)
        return;
    const int d = int(at + 1);
    vsData->showRowAtTop(d);
    if (m_decodedRow != d)
        decodeRow(d);
}

void frmDataAnalyse::showRepairedFrames(const QList<std::pair<qint64, QString>> &frames)
{
    for (const auto &[autoID, text] : frames) {
        Q_UNUSED(text); // the listing reads it from the table
        const qint64 at = m_listing->rowOf(autoID);
        if (at < 0 || at >= vsData->rows() - 1)
            continue;
        vsData->sourceChanged(int(at + 1));
        if (m_decodedRow == at + 1)
            m_decodedRow = -1;
    }
}
