/*
 * Tries a lock file in the data folder and moves to the temporary folder only when the first
 * result is Unusable; Taken is final.
 */
#include "platform/DataFolderLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

DataFolderLock::DataFolderLock(const QString &dataDir) : m_dataDir(dataDir) {}

// Defined here because destroying the unique_ptr needs the complete QLockFile type, which the
// header only declares.
DataFolderLock::~DataFolderLock() = default;

DataFolderLock::Result DataFolderLock::tryAt(const QString &path)
{
    auto lock = std::make_unique<QLockFile>(path);
    // Only a lock whose program is gone is stale, however old it is.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        m_lock = std::move(lock);
        return Result::Held;
    }
    return lock->error() == QLockFile::LockFailedError ? Result::Taken : Result::Unusable;
}

DataFolderLock::Result DataFolderLock::acquire()
{
    const Result inFolder = tryAt(QDir(m_dataDir).filePath(QLatin1String(kFileName)));
    if (inFolder != Result::Unusable)
        return inFolder;
    // The canonical path resolves links, so different spellings of one folder give the same lock
    // name. It is empty for a folder that does not exist.
    QString canonical = QFileInfo(m_dataDir).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QFileInfo(m_dataDir).absoluteFilePath();
    const QByteArray id =
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return tryAt(QDir(QDir::tempPath())
                     .filePath(QStringLiteral("Pellix-%1.lock").arg(QString::fromLatin1(id))));
}
