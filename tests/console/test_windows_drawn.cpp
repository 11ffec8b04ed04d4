// The three windows as the operator sees them, judged on what is drawn, in the program's
// font (the one it picks at start-up among those the Makefile installs): the main window
// on each of its tabs, the analysis window with a POS frame and an access frame selected,
// the set-up window with a terminal's parameters read into its sheet. In every one:
//
// - every visible caption, button, check box, radio button, date box and combo box shows
//   its whole text (the text's metrics against the rectangle the style draws it in);
// - every fixed grid shows all its rows and columns inside its viewport, its labels whole;
//   a cell of frame text that is cut offers the whole text as its tooltip;
// - no visible control overlaps a sibling or leaves its parent's area;
// - every cell with text has its text drawn readable on its background (pixels).
//
// A failure names each control by its path of object names.

#include <QtTest>

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include <memory>

#include "console/analysis_window/frmDataAnalyse.h"
#include "console/netsetup_window/frmRavlon.h"
#include "console/widgets/AppFont.h"
#include "console/widgets/CutTextTips.h"
#include "tests/console/ConsoleRig.h"
#include "tests/console/DrawnCells.h"
#include "tests/console/NetsetupSimulator.h"
#include "tests/console/NetsetupTestSupport.h"
#include "tests/console/test_analysis_support.h"
#include "tests/support/OffscreenScreen.h"

namespace {

// Lists that grow with the data: they scroll by design.
const QStringList kGrowingLists = {"VSGridDEV", "vsData", "vsPos", "vsUnSureRecorded", "vsPosF1"};

// Columns of the analysis window's layout grids that hold frame text, longer than any
// column can be: drawn cut, whole in the tooltip (model columns: the fixed column is the
// vertical header).
const QList<QPair<QString, int>> kFrameTextColumns = {
    {"vsDatalayout1", 2}, {"vsDatalayout2", 0}, {"vsDatalayout2", 1}, {"vsDatalayout3", 5}};

// Controls placed over others on purpose: the orange strip of the set-up window lies
// under its network-card frame and the real-time check box.
const QList<QPair<QString, QString>> kDesignedOverlaps = {{"Label2", "fraNetCard"}, {"Label2", "chkHaveRT"}};

// The protected style-option fillers of the widgets.
struct PushAccess : QPushButton
{
    using QPushButton::initStyleOption;
};
// The using-declaration lifts the protected filler to public. Taking its address through the
// struct still gives a pointer to a member of QCheckBox, so it can be applied to a plain QCheckBox
// without a cast, and no CheckAccess object is ever made.
struct CheckAccess : QCheckBox
{
    using QCheckBox::initStyleOption;
};
struct RadioAccess : QRadioButton
{
    using QRadioButton::initStyleOption;
};
struct GroupAccess : QGroupBox
{
    using QGroupBox::initStyleOption;
};
struct LineAccess : QLineEdit
{
    using QLineEdit::initStyleOption;
};
struct ComboAccess : QComboBox
{
    using QComboBox::initStyleOption;
};
// The header's filler takes a section number as well as the option, unlike the others here;
// checkHeader() calls it for section 0.
struct HeaderAccess : QHeaderView
{
    using QHeaderView::initStyleOptionForIndex;
};

// A control without an object name is told by its class and at most 16 characters of its caption:
// an unnamed button reading 确定 becomes QPushButton「确定」.
QString describe(const QWidget *w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    QString text;
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        text = b->text();
    else if (auto *l = qobject_cast<const QLabel *>(w))
        text = l->text();
    else if (auto *g = qobject_cast<const QGroupBox *>(w))
        text = g->title();
    // Folds line breaks and runs of spaces, so that a fault stays on one line of the log.
    text = text.simplified();
    return QString::fromLatin1(w->metaObject()->className())
           + (text.isEmpty() ? QString() : QStringLiteral("「") + text.left(16) + QStringLiteral("」"));
}

// The control's path from its window, by object names.
QString pathOf(const QWidget *w)
{
    QStringList parts;
    // The walk ends at the window, which is included. Unnamed containers on the way are left out,
    // but the control itself and its window are always named: an unnamed label in an unnamed panel
    // of group box "g" in window "win" gives win/g/QLabel「…」.
    for (const QWidget *p = w; p; p = p->isWindow() ? nullptr : p->parentWidget())
        if (p == w || !p->objectName().isEmpty() || p->isWindow())
            parts.prepend(describe(p));
    return parts.join(QLatin1Char('/'));
}

QString sizeText(const QSize &s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// Walks the visible widget tree from a window down and collects every fault as text instead of
// stopping at the first, so one run lists all that is wrong. The window has to be shown and laid
// out beforehand, because geometry and visibility are read as they stand.
class Inspector
{
public:
    QStringList faults;

    // The window itself is not inspected, only what lies in it. Faults are appended, so a second
    // window inspected with the same object adds to the list.
    void inspectWindow(QWidget *window) { visit(window); }

private:
    void fault(const QWidget *w, const QString &what) { faults << pathOf(w) + QStringLiteral(": ") + what; }

    // Controls whose inner widgets visit() must not enter: the line edit of a date box or the
    // viewport of a grid belongs to the control and is judged by inspect() through its owner. A
    // QScrollArea is an exception among the scroll areas, since it holds ordinary controls that
    // need a visit of their own.
    static bool isLeafControl(const QWidget *w)
    {
        return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLabel *>(w)
               || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QComboBox *>(w)
               || qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTabBar *>(w)
               || qobject_cast<const QMenuBar *>(w) || qobject_cast<const QScrollBar *>(w)
               || (qobject_cast<const QAbstractScrollArea *>(w) && !qobject_cast<const QScrollArea *>(w));
    }

    // The children that stand side by side inside w, as the operator sees them.
    static QList<QWidget *> placedChildren(QWidget *w)
    {
        QList<QWidget *> out;
        // Only the page shown counts. The other pages are hidden and may never have been laid out,
        // so each tab needs its own run, as mainWindow() does.
        if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            if (tabs->currentWidget())
                out << tabs->currentWidget();
            return out;
        }
        if (auto *stack = qobject_cast<QStackedWidget *>(w)) {
            if (stack->currentWidget())
                out << stack->currentWidget();
            return out;
        }
        if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
            if (scroll->widget())
                out << scroll->widget();
            return out;
        }
        // menuBar() creates an empty bar where the window has none, so only the central widget has
        // to exist.
        if (auto *main = qobject_cast<QMainWindow *>(w)) {
            out << main->menuBar() << main->centralWidget();
            return out;
        }
        // children() also holds layouts, actions and other objects that are no widgets. Dialogs
        // parented to w are skipped because their geometry is in screen coordinates, not in those
        // of w.
        for (QObject *o : w->children()) {
            auto *c = qobject_cast<QWidget *>(o);
            if (c && !c->isWindow() && c->isVisible())
                out << c;
        }
        return out;
    }

