// The console program: the main window over the record database in the data folder.

#include <QApplication>
#include <QPointer>

#include "console/main_window/frmPellix.h"
#include "console/store/modADO.h"
#include "console/widgets/AppFont.h"
#include "console/widgets/MessageBoxes.h"
#include "console/widgets/StopSignals.h"
#include "platform/Settings.h"
#include "platform/ThreadsEnd.h"

namespace {

// The application object and Qt's statics end Qt's threads (its pool workers, its proxy
// resolver), but they finish exiting after that: the program ends once they have. Only
// those: a thread a platform plugin keeps until the process ends must not hold it up.
const threadsend::WaitAtExit waitAtExit({threadsend::kQtPoolWorker, threadsend::kQtProxyResolver});

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The main and the set-up window replace each other; the program ends when the
    // operator closes the main window.
    app.setQuitOnLastWindowClosed(false);
    // The windows' texts are Chinese: a default font without them would show empty boxes.
    appfont::useChineseCapableFont();
    // A stop request of the system ends it the same way, with exit status 0.
    StopSignals stop;
    QObject::connect(&stop, &StopSignals::stopRequested, &app, [] { frmPellix::closeProgram(); });

    const psettings::Settings settings = psettings::startHost(app.arguments());
    QString why;
    if (!OpenDB(settings.dataDir(), &why)) {
        MessageBoxes::current().inform(nullptr, QStringLiteral("操作提示"),
                                       QStringLiteral("数据库打开失败：") + why,
                                       MessageBoxes::Icon::Critical);
        return 1;
    }

    auto *main = new frmPellix(settings);
    main->setAttribute(Qt::WA_DeleteOnClose);
    main->show();
    const int rc = app.exec();
    // Windows still open when the loop ends (the analysis or the set-up window) close with
    // the program; their controls close their sockets.
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!w->parent())
            windows.append(w);
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
    CloseDB();
    return rc;
}
