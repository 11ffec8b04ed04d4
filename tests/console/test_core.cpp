// The main window's core: start-up with registered terminals, the device grid and its
// double-click, the menus (deleting terminals, the analysis and set-up windows), the layout.

#include <QtTest>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QLineEdit>
#include <QMenu>
#include <QSqlQuery>
#include <QTabWidget>

#include "console/netsetup_window/frmRavlon.h"
#include "console/analysis_window/frmDataAnalyse.h"
#include "console/widgets/Inputs.h"
#include "tests/console/ConsoleRig.h"
#include "tests/console/NetsetupTestSupport.h"

namespace {

// Drives the main window against a rig of simulated terminals and checks the outcome in grid
// cells, control elements, message boxes, the device table and the requests that reach the
// terminals. Grid row r, control element r and terminal r belong together; row 0 is the header and
// element 0 a template, so n terminals give n + 1 of both. Activation rebuilds the rows from the
// device table, so several tests plant a marker text in a cell and look whether it survives.
// Anything needed from an old element, such as its port, has to be read before the rebuild.
int deviceRows()
{
    QSqlQuery q(ProgramDB());
    q.exec(QStringLiteral("SELECT COUNT(*) FROM App_Device"));
    // A failed query gives -1, which differs from any real count, so a check for an empty table
    // cannot pass because the query broke.
    return q.next() ? q.value(0).toInt() : -1;
}

// Looks the box up by object name and creates it when the window has none. The window owns the new
// box, and a later lookup by the same name finds it, so the caller must not delete it.
QLineEdit *nameBox(frmPellix &w)
{
    auto *e = w.findChild<QLineEdit *>(QStringLiteral("txtNameInfor"));
    if (!e) { // until the display panel has its own
        e = new QLineEdit(&w);
        e->setObjectName(QStringLiteral("txtNameInfor"));
    }
    return e;
}

} // namespace

// Each test builds its own ConsoleRig, so rows, ports and box answers set in one test do not reach
// the next. Tests that replace the window store the new one in rig.win, because the rig's helpers
// work through it.
class TestCore : public QObject
{
    Q_OBJECT
private slots:
    void startUpBindsEveryRegisteredTerminal();
    void startUpListensWithoutActivation();
    void startUpRowKinds_data();
    void startUpRowKinds();
    void emptyDeviceTableLeavesOnlyTheTemplate();
    void activationRebuildsRowsAndResetsInputs();
    void activationResetsThePanelInputs();
    void doubleClickTogglesTheSelectFlag();
    void resultGoesToTheElementsRow();
    void deleteAllDevices_data();
    void deleteAllDevices();
    void deleteCurrentDevice();
    void deleteCurrentDeviceWithoutRow();
    void analysisWindowOpensBesideTheMainWindow();
    void searchMenuSwapsWindows();
    void comingBackFromAnotherWindowActivates();
    void windowKeepsItsWidthAndMinimumHeight();
};

// Compares the two sides of each row: what the grid shows and what the control element really
// uses. The PC port cell must equal the element's own local port, which proves that the socket was
// bound and not just that the text was copied.
void TestCore::startUpBindsEveryRegisteredTerminal()
{
    ConsoleRig rig(2);
    QVERIFY(rig.ok);
    QVERIFY(rig.window().windowTitle().startsWith(QStringLiteral("Norvex ActiveX DEMO v")));
    QCOMPARE(rig.grid().rows(), 3);
    QCOMPARE(rig.window().tandrelCount(), 3);
    // Element 0 is the template and serves no terminal, so it must hold no port, or else no local
    // address.
    QVERIFY(rig.ctl(0)->sockLocalPort().toInt() == 0 || rig.ctl(0)->sockLocalIP().isEmpty());
    QCOMPARE(rig.grid().textMatrix(0, frmPellix::colMAC), QStringLiteral("设备MAC"));
    QCOMPARE(rig.grid().textMatrix(0, frmPellix::colSelect), QStringLiteral("选择"));
    for (int r = 1; r <= 2; ++r) {
        QCOMPARE(rig.cell(r, frmPellix::colMAC), ConsoleRig::macFor(r));
        QCOMPARE(rig.cell(r, frmPellix::colIP), testnet::terminalIp());
        QCOMPARE(rig.cell(r, frmPellix::colPort), QString::number(rig.term(r).port()));
        QCOMPARE(rig.cell(r, frmPellix::colPCPort), rig.ctl(r)->sockLocalPort().toString());
        QCOMPARE(rig.cell(r, frmPellix::colOnline), QStringLiteral("未知"));
        QCOMPARE(rig.cell(r, frmPellix::colMessage), QString());
        QCOMPARE(rig.cell(r, frmPellix::colSelect), QStringLiteral("True"));
        QCOMPARE(rig.ctl(r)->sockLocalIP(), testnet::controlIp());
        QCOMPARE(rig.ctl(r)->sockRemoteIP().toString(), testnet::terminalIp());
        QCOMPARE(rig.ctl(r)->sockRemotePort().toInt(), rig.term(r).port());
        QCOMPARE(rig.ctl(r)->remoteMac(), ConsoleRig::macFor(r));
        QVERIFY(rig.ctl(r)->DebugMe);
    }
}

