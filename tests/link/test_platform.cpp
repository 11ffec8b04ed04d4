// The platform stand-ins the control relies on: library loading by name, code page 936,
// the local clock and the settings file.

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <memory>

#include <sys/stat.h>

#include "platform/CodePage936.h"
#include "platform/DataFolderLock.h"
#include "platform/LibraryLoader.h"
#include "platform/LocalClock.h"
#include "platform/Settings.h"

namespace {

using Md5Fn = int (*)(const unsigned char *, int, unsigned char *);

QByteArray md5With(Md5Fn md5, const QByteArray &data)
{
    QByteArray out(16, 0);
    md5(reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()),
        reinterpret_cast<unsigned char *>(out.data()));
    return out;
}

qint64 utcMs(const char *iso)
{
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
    Q_ASSERT(t.isValid());
    return t.toMSecsSinceEpoch();
}

// "yyyy-MM-dd hh:mm:ss" counted as if it were UTC.
qint64 reading(const char *local)
{
    const QString s = QString::fromLatin1(local);
    return pclock::secondsOf(QDate::fromString(s.left(10), Qt::ISODate), QTime::fromString(s.mid(11), Qt::ISODate));
}

// Sets an environment variable (a null value unsets it) and has the C library re-read TZ.
void setZoneEnv(const char *name, const QByteArray &value)
{
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
    tzset();
}

QByteArray envOrNull(const char *name)
{
    return qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray();
}

} // namespace

class tst_Platform : public QObject
{
    Q_OBJECT

private slots:
    void librariesLoadByNameBesideTheControl()
    {
        const auto md5 = libload::entryAs<Md5Fn>(libload::kDigestLibrary, "MD5TheData");
        QVERIFY(md5);
        const QByteArray data("frame bytes");
        QCOMPARE(md5With(md5, data), QCryptographicHash::hash(data, QCryptographicHash::Md5));
        QVERIFY(QFile::exists(libload::ownFolder() + QLatin1String("/libTandrel.so")));

        try {
            libload::entry("libNoSuchPellix.so", "X");
            QFAIL("no error for a missing library");
        } catch (const CallError &e) {
            QCOMPARE(e.number, int(CallError::FileNotFound));
        }
        try {
            libload::entry(libload::kDigestLibrary, "NoSuchEntry");
            QFAIL("no error for a missing entry");
        } catch (const CallError &e) {
            QCOMPARE(e.number, int(CallError::EntryNotFound));
        }
    }

    // Found entries are kept per library and entry; a failure is not kept and is
    // reported again, so a library that appears later is still found.
    void libraryEntriesKeptOnceFound()
    {
        void *md5 = libload::entry(libload::kDigestLibrary, "MD5TheData");
        const QByteArray sameName("MD5TheData"); // equal text at another address
        QCOMPARE(libload::entry(libload::kDigestLibrary, sameName.constData()), md5);
        QVERIFY(libload::entry(libload::kCipherLibrary, "Des") != libload::entry(libload::kCipherLibrary, "UnDes"));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray late = QFile::encodeName(dir.filePath(QStringLiteral("libPellixLate.so")));
        struct Failure { QByteArray library; const char *entry; CallError::Kind number; QString text; };
        const Failure failures[] = {
            {late, "MD5TheData", CallError::FileNotFound,
             QStringLiteral("File not found: ") + QString::fromLocal8Bit(late)},
            {libload::kDigestLibrary, "NoSuchEntry", CallError::EntryNotFound,
             QStringLiteral("Can't find DLL entry point NoSuchEntry in libMD5.so")},
        };
        for (const Failure &f : failures) {
            for (int attempt = 0; attempt < 2; ++attempt) {
                try {
                    libload::entry(f.library.constData(), f.entry);
                    QFAIL(qPrintable(QStringLiteral("no error for %1").arg(f.text)));
                } catch (const CallError &e) {
                    QCOMPARE(e.number, int(f.number));
                    QCOMPARE(e.description, f.text);
                }
            }
        }

        QVERIFY(QFile::copy(libload::ownFolder() + QLatin1String("/libMD5.so"), QString::fromLocal8Bit(late)));
        const auto copy = libload::entryAs<Md5Fn>(late.constData(), "MD5TheData");
        QVERIFY(copy);
        QVERIFY(reinterpret_cast<void *>(copy) != md5);
        QCOMPARE(md5With(copy, "late"), QCryptographicHash::hash("late", QCryptographicHash::Md5));
    }

