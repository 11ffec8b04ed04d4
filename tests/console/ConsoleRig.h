#pragma once

// The console's main window over a temporary data folder: the database opened, N terminals
// registered in App_Device (each with its own PC port on this test's control address and a
// fake terminal on its terminal address, see testnet), the window loaded and activated,
// message boxes answered by a script.
//
//   ConsoleRig rig(2);                       // two terminals, both ticked
//   rig.click("cmdGetTime");                 // a button of the window, by objectName
//   rig.term(1).waitForRequests(1);          // the request on terminal 1's wire
//   rig.deliver(1, rig.reply(1, 0x21, 0xFF, "1A 03 05 08 09 0A"));  // its answer, handled
//   rig.grid().textMatrix(1, frmPellix::colMessage)                 // "2026-03-05 08:09:10"
//
// rig.boxes answers OK/Cancel questions (answerNext(true) for OK; Cancel by default) and
// records every box shown.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <memory>
#include <vector>

#include "console/analysis_window/frmDataAnalyse.h"
#include "console/main_window/frmPellix.h"
#include "console/store/modADO.h"
#include "console/widgets/FlexGrid.h"
#include "console/widgets/MessageBoxes.h"
#include "link/uTandrel.h"
#include "platform/Beep.h"
#include "platform/Settings.h"
#include "platform/UdpSocket.h"
#include "tests/support/FakeTerminal.h"

// Marks the rig as failed (rig.ok) instead of returning from a constructor.
#define QVERIFY_RIG(cond)                                                                  \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            ok = false;                                                                    \
            qWarning("ConsoleRig: %s failed", #cond);                                      \
        }                                                                                  \
    } while (0)

struct RigDevice
{
    int status = 0;              // App_Device.Status (1 = disabled)
    bool sharePreviousPort = false; // same PC address and port as the device before
    bool noPcPort = false;       // PCPort and PCIP left empty
    QVariant rawPcPort = {};     // when valid: PCPort stored as given, even text the table refuses
};
Q_DECLARE_METATYPE(RigDevice)

class ConsoleRig
{
public:
    explicit ConsoleRig(int devices = 2) : ConsoleRig(QList<RigDevice>(devices)) {}

    explicit ConsoleRig(const QList<RigDevice> &devices)
    {
        QVERIFY_RIG(dir.isValid());
        settings = psettings::Settings(dir.path());
        pbeep::setHook([this] { ++beeps; });
        QString why;
        QVERIFY_RIG(OpenDB(dir.path(), &why));
        int lastPort = 0;
        for (int i = 0; i < devices.size(); ++i) {
            const RigDevice &d = devices.at(i);
            terms.push_back(std::make_unique<FakeTerminal>());
            const int pcPort = d.sharePreviousPort && lastPort ? lastPort : freePort();
            lastPort = pcPort;
            pcPorts << pcPort;
            // A file made by other means may hold what this program's table refuses.
            if (d.rawPcPort.isValid())
                QSqlQuery(ProgramDB()).exec(QStringLiteral("PRAGMA ignore_check_constraints = ON"));
            addDevice(macFor(i + 1), terms.back()->ip(), terms.back()->port(),
                      d.noPcPort ? QVariant() : QVariant(testnet::controlIp()),
                      d.noPcPort ? QVariant() : d.rawPcPort.isValid() ? d.rawPcPort : QVariant(pcPort),
                      d.status);
            QSqlQuery(ProgramDB()).exec(QStringLiteral("PRAGMA ignore_check_constraints = OFF"));
        }
        win = new frmPellix(settings);
        win->OnFormActivate();
        // A port picked free above is released until the window binds it, and another
        // process may take it meanwhile: the row would show the port error. Such a row gets
        // a new port and the window is activated again.
        for (int attempt = 0; attempt < 10 && movedLostPorts(devices); ++attempt)
            win->OnFormActivate();
    }

    ~ConsoleRig()
    {
        delete win.data();
        pbeep::setHook(nullptr);
    }

    ConsoleRig(const ConsoleRig &) = delete;
    ConsoleRig &operator=(const ConsoleRig &) = delete;

    static QString macFor(int row) { return QStringLiteral("0A1B2C3D4E%1").arg(row, 2, 16, QLatin1Char('0')).toUpper(); }

    // A free UDP port on the control address, one of this test's own: no other test takes
    // it before the window binds it.
    static int freePort() { return testnet::freePort(); }

    static bool addDevice(const QString &mac, const QString &ip, int port, const QVariant &pcIp,
                          const QVariant &pcPort, int status = 0)
    {
        QSqlQuery q(ProgramDB());
        q.prepare(QStringLiteral("INSERT INTO App_Device (MAC, IP, Port, PCIP, PCPort, Status) "
                                 "VALUES (?, ?, ?, ?, ?, ?)"));
        q.addBindValue(mac);
        q.addBindValue(ip);
        q.addBindValue(port);
        q.addBindValue(pcIp);
        q.addBindValue(pcPort);
        q.addBindValue(status);
        return q.exec();
    }

