// The platform stand-ins the control relies on: library loading by name, code page 936,
// the local clock and the settings file.

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/CodePage936.h"
#include "platform/LibraryLoader.h"
#include "platform/LocalClock.h"
#include "platform/Settings.h"

class tst_Platform : public QObject
{
    Q_OBJECT

private slots:
    void librariesLoadByNameBesideTheControl()
    {
        using Md5Fn = int (*)(const unsigned char *, int, unsigned char *);
        const auto md5 = libload::entryAs<Md5Fn>(libload::kDigestLibrary, "MD5TheData");
        QVERIFY(md5);
        const QByteArray data("frame bytes");
        QByteArray out(16, 0);
        md5(reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()),
            reinterpret_cast<unsigned char *>(out.data()));
        QCOMPARE(out, QCryptographicHash::hash(data, QCryptographicHash::Md5));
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

        qputenv("PELLIX_KEY_SYSCOMMUNDES", "FFFFFFFFFFFFFFFF"); // already set: kept
        const QStringList malformed = psettings::exportCipherKeys(s);
        QCOMPARE(malformed, QStringList{QStringLiteral("Key/SysDes")});
        QCOMPARE(qgetenv("PELLIX_KEY_SYSCOMMDES"), QByteArray("0011223344556677"));
        QCOMPARE(qgetenv("PELLIX_KEY_SYSCOMMUNDES"), QByteArray("FFFFFFFFFFFFFFFF"));
        QVERIFY(!qEnvironmentVariableIsSet("PELLIX_KEY_SYSDES"));
        for (const char *v : {"PELLIX_KEY_SYSCOMMDES", "PELLIX_KEY_SYSCOMMUNDES"})
            qunsetenv(v);
    }
};

QTEST_GUILESS_MAIN(tst_Platform)
#include "test_platform.moc"
