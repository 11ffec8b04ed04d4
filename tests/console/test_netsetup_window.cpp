// The network set-up window end to end: its set-up control bound to 127.0.0.1, terminals
// simulated by a fake terminal on 127.0.0.2 that answers the set-up codes for any MAC it
// is asked about ("broadcasts" go to the fake terminal's address and port).

#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <map>
#include <memory>

#include "console/netsetup_window/frmRavlon.h"
#include "console/netsetup_window/modNetCard.h"
#include "console/store/modADO.h"
#include "console/widgets/MessageBoxes.h"
#include "platform/AdapterList.h"
#include "setup_control/uCorvane.h"
#include "tests/console/DrawnCells.h"
#include "tests/console/NetsetupSimulator.h"
#include "tests/console/NetsetupTestSupport.h"
#include "tests/support/FakeTerminal.h"

namespace {

using Col = frmRavlon::DevCol;

// FlexGrid::vbColor takes the red part from the lowest byte, the reverse of the usual RRGGBB hex:
// 255 is red and 0xFF0000 is blue. Swapping the two constants would still compile and turn the
// colour checks around.
const QColor kRed = FlexGrid::vbColor(255);
const QColor kBlue = FlexGrid::vbColor(0xFF0000);
const QColor kMagenta = FlexGrid::vbColor(0xFF00FF);

// Twelve hex digits, the form in which the grid, the sheet and the App_Device table hold a MAC. A
// and B differ only in their second byte, so a check that mixes up two rows shows it at once.
const QString kMacA = QStringLiteral("00A1B2C3D4E5");
const QString kMacB = QStringLiteral("00B1B2C3D4E5");
// A MAC that begins with 0090 takes a different path: the tests expect no real-time step for it
// even with the box ticked, and a registered port of 20000.
const QString kMac0090 = QStringLiteral("0090C3D4E5F6");

// A heartbeat of 35 data bytes.
QString heartbeatFrame(const QString &mac, const QString &devIP, const QString &pcIP = QStringLiteral("10.0.0.9"),
                  int pcPort = 20000, const QString &rtIP = QStringLiteral("10.0.0.8"), int rtPort = 20001)
{
    // The lengths add up to 35: 9 bytes here, 8 for gateway and mask, then three groups of 6
    // (address and port). These nine come back in the grid as the columns 0A0B0C, 0D0E0F and
    // 010203.
    QByteArray d = QByteArray::fromHex("0A0B0C0D0E0F010203");
    d += ipBytes(QStringLiteral("10.0.0.1")) + ipBytes(QStringLiteral("255.255.0.0"));
    // Ports go low byte first: 20000 is 0x4E20 and is sent as 20 4E.
    d += ipBytes(pcIP) + le16(pcPort);
    // The terminal's own port is fixed at 60000 here, yet heartbeat() expects the grid to show the
    // port the datagram came from. A window that copied this field into the port column would fail
    // there.
    d += ipBytes(devIP) + le16(60000);
    d += ipBytes(rtIP) + le16(rtPort);
    // 0x04 and 0x02 are what the grid lists in columns 1 and 2. The second differs from the 01 of
    // a search answer, so a row updated by a heartbeat can be told from one a search left behind.
    return FakeTerminal::replyFrame(mac, 0x04, 0x02, 0x03, 0xFF, d);
}

// One row of App_Device as the tests compare it. The order of the members matters, because
// registeredRows() fills the struct by position.
struct Registered
{
    QString MAC, Type, TypeSub, IP, GateWay, NetMask, PCIP;
    // Kept as QVariant because addDevice() stores NULL when no PC port is given; a plain int would
    // hide the difference between NULL and 0.
    QVariant Port, PCPort;
};

// Reads the table afresh at each call, so a test can count the rows before and after a click.
// Ordering by autoID puts the oldest registration first, which lets tests refer to rows by index.
QList<Registered> registeredRows()
{
    QList<Registered> out;
    QSqlQuery q(ProgramDB());
    q.exec(QStringLiteral("SELECT MAC, Type, TypeSub, IP, GateWay, NetMask, Port, PCIP, PCPort FROM App_Device "
                          "ORDER BY autoID"));
    // The query returns Port as column 6 and PCIP as column 7, but the struct has PCIP before the
    // two ports. Hence value(7) is taken ahead of value(6); a change to the SELECT or to the
    // struct has to be carried over here.
    while (q.next())
        out << Registered{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                          q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
                          q.value(7).toString(), q.value(6), q.value(8)};
    return out;
}

// Registers a terminal behind the window's back, with just MAC, address and PC port; the other
// columns are not named in the INSERT. Without a third argument the PC port is bound as NULL.
void addDevice(const QString &mac, const QString &ip, QVariant pcPort = QVariant())
{
    QSqlQuery q(ProgramDB());
    q.prepare(QStringLiteral("INSERT INTO App_Device (MAC, IP, PCPort) VALUES (?, ?, ?)"));
    q.addBindValue(mac);
    q.addBindValue(ip);
    q.addBindValue(pcPort);
    // QVERIFY returns from the enclosing function only, so a failure here marks the test as failed
    // while the calling test method runs on.
    QVERIFY(q.exec());
}

// The window over a temporary data folder with the loopback card and the fake terminal.
class Rig
{
public:
    // Prepares all that the window will be given, but does not create it. Tests adjust sim,
    // addresses and opts after this and before open(), since the window loads, and may search, as
    // soon as it is made.
    Rig()
    {
        QVERIFY(dir.isValid());
        settings = psettings::Settings(dir.path());
        // The database is opened in this rig's own folder, so registrations of one test cannot be
        // found by the next.
        QVERIFY(OpenDB(dir.path()));
        QVERIFY(term.isBound());
        // This is a global that outlives a rig. Left set, the card chosen in one test would count
        // as remembered in the following one.
        modNetCard::strNetCardIP.clear();
        // The window drops loopback from its card box at load, so with this list it starts with no
        // card and searches nothing until open() adds the entry by hand.
        addresses.texts = {QStringLiteral("127.0.0.1")};
        opts.localAddresses = &addresses;
        opts.adapters = &adapters;
        // Records every address asked, then answers from the set. With answering left empty, each
        // probed address looks free.
        opts.probe = [this](const QString &ip) {
            probed << ip;
            return answering.contains(ip) ? icmp::EchoResult::Answered : icmp::EchoResult::NoAnswer;
        };
        opts.flushNeighbours = [this](const QString &card) { flushed << card; };
        // The "broadcast" goes to one unicast address, so a test run sends nothing to the real
        // network and the fake terminal sees every search.
        opts.broadcastIP = term.ip();
        opts.terminalPort = term.port();
        // A starting point, not a promise: search() accepts a bound port at or below this one. Use
        // pcPort() for the port in use.
        opts.firstLocalPort = testnet::setupPort();
    }

    // The window holds pointers and callbacks into this rig, such as addresses, adapters and the
    // lambda that fills flushed, so it is destroyed while those members still exist.
    ~Rig() { w.reset(); }

    // Loads the window; with search, chooses the loopback card, which starts a search.
    void open(bool search = true)
    {
        // Options and settings are handed over here, which is why tests change opts before they
        // call open().
        w = std::make_unique<frmRavlon>(settings, opts);
        if (search) {
            // Added after loading because an entry for loopback would have been filtered out
            // during it. The choice of the new last entry then acts like a user's and sends the
            // search.
            w->cmbNetCards->addItem(QStringLiteral("127.0.0.1"));
            w->cmbNetCards->setCurrentIndex(w->cmbNetCards->count() - 1);
        }
    }

    // Reads 0 once the window has closed and released its socket, so it is usable as a target only
    // while the window is open.
    int pcPort() const { return w->Corvane->sockLocalPort().toInt(); }

