// The main window's resize rules on a screen of known size: a maximise request never keeps
// the window maximised. The application font draws the window's texts.

#include <QtTest>

#include <QAbstractButton>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>

#include "console/widgets/AppFont.h"

#include "tests/console/ConsoleRig.h"
#include "tests/support/OffscreenScreen.h"

class TestCoreLayout : public QObject
{
    Q_OBJECT
private slots:
    void maximiseBecomesTallNormalWindow();
    void applicationFontDrawsTheWindowsTexts();
};

void TestCoreLayout::maximiseBecomesTallNormalWindow()
{
    // The screen is 12000 twips (800 pixels) high.
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(avail.height(), 800);
    ConsoleRig rig(1);
    frmPellix &w = rig.window();
    w.move(40, 60);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.height(), 10110 / 15);
    FlexGrid &grid = rig.grid();
    const int gridBefore = grid.height();
    w.showMaximized();
    QTRY_VERIFY(!(w.windowState() & Qt::WindowMaximized));
    QCOMPARE(w.width(), 15600 / 15);
    // 800 less the 500 twips gap, at the top of the screen.
    QTRY_COMPARE(w.height(), 800 - 500 / 15);
    QCOMPARE(w.y(), avail.top());
    QTRY_COMPARE(grid.height() - gridBefore, w.height() - 10110 / 15);
}

void TestCoreLayout::applicationFontDrawsTheWindowsTexts()
{
    // What the program does at start-up; on a machine without a font that has the
    // Chinese characters every text below would be empty boxes.
    QVERIFY(appfont::useChineseCapableFont());
    ConsoleRig rig(1);
    frmPellix &w = rig.window();
    QString missing;
    auto check = [&missing](const QFont &font, const QStringList &texts) {
        for (const QChar c : appfont::missingCharacters(font, texts))
            if (!missing.contains(c))
                missing += c;
    };

    QStringList menus;
    QList<QAction *> actions = w.menuBar()->actions();
    while (!actions.isEmpty()) {
        QAction *a = actions.takeFirst();
        menus << a->text();
        if (a->menu())
            actions << a->menu()->actions();
    }
    QVERIFY(menus.contains(QStringLiteral("搜索设备")));
    check(w.menuBar()->font(), menus);

    int tabs = 0;
    for (QTabWidget *t : w.findChildren<QTabWidget *>()) {
        QStringList texts;
        for (int i = 0; i < t->count(); ++i)
            texts << t->tabText(i);
        tabs += t->count();
        check(t->tabBar()->font(), texts);
    }
    QVERIFY(tabs >= 8);

    int buttons = 0;
    for (QAbstractButton *b : w.findChildren<QAbstractButton *>()) {
        ++buttons;
        check(b->font(), {b->text()});
    }
    QVERIFY(buttons > 50);
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("cannot draw: ") + missing));
}

int main(int argc, char *argv[])
{
    // A screen of the size the resize rules are checked against.
    QTemporaryDir dir;
    if (!testscreen::useOffscreenScreen(dir, 1200, 800))
        return 1;
    QApplication app(argc, argv);
    TestCoreLayout t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "test_core_layout.moc"
