/*
 * Builds the consumption settings page and turns what its widgets show into commands for the
 * selected terminals. The constructor calls the build functions, which create the widgets, keep
 * them in members and register the click handlers with the host. A handler then reads those
 * members, has the poshelp functions pack or convert the values, and passes the host a lambda that
 * makes the uTandrel call. Settings made up of ticks and options go straight to
 * SendToSelectedDevices, while typed texts go through sendComputed, whose first lambda may fail
 * with a CallError. List positions and grid columns are the shared convention: they are the option
 * indices and card classes that get sent.
 */
#include "console/main_window/PosPanel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "console/main_window/PanelHost.h"
#include "console/main_window/PosHelpers.h"
#include "console/widgets/Builders.h"
#include "console/widgets/FlexGrid.h"
#include "console/widgets/Inputs.h"
#include "link/uTandrel.h"

// ---- layout ------------------------------------------------------------------------------

namespace {

using widgets::arrayName;

QLabel *label(QWidget *parent, const QString &text)
{
    return new QLabel(text, parent);
}

// The row and column counts include the fixed ones, so a grid of 2 rows with 1 fixed has its
// header in row 0 and one data row, row 1. With no fixed row, the data starts in row 0. Handlers
// must read the cells with the same offsets.
FlexGrid *grid(QWidget *parent, const QString &name, int rows, int cols, int fixedRows,
               int fixedCols)
{
    auto *g = new FlexGrid(parent);
    g->setObjectName(name);
    g->setFixedRows(fixedRows);
    g->setFixedCols(fixedCols);
    g->setCols(cols);
    g->setRows(rows);
    g->setEditable(true);
    return g;
}

// Sizes a small grid to show all its cells without scrolling: the fixed column
// `firstPx` wide, the others `colPx` each.
void compact(FlexGrid *g, int firstPx, int colPx)
{
    // With both scroll bars off, a cell outside the fixed size could not be reached by scrolling,
    // so the size set at the end has to cover the whole grid.
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Widths are passed in twips, 15 to a pixel at 96 dpi, so a 34 pixel column is set as 510. A
    // grid without fixed columns ignores firstPx.
    for (int c = 0; c < g->cols(); ++c)
        g->setColWidthTwips(c, (c < g->fixedCols() ? firstPx : colPx) * 15);
    // This comes after the width loop because the total size depends on the column widths; taken
    // earlier, it would fix the grid at its former size.
    g->setFixedSize(g->cellsSize());
}

// The width a column needs for the widest of its texts in the grid's font.
int textWidth(const FlexGrid *g, const QStringList &texts)
{
    // Starting from 0 means an empty list gives just the margin of 8 pixels. The font is the
    // grid's at the time of the call, so a later font change would need a new measurement.
    int wide = 0;
    for (const QString &t : texts)
        wide = qMax(wide, g->fontMetrics().horizontalAdvance(t));
    return wide + 8; // the cell's margins
}

// The cells of one grid row from column `first` on, eight of them.
QStringList rowCells(const FlexGrid *g, int row, int first)
{
    // The column index counts fixed columns too: callers pass 1 for the grids whose column 0 holds
    // a row title and 0 for the price grids, which have none. Entry c of the result is therefore
    // card class c in both cases.
    QStringList cells;
    for (int c = 0; c < 8; ++c)
        cells << g->textMatrix(row, first + c);
    return cells;
}

// Writes back the cells a computation replaced.
void writeBack(FlexGrid *g, int row, int first, const QStringList &before, const QStringList &after)
{
    // Both lists must hold eight entries, as rowCells delivers them. Cells with unchanged text are
    // left alone, so a computation that replaced nothing causes no edits in the grid.
    for (int c = 0; c < 8; ++c)
        if (before.at(c) != after.at(c))
            g->setTextMatrix(row, first + c, after.at(c));
}

// Names and spans share one order, which is also the period index sent to the terminals: entry i
// fills grid row i + 1 and belongs to button i. The eight spans of three hours cover a full day
// starting at 06:00, so the last two lie after midnight. Reordering one table alone would pair
// names with the wrong hours.
const char *const kPeriodNames[8] = {"早餐", "中餐", "晚餐", "夜宵", "A餐", "B餐", "C餐", "D餐"};
const char *const kPeriodSpans[8] = {"06:00~08:59", "09:00~11:59", "12:00~14:59",
                                     "15:00~17:59", "18:00~20:59", "21:00~23:59",
                                     "00:00~02:59", "03:00~05:59"};

} // namespace

