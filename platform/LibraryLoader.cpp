#include "platform/LibraryLoader.h"

#include <QByteArray>
#include <QFileInfo>
#include <QHash>
#include <QString>

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

#include <dlfcn.h>

namespace libload {

namespace {

// An entry already resolved. Each is written once, before the count that covers it is
// published, and never changed, so readers need no lock.
struct Resolved
{
    QByteArray library;
    QByteArray entry;
    void *address = nullptr;
};

// A process resolves a handful of entries; beyond this they are resolved on every call.
constexpr int kKeptEntries = 32;

struct Cache
{
    std::mutex lock; // guards handles and the adding of entries
    QHash<QByteArray, void *> handles; // never closed: the libraries stay loaded
    std::array<Resolved, kKeptEntries> found;
    std::atomic<int> count{0};
};

Cache &cache()
{
    static Cache c;
    return c;
}

void *findResolved(const Cache &c, int count, const char *libraryFile, const char *entryName)
{
    for (int i = 0; i < count; ++i) {
        const Resolved &r = c.found[size_t(i)];
        if (std::strcmp(r.entry.constData(), entryName) == 0
            && std::strcmp(r.library.constData(), libraryFile) == 0)
            return r.address;
    }
    return nullptr;
}

// Caller holds the cache lock.
void *openLibrary(Cache &c, const char *file)
{
    const QByteArray key(file);
    if (void *h = c.handles.value(key))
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
    c.handles.insert(key, handle);
    return handle;
}

// Loads and resolves under the lock; only a found entry is kept.
void *resolve(Cache &c, const char *libraryFile, const char *entryName)
{
    const std::lock_guard<std::mutex> guard(c.lock);
    const int count = c.count.load(std::memory_order_relaxed);
    if (void *sym = findResolved(c, count, libraryFile, entryName))
        return sym;
    void *handle = openLibrary(c, libraryFile);
    dlerror();
    void *sym = dlsym(handle, entryName);
    if (!sym)
        throw CallError(CallError::EntryNotFound,
                        QStringLiteral("Can't find DLL entry point %1 in %2")
                            .arg(QString::fromUtf8(entryName), QString::fromUtf8(libraryFile)));
    if (count < kKeptEntries) {
        c.found[size_t(count)] = Resolved{QByteArray(libraryFile), QByteArray(entryName), sym};
        c.count.store(count + 1, std::memory_order_release);
    }
    return sym;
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
    Cache &c = cache();
    if (void *sym = findResolved(c, c.count.load(std::memory_order_acquire), libraryFile, entryName))
        return sym;
    return resolve(c, libraryFile, entryName);
}

} // namespace libload
