#pragma once

#include <functional>

// The system beep. A GUI host gets the window system's beep; elsewhere the terminal bell
// goes to stderr. Tests install a hook to count beeps.
namespace pbeep {

void beep();

// Replaces what beep() does (nullptr restores the default).
void setHook(std::function<void()> hook);

} // namespace pbeep
