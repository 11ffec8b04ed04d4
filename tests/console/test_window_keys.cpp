// The console worked from the keyboard, with no window manager (the offscreen platform has
// none): Escape and Alt+F4 out of the set-up and the analysis window by their close path,
// Tab from control to control with each grid one stop, F10 and Alt into the main window's
// menu bar, and Qt's standard buttons in Chinese.
//
// Keys go in through the window as the window system delivers them: to the control that
// has the focus, through the shortcut handling, and up to the window when the control
// leaves them.

#include <QtTest>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include "console/netsetup_window/frmRavlon.h"
#include "console/widgets/AppFont.h"
#include "console/widgets/QtTranslation.h"
#include "setup_control/uCorvane.h"
#include "tests/console/ConsoleRig.h"
#include "tests/console/NetsetupTestSupport.h"

namespace {

bool showActive(QWidget *w)
{
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// A key pressed and released on the keyboard while `w`'s window is the active one.
void key(QWidget *w, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(w->window()->windowHandle(), k, mods);
}

// Alt pressed and released alone.
void altAlone(QWidget *w)
{
    QWindow *win = w->window()->windowHandle();
    QTest::keyPress(win, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(win, Qt::Key_Alt, Qt::NoModifier);
}

// The columns of `after` whose pixels differ from `before` (same size): where something
// was drawn that the other picture lacks.
QPair<int, int> changedColumns(const QImage &before, const QImage &after)
{
    int first = -1, last = -1;
    for (int x = 0; x < after.width(); ++x)
        for (int y = 0; y < after.height(); ++y)
            if (after.pixel(x, y) != before.pixel(x, y)) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

// Presses Escape on the next modal box as soon as it is shown.
void escapeNextBox()
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box || !box->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
    });
    poll->start();
}

} // namespace

class TestWindowKeys : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void closeKeysLeaveSetupWindowForTheMainWindow_data();
    void closeKeysLeaveSetupWindowForTheMainWindow();
    void escapeClosesAnalysisWindowAndEndsItsAnalysis_data();
    void escapeClosesAnalysisWindowAndEndsItsAnalysis();
    void tabTakesEachGridAsOneStop();
    void menuBarOpensFromTheKeyboard_data();
    void menuBarOpensFromTheKeyboard();
    void keyboardComesBackAfterAMessageBox_data();
    void keyboardComesBackAfterAMessageBox();
    void standardButtonsReadChinese();

private:
    QStringList m_flushed; // cards whose neighbour cache the set-up window flushed on closing
};

void TestWindowKeys::init()
{
    appfont::useChineseCapableFont();
    RavlonOptions &opts = frmRavlon::defaultOptions();
    keepSetupWindowOnLoopback(opts);
    m_flushed.clear();
    opts.flushNeighbours = [this](const QString &card) { m_flushed << card; };
}

// A failed case leaves no window behind for the next one.
void TestWindowKeys::cleanup()
{
    for (frmRavlon *w : ConsoleRig::topLevel<frmRavlon>())
        delete w; // brings up a main window
    for (frmDataAnalyse *w : ConsoleRig::topLevel<frmDataAnalyse>())
        delete w;
    for (frmPellix *w : ConsoleRig::topLevel<frmPellix>())
        delete w;
}

void TestWindowKeys::closeKeysLeaveSetupWindowForTheMainWindow_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Escape in the card box") << "cmbNetCards" << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("Escape on a button") << "cmdSetIP" << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("Escape in the sheet") << "vsgDEV" << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("Alt+F4 in the sheet") << "vsgDEV" << int(Qt::Key_F4) << int(Qt::AltModifier);
}

