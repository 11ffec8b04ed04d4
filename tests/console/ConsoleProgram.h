#pragma once

// The console program itself, run as a child of a test: offscreen, its standard error
// passed through to the test's.

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace consoleprogram {

// The environment it runs in: the test's own, offscreen.
inline QProcessEnvironment environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// Sets p up to run the program (built beside the test) with these arguments; start it with
// p.start().
inline void prepare(QProcess &p, const QStringList &arguments,
                    const QProcessEnvironment &env = environment())
{
    p.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/Norvex_ActiveX_DEMO"));
    p.setArguments(arguments);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

} // namespace consoleprogram