    // Checks the placement of the children of w, then each child by its kind, then goes down into
    // those that are not leaf controls.
    void visit(QWidget *w)
    {
        const QList<QWidget *> children = placedChildren(w);
        // These containers put their page inside an internal viewport or stack, or arrange their
        // parts themselves. The child's geometry is then not relative to w in every case, so the
        // checks of placement and overlap are left out for them.
        const bool scrolled = qobject_cast<QScrollArea *>(w) || qobject_cast<QStackedWidget *>(w)
                              || qobject_cast<QTabWidget *>(w) || qobject_cast<QMainWindow *>(w);
        for (int i = 0; i < children.size(); ++i) {
            QWidget *c = children.at(i);
            // rect() and the child's geometry() are both in the coordinates of w. The second loop
            // starts after i, so a pair is compared once and reported once, against the earlier
            // child.
            if (!scrolled) {
                if (!w->rect().contains(c->geometry()))
                    fault(c, QStringLiteral("leaves its parent: %1 at %2,%3 in %4")
                                 .arg(sizeText(c->size())).arg(c->x()).arg(c->y()).arg(sizeText(w->size())));
                if (qobject_cast<QScrollArea *>(w) == nullptr)
                    for (int k = i + 1; k < children.size(); ++k)
                        checkOverlap(c, children.at(k));
            }
            inspect(c);
            if (!isLeafControl(c))
                visit(c);
        }
        // A scroll area: its contents have to fit, no scroll bar shows.
        if (auto *scroll = qobject_cast<QScrollArea *>(w))
            if (scroll->horizontalScrollBar()->isVisible() || scroll->verticalScrollBar()->isVisible())
                fault(w, QStringLiteral("its contents do not fit, it scrolls"));
    }

