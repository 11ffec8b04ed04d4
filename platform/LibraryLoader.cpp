#include "platform/LibraryLoader.h"

#include <QByteArray>
#include <QFileInfo>
#include <QHash>
#include <QString>

#include <dlfcn.h>

namespace libload {

namespace {

QHash<QByteArray, void *> &handles()
{
    static QHash<QByteArray, void *> h; // never closed: the libraries stay loaded
    return h;
}

void *openLibrary(const char *file)
{
    const QByteArray key(file);
    auto &cache = handles();
    if (void *h = cache.value(key))
        return h;

    void *handle = nullptr;
    const QString folder = ownFolder();
    if (!folder.isEmpty()) {
        const QByteArray beside = QFile::encodeName(folder + QLatin1Char('/') + QString::fromUtf8(file));
        handle = dlopen(beside.constData(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!handle)
        handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw CallError(CallError::FileNotFound,
                        QStringLiteral("File not found: %1").arg(QString::fromUtf8(file)));
    cache.insert(key, handle);
    return handle;
}

} // namespace

QString ownFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&ownFolder), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

void *entry(const char *libraryFile, const char *entryName)
{
    void *handle = openLibrary(libraryFile);
    dlerror();
    void *sym = dlsym(handle, entryName);
    if (!sym)
        throw CallError(CallError::EntryNotFound,
                        QStringLiteral("Can't find DLL entry point %1 in %2")
                            .arg(QString::fromUtf8(entryName), QString::fromUtf8(libraryFile)));
    return sym;
}

} // namespace libload
