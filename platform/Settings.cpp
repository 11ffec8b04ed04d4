/*
 * Finds the data folder, looks settings up in the environment and then in the settings file, and
 * fills the environment that the cipher library reads. A host enters through startHost, which
 * resolves the folder, makes sure it exists and then exports the keys, in that order because the
 * keys may come from the file in that folder. A Settings object holds just the folder's path, so a
 * lookup consults the environment and the file again at each call.
 */
#include "platform/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

namespace psettings {

QString dataDir(const QStringList &arguments)
{
    const QString opt = QStringLiteral("--data-dir");
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // The first match wins. A trailing "--data-dir" with nothing after it is passed over, and
        // the environment decides.
        if (a == opt && i + 1 < arguments.size())
            return QDir(arguments.at(i + 1)).absolutePath();
        if (a.startsWith(opt + QLatin1Char('=')))
            return QDir(a.mid(opt.size() + 1)).absolutePath();
    }
    const QString env = qEnvironmentVariable("PELLIX_DATA_DIR");
    if (!env.isEmpty())
        return QDir(env).absolutePath();
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QByteArray envName(const QString &key)
{
    QString name = key;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QByteArray(kEnvPrefix) + name.toUpper().toLatin1();
}

Settings::Settings(const QString &dir) : m_dataDir(dir) {}

QString Settings::filePath() const
{
    return QDir(m_dataDir).filePath(QString::fromLatin1(kFileName));
}

bool Settings::fileRefused() const
{
    if (m_dataDir.isEmpty())
        return false;
    const QFileInfo info(filePath());
    return info.exists() && !info.isFile();
}

QString Settings::value(const QString &key) const
{
    const QByteArray env = envName(key);
    // A variable set to an empty text still counts as set: it blanks the setting and hides the
    // file's value.
    if (qEnvironmentVariableIsSet(env.constData()))
        return qEnvironmentVariable(env.constData());
    // Without a data folder the file name would resolve against the current directory, so the file
    // is left out.
    if (m_dataDir.isEmpty() || !QFileInfo(filePath()).isFile())
        return {};
    QSettings ini(filePath(), QSettings::IniFormat);
    const QVariant v = ini.value(key);
    // An unquoted value with commas reads back as a list; a setting is the text as written.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

namespace {

bool isKey(const QString &text)
{
    static const QRegularExpression hex16(QStringLiteral("^[0-9A-Fa-f]{16}$"));
    return hex16.match(text).hasMatch();
}

} // namespace

CipherKey cipherKey(const Settings &settings, const QString &key)
{
    CipherKey out;
    const QByteArray env = envName(key);
    // The text is not trimmed here, unlike the file's value below: blanks around a key make it
    // Malformed.
    if (qEnvironmentVariableIsSet(env.constData())) {
        // Read as the cipher library reads it: exactly the variable's text.
        const QString v = qEnvironmentVariable(env.constData());
        out.origin = QString::fromLatin1(env);
        if (!v.isEmpty())
            out.state = isKey(v) ? CipherKey::State::Valid : CipherKey::State::Malformed;
        return out;
    }
    const QString v = settings.value(key).trimmed();
    const qsizetype slash = key.indexOf(QLatin1Char('/'));
    out.origin = QStringLiteral("%1 [%2] %3")
                     .arg(QLatin1String(kFileName), key.left(slash), key.mid(slash + 1));
    if (!v.isEmpty())
        out.state = isKey(v) ? CipherKey::State::Valid : CipherKey::State::Malformed;
    return out;
}

QStringList exportCipherKeys(const Settings &settings)
{
    QStringList malformed;
    for (const char *key : {kKeySysCommDes, kKeySysCommUnDes, kKeySysDes}) {
        const QString k = QString::fromLatin1(key);
        const QByteArray env = envName(k);
        // A variable already there stays as it is, even when empty or malformed.
        if (qEnvironmentVariableIsSet(env.constData()))
            continue;
        const QString v = settings.value(k).trimmed();
        if (v.isEmpty())
            continue;
        if (!isKey(v)) {
            malformed << k;
            continue;
        }
        // From here on value() and cipherKey() find this key in the environment, and its origin
        // becomes the variable.
        qputenv(env.constData(), v.toLatin1());
    }
    return malformed;
}

HostStart startHost(const QStringList &arguments)
{
    HostStart h;
    h.settings = Settings(dataDir(arguments));
    const QString &dir = h.settings.dataDir();
    if (!dir.isEmpty()) {
        const QFileInfo info(dir);
        // Tested before mkpath so that a file in the way is told apart from a folder that cannot
        // be created. Both early returns come before the export.
        if (info.exists() && !info.isDir()) {
            h.folder = HostStart::Folder::NotAFolder;
            return h;
        }
        if (!QDir().mkpath(dir)) {
            h.folder = HostStart::Folder::CannotCreate;
            return h;
        }
    }
    exportCipherKeys(h.settings);
    return h;
}

} // namespace psettings