    void checkOverlap(QWidget *a, QWidget *b)
    {
        // Controls that merely touch pass: one at x 0 with width 10 covers columns 0 to 9, so a
        // neighbour at x 10 does not intersect it.
        if (!a->geometry().intersects(b->geometry()))
            return;
        // The names are tried both ways round, because the order of the children decides which of
        // the two arrives as a.
        for (const auto &[x, y] : kDesignedOverlaps)
            if ((a->objectName() == x && b->objectName() == y) || (a->objectName() == y && b->objectName() == x))
                return;
        const QRect both = a->geometry().intersected(b->geometry());
        fault(a, QStringLiteral("overlaps %1 by %2").arg(describe(b), sizeText(both.size())));
    }

    // Measures a one-line caption against the rectangle the style leaves for it. The height asked
    // for is that of the font even when the text is empty, so an empty combo box still has to be
    // high enough for a line.
    void needs(const QWidget *w, const QString &text, const QFontMetrics &fm, const QRect &room,
               const QString &where = QString())
    {
        // With TextShowMnemonic the ampersand that marks a shortcut key takes no width, as it is
        // not drawn.
        const QSize need = fm.size(Qt::TextShowMnemonic, text);
        if (need.width() > room.width() || fm.height() > room.height())
            fault(w, QStringLiteral("text \"%1\"%2 needs %3, has %4")
                         .arg(text, where, sizeText(QSize(need.width(), fm.height())), sizeText(room.size())));
    }

