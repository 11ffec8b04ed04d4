#include "platform/Settings.h"

#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

namespace psettings {

QString dataDir(const QStringList &arguments)
{
    const QString opt = QStringLiteral("--data-dir");
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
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

QString Settings::value(const QString &key) const
{
    const QByteArray env = envName(key);
    if (qEnvironmentVariableIsSet(env.constData()))
        return qEnvironmentVariable(env.constData());
    if (m_dataDir.isEmpty() || !QFile::exists(filePath()))
        return {};
    QSettings ini(filePath(), QSettings::IniFormat);
    const QVariant v = ini.value(key);
    // An unquoted value with commas reads back as a list; a setting is the text as written.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

QStringList exportCipherKeys(const Settings &settings)
{
    static const QRegularExpression hex16(QStringLiteral("^[0-9A-Fa-f]{16}$"));
    QStringList malformed;
    for (const char *key : {kKeySysCommDes, kKeySysCommUnDes, kKeySysDes}) {
        const QString k = QString::fromLatin1(key);
        const QByteArray env = envName(k);
        if (qEnvironmentVariableIsSet(env.constData()))
            continue;
        const QString v = settings.value(k).trimmed();
        if (v.isEmpty())
            continue;
        if (!hex16.match(v).hasMatch()) {
            malformed << k;
            continue;
        }
        qputenv(env.constData(), v.toLatin1());
    }
    return malformed;
}

Settings startHost(const QStringList &arguments)
{
    Settings s(dataDir(arguments));
    if (!s.dataDir().isEmpty())
        QDir().mkpath(s.dataDir());
    exportCipherKeys(s);
    return s;
}

} // namespace psettings
