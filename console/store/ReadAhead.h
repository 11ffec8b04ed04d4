#pragma once

// Pages of rows read, and worked on, ahead on a thread and a connection of its own to the
// record database, while the window thread takes them a row at a time: the reading of a
// long step then costs the window thread (which also acknowledges the terminals) nothing.
// Each page is read in a read transaction of its own, so no snapshot is held between two
// pages and the log can be copied back meanwhile.

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "console/store/SliceClock.h"
#include "console/store/SqliteStatement.h"
#include "console/store/modADO.h"

template <typename Item>
class ReadAhead
{
public:
    // Fills the next page, on the reader's thread, whose statements (SqliteStatement) run
    // on its own connection. False when no page follows it, or on a failure (*errorText).
    using Produce = std::function<bool(std::vector<Item> *page, QString *errorText)>;

    ReadAhead(ReaderDBFile file, Produce produce) : m_file(std::move(file)), m_produce(std::move(produce))
    {
        m_thread = std::thread([this] { run(); });
    }
    // Stops the reading (after the page under way).
    ~ReadAhead()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_space.notify_all();
        m_thread.join();
    }
    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;

    // The next item, waited for until `until` at most: null when none came in time, or when
    // every item is taken (*end; a failure to read in *errorText).
    const Item *next(SliceClock::TimePoint until, bool *end, QString *errorText)
    {
        *end = false;
        if (m_next == m_page.size()) {
            m_page = take(until, end, errorText);
            m_next = 0;
            if (m_page.empty())
                return nullptr;
        }
        return &m_page[m_next++];
    }

private:
    // Pages read ahead, at most.
    static constexpr size_t kPagesAhead = 16;

    std::vector<Item> take(SliceClock::TimePoint until, bool *end, QString *errorText)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ready.wait_until(lock, until, [this] { return !m_pages.empty() || m_end; });
        *end = m_pages.empty() && m_end;
        if (*end && !m_error.isEmpty() && errorText)
            *errorText = m_error;
        if (m_pages.empty())
            return {};
        std::vector<Item> page = std::move(m_pages.front());
        m_pages.pop_front();
        m_space.notify_one();
        return page;
    }

    void run()
    {
        QString error;
        sqlite3 *db = OpenReaderDB(m_file, &error);
        if (db) {
            SqliteConnectionScope scope(db);
            read(&error);
        }
        sqlite3_close(db);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_error = error;
        m_end = true;
        m_ready.notify_all();
    }

    void read(QString *error)
    {
        bool more = true;
        while (more) {
            std::vector<Item> page;
            // Nothing escapes the thread: a failure ends the reading.
            try {
                more = m_produce(&page, error);
            } catch (...) {
                *error = QStringLiteral("reading failed");
                more = false;
            }
            if (!error->isEmpty())
                return;
            std::unique_lock<std::mutex> lock(m_mutex);
            m_space.wait(lock, [this] { return m_stop || m_pages.size() < kPagesAhead; });
            if (m_stop)
                return;
            if (!page.empty()) {
                m_pages.push_back(std::move(page));
                m_ready.notify_one();
            }
        }
    }

    std::vector<Item> m_page; // taken from m_pages, handed out up to m_next
    size_t m_next = 0;

    const ReaderDBFile m_file;
    const Produce m_produce;
    std::mutex m_mutex;
    std::condition_variable m_ready, m_space;
    std::deque<std::vector<Item>> m_pages;
    bool m_end = false;
    bool m_stop = false;
    QString m_error;
    std::thread m_thread; // last: started once the rest is made
};
