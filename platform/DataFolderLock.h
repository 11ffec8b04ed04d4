#pragma once

#include <QString>

#include <memory>

class QLockFile;

// One console per data folder: a lock file in the folder (Pellix.lock), held while the
// program runs. A lock left behind by a program that was killed is taken over; one held by
// a running program is not. Where the folder takes no new file (a read-only mount), the
// lock is kept in the temporary folder under a name made from the data folder's path.
class DataFolderLock
{
public:
    enum class Result {
        Held,      // this program holds it
        Taken,     // another running program holds it
        Unusable,  // no lock file could be made anywhere
    };
    static constexpr const char *kFileName = "Pellix.lock";

    explicit DataFolderLock(const QString &dataDir);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock &) = delete;
    DataFolderLock &operator=(const DataFolderLock &) = delete;

    // Tries once, without waiting.
    Result acquire();

private:
    Result tryAt(const QString &path);

    QString m_dataDir;
    std::unique_ptr<QLockFile> m_lock;
};