void TestCore::startUpListensWithoutActivation()
{
    // A window that no window manager ever activates (kiosk, bare X, VNC) still listens
    // from the moment it is shown; an activation that comes later does not rebuild.
    ConsoleRig rig(2);
    // The ports are noted while the first window still exists. The second window must listen on
    // the same ones, since it reads the same device table.
    QList<int> pcPorts;
    for (int r = 1; r <= 2; ++r)
        pcPorts << rig.cell(r, frmPellix::colPCPort).toInt();
    // The first window has to go before the second is built, because its sockets still hold the
    // ports that the new elements must bind.
    delete rig.win.data();
    auto *w = new frmPellix(rig.settings);
    rig.win = w;
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->show(); // no event handled yet: nothing has activated the window
    QCOMPARE(w->tandrelCount(), 3);
    for (int r = 1; r <= 2; ++r)
        QCOMPARE(rig.ctl(r)->sockLocalPort().toInt(), pcPorts.at(r - 1));
    // A marker: a rebuild would blank this cell, so finding it again after activateWindow() proves
    // that the late activation did not rebuild the rows.
    rig.grid().setTextMatrix(1, frmPellix::colMessage, QStringLiteral("kept"));

    QVERIFY(rig.deliver(1, rig.reply(1, 0x03, 0xFF, "01 02 34 12 1A 03 05 08 09 0A")));
    QVERIFY(rig.term(1).waitForRequests(1));
    QCOMPARE(rig.term(1).requests().at(0).code, 0x03);
    QCOMPARE(rig.cell(1, frmPellix::colOnline), QStringLiteral("在线"));
    w->activateWindow();
    // Gives the activation event time to be handled. Without the wait the checks below would run
    // before a rebuild could happen and prove nothing.
    QTest::qWait(50);
    QCOMPARE(rig.cell(1, frmPellix::colMessage), QStringLiteral("kept"));
    QCOMPARE(rig.cell(1, frmPellix::colOnline), QStringLiteral("在线"));
}

// The bound column tells whether the element must end up with a local address. Disabling a
// terminal changes its tick and online text but leaves it bound, while a port error leaves it
// unbound and still ticked.
void TestCore::startUpRowKinds_data()
{
    QTest::addColumn<RigDevice>("device");
    QTest::addColumn<bool>("bound");
    QTest::addColumn<QString>("online");
    QTest::addColumn<QString>("select");
    QTest::addColumn<bool>("portError");

    QTest::newRow("disabled terminal: unticked, still bound")
        << RigDevice{1, false, false} << true << QStringLiteral("停用") << QStringLiteral("False") << false;
    QTest::newRow("same PC port as the row before: port error")
        << RigDevice{0, true, false} << false << QStringLiteral("未知") << QStringLiteral("True") << true;
    QTest::newRow("no PC address or port: port error")
        << RigDevice{0, false, true} << false << QStringLiteral("未知") << QStringLiteral("True") << true;
    // Bound as they read, they would take any free port.
    QTest::newRow("PC port 'abc': port error")
        << RigDevice{0, false, false, QStringLiteral("abc")} << false << QStringLiteral("未知")
        << QStringLiteral("True") << true;
    QTest::newRow("PC port 0: port error")
        << RigDevice{0, false, false, 0} << false << QStringLiteral("未知") << QStringLiteral("True") << true;
    // 65536 is one above the highest port. Cut down to 16 bits it would become 0, which asks the
    // system for any free port, so the range must be checked before the conversion.
    QTest::newRow("PC port 65536: port error")
        << RigDevice{0, false, false, 65536} << false << QStringLiteral("未知") << QStringLiteral("True")
        << true;
}

