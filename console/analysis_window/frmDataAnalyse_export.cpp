// The F1 export of the listed frames.

#include "console/analysis_window/frmDataAnalyse.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "console/analysis_window/AnalysisSources.h"
#include "console/store/AnalysisSteps.h"

void frmDataAnalyse::OnCmdOutputF1Click()
{
    if (m_analysing)
        return;
    vsPosF1->clearRows();
    QString folder = m_settings.dataDir();
    if (folder.isEmpty())
        folder = QFileInfo(ProgramDB().databaseName()).absolutePath();

    // The frames vsData lists, written a slice at a time into a file that takes its name
    // at the end; vsPosF1 then shows their lines.
    auto file = std::make_shared<F1ExportFile>(folder, m_listing->highID());
    auto error = std::make_shared<QString>();
    auto failed = [this](const QString &why) {
        messages().inform(this, QStringLiteral("操作提示"), QStringLiteral("导出文件写入失败：") + why,
                          MessageBoxes::Icon::Warning);
    };
    if (!file->start(error.get())) {
        vsPosF1->bind(std::make_shared<F1LineSource>(m_listing));
        failed(*error);
        return;
    }
    runJob(
        [this, file, error](SliceClock &s) {
            const bool done = file->step(s, error.get());
            m_jobWaits = file->waiting();
            return done;
        },
           [this, file, error, failed] {
               vsPosF1->bind(std::make_shared<F1LineSource>(std::make_shared<FrameListing>(file->listing())));
               QString path;
               if (!error->isEmpty() || !file->finish(QDateTime::currentDateTime(), &path, error.get())) {
                   failed(*error);
                   return;
               }
               m_lastExportPath = path;
           },
           true);
}