    void codePage936()
    {
        QVERIFY(cp936::available());
        QCOMPARE(cp936::fromUnicode(QString::fromUtf8("A中")), QByteArray::fromHex("41D6D0"));
        QCOMPARE(cp936::toUnicode(QByteArray::fromHex("41D6D0")), QString::fromUtf8("A中"));
    }

    void localClockCountsTheCalendarReading()
    {
        const qint64 t = pclock::secondsOf(QDate(2026, 3, 5), QTime(8, 9, 10));
        QCOMPARE(t, qint64(1772698150));
        pclock::setSource([t] { return t; });
        QCOMPARE(pclock::localSeconds(), t);
        QCOMPARE(pclock::localNow().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                 QStringLiteral("2026-03-05 08:09:10"));
        pclock::setSource(nullptr);
        const QDateTime now = QDateTime::currentDateTime();
        QVERIFY(qAbs(pclock::localSeconds() - pclock::secondsOf(now.date(), now.time())) <= 2);
    }

    // The zone's offset is kept until the zone's next transition and then read again;
    // the reading stays the wall clock just before, at and after each transition.
    void localClockKeepsTheOffsetUntilTheTransition()
    {
        const QTimeZone berlin("Europe/Berlin");
        QVERIFY(berlin.isValid());
        int zoneReads = 0;
        qint64 now = 0;
        pclock::setZoneSource([&] { ++zoneReads; return berlin; });
        pclock::setUtcSource([&] { return now; });
        const auto restore = qScopeGuard([] {
            pclock::setZoneSource(nullptr);
            pclock::setUtcSource(nullptr);
        });

        struct Step { const char *utc; const char *local; int zoneReads; };
        // 01:00 UTC: 02:00 CET becomes 03:00 CEST in March, 03:00 CEST becomes 02:00 CET in October.
        const Step steps[] = {
            {"2026-03-29T00:59:58.000Z", "2026-03-29 01:59:58", 1},
            {"2026-03-29T00:59:59.999Z", "2026-03-29 01:59:59", 1},
            {"2026-03-29T01:00:00.000Z", "2026-03-29 03:00:00", 2},
            {"2026-03-29T01:00:59.999Z", "2026-03-29 03:00:59", 2},
            {"2026-03-29T00:59:59.000Z", "2026-03-29 01:59:59", 3}, // clock set back
            {"2026-10-25T00:59:59.500Z", "2026-10-25 02:59:59", 4},
            {"2026-10-25T01:00:00.000Z", "2026-10-25 02:00:00", 5},
            {"2026-10-25T01:00:59.999Z", "2026-10-25 02:00:59", 5},
            {"2026-10-25T01:01:00.000Z", "2026-10-25 02:01:00", 6}, // zone looked up again after a minute
        };
        for (const Step &step : steps) {
            now = utcMs(step.utc);
            QCOMPARE(pclock::localSeconds(), reading(step.local));
            QCOMPARE(zoneReads, step.zoneReads);
        }
    }