    // Sends a datagram from the fake terminal to the window's control and waits until the
    // control has handled it.
    void deliver(const QString &frame)
    {
        // Counts the control's debug lines marked as received. The slot is connected before the
        // datagram leaves, so its line cannot be missed. Any received datagram raises the count,
        // so tests let expected answers arrive first.
        int received = 0;
        const QMetaObject::Connection c = QObject::connect(w->Corvane, &uCorvane::EventDebugMe,
                                                           [&](const QString &line) {
                                                               if (line.contains(QLatin1String(" <-- ")))
                                                                   ++received;
                                                           });
        // The datagram is handled only when the event loop runs; the waiting macro below spins it
        // for up to two seconds. Without that wait, callers would look at the grid before the row
        // exists.
        term.sendText(frame, QStringLiteral("127.0.0.1"), pcPort());
        QTRY_VERIFY_WITH_TIMEOUT(received > 0, 2000);
        QObject::disconnect(c);
    }

    // The codes of the requests the fake terminal received, in order.
    QList<int> codes() const
    {
        // A copy of what has arrived so far. It does not wait, so call it after a condition that
        // proves the exchange is over, or after waitForRequests().
        QList<int> out;
        for (const RecordedRequest &r : term.requests())
            out << r.code;
        return out;
    }

    // Row 0 is the heading, so the first terminal is row 1 and a grid with one terminal has two
    // rows.
    QString cell(int r, int c) const { return w->VSGridDEV->textMatrix(r, c); }
    // Column 0 of the sheet is the label and column 1 the value. Rows run: MAC, address, gateway,
    // mask, PC address, PC port, real-time PC address, real-time PC port.
    QString sheet(int r) const { return w->vsgDEV->textMatrix(r, 1); }

    // Sheet rows 0 to 7 as drawn: each value on the given background, its text standing
    // out from it.
    void expectValuesDrawn(const QColor &background) const
    {
        // Judges real pixels rather than colour settings, since a style or palette can override
        // what the cell was told. One picture serves all eight rows, so they show the same moment.
        const QImage image = w->vsgDEV->viewport()->grab().toImage();
        for (int r = 0; r < 8; ++r) {
            // The model's column 0 is the value that textMatrix addresses as column 1; the labels
            // are not counted in the model index.
            const DrawnCell c = drawnCell(w->vsgDEV, image, w->vsgDEV->model()->index(r, 0));
            QVERIFY2(c.inView, qPrintable(QStringLiteral("row %1 not in view").arg(r)));
            QCOMPARE(c.back, background);
            // Comparing the background alone would pass a cell whose text is missing or has the
            // same colour. The contrast check catches that, and the message names both colours.
            QVERIFY2(c.contrast >= 4.5, qPrintable(QStringLiteral("row %1: text %2 on %3")
                                                       .arg(r).arg(c.ink.name(), c.back.name())));
        }
    }

    // Declared first and so destroyed last: the folder stays in place until the window and the
    // other members are gone.
    QTemporaryDir dir;
    // Only a filler, because a Settings object must exist before the constructor body runs; the
    // constructor replaces it with one on the temporary folder.
    psettings::Settings settings{QString()};
    // Records message boxes and gives scripted answers, so a click that raises one does not wait
    // for a user.
    ScriptedMessageBoxes boxes;
    // On 127.0.0.2, not this test's terminal address: the matching counts addresses up from
    // the terminal's, and the cases are written for 127.0.0.x (testnet keeps it free).
    FakeTerminal term{0, QStringLiteral("127.0.0.2")};
    // Built on term and therefore declared after it: members are constructed in this order.
    Simulator sim{term};
    LoopbackAdapters adapters;
    FixedAddresses addresses;
    RavlonOptions opts;
    // Addresses that reply to the probe. Fill it before the matching runs; an address not in it
    // counts as free.
    QSet<QString> answering;
    // A list, not a set, because matching() checks the order of the probes and that no address was
    // asked needlessly.
    QStringList probed;
    QStringList flushed;
    std::unique_ptr<frmRavlon> w;
};

} // namespace

// Qt Test runs each private slot as a test and, where a slot with the same name plus _data exists,
// once per row of that table. Every test makes its own Rig, so none depends on what an earlier one
// left.
class TestNetSetupWindow : public QObject
{
    Q_OBJECT

private slots:
    void layout()
    {
        Rig rig;
        // Without a search the grid holds just its heading, which is what the row count below
        // expects.
        rig.open(false);
        frmRavlon &w = *rig.w;
        QCOMPARE(w.windowTitle(), QStringLiteral("设备网络参数"));
        QCOMPARE(w.VSGridDEV->cols(), 17);
        QCOMPARE(w.VSGridDEV->rows(), 1);
        QCOMPARE(w.VSGridDEV->textMatrix(0, 0), QStringLiteral("设备MAC"));
        QCOMPARE(w.VSGridDEV->textMatrix(0, 9), QStringLiteral("内网设备"));
        QCOMPARE(w.VSGridDEV->textMatrix(0, 15), QStringLiteral("RTPC Port"));
        // Nine rows, although the tests of reading and drawing cover rows 0 to 7: row 8 is checked
        // here by its label alone.
        QCOMPARE(w.vsgDEV->rows(), 9);
        QCOMPARE(w.vsgDEV->textMatrix(8, 0), QStringLiteral("PC DDNS虚拟域名"));
        // The object names are part of what is tested: findChild returns null for a renamed or
        // missing widget, and the message then gives the name looked for.
        for (const char *name : {"cmdSearchDEV", "cmdSetAsMyPC", "cmdSetIP", "cmdAutoOneKeySet", "txtST",
                                 "cmbNetCards", "chkHaveRT", "fraNetCard", "VSGridDEV", "vsgDEV"})
            QVERIFY2(w.findChild<QWidget *>(QString::fromLatin1(name)), name);
        QCOMPARE(w.findChild<QPushButton *>("cmdSetAsMyPC")->text(), QStringLiteral("自动匹配网络参数"));
        QCOMPARE(w.findChild<QCheckBox *>("chkHaveRT")->text(), QStringLiteral("具备实时信道"));
        QVERIFY(!w.chkHaveRT->isChecked());
        // deliver() recognises handled datagrams by the control's debug lines, so debug output has
        // to be on from the start.
        QVERIFY(w.Corvane->DebugMe);
        QVERIFY(w.txtST->text().isEmpty());
    }

    // The card box at load: loopback and 0.0.0.0 dropped; one card searched at once; of
    // two, the remembered one ends selected, searched and remembered.
    void load_data()
    {
        // The columns are the PC's addresses, the card saved by an earlier run, and then what the
        // window must show and store.
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("frame");
        QTest::addColumn<QString>("saved");
        // Both addresses are filtered out, so nothing is selected (index -1) and nothing is saved.
        // The 198.51.100.x addresses in the other rows belong to a range reserved for
        // documentation, so no test PC should own one.
        QTest::newRow("no card") << QStringList{"127.0.0.1", "0.0.0.0"} << "" << QStringList{} << -1 << false << "";
        QTest::newRow("one card") << QStringList{"127.0.0.1", "198.51.100.77"} << "" << QStringList{"198.51.100.77"}
                                  << 0 << false << "198.51.100.77";
        // Of three addresses loopback drops out, leaving the remembered one at index 1. The card
        // frame is shown, as there is now a choice to make.
        QTest::newRow("two cards, second remembered")
            << QStringList{"198.51.100.77", "127.0.0.1", "198.51.100.78"} << "198.51.100.78"
            << QStringList{"198.51.100.77", "198.51.100.78"} << 1 << true << "198.51.100.78";
        // A remembered address the PC no longer has falls back to index 0, and that first card
        // then replaces it in the file.
        QTest::newRow("two cards, unknown remembered")
            << QStringList{"198.51.100.77", "198.51.100.78"} << "10.9.9.9"
            << QStringList{"198.51.100.77", "198.51.100.78"} << 0 << true << "198.51.100.77";
    }

