#include "platform/Beep.h"

#include <QCoreApplication>

#include <cstdio>
#include <dlfcn.h>

namespace pbeep {

namespace {
std::function<void()> &hook()
{
    static std::function<void()> h;
    return h;
}

// QApplication::beep() when the widgets library is in the process; looked up at run
// time so that the controls need no link to it.
bool guiBeep()
{
    auto *app = QCoreApplication::instance();
    if (!app || !app->inherits("QApplication"))
        return false;
    using BeepFn = void (*)();
    auto fn = reinterpret_cast<BeepFn>(dlsym(RTLD_DEFAULT, "_ZN12QApplication4beepEv"));
    if (!fn)
        return false;
    fn();
    return true;
}
} // namespace

void beep()
{
    if (hook()) {
        hook()();
        return;
    }
    if (!guiBeep()) {
        std::fputc('\a', stderr);
        std::fflush(stderr);
    }
}

void setHook(std::function<void()> h)
{
    hook() = std::move(h);
}

} // namespace pbeep
