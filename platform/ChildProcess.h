#pragma once

// Child processes of the programs. The host puts settings into its own environment (the
// cipher keys among them, so that the cipher library can read them); a child must not
// inherit any of them.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace childprocess {

// This process's environment less every setting: no variable named PELLIX_...
QProcessEnvironment environment();

// Starts a program with an argument list (no shell) without waiting for it: standard
// streams on the null device, environment() as its environment. True when it started.
bool startDetached(const QString &program, const QStringList &arguments);

} // namespace childprocess