    void load()
    {
        QFETCH(QStringList, addresses);
        QFETCH(QString, remembered);
        QFETCH(QStringList, entries);
        Rig rig;
        // Must precede open(), because the box is filled while the window loads.
        rig.addresses.texts = addresses;
        if (!remembered.isEmpty()) {
            // SaveNetCardIP writes the global to the file. Clearing the global afterwards means
            // the window can learn the card from the file alone, as after a restart.
            modNetCard::strNetCardIP = remembered;
            QVERIFY(modNetCard::SaveNetCardIP(rig.dir.path()));
            modNetCard::strNetCardIP.clear();
        }
        rig.open(false);
        frmRavlon &w = *rig.w;
        QStringList shown;
        for (int i = 0; i < w.cmbNetCards->count(); ++i)
            shown << w.cmbNetCards->itemText(i);
        QCOMPARE(shown, entries);
        QTEST(w.cmbNetCards->currentIndex(), "current");
        // isHidden rather than isVisible: the window is never shown here, so isVisible would be
        // false for every child whatever the code decided.
        QTEST(!w.fraNetCard->isHidden(), "frame");
        QFETCH(QString, saved);
        // Both places are checked, the file for the next start and the global for this run; they
        // have to agree.
        QCOMPARE(modNetCard::LoadNetCardIP(rig.dir.path()), saved);
        QCOMPARE(modNetCard::strNetCardIP, saved);
        if (entries.isEmpty()) {
            // The hint is the box's text although no entry is selected, so code that takes the
            // current text as an address must expect words here.
            QCOMPARE(w.cmbNetCards->currentText(), QStringLiteral("本机无网卡，不可继续操作！"));
            // Searching stops at the address check, with its box.
            w.cmdSearchDEV->click();
            QCOMPARE(rig.boxes.count(), 1);
            QCOMPARE(rig.boxes.last().title, QStringLiteral("网络地址格式错误"));
        } else {
            // These addresses are not this PC's: the search cannot bind and says so.
            QCOMPARE(rig.boxes.count(), 0);
            QCOMPARE(w.txtST->text(), QStringLiteral("无法在所选网卡上打开通讯端口，不能搜索设备！"));
            QCOMPARE(w.statusColor(), kRed);
        }
        // No row may reach the fake terminal: either there is no card or the chosen one cannot be
        // bound.
        QCOMPARE(rig.term.requests().size(), 0);
    }

    // Typing into the card box does not change it.
    void cardBoxIgnoresTyping()
    {
        Rig rig;
        // One card, so the box shows an entry after loading. The typed 9 would show up as an extra
        // or replacing character if the box took input, and no entry begins with it.
        rig.addresses.texts = {QStringLiteral("198.51.100.77")};
        rig.open(false);
        rig.w->cmbNetCards->setFocus();
        QTest::keyClicks(rig.w->cmbNetCards, QStringLiteral("9"));
        QCOMPARE(rig.w->cmbNetCards->currentText(), QStringLiteral("198.51.100.77"));
    }

    // Every choice in the card box searches once: the entry shown chosen again, or another
    // entry (its index change and its activation are one choice).
    void cardBoxChoiceSearches_data()
    {
        QTest::addColumn<bool>("otherEntry");
        QTest::newRow("same entry again") << false;
        QTest::newRow("another entry") << true;
    }

    void cardBoxChoiceSearches()
    {
        QFETCH(bool, otherEntry);
        Rig rig;
        rig.open();
        frmRavlon &w = *rig.w;
        // open() has already searched once. That request is awaited and cleared, or it would be
        // counted as the result of the choice made below.
        QVERIFY(rig.term.waitForRequests(1));
        rig.term.clear();
        int index = w.cmbNetCards->currentIndex();
        if (otherEntry) {
            // The same address under a second index: the choice is a new one for the box, while
            // the search still leaves from loopback and reaches the fake terminal.
            w.cmbNetCards->addItem(QStringLiteral("127.0.0.1"));
            index = w.cmbNetCards->count() - 1;
            w.cmbNetCards->setCurrentIndex(index);
        }
        // setCurrentIndex does not emit activated, whereas a user's choice does, so the test adds
        // it. With another entry both signals occur and must give one request; with the same entry
        // this signal is the sole trigger.
        emit w.cmbNetCards->activated(index);
        QVERIFY(rig.term.waitForRequests(1));
        QCOMPARE(rig.term.requests().first().code, 0x00);
        // Waiting for one request would also pass if two were sent; this shows that the second
        // signal did not start another search.
        QVERIFY(rig.term.noMoreThan(1));
    }

    // The search leaves from the chosen card as a broadcast to MAC FFFFFFFFFFFF; answers
    // list the terminals.
    void search()
    {
        Rig rig;
        // Set before open(), which sends the search; a terminal added later would not be there to
        // answer it.
        rig.sim.terminals[kMacA] = SimTerminal{kMacA};
        rig.open();
        frmRavlon &w = *rig.w;
        QVERIFY(rig.term.waitForRequests(1));
        const RecordedRequest &r = rig.term.requests().first();
        QCOMPARE(r.code, 0x00);
        // Ten bytes: six of MAC, here all FF, then FF FF, the code 00 and a zero byte. A command
        // with data carries it from byte 10 on, which is why setChain() compares from there.
        QCOMPARE(r.bytes, QByteArray::fromHex("FFFFFFFFFFFFFFFF0000"));
        QCOMPARE(r.senderIp, QStringLiteral("127.0.0.1"));
        // The window may settle on a lower port than the first one offered, so the test sets an
        // upper limit and then compares with the port really bound.
        QVERIFY(r.senderPort <= rig.opts.firstLocalPort);
        QCOMPARE(r.senderPort, rig.pcPort());
        QCOMPARE(modNetCard::LoadNetCardIP(rig.dir.path()), QStringLiteral("127.0.0.1"));
        QCOMPARE(w.Corvane->TimerTag(), QStringLiteral("DEV_Search"));

        // Heading plus one terminal. The answer comes through the event loop, hence the repeated
        // check.
        QTRY_COMPARE(w.VSGridDEV->rows(), 2);
        // Columns 0 to 9. The address appears twice, once as the terminal's own and once as the
        // sender's; they agree, and the last column is "True" for the same segment.
        const QStringList expected{kMacA, "04", "01", "0A0B0C", "0D0E0F", "010203", "127.0.0.2", "127.0.0.2",
                                   QString::number(rig.term.port()), "True"};
        for (int c = 0; c < expected.size(); ++c)
            QCOMPARE(rig.cell(1, c), expected.at(c));
        QCOMPARE(w.txtST->text(), QStringLiteral("主动搜索设备操作完毕，转入被动侦听状态等待设备接入..."));
        QCOMPARE(w.statusColor(), kBlue);
        // A row from a search has no colour of its own; a heartbeat colours its row. The
        // difference tells a user which terminals have reported by themselves.
        QVERIFY(!w.VSGridDEV->cellForeColor(1, Col::colName).isValid());
        // The answer ends the wait; a timer still running would later replace this text with the
        // time-out text.
        QCOMPARE(w.Corvane->TimerEnable().toBool(), false);

        // A second answer of a listed terminal adds no row.
        rig.deliver(Simulator::searchAnswer(kMacA));
        QCOMPARE(w.VSGridDEV->rows(), 2);

        // A MAC field with a tab in it stays in column 0.
        QString odd = Simulator::searchAnswer(kMacB);
        // The MAC digits start at character 6 of the frame, so character 8 is the third of them:
        // 00B1B2C3D4E5 becomes 00, a tab, then 1B2C3D4E5. The grid's addItem splits at tabs, so an
        // unfiltered MAC would push the other values one column to the right.
        odd[8] = QLatin1Char('\t');
        rig.deliver(odd);
        QCOMPARE(w.VSGridDEV->rows(), 3);
        QCOMPARE(rig.cell(2, Col::colMAC), odd.mid(6, 12));
        for (int c = 1; c < expected.size(); ++c)
            QCOMPARE(rig.cell(2, c), expected.at(c));
    }

    // A heartbeat is acknowledged to its sender and adds or updates its row.
    void heartbeat_data()
    {
        QTest::addColumn<QString>("devIP");
        QTest::addColumn<bool>("searchedFirst");
        QTest::addColumn<QColor>("ipColor");
        QTest::newRow("new, own address is the sender") << "127.0.0.2" << false << kBlue;
        QTest::newRow("new, behind a router") << "192.168.5.9" << false << kMagenta;
        QTest::newRow("listed by a search") << "127.0.0.2" << true << kBlue;
    }