// The host is kept by reference and used by the handlers later, so it must outlive the panel. The
// handlers also reach across frames, for example from the transaction mode options to the period
// frame, so they rely on the constructor having built every frame before a click arrives.
PosPanel::PosPanel(PanelHost &host, QWidget *parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("PosPanel"));

    // Three columns side by side, the whole page in view: work mode; parameters and
    // subsidy; card classes over the meal periods.
    auto *lay = widgets::tight(new QGridLayout(this));
    lay->addWidget(buildWorkModeFrame(this), 0, 0, 2, 1, Qt::AlignTop);
    lay->addWidget(buildParameterFrame(this), 0, 1, 2, 1, Qt::AlignTop);
    lay->addWidget(buildCardClassFrame(this), 0, 2, Qt::AlignTop);
    lay->addWidget(buildPeriodFrame(this), 1, 2, Qt::AlignTop);
    lay->addWidget(buildHiddenFrames(this), 2, 0);
    // Row 1 and the otherwise empty column 3 take up the spare space, so the frames stay packed at
    // the top left when the window grows.
    lay->setRowStretch(1, 1);
    lay->setColumnStretch(3, 1);
}

// Creates the options and boxes that OnCmdSetPosWorkModeClick packs into one word. The order of
// the two caption tables matters: an option's place in optPosWorkMode or optPosMode is the index
// that goes into the word, so a new entry belongs at the end and needs room in the word's bit
// field.
QWidget *PosPanel::buildWorkModeFrame(QWidget *parent)
{
    Frame22 = new QGroupBox(parent);
    Frame22->setObjectName(QStringLiteral("Frame22"));
    auto *lay = widgets::tight(new QGridLayout(Frame22));

    lay->addWidget(label(Frame22, QStringLiteral("交易模式")), 0, 0);
    struct Opt { const char *caption; const char *tip; };
    const Opt work[3] = {
        {"零售模式", "此模式下首先需要操作员输入扣款金额，然后用户刷卡进行扣款。"},
        {"时段定值模式", "此模式下用户刷卡即扣款，扣款金额与当前所处时段有关。"},
        {"编号模式", ""},
    };
    auto *workGroup = new QButtonGroup(Frame22);
    for (int i = 0; i < 3; ++i) {
        QRadioButton *o = widgets::option(Frame22, arrayName("optPosWorkMode", i),
                                        QString::fromUtf8(work[i].caption),
                                        QString::fromUtf8(work[i].tip));
        workGroup->addButton(o, i);
        optPosWorkMode << o;
        lay->addWidget(o, 1 + i, 0);
        // The index is captured by value because the loop variable is gone by the time the click
        // arrives.
        m_host.onClick(o, [this, i] { OnOptPosWorkModeClick(i); });
    }
    // The start choice agrees with the page's start state: index 1 is the mode for which
    // OnOptPosWorkModeClick shows the period frame, and that frame starts out shown.
    optPosWorkMode[1]->setChecked(true);
    // The third option stays in the group and the list although the user cannot see it, so the
    // positions of the options match the table above.
    optPosWorkMode[2]->setVisible(false);

    Frame20 = new QGroupBox(Frame22);
    Frame20->setObjectName(QStringLiteral("Frame20"));
    auto *modeLay = widgets::tight(new QVBoxLayout(Frame20));
    modeLay->addWidget(label(Frame20, QStringLiteral("工作模式")));
    const Opt mode[3] = {
        {"脱机交易模式", "无需联网，完全由本机进行消费权限判断。"},
        {"实时交易模式", "必须联网，完全由服务器进行消费权限判断。"},
        {"脱机+实时模式", "联网时由服务器、断网时由本机进行消费权限判断。"},
    };
    // A group of its own keeps this choice independent of the transaction mode: checking an option
    // here does not clear one in the other set.
    auto *modeGroup = new QButtonGroup(Frame20);
    for (int i = 0; i < 3; ++i) {
        QRadioButton *o = widgets::option(Frame20, arrayName("optPosMode", i),
                                        QString::fromUtf8(mode[i].caption),
                                        QString::fromUtf8(mode[i].tip));
        modeGroup->addButton(o, i);
        optPosMode << o;
        modeLay->addWidget(o);
    }
    optPosMode[0]->setChecked(true);
    lay->addWidget(Frame20, 4, 0);

    chkNoWRAccount = widgets::check(Frame22, QStringLiteral("chkNoWRAccount"), QStringLiteral("赊账模式"),
                                  QStringLiteral("不扣卡内金额，但会在卡内记录消费时间，并留消费记录。"));
    chkNoWRCard = widgets::check(Frame22, QStringLiteral("chkNoWRCard"), QStringLiteral("ID模式"),
                               QStringLiteral("不写卡，仅留消费记录。重复刷卡时间间隔跨机失效。"));
    chkLockMnue = widgets::check(Frame22, QStringLiteral("chkLockMnue"), QStringLiteral("锁定菜单"),
                               QStringLiteral("锁定消费机按键菜单，避免人为误操作。"));
    lay->addWidget(chkNoWRAccount, 5, 0);
    lay->addWidget(chkNoWRCard, 6, 0);
    lay->addWidget(chkLockMnue, 7, 0);

    cmdSetPosWorkMode = widgets::button(Frame22, QStringLiteral("cmdSetPosWorkMode"),
                                      QStringLiteral("消费模式设置"));
    m_host.onClick(cmdSetPosWorkMode, [this] { OnCmdSetPosWorkModeClick(); });
    lay->addWidget(cmdSetPosWorkMode, 8, 0);
    return Frame22;
}