void TestCore::startUpRowKinds()
{
    QFETCH(RigDevice, device);
    QFETCH(bool, bound);
    QFETCH(QString, online);
    QFETCH(QString, select);
    QFETCH(bool, portError);

    // Row 2 is the case; rows 1 and 3 are ordinary, so the element index stays the row.
    ConsoleRig rig({RigDevice{}, device, RigDevice{}});
    QVERIFY(rig.ok);
    QCOMPARE(rig.grid().rows(), 4);
    QCOMPARE(rig.window().tandrelCount(), 4);
    QCOMPARE(rig.cell(2, frmPellix::colOnline), online);
    QCOMPARE(rig.cell(2, frmPellix::colSelect), select);
    QCOMPARE(!rig.ctl(2)->sockLocalIP().isEmpty(), bound);
    if (portError) {
        QCOMPARE(rig.cell(2, frmPellix::colMessage), QString::fromUtf8(frmPellix::kPortErrorText));
        QCOMPARE(rig.fore(2, frmPellix::colMessage), kColorRed);
        // An unbound element is left without a remote MAC and with DebugMe off: the set-up of the
        // row stops at the port error.
        QVERIFY(!rig.ctl(2)->DebugMe);
        QCOMPARE(rig.ctl(2)->remoteMac(), QString());
    } else {
        QCOMPARE(rig.cell(2, frmPellix::colMessage), QString());
        QCOMPARE(rig.ctl(2)->remoteMac(), ConsoleRig::macFor(2));
    }
    // The row after it is served by its own element.
    QCOMPARE(rig.ctl(3)->remoteMac(), ConsoleRig::macFor(3));
    // The six bytes are year, month, day, hour, minute and second in plain binary: 1A is 26 and 0A
    // is 10, giving 2026-03-05 08:09:10. A wrong row or element index after the failed row 2 would
    // show here.
    QVERIFY(rig.deliver(3, rig.reply(3, 0x21, 0xFF, "1A 03 05 08 09 0A")));
    QCOMPARE(rig.cell(3, frmPellix::colMessage), QStringLiteral("2026-03-05 08:09:10"));

    // A command to every row: an unbound row sends nothing (from no other port either, where
    // the answer would mark it online) and keeps saying why.
    rig.tick({1, 2, 3});
    QVERIFY(rig.click(QStringLiteral("cmdGetTime")));
    QVERIFY(rig.term(1).waitForRequests(1));
    QVERIFY(rig.term(3).waitForRequests(1));
    // The requests to rows 1 and 3 are awaited first, so the command has gone through the rows on
    // both sides of row 2 before its requests are counted.
    QVERIFY(rig.term(2).noMoreThan(bound ? 1 : 0));
    QCOMPARE(rig.term(2).requests().size(), bound ? 1 : 0);
    if (portError) {
        QCOMPARE(rig.cell(2, frmPellix::colMessage), QString::fromUtf8(frmPellix::kPortErrorText));
        QCOMPARE(rig.fore(2, frmPellix::colMessage), kColorRed);
        QCOMPARE(rig.cell(2, frmPellix::colOnline), online);
        QVERIFY(rig.find<QLineEdit>(QStringLiteral("txtMsg"))->text().contains(QStringLiteral("第2行")));
        QVERIFY(!rig.ctl(2)->WinsockP2P()->isBound());
    } else {
        QCOMPARE(rig.cell(2, frmPellix::colMessage), QString::fromUtf8(PanelHost::kBusyText));
    }
}