    void heartbeat()
    {
        QFETCH(QString, devIP);
        QFETCH(bool, searchedFirst);
        Rig rig;
        if (searchedFirst)
            rig.sim.terminals[kMacA] = SimTerminal{kMacA};
        rig.open();
        frmRavlon &w = *rig.w;
        QVERIFY(rig.term.waitForRequests(1));
        // The search's answer must be in the grid before the heartbeat is sent, or the third case
        // would test a new row in place of a listed one.
        QTRY_COMPARE(w.VSGridDEV->rows(), searchedFirst ? 2 : 1);
        rig.term.clear();
        // The last request went elsewhere: the acknowledgement must still reach the sender.
        w.Corvane->setSockRemoteIP(QStringLiteral("127.0.0.9"));
        w.Corvane->setSockRemotePort(9);

        rig.deliver(heartbeatFrame(kMacA, devIP));
        // The acknowledgement goes back to the terminal that sent the heartbeat.
        QVERIFY(rig.term.waitForRequests(1));
        QCOMPARE(rig.term.requests().first().code, 0x03);
        // The acknowledgement carries the broadcast MAC; it is the address and port it is sent to
        // that pick out the terminal.
        QCOMPARE(rig.term.requests().first().bytes, QByteArray::fromHex("FFFFFFFFFFFFFFFF0300"));

        // Two rows in every case: the heartbeat either adds the single terminal or updates it, and
        // never lists it twice.
        QCOMPARE(w.VSGridDEV->rows(), 2);
        // For the terminal a search had listed, column 2 read 01 before; 02 here proves that the
        // heartbeat overwrote the row instead of being ignored as a duplicate.
        const QStringList expected{kMacA, "04", "02", "0A0B0C", "0D0E0F", "010203", devIP, "127.0.0.2",
                                   QString::number(rig.term.port())};
        for (int c = 0; c < expected.size(); ++c)
            QCOMPARE(rig.cell(1, c), expected.at(c));
        // A heartbeat never changes column 9: "True" stays, a row it created is not ticked
        // (the grid may read an unticked check box cell as "" or "False").
        if (searchedFirst)
            QCOMPARE(rig.cell(1, Col::colSameSegment), QStringLiteral("True"));
        else
            QVERIFY(rig.cell(1, Col::colSameSegment) != QLatin1String("True"));
        QCOMPARE(rig.cell(1, Col::colGateWay), QStringLiteral("10.0.0.1"));
        QCOMPARE(rig.cell(1, Col::colNetMask), QStringLiteral("255.255.0.0"));
        QCOMPARE(rig.cell(1, Col::colPCIP), QStringLiteral("10.0.0.9"));
        QCOMPARE(rig.cell(1, Col::colPCPort), QStringLiteral("20000"));
        QCOMPARE(rig.cell(1, Col::colRTPCIP), QStringLiteral("10.0.0.8"));
        QCOMPARE(rig.cell(1, Col::colRTPCPort), QStringLiteral("20001"));
        QFETCH(QColor, ipColor);
        // The MAC cell keeps the default colour while the cells from the name to the same-segment
        // column are blue, with the address cell as the one that may differ.
        QVERIFY(!w.VSGridDEV->cellForeColor(1, Col::colMAC).isValid());
        for (int c = Col::colName; c <= Col::colSameSegment; ++c)
            QCOMPARE(w.VSGridDEV->cellForeColor(1, c), c == Col::colDevIP ? ipColor : kBlue);
    }