// Creates the eight class boxes in class order, since OnCmdSetPosCardClassClick uses a box's place
// in chkCardType as the class number and thus as the bit number.
QWidget *PosPanel::buildCardClassFrame(QWidget *parent)
{
    Frame14 = new QGroupBox(QStringLiteral("卡类限制："), parent);
    Frame14->setObjectName(QStringLiteral("Frame14"));
    auto *lay = widgets::tight(new QGridLayout(Frame14));
    // One box under each class number of the label: the label's letters spaced so that
    // its "  n" steps are as wide as a box and a gap, the boxes set out under the digits.
    auto *classes = label(Frame14, QStringLiteral("  0  1  2  3  4  5  6  7"));
    // The first box is created ahead of the loop so that the style can be asked for its real
    // sizes. The loop then takes it over as box 0 instead of creating a second one.
    auto *probe = widgets::check(Frame14, arrayName("chkCardType", 0), QString());
    const int box = probe->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, probe);
    QFont spaced = classes->font();
    const int plain = QFontMetrics(spaced).horizontalAdvance(QStringLiteral("  0"));
    // The step is the largest of the label's natural step, the indicator plus a gap of 4, and the
    // box's size hint, so neither digits nor boxes overlap. With 18, 13 and 20 pixels it is
    // max(18, 17, 20) = 20. The missing 2 pixels are spread over the three characters of a step,
    // about 0.67 each.
    const int step = std::max({plain, box + 4, probe->sizeHint().width()});
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, qreal(step - plain) / 3);
    classes->setFont(spaced);
    const QFontMetricsF fm(spaced);
    // Measured with the spaced font, because the added letter spacing moves the digits to the
    // right. This is the middle of the first digit, two blanks in.
    const qreal digitCentre = fm.horizontalAdvance(QStringLiteral("  ")) + fm.horizontalAdvance(QLatin1Char('0')) / 2;
    auto *boxes = new QHBoxLayout;
    // Puts the middle of the first indicator under the first digit: a centre at 16 and an
    // indicator of 14 pixels give a margin of 9. The lower bound of 0 covers an indicator wider
    // than the space to its left. The other boxes follow one step apart, as their width is fixed
    // to the step and the spacing is 0.
    boxes->setContentsMargins(qMax(0, qRound(digitCentre - box / 2.0)), 0, 0, 0);
    boxes->setSpacing(0);
    for (int k = 0; k < 8; ++k) {
        QCheckBox *c = k == 0 ? probe : widgets::check(Frame14, arrayName("chkCardType", k), QString());
        c->setFixedWidth(step);
        chkCardType << c;
        boxes->addWidget(c);
    }
    boxes->addStretch(1);
    lay->addWidget(classes, 0, 0);
    lay->addLayout(boxes, 1, 0);
    cmdSetPosCardClass = widgets::button(Frame14, QStringLiteral("cmdSetPosCardClass"),
                                       QStringLiteral("设备卡类限制"));
    m_host.onClick(cmdSetPosCardClass, [this] { OnCmdSetPosCardClassClick(); });
    lay->addWidget(cmdSetPosCardClass, 2, 0);
    return Frame14;
}