    // Picks the check by the control's class. Kinds without a branch, such as menu bars, scroll
    // bars and plain panels, are judged only by their placement in visit().
    void inspect(QWidget *w)
    {
        QStyle *style = w->style();
        const QFontMetrics fm = w->fontMetrics();
        if (auto *b = qobject_cast<QPushButton *>(w)) {
            // The option is filled by the widget itself, so the style works out the same rectangle
            // as when it paints the button with its present state, icon and font.
            QStyleOptionButton opt;
            (b->*(&PushAccess::initStyleOption))(&opt);
            // Blanks at either end of a caption are not counted, since losing them costs the
            // operator nothing.
            if (!b->text().isEmpty())
                needs(w, b->text().trimmed(), fm, style->subElementRect(QStyle::SE_PushButtonContents, &opt, b));
        } else if (auto *b = qobject_cast<QCheckBox *>(w)) {
            QStyleOptionButton opt;
            (b->*(&CheckAccess::initStyleOption))(&opt);
            // Checked before the caption and without regard to it, so a check box with no text
            // must still show its whole box.
            checkIndicator(w, style->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, b));
            if (!b->text().isEmpty())
                needs(w, b->text().trimmed(), fm, style->subElementRect(QStyle::SE_CheckBoxContents, &opt, b));
        } else if (auto *b = qobject_cast<QRadioButton *>(w)) {
            QStyleOptionButton opt;
            (b->*(&RadioAccess::initStyleOption))(&opt);
            checkIndicator(w, style->subElementRect(QStyle::SE_RadioButtonIndicator, &opt, b));
            if (!b->text().isEmpty())
                needs(w, b->text().trimmed(), fm, style->subElementRect(QStyle::SE_RadioButtonContents, &opt, b));
        } else if (auto *l = qobject_cast<QLabel *>(w)) {
            checkLabel(l);
        } else if (auto *g = qobject_cast<QGroupBox *>(w)) {
            if (!g->title().isEmpty()) {
                QStyleOptionGroupBox opt;
                (g->*(&GroupAccess::initStyleOption))(&opt);
                // The style places the title from the option's text and font metrics, so this
                // rectangle can itself reach beyond a narrow box; the second check below catches
                // that.
                const QRect label = style->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
                // Styles draw the title bold, in a rectangle as wide as its ink.
                QFont bold = g->font();
                bold.setBold(true);
                const int ink = QFontMetrics(bold).boundingRect(g->title()).width();
                if (ink > label.width() || fm.height() > label.height())
                    fault(w, QStringLiteral("title \"%1\" needs %2 wide, has %3").arg(g->title()).arg(ink).arg(label.width()));
                if (!g->rect().contains(label))
                    fault(w, QStringLiteral("title runs out of the box: %1 wide at %2 in %3")
                                 .arg(label.width()).arg(label.x()).arg(sizeText(g->size())));
            }
        } else if (auto *s = qobject_cast<QAbstractSpinBox *>(w)) {
            // The inner line edit is measured, but the fault is reported on the date or spin box,
            // whose object name says where to look.
            if (auto *edit = s->findChild<QLineEdit *>())
                checkLineEdit(w, edit, true);
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            // An editable combo box draws its text through a line edit, a fixed one through the
            // style; each is measured by the way it is drawn.
            if (c->lineEdit()) {
                checkLineEdit(w, c->lineEdit(), true);
            } else {
                QStyleOptionComboBox opt;
                (c->*(&ComboAccess::initStyleOption))(&opt);
                const QRect field = style->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
                // The field is narrowed by one pixel at each side before the comparison: a field
                // 80 wide offers 78 to the text.
                needs(w, c->currentText(), fm, field.adjusted(1, 0, -1, 0));
            }
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            // Typed text may be longer than its box and scroll there, so only the height of the
            // line is checked.
            checkLineEdit(w, e, false);
        } else if (auto *v = qobject_cast<QAbstractItemView *>(w)) {
            checkView(v);
        }
    }

    void checkIndicator(QWidget *w, const QRect &indicator)
    {
        if (!w->rect().contains(indicator))
            fault(w, QStringLiteral("its box is cut: %1 in %2").arg(sizeText(indicator.size()), sizeText(w->size())));
    }

    void checkLabel(QLabel *l)
    {
        // Text set to rich text is skipped because plain metrics would measure its markup as well.
        if (l->text().isEmpty() || l->textFormat() == Qt::RichText)
            return;
        // The label's margin lies inside its contents rectangle and has to be taken off on all
        // four sides.
        const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        if (l->wordWrap()) {
            // Wrapped text takes the width it is given and grows downwards, so the height at the
            // present width is the only thing that can run out.
            const int high = l->heightForWidth(l->width());
            if (high > l->height())
                fault(l, QStringLiteral("wrapped text \"%1\" needs %2 high, has %3").arg(l->text()).arg(high).arg(l->height()));
            return;
        }
        // Unlike needs(), this counts the height of all lines, because a label's text can hold
        // line breaks.
        const QSize need = l->fontMetrics().size(Qt::TextExpandTabs, l->text());
        if (need.width() > room.width() || need.height() > room.height())
            fault(l, QStringLiteral("text \"%1\" needs %2, has %3").arg(l->text(), sizeText(need), sizeText(room.size())));
    }

    // The text line of a text box: as high as the font, and with whole text where the box
    // shows a value the operator does not type (dates, list entries).
    void checkLineEdit(QWidget *owner, QLineEdit *e, bool wholeText)
    {
        QStyleOptionFrame opt;
        (e->*(&LineAccess::initStyleOption))(&opt);
        // The room for the text is what the style leaves inside the frame, less the margins set on
        // the line edit.
        QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
        r = r.marginsRemoved(e->textMargins());
        const QFontMetrics fm = e->fontMetrics();
        const QRect line = r.adjusted(2, 0, -2, 0); // the text box's own margin at each side
        if (r.height() < fm.height())
            fault(owner, QStringLiteral("text line needs %1 high, has %2").arg(fm.height()).arg(r.height()));
        // In any other echo mode the box does not draw text() as it is, so its width would say
        // nothing; it is measured as empty.
        const QString text = e->echoMode() == QLineEdit::Normal ? e->text() : QString();
        // One pixel more than the advance is asked for. With contents 100 wide, line is 96: a text
        // of 95 passes, one of 96 is reported.
        if (wholeText && fm.horizontalAdvance(text) + 1 > line.width())
            fault(owner, QStringLiteral("text \"%1\" needs %2 wide, has %3")
                             .arg(text).arg(fm.horizontalAdvance(text) + 1).arg(line.width()));
    }

    void checkView(QAbstractItemView *v)
    {
        // Comes before the return for growing lists, so their cells have to be readable too; the
        // checks of size and cut text below are for fixed grids only.
        checkContrast(v);
        if (kGrowingLists.contains(v->objectName()))
            return;
        QAbstractItemModel *m = v->model();
        const QRect port = v->viewport()->rect();
        if (auto *t = qobject_cast<QTableView *>(v)) {
            // A position below 0 means the view is scrolled past the row. The far edge may
            // coincide with the viewport's: in a viewport 100 high a row at 90 passes with 10
            // pixels and is reported with 11. Hidden rows and columns need no room.
            for (int r = 0; r < m->rowCount(); ++r)
                if (!t->isRowHidden(r) && (t->rowViewportPosition(r) < 0
                                           || t->rowViewportPosition(r) + t->rowHeight(r) > port.height()))
                    fault(v, QStringLiteral("row %1 is not in view (%2 high, %3 rows)").arg(r).arg(port.height()).arg(m->rowCount()));
            for (int c = 0; c < m->columnCount(); ++c)
                if (!t->isColumnHidden(c) && (t->columnViewportPosition(c) < 0
                                              || t->columnViewportPosition(c) + t->columnWidth(c) > port.width()))
                    fault(v, QStringLiteral("column %1 is not in view (%2 wide)").arg(c).arg(port.width()));
            // The fixed row and column of a grid are its headers and not cells of the model, so
            // the loop over the cells further down does not reach them.
            for (QHeaderView *h : {t->horizontalHeader(), t->verticalHeader()})
                if (h->isVisible())
                    checkHeader(v, h);
        } else {
            // Other views are treated as lists: the items of the first column have to lie wholly
            // inside the viewport.
            for (int r = 0; r < m->rowCount(); ++r) {
                const QRect cell = v->visualRect(m->index(r, 0));
                if (!port.contains(cell))
                    fault(v, QStringLiteral("item %1 is not in view").arg(r));
            }
        }
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c) {
                const QModelIndex i = m->index(r, c);
                // An empty result is taken to mean that the cell shows its whole text; otherwise
                // the result is the text offered for the tooltip.
                const QString whole = widgets::CutTextTips::cutText(v, i);
                // Cells of frame text may be cut, provided the tooltip gives the cell's full data.
                // In every other cell a cut is a fault in itself. The column here is the model's,
                // so it must match the numbering of the table above.
                if (kFrameTextColumns.contains({v->objectName(), c})) {
                    if (!whole.isEmpty() && whole != i.data().toString())
                        fault(v, QStringLiteral("cell %1,%2 offers \"%3\", not its whole text").arg(r).arg(c).arg(whole));
                } else if (!whole.isEmpty()) {
                    fault(v, QStringLiteral("cell %1,%2 \"%3\" is cut (%4 wide)")
                                 .arg(r).arg(c).arg(whole).arg(v->visualRect(i).width()));
                }
            }
    }

    void checkHeader(QAbstractItemView *v, QHeaderView *h)
    {
        for (int s = 0; s < h->count(); ++s) {
            const QString cut = widgets::CutTextTips::cutHeaderText(h, s);
            if (!cut.isEmpty())
                fault(v, QStringLiteral("header \"%1\" is cut (%2 wide)").arg(cut).arg(h->sectionSize(s)));
        }
        // The option below asks for section 0, which an empty header does not have.
        if (h->count() == 0)
            return;
        QStyleOptionHeader opt;
        (h->*(&HeaderAccess::initStyleOptionForIndex))(&opt, 0);
        // The label's rectangle is derived from opt.rect, so that is set to the area of one
        // section: its own width by the header's height in a horizontal header, the header's width
        // by its own height in a vertical one. Section 0 stands for the rest.
        opt.rect = h->orientation() == Qt::Horizontal ? QRect(0, 0, h->sectionSize(0), h->height())
                                                      : QRect(0, 0, h->width(), h->sectionSize(0));
        const QRect label = h->style()->subElementRect(QStyle::SE_HeaderLabel, &opt, h);
        if (label.height() < h->fontMetrics().height())
            fault(v, QStringLiteral("header labels are %1 high, the text line %2")
                         .arg(label.height()).arg(h->fontMetrics().height()));
    }

    // Each visible cell with text: its text drawn in a colour that stands out from its
    // background.
    void checkContrast(QAbstractItemView *v)
    {
        // The viewport is grabbed once, and each cell is then looked up in this picture; cells
        // scrolled out of it are passed over.
        const QImage image = v->viewport()->grab().toImage();
        QAbstractItemModel *m = v->model();
        // Counts only cells that hold text and are in view, so blank or hidden ones do not use up
        // the limit of 200 that keeps long lists quick.
        int checked = 0;
        for (int r = 0; r < m->rowCount() && checked < 200; ++r)
            for (int c = 0; c < m->columnCount() && checked < 200; ++c) {
                const QModelIndex i = m->index(r, c);
                if (i.data(Qt::DisplayRole).toString().trimmed().isEmpty())
                    continue;
                const DrawnCell cell = drawnCell(v, image, i);
                if (!cell.inView)
                    continue;
                ++checked;
                // A contrast of exactly 3.0 passes.
                if (cell.contrast < 3.0)
                    fault(v, QStringLiteral("cell %1,%2 \"%3\" unreadable: text %4 on %5")
                                 .arg(r).arg(c).arg(i.data().toString().left(20), cell.ink.name(), cell.back.name()));
            }
    }
};

} // namespace

