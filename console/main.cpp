// The console program: the main window over the record database in the data folder.

#include <QApplication>
#include <QDir>
#include <QPointer>

#include "console/main_window/frmPellix.h"
#include "console/store/modADO.h"
#include "console/widgets/AppFont.h"
#include "console/widgets/MessageBoxes.h"
#include "console/widgets/QtTranslation.h"
#include "console/widgets/StopSignals.h"
#include "platform/DataFolderLock.h"
#include "platform/FileHandles.h"
#include "platform/Settings.h"
#include "platform/ThreadsEnd.h"

namespace {

// The application object and Qt's statics end Qt's threads (its pool workers, its proxy
// resolver), but they finish exiting after that: the program ends once they have. Only
// those: a thread a platform plugin keeps until the process ends must not hold it up.
const threadsend::WaitAtExit waitAtExit({threadsend::kQtPoolWorker, threadsend::kQtProxyResolver});

} // namespace

namespace {

int refuseStart(const QString &text)
{
    MessageBoxes::current().inform(nullptr, QStringLiteral("操作提示"), text,
                                   MessageBoxes::Icon::Critical);
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // Every terminal's control holds a socket: allow as many handles as the system lets
    // this program have, before any thread is started.
    fhandles::raiseSoftLimit();

    QApplication app(argc, argv);
    // The main and the set-up window replace each other; the program ends when the
    // operator closes the main window.
    app.setQuitOnLastWindowClosed(false);
    // The windows' texts are Chinese: a default font without them would show empty boxes.
    appfont::useChineseCapableFont();
    // Standard buttons and dialogs read 确定/取消, not OK/Cancel.
    qttranslation::useChineseQtTexts();
    // A stop request of the system ends it the same way, with exit status 0.
    StopSignals stop;
    QObject::connect(&stop, &StopSignals::stopRequested, &app, [] { frmPellix::closeProgram(); });
    // Run headless, nobody could answer a box: its text goes to the standard error stream.
    StreamMessageBoxes streamBoxes;
    if (StreamMessageBoxes::nobodySees())
        MessageBoxes::install(&streamBoxes);

    const psettings::HostStart host = psettings::startHost(app.arguments());
    const psettings::Settings &settings = host.settings;
    const QString folder = QDir::toNativeSeparators(settings.dataDir());
    switch (host.folder) {
    case psettings::HostStart::Folder::Ready: break;
    case psettings::HostStart::Folder::NotAFolder:
        return refuseStart(QStringLiteral("数据文件夹设置错误：%1 不是文件夹。\n"
                                          "请用 --data-dir 或环境变量 PELLIX_DATA_DIR 指定一个文件夹。")
                               .arg(folder));
    case psettings::HostStart::Folder::CannotCreate:
        return refuseStart(QStringLiteral("无法创建数据文件夹：%1").arg(folder));
    }

    // One console per data folder, settled before the database or any port is touched: two
    // would split the terminals' ports between them.
    DataFolderLock lock(settings.dataDir());
    switch (lock.acquire()) {
    case DataFolderLock::Result::Held: break;
    case DataFolderLock::Result::Taken:
        return refuseStart(QStringLiteral("控制台程序已在运行，正在使用数据文件夹 %1。\n"
                                          "同一数据文件夹只能运行一个控制台程序，本程序将退出。")
                               .arg(folder));
    case DataFolderLock::Result::Unusable:
        qWarning("No lock file can be made for the data folder: a second console on it "
                 "would not be stopped.");
        break;
    }

    if (settings.fileRefused())
        MessageBoxes::current().inform(
            nullptr, QStringLiteral("操作提示"),
            QStringLiteral("设置文件 %1 不是普通文件，已忽略其中的设置。")
                .arg(QDir::toNativeSeparators(settings.filePath())),
            MessageBoxes::Icon::Warning);

    // The window's load opens the database and says why when it cannot be used: without
    // it the program cannot work.
    auto *main = new frmPellix(settings);
    if (!ProgramDB().isOpen()) {
        delete main;
        CloseDB();
        return 1;
    }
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