// With no terminals registered, activation leaves the panel inputs as they are. The name box would
// otherwise be put back to its start text, as it is when there are rows.
void TestCore::emptyDeviceTableLeavesOnlyTheTemplate()
{
    ConsoleRig rig(0);
    QVERIFY(rig.ok);
    QLineEdit *name = nameBox(rig.window());
    name->setText(QStringLiteral("kept"));
    rig.window().OnFormActivate();
    QCOMPARE(rig.grid().rows(), 1);
    QCOMPARE(rig.window().tandrelCount(), 1);
    QCOMPARE(name->text(), QStringLiteral("kept"));
}

// Gives the rows, the element and the inputs values that differ from the start state, so that
// whatever the rebuild misses shows up as a leftover.
void TestCore::activationRebuildsRowsAndResetsInputs()
{
    ConsoleRig rig(2);
    QLineEdit *name = nameBox(rig.window());
    rig.tick({1});
    rig.grid().setTextMatrix(2, frmPellix::colOnline, QStringLiteral("在线"));
    rig.grid().setTextMatrix(1, frmPellix::colMessage, QStringLiteral("old"));
    rig.grid().setTextMatrix(1, frmPellix::colTestStart, QStringLiteral("2026-01-01 00:00:00"));
    rig.grid().setRowData(1, 42);
    // A tag names a command to be sent again on a time-out. If it outlived the rebuild, the new
    // element could repeat a command that belonged to the old one.
    rig.ctl(1)->setTimerTag(QStringLiteral("DEVP2P_GetCardAtAllChannel|1"));
    rig.find<QLineEdit>(QStringLiteral("mebTimesOne"))->setText(QStringLiteral("08:00～17:30"));
    name->setText(QStringLiteral("changed"));
    uTandrel *before = rig.ctl(1);
    // The port is read now because the activation replaces the element, and the pointer must not
    // be used after that.
    const int port = before->sockLocalPort().toInt();

    rig.window().OnFormActivate();

    QCOMPARE(rig.grid().rows(), 3);
    for (int r = 1; r <= 2; ++r) {
        QCOMPARE(rig.cell(r, frmPellix::colOnline), QStringLiteral("未知"));
        QCOMPARE(rig.cell(r, frmPellix::colMessage), QString());
        QCOMPARE(rig.cell(r, frmPellix::colTestStart), QString());
        QCOMPARE(rig.cell(r, frmPellix::colSelect), QStringLiteral("True"));
        QVERIFY(!rig.grid().rowData(r).isValid());
    }
    // A new element, bound afresh to the same port, with an empty tag.
    QCOMPARE(rig.ctl(1)->sockLocalPort().toInt(), port);
    QCOMPARE(rig.ctl(1)->TimerTag(), QString());
    QCOMPARE(rig.find<QLineEdit>(QStringLiteral("mebTimesOne"))->text(), QStringLiteral("00:00～23:59"));
    QCOMPARE(name->text(), QStringLiteral("  智能IC卡ARM刷卡机"));
}

