// The console for bench_analysis: the program's own main window over a data folder (its
// terminals bound, their uploads stored and acknowledged), with the analysis window it
// opens driven by lines on standard input, one step at a time, each answered on standard
// output once the step is over:
//
//   open                 the main window's button opens the analysis window; over once the
//                        caption gives the record count
//                                      -> "ok open <caption> <ms until vsData held its first rows>"
//   export               cmdOutputF1                              -> "ok export <path>"
//   check <MAC>          cmdCheckRecordNo with txtMAC = MAC       -> "ok check <labErr> <rows of vsPos>"
//   dates <MAC>          cmdCheckDayTime with repair, 2012       -> "ok dates <labErr3>"
//   quit                 the program ends as on a stop request
//
// It is not started on its own by make bench (its name does not begin with bench_).

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

#include <unistd.h>

#include "console/analysis_window/frmDataAnalyse.h"
#include "console/main_window/frmPellix.h"
#include "console/store/modADO.h"
#include "console/widgets/AppFont.h"
#include "console/widgets/MessageBoxes.h"
#include "console/widgets/StopSignals.h"
#include "platform/Settings.h"

namespace {

void answer(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

frmDataAnalyse *analysisWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *a = qobject_cast<frmDataAnalyse *>(w))
            return a;
    return nullptr;
}

// A message box would wait for a person: its text goes to the bench as an error instead.
class ReportedBoxes : public MessageBoxes
{
public:
    bool askOkCancel(QWidget *, const QString &, const QString &text, Icon) override
    {
        answer(QStringLiteral("error a question: ") + text);
        return false;
    }
    void inform(QWidget *, const QString &, const QString &text, Icon) override
    {
        answer(QStringLiteral("error a message: ") + QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    }
};

// Polls until `over` holds, then answers.
void whenOver(std::function<bool()> over, std::function<QString()> reply)
{
    auto *t = new QTimer;
    t->setInterval(2);
    QObject::connect(t, &QTimer::timeout, t, [t, over = std::move(over), reply = std::move(reply)] {
        if (!over())
            return;
        t->stop();
        t->deleteLater();
        answer(reply());
    });
    t->start();
}

void run(frmPellix *main, const QString &line)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString what = words.value(0);
    frmDataAnalyse *a = analysisWindow();
    if (what == QLatin1String("open")) {
        auto *button = main->findChild<QPushButton *>(QStringLiteral("cmdDataAnalyse"));
        if (!button) {
            answer(QStringLiteral("error no cmdDataAnalyse"));
            return;
        }
        // From the click until the listing shows rows, while the frames are still counted.
        auto clock = std::make_shared<QElapsedTimer>();
        auto firstRowsMs = std::make_shared<qint64>(-1);
        clock->start();
        button->click();
        whenOver([clock, firstRowsMs] {
            frmDataAnalyse *w = analysisWindow();
            if (w && *firstRowsMs < 0 && w->vsData->rows() > w->vsData->fixedRows())
                *firstRowsMs = clock->elapsed();
            return w && w->windowTitle().startsWith(QStringLiteral("记录总数："));
        },
                 [firstRowsMs] {
                     return QStringLiteral("ok open %1 %2").arg(analysisWindow()->windowTitle()).arg(*firstRowsMs);
                 });
        return;
    }
    if (!a) {
        answer(QStringLiteral("error the analysis window is not open"));
        return;
    }
    QPointer<frmDataAnalyse> w = a;
    auto idle = [w] { return w && !w->analysing(); };
    if (what == QLatin1String("export")) {
        a->cmdOutputF1->click();
        whenOver(idle, [w] { return QStringLiteral("ok export ") + w->lastExportPath(); });
    } else if (what == QLatin1String("check")) {
        a->txtMAC->setText(words.value(1));
        a->cmdCheckRecordNo->click();
        whenOver(idle, [w] {
            return QStringLiteral("ok check %1 %2").arg(w->labErr->text()).arg(w->vsPos->rows() - 1);
        });
    } else if (what == QLatin1String("dates")) {
        a->txtMAC->setText(words.value(1));
        a->chkAutoFIX->setChecked(true);
        a->cmdCheckDayTime->click();
        whenOver(idle, [w] { return QStringLiteral("ok dates ") + w->labErr3->text(); });
    } else if (what == QLatin1String("quit")) {
        frmPellix::closeProgram();
    } else {
        answer(QStringLiteral("error unknown step ") + what);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    appfont::useChineseCapableFont();
    StopSignals stop;
    QObject::connect(&stop, &StopSignals::stopRequested, &app, [] { frmPellix::closeProgram(); });

    const psettings::Settings settings = psettings::startHost(app.arguments()).settings;
    ReportedBoxes boxes;
    MessageBoxes::install(&boxes);
    // The window's load opens the database.
    auto *main = new frmPellix(settings);
    if (!ProgramDB().isOpen()) {
        std::fprintf(stderr, "analysis_bench_host: the database did not open\n");
        return 1;
    }
    main->setAttribute(Qt::WA_DeleteOnClose);
    main->show();

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            frmPellix::closeProgram();
            return;
        }
        pending.append(buffer, got);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            if (!line.isEmpty())
                run(main, line);
        }
    });
    answer(QStringLiteral("ready"));

    const int rc = app.exec();
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!w->parent())
            windows.append(w);
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
    CloseDB();
    MessageBoxes::install(nullptr);
    return rc;
}