// Creates the inputs of OnCmdPosParameterClick and nests the subsidy frame below them. The handler
// finds the three class grids by their place in vsPosParameter: 0 daily limits, 1 password check,
// 2 meal counts. The first has its values in row 1 under a header, the other two in row 0.
QWidget *PosPanel::buildParameterFrame(QWidget *parent)
{
    Frame13 = new QGroupBox(parent);
    Frame13->setObjectName(QStringLiteral("Frame13"));
    auto *lay = widgets::tight(new QGridLayout(Frame13));

    auto *purse = new QButtonGroup(Frame13);
    optPosSelfOrSubsidy << widgets::option(Frame13, arrayName("optPosSelfOrSubsidy", 0),
                                         QStringLiteral("自费区"))
                        << widgets::option(Frame13, arrayName("optPosSelfOrSubsidy", 1),
                                         QStringLiteral("补助区"));
    purse->addButton(optPosSelfOrSubsidy[0], 0);
    purse->addButton(optPosSelfOrSubsidy[1], 1);
    optPosSelfOrSubsidy[0]->setChecked(true);
    chkPosLeft = widgets::check(Frame13, QStringLiteral("chkPosLeft"), QStringLiteral("消费有效期限制"));
    lay->addWidget(optPosSelfOrSubsidy[0], 0, 0);
    lay->addWidget(optPosSelfOrSubsidy[1], 0, 1);
    lay->addWidget(chkPosLeft, 0, 2, 1, 2);

    txtPosMAXPay = widgets::edit(Frame13, QStringLiteral("txtPosMAXPay"), QStringLiteral("5000"));
    txtPosMAXPay->setToolTip(QStringLiteral("每次刷卡消费的最大金额限制。"));
    txtPosCardInterval = widgets::edit(Frame13, QStringLiteral("txtPosCardInterval"), QStringLiteral("0"));
    txtPosCardInterval->setToolTip(QStringLiteral("两次刷卡之间的时间间隔限制，0代表不限制。"));
    lay->addWidget(label(Frame13, QStringLiteral("单次限额")), 1, 0);
    lay->addWidget(txtPosMAXPay, 1, 1);
    lay->addWidget(label(Frame13, QStringLiteral("重复间隔")), 1, 2);
    lay->addWidget(txtPosCardInterval, 1, 3);

    // Three class grids stacked, the first one's header labelling the classes of all three.
    FlexGrid *limits = grid(Frame13, arrayName("vsPosParameter", 0), 2, 9, 1, 1);
    limits->setToolTip(QStringLiteral("按照不同卡类设置日累计最大消费金额。"));
    limits->setTextMatrix(0, 0, QStringLiteral("卡类"));
    limits->setTextMatrix(1, 0, QStringLiteral("日累计限额"));
    for (int c = 1; c <= 8; ++c) {
        limits->setTextMatrix(0, c, QString::number(c - 1));
        limits->setTextMatrix(1, c, QStringLiteral("0"));
    }
    FlexGrid *passwords = grid(Frame13, arrayName("vsPosParameter", 1), 1, 9, 0, 1);
    passwords->setToolTip(
        QStringLiteral("按照不同卡类设置消费超限时，是否启用密码验证并允许继续消费交易。"));
    passwords->setTextMatrix(0, 0, QStringLiteral("超限验密码"));
    for (int c = 1; c <= 8; ++c) {
        // The cells show as booleans but are still read as text. The initial "0" counts as false,
        // since the truth value of a cell may be given as a number as well as by "True" or
        // "False".
        passwords->setColDataType(c, FlexGrid::DataType::Boolean);
        passwords->setTextMatrix(0, c, QStringLiteral("0"));
    }
    FlexGrid *counts = grid(Frame13, arrayName("vsPosParameter", 2), 1, 9, 0, 1);
    counts->setToolTip(QStringLiteral("按照不同卡类设置每个餐段的累计最大消费次数，0表示不做限制。"));
    counts->setTextMatrix(0, 0, QStringLiteral("消费限次数"));
    for (int c = 1; c <= 8; ++c)
        counts->setTextMatrix(0, c, QStringLiteral("0"));
    vsPosParameter << limits << passwords << counts;
    auto *stack = new QVBoxLayout;
    stack->setSpacing(0);
    // One title width, taken from the widest of the three titles, is used for all three grids.
    // Otherwise the class columns of the lower two would not line up under the header of the
    // first.
    const int first = textWidth(limits, {QStringLiteral("日累计限额"), QStringLiteral("超限验密码"),
                                         QStringLiteral("消费限次数")});
    for (FlexGrid *g : vsPosParameter) {
        compact(g, first, 34);
        stack->addWidget(g);
    }
    // rowCount() gives the next free row: rows 0 and 1 are filled above, so the grids go into row
    // 2, the button into row 3 and the subsidy frame into row 4.
    lay->addLayout(stack, lay->rowCount(), 0, 1, 4);

    cmdPosParameter = widgets::button(Frame13, QStringLiteral("cmdPosParameter"),
                                    QStringLiteral("消费参数设置"));
    m_host.onClick(cmdPosParameter, [this] { OnCmdPosParameterClick(); });
    lay->addWidget(cmdPosParameter, lay->rowCount(), 0, 1, 4);
    lay->addWidget(buildSubsidyFrame(Frame13), lay->rowCount(), 0, 1, 4);
    return Frame13;
}

