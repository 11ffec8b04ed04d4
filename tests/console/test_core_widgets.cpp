// The shared widget helpers: the grid addressed by row and column with its header row and
// column, Boolean cells, row data, saving; the scripted message boxes; number fields and
// masks.

#include <QtTest>

#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QListView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolTip>

#include <memory>

#include "console/widgets/CutTextTips.h"
#include "console/widgets/FlexGrid.h"
#include "console/widgets/Inputs.h"
#include "console/widgets/MessageBoxes.h"
#include "tests/console/DrawnCells.h"

// Exercises the shared console widgets through their public calls, and where drawing matters,
// through what they paint or pop up. Each test builds its own grid, view or field, so the tests
// depend on no order between them. Three of them are fed by a _data function that runs first and
// supplies one set of values per run. Grid calls count rows and columns with the headers included,
// while the Qt calls used beside them count data cells from zero; many checks compare the two. The
// process-wide state touched is the current message boxes and the visible tooltip, both put back
// at the end of their tests.
class TestCoreWidgets : public QObject
{
    Q_OBJECT
private slots:
    void fixedRowAndColumnAreHeaders();
    void booleanCells_data();
    void booleanCells();
    void rowDataTravelsWithItsRow();
    void addItemFillsFromColumnZero();
    void outOfRangeCellsAreHarmless();
    void saveGridWritesEveryRow();
    void invalidColourDrawsTheGridsOwn();
    void cutTextIsTheTooltip_data();
    void cutTextIsTheTooltip();
    void scriptedBoxesAnswerInOrder();
    void wholeNumber_data();
    void wholeNumber();
    void maskKeepsLiterals();
};

// With one fixed row and one fixed column, grid position (4, 3) is item (3, 2) of the Qt table,
// and row 0 and column 0 are its headers.
void TestCoreWidgets::fixedRowAndColumnAreHeaders()
{
    FlexGrid g;
    g.setFixedRows(1);
    g.setFixedCols(1);
    // The counts include the fixed row and column, so 9 by 9 leaves 8 by 8 data cells for Qt.
    g.setCols(9);
    g.setRows(9);
    QCOMPARE(g.rowCount(), 8);
    QCOMPARE(g.columnCount(), 8);
    g.setTextMatrix(0, 3, QStringLiteral("2"));
    g.setTextMatrix(4, 0, QStringLiteral("3"));
    // A Qt table has no header item for the corner, so the grid must keep this text itself; it can
    // only be checked through textMatrix().
    g.setTextMatrix(0, 0, QStringLiteral("corner"));
    g.setTextMatrix(4, 3, QStringLiteral("cell"));
    QCOMPARE(g.horizontalHeaderItem(2)->text(), QStringLiteral("2"));
    QCOMPARE(g.verticalHeaderItem(3)->text(), QStringLiteral("3"));
    QCOMPARE(g.item(3, 2)->text(), QStringLiteral("cell"));
    QCOMPARE(g.textMatrix(0, 0), QStringLiteral("corner"));
    QCOMPARE(g.textMatrix(4, 3), QStringLiteral("cell"));

    g.setCellForeColor(4, 3, kColorRed);
    // The colour number has red in its lowest byte, then green, then blue: 0xFFFF is red 255,
    // green 255, blue 0, which is yellow.
    g.setCellBackColor(4, 3, FlexGrid::vbColor(0xFFFF));
    QCOMPARE(g.cellForeColor(4, 3), QColor(255, 0, 0));
    QCOMPARE(g.cellBackColor(4, 3), QColor(255, 255, 0));
    // A cell whose colour was never set reports an invalid colour, not black or the palette's
    // colour.
    QVERIFY(!g.cellForeColor(5, 5).isValid());
    QCOMPARE(kColorBlue, QColor(0, 0, 255));

    // This is Qt's own zero-based call, so row() and col() answer with one more each. setRow()
    // goes the other way: grid row 1 is Qt row 0.
    g.setCurrentCell(3, 2);
    QCOMPARE(g.row(), 4);
    QCOMPARE(g.col(), 3);
    g.setRow(1);
    QCOMPARE(g.currentRow(), 0);
}