// The first card class is the exception among the inputs: loading the window picks it, and
// activation must keep whatever is chosen. The other inputs checked here go back to their start
// values.
void TestCore::activationResetsThePanelInputs()
{
    ConsoleRig rig(1);
    frmPellix &w = rig.window();
    auto *grid1 = w.findChild<FlexGrid *>(QStringLiteral("VSFlexGrid1"));
    auto *records = w.findChild<QListWidget *>(QStringLiteral("lstRecordBeSaved"));
    auto *times = w.findChild<QListWidget *>(QStringLiteral("lstTimes"));
    QWidget *message = w.findChild<QWidget *>(QStringLiteral("txtMessage"));
    QWidget *rtAck = w.findChild<QWidget *>(QStringLiteral("txtRTAck"));
    const QStringList combos{"cmbKey", "cmbKeyAB", "cmbPos2", "cmbPos2Cls", "cmbCardClass"};
    QVERIFY(grid1 && records && times && message && rtAck);
    for (const QString &c : combos)
        QVERIFY2(w.findChild<QComboBox *>(c), qPrintable(c));

    // The load picked the first card class; activation leaves it alone.
    auto *cardClass = w.findChild<QComboBox *>(QStringLiteral("cmbCardClass"));
    QCOMPARE(cardClass->currentText(), QStringLiteral("卡类-0"));

    // Change everything, then activate.
    grid1->setTextMatrix(3, 4, QStringLiteral("True"));
    grid1->setTextMatrix(0, 2, QStringLiteral("x"));
    for (int i = 0; i < records->count(); ++i)
        records->item(i)->setCheckState(Qt::Unchecked);
    times->clear();
    inputs::setTextOf(message, QStringLiteral("m"));
    inputs::setTextOf(rtAck, QStringLiteral("r"));
    // The last entry of each box is chosen so that a box which activation resets has a changed
    // selection to undo. The card class is moved as well, to show that it stays there.
    for (const QString &c : combos) {
        auto *box = w.findChild<QComboBox *>(c);
        box->setCurrentIndex(box->count() - 1);
    }
    const int cardClassIndex = cardClass->currentIndex();
    w.OnFormActivate();

    QCOMPARE(grid1->rows(), 9);
    QCOMPARE(grid1->cols(), 9);
    // Row and column 0 hold the headings, numbered from 0, so cell (4, 3) stands under heading 2
    // and beside heading 3. The heading overwritten with x must read 1 again.
    for (int i = 1; i <= 8; ++i) {
        QCOMPARE(grid1->textMatrix(0, i), QString::number(i - 1));
        QCOMPARE(grid1->textMatrix(i, 0), QString::number(i - 1));
        for (int c = 1; c <= 8; ++c)
            QCOMPARE(grid1->textMatrix(i, c), QStringLiteral("False"));
    }
    QCOMPARE(records->count(), 8);
    // A list with a check box per item: every item ticked.
    for (int i = 0; i < records->count(); ++i)
        QCOMPARE(records->item(i)->checkState(), Qt::Checked);
    QCOMPARE(times->count(), 8);
    for (int i = 0; i < 8; ++i)
        QCOMPARE(times->item(i)->text(), QStringLiteral("时段-") + QString::number(i));
    QCOMPARE(inputs::textOf(message),
             QStringLiteral("每行可显示10个汉字,超出长度会自动换行.\r\n\r\n支持回车符和换行符."));
    QCOMPARE(inputs::textOf(rtAck),
             QStringLiteral("姓名: 实时姓名\r\n编号: CRC-12345\r\n由服务器实时控制\r\n通道 = 0 + 1"));
    QCOMPARE(w.findChild<QComboBox *>(QStringLiteral("cmbKey"))->currentText(),
             QStringLiteral("FFFFFFFFFFFF"));
    QCOMPARE(w.findChild<QComboBox *>(QStringLiteral("cmbKeyAB"))->currentText(), QStringLiteral("KEYA"));
    QCOMPARE(w.findChild<QComboBox *>(QStringLiteral("cmbPos2"))->currentText(), QStringLiteral("禁用"));
    QCOMPARE(w.findChild<QComboBox *>(QStringLiteral("cmbPos2Cls"))->currentText(), QStringLiteral("是"));
    QCOMPARE(cardClass->currentIndex(), cardClassIndex);
}

void TestCore::doubleClickTogglesTheSelectFlag()
{
    ConsoleRig rig({RigDevice{}, RigDevice{1}});
    FlexGrid &g = rig.grid();
    QCOMPARE(rig.cell(2, frmPellix::colSelect), QStringLiteral("False"));
    g.setRow(2);
    // The signal is emitted directly, so no mouse position matters: the handler takes the current
    // row, which setRow(2) has just set.
    emit g.gridDblClick();
    QCOMPARE(rig.cell(2, frmPellix::colSelect), QStringLiteral("True"));
    emit g.gridDblClick();
    QCOMPARE(rig.cell(2, frmPellix::colSelect), QStringLiteral("False"));
    // A disabled terminal turns online when it next answers.
    QVERIFY(rig.deliver(2, rig.reply(2, 0x21, 0xFF, "1A 03 05 08 09 0A")));
    QCOMPARE(rig.cell(2, frmPellix::colOnline), QStringLiteral("在线"));

    // No terminal row current: nothing changes.
    g.setCurrentCell(-1, -1);
    // Having no current cell reads as row 0, the header. Without a check for that, the toggle
    // would overwrite the column heading, which the last comparison guards.
    QCOMPARE(g.row(), 0);
    emit g.gridDblClick();
    QCOMPARE(rig.cell(1, frmPellix::colSelect), QStringLiteral("True"));
    QCOMPARE(g.textMatrix(0, frmPellix::colSelect), QStringLiteral("选择"));
}