// The set-up window has no title bar without a window manager: the key closes it by the
// close box's path (the neighbour cache is flushed, the socket released), and the main
// window comes back, loaded and activated afresh.
void TestWindowKeys::closeKeysLeaveSetupWindowForTheMainWindow()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);

    ConsoleRig rig(1);
    QVERIFY(rig.ok);
    QVERIFY(showActive(rig.win));
    QVERIFY(rig.trigger(QStringLiteral("menuSearchDEV")));
    ConsoleRig::flushDeletes();
    QVERIFY(!rig.win);
    QCOMPARE(ConsoleRig::topLevel<frmRavlon>().size(), 1);
    QPointer<frmRavlon> setup = ConsoleRig::topLevel<frmRavlon>().at(0);
    QVERIFY(QTest::qWaitForWindowActive(setup)); // it has the keyboard
    // The loopback card chosen: the window's control is bound, as after any search.
    setup->cmbNetCards->addItem(QStringLiteral("127.0.0.1"));
    setup->cmbNetCards->setCurrentIndex(setup->cmbNetCards->count() - 1);
    const int setupPort = setup->Corvane->sockLocalPort().toInt();
    QVERIFY(setupPort != 0);

    QWidget *target = setup->findChild<QWidget *>(focus);
    QVERIFY(target);
    target->setFocus(Qt::OtherFocusReason);
    QVERIFY(target->hasFocus() || target->isAncestorOf(QApplication::focusWidget()));
    ::key(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    ConsoleRig::flushDeletes();

    QVERIFY(!setup);
    QCOMPARE(m_flushed, QStringList{QStringLiteral("127.0.0.1")});
    {
        QUdpSocket s;
        QVERIFY(s.bind(QHostAddress(QStringLiteral("127.0.0.1")), quint16(setupPort)));
    }
    const QList<frmPellix *> mains = ConsoleRig::topLevel<frmPellix>();
    QCOMPARE(mains.size(), 1);
    rig.win = mains.at(0);
    QVERIFY(QTest::qWaitForWindowActive(rig.win));
    QCOMPARE(rig.grid().rows(), 2);
    QCOMPARE(rig.cell(1, frmPellix::colMAC), ConsoleRig::macFor(1));
    QCOMPARE(rig.ctl(1)->sockLocalPort().toInt(), rig.pcPorts.at(0));
}

void TestWindowKeys::escapeClosesAnalysisWindowAndEndsItsAnalysis_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Escape in the frame list") << "vsData" << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("Escape in a date box") << "DTPicker1_0" << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("Alt+F4 in the detail box") << "txtDataEx" << int(Qt::Key_F4) << int(Qt::AltModifier);
}

// Closing the analysis window (it goes when closed) ends a running analysis; the main
// window stays and has the keyboard again.
void TestWindowKeys::escapeClosesAnalysisWindowAndEndsItsAnalysis()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);

    ConsoleRig rig(1);
    QVERIFY(rig.ok);
    for (int i = 0; i < 30; ++i)
        QVERIFY(InsertUDPReceive(QStringLiteral("not a frame %1").arg(i)));
    QVERIFY(showActive(rig.win));
    QVERIFY(rig.click(QStringLiteral("cmdDataAnalyse")));
    QPointer<frmDataAnalyse> a = ConsoleRig::analysisWindow();
    QVERIFY(a);
    QVERIFY(showActive(a));
    QTRY_COMPARE(a->vsData->rows(), 31);
    QVERIFY(a->AnalyseRecords(QString(), QString()));
    QVERIFY(a->analysing());

    QWidget *target = a->findChild<QWidget *>(focus);
    QVERIFY(target);
    target->setFocus(Qt::OtherFocusReason);
    QVERIFY(target->hasFocus() || target->isAncestorOf(QApplication::focusWidget()));
    // Whether the analysis still ran when the window was hidden, after its closeEvent.
    struct HideSpy : QObject
    {
        frmDataAnalyse *w = nullptr;
        int hidden = 0;
        bool analysing = true;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (o == w && e->type() == QEvent::Hide) {
                ++hidden;
                analysing = w->analysing();
            }
            return false;
        }
    } spy;
    spy.w = a;
    a->installEventFilter(&spy);
    ::key(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    ConsoleRig::flushDeletes();
    QVERIFY(!a);
    QCOMPARE(spy.hidden, 1);
    QVERIFY(!spy.analysing);
    QVERIFY(rig.win);
    QVERIFY(QTest::qWaitForWindowActive(rig.win)); // the keyboard is back on the main window
}