void TestCoreWidgets::booleanCells_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("read");
    QTest::newRow("True") << "True" << "True";
    QTest::newRow("true") << "true" << "True";
    QTest::newRow("-1") << "-1" << "True";
    QTest::newRow("1") << "1" << "True";
    QTest::newRow("False") << "False" << "False";
    QTest::newRow("0") << "0" << "False";
    QTest::newRow("empty") << "" << "False";
}

// Whatever spelling is written, reading gives exactly "True" or "False", and the check mark
// agrees. No fixed rows or columns are set here, and grid cell (1, 1) is item (0, 1): a new grid
// has one header row and no header column.
void TestCoreWidgets::booleanCells()
{
    QFETCH(QString, written);
    QFETCH(QString, read);
    FlexGrid g;
    g.setCols(3);
    g.setRows(2);
    g.setColDataType(1, FlexGrid::DataType::Boolean);
    g.setTextMatrix(1, 1, written);
    QCOMPARE(g.textMatrix(1, 1), read);
    QCOMPARE(g.item(0, 1)->checkState(), read == QLatin1String("True") ? Qt::Checked : Qt::Unchecked);
    // Not editable: the operator cannot tick it directly.
    QVERIFY(!(g.item(0, 1)->flags() & Qt::ItemIsUserCheckable));
    // Changing the setting later must also reach cells that already exist, not only those made
    // afterwards.
    g.setEditable(true);
    QVERIFY(g.item(0, 1)->flags() & Qt::ItemIsUserCheckable);
}

// Row data belongs to the row, not to its number. Removing row 2 moves "c" up from 3 to 2 and its
// 30 goes with it; data kept by number would read 20 there.
void TestCoreWidgets::rowDataTravelsWithItsRow()
{
    FlexGrid g;
    g.setCols(2);
    g.addItem(QStringLiteral("a"));
    g.addItem(QStringLiteral("b"));
    g.addItem(QStringLiteral("c"));
    g.setRowData(2, 20);
    g.setRowData(3, 30);
    g.removeItem(2);
    QCOMPARE(g.rows(), 3);
    QCOMPARE(g.textMatrix(2, 0), QStringLiteral("c"));
    QCOMPARE(g.rowData(2).toInt(), 30);
    QVERIFY(!g.rowData(1).isValid());
    // Clearing leaves the header row, so the count falls to 1 and not to 0.
    g.clearRows();
    QCOMPARE(g.rows(), 1);
}

void TestCoreWidgets::addItemFillsFromColumnZero()
{
    FlexGrid g;
    g.setCols(4);
    g.setColDataType(3, FlexGrid::DataType::Boolean);
    // Tabs separate the cells, starting at column 0. The empty third field keeps its place, so
    // "True" still reaches column 3, and the fifth field has no column to go to. The return value
    // is the grid row, 1 being the first below the header.
    const int r = g.addItem(QStringLiteral("x\ty\t\tTrue\textra"));
    QCOMPARE(r, 1);
    QCOMPARE(g.textMatrix(1, 0), QStringLiteral("x"));
    QCOMPARE(g.textMatrix(1, 1), QStringLiteral("y"));
    QCOMPARE(g.textMatrix(1, 2), QString());
    QCOMPARE(g.textMatrix(1, 3), QStringLiteral("True"));
    // Inserting at row 1 pushes the earlier row down to 2. The new line has a single field, so its
    // Boolean cell reads "False" rather than empty.
    QCOMPARE(g.addItem(QStringLiteral("first"), 1), 1);
    QCOMPARE(g.textMatrix(2, 0), QStringLiteral("x"));
    QCOMPARE(g.textMatrix(1, 3), QStringLiteral("False"));
}