    frmPellix &window() { return *win; }
    FlexGrid &grid() { return *find<FlexGrid>(QStringLiteral("VSGridDEV")); }
    uTandrel *ctl(int row) { return win->tandrel(row); }
    FakeTerminal &term(int row) { return *terms.at(size_t(row - 1)); }
    QString cell(int row, int col) { return grid().textMatrix(row, col); }
    QColor fore(int row, int col) { return grid().cellForeColor(row, col); }

    template <typename T = QWidget>
    T *find(const QString &name) { return win->findChild<T *>(name); }

    // The program's top-level windows of one kind.
    template <typename T>
    static QList<T *> topLevel()
    {
        QList<T *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *t = qobject_cast<T *>(w))
                out << t;
        return out;
    }

    // Windows closed with deleteLater() are gone once this returns.
    static void flushDeletes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // The analysis window the main window opened: the one open, nullptr when none (or,
    // wrongly, more than one) is.
    static frmDataAnalyse *analysisWindow()
    {
        const QList<frmDataAnalyse *> open = topLevel<frmDataAnalyse>();
        return open.size() == 1 ? open.first() : nullptr;
    }

    // Runs a menu command of the window by objectName; false when there is none.
    bool trigger(const QString &name) { return act(name, &QAction::trigger); }

    template <typename T>
    bool act(const QString &name, void (T::*how)())
    {
        T *o = find<T>(name);
        if (!o)
            return false;
        (o->*how)();
        return true;
    }

    // Clicks a button of the window by objectName; false when there is none.
    bool click(const QString &name) { return act(name, &QAbstractButton::click); }

    // Ticks exactly the given rows.
    void tick(const QList<int> &rows)
    {
        for (int r = 1; r < grid().rows(); ++r)
            grid().setTextMatrix(r, frmPellix::colSelect,
                                 rows.contains(r) ? QStringLiteral("True") : QStringLiteral("False"));
    }

    // A reply of terminal `row` (device type 04 01).
    QString reply(int row, int code, int status, const char *dataHex, int type1 = 0x04)
    {
        return FakeTerminal::replyFrame(macFor(row), type1, 0x01, code, status, dataHex);
    }

    // Sends text from terminal `row` to the PC port of element `toRow` (default: the same
    // row) and waits until the element has handled it and any upload in it is stored.
    bool deliver(int row, const QString &text, int toRow = -1)
    {
        return deliverFrom(term(row), text, toRow < 0 ? row : toRow);
    }

    // The same from any sender (another address, a forger).
    bool deliverFrom(FakeTerminal &sender, const QString &text, int toRow)
    {
        uTandrel *c = ctl(toRow);
        if (!c)
            return false;
        int arrived = 0;
        // Connected after the element's own handler, so it fires once handling is over.
        auto conn = QObject::connect(c->WinsockP2P(), &UdpSocket::dataArrival, [&] { ++arrived; });
        sender.sendText(text, testnet::controlIp(), c->sockLocalPort().toInt());
        const bool ok = QTest::qWaitFor([&] { return arrived > 0; }, 2000);
        QObject::disconnect(conn);
        // An upload is stored (and acknowledged) once the pass of the event loop that
        // handled it is over: let that happen before the test looks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        return ok;
    }

    // The rows whose port was meant to bind (not shared, not missing) and did not: each
    // gets a fresh port in App_Device, a row sharing it the same one. True when any moved.
    bool movedLostPorts(const QList<RigDevice> &devices)
    {
        bool moved = false;
        for (int i = 0; i < devices.size(); ++i) {
            const RigDevice &d = devices.at(i);
            const bool meantToBind = !d.noPcPort && !d.sharePreviousPort && !d.rawPcPort.isValid();
            if (!meantToBind || ctl(i + 1)->sockLocalPort().toInt() == pcPorts.at(i))
                continue;
            const int port = freePort();
            for (int k = i; k < devices.size() && (k == i || devices.at(k).sharePreviousPort); ++k) {
                pcPorts[k] = port;
                QSqlQuery q(ProgramDB());
                q.prepare(QStringLiteral("UPDATE App_Device SET PCPort = ? WHERE MAC = ?"));
                q.addBindValue(port);
                q.addBindValue(macFor(k + 1));
                q.exec();
            }
            moved = true;
        }
        return moved;
    }

    QTemporaryDir dir;
    psettings::Settings settings{QString()};
    QList<int> pcPorts; // per device, as registered
    ScriptedMessageBoxes boxes;
    std::vector<std::unique_ptr<FakeTerminal>> terms;
    QPointer<frmPellix> win;
    int beeps = 0;
    bool ok = true; // false when the set-up failed

};