void TestCore::resultGoesToTheElementsRow()
{
    // The element index is the row, whoever sent the datagram.
    ConsoleRig rig(3);
    // Terminal 1 sends, but the datagram goes to element 3, so the result must land in row 3 and
    // leave row 1 untouched. The count has its low byte first: 0A 00 is 10.
    QVERIFY(rig.deliver(1, rig.reply(1, 0x30, 0xFF, "0A 00"), 3));
    QCOMPARE(rig.cell(3, frmPellix::colMessage), QStringLiteral("总记录数: 10"));
    QCOMPARE(rig.cell(3, frmPellix::colOnline), QStringLiteral("在线"));
    QCOMPARE(rig.cell(1, frmPellix::colOnline), QStringLiteral("未知"));
    QCOMPARE(rig.cell(1, frmPellix::colMessage), QString());
}

void TestCore::deleteAllDevices_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK deletes every terminal") << true;
    QTest::newRow("Cancel changes nothing") << false;
}

void TestCore::deleteAllDevices()
{
    QFETCH(bool, ok);
    ConsoleRig rig(2);
    rig.grid().setTextMatrix(1, frmPellix::colMessage, QStringLiteral("kept"));
    // The answer has to be lined up before the menu is triggered, because the box is asked and
    // answered while trigger() runs.
    rig.boxes.answerNext(ok);
    QVERIFY(rig.trigger(QStringLiteral("menuDelALLDEV")));

    QCOMPARE(rig.boxes.count(), 1);
    const auto box = rig.boxes.last();
    QCOMPARE(box.title, QStringLiteral("操作提示"));
    QCOMPARE(box.text, QStringLiteral("此操作将删除全部设备，并且不能恢复！\r\n是否要继续操作？"));
    QCOMPARE(box.icon, MessageBoxes::Icon::Warning);
    QVERIFY(box.okCancel);
    if (ok) {
        QCOMPARE(deviceRows(), 0);
        QCOMPARE(rig.grid().rows(), 1);
        QCOMPARE(rig.window().tandrelCount(), 1);
    } else {
        // After Cancel both the table and the grid must be unchanged. The marker text shows that
        // the rows were not merely rebuilt with the same terminals.
        QCOMPARE(deviceRows(), 2);
        QCOMPARE(rig.grid().rows(), 3);
        QCOMPARE(rig.cell(1, frmPellix::colMessage), QStringLiteral("kept")); // not rebuilt
    }
}

