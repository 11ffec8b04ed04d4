#pragma once

// The record database's write-ahead log copied back into the file by a thread of its own,
// on a connection of its own, so that the window thread, which also acknowledges the
// terminals, does not wait for those copies and their disk flushes.
//
// The window thread's connections tell it after every commit how long the log has grown
// (installLogHook). The thread copies whatever the log holds once it has grown by
// kThreadFrames; a writer on the window thread starts the log afresh once everything in it
// is copied. Should the thread fall behind, so that the log reaches kMostFrames, the
// committing connection copies the rest itself, as SQLite's own automatic checkpoint does:
// the log stays bounded whatever the thread manages.
//
// Copies are passive: they never wait for a lock and never hold up a writer.

#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

struct sqlite3;

class WalCheckpointer
{
public:
    // Pages in the log at which the thread starts copying: some 4 MiB, so that a page that
    // many commits change (an index's busy leaf) is written into the file once per copy,
    // not once per commit.
    static constexpr int kThreadFrames = 1024;
    // Pages in the log at which the committing connection copies what is left itself,
    // should the thread fall that far behind: a copy there holds up the terminals.
    static constexpr int kMostFrames = 16384;

    // Opens a connection to the file and starts the thread; null when the connection cannot
    // be opened (the committing connections then copy at kMostFrames alone).
    static std::unique_ptr<WalCheckpointer> start(const QString &file);
    // The checkpointer the connections' hooks tell: the one given (null: none). The one
    // replaced is stopped once no hook uses it any more.
    static void setCurrent(std::unique_ptr<WalCheckpointer> checkpointer);
    // Stops the thread and closes its connection.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer &) = delete;
    WalCheckpointer &operator=(const WalCheckpointer &) = delete;

    // Called after a commit that left `frames` pages in the log.
    void logGrew(int frames);

    // Replaces a connection's automatic checkpoint by the hook that tells the current
    // checkpointer and copies at kMostFrames itself. Any thread's connection may have it.
    static void installLogHook(sqlite3 *db);

private:
    explicit WalCheckpointer(sqlite3 *db);
    void run();

    sqlite3 *m_db;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_due = false;
    bool m_stop = false;
};