    // Time-outs of the search: the registered terminals are asked directly once, then the
    // closing text.
    void searchTimeouts_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("closing");
        QTest::newRow("nothing found")
            << false << "主动搜索设备操作超时，未找到在线设备！转入被动侦听状态等待设备接入...";
        QTest::newRow("terminal listed") << true << "主动搜索设备操作完毕，转入被动侦听状态等待设备接入...";
    }

    void searchTimeouts()
    {
        QFETCH(bool, listed);
        Rig rig;
        // The search stays unanswered, so its timer is not ended by an answer and the time-outs
        // can be played through.
        rig.sim.searchAnswers = false;
        // Both terminals are registered at the fake terminal's address, so the direct questions
        // arrive there and can be counted: two registrations, two requests.
        addDevice(kMacA, QStringLiteral("127.0.0.2"));
        addDevice(kMacB, QStringLiteral("127.0.0.2"));
        rig.open();
        frmRavlon &w = *rig.w;
        QVERIFY(rig.term.waitForRequests(1));
        if (listed) {
            rig.deliver(heartbeatFrame(kMacA, QStringLiteral("127.0.0.2")));
            // Its acknowledgement must be in before the slate is wiped.
            QVERIFY(rig.term.waitForRequests(2));
        }
        rig.term.clear();

        // The signal is raised by hand, which spares the real waiting time and fixes the moment at
        // which the time-out is handled.
        emit w.Corvane->EventTimer(QStringLiteral("DEV_Search"));
        QVERIFY(w.blnSearchRetried);
        QVERIFY(w.blnTimedOut);
        // The retry sends the same bytes as the broadcast search, one datagram per registered
        // terminal.
        QVERIFY(rig.term.waitForRequests(2));
        for (const RecordedRequest &r : rig.term.requests())
            QCOMPARE(r.bytes, QByteArray::fromHex("FFFFFFFFFFFFFFFF0000"));
        // The timer runs again for the second pass; without it the search would never come to its
        // closing text.
        QCOMPARE(w.Corvane->TimerEnable().toBool(), true);
        QCOMPARE(w.statusColor(), kRed);

        // The flag from the first time-out makes this one final. It is reset afterwards so that
        // the next search gets its own retry.
        emit w.Corvane->EventTimer(QStringLiteral("DEV_Search"));
        QVERIFY(!w.blnSearchRetried);
        QTEST(w.txtST->text(), "closing");
        QCOMPARE(w.statusColor(), kRed);
        QCOMPARE(w.Corvane->TimerEnable().toBool(), false);
        QVERIFY(rig.term.noMoreThan(2));
    }

    void commandTimeouts_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("text");
        QTest::newRow("GetIP") << "DEV_GetIP" << "读取设备IP地址操作超时！请重试。";
        QTest::newRow("SetIP") << "DEV_SetIP" << "设置设备IP地址操作超时！请重试。";
        QTest::newRow("GetConnect") << "DEV_GetConnect" << "读取设备第二路通讯参数操作超时！请重试。";
        QTest::newRow("SetConnect") << "DEV_SetConnect" << "设置设备第二路通讯参数操作超时！请重试。";
        QTest::newRow("GetConnectRT") << "DEV_GetConnectRT" << "读取设备第三路通讯参数操作超时！请重试。";
        QTest::newRow("SetConnectRT") << "DEV_SetConnectRT" << "设置设备第三路通讯参数操作超时！请重试。";
        // A tag the window does not know leaves the text as it was, but the colour and the
        // time-out flag still change.
        QTest::newRow("other tag: colour only") << "DEV_Other" << "before";
    }

    void commandTimeouts()
    {
        QFETCH(QString, tag);
        Rig rig;
        // No search, so the text and colour checked below can come only from the signal.
        rig.open(false);
        rig.w->txtST->setText(QStringLiteral("before"));
        emit rig.w->Corvane->EventTimer(tag);
        QTEST(rig.w->txtST->text(), "text");
        QCOMPARE(rig.w->statusColor(), kRed);
        QVERIFY(rig.w->blnTimedOut);
    }

    // Selecting a same-segment terminal reads its parameters in a chain of commands.
    void readChain_data()
    {
        // The codes run 0x02 for the address, 0x09 for the PC connection and 0x12 for the
        // real-time connection. The last is sent only with the box ticked and a MAC that supports
        // it; otherwise rows 6 and 7 show a "not supported" text.
        QTest::addColumn<QString>("mac");
        QTest::addColumn<bool>("haveRT");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QString>("rtIP");
        QTest::addColumn<QString>("rtPort");
        const QString none = QStringLiteral("当前设备不支持此参数");
        QTest::newRow("no real-time channel") << kMacA << false << QList<int>{0x02, 0x09} << none << none;
        QTest::newRow("real-time channel") << kMacA << true << QList<int>{0x02, 0x09, 0x12} << "192.168.1.8"
                                           << "20010";
        QTest::newRow("0090 has none") << kMac0090 << true << QList<int>{0x02, 0x09} << none << none;
    }

    void readChain()
    {
        QFETCH(QString, mac);
        QFETCH(bool, haveRT);
        Rig rig;
        rig.sim.terminals[mac] = SimTerminal{mac};
        rig.open();
        frmRavlon &w = *rig.w;
        // Set before the row is selected: selecting starts the chain, and the box decides whether
        // the third command belongs to it.
        w.chkHaveRT->setChecked(haveRT);
        QTRY_COMPARE(w.VSGridDEV->rows(), 2);
        rig.term.clear();

        // Moving to a row is the trigger; no button is pressed. Tests that want the row without
        // the reading block the grid's signals first.
        w.VSGridDEV->setRow(1);
        // Each command waits for the answer to the one before, so the flag is the sign that the
        // whole chain, of two or three steps, has ended.
        QTRY_VERIFY(w.blnReadDone);
        QTEST(rig.codes(), "codes");
        // These commands name the terminal's MAC where the search had FFFFFFFFFFFF, so other
        // terminals on the segment can tell that they are not meant.
        for (const RecordedRequest &r : rig.term.requests())
            QCOMPARE(FakeTerminal::upperHex(r.bytes.left(6)), mac);
        QCOMPARE(rig.sheet(0), mac);
        QCOMPARE(rig.sheet(1), QStringLiteral("127.0.0.2"));
        QCOMPARE(rig.sheet(2), QStringLiteral("192.168.1.1"));
        QCOMPARE(rig.sheet(3), QStringLiteral("255.255.255.0"));
        QCOMPARE(rig.sheet(4), QStringLiteral("192.168.1.9"));
        QCOMPARE(rig.sheet(5), QStringLiteral("20000"));
        QTEST(rig.sheet(6), "rtIP");
        QTEST(rig.sheet(7), "rtPort");
        QCOMPARE(w.txtST->text(), QStringLiteral("读取设备内部通讯设置参数成功!"));
        QCOMPARE(w.statusColor(), kBlue);
        QCOMPARE(w.Corvane->TimerEnable().toBool(), false);
        QVERIFY(w.vsgDEV->isEditable());
        // One fixed column means that just the labels are locked. crossSegment() expects two, with
        // the values locked as well.
        QCOMPARE(w.sheetFixedCols(), 1);
        // Every value drawn, dark on the sheet's own background.
        rig.expectValuesDrawn(w.vsgDEV->palette().color(QPalette::Base));
        // The handler refuses an edit by setting this reference to true, so it starts as false and
        // has to stay so here.
        bool cancel = false;
        emit w.vsgDEV->beforeEdit(1, 1, cancel);
        QVERIFY(!cancel);
    }

    // The set button writes the sheet to the terminal, then registers it.
    void setChain_data()
    {
        // The codes mirror the read chain: 0x01 sets the address, 0x10 the PC connection and 0x11
        // the real-time connection. The known column tells whether the terminal is in the database
        // beforehand.
        QTest::addColumn<QString>("mac");
        QTest::addColumn<bool>("haveRT");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QList<int>>("codes");
        QTest::newRow("new terminal") << kMacA << false << false << QList<int>{0x01, 0x10};
        QTest::newRow("registered terminal") << kMacA << false << true << QList<int>{0x01, 0x10};
        QTest::newRow("real-time channel") << kMacA << true << false << QList<int>{0x01, 0x10, 0x11};
        QTest::newRow("0090: port 20000, no real-time") << kMac0090 << true << false << QList<int>{0x01, 0x10};
    }

    void setChain()
    {
        QFETCH(QString, mac);
        QFETCH(bool, haveRT);
        QFETCH(bool, known);
        Rig rig;
        // Address and PC port differ from what is set below, so an old row left as it was would
        // fail the checks; a second row for the same MAC would fail the count.
        if (known)
            addDevice(mac, QStringLiteral("127.0.0.32"), 1234);
        rig.sim.terminals[mac] = SimTerminal{mac};
        rig.open();
        frmRavlon &w = *rig.w;
        w.chkHaveRT->setChecked(haveRT);
        QTRY_COMPARE(w.VSGridDEV->rows(), 2);
        w.VSGridDEV->setRow(1);
        // Writing into the sheet before the reading has ended would be undone by the answers still
        // to come.
        QTRY_VERIFY(w.blnReadDone);
        rig.term.clear();

        // Every value differs from the ones just read, and the two ports differ from each other,
        // so mixed-up rows or stale values show. Row 0 is skipped in the loop, as the MAC comes
        // from the reading.
        const QStringList values{mac, "127.0.0.20", "127.0.0.254", "255.0.0.0", "127.0.0.1", "30001",
                                 "127.0.0.1", "30002"};
        for (int r = 1; r < values.size(); ++r)
            w.vsgDEV->setTextMatrix(r, 1, values.at(r));
        w.cmdSetIP->click();
        QTRY_VERIFY(w.blnSetDone);
        QTEST(rig.codes(), "codes");
        const QList<RecordedRequest> &req = rig.term.requests();
        // The address command in full: MAC, FF FF, code 01 with a zero byte, then address, gateway
        // and mask at four bytes each, 22 bytes in all.
        QCOMPARE(req.at(0).bytes, QByteArray::fromHex(mac.toLatin1()) + QByteArray::fromHex("FFFF0100")
                                      + ipBytes("127.0.0.20") + ipBytes("127.0.0.254") + ipBytes("255.0.0.0"));
        // Data of the connection command: four bytes of address and two ports, low byte first.
        // 30001 is 0x7531 and goes out as 31 75.
        QCOMPARE(req.at(1).bytes.mid(10), ipBytes("127.0.0.1") + le16(30001) + le16(20000));
        if (req.size() > 2)
            QCOMPARE(req.at(2).bytes.mid(10), ipBytes("127.0.0.1") + le16(30002) + le16(20000));
        // The list must follow the new address at once, without another search.
        QCOMPARE(rig.cell(1, Col::colDevIP), QStringLiteral("127.0.0.20"));
        QCOMPARE(w.txtST->text(), QStringLiteral("[设置设备]命令执行成功，已经更新数据库中的设备信息。"));
        QCOMPARE(w.statusColor(), kBlue);

        const QList<Registered> rows = registeredRows();
        QCOMPARE(rows.size(), 1);
        const Registered &d = rows.first();
        QCOMPARE(d.MAC, mac);
        QCOMPARE(d.Type, QStringLiteral("04"));
        QCOMPARE(d.TypeSub, QStringLiteral("01"));
        QCOMPARE(d.IP, QStringLiteral("127.0.0.20"));
        QCOMPARE(d.GateWay, QStringLiteral("127.0.0.254"));
        QCOMPARE(d.NetMask, QStringLiteral("255.0.0.0"));
        QCOMPARE(d.PCIP, QStringLiteral("127.0.0.1"));
        QCOMPARE(d.PCPort.toInt(), 30001);
        // The stored port is the one the grid lists for the terminal, except for a 0090 MAC, which
        // is registered with 20000 whatever port it answered from.
        QCOMPARE(d.Port.toInt(), mac.startsWith(QLatin1String("0090")) ? 20000 : rig.term.port());
    }

    // The set button's checks: the first failing one is shown, nothing is sent.
    void setChecks_data()
    {
        // Each row spoils one value of an otherwise good sheet. An empty text in the last column
        // means that the checks pass and the command goes out.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("haveRT");
        QTest::addColumn<QString>("text");
        QTest::newRow("address") << 1 << "10.0.0" << false << "【设备IP地址】参数错误！";
        QTest::newRow("gateway") << 2 << "10.0.0.256" << false << "【设备网关】参数错误！";
        QTest::newRow("mask") << 3 << "" << false << "设备【子网掩码】参数错误！";
        QTest::newRow("port 0") << 5 << "0" << false << "【PC 端口】参数错误！";
        // The accepted range is 1 to 65534. Both limits have a row that passes and a neighbour, 0
        // or 65535, that fails.
        QTest::newRow("port 65535") << 5 << "65535" << false << "【PC 端口】参数错误！";
        QTest::newRow("port letters") << 5 << "abc" << false << "【PC 端口】参数错误！";
        QTest::newRow("real-time port") << 7 << "0" << true << "【实时PC 端口】参数错误！";
        QTest::newRow("PC address") << 4 << "x" << true << "主动上报远程【PC IP地址】参数错误！";
        QTest::newRow("real-time address") << 6 << "1.2.3" << true << "主动上报远程【实时PC IP地址】参数错误！";
        QTest::newRow("port 1 passes") << 5 << "1" << false << "";
        QTest::newRow("port 65534 passes") << 5 << "65534" << false << "";
        // The same value as in the "real-time port" row, now accepted because the box is not
        // ticked: these rows are then not used, so they are not checked.
        QTest::newRow("rows 4, 6, 7 unchecked without real-time") << 7 << "0" << false << "";
    }

    void setChecks()
    {
        QFETCH(int, row);
        QFETCH(QString, value);
        QFETCH(bool, haveRT);
        QFETCH(QString, text);
        Rig rig;
        rig.sim.terminals[kMacA] = SimTerminal{kMacA};
        // A silent terminal keeps the window in its "please wait" state after the first command,
        // which the passing rows compare. Its list entry has to be delivered by hand for the same
        // reason.
        rig.sim.terminals[kMacA].answers = false;
        rig.open();
        frmRavlon &w = *rig.w;
        rig.deliver(Simulator::searchAnswer(kMacA));
        w.chkHaveRT->setChecked(haveRT);
        {
            // With signals on, selecting the row would start the read chain, whose requests and
            // results would mix with the sheet filled in below.
            const QSignalBlocker block(w.VSGridDEV);
            w.VSGridDEV->setRow(1);
        }
        const QStringList good{kMacA, "10.0.0.20", "10.0.0.1", "255.255.255.0", "10.0.0.5", "20000", "10.0.0.5",
                               "20000"};
        for (int r = 1; r < good.size(); ++r)
            w.vsgDEV->setTextMatrix(r, 1, r == row ? value : good.at(r));
        rig.term.clear();
        w.cmdSetIP->click();
        // When the checks pass, a first command with code 0x01 is enough as proof; the rest of the
        // chain is the business of setChain().
        if (text.isEmpty()) {
            QVERIFY(rig.term.waitForRequests(1));
            QCOMPARE(rig.term.requests().first().code, 0x01);
            QCOMPARE(w.txtST->text(), QStringLiteral("请稍候,正在执行[设置设备]命令..."));
        } else {
            QCOMPARE(w.txtST->text(), text);
            QCOMPARE(w.statusColor(), kRed);
            QVERIFY(rig.term.noMoreThan(0));
        }
    }

    // A terminal behind a router: its heartbeat values, read-only, registered as it is.
    void crossSegment()
    {
        Rig rig;
        rig.open();
        frmRavlon &w = *rig.w;
        QVERIFY(rig.term.waitForRequests(1));
        rig.deliver(heartbeatFrame(kMacB, QStringLiteral("192.168.5.9"), QStringLiteral("10.0.0.9"), 20005));
        QVERIFY(rig.term.waitForRequests(2)); // the acknowledgement
        rig.term.clear();

        w.VSGridDEV->setRow(1);
        // Selecting this row sends nothing; the sheet is filled from the values the heartbeat left
        // in the grid.
        QVERIFY(rig.term.noMoreThan(0));
        // The heartbeat itself leaves this cell unticked; selecting the row writes the explicit
        // "False".
        QCOMPARE(rig.cell(1, Col::colSameSegment), QStringLiteral("False"));
        const QStringList expected{kMacB, "127.0.0.2", "10.0.0.1", "255.255.0.0", "10.0.0.9", "20005", "10.0.0.8",
                                   "20001"};
        for (int r = 0; r < expected.size(); ++r)
            QCOMPARE(rig.sheet(r), expected.at(r));
        QCOMPARE(w.sheetFixedCols(), 2);
        // Greyed like the labels, the values still drawn readable.
        rig.expectValuesDrawn(w.palette().color(QPalette::Button));
        QCOMPARE(w.txtST->text(),
                 QStringLiteral("注意：此设备已跨网段，网络参数不可更改，直接点击【设置并注册】即可加入系统之内。"));
        QCOMPARE(w.statusColor(), kBlue);
        // Nothing was read from the terminal, so the flag that marks a finished read chain stays
        // false.
        QVERIFY(!w.blnReadDone);
        bool cancel = false;
        emit w.vsgDEV->beforeEdit(1, 1, cancel);
        QVERIFY(cancel);

        // Registering needs no answer here, so the result can be checked right after the click,
        // with no waiting.
        w.cmdSetIP->click();
        QVERIFY(rig.term.noMoreThan(0));
        QCOMPARE(w.txtST->text(), QStringLiteral("[登记设备]命令执行完毕!"));
        const QList<Registered> rows = registeredRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().MAC, kMacB);
        QCOMPARE(rows.first().IP, QStringLiteral("127.0.0.2"));
        QCOMPARE(rows.first().Port.toInt(), rig.term.port());
        QCOMPARE(rows.first().PCIP, QStringLiteral("10.0.0.9"));
        QCOMPARE(rows.first().PCPort.toInt(), 20005);
    }

    // A MAC put into the list by a terminal's datagram reaches the database only as a value.
    void registrationBindsValues()
    {
        Rig rig;
        rig.open();
        frmRavlon &w = *rig.w;
        QVERIFY(rig.term.waitForRequests(1));
        // addItem splits at the tabs: MAC, types, three empty cells, two addresses and the port.
        // The same-segment cell stays empty, which puts the row on the path that registers without
        // sending.
        w.VSGridDEV->addItem(QStringLiteral("X' OR '1'='1\t04\t01\t\t\t\t10.0.0.7\t10.0.0.7\t9999"));
        addDevice(kMacA, QStringLiteral("127.0.0.31"), 20000); // a second search pass stays on loopback
        w.VSGridDEV->setRow(1);
        w.vsgDEV->setTextMatrix(4, 1, QStringLiteral("10.0.0.5"));
        // Not 20000, the port already registered for the other terminal, so the two rows can be
        // told apart by their ports.
        w.vsgDEV->setTextMatrix(5, 1, QStringLiteral("20001"));
        w.cmdSetIP->click(); // cross segment: registers only
        const QList<Registered> rows = registeredRows();
        // Pasted into the SQL text, the quote in this MAC would end the string early, and OR
        // '1'='1' could make a condition match every row. A second row, with the first unchanged,
        // shows that it was stored as plain text.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).MAC, kMacA);
        QCOMPARE(rows.at(0).PCPort.toInt(), 20000);
        QCOMPARE(rows.at(1).MAC, QStringLiteral("X' OR '1'='1"));
    }

    // The matching in the window: the control's card, the registered terminals and the probe.
    void matching()
    {
        Rig rig;
        rig.sim.terminals[kMacA] = SimTerminal{kMacA};
        // Address and port are both taken by B, so the matching has to move past each of them.
        addDevice(kMacB, QStringLiteral("127.0.0.2"), 20000);
        rig.answering = {QStringLiteral("127.0.0.3")};
        rig.open();
        frmRavlon &w = *rig.w;

        // No row is selected yet, so the click must end in the hint and leave the probe unused.
        w.cmdSetAsMyPC->click();
        QCOMPARE(w.txtST->text(), QStringLiteral("首先请在设备列表中选择设备，然后再进行操作。"));
        QCOMPARE(w.statusColor(), kRed);

        QTRY_COMPARE(w.VSGridDEV->rows(), 2);
        w.VSGridDEV->setRow(1);
        QTRY_VERIFY(w.blnReadDone);
        w.cmdSetAsMyPC->click();
        // 127.0.0.2 is B's, 127.0.0.3 answers, 127.0.0.4 is free; 20000 is B's port.
        QCOMPARE(rig.probed, (QStringList{"127.0.0.3", "127.0.0.4"}));
        const QStringList expected{kMacA, "127.0.0.4", "127.0.0.254", "255.0.0.0", "127.0.0.1", "20001",
                                   "127.0.0.1", "20001"};
        for (int r = 0; r < expected.size(); ++r)
            QCOMPARE(rig.sheet(r), expected.at(r));
        QCOMPARE(w.txtST->text(), QStringLiteral("自动分配完毕，可单击【设置设备】将参数下载至设备。"));
        QCOMPARE(w.statusColor(), kBlue);
        QCOMPARE(rig.term.requests().size(), 3); // search, GetIP, GetConnect: nothing sent by the matching
    }

    // Where no echo can be sent the window says so and assigns no address.
    void matchingWithoutEcho()
    {
        Rig rig;
        rig.sim.terminals[kMacA] = SimTerminal{kMacA};
        // Replaced before open() so that the window gets this probe. Unavailable is neither
        // "answered" nor "no answer": treating it as the latter would hand out addresses that may
        // be in use.
        rig.opts.probe = [](const QString &) { return icmp::EchoResult::Unavailable; };
        rig.open();
        frmRavlon &w = *rig.w;
        QTRY_COMPARE(w.VSGridDEV->rows(), 2);
        w.VSGridDEV->setRow(1);
        QTRY_VERIFY(w.blnReadDone);
        w.cmdSetAsMyPC->click();
        // The address read from the terminal stays in the sheet, so a failed matching does not
        // leave a half-changed value there.
        QCOMPARE(rig.sheet(1), QStringLiteral("127.0.0.2"));
        QCOMPARE(w.txtST->text(),
                 QStringLiteral("自动分配失败：本机不允许发送ICMP回显请求，无法检测设备IP地址冲突！"));
        QCOMPARE(w.statusColor(), kRed);
    }

    // AutoSet visits every listed terminal: read, match, set and register; a terminal that
    // never answers and one behind a router are skipped; closing waits for the end.
    void autoSet()
    {
        Rig rig;
        // A short time-out and a limit of two keep the silent terminal from holding up the run;
        // finished.wait() below allows five seconds for all four terminals.
        rig.opts.commandTimeoutMs = 150;
        rig.opts.autoSetMaxTimeouts = 2;
        rig.sim.terminals[kMacA] = SimTerminal{kMacA};
        rig.sim.terminals[kMacB] = SimTerminal{kMacB};
        const QString silent = QStringLiteral("00C1B2C3D4E5");
        rig.sim.terminals[silent] = SimTerminal{silent};
        rig.sim.terminals[silent].answers = false;
        rig.open();
        frmRavlon &w = *rig.w;
        QTRY_COMPARE(w.VSGridDEV->rows(), 3);
        // This terminal does not answer the search itself, so its entry is delivered. It is in the
        // list but will ignore each command.
        rig.deliver(Simulator::searchAnswer(silent));
        rig.deliver(heartbeatFrame(QStringLiteral("00D1B2C3D4E5"), QStringLiteral("192.168.5.9")));
        // Heading and four terminals: two that answer, one silent and one behind a router.
        QCOMPARE(w.VSGridDEV->rows(), 5);
        rig.deliver(Simulator::searchAnswer(kMacA)); // stops the search's timer

        // Created before the click, so the signal is caught however soon the run ends.
        QSignalSpy finished(&w, &frmRavlon::autoSetFinished);
        w.cmdAutoOneKeySet->click();
        QVERIFY(w.blnAutoSetRunning);
        // Closing is refused while AutoSet runs.
        QVERIFY(!w.close());
        QVERIFY(w.Corvane->sockLocalPort().toInt() != 0);
        QVERIFY(finished.wait(5000));
        QVERIFY(!w.blnAutoSetRunning);

        const QList<Registered> rows = registeredRows();
        // Two of four are registered. The silent one gave no values to work with, and the one
        // behind a router is left for the user to register by hand.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).MAC, kMacA);
        QCOMPARE(rows.at(0).IP, QStringLiteral("127.0.0.2"));
        QCOMPARE(rows.at(0).PCIP, QStringLiteral("127.0.0.1"));
        QCOMPARE(rows.at(0).PCPort.toInt(), 20000);
        QCOMPARE(rows.at(1).MAC, kMacB);
        QCOMPARE(rows.at(1).IP, QStringLiteral("127.0.0.3"));
        QCOMPARE(rows.at(1).PCPort.toInt(), 20001);
        // Read from the simulated terminals: the values have to arrive there, not just in the
        // database.
        QCOMPARE(rig.sim.terminals[kMacA].ip, QStringLiteral("127.0.0.2"));
        QCOMPARE(rig.sim.terminals[kMacB].ip, QStringLiteral("127.0.0.3"));
        QCOMPARE(rig.sim.terminals[kMacB].pcPort, 20001);
        QCOMPARE(rig.cell(2, Col::colDevIP), QStringLiteral("127.0.0.3"));

        // Now it closes: the socket is released and the card's neighbour cache flushed.
        QVERIFY(w.close());
        QCOMPARE(w.Corvane->sockLocalPort().toInt(), 0);
        // One flush for the chosen card, on the accepted close; the refused attempt must not have
        // added an entry.
        QCOMPARE(rig.flushed, QStringList{"127.0.0.1"});
        QVERIFY(!w.blnSearchRetried);
    }

    // Escape and Alt+F4, the way out where no window manager draws a title bar, take the
    // close box's path: refused while AutoSet runs, closing once it has ended.
    void closeKeysTakeTheCloseBoxPath()
    {
        Rig rig;
        rig.opts.commandTimeoutMs = 150;
        rig.sim.terminals[kMacA] = SimTerminal{kMacA};
        rig.open();
        frmRavlon &w = *rig.w;
        w.show();
        // Key presses reach a focused widget only in an active window, so the test waits for the
        // window system here and again before the last key.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTRY_COMPARE(w.VSGridDEV->rows(), 2);
        w.vsgDEV->setFocus(); // the keys reach the sheet first, which leaves them

        QSignalSpy finished(&w, &frmRavlon::autoSetFinished);
        w.cmdAutoOneKeySet->click();
        QVERIFY(w.blnAutoSetRunning);
        // Sent to the native window and not to a widget, so the key takes the usual way through
        // focus and shortcuts as a real one would.
        QTest::keyClick(w.windowHandle(), Qt::Key_Escape);
        QTest::keyClick(w.windowHandle(), Qt::Key_F4, Qt::AltModifier);
        QVERIFY(w.isVisible());
        QVERIFY(w.blnAutoSetRunning);
        QVERIFY(w.Corvane->sockLocalPort().toInt() != 0);
        // Together with the open port this shows that neither key ran a part of the closing work
        // before it was refused.
        QVERIFY(rig.flushed.isEmpty());
        QVERIFY(finished.wait(5000));
        QCOMPARE(registeredRows().size(), 1); // AutoSet went on to its end

        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The same key as before, now with AutoSet ended, so the difference in outcome comes from
        // the running state alone.
        QTest::keyClick(w.windowHandle(), Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QCOMPARE(w.Corvane->sockLocalPort().toInt(), 0);
        QCOMPARE(rig.flushed, QStringList{"127.0.0.1"});
    }

    // A time-out repeats the step; an answer then lets AutoSet go on.
    void autoSetRetries()
    {
        Rig rig;
        rig.opts.commandTimeoutMs = 150;
        rig.opts.autoSetMaxTimeouts = 3;
        rig.sim.terminals[kMacA] = SimTerminal{kMacA};
        rig.open();
        frmRavlon &w = *rig.w;
        QTRY_COMPARE(w.VSGridDEV->rows(), 2);
        // Switched off after the search, which needed an answer to list the terminal, and before
        // AutoSet sends its first command.
        rig.sim.terminals[kMacA].answers = false;
        rig.term.clear();

        QSignalSpy finished(&w, &frmRavlon::autoSetFinished);
        w.cmdAutoOneKeySet->click();
        // The first GetIP goes unanswered; after its time-out it is sent again and answered.
        QVERIFY(rig.term.waitForRequests(1));
        QCOMPARE(rig.term.requests().first().code, 0x02);
        // The first request has already been received without an answer, so turning the answers on
        // affects the repeat that follows the time-out.
        rig.sim.terminals[kMacA].answers = true;
        QVERIFY(finished.wait(5000));
        QCOMPARE(registeredRows().size(), 1);
        QList<int> getIPs;
        for (int c : rig.codes())
            if (c == 0x02)
                getIPs << c;
        // At least two, not exactly two: on a slow machine a further time-out may pass before an
        // answer is handled, and up to the limit of three that is no failure.
        QVERIFY(getIPs.size() >= 2);
    }

    // A matching that finds no address (or cannot probe) leaves the terminal alone: nothing
    // is set, nothing registered, and its text is not covered by a success text.
    void autoSetSkipsWhenMatchingGivesUp_data()
    {
        // The enum travels through the table as an int and is cast back inside the probe.
        QTest::addColumn<int>("echo");
        QTest::addColumn<QString>("text");
        QTest::newRow("no echo") << int(icmp::EchoResult::Unavailable)
                                 << "自动分配失败：本机不允许发送ICMP回显请求，无法检测设备IP地址冲突！";
        QTest::newRow("every address answers") << int(icmp::EchoResult::Answered)
                                               << "自动分配失败：本网段内没有空闲的设备IP地址！";
    }

    void autoSetSkipsWhenMatchingGivesUp()
    {
        QFETCH(int, echo);
        Rig rig;
        rig.opts.commandTimeoutMs = 150;
        rig.opts.probe = [echo](const QString &) { return icmp::EchoResult(echo); };
        rig.sim.terminals[kMacA] = SimTerminal{kMacA};
        rig.open();
        frmRavlon &w = *rig.w;
        QTRY_COMPARE(w.VSGridDEV->rows(), 2);
        // Drops the search request, so the codes checked later belong to AutoSet.
        rig.term.clear();

        QSignalSpy finished(&w, &frmRavlon::autoSetFinished);
        w.cmdAutoOneKeySet->click();
        QVERIFY(finished.wait(5000));
        // 0x01 and 0x10 are the commands that change a terminal. Reading is allowed, as the
        // matching needs the values.
        QVERIFY(!rig.codes().contains(0x01));
        QVERIFY(!rig.codes().contains(0x10));
        QCOMPARE(registeredRows().size(), 0);
        // The text is compared after the run has ended, so a closing message written over the
        // reason would be noticed.
        QTEST(w.txtST->text(), "text");
        QCOMPARE(w.statusColor(), kRed);
    }

    // Two registered terminals on one PC address and port: the main window can bind only
    // one of their rows. The set button asks before it saves such a port.
    void pcPortInUseWarns_data()
    {
        QTest::addColumn<QString>("otherMac");
        QTest::addColumn<QString>("otherPCIP");
        QTest::addColumn<bool>("crossSegment");
        QTest::addColumn<int>("answer"); // -1: no box expected; 0 Cancel; 1 OK
        QTest::newRow("same PC address and port, OK") << kMacB << "10.0.0.5" << false << 1;
        QTest::newRow("same PC address and port, Cancel") << kMacB << "10.0.0.5" << false << 0;
        QTest::newRow("cross segment, Cancel") << kMacB << "10.0.0.5" << true << 0;
        QTest::newRow("cross segment, OK") << kMacB << "10.0.0.5" << true << 1;
        QTest::newRow("same port, another PC address") << kMacB << "10.0.0.6" << false << -1;
        // The MAC is stored in lower case while the grid has upper case. It is still the same
        // terminal, which must not be reported as in conflict with itself.
        QTest::newRow("the terminal's own registration") << kMacA.toLower() << "10.0.0.5" << false << -1;
    }

    void pcPortInUseWarns()
    {
        QFETCH(QString, otherMac);
        QFETCH(QString, otherPCIP);
        QFETCH(bool, crossSegment);
        QFETCH(int, answer);
        Rig rig;
        {
            QSqlQuery q(ProgramDB());
            // Written out here because addDevice() has no parameter for the PC address, and the
            // question depends on it.
            q.prepare(QStringLiteral("INSERT INTO App_Device (MAC, IP, PCIP, PCPort) VALUES (?, ?, ?, ?)"));
            q.addBindValue(otherMac);
            q.addBindValue(QStringLiteral("127.0.0.31")); // a second search pass stays on loopback
            q.addBindValue(otherPCIP);
            q.addBindValue(20000);
            QVERIFY(q.exec());
        }
        rig.sim.terminals[kMacA] = SimTerminal{kMacA};
        rig.sim.terminals[kMacA].answers = false;
        rig.open();
        frmRavlon &w = *rig.w;
        if (crossSegment) {
            // The opening search has to arrive before the slate is cleared below, or it would be
            // counted as something the click had sent.
            QVERIFY(rig.term.waitForRequests(1));
            // The same-segment cell is left empty, so the set button registers at once and sends
            // no command.
            w.VSGridDEV->addItem(kMacA + QStringLiteral("\t04\t01\t\t\t\t10.0.0.7\t10.0.0.7\t9999"));
        } else {
            rig.deliver(Simulator::searchAnswer(kMacA));
        }
        {
            // Keeps the selection from starting the read chain, which would alter the sheet about
            // to be filled.
            const QSignalBlocker block(w.VSGridDEV);
            w.VSGridDEV->setRow(1);
        }
        // The PC port has a leading blank. The clash with 20000 must still be found and the
        // message must print it without the blank, so the comparison cannot be one of raw text.
        const QStringList sheet{kMacA, "10.0.0.20", "10.0.0.1", "255.255.255.0", "10.0.0.5", " 20000", "10.0.0.5",
                                "20000"};
        for (int r = 1; r < sheet.size(); ++r)
            w.vsgDEV->setTextMatrix(r, 1, sheet.at(r));
        // Taken before the click, so the checks below state the change and not a fixed number.
        const int registered = int(registeredRows().size());
        rig.term.clear();
        // The answer has to be queued before the click, because the box is raised and answered
        // inside it.
        if (answer >= 0)
            rig.boxes.answerNext(answer == 1);
        w.cmdSetIP->click();

        if (answer < 0) {
            QCOMPARE(rig.boxes.count(), 0);
        } else {
            QCOMPARE(rig.boxes.count(), 1);
            QCOMPARE(rig.boxes.last().text,
                     QStringLiteral("【PC 端口】20000（PC IP地址 10.0.0.5）已由已登记的设备 %1 使用。\n"
                                    "两台设备使用同一PC端口时，主窗口只能接收其中一台设备的数据。\n\n"
                                    "仍要保存此设置吗？")
                         .arg(otherMac));
            QCOMPARE(rig.boxes.last().icon, MessageBoxes::Icon::Warning);
        }
        // True both when no box is expected and when it is answered with OK; Cancel is the one
        // case that stops the saving.
        const bool saves = answer != 0;
        if (!saves) {
            QCOMPARE(w.txtST->text(), QStringLiteral("【PC 端口】20000 已由设备 %1 使用，请更改此参数！").arg(otherMac));
            QCOMPARE(w.statusColor(), kRed);
            // Cancel has to come before the first command: a terminal already changed but not
            // registered would no longer match the database.
            QVERIFY(rig.term.noMoreThan(0));
            QCOMPARE(registeredRows().size(), registered);
        } else if (crossSegment) {
            QVERIFY(rig.term.noMoreThan(0));
            QCOMPARE(registeredRows().size(), registered + 1);
            QCOMPARE(registeredRows().last().PCPort.toInt(), 20000);
        } else {
            // The terminal is silent, so the chain stops after its first command; that it was sent
            // shows that the question did not block it.
            QVERIFY(rig.term.waitForRequests(1));
            QCOMPARE(rig.term.requests().first().code, 0x01);
        }
    }
};

// Supplies main() with a QApplication, which widgets need. The .moc include after it is required
// because the class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestNetSetupWindow)
#include "test_netsetup_window.moc"