// Creates the inputs of OnCmdPos2Click. Both combo boxes accept typed text, but NoInsert keeps
// such text out of the lists, so the entry positions from which the handler derives its numbers
// stay as set here.
QWidget *PosPanel::buildSubsidyFrame(QWidget *parent)
{
    famBuTie = new QGroupBox(QStringLiteral("补助区自动充值专用"), parent);
    famBuTie->setObjectName(QStringLiteral("famBuTie"));
    auto *lay = widgets::tight(new QGridLayout(famBuTie));

    cmbPos2 = new QComboBox(famBuTie);
    cmbPos2->setObjectName(QStringLiteral("cmbPos2"));
    cmbPos2->setEditable(true);
    cmbPos2->setInsertPolicy(QComboBox::NoInsert);
    cmbPos2->addItems({QStringLiteral("禁用"), QStringLiteral("仅用补助"), QStringLiteral("补助+自费")});
    lay->addWidget(label(famBuTie, QStringLiteral("补助启用模式")), 0, 0);
    lay->addWidget(cmbPos2, 0, 1, 1, 2);

    txtPOS2 << widgets::edit(famBuTie, arrayName("txtPOS2", 0), QStringLiteral("4"), 40)
            << widgets::edit(famBuTie, arrayName("txtPOS2", 1), QStringLiteral("15"), 40);
    // The sector box cannot be typed into; its value is changed through the UpDown beside it,
    // which is given the limits 1 and 15. The day box next to it is typed freely and is checked
    // when the command is sent.
    txtPOS2[0]->setReadOnly(true);
    txtPOS2[0]->setToolTip(QStringLiteral("补助钱包所使用的卡片扇区号，范围是1~15。"));
    txtPOS2[1]->setToolTip(
        QStringLiteral("注意请勿设置为大月的31号或者闰年闰月的29号等特殊日期。"));
    UpDown13 = new inputs::UpDown(txtPOS2[0], 1, 15, famBuTie);
    UpDown13->setObjectName(QStringLiteral("UpDown13"));
    lay->addWidget(label(famBuTie, QStringLiteral("补助扇区")), 1, 0);
    lay->addWidget(txtPOS2[0], 1, 1);
    lay->addWidget(UpDown13, 1, 2);
    lay->addWidget(label(famBuTie, QStringLiteral("日期")), 1, 3);
    lay->addWidget(txtPOS2[1], 1, 4);

    cmbPos2Cls = new QComboBox(famBuTie);
    cmbPos2Cls->setObjectName(QStringLiteral("cmbPos2Cls"));
    cmbPos2Cls->setEditable(true);
    cmbPos2Cls->setInsertPolicy(QComboBox::NoInsert);
    cmbPos2Cls->addItems({QStringLiteral("否"), QStringLiteral("是")});
    cmbPos2Cls->setCurrentIndex(1);
    lay->addWidget(label(famBuTie, QStringLiteral("清零")), 0, 3);
    lay->addWidget(cmbPos2Cls, 0, 4);

    vsPos2Money = grid(famBuTie, QStringLiteral("vsPos2Money"), 2, 9, 1, 1);
    vsPos2Money->setToolTip(QStringLiteral("按照不同卡类自动发放补助的金额。"));
    vsPos2Money->setTextMatrix(0, 0, QStringLiteral("卡类"));
    vsPos2Money->setTextMatrix(1, 0, QStringLiteral("补助金额"));
    for (int c = 1; c <= 8; ++c) {
        vsPos2Money->setTextMatrix(0, c, QString::number(c));
        // Amounts are in fen and start at 10000 per column number: column 1 holds 10000, which is
        // 100 yuan, and column 8 holds 80000. That last value is also the sample for the column
        // width below.
        vsPos2Money->setTextMatrix(1, c, QString::number(c * 10000));
    }
    compact(vsPos2Money, textWidth(vsPos2Money, {QStringLiteral("补助金额")}),
            textWidth(vsPos2Money, {QStringLiteral("80000")}));
    lay->addWidget(vsPos2Money, 2, 0, 1, 5);
    lay->addWidget(label(famBuTie, QStringLiteral("分")), 1, 5, Qt::AlignBottom);

    cmdPos2 = widgets::button(famBuTie, QStringLiteral("cmdPos2"),
                            QStringLiteral("设置补助自动充值参数"));
    m_host.onClick(cmdPos2, [this] { OnCmdPos2Click(); });
    lay->addWidget(cmdPos2, 3, 0, 1, 5);
    return famBuTie;
}