void TestCore::deleteCurrentDevice()
{
    // Rows 1 and 3 carry the same MAC: both go.
    ConsoleRig rig(3);
    {
        QSqlQuery q(ProgramDB());
        q.prepare(QStringLiteral("UPDATE App_Device SET MAC = ? WHERE MAC = ?"));
        q.addBindValue(ConsoleRig::macFor(1));
        q.addBindValue(ConsoleRig::macFor(3));
        QVERIFY(q.exec());
    }
    // The MAC was changed directly in the table, so the grid must be loaded again before row 1 and
    // row 3 show the same one. The online marker is set after this, as the rebuild would wipe it.
    rig.window().OnFormActivate();
    rig.grid().setTextMatrix(2, frmPellix::colOnline, QStringLiteral("在线"));

    rig.grid().setRow(1);
    rig.boxes.answerNext(false);
    QVERIFY(rig.trigger(QStringLiteral("menuDelDEV")));
    QCOMPARE(rig.boxes.last().text, QStringLiteral("此操作将删除设备：\r\nMAC＝") + ConsoleRig::macFor(1)
                                        + QStringLiteral("\r\n是否要继续操作？"));
    QCOMPARE(deviceRows(), 3);
    QCOMPARE(rig.cell(2, frmPellix::colOnline), QStringLiteral("在线"));

    rig.grid().setRow(1);
    rig.boxes.answerNext(true);
    QVERIFY(rig.trigger(QStringLiteral("menuDelDEV")));
    // Deletion goes by MAC and not by row, so two of the three records go. Terminal 2 moves up to
    // row 1 and gets a new element, which is why its online text is back at unknown.
    QCOMPARE(deviceRows(), 1);
    QCOMPARE(rig.grid().rows(), 2);
    QCOMPARE(rig.window().tandrelCount(), 2);
    QCOMPARE(rig.cell(1, frmPellix::colMAC), ConsoleRig::macFor(2));
    QCOMPARE(rig.cell(1, frmPellix::colOnline), QStringLiteral("未知"));
}

// Without a current terminal row the menu only tells the user to pick one. The box has no Cancel
// button and the record stays, so the header row is never taken for a terminal.
void TestCore::deleteCurrentDeviceWithoutRow()
{
    ConsoleRig rig(1);
    rig.grid().setCurrentCell(-1, -1);
    QVERIFY(rig.trigger(QStringLiteral("menuDelDEV")));
    QCOMPARE(rig.boxes.count(), 1);
    QCOMPARE(rig.boxes.last().text, QStringLiteral(" 请首先在网格中选中要删除的设备。"));
    QCOMPARE(rig.boxes.last().okCancel, false);
    QCOMPARE(rig.boxes.last().icon, MessageBoxes::Icon::Warning);
    QCOMPARE(deviceRows(), 1);
}

void TestCore::analysisWindowOpensBesideTheMainWindow()
{
    ConsoleRig rig(1);
    QVERIFY(rig.click(QStringLiteral("cmdDataAnalyse")));
    // The guarded pointer turns null when the window is destroyed, which lets the end of the test
    // tell a deleted window from one that is just hidden.
    QPointer<frmDataAnalyse> a = ConsoleRig::analysisWindow();
    QVERIFY(a);
    QVERIFY(a->isVisible());
    QVERIFY(!a->isModal());
    QVERIFY(rig.win);
    // A second click brings up the same window.
    QVERIFY(rig.click(QStringLiteral("cmdDataAnalyse")));
    QCOMPARE(ConsoleRig::analysisWindow(), a.data());
    a->close();
    // Closing schedules the deletion for later, so the pending deletes have to be run before the
    // pointer can be expected to be null.
    ConsoleRig::flushDeletes();
    QVERIFY(!a);
}

void TestCore::searchMenuSwapsWindows()
{
    // This has to come before the menu is triggered, since the set-up window is created there.
    keepSetupWindowOnLoopback(frmRavlon::defaultOptions());
    ConsoleRig rig(2);
    // Noted now because the element disappears with the main window. It serves twice: to show that
    // the port was released and that the new window takes it again.
    const int port1 = rig.ctl(1)->sockLocalPort().toInt();
    QVERIFY(rig.trigger(QStringLiteral("menuSearchDEV")));
    ConsoleRig::flushDeletes();
    QVERIFY(!rig.win); // unloaded
    const QList<frmRavlon *> setup = ConsoleRig::topLevel<frmRavlon>();
    QCOMPARE(setup.size(), 1);
    QVERIFY(setup.at(0)->isVisible());
    QVERIFY(ConsoleRig::topLevel<frmPellix>().isEmpty());
    // Its ports are free again.
    {
        QUdpSocket s;
        // The bind succeeds only if the old window's socket is closed. The inner scope then frees
        // the port again, or this probe would itself keep the returning main window from binding
        // it.
        QVERIFY(s.bind(QHostAddress(testnet::controlIp()), quint16(port1)));
    }

    // A terminal registered meanwhile shows up when the set-up window closes.
    auto extra = std::make_unique<FakeTerminal>();
    QVERIFY(ConsoleRig::addDevice(ConsoleRig::macFor(3), extra->ip(), extra->port(),
                                  testnet::controlIp(), ConsoleRig::freePort()));
    setup.at(0)->close();
    ConsoleRig::flushDeletes();
    const QList<frmPellix *> mains = ConsoleRig::topLevel<frmPellix>();
    QCOMPARE(mains.size(), 1);
    frmPellix *main = mains.at(0);
    rig.win = main; // the rig deletes it at the end
    QVERIFY(main->isVisible());
    auto *mainGrid = main->findChild<FlexGrid *>(QStringLiteral("VSGridDEV"));
    QVERIFY(mainGrid);
    // Two terminals from the start, the one added meanwhile and the header make four rows, which
    // shows that the new window read the table afresh.
    QCOMPARE(mainGrid->rows(), 4);
    QCOMPARE(main->tandrelCount(), 4);
    QCOMPARE(main->tandrel(1)->sockLocalPort().toInt(), port1);
    QCOMPARE(mainGrid->textMatrix(3, frmPellix::colMAC), ConsoleRig::macFor(3));
}

