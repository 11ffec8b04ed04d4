#pragma once

// The offscreen platform with one screen of a chosen size, for window tests that depend on
// the screen's room. Call before the application object is made; the configuration file
// lives in `dir`, which must outlive the application.

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

namespace testscreen {

inline bool useOffscreenScreen(const QTemporaryDir &dir, int width, int height)
{
    if (!dir.isValid())
        return false;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QStringLiteral(R"({"screens":[{"name":"s","x":0,"y":0,"width":%1,"height":%2,)"
                           R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})")
                .arg(width)
                .arg(height)
                .toLatin1());
    f.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.toLocal8Bit());
    return true;
}

} // namespace testscreen
