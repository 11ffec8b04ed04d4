/*
 * Loads Qt's Chinese catalogue into a translator owned by the application, using the translator's
 * object name as the mark that it is already installed.
 */
#include "console/widgets/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace qttranslation {

bool useChineseQtTexts()
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    static const char kName[] = "qtbase_zh_CN";
    if (app->findChild<QTranslator *>(QLatin1String(kName), Qt::FindDirectChildrenOnly))
        return true;
    auto *translator = new QTranslator(app);
    if (!translator->load(QLatin1String(kName), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    // Named only after loading and installing both worked, so a failed attempt leaves no mark and
    // a later call tries again.
    translator->setObjectName(QLatin1String(kName));
    return true;
}

} // namespace qttranslation
