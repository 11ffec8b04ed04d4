// The group store of uploaded frames: what is stored, what is only acknowledged again, and
// what waits for a later try.

#include <QtTest>

#include <QSqlQuery>
#include <QTemporaryDir>

#include "console/store/UploadBatch.h"
#include "console/store/modADO.h"

namespace {

QString frame(int n)
{
    return QStringLiteral("HEAD7C%1TAIL").arg(n, 126, 10, QLatin1Char('0'));
}

QStringList stored()
{
    QStringList out;
    QSqlQuery q(ProgramDB());
    q.exec(QStringLiteral("SELECT UDPData FROM UDPReceive ORDER BY autoID"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// What the callbacks of the frames queued through it saw.
struct Outcomes
{
    QStringList storedTags;
    QList<StoreFault> faults;

    void queue(UploadBatch &b, const QString &source, const QString &text, const QString &tag)
    {
        b.enqueue(
            source, text, [this, tag] { storedTags << tag; },
            [this](StoreFault f, const QString &) { faults << f; });
    }
};

// Runs the event loop until the batch has nothing queued.
bool drained(UploadBatch &b)
{
    return QTest::qWaitFor([&] { return b.pending() == 0; }, 10000);
}

} // namespace

class TestUploadBatch : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void resendsAreAcknowledgedNotStored();
    void copiesInOneGroupAreStoredOnceAcknowledgedToTheLatest();
    void onlyTheLatestFramesOfATerminalAreRemembered();
    void groupThatDoesNotCommitIsKeptAndTriedAgain();
    void waitingFramesAreBounded();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestUploadBatch::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(OpenDB(m_dir->path()));
}

void TestUploadBatch::cleanup()
{
    CloseDB();
    m_dir.reset();
}

void TestUploadBatch::resendsAreAcknowledgedNotStored()
{
    UploadBatch b;
    Outcomes o;
    o.queue(b, QStringLiteral("A"), frame(1), QStringLiteral("a1"));
    QVERIFY(drained(b));
    // Again from A: acknowledged at once. The same text from B, and a text one character
    // apart from A: stored each.
    o.queue(b, QStringLiteral("A"), frame(1), QStringLiteral("a1 again"));
    QCOMPARE(o.storedTags, (QStringList{QStringLiteral("a1"), QStringLiteral("a1 again")}));
    QCOMPARE(b.pending(), 0);
    o.queue(b, QStringLiteral("B"), frame(1), QStringLiteral("b1"));
    o.queue(b, QStringLiteral("A"), frame(2), QStringLiteral("a2"));
    QVERIFY(drained(b));
    QCOMPARE(stored(), (QStringList{frame(1), frame(1), frame(2)}));
    QCOMPARE(o.faults, QList<StoreFault>{});
}

void TestUploadBatch::copiesInOneGroupAreStoredOnceAcknowledgedToTheLatest()
{
    UploadBatch b;
    Outcomes o;
    for (int i = 1; i <= 3; ++i)
        o.queue(b, QStringLiteral("A"), frame(5), QStringLiteral("copy %1").arg(i));
    QCOMPARE(b.pending(), 1);
    QVERIFY(drained(b));
    QCOMPARE(o.storedTags, QStringList{QStringLiteral("copy 3")});
    QCOMPARE(stored(), QStringList{frame(5)});
}

void TestUploadBatch::onlyTheLatestFramesOfATerminalAreRemembered()
{
    UploadBatch b;
    Outcomes o;
    for (int i = 0; i <= UploadBatch::kRecentPerSource; ++i)
        o.queue(b, QStringLiteral("A"), frame(100 + i), QString::number(i));
    QVERIFY(drained(b));
    // Frame 100 has left the memory; frame 101 is still in it.
    o.queue(b, QStringLiteral("A"), frame(101), QStringLiteral("101 again"));
    o.queue(b, QStringLiteral("A"), frame(100), QStringLiteral("100 again"));
    QVERIFY(drained(b));
    QCOMPARE(stored().size(), UploadBatch::kRecentPerSource + 2);
    QCOMPARE(stored().last(), frame(100));
}

void TestUploadBatch::groupThatDoesNotCommitIsKeptAndTriedAgain()
{
    UploadBatch b;
    Outcomes o;
    const QString holder = QStringLiteral("holder");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holder);
        db.setDatabaseName(ProgramDB().databaseName());
        QVERIFY(db.open());
        QSqlQuery hold(db);
        QVERIFY(hold.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        o.queue(b, QStringLiteral("A"), frame(1), QStringLiteral("a1"));
        o.queue(b, QStringLiteral("B"), frame(2), QStringLiteral("b2"));
        QTRY_COMPARE(o.faults.size(), 2);
        QCOMPARE(o.faults, (QList<StoreFault>{StoreFault::Locked, StoreFault::Locked}));
        // Tried again and again meanwhile, told once; a resend joins the waiting frame.
        QTest::qWait(1200);
        o.queue(b, QStringLiteral("A"), frame(1), QStringLiteral("a1 again"));
        QTest::qWait(600);
        QCOMPARE(o.faults.size(), 2);
        QCOMPARE(o.storedTags, QStringList{});
        QCOMPARE(b.pending(), 2);
        QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
        db.close();
    }
    QSqlDatabase::removeDatabase(holder);
    QVERIFY(drained(b));
    QCOMPARE(o.storedTags, (QStringList{QStringLiteral("a1 again"), QStringLiteral("b2")}));
    QCOMPARE(stored(), (QStringList{frame(1), frame(2)}));
}

void TestUploadBatch::waitingFramesAreBounded()
{
    UploadBatch b;
    Outcomes o;
    CloseDB(); // every try fails
    for (int i = 0; i < UploadBatch::kMaxPending; ++i)
        o.queue(b, QStringLiteral("A"), frame(i), QString());
    QTRY_COMPARE(o.faults.size(), int(UploadBatch::kMaxPending));
    // One more distinct frame fails at once; a copy of a waiting one still joins it.
    o.queue(b, QStringLiteral("A"), frame(UploadBatch::kMaxPending), QString());
    o.queue(b, QStringLiteral("A"), frame(0), QString());
    QCOMPARE(o.faults.size(), int(UploadBatch::kMaxPending) + 1);
    QCOMPARE(o.faults.last(), StoreFault::NotOpen);
    QCOMPARE(b.pending(), UploadBatch::kMaxPending);
}

QTEST_GUILESS_MAIN(TestUploadBatch)
#include "tst_upload_batch.moc"