void TestCore::comingBackFromAnotherWindowActivates()
{
    ConsoleRig rig(1);
    frmPellix &w = rig.window();
    w.show();
    // The window must really be active first, otherwise the later activations would not be a
    // return from another window.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    rig.grid().setTextMatrix(1, frmPellix::colMessage, QStringLiteral("before"));

    // A dialog coming and going (a message box) does not rebuild the grid.
    {
        QDialog box(&w);
        box.show();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        box.close();
    }
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(rig.cell(1, frmPellix::colMessage), QStringLiteral("before"));

    // Back from the analysis window: the grid is rebuilt.
    QVERIFY(rig.click(QStringLiteral("cmdDataAnalyse")));
    // Waiting here makes sure the main window has lost the activation to the analysis window;
    // without that, activateWindow() might change nothing and the marker would stay.
    QVERIFY(QTest::qWaitForWindowActive(ConsoleRig::analysisWindow()));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(rig.cell(1, frmPellix::colMessage), QString());
    // The analysis window is still open, and if left it could be found by a later call to
    // analysisWindow().
    delete ConsoleRig::analysisWindow();
}

void TestCore::windowKeepsItsWidthAndMinimumHeight()
{
    ConsoleRig rig(1);
    frmPellix &w = rig.window();
    // The fixed width comes to 15600 / 15 = 1040 and the smallest height to 10110 / 15 = 674.
    const int width = 15600 / 15;
    const int minHeight = 10110 / 15;
    // Both sizes are too small: 800 is widened to 1040, and 8000 / 15 = 533 is raised to 674. In
    // the second resize the width of 2000 is cut to 1040 while the height of 900 is accepted.
    w.resize(800, 8000 / 15);
    QCOMPARE(w.width(), width);
    QCOMPARE(w.height(), minHeight);
    w.resize(2000, 900);
    QCOMPARE(w.width(), width);
    QCOMPARE(w.height(), 900);
    // Maximising gives a normal window of the fixed width (the offscreen screen is lower
    // than the smallest height plus the gap, so it stays at the smallest height).
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.showMaximized();
    // The window leaves the maximised state through events that come later, so the state is polled
    // instead of being checked once.
    QTRY_VERIFY(!(w.windowState() & Qt::WindowMaximized));
    QCOMPARE(w.width(), width);
    QVERIFY(w.height() >= minHeight);
    // The tab control stays at the bottom and the grid takes the rest.
    auto *tabs = rig.find<QTabWidget>(QStringLiteral("SSTabCtrl"));
    QVERIFY(tabs);
    QVERIFY(tabs->height() > 0);
    // Both must lie in the same parent, since the space is shared out between them there.
    QCOMPARE(tabs->parentWidget(), rig.grid().parentWidget());
}

// The tests create real widgets, so they need a full QApplication, which this macro sets up before
// running the slots.
QTEST_MAIN(TestCore)
#include "test_core.moc"