// Sets up three parts that must stay row for row in step: the period table, the buttons beside it
// and the two price grids. They share the rule that row r, counted from 1 below the header, is
// period r - 1.
QWidget *PosPanel::buildPeriodFrame(QWidget *parent)
{
    frPayTimes = new QGroupBox(QStringLiteral("[时段]定额(分)："), parent);
    frPayTimes->setObjectName(QStringLiteral("frPayTimes"));
    auto *lay = widgets::tight(new QGridLayout(frPayTimes));

    vsPosTimes = grid(frPayTimes, QStringLiteral("vsPosTimes"), 9, 2, 1, 1);
    vsPosTimes->setTextMatrix(0, 1, QStringLiteral("时段范围"));
    for (int r = 1; r <= 8; ++r) {
        vsPosTimes->setTextMatrix(r, 0, QString::fromUtf8(kPeriodNames[r - 1]));
        vsPosTimes->setTextMatrix(r, 1, QString::fromLatin1(kPeriodSpans[r - 1]));
    }
    compact(vsPosTimes, textWidth(vsPosTimes, {QStringLiteral("早餐")}),
            textWidth(vsPosTimes, {QStringLiteral("时段范围"), QString::fromLatin1(kPeriodSpans[0])}));
    lay->addWidget(vsPosTimes, 0, 0, Qt::AlignTop);

    // One button beside each period row, as high as the row.
    const int rowPx = vsPosTimes->rowHeight(0);
    auto *buttons = new QWidget(frPayTimes);
    auto *bl = new QVBoxLayout(buttons);
    // The top margin skips the table's header and frame, so the first button starts level with the
    // first period row. Zero spacing and a fixed height of one row keep the following buttons
    // aligned, provided the rows are equally high.
    bl->setContentsMargins(0, vsPosTimes->horizontalHeader()->height() + vsPosTimes->frameWidth(), 0, 0);
    bl->setSpacing(0);
    for (int i = 0; i < 8; ++i) {
        QPushButton *b = widgets::button(buttons, arrayName("cmdSetPosTimesPrice", i), QStringLiteral("设置"));
        b->setFixedSize(b->fontMetrics().horizontalAdvance(b->text()) + 12, rowPx);
        m_host.onClick(b, [this, i] { OnCmdSetPosTimesPriceClick(i); });
        cmdSetPosTimesPrice << b;
        bl->addWidget(b);
    }
    bl->addStretch(1);
    lay->addWidget(buttons, 0, 1, Qt::AlignTop);

    SSTab1 = new QTabWidget(frPayTimes);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    for (int k = 0; k < 2; ++k) {
        FlexGrid *g = grid(SSTab1, arrayName("vsPrice", k), 9, 8, 1, 0);
        for (int c = 0; c < 8; ++c)
            g->setTextMatrix(0, c, QString::number(c));
        for (int r = 1; r <= 8; ++r) {
            // Sample prices for classes 0 to 3, the first list for the first price and the second
            // for the second price. Row 2 gets 200, 220, 222, 203 in one grid and 2, 22, 202, 302
            // in the other. Columns 4 to 6 stay blank, which the price handler turns into 0.
            const int first[2][4] = {{100 * r, 110 * r, 111 * r, 100 * r + 3},
                                     {r, 11 * r, 101 * r, 300 + r}};
            for (int c = 0; c < 4; ++c)
                g->setTextMatrix(r, c, QString::number(first[k][c]));
            g->setTextMatrix(r, 7, QStringLiteral("0"));
        }
        // The first width is 0 because these grids have no fixed column to apply it to.
        compact(g, 0, textWidth(g, {QStringLiteral("8888")}));
        vsPrice << g;
    }
    SSTab1->addTab(vsPrice[0], QStringLiteral("初次价格"));
    SSTab1->addTab(vsPrice[1], QStringLiteral("二次浮动价格"));
    lay->addWidget(SSTab1, 0, 2, Qt::AlignTop);
    return frPayTimes;
}

// Creates the widgets of two older commands along with their handlers. The frames are hidden but
// exist, so the members that those handlers read are valid.
QWidget *PosPanel::buildHiddenFrames(QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *hl = new QHBoxLayout(holder);
    hl->setContentsMargins(0, 0, 0, 0);

    Frame15 = new QGroupBox(QStringLiteral("卡片级限制："), holder);
    Frame15->setObjectName(QStringLiteral("Frame15"));
    auto *l15 = new QVBoxLayout(Frame15);
    for (int k = 0; k < 4; ++k) {
        QCheckBox *c = widgets::check(Frame15, arrayName("chkLimitInCard", k),
                                    k == 0 ? QStringLiteral("消费有效期限制") : QStringLiteral("系统保留"));
        chkLimitInCard << c;
        l15->addWidget(c);
    }
    cmdSetLimitInCard = widgets::button(Frame15, QStringLiteral("cmdSetLimitInCard"),
                                      QStringLiteral("卡片级限制检测"));
    m_host.onClick(cmdSetLimitInCard, [this] { OnCmdSetLimitInCardClick(); });
    l15->addWidget(cmdSetLimitInCard);
    hl->addWidget(Frame15);

    Frame19 = new QGroupBox(QStringLiteral("[时段]定额(分)：(旧版淘汰命令)"), holder);
    Frame19->setObjectName(QStringLiteral("Frame19"));
    auto *l19 = new QGridLayout(Frame19);
    const char *const meals[4] = {"早餐", "中餐", "晚餐", "夜宵"};
    const char *const initial[4] = {"100", "400", "500", "200"};
    // Pointers to the four members let the loop fill separately named fields; the order is that of
    // the meals and of the arguments in OnCmdSetPosPriceClick.
    QLineEdit **boxes[4] = {&txtPosOrderMoney1, &txtPosOrderMoney2, &txtPosOrderMoney3,
                            &txtPosOrderMoney4};
    for (int k = 0; k < 4; ++k) {
        QLineEdit *e = widgets::edit(Frame19, QStringLiteral("txtPosOrderMoney%1").arg(k + 1),
                                   QString::fromLatin1(initial[k]));
        e->setToolTip(k == 0 ? QStringLiteral("系统保留") : QStringLiteral("0=禁止"));
        *boxes[k] = e;
        l19->addWidget(label(Frame19, QString::fromUtf8(meals[k])), 0, k);
        l19->addWidget(e, 1, k);
    }
    cmdSetPosPrice = widgets::button(Frame19, QStringLiteral("cmdSetPosPrice"),
                                   QStringLiteral("设置定额参数"));
    m_host.onClick(cmdSetPosPrice, [this] { OnCmdSetPosPriceClick(); });
    l19->addWidget(cmdSetPosPrice, 2, 0, 1, 4);
    hl->addWidget(Frame19);

    // Older commands: kept, but nothing in the window shows them.
    Frame15->setVisible(false);
    Frame19->setVisible(false);
    return holder;
}