// Tab leaves a grid at once and goes on to the command buttons; the arrow keys move the
// current cell inside the grid; Shift+Tab comes back to the grid in one press.
void TestWindowKeys::tabTakesEachGridAsOneStop()
{
    ConsoleRig rig(2);
    QVERIFY(rig.ok);
    frmPellix &w = rig.window();
    QVERIFY(showActive(&w));
    FlexGrid &grid = rig.grid();
    grid.setFocus(Qt::TabFocusReason);
    QVERIFY(grid.hasFocus());
    grid.setCurrentCell(0, 0);

    key(&grid, Qt::Key_Down);
    QCOMPARE(grid.row(), 2);
    key(&grid, Qt::Key_Right);
    QCOMPARE(grid.col(), 1);
    QVERIFY(grid.hasFocus());

    key(&grid, Qt::Key_Tab);
    QWidget *next = QApplication::focusWidget();
    QVERIFY(next);
    QVERIFY2(next != &grid && !grid.isAncestorOf(next), next ? next->metaObject()->className() : "");
    QCOMPARE(grid.row(), 2); // the grid's own cell stays where it was
    QCOMPARE(grid.col(), 1);

    key(next, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(grid.hasFocus());
    key(&grid, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), next);

    // One round of Tab from the grid: the tabs, the controls of the tab shown with all its
    // command buttons, the hint line, and back to the grid; each control once.
    auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("SSTabCtrl"));
    QVERIFY(tabs);
    QList<QWidget *> round{next};
    for (int press = 0; press < 40 && !grid.hasFocus(); ++press) {
        key(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *f = QApplication::focusWidget();
        QVERIFY(f);
        if (f == &grid)
            break;
        QVERIFY2(!round.contains(f), qPrintable(f->objectName())); // never stuck in one control
        round << f;
    }
    QVERIFY2(grid.hasFocus(), "Tab never came back to the grid");
    QCOMPARE(round.first(), tabs->tabBar());
    QCOMPARE(round.last(), w.findChild<QWidget *>(QStringLiteral("txtMsg")));
    int buttons = 0;
    for (QPushButton *b : tabs->currentWidget()->findChildren<QPushButton *>()) {
        if (!b->isVisible() || !b->isEnabled())
            continue;
        ++buttons;
        QVERIFY2(round.contains(b), qPrintable(b->text()));
    }
    QVERIFY(buttons > 0);
}

void TestWindowKeys::menuBarOpensFromTheKeyboard_data()
{
    QTest::addColumn<bool>("alt");
    QTest::newRow("F10") << false;
    QTest::newRow("Alt alone") << true;
}

// The key highlights the first menu; arrows move along the bar and open "删除设备";
// Escape closes the menu, then leaves the bar and gives the focus back to the grid. The
// key pressed again leaves the bar as well.
void TestWindowKeys::menuBarOpensFromTheKeyboard()
{
    QFETCH(bool, alt);
    ConsoleRig rig(1);
    QVERIFY(rig.ok);
    frmPellix &w = rig.window();
    QVERIFY(showActive(&w));
    QMenuBar *bar = w.menuBar();
    auto *search = w.findChild<QAction *>(QStringLiteral("menuSearchDEV"));
    auto *del = w.findChild<QMenu *>(QStringLiteral("mDEL"));
    QVERIFY(search && del);
    FlexGrid &grid = rig.grid();
    grid.setFocus(Qt::OtherFocusReason);
    QVERIFY(grid.hasFocus());
    const QImage plain = bar->grab().toImage();

    auto open = [&] {
        if (alt)
            altAlone(&grid);
        else
            key(QApplication::focusWidget(), Qt::Key_F10);
    };
    open();
    QCOMPARE(bar->activeAction(), search);
    QVERIFY(bar->hasFocus());
    // The highlight is drawn over the first entry.
    const QRect first = bar->actionGeometry(search);
    const QPair<int, int> lit = changedColumns(plain, bar->grab().toImage());
    QVERIFY2(lit.first >= 0, "nothing drawn for the highlight");
    QVERIFY(first.contains(lit.first, first.center().y()));
    QVERIFY(first.contains(lit.second, first.center().y()));

    key(bar, Qt::Key_Right);
    QCOMPARE(bar->activeAction(), del->menuAction());
    key(bar, Qt::Key_Down);
    QTRY_VERIFY(del->isVisible());
    QVERIFY(del->activeAction());
    QCOMPARE(del->activeAction()->objectName(), QStringLiteral("menuDelDEV"));

    key(del, Qt::Key_Escape);
    QTRY_VERIFY(!del->isVisible());
    key(bar, Qt::Key_Escape);
    QCOMPARE(bar->activeAction(), nullptr);
    QVERIFY(grid.hasFocus());

    // Pressed twice: in and out again.
    open();
    QCOMPARE(bar->activeAction(), search);
    open();
    QCOMPARE(bar->activeAction(), nullptr);
    QVERIFY(grid.hasFocus());
    QCOMPARE(rig.boxes.count(), 0); // nothing was chosen
}