// Each case builds one window on data of its own, brings it to the state to be judged, waits for
// that state and hands the window to expectDrawnWhole().
class TestWindowsDrawn : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // As the program does at start-up.
        QVERIFY(appfont::useChineseCapableFont());
    }

    // An empty inner name means that the outer tab has no tabs to choose inside it. The three
    // inner rows all open 卡片权限 first, which makes ten rows in all.
    void mainWindow_data()
    {
        QTest::addColumn<QString>("outer");
        QTest::addColumn<QString>("inner");
        for (const char *tab : {"设置时间", "刷卡记录", "设备控制与设置", "消费设置", "实时上报", "信息发布", "系统"})
            QTest::newRow(tab) << QString::fromUtf8(tab) << QString();
        // The row's name is built in a temporary that lives until the end of the statement;
        // newRow() keeps its own copy.
        for (const char *inner : {"Vemra专用", "标准版", "BIT位流水号版"})
            QTest::newRow(QByteArray("卡片权限/").append(inner).constData()) << QStringLiteral("卡片权限")
                                                                            << QString::fromUtf8(inner);
    }

    void mainWindow()
    {
        QFETCH(QString, outer);
        QFETCH(QString, inner);
        ConsoleRig rig(2);
        QVERIFY(rig.ok);
        frmPellix &w = rig.window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // A record's text longer than the message column.
        rig.grid().setTextMatrix(1, frmPellix::colMessage,
                                 QStringLiteral("端口错误：请点击【搜索设备】菜单，然后更改此设备的[PC端口]参数！")
                                     .repeated(2));
        // The grid counts its heading as row 0, the model does not: row 1 written above is row 0
        // here. This makes sure that the long text really is cut and that a tooltip is offered for
        // it.
        QVERIFY(!widgets::CutTextTips::cutText(&rig.grid(), rig.grid().model()->index(0, frmPellix::colMessage))
                     .isEmpty());
        auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("SSTabCtrl"));
        // A missing tab widget or caption fails here, so the wrong tab is never judged in its
        // place.
        QVERIFY(showTab(tabs, outer));
        if (!inner.isEmpty())
            QVERIFY(showTab(w.findChild<QTabWidget *>(QStringLiteral("Tab3")), inner));
        expectDrawnWhole(&w);
    }

    void analysisWindow_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("POS frame") << 0;
        QTest::newRow("access frame") << 1;
    }

    void analysisWindow()
    {
        QFETCH(int, row);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(OpenDB(dir.path()));
        ScriptedMessageBoxes boxes;
        analysis_test::Pos p;
        p.card = -1; // the widest card number
        // A negative amount of ten digits, to make the text of its cell long.
        p.accountFen = -2147483647;
        qint64 id = 0;
        // The POS frame goes in first and the access frame second; the row numbers of
        // analysisWindow_data() rely on this order.
        QVERIFY(InsertUDPReceive(analysis_test::posFrame(p), &id));
        QVERIFY(InsertUDPReceive(analysis_test::accessFrame(analysis_test::Access{}), &id));
        {
            // The inner block destroys the window before the database is closed below.
            frmDataAnalyse w(psettings::Settings(dir.path()));
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.OnFormActivate();
            auto *frames = w.findChild<QAbstractItemView *>(QStringLiteral("vsData"));
            QVERIFY(frames);
            frames->setCurrentIndex(frames->model()->index(row, 1));
            // The layout grid is filled some time after the selection, so its columns are awaited.
            // Their number, 11 for the POS frame and 7 for the access frame, then shows that the
            // intended frame was taken.
            QTRY_VERIFY(w.vsDatalayout4->cols() > 1);
            QCOMPARE(w.vsDatalayout4->cols(), row == 0 ? 11 : 7);
            expectDrawnWhole(&w);
        }
        ProgramDB().close();
    }

    void setupWindow()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(OpenDB(dir.path()));
        ScriptedMessageBoxes boxes;
        FakeTerminal term;
        QVERIFY(term.isBound());
        Simulator sim{term};
        const QString mac = QStringLiteral("00A1B2C3D4E5");
        sim.terminals[mac] = SimTerminal{mac};
        RavlonOptions opts;
        keepSetupWindowOnLoopback(opts);
        // Set after the loopback helper, so that the simulated terminal's address and port stand
        // whatever the helper filled in.
        opts.broadcastIP = term.ip();
        opts.terminalPort = term.port();
        {
            frmRavlon w(psettings::Settings(dir.path()), opts);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.chkHaveRT->setChecked(true);
            // The loopback card, chosen: the search starts.
            w.cmbNetCards->addItem(QStringLiteral("127.0.0.1"));
            // The entry just added is the last one, whatever cards the machine has: with two found
            // before it, index 2 is chosen.
            w.cmbNetCards->setCurrentIndex(w.cmbNetCards->count() - 1);
            // Two rows are the heading and the one simulated terminal, which shows that the search
            // has its answer.
            QTRY_COMPARE(w.VSGridDEV->rows(), 2);
            w.VSGridDEV->setRow(1);
            // Choosing the row has the terminal's parameters read. The sheet is judged only once
            // that is done, and the cell compared next shows that it holds values and is not
            // blank.
            QTRY_VERIFY(w.blnReadDone);
            QCOMPARE(w.vsgDEV->textMatrix(7, 1), QStringLiteral("20010"));
            expectDrawnWhole(&w);
        }
        ProgramDB().close();
    }

