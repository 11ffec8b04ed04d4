/*
 * Copies this process's environment, deletes the settings from the copy and launches programs with
 * what is left.
 */
#include "platform/ChildProcess.h"

#include <QProcess>

#include "platform/Settings.h"

namespace childprocess {

QProcessEnvironment environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString prefix = QString::fromLatin1(psettings::kEnvPrefix);
    const QStringList names = env.keys();
    // The loop runs over a separate list of names, so removing entries is harmless to it. Ignoring
    // case also catches lower-case spellings.
    for (const QString &name : names)
        if (name.startsWith(prefix, Qt::CaseInsensitive))
            env.remove(name);
    return env;
}

bool startDetached(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    // Without this call the child would inherit the full environment.
    p.setProcessEnvironment(environment());
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    return p.startDetached();
}

} // namespace childprocess