void TestWindowKeys::keyboardComesBackAfterAMessageBox_data()
{
    QTest::addColumn<bool>("question");
    QTest::addColumn<bool>("fromAnalysis"); // the analysis window has the keyboard
    QTest::newRow("OK/Cancel") << true << false;
    QTest::newRow("OK only") << false << false;
    QTest::newRow("over the main window, from the analysis window") << true << true;
}

// Without a window manager nobody gives the keyboard back when a box closes: the window
// that had it takes it back, so the keys go on reaching its controls.
void TestWindowKeys::keyboardComesBackAfterAMessageBox()
{
    QFETCH(bool, question);
    QFETCH(bool, fromAnalysis);
    ConsoleRig rig(1);
    QVERIFY(rig.ok);
    frmPellix &w = rig.window();
    QVERIFY(showActive(&w));
    FlexGrid &grid = rig.grid();
    grid.setFocus(Qt::OtherFocusReason);
    QPointer<frmDataAnalyse> a;
    if (fromAnalysis) {
        QVERIFY(rig.click(QStringLiteral("cmdDataAnalyse")));
        a = ConsoleRig::analysisWindow();
        QVERIFY(a && showActive(a));
    }

    QtMessageBoxes boxes;
    escapeNextBox();
    if (question)
        QVERIFY(!boxes.askOkCancel(&w, QStringLiteral("操作提示"), QStringLiteral("是否要继续操作？"),
                                   MessageBoxes::Icon::Warning));
    else
        boxes.inform(&w, QStringLiteral("操作提示"), QStringLiteral("请首先在网格中选中要删除的设备。"),
                     MessageBoxes::Icon::Warning);

    if (fromAnalysis) {
        QVERIFY(QTest::qWaitForWindowActive(a));
        key(a, Qt::Key_Escape); // it takes keys: it closes
        QTRY_VERIFY(!a);
    } else {
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(grid.hasFocus());
        key(&grid, Qt::Key_F10);
        QCOMPARE(w.menuBar()->activeAction(), w.findChild<QAction *>(QStringLiteral("menuSearchDEV")));
    }
}

// After the start-up's translation, a confirmation box draws 确定 and 取消 on its buttons:
// the drawn text is as wide as the Chinese words, not as "OK" or "Cancel", and fits.
void TestWindowKeys::standardButtonsReadChinese()
{
    QVERIFY(qttranslation::useChineseQtTexts());
    QVERIFY(qttranslation::useChineseQtTexts()); // once is enough; again is harmless

    QMessageBox box(QMessageBox::Warning, QStringLiteral("操作提示"), QStringLiteral("是否要继续操作？"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const struct
    {
        QMessageBox::StandardButton which;
        QString chinese, english;
    } cases[] = {{QMessageBox::Ok, QStringLiteral("确定"), QStringLiteral("OK")},
                 {QMessageBox::Cancel, QStringLiteral("取消"), QStringLiteral("Cancel")}};
    for (const auto &c : cases) {
        QAbstractButton *b = box.button(c.which);
        QVERIFY(b);
        QCOMPARE(b->text(), c.chinese);
        QCOMPARE(appfont::missingCharacters(b->font(), {c.chinese}), QString());

        const QImage drawn = b->grab().toImage();
        b->setText(QString());
        const QImage blank = b->grab().toImage();
        b->setText(c.chinese);
        const QPair<int, int> text = changedColumns(blank, drawn);
        QVERIFY2(text.first > 0 && text.second < b->width() - 1, qPrintable(c.chinese));
        const int width = text.second - text.first + 1;
        const QFontMetrics fm(b->font());
        const int chineseWidth = fm.horizontalAdvance(c.chinese);
        QVERIFY2(qAbs(width - chineseWidth) <= 3,
                 qPrintable(QStringLiteral("%1: drawn %2 px, text %3 px").arg(c.chinese).arg(width).arg(chineseWidth)));
        QVERIFY(qAbs(width - fm.horizontalAdvance(c.english)) > 3);
    }
}

QTEST_MAIN(TestWindowKeys)
#include "test_window_keys.moc"