    // Without an injected zone the system zone is used: the reading is the C library's
    // local time, across transitions, for a zone only the C library can read or reads
    // differently, and after TZ changes under the running process.
    void localClockFollowsTheSystemZone()
    {
        // The C library reads zones from TZDIR, Qt does not: here "Europe/Berlin" has
        // Tokyo's rules for the former only.
        QTemporaryDir zoneDir;
        QVERIFY(zoneDir.isValid() && QDir(zoneDir.path()).mkdir(QStringLiteral("Europe")));
        QVERIFY(QFile::copy(QStringLiteral("/usr/share/zoneinfo/Asia/Tokyo"),
                            zoneDir.filePath(QStringLiteral("Europe/Berlin"))));
        const QByteArray oldTz = envOrNull("TZ"), oldTzDir = envOrNull("TZDIR");
        qint64 now = 0;
        pclock::setUtcSource([&] { return now; });
        const auto restore = qScopeGuard([&] {
            pclock::setUtcSource(nullptr);
            setZoneEnv("TZDIR", oldTzDir);
            setZoneEnv("TZ", oldTz);
        });

        struct Step { const char *tz; const char *utc; const char *local; bool ownZoneDir = false; };
        const Step steps[] = {
            {"Europe/Berlin", "2026-03-29T00:59:59.999Z", "2026-03-29 01:59:59"},
            {"Europe/Berlin", "2026-03-29T01:00:00.000Z", "2026-03-29 03:00:00"},
            {"EST5EDT", "2026-11-01T05:59:59.000Z", "2026-11-01 01:59:59"},
            {"EST5EDT", "2026-11-01T06:00:00.000Z", "2026-11-01 01:00:00"},
            {"/usr/share/zoneinfo/Asia/Tokyo", "2026-07-01T12:00:00.000Z", "2026-07-01 21:00:00"},
            {"/usr/share/zoneinfo/Asia/Tokyo", "2026-07-01T12:00:30.000Z", "2026-07-01 21:00:30"},
            {"Europe/Berlin", "2026-07-01T12:01:00.000Z", "2026-07-01 14:01:00"},
            // TZ changed while Berlin's offset is kept: followed once the minute is up.
            {"Asia/Kolkata", "2026-07-01T12:02:00.000Z", "2026-07-01 17:32:00"},
            {"Europe/Berlin", "2026-07-01T12:03:00.000Z", "2026-07-01 21:03:00", true},
        };
        for (const Step &step : steps) {
            if (step.ownZoneDir)
                qputenv("TZDIR", QFile::encodeName(zoneDir.path()));
            setZoneEnv("TZ", step.tz);
            now = utcMs(step.utc);
            QCOMPARE(pclock::localSeconds(), reading(step.local));
        }
    }

    void dataFolder()
    {
        qunsetenv("PELLIX_DATA_DIR");
        QCOMPARE(psettings::dataDir({"prog", "--data-dir", "/tmp/pellix-a"}), QStringLiteral("/tmp/pellix-a"));
        QCOMPARE(psettings::dataDir({"prog", "--data-dir=/tmp/pellix-b"}), QStringLiteral("/tmp/pellix-b"));
        qputenv("PELLIX_DATA_DIR", "/tmp/pellix-c");
        QCOMPARE(psettings::dataDir({"prog"}), QStringLiteral("/tmp/pellix-c"));
        QCOMPARE(psettings::dataDir({"prog", "--data-dir", "/tmp/pellix-a"}), QStringLiteral("/tmp/pellix-a"));
        qunsetenv("PELLIX_DATA_DIR");
        QVERIFY(!psettings::dataDir({"prog"}).isEmpty());
    }