private:
    // The null check is part of the loop condition, so a null tab widget simply gives false.
    static bool showTab(QTabWidget *tabs, const QString &text)
    {
        for (int i = 0; tabs && i < tabs->count(); ++i)
            if (tabs->tabText(i) == text) {
                tabs->setCurrentIndex(i);
                // Lets the new page be shown and laid out before anything on it is measured.
                QCoreApplication::processEvents();
                return true;
            }
        return false;
    }

    // QVERIFY2 leaves only this helper when it fails; the calling test goes on, so the database is
    // still closed there.
    static void expectDrawnWhole(QWidget *w)
    {
        QCoreApplication::processEvents();
        Inspector inspector;
        inspector.inspectWindow(w);
        // The failure message below carries just the count, so each fault is logged first. The
        // "%s" keeps percent signs in captions from being read as a format.
        for (const QString &f : inspector.faults)
            qWarning("%s", qPrintable(f));
        QVERIFY2(inspector.faults.isEmpty(),
                 qPrintable(QStringLiteral("%1 controls not drawn whole (listed above)").arg(inspector.faults.size())));
    }
};

// Written out instead of using QTEST_MAIN, because the screen has to be set up before QApplication
// loads the platform. The directory is declared first and so outlives the application.
int main(int argc, char *argv[])
{
    // A screen as small as the console runs on.
    QTemporaryDir dir;
    if (!testscreen::useOffscreenScreen(dir, 1366, 768))
        return 1;
    QApplication app(argc, argv);
    TestWindowsDrawn t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "test_windows_drawn.moc"