// The grid has rows 0 and 1 and columns 0 and 1. Writes beyond them, negative ones included, are
// dropped without making the grid larger, and reads give an empty text or an invalid value.
void TestCoreWidgets::outOfRangeCellsAreHarmless()
{
    FlexGrid g;
    g.setCols(2);
    g.setRows(2);
    g.setTextMatrix(5, 0, QStringLiteral("x"));
    g.setTextMatrix(1, -1, QStringLiteral("x"));
    g.setCellForeColor(9, 9, kColorRed);
    g.setRowData(7, 1);
    QCOMPARE(g.textMatrix(5, 0), QString());
    QCOMPARE(g.textMatrix(-1, 0), QString());
    QVERIFY(!g.rowData(7).isValid());
    QCOMPARE(g.rows(), 2);
}

// The header row is saved too, in UTF-8 with CR LF line ends. The third heading is empty but keeps
// its separator, hence the comma at the end of the first line. A field holding the separator or a
// quote is put in quotes and its quotes are doubled: q"t becomes "q""t".
void TestCoreWidgets::saveGridWritesEveryRow()
{
    QTemporaryDir dir;
    FlexGrid g;
    g.setCols(3);
    g.setTextMatrix(0, 0, QStringLiteral("MAC"));
    g.setTextMatrix(0, 1, QStringLiteral("名称"));
    g.addItem(QStringLiteral("A1\tx,y\tq\"t"));
    const QString path = dir.filePath(QStringLiteral("grid.txt"));
    QVERIFY(g.saveGrid(path, QLatin1Char(',')));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()),
             QStringLiteral("MAC,名称,\r\nA1,\"x,y\",\"q\"\"t\"\r\n"));
    QString why;
    // The folders in this path don't exist, so saving must fail, return false and give a reason in
    // the last argument.
    QVERIFY(!g.saveGrid(dir.filePath(QStringLiteral("no/such/dir/g.txt")), QLatin1Char('\t'), &why));
    QVERIFY(!why.isEmpty());
}

void TestCoreWidgets::invalidColourDrawsTheGridsOwn()
{
    // A colour set back to "none" is the grid's own again, on screen too: not black.
    FlexGrid g;
    g.setCols(2);
    g.setRows(3);
    g.resize(200, 100);
    for (int r = 1; r <= 2; ++r) {
        g.setTextMatrix(r, 1, QStringLiteral("10.0.0.%1").arg(r));
        g.setCellBackColor(r, 1, FlexGrid::vbColor(0xFFFF));
        g.setCellForeColor(r, 1, kColorRed);
    }
    // Only row 2 loses its colours. Row 1 keeps them and shows that the picture really does
    // reflect cell colours.
    g.setCellBackColor(2, 1, QColor());
    g.setCellForeColor(2, 1, QColor());
    QVERIFY(!g.cellBackColor(2, 1).isValid());
    QVERIFY(!g.cellForeColor(2, 1).isValid());
    // The stored colours were checked above; from here on the painted pixels are compared, which
    // also catches an invalid colour being painted as black.
    const QImage image = g.viewport()->grab().toImage();
    const DrawnCell yellow = drawnCell(&g, image, g.model()->index(0, 1));
    QCOMPARE(yellow.back, QColor(255, 255, 0));
    QCOMPARE(yellow.ink, QColor(255, 0, 0));
    const DrawnCell plain = drawnCell(&g, image, g.model()->index(1, 1));
    QCOMPARE(plain.back, g.palette().color(QPalette::Base));
    // The exact ink colour is left open; the text only has to stand out clearly from its
    // background.
    QVERIFY(plain.contrast >= 4.5);
}

void TestCoreWidgets::cutTextIsTheTooltip_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("grid") << "grid";
    QTest::newRow("table view over a model") << "table";
    QTest::newRow("list view") << "list";
}

