// The F1 export of the listed frames.

#include "console/analysis_window/frmDataAnalyse.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "console/store/F1Export.h"

void frmDataAnalyse::OnCmdOutputF1Click()
{
    if (m_analysing)
        return;
    vsPosF1->clearRows();
    QString last;
    const int frames = vsData->rows() - 1;
    vsPosF1->setRows(frames);
    for (int r = 1; r <= frames; ++r) {
        last = vsData->textMatrix(r, 2);
        vsPosF1->setTextMatrix(r - 1, 0, F1Line(last));
    }

    QString folder = m_settings.dataDir();
    if (folder.isEmpty())
        folder = QFileInfo(ProgramDB().databaseName()).absolutePath();
    const QString path = QDir(folder).filePath(F1FileName(last, QDateTime::currentDateTime()));
    QString error;
    if (!vsPosF1->saveGrid(path, QLatin1Char(','), &error)) {
        messages().inform(this, QStringLiteral("操作提示"), QStringLiteral("导出文件写入失败：") + error,
                          MessageBoxes::Icon::Warning);
        return;
    }
    m_lastExportPath = path;
}