// ---- handlers ------------------------------------------------------------------------------

void PosPanel::OnCmdSetPosWorkModeClick()
{
    // The word is built once before sending, so the selected terminals get the same setting even
    // if a box is changed meanwhile. Charge-to-account is bit 4, ID mode bit 7 and menu lock bit
    // 8, so ticking all three adds 16 + 128 + 256 = 400 to the mode bits.
    const qint32 word = poshelp::posWorkModeWord(
        widgets::chosenIndex(optPosWorkMode), widgets::chosenIndex(optPosMode),
        chkNoWRAccount->isChecked(), chkNoWRCard->isChecked(), chkLockMnue->isChecked());
    // The lambda refers to the local word, so the host has to run it before this handler returns.
    m_host.SendToSelectedDevices([&](uTandrel &t) { t.DEVP2P_SetPosWorkMode(word); });
}

void PosPanel::OnCmdSetPosCardClassClick()
{
    std::array<bool, 8> ticked{};
    for (int k = 0; k < 8; ++k)
        ticked[size_t(k)] = chkCardType[k]->isChecked();
    // Ticking classes 0 and 3 gives 1 + 8 = 9, and no tick gives 0.
    const qint32 word = poshelp::cardClassWord(ticked);
    m_host.SendToSelectedDevices([&](uTandrel &t) { t.DEVP2P_SetPosCardClass(word); });
}

void PosPanel::OnCmdPosParameterClick()
{
    // These locals carry the values from the first lambda, which fills them, to the second, which
    // sends them. They live outside both because a failed conversion must stop the command before
    // a terminal is called.
    int selfOrSubsidy = 0, checkLife = 0, checkPW = 0, payCounts = 0, payMax = 0, interval = 0;
    QList<int> dailyLimits;
    m_host.sendComputed(
        this,
        [&] {
            selfOrSubsidy = optPosSelfOrSubsidy[1]->isChecked() ? 1 : 0;
            checkLife = chkPosLeft->isChecked() ? 1 : 0;

            // Empty and non-numeric cells are written back first, so the grids show what
            // is sent.
            const QStringList pwBefore = rowCells(vsPosParameter[1], 0, 1);
            // The computation works on a copy, so the original texts remain for finding out which
            // cells it replaced.
            QStringList pw = pwBefore;
            const QStringList countsBefore = rowCells(vsPosParameter[2], 0, 1);
            QStringList counts = countsBefore;
            // The error is held back instead of leaving at once, so that the replaced cells still
            // reach the grid. With an empty first cell and an unreadable second one, the first
            // shows "False" before the failure is reported.
            std::optional<CallError> failed;
            try {
                checkPW = poshelp::passwordCheckWord(pw);
            } catch (const CallError &e) {
                failed = e;
            }
            writeBack(vsPosParameter[1], 0, 1, pwBefore, pw);
            // After a password error the counts are neither computed nor changed, so the user sees
            // one error at a time, the first. Otherwise the counts are packed four bits per class:
            // 2 for class 0 and 3 for class 1 give 2 + 3 * 16 = 50.
            if (!failed) {
                try {
                    payCounts = poshelp::payCountsWord(counts);
                } catch (const CallError &e) {
                    failed = e;
                }
                writeBack(vsPosParameter[2], 0, 1, countsBefore, counts);
            }
            if (failed)
                throw *failed;

            // Converted after the grids are written back, so an unusable text here leaves the
            // filled-in cells visible. The checks run in sequence and the first failing field is
            // the one named.
            payMax = poshelp::wholeField(txtPosMAXPay->text(), inputs::kUnsignedRange,
                                         QStringLiteral("单次限额"));
            interval = poshelp::wholeField(txtPosCardInterval->text(), inputs::kUnsignedRange,
                                           QStringLiteral("重复间隔"));
            // Blank cells are refused here, unlike in the password and count grids, where they are
            // filled in: a missing daily limit has to be typed, even if it is 0.
            dailyLimits =
                poshelp::classValues(rowCells(vsPosParameter[0], 1, 1), false,
                                     QStringLiteral("日累计限额"), inputs::kUnsignedRange);
        },
        [&](uTandrel &t) {
            // The numbers before the list are plain integers, so swapping two of them would
            // compile without complaint; note that the count word stands between the
            // single-payment limit and the interval.
            t.DEVP2P_SetPosParameterNew(selfOrSubsidy, checkLife, checkPW, 0, payMax, payCounts,
                                        interval, dailyLimits);
        });
}

