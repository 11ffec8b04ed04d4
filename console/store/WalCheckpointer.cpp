#include "console/store/WalCheckpointer.h"

#include <QFile>

#include <utility>

#include <sqlite3.h>


namespace {

// The current checkpointer; the hooks of every thread's connections read it under the lock.
std::mutex g_currentMutex;
std::unique_ptr<WalCheckpointer> g_current;

int logHook(void *, sqlite3 *db, const char *schema, int frames)
{
    {
        std::lock_guard<std::mutex> lock(g_currentMutex);
        if (g_current)
            g_current->logGrew(frames);
    }
    // Busy when the thread is copying: the next commit tries again.
    if (frames >= WalCheckpointer::kMostFrames)
        sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

} // namespace

std::unique_ptr<WalCheckpointer> WalCheckpointer::start(const QString &file)
{
    sqlite3 *db = nullptr;
    const QByteArray path = QFile::encodeName(file);
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    // The thread may wait for the locks a copy needs; the copies themselves are flushed to
    // the disk (the log before, the file after) whatever this says.
    sqlite3_busy_timeout(db, 1000);
    sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    // Its own commits (it makes none) would copy the log on this thread instead.
    sqlite3_wal_autocheckpoint(db, 0);
    return std::unique_ptr<WalCheckpointer>(new WalCheckpointer(db));
}

void WalCheckpointer::setCurrent(std::unique_ptr<WalCheckpointer> checkpointer)
{
    std::unique_ptr<WalCheckpointer> replaced;
    {
        std::lock_guard<std::mutex> lock(g_currentMutex);
        replaced = std::exchange(g_current, std::move(checkpointer));
    }
    // Stopped (and its thread joined) outside the lock the hooks take.
    replaced.reset();
}

void WalCheckpointer::installLogHook(sqlite3 *db)
{
    sqlite3_wal_hook(db, logHook, nullptr);
}

WalCheckpointer::WalCheckpointer(sqlite3 *db) : m_db(db)
{
    m_thread = std::thread([this] { run(); });
}

WalCheckpointer::~WalCheckpointer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    sqlite3_close(m_db);
}

void WalCheckpointer::logGrew(int frames)
{
    if (frames < kThreadFrames)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_due = true;
    }
    m_wake.notify_one();
}

void WalCheckpointer::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_stop || m_due; });
        if (m_stop)
            return;
        m_due = false;
        lock.unlock();
        // Copies what no reader still needs from the log; busy when a committing connection
        // is copying (the next commit wakes the thread again).
        sqlite3_wal_checkpoint_v2(m_db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        lock.lock();
    }
}