    void settingsAndKeyExport()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile ini(QDir(dir.path()).filePath(QStringLiteral("Pellix.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Key]\nSysCommDes=0011223344556677\nSysCommUnDes=8899AABBCCDDEEFF\nSysDes=not-a-key\n"
                  "[Service]\nTrigger=12345\n[Console]\nSuperPasswords=aaaaaa,bbbbbb\n");
        ini.close();
        for (const char *v : {"PELLIX_KEY_SYSCOMMDES", "PELLIX_KEY_SYSCOMMUNDES", "PELLIX_KEY_SYSDES",
                              "PELLIX_SERVICE_TRIGGER"})
            qunsetenv(v);

        const psettings::Settings s(dir.path());
        QCOMPARE(s.value(QStringLiteral("Service/Trigger")), QStringLiteral("12345"));
        QCOMPARE(s.value(QStringLiteral("Service/Missing")), QString());
        // Commas in an unquoted value are part of the text, not a list.
        QCOMPARE(s.value(QStringLiteral("Console/SuperPasswords")), QStringLiteral("aaaaaa,bbbbbb"));
        qputenv("PELLIX_SERVICE_TRIGGER", "777");
        QCOMPARE(s.value(QStringLiteral("Service/Trigger")), QStringLiteral("777"));
        qunsetenv("PELLIX_SERVICE_TRIGGER");

        // Where each key comes from and whether it is one; the origin names the setting.
        using State = psettings::CipherKey::State;
        const auto key = [&s](const char *k) { return psettings::cipherKey(s, QLatin1String(k)); };
        QCOMPARE(key(psettings::kKeySysCommDes).state, State::Valid);
        QCOMPARE(key(psettings::kKeySysDes).state, State::Malformed);
        QCOMPARE(key(psettings::kKeySysDes).origin, QStringLiteral("Pellix.ini [Key] SysDes"));
        qputenv("PELLIX_KEY_SYSDES", " 0011223344556677"); // the library takes nothing else
        QCOMPARE(key(psettings::kKeySysDes).state, State::Malformed);
        QCOMPARE(key(psettings::kKeySysDes).origin, QStringLiteral("PELLIX_KEY_SYSDES"));
        qunsetenv("PELLIX_KEY_SYSDES");

        qputenv("PELLIX_KEY_SYSCOMMUNDES", "FFFFFFFFFFFFFFFF"); // already set: kept
        const QStringList malformed = psettings::exportCipherKeys(s);
        QCOMPARE(malformed, QStringList{QStringLiteral("Key/SysDes")});
        QCOMPARE(qgetenv("PELLIX_KEY_SYSCOMMDES"), QByteArray("0011223344556677"));
        QCOMPARE(qgetenv("PELLIX_KEY_SYSCOMMUNDES"), QByteArray("FFFFFFFFFFFFFFFF"));
        QVERIFY(!qEnvironmentVariableIsSet("PELLIX_KEY_SYSDES"));
        for (const char *v : {"PELLIX_KEY_SYSCOMMDES", "PELLIX_KEY_SYSCOMMUNDES"})
            qunsetenv(v);
    }

    // A Pellix.ini that is no regular file is never opened (a FIFO would block the reader
    // until someone writes to it); a data folder that names a file is neither created nor
    // read.
    void settingsFileAndFolderRefused()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString ini = QDir(dir.path()).filePath(QStringLiteral("Pellix.ini"));
        QVERIFY(::mkfifo(QFile::encodeName(ini).constData(), 0600) == 0);
        qunsetenv("PELLIX_KEY_SYSCOMMDES");
        const psettings::HostStart fifo = psettings::startHost({"prog", "--data-dir", dir.path()});
        QCOMPARE(fifo.folder, psettings::HostStart::Folder::Ready);
        QVERIFY(fifo.settings.fileRefused());
        QCOMPARE(fifo.settings.value(QStringLiteral("Key/SysCommDes")), QString());
        QVERIFY(!qEnvironmentVariableIsSet("PELLIX_KEY_SYSCOMMDES"));

        const QString file = QDir(dir.path()).filePath(QStringLiteral("a-file"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("x") == 1);
        f.close();
        for (const QString &given : {file, file + QStringLiteral("/sub")}) {
            const psettings::HostStart h = psettings::startHost({"prog", "--data-dir", given});
            QCOMPARE(h.folder, given == file ? psettings::HostStart::Folder::NotAFolder
                                             : psettings::HostStart::Folder::CannotCreate);
        }
        QVERIFY(QFileInfo(file).isFile());
        QCOMPARE(QFileInfo(file).size(), 1);

        const QString fresh = QDir(dir.path()).filePath(QStringLiteral("new/folder"));
        const psettings::HostStart h = psettings::startHost({"prog", "--data-dir", fresh});
        QCOMPARE(h.folder, psettings::HostStart::Folder::Ready);
        QVERIFY(QFileInfo(fresh).isDir());
        QVERIFY(!h.settings.fileRefused());
    }

    // One holder per data folder; where the folder takes no lock file (here: it does not
    // exist), the lock is kept elsewhere under the folder's name, and still excludes.
    void dataFolderLock()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const QString &folder : {dir.path(), dir.filePath(QStringLiteral("missing"))}) {
            auto first = std::make_unique<DataFolderLock>(folder);
            QCOMPARE(first->acquire(), DataFolderLock::Result::Held);
            DataFolderLock second(folder);
            QCOMPARE(second.acquire(), DataFolderLock::Result::Taken);
            first.reset();
            QCOMPARE(second.acquire(), DataFolderLock::Result::Held);
        }
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
    }
};

QTEST_GUILESS_MAIN(tst_Platform)
#include "test_platform.moc"
