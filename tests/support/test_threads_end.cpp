// Waiting for this process's threads to be gone: QThread::wait() returns before the system
// thread has finished exiting, and the wait holds until it has; a wait for threads of one
// name is not held up by a thread of another, and a thread that stays holds a wait only up
// to its limit.

#include <QtTest>

#include <QDir>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

#include "platform/ThreadsEnd.h"

using namespace std::chrono_literals;

namespace {

bool listed(pid_t tid)
{
    return QDir(QStringLiteral("/proc/self/task/%1").arg(tid)).exists();
}

// Still exiting for a while after QThread::wait() has returned: a thread-local object's
// destructor runs in the system thread's exit, after Qt has reported the thread finished.
struct SlowExit
{
    ~SlowExit() { std::this_thread::sleep_for(300ms); }
};
thread_local SlowExit slowExit;

class SlowlyExiting : public QThread
{
public:
    explicit SlowlyExiting(const QString &name) { setObjectName(name); }
    pid_t tid = 0;

protected:
    void run() override
    {
        tid = ::gettid();
        (void)&slowExit; // constructs it in this thread
    }
};

// A thread that stays until released.
class Staying
{
public:
    explicit Staying(const char *name)
        : m_thread([this, name] {
              ::pthread_setname_np(::pthread_self(), name);
              std::unique_lock lock(m_mutex);
              m_tid = ::gettid();
              m_changed.notify_all();
              m_changed.wait(lock, [this] { return m_released; });
          })
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_tid != 0; });
    }
    ~Staying()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    pid_t tid() const { return m_tid; }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    pid_t m_tid = 0;
    bool m_released = false;
    std::thread m_thread;
};

} // namespace

class TestThreadsEnd : public QObject
{
    Q_OBJECT
private slots:
    void waitHoldsUntilExitingThreadsAreGone();
    void waitByNameIsNotHeldByOtherThreads();
};

void TestThreadsEnd::waitHoldsUntilExitingThreadsAreGone()
{
    QList<pid_t> tids;
    for (int i = 0; i < 3; ++i) {
        SlowlyExiting t(QStringLiteral("tse-ending"));
        t.start();
        QVERIFY(t.wait(30000));
        tids << t.tid;
    }
    QVERIFY(threadsend::waitForOtherThreads(30s, {"tse-ending"}));
    for (pid_t tid : tids)
        QVERIFY2(!listed(tid), qPrintable(QString::number(tid)));
}

void TestThreadsEnd::waitByNameIsNotHeldByOtherThreads()
{
    Staying staying("tse-staying");
    SlowlyExiting ending(QStringLiteral("tse-ending"));
    ending.start();
    QVERIFY(ending.wait(30000));
    QVERIFY(threadsend::waitForOtherThreads(30s, {"tse-ending"}));
    QVERIFY(!listed(ending.tid));
    QVERIFY(listed(staying.tid()));
    // The one that stays: the wait gives up at its limit.
    QVERIFY(!threadsend::waitForOtherThreads(20ms, {"tse-ending", "tse-staying"}));
    QVERIFY(!threadsend::waitForOtherThreads(20ms));
}

QTEST_GUILESS_MAIN(TestThreadsEnd)
#include "test_threads_end.moc"