void TestCoreWidgets::cutTextIsTheTooltip()
{
    // A cell whose text is drawn cut offers the whole of it; a cell drawn whole leaves the
    // view's own tooltip.
    QFETCH(QString, kind);
    const QString whole = QStringLiteral("端口错误：请点击【搜索设备】菜单，然后更改此设备的[PC端口]参数！");
    const QString heading = QStringLiteral("下次流加密因子下次流加密因子");
    QStandardItemModel model(2, 2);
    model.setItem(0, 0, new QStandardItem(whole));
    model.setItem(1, 0, new QStandardItem(QStringLiteral("短")));
    model.setHorizontalHeaderLabels({heading, QStringLiteral("b")});
    // Declared after the model, so the view is destroyed first and never outlives the model it
    // shows.
    std::unique_ptr<QAbstractItemView> view;
    if (kind == QLatin1String("grid")) {
        // Grid rows 1 and 2 are model rows 0 and 1, so the indexes used below point at the same
        // texts in all three kinds. The grid is not passed to install(), as it must offer these
        // tips by itself.
        auto *g = new FlexGrid;
        g->setCols(2);
        g->setRows(3);
        g->setTextMatrix(0, 0, heading);
        g->setTextMatrix(1, 0, whole);
        g->setTextMatrix(2, 0, QStringLiteral("短"));
        view.reset(g);
    } else {
        view.reset(kind == QLatin1String("list") ? static_cast<QAbstractItemView *>(new QListView)
                                                 : new QTableView);
        view->setModel(&model);
        widgets::CutTextTips::install(view.get());
    }
    // Matches the grid as well as the table view. A list has no columns; there the 150 pixels of
    // the view cut the text.
    if (auto *t = qobject_cast<QTableView *>(view.get()))
        t->setColumnWidth(0, 100);
    view->setToolTip(QStringLiteral("视图"));
    view->resize(150, 120);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));

    // Sends the event a resting mouse would cause. It is handled before sendEvent() returns, so
    // the tooltip can be read at once; an empty result means none is visible.
    auto tipAt = [](QWidget *surface, const QPoint &at) {
        QHelpEvent e(QEvent::ToolTip, at, surface->mapToGlobal(at));
        QApplication::sendEvent(surface, &e);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const QModelIndex cut = view->model()->index(0, 0);
    const QModelIndex shown = view->model()->index(1, 0);
    QCOMPARE(widgets::CutTextTips::cutText(view.get(), cut), whole);
    QCOMPARE(widgets::CutTextTips::cutText(view.get(), shown), QString());
    QCOMPARE(tipAt(view->viewport(), view->visualRect(cut).center()), whole);
    QCOMPARE(tipAt(view->viewport(), view->visualRect(shown).center()), QStringLiteral("视图"));
    if (auto *t = qobject_cast<QTableView *>(view.get())) {
        QHeaderView *h = t->horizontalHeader();
        QCOMPARE(widgets::CutTextTips::cutHeaderText(h, 0), heading);
        QCOMPARE(widgets::CutTextTips::cutHeaderText(h, 1), QString());
        // The middle of the first section in the header's own coordinates: a section at 0 that is
        // 100 wide gives x = 50.
        const QPoint at(h->sectionViewportPosition(0) + h->sectionSize(0) / 2, h->height() / 2);
        QCOMPARE(tipAt(h->viewport(), at), heading);
    }
    // Otherwise the tip would still be visible when the next kind runs.
    QToolTip::hideText();
}

// The scripted boxes take over as the current ones when created and hand back to the previous ones
// when destroyed, so the inner block decides how long they answer.
void TestCoreWidgets::scriptedBoxesAnswerInOrder()
{
    MessageBoxes *qtBoxes = &MessageBoxes::current();
    {
        ScriptedMessageBoxes boxes;
        QCOMPARE(&MessageBoxes::current(), static_cast<MessageBoxes *>(&boxes));
        // Answers are used up in the order given: "a" gets true and "b" false. With the queue
        // empty, "c" gets the default, which is false until it is set to true for "d".
        boxes.answerNext(true);
        boxes.answerNext(false);
        QVERIFY(MessageBoxes::current().askOkCancel(nullptr, QStringLiteral("t"), QStringLiteral("a")));
        QVERIFY(!MessageBoxes::current().askOkCancel(nullptr, QStringLiteral("t"), QStringLiteral("b")));
        QVERIFY(!MessageBoxes::current().askOkCancel(nullptr, QStringLiteral("t"), QStringLiteral("c")));
        boxes.setDefaultAnswer(true);
        QVERIFY(MessageBoxes::current().askOkCancel(nullptr, QStringLiteral("t"), QStringLiteral("d")));
        MessageBoxes::current().inform(nullptr, QStringLiteral("t"), QStringLiteral("e"),
                                       MessageBoxes::Icon::Critical);
        // Four questions and one plain message: inform() is recorded too, though it takes no
        // answer.
        QCOMPARE(boxes.count(), 5);
        QCOMPARE(boxes.shown().at(1).text, QStringLiteral("b"));
        QCOMPARE(boxes.shown().at(0).icon, MessageBoxes::Icon::Warning);
        QCOMPARE(boxes.last().okCancel, false);
        QCOMPARE(boxes.last().icon, MessageBoxes::Icon::Critical);
    }
    QCOMPARE(&MessageBoxes::current(), qtBoxes);
}