void PosPanel::OnCmdPos2Click()
{
    int sector = 0, day = 0;
    QList<int> amounts;
    // The mode is sent counting from 1, so the first entry becomes 1 and the third 3. The clearing
    // choice below is sent on top of 128: entry 0 gives 128 and entry 1 gives 129.
    const int subsidy2Self = widgets::entryIndex(cmbPos2) + 1;
    const int dayCls = widgets::entryIndex(cmbPos2Cls) + 128;
    m_host.sendComputed(
        this,
        [&] {
            // The amounts come from row 1, column 1 onward, past the header and the title, and a
            // blank cell fails the command. They are checked before sector and day, so their error
            // is reported first.
            amounts = poshelp::classValues(rowCells(vsPos2Money, 1, 1), false,
                                           QStringLiteral("补助金额"), inputs::kUnsignedRange);
            sector = poshelp::wholeField(txtPOS2[0]->text(), inputs::kByteRange,
                                         QStringLiteral("补助扇区"));
            day = poshelp::wholeField(txtPOS2[1]->text(), inputs::kByteRange,
                                      QStringLiteral("日期"));
        },
        [&](uTandrel &t) {
            t.DEVP2P_SetPosSubsidyParameter(subsidy2Self, sector, day, dayCls, 0, 0, 0, amounts);
        });
}

void PosPanel::OnCmdSetPosTimesPriceClick(int index)
{
    // Keeps the row used below within 1 to 8, the data rows of the three grids.
    if (index < 0 || index >= 8)
        return;
    const int row = index + 1;
    QList<int> first, second;
    // Name and span are taken from the table's cells rather than from the constants, so what the
    // table shows at the moment of the click is what gets sent. The name also goes into the error
    // texts, to tell the user which period's prices are wrong.
    const QString name = vsPosTimes->textMatrix(row, 0);
    const QString span = vsPosTimes->textMatrix(row, 1);
    m_host.sendComputed(
        this,
        [&] {
            // Blank price cells count as 0 here, so classes without a price can be left empty. A
            // cell with other unusable text stops the command before either price list is sent.
            first = poshelp::classValues(rowCells(vsPrice[0], row, 0), true,
                                         QStringLiteral("初次价格%1").arg(name),
                                         inputs::kWordRange);
            second = poshelp::classValues(rowCells(vsPrice[1], row, 0), true,
                                          QStringLiteral("二次浮动价格%1").arg(name),
                                          inputs::kWordRange);
        },
        [&](uTandrel &t) { t.DEVP2P_SetPosTimeCardClassParameter(index, name, span, first, second); });
}

void PosPanel::OnCmdSetLimitInCardClick()
{
    std::array<bool, 4> ticked{};
    for (int k = 0; k < 4; ++k)
        ticked[size_t(k)] = chkLimitInCard[k]->isChecked();
    // The text is eight characters long, two hex digits for the boxes followed by six zeros; with
    // no box ticked it is "00000000".
    const QString text = poshelp::limitInCardText(ticked);
    m_host.SendToSelectedDevices([&](uTandrel &t) { t.DEVP2P_SetPosLimitInCard(text); });
}

void PosPanel::OnCmdSetPosPriceClick()
{
    int price[4] = {};
    const QLineEdit *boxes[4] = {txtPosOrderMoney1, txtPosOrderMoney2, txtPosOrderMoney3,
                                 txtPosOrderMoney4};
    const char *const meals[4] = {"早餐", "中餐", "晚餐", "夜宵"};
    m_host.sendComputed(
        this,
        [&] {
            // The loop stops at the first box that does not hold a usable number, and the meal
            // name tells the user which one it was. The prices are sent together, so a bad fourth
            // box also holds back the first three.
            for (int k = 0; k < 4; ++k)
                price[k] = poshelp::wholeField(boxes[k]->text(), inputs::kWordRange,
                                               QString::fromUtf8(meals[k]));
        },
        [&](uTandrel &t) { t.DEVP2P_SetPosTimesPrice(price[0], price[1], price[2], price[3]); });
}

void PosPanel::OnOptPosWorkModeClick(int index)
{
    // The period prices belong to the mode with index 1, so the other modes hide the frame. Hiding
    // leaves the cells as they are, and they reappear when the mode is chosen again.
    frPayTimes->setVisible(index == 1);
}