void TestCoreWidgets::wholeNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("min");
    QTest::addColumn<qint64>("max");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("value");
    QTest::newRow("plain") << "42" << qint64(INT32_MIN) << qint64(INT32_MAX) << true << qint64(42);
    QTest::newRow("blanks and sign") << " -7 " << qint64(INT32_MIN) << qint64(INT32_MAX) << true << qint64(-7);
    QTest::newRow("max") << "2147483647" << qint64(INT32_MIN) << qint64(INT32_MAX) << true << qint64(INT32_MAX);
    // One above the largest 32-bit value; it must be refused, not wrapped to a negative number.
    // The 0 in refused rows is a filler that is not compared.
    QTest::newRow("above max") << "2147483648" << qint64(INT32_MIN) << qint64(INT32_MAX) << false << qint64(0);
    QTest::newRow("byte range") << "256" << qint64(0) << qint64(255) << false << qint64(0);
    QTest::newRow("empty") << "" << qint64(INT32_MIN) << qint64(INT32_MAX) << false << qint64(0);
    QTest::newRow("letters") << "1a" << qint64(INT32_MIN) << qint64(INT32_MAX) << false << qint64(0);
    QTest::newRow("fraction") << "1.5" << qint64(INT32_MIN) << qint64(INT32_MAX) << false << qint64(0);
    // Too long for 64 bits as well, so the conversion itself fails before any comparison with the
    // limits.
    QTest::newRow("huge") << "99999999999999999999999" << qint64(INT32_MIN) << qint64(INT32_MAX) << false << qint64(0);
}

void TestCoreWidgets::wholeNumber()
{
    QFETCH(QString, text);
    QFETCH(qint64, min);
    QFETCH(qint64, max);
    QFETCH(bool, ok);
    QFETCH(qint64, value);
    const std::optional<qint64> v = inputs::wholeNumber(text, min, max);
    QCOMPARE(bool(v), ok);
    // A refused text gives an empty optional, which must not be dereferenced.
    if (ok)
        QCOMPARE(*v, value);
}

void TestCoreWidgets::maskKeepsLiterals()
{
    QLineEdit *e = inputs::makeMaskedEdit(QStringLiteral("##:##～##:##"), QStringLiteral("08:30～17:45"), nullptr);
    QCOMPARE(e->text(), QStringLiteral("08:30～17:45"));
    // The letters sit where the separator belongs. The check asks only that the separator
    // survives, not where the digits end up.
    e->setText(QStringLiteral("0830ab1745"));
    QVERIFY(e->text().contains(QStringLiteral("～")));
    // Made without a parent, so the test has to delete it.
    delete e;

    QLineEdit buddy(QStringLiteral("254"));
    inputs::UpDown spin(&buddy, 0, 255);
    // The first step goes from 254 to 255, and the second stays there because 255 is the upper
    // limit.
    spin.stepBy(1);
    spin.stepBy(1);
    QCOMPARE(buddy.text(), QStringLiteral("255"));
    buddy.setText(QStringLiteral("x"));
    // A text that is not a number doesn't block the buttons: a step down from it ends at the lower
    // limit, 0.
    spin.stepBy(-1);
    QCOMPARE(buddy.text(), QStringLiteral("0"));
}

QTEST_MAIN(TestCoreWidgets)
#include "test_core_widgets.moc"
